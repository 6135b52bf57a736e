// BMP files: round trips of every pixel type, the exact bytes written, palette orders, and
// every header field refused when it is bad.
#include <gtest/gtest.h>

#include "common/test_env.h"
#include "images/bmp_file.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

using test::Px;
using test::SamePixels;

class BmpFiles : public testing::Test {
 protected:
  fs::path dir = test::MakeTempDir("bmp");

  // Saves one page as w.bmp and returns the file's bytes. The file stays in dir, so a test may
  // call this only to have something to load; a second call replaces it.
  std::vector<uint8_t> Written(const EngineImage* img) {
    const EngineImage* pages[] = {img};
    EXPECT_EQ(SaveImages(dir / "w.bmp", pages, kFormatBmp), kImgOk);
    return test::ReadBytes(dir / "w.bmp");
  }
};

// Fills whole rows, padding included, with bytes that differ along and down the image, wrapping at
// 256: byte 7 of row 0 is 259 - 256 = 3. The two resolutions differ, so swapped axes would show.
ImagePtr ImageOfType(int type, int width, int height) {
  ImagePtr img = NewImage();
  ImgInit(img.get(), height, width, type);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = ImgGetRow(img.get(), y);
    for (int i = 0; i < img->stride; ++i) row[i] = uint8_t(i * 37 + y * 11);
  }
  ImgSetXDpi(img.get(), 300);
  ImgSetYDpi(img.get(), 150);
  return img;
}

TEST_F(BmpFiles, EveryPixelTypeReadsBackAsWritten) {
  for (int type : {kPixBilevel, kPixGrey4, kPixGrey8, kPixRgb24}) {
    SCOPED_TRACE(type);
    // 13 pixels leave the last byte partly used at 1 and 4 bits, and give rows that need padding
    // at each of the four depths.
    ImagePtr img = ImageOfType(type, 13, 5);
    Written(img.get());
    int format = 0;
    ShellPtr shell = LoadImageFile(dir / "w.bmp", &format);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(format, kFormatBmp);
    EngineImage* page = GetListItem(shell.get(), 0);
    EXPECT_EQ(ImgGetPixelType(page), type);
    EXPECT_TRUE(SamePixels(page, img.get()));
    // The file stores whole pels per metre: 300 dpi becomes 11811, which is 299.9994 dpi, so the
    // reader has to round to get 300 back.
    EXPECT_EQ(ImgGetXDpi(page), 300);
    EXPECT_EQ(ImgGetYDpi(page), 150);
  }
}

// The three pixels of a row take one byte, padded to four: "#.#" is 101 followed by zeros, 0xA0,
// and ".#." is 0x40. A set bit is ink and palette entry 1 is black, so the page's bits go out
// unchanged.
TEST_F(BmpFiles, WritesTheReviewedBytes) {
  // 3 x 2 bilevel, 300 dpi: top row "#.#", bottom row ".#.".
  ImagePtr img = test::MakeBilevel(3, 2, [](int x, int y) { return (x + y) % 2 == 0; });
  ImgSetXDpi(img.get(), 300);
  ImgSetYDpi(img.get(), 300);
  const std::vector<uint8_t> expected = {
      'B',  'M',  70,  0, 0, 0,        // bfSize = 62 + 8
      0,    0,    0,   0,              // reserved
      62,   0,    0,   0,              // bfOffBits = 14 + 40 + 8
      40,   0,    0,   0,              // biSize
      3,    0,    0,   0, 2, 0, 0, 0,  // width, height
      1,    0,    1,   0,              // planes, bit count
      0,    0,    0,   0, 8, 0, 0, 0,  // compression, size of image
      0x23, 0x2E, 0,   0,              // 11811 pels per metre: 300 dpi
      0x23, 0x2E, 0,   0,              //
      2,    0,    0,   0, 2, 0, 0, 0,  // colours used, important
      255,  255,  255, 0, 0, 0, 0, 0,  // white, black
      0x40, 0,    0,   0,              // bottom row first: .#.
      0xA0, 0,    0,   0,              // top row: #.#
  };
  EXPECT_EQ(Written(img.get()), expected);
}

// A BMP file built field by field: 1-bit 10 x 3 unless changed.
struct BmpFields {
  int width = 10, height = 3, bitCount = 1;
  std::vector<RgbQuad> palette = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  // Fills the pixel bytes and the row padding alike. At 1 bit 0xC0 is 11000000, so the first two
  // pixels of a byte use palette entry 1 and the next six entry 0.
  uint8_t pixelByte = 0xC0;
};

