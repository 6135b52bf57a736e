// The BMP reader checks, in order, each failing the read with a message at level 2:
//  - length at least the file header and an info header (54 bytes), signature "BM",
//    bfSize equal to the length;
//  - bfOffBits inside the file with at least one byte of pixel rows after it;
//  - biCompression 0 (otherwise the format code says "compressed" and nothing is read);
//  - biSize at least 40 and the info header ending before bfOffBits;
//  - width and height 1..kImgMaxDimension (top-down bitmaps are refused), one plane, bit count
//    1, 4, 8 or 24, at most 2^bits palette entries;
//  - for 8 bits or fewer at least two palette entries, all of them before bfOffBits;
//  - stride x height bytes of pixel rows between bfOffBits and the end of the file.
#include "images/bmp_file.h"

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze {
namespace {

constexpr uint8_t kSignature[2] = {'B', 'M'};
constexpr size_t kMinBmpLength = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;

ShellPtr Refuse(const char* why) {
  PrintMessage("LoadBMP", 2, "%s", why);
  return nullptr;
}

// The grey level of a palette colour, weighted as the eye sees (ITU-R BT.601, in thousandths).
constexpr int kLumaRed = 299, kLumaGreen = 587, kLumaBlue = 114, kLumaScale = 1000;

uint8_t GreyOf(RgbQuad q) {
  return uint8_t((kLumaRed * q.red + kLumaGreen * q.green + kLumaBlue * q.blue + kLumaScale / 2) / kLumaScale);
}

// Writes into the grey page the grey level of the palette colour of each of the bitmap's
// 8-bit values (both laid out as the file's rows); a value past the palette is black.
void MapThroughPalette(EngineImage* img, std::span<const uint8_t> palette, std::span<const uint8_t> pixels) {
  uint8_t grey[256] = {};
  for (size_t i = 0; i < 256 && 4 * i + 4 <= palette.size(); ++i) grey[i] = GreyOf(ReadRgbQuad(palette.data() + 4 * i));
  for (size_t i = 0; i < pixels.size(); ++i) img->bits[i] = grey[pixels[i]];
}

}  // namespace

ShellPtr ReadBmp(std::span<const uint8_t> file, bool bilevel, int* format) {
  if (format) *format = kFormatBmp;
  const uint8_t* f = file.data();
  const uint64_t length = file.size();
  if (length < kMinBmpLength) return Refuse("file too short for a bitmap");
  if (f[0] != kSignature[0] || f[1] != kSignature[1]) return Refuse("no BM signature");
  if (GetLE32(f + 2) != length) return Refuse("bfSize differs from the file's length");
  const uint64_t offBits = GetLE32(f + 10);
  if (offBits >= length) return Refuse("bfOffBits leaves no pixel rows");
  const BitmapInfoHeader h = ReadBitmapInfoHeader(f + kBitmapFileHeaderSize);
  if (h.biCompression != kBiRgb) {
    if (format) *format = kFormatBmpCompressed;
    return Refuse("compressed bitmap");
  }
  if (h.biSize < kBitmapInfoHeaderSize || kBitmapFileHeaderSize + uint64_t(h.biSize) > offBits) {
    return Refuse("bad biSize");
  }
  if (!CheckDibHeader(h)) return Refuse("bad size, planes, bit count or palette count");
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24) {
    return Refuse("unsupported bit count");
  }
  const uint64_t paletteOffset = kBitmapFileHeaderSize + uint64_t(h.biSize);
  const uint64_t entries = h.biBitCount <= 8 ? DibPaletteEntries(h) : 0;
  if (h.biBitCount <= 8 && entries < 2) return Refuse("palette of fewer than two colours");
  if (paletteOffset + 4 * entries > offBits) return Refuse("palette overlaps the pixel rows");
  const uint64_t pixelBytes = uint64_t(DibStride(h.biWidth, h.biBitCount)) * uint64_t(h.biHeight);
  if (pixelBytes > length - offBits) return Refuse("pixel rows run past the end of the file");

  const std::span<const uint8_t> palette = file.subspan(size_t(paletteOffset), size_t(4 * entries));
  const std::span<const uint8_t> pixels = file.subspan(size_t(offBits), size_t(pixelBytes));
  ImagePtr img = ImageFromBitmapBits(h, palette, pixels);
  if (!img) return nullptr;
  if (h.biBitCount == 8 && ImgGetPixelType(img.get()) == kPixGrey8) {
    // The page's values are the grey levels of its palette's colours (0 black): an 8-bit
    // bitmap's values are only places in its palette, whose white may stand anywhere.
    MapThroughPalette(img.get(), palette, pixels);
  }
  ImgSetXPelsPerMeter(img.get(), h.biXPelsPerMeter);
  ImgSetYPelsPerMeter(img.get(), h.biYPelsPerMeter);

  if (bilevel) {
    const int type = ImgGetPixelType(img.get());
    if (type == kPixGrey8) {
      EngineImage bw;
      if (ThresholdImage(&bw, img.get(), AutoThreshold(img.get())) != kImgOk) return nullptr;
      *img = std::move(bw);
    } else if (type != kPixBilevel) {
      return Refuse("only bilevel and grey bitmaps can be made bilevel");
    }
  }
  ShellPtr shell = NewShell();
  if (!shell || PutInShell(shell.get(), img.get()) != kImgOk) return nullptr;
  return shell;
}

bool WriteBmp(std::FILE* file, const EngineImage* img) {
  if (!file || !img || !img->dib) return false;
  const BitmapInfoHeader h = GetImageHeader(img);
  const size_t paletteBytes = h.biBitCount <= 8 ? 4 * size_t(DibPaletteEntries(h)) : 0;
  const size_t pixelBytes = size_t(img->stride) * size_t(ImgGetHeight(img));
  const size_t headerAndPalette = size_t(h.biSize) + paletteBytes;
  if (headerAndPalette > size_t(img->bits - img->dib)) return false;  // palette must lie before the rows
  const uint32_t offBits = uint32_t(kBitmapFileHeaderSize + headerAndPalette);
  uint8_t fileHeader[kBitmapFileHeaderSize] = {kSignature[0], kSignature[1]};
  PutLE32(fileHeader + 2, uint32_t(offBits + pixelBytes));
  PutLE16(fileHeader + 6, 0);
  PutLE16(fileHeader + 8, 0);
  PutLE32(fileHeader + 10, offBits);
  return std::fwrite(fileHeader, 1, sizeof fileHeader, file) == sizeof fileHeader &&
         std::fwrite(img->dib, 1, headerAndPalette, file) == headerAndPalette &&
         std::fwrite(img->bits, 1, pixelBytes, file) == pixelBytes;
}

}  // namespace vuvoze
