/*
 * Converts info headers between packed bytes and the struct, converts resolutions between dots per
 * inch and pixels per metre, and vets DIBs before their pixels are touched. CheckPackedDib reads
 * the header, lets CheckDibHeader bound its fields, and only then derives the palette and row
 * offsets from them. Later size arithmetic relies on those bounds, so the header check has to come
 * first.
 */
#include "platform/gfx/dib.h"

#include <cmath>

namespace vuvoze {
namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr int kMinDpi = 1;
constexpr int kMaxDpi = 100000;

}  // namespace

BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t* p) {
  BitmapInfoHeader h;
  h.biSize = GetLE32(p);
  h.biWidth = int32_t(GetLE32(p + 4));
  h.biHeight = int32_t(GetLE32(p + 8));
  h.biPlanes = GetLE16(p + 12);
  h.biBitCount = GetLE16(p + 14);
  h.biCompression = GetLE32(p + 16);
  h.biSizeImage = GetLE32(p + 20);
  h.biXPelsPerMeter = int32_t(GetLE32(p + 24));
  h.biYPelsPerMeter = int32_t(GetLE32(p + 28));
  h.biClrUsed = GetLE32(p + 32);
  h.biClrImportant = GetLE32(p + 36);
  return h;
}

void WriteBitmapInfoHeader(uint8_t* p, const BitmapInfoHeader& h) {
  PutLE32(p, h.biSize);
  PutLE32(p + 4, uint32_t(h.biWidth));
  PutLE32(p + 8, uint32_t(h.biHeight));
  PutLE16(p + 12, h.biPlanes);
  PutLE16(p + 14, h.biBitCount);
  PutLE32(p + 16, h.biCompression);
  PutLE32(p + 20, h.biSizeImage);
  PutLE32(p + 24, uint32_t(h.biXPelsPerMeter));
  PutLE32(p + 28, uint32_t(h.biYPelsPerMeter));
  PutLE32(p + 32, h.biClrUsed);
  PutLE32(p + 36, h.biClrImportant);
}

uint32_t DibPaletteEntries(const BitmapInfoHeader& h) {
  if (h.biClrUsed != 0) return h.biClrUsed;
  if (h.biBitCount <= 8) return 1u << h.biBitCount;
  return 0;
}

int32_t DpiToPelsPerMeter(int dpi) {
  if (dpi < kMinDpi) return 0;
  if (dpi > kMaxDpi) dpi = kMaxDpi;
  // 300 dpi gives 11811.02, stored as 11811, and PelsPerMeterToDpi turns that into 299.9994, which
  // rounds back to 300. The 100000 dpi limit gives 3937008, well inside int32_t.
  return int32_t(std::lround(dpi / kMetresPerInch));
}

int PelsPerMeterToDpi(int32_t pelsPerMeter) {
  if (pelsPerMeter <= 0) return 0;
  long dpi = std::lround(pelsPerMeter * kMetresPerInch);
  return int(dpi > kMaxDpi ? kMaxDpi : dpi);
}

bool CheckDibHeader(const BitmapInfoHeader& h) {
  if (h.biSize < kBitmapInfoHeaderSize) return false;
  if (h.biWidth < 1 || h.biWidth > kDibMaxDimension) return false;
  if (h.biHeight < 1 || h.biHeight > kDibMaxDimension) return false;
  if (h.biPlanes != 1) return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  if (h.biCompression != kBiRgb) return false;
  // A 4-bit image may declare at most 16 entries. Above 8 bits a palette is optional, and up to
  // 256 entries are accepted.
  uint32_t maxEntries = h.biBitCount <= 8 ? (1u << h.biBitCount) : 256u;
  if (h.biClrUsed > maxEntries) return false;
  return size_t(DibStride(h.biWidth, h.biBitCount)) * size_t(h.biHeight) <= kDibMaxPixelBytes;
}

bool CheckPackedDib(std::span<const uint8_t> dib, PackedDibLayout* out) {
  if (dib.size() < kBitmapInfoHeaderSize) return false;
  BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
  if (!CheckDibHeader(h) || h.biSize > dib.size()) return false;
  PackedDibLayout l;
  l.header = h;
  l.paletteOffset = h.biSize;
  l.paletteEntries = DibPaletteEntries(h);
  // An 8-bit DIB with a 40-byte header and biClrUsed 0 has 256 entries, so its rows start at 40 +
  // 1024 = 1064.
  l.bitsOffset = l.paletteOffset + size_t(l.paletteEntries) * 4;
  l.stride = size_t(DibStride(h.biWidth, h.biBitCount));
  l.bitsBytes = l.stride * size_t(h.biHeight);
  // The first comparison guards the subtraction in the second, which would wrap if the palette ran
  // past the block.
  if (l.bitsOffset > dib.size() || l.bitsBytes > dib.size() - l.bitsOffset) return false;
  if (out) *out = l;
  return true;
}

}  // namespace vuvoze
