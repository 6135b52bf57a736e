// The engine image record: creation, limits, resolutions, pixel types, copies, DIB
// conversions, shells and the reporting hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "images/engine_image.h"
#include "images/image_messages.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"

namespace vuvoze {
namespace {

using test::Px;

// One expected outcome of ImgInit for a three-row image. The stride is the row's bytes rounded up
// to a multiple of four: 33 pixels of 1 bit need 5 bytes and take 8, and 3 pixels of 24 bits need
// 9 and take 12.
struct InitCase {
  int type;
  int width;
  int bitCount;
  uint32_t paletteEntries;
  int stride;
};

TEST(ImgInit, BuildsHeaderPaletteAndStrideForEveryType) {
  const InitCase cases[] = {
      {kPixBilevel, 1, 1, 2, 4}, {kPixBilevel, 33, 1, 2, 8}, {kPixGrey8, 5, 8, 256, 8},
      {kPixRgb24, 3, 24, 0, 12}, {kPixPal8, 4, 8, 256, 4},   {kPixGrey4, 9, 4, 16, 8},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.type);
    EngineImage img;
    // The height comes before the width in ImgInit, as it does in CreateImage; swapping them
    // compiles without a word.
    ASSERT_EQ(ImgInit(&img, 3, c.width, c.type), kImgOk);
    BitmapInfoHeader h = GetImageHeader(&img);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, c.paletteEntries);
    EXPECT_EQ(h.biClrImportant, c.paletteEntries);
    EXPECT_EQ(ImgGetStride(&img), c.stride);
    EXPECT_EQ(h.biSizeImage, uint32_t(3 * c.stride));
    // The pixels follow the 40-byte header and four bytes for each palette entry, so they start at
    // 48 for a bilevel image, 104 for grey4, 1064 for 256 colours and 40 for rgb24.
    EXPECT_EQ(img.bits, img.dib + 40 + 4 * c.paletteEntries);
    // GetImageBits gives the start of the whole DIB, header included; the pixels themselves are at
    // img.bits.
    EXPECT_EQ(GetImageBits(&img), img.dib);
    EXPECT_EQ(ImgGetRow(&img, 0), img.bits + 2 * c.stride);  // the top row is the last in memory
    // Rows are stored bottom-up, so adding this negative step to a row pointer moves one row down
    // the picture.
    EXPECT_EQ(ImgRowStep(&img), -c.stride);
    // The loop runs over whole strides, so the padding at the end of each row must be zero as
    // well.
    for (int i = 0; i < 3 * c.stride; ++i) ASSERT_EQ(img.bits[i], 0);
  }
}

TEST(ImgInit, PalettesMakeSetBitsBlackAndGreyRamps) {
  EngineImage bw, grey4;
  ASSERT_EQ(ImgInit(&bw, 1, 1, kPixBilevel), kImgOk);
  // Palette entry 0, right after the header, is white (a brightness sum of 765) and entry 1 is
  // black. A cleared bilevel image is therefore a blank white page, and a set bit is ink.
  EXPECT_EQ(Brightness(ReadRgbQuad(bw.dib + 40)), 3 * 255);
  EXPECT_EQ(Brightness(ReadRgbQuad(bw.dib + 44)), 0);
  ASSERT_EQ(ImgInit(&grey4, 1, 1, kPixGrey4), kImgOk);
  // Sixteen greys from 0 to 255 lie 17 apart: entry 15 is 15 * 17 = 255 and entry 3 is 3 * 17 =
  // 51.
  EXPECT_EQ(ReadRgbQuad(grey4.dib + 40 + 4 * 15).red, 255);
  EXPECT_EQ(ReadRgbQuad(grey4.dib + 40 + 4 * 3).green, 51);
}