// Lays out the 14-byte file header, the 40-byte info header, the palette at 54 and the rows behind
// it; the default is 54 + 8 + 3 x 4 = 74 bytes. Sizes must be positive here, so tests of bad
// fields overwrite them in the finished bytes.
std::vector<uint8_t> MakeBmp(const BmpFields& s) {
  BitmapInfoHeader h;
  h.biWidth = s.width;
  h.biHeight = s.height;
  h.biBitCount = uint16_t(s.bitCount);
  h.biClrUsed = uint32_t(s.palette.size());
  h.biXPelsPerMeter = h.biYPelsPerMeter = 3937;
  const size_t pixels = size_t(DibStride(s.width, s.bitCount)) * size_t(s.height);
  const size_t offBits = 54 + 4 * s.palette.size();
  std::vector<uint8_t> f(offBits + pixels, s.pixelByte);
  f[0] = 'B';
  f[1] = 'M';
  PutLE32(f.data() + 2, uint32_t(f.size()));
  PutLE32(f.data() + 6, 0);
  PutLE32(f.data() + 10, uint32_t(offBits));
  WriteBitmapInfoHeader(f.data() + 14, h);
  for (size_t i = 0; i < s.palette.size(); ++i) WriteRgbQuad(f.data() + 54 + 4 * i, s.palette[i]);
  return f;
}

TEST(BmpReader, BothPaletteOrdersGiveBlackInk) {
  BmpFields darkFirst;
  darkFirst.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (const BmpFields& bmp : {BmpFields{}, darkFirst}) {
    ShellPtr shell = ReadBmp(MakeBmp(bmp), false, nullptr);
    ASSERT_NE(shell, nullptr);
    EngineImage* page = GetListItem(shell.get(), 0);
    // The file's 0xC0 bytes are the colours of entries 1, 1, 0, 0, ...
    const int ink = bmp.palette[1].red == 0 ? 1 : 0;
    // White first: pixel 0 uses entry 1, black, and must read 1, while pixel 2 reads 0. Black
    // first: the same bits mean the opposite, so the reader has to turn them over to keep 1 as
    // ink.
    EXPECT_EQ(Px(page, 0, 0), ink);
    EXPECT_EQ(Px(page, 2, 0), 1 - ink);
    EXPECT_EQ(ImgGetXDpi(page), 100);
  }
  std::vector<RgbQuad> ramp, reversed;
  for (int i = 0; i < 256; ++i) {
    ramp.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    reversed.push_back({uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0});
  }
  // Both files store 40 in each pixel. The rising ramp makes that grey 40, the falling one 255 -
  // 40 = 215, so the palette and not the stored value decides.
  BmpFields grey{8, 2, 8, ramp, 40};
  BmpFields inverse{8, 2, 8, reversed, 40};
  ShellPtr a = ReadBmp(MakeBmp(grey), false, nullptr), b = ReadBmp(MakeBmp(inverse), false, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Px(GetListItem(a.get(), 0), 3, 1), 40);
  EXPECT_EQ(Px(GetListItem(b.get(), 0), 3, 1), 215);
}

// An 8-bit bitmap's values are places in its palette: a page whose white is not the palette's
// last entry (drawing programs write the colours they use, in any order) reads with white
// paper and black ink, shows so, and thresholds to the one inked pixel.
TEST(BmpReader, EightBitPagesReadTheGreyOfTheirPalettesColours) {
  // RgbQuad lists blue, green, red. Red has the usual luma weight 0.299, and 0.299 x 255 = 76.2
  // gives the 76 expected for red ink.
  const RgbQuad white{255, 255, 255, 0}, black{0, 0, 0, 0}, red{0, 0, 255, 0};
  std::vector<RgbQuad> web(256, RgbQuad{51, 102, 153, 0});
  web[0] = black;
  web[215] = white;
  struct Case {
    const char* name;
    std::vector<RgbQuad> palette;
    uint8_t paper, ink;      // the file's values
    int paperGrey, inkGrey;  // the page's
  } cases[] = {
      {"two colours, black first", {black, white}, 1, 0, 255, 0},
      {"two colours, white first", {white, black}, 0, 1, 255, 0},
      {"white at 215 of 256", web, 215, 0, 255, 0},
      {"eight colours, white first, black last", {white, red, red, red, red, red, red, black}, 0, 7, 255, 0},
      {"red ink", {white, red}, 0, 1, 255, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With white first the paper is stored as 0, and in the two-colour tables the ink as 1; taken
    // as greys both would be nearly black, which the checks below would catch.
    std::vector<uint8_t> f = MakeBmp({8, 2, 8, c.palette, c.paper});
    const size_t rows = 54 + 4 * c.palette.size();
    f[rows + 3] = c.ink;  // x 3 of the bottom row (the page's row 1)
    ShellPtr shell = ReadBmp(f, false, nullptr);
    ASSERT_NE(shell, nullptr);
    const EngineImage* page = GetListItem(shell.get(), 0);
    EXPECT_EQ(Px(page, 0, 0), c.paperGrey);
    EXPECT_EQ(Px(page, 7, 1), c.paperGrey);
    EXPECT_EQ(Px(page, 3, 1), c.inkGrey);
    // As the window shows it.
    const QImage shown = ImageToBitmap(page);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0), qRgb(c.paperGrey, c.paperGrey, c.paperGrey));
    EXPECT_EQ(shown.pixel(3, 1), qRgb(c.inkGrey, c.inkGrey, c.inkGrey));
    ShellPtr bw = ReadBmp(f, true, nullptr);
    ASSERT_NE(bw, nullptr);
    // Exactly one black pixel: the paper must not turn black, and the red ink's 76 still has to
    // count as ink.
    EXPECT_EQ(test::CountBlack(GetListItem(bw.get(), 0)), 1);
    EXPECT_EQ(Px(GetListItem(bw.get(), 0), 3, 1), 1);
  }
}

