// The image library against Leptonica on a 300 dpi letter page (2550 x 3300): loading it from
// a Group 4 TIFF file, thresholding it from grey, measuring its skew and rotating it by 1.5
// degrees. Each benchmark runs both libraries on the same input in the same run and reports
// their times (ours_ms, lept_ms), the ratio ours/lept (below 1: we are faster), the same by
// CPU time (ours_cpu_ms, lept_cpu_ms, cpu_ours/lept) and how well each did the job.
//
// The page is drawn here, independently of both libraries: twelve five-line staves with
// barlines, note heads, stems, beams and ledger lines, a title and lyrics of letter-like
// boxes. The skewed page is drawn by sampling the straight drawing at rotated positions.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

#include "images/deskew.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/rotate.h"

namespace vuvoze {
namespace {

constexpr int kPageWidth = 2550;   // 8.5 inches at 300 dpi
constexpr int kPageHeight = 3300;  // 11 inches
constexpr int kDpi = 300;
constexpr double kSkewDegrees = 1.5;  // counterclockwise, as scanned
constexpr int kGreyThreshold = 128;

// Leptonica's skew search, configured explicitly: its default finder (a coarse sweep at a
// quarter of the size) misreads a page turned by 1.5 degrees. Half size like ours.
constexpr int kLeptSweepReduction = 2;
constexpr int kLeptSearchReduction = 2;
constexpr float kLeptSweepRange = 5.0f;  // degrees either way
constexpr float kLeptSweepDelta = 0.2f;  // degrees
constexpr float kLeptMinSearchDelta = 0.01f;

// A bilevel drawing: 1 = ink.
struct Raster {
  int w = kPageWidth, h = kPageHeight;
  std::vector<uint8_t> ink = std::vector<uint8_t>(size_t(kPageWidth) * kPageHeight, 0);
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) ink[size_t(y) * w + x] = 1;
  }
  void Box(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y);
  }
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && ink[size_t(y) * w + x]; }
};

void Ellipse(Raster& r, double cx, double cy, double rx, double ry, bool hollow) {
  for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
    for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
      const double u = (x - cx) / rx, v = (y - cy) / ry, d = u * u + v * v;
      if (d <= 1.0 && (!hollow || d >= 0.45)) r.Set(x, y);
    }
}

void Word(Raster& r, std::mt19937& rng, int x, int y, int letters, int size) {
  for (int i = 0; i < letters; ++i) {
    const int lx = x + i * (size * 3 / 4), t = std::max(2, size / 8);
    r.Box(lx, y, lx + t, y + size);                     // stem of the letter
    if (rng() % 2) r.Box(lx, y, lx + size / 2, y + t);  // top bar
    if (rng() % 2) r.Box(lx, y + size - t, lx + size / 2, y + size);
    if (rng() % 3 == 0) r.Box(lx + size / 2 - t, y, lx + size / 2, y + size);
  }
}

Raster DrawStraightPage() {
  Raster r;
  std::mt19937 rng(1789);
  for (int i = 0, x = 600; i < 4; ++i) {  // title
    const int letters = 4 + int(rng() % 5);
    Word(r, rng, x, 120, letters, 60);
    x += letters * 45 + 60;
  }
  const int left = 170, right = 2380, spacing = 25;
  for (int s = 0; s < 12; ++s) {
    const int top = 330 + s * 245;
    for (int k = 0; k < 5; ++k) r.Box(left, top + k * spacing, right, top + k * spacing + 3);
    for (int x = left; x <= right; x += 442) r.Box(x - 2, top, x + 2, top + 4 * spacing + 3);
    int previousStemTop = -1, previousX = 0;
    for (int x = left + 60; x < right - 40; x += 58) {
      if ((x - left) % 442 < 40) continue;
      const int pitch = int(rng() % 17) - 4;  // half spaces above the bottom line
      const double cy = top + 4 * spacing + 1.5 - pitch * spacing / 2.0;
      Ellipse(r, x, cy, 14, 10, rng() % 5 == 0);
      for (int ledger = -2; ledger >= pitch; ledger -= 2) {
        const int ly = top + 4 * spacing - ledger * spacing / 2;
        r.Box(x - 22, ly, x + 22, ly + 3);
      }
      const int stemTop = int(cy) - 80;
      r.Box(x + 11, stemTop, x + 14, int(cy));
      if (previousStemTop >= 0 && rng() % 2) {  // a beam to the previous stem
        for (int bx = previousX + 11; bx <= x + 14; ++bx) {
          const double t = double(bx - previousX - 11) / double(x - previousX + 3);
          const int by = int(previousStemTop + t * (stemTop - previousStemTop));
          r.Box(bx, by, bx + 1, by + 10);
        }
        previousStemTop = -1;
      } else {
        previousStemTop = stemTop;
        previousX = x;
      }
    }
    for (int x = left + 40; x < right - 200; x += 150) Word(r, rng, x, top + 170, 3 + int(rng() % 4), 22);  // lyrics
  }
  return r;
}