TEST(ImgInit, RefusesBadTypesAndSizesWithoutAllocating) {
  struct Case {
    int height, width, type;
  };
  // The refused sides are zero, negative, or 32768 and above. In the last row each side is one
  // below that, so the size of the whole block decides: 32767 pixels of three bytes make a stride
  // of 98304, and 32767 such rows exceed what a signed 32-bit integer holds.
  const Case cases[] = {
      {1, 1, 5},
      {1, 1, -1},
      {0, 1, kPixBilevel},
      {1, 0, kPixBilevel},
      {-5, 1, kPixGrey8},
      {1, 32768, kPixBilevel},
      {32768, 1, kPixBilevel},
      {32767, 32767, kPixRgb24},  // 3 GB of pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << "x" << c.width << " type " << c.type);
    // The count is taken anew for each case, so a block left behind by one case is charged to that
    // case alone.
    const size_t before = MemLiveBlocks();
    EngineImage img;
    EXPECT_EQ(ImgInit(&img, c.height, c.width, c.type), kImgBadArgument);
    EXPECT_EQ(img.dib, nullptr);
    EXPECT_EQ(MemLiveBlocks(), before);
  }
  EXPECT_EQ(ImgInit(nullptr, 1, 1, kPixBilevel), kImgBadArgument);
}

TEST(ImgInit, OutOfMemoryLeavesAnEmptyRecord) {
  EngineImage img;
  // The record holds an image before the failing call, which shows that a failed ImgInit leaves
  // neither pointer aimed at the earlier block.
  ASSERT_EQ(ImgInit(&img, 4, 4, kPixGrey8), kImgOk);
  // From here each allocation fails until the setting is undone with -1. The setting is shared by
  // the whole process, so the checks in between are EXPECTs: an ASSERT would return early and
  // leave allocation failing for the tests that follow.
  MemFailAfter(0);
  EXPECT_EQ(ImgInit(&img, 4, 4, kPixGrey8), kImgFailed);
  EXPECT_EQ(CreateImage(4, 4), nullptr);
  MemFailAfter(-1);
  EXPECT_EQ(img.dib, nullptr);
  EXPECT_EQ(img.bits, nullptr);
}

TEST(Resolution, OneConventionEndToEnd) {
  ImagePtr img = CreateImage(2, 2);
  EXPECT_EQ(ImgGetXDpi(img.get()), 200);
  // 200 dots per inch divided by 0.0254 metres per inch is 7874.02, stored as the whole number
  // 7874.
  EXPECT_EQ(ImgGetXPelsPerMeter(img.get()), 7874);  // true pels per metre, as BMP readers expect

  ImgSetXDpi(img.get(), 300);
  ImgSetYDpi(img.get(), 600);
  EXPECT_EQ(ImgGetXDpi(img.get()), 300);
  EXPECT_EQ(ImgGetYDpi(img.get()), 600);
  EXPECT_EQ(ImgGetXPelsPerMeter(img.get()), 11811);

  // A raw value from a file: a BMP's 7874 is 200 dpi (not 201).
  ImgSetXPelsPerMeter(img.get(), 7874);
  // 7874 * 0.0254 is 199.9996, so the way back has to round to the nearest whole number; cutting
  // off the fraction would give 199.
  EXPECT_EQ(ImgGetXDpi(img.get()), 200);

  // Copies keep the value exactly.
  ImgSetXDpi(img.get(), 300);
  EngineImage copy;
  ASSERT_EQ(CopyImage(&copy, img.get()), kImgOk);
  EXPECT_EQ(ImgGetXDpi(&copy), 300);
  EXPECT_EQ(ImgGetYDpi(&copy), 600);

  // One dpi is about 39.37 pels per metre, so rounding to a whole pel shifts the value by at most
  // 0.013 dpi and each whole dpi survives the round trip.
  for (int dpi = 1; dpi <= 4800; ++dpi) ASSERT_EQ(PelsPerMeterToDpi(DpiToPelsPerMeter(dpi)), dpi) << dpi;
  EXPECT_EQ(DpiToPelsPerMeter(0), 0);
  // Values from a file can be nonsense: a negative one counts as 0, and a huge one is capped at
  // 100000 dpi.
  EXPECT_EQ(PelsPerMeterToDpi(-5), 0);
  EXPECT_EQ(PelsPerMeterToDpi(INT32_MAX), 100000);
}

