// Pixel operations: thresholds, grey conversion, reduction, rectangles, inversion,
// projections and despeckling.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "images/image_ops.h"
#include "images/image_test_util.h"

namespace vuvoze {
namespace {

using test::MakeBilevel;
using test::MakeGrey;
using test::MakeNoise;
using test::Picture;
using test::Px;

// Spans that start and end inside a byte, on its edges, within one byte and across many,
// over a row whose bits follow no pattern.
TEST(CountBlackInRow, CountsEveryBlackPixelOfTheSpanAndNoneOutsideIt) {
  // Twelve bytes give 96 pixels, enough for spans with several whole bytes between two partial
  // ones.
  uint8_t row[12];
  for (int b = 0; b < 12; ++b) row[b] = uint8_t((b * 73 + 41) ^ (b << 5));
  // The reference answer, counted one pixel at a time over the half-open span [x0, x1).
  auto slow = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += GetBit(row, x);
    return n;
  };
  // The end starts at 0 rather than at x0, so reversed spans are tried too; like empty ones they
  // must count 0.
  for (int x0 = 0; x0 < 96; ++x0)
    for (int x1 = 0; x1 <= 96; ++x1) ASSERT_EQ(CountBlackInRow(row, x0, x1), slow(x0, x1)) << x0 << ".." << x1;
  const uint8_t full[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(CountBlackInRow(full, 3, 4), 1);
  // Pixels 7 to 16 are the last bit of byte 0, all of byte 1 and the first bit of byte 2: 1 + 8 +
  // 1 = 10.
  EXPECT_EQ(CountBlackInRow(full, 7, 17), 10);
  EXPECT_EQ(CountBlackInRow(full, 0, 24), 24);
  EXPECT_EQ(CountBlackInRow(full, 9, 9), 0);
}

TEST(RowBits, SpansAreSetAndCopiedAsPixelByPixelWouldAndNothingElseIsTouched) {
  // Every span of a 40-pixel row, copied to every offset of a target with pixels already set
  // (ORed in, not replaced), across byte boundaries either way.
  uint8_t source[5];
  for (int b = 0; b < 5; ++b) source[b] = uint8_t((b * 89 + 23) ^ (b << 4));
  for (int x0 = 0; x0 < 40; ++x0)
    for (int x1 = x0; x1 <= 40; ++x1) {
      // The bits already set in bytes 0, 2 and 5 reveal a write that replaces a byte instead of
      // adding to it. The target has 48 pixels, one byte more than the source row.
      uint8_t set[6] = {0x01, 0, 0x80, 0, 0, 0x10};
      uint8_t expected[6];
      std::copy(set, set + 6, expected);
      for (int x = x0; x < x1; ++x) SetBit(expected, x);
      // When x0 equals x1 the span is empty and the target must come out unchanged.
      SetBits(set, x0, x1);
      ASSERT_TRUE(std::equal(set, set + 6, expected)) << "set " << x0 << ".." << x1;
      // Steps of 3 keep the test short yet reach each of the eight bit positions within a byte,
      // because 3 and 8 share no factor: 0, 3, 6, 9, 12, 15, 18 and 21 do so for spans of up to 27
      // pixels. The condition keeps the copy inside the six target bytes.
      for (int dx = 0; dx + (x1 - x0) <= 48; dx += 3) {
        uint8_t copied[6] = {0x01, 0, 0x80, 0, 0, 0x10};
        std::copy(copied, copied + 6, expected);
        // Only black source pixels are carried over in the reference; a white one leaves the
        // target pixel as it was.
        for (int i = 0; i < x1 - x0; ++i)
          if (GetBit(source, x0 + i)) SetBit(expected, dx + i);
        OrBits(source, x0, copied, dx, x1 - x0);
        ASSERT_TRUE(std::equal(copied, copied + 6, expected)) << "copy " << x0 << ".." << x1 << " to " << dx;
      }
    }
}

TEST(ForEachBlackRun, GivesEveryRunOnceAndNothingPastTheWidth) {
  // Runs across bytes, inside one byte, at both ends; the bits past the width are set and
  // belong to no run.
  struct Case {
    std::vector<uint8_t> row;
    int width;
    // The expected runs from left to right, each as its first pixel and the pixel after its last.
    std::vector<std::pair<int, int>> runs;
  };
  // Pixel 0 is the highest bit of byte 0. In {0x81, 0x80} the last bit of the first byte and the
  // first bit of the second are neighbours, so they form the single run 7 to 9. In the 29-pixel
  // row the bits of 0x07 begin at pixel 29, just past the width, and give no run until the width
  // is 32.
  const Case cases[] = {
      {{0x00, 0x00}, 16, {}},
      {{0xFF, 0xFF}, 16, {{0, 16}}},
      {{0xFF, 0xFF}, 13, {{0, 13}}},
      {{0x81, 0x80}, 16, {{0, 1}, {7, 9}}},
      {{0x5A}, 8, {{1, 2}, {3, 5}, {6, 7}}},
      {{0x00, 0x0F, 0xF0, 0x07}, 29, {{12, 20}}},
      {{0x00, 0x0F, 0xF0, 0x07}, 32, {{12, 20}, {29, 32}}},
      {{0x01, 0xFF, 0xFF, 0x80}, 25, {{7, 25}}},
      // Long white and black stretches, looked over several bytes at a time.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0}, 192, {{139, 140}}},
      {{0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xF0, 0,    0,    0,    0,    0,    0,    0,    0,    0x01},
       190,
       {{16, 116}}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       128,
       {{0, 128}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> runs;
    ForEachBlackRun(c.row.data(), c.width, [&](int a, int b) { runs.emplace_back(a, b); });
    EXPECT_EQ(runs, c.runs) << c.width;
    int black = 0;
    for (const auto& [a, b] : runs) black += b - a;
    // A second check that does not depend on the expected list: the run lengths must add up to the
    // black pixels counted within the width.
    EXPECT_EQ(black, CountBlackInRow(c.row.data(), 0, c.width)) << c.width;
  }
  // One black pixel in a white row, and one white pixel in a black row, at every place of a
  // row of 24 bytes.
  for (int x = 0; x < 192; ++x) {
    // 24 bytes are 192 pixels, so the odd pixel falls at each place inside a group of bytes
    // handled together, and at each border between groups.
    std::vector<uint8_t> white(24, 0), black(24, 0xFF);
    SetBit(white.data(), x);
    ClearBit(black.data(), x);
    std::vector<std::pair<int, int>> runs;
    ForEachBlackRun(white.data(), 192, [&](int a, int b) { runs.emplace_back(a, b); });
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{x, x + 1}})) << x;
    runs.clear();
    ForEachBlackRun(black.data(), 192, [&](int a, int b) { runs.emplace_back(a, b); });
    std::vector<std::pair<int, int>> around;
    // The white pixel splits the row in two. At either end one part would be empty, and an empty
    // run must not be reported.
    if (x > 0) around.emplace_back(0, x);
    if (x < 191) around.emplace_back(x + 1, 192);
    EXPECT_EQ(runs, around) << x;
  }
}

TEST(ThresholdImage, BlackBelowTheThresholdAcrossWholeAndPartialBytes) {
  // 300 columns: whole 16-pixel groups, whole bytes and a partial last byte.
  ImagePtr grey = MakeGrey(300, 3, [](int x, int y) { return (x * 7 + y * 31) % 256; });
  ImgSetXDpi(grey.get(), 300);
  // Black means strictly below the threshold: 0 makes nothing black, 1 only the value 0, and 255
  // everything except 255 itself.
  for (int t : {0, 1, 128, 255}) {
    SCOPED_TRACE(t);
    EngineImage bw;
    ASSERT_EQ(ThresholdImage(&bw, grey.get(), t), kImgOk);
    EXPECT_EQ(ImgGetPixelType(&bw), kPixBilevel);
    EXPECT_EQ(ImgGetXDpi(&bw), 300);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 300; ++x) ASSERT_EQ(Px(&bw, x, y), Px(grey.get(), x, y) < t ? 1 : 0) << x << "," << y;
  }
  EngineImage bw;
  // The threshold must lie in 0 to 255. A bilevel source is refused as well, so a caller who may
  // have either kind uses BinarizeImage.
  EXPECT_EQ(ThresholdImage(&bw, grey.get(), 256), kImgBadArgument);
  EXPECT_EQ(ThresholdImage(&bw, grey.get(), -1), kImgBadArgument);
  ImagePtr bilevel = CreateImage(2, 2);
  EXPECT_EQ(ThresholdImage(&bw, bilevel.get(), 10), kImgBadArgument);
}