TEST(BmpReader, MakesGreyPagesBilevelWhenAsked) {
  std::vector<RgbQuad> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
  std::vector<uint8_t> f = MakeBmp({8, 2, 8, ramp, 200});
  // The palette's 256 entries take 1024 bytes, so the rows begin at 1078. The file keeps the
  // bottom row first, which makes its second byte the page's pixel (1, 1).
  f[54 + 1024 + 1] = 10;  // one dark pixel in the bottom row
  ShellPtr shell = ReadBmp(f, true, nullptr);
  ASSERT_NE(shell, nullptr);
  EngineImage* page = GetListItem(shell.get(), 0);
  EXPECT_EQ(ImgGetPixelType(page), kPixBilevel);
  EXPECT_EQ(test::CountBlack(page), 1);
  EXPECT_EQ(Px(page, 1, 1), 1);
  // A 24-bit page is refused when a bilevel one is asked for; the same bytes read without that
  // request, so the file itself is valid.
  EXPECT_EQ(ReadBmp(MakeBmp({4, 2, 24, {}, 9}), true, nullptr), nullptr);
  EXPECT_NE(ReadBmp(MakeBmp({4, 2, 24, {}, 9}), false, nullptr), nullptr);
}

TEST(BmpReader, RefusesEveryBadHeaderField) {
  struct Case {
    const char* what;
    // Each spoiler damages a valid file in place; format is what the reader must still report
    // beside the null result.
    std::function<void(std::vector<uint8_t>&)> spoil;
    int format = kFormatBmp;
  };
  // Makes bfSize match the new length again; otherwise the size check could refuse the file and
  // hide the check the case is meant for.
  auto fixSize = [](std::vector<uint8_t>& f) { PutLE32(f.data() + 2, uint32_t(f.size())); };
  // Offsets count from the start of the file: width at 18, height at 22, bit count at 28, colours
  // used at 46. The valid file holds 3 rows of 4 bytes, so a height of 4 asks for 16 bytes where
  // 12 exist, and a width of 33 needs 8 bytes a row, where 32 would still fit in 4.
  const Case cases[] = {
      {"shorter than the headers",
       [&](auto& f) {
         f.resize(53);
         fixSize(f);
       }},
      {"signature", [](auto& f) { f[1] = 'N'; }},
      {"bfSize one more", [](auto& f) { PutLE32(f.data() + 2, uint32_t(f.size() + 1)); }},
      {"bfSize one less", [](auto& f) { PutLE32(f.data() + 2, uint32_t(f.size() - 1)); }},
      {"bfOffBits at the end", [](auto& f) { PutLE32(f.data() + 10, uint32_t(f.size())); }},
      {"bfOffBits past the end", [](auto& f) { PutLE32(f.data() + 10, 0xFFFFFFF0u); }},
      {"bfOffBits inside the header", [](auto& f) { PutLE32(f.data() + 10, 40); }},
      {"biSize 39", [](auto& f) { PutLE32(f.data() + 14, 39); }},
      {"biSize past bfOffBits", [](auto& f) { PutLE32(f.data() + 14, 0xFFFFFFF0u); }},
      {"width 0", [](auto& f) { PutLE32(f.data() + 18, 0); }},
      {"width negative", [](auto& f) { PutLE32(f.data() + 18, uint32_t(-10)); }},
      {"width past the limit", [](auto& f) { PutLE32(f.data() + 18, 40000); }},
      {"height 0", [](auto& f) { PutLE32(f.data() + 22, 0); }},
      {"height negative (top-down)", [](auto& f) { PutLE32(f.data() + 22, uint32_t(-3)); }},
      {"height past the limit", [](auto& f) { PutLE32(f.data() + 22, 0x7FFFFFFF); }},
      {"planes 0", [](auto& f) { PutLE16(f.data() + 26, 0); }},
      {"planes 2", [](auto& f) { PutLE16(f.data() + 26, 2); }},
      {"bit count 0", [](auto& f) { PutLE16(f.data() + 28, 0); }},
      {"bit count 2", [](auto& f) { PutLE16(f.data() + 28, 2); }},
      {"bit count 16", [](auto& f) { PutLE16(f.data() + 28, 16); }},
      {"bit count 32", [](auto& f) { PutLE16(f.data() + 28, 32); }},
      {"compressed", [](auto& f) { PutLE32(f.data() + 30, 1); }, kFormatBmpCompressed},
      {"bit fields", [](auto& f) { PutLE32(f.data() + 30, 3); }, kFormatBmpCompressed},
      {"three colours for 1 bit", [](auto& f) { PutLE32(f.data() + 46, 3); }},
      {"one colour", [](auto& f) { PutLE32(f.data() + 46, 1); }},
      {"palette overlaps the rows", [](auto& f) { PutLE32(f.data() + 10, 58); }},
      {"rows cut short",
       [&](auto& f) {
         f.pop_back();
         fixSize(f);
       }},
      {"more rows than the file holds", [](auto& f) { PutLE32(f.data() + 22, 4); }},
      {"wider than the file holds", [](auto& f) { PutLE32(f.data() + 18, 33); }},
  };
  test::MessageCapture messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = MakeBmp({});
    // The untouched file must load, so the refusal below comes from the spoiled bytes alone.
    ASSERT_NE(ReadBmp(f, false, nullptr), nullptr);
    c.spoil(f);
    // Counted after the file is built, so that a refused read must give back whatever blocks it
    // took.
    const size_t before = MemLiveBlocks();
    int format = 0;
    EXPECT_EQ(ReadBmp(f, false, &format), nullptr);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(MemLiveBlocks(), before);
  }
}

