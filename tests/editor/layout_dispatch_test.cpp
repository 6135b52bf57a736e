// Laying out what a click hits, by its kind, and the slurs over a staff's laid-out chords.
//
// The staff of the store fixture is 40 high (line spacing 10) and 2000 wide, at the page's
// top-left corner, so page and staff points coincide.

#include <gtest/gtest.h>

#include <vector>

#include "editor/chord_layout.h"
#include "editor/layout_dispatch.h"
#include "editor/palette_state.h"
#include "editor/score_layout.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/rect16.h"
#include "store/store.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

class FixedPaletteState final : public IPaletteState {
 public:
  uint32_t GetMode() override { return mode; }
  uint32_t mode = 0;
};

// A chord column of one up stem with one note (step 130) at x; the column's offset.
int Chord(StaffBuilder& b, int x) {
  const int column = b.Column(x, 1);
  b.Stem(x, 4, 0x10 | kStemUp);
  const int note = b.Append(SK_NOTE);
  SetRecU8(b.At(note), 9, 130);
  SetRecU8(b.At(note), 10, kNoteLeftSide);
  return column;
}

class LayoutDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    previousUi = SetUserInterface(&ui);
    previousPalette = g_PaletteState.Install(&palette);
  }
  void TearDown() override {
    SetUserInterface(previousUi);
    g_PaletteState.Install(previousPalette);
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }

  TestScore score;
  ScoreHeader* h = score.header;
  CScoreContext context{score.store, score.header};
  ScriptedUi ui;
  FixedPaletteState palette;
  IUserInterface* previousUi = nullptr;
  IPaletteState* previousPalette = nullptr;
};

TEST_F(LayoutDispatch, AClickLaysOutTheRecordItHitsByItsKind) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 100, 30);
  SetRecU8(At(clef), 16, 1);
  const int barline = b.Barline(600, 137);
  SetRecI16(At(barline), 18, 600);
  const int time = b.Append(SK_TIME_SIG, 800, 3);
  const Rect16 clefBefore = At(clef)->m_rcBounds;

  // Released button, or the right one alone: nothing happens, whatever the user interface
  // reports now.
  ui.buttons = kMouseLeft;
  for (const unsigned buttons : {0u, kMouseRight}) {
    EXPECT_EQ(RelayoutAtPoint(context, {110, 20}, buttons), kRelayoutNoButton);
    EXPECT_EQ(At(clef)->m_rcBounds, clefBefore);
  }

  ui.buttons = 0;
  EXPECT_EQ(RelayoutAtPoint(context, {1500, 20}, kMouseLeft), kRelayoutNothing) << "nothing under the point";
  EXPECT_EQ(RelayoutAtPoint(context, {110, 20}, kMouseLeft), kRelayoutDone);
  EXPECT_EQ(At(clef)->m_rcBounds.left, 100) << "a clef keeps its left edge";
  EXPECT_EQ(At(clef)->m_rcBounds.top, -11) << "and stands at its glyph's height";
  EXPECT_EQ(At(clef)->m_nAnchorOffset, 1);
  EXPECT_EQ(RelayoutAtPoint(context, {601, 20}, kMouseLeft), kRelayoutDone);
  EXPECT_EQ(At(barline)->m_rcBounds.Width(), 16) << "a right repeat";
  EXPECT_EQ(RelayoutAtPoint(context, {801, 20}, kMouseLeft), kRelayoutDone);
  EXPECT_GT(At(time)->m_rcBounds.Width(), 3) << "as wide as its glyph";
}

TEST_F(LayoutDispatch, InHiddenSymbolsModeAClickTogglesTheHiddenBitOnly) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 100, 30);
  SetRecU8(At(clef), 16, 1);
  const Rect16 before = At(clef)->m_rcBounds;
  palette.mode = kModeHiddenSymbols;
  EXPECT_EQ(RelayoutAtPoint(context, {110, 20}, kMouseLeft), kRelayoutDone);
  EXPECT_TRUE(At(clef)->m_bFlags & kRecordHidden);
  EXPECT_EQ(At(clef)->m_rcBounds, before) << "nothing laid out";
  EXPECT_EQ(RelayoutAtPoint(context, {110, 20}, kMouseLeft), kRelayoutDone);
  EXPECT_FALSE(At(clef)->m_bFlags & kRecordHidden);
}

