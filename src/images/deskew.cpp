// Skew detection by maximising the sharpness of the row projection.
//
// At the page's true skew, text rows and staff lines fall into few projection bins, so the
// counts concentrate. The criterion sorts the bins in descending order and takes minus their
// mean weighted n, n - 1, n - 2, ... from the largest down (n bins): the sharper the
// projection, the lower the value. The angle search brackets a minimum starting from -1 and
// 0 degrees and refines it with Brent's method.
#include "images/deskew.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <numbers>
#include <utility>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze {
namespace {

// Pages larger than this are measured at half size (any black pixel of a 2 x 2 block counts).
constexpr int kReduceAboveWidth = 1000;
constexpr int kReduceAboveHeight = 100;
constexpr int kGreyThreshold = 127;

// Bracketing of the minimum.
constexpr double kFirstAngle = -1.0;  // degrees
constexpr double kSecondAngle = 0.0;
constexpr double kGolden = 1.618034;           // growth of each golden step
constexpr double kMaxParabolicGrowth = 100.0;  // limit of a parabolic step, in current steps
constexpr double kTiny = 1e-20;                // guard against a zero divisor
constexpr int kMaxBracketSteps = 100;          // a criterion that keeps falling stops here

// Brent's method.
constexpr double kTolerance = 0.01;  // fractional
constexpr double kAbsoluteTolerance = 1e-10;
constexpr double kGoldenSection = 0.381966;
constexpr int kMaxBrentIterations = 100;

constexpr double kFailed = -1000.0;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double WithSign(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

struct Bracket {
  double a, b, c;  // f(b) <= f(a), f(c)
  double fb;
};

Bracket BracketMinimum(const std::function<double(double)>& f) {
  double ax = kFirstAngle, bx = kSecondAngle;
  double fa = f(ax), fb = f(bx);
  if (fb > fa) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  double cx = bx + kGolden * (bx - ax);
  double fc = f(cx);
  for (int step = 0; fb > fc && step < kMaxBracketSteps; ++step) {
    const double r = (bx - ax) * (fb - fc);
    const double q = (bx - cx) * (fb - fa);
    double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * WithSign(std::max(std::fabs(q - r), kTiny), q - r));
    const double ulim = bx + kMaxParabolicGrowth * (cx - bx);
    double fu;
    if ((bx - u) * (u - cx) > 0.0) {
      fu = f(u);
      if (fu < fc) {
        return {bx, u, cx, fu};
      } else if (fu > fb) {
        return {ax, bx, u, fb};
      }
      u = cx + kGolden * (cx - bx);
      fu = f(u);
    } else if ((cx - u) * (u - ulim) > 0.0) {
      fu = f(u);
      if (fu < fc) {
        bx = cx;
        cx = u;
        u = cx + kGolden * (cx - bx);
        fb = fc;
        fc = fu;
        fu = f(u);
      }
    } else if ((u - ulim) * (ulim - cx) >= 0.0) {
      u = ulim;
      fu = f(u);
    } else {
      u = cx + kGolden * (cx - bx);
      fu = f(u);
    }
    ax = bx;
    bx = cx;
    cx = u;
    fa = fb;
    fb = fc;
    fc = fu;
  }
  if (fc < fb) return {bx, cx, cx, fc};  // gave up while still falling: the best point found
  return {ax, bx, cx, fb};
}

double BrentMinimum(const std::function<double(double)>& f, const Bracket& br) {
  double a = std::min(br.a, br.c), b = std::max(br.a, br.c);
  double x = br.b, w = br.b, v = br.b;
  double fx = br.fb, fw = br.fb, fv = br.fb;
  double d = 0.0, e = 0.0;
  for (int iter = 0; iter < kMaxBrentIterations; ++iter) {
    const double xm = 0.5 * (a + b);
    const double tol1 = kTolerance * std::fabs(x) + kAbsoluteTolerance;
    const double tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
    if (std::fabs(e) > tol1) {
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
        e = x >= xm ? a - x : b - x;
        d = kGoldenSection * e;
      } else {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = WithSign(tol1, xm - x);
      }
    } else {
      e = x >= xm ? a - x : b - x;
      d = kGoldenSection * e;
    }
    const double u = std::fabs(d) >= tol1 ? x + d : x + WithSign(tol1, d);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x) {
        a = x;
      } else {
        b = x;
      }
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    } else {
      if (u < x) {
        a = u;
      } else {
        b = u;
      }
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  return x;
}

