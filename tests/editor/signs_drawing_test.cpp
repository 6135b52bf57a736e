// Signs drawn: small clefs and the key signatures written for them, a barline at the staff's
// end, a tuplet's number centred by its own width, an arpeggio over two staves drawn once,
// the dashed extensions of line marks, rests placed on the staff and chord labels.

#include "draw_fixture.h"
#include "editor/guitar_chord_drawing.h"
#include "editor/palette_state.h"

namespace vuvoze::test {
namespace {

class SignsDrawing : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    MakeStaves(2);
  }
  // The ink of staff `staff`'s records drawn at the zoom, from 100 page units above the staff
  // to 100 below it.
  QRect InkOf(const QImage& image, int staff, const CZoomRatio& zoom = CZoomRatio(1, 2)) {
    const CStaffGeometry g = Geometry(staff, zoom);
    return InkBox(image, QRect(0, g.m_nDevTop - zoom.Scale(100), image.width(), g.m_nDevHeight + zoom.Scale(200)));
  }
};

TEST_F(SignsDrawing, KeySignaturesOfASmallClefTakeTheirFullClefsRows) {
  // The same key signature, written for a treble clef and for a small treble clef: the same
  // accidentals in the same places (a small-clef code once read past the end of the rows).
  Staff(0).KeySignature(100, 1, 0, 0, 16, 7);
  Staff(1).KeySignature(100, 129, 0, 0, 16, 7);
  const QImage full = Records(0), small = Records(1);
  const CStaffGeometry g0 = Geometry(0, CZoomRatio(1, 2)), g1 = Geometry(1, CZoomRatio(1, 2));
  const QImage a = full.copy(0, g0.m_nDevTop - 30, full.width(), 100);
  const QImage b = small.copy(0, g1.m_nDevTop - 30, small.width(), 100);
  EXPECT_GT(InkCount(a), 100);
  EXPECT_EQ(a, b);
}

TEST_F(SignsDrawing, TheSmallPercussionClefIsAPercussionClefAtTheSmallClefsSize) {
  Staff(0).Clef(100, 10);
  Staff(1).Clef(100, 138);
  const QRect full = InkOf(Records(0), 0), small = InkOf(Records(1), 1);
  ASSERT_FALSE(full.isNull());
  ASSERT_FALSE(small.isNull());
  // Not the treble clef the table's first entry would give (far taller than the staff's half).
  EXPECT_LT(small.height(), full.height());
  EXPECT_NEAR(double(small.height()) / full.height(), 0.66, 0.12);
  EXPECT_NEAR(double(small.width()) / full.width(), 0.66, 0.2);
}

TEST_F(SignsDrawing, ABarlineAtTheStaffsEndEndsAtItsRightEdge) {
  Staff(0).Barline(kWidth - 6, 129);  // closer to the end than a line spacing
  const QImage image = Records(0, CZoomRatio(1, 1));
  const CStaffGeometry g = Geometry(0, CZoomRatio(1, 1));
  const int y = g.m_nDevTop + g.m_nDevSpacing / 2;
  int last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (IsInk(image, x, y)) last = x;
  EXPECT_EQ(last, g.m_nDevLeft + g.m_nDevWidth - 1);
}

TEST_F(SignsDrawing, ATupletsNumberIsCentredOnItsBracketByItsOwnWidth) {
  settings.m_wDocOptions38 = 0;  // no bracket: the number alone
  Engraver e = Staff(0);
  e.Tuplet(Rect16(100, -120, 500, -40), 3, 2, false);
  const CZoomRatio one;
  const QImage three = Records(0, one);
  const CStaffGeometry g = Geometry(0, one);
  const QRect ink = InkOf(three, 0, one);
  ASSERT_FALSE(ink.isNull());
  EXPECT_NEAR(ink.center().x(), g.m_nDevLeft + 300, 2.0);
  // A custom ratio shows both numbers, still centred.
  Engraver lower = Staff(1);
  lower.Tuplet(Rect16(100, -120, 500, -40), 3, 4, false);
  const QImage ratio = Records(1, one);
  const QRect both = InkOf(ratio, 1, one);
  ASSERT_FALSE(both.isNull());
  EXPECT_GT(both.width(), ink.width() * 2);
  EXPECT_NEAR(both.center().x(), Geometry(1, one).m_nDevLeft + 300, 2.0);
}