TEST(PixelType, ComesFromTheHeaderAndPalette) {
  EngineImage pal;
  ASSERT_EQ(ImgInit(&pal, 1, 1, kPixPal8), kImgOk);
  EXPECT_EQ(ImgGetPixelType(&pal), kPixGrey8);  // a new pal8 image has the grey ramp
  // The type is worked out from the palette at each call. Entry 77 of the grey ramp is 77, 77, 77,
  // so one entry that differs is enough to turn grey8 into pal8.
  WriteRgbQuad(pal.dib + 40 + 4 * 77, {1, 2, 3, 0});
  EXPECT_EQ(ImgGetPixelType(&pal), kPixPal8);

  EngineImage empty;
  EXPECT_EQ(ImgGetPixelType(&empty), kImgBadArgument);
  EXPECT_EQ(ImgGetPixelType(nullptr), kImgBadArgument);
  EXPECT_EQ(GetImageBitCount(nullptr), 0);
  // The sizes start at -1 so that the zero written for an empty image can be told from a value
  // left alone.
  int w = -1, h = -1;
  EXPECT_EQ(GetImageSize(&empty, &w, &h), 0);
  EXPECT_EQ(w, 0);
}

// A packed DIB built field by field.
std::vector<uint8_t> MakeDib(int width, int height, int bitCount, std::vector<RgbQuad> palette, uint8_t fill = 0,
                             int32_t ppm = 0) {
  // Only the fields that vary are set below; biSize, the planes and the compression keep the
  // header type's own defaults, which the tests rely on for a valid DIB.
  BitmapInfoHeader h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = uint16_t(bitCount);
  h.biClrUsed = uint32_t(palette.size());
  h.biXPelsPerMeter = h.biYPelsPerMeter = ppm;
  const size_t stride = size_t(DibStride(width, bitCount));
  // The fill value reaches the whole block first, but header and palette are written over it, so
  // it remains only in the pixel rows, their padding included.
  std::vector<uint8_t> dib(40 + 4 * palette.size() + stride * size_t(height), fill);
  WriteBitmapInfoHeader(dib.data(), h);
  for (size_t i = 0; i < palette.size(); ++i) WriteRgbQuad(dib.data() + 40 + 4 * i, palette[i]);
  return dib;
}

// Copies the bytes into a movable memory block and returns its handle unlocked. The caller must
// free the handle with MemFree.
MemHandle ToHandle(const std::vector<uint8_t>& bytes) {
  MemHandle h = MemAlloc(kMemMovable, bytes.size());
  std::memcpy(MemLock(h), bytes.data(), bytes.size());
  MemUnlock(h);
  return h;
}

const RgbQuad kWhite{255, 255, 255, 0};
const RgbQuad kBlack{0, 0, 0, 0};

TEST(CopyImage, IsDeepAndKeepsPaletteAndTransform) {
  EngineImage src;
  ASSERT_EQ(ImgInit(&src, 3, 5, kPixPal8), kImgOk);
  // A colour off the grey ramp makes the source a true pal8 image; without it the copy would
  // report grey8 and the palette check would prove little.
  WriteRgbQuad(src.dib + 40 + 4 * 9, {9, 8, 7, 0});
  src.bits[0] = 42;
  src.originX = 1.5;
  src.angle = 0.25;
  src.stretched = 1;
  EngineImage copy;
  ASSERT_EQ(CopyImage(&copy, &src), kImgOk);
  // The source changes after the copy is made, so a copy that shared its pixel block would lose
  // the 42.
  src.bits[0] = 0;
  EXPECT_EQ(copy.bits[0], 42);
  EXPECT_EQ(ImgGetPixelType(&copy), kPixPal8);
  EXPECT_EQ(ReadRgbQuad(copy.dib + 40 + 4 * 9).blue, 9);
  EXPECT_EQ(copy.originX, 1.5);
  EXPECT_EQ(copy.angle, 0.25);
  EXPECT_EQ(copy.stretched, 1);
  EXPECT_EQ(CopyImage(&src, &src), kImgBadArgument);

  // A 16-bit DIB is not a type of the library.
  std::vector<uint8_t> dib16 = MakeDib(2, 2, 16, {});
  // WrapDib accepts the 16-bit DIB because its structure is sound; CopyImage is the one to refuse
  // it, since no pixel type has 16 bits.
  ImagePtr wrapped = WrapDib(dib16.data(), dib16.size());
  ASSERT_NE(wrapped, nullptr);
  EngineImage none;
  EXPECT_EQ(CopyImage(&none, wrapped.get()), kImgBadArgument);
}

