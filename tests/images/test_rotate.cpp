// Rotation: exact quarter and half turns, forward and inverse mapping, the three-shear rotation
// of DIBs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "images/deskew.h"
#include "images/forward_map.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/rotate.h"

namespace vuvoze {
namespace {

using test::MakeBilevel;
using test::MakeGrey;
using test::MakeNoise;
using test::Picture;
using test::Px;
using test::SamePixels;

TEST(Rotate, QuarterTurnsMoveEveryPixelExactly) {
  ImagePtr abc = MakeBilevel(3, 1, [](int x, int) { return x != 1; });  // "#.#"
  SetBit(ImgGetRow(abc.get(), 0), 1);
  ClearBit(ImgGetRow(abc.get(), 0), 0);  // ".##": a white, b and c black
  EngineImage up;
  ASSERT_EQ(Rotate(&up, abc.get(), 90, 1), kImgOk);
  EXPECT_EQ(Picture(&up), "#\n#\n.\n");  // c on top, a at the bottom

  for (int type : {kPixBilevel, kPixGrey8}) {
    SCOPED_TRACE(type);
    ImagePtr src =
        type == kPixBilevel ? MakeNoise(21, 13, 4, 50) : MakeGrey(21, 13, [](int x, int y) { return x * 12 + y; });
    EngineImage ccw, back, cw, r270, half, rm180;
    ASSERT_EQ(Rotate(&ccw, src.get(), 90, 1), kImgOk);
    ASSERT_EQ(ImgGetWidth(&ccw), 13);
    ASSERT_EQ(ImgGetHeight(&ccw), 21);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(Px(&ccw, x, y), Px(src.get(), 20 - y, x));
    ASSERT_EQ(Rotate(&back, &ccw, -90, 1), kImgOk);
    EXPECT_TRUE(SamePixels(&back, src.get()));
    ASSERT_EQ(Rotate(&cw, src.get(), -90, 0), kImgOk);
    ASSERT_EQ(Rotate(&r270, src.get(), 270, 0), kImgOk);
    EXPECT_TRUE(SamePixels(&cw, &r270));
    ASSERT_EQ(Rotate(&half, src.get(), 180, 1), kImgOk);
    ASSERT_EQ(Rotate(&rm180, src.get(), -180, 1), kImgOk);
    EXPECT_TRUE(SamePixels(&half, &rm180));
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 21; ++x) ASSERT_EQ(Px(&half, x, y), Px(src.get(), 20 - x, 12 - y));
  }
}

TEST(Rotate, HalfTurnReversesWholeRowsIncludingThePartialByte) {
  for (int width : {10, 16}) {
    SCOPED_TRACE(width);
    ImagePtr src = MakeNoise(width, 3, unsigned(width), 50);
    Invert(src.get());  // fill bits set: they must not come back as pixels
    EngineImage half;
    ASSERT_EQ(Rotate(&half, src.get(), 180, 1), kImgOk);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) ASSERT_EQ(Px(&half, x, y), Px(src.get(), width - 1 - x, 2 - y));
  }
}

