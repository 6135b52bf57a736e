// The tie, slur and tuplet tools used with the mouse in the score view: what each writes in
// Insert, Change and Delete by Group, what the sequence plays afterwards (a tie joins two notes
// into one, a triplet plays its notes at two thirds of their value), each one undo step that
// Undo and Redo take back and bring again byte for byte.

#include <cstdlib>

#include "editor/curve_layout.h"
#include "editor/score_editor.h"
#include "store/symbol_kinds.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolLegato = 16436, kToolDuplet = 16498, kToolCustomGroup = 16503;
constexpr int kQuarterTicks = 96, kEighthTicks = 48;

// The notes of that length (a tick either way: a share of a value that does not divide evenly
// is rounded).
int CountLength(const std::vector<SmfNote>& notes, int64_t length) {
  return int(std::count_if(notes.begin(), notes.end(), [&](const SmfNote& n) { return std::abs(n.length - length) <= 1; }));
}

// The notes a track plays, in time order.
std::vector<SmfNote> TrackNotes(const std::vector<SmfNote>& notes, int track) {
  std::vector<SmfNote> out;
  for (const SmfNote& n : notes)
    if (n.track == track) out.push_back(n);
  return out;
}

TEST_F(ToolEditing, TieToolsJoinEqualPitchesIntoOneSoundingNoteAndDeleteByGroupSplitsThemAgain) {
  constexpr int kBassTrack = 2;
  struct Case {
    const char* what;
    uint32_t mode;
    int tool;
    int stem;        // the bass chord clicked (its quarter stands on step 131)
    int tiedFirst;   // -1: no tie wanted; else the bass stem a tie is first made at (Delete cases)
    int ties;        // "tieb" records the action gains on the bass staff
  };
  // The bass holds four quarters of one pitch.
  const std::vector<Case> cases = {
      {"Tie from the bass's first quarter", kModeInsert, kToolTie, 0, -1, 1},
      {"Multiple Tie on the bass's third chord", kModeInsert, kToolMultipleTie, 2, -1, 1},
      {"Tie in Change mode acts as Insert", kModeChange, kToolTie, 1, -1, 1},
      {"Tie on the last quarter: no later note of its pitch", kModeInsert, kToolTie, 3, -1, 0},
      {"Delete by Group where a tie arrives", kModeDeleteGroup, kToolTie, 1, 0, -1},
      {"Delete by Group where a tie starts", kModeDeleteGroup, kToolTie, 0, 0, -1},
      {"Delete by Group of Multiple Tie", kModeDeleteGroup, kToolMultipleTie, 2, 2, -1},
      {"Delete by Group on a note without a tie", kModeDeleteGroup, kToolTie, 3, 0, 0},
  };
  const std::vector<SmfNote> untied = TrackNotes(Played(), kBassTrack);
  ASSERT_EQ(untied.size(), 4u);
  for (const Case& c : cases) {
    if (c.tiedFirst >= 0) {
      Use(kModeInsert, kToolTie);
      const Point first = Head(1, c.tiedFirst, 131);
      Enter(1);
      Click(first);
      ASSERT_EQ(Count(1, kTagTie), 1) << c.what;
    }
    const std::string before = Bytes();
    const std::vector<SmfNote> playedBefore = TrackNotes(Played(), kBassTrack);
    Use(c.mode, c.tool);
    const Point head = Head(1, c.stem, 131);
    Enter(1);
    const int tiesBefore = Count(1, kTagTie);
    Click(head);
    EXPECT_EQ(Count(1, kTagTie), tiesBefore + c.ties) << c.what;
    const std::vector<SmfNote> played = TrackNotes(Played(), kBassTrack);
    if (c.ties == 0) {
      EXPECT_TRUE(Bytes() == before) << c.what;
      EXPECT_EQ(played.size(), playedBefore.size()) << c.what;
    } else if (c.ties > 0) {
      // The two quarters sound as one note from the first one's start to the second one's end.
      ASSERT_EQ(played.size(), untied.size() - 1) << c.what;
      const SmfNote& a = untied[c.stem];
      const SmfNote& b = untied[c.stem + 1];
      EXPECT_EQ(played[c.stem].onset, a.onset) << c.what;
      EXPECT_EQ(played[c.stem].onset + played[c.stem].length, b.onset + b.length) << c.what;
      EXPECT_EQ(played[c.stem].key, a.key) << c.what;
    } else {
      // Untied, the quarters sound apart again.
      ASSERT_EQ(played.size(), untied.size()) << c.what;
      for (size_t k = 0; k < untied.size(); ++k) {
        EXPECT_EQ(played[k].onset, untied[k].onset) << c.what;
        EXPECT_EQ(played[k].length, untied[k].length) << c.what;
      }
    }
    if (c.ties != 0) ExpectOneUndoStep(before, Bytes(), c.what);
    EXPECT_EQ(TrackNotes(Played(), kBassTrack).size(), playedBefore.size()) << c.what << ": undone";
    // Back to the fixture for the next case.
    if (c.tiedFirst >= 0) {
      ASSERT_TRUE(Doc().OnEditUndo()) << c.what;
      Enter(0);
    }
  }
}

