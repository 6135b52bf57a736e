#include "textocr/char_grid.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze::textocr {
namespace {

// Whiteness on the 0..255 scale -> black fraction.
const std::array<double, 256>& DarknessTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int k = 0; k < 256; ++k) t[size_t(k)] = (255 - k) / 255.0;
    return t;
  }();
  return table;
}

// For each pair (upper row byte, lower row byte): the whiteness of its four 2 x 2 blocks from
// the left, (255 x white pixels) >> 2.
struct PairTable {
  std::array<std::array<uint8_t, 4>, 65536> entries;
};
const PairTable& Pairs() {
  static const PairTable* table = [] {
    auto* t = new PairTable;
    for (int upper = 0; upper < 256; ++upper) {
      for (int lower = 0; lower < 256; ++lower) {
        for (int block = 0; block < 4; ++block) {
          const int shift = 6 - 2 * block;
          const int black = BitsSet(unsigned(upper >> shift) & 3u) + BitsSet(unsigned(lower >> shift) & 3u);
          t->entries[size_t(upper << 8 | lower)][size_t(block)] = uint8_t((255 * (4 - black)) >> 2);
        }
      }
    }
    return t;
  }();
  return *table;
}

bool Black(const EngineImage* img, int x, int y) { return GetBit(ImgGetRow(img, y), x); }

void CopyGrid(const EngineImage* img, int gw, int gh, double* grid) {
  for (int i = 0; i < gh; ++i)
    for (int j = 0; j < gw; ++j) grid[i * gw + j] = Black(img, j, i) ? 1.0 : 0.0;
}

// Each cell takes the black area of its real-valued rectangle over the cell's area.
void ExactArea(const EngineImage* img, int w, int h, int gw, int gh, double* grid) {
  const double cw = double(w) / gw, ch = double(h) / gh;
  for (int i = 0; i < gh; ++i) {
    const double y0 = i * ch, y1 = (i + 1) * ch;
    for (int j = 0; j < gw; ++j) {
      const double x0 = j * cw, x1 = (j + 1) * cw;
      double black = 0.0;
      if (y0 < y1 && x0 < x1) {
        for (int y = int(std::floor(y0)); y < h && y < y1; ++y) {
          const double fy = std::min(y1, y + 1.0) - std::max(y0, double(y));
          if (fy <= 0) continue;
          for (int x = int(std::floor(x0)); x < w && x < x1; ++x) {
            if (!Black(img, x, y)) continue;
            const double fx = std::min(x1, x + 1.0) - std::max(x0, double(x));
            if (fx > 0) black += fx * fy;
          }
        }
      }
      grid[i * gw + j] = (y0 < y1 && x0 < x1) ? black / (cw * ch) : 0.0;
    }
  }
}

// Each 2 x 2 block of pixels is one cell; the grid is exactly half the image (rounded down).
void Halve(const EngineImage* img, int gw, int gh, double* grid) {
  const auto& pairs = Pairs();
  const auto& dark = DarknessTable();
  const int bytes = (2 * gw + 7) / 8;
  for (int i = 0; i < gh; ++i) {
    const uint8_t* upper = ImgGetRow(img, 2 * i);
    const uint8_t* lower = ImgGetRow(img, 2 * i + 1);
    for (int b = 0; b < bytes; ++b) {
      const auto& four = pairs.entries[size_t(upper[b] << 8 | lower[b])];
      for (int k = 0; k < 4; ++k) {
        const int j = 4 * b + k;
        if (j < gw) grid[i * gw + j] = dark[four[size_t(k)]];
      }
    }
  }
}

}  // namespace

int ShrinkToLum(double* grid, const EngineImage* img, int gw, int gh) {
  std::fill(grid, grid + gw * gh, 0.0);
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  std::vector<int> colStart, colEnd;
  try {
    colStart.resize(size_t(gw));
    colEnd.resize(size_t(gw));
  } catch (const std::bad_alloc&) {
    PrintMessage("ShrinkToLum", 1, "Out of memory");
    return -1;
  }
  // Bands of at least one pixel: [floor(j w / gw), floor((j + 1) w / gw)), the last ending at w.
  auto band = [](int j, int cells, int size, int* start, int* end) {
    *start = int((long long)j * size / cells);
    *end = j == cells - 1 ? size : int((long long)(j + 1) * size / cells);
    *start = std::min(*start, size - 1);
    if (*end <= *start) *end = *start + 1;
  };
  for (int j = 0; j < gw; ++j) band(j, gw, w, &colStart[size_t(j)], &colEnd[size_t(j)]);
  const auto& dark = DarknessTable();
  for (int i = 0; i < gh; ++i) {
    int r0, r1;
    band(i, gh, h, &r0, &r1);
    for (int j = 0; j < gw; ++j) {
      const int c0 = colStart[size_t(j)], c1 = colEnd[size_t(j)];
      const int cells = (r1 - r0) * (c1 - c0);
      int white = cells;
      for (int y = r0; y < r1; ++y) white -= CountBlackInRow(ImgGetRow(img, y), c0, c1);
      grid[i * gw + j] = dark[size_t(255 * white / cells)];
    }
  }
  return 0;
}