TEST(BinarizeImage, ConvertsGreyInPlaceAndKeepsBilevel) {
  // The four values are 0, 80, 160 and 240, so a threshold of 100 blackens the first two.
  ImagePtr grey = MakeGrey(4, 1, [](int x, int) { return x * 80; });
  ASSERT_EQ(BinarizeImage(grey.get(), 100), kImgOk);
  EXPECT_EQ(Picture(grey.get()), "##..\n");
  // The image is bilevel by now; a second call succeeds and changes nothing, so callers need not
  // check the type first.
  ASSERT_EQ(BinarizeImage(grey.get(), 100), kImgOk);
  EXPECT_EQ(Picture(grey.get()), "##..\n");
  EngineImage rgb;
  ImgInit(&rgb, 1, 1, kPixRgb24);
  // A type that can't be converted gives kImgFailed here, where ThresholdImage answers
  // kImgBadArgument; code that compares results must keep the two apart.
  EXPECT_EQ(BinarizeImage(&rgb, 100), kImgFailed);
  EXPECT_EQ(BinarizeImage(nullptr, 100), kImgFailed);
}

TEST(AutoThreshold, SeparatesInkFromPaper) {
  struct Case {
    const char* what;
    std::function<int(int, int)> value;
    int expected;
  };
  // The result lies 20 above the best split and stops at 254: ink at 40 gives 60, a uniform image
  // with no split gives 20, and 250 would give 270 and is held at 254.
  const Case cases[] = {
      // No two-level image correlates: no candidate scores above 0.
      {"uniform 0", [](int, int) { return 0; }, 20},
      {"uniform 128", [](int, int) { return 128; }, 20},
      {"uniform 255", [](int, int) { return 255; }, 20},
      // Every level from 40 to 199 splits the same way; the lowest wins.
      {"ink 40 paper 200", [](int x, int) { return x < 10 ? 40 : 200; }, 60},
      // The best split is 250 but the result stops at 254.
      {"250 and 255", [](int x, int) { return x < 10 ? 250 : 255; }, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr grey = MakeGrey(40, 7, c.value);
    EXPECT_EQ(AutoThreshold(grey.get()), c.expected);
  }
  // A noisy page of ink near 30 and paper near 220 is cut between them.
  ImagePtr page = MakeGrey(
      101, 53, [](int x, int y) { return ((x / 5 + y / 3) % 4 == 0) ? 20 + (x * y) % 21 : 210 + (x + y) % 21; });
  const int t = AutoThreshold(page.get());
  // The ink values run from 20 to 40 and the paper from 210 to 230. A threshold above 40 makes all
  // the ink black, and the upper bound leaves room for the 20 added to the split.
  EXPECT_GT(t, 40);
  EXPECT_LE(t, 230);
  ImagePtr bw = CreateImage(3, 3);
  // An image that is not grey yields the same 20 as one without contrast, so the result alone
  // can't tell a caller that the type was wrong.
  EXPECT_EQ(AutoThreshold(bw.get()), 20);
}

TEST(ConvertToGrey8, AveragesTheThreeBytesAndConsumesTheInput) {
  ImagePtr rgb = NewImage();
  ASSERT_EQ(ImgInit(rgb.get(), 2, 3, kPixRgb24), kImgOk);
  uint8_t* row = ImgGetRow(rgb.get(), 1);
  // Bytes 3 to 5 are the second pixel of the row. Their average is (10 + 20 + 32) / 3 = 20.67, and
  // the fraction is dropped to give 20.
  row[3] = 10;
  row[4] = 20;
  row[5] = 32;
  ImgSetYDpi(rgb.get(), 150);
  ImagePtr grey = ConvertToGrey8(std::move(rgb));
  ASSERT_NE(grey, nullptr);
  // The input is handed over by moving it, so the caller's pointer is null afterwards and the
  // colour image can't be used again.
  EXPECT_EQ(rgb, nullptr);
  EXPECT_EQ(ImgGetPixelType(grey.get()), kPixGrey8);
  EXPECT_EQ(Px(grey.get(), 1, 1), 20);
  EXPECT_EQ(Px(grey.get(), 0, 0), 0);
  EXPECT_EQ(ImgGetYDpi(grey.get()), 150);
  EXPECT_EQ(ConvertToGrey8(std::move(grey)), nullptr);  // not rgb24
}

// The grey value of the box [x0, x1) x [y0, y1) of a bilevel image, as the box filter makes it.
int BoxValue(const EngineImage* img, int x0, int x1, int y0, int y1) {
  int black = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) black += Px(img, x, y);
  // The black share is rounded down before it is subtracted, so the grey rounds up: one black
  // pixel in four gives 255 - 63 = 192. The order of the operations matters, as the results are
  // compared exactly.
  return 255 - black * 255 / ((x1 - x0) * (y1 - y0));
}

