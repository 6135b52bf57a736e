// Measuring and drawing symbols on a QImage with the music font: glyphs land in their design
// boxes, each measured in its own context's font, note glyphs on steps, text symbols, layout frames, and the
// drawing context's fonts and text alignment.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/record_ops.h"
#include "editor/staff_drawing.h"
#include "editor/symbol_metrics.h"
#include "editor/view_settings.h"
#include "music_font.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/units.h"
#include "store/program_options_fake.h"

namespace vuvoze::test {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr int kInkThreshold = 160;  // a channel darker than this is ink (antialiased edges are lighter)

// The bounding box of the image's ink; empty when there is none.
Rect InkBox(const QImage& image, const Rect* within = nullptr) {
  Rect box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (within && (x < within->left || x >= within->right || y < within->top || y >= within->bottom)) continue;
      QColor c = image.pixelColor(x, y);
      if (std::min({c.red(), c.green(), c.blue()}) >= kInkThreshold) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  return box.IsEmpty() ? Rect{} : box;
}

class SymbolDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(LoadMusicFont().isEmpty()) << "the music font is fetched by scripts/setup";
    Begin(20);
  }
  void TearDown() override { End(); }

  // A fresh white image and a staff of the spacing at device (40, 100), with the music font
  // selected for it.
  void Begin(int spacing) {
    End();
    image = QImage(400, 260, QImage::Format_RGB32);
    image.fill(kWhite);
    painter = std::make_unique<QPainter>(&image);
    dc = std::make_unique<CDrawContext>(painter.get());
    geometry = CStaffGeometry();
    geometry.m_nDevLeft = geometry.m_nLogLeft = 40;
    geometry.m_nDevTop = geometry.m_nLogTop = 100;
    geometry.m_nDevSpacing = geometry.m_nLogSpacing = spacing;
    geometry.m_nDevHeight = geometry.m_nLogHeight = 4 * spacing;
    geometry.m_nDevUnit = geometry.m_nLogUnit = (4 * spacing + 16) / 32;
    geometry.m_nSpaces = 4;
    geometry.m_nLines = 5;
    metrics.Attach(&geometry);
    font = std::make_unique<CFontSelector>(*dc, 0, spacing, Qt::black, Qt::TransparentMode);
    ASSERT_TRUE(font->IsSelected());
  }
  // Ends drawing, so that the image can be read.
  void End() {
    font.reset();
    dc.reset();
    painter.reset();
  }

  QImage image;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<CDrawContext> dc;
  std::unique_ptr<CFontSelector> font;
  CStaffGeometry geometry;
  CSymbolMetrics metrics;
};

TEST_F(SymbolDrawing, GlyphsLandCentredInTheirDesignBoxes) {
  struct Case {
    int symbol;
    bool fillsWidth, fillsHeight;
  };
  const Case cases[] = {
      {13, false, false},   // black head: a little smaller than its box
      {24, true, false},    // treble clef: larger than its box, scaled to its width
      {31, false, false},   // sharp
      {46, true, false},    // quarter rest: a little wider than its box
      {57, true, false},    // mordent: wider than its box
      {91, true, true},     // multi-measure rest: stretched
      {119, true, true},    // percussion clef: stretched
      {129, false, false},  // rehearsal mark "A", drawn from text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Begin(20);
    const int x = 30, y = -40;
    ASSERT_TRUE(metrics.LoadGlyphMetrics(dc.get(), c.symbol));
    const Size box = metrics.GetGlyphSize(dc.get(), c.symbol);
    EXPECT_EQ(box.cx, metrics.GetWidth(c.symbol, 1));
    EXPECT_EQ(box.cy, metrics.GetHeight(c.symbol, 1));
    metrics.DrawGlyph(dc.get(), x, y, c.symbol, nullptr);
    End();
    const Rect ink = InkBox(image);
    ASSERT_FALSE(ink.IsEmpty());
    const int left = geometry.m_nDevLeft + x, top = geometry.m_nDevTop + y;
    EXPECT_GE(ink.left, left - 1);
    EXPECT_GE(ink.top, top - 1);
    EXPECT_LE(ink.right, left + box.cx + 1);
    EXPECT_LE(ink.bottom, top + box.cy + 1);
    EXPECT_NEAR(ink.left + ink.right, 2 * left + box.cx, 3);
    EXPECT_NEAR(ink.top + ink.bottom, 2 * top + box.cy, 3);
    if (c.fillsWidth) {
      EXPECT_GE(ink.Width(), box.cx - 2);
    }
    if (c.fillsHeight) {
      EXPECT_GE(ink.Height(), box.cy - 2);
    }
  }
}

