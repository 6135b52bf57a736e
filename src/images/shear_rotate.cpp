// The in-place rotation of a DIB by three shears (rows, columns, rows), which keeps the
// image's size: used to straighten pages for display without growing them.
//
// Rows are shifted horizontally as bit strings; columns vertically in bands of neighbouring
// columns that share one shift, so each pass costs about one sweep over the pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "images/rotate.h"

namespace vuvoze {
namespace {

struct ShearFrame {
  uint8_t* pixels;
  int width;
  int height;
  int bitCount;
  size_t rowBytes;
  uint8_t vacated;  // byte value of vacated pixels: all ones below 8 bits, zeros above
  size_t usedBits() const { return size_t(width) * size_t(bitCount); }
  uint8_t* row(int i) const { return pixels + size_t(i) * rowBytes; }  // memory row, 0 = bottom
};

// Sets the fill bits after the last pixel of a row to the vacated value.
void SetFillBits(const ShearFrame& f, uint8_t* row) {
  const size_t used = f.usedBits();
  const size_t firstFull = (used + 7) / 8;
  if (used % 8) {
    const uint8_t tail = uint8_t(0xFF >> (used % 8));
    row[used / 8] = f.vacated ? uint8_t(row[used / 8] | tail) : uint8_t(row[used / 8] & ~tail);
  }
  std::memset(row + firstFull, f.vacated, f.rowBytes - firstFull);
}

// Shifts a row as a string of bits by `pixels` (positive: to the right), vacated bits taking
// the vacated value.
void ShiftRow(const ShearFrame& f, uint8_t* row, int pixels) {
  if (pixels == 0) return;
  SetFillBits(f, row);
  const size_t n = f.rowBytes;
  const size_t bits = size_t(std::abs(pixels)) * size_t(f.bitCount);
  const size_t byteShift = bits / 8;
  const unsigned bitShift = unsigned(bits % 8);
  const uint8_t fill = f.vacated;
  if (byteShift >= n) {
    std::memset(row, fill, n);
  } else if (pixels > 0) {
    std::memmove(row + byteShift, row, n - byteShift);
    std::memset(row, fill, byteShift);
    if (bitShift) {
      for (size_t k = n; k-- > 0;) {
        const unsigned prev = k > 0 ? row[k - 1] : fill;
        row[k] = uint8_t((row[k] >> bitShift) | (prev << (8 - bitShift)));
      }
    }
  } else {
    std::memmove(row, row + byteShift, n - byteShift);
    std::memset(row + n - byteShift, fill, byteShift);
    if (bitShift) {
      for (size_t k = 0; k < n; ++k) {
        const unsigned next = k + 1 < n ? row[k + 1] : fill;
        row[k] = uint8_t((row[k] << bitShift) | (next >> (8 - bitShift)));
      }
    }
  }
  SetFillBits(f, row);
}

struct ByteMask {
  size_t index;
  uint8_t mask;
};

// The bytes (and the bits within them) of columns [j0, j1) of a row.
std::vector<ByteMask> BandMasks(const ShearFrame& f, int j0, int j1) {
  std::vector<ByteMask> masks;
  if (f.bitCount >= 8) {
    const size_t bpp = size_t(f.bitCount) / 8;
    for (size_t b = size_t(j0) * bpp; b < size_t(j1) * bpp; ++b) masks.push_back({b, 0xFF});
    return masks;
  }
  const int perByte = 8 / f.bitCount;
  const unsigned pixelMask = (0xFFu << (8 - f.bitCount)) & 0xFFu;
  for (int j = j0; j < j1; ++j) {
    const size_t b = size_t(j / perByte);
    const uint8_t m = uint8_t(pixelMask >> (f.bitCount * (j % perByte)));
    if (!masks.empty() && masks.back().index == b) {
      masks.back().mask |= m;
    } else {
      masks.push_back({b, m});
    }
  }
  return masks;
}

// Moves columns [j0, j1) by `shift` rows (positive: toward higher memory rows, up in the
// image); vacated pixels take the vacated value.
void ShiftBand(const ShearFrame& f, int j0, int j1, int shift) {
  if (shift == 0) return;
  const std::vector<ByteMask> masks = BandMasks(f, j0, j1);
  auto move = [&](int to, int from) {
    uint8_t* d = f.row(to);
    const uint8_t* s = f.row(from);
    for (const ByteMask& m : masks) d[m.index] = uint8_t((d[m.index] & ~m.mask) | (s[m.index] & m.mask));
  };
  auto vacate = [&](int i) {
    uint8_t* d = f.row(i);
    for (const ByteMask& m : masks)
      d[m.index] = f.vacated ? uint8_t(d[m.index] | m.mask) : uint8_t(d[m.index] & ~m.mask);
  };
  const int h = f.height;
  const int d = std::min(std::abs(shift), h);
  if (shift > 0) {
    for (int i = h - 1; i >= d; --i) move(i, i - d);
    for (int i = 0; i < d; ++i) vacate(i);
  } else {
    for (int i = 0; i < h - d; ++i) move(i, i + d);
    for (int i = h - d; i < h; ++i) vacate(i);
  }
}

int Truncated(double v) { return int(v + 0.5); }

void ShearRows(const ShearFrame& f, double t) {
  for (int i = 0; i < f.height; ++i) ShiftRow(f, f.row(i), Truncated(t * (f.height / 2 - i)));
}

void ShearColumns(const ShearFrame& f, double s) {
  if (f.bitCount == 32) return;  // 32-bit columns are not moved
  int j0 = 0;
  int bandShift = Truncated(s * (f.width / 2));
  for (int j = 1; j < f.width; ++j) {
    const int shift = Truncated(s * (f.width / 2 - j));
    if (shift != bandShift) {
      ShiftBand(f, j0, j, bandShift);
      j0 = j;
      bandShift = shift;
    }
  }
  ShiftBand(f, j0, f.width, bandShift);
}

}  // namespace

int RotateDibShear(std::span<uint8_t> dib, double angle, int enable, std::span<uint8_t> pixels) {
  if (!enable) return 0;
  if (dib.size() < kBitmapInfoHeaderSize) return -1;
  const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
  if (!CheckDibHeader(h)) return -1;
  const size_t rowBytes = size_t(DibStride(h.biWidth, h.biBitCount));
  if (pixels.empty()) {
    PackedDibLayout l;
    if (!CheckPackedDib(dib, &l)) return -1;
    pixels = dib.subspan(l.bitsOffset, l.bitsBytes);
  } else if (pixels.size() < rowBytes * size_t(h.biHeight)) {
    return -1;
  }
  const ShearFrame f{pixels.data(), h.biWidth, h.biHeight,
                     h.biBitCount,  rowBytes,  uint8_t(h.biBitCount < 8 ? 0xFF : 0x00)};
  const double theta = angle * std::numbers::pi / 180.0;
  const double t = -std::tan(theta / 2);
  const double s = std::sin(theta);
  ShearRows(f, t);
  ShearColumns(f, s);
  ShearRows(f, t);
  return 1;
}

void ShearRotate(EngineImage* img, int angle, int enable) {
  if (!img || !img->dib) return;
  RotateDibShear({img->dib, img->dibSize}, angle, enable, {img->bits, size_t(img->stride) * size_t(ImgGetHeight(img))});
}

}  // namespace vuvoze