TEST(ReduceHalf, TwoByTwoBlocksBecomeFiveGreyLevels) {
  // Odd sizes lose their last column and row: 5 x 3 becomes 2 x 1. The first block has one black
  // pixel in four and becomes 191, the second has none and becomes 255.
  ImagePtr small = MakeBilevel(5, 3, [](int x, int y) { return x == 0 && y == 0; });
  EngineImage grey;
  ASSERT_EQ(ReduceHalf(&grey, small.get()), kImgOk);
  EXPECT_EQ(ImgGetWidth(&grey), 2);
  EXPECT_EQ(ImgGetHeight(&grey), 1);
  EXPECT_EQ(Px(&grey, 0, 0), 191);
  EXPECT_EQ(Px(&grey, 1, 0), 255);

  for (int width : {2, 9, 17, 38, 64, 101}) {
    SCOPED_TRACE(width);
    // The width doubles as the seed, so each width has its own noise, repeatable from run to run.
    ImagePtr noise = MakeNoise(width, 6, unsigned(width), 50);
    ImgSetXDpi(noise.get(), 300);
    EngineImage out;
    ASSERT_EQ(ReduceHalf(&out, noise.get()), kImgOk);
    EXPECT_EQ(ImgGetXDpi(&out), 300);  // not halved
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width / 2; ++x) {
        const int black = Px(noise.get(), 2 * x, 2 * y) + Px(noise.get(), 2 * x + 1, 2 * y) +
                          Px(noise.get(), 2 * x, 2 * y + 1) + Px(noise.get(), 2 * x + 1, 2 * y + 1);
        // The table is indexed by the number of white pixels in the block: entry 4 is plain white
        // and entry 0 plain black.
        ASSERT_EQ(Px(&out, x, y), kReduceHalfLevels[4 - black]) << x << "," << y;
      }
  }
  // Half of a single pixel is no pixel at all, so the call is refused instead of giving an empty
  // image.
  ImagePtr one = CreateImage(1, 1);
  EXPECT_EQ(ReduceHalf(&grey, one.get()), kImgBadArgument);
}

