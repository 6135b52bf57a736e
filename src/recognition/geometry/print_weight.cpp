#include "recognition/geometry/print_weight.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gfx/dib.h"
#include "recognition/geometry/row_edges.h"

namespace vuvoze {

namespace {

// Pixel rows follow the info header and two palette entries.
constexpr size_t kPaletteBytes = 8;

size_t RowBytes(int32_t width) { return size_t(((width + 31) >> 3) & ~3); }

bool IsBilevel(const BitmapInfoHeader& bih) {
  return bih.biBitCount == 1 && bih.biWidth > 0 && bih.biHeight > 0 && bih.biSize >= kBitmapInfoHeaderSize;
}

// The bits of the row's byte i that are pixels of the page (the padding's are not).
uint8_t PixelBits(size_t i, int32_t width) {
  const size_t whole = size_t(width) / 8;
  if (i < whole) return 0xFF;
  if (i == whole && width % 8) return uint8_t(0xFF00 >> (width % 8));
  return 0;
}

int Commonest(const std::array<long, kPrintWeightLongestRun + 1>& counts) {
  int best = 0;
  for (int n = 1; n <= kPrintWeightLongestRun; ++n)
    if (counts[size_t(n)] > counts[size_t(best)]) best = n;
  return counts[size_t(best)] > 0 ? best : 0;
}

// The page's ink (1 bits, padding clear) without its specks: the pieces of ink, joined at sides
// and corners, whose box is at most kSpeckPixels wide and tall. Rows of `stride` bytes, 0 bits
// black.
std::vector<uint8_t> InkWithoutSpecks(const uint8_t* pixels, size_t stride, size_t rows, int32_t width) {
  struct Run {
    int32_t x0, x1;  // columns x0 .. x1 - 1
    int32_t piece;
  };
  std::vector<Run> runs;
  std::vector<size_t> rowStart(rows + 1, 0);
  const size_t pixelBytes = (size_t(width) + 7) / 8;
  for (size_t y = 0; y < rows; ++y) {
    rowStart[y] = runs.size();
    const uint8_t* row = pixels + y * stride;
    // A run starts or ends wherever a pixel's colour differs from the one before it (white
    // before the row and past its width), found eight bytes at a time.
    int32_t x0 = -1;  // the start of the run being read
    ForEachRowEdge(
        int(pixelBytes),
        [&](int i, int bytes) {
          uint64_t ink = 0;
          for (int k = 0; k < bytes; ++k)
            ink |= uint64_t(uint8_t(~row[i + k] & PixelBits(size_t(i + k), width))) << (56 - 8 * k);
          return ink;
        },
        [&](int32_t x) {
          if (x0 < 0) {
            x0 = x;
          } else {
            runs.push_back({x0, x, int32_t(runs.size())});
            x0 = -1;
          }
        });
    if (x0 >= 0) runs.push_back({x0, width, int32_t(runs.size())});
  }
  rowStart[rows] = runs.size();
  // Pieces: runs joined to the runs of the row before that they touch, side or corner.
  std::vector<int32_t> parent(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) parent[i] = int32_t(i);
  auto root = [&](int32_t i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
  };
  for (size_t y = 1; y < rows; ++y) {
    size_t p = rowStart[y - 1];
    for (size_t i = rowStart[y]; i < rowStart[y + 1]; ++i) {
      while (p < rowStart[y] && runs[p].x1 < runs[i].x0) ++p;
      for (size_t q = p; q < rowStart[y] && runs[q].x0 <= runs[i].x1; ++q) {
        const int32_t a = root(int32_t(i)), b = root(int32_t(q));
        if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
      }
    }
  }
  struct Box {
    int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  };
  std::vector<Box> boxes(runs.size());
  for (size_t y = 0; y < rows; ++y)
    for (size_t i = rowStart[y]; i < rowStart[y + 1]; ++i) {
      Box& b = boxes[size_t(root(int32_t(i)))];
      b.left = std::min(b.left, runs[i].x0);
      b.right = std::max(b.right, runs[i].x1);
      b.top = std::min(b.top, int32_t(y));
      b.bottom = std::max(b.bottom, int32_t(y) + 1);
    }
  std::vector<uint8_t> ink(stride * rows, 0);
  for (size_t y = 0; y < rows; ++y)
    for (size_t i = rowStart[y]; i < rowStart[y + 1]; ++i) {
      const Box& b = boxes[size_t(root(int32_t(i)))];
      if (b.right - b.left <= kSpeckPixels && b.bottom - b.top <= kSpeckPixels) continue;
      uint8_t* row = ink.data() + y * stride;
      const size_t b0 = size_t(runs[i].x0) / 8, b1 = size_t(runs[i].x1 - 1) / 8;
      const uint8_t first = uint8_t(0xFF >> (runs[i].x0 % 8)), last = uint8_t(0xFF << (7 - (runs[i].x1 - 1) % 8));
      if (b0 == b1) {
        row[b0] |= uint8_t(first & last);
      } else {
        row[b0] |= first;
        std::fill(row + b0 + 1, row + b1, uint8_t(0xFF));
        row[b1] |= last;
      }
    }
  return ink;
}

}  // namespace

PrintWeight MeasurePrintWeight(const uint8_t* dib) {
  PrintWeight w;
  if (!dib) return w;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  if (!IsBilevel(bih)) return w;
  const uint8_t* pixels = dib + bih.biSize + kPaletteBytes;
  const size_t stride = RowBytes(bih.biWidth);
  // The sampled columns are the middle pixel of every byte (x = 4, 12, 20, ...), read a row
  // at a time, eight bytes at once: a column's runs end where its pixel differs from the row's
  // before, and only those few places are looked at.
  static_assert(kPrintWeightColumnStep == 8, "one sampled column a byte");
  static_assert(std::endian::native == std::endian::little, "byte i of a word is read at its bits 8i to 8i + 7");
  constexpr int kFirst = kPrintWeightColumnStep / 2;
  constexpr uint64_t kSampled = 0x0101010101010101ull << (7 - kFirst);
  const size_t columns = bih.biWidth > kFirst ? size_t(bih.biWidth - kFirst - 1) / 8 + 1 : 0;
  const size_t words = (columns + 7) / 8;
  std::vector<uint64_t> inkBefore(words, 0);  // the sampled pixels of the row before, 1 black
  std::vector<int> runStart(columns, 0);
  std::vector<uint8_t> inkSeen(columns, 0);
  std::array<long, kPrintWeightLongestRun + 1> black{}, white{};
  for (int y = 0; y < bih.biHeight; ++y) {
    const uint8_t* row = pixels + size_t(y) * stride;
    for (size_t k = 0; k < words; ++k) {
      const size_t bytes = std::min<size_t>(8, columns - 8 * k);
      uint64_t v = 0;
      if (bytes == 8)  // byte i of the word at bits 8i .. 8i + 7
        std::memcpy(&v, row + 8 * k, 8);
      else
        std::memcpy(&v, row + 8 * k, bytes);
      const uint64_t mask = bytes == 8 ? kSampled : kSampled & ((uint64_t(1) << (8 * bytes)) - 1);
      const uint64_t ink = ~v & mask;
      for (uint64_t changed = ink ^ inkBefore[k]; changed; changed &= changed - 1) {
        const size_t j = 8 * k + size_t(__builtin_ctzll(changed)) / 8;
        const bool wasInk = !((ink >> __builtin_ctzll(changed)) & 1);
        const int run = y - runStart[j];
        // A white run counts only between two black ones.
        if (run <= kPrintWeightLongestRun && (wasInk || inkSeen[j])) (wasInk ? black : white)[size_t(run)]++;
        inkSeen[j] |= wasInk;
        runStart[j] = y;
      }
      inkBefore[k] = ink;
    }
  }
  for (size_t j = 0; j < columns; ++j) {
    const int run = bih.biHeight - runStart[j];
    if ((inkBefore[j / 8] >> (8 * (j % 8) + 7 - kFirst)) & 1 && run <= kPrintWeightLongestRun) black[size_t(run)]++;
  }
  w.lineThickness = Commonest(black);
  const int space = Commonest(white);
  w.lineDistance = w.lineThickness > 0 && space > 0 ? w.lineThickness + space : 0;
  return w;
}

bool IsLightPrint(const PrintWeight& weight) {
  return weight.lineThickness > 0 && weight.lineThickness * kLightPrintDistanceRatio <= weight.lineDistance;
}

std::unique_ptr<uint8_t[]> ThickenedCopy(const uint8_t* dib) {
  if (!dib) return nullptr;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  if (!IsBilevel(bih)) return nullptr;
  const size_t header = bih.biSize + kPaletteBytes, stride = RowBytes(bih.biWidth);
  const size_t rows = size_t(bih.biHeight);
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[header + stride * rows]);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), dib, header);
  const uint8_t* in = dib + header;
  // The ink that grows: every stroke but the specks.
  const std::vector<uint8_t> strokes = InkWithoutSpecks(in, stride, rows, bih.biWidth);
  // Each row's strokes grown a pixel left and right; then each pixel takes the grown ink of the
  // rows above and below. The page's own ink (specks too) stays as it was.
  std::vector<uint8_t> grown(stride * rows, 0);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* row = strokes.data() + y * stride;
    uint8_t* g = grown.data() + y * stride;
    auto ink = [&](size_t i) { return i < stride ? row[i] : uint8_t(0); };
    for (size_t i = 0; i < stride; ++i) {
      const uint8_t c = ink(i), next = ink(i + 1), prev = i > 0 ? ink(i - 1) : 0;
      g[i] = uint8_t((c | uint8_t(c << 1) | uint8_t(next >> 7) | uint8_t(c >> 1) | uint8_t(prev << 7)) &
                     PixelBits(i, bih.biWidth));
    }
  }
  uint8_t* out = copy.get() + header;
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* g = grown.data() + y * stride;
    const uint8_t* above = y > 0 ? g - stride : nullptr;
    const uint8_t* below = y + 1 < rows ? g + stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const uint8_t inkHere = uint8_t(g[i] | (above ? above[i] : 0) | (below ? below[i] : 0));
      out[y * stride + i] = uint8_t(in[y * stride + i] & ~inkHere);
    }
  }
  return copy;
}

}  // namespace vuvoze
