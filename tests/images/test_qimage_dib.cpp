// Packed DIBs and QImage: every bit count to QImage, QImage formats to DIBs and back.
#include <gtest/gtest.h>

#include "platform/gfx/dib.h"
#include "platform/gfx/qimage_dib.h"

namespace vuvoze {
namespace {

// Builds a packed DIB in one buffer: a 40-byte header, four bytes per palette entry, then zeroed
// pixel rows. Three by two pixels at 8 bits with 16 colours take 40 + 64 + 2 * 4 = 112 bytes,
// since each row is padded to four bytes.
std::vector<uint8_t> Dib(int width, int height, int bits, const std::vector<RgbQuad>& palette) {
  BitmapInfoHeader h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = uint16_t(bits);
  h.biClrUsed = uint32_t(palette.size());
  // The two resolutions differ so that a mix-up of the axes shows.
  h.biXPelsPerMeter = 11811;
  h.biYPelsPerMeter = 3937;
  std::vector<uint8_t> dib(40 + 4 * palette.size() + size_t(DibStride(width, bits)) * size_t(height), 0);
  WriteBitmapInfoHeader(dib.data(), h);
  for (size_t i = 0; i < palette.size(); ++i) WriteRgbQuad(dib.data() + 40 + 4 * i, palette[i]);
  return dib;
}

// Rows lie bottom-up in memory when the height is positive, so each case writes its bytes into the
// last row and expects them at y = 0.
TEST(QImageFromPackedDib, EveryBitCountTopRowFirst) {
  struct Case {
    int bits;
    std::vector<RgbQuad> palette;
    std::vector<uint8_t> topRowStart;  // bytes at the start of the last row in memory
    QRgb firstPixel, secondPixel;
  };
  // Palette entries are blue, green, red: {0, 0, 200, 0} must come out as qRgb(200, 0, 0).
  const std::vector<RgbQuad> twoColours = {{255, 255, 255, 0}, {0, 0, 200, 0}};
  std::vector<RgbQuad> sixteen(16, {0, 0, 0, 0});
  sixteen[3] = {3, 2, 1, 0};
  sixteen[12] = {0, 255, 0, 0};
  // Pixels below 8 bits start at the high end of the byte: 0x40 is 01000000, index 0 then 1, and
  // 0x3C is index 3 then 12. At 16 bits the low byte comes first, five bits per colour: 0x001F is
  // full blue, 0x7C00 full red.
  const Case cases[] = {
      {1, twoColours, {0x40}, qRgb(255, 255, 255), qRgb(200, 0, 0)},
      {4, sixteen, {0x3C}, qRgb(1, 2, 3), qRgb(0, 255, 0)},
      {8, sixteen, {12, 3}, qRgb(0, 255, 0), qRgb(1, 2, 3)},
      {16, {}, {0x1F, 0x00, 0x00, 0x7C}, qRgb(0, 0, 255), qRgb(255, 0, 0)},
      {24, {}, {10, 20, 30, 40, 50, 60}, qRgb(30, 20, 10), qRgb(60, 50, 40)},
      {32, {}, {10, 20, 30, 0, 40, 50, 60, 0}, qRgb(30, 20, 10), qRgb(60, 50, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    std::vector<uint8_t> dib = Dib(3, 2, c.bits, c.palette);
    const size_t stride = size_t(DibStride(3, c.bits));
    std::copy(c.topRowStart.begin(), c.topRowStart.end(), dib.end() - long(stride));
    QImage q = QImageFromPackedDib(dib);
    ASSERT_FALSE(q.isNull());
    EXPECT_EQ(q.width(), 3);
    EXPECT_EQ(q.height(), 2);
    EXPECT_EQ(q.pixel(0, 0), c.firstPixel);
    EXPECT_EQ(q.pixel(1, 0), c.secondPixel);
    EXPECT_EQ(q.dotsPerMeterX(), 11811);
    EXPECT_EQ(q.dotsPerMeterY(), 3937);
  }
  // A buffer shorter than its header calls for must give a null image.
  std::vector<uint8_t> bad = Dib(3, 2, 8, {});
  bad.pop_back();
  EXPECT_TRUE(QImageFromPackedDib(bad).isNull());
}

TEST(PackedDibFromQImage, KeepsBitDepthWhereItCanAndRoundTrips) {
  struct Case {
    QImage::Format format;
    int bits;
  };
  for (const Case& c :
       {Case{QImage::Format_Mono, 1}, Case{QImage::Format_MonoLSB, 1}, Case{QImage::Format_Indexed8, 8},
        Case{QImage::Format_Grayscale8, 8}, Case{QImage::Format_RGB32, 24}, Case{QImage::Format_ARGB32, 24}}) {
    SCOPED_TRACE(int(c.format));
    QImage q(5, 3, c.format);
    if (c.format == QImage::Format_Indexed8) q.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(9, 8, 7)});
    if (c.bits == 1) q.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        // For these formats setPixel takes a colour table index, for the others a colour.
        if (c.bits == 1 || c.format == QImage::Format_Indexed8) {
          q.setPixel(x, y, (x + y) % (c.format == QImage::Format_Indexed8 ? 3 : 2));
        } else {
          q.setPixel(x, y, qRgb(x * 50, y * 80, 7));
        }
      }
    // Replaces the gradient drawn above with a single grey level.
    if (c.format == QImage::Format_Grayscale8) q.fill(77);
    q.setDotsPerMeterX(11811);
    q.setDotsPerMeterY(7874);
    MemHandle h = PackedDibFromQImage(q);
    ASSERT_NE(h, 0u);
    // Each end of the range locks the handle, hence the two unlocks before it is freed.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(MemLock(h)), static_cast<uint8_t*>(MemLock(h)) + MemSize(h));
    MemUnlock(h);
    MemUnlock(h);
    MemFree(h);
    PackedDibLayout l;
    ASSERT_TRUE(CheckPackedDib(bytes, &l));
    EXPECT_EQ(l.header.biBitCount, c.bits);
    EXPECT_EQ(l.header.biXPelsPerMeter, 11811);
    QImage back = QImageFromPackedDib(bytes);
    // Every source pixel is opaque, so 24 bits lose nothing even from ARGB32.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(back.pixel(x, y), q.pixel(x, y)) << x << "," << y;
  }
  EXPECT_EQ(PackedDibFromQImage(QImage()), 0u);
  // Refused for its width, though a row is only 5000 bytes.
  EXPECT_EQ(PackedDibFromQImage(QImage(40000, 1, QImage::Format_Mono)), 0u);
}

}  // namespace
}  // namespace vuvoze