TEST(ResizeToGrey, BoxFilterDownAndRepeatsUp) {
  ImagePtr noise = MakeNoise(23, 19, 7, 40);
  EngineImage down;
  ASSERT_EQ(ResizeToGrey(&down, noise.get(), 7, 5), kImgOk);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 7; ++j) {
      // Each box ends where the next begins, so no source pixel is skipped or used twice. With 23
      // columns cut into 7 the borders are 0, 3, 6, 9, 13, 16, 19 and 23, and the boxes are three
      // or four pixels wide.
      const int x0 = j * 23 / 7, x1 = (j + 1) * 23 / 7, y0 = i * 19 / 5, y1 = (i + 1) * 19 / 5;
      ASSERT_EQ(Px(&down, j, i), BoxValue(noise.get(), x0, x1, y0, y1)) << j << "," << i;
    }

  // Growing from 2 x 2 to 4 x 6 repeats each pixel twice across and three times down, with black
  // as 0 and white as 255 and nothing blended between them.
  ImagePtr checker = MakeBilevel(2, 2, [](int x, int y) { return (x + y) % 2 == 1; });
  EngineImage up;
  ASSERT_EQ(ResizeToGrey(&up, checker.get(), 4, 6), kImgOk);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(Px(&up, x, y), Px(checker.get(), x / 2, y / 3) ? 0 : 255);

  // Exactly half the size is ReduceHalf.
  EngineImage half, reduced;
  // 23 x 19 halves to 11 x 9 with the odd column and row dropped. The two methods would differ
  // otherwise: for one black pixel in four the box formula gives 192 and ReduceHalf gives 191.
  ASSERT_EQ(ResizeToGrey(&half, noise.get(), 11, 9), kImgOk);
  ASSERT_EQ(ReduceHalf(&reduced, noise.get()), kImgOk);
  EXPECT_TRUE(test::SamePixels(&half, &reduced));
}

