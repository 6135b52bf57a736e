// The undo bracket: an edit of each scope between BeginUndo and EndUndo is undone and redone
// byte for byte; cancelled, abandoned and refused steps; a pending editor operation.

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <vector>

#include "editor/score_editor.h"
#include "scorecontext/score_context.h"
#include "store/score_dump.h"
#include "store/undo_internal.h"
#include "store/undo_test.h"

namespace vuvoze::test {
namespace {

// A score with its history begun and an editor on it.
class UndoBracket : public UndoTest {
 protected:
  // The editor is built on store and h, so the base Start has to run first. Each test calls this
  // itself with the shape it needs, before it touches editor.
  void Start(const ScoreShape& shape) {
    UndoTest::Start(shape);
    editor = std::make_unique<CScoreEditor>(store, h);
  }
  void TearDown() override {
    // The editor was built on store and h, so it goes before the base class takes its fixture
    // down.
    editor.reset();
    UndoTest::TearDown();
  }
  // Row 0 to the staff, then an edit of the scope there, bracketed.
  void BracketedEdit(int scope, const StaffKey& at, const std::vector<StaffKey>& edited, int count = 2) {
    // A failed ASSERT leaves only this helper, and the calling test carries on. BeginUndo is given
    // a scope but no place, which is why the row is moved to the staff beforehand.
    ASSERT_TRUE(EnterStaff(h, kEditRow, at[0], at[1], at[2], at[3]));
    editor->BeginUndo(scope);
    ASSERT_EQ(editor->m_nUndoScope, scope);
    // The edited staves need not include the one the row stands on; a wider scope has to cover
    // them all.
    for (const StaffKey& e : edited) EditStaff(e, count);
    editor->EndUndo(true);
    EXPECT_EQ(editor->m_nUndoScope, 0);
  }
  // The step gets the address of h and may set it to another header, so a dump meant to show the
  // result has to read h after the call.
  int Undo() { return UndoStep(store, &h); }
  int Redo() { return RedoStep(store, &h); }

