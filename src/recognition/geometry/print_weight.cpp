#include "recognition/geometry/print_weight.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gfx/dib.h"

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

}  // namespace

PrintWeight MeasurePrintWeight(const uint8_t* dib) {
  PrintWeight w;
  if (!dib) return w;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  if (!IsBilevel(bih)) return w;
  const uint8_t* pixels = dib + bih.biSize + kPaletteBytes;
  const size_t stride = RowBytes(bih.biWidth);
  std::array<long, kPrintWeightLongestRun + 1> black{}, white{};
  for (int x = kPrintWeightColumnStep / 2; x < bih.biWidth; x += kPrintWeightColumnStep) {
    const size_t byte = size_t(x) / 8;
    const uint8_t bit = uint8_t(0x80 >> (x % 8));
    int run = 0;
    bool ink = false, inkSeen = false;
    for (int y = 0; y < bih.biHeight; ++y) {
      const bool b = (pixels[size_t(y) * stride + byte] & bit) == 0;
      if (b == ink) {
        ++run;
        continue;
      }
      // A white run counts only between two black ones.
      if (run <= kPrintWeightLongestRun && (ink || inkSeen)) (ink ? black : white)[size_t(run)]++;
      inkSeen |= ink;
      ink = b;
      run = 1;
    }
    if (ink && run <= kPrintWeightLongestRun) black[size_t(run)]++;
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
  // Each row's ink (1 bits) grown a pixel left and right; then each pixel takes the ink of the
  // rows above and below.
  std::vector<uint8_t> grown(stride * rows, 0);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* row = in + y * stride;
    uint8_t* g = grown.data() + y * stride;
    auto ink = [&](size_t i) { return i < stride ? uint8_t(~row[i] & PixelBits(i, bih.biWidth)) : uint8_t(0); };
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
      const uint8_t mask = PixelBits(i, bih.biWidth);
      const uint8_t inkHere = uint8_t(g[i] | (above ? above[i] : 0) | (below ? below[i] : 0));
      out[y * stride + i] = uint8_t((in[y * stride + i] & ~mask) | (~inkHere & mask));
    }
  }
  return copy;
}

}  // namespace vuvoze