TEST(ResizeToBilevel, ThresholdsTheBoxFilteredGrey) {
  // Two 10 x 10 boxes with 8 and 9 black pixels give grey 235 and 233; black is below 234.
  ImagePtr page =
      MakeBilevel(20, 10, [](int x, int y) { return (x < 10 && y == 0 && x < 8) || (x >= 10 && y == 0 && x < 19); });
  // 8 black pixels of 100 take off 8 * 255 / 100 = 20 and leave 235; 9 take off 22 and leave 233.
  // The threshold of 234 separates them, so a rounding error of a single level would show.
  ImagePtr out = ResizeToBilevel(page.get(), 2, 1, 234);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Picture(out.get()), ".#\n");
  EXPECT_EQ(ResizeToBilevel(page.get(), 0, 1, 20), nullptr);
}

TEST(Stretch, DoublesEveryRow) {
  ImagePtr img = MakeBilevel(9, 2, [](int x, int y) { return x == y * 8; });
  // Set to something other than zero so that the reset of the angle in the stretched image can be
  // seen.
  img->angle = 0.5;
  EngineImage out;
  ASSERT_EQ(Stretch(&out, img.get()), kImgOk);
  EXPECT_EQ(Picture(&out), "#........\n#........\n........#\n........#\n");
  EXPECT_EQ(out.stretched, 1);
  EXPECT_EQ(out.angle, 0.0);
  ImagePtr grey = MakeGrey(2, 2, [](int, int) { return 0; });
  EXPECT_EQ(Stretch(&out, grey.get()), kImgBadArgument);
}

