// The same staff drawn at 100% and 200% on a screen and at 200% on a 600 dpi device (a 300 dpi
// page printed at 600 dpi): staff lines, stems and note heads land where the staff geometry
// puts them, within one pixel, and the device's resolution changes nothing.

#include <algorithm>

#include "draw_fixture.h"
#include "notation/symbol_tables.h"

namespace vuvoze::test {
namespace {

class Placement : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    MakeStaves(1);
    Engraver e = Staff(0);
    e.Chord(Note(100, 2, {131}));         // a whole note in a space
    e.Chord(Note(300, 4, {130}));         // a quarter on a line, stem up
    e.Chord(Note(500, 4, {133}, false));  // stem down
    e.Chord(Note(700, 3, {129}));         // a half note in a space
  }
  static EngravedChord Note(int x, int value, EngravedNote note, bool up = true) {
    EngravedChord c;
    c.x = x;
    c.value = value;
    c.up = up;
    c.notes = {note};
    return c;
  }
  // The expected box of a head: its design extents at the device height, ending a unit right
  // of the stem line (heads left of an up stem), centred on its line or space.
  static QRect ExpectedHead(const CStaffGeometry& g, int headsX, int glyph, int step, bool up) {
    const int w = (GetSymbolExtentWidth(glyph) * g.m_nDevHeight + 50) / 100;
    const int h = (GetSymbolExtentHeight(glyph) * g.m_nDevHeight + 50) / 100;
    const int stemX = up ? headsX + w : headsX;
    const int left = up ? stemX + g.m_nDevUnit - w : stemX;
    const int centreY =
        ((kTopLineStep - step) >> 1) * g.m_nDevSpacing + (step & 1 ? g.m_nDevSpacing / 2 : 0) + g.m_nDevUnit / 2;
    return QRect(g.m_nDevLeft + left, g.m_nDevTop + centreY - h / 2, w, h);
  }
};

TEST_F(Placement, LinesStemsAndHeadsLandOnTheGeometryAtEveryZoomAndResolution) {
  struct Case {
    const char* what;
    int num, den, dpi;
  };
  const Case cases[] = {{"100% on a screen", 1, 1, 96}, {"200% on a screen", 2, 1, 96}, {"600 dpi", 2, 1, 600}};
  QImage atTwoHundred;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CZoomRatio zoom(c.num, c.den);
    const CStaffGeometry g = Geometry(0, zoom);
    // Staff lines: drawn alone, each line's ink is the row the geometry names.
    const QImage lines = Picture(
        zoom,
        [&](CScoreDrawer& d) {
          ASSERT_TRUE(score.Enter(1, 0, 0, 0));
          ASSERT_TRUE(d.DrawStaffLines(1, zoom, 0, false, false, 0, 0));
        },
        {}, false, c.dpi);
    for (int line = 0; line < 5; ++line) {
      const int y = g.m_nDevTop + line * g.m_nDevSpacing;
      for (int x : {g.m_nDevLeft + 1, g.m_nDevLeft + g.m_nDevWidth / 2, g.m_nDevLeft + g.m_nDevWidth - 2}) {
        EXPECT_TRUE(IsInk(lines, x, y)) << "line " << line << " at x " << x;
        EXPECT_FALSE(IsInk(lines, x, y - 2)) << "line " << line << " at x " << x;
        EXPECT_FALSE(IsInk(lines, x, y + g.m_nDevUnit + 1)) << "line " << line << " at x " << x;
      }
    }
    // Records alone.
    const QImage notes = Records(0, zoom, {}, false, c.dpi);
    const struct {
      int headsX, glyph, step;
      bool up;
    } heads[] = {{100, 11, 131, true}, {300, 13, 130, true}, {500, 13, 133, false}, {700, 12, 129, true}};
    for (const auto& head : heads) {
      SCOPED_TRACE(head.headsX);
      const QRect expected = ExpectedHead(g, zoom.Scale(head.headsX), head.glyph, head.step, head.up);
      // The head's ink, away from its stem: the window is the expected box, grown by two pixels.
      QRect window = expected.adjusted(-2, -2, 2, 2);
      if (head.glyph != 11)
        window = head.up ? window.adjusted(0, 0, -g.m_nDevUnit - 2, 0) : window.adjusted(g.m_nDevUnit + 2, 0, 0, 0);
      const QRect ink = InkBox(notes, window);
      ASSERT_FALSE(ink.isNull());
      EXPECT_NEAR(ink.center().y(), expected.center().y(), 1.0);
      if (head.glyph == 11) {
        EXPECT_NEAR(ink.center().x(), expected.center().x(), 1.0);
      }
      EXPECT_GE(ink.top(), expected.top() - 1);
      EXPECT_LE(ink.bottom(), expected.bottom() + 1);
    }
    // Stems: one unit wide at the stem line, right of an up stem's heads, left of a down one's.
    for (const auto& [headsX, up, step] : {std::tuple{300, true, 130}, std::tuple{500, false, 133}}) {
      const int w = (GetSymbolExtentWidth(13) * g.m_nDevHeight + 50) / 100;
      const int stemX = g.m_nDevLeft + zoom.Scale(headsX) + (up ? w : 0);
      const int y = g.m_nDevTop + g.StepToY(step, 1) + (up ? -2 : 2) * g.m_nDevSpacing;
      int first = -1, last = -1;
      for (int x = stemX - 4; x <= stemX + g.m_nDevUnit + 4; ++x)
        if (IsInk(notes, x, y)) {
          if (first < 0) first = x;
          last = x;
        }
      ASSERT_GE(first, 0) << "a stem at " << headsX;
      EXPECT_NEAR(first, stemX, 1.0);
      EXPECT_NEAR(last - first + 1, g.m_nDevUnit, 1.0);
    }
    if (c.dpi == 96 && c.num == 2) atTwoHundred = notes;
    if (c.dpi == 600) {
      // Fonts are sized by the staff, never by the device's resolution.
      EXPECT_EQ(notes, atTwoHundred);
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