TEST_F(ToolEditing, ATiedNoteInHiddenSymbolsModeGetsAHiddenTie) {
  Use(kModeInsert, kToolTie);
  m_harness->Palettes().SetMode(kModeHiddenSymbols, kModeHiddenSymbols);
  const Point head = Head(1, 0, 131);
  Enter(1);
  Click(head);
  Enter(1);
  const int tie = Nth(kTagTie);
  ASSERT_GE(tie, 0);
  EXPECT_TRUE(At(tie)->m_bFlags & kRecordHidden);
}

TEST_F(ToolEditing, TheSlurToolBendsToTheSideTheBandWasDraggedFromAndChangesAndDeletesSlurs) {
  const int b = kEditBassTop, t = kEditTrebleTop;
  struct Case {
    const char* what;
    uint32_t mode;
    int staff;
    Point from, to;
    int slurs;  // slurs gained on the staff
    int below;  // the new slur bends below (1), above (0); -1 not looked at
  };
  const std::vector<Case> cases = {
      {"dragged downwards over the bass's first two chords", kModeInsert, 1, {380, b - 40}, {790, b + 110}, 1, 0},
      {"dragged upwards over them", kModeInsert, 1, {380, b + 110}, {790, b - 40}, 1, 1},
      {"a band over no chord", kModeInsert, 1, {1400, b + 200}, {1450, b + 210}, 0, -1},
      {"Change over the treble's slur, dragged upwards", kModeChange, 0, {1790, t + 100}, {1530, t - 60}, 0, 1},
      {"Delete by Group on the treble's slur", kModeDeleteGroup, 0, {0, 0}, {0, 0}, -1, -1},
  };
  for (const Case& c : cases) {
    const std::string before = Bytes();
    const int slursBefore = Count(c.staff, kTagSlur);
    Use(c.mode, kToolLegato);
    Enter(c.staff);
    if (c.mode == kModeDeleteGroup) {
      const Rect slur = PageRect(Nth(kTagSlur));
      Click({(slur.left + slur.right) / 2, slur.top + 1});
    } else {
      Drag(c.from, c.to);
    }
    EXPECT_EQ(Count(c.staff, kTagSlur), slursBefore + c.slurs) << c.what;
    if (c.slurs == 0 && c.mode == kModeInsert) {
      EXPECT_TRUE(Bytes() == before) << c.what;
      EXPECT_FALSE(Doc().CanEditUndo()) << c.what;
      continue;
    }
    if (c.below >= 0) {
      const int last = Count(c.staff, kTagSlur) - 1;
      Enter(c.staff);
      const int slur = Nth(kTagSlur, last);
      ASSERT_GE(slur, 0) << c.what;
      EXPECT_EQ(IsTieOrSlurRecord(Ed(), kEditRow, slur), c.below) << c.what;
    }
    const std::string after = Bytes();
    EXPECT_FALSE(after == before) << c.what;
    ExpectOneUndoStep(before, after, c.what);
  }
}