TEST(Rotate, RecordsTheTransformAndKeepsResolutions) {
  ImagePtr src = CreateImage(10, 30);
  ImgSetXDpi(src.get(), 300);
  ImgSetYDpi(src.get(), 200);
  EngineImage ccw, cw, half;
  ASSERT_EQ(Rotate(&ccw, src.get(), 90, 1), kImgOk);
  EXPECT_NEAR(ccw.angle, std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(ccw.originX, 0, 1e-9);
  EXPECT_NEAR(ccw.originY, 30, 1e-9);
  EXPECT_EQ(ImgGetXDpi(&ccw), 300);  // not exchanged by Rotate
  ASSERT_EQ(Rotate(&cw, src.get(), -90, 1), kImgOk);
  EXPECT_NEAR(cw.originX, 10, 1e-9);
  ASSERT_EQ(Rotate(&half, src.get(), 180, 1), kImgOk);
  EXPECT_NEAR(half.originX, 30, 1e-9);
  EXPECT_NEAR(half.originY, 10, 1e-9);
}

TEST(RotateImage, ExchangesResolutionsOnlyForQuarterTurns) {
  struct Case {
    int angle, xdpi, ydpi, width;
  };
  for (const Case& c :
       {Case{90, 200, 300, 20}, Case{-90, 200, 300, 20}, Case{45, 300, 200, 0}, Case{180, 300, 200, 30}}) {
    SCOPED_TRACE(c.angle);
    ImagePtr img = MakeNoise(30, 20, 1, 10);
    ImgSetXDpi(img.get(), 300);
    ImgSetYDpi(img.get(), 200);
    ASSERT_EQ(RotateImage(img.get(), c.angle), kImgOk);
    EXPECT_EQ(ImgGetXDpi(img.get()), c.xdpi);
    EXPECT_EQ(ImgGetYDpi(img.get()), c.ydpi);
    if (c.width) {
      EXPECT_EQ(ImgGetWidth(img.get()), c.width);
    }
  }
  EngineImage rgb;
  ImgInit(&rgb, 2, 2, kPixRgb24);
  test::MessageCapture messages;
  EXPECT_EQ(RotateImage(&rgb, 90), kImgFailed);
  EXPECT_TRUE(messages.Contains("Image type not supported"));
}

// Row of the black pixel in column x (-1 when none; the first when several).
int RowOfInk(const EngineImage* img, int x) {
  for (int y = 0; y < ImgGetHeight(img); ++y)
    if (Px(img, x, y) == (GetImageBitCount(img) == 1 ? 1 : 0)) return y;
  return -1;
}

TEST(Rotate, ForwardMappingTurnsCounterclockwiseAroundTheCentre) {
  ImagePtr dot = MakeBilevel(41, 21, [](int x, int y) { return x == 20 && y == 10; });
  EngineImage out;
  ASSERT_EQ(Rotate(&out, dot.get(), 30, 1), kImgOk);
  const double s = 0.5, c = std::sqrt(3.0) / 2;
  const int nw = int(21 * s + 41 * c + 0.5), nh = int(41 * s + 21 * c + 0.5);
  ASSERT_EQ(ImgGetWidth(&out), nw);
  ASSERT_EQ(ImgGetHeight(&out), nh);
  EXPECT_EQ(test::CountBlack(&out), 1);
  EXPECT_EQ(Px(&out, nw / 2, nh / 2), 1);

  // A horizontal line rises to the right.
  ImagePtr line = MakeBilevel(101, 31, [](int x, int y) { return y == 15 && x > 5 && x < 95; });
  ASSERT_EQ(Rotate(&out, line.get(), 10, 1), kImgOk);
  const int left = RowOfInk(&out, ImgGetWidth(&out) / 2 - 30), right = RowOfInk(&out, ImgGetWidth(&out) / 2 + 30);
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  EXPECT_NEAR(left - right, 60 * std::tan(10 * std::numbers::pi / 180), 1.5);
  EXPECT_EQ(ImgGetXDpi(&out), 200);
}

// The forward mapping pixel by pixel, written out plainly: the rotation moves whole stretches
// of pixels where it can and must land every pixel exactly here.
ImagePtr MappedPixelByPixel(const EngineImage* src, double c, double s, int nw, int nh) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  ImagePtr expected = CreateImage(nh, nw);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!Px(src, x, y)) continue;
      const double dx = x - w / 2, dy = y - h / 2;
      const int col = int(dx * c + dy * s + nw / 2), row = int(dy * c - dx * s + nh / 2);
      if (col >= 0 && col < nw && row >= 0 && row < nh) SetBit(ImgGetRow(expected.get(), row), col);
    }
  return expected;
}

// The same into the frame that Rotate gives the turned picture.
ImagePtr TurnedPixelByPixel(const EngineImage* src, double angle) {
  const double t = angle * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  const int nw = int(h * std::fabs(s) + w * std::fabs(c) + 0.5), nh = int(w * std::fabs(s) + h * std::fabs(c) + 0.5);
  return MappedPixelByPixel(src, c, s, nw, nh);
}

// Same size and every byte that holds pixels equal, the unused bits of the last one included:
// ink written past the last column would be read by whoever scans whole bytes.
::testing::AssertionResult SameRowBytes(const EngineImage* out, const EngineImage* expected) {
  if (ImgGetWidth(out) != ImgGetWidth(expected) || ImgGetHeight(out) != ImgGetHeight(expected)) {
    return ::testing::AssertionFailure() << "size " << ImgGetWidth(out) << "x" << ImgGetHeight(out) << ", expected "
                                         << ImgGetWidth(expected) << "x" << ImgGetHeight(expected);
  }
  const int bytes = (ImgGetWidth(out) + 7) / 8;
  for (int y = 0; y < ImgGetHeight(out); ++y)
    for (int b = 0; b < bytes; ++b)
      if (ImgGetRow(out, y)[b] != ImgGetRow(expected, y)[b]) {
        return ::testing::AssertionFailure() << "row " << y << " byte " << b << ": " << int(ImgGetRow(out, y)[b])
                                             << ", expected " << int(ImgGetRow(expected, y)[b]);
      }
  return ::testing::AssertionSuccess();
}