TEST(ImageFromDib, InvertsOneBitDibsWhosePaletteStartsDark) {
  struct Case {
    std::vector<RgbQuad> palette;
    int expected;  // engine pixel of a DIB whose bits are all 1
  };
  // In a DIB the palette gives a bit its colour, while in the engine a set bit is always black.
  // With black first, index 1 is white and the set bits must become 0; with white first they
  // already agree and stay 1.
  const Case cases[] = {{{kBlack, kWhite}, 0}, {{kWhite, kBlack}, 1}};
  for (const Case& c : cases) {
    MemHandle h = ToHandle(MakeDib(9, 2, 1, c.palette, 0xFF, 11811));
    ImagePtr img = NewImageFromDib(h);
    // The handle is freed before the image is looked at, so the image has to own a copy of the
    // pixels.
    MemFree(h);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(ImgGetPixelType(img.get()), kPixBilevel);
    EXPECT_EQ(Px(img.get(), 8, 1), c.expected);
    EXPECT_EQ(ImgGetXDpi(img.get()), 300);
    // The engine's own palette, whatever the DIB's.
    EXPECT_EQ(Brightness(ReadRgbQuad(img->dib + 40)), 765);
  }
}

TEST(ImageFromDib, KeepsEightBitValuesWithTheEnginePalette) {
  std::vector<RgbQuad> ramp;
  // The ramp runs backwards, so index 17 stands for grey 238 in this DIB. The byte must still read
  // 17 afterwards: 8-bit values are not translated through the palette.
  for (int i = 0; i < 256; ++i) ramp.push_back({uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0});
  MemHandle h = ToHandle(MakeDib(3, 1, 8, ramp, 17));
  ImagePtr img = NewImageFromDib(h);
  MemFree(h);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(ImgGetPixelType(img.get()), kPixGrey8);
  EXPECT_EQ(Px(img.get(), 2, 0), 17);
}

