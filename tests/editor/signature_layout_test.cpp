// Clefs, key signatures and time signatures measured from their glyphs.
//
// The staff of the store fixture is 40 high: line spacing 10, thickness unit 1.

#include <gtest/gtest.h>

#include <vector>

#include "editor/signature_layout.h"
#include "notation/symbol_extents.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/staff_signatures.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

// Glyph numbers handed to the extents for measuring. kFlat also selects the extra shift in Box,
// and kNatural the wider advance in the key signature test.
constexpr int kNatural = 39, kSharp = 31, kFlat = 35;
constexpr int kX = 300;

// Each test appends a record to staff 0 through the editing row, sets its raw bytes, runs a layout
// function and reads the box back from the record. Expected boxes come from the same glyph
// extents, so they follow the font's measurements, while the staff's own numbers are fixed.
class SignatureLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    // The literal 5, 10 and 40 in the expected boxes hold only at this spacing.
    ASSERT_EQ(g.m_nLogSpacing, 10);
    extents.Attach(&g);
  }
  // Finds the record through h on each call, so it follows h when a test points it at another
  // score.
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  // One accidental's box as a key signature writes it: from x to where the next one starts,
  // centred on the step's line (a flat half a space higher).
  Rect16 Box(int x, int glyph, int step, int advance) const {
    const int height = extents.GetHeight(glyph, 0);
    // The 5 is half the line spacing of 10. A flat 28 high on step 132, whose y is 20, gets top 20
    // - 14 - 5 = 1; a sharp of that height gets 6.
    const int top = g.StepToY(step, 0) - height / 2 - (glyph == kFlat ? 5 : 0);
    return Rect16(x, top, x + advance, top + height);
  }

  TestScore score;
  // Kept apart from score so that a test can redirect At and the builder to a score of its own.
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  CStaffGeometry g;
  CSymbolExtents extents;
};