TEST(Rotate, ForwardMappingPlacesEveryPixelByItsOwnMapping) {
  // The wide source has stretches longer than a block of bits at the smallest angles.
  ImagePtr narrow = MakeNoise(203, 77, 12, 45), wide = MakeNoise(1501, 9, 7, 45);
  struct Case {
    const EngineImage* src;
    double angle;
  } cases[] = {{narrow.get(), 1.5},   {narrow.get(), -1.5},  {narrow.get(), 0.3},   {narrow.get(), 10.0},
               {narrow.get(), -45.0}, {narrow.get(), 100.0}, {narrow.get(), 170.0}, {narrow.get(), -170.0},
               {wide.get(), 0.05},    {wide.get(), -0.2},    {wide.get(), 2.5},     {wide.get(), -60.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.angle << " width " << ImgGetWidth(k.src));
    ImagePtr expected = TurnedPixelByPixel(k.src, k.angle);
    EngineImage out;
    ASSERT_EQ(Rotate(&out, k.src, k.angle, 1), kImgOk);
    EXPECT_TRUE(SamePixels(&out, expected.get()));
  }
}

TEST(Rotate, ForwardMappingOfStretchesAgreesWithThePixelMappingAtTheEdges) {
  // Stretches end where the target row steps or the column stalls, or 57 pixels on, and are
  // clipped at the frame, where the mapping truncates toward zero (the first row and column
  // take twice their share). Solid pictures put ink on every end and every corner; widths
  // around a word's 64 bits and pages of a pixel or two put the ends on the last pixels of a
  // row; at 30 degrees the crossings of the middle row fall on whole pixels, where the ends
  // must be evaluated rather than computed.
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {2, 7}, {9, 1}, {63, 20}, {64, 33}, {65, 12}, {127, 5}, {129, 31}, {200, 64}, {700, 3}};
  const double angles[] = {0.2, -0.2, 1.5, -1.5, 7.0, -7.0, 30.0, -44.9, 45.5, -89.0};
  for (const Size& size : sizes) {
    for (int percent : {100, 60}) {
      ImagePtr src = MakeNoise(size.w, size.h, unsigned(size.w * 7 + size.h), percent);
      for (double angle : angles) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " " << percent << "% at " << angle);
        ImagePtr expected = TurnedPixelByPixel(src.get(), angle);
        if (ImgGetWidth(expected.get()) == size.w && ImgGetHeight(expected.get()) == size.h) {
          continue;  // the frame keeps its size: Rotate copies (tested below)
        }
        EngineImage out;
        ASSERT_EQ(Rotate(&out, src.get(), angle, 1), kImgOk);
        EXPECT_TRUE(SameRowBytes(&out, expected.get()));
      }
    }
  }
}

TEST(ForwardMap, AFrameTooSmallLosesOnlyWhatLandsOutsideIt) {
  // Into a frame smaller than the turned picture, stretches start above the first row or left
  // of the first column, where truncation toward zero gives row and column 0 twice their share,
  // and run past the last ones.
  ImagePtr src = MakeNoise(150, 60, 3, 100);
  struct Frame {
    int nw, nh;
  };
  for (double angle : {1.5, -1.5, 20.0, -33.0}) {
    const double t = angle * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
    for (const Frame& frame : {Frame{100, 30}, Frame{151, 8}, Frame{17, 90}, Frame{149, 61}}) {
      SCOPED_TRACE(testing::Message() << angle << " into " << frame.nw << "x" << frame.nh);
      EngineImage out;
      ASSERT_EQ(ForwardMap(&out, src.get(), c, s, frame.nw, frame.nh), kImgOk);
      EXPECT_TRUE(SameRowBytes(&out, MappedPixelByPixel(src.get(), c, s, frame.nw, frame.nh).get()));
    }
  }
}