TEST_F(SymbolDrawing, CentredAndClippedGlyphs) {
  metrics.DrawGlyphCentered(dc.get(), 60, 30, 68);  // fermata
  End();
  Rect ink = InkBox(image);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_NEAR(ink.left + ink.right, 2 * (40 + 60), 3);
  EXPECT_NEAR(ink.top + ink.bottom, 2 * (100 + 30), 3);

  Begin(20);
  const Size box = metrics.GetGlyphSize(dc.get(), 24);
  const Rect clip{0, -100, box.cx / 2, 100};
  metrics.DrawGlyph(dc.get(), 0, -30, 24, &clip);
  End();
  ink = InkBox(image);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_LE(ink.right, 40 + box.cx / 2);
}

// Two scores drawn at one staff height, each in a context of its own whose music font differs
// (a font of twice the size here): each glyph is measured in its own context's font and drawn
// into its design box, never at the size the other score's measuring found. Without a context
// nothing is measured.
TEST_F(SymbolDrawing, TwoScoresAtOneStaffHeightMeasureInTheirOwnFonts) {
  constexpr int kHead = 13;
  GlyphMetrics first;
  ASSERT_TRUE(metrics.LoadGlyphMetrics(dc.get(), kHead, &first));

  QImage image2(400, 260, QImage::Format_RGB32);
  image2.fill(kWhite);
  Size box;
  GlyphMetrics second;
  {
    QPainter painter2(&image2);
    CDrawContext dc2(&painter2);
    CFontSelector font2(dc2, 0, 2 * geometry.m_nDevSpacing, Qt::black, Qt::TransparentMode);
    ASSERT_TRUE(font2.IsSelected());
    CStaffGeometry geometry2 = geometry;
    CSymbolMetrics metrics2;
    metrics2.Attach(&geometry2);
    ASSERT_TRUE(metrics2.LoadGlyphMetrics(&dc2, kHead, &second));
    box = metrics2.GetGlyphSize(&dc2, kHead);
    metrics2.DrawGlyph(&dc2, 30, -40, kHead, nullptr);
  }
  EXPECT_EQ(second.blackBoxX, first.blackBoxX) << "one design box at one staff height";
  EXPECT_LT(second.scaleX, 0.75 * first.scaleX) << "the larger font's head is scaled down into it";
  const Rect ink = InkBox(image2);
  ASSERT_FALSE(ink.IsEmpty());
  const int left = geometry.m_nDevLeft + 30, top = geometry.m_nDevTop - 40;
  EXPECT_LE(ink.Width(), box.cx + 2) << "drawn at its own font's scale";
  EXPECT_LE(ink.Height(), box.cy + 2);
  EXPECT_GE(ink.left, left - 1);
  EXPECT_GE(ink.top, top - 1);

  GlyphMetrics again;
  ASSERT_TRUE(metrics.LoadGlyphMetrics(dc.get(), kHead, &again));
  EXPECT_DOUBLE_EQ(again.scaleX, first.scaleX) << "the first score measures as before";
  EXPECT_FALSE(metrics.LoadGlyphMetrics(nullptr, kHead));
  EXPECT_EQ(metrics.GetGlyphWidth(nullptr, kHead), 0);
}

TEST_F(SymbolDrawing, SymbolsThatCannotBeMeasuredFailAndDrawNothing) {
  for (int symbol : {-1, 139, 999, 1037}) {
    EXPECT_FALSE(metrics.LoadGlyphMetrics(dc.get(), symbol)) << symbol;
    EXPECT_EQ(metrics.GetGlyphOrigin(dc.get(), symbol).x, 0);
    metrics.DrawGlyph(dc.get(), 10, 10, symbol, nullptr);
  }
  // A text font lacks the music glyphs.
  font.reset();
  font = std::make_unique<CFontSelector>(*dc, 2, 20, Qt::black, Qt::TransparentMode);
  ASSERT_TRUE(font->IsSelected());
  EXPECT_FALSE(metrics.LoadGlyphMetrics(dc.get(), 13));
  metrics.DrawGlyph(dc.get(), 10, 10, 13, nullptr);
  End();
  EXPECT_TRUE(InkBox(image).IsEmpty());
}