TEST(CopyImageRect, CopiesBitsFromAnyPositionAndTracksTheShift) {
  ImagePtr noise = MakeNoise(45, 9, 3, 50);
  // Starts on a byte border (0 and 8) allow whole bytes to be copied, the others need shifting.
  // The widest span, 32 pixels from column 13, ends exactly at the image's right edge.
  for (int x : {0, 1, 7, 8, 13}) {
    for (int w : {1, 8, 17, 45 - 13}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " w " << w);
      EngineImage part;
      ASSERT_EQ(CopyImageRect(&part, noise.get(), x, 2, w, 5), kImgOk);
      ASSERT_EQ(ImgGetWidth(&part), w);
      for (int y = 0; y < 5; ++y)
        for (int i = 0; i < w; ++i) ASSERT_EQ(Px(&part, i, y), Px(noise.get(), x + i, y + 2));
      // Fill bits of the copy are clear.
      if (w % 8) {
        // For a width of 17 the last used byte is byte 2, of which only the top bit belongs to the
        // picture; the other seven must be 0 even though the source has pixels there.
        EXPECT_EQ(ImgGetRow(&part, 0)[w / 8] & ~LastByteMask(w), 0);
      }
      // The origin moves against the cut: a part taken from column x has the old origin at -x in
      // its own coordinates.
      EXPECT_EQ(part.originX, -x);
      EXPECT_EQ(part.originY, -2);
    }
  }
  ImagePtr grey = MakeGrey(6, 4, [](int x, int y) { return x + 10 * y; });
  EngineImage part;
  ASSERT_EQ(CopyImageRect(&part, grey.get(), 2, 1, 3, 2), kImgOk);
  // The first pixel comes from (2, 1), worth 2 + 10 = 12, and the last from (4, 2), worth 4 + 20 =
  // 24.
  EXPECT_EQ(Px(&part, 0, 0), 12);
  EXPECT_EQ(Px(&part, 2, 1), 24);
}

TEST(CopyImageRect, ClipsRectanglesToTheSource) {
  struct Case {
    int x, y, w, h;
    // The expected result code, the size left after clipping, and the source pixel that lands at
    // the copy's top left.
    int rc, outW, outH, srcX, srcY;
  };
  // The source is 30 x 6. A rectangle from column -3 with width 10 covers columns -3 to 6, of
  // which 7 are in the image. In the last row x + w doesn't fit in an int, so the range has to be
  // checked without forming that sum in 32 bits.
  const Case cases[] = {
      {-3, 0, 10, 4, kImgOk, 7, 4, 0, 0},          // left edge
      {25, 0, 10, 4, kImgOk, 5, 4, 25, 0},         // right edge
      {0, -2, 30, 10, kImgOk, 30, 6, 0, 0},        // top and bottom
      {30, 0, 5, 5, kImgBadArgument, 0, 0, 0, 0},  // entirely right of the image
      {-9, 0, 5, 5, kImgBadArgument, 0, 0, 0, 0},  // entirely left
      {2, 2, 0, 3, kImgBadArgument, 0, 0, 0, 0},   // empty
      {INT32_MAX - 2, 0, 10, 3, kImgBadArgument, 0, 0, 0, 0},
  };
  ImagePtr noise = MakeNoise(30, 6, 11, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EngineImage part;
    ASSERT_EQ(CopyImageRect(&part, noise.get(), c.x, c.y, c.w, c.h), c.rc);
    // A refused rectangle leaves no picture to compare.
    if (c.rc != kImgOk) continue;
    ASSERT_EQ(ImgGetWidth(&part), c.outW);
    ASSERT_EQ(ImgGetHeight(&part), c.outH);
    for (int y = 0; y < c.outH; ++y)
      for (int x = 0; x < c.outW; ++x) ASSERT_EQ(Px(&part, x, y), Px(noise.get(), c.srcX + x, c.srcY + y));
  }
}

TEST(CropImage, ShortensTheRectangleToTheImage) {
  ImagePtr img = CreateImage(20, 50);
  // CreateImage takes the height first, so the image is 50 wide and 20 high. From column 10 there
  // are 40 columns left of the 100 asked for.
  ImagePtr crop = CropImage(img.get(), 10, 0, 100, 5);
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(ImgGetWidth(crop.get()), 40);
  // A start before the image shortens the rectangle and does not shift it: of 10 columns from -5,
  // only 0 to 4 remain.
  crop = CropImage(img.get(), -5, -5, 10, 10);
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(ImgGetWidth(crop.get()), 5);
  EXPECT_EQ(ImgGetHeight(crop.get()), 5);
  // Row 20 is the first one below the image, so nothing is left and the result is null.
  EXPECT_EQ(CropImage(img.get(), 0, 20, 5, 5), nullptr);
}