// The criterion for a projection (bins are reordered).
double Sharpness(std::vector<int>& bins) {
  std::sort(bins.begin(), bins.end(), std::greater<int>());
  const double n = double(bins.size());
  double weighted = 0.0, weights = 0.0;
  for (size_t i = 0; i < bins.size() && bins[i] > 0; ++i) {
    weighted += double(bins[i]) * (n - double(i));
    weights += n - double(i);
  }
  return weights > 0.0 ? -weighted / weights : 0.0;
}

// The black pixels of a bilevel page as runs, row by row: what the projections are made of.
struct RunRows {
  int width = 0, height = 0;
  std::vector<int> rowStart;      // height + 1 offsets into the runs
  std::vector<int> starts, ends;  // [start, end)
  std::vector<int> before;        // black pixels of the run's row left of it
  void Clear(int w, int h) {
    width = w;
    height = h;
    rowStart.assign(size_t(h) + 1, 0);
    starts.clear();
    ends.clear();
    before.clear();
    m_rowFirst = 0;
  }
  void Add(int start, int end) {
    const size_t k = starts.size();
    before.push_back(k > m_rowFirst ? before.back() + ends.back() - starts.back() : 0);
    starts.push_back(start);
    ends.push_back(end);
  }
  void EndRow(int y) {
    rowStart[size_t(y) + 1] = int(starts.size());
    m_rowFirst = starts.size();
  }

 private:
  size_t m_rowFirst = 0;
};

void RunsOfPoints(const PointRows& points, RunRows& out) {
  out.Clear(points.width, points.height);
  for (int y = 0; y < points.height; ++y) {
    const std::vector<uint16_t>& xs = points.rows[size_t(y)];
    for (size_t i = 0; i < xs.size();) {
      size_t j = i + 1;
      while (j < xs.size() && xs[j] == xs[j - 1] + 1) ++j;
      out.Add(xs[i], xs[j - 1] + 1);
      i = j;
    }
    out.EndRow(y);
  }
}

void RunsOfImage(const EngineImage* img, RunRows& out) {
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  out.Clear(w, h);
  for (int y = 0; y < h; ++y) {
    ForEachBlackRun(ImgGetRow(img, y), w, [&](int a, int b) { out.Add(a, b); });
    out.EndRow(y);
  }
}

// For each byte, its four pixel pairs each ORed into one pixel (a nibble, leftmost pair high).
constexpr std::array<uint8_t, 256> kPairsOred = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k)
      if ((i >> (6 - 2 * k)) & 3) t[size_t(i)] |= uint8_t(0x8 >> k);
  return t;
}();

// The runs of the page at half size, where a pixel is black when any pixel of its 2 x 2 block
// is; an odd last row or column is left out.
void RunsAtHalfSize(const EngineImage* img, RunRows& out) {
  const int ow = ImgGetWidth(img) / 2, oh = ImgGetHeight(img) / 2;
  const int inBytes = (ImgGetWidth(img) + 7) / 8, outBytes = (ow + 7) / 8;
  std::vector<uint8_t> row(static_cast<size_t>(outBytes));
  out.Clear(ow, oh);
  for (int i = 0; i < oh; ++i) {
    const uint8_t* upper = ImgGetRow(img, 2 * i);
    const uint8_t* lower = ImgGetRow(img, 2 * i + 1);
    for (int j = 0; j < outBytes; ++j) {
      const int left = 2 * j, right = 2 * j + 1;
      const unsigned high = kPairsOred[uint8_t(upper[left] | lower[left])];
      const unsigned low = right < inBytes ? kPairsOred[uint8_t(upper[right] | lower[right])] : 0u;
      row[size_t(j)] = uint8_t(high << 4 | low);
    }
    ForEachBlackRun(row.data(), ow, [&](int a, int b) { out.Add(a, b); });
    out.EndRow(i);
  }
}