TEST(BmpReader, EveryTruncationIsRefused) {
  std::vector<RgbQuad> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
  // 7 pixels pad to 8 bytes, so the whole file is 54 + 1024 + 5 x 8 = 1118 bytes and the loop
  // tries the lengths 0 to 1117.
  const std::vector<uint8_t> full = MakeBmp({7, 5, 8, ramp, 3});
  ASSERT_NE(ReadBmp(full, false, nullptr), nullptr);
  test::MessageCapture messages;
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
    if (n >= 6) PutLE32(cut.data() + 2, uint32_t(n));  // a consistent bfSize: only the content is short
    ASSERT_EQ(ReadBmp(cut, false, nullptr), nullptr) << n;
  }
}

TEST_F(BmpFiles, CompressedBitmapsAndBadSizesThroughTheFileReaders) {
  std::vector<uint8_t> compressed = MakeBmp({});
  PutLE32(compressed.data() + 30, 1);
  test::WriteBytes(dir / "rle.bmp", compressed);
  // 9 is none of the expected counts, so the 0 below proves that the call wrote it.
  int format = 0, count = 9;
  EXPECT_EQ(LoadImageFile(dir / "rle.bmp", &format), nullptr);
  EXPECT_EQ(format, kFormatBmpCompressed);
  EXPECT_EQ(GetImageFilePageCount(dir / "rle.bmp", &count), kImgCompressedBmp);
  EXPECT_EQ(count, 0);

  // A bfSize one byte off is not a BMP; the file is then tried as TIFF, which it is not.
  std::vector<uint8_t> off = MakeBmp({});
  PutLE32(off.data() + 2, uint32_t(off.size() + 1));
  test::WriteBytes(dir / "off.bmp", off);
  EXPECT_EQ(LoadImageFile(dir / "off.bmp", &format), nullptr);
  // The variable still held the compressed code from the load before, so this shows it is set
  // again on failure.
  EXPECT_EQ(format, kFormatBmp);
  EXPECT_EQ(GetImageFilePageCount(dir / "off.bmp", &count), kImgFailed);

  test::WriteBytes(dir / "good.bmp", MakeBmp({}));
  EXPECT_EQ(GetImageFilePageCount(dir / "good.bmp", &count), kImgOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(GetImageFilePageCount(dir / "absent.bmp", &count), kImgFailed);
}

TEST_F(BmpFiles, AFailedWriteReportsMinusTwo) {
  ImagePtr img = CreateImage(2, 2);
  const EngineImage* pages[] = {img.get()};
  // The parent folders were not created, so the file cannot be opened; a failed BMP write has its
  // own result code.
  EXPECT_EQ(SaveImages(dir / "no" / "such" / "folder.bmp", pages, kFormatBmp), kImgBmpNotWritten);
}

}  // namespace
}  // namespace vuvoze
