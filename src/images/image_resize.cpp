// Reduction and resizing of bilevel images to grey, and the vertical stretch.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze {
namespace {

// For each pair (byte of the upper row, byte of the lower row) the four grey pixels of the
// 2 x 2 blocks it covers, packed in memory order. Built on first use, kept for the run.
const uint32_t* ReduceHalfTable() {
  // A function-local static is initialised once even when several threads arrive together. It
  // takes 65536 entries of 4 bytes, 256 KB.
  static const std::unique_ptr<uint32_t[]> table = [] {
    std::unique_ptr<uint32_t[]> t(new uint32_t[65536]);
    for (unsigned upper = 0; upper < 256; ++upper) {
      for (unsigned lower = 0; lower < 256; ++lower) {
        uint8_t out[4];
        for (int k = 0; k < 4; ++k) {
          // k = 0 takes the top two bits, the leftmost pair. Upper bits 11 over lower bits 10 make
          // 3 black pixels, so the block gets kReduceHalfLevels[1] = 63.
          const unsigned shift = unsigned(6 - 2 * k);
          const int black = BitsSet((upper >> shift) & 3u) + BitsSet((lower >> shift) & 3u);
          out[k] = uint8_t(kReduceHalfLevels[4 - black]);
        }
        // Copying bytes instead of shifting them into the integer keeps the four pixels in
        // left-to-right order on any byte order, matching the memcpy in ReduceHalf.
        std::memcpy(&t[upper * 256 + lower], out, 4);
      }
    }
    return t;
  }();
  return table.get();
}

}  // namespace

int ReduceHalf(EngineImage* dst, const EngineImage* src) {
  if (!dst || !src || dst == src || ImgGetPixelType(src) != kPixBilevel) return kImgBadArgument;
  // An odd last column or row is dropped: a 9 x 7 source gives 4 x 3.
  const int ow = ImgGetWidth(src) / 2, oh = ImgGetHeight(src) / 2;
  int rc = ImgInit(dst, oh, ow, kPixGrey8);
  if (rc != kImgOk) return rc;
  ImgCopyResolution(dst, src);
  const uint32_t* table = ReduceHalfTable();
  const int groups = ow / 4, rest = ow % 4;
  for (int i = 0; i < oh; ++i) {
    const uint8_t* upper = ImgGetRow(src, 2 * i);
    const uint8_t* lower = ImgGetRow(src, 2 * i + 1);
    uint8_t* out = ImgGetRow(dst, i);
    for (int g = 0; g < groups; ++g) std::memcpy(out + 4 * g, &table[upper[g] * 256 + lower[g]], 4);
    // Only the remaining pixels of the last entry are copied, so nothing is written past the row's
    // width. For ow = 6 that is one full group and then 2 bytes.
    if (rest) std::memcpy(out + 4 * groups, &table[upper[groups] * 256 + lower[groups]], size_t(rest));
  }
  return kImgOk;
}

int ResizeToGrey(EngineImage* dst, const EngineImage* src, int width, int height) {
  if (!dst || !src || dst == src || ImgGetPixelType(src) != kPixBilevel) return kImgBadArgument;
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  // The table path is not quite identical to the box filter: one black pixel in four gives 191
  // there, but 255 - 63 = 192 below.
  if (width == w / 2 && height == h / 2) return ReduceHalf(dst, src);
  int rc = ImgInit(dst, height, width, kPixGrey8);
  if (rc != kImgOk) return rc;
  ImgCopyResolution(dst, src);

  std::vector<int> cols, rows, colCount;
  try {
    cols.resize(size_t(width) + 1);
    rows.resize(size_t(height) + 1);
    colCount.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    // The record is already initialised here, so its data is released rather than leaving the
    // caller a page without its pixels computed.
    FreeImageData(dst);
    return kImgFailed;
  }
  // Box edges in source columns, with the product in 64 bits to avoid overflow. For w = 10 and
  // width = 4 they are 0, 2, 5, 7, 10: neighbouring boxes share an edge, so no column is lost or
  // counted twice when shrinking.
  for (int j = 0; j < width; ++j) cols[size_t(j)] = int(int64_t(j) * w / width);
  cols[size_t(width)] = w;
  rows[0] = 0;
  for (int i = 1; i <= height; ++i) rows[size_t(i)] = int(std::min<int64_t>(int64_t(i) * h / height, h));

  for (int i = 0; i < height; ++i) {
    const int r0 = rows[size_t(i)];
    // When enlarging, neighbouring edges can coincide; the box is then widened to one row so that
    // its area is never 0. From 2 rows to 4 the source rows used are 0, 0, 1, 1.
    const int r1 = std::max(rows[size_t(i) + 1], r0 + 1);
    // Black pixels are first totalled by column over this band of rows, so each output pixel only
    // has to add up its own columns.
    std::fill(colCount.begin(), colCount.end(), 0);
    for (int r = r0; r < r1; ++r) {
      const uint8_t* s = ImgGetRow(src, r);
      for (int b = 0; b * 8 < w; ++b) {
        const unsigned v = s[b];
        if (!v) continue;
        for (int k = 0; k < 8 && b * 8 + k < w; ++k)
          if (v & (0x80u >> k)) ++colCount[size_t(b * 8 + k)];
      }
    }
    uint8_t* out = ImgGetRow(dst, i);
    for (int j = 0; j < width; ++j) {
      const int c0 = cols[size_t(j)];
      const int c1 = std::max(cols[size_t(j) + 1], c0 + 1);
      int black = 0;
      for (int c = c0; c < c1; ++c) black += colCount[size_t(c)];
      const int area = (c1 - c0) * (r1 - r0);
      // `black` cannot exceed `area`, so the value stays within 0..255.
      out[j] = uint8_t(255 - black * 255 / area);
    }
  }
  return kImgOk;
}

// A lower threshold demands more ink for black. At exactly half size a block with two black pixels
// has the value 127, so it turns black at 128 and white at 127.
ImagePtr ResizeToBilevel(const EngineImage* src, int width, int height, int threshold) {
  EngineImage grey;
  if (ResizeToGrey(&grey, src, width, height) != kImgOk) return nullptr;
  ImagePtr out = NewImage();
  if (!out || ThresholdImage(out.get(), &grey, threshold) != kImgOk) return nullptr;
  return out;
}

int Stretch(EngineImage* dst, const EngineImage* src) {
  if (!dst || !src || dst == src || ImgGetPixelType(src) != kPixBilevel) return kImgBadArgument;
  PrintMessage("Stretch", 3, "Stretching Image...");
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, 2 * h, w, kPixBilevel);
  if (rc != kImgOk) return rc;
  ImgCopyResolution(dst, src);
  for (int k = 0; k < h; ++k) {
    const uint8_t* s = ImgGetRow(src, k);
    // Whole rows are copied by the source's stride, which relies on the destination's rows being
    // at least as long; both have the same width and type.
    std::memcpy(ImgGetRow(dst, 2 * k), s, size_t(src->stride));
    std::memcpy(ImgGetRow(dst, 2 * k + 1), s, size_t(src->stride));
  }
  // Set after ImgInit, which replaces what the record held.
  dst->stretched = 1;
  return kImgOk;
}

}  // namespace vuvoze