TEST(PasteImage, PlacesPixelsExactlyAndClipsToTheDestination) {
  ImagePtr src = MakeBilevel(3, 2, [](int x, int) { return x == 0; });
  // The destination is all black, so the white source pixels must show up as holes: pasting
  // replaces pixels and doesn't merge the ink of both images.
  ImagePtr dst = MakeBilevel(12, 4, [](int, int) { return true; });
  ASSERT_EQ(PasteImage(dst.get(), src.get(), 3, 1), kImgOk);
  EXPECT_EQ(Picture(dst.get()), "############\n####..######\n####..######\n############\n");

  ASSERT_EQ(PasteImage(dst.get(), src.get(), 10, 3), kImgOk);  // only 2 x 1 pixels fit
  EXPECT_EQ(Picture(dst.get()), "############\n####..######\n####..######\n###########.\n");
  // At (-2, -1) source pixel (2, 1) is the only one to land inside, at (0, 0), and it is white.
  ASSERT_EQ(PasteImage(dst.get(), src.get(), -2, -1), kImgOk);  // only the last column's lower row
  EXPECT_EQ(Px(dst.get(), 0, 0), 0);
  EXPECT_EQ(Px(dst.get(), 1, 0), 1);
  // A source entirely outside the destination is no error; there is simply nothing to paste.
  EXPECT_EQ(PasteImage(dst.get(), src.get(), 100, 100), kImgOk);

  ImagePtr grey = MakeGrey(2, 2, [](int, int) { return 0; });
  EXPECT_EQ(PasteImage(dst.get(), grey.get(), 0, 0), kImgFailed);
  EXPECT_EQ(PasteImage(grey.get(), src.get(), 0, 0), kImgFailed);
}

TEST(Invert, TwiceRestoresEveryByteOfBilevelRows) {
  ImagePtr img = MakeNoise(13, 5, 5, 50);
  std::vector<uint8_t> before(img->bits, img->bits + 5 * img->stride);
  ASSERT_EQ(Invert(img.get()), kImgOk);
  // 13 pixels use two bytes of a four-byte row, so byte 3 holds no pixels. Code that reads whole
  // bytes after Invert must mask the end of the row.
  EXPECT_EQ(ImgGetRow(img.get(), 0)[3], 0xFF);  // fill bytes inverted too
  ASSERT_EQ(Invert(img.get()), kImgOk);
  EXPECT_EQ(std::vector<uint8_t>(img->bits, img->bits + 5 * img->stride), before);

  ImagePtr grey = MakeGrey(3, 1, [](int x, int) { return x * 100; });
  ASSERT_EQ(Invert(grey.get()), kImgOk);
  EXPECT_EQ(Px(grey.get(), 2, 0), 55);

  test::MessageCapture messages;
  EngineImage pal;
  ImgInit(&pal, 1, 1, kPixPal8);
  // Entry 0 of the ramp is 0, 0, 0. Changing it makes the image a real pal8, since with the ramp
  // untouched it would count as grey.
  WriteRgbQuad(pal.dib + 40, {1, 1, 1, 0});
  EXPECT_EQ(Invert(&pal), kImgBadArgument);
  EXPECT_TRUE(messages.Contains("1 Invert: Image type not handled"));
  // InvertImage returns kImgOk for the very image that Invert has just refused.
  EXPECT_EQ(InvertImage(&pal), kImgOk);
}

