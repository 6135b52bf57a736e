// Thresholding, grey conversion, rectangles, inversion and projections.
#include "images/image_ops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "images/image_messages.h"

namespace vuvoze {
namespace {

// AutoThreshold: the chosen level is raised by this much so that light strokes stay black.
constexpr int kAutoThresholdOffset = 20;
// With the offset the sum could reach 255 + 20 = 275, outside the range ThresholdImage accepts. At
// 254 the values 254 and 255 still come out white, because only values below the threshold turn
// black.
constexpr int kAutoThresholdMax = 254;

// One row of ThresholdImage: bit set where value < t.
void ThresholdRow(const uint8_t* src, uint8_t* dst, int width, int t) {
  int x = 0;
  uint8_t* out = dst;
#if defined(__SSE2__)
  // SSE2 compares bytes only as signed numbers. Flipping the top bit of both sides maps 0..255
  // onto -128..127 in the same order: value 100 becomes -28 and threshold 128 becomes 0, so 100
  // still counts as below.
  const __m128i bias = _mm_set1_epi8(char(0x80));
  const __m128i limit = _mm_set1_epi8(char(t ^ 0x80));
  for (; x + 16 <= width; x += 16, out += 2) {
    __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), bias);
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, limit)));  // bit i = pixel i
    // The mask holds pixel 0 in bit 0, but a bilevel row keeps its leftmost pixel in bit 7, so
    // each half is reversed.
    out[0] = ReverseBits(uint8_t(mask));
    out[1] = ReverseBits(uint8_t(mask >> 8));
  }
#endif
  for (; x + 8 <= width; x += 8, ++out) {
    unsigned v = 0;
    for (int k = 0; k < 8; ++k) v = (v << 1) | unsigned(src[x + k] < t);
    *out = uint8_t(v);
  }
  // The last 1 to 7 pixels are moved up to the high bits, leaving the fill bits 0. With width 10,
  // two pixels remain and are shifted left by 6.
  if (x < width) {
    unsigned v = 0;
    int k = 0;
    for (; x < width; ++x, ++k) v = (v << 1) | unsigned(src[x] < t);
    *out = uint8_t(v << (8 - k));
  }
}

bool IsBilevelOrGrey(int type) { return type == kPixBilevel || type == kPixGrey8; }

// Copies `width` bits starting at bit `x` of `src` to the start of `dst` (dst cleared first,
// at least (width + 7) / 8 bytes). Reads no byte of src past the one holding bit x + width - 1.
void CopyBits(const uint8_t* src, int x, int width, uint8_t* dst) {
  // Needs width >= 1, since the last byte is masked at index nbytes - 1; CopyImageRect ensures it
  // by clipping first.
  const int nbytes = (width + 7) / 8;
  const uint8_t* s = src + (x >> 3);
  const int shift = x & 7;
  if (shift == 0) {
    std::memcpy(dst, s, size_t(nbytes));
  } else {
    // Guards the read of the following byte. For x = 5 and width = 3 the span ends in bit 7 of the
    // first byte, the index is 0, and s[1] is not touched.
    const int lastSrcByte = (shift + width - 1) >> 3;  // index in s of the last byte needed
    for (int i = 0; i < nbytes; ++i) {
      unsigned hi = unsigned(s[i]) << shift;
      unsigned lo = (i + 1 <= lastSrcByte) ? unsigned(s[i + 1]) >> (8 - shift) : 0;
      dst[i] = uint8_t(hi | lo);
    }
  }
  dst[nbytes - 1] &= LastByteMask(width);
}

// Intersection of (x, y, w, h) with (0, 0, width, height); false when empty.
bool ClipRect(int width, int height, int& x, int& y, int& w, int& h) {
  // The far edges are added as long, which on platforms with a 64-bit long keeps x + w from
  // overflowing int. For x = -3, w = 10 and width = 5 the edges are 0 and 5, so the result is x =
  // 0, w = 5. The arguments change only when the result is true.
  long x0 = std::max<long>(x, 0), y0 = std::max<long>(y, 0);
  long x1 = std::min<long>(long(x) + w, width), y1 = std::min<long>(long(y) + h, height);
  if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return false;
  x = int(x0);
  y = int(y0);
  w = int(x1 - x0);
  h = int(y1 - y0);
  return true;
}