TEST_F(SymbolDrawing, TextSymbolsUseTheCurrentFontAndTheirOffsets) {
  font.reset();
  font = std::make_unique<CFontSelector>(*dc, 7, 20, Qt::black, Qt::TransparentMode);
  ASSERT_TRUE(font->IsSelected());
  ASSERT_TRUE(metrics.LoadGlyphMetrics(dc.get(), 1000));  // "Lento", offsets -1 and 13
  const Size extent = dc->GetTextExtent("Lento");
  EXPECT_EQ(metrics.GetGlyphWidth(dc.get(), 1000), extent.cx);
  EXPECT_EQ(metrics.GetGlyphHeight(dc.get(), 1000), extent.cy);
  EXPECT_EQ(GetTextExtent(dc.get(), "Lento", 5).cx, extent.cx);
  metrics.DrawGlyph(dc.get(), 20, 10, 1000, nullptr);
  End();
  const Rect ink = InkBox(image);
  ASSERT_FALSE(ink.IsEmpty());
  const int baseline = 100 + 10 - (13 * 80 + 50) / 100;  // moved up by 13 percent of the height
  EXPECT_NEAR(ink.bottom, baseline, 1);
  EXPECT_NEAR(ink.left, 40 + 20, 3);
}

TEST_F(SymbolDrawing, NoteGlyphsSitOnTheLineOrSpaceOfTheirStep) {
  Begin(10);  // black head box 12 x 10, unit 1
  struct Case {
    int step;
    uint8_t placement;
    Rect rect;
  };
  const Case cases[] = {
      {132, 0, {39, 16, 51, 26}},     // ends one unit right of x = 50
      {132, 0x80, {50, 16, 62, 26}},  // right of the stem line: starts at x
      {131, 0, {39, 21, 51, 31}},     // a space: half a spacing lower
      {137, 0, {39, -9, 51, 1}},      // the space above the top line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Begin(10);
    uint8_t bytes[18] = {};
    bytes[9] = uint8_t(c.step);
    bytes[10] = c.placement;
    const Rect r = DrawNoteGlyph(reinterpret_cast<const SymbolRecord*>(bytes), dc.get(), geometry, 13, 50, 3, 4);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    End();
    const Rect ink = InkBox(image);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.left, 40 + 3 + r.left - 1);
    EXPECT_LE(ink.right, 40 + 3 + r.right + 1);
    EXPECT_GE(ink.top, 100 + 4 + r.top - 1);
    EXPECT_LE(ink.bottom, 100 + 4 + r.bottom + 1);
  }
}

TEST_F(SymbolDrawing, StaffRectanglesAndLedgerLines) {
  Begin(10);
  FillStaffRect(*dc, geometry, {0, 0, 50, 1}, 0x000000FF);  // red, as COLORREF
  const Rect head{20, 45, 32, 55};
  DrawLedgerLine(*dc, geometry, 126, head, 0x00000000, 0, 0);
  DrawLedgerLine(*dc, geometry, 140, head, 0x00000000, 100, 0);
  End();
  EXPECT_EQ(image.pixel(40, 100), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(89, 100), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(90, 100), kWhite);
  // Step 126: five spacings below the top, from half a spacing left of the head to half right.
  const Rect below{40 + 15, 150, 40 + 37, 151};
  EXPECT_EQ(InkBox(image, &below).Width(), 22);
  EXPECT_EQ(image.pixel(40 + 14, 150), kWhite);
  EXPECT_EQ(image.pixel(40 + 37, 150), kWhite);
  EXPECT_EQ(image.pixel(40 + 15, 151), kWhite);
  // Step 140: two spacings above the top line.
  EXPECT_EQ(image.pixel(40 + 115, 80), qRgb(0, 0, 0));
}