TEST_F(ToolEditing, TupletToolsGroupTheStemsOfTheBandAndTheSequencePlaysTheirShare) {
  const int t = kEditTrebleTop;
  struct Case {
    const char* what;
    int tool;
    bool upwards;
    int divisions, value;
    int64_t eighthLength;  // the length the two beamed eighths play
  };
  m_harness->Palettes().SetCustomGroup(5, 4);
  const std::vector<Case> cases = {
      {"a triplet dragged downwards", kToolTriplet, false, 3, 2, kEighthTicks * 2 / 3},
      {"a triplet dragged upwards", kToolTriplet, true, 3, 2, kEighthTicks * 2 / 3},
      {"a duplet", kToolDuplet, false, 2, 3, kEighthTicks * 3 / 2},
      {"the custom group of the palette's dialog", kToolCustomGroup, false, 5, 4, kEighthTicks * 4 / 5},
  };
  for (const Case& c : cases) {
    const std::string before = Bytes();
    ASSERT_EQ(CountLength(Played(), kEighthTicks), 2) << c.what;
    Use(kModeInsert, c.tool);
    const Point top{530, t - 40}, bottom{665, t + 100};
    if (c.upwards)
      Drag(bottom, top);
    else
      Drag(top, bottom);
    const int head = Nth(kTagTuplet);
    ASSERT_GE(head, 0) << c.what;
    EXPECT_EQ(RecU8(At(head), 24), c.divisions) << c.what;
    EXPECT_EQ(RecU8(At(head), 25), c.value) << c.what;
    EXPECT_EQ((RecU8(At(head), 29) & 0x80) != 0, c.upwards) << c.what;
    const int cont = Nth(kTagTupletCont);
    ASSERT_GE(cont, 0) << c.what;
    EXPECT_EQ(RecU16(At(cont), 8), RecU16(At(head), 16)) << c.what;
    EXPECT_EQ(RecU8(At(cont), 12), c.divisions) << c.what;
    const std::vector<SmfNote> played = Played();
    EXPECT_EQ(CountLength(played, kEighthTicks), 0) << c.what;
    EXPECT_EQ(CountLength(played, c.eighthLength), 2) << c.what;
    ExpectOneUndoStep(before, Bytes(), c.what);
  }
  // Delete by Group inside the bracket dissolves the tuplet; its notes play eighths again.
  Use(kModeInsert, kToolTriplet);
  Drag({530, t - 40}, {665, t + 100});
  ASSERT_GE(Nth(kTagTuplet), 0);
  const std::string grouped = Bytes();
  Use(kModeDeleteGroup, kToolTriplet);
  const Rect bracket = PageRect(Nth(kTagTuplet));
  Click({(bracket.left + bracket.right) / 2, (bracket.top + bracket.bottom) / 2});
  EXPECT_EQ(Nth(kTagTuplet), -1);
  EXPECT_EQ(Nth(kTagTupletCont), -1);
  EXPECT_EQ(CountLength(Played(), kEighthTicks), 2);
  ExpectOneUndoStep(grouped, Bytes(), "the tuplet dissolved");
}

// Edit Shape moves a tuplet's bracket up or down and it stays there while its continuation is
// found after it by its group id; a bracket whose continuation is lost is laid out again from
// its stems, near where it was caught.
TEST_F(ToolEditing, ATupletBracketStaysWhereDraggedOnlyWhileItsGroupHoldsTogether) {
  const int t = kEditTrebleTop;
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "its continuation lost" : "its group whole");
    Use(kModeInsert, kToolTriplet);
    Drag({530, t - 40}, {665, t + 100});
    ASSERT_GE(Nth(kTagTuplet), 0);
    const Rect caught = PageRect(Nth(kTagTuplet));
    Use(kModeEditShape, kToolTriplet);
    const Point grip{(caught.left + caught.right) / 2, (caught.top + caught.bottom) / 2};
    const Point to{grip.x, grip.y - 30};
    Mouse(QEvent::MouseMove, grip, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {grip.x, grip.y - 15}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    if (lost) {
      ASSERT_TRUE(Enter(0));
      const int cont = Nth(kTagTupletCont);
      ASSERT_GE(cont, 0);
      SetRecU16(At(cont), 8, uint16_t(RecU16(At(cont), 8) + 1));
    }
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ViewHarness::Pump();
    ASSERT_TRUE(Enter(0));
    ASSERT_GE(Nth(kTagTuplet), 0);
    const Rect placed = PageRect(Nth(kTagTuplet));
    if (lost) {
      EXPECT_NEAR(placed.top, caught.top, 4) << "back where it was caught";
    } else {
      EXPECT_LT(placed.top, caught.top - 15) << "moved up with the mouse";
    }
    while (Nth(kTagTuplet) >= 0 && Doc().CanEditUndo()) {
      ASSERT_TRUE(Doc().OnEditUndo());
      ASSERT_TRUE(Enter(0));
    }
    ASSERT_EQ(Nth(kTagTuplet), -1);
  }
}

TEST_F(ToolEditing, ATupletEntersWithoutAViewAsPageRecognitionEntersIt) {
  // No palettes: Insert mode, the table's numbers.
  CScoreEditor& ed = Ed();
  ed.SetPalettes(nullptr);
  Rect range{530, kEditTrebleTop - 40, 665, kEditTrebleTop + 100};
  EXPECT_EQ(ed.ApplyTupletTool(kToolTriplet, &range, nullptr), kToolChangedStaff);
  const int head = Nth(kTagTuplet);
  ASSERT_GE(head, 0);
  EXPECT_EQ(RecU8(At(head), 24), 3);
  EXPECT_EQ(RecU8(At(head), 25), 2);
  EXPECT_EQ(CountLength(Played(), kEighthTicks * 2 / 3), 2);
  // A rectangle over no stem: nothing, and no step.
  const bool couldUndo = Doc().CanEditUndo();
  Rect empty{1400, kEditTrebleTop + 300, 1420, kEditTrebleTop + 310};
  const std::string before = Bytes();
  EXPECT_EQ(ed.ApplyTupletTool(kToolTriplet, &empty, nullptr), kToolNothing);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_EQ(Doc().CanEditUndo(), couldUndo);
}

}  // namespace
}  // namespace vuvoze::test