// Shared by VertHisto and HorzHisto: `perRow` selects one total for each row or one for each
// column, and `name` labels the messages.
std::vector<int> Projection(const EngineImage* img, bool perRow, const char* name) {
  const int type = ImgGetPixelType(img);
  if (!IsBilevelOrGrey(type)) {
    PrintMessage(name, 1, "Image type not supported");
    return {};
  }
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  std::vector<int> out;
  try {
    out.assign(size_t(perRow ? h : w), 0);
  } catch (const std::bad_alloc&) {
    PrintMessage(name, 1, "Image type not supported");
    return {};
  }
  const uint8_t* row = ImgGetRow(img, 0);
  const ptrdiff_t step = ImgRowStep(img);
  const int fullBytes = w / 8;
  for (int y = 0; y < h; ++y, row += step) {
    if (type == kPixGrey8) {
      if (perRow) {
        int sum = 0;
        for (int x = 0; x < w; ++x) sum += row[x];
        out[size_t(y)] = sum;
      } else {
        for (int x = 0; x < w; ++x) out[size_t(x)] += row[x];
      }
    } else if (perRow) {
      int count = 0;
      for (int b = 0; b < fullBytes; ++b) count += kBitsSet[row[b]];
      // The fill bits have to be masked off because Invert complements them too; an inverted page
      // would otherwise count black pixels beyond its width.
      if (w & 7) count += BitsSet(unsigned(row[fullBytes] & LastByteMask(w)));
      out[size_t(y)] = count;
    } else {
      // White bytes are skipped whole, and the bound on k keeps fill bits from indexing past the
      // end of `out`.
      for (int b = 0; b * 8 < w; ++b) {
        unsigned v = row[b];
        if (!v) continue;
        for (int k = 0; k < 8 && b * 8 + k < w; ++k)
          if (v & (0x80u >> k)) ++out[size_t(b * 8 + k)];
      }
    }
  }
  return out;
}

}  // namespace

// The source must be a different record because ImgInit replaces what `dst` held before the pixels
// are read. Threshold 0 gives an all-white page; 255 leaves only the value 255 white.
int ThresholdImage(EngineImage* dst, const EngineImage* src, int threshold) {
  if (!dst || !src || dst == src || ImgGetPixelType(src) != kPixGrey8) return kImgBadArgument;
  if (threshold < 0 || threshold > 255) return kImgBadArgument;
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, h, w, kPixBilevel);
  if (rc != kImgOk) return rc;
  ImgCopyResolution(dst, src);
  const uint8_t* s = ImgGetRow(src, 0);
  uint8_t* d = ImgGetRow(dst, 0);
  for (int y = 0; y < h; ++y, s += ImgRowStep(src), d += ImgRowStep(dst)) ThresholdRow(s, d, w, threshold);
  return kImgOk;
}

int BinarizeImage(EngineImage* img, int threshold) {
  if (!img || !img->dib) return kImgFailed;
  const int type = ImgGetPixelType(img);
  if (type == kPixBilevel) return kImgOk;
  if (type != kPixGrey8) return kImgFailed;
  // Converted into a separate record and moved over `img` only on success, so a failure leaves the
  // grey page as it was.
  EngineImage out;
  if (ThresholdImage(&out, img, threshold) != kImgOk) return kImgFailed;
  // ThresholdImage carries over just the resolutions, so the page's origin, angle and stretch mark
  // are copied here before the move replaces them.
  out.originX = img->originX;
  out.originY = img->originY;
  out.angle = img->angle;
  out.stretched = img->stretched;
  *img = std::move(out);
  return kImgOk;
}