  std::unique_ptr<CScoreEditor> editor;
};

struct BracketCase {
  // Also used as the suffix of the test's name, where gtest accepts only unique names without
  // spaces or punctuation.
  const char* name;
  int scope;
  // Where the row stands when the step opens, as part, page, system and staff; edited lists the
  // staves then changed.
  StaffKey at;
  std::vector<StaffKey> edited;
  // Handed to EditStaff as the count for each edited staff, so WholeScore passes 60 for both of
  // its staves.
  int records;
};

// Tests are named by the case, not by its bytes.
void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

class BracketScopes : public UndoBracket, public ::testing::WithParamInterface<BracketCase> {};

TEST_P(BracketScopes, AnEditUndoneAndRedoneLeavesTheScoreExactlyAsItWas) {
  const BracketCase& c = GetParam();
  Start({.pages = 2, .systems = 2, .staves = 3});
  // Gives the history a step below the one under test, so that the end of the test can show that
  // undoing the later step left this one intact.
  BracketedEdit(kScopeStaff, {0, 0, 0, 0}, {{0, 0, 0, 0}}, 1);  // an earlier edit
  const ScoreDump before = DumpScore(h);
  BracketedEdit(c.scope, c.at, c.edited, c.records);
  const ScoreDump after = DumpScore(h);
  // Without a visible change the comparisons below would hold even if undo and redo did nothing.
  ASSERT_NE(DumpDifference(before, after), "");
  // The second round shows that a redone step can be undone again with the same result.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Undo(), c.scope) << round;
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << round;
    ASSERT_EQ(Redo(), c.scope) << round;
    EXPECT_EQ(DumpDifference(after, DumpScore(h)), "") << round;
  }
  ASSERT_EQ(Undo(), c.scope);
  ASSERT_EQ(Undo(), kScopeStaff) << "the earlier edit is next";
  EXPECT_EQ(CanUndo(store), 0);
}

// With two systems to a page, the SystemPair case starts in the last system of page 0 and its
// second edit is in the first system of page 1, so the pair crosses a page boundary. The System
// case edits staves 0 and 2 while the row stands on staff 1.
INSTANTIATE_TEST_SUITE_P(
    EachScope, BracketScopes,
    ::testing::Values(BracketCase{"WholeScore", kScopeScore, {0, 0, 0, 0}, {{0, 1, 1, 2}, {0, 0, 0, 1}}, 60},
                      BracketCase{"System", kScopeSystem, {0, 0, 1, 1}, {{0, 0, 1, 0}, {0, 0, 1, 2}}, 3},
                      BracketCase{"SystemPair", kScopeSystemPair, {0, 0, 1, 2}, {{0, 0, 1, 2}, {0, 1, 0, 2}}, 2},
                      BracketCase{"Staff", kScopeStaff, {0, 1, 0, 1}, {{0, 1, 0, 1}}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoBracket, StepsThatOpenNothingCloseNothing) {
  Start({.staves = 2});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const int newest = store->m_nUndoNewest;
  editor->EndUndo(true);
  EXPECT_EQ(store->m_nUndoNewest, newest) << "no BeginUndo before";
  editor->BeginUndo(64);
  EXPECT_EQ(editor->m_nUndoScope, 0);
  editor->EndUndo(true);
  EXPECT_EQ(store->m_nUndoNewest, newest) << "scope 64 opens nothing";
  // With undo off, BeginUndo is refused even for a valid scope, and the EndUndo that follows must
  // find nothing to close.
  SetUndoEnabled(store, 0);
  editor->BeginUndo(kScopeStaff);
  EXPECT_EQ(editor->m_nUndoScope, 0) << "a step whose beginning was refused is not open";
  editor->EndUndo(true);
  EXPECT_EQ(store->m_nUndoNewest, newest);
  EXPECT_EQ(store->m_bUndoRecording, 0) << "recording is only set around one snapshot";
}

TEST_F(UndoBracket, ACancelledStepLeavesUndoTakingBackTheStepBefore) {
  Start({.staves = 2});
  const ScoreDump start = DumpScore(h);
  BracketedEdit(kScopeStaff, {0, 0, 0, 1}, {{0, 0, 0, 1}});
  const ScoreDump edited = DumpScore(h);
  // Three steps are cancelled in a row, and the single Undo below must still reach the staff edit
  // made before them.
  for (int scope : {kScopeStaff, kScopeSystem, kScopeScore}) {
    editor->BeginUndo(scope);
    editor->EndUndo(false);
    EXPECT_EQ(CanRedo(store), 0);
  }
  EXPECT_EQ(files.files.size(), 2u) << "the cancelled whole-score file is deleted";
  EXPECT_EQ(DumpDifference(edited, DumpScore(h)), "");
  EXPECT_EQ(Undo(), kScopeStaff);
  EXPECT_EQ(DumpDifference(start, DumpScore(h)), "");
}

TEST_F(UndoBracket, ASecondBeginAbandonsTheFirstStep) {
  Start({.systems = 2, .staves = 2});
  const ScoreDump start = DumpScore(h);
  BracketedEdit(kScopeStaff, {0, 0, 0, 0}, {{0, 0, 0, 0}});
  const ScoreDump first = DumpScore(h);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
  editor->BeginUndo(kScopeSystem);  // abandoned: its before group stays
  editor->BeginUndo(kScopeSystem);
  EditStaff({0, 0, 1, 1});
  editor->EndUndo(true);
  const ScoreDump second = DumpScore(h);
  // Two steps back and two forward cover the whole history: the abandoned step never costs a call
  // of its own. The call that passes it answers kUndoCursorSet instead of a scope, in either
  // direction.
  EXPECT_EQ(Undo(), kScopeSystem);
  EXPECT_EQ(DumpDifference(first, DumpScore(h)), "");
  EXPECT_EQ(Undo(), kUndoCursorSet) << "the abandoned step and the edit before it";
  EXPECT_EQ(DumpDifference(start, DumpScore(h)), "");
  EXPECT_EQ(Redo(), kScopeStaff);
  EXPECT_EQ(DumpDifference(first, DumpScore(h)), "");
  EXPECT_EQ(Redo(), kUndoCursorSet) << "passing the abandoned step redoes the one after it";
  EXPECT_EQ(DumpDifference(second, DumpScore(h)), "");
  EXPECT_EQ(CanRedo(store), 0);
}

TEST_F(UndoBracket, ASystemPairAtTheEndOfTheScoreSavesItsSystemTwice) {
  Start({.systems = 2, .staves = 1});
  const ScoreDump before = DumpScore(h);
  BracketedEdit(kScopeSystemPair, {0, 0, 1, 0}, {{0, 0, 1, 0}});
  const ScoreDump after = DumpScore(h);
  // The last system has no successor to pair with. Each system here has one staff, so the two
  // newest kept copies are one per half of the pair, and both must name system 1.
  const int newest = store->m_aSnapshot.m_Ring.m_nNewest;
  EXPECT_EQ(detail::KeptCopyRow(store, newest).m_nSystem, 1);
  EXPECT_EQ(detail::KeptCopyRow(store, newest - 1).m_nSystem, 1);
  EXPECT_EQ(Undo(), kScopeSystemPair);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  EXPECT_EQ(Redo(), kScopeSystemPair);
  EXPECT_EQ(DumpDifference(after, DumpScore(h)), "");
}

TEST_F(UndoBracket, APendingEditorOperationMakesTheBracketDoNothing) {
  Start({.staves = 1});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const int newest = store->m_nUndoNewest;
  // Any value but the -1 set below would not do as idle: here 3 stands for an operation in
  // progress, and BeginUndo then neither opens a scope nor moves the newest entry.
  editor->m_nShapeItem = 3;
  editor->BeginUndo(kScopeStaff);
  EXPECT_EQ(editor->m_nUndoScope, 0);
  EXPECT_EQ(store->m_nUndoNewest, newest);
  editor->m_nShapeItem = -1;
  editor->BeginUndo(kScopeStaff);
  ASSERT_EQ(editor->m_nUndoScope, kScopeStaff);
  // The operation now starts inside an open step. EndUndo leaves the scope as it is, so it has to
  // be called again once the entries are gone.
  editor->m_dragMove.m_aEntries.resize(2);
  editor->EndUndo(true);
  EXPECT_EQ(editor->m_nUndoScope, kScopeStaff) << "still open while the drag-move holds records";
  editor->m_dragMove.m_aEntries.clear();
  editor->EndUndo(true);
  EXPECT_EQ(editor->m_nUndoScope, 0);
  CScoreContext plain(store, h);
  EXPECT_FALSE(plain.IsOperationPending());
}

TEST_F(UndoBracket, AWholeScoreStepWhoseEndCannotBeWrittenIsTakenBack) {
  Start({.staves = 1});
  const int newest = store->m_nUndoNewest;
  editor->BeginUndo(kScopeScore);
  ASSERT_EQ(editor->m_nUndoScope, kScopeScore);
  EditStaff({0, 0, 0, 0});
  // Set only after BeginUndo, so the step's first file is written and the failure falls on the
  // closing one. The newest entry must then return to where it stood before the step.
  files.failWrites = true;
  editor->EndUndo(true);
  EXPECT_EQ(store->m_nUndoNewest, newest) << "no half pair is kept";
  EXPECT_EQ(files.files.size(), 2u);
  files.failWrites = true;
  editor->BeginUndo(kScopeScore);
  EXPECT_EQ(editor->m_nUndoScope, 0) << "without its first file the step is not opened";
}

}  // namespace
}  // namespace vuvoze::test