TEST_F(LayoutDispatch, AClickOnAChordLaysOutItsWholeColumn) {
  // The same chord laid out directly, as the expectation.
  TestScore other;
  ASSERT_TRUE(other.ok() && EnterStaff(other.header, kEditRow, 0, 0, 0, 0));
  CStoreContext otherContext{other.store, other.header};
  StaffBuilder ob(other.header, kEditRow);
  const int expected = Chord(ob, 300);
  ASSERT_EQ(LayoutChord(otherContext, expected, kChordModeAuto, kEditRow, 0), expected);
  const Rect16 laidOut =
      reinterpret_cast<SymbolRecord*>(other.header->m_aRow[kEditRow].m_pStaff->RecordArea() + expected)->m_rcBounds;

  StaffBuilder b(h, kEditRow);
  const int column = Chord(b, 300);
  EXPECT_EQ(RelayoutAtPoint(context, {305, 20}, kMouseLeft), kRelayoutDone);
  EXPECT_EQ(At(column)->m_rcBounds, laidOut);
  EXPECT_EQ(RelayoutRecord(context, column + At(column)->m_nLength, -1), kRelayoutDone)
      << "its stem stands for the column";
}

// Every slur of a staff over a laid-out column is shaped again, however many the staff holds
// (61 here, beyond any fixed table); with nothing selected nothing is laid out or shaped.
TEST_F(LayoutDispatch, EverySlurOverLaidOutColumnsIsShapedAgain) {
  constexpr int kSlurs = 60;
  StaffBuilder b(h, kEditRow);
  std::vector<int> columns, begins;
  for (int k = 0; k <= kSlurs; ++k) {
    if (k < kSlurs) {
      const int slur = b.Append(SK_SLUR);
      SetRecU16(b.At(slur), 16, uint16_t(k + 1));
      // Stored bending below (P1 right of the chord P0-P3).
      SetRecI16(b.At(slur), 26, 5);
      SetRecI16(b.At(slur), 28, 11);
      SetRecI16(b.At(slur), 34, 10);
      SetRecI16(b.At(slur), 36, 20);
      begins.push_back(slur);
    }
    columns.push_back(Chord(b, 100 + 30 * k));
    if (k > 0) SetRecU16(b.At(b.Append(SK_SLUR_END)), 16, uint16_t(k));
  }
  const std::vector<uint8_t> stream(h->m_aRow[kEditRow].m_pStaff->RecordArea(),
                                    h->m_aRow[kEditRow].m_pStaff->RecordArea() + h->m_aRow[kEditRow].m_pStaff->m_nUsed);
  EXPECT_EQ(LayoutMeasureChords(context, false, kChordModeAuto, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(h->m_aRow[kEditRow].m_pStaff->RecordArea(),
                                 h->m_aRow[kEditRow].m_pStaff->RecordArea() + h->m_aRow[kEditRow].m_pStaff->m_nUsed),
            stream)
      << "no column selected: nothing changes";

  ASSERT_EQ(LayoutMeasureChords(context, true, kChordModeAuto, 0), kSlurs + 1);
  for (int k = 0; k < kSlurs; ++k) {
    SCOPED_TRACE(k);
    const SymbolRecord* slur = At(begins[size_t(k)]);
    const Rect16 first = At(columns[size_t(k)])->m_rcBounds, next = At(columns[size_t(k + 1)])->m_rcBounds;
    EXPECT_EQ(RecI16(slur, 22), first.left) << "from the first column";
    EXPECT_EQ(RecI16(slur, 34), next.right) << "to the last";
    EXPECT_EQ(RecI16(slur, 24), first.bottom + 10) << "a line space below";
  }
}

}  // namespace
}  // namespace vuvoze::test