TEST(Rotate, ForwardMappingOfALetterPageAgreesWithThePixelMapping) {
  // A page as wide as a scan at 300 dpi: long staff lines cross every stretch of their rows,
  // and far from the centre the sums of the mapping round differently than near it.
  ImagePtr page = MakeBilevel(2550, 420, [](int x, int y) {
    const bool line = y % 25 < 3 && x >= 170 && x < 2380;
    const bool stem = x % 58 < 3 && y % 120 < 80;
    return line || stem || (x * 7 + y * 13) % 97 == 0;
  });
  for (double angle : {1.5, -1.5, 0.4, -3.2}) {
    SCOPED_TRACE(angle);
    ImagePtr expected = TurnedPixelByPixel(page.get(), angle);
    EngineImage out;
    ASSERT_EQ(Rotate(&out, page.get(), angle, 1), kImgOk);
    EXPECT_TRUE(SameRowBytes(&out, expected.get()));
  }
}

TEST(Rotate, InverseMappingTakesEveryPixelByItsOwnMapping) {
  ImagePtr bilevel = MakeNoise(97, 41, 13, 45);
  ImagePtr grey = MakeGrey(97, 41, [](int x, int y) { return (x * 7 + y * 13) % 256; });
  for (double angle : {1.5, -30.0, 45.0, 135.0}) {
    for (int fill : {0, 1}) {
      for (const EngineImage* src : {bilevel.get(), grey.get()}) {
        const bool isGrey = src == grey.get();
        if (!isGrey && fill) continue;  // bilevel with fill goes to forward mapping
        SCOPED_TRACE(testing::Message() << angle << " fill " << fill << (isGrey ? " grey" : " bilevel"));
        const double t = angle * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
        const int w = 97, h = 41;
        const int nh = int(w * std::fabs(s) + h * std::fabs(c) + 0.5),
                  nw = int(h * std::fabs(s) + w * std::fabs(c) + 0.5);
        const int l = nw / 2, hh = nh / 2, m = w / 2, r = h / 2;
        EngineImage out;
        ASSERT_EQ(Rotate(&out, src, angle, fill), kImgOk);
        ASSERT_EQ(ImgGetWidth(&out), nw);
        ASSERT_EQ(ImgGetHeight(&out), nh);
        for (int row = 0; row < nh; ++row)
          for (int col = 0; col < nw; ++col) {
            const int a = row - hh, cc = col - l;
            const int x = int(m + a * s + cc * c + 0.5), y = int(r + a * c - cc * s + 0.5);
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            const int outside = isGrey ? (fill ? 255 : 0) : (fill ? 0 : 1);
            ASSERT_EQ(Px(&out, col, row), inside ? Px(src, x, y) : outside) << col << "," << row;
          }
      }
    }
  }
}

TEST(Rotate, InverseMappingTurnsClockwiseWithTheChosenFill) {
  ImagePtr line = MakeBilevel(101, 31, [](int x, int y) { return y == 15 && x > 5 && x < 95; });
  EngineImage black, white;
  ASSERT_EQ(Rotate(&black, line.get(), 10, 0), kImgOk);
  const int w = ImgGetWidth(&black), h = ImgGetHeight(&black);
  EXPECT_EQ(Px(&black, 0, 0), 1);  // corners come from outside the source
  EXPECT_EQ(Px(&black, w - 1, h - 1), 1);
  ImagePtr grey = MakeGrey(101, 31, [](int x, int y) { return y == 15 && x > 5 && x < 95 ? 0 : 255; });
  ASSERT_EQ(Rotate(&white, grey.get(), 10, 1), kImgOk);
  EXPECT_EQ(Px(&white, 0, 0), 255);
  // The line falls to the right.
  const int left = RowOfInk(&white, w / 2 - 30), right = RowOfInk(&white, w / 2 + 30);
  ASSERT_GE(left, 0);
  EXPECT_NEAR(right - left, 60 * std::tan(10 * std::numbers::pi / 180), 1.5);
  EngineImage zero;
  ASSERT_EQ(Rotate(&zero, grey.get(), 10, 0), kImgOk);
  EXPECT_EQ(Px(&zero, 0, 0), 0);
}

TEST(Rotate, AnAngleThatKeepsTheSizeGivesACopyAndOtherTypesAreRefused) {
  ImagePtr src = MakeNoise(40, 40, 2, 30);
  EngineImage out;
  ASSERT_EQ(Rotate(&out, src.get(), 0.01, 1), kImgOk);
  EXPECT_TRUE(SamePixels(&out, src.get()));
  ASSERT_EQ(Rotate(&out, src.get(), 360, 1), kImgOk);
  EXPECT_TRUE(SamePixels(&out, src.get()));
  EngineImage rgb;
  ImgInit(&rgb, 2, 2, kPixRgb24);
  test::MessageCapture messages;
  EXPECT_EQ(Rotate(&out, &rgb, 10, 1), kImgBadArgument);
  EXPECT_EQ(Rotate(src.get(), src.get(), 10, 1), kImgBadArgument);
}