int ImgToLum(int aspectClass, const EngineImage* img, double* grid) {
  const GridSize g = kGridSizes[size_t(std::clamp(aspectClass, 0, 3))];
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  std::fill(grid, grid + g.width * g.height, 0.0);
  if (w == g.width && h == g.height) {
    CopyGrid(img, g.width, g.height, grid);
  } else if ((w < 2 * g.width && w % g.width != 0) || (h < 2 * g.height && h % g.height != 0)) {
    ExactArea(img, w, h, g.width, g.height, grid);
  } else if (w / 2 == g.width && h / 2 == g.height) {
    Halve(img, g.width, g.height, grid);
  } else {
    ShrinkToLum(grid, img, g.width, g.height);
  }
  return 0;
}

namespace {

// The black runs of a word image, row by row: what the column projections are made of.
struct WordRuns {
  int width = 0, height = 0;
  std::vector<int> rowStart;              // height + 1 offsets into runs
  std::vector<std::pair<int, int>> runs;  // [start, end)
};

bool ReadRuns(const EngineImage* img, WordRuns& out) {
  if (ImgGetPixelType(img) != kPixBilevel) return false;
  out.width = ImgGetWidth(img);
  out.height = ImgGetHeight(img);
  try {
    out.rowStart.assign(size_t(out.height) + 1, 0);
    for (int y = 0; y < out.height; ++y) {
      out.rowStart[size_t(y)] = int(out.runs.size());
      ForEachBlackRun(ImgGetRow(img, y), out.width, [&](int a, int b) { out.runs.emplace_back(a, b); });
    }
    out.rowStart[size_t(out.height)] = int(out.runs.size());
  } catch (const std::bad_alloc&) {
    PrintMessage("IsWordSlanted", 1, "Out of memory");
    return false;
  }
  return true;
}

// The column projection of the word sheared by `shear` (row i moved right by
// trunc(shear i + 0.5)), then a thousand times the sum of its width / 2 fullest columns over
// width / 2. Each run is added to the projection at its two ends and the projection summed
// once; the fullest columns are taken from a count of the columns of each height.
int Sharpness(const WordRuns& word, double shear, std::vector<int>& bins, std::vector<int>& heights) {
  const int rows = word.height, width = word.width;
  const int n = width / 2;
  const int size = std::max(0, int((rows - 1) * shear + width + 0.5));
  bins.assign(size_t(size) + 1, 0);
  for (int i = 0; i < rows; ++i) {
    const int shift = int(shear * i + 0.5);
    for (int r = word.rowStart[size_t(i)]; r < word.rowStart[size_t(i) + 1]; ++r) {
      const int a = std::clamp(word.runs[size_t(r)].first + shift, 0, size);
      const int b = std::clamp(word.runs[size_t(r)].second + shift, 0, size);
      if (a < b) {
        ++bins[size_t(a)];
        --bins[size_t(b)];
      }
    }
  }
  heights.assign(size_t(rows) + 1, 0);
  int column = 0;
  for (int k = 0; k < size; ++k) {
    column += bins[size_t(k)];
    ++heights[size_t(column)];
  }
  long long sum = 0;
  int take = std::min(n, size);
  for (int h = rows; h > 0 && take > 0; --h) {
    const int c = std::min(take, heights[size_t(h)]);
    sum += (long long)c * h;
    take -= c;
  }
  return int((double(sum) * 1000 + 0.1) / (n + 0.1));
}

}  // namespace

int SlantSharpness(const EngineImage* wordImage, double shear) {
  WordRuns word;
  if (!ReadRuns(wordImage, word)) return -1;
  std::vector<int> bins, heights;
  return Sharpness(word, shear, bins, heights);
}

int IsWordSlanted(const EngineImage* wordImage) {
  WordRuns word;
  if (!ReadRuns(wordImage, word)) return -1;
  std::vector<int> bins, heights;
  const int upright = Sharpness(word, 0.0, bins, heights);
  if (upright < Sharpness(word, kSlantShearLight, bins, heights) ||
      upright < Sharpness(word, kSlantShearMedium, bins, heights))
    return 1;
  return upright < Sharpness(word, kSlantShearStrong, bins, heights) ? 1 : 0;
}

}  // namespace vuvoze::textocr