// The projection of the runs at `angle` degrees, as VertHistoAngle counts it: pixel (x, y) in
// bin trunc(n / 2 + cos (y - h / 2) - sin (x - w / 2)). Along a row the bin moves one way, so a
// row falls into stretches of one bin each; where a stretch ends is guessed from the slope and
// found exactly by the bins of the pixels around the guess. A row crossed by fewer stretches
// than it has runs (near the page's true angle, where the search spends most of its steps, a
// row is one or two stretches) is counted stretch by stretch, the black pixels of each taken
// from the runs' running counts; any other row run by run, a run split where it changes bin.
int ProjectRuns(const RunRows& runs, double angle, std::vector<int>* out) {
  const int w = runs.width, h = runs.height;
  if (angle == 0.0) {
    try {
      out->assign(size_t(h), 0);
    } catch (const std::bad_alloc&) {
      PrintMessage("VertHistoAngle", 1, "Allocation error 0");
      return -1;
    }
    for (int y = 0; y < h; ++y)
      for (int r = runs.rowStart[size_t(y)]; r < runs.rowStart[size_t(y) + 1]; ++r)
        (*out)[size_t(y)] += runs.ends[size_t(r)] - runs.starts[size_t(r)];
    return h;
  }
  const double t = Radians(angle);
  const double c = std::cos(t), s = std::sin(t);
  const int n = int(std::fabs(-w * s) + std::fabs(h * c) + 0.5);
  try {
    out->assign(size_t(n), 0);
  } catch (const std::bad_alloc&) {
    PrintMessage("VertHistoAngle", 1, "Allocation Error");
    return -1;
  }
  int* bins = out->data();
  auto count = [&](int bin, int pixels) {
    if (bin >= 0 && bin < n) bins[bin] += pixels;
  };
  for (int y = 0; y < h; ++y) {
    const int first = runs.rowStart[size_t(y)], last = runs.rowStart[size_t(y) + 1];
    if (first == last) continue;
    const double base = n * 0.5 + c * (y - h * 0.5);
    auto binOf = [&](int x) { return int(base - s * (x - w * 0.5)); };
    // The first pixel in (x, limit) whose bin is not `bin` (x's), limit when there is none.
    auto stretchEnd = [&](int x, int bin, int limit) {
      if (binOf(limit - 1) == bin) return limit;
      const double edge = s > 0 ? bin : bin + 1;
      const double guess = std::ceil((base - edge) / s + w * 0.5);
      int lo = x + 1, hi = limit - 1;  // the answer lies in [lo, hi]
      int probe = guess > hi ? hi : guess >= lo ? int(guess) : lo;
      for (int tries = 0; lo < hi; ++tries) {
        // The guess and its neighbour first, then halving.
        const int p = tries < 2 ? std::clamp(probe, lo, hi - 1) : lo + (hi - lo) / 2;
        if (binOf(p) != bin) {
          hi = p;
          probe = p - 1;
        } else {
          lo = p + 1;
          probe = p + 1;
        }
      }
      return lo;
    };
    const int left = runs.starts[size_t(first)], right = runs.ends[size_t(last) - 1];
    if (std::fabs(s) * (right - left) + 1 < last - first) {
      // Black pixels of the row left of X, from the first run at or after `r` that ends after
      // X; `r` moves on to it.
      auto blackBefore = [&](int X, int& r) {
        r = int(std::upper_bound(runs.ends.begin() + r, runs.ends.begin() + last, X) - runs.ends.begin());
        if (r == last)
          return runs.before[size_t(last) - 1] + runs.ends[size_t(last) - 1] - runs.starts[size_t(last) - 1];
        return runs.before[size_t(r)] + std::max(0, X - runs.starts[size_t(r)]);
      };
      int r = first, x = left, done = 0;
      while (x < right) {
        const int bin = binOf(x);
        const int stop = stretchEnd(x, bin, right);
        const int black = blackBefore(stop, r);
        count(bin, black - done);
        done = black;
        if (r == last) break;
        x = std::max(stop, runs.starts[size_t(r)]);  // past a gap, the next run's first pixel
      }
      continue;
    }
    for (int k = first; k < last; ++k) {
      const int end = runs.ends[size_t(k)];
      for (int x = runs.starts[size_t(k)]; x < end;) {
        const int bin = binOf(x);
        const int stop = end - x > 1 ? stretchEnd(x, bin, end) : end;
        count(bin, stop - x);
        x = stop;
      }
    }
  }
  return n;
}

}  // namespace