// A page of horizontal lines.
ImagePtr LinesPage(int width, int height, int spacing) {
  return MakeBilevel(width, height, [&](int x, int y) {
    return y % spacing < 2 && y > spacing && y < height - spacing && x > width / 10 && x < width - width / 10;
  });
}

TEST(ShearRotate, ZeroChangesNothingAndAnyAngleKeepsTheSize) {
  ImagePtr src = MakeNoise(37, 23, 8, 40);
  ImagePtr img = MakeNoise(37, 23, 8, 40);
  ShearRotate(img.get(), 0, 1);
  EXPECT_TRUE(SamePixels(img.get(), src.get()));
  ShearRotate(img.get(), 25, 0);  // disabled
  EXPECT_TRUE(SamePixels(img.get(), src.get()));
  for (int angle : {7, -30, 89, 179}) {
    ShearRotate(img.get(), angle, 1);
    EXPECT_EQ(ImgGetWidth(img.get()), 37);
    EXPECT_EQ(ImgGetHeight(img.get()), 23);
  }
}

TEST(ShearRotate, TurnsClockwiseLikeInverseMapping) {
  // Two routes to the same clockwise turn must give lines of the same slope: the shears (page
  // keeps its size) and inverse mapping of the grey page (page grows). The page image inverts
  // around the shears so that vacated pixels (all ones) come in white.
  ImagePtr sheared = LinesPage(900, 700, 35);
  Invert(sheared.get());
  ShearRotate(sheared.get(), 2, 1);
  Invert(sheared.get());
  EXPECT_EQ(Px(sheared.get(), 0, 0), 0);
  ImagePtr page = LinesPage(900, 700, 35);
  ImagePtr grey = MakeGrey(900, 700, [&](int x, int y) { return Px(page.get(), x, y) ? 0 : 255; });
  EngineImage inverse;
  ASSERT_EQ(Rotate(&inverse, grey.get(), 2, 1), kImgOk);
  EXPECT_NEAR(test::SlopeNear(sheared.get(), 450, 350, 2), 2.0, 0.05);
  EXPECT_NEAR(test::SlopeNear(&inverse, ImgGetWidth(&inverse) / 2, ImgGetHeight(&inverse) / 2, 2), 2.0, 0.05);
  EngineImage forward;
  ASSERT_EQ(Rotate(&forward, page.get(), 2, 1), kImgOk);
  EXPECT_NEAR(test::SlopeNear(&forward, ImgGetWidth(&forward) / 2, ImgGetHeight(&forward) / 2, -2), -2.0, 0.05);
}

TEST(ShearRotate, TurnsBothHalvesOfAPageByTheWholeAngle) {
  // Shifts left of the centre were rounded toward zero, moving that half of the picture a
  // pixel less than the other: a long line turned by 2 degrees came out at 1.85.
  for (double angle : {2.0, -2.0, 358.0}) {
    SCOPED_TRACE(angle);
    ImagePtr page = MakeBilevel(800, 300, [](int x, int y) { return y == 150 && x >= 50 && x < 750; });
    Invert(page.get());
    ShearRotate(page.get(), int(angle), 1);
    Invert(page.get());
    const double turned = angle > 180 ? angle - 360 : angle;
    EXPECT_NEAR(test::SlopeNear(page.get(), 400, 150, turned), turned, 0.03);
  }
}

// A packed DIB of `bits` per pixel with one value in every pixel byte.
std::vector<uint8_t> FilledDib(int width, int height, int bits, uint8_t value) {
  BitmapInfoHeader h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = uint16_t(bits);
  const size_t palette = bits <= 8 ? 4u << bits : 0;
  const size_t stride = size_t(DibStride(width, bits));
  std::vector<uint8_t> dib(40 + palette + stride * size_t(height), value);
  WriteBitmapInfoHeader(dib.data(), h);
  return dib;
}