TEST(ImageFromDib, RefusesMalformedDibsWithoutAllocating) {
  struct Case {
    const char* what;
    // Damages one property of a valid DIB in place. The offsets used are those of the
    // BITMAPINFOHEADER: width at 4, height at 8, planes at 12, bit count at 14, compression at 16
    // and colours used at 32.
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"16 bits", [](auto& d) { PutLE16(d.data() + 14, 16); }},
      {"2 bits", [](auto& d) { PutLE16(d.data() + 14, 2); }},
      {"biSize 39", [](auto& d) { PutLE32(d.data(), 39); }},
      {"biSize past the block", [](auto& d) { PutLE32(d.data(), 100000); }},
      {"width 0", [](auto& d) { PutLE32(d.data() + 4, 0); }},
      {"top-down", [](auto& d) { PutLE32(d.data() + 8, uint32_t(-2)); }},
      {"huge height", [](auto& d) { PutLE32(d.data() + 8, 1u << 30); }},
      {"two planes", [](auto& d) { PutLE16(d.data() + 12, 2); }},
      {"compressed", [](auto& d) { PutLE32(d.data() + 16, 1); }},
      {"palette of 3 for 1 bit", [](auto& d) { PutLE32(d.data() + 32, 3); }},
      {"one colour", [](auto& d) { PutLE32(d.data() + 32, 1); }},
      {"truncated", [](auto& d) { d.resize(d.size() - 1); }},
      {"header only", [](auto& d) { d.resize(20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sound starting point has 56 bytes: 40 of header, 8 of palette and two rows of 4.
    // Dropping a single byte therefore already cuts into the pixels.
    std::vector<uint8_t> dib = MakeDib(9, 2, 1, {kWhite, kBlack});
    c.spoil(dib);
    MemHandle h = ToHandle(dib);
    // Counted after the handle is allocated, so that only blocks made by ImageFromDib itself could
    // change the number.
    const size_t before = MemLiveBlocks();
    EngineImage img;
    EXPECT_EQ(ImageFromDib(h, &img), kImgFailed);
    EXPECT_EQ(MemLiveBlocks(), before);
    EXPECT_EQ(img.dib, nullptr);
    // Only a palette too short to tell ink from paper is structurally sound.
    EXPECT_EQ(WrapDib(dib.data(), dib.size()) == nullptr, std::string(c.what) != "one colour");
    MemFree(h);
  }
  EngineImage img;
  EXPECT_EQ(ImageFromDib(0, &img), kImgFailed);
}

TEST(ImageFromBitmapBits, ChecksThePixelBlockAndInvertsDarkFirstPalettes) {
  BitmapInfoHeader h;
  h.biWidth = 8;
  h.biHeight = 2;
  h.biBitCount = 1;
  h.biXPelsPerMeter = 3937;
  // Eight pixels of 1 bit fill one byte, padded to a stride of 4; two rows need exactly 8 bytes,
  // and the span of 7 further down is one short.
  std::vector<uint8_t> pixels(8, 0x0F);
  std::vector<uint8_t> palette(8);
  WriteRgbQuad(palette.data(), kBlack);
  WriteRgbQuad(palette.data() + 4, kWhite);
  ImagePtr img = ImageFromBitmapBits(h, palette, pixels);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(Px(img.get(), 0, 0), 1);  // inverted: 0x0F became 0xF0
  EXPECT_EQ(Px(img.get(), 7, 0), 0);
  EXPECT_EQ(ImgGetXPelsPerMeter(img.get()), 3937);  // stored raw
  EXPECT_EQ(ImgGetXDpi(img.get()), 100);
  EXPECT_EQ(ImageFromBitmapBits(h, palette, std::span(pixels).first(7)), nullptr);
  h.biBitCount = 32;
  // 64 bytes are just right for 8 x 2 pixels of 32 bits, so the refusal is due to the depth and
  // not to the size.
  EXPECT_EQ(ImageFromBitmapBits(h, {}, std::vector<uint8_t>(64)), nullptr);
}

TEST(WrapDib, PointsIntoTheCallersDib) {
  std::vector<uint8_t> dib = MakeDib(16, 2, 1, {kWhite, kBlack});
  // The image borrows the vector's memory, so the vector must outlive it and must not be resized
  // meanwhile.
  ImagePtr img = WrapDib(dib.data(), dib.size());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->dib, dib.data());
  EXPECT_EQ(img->bits, dib.data() + 48);
  SetBit(ImgGetRow(img.get(), 0), 0);
  EXPECT_EQ(dib[48 + 4], 0x80);  // the top row is the second in memory
}

TEST(ImgTrackTransform, ComposesShiftAndRotation) {
  EngineImage src, derived;
  src.originX = 10;
  src.originY = 20;
  src.angle = 0.1;
  src.stretched = 1;
  // A quarter turn takes the origin (10, 20) to (20, -10), and the shift of (3, 4) is added after
  // the turn, giving (23, -6). Shifting first would give another point.
  ImgTrackTransform(&src, &derived, 3, 4, std::numbers::pi / 2);
  EXPECT_NEAR(derived.originX, 20 + 3, 1e-9);
  EXPECT_NEAR(derived.originY, -10 + 4, 1e-9);
  EXPECT_NEAR(derived.angle, 0.1 + std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(derived.stretched, 1);
}

TEST(ImageShell, GrowsBy128AndTakesOverItsImages) {
  ShellPtr shell = NewShell();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->capacity, 0);
  for (int i = 0; i < 129; ++i) {
    EngineImage img;
    ASSERT_EQ(ImgInit(&img, 1, i + 1, kPixBilevel), kImgOk);
    // The pointer is remembered here because PutInShell empties the record it is given.
    uint8_t* dib = img.dib;
    ASSERT_EQ(PutInShell(shell.get(), &img), kImgOk);
    EXPECT_EQ(img.dib, nullptr);  // the shell owns the block now
    EXPECT_EQ(GetListItem(shell.get(), i)->dib, dib);
    // Room is added 128 places at a time: the first image takes the capacity from 0 to 128, and
    // the 129th takes it to 256.
    EXPECT_EQ(shell->capacity, i < 128 ? 128 : 256);
  }
  EXPECT_EQ(GetListCount(shell.get()), 129);
  EXPECT_EQ(ImgGetWidth(GetListItem(shell.get(), 128)), 129);
  EXPECT_EQ(GetListItem(shell.get(), 129), nullptr);
  EXPECT_EQ(GetListItem(shell.get(), -1), nullptr);
  const size_t before = MemLiveBlocks();
  shell.reset();
  // The count falls by exactly 129, one DIB per image, so the shell frees the images it took over
  // and its own list is not among the counted blocks.
  EXPECT_EQ(MemLiveBlocks(), before - 129);
}

TEST(Messages, ThresholdAndMarkers) {
  testing::internal::CaptureStderr();
  // At the threshold in force here a level 2 message is dropped and a level 1 message is printed.
  // A null name leaves out both the name and its colon.
  PrintMessage("Name", 2, "quiet %d", 2);
  PrintMessage("Name", 1, "loud %d", 1);
  PrintMessage(nullptr, 1, "anonymous");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "**** Name: loud 1.\n**** anonymous.\n");

  // Threshold and hooks are shared by the whole process. Each setter returns the former value,
  // which has to be put back or later tests would print differently.
  const int previous = SetMessageThreshold(4);
  testing::internal::CaptureStderr();
  for (int level = 1; level <= 4; ++level) PrintMessage("N", level, "x");
  // The marker has 5 - level stars, right-aligned in four places, so the text of all levels starts
  // in the same column.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "**** N: x.\n *** N: x.\n  ** N: x.\n   * N: x.\n");
  SetMessageThreshold(previous);

  ImgMessageHook hook = SetMessageHook(nullptr);
  testing::internal::CaptureStderr();
  PrintMessage("N", 1, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SetMessageHook(hook);
}

TEST(Messages, FatalReportsDoNotEndTheProcess) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(FatalError("AddImage", "Out of memory"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "AddImage: Out of memory.\n");
  // With no hook set, the report goes nowhere but the call still returns 0, so callers carry on
  // past it in either case.
  ImgFatalHook hook = SetFatalHook(nullptr);
  EXPECT_EQ(FatalError("X", "y"), 0);
  SetFatalHook(hook);
}

TEST(ImageToBitmap, GivesADisplayableCopy) {
  ImagePtr img = test::MakeBilevel(10, 3, [](int x, int y) { return x == y; });
  ImgSetXDpi(img.get(), 300);
  QImage q = ImageToBitmap(img.get());
  ASSERT_FALSE(q.isNull());
  EXPECT_EQ(q.width(), 10);
  EXPECT_EQ(q.height(), 3);
  EXPECT_EQ(q.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(q.pixel(2, 1), qRgb(255, 255, 255));
  // 300 dpi is 11811 dots per metre, the same number the DIB header holds.
  EXPECT_EQ(q.dotsPerMeterX(), 11811);
  EngineImage empty;
  EXPECT_TRUE(ImageToBitmap(&empty).isNull());
}

}  // namespace
}  // namespace vuvoze