TEST(Histograms, CountBlackPixelsOrSumGreyValuesIgnoringFillBits) {
  ImagePtr img = MakeNoise(21, 7, 9, 40);
  // After the inversion the 11 bits past column 20 are set in each row, so a count over whole
  // bytes would come out too high.
  Invert(img.get());  // sets the fill bits
  // VertHisto gives one total per row and HorzHisto one per column, as the sizes checked next
  // confirm.
  std::vector<int> rows = VertHisto(img.get()), cols = HorzHisto(img.get());
  ASSERT_EQ(rows.size(), 7u);
  ASSERT_EQ(cols.size(), 21u);
  for (int y = 0; y < 7; ++y) {
    int n = 0;
    for (int x = 0; x < 21; ++x) n += Px(img.get(), x, y);
    EXPECT_EQ(rows[size_t(y)], n);
  }
  for (int x = 0; x < 21; ++x) {
    int n = 0;
    for (int y = 0; y < 7; ++y) n += Px(img.get(), x, y);
    EXPECT_EQ(cols[size_t(x)], n);
  }
  ImagePtr grey = MakeGrey(3, 2, [](int x, int y) { return x + 10 * y; });
  // Grey images add up values instead of counting pixels: the rows give 0 + 1 + 2 = 3 and 10 + 11
  // + 12 = 33, the columns 10, 12 and 14.
  EXPECT_EQ(VertHisto(grey.get()), (std::vector<int>{3, 33}));
  EXPECT_EQ(HorzHisto(grey.get()), (std::vector<int>{10, 12, 14}));

  test::MessageCapture messages;
  EngineImage rgb;
  ImgInit(&rgb, 1, 1, kPixRgb24);
  // An unsupported type yields an empty vector, so callers have to check the size before indexing.
  EXPECT_TRUE(HorzHisto(&rgb).empty());
  EXPECT_TRUE(messages.Contains("1 HorzHisto: Image type not supported"));
}

TEST(Despeckle, RemovesSpecksAndKeepsStrokes) {
  struct Case {
    const char* what;
    int w, h;
    std::function<bool(int, int)> black;
    // The black pixels expected afterwards; 0 means the shape went entirely, and a count equal to
    // its area means it was kept whole.
    long blackAfter;
  };
  // The limit lies between the 2 x 2 square, which goes, and the 2 x 3 block, which keeps all 6
  // pixels. The line along the edge shrinks from 20 to 16, losing two pixels at each end just like
  // the thin line inside the page. The last three images are only one to three pixels wide, so the
  // pixels around a speck partly fall outside the image.
  const Case cases[] = {
      {"single dot", 20, 20, [](int x, int y) { return x == 9 && y == 9; }, 0},
      {"2 x 2 square", 20, 20, [](int x, int y) { return x >= 9 && x <= 10 && y >= 9 && y <= 10; }, 0},
      {"2 x 3 block", 20, 20, [](int x, int y) { return x >= 9 && x <= 10 && y >= 9 && y <= 11; }, 6},
      // A one-pixel line loses the two pixels at each end (few wide neighbours); a thicker
      // stroke stays whole.
      {"thin line", 20, 20, [](int x, int y) { return y == 5 && x >= 2 && x < 18; }, 12},
      {"thick line", 20, 20, [](int x, int y) { return (y == 5 || y == 6) && x >= 2 && x < 18; }, 32},
      {"diagonal pair", 20, 20, [](int x, int y) { return (x == 5 && y == 5) || (x == 6 && y == 6); }, 0},
      {"dot in a corner", 20, 20, [](int x, int y) { return x == 0 && y == 19; }, 0},
      {"dot on the edge", 20, 20, [](int x, int y) { return x == 10 && y == 1; }, 0},
      {"line along the edge", 20, 20, [](int, int y) { return y == 0; }, 16},
      {"tiny image", 1, 1, [](int, int) { return true; }, 0},
      {"narrow image", 3, 4, [](int x, int y) { return x == 1 && y < 3; }, 0},
      {"narrow block", 2, 5, [](int, int y) { return y < 3; }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr src = MakeBilevel(c.w, c.h, c.black);
    EngineImage out;
    ASSERT_EQ(Despeckle(&out, src.get()), kImgOk);
    EXPECT_EQ(test::CountBlack(&out), c.blackAfter);
  }
  ImagePtr grey = MakeGrey(5, 5, [](int, int) { return 0; });
  EngineImage out;
  EXPECT_EQ(Despeckle(&out, grey.get()), kImgBadArgument);
}

}  // namespace
}  // namespace vuvoze
