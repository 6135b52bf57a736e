// Symbols placed by a click after their command: Edit > Paste and Paste Replace with nothing
// selected wait for the click that says where the copied symbols go; with M held, a spanner
// tool picks the chord its spanner starts at and the next press its other end.

#include <QKeyEvent>

#include "store/record_tags.h"
#include "store/selection.h"
#include "view/palette_icons.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolLegato = 16436;

class Placing : public ToolEditing {
 public:
  void SetUp() override {
    ToolEditing::SetUp();
    // Every cursor can be shown, so that the one chosen is the one seen.
    m_harness->Palettes().SetCursorLoader([](int) { return QCursor(Qt::CrossCursor); });
  }
  // The centre of the n-th stem of the treble staff.
  Point StemPoint(int n) {
    Enter(0);
    const Rect r = PageRect(Nth(kTagStem, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  CCmdUI Update(uint32_t id) {
    CCmdUI ui(id);
    m_harness->Frame().RouteUpdate(id, ui);
    return ui;
  }
  uint32_t EditMode() { return m_harness->Palettes().Mode() & kEditModeMask; }
  // The first two chords of the treble staff on the clipboard, nothing left selected.
  void CopyFirstChords() {
    Enter(0);
    Rect band{StemPoint(0).x - 5, kEditTrebleTop - 10, StemPoint(1).x + 5, kEditTrebleTop + 90};
    ASSERT_TRUE(m_view->SelectInRect(band, true));
    ASSERT_TRUE(Route(ID_EDIT_COPY));
    ASSERT_EQ(PeekSelectionKind(H()), kSelectNothing);
  }
  void Key(int key, QEvent::Type type) {
    QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_M ? "m" : "");
    QApplication::sendEvent(m_view, &e);
  }
  // Where the second measure starts on the treble staff, a little above its middle line.
  Point SecondMeasure() { return {1265 + 60, kEditTrebleTop + 40}; }
};

TEST_F(Placing, PasteWithNothingSelectedWaitsForTheClickThatPlacesIt) {
  CopyFirstChords();
  const int stems = Count(0, kTagStem);
  Use(kModeInsert, 0);
  ASSERT_TRUE(Route(ID_EDIT_PASTE));
  // Nothing is pasted yet: the mode waits for the click, the item is checked, the cursor shows it.
  EXPECT_EQ(Count(0, kTagStem), stems);
  EXPECT_EQ(EditMode(), kModePaste);
  EXPECT_EQ(Update(ID_EDIT_PASTE).m_nCheck, 1);
  EXPECT_EQ(m_harness->Palettes().ShownCursorId(), kCursorPaste);
  Click(SecondMeasure());
  EXPECT_EQ(Count(0, kTagStem), stems + 2) << "the two copied chords, where the click was";
  EXPECT_EQ(EditMode(), kModeInsert) << "the mode before the Paste";
  EXPECT_EQ(Update(ID_EDIT_PASTE).m_nCheck, 0);
  // One undo step takes the paste back.
  ASSERT_TRUE(Doc().OnEditUndo());
  EXPECT_EQ(Count(0, kTagStem), stems);
}

TEST_F(Placing, ASecondPasteEscapeOrAToolLeaveThePlacingAndPasteNothing) {
  CopyFirstChords();
  const int stems = Count(0, kTagStem);
  struct Case {
    const char* how;
    std::function<void()> leave;
    uint32_t modeAfter;
  };
  const Case cases[] = {
      {"Paste again", [&] { Route(ID_EDIT_PASTE); }, kModeInsert},
      {"Escape", [&] { Key(Qt::Key_Escape, QEvent::KeyPress); }, kModeProperties},
      {"a palette tool", [&] { Route(kToolHalf); }, kModeInsert},
  };
  for (const Case& c : cases) {
    Use(kModeInsert, kToolQuarter);
    ASSERT_TRUE(Route(ID_EDIT_PASTE)) << c.how;
    ASSERT_EQ(EditMode(), kModePaste) << c.how;
    c.leave();
    EXPECT_EQ(EditMode(), c.modeAfter) << c.how;
    EXPECT_NE(m_harness->Palettes().ShownCursorId(), kCursorPaste) << c.how;
    EXPECT_EQ(Count(0, kTagStem), stems) << c.how;
  }
}

TEST_F(Placing, PasteReplaceClearsThePlaceTheChordsTake) {
  CopyFirstChords();
  const int stems = Count(0, kTagStem);
  Use(kModeChange, 0);
  ASSERT_TRUE(Route(ID_EDIT_PASTE_REPLACE));
  EXPECT_EQ(EditMode(), kModePasteReplace);
  EXPECT_EQ(Update(ID_EDIT_PASTE_REPLACE).m_nCheck, 1);
  // Over the first chords of the second measure: what stood there goes.
  Click({1265 + 20, kEditTrebleTop + 40});
  const int after = Count(0, kTagStem);
  EXPECT_LT(after, stems + 2) << "the chords in the pasted area were replaced";
  EXPECT_GE(after, stems) << "two chords were pasted";
  EXPECT_EQ(EditMode(), kModeChange);
}

TEST_F(Placing, WithMHeldASlurToolPicksItsAnchorAndTheNextPressItsEnd) {
  Enter(0);
  const int slurs = Count(0, kTagSlur);
  const int hairpins = Count(0, kTagDynamicLine);
  struct Case {
    const char* what;
    int tool;
    uint32_t tag;
    int before;
  };
  const Case cases[] = {{"a slur", kToolLegato, kTagSlur, slurs},
                        {"a crescendo hairpin", kToolCrescendo, kTagDynamicLine, hairpins}};
  for (const Case& c : cases) {
    Use(kModeInsert, c.tool);
    Enter(0);
    std::vector<std::pair<int, int>> old;
    for (int n = 0; Nth(c.tag, n) >= 0; ++n)
      old.push_back({PageRect(Nth(c.tag, n)).left, PageRect(Nth(c.tag, n)).right});
    Key(Qt::Key_M, QEvent::KeyPress);
    ASSERT_TRUE(m_view->MarkKeyHeld());
    const Point first = StemPoint(4), last = StemPoint(6);
    Click(first);
    EXPECT_EQ(Count(0, c.tag), c.before) << c.what << ": the first press only picks the anchor";
    EXPECT_NE(PeekSelectionKind(H()), kSelectNothing) << c.what << ": the anchor's chord is marked";
    Click(last);
    Key(Qt::Key_M, QEvent::KeyRelease);
    EXPECT_EQ(Count(0, c.tag), c.before + 1) << c.what << ": the second press puts the spanner in";
    EXPECT_EQ(PeekSelectionKind(H()), kSelectNothing) << c.what;
    // It runs from the anchor's chord to the second press.
    Rect r{};
    for (int n = 0; Nth(c.tag, n) >= 0; ++n) {
      const Rect each = PageRect(Nth(c.tag, n));
      if (std::find(old.begin(), old.end(), std::make_pair(each.left, each.right)) == old.end()) r = each;
    }
    EXPECT_LE(r.left, first.x + 30) << c.what;
    EXPECT_GE(r.right, last.x - 30) << c.what;
    ASSERT_TRUE(Doc().OnEditUndo()) << c.what;
    EXPECT_EQ(Count(0, c.tag), c.before) << c.what;
  }
}

TEST_F(Placing, AnAnchorLeftWithoutItsEndGoesWithTheKey) {
  Use(kModeInsert, kToolLegato);
  const int slurs = Count(0, kTagSlur);
  Key(Qt::Key_M, QEvent::KeyPress);
  Click(StemPoint(4));
  Key(Qt::Key_M, QEvent::KeyRelease);
  EXPECT_FALSE(Ed().HasSpannerAnchor());
  EXPECT_EQ(PeekSelectionKind(H()), kSelectNothing);
  // Without M the tool drags its band again.
  Drag({StemPoint(4).x - 10, kEditTrebleTop + 100}, {StemPoint(6).x + 10, kEditTrebleTop - 30});
  EXPECT_EQ(Count(0, kTagSlur), slurs + 1);
}

// Hovering over the active staff with a note tool shows on which side the new note's stem
// goes: the cursor's note turns over above the middle line; Caps Lock keeps the active staff.
TEST_F(Placing, TheStemSideOfTheNoteToBeEnteredFollowsThePointer) {
  Use(kModeInsert, kToolQuarter);
  m_harness->Palettes().RefreshCursor();
  const int x = 1265 + 300;
  const struct {
    int step;
    bool down;
  } cases[] = {{130, false}, {134, true}, {128, false}, {136, true}};
  for (const auto& c : cases) {
    Mouse(QEvent::MouseMove, {x, EditStepY(kEditTrebleTop, c.step)}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bool(m_harness->Palettes().Mode() & 0x02), c.down) << "step " << c.step;
    const int cursor = m_harness->Palettes().ShownCursorId();
    EXPECT_EQ(cursor, kToolQuarter + (c.down ? kCursorFlippedOffset : 0)) << "step " << c.step;
  }
  // Caps Lock on: the bass staff under the pointer does not become the active staff.
  Mouse(QEvent::MouseMove, {x, EditStepY(kEditTrebleTop, 132)}, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(GetStaffIndex(H(), kEditRow), 0);
  Key(Qt::Key_CapsLock, QEvent::KeyPress);
  Key(Qt::Key_CapsLock, QEvent::KeyRelease);
  Mouse(QEvent::MouseMove, {x, EditStepY(kEditBassTop, 132)}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(GetStaffIndex(H(), kEditRow), 0);
  Key(Qt::Key_CapsLock, QEvent::KeyPress);
  Key(Qt::Key_CapsLock, QEvent::KeyRelease);
  Mouse(QEvent::MouseMove, {x, EditStepY(kEditBassTop, 132) + 1}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(GetStaffIndex(H(), kEditRow), 1);
}

}  // namespace
}  // namespace vuvoze::test
