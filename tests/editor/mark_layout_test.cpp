// Marks around the music: dynamics under or over their stems, trills and hairpins lifted clear
// of the staff and the stems, line marks above or below, marks sized to their glyphs.
//
// The staff of the store fixture is 40 high: line spacing 10.

#include <gtest/gtest.h>

#include "editor/mark_layout.h"
#include "notation/symbol_extents.h"
#include "store/record_tags.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

constexpr int kSfSymbol = 1011;  // the text symbol of dynamic code 11, "sfz"

class MarkLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    extents.Attach(&g);
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  int StemAt(const Rect16& r) {
    const int stem = b.Stem(r.left, 4, 0x10);
    At(stem)->m_rcBounds = r;
    return stem;
  }

  TestScore score;
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  StaffBuilder b{h, kEditRow};
  CStaffGeometry g;
  CSymbolExtents extents;
};

// An "sf" meeting a stem: centred on it, a line space beyond its end and clear of the staff.
TEST_F(MarkLayout, AnSfBelongsToTheStemItMeets) {
  const Size sf = extents.GetSize(kSfSymbol);
  const struct {
    const char* what;
    Rect16 stem;
    int top;  // where the dynamic is entered
    int expectedTop;
  } cases[] = {
      {"below a long down stem: a line space under its end", Rect16(100, 10, 104, 45), 30, 55},
      {"below a short one: still a line space under the staff", Rect16(100, 10, 104, 30), 20, 50},
      {"above an up stem: a line space over its end", Rect16(100, -15, 104, 35), -10, -25 - sf.cy},
      {"above a short up stem: a line space over the staff", Rect16(100, 5, 104, 35), 0, -10 - sf.cy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScore fresh;
    ASSERT_TRUE(fresh.ok() && EnterStaff(fresh.header, kEditRow, 0, 0, 0, 0));
    CStoreContext ctx{fresh.store, fresh.header};
    StaffBuilder fb(fresh.header, kEditRow);
    const int stem = fb.Stem(100, 4, 0x10);
    auto at = [&](int offset) {
      return reinterpret_cast<SymbolRecord*>(fresh.header->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
    };
    at(stem)->m_rcBounds = c.stem;
    const int dynamic = fb.Append(SK_DYNAMIC);
    SetRecU8(at(dynamic), 16, 11);
    at(dynamic)->m_rcBounds = Rect16(95, c.top, 96, c.top + 1);
    ASSERT_EQ(LayoutDynamic(ctx, kEditRow, dynamic), dynamic);
    const Rect16 r = at(dynamic)->m_rcBounds;
    EXPECT_EQ(r.Width(), sf.cx);
    EXPECT_EQ(r.Height(), sf.cy);
    EXPECT_EQ(r.top, c.expectedTop);
    EXPECT_EQ((r.left + r.right) / 2, 102) << "centred on the stem";
  }
}

TEST_F(MarkLayout, TrillsAndHairpinsAreLiftedOverTheStaffAndTheStems) {
  const Size glyph = extents.GetSize(70);
  const int trill = b.Append(SK_TRILL);
  const int cont = b.Append(SK_TRILL_END);
  SetRecU8(At(trill), 18, 1);
  // Entered as a point: the glyph's box centred on it, first off the staff ...
  At(trill)->m_rcBounds = Rect16(300, 20, 300, 20);
  ASSERT_EQ(LayoutTrill(context, kEditRow, trill, cont), trill);
  const Rect16 lifted(300 - glyph.cx / 2, -10 - glyph.cy, 300 - glyph.cx / 2 + glyph.cx, -10);
  EXPECT_EQ(At(trill)->m_rcBounds, lifted);
  EXPECT_EQ(At(cont)->m_rcBounds, lifted) << "the continuation takes the same rectangle";
  // ... then over an up stem reaching into it.
  StemAt(Rect16(298, -30, 302, 30));
  ASSERT_EQ(LayoutTrill(context, kEditRow, trill, cont), trill);
  EXPECT_EQ(At(trill)->m_rcBounds.bottom, -40);
  EXPECT_EQ(At(trill)->m_rcBounds.Height(), glyph.cy);

  // A hairpin without height becomes one and a half spaces high, then is lifted the same way.
  const int hairpin = b.Append(SK_CRESCENDO);
  const int end = b.Append(SK_CRESCENDO_END);
  At(hairpin)->m_rcBounds = Rect16(250, 10, 400, 10);
  ASSERT_EQ(PlaceHairpin(context, kEditRow, hairpin, end), hairpin);
  EXPECT_EQ(At(hairpin)->m_rcBounds, Rect16(250, -55, 400, -40));
  EXPECT_EQ(At(end)->m_rcBounds, At(hairpin)->m_rcBounds);
}

TEST_F(MarkLayout, LineMarksAndMarksFromTheirTables) {
  const int ottava = b.Append(SK_OTTAVA);
  SetRecU16(At(ottava), 20, 4096);
  At(ottava)->m_rcBounds = Rect16(100, 0, 500, 5);
  ASSERT_EQ(LayoutLineMark(context, kEditRow, ottava, Rect{100, 50, 500, 10}), ottava);
  EXPECT_EQ(At(ottava)->m_rcBounds, Rect16(100, 70, 500, 90)) << "drawn upwards: below the staff";
  ASSERT_EQ(LayoutLineMark(context, kEditRow, ottava, Rect{100, 10, 500, 50}), ottava);
  EXPECT_EQ(At(ottava)->m_rcBounds, Rect16(100, -50, 500, -30));

  const int fingering = b.Append(SK_FINGERING);
  SetRecU8(At(fingering), 16, 3);
  At(fingering)->m_rcBounds = Rect16(200, -20, 201, -19);
  ASSERT_EQ(LayoutMark(context, kEditRow, kTagFingering, fingering), fingering);
  const Size three = extents.GetSize(107);
  EXPECT_EQ(At(fingering)->m_rcBounds, Rect16(200, -20, 200 + three.cx, -20 + three.cy));
  EXPECT_EQ(At(fingering)->m_nAnchorOffset, three.cx / 2);

  // Subtypes no table knows leave their records alone.
  SetRecU8(At(fingering), 16, 99);
  SetRecU16(At(ottava), 20, 7);
  const Rect16 f = At(fingering)->m_rcBounds, o = At(ottava)->m_rcBounds;
  EXPECT_EQ(LayoutMark(context, kEditRow, kTagFingering, fingering), -1);
  EXPECT_EQ(LayoutLineMark(context, kEditRow, ottava, Rect{0, 10, 0, 0}), -1);
  EXPECT_EQ(LayoutMark(context, kEditRow, kTagFingering, -1), -1);
  EXPECT_EQ(At(fingering)->m_rcBounds, f);
  EXPECT_EQ(At(ottava)->m_rcBounds, o);
}

TEST_F(MarkLayout, GuitarChordFramesAndTempoWords) {
  const int chord = b.Append(SK_GUITAR_CHORD);
  ASSERT_EQ(LayoutGuitarChord(context, kEditRow, chord, 500, false, true), chord);
  EXPECT_EQ(At(chord)->m_rcBounds, Rect16(470, -80, 540, -10)) << "three spaces left of the click";
  ASSERT_EQ(LayoutGuitarChord(context, kEditRow, chord, 500, true, true), chord);
  EXPECT_EQ(At(chord)->m_rcBounds.left, 500);

  const int word = b.Append(SK_TEMPO_WORD);
  SetRecU8(At(word), 16, 2);
  At(word)->m_rcBounds = Rect16(50, -40, 50, -40);
  ASSERT_EQ(LayoutTempoWord(context, kEditRow, word), word);
  EXPECT_EQ(At(word)->m_rcBounds, Rect16(50, -40, 50 + extents.GetWidth(1001, 0), -40 + extents.GetHeight(1001, 0)));
  SetRecU8(At(word), 16, 9);
  EXPECT_EQ(LayoutTempoWord(context, kEditRow, word), -1) << "no ninth tempo word";
}

}  // namespace
}  // namespace vuvoze::test