int img2ptimg(PointRows* points, const EngineImage* img) {
  if (!points || ImgGetPixelType(img) != kPixBilevel) return -1;
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  const int bytes = (w + 7) / 8;
  bool any = false;
  try {
    points->width = w;
    points->height = h;
    points->rows.assign(size_t(h), {});
  } catch (const std::bad_alloc&) {
    PrintMessage("img2ptimg", 1, "Allocation error 1");
    return -1;
  }
  std::vector<uint16_t> scratch;
  try {
    scratch.reserve(size_t(w));
  } catch (const std::bad_alloc&) {
    PrintMessage("img2ptimg", 1, "Allocation error 2");
    return -1;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(img, y);
    scratch.clear();
    for (int b = 0; b < bytes; ++b) {
      unsigned v = row[b];
      if (b == bytes - 1) v &= LastByteMask(w);
      while (v) {
        const int k = __builtin_clz(v) - 24;
        scratch.push_back(uint16_t(b * 8 + k));
        v &= ~(0x80u >> k);
      }
    }
    if (scratch.empty()) continue;
    any = true;
    try {
      points->rows[size_t(y)].assign(scratch.begin(), scratch.end());
    } catch (const std::bad_alloc&) {
      PrintMessage("img2ptimg", 1, "Allocation error 3");
      return -1;
    }
  }
  return any ? 0 : 1;
}

int VertHistoAngle(const PointRows& points, double angle, std::vector<int>* out) {
  RunRows runs;
  try {
    RunsOfPoints(points, runs);
  } catch (const std::bad_alloc&) {
    PrintMessage("VertHistoAngle", 1, "Allocation Error");
    return -1;
  }
  return ProjectRuns(runs, angle, out);
}

double Deskew(const EngineImage* img) {
  const int type = ImgGetPixelType(img);
  RunRows runs;
  try {
    if (type == kPixBilevel) {
      if (ImgGetWidth(img) > kReduceAboveWidth && ImgGetHeight(img) > kReduceAboveHeight) {
        RunsAtHalfSize(img, runs);
      } else {
        RunsOfImage(img, runs);
      }
    } else if (type == kPixGrey8) {
      EngineImage bw;
      if (ThresholdImage(&bw, img, kGreyThreshold) != kImgOk) {
        PrintMessage("Deskew", 1, "Error during conversion to bilevel");
        return kFailed;
      }
      RunsOfImage(&bw, runs);
    } else {
      PrintMessage("Deskew", 1, "Works only with BINARY or GRAY images");
      return kFailed;
    }
  } catch (const std::bad_alloc&) {
    PrintMessage("Deskew", 1, "Error during resizing");
    return kFailed;
  }
  if (runs.starts.empty()) return 0.0;
  std::vector<int> bins;
  bool failed = false;
  const std::function<double(double)> criterion = [&](double angle) {
    if (ProjectRuns(runs, angle, &bins) < 0) {
      failed = true;
      return -1.0;
    }
    return Sharpness(bins);
  };
  const double angle = BrentMinimum(criterion, BracketMinimum(criterion));
  return failed ? kFailed : angle;
}

}  // namespace vuvoze