TEST_F(SignatureLayout, KeySignaturesCancelThenWriteTheirAccidentals) {
  // Kind 16 means sharps and kind 1 flats. Within one kind only the accidentals beyond the new
  // count are cancelled; when the kind changes, all the old ones are. Adding 128 to a clef code
  // makes it small but keeps the steps of the full clef.
  const struct {
    const char* what;
    int clef;
    int oldKind, oldCount, newKind, newCount;
    std::vector<std::pair<int, int>> glyphsAndSteps;  // in writing order
  } cases[] = {
      {"C major after G major: the F sharp cancelled", 1, 16, 1, 16, 0, {{kNatural, 136}}},
      {"D major after A major: only the G sharp cancelled",
       1,
       16,
       3,
       16,
       2,
       {{kNatural, 137}, {kSharp, 136}, {kSharp, 133}}},
      {"three flats in the bass clef", 2, 0, 0, 1, 3, {{kFlat, 130}, {kFlat, 133}, {kFlat, 129}}},
      {"two sharps in the alto clef", 4, 0, 0, 16, 2, {{kSharp, 135}, {kSharp, 132}}},
      {"F major after D major: both sharps go, then the flat",
       1,
       16,
       2,
       1,
       1,
       {{kNatural, 136}, {kNatural, 133}, {kFlat, 132}}},
      {"a small tenor clef change", 128 + 5, 0, 0, 16, 1, {{kSharp, 130}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int at = StaffBuilder(h, kEditRow).Append(SK_KEY_SIG, 0, 0);
    ASSERT_GT(at, 0);
    SymbolRecord* r = At(at);
    // Bytes 18 to 21 hold the old kind and count, then the new kind and count. Byte 22 holds the
    // clef, which decides the steps the accidentals stand on.
    SetRecU8(r, 18, uint8_t(c.oldKind));
    SetRecU8(r, 19, uint8_t(c.oldCount));
    SetRecU8(r, 20, uint8_t(c.newKind));
    SetRecU8(r, 21, uint8_t(c.newCount));
    SetRecU8(r, 22, uint8_t(c.clef));
    ASSERT_EQ(LayoutKeySignature(context, at, kX, kEditRow), at);
    Rect16 expected;
    expected.SetEmpty();
    int x = kX;
    for (auto [glyph, step] : c.glyphsAndSteps) {
      const int width = extents.GetWidth(glyph, 0);
      // A natural takes half its width more before the next glyph: one 8 wide at x 300 puts its
      // follower at 312, a sharp of that width at 308.
      const int advance = glyph == kNatural ? width + width / 2 : width;
      expected.Union(Box(x, glyph, step, advance));
      x += advance;
    }
    // The record stores one box for the whole signature: its right edge is kX plus all the
    // advances, its top and bottom come from the highest and lowest accidental.
    EXPECT_EQ(At(at)->m_rcBounds, expected);
  }
}

// With no accidental to measure, the box falls back to one spacing by the staff's height, here 300
// to 310 and 0 to 40.
TEST_F(SignatureLayout, AKeySignatureShowingNothingIsALineSpaceWide) {
  const int at = StaffBuilder(h, kEditRow).Append(SK_KEY_SIG, 0, 0);
  SetRecU8(At(at), 18, 16);
  SetRecU8(At(at), 20, 16);
  SetRecU8(At(at), 21, 0);
  ASSERT_EQ(LayoutKeySignature(context, at, kX, kEditRow), at);
  EXPECT_EQ(At(at)->m_rcBounds, Rect16(kX, 0, kX + 10, 40));
}

// The octave clefs keep the plain clef's glyph size and only extend the box: code 8 moves the top
// from 0 to -10 with the bottom unchanged, code 7 adds 5 on the right.
TEST_F(SignatureLayout, ClefsStandAtTheirGlyphsHeights) {
  const Size treble = extents.GetSize(24), bass = extents.GetSize(25);
  const struct {
    const char* what;
    int code;
    Rect16 expected;
  } cases[] = {
      // -30 percent of 40: (-1200 + 50) / 100 truncates to -11.
      {"treble", 1, Rect16(kX, -11, kX + treble.cx, -11 + treble.cy)},
      {"bass", 2, Rect16(kX, 0, kX + bass.cx, bass.cy)},
      {"bass, octave above: its 8 stands a space higher", 8, Rect16(kX, -10, kX + bass.cx, bass.cy)},
      {"treble, octave below: its 8 hangs half a space right", 7, Rect16(kX, -11, kX + treble.cx + 5, -11 + treble.cy)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each on a staff of its own: a clef laid out on row 0 moves clear of a clef before it.
    TestScore fresh;
    ASSERT_TRUE(fresh.ok() && EnterStaff(fresh.header, kEditRow, 0, 0, 0, 0));
    CStoreContext context{fresh.store, fresh.header};
    // At and the builder must use the same score as the local context, which hides the fixture's.
    h = fresh.header;
    const int at = StaffBuilder(h, kEditRow).Append(SK_CLEF, 0, 0);
    SetRecU8(At(at), kClefTypeOffset, uint8_t(c.code));
    ASSERT_EQ(LayoutClef(context, at, kX, kWalkRow), -1) << "row 3 stands on no staff";
    ASSERT_EQ(LayoutClef(context, at, kX, kEditRow), at);
    EXPECT_EQ(At(at)->m_rcBounds, c.expected);
    EXPECT_EQ(At(at)->m_nAnchorOffset, 1) << "one thickness unit";
    // The fresh score ends with this pass, so h must stop pointing into it first.
    h = score.header;
  }
}

TEST_F(SignatureLayout, OnAStaffInTheFontsOwnSizeTheClefIsCentred) {
  StaffList* list = GetStaffList(h, kEditRow);
  ASSERT_NE(list, nullptr);
  list->m_aEntry[0].m_bKind = 1;
  // The geometry is a snapshot, so it is filled again to pick up the changed entry kind.
  ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
  ASSERT_TRUE(g.m_bEntryFlag);
  const int at = StaffBuilder(h, kEditRow).Append(SK_CLEF, 0, 0);
  SetRecU8(At(at), kClefTypeOffset, 1);
  ASSERT_EQ(LayoutClef(context, at, kX, kEditRow), at);
  // Half the difference between staff and glyph height is applied as a percentage of 40: a glyph
  // 60 high gives -10, then (-400 + 50) / 100 = -3.
  const int height = extents.GetHeight(24, 0);
  // The division truncates toward zero, also for a glyph higher than the staff.
  EXPECT_EQ(At(at)->m_rcBounds.top, (40 * ((40 - height) >> 1) + 50) / 100);
}

TEST_F(SignatureLayout, TimeSignaturesAndRefusals) {
  StaffBuilder b(h, kEditRow);
  const int time = b.Append(SK_TIME_SIG, 0, 0);
  const int clef = b.Append(SK_CLEF, 0, 0);
  ASSERT_EQ(LayoutTimeSignature(context, time, kX, kEditRow), time);
  EXPECT_EQ(At(time)->m_rcBounds, Rect16(kX, 0, kX + extents.GetWidth(41, 0), 40));
  // Copied before the refused calls, as the record itself is what they might alter. A record of
  // another kind and a negative offset both give -1.
  const Rect16 before = At(clef)->m_rcBounds;
  EXPECT_EQ(LayoutTimeSignature(context, clef, kX, kEditRow), -1);
  EXPECT_EQ(LayoutKeySignature(context, clef, kX, kEditRow), -1);
  EXPECT_EQ(LayoutClef(context, time, kX, kEditRow), -1);
  EXPECT_EQ(LayoutClef(context, -1, kX, kEditRow), -1);
  EXPECT_EQ(At(clef)->m_rcBounds, before) << "a refusal changes nothing";
}

}  // namespace
}  // namespace vuvoze::test
