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
  uint8_t vacated;   // byte value of vacated pixels: all ones below 8 bits, zeros above
  uint8_t* scratch;  // one row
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
// the vacated value. Built in the scratch row in one pass, then copied back.
void ShiftRow(const ShearFrame& f, uint8_t* row, int pixels) {
  if (pixels == 0) return;
  SetFillBits(f, row);
  const ptrdiff_t n = ptrdiff_t(f.rowBytes);
  const size_t bits = size_t(std::abs(pixels)) * size_t(f.bitCount);
  const ptrdiff_t byteShift = ptrdiff_t(std::min(bits / 8, size_t(n)));
  const unsigned bitShift = unsigned(bits % 8);
  const unsigned fill = f.vacated;
  uint8_t* out = f.scratch;
  // Source byte i of the row, the vacated value outside it.
  auto in = [&](ptrdiff_t i) -> unsigned { return (i < 0 || i >= n) ? fill : row[i]; };
  if (pixels > 0) {
    // out[k] takes the bits of in[k - byteShift], the low ones from in[k - byteShift - 1].
    const ptrdiff_t edge = std::min(byteShift + 1, n);
    for (ptrdiff_t k = 0; k < edge; ++k) {
      out[k] = bitShift ? uint8_t((in(k - byteShift) >> bitShift) | (in(k - byteShift - 1) << (8 - bitShift)))
                        : uint8_t(in(k - byteShift));
    }
    const uint8_t* src = row - byteShift;
    if (bitShift) {
      for (ptrdiff_t k = edge; k < n; ++k) out[k] = uint8_t((src[k] >> bitShift) | (src[k - 1] << (8 - bitShift)));
    } else {
      for (ptrdiff_t k = edge; k < n; ++k) out[k] = src[k];
    }
  } else {
    // out[k] takes the bits of in[k + byteShift], the high ones from in[k + byteShift + 1].
    const ptrdiff_t edge = std::max<ptrdiff_t>(n - byteShift - 1, 0);
    const uint8_t* src = row + byteShift;
    if (bitShift) {
      for (ptrdiff_t k = 0; k < edge; ++k) out[k] = uint8_t((src[k] << bitShift) | (src[k + 1] >> (8 - bitShift)));
    } else {
      for (ptrdiff_t k = 0; k < edge; ++k) out[k] = src[k];
    }
    for (ptrdiff_t k = edge; k < n; ++k) {
      out[k] = bitShift ? uint8_t((in(k + byteShift) << bitShift) | (in(k + byteShift + 1) >> (8 - bitShift)))
                        : uint8_t(in(k + byteShift));
    }
  }
  std::memcpy(row, out, size_t(n));
  SetFillBits(f, row);
}

// Columns [j0, j1) that share one vertical shift: the bytes they cover, with the bits of the
// band in the first and last byte.
struct Band {
  size_t first, last;
  uint8_t firstMask, lastMask;
  int shift;
};

Band MakeBand(const ShearFrame& f, int j0, int j1, int shift) {
  const size_t firstBit = size_t(j0) * size_t(f.bitCount), endBit = size_t(j1) * size_t(f.bitCount);
  Band b;
  b.first = firstBit / 8;
  b.last = (endBit - 1) / 8;
  b.firstMask = uint8_t(0xFF >> (firstBit % 8));
  b.lastMask = uint8_t(0xFF << (7 - (endBit - 1) % 8));
  if (b.first == b.last) b.firstMask = b.lastMask = uint8_t(b.firstMask & b.lastMask);
  b.shift = shift;
  return b;
}

inline void Blend(uint8_t& d, uint8_t s, uint8_t mask) { d = uint8_t((d & ~mask) | (s & mask)); }

void MoveBand(const ShearFrame& f, const Band& b, int to, int from) {
  uint8_t* d = f.row(to);
  const uint8_t* s = f.row(from);
  Blend(d[b.first], s[b.first], b.firstMask);
  for (size_t i = b.first + 1; i < b.last; ++i) d[i] = s[i];
  if (b.last != b.first) Blend(d[b.last], s[b.last], b.lastMask);
}

void VacateBand(const ShearFrame& f, const Band& b, int i) {
  uint8_t* d = f.row(i);
  Blend(d[b.first], f.vacated, b.firstMask);
  for (size_t k = b.first + 1; k < b.last; ++k) d[k] = f.vacated;
  if (b.last != b.first) Blend(d[b.last], f.vacated, b.lastMask);
}

int Truncated(double v) { return int(v + 0.5); }

void ShearRows(const ShearFrame& f, double t) {
  for (int i = 0; i < f.height; ++i) ShiftRow(f, f.row(i), Truncated(t * (f.height / 2 - i)));
}

// Moves every column by its shift (positive: toward higher memory rows, up in the image).
// Bands of equal shift touch disjoint bits, so all bands moving up are done in one sweep of
// the rows from the top down, and all moving down in one sweep from the bottom up.
void ShearColumns(const ShearFrame& f, double s) {
  if (f.bitCount == 32) return;  // 32-bit columns are not moved
  std::vector<Band> up, down;
  auto add = [&](int j0, int j1, int shift) {
    if (shift > 0) up.push_back(MakeBand(f, j0, j1, shift));
    if (shift < 0) down.push_back(MakeBand(f, j0, j1, shift));
  };
  int j0 = 0;
  int bandShift = Truncated(s * (f.width / 2));
  for (int j = 1; j < f.width; ++j) {
    const int shift = Truncated(s * (f.width / 2 - j));
    if (shift != bandShift) {
      add(j0, j, bandShift);
      j0 = j;
      bandShift = shift;
    }
  }
  add(j0, f.width, bandShift);
  const int h = f.height;
  for (int i = h - 1; i >= 0; --i) {
    for (const Band& b : up) {
      const int d = std::min(b.shift, h);
      if (i >= d) {
        MoveBand(f, b, i, i - d);
      } else {
        VacateBand(f, b, i);
      }
    }
  }
  for (int i = 0; i < h; ++i) {
    for (const Band& b : down) {
      const int d = std::min(-b.shift, h);
      if (i < h - d) {
        MoveBand(f, b, i, i + d);
      } else {
        VacateBand(f, b, i);
      }
    }
  }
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
  std::vector<uint8_t> scratch(rowBytes);
  const ShearFrame f{pixels.data(), h.biWidth, h.biHeight,
                     h.biBitCount,  rowBytes,  uint8_t(h.biBitCount < 8 ? 0xFF : 0x00),
                     scratch.data()};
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