// The straight page turned counterclockwise by `degrees` about its centre (nearest sample).
Raster Turn(const Raster& straight, double degrees) {
  Raster out;
  const double t = degrees * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
  const double cx = straight.w / 2.0, cy = straight.h / 2.0;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (straight.At(int(std::floor(cx + dx * c - dy * s)), int(std::floor(cy + dx * s + dy * c)))) out.Set(x, y);
    }
  return out;
}

// A grey scan of the drawing: soft edges and paper and ink noise.
std::vector<uint8_t> GreyOf(const Raster& r) {
  std::mt19937 rng(7);
  std::vector<uint8_t> grey(r.ink.size());
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      int inked = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) inked += r.At(x + dx, y + dy);
      const int v = 232 - 200 * inked / 9 + int(rng() % 25) - 12;
      grey[size_t(y) * r.w + x] = uint8_t(std::clamp(v, 0, 255));
    }
  return grey;
}

ImagePtr OurBilevel(const Raster& r) {
  ImagePtr img = CreateImage(r.h, r.w);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      if (r.ink[size_t(y) * r.w + x]) SetBit(ImgGetRow(img.get(), y), x);
  ImgSetXDpi(img.get(), kDpi);
  ImgSetYDpi(img.get(), kDpi);
  return img;
}

ImagePtr OurGrey(const std::vector<uint8_t>& grey) {
  ImagePtr img = NewImage();
  ImgInit(img.get(), kPageHeight, kPageWidth, kPixGrey8);
  for (int y = 0; y < kPageHeight; ++y) std::copy_n(&grey[size_t(y) * kPageWidth], kPageWidth, ImgGetRow(img.get(), y));
  return img;
}

PIX* LeptFromOurs(const EngineImage* img) {
  const int w = ImgGetWidth(img), h = ImgGetHeight(img), depth = GetImageBitCount(img);
  PIX* pix = pixCreate(w, h, depth);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(img, y);
    l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    const int bytes = (w * depth + 7) / 8;
    for (int i = 0; i < bytes; ++i) SET_DATA_BYTE(line, i, row[i]);
  }
  return pix;
}

// Ours and Leptonica's picture agree pixel for pixel (1-bit and 8-bit).
bool SamePicture(const EngineImage* ours, PIX* pix) {
  const int w = ImgGetWidth(ours), h = ImgGetHeight(ours), depth = GetImageBitCount(ours);
  if (pixGetWidth(pix) != w || pixGetHeight(pix) != h || pixGetDepth(pix) != depth) return false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(ours, y);
    const l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    for (int x = 0; x < w; ++x) {
      const int mine = depth == 1 ? GetBit(row, x) : row[x];
      const int theirs = depth == 1 ? GET_DATA_BIT(line, x) : GET_DATA_BYTE(line, x);
      if (mine != theirs) return false;
    }
  }
  return true;
}

struct Fixtures {
  Raster straight = DrawStraightPage();
  Raster skewed = Turn(straight, kSkewDegrees);
  std::vector<uint8_t> grey = GreyOf(straight);
  std::filesystem::path g4File = std::filesystem::temp_directory_path() / "vuvoze_bench_page_g4.tif";
  Fixtures() {
    setMsgSeverity(L_SEVERITY_NONE);
    ImagePtr page = OurBilevel(straight);
    SaveImageFile(g4File, page.get(), kFormatTiffG4);
  }
};

