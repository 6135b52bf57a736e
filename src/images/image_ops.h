#pragma once
// Pixel operations on engine images: thresholding, grey conversion, reduction and resizing,
// the vertical stretch, rectangles, inversion, projections and despeckling.
//
// Operations that make a new image write it into the record they are given (replacing what it
// held) with the source's resolutions, and return 0, the failure code of ImgInit, or -4 for a
// pixel type they do not handle. Rectangles are clipped to the images they address: no
// operation reads or writes outside an image.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze {

// Grey levels of a reduced bilevel block: 255 x (white pixels) / 4.
constexpr int kReduceHalfLevels[5] = {0, 63, 127, 191, 255};

// New bilevel image: black where the grey8 source's value is below `threshold` (0..255).
int ThresholdImage(EngineImage* dst, const EngineImage* src, int threshold);
// In place: a bilevel image stays, a grey8 image becomes ThresholdImage at `threshold`.
// 0, or -1 for a null image, another type or a failed conversion.
int BinarizeImage(EngineImage* img, int threshold);
// The threshold 20..254 that best separates a grey8 page into ink and paper: the level whose
// two-level image correlates best with the page, plus 20. 20 for other types.
int AutoThreshold(const EngineImage* img);
// A new grey8 image, each pixel the integer mean of its three bytes. The rgb24 input is
// consumed whether or not the conversion succeeds. Null on failure or another type.
ImagePtr ConvertToGrey8(ImagePtr img);

// New grey8 image of (width / 2, height / 2) from a bilevel source: each 2 x 2 block becomes
// 255 x (white pixels) / 4. Resolutions copied unchanged.
int ReduceHalf(EngineImage* dst, const EngineImage* src);
// New grey8 image of the given size from a bilevel source (box filter: each output pixel is
// 255 - 255 x black / box area); exactly half the size is ReduceHalf.
int ResizeToGrey(EngineImage* dst, const EngineImage* src, int width, int height);
// ResizeToGrey, then ThresholdImage at `threshold`; null on failure.
ImagePtr ResizeToBilevel(const EngineImage* src, int width, int height, int threshold);
// New bilevel image of twice the height (every row twice), marked `stretched`, with no
// transform. Bilevel sources only (-4 otherwise).
int Stretch(EngineImage* dst, const EngineImage* src);

// New image of the rectangle (x, y, width, height) of a bilevel or grey8 source, clipped to
// the source; its transform records the shift. -4 for other types or an empty rectangle.
int CopyImageRect(EngineImage* dst, const EngineImage* src, int x, int y, int width, int height);
// New record of the rectangle clipped to the source; null on failure or an empty rectangle.
ImagePtr CropImage(const EngineImage* src, int x, int y, int width, int height);
// In place: the source's pixels replace the destination's from (x, y) on, clipped to the
// destination. -1 unless both are bilevel.
int PasteImage(EngineImage* dst, const EngineImage* src, int x, int y);

// In place: bilevel bits complemented (fill bits included), grey8 values v -> 255 - v.
// -4 with the message "Image type not handled" for other types.
int Invert(EngineImage* img);
// Invert; always 0.
int InvertImage(EngineImage* img);

// Per row (VertHisto) or per column (HorzHisto): black pixels of a bilevel image or the sum of
// grey values of a grey8 image. Empty with the message "Image type not supported" for other
// types or when memory runs out.
std::vector<int> VertHisto(const EngineImage* img);
std::vector<int> HorzHisto(const EngineImage* img);

// New bilevel image: a copy with isolated black specks removed (see the .cpp for the rule).
int Despeckle(EngineImage* dst, const EngineImage* src);

