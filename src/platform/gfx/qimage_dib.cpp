/*
 * Copies pictures between packed DIB blocks and QImage, one row at a time and with the row order
 * reversed. Reading starts with CheckPackedDib, which fills a PackedDibLayout; the palette offset,
 * bits offset and stride used afterwards all come from it. Writing goes the other way: a
 * BitmapInfoHeader is filled from the image and passed to CheckDibHeader, and after that the block
 * is sized, allocated and filled with header, palette and rows. In both directions a failure ends
 * the call with an empty result.
 */
#include "platform/gfx/qimage_dib.h"

#include <cstring>
#include <vector>

#include "platform/gfx/dib.h"

namespace vuvoze {
namespace {

// The table gets `size` entries whatever the DIB supplies, so each pixel value of that depth has a
// colour. A 4-bit DIB with 10 palette entries gives 16 colours, with 10 to 15 black; entries
// beyond `size` are ignored.
QVector<QRgb> ColourTable(std::span<const uint8_t> dib, const PackedDibLayout& l, int size) {
  QVector<QRgb> table(size, qRgb(0, 0, 0));
  int present = int(l.paletteEntries) < size ? int(l.paletteEntries) : size;
  for (int i = 0; i < present; ++i) {
    RgbQuad q = ReadRgbQuad(dib.data() + l.paletteOffset + 4 * size_t(i));
    table[i] = qRgb(q.red, q.green, q.blue);
  }
  return table;
}

}  // namespace

QImage QImageFromPackedDib(std::span<const uint8_t> dib) {
  PackedDibLayout l;
  if (!CheckPackedDib(dib, &l)) return {};
  const BitmapInfoHeader& h = l.header;
  const int w = h.biWidth;
  const int ht = h.biHeight;
  QImage::Format format = QImage::Format_Invalid;
  switch (h.biBitCount) {
    case 1:
      format = QImage::Format_Mono;
      break;
    case 4:
    case 8:
      format = QImage::Format_Indexed8;
      break;
    case 16:
      format = QImage::Format_RGB555;
      break;
    case 24:
      format = QImage::Format_BGR888;
      break;
    case 32:
      format = QImage::Format_RGB32;
      break;
  }
  // A bit count without a case above leaves Format_Invalid, which makes a null image and ends at
  // the next line, just as a failed allocation does.
  QImage out(w, ht, format);
  if (out.isNull()) return {};
  if (h.biBitCount <= 8) out.setColorTable(ColourTable(dib, l, h.biBitCount == 1 ? 2 : (1 << h.biBitCount)));
  const uint8_t* bits = dib.data() + l.bitsOffset;
  for (int y = 0; y < ht; ++y) {
    const uint8_t* src = bits + size_t(ht - 1 - y) * l.stride;
    uchar* dst = out.scanLine(y);
    if (h.biBitCount == 4) {
      // Each 4-bit pixel is widened to a byte of its own, the high half being the left pixel: a
      // source byte 0xAB becomes 10, then 11.
      for (int x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    } else if (h.biBitCount == 32) {
      for (int x = 0; x < w; ++x) {
        std::memcpy(dst + 4 * x, src + 4 * x, 3);
        // Format_RGB32 expects 0xFF in its fourth byte, so that byte is set here and not taken
        // from the DIB.
        dst[4 * x + 3] = 0xFF;
      }
    } else {
      // The two row lengths are computed separately; copying the shorter one stays inside both
      // rows.
      size_t n = size_t(out.bytesPerLine()) < l.stride ? size_t(out.bytesPerLine()) : l.stride;
      std::memcpy(dst, src, n);
    }
  }
  if (h.biXPelsPerMeter > 0) out.setDotsPerMeterX(h.biXPelsPerMeter);
  if (h.biYPelsPerMeter > 0) out.setDotsPerMeterY(h.biYPelsPerMeter);
  return out;
}

MemHandle PackedDibFromQImage(const QImage& image) {
  if (image.isNull()) return 0;
  QImage src;
  int bitCount = 24;
  std::vector<RgbQuad> palette;
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      src = image.convertToFormat(QImage::Format_Mono);
      bitCount = 1;
      break;
    case QImage::Format_Indexed8:
      src = image;
      bitCount = 8;
      break;
    case QImage::Format_Grayscale8:
      src = image;
      bitCount = 8;
      // Grey pixels are copied unchanged, so entry i must be the grey of value i.
      for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
      break;
    default:
      src = image.convertToFormat(QImage::Format_BGR888);
      break;
  }
  if (src.isNull()) return 0;
  // Reached with an empty palette by the mono and indexed cases. The colour table may be shorter
  // than the depth allows, but an empty or longer one ends the call with 0.
  if (bitCount <= 8 && palette.empty()) {
    QVector<QRgb> table = src.colorTable();
    if (table.size() > (1 << bitCount)) return 0;
    for (QRgb c : table) palette.push_back({uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0});
    if (palette.empty()) return 0;
  }
  BitmapInfoHeader h;
  h.biWidth = src.width();
  h.biHeight = src.height();
  h.biBitCount = uint16_t(bitCount);
  h.biClrUsed = h.biClrImportant = uint32_t(palette.size());
  // Comes before the stride and block size, so these are computed from accepted dimensions only.
  if (!CheckDibHeader(h)) return 0;
  const size_t stride = size_t(DibStride(h.biWidth, bitCount));
  h.biSizeImage = uint32_t(stride * size_t(h.biHeight));
  h.biXPelsPerMeter = src.dotsPerMeterX();
  h.biYPelsPerMeter = src.dotsPerMeterY();
  // A 24-bit picture has no palette, so its rows follow the header directly; 20 colours would put
  // 80 bytes between them.
  const size_t bitsOffset = kBitmapInfoHeaderSize + 4 * palette.size();
  MemHandle handle = MemAlloc(kMemMovableZero, bitsOffset + h.biSizeImage);
  if (!handle) return 0;
  {
    // The inner scope destroys the guard before the handle is returned.
    MemLockGuard lock(handle);
    uint8_t* p = lock.as<uint8_t>();
    WriteBitmapInfoHeader(p, h);
    for (size_t i = 0; i < palette.size(); ++i) WriteRgbQuad(p + kBitmapInfoHeaderSize + 4 * i, palette[i]);
    const size_t n = size_t(src.bytesPerLine()) < stride ? size_t(src.bytesPerLine()) : stride;
    for (int y = 0; y < h.biHeight; ++y) {
      std::memcpy(p + bitsOffset + size_t(h.biHeight - 1 - y) * stride, src.constScanLine(y), n);
    }
  }
  return handle;
}

}  // namespace vuvoze