TEST_F(SymbolDrawing, LayoutFramesOnlyWithTheViewOption) {
  uint8_t settings[kVezViewSettingsBytes];
  std::memcpy(settings, GetVezViewSettings(), sizeof settings);
  FakeProgramOptions options;
  options.viewSettings = settings;
  const Rect frame{10, 10, 60, 40};
  settings[1] &= ~uint8_t(kViewLayoutFrames >> 8);
  DrawLayoutFrame(*dc, frame, 20, GetViewOptions(nullptr));
  End();
  EXPECT_TRUE(InkBox(image).IsEmpty());

  Begin(10);
  settings[1] |= uint8_t(kViewLayoutFrames >> 8);
  painter->setPen(Qt::black);
  DrawLayoutFrame(*dc, frame, 20, GetViewOptions(nullptr));
  End();
  EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 0));  // white inverted with blue
  EXPECT_EQ(image.pixel(10, 20), qRgb(0, 0, 0));      // the outline
  EXPECT_EQ(image.pixel(59, 39), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(60, 20), kWhite);
  int red = 0;
  for (int y = 11; y < 39; ++y) red += image.pixel(30, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 5);   // dotted: some red
  EXPECT_LT(red, 28);  // but not all
}

TEST_F(SymbolDrawing, MusicFontsFollowTheStaffSpaceAndSelectorsRestoreTheContext) {
  struct Case {
    int index, scale, pixelSize;
  };
  const Case cases[] = {{0, 10, 40}, {0, 25, 100}, {5, 10, 24}};  // 5: 10 x 4 x 72 / 116
  for (const Case& c : cases) {
    CFontSelector sel(*dc, c.index, c.scale, Qt::black, Qt::TransparentMode);
    ASSERT_TRUE(sel.IsSelected());
    EXPECT_EQ(sel.Font().pixelSize(), c.pixelSize);
  }
  font.reset();
  dc->SetTextColor(Qt::green);
  dc->SetTextAlign(TextAlign::TopLeft);
  {
    CFontSelector sel(*dc, 4, 10, Qt::red, Qt::TransparentMode);
    // 192 tenths of a point at 96 pixels per inch: text sizes are device independent too.
    EXPECT_EQ(sel.Font().pixelSize(), 26);
    EXPECT_EQ(dc->GetTextAlign(), TextAlign::TopRight);
    EXPECT_EQ(dc->GetTextColor(), QColor(Qt::red));
  }
  EXPECT_EQ(dc->GetTextAlign(), TextAlign::TopLeft);
  EXPECT_EQ(dc->GetTextColor(), QColor(Qt::green));
}

TEST_F(SymbolDrawing, PenAndBrushSelectorsRestoreThePainter) {
  painter->setPen(QPen(Qt::green, 3));
  painter->setBrush(Qt::blue);
  {
    CPenSelector pen(*dc, Qt::DotLine, 0, Qt::red);
    CBrushSelector brush(*dc, Qt::yellow);
    EXPECT_EQ(painter->pen().style(), Qt::DotLine);
    EXPECT_EQ(painter->pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter->brush().color(), QColor(Qt::yellow));
    DrawStaffSegment(*dc, geometry, 0, 0, 10, 0);
    EXPECT_EQ(dc->GetCurrentPosition().x, 50);  // staff-relative 10 at the device left 40
  }
  EXPECT_EQ(painter->pen().color(), QColor(Qt::green));
  EXPECT_EQ(painter->pen().width(), 3);
  EXPECT_EQ(painter->brush().color(), QColor(Qt::blue));
}

TEST_F(SymbolDrawing, TextIsPlacedByTheAlignment) {
  for (TextAlign align : {TextAlign::BaselineLeft, TextAlign::TopLeft, TextAlign::TopCenter, TextAlign::TopRight}) {
    Begin(10);
    font.reset();
    font = std::make_unique<CFontSelector>(*dc, 6, 20, Qt::black, Qt::TransparentMode);  // Arial Bold
    ASSERT_TRUE(font->IsSelected());
    dc->SetTextAlign(align);
    dc->TextOut(200, 100, "HH");
    End();
    const Rect ink = InkBox(image);
    ASSERT_FALSE(ink.IsEmpty());
    switch (align) {
      case TextAlign::BaselineLeft:
        EXPECT_NEAR(ink.bottom, 100, 1);
        EXPECT_NEAR(ink.left, 200, 3);
        break;
      case TextAlign::TopLeft:
        EXPECT_GE(ink.top, 100);
        EXPECT_NEAR(ink.left, 200, 3);
        break;
      case TextAlign::TopCenter:
        EXPECT_NEAR(ink.left + ink.right, 400, 4);
        break;
      case TextAlign::TopRight:
        EXPECT_NEAR(ink.right, 200, 3);
        EXPECT_GE(ink.top, 100);
        break;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