TEST_F(SignsDrawing, AnArpeggioOverTwoStavesIsDrawnFromTheRecordTheEditingStaffSelects) {
  for (int staff = 0; staff < 2; ++staff) {
    Engraver e = Staff(staff);
    const int at = e.Arpeggio(Rect16(100, -20, 112, 100), 0);
    SetRecU8(score.At(1, at), 18, 0);  // first staff 0
    SetRecU8(score.At(1, at), 19, 1);  // last staff 1
  }
  ASSERT_TRUE(score.Enter(0, 0, 0, 0));  // editing on the first staff
  EXPECT_GT(InkCount(Records(0)), 10);
  EXPECT_EQ(InkCount(Records(1)), 0);
  ASSERT_TRUE(score.Enter(0, 0, 0, 1));  // editing on the last
  EXPECT_EQ(InkCount(Records(0)), 0);
  EXPECT_GT(InkCount(Records(1)), 10);
}

TEST_F(SignsDrawing, ARitardandosDashesShowOnlyInHiddenSymbolsOrEditShapeModeAnOttavasAlways) {
  Staff(0).LineMark("ritt", "rit^", Rect16(100, -60, 900, -30), 16, 1);
  Staff(1).LineMark("all8", "all^", Rect16(100, -60, 900, -30), 4096, 2);
  const CStaffGeometry g0 = Geometry(0, CZoomRatio(1, 2)), g1 = Geometry(1, CZoomRatio(1, 2));
  // The right half of the mark holds only its dashes (a ritardando's in the light colour of
  // hidden symbols): the pixels that are not white.
  auto dashes = [&](const QImage& image, const CStaffGeometry& g) {
    int n = 0;
    for (int y = g.m_nDevTop - 40; y < g.m_nDevTop; ++y)
      for (int x = g.m_nDevLeft + 300; x < g.m_nDevLeft + 450; ++x) n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  };
  EXPECT_EQ(dashes(Records(0), g0), 0);
  EXPECT_GT(dashes(Records(1), g1), 5);
  for (uint32_t mode : {kModeHiddenSymbols, kModeEditShape}) {
    DrawEditState state;
    state.paletteMode = mode;
    EXPECT_GT(dashes(Records(0, CZoomRatio(1, 2), state), g0), 5) << mode;
  }
}

TEST_F(SignsDrawing, WholeAndHalfRestsHangFromAndStandOnTheirLines) {
  // Rests placed near the second line and the middle line are moved onto them.
  Engraver e = Staff(0);
  const int whole = e.Rest(100, 2), half = e.Rest(300, 3);
  Record(whole)->m_rcBounds.top = 25;  // between half a space and (height - space) / 2
  Record(half)->m_rcBounds.top = 30;   // between a space and half the height
  const CZoomRatio one;
  const QImage image = Records(0, one);
  const CStaffGeometry g = Geometry(0, one);
  const QRect w = InkBox(image, QRect(g.m_nDevLeft + 90, g.m_nDevTop - 20, 80, 120));
  const QRect h = InkBox(image, QRect(g.m_nDevLeft + 290, g.m_nDevTop - 20, 80, 120));
  EXPECT_NEAR(w.top(), g.m_nDevTop + g.m_nDevSpacing, 1.0) << "hanging from the second line";
  EXPECT_NEAR(h.bottom() + 1, g.m_nDevTop + 2 * g.m_nDevSpacing + g.m_nDevUnit, 1.0) << "on the middle line";
}

TEST(GuitarChords, AGridThatCannotBeLaidOutIsRefused) {
  uint8_t r[kGuitarChordBytes] = {'g', 'u', 'c', 'h', kGuitarChordBytes};
  auto chord = reinterpret_cast<const SymbolRecord*>(r);
  int spacing[2] = {};
  Rect box{0, 0, 120, 100};
  r[38] = 0x15;  // one string
  EXPECT_FALSE(LayoutChordGrid(chord, &box, spacing));
  r[38] = 0x65;
  ASSERT_TRUE(LayoutChordGrid(chord, &box, spacing));
  EXPECT_GT(spacing[0], 0);
  EXPECT_GT(spacing[1], 0);
  EXPECT_EQ(box.right - box.left, spacing[0] * 5 + 1);
}

}  // namespace
}  // namespace vuvoze::test
