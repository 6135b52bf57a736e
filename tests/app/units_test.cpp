// Zoom ratios, drawing fonts, styled font names, unit conversion and paper sizes.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/settings.h"
#include "platform/gfx/units.h"

namespace vuvoze::test {
namespace {

// Checks the arithmetic and lookups that turn score measures into device sizes, mostly by tables
// of inputs and exact results. Integer scaling adds half the divisor and then divides toward zero,
// so positive and negative values round differently; the ratio tests fix that for numbers, points
// and rectangles. The font tests cover parsing a face name and a selector that borrows a painter
// for its lifetime, and one of them changes a global face name that it must put back. The last
// tests cover unit conversion and paper sizes, where an unknown unit or paper gives 0.
TEST(ZoomRatio, ScalesWithIntegerRoundingTowardZero) {
  struct Case {
    int num, den, value, scaled, unscaled;
  };
  // The last row has different divisors each way: (8000 + 50) / 100 = 80, and (100000 + 4) / 8 =
  // 12500.
  const Case cases[] = {
      {1, 2, 3, 2, 6},         // (3 + 1) / 2; (3 * 2 + 0) / 1
      {1, 2, -3, -1, -6},      // (-3 + 1) / 2 truncates toward zero
      {3, 2, 5, 8, 3},         // (15 + 1) / 2; (5 * 2 + 1) / 3
      {100, 100, -7, -6, -6},  // even 1:1 moves negatives: (-700 + 50) / 100
      {8, 100, 1000, 80, 12500},
  };
  for (const Case& c : cases) {
    CZoomRatio z(c.num, c.den);
    EXPECT_EQ(z.Scale(c.value), c.scaled) << c.num << "/" << c.den << " of " << c.value;
    EXPECT_EQ(z.Unscale(c.value), c.unscaled) << c.num << "/" << c.den << " of " << c.value;
  }
}

// Scaling the right edge directly would give (4 + 1) / 2 = 2 instead of 3; going through the width
// makes a rectangle's size independent of where it stands.
TEST(ZoomRatio, RectanglesScaleTheirCornerAndTheirSizeSeparately) {
  CZoomRatio half(1, 2);
  Rect r{1, 1, 4, 4};
  half.ScaleRect(r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 3);  // width (3 + 1) / 2 = 2 added to the scaled left
  EXPECT_EQ(r.bottom, 3);
  Rect back{1, 1, 3, 3};
  // The width 2 becomes 4 and is added to the unscaled left, 2, giving 6.
  half.UnscaleRect(back);
  EXPECT_EQ(back.left, 2);
  EXPECT_EQ(back.right, 6);
  Point p = half.ScalePoint({5, -5});
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -2);
  // Unscaling a point takes each coordinate back with the inverse ratio's own rounding.
  const CZoomRatio twoThirds(2, 3);
  const Point q = twoThirds.UnscalePoint({7, -7});
  EXPECT_EQ(q.x, 11);   // (21 + 1) / 2
  EXPECT_EQ(q.y, -10);  // (-21 + 1) / 2, toward zero
}

TEST(StyledFont, StyleWordsBecomeWeightAndSlant) {
  struct Case {
    const char* face;
    const char* family;
    bool bold, italic;
  };
  // The Windows faces of score files become their metric-compatible Liberation families.
  const Case cases[] = {{"Arial Bold Italic", "Liberation Sans", true, true},
                        {"Times New Roman Italic", "Liberation Serif", false, true},
                        {"Times New Roman Bold", "Liberation Serif", true, false},
                        {"Arial", "Liberation Sans", false, false}};
  for (const Case& c : cases) {
    QFont f;
    // The size is in tenths of a point: 120 * 96 / 720 = 16 pixels. The style words are taken off
    // the face before the family is looked up.
    ASSERT_TRUE(CreateStyledPointFont(f, 120, c.face, nullptr)) << c.face;
    EXPECT_EQ(f.family().toStdString(), c.family);
    EXPECT_EQ(f.bold(), c.bold) << c.face;
    EXPECT_EQ(f.italic(), c.italic) << c.face;
    EXPECT_EQ(f.pixelSize(), 16);  // 12 points at 96 pixels per inch, on any device
  }
  QFont f;
  // A zero size or an empty face is refused with false, while an overlong face is accepted and
  // cut, here from 40 letters to 31.
  EXPECT_FALSE(CreateStyledPointFont(f, 0, "Arial", nullptr));
  EXPECT_FALSE(CreateStyledPointFont(f, 100, "", nullptr));
  ASSERT_TRUE(CreateStyledPointFont(f, 100, std::string(40, 'x'), nullptr));
  EXPECT_EQ(f.family().size(), 31);
}

TEST(FontSelector, SelectsTheTableFontAndRestoresThePainter) {
  QImage image(10, 10, QImage::Format_ARGB32);
  // Declared after the image so that it is destroyed first; a painter must end before the image it
  // paints on.
  QPainter p(&image);
  QFont before("Sans");
  // Size 7 and the green pen differ from what the selector sets, so a missed restore would show.
  before.setPointSize(7);
  p.setFont(before);
  p.setPen(Qt::green);
  {
    // The inner block ends the selector's life before the checks below: its destructor puts the
    // font, pen and background mode back, so it must not outlive the painter.
    CFontSelector sel(&p, 4, 10, Qt::red, Qt::OpaqueMode);
    ASSERT_TRUE(sel.IsSelected());
    EXPECT_EQ(sel.SizeTenths(), 192);  // 10 * 4 * 48 / 10
    EXPECT_EQ(sel.Font().family().toStdString(), "Liberation Serif");
    EXPECT_TRUE(sel.Font().italic());
    EXPECT_EQ(sel.Alignment(), TextAlign::TopRight);
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    EXPECT_EQ(p.backgroundMode(), Qt::OpaqueMode);
  }
  EXPECT_EQ(p.font().pointSize(), 7);  // the painter's own font is back
  EXPECT_EQ(p.pen().color(), QColor(Qt::green));
  EXPECT_EQ(p.backgroundMode(), Qt::TransparentMode);
}

TEST(FontSelector, MusicEntriesUseTheInstalledMusicFace) {
  // The face is global and would carry over into later tests. The checks use EXPECT, which goes on
  // after a failure, so the restoring line is still reached.
  std::string saved = g_strMusicFace;
  g_strMusicFace = "Bravura Test Face";
  EXPECT_EQ(CFontSelector::Face(0), "Bravura Test Face");
  EXPECT_EQ(CFontSelector::Face(5), "Bravura Test Face");
  EXPECT_EQ(CFontSelector::Face(6), "Arial Bold");
  EXPECT_EQ(CFontSelector::BaseSize(0), 116);
  EXPECT_EQ(CFontSelector::TableAlignment(0), TextAlign::BaselineLeft);
  g_strMusicFace = saved;
  // Without a painter nothing is selected, so IsSelected has to be asked before the selector is
  // relied on.
  CFontSelector none(nullptr, 0, 10, Qt::black, Qt::TransparentMode);
  EXPECT_FALSE(none.IsSelected());
}

TEST(Units, ConvertBetweenPixelsInchesAndMetres) {
  struct Case {
    double value;
    int from, to;
    double resolution, expected;
  };
  // The resolution matters only where pixels are involved, so the other rows pass 0. The last row
  // converts to an unknown unit and gets 0, not the value unchanged.
  const Case cases[] = {{1, kUnitMetres, kUnitInches, 0, 39.37007874015748},
                        {1, kUnitInches, kUnitMetres, 0, 0.0254},
                        {600, kUnitPixels, kUnitInches, 300, 2},
                        {2, kUnitInches, kUnitPixels, 300, 600},
                        {7, kUnitInches, kUnitInches, 0, 7},
                        {1, kUnitPixels, 5, 300, 0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ConvertUnits(c.value, c.from, c.to, c.resolution), c.expected) << c.from << "->" << c.to;
}

TEST(PaperSizes, InchesAndTruncatedDots) {
  // Dots are cut, not rounded, and the paper is chosen by a number starting at 1; 0, 5 and -1
  // below are out of range and give a size of 0.
  EXPECT_EQ(GetPaperWidthDots(2, 300), 2485);  // 8.284 * 300 = 2485.2
  EXPECT_EQ(GetPaperHeightDots(3, 300), 4200);
  EXPECT_DOUBLE_EQ(GetPaperWidth(1), 8.5);
  EXPECT_DOUBLE_EQ(GetPaperHeight(2), 11.716);
  for (int invalid : {0, 5, -1}) {
    EXPECT_EQ(GetPaperWidth(invalid), 0);
    EXPECT_EQ(GetPaperHeightDots(invalid, 300), 0);
  }
}

}  // namespace
}  // namespace vuvoze::test