// Tries each level i as a split into values <= i and values above it, replaces both parts by their
// means and scores how well that two-level image correlates with the page. Half the pixels at 50
// and half at 200 give a score of 1 from i = 50 on; the first such level is kept, so the result is
// 70.
int AutoThreshold(const EngineImage* img) {
  if (ImgGetPixelType(img) != kPixGrey8) return kAutoThresholdOffset;
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  // Four partial histograms keep neighbouring equal pixels from waiting on each other.
  std::array<std::array<uint32_t, 256>, 4> parts{};
  const uint8_t* row = ImgGetRow(img, 0);
  for (int y = 0; y < h; ++y, row += ImgRowStep(img)) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      ++parts[0][row[x]];
      ++parts[1][row[x + 1]];
      ++parts[2][row[x + 2]];
      ++parts[3][row[x + 3]];
    }
    for (; x < w; ++x) ++parts[0][row[x]];
  }
  const double total = double(w) * double(h);
  std::array<double, 256> p{};
  for (int k = 0; k < 256; ++k) p[size_t(k)] = double(parts[0][k] + parts[1][k] + parts[2][k] + parts[3][k]) / total;

  double mu = 0.0, second = 0.0;
  for (int k = 0; k < 256; ++k) {
    mu += k * p[size_t(k)];
    second += double(k) * k * p[size_t(k)];
  }
  const double var = second - mu * mu;

  // Prefix sums of p(k) and k p(k) over k <= i; the upper sums are the totals minus them.
  int best = 0;
  double bestScore = 0.0;
  double w0 = 0.0, s0 = 0.0;
  for (int i = 0; i < 256; ++i) {
    w0 += p[size_t(i)];
    s0 += i * p[size_t(i)];
    // Added up afresh for each level, so an empty upper part gives exactly 0 and the w1 > 0 test
    // below can be relied on.
    double w1 = 0.0, s1 = 0.0;
    for (int k = i + 1; k < 256; ++k) {
      w1 += p[size_t(k)];
      s1 += k * p[size_t(k)];
    }
    const double m0 = w0 > 0.0 ? s0 / w0 : 0.0;
    const double m1 = w1 > 0.0 ? s1 / w1 : 255.0;
    const double eq = m0 * w0 + m1 * w1;
    const double eq2 = m0 * m0 * w0 + m1 * m1 * w1;
    const double eqx = m0 * s0 + m1 * s1;
    const double c = (eq2 - eq * eq) * var;
    // The correlation is undefined when either image has no variance: a page of a single grey
    // value, or a split with all pixels on one side. These score 0, so a uniform page ends at
    // level 0 and threshold 20.
    const double score = c <= 0.0 ? 0.0 : (eqx - eq * mu) / std::sqrt(c);
    // The strict comparison keeps the lowest of several equal levels.
    if (i == 0 || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return std::min(best + kAutoThresholdOffset, kAutoThresholdMax);
}

ImagePtr ConvertToGrey8(ImagePtr img) {
  if (!img || ImgGetPixelType(img.get()) != kPixRgb24) return nullptr;
  const int w = ImgGetWidth(img.get()), h = ImgGetHeight(img.get());
  ImagePtr out = NewImage();
  if (!out || ImgInit(out.get(), h, w, kPixGrey8) != kImgOk) return nullptr;
  ImgCopyResolution(out.get(), img.get());
  const uint8_t* s = ImgGetRow(img.get(), 0);
  uint8_t* d = ImgGetRow(out.get(), 0);
  for (int y = 0; y < h; ++y, s += ImgRowStep(img.get()), d += ImgRowStep(out.get())) {
    // The sum is an int, so it cannot wrap at 255, and the division truncates: 10, 20 and 31 give
    // 20. Equal weights make the order of the three colour bytes irrelevant.
    for (int x = 0; x < w; ++x) d[x] = uint8_t((s[3 * x] + s[3 * x + 1] + s[3 * x + 2]) / 3);
  }
  return out;
}

int CopyImageRect(EngineImage* dst, const EngineImage* src, int x, int y, int width, int height) {
  if (!dst || !src || dst == src) return kImgBadArgument;
  const int type = ImgGetPixelType(src);
  if (!IsBilevelOrGrey(type)) return kImgBadArgument;
  // Clipping rewrites x, y, width and height, so everything below, including the recorded shift,
  // uses the clipped corner. A request at x = -5 of width 20 becomes x = 0, width 15, with no
  // horizontal shift.
  if (!ClipRect(ImgGetWidth(src), ImgGetHeight(src), x, y, width, height)) return kImgBadArgument;
  int rc = ImgInit(dst, height, width, type);
  if (rc != kImgOk) return rc;
  ImgCopyResolution(dst, src);
  const uint8_t* s = ImgGetRow(src, y);
  uint8_t* d = ImgGetRow(dst, 0);
  for (int i = 0; i < height; ++i, s += ImgRowStep(src), d += ImgRowStep(dst)) {
    if (type == kPixGrey8) {
      std::memcpy(d, s + x, size_t(width));
    } else {
      CopyBits(s, x, width, d);
    }
  }
  ImgTrackTransform(src, dst, -x, -y, 0.0);
  return kImgOk;
}

ImagePtr CropImage(const EngineImage* src, int x, int y, int width, int height) {
  ImagePtr out = NewImage();
  if (!out || CopyImageRect(out.get(), src, x, y, width, height) != kImgOk) return nullptr;
  return out;
}

// White source pixels overwrite too, so this replaces rather than merges. A source wholly outside
// the destination changes nothing and still returns kImgOk.
int PasteImage(EngineImage* dst, const EngineImage* src, int x, int y) {
  if (!dst || !src || ImgGetPixelType(dst) != kPixBilevel || ImgGetPixelType(src) != kPixBilevel) return kImgFailed;
  const int sw = ImgGetWidth(src), sh = ImgGetHeight(src);
  const int dw = ImgGetWidth(dst), dh = ImgGetHeight(dst);
  // The part of the source that lands inside the destination.
  int cx = x, cy = y, cw = sw, ch = sh;
  if (!ClipRect(dw, dh, cx, cy, cw, ch)) return kImgOk;
  // Where the visible part starts within the source: pasting a 10-pixel-wide source at x = -3
  // gives cx = 0, cw = 7 and sx = 3.
  const int sx = cx - x, sy = cy - y;
  for (int i = 0; i < ch; ++i) {
    const uint8_t* s = ImgGetRow(src, sy + i);
    uint8_t* d = ImgGetRow(dst, cy + i);
    for (int j = 0; j < cw; ++j) {
      if (GetBit(s, sx + j)) {
        SetBit(d, cx + j);
      } else {
        ClearBit(d, cx + j);
      }
    }
  }
  return kImgOk;
}

int Invert(EngineImage* img) {
  const int type = ImgGetPixelType(img);
  if (!IsBilevelOrGrey(type)) {
    PrintMessage("Invert", 1, "Image type not handled");
    return kImgBadArgument;
  }
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  // Bilevel rows are complemented over the full stride, grey rows over the pixels alone. Code
  // reading bilevel rows by whole bytes must therefore mask the last one.
  const int bytes = type == kPixBilevel ? img->stride : w;
  uint8_t* row = ImgGetRow(img, 0);
  for (int y = 0; y < h; ++y, row += ImgRowStep(img)) {
    for (int i = 0; i < bytes; ++i) row[i] = uint8_t(~row[i]);
  }
  return kImgOk;
}

int InvertImage(EngineImage* img) {
  // The result is dropped: an unsupported type leaves the image unchanged, with Invert's message
  // as the only sign.
  Invert(img);
  return kImgOk;
}

std::vector<int> VertHisto(const EngineImage* img) { return Projection(img, true, "VertHisto"); }
std::vector<int> HorzHisto(const EngineImage* img) { return Projection(img, false, "HorzHisto"); }

}  // namespace vuvoze