// Helpers for bilevel rows (set bit = black, leftmost pixel = bit 7).
inline bool GetBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(uint8_t* row, int x) { row[x >> 3] |= uint8_t(0x80 >> (x & 7)); }
inline void ClearBit(uint8_t* row, int x) { row[x >> 3] &= uint8_t(~(0x80 >> (x & 7))); }
// Sets the pixels [x0, x1) of a bilevel row black, a byte at a time.
inline void SetBits(uint8_t* row, int x0, int x1) {
  if (x1 <= x0) return;
  const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  const unsigned head = 0xFFu >> (x0 & 7), tail = (0xFF00u >> (((x1 - 1) & 7) + 1)) & 0xFFu;
  if (b0 == b1) {
    row[b0] |= uint8_t(head & tail);
    return;
  }
  row[b0] |= uint8_t(head);
  for (int b = b0 + 1; b < b1; ++b) row[b] = 0xFF;
  row[b1] |= uint8_t(tail);
}
// Makes black the pixels [dx, dx + n) of row `dst` where pixels [sx, sx + n) of row `src` are
// black, up to eight at a time; reads no byte of `src` outside the span.
inline void OrBits(const uint8_t* src, int sx, uint8_t* dst, int dx, int n) {
  if (n > 0 && ((sx ^ dx) & 7) == 0) {  // the same place in their bytes: whole bytes
    const int b0 = sx >> 3, b1 = (sx + n - 1) >> 3, d = (dx >> 3) - b0;
    const unsigned head = 0xFFu >> (sx & 7), tail = (0xFF00u >> (((sx + n - 1) & 7) + 1)) & 0xFFu;
    if (b0 == b1) {
      dst[b0 + d] |= uint8_t(src[b0] & head & tail);
      return;
    }
    dst[b0 + d] |= uint8_t(src[b0] & head);
    for (int b = b0 + 1; b < b1; ++b) dst[b + d] |= src[b];
    dst[b1 + d] |= uint8_t(src[b1] & tail);
    return;
  }
  while (n > 0) {
    const int k = std::min(n, 8 - (dx & 7));  // what fits in the target's byte
    const int sb = sx >> 3, shift = sx & 7;
    unsigned v = unsigned(src[sb]) << 8;
    if (shift + k > 8) v |= src[sb + 1];
    const unsigned bits = ((v << shift) >> 8) & (0xFF00u >> k) & 0xFFu;
    if (bits) dst[dx >> 3] |= uint8_t(bits >> (dx & 7));
    sx += k;
    dx += k;
    n -= k;
  }
}
// The black pixels of a byte. A table: without the processor's own instruction in the build's
// target, std::popcount is a library call.
inline constexpr std::array<uint8_t, 256> kBitsSet = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[size_t(i)] = uint8_t((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) + (i >> 4 & 1) + (i >> 5 & 1) +
                           (i >> 6 & 1) + (i >> 7 & 1));
  return t;
}();
inline int BitsSet(unsigned byte) { return kBitsSet[byte & 0xFFu]; }
// Black pixels of [x0, x1) in a bilevel row (0 when x1 <= x0), a byte at a time.
inline int CountBlackInRow(const uint8_t* row, int x0, int x1) {
  if (x1 <= x0) return 0;
  const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  const unsigned head = 0xFFu >> (x0 & 7), tail = (0xFF00u >> (((x1 - 1) & 7) + 1)) & 0xFFu;
  if (b0 == b1) return BitsSet(unsigned(row[b0]) & head & tail);
  int n = BitsSet(unsigned(row[b0]) & head) + BitsSet(unsigned(row[b1]) & tail);
  for (int b = b0 + 1; b < b1; ++b) n += kBitsSet[row[b]];
  return n;
}
// The first x in [from, width) whose pixel is black (`black`) or white; width when none is.
inline int NextPixelOf(const uint8_t* row, int from, int width, bool black) {
  if (from >= width) return width;
  const unsigned flip = black ? 0u : 0xFFu;
  const int bytes = (width + 7) / 8;
  int b = from >> 3;
  unsigned v = (row[b] ^ flip) & (0xFFu >> (from & 7));
  while (!v) {
    ++b;
    // Eight bytes of the other colour at a time.
    const uint64_t other = black ? 0 : ~uint64_t(0);
    for (uint64_t word; b + 8 <= bytes; b += 8) {
      std::memcpy(&word, row + b, 8);
      if (word != other) break;
    }
    if (b >= bytes) return width;
    v = (row[b] ^ flip) & 0xFFu;
  }
  const int x = b * 8 + __builtin_clz(v) - 24;
  return x < width ? x : width;
}
// Calls run(start, end) for each run of black pixels [start, end) of a bilevel row, left to right.
template <class Run>
void ForEachBlackRun(const uint8_t* row, int width, Run&& run) {
  for (int x = NextPixelOf(row, 0, width, true); x < width;) {
    const int end = NextPixelOf(row, x, width, false);
    run(x, end);
    x = NextPixelOf(row, end, width, true);
  }
}
// The byte with its bit order reversed.
inline constexpr std::array<uint8_t, 256> kReversedBits = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[size_t(i)] = uint8_t(r);
  }
  return t;
}();
inline uint8_t ReverseBits(uint8_t v) { return kReversedBits[v]; }
// The mask of the pixels of a row's last byte (0xFF when the width is a multiple of 8).
inline uint8_t LastByteMask(int width) { return (width & 7) ? uint8_t(0xFF << (8 - (width & 7))) : 0xFF; }

}  // namespace vuvoze