const Fixtures& Pages() {
  static const Fixtures fixtures;
  return fixtures;
}

// Runs both jobs once per iteration, each timed on its own (`prepare`, untimed, comes first),
// and reports their mean times and the ratio ours/lept, by the clock and by the CPU time of
// this thread (which a machine busy with other work disturbs less). True when `agree`, asked
// after every iteration, always said so.
template <typename Prepare, typename Ours, typename Lept, typename Agree>
bool RunPaired(benchmark::State& state, Prepare&& prepare, Ours&& ours, Lept&& lept, Agree&& agree) {
  struct Times {
    double wallMs = 0, cpuMs = 0;
  };
  auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  auto time = [&](auto&& job, Times& sum) {
    const double cpu = cpuNow();
    const auto start = std::chrono::steady_clock::now();
    job();
    sum.wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sum.cpuMs += cpuNow() - cpu;
  };
  Times oursTimes, leptTimes;
  int n = 0;
  bool agreed = true;
  for (auto _ : state) {
    prepare();
    time(ours, oursTimes);
    time(lept, leptTimes);
    agreed = agree() && agreed;
    ++n;
  }
  state.counters["ours_ms"] = oursTimes.wallMs / n;
  state.counters["lept_ms"] = leptTimes.wallMs / n;
  state.counters["ours/lept"] = oursTimes.wallMs / leptTimes.wallMs;
  state.counters["ours_cpu_ms"] = oursTimes.cpuMs / n;
  state.counters["lept_cpu_ms"] = leptTimes.cpuMs / n;
  state.counters["cpu_ours/lept"] = oursTimes.cpuMs / leptTimes.cpuMs;
  return agreed;
}

void Nothing() {}

void BM_LoadG4Page(benchmark::State& state) {
  const Fixtures& f = Pages();
  ShellPtr ours;
  PIX* lept = nullptr;
  const bool same = RunPaired(
      state, Nothing, [&] { ours = LoadImageFile(f.g4File, nullptr); },
      [&] {
        pixDestroy(&lept);
        lept = pixReadTiff(f.g4File.c_str(), 0);
      },
      [&] { return ours && lept && SamePicture(GetListItem(ours.get(), 0), lept); });
  pixDestroy(&lept);
  state.counters["same_pixels"] = same;
}
BENCHMARK(BM_LoadG4Page)->Unit(benchmark::kMillisecond);

void BM_ThresholdGreyPage(benchmark::State& state) {
  const Fixtures& f = Pages();
  ImagePtr grey = OurGrey(f.grey);
  PIX* pixg = LeptFromOurs(grey.get());
  EngineImage ours;
  PIX* lept = nullptr;
  const bool same = RunPaired(
      state, Nothing, [&] { ThresholdImage(&ours, grey.get(), kGreyThreshold); },
      [&] {
        pixDestroy(&lept);
        lept = pixThresholdToBinary(pixg, kGreyThreshold);
      },
      [&] { return SamePicture(&ours, lept); });
  pixDestroy(&lept);
  pixDestroy(&pixg);
  state.counters["same_pixels"] = same;
}
BENCHMARK(BM_ThresholdGreyPage)->Unit(benchmark::kMillisecond);

// The automatic threshold and the conversion, against Leptonica's Otsu threshold of the
// whole page (one tile) and its conversion.
void BM_AutoThresholdGreyPage(benchmark::State& state) {
  const Fixtures& f = Pages();
  ImagePtr grey = OurGrey(f.grey);
  PIX* pixg = LeptFromOurs(grey.get());
  EngineImage ours;
  int ourLevel = 0;
  PIX *lept = nullptr, *levels = nullptr;
  RunPaired(
      state, Nothing,
      [&] {
        ourLevel = AutoThreshold(grey.get());
        ThresholdImage(&ours, grey.get(), ourLevel);
      },
      [&] {
        pixDestroy(&lept);
        pixDestroy(&levels);
        pixOtsuAdaptiveThreshold(pixg, kPageWidth, kPageHeight, 0, 0, 0.0f, &levels, &lept);
      },
      [] { return true; });
  l_uint32 leptLevel = 0;
  pixGetPixel(levels, 0, 0, &leptLevel);
  state.counters["ours_level"] = ourLevel;
  state.counters["lept_level"] = leptLevel;
  pixDestroy(&lept);
  pixDestroy(&levels);
  pixDestroy(&pixg);
}
BENCHMARK(BM_AutoThresholdGreyPage)->Unit(benchmark::kMillisecond);

