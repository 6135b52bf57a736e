// Stem-group layout: one stem with its heads (rests, stem lengths, mode 5), a column's stems
// placed side by side with and without Overlap Notes, and the note and group lookups.
//
// The staff is 40 high: line spacing 10, unit U = 1, a black head 12 x 10, a grace head 6 x 5.

#include <gtest/gtest.h>

#include <vector>

#include "store/store_test.h"

namespace vuvoze::test {
namespace {

constexpr int kUp = 0x08, kDown = 0x04;
constexpr int kUnit = 1, kSpacing = 10, kHeadWidth = 12;
int YOf(int position) { return 40 - 5 * (position - 128); }

class StemLayout : public OneStaffTest {
 protected:
  // A stem entered at x 200: with a note at `position`, or (position 0) without one at y.
  int Stem(int value, int flags, int position, int voice = kAnyVoice, int y = 20) {
    const bool note = position != 0;
    return InsertChord(score.Context(), {200, note ? YOf(position) : y}, value, 0, flags, note, 0, voice, false) >= 0
               ? GetStemOffset(h, kEditRow)
               : -1;
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  // The chord layout as the editor runs it: each stem at its own anchor, then side by side.
  void LayoutColumn(int column, int mode = 0) {
    CVrteCursor chord(&context, kEditRow, column);
    for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
      const SymbolRecord* r = At(s);
      CStemCursor(&context, kEditRow, s).LayoutAt(r->m_rcBounds.left + r->m_nAnchorOffset, mode, column, 0);
    }
    chord.LayoutStems(mode, 0);
  }
  // The option of the score's own settings block.
  void SetOverlapNotes(bool on) {
    uint8_t* settings = ScoreDocSettings(score.store);
    settings[44] = uint8_t(on ? settings[44] | 0x08 : settings[44] & ~0x08);
  }

  CStoreContext context{score.store, score.header};
};

TEST_F(StemLayout, SecondStemIsPlacedByTheRulesOfItsNeighbour) {
  struct Entered {
    int flags, position, voice;
  };
  const struct {
    const char* name;
    Entered first, second;
    bool overlapNotes;
    int offsetFromFirstLeft;   // the second stem's left edge, from the first's left ...
    int offsetFromFirstRight;  // ... or from its right edge (one of them is used)
    bool fromRight;
  } cases[] = {
      {"down then up a second higher: R - U", {kDown, 130, kAnyVoice}, {kUp, 131, 0}, false, 0, -kUnit, true},
      {"up then down at the same position, overlapping: L + U",
       {kUp, 130, kAnyVoice},
       {kDown, 130, 0},
       true,
       kUnit,
       0,
       false},
      {"up then down at the same position, apart: R + U",
       {kUp, 130, kAnyVoice},
       {kDown, 130, 0},
       false,
       0,
       kUnit,
       true},
      {"up above, down below, not overlapping: both at x0",
       {kUp, 142, kAnyVoice},
       {kDown, 126, kAnyVoice},
       false,
       0,
       0,
       false},
  };
  int x = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x += 150;
    SetOverlapNotes(c.overlapNotes);
    const int first =
        InsertChord(score.Context(), {x, YOf(c.first.position)}, 4, 0, c.first.flags, true, 0, c.first.voice, false);
    ASSERT_GE(first, 0);
    const int firstStem = GetStemOffset(h, kEditRow);
    ASSERT_GE(
        InsertChord(score.Context(), {x, YOf(c.second.position)}, 4, 0, c.second.flags, true, 0, c.second.voice, false),
        0);
    const int secondStem = GetStemOffset(h, kEditRow);
    ASSERT_GT(secondStem, firstStem) << "the second stem comes second in the column";
    // The second stem starts away from where the layout will put it.
    Rect16 moved = At(secondStem)->m_rcBounds;
    moved.Offset(30, 0);
    At(secondStem)->m_rcBounds = moved;
    LayoutColumn(first);
    const Rect16 a = At(firstStem)->m_rcBounds, b = At(secondStem)->m_rcBounds;
    EXPECT_EQ(a.left, x - 4) << "the first stem stays at x0";
    EXPECT_EQ(b.left, c.fromRight ? a.right + c.offsetFromFirstRight : a.left + c.offsetFromFirstLeft);
  }
}

TEST_F(StemLayout, RestsHangByTheirValue) {
  const struct {
    const char* name;
    int value, y;
    int top, bottom;
  } cases[] = {
      {"a whole rest inside the staff hangs from the second line", 2, 24, kSpacing, kSpacing + 7},
      {"a whole rest far above the staff keeps its place", 2, -16, -20, -13},
      {"a half rest sits on the middle line", 3, 24, 2 * kSpacing + kUnit - 7, 2 * kSpacing + kUnit},
      {"a quarter rest keeps its place", 4, 24, 20, 20 + 30},
  };
  for (const auto& c : cases) {
    const int stem = Stem(c.value, 0, 0, kAnyVoice, c.y);
    ASSERT_GT(stem, 0) << c.name;
    ASSERT_EQ(CStemCursor(&context, kEditRow, stem).LayoutAt(196, 0, -1, 0), stem) << c.name;
    EXPECT_EQ(At(stem)->m_rcBounds.top, c.top) << c.name;
    EXPECT_EQ(At(stem)->m_rcBounds.bottom, c.bottom) << c.name;
    EXPECT_EQ(At(stem)->m_rcBounds.left, 196) << c.name;
    CVrteCursor(&context, kEditRow, GetColumnOffset(h, kEditRow)).DeleteColumn();  // the next case enters its own
  }
  // A rest across the measure: two line spaces above the staff, its bottom halfway.
  ASSERT_TRUE(CreateRecordAtX(h, kEditRow, 400, 32, SK_BARLINE));
  ASSERT_GT(InsertChord(score.Context(), {200, 20}, 0x82, 10, 0, false, 0, kAnyVoice, false), 0);
  const int rest = GetColumnOffset(h, kEditRow) + 24;
  CStemCursor(&context, kEditRow, rest).LayoutAt(190, 0, -1, 0);
  EXPECT_EQ(At(rest)->m_rcBounds.top, -2 * kSpacing);
  EXPECT_EQ(At(rest)->m_rcBounds.bottom, (8 + 40) / 2);
}

TEST_F(StemLayout, StemsReachBeyondTheirHeadsByValue) {
  const struct {
    const char* name;
    int value, flags;
    bool grace;
    int mode;
    int length;  // beyond the heads (top of the head 15 above the staff y of position 130)
  } cases[] = {
      {"a quarter: 90 % of the staff less half a head", 4, kUp, false, 0, 36 - 5},
      {"a thirty-second with its flag counted: half a space more", 7, kUp | 1, false, 0, 36 - 5 + 5},
      {"a sixty-fourth with its flag counted: a space more", 8, kUp | 1, false, 0, 36 - 5 + 10},
      {"a thirty-second whose flag does not count", 7, kUp, false, 0, 36 - 5},
      {"a grace stem: 45 % less half a grace head", 4, kUp, true, 0, 18 - 2},
      {"mode 5 adds nothing", 4, kUp, false, 5, 0},
  };
  int x = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x += 60;
    if (c.grace) {
      // A grace note goes in front of a chord.
      ASSERT_GT(InsertChord(score.Context(), {x + 20, YOf(130)}, 4, 0, kUp, true, 0, kAnyVoice, false), 0);
      ASSERT_GT(InsertGraceNote(h, {x, YOf(130)}, c.value, 0, c.flags, true, 0), 0);
    } else {
      ASSERT_GE(InsertChord(score.Context(), {x, YOf(130)}, c.value, 0, c.flags, true, 0, kAnyVoice, false), 0);
    }
    const int stem = GetStemOffset(h, kEditRow);
    At(stem)->m_rcBounds.Set(0, 100, 0, 100);  // a mode-5 layout keeps top and bottom
    CStemCursor(&context, kEditRow, stem).LayoutAt(x, c.mode, -1, 0);
    // Position 130 lies 30 below the staff top; a head is centred on it.
    const int headTop = c.grace ? 30 - 5 / 2 : 30 - 10 / 2;
    const int headBottom = headTop + (c.grace ? 5 : 10);
    if (c.mode == 5) {
      EXPECT_EQ(At(stem)->m_rcBounds.top, headTop);
      EXPECT_EQ(At(stem)->m_rcBounds.bottom, 100);
    } else {
      EXPECT_EQ(headTop - At(stem)->m_rcBounds.top, c.length);
      EXPECT_EQ(At(stem)->m_rcBounds.bottom, headBottom);
    }
  }
}

