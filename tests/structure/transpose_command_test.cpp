// Edit > Transpose on a score document: the sheet opened on what the score shows, the
// transposition run as one undo step that Undo takes back byte for byte, and the sheet's
// options kept in their settings block between runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "platform/core/resources.h"
#include "store/record_tags.h"
#include "store/staff_builder.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"
#include "structure/transpose_options.h"

namespace vuvoze::test {
namespace {

class TransposeCommandTest : public NewScoreDocTest {
 protected:
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_strTitle.clear();
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 1;
    d.m_nSystems = 1;
    d.m_nLineSpacing = 40;
    BuildCustomLayout(d);
    return true;
  }
  bool RunTranspose(TransposeSheetData& d) override {
    given = d;
    ++runs;
    if (!answer) return false;
    d.m_Options = options;
    d.m_nKey = key;
    return true;
  }

  ScoreHeader* H() { return doc.GetEditorHeader(); }
  bool EnterStaff0() {
    ScoreHeader* h = H();
    return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
           GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0);
  }
  // A quarter at x on staff position `position` of row 0's staff.
  bool Note(int x, int position) {
    const Rect16 staff = H()->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const int y = staff.top + (136 - position) * staff.Height() / 8;
    return EnterStaff0() &&
           InsertChord(*doc.m_pEditor, {staff.left + x, y}, 4, 0, 0x08, true, 0, kAnyVoice, false) >= 0;
  }
  std::vector<uint8_t> StaffBytes() {
    EXPECT_TRUE(EnterStaff0());
    const StaffBlock* sb = H()->m_aRow[kEditRow].m_pStaff;
    return std::vector<uint8_t>(sb->RecordArea(), sb->RecordArea() + sb->m_nUsed);
  }
  // Positions of the staff's notes and the keys of its key signatures.
  std::vector<int> Positions() {
    std::vector<int> out;
    EXPECT_TRUE(EnterStaff0());
    for (int at = SeekRecord(H(), kEditRow, 0); at >= 0; at = StepRecord(H(), kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(H(), kEditRow);
      if (r->m_dwTag == kTagNote) out.push_back(RecU8(r, 9));
    }
    return out;
  }
  std::vector<int> Keys() {
    std::vector<int> out;
    EXPECT_TRUE(EnterStaff0());
    for (int at = SeekRecord(H(), kEditRow, 0); at >= 0; at = StepRecord(H(), kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(H(), kEditRow);
      if (r->m_dwTag == kTagKeySig) out.push_back(RecU8(r, 20) == 1 ? -RecU8(r, 21) : RecU8(r, 21));
    }
    return out;
  }

  TransposeSheetData given;
  TransposeOptions options;
  int key = 2;
  bool answer = true;
  int runs = 0;
};

TEST_F(TransposeCommandTest, AKeyChangeIsOneUndoStepThatUndoTakesBackByteForByte) {
  // C E G in C major, moved up to D major.
  ASSERT_TRUE(Note(300, 126) && Note(500, 128) && Note(700, 130));
  ASSERT_TRUE(EnterStaff0());
  const std::vector<uint8_t> before = StaffBytes();
  ASSERT_EQ(Positions(), (std::vector<int>{126, 128, 130}));
  ASSERT_TRUE(Keys().empty());

  options.m_nChangeType = kChangeKey;
  options.m_nDirection = kDirectionUp;
  ASSERT_TRUE(EnterStaff0());
  ASSERT_TRUE(doc.OnEditTranspose());
  EXPECT_EQ(given.m_nKey, 0) << "the sheet opens on the key in force";
  EXPECT_EQ(given.m_nClef, kClefTreble);
  EXPECT_EQ(given.m_nCurrentPartStaff, 0);
  EXPECT_EQ(given.m_nFirstSelected, 0) << "nothing selected";
  EXPECT_FALSE(given.m_bChordsSelected);

  EXPECT_EQ(Positions(), (std::vector<int>{127, 129, 131})) << "D F# A";
  EXPECT_EQ(Keys(), std::vector<int>{2}) << "the new key after the staff's clef";
  EXPECT_TRUE(doc.IsModified());

  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(StaffBytes(), before);
}

// The tie check runs before the transposition: a tie end without its begin on the staff goes,
// and stays gone when the transposition is undone; a whole tie stays.
TEST_F(TransposeCommandTest, ATieEndWithoutItsBeginGoesBeforeTheRun) {
  ASSERT_TRUE(Note(300, 126) && Note(500, 126));
  ASSERT_TRUE(EnterStaff0());
  StaffBuilder b(H(), kEditRow);
  const struct {
    int kind, id;
  } ties[] = {{SK_TIE_END, 9}, {SK_TIE, 3}, {SK_TIE_END, 3}};
  int x = 600;
  for (const auto& t : ties) {
    const int at = b.Append(t.kind, x += 20, 10);
    ASSERT_GE(at, 0);
    SetRecU16(b.At(at), 16, uint16_t(t.id));
  }
  auto tieIds = [&] {
    std::string out;
    EXPECT_TRUE(EnterStaff0());
    for (int at = SeekRecord(H(), kEditRow, 0); at >= 0; at = StepRecord(H(), kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(H(), kEditRow);
      if (r->m_dwTag == kTagTie) out += "b" + std::to_string(RecU16(r, 16)) + " ";
      if (r->m_dwTag == kTagTieEnd) out += "e" + std::to_string(RecU16(r, 16)) + " ";
    }
    return out;
  };
  ASSERT_EQ(tieIds(), "e9 b3 e3 ");
  options.m_nChangeType = kChangeKey;
  options.m_nDirection = kDirectionUp;
  ASSERT_TRUE(EnterStaff0());
  ASSERT_TRUE(doc.OnEditTranspose());
  EXPECT_EQ(tieIds(), "b3 e3 ");
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(tieIds(), "b3 e3 ");
}

// What a transposition ends with: a run that moves nothing leaves no undo step and an
// unmodified score; a run that moves notes is one step that Undo takes back exactly; the
// progress display names the transposition and counts the part's staves.
TEST_F(TransposeCommandTest, AUnisonLeavesNoStepAndAThirdIsOneStep) {
  ASSERT_TRUE(Note(300, 126) && Note(500, 128) && Note(700, 130));
  doc.SetModifiedFlag(false);
  const std::vector<uint8_t> before = StaffBytes();
  const std::string savedBefore = Saved();
  const int steps = CanUndo(doc.GetScoreStore());
  struct Case {
    const char* what;
    int halfSteps;
    std::vector<int> positions;
    bool step;
  };
  const Case cases[] = {
      {"a unison", 0, {126, 128, 130}, false},
      {"a major third up: E G# B", 4, {128, 130, 132}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.m_nChangeType = kChangePitch;
    options.m_nHalfSteps = c.halfSteps;
    ui.Clear();
    ASSERT_TRUE(EnterStaff0());
    ASSERT_TRUE(doc.OnEditTranspose());
    EXPECT_EQ(Positions(), c.positions);
    const std::vector<std::string>& events = ui.ProgressEvents();
    const auto opened = std::find(events.begin(), events.end(), "open:Transposition, please wait...");
    ASSERT_NE(opened, events.end());
    EXPECT_NE(std::find(opened, events.end(), "bar:0,1,0"), events.end()) << "one step for the part's one staff";
    EXPECT_EQ(doc.IsModified(), c.step);
    EXPECT_EQ(CanUndo(doc.GetScoreStore()), c.step ? steps + 1 : steps);
    if (!c.step) {
      EXPECT_EQ(StaffBytes(), before);
      EXPECT_EQ(Saved(), savedBefore);
      continue;
    }
    ASSERT_TRUE(doc.OnEditUndo());
    EXPECT_EQ(StaffBytes(), before);
    EXPECT_EQ(Saved(), savedBefore);
    EXPECT_EQ(CanUndo(doc.GetScoreStore()), steps);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// A key signature that the store cannot change (here one whose rectangle has shrunk to
// nothing, so that no point finds it) makes the transposition fail: the score is given back
// as it was, the failure is reported, and there is nothing to redo.
TEST_F(TransposeCommandTest, AFailedTranspositionIsTakenBackAndReported) {
  ASSERT_TRUE(Note(300, 126) && Note(500, 128));
  ASSERT_TRUE(EnterStaff0());
  const Rect16 staff = H()->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  ASSERT_GE(InsertKeySignature(*doc.m_pEditor, {staff.left + 150, staff.top + 20}, 16, 1), 0);  // G major
  ASSERT_TRUE(EnterStaff0());
  for (int at = SeekRecord(H(), kEditRow, 0); at >= 0; at = StepRecord(H(), kEditRow)) {
    SymbolRecord* r = GetCurrentRecord(H(), kEditRow);
    if (r->m_dwTag == kTagKeySig) r->m_rcBounds.right = r->m_rcBounds.left;
  }
  ASSERT_EQ(Keys(), std::vector<int>{1});
  doc.SetModifiedFlag(false);
  const std::vector<uint8_t> before = StaffBytes();
  const int steps = CanUndo(doc.GetScoreStore());

  options.m_nChangeType = kChangeKey;
  options.m_nDirection = kDirectionUp;
  key = 3;  // A major
  ASSERT_TRUE(EnterStaff0());
  ASSERT_TRUE(doc.OnEditTranspose());
  EXPECT_EQ(StaffBytes(), before);
  EXPECT_EQ(CanUndo(doc.GetScoreStore()), steps);
  EXPECT_FALSE(doc.CanEditRedo()) << "a failed transposition cannot be redone";
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(Shown(), std::vector<std::string>{LoadString(24744)});
  EXPECT_EQ(LoadString(24744), "Transposition failed. Try to unify signatures first and then try again.");
  EXPECT_EQ(doc.GetScoreEditor()->m_pHeader, doc.GetEditorHeader());
}

TEST_F(TransposeCommandTest, ACancelledSheetChangesNothing) {
  ASSERT_TRUE(Note(300, 126));
  const std::vector<uint8_t> before = StaffBytes();
  answer = false;
  EXPECT_FALSE(doc.OnEditTranspose());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(StaffBytes(), before);
}

TEST(TransposeOptionsBlock, DefaultsLoadAndStore) {
  // Never stored: only bit 15 of the flag word; the sheet opens on the defaults.
  uint8_t block[kTransposeSettingsBytes] = {0x00, 0x80};
  TransposeOptions o;
  o.m_nChangeType = kChangePitch;
  o.Load(block);
  EXPECT_EQ(o.m_nChangeType, kChangeKey);
  EXPECT_EQ(o.m_nDirection, kDirectionClosest);
  EXPECT_EQ(o.m_nHalfSteps, 0);
  EXPECT_EQ(o.m_nOctaves, 0);
  EXPECT_TRUE(o.m_bTransposeSymbols);
  EXPECT_FALSE(o.m_bAdjustStems);
  EXPECT_EQ(o.m_nStrategy, kStrategyLinkToKey);

  FillDefaultTransposeSettings(block);
  EXPECT_EQ(block[1] & 0x80, 0) << "filled blocks count as stored";
  EXPECT_EQ(block[0], 0x04) << "only Transpose Symbols";
  EXPECT_EQ(block[2], 1);
  EXPECT_EQ(block[3], 2);

  // A pitch change by -3 half steps, down: signed bytes.
  o.m_nChangeType = kChangePitch;
  o.m_nHalfSteps = -3;
  o.m_nDirection = kDirectionDown;
  o.m_bAdjustStems = 1;
  o.m_bAskNewChord = 1;
  o.Store(block);
  EXPECT_EQ(block[2], 0x02);
  EXPECT_EQ(block[3], 0xFF);
  EXPECT_EQ(block[4], 0xFD);
  EXPECT_EQ(block[0], 0x0E);
  EXPECT_EQ(block[1], 0x00);
  TransposeOptions back;
  back.Load(block);
  EXPECT_EQ(back.m_nChangeType, kChangePitch);
  EXPECT_EQ(back.m_nHalfSteps, -3);
  EXPECT_EQ(back.m_nDirection, kDirectionDown);
  EXPECT_TRUE(back.m_bAdjustStems && back.m_bAskNewChord && back.m_bTransposeSymbols);
  EXPECT_FALSE(back.m_bEnharmonic);

  // A filled block is left alone.
  FillDefaultTransposeSettings(block);
  EXPECT_EQ(block[4], 0xFD);
}

}  // namespace
}  // namespace vuvoze::test