// Pixel x of a DIB row as an integer (1 to 24 bits).
uint32_t DibPixel(const uint8_t* row, int x, int bits) {
  if (bits >= 8) {
    uint32_t v = 0;
    for (int k = 0; k < bits / 8; ++k) v |= uint32_t(row[x * bits / 8 + k]) << (8 * k);
    return v;
  }
  const int bit = x * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

TEST(RotateDibShear, MatchesTheThreeShearsPixelByPixel) {
  // The three shears written out pixel by pixel: rows move by round(t (H/2 - i)), columns by
  // round(s (W/2 - j)), rows again (rounding halves away from zero on both sides of the centre); pixels from outside
  // the frame take the vacated value.
  const int w = 53, h = 37;
  for (int bits : {1, 4, 8, 16, 24}) {
    for (double angle : {7.0, -20.0, 45.0}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << angle);
      std::vector<uint8_t> dib = FilledDib(w, h, bits, 0);
      const size_t offset = 40 + (bits <= 8 ? 4u << bits : 0), stride = size_t(DibStride(w, bits));
      std::mt19937 rng(unsigned(bits * 100 + angle));
      for (size_t i = offset; i < dib.size(); ++i) dib[i] = uint8_t(rng());
      const uint32_t vacated = bits < 8 ? (1u << bits) - 1 : 0;
      std::vector<std::vector<uint32_t>> px(static_cast<size_t>(h), std::vector<uint32_t>(static_cast<size_t>(w)));
      for (int i = 0; i < h; ++i)
        for (int x = 0; x < w; ++x) px[size_t(i)][size_t(x)] = DibPixel(&dib[offset + size_t(i) * stride], x, bits);
      const double theta = angle * std::numbers::pi / 180, t = -std::tan(theta / 2), sn = std::sin(theta);
      auto shearRows = [&] {
        for (int i = 0; i < h; ++i) {
          const int shift = int(std::lround(t * (h / 2 - i)));
          std::vector<uint32_t> row(static_cast<size_t>(w));
          for (int x = 0; x < w; ++x)
            row[size_t(x)] = x - shift >= 0 && x - shift < w ? px[size_t(i)][size_t(x - shift)] : vacated;
          px[size_t(i)] = row;
        }
      };
      shearRows();
      for (int j = 0; j < w; ++j) {
        const int shift = int(std::lround(sn * (w / 2 - j)));
        std::vector<uint32_t> column(static_cast<size_t>(h));
        for (int i = 0; i < h; ++i)
          column[size_t(i)] = i - shift >= 0 && i - shift < h ? px[size_t(i - shift)][size_t(j)] : vacated;
        for (int i = 0; i < h; ++i) px[size_t(i)][size_t(j)] = column[size_t(i)];
      }
      shearRows();
      ASSERT_EQ(RotateDibShear(dib, angle, 1), 1);
      for (int i = 0; i < h; ++i)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(DibPixel(&dib[offset + size_t(i) * stride], x, bits), px[size_t(i)][size_t(x)]) << x << "," << i;
    }
  }
}

TEST(RotateDibShear, VacatedPixelsAreOnesBelowEightBitsAndZerosAbove) {
  struct Case {
    int bits;
    uint8_t vacated;
    uint8_t pixels;  // every pixel the same, so shifts keep the byte
  };
  for (const Case& c :
       {Case{1, 0xFF, 0x00}, Case{4, 0xFF, 0x55}, Case{8, 0x00, 0x5A}, Case{16, 0x00, 0x5A}, Case{24, 0x00, 0x5A}}) {
    SCOPED_TRACE(c.bits);
    std::vector<uint8_t> dib = FilledDib(40, 30, c.bits, c.pixels);
    ASSERT_EQ(RotateDibShear(dib, 20, 1), 1);
    const size_t bitsOffset = 40 + (c.bits <= 8 ? 4u << c.bits : 0);
    // The bottom-left corner (memory row 0, first byte) came from outside the frame.
    EXPECT_EQ(dib[bitsOffset], c.vacated);
    // The centre stays.
    const size_t stride = size_t(DibStride(40, c.bits));
    EXPECT_EQ(dib[bitsOffset + 15 * stride + stride / 2], c.pixels);
  }
  std::vector<uint8_t> dib = FilledDib(10, 10, 8, 7);
  const std::vector<uint8_t> before = dib;
  EXPECT_EQ(RotateDibShear(dib, 20, 0), 0);
  EXPECT_EQ(dib, before);
  dib.pop_back();
  EXPECT_EQ(RotateDibShear(dib, 20, 1), -1);
  std::vector<uint8_t> header = FilledDib(10, 10, 8, 7), tooFewPixels(99);
  EXPECT_EQ(RotateDibShear(header, 20, 1, tooFewPixels), -1);
}

}  // namespace
}  // namespace vuvoze