TEST_F(StemLayout, NotesFoundUnderAPoint) {
  const int stem = Stem(4, kUp, 130);
  ASSERT_GT(stem, 0);
  const int column = GetColumnOffset(h, kEditRow);
  LayoutColumn(column);
  // The head lies left of the up stem: x 196 to 208, y 25 to 35.
  CStemCursor cursor(&context, kEditRow, -1);
  const int note = cursor.FindNoteAt(200, 30);
  ASSERT_GT(note, stem);
  EXPECT_EQ(GetNoteOffset(h, kEditRow), note);
  EXPECT_EQ(GetStemOffset(h, kEditRow), stem);
  EXPECT_EQ(cursor.FindNotePositionAt(200, 30), 130);
  EXPECT_EQ(cursor.FindNoteAt(196 + kHeadWidth, 30), -1) << "the head's right edge is outside";
  EXPECT_EQ(cursor.FindNoteAt(200, 36), -1) << "below the head";
  EXPECT_EQ(FindNoteAtPoint(score.Context(), kEditRow, 200, 30), note) << "a caller without an editor finds it too";
}

TEST_F(StemLayout, AStemFindsItsGroupRecords) {
  const int codes[] = {0x01, 0x10, 0x10};
  for (int i = 0; i < 3; ++i)
    ASSERT_GT(InsertChord(score.Context(), {300 + 60 * i, YOf(132)}, 5, 0, 0x0A, true, codes[i], kAnyVoice, true), 0);
  const int last = GetStemOffset(h, kEditRow);
  CStemCursor stem(&context, kEditRow, last);
  const int head = stem.FindGroupRecord(kTagBeam, false, false);
  ASSERT_GT(head, 0);
  EXPECT_EQ(At(head)->m_dwTag, kTagBeam);
  const int own = stem.FindGroupRecord(kTagBeam, true, false);
  EXPECT_EQ(At(own)->m_dwTag, kTagBeamCont);
  EXPECT_EQ(own, last + 36);
  EXPECT_EQ(stem.FindGroupRecord(kTagTuplet, false, false), -1) << "no tuplet";
  EXPECT_EQ(stem.m_nOffset, last);
}

}  // namespace
}  // namespace vuvoze::test