void BM_MeasureSkew(benchmark::State& state) {
  const Fixtures& f = Pages();
  ImagePtr page = OurBilevel(f.skewed);
  PIX* pix = LeptFromOurs(page.get());
  double ours = 0;
  l_float32 lept = 0, confidence = 0;
  RunPaired(
      state, Nothing, [&] { ours = Deskew(page.get()); },
      [&] {
        pixFindSkewSweepAndSearch(pix, &lept, &confidence, kLeptSweepReduction, kLeptSearchReduction, kLeptSweepRange,
                                  kLeptSweepDelta, kLeptMinSearchDelta);
      },
      [] { return true; });
  pixDestroy(&pix);
  // Ours is the turn that straightens the page (-1.5); Leptonica's the skew (+1.5).
  state.counters["ours_error_deg"] = std::fabs(ours + kSkewDegrees);
  state.counters["lept_error_deg"] = std::fabs(lept - kSkewDegrees);
}
BENCHMARK(BM_MeasureSkew)->Unit(benchmark::kMillisecond);

// The straightened page's remaining skew, measured finely by Leptonica for both.
double RemainingSkew(PIX* pix) {
  l_float32 angle = 0, confidence = 0;
  pixFindSkewSweepAndSearch(pix, &angle, &confidence, 1, 1, 1.0f, 0.05f, 0.005f);
  return std::fabs(angle);
}

void ReportRemainingSkew(benchmark::State& state, const EngineImage* ours, PIX* lept) {
  PIX* straightened = LeptFromOurs(ours);
  state.counters["ours_left_deg"] = RemainingSkew(straightened);
  state.counters["lept_left_deg"] = RemainingSkew(lept);
  pixDestroy(&straightened);
}

void BM_RotatePage(benchmark::State& state) {
  const Fixtures& f = Pages();
  ImagePtr page = OurBilevel(f.skewed);
  PIX* pix = LeptFromOurs(page.get());
  const double radians = kSkewDegrees * std::numbers::pi / 180;
  EngineImage ours;
  PIX* lept = nullptr;
  RunPaired(
      state, Nothing, [&] { Rotate(&ours, page.get(), -kSkewDegrees, 1); },
      [&] {
        pixDestroy(&lept);  // Leptonica turns clockwise for a positive angle
        lept = pixRotate(pix, l_float32(radians), L_ROTATE_SAMPLING, L_BRING_IN_WHITE, kPageWidth, kPageHeight);
      },
      [] { return true; });
  ReportRemainingSkew(state, &ours, lept);
  pixDestroy(&lept);
  pixDestroy(&pix);
}
BENCHMARK(BM_RotatePage)->Unit(benchmark::kMillisecond);

// The in-place rotation that keeps the page's size (three shears), against Leptonica's.
void BM_ShearRotatePage(benchmark::State& state) {
  const Fixtures& f = Pages();
  ImagePtr page = OurBilevel(f.skewed);
  Invert(page.get());  // the page image's polarity: vacated pixels (ones) come in white
  PIX* pix = LeptFromOurs(page.get());
  pixInvert(pix, pix);
  const double radians = kSkewDegrees * std::numbers::pi / 180;
  EngineImage ours;
  PIX* lept = nullptr;
  RunPaired(
      state,
      [&] {
        CopyImage(&ours, page.get());
        pixDestroy(&lept);
        lept = pixCopy(nullptr, pix);
      },
      [&] {
        RotateDibShear({ours.dib, ours.dibSize}, kSkewDegrees, 1, {ours.bits, size_t(ours.stride) * kPageHeight});
      },
      [&] { pixRotateShearCenterIP(lept, l_float32(radians), L_BRING_IN_WHITE); }, [] { return true; });
  Invert(&ours);
  ReportRemainingSkew(state, &ours, lept);
  pixDestroy(&lept);
  pixDestroy(&pix);
}
BENCHMARK(BM_ShearRotatePage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze
