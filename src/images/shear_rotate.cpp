// The in-place rotation of a DIB by three shears (rows, columns, rows), which keeps the
// image's size: used to straighten pages for display without growing them.
//
// Rows are shifted horizontally as bit strings; columns vertically in bands of neighbouring
// columns that share one shift, so each pass costs about one sweep over the pixels.
#include <algorithm>
#include <bit>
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

uint64_t LoadBigEndian(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

void StoreBigEndian(uint8_t* p, uint64_t v) {
  if (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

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
    ptrdiff_t k = edge;
    // Eight bytes at a time as one big-endian number, the bits of the byte before shifted in.
    for (; k + 8 <= n; k += 8) {
      uint64_t v = LoadBigEndian(src + k);
      if (bitShift) v = (v >> bitShift) | (uint64_t(src[k - 1]) << (64 - bitShift));
      StoreBigEndian(out + k, v);
    }
    for (; k < n; ++k) out[k] = bitShift ? uint8_t((src[k] >> bitShift) | (src[k - 1] << (8 - bitShift))) : src[k];
  } else {
    // out[k] takes the bits of in[k + byteShift], the high ones from in[k + byteShift + 1].
    const ptrdiff_t edge = std::max<ptrdiff_t>(n - byteShift - 1, 0);
    const uint8_t* src = row + byteShift;
    ptrdiff_t k = 0;
    for (; k + 8 <= edge; k += 8) {
      uint64_t v = LoadBigEndian(src + k);
      if (bitShift) v = (v << bitShift) | (uint64_t(src[k + 8]) >> (8 - bitShift));
      StoreBigEndian(out + k, v);
    }
    for (; k < edge; ++k) out[k] = bitShift ? uint8_t((src[k] << bitShift) | (src[k + 1] >> (8 - bitShift))) : src[k];
    for (k = edge; k < n; ++k) {
      out[k] = bitShift ? uint8_t((in(k + byteShift) << bitShift) | (in(k + byteShift + 1) >> (8 - bitShift)))
                        : uint8_t(in(k + byteShift));
    }
  }
  std::memcpy(row, out, size_t(n));
  SetFillBits(f, row);
}

// The column pass works on whole 8-byte words of the rows (single bytes at a row's end): for
// each word, the bits that move and, for each shift among them, the bits that come from the
// row that far away. Every word is read and written once per row at the same place, so no
// write is partly overlapped by the next read.
struct Piece {
  int shift;      // rows, positive: toward higher memory rows
  uint64_t mask;  // the bits of the word that move by it, in memory order
};

struct WordPlan {
  size_t offset;   // in the row
  size_t size;     // 8, or 1 at the row's end
  uint64_t moved;  // every bit that moves
  size_t firstPiece, endPiece;
};

struct SweepPlan {
  std::vector<WordPlan> words;
  std::vector<Piece> pieces;

  // Adds the bits `mask` of byte `index` of the row, moving by `shift`.
  void Add(const ShearFrame& f, size_t index, uint8_t mask, int shift) {
    const bool whole = index / 8 * 8 + 8 <= f.rowBytes;
    const size_t offset = whole ? index / 8 * 8 : index;
    uint8_t bytes[8] = {};
    bytes[whole ? index % 8 : 0] = mask;
    uint64_t bits;
    std::memcpy(&bits, bytes, 8);
    if (words.empty() || words.back().offset != offset) {
      words.push_back({offset, whole ? size_t(8) : size_t(1), 0, pieces.size(), pieces.size()});
    }
    WordPlan& w = words.back();
    w.moved |= bits;
    if (w.endPiece > w.firstPiece && pieces.back().shift == shift) {
      pieces.back().mask |= bits;
    } else {
      pieces.push_back({shift, bits});
      w.endPiece = pieces.size();
    }
  }

  // Columns [j0, j1) move by `shift`.
  void AddColumns(const ShearFrame& f, int j0, int j1, int shift) {
    const size_t firstBit = size_t(j0) * size_t(f.bitCount), endBit = size_t(j1) * size_t(f.bitCount);
    for (size_t index = firstBit / 8; index * 8 < endBit; ++index) {
      const size_t from = std::max(firstBit, index * 8), to = std::min(endBit, index * 8 + 8);
      Add(f, index, uint8_t((0xFFu >> (from - index * 8)) & (0xFFu << (index * 8 + 8 - to))), shift);
    }
  }
};

inline uint64_t LoadWord(const uint8_t* p, size_t size) {
  uint64_t v = 0;
  if (size == 8) {
    std::memcpy(&v, p, 8);
  } else {
    std::memcpy(&v, p, 1);
  }
  return v;
}

inline void StoreWord(uint8_t* p, size_t size, uint64_t v) {
  if (size == 8) {
    std::memcpy(p, &v, 8);
  } else {
    std::memcpy(p, &v, 1);
  }
}

// Row i of one sweep: each word takes its moving bits from the rows its pieces name (the
// vacated value from beyond the frame).
template <typename SourceRow>
void SweepRow(const ShearFrame& f, const SweepPlan& plan, int i, SourceRow&& sourceRow) {
  const uint64_t vacated = f.vacated ? ~uint64_t(0) : 0;
  uint8_t* row = f.row(i);
  for (const WordPlan& w : plan.words) {
    uint64_t v = LoadWord(row + w.offset, w.size) & ~w.moved;
    for (size_t k = w.firstPiece; k < w.endPiece; ++k) {
      const Piece& piece = plan.pieces[k];
      const uint8_t* from = sourceRow(i, piece.shift);
      v |= (from ? LoadWord(from + w.offset, w.size) : vacated) & piece.mask;
    }
    StoreWord(row + w.offset, w.size, v);
  }
}

// The nearest whole shift, halves away from zero: the same on both sides of the centre, so
// that neither half of the picture is moved a pixel more than the other.
int Rounded(double v) { return int(std::lround(v)); }

void ShearRows(const ShearFrame& f, double t) {
  for (int i = 0; i < f.height; ++i) ShiftRow(f, f.row(i), Rounded(t * (f.height / 2 - i)));
}

// Moves every column by its shift (positive: toward higher memory rows, up in the image).
// Columns moving up are done in one sweep of the rows from the top down, those moving down in
// one sweep from the bottom up, so every row is read before it is overwritten.
void ShearColumns(const ShearFrame& f, double s) {
  if (f.bitCount == 32) return;  // 32-bit columns are not moved
  SweepPlan up, down;
  auto add = [&](int j0, int j1, int shift) {
    if (shift > 0) up.AddColumns(f, j0, j1, std::min(shift, f.height));
    if (shift < 0) down.AddColumns(f, j0, j1, std::max(shift, -f.height));
  };
  int j0 = 0;
  int bandShift = Rounded(s * (f.width / 2));
  for (int j = 1; j < f.width; ++j) {
    const int shift = Rounded(s * (f.width / 2 - j));
    if (shift != bandShift) {
      add(j0, j, bandShift);
      j0 = j;
      bandShift = shift;
    }
  }
  add(j0, f.width, bandShift);
  const int h = f.height;
  for (int i = h - 1; i >= 0; --i) {
    SweepRow(f, up, i, [&](int row, int shift) { return row >= shift ? f.row(row - shift) : nullptr; });
  }
  for (int i = 0; i < h; ++i) {
    SweepRow(f, down, i, [&](int row, int shift) { return row - shift < h ? f.row(row - shift) : nullptr; });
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
