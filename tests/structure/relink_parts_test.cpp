// Re-link Parts: which staves of its part a system shows, the bracket groups completed after
// a change of staves, and the navigation of the structure dialogs through the score.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <vector>

#include "dialogs/relink_parts_dlg.h"
#include "document/emf_doc.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/staff_groups.h"
#include "scorestructure/relink_parts.h"
#include "scorestructure/structure_nav.h"
#include "store/barlines.h"
#include "store/program_options.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

// Each word becomes one staff, so the position of a word is the staff index that the checks
// report. Nothing limits the count here: the caller must keep the words within the size of
// m_aEntry.
StaffList Groups(std::vector<uint16_t> words) {
  StaffList l{};
  l.m_nSystemsPerPage = 1;
  for (uint16_t w : words) l.m_aEntry[l.m_nCount++].m_wGroups = w;
  return l;
}
std::vector<uint16_t> WordsOf(const StaffList& l) {
  std::vector<uint16_t> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.m_aEntry[i].m_wGroups);
  return out;
}

// Each group field has a member, a begin and an end bit: 0x010, 0x020 and 0x040 for brackets,
// 0x100, 0x200 and 0x400 for the grand-staff field. So 0x030 begins a bracket, 0x050 ends it and
// 0x070 is a bracket of one staff.
TEST(BracketMarksTest, TheCheckFindsEachFaultAndTheCorrectionMendsIt) {
  const struct {
    const char* what;
    std::vector<uint16_t> words;
    // Both results are staff indexes, or -1 for a list without a fault. A group that should have
    // been closed earlier is reported on the staff that reveals it: in {0x030, 0x010, 0} that is
    // staff 2, though the word corrected is that of staff 1.
    int found;                       // the check without correcting: the first fault
    int corrected;                   // with correcting: the last fault
    std::vector<uint16_t> mended;
  } cases[] = {
      {"a bracket over staves 2-4 of five", {0, 0x030, 0x010, 0x050, 0}, -1, -1, {0, 0x030, 0x010, 0x050, 0}},
      {"a member outside a group begins one", {0x010, 0x050}, 0, 0, {0x030, 0x050}},
      {"a begin inside an open group closes it on the staff before",
       {0x030, 0x010, 0x030, 0x050},
       2,
       2,
       {0x030, 0x050, 0x030, 0x050}},
      {"an end without its begin is a group of one", {0, 0x050}, 1, 1, {0, 0x070}},
      {"a staff outside every group closes the open one", {0x030, 0x010, 0}, 2, 2, {0x030, 0x050, 0}},
      {"a group open at the last staff keeps no end", {0x030, 0x010}, -1, -1, {0x030, 0x010}},
      {"a bracket beginning on a brace member begins the brace too", {0x130, 0x550}, 0, 0, {0x330, 0x550}},
      {"the grand-staff field by the same rules", {0x100, 0x500, 0x500}, 0, 2, {0x300, 0x500, 0x700}},
  };
  // In the last case staff 0 (0x100) lacks its begin and becomes 0x300, staff 1 (0x500) ends that
  // group, and staff 2 (0x500) ends a group that is not open, so it becomes 0x700. The check alone
  // reports fault 0, the correction returns 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StaffList checked = Groups(c.words);
    EXPECT_EQ(CheckBracketGroups(checked, false), c.found);
    EXPECT_EQ(WordsOf(checked), c.words) << "checking alone changes nothing";
    StaffList mended = Groups(c.words);
    EXPECT_EQ(CheckBracketGroups(mended, true), c.corrected);
    EXPECT_EQ(WordsOf(mended), c.mended);
  }
  StaffList empty = Groups({});
  EXPECT_EQ(CheckBracketGroups(empty, true), -1);
  EXPECT_EQ(UpdateBarlineMarks(empty, true), -1);
}

TEST(BracketMarksTest, UpdatingCompletesBracketsThenBarlineGroups) {
  // Three barline members without marks; a bracket over the first two without its begin.
  StaffList l = Groups({0x011, 0x051, 0x001});
  // In the bracket bits staff 0 gains its begin (0x020), and 0x051 already holds the end. In the
  // barline bits 0x001, 0x002 and 0x004 staff 0 gains the begin, making 0x033, and staff 2 the
  // end, making 0x005. So a barline group open at the last staff is closed, unlike a bracket, and
  // that does not alter the result 0.
  EXPECT_EQ(UpdateBracketMarks(l), 0) << "the barline group had no begin";
  EXPECT_EQ(WordsOf(l), (std::vector<uint16_t>{0x033, 0x051, 0x005}));
  StaffList whole = l;
  EXPECT_EQ(UpdateBracketMarks(whole), -1) << "a complete list passes unchanged";
  EXPECT_EQ(WordsOf(whole), WordsOf(l));
}

// A blank score of one part whose four systems each show three of its five staves (0, 1, 2),
// every system with its own list. Part staves 3 and 4 are copies the part has beyond them.
class RelinkPartsTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // looked for here before the document is used.
    if (HasFatalFailure()) return;
    h = doc.GetEditorHeader();
    ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0));
    PartStaves& staves = GetStoreCursor(h, kEditRow)->m_pPart->m_Staves;
    ASSERT_EQ(staves.m_List.Count(), 3);
    for (int i = 3; i < 5; ++i) {
      ASSERT_GE(staves.AppendStaff(&h->m_Instruments, i, 0), 0);
      // Part staves 3 and 4 get the numbers 13 and 14, by which a test can tell which part staff
      // an entry of a system was taken from.
      staves.m_List.m_aEntry[i].m_aInstrument[0] = uint8_t(10 + i);  // voice templates to follow
    }
    // A bracket over part staves 0-2.
    staves.m_List.m_aEntry[0].m_wGroups = 0x030;
    staves.m_List.m_aEntry[1].m_wGroups = 0x010;
    staves.m_List.m_aEntry[2].m_wGroups = 0x050;
    // The models and dialogs work on the system that the edit row stands on, so every test of this
    // fixture starts out on system 0.
    ASSERT_TRUE(GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 3;
    d.m_nSystems = 4;
    BuildCustomLayout(d);
    return true;
  }
  // The part staves system s of page 0 shows.
  std::vector<int> Shows(int s) {
    // The header is asked for again at each call, because an applied relinking or an undo may
    // leave the document with another header than the h taken in SetUp.
    ScoreHeader* live = doc.GetEditorHeader();
    std::vector<int> out;
    // A system that cannot be entered gives an empty list, which matches none of the expected
    // ones. Walking with kWalkRow leaves kEditRow, which the dialogs work from, where the test put
    // it.
    if (!EnterNthSystem(live, kWalkRow, s)) return out;
    const StaffList* list = GetStaffList(live, kWalkRow);
    for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->m_aEntry[i].m_nPartStaff);
    LeaveToHeader(live, kWalkRow);
    return out;
  }
  const StaffList* SystemList(int s) {
    ScoreHeader* live = doc.GetEditorHeader();
    if (!EnterNthSystem(live, kWalkRow, s)) return nullptr;
    return GetStaffList(live, kWalkRow);
  }
  // Relinks system s as shows says, through row 0 standing on it.
  void RelinkSystem(int s, std::vector<int> shows) {
    ScoreHeader* live = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(live, kEditRow, s) && GoToStaff(live, kEditRow, 0));
    CRelinkParts model(doc);
    ASSERT_TRUE(model.Load());
    // Everything is unlinked first, so that shows alone decides the result. The number of linked
    // staves may be wrong in between, as it is compared with the system's at Apply; shows itself
    // must name three staves.
    for (int i = 0; i < model.m_nPartStaves; ++i) model.SetLinked(i, false);
    for (int i : shows) model.SetLinked(i, true);
    unsigned difference = 0;
    ASSERT_EQ(model.Apply(kRelinkSystem, &difference), 0);
  }
  ScoreHeader* h = nullptr;
  ScriptedUi ui;
  ScopedUserInterface installUi{ui};
};

TEST_F(RelinkPartsTest, AnotherNumberOfStavesIsRefusedWithTheDifference) {
  const struct {
    const char* what;
    std::vector<std::pair<int, bool>> checks;
    int refusal;
    unsigned difference;
  } cases[] = {
      {"one unchecked", {{1, false}}, kRelinkCheckMore, 1},
      {"one more checked", {{3, true}}, kRelinkCheckFewer, 1},
      {"two more checked", {{3, true}, {4, true}}, kRelinkCheckFewer, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRelinkParts model(doc);
    ASSERT_TRUE(model.Load());
    EXPECT_EQ(model.m_nPartStaves, 5);
    EXPECT_EQ(model.m_nSystemStaves, 3);
    for (auto [i, on] : c.checks) model.SetLinked(i, on);
    EXPECT_TRUE(model.m_bChangesPending);
    unsigned difference = 0;
    // The result tells the direction and difference the amount, without a sign: with staves 3 and
    // 4 added, five are linked for three places, so kRelinkCheckFewer comes with 2.
    EXPECT_EQ(model.Apply(kRelinkSystem, &difference), c.refusal);
    EXPECT_EQ(difference, c.difference);
    EXPECT_EQ(Shows(0), (std::vector<int>{0, 1, 2})) << "nothing changed";
    EXPECT_FALSE(doc.CanEditUndo());
  }
}

TEST_F(RelinkPartsTest, TheSystemShowsTheCheckedStavesInPartOrderWithTheirVoiceTemplates) {
  CRelinkParts model(doc);
  ASSERT_TRUE(model.Load());
  EXPECT_EQ(model.GetItemText(0).find('\t') != std::string::npos, true);
  model.SetLinked(1, false);
  model.SetLinked(3, true);
  unsigned difference = 0;
  ASSERT_EQ(model.Apply(kRelinkSystem, &difference), 0);
  EXPECT_FALSE(model.m_bChangesPending);
  EXPECT_EQ(Shows(0), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(Shows(1), (std::vector<int>{0, 1, 2})) << "scope System: the others stay";
  const StaffList* list = SystemList(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_aEntry[2].m_aInstrument[0], 13) << "part staff 3's voice templates";
  // The bracket over part staves 0-2 folds into the system's staves 0-1.
  EXPECT_EQ(list->m_aEntry[0].m_wGroups & kGroupBits, 0x030);
  // Part staff 1, the middle of the bracket (0x010), is no longer shown. The begin on part staff 0
  // and the end on part staff 2 now stand on neighbouring staves, and part staff 3 lies outside
  // the bracket.
  EXPECT_EQ(list->m_aEntry[1].m_wGroups & kGroupBits, 0x050);
  EXPECT_EQ(list->m_aEntry[2].m_wGroups & kGroupBits, 0);
  EXPECT_TRUE(doc.IsModified());
  // One structure edit: undo takes it back whole.
  ASSERT_TRUE(doc.CanEditUndo());
  doc.OnEditUndo();
  EXPECT_EQ(Shows(0), (std::vector<int>{0, 1, 2}));
}

TEST_F(RelinkPartsTest, SystemPlusRelinksTheLaterSystemsThatShowedTheSameStaves) {
  RelinkSystem(2, {0, 1, 3});
  RelinkSystem(0, {0, 1, 2});  // back to system 0 (nothing to change there)
  CRelinkParts model(doc);
  ASSERT_TRUE(model.Load());
  model.SetLinked(1, false);
  model.SetLinked(4, true);
  unsigned difference = 0;
  // Systems 1 and 3 showed {0, 1, 2}, as system 0 did before the change, so they follow it. System
  // 2 differs but does not end the search: system 3 behind it is still relinked.
  ASSERT_EQ(model.Apply(kRelinkSystemPlus, &difference), 0);
  EXPECT_EQ(Shows(0), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(Shows(1), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(Shows(2), (std::vector<int>{0, 1, 3})) << "a system showing other staves stays";
  EXPECT_EQ(Shows(3), (std::vector<int>{0, 2, 4}));
}

TEST_F(RelinkPartsTest, TheDialogRefusesAWrongCountAndAppliesOnOk) {
  CRelinkPartsDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  auto* list = dlg.Item<QTreeWidget>(kRelinkList);
  ASSERT_EQ(list->topLevelItemCount(), 5);
  EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(list->topLevelItem(3)->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(dlg.Item<QCheckBox>(kRelinkMergeWith)->isChecked());
  dlg.OnCheck(1, false);
  EXPECT_FALSE(dlg.Apply());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "You cannot change number of parts in system.\nPlease check 1 part(s).");
  // This change goes through the list item and not through OnCheck, so the dialog has to learn of
  // it from the widget. Staves 0, 2 and 4 are then checked, and the count fits again.
  list->topLevelItem(4)->setCheckState(0, Qt::Checked);  // as a click does
  EXPECT_TRUE(dlg.m_bChangesPending);
  EXPECT_TRUE(dlg.Apply());
  EXPECT_EQ(Shows(0), (std::vector<int>{0, 2, 4}));
  dlg.EndDialog(IDC_CANCEL);
}

// With "Merge with" ticked the system buttons merge instead of moving: refused while the two
// systems hold different numbers of barlines, done once they hold the same.
TEST_F(RelinkPartsTest, MergeWithJoinsTheSystemTheButtonPointsTo) {
  CRelinkPartsDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  dlg.Item<QCheckBox>(kRelinkMergeWith)->setChecked(true);
  // A barline through system s, in the middle of its staves.
  auto split = [&](int s) {
    ScoreHeader* live = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(live, kEditRow, s) && GoToStaff(live, kEditRow, 0));
    const Rect16 r = live->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    ASSERT_GE(InsertBarline(live, {r.left + r.Width() / 2, (r.top + r.bottom) / 2}, kBarlineSingle), 0);
    // The button works from the system the edit row stands on. Left on system 1 by split(1), it
    // would point to system 2.
    ASSERT_TRUE(EnterNthSystem(live, kEditRow, 0));
  };
  split(1);
  dlg.Item<QPushButton>(kNavNextSystem)->click();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text.substr(0, 40), "Numbers of barlines in systems aren't eq");
  EXPECT_EQ(Shows(1), (std::vector<int>{0, 1, 2})) << "nothing merged";
  EXPECT_EQ(GetSystemNumber(doc.GetEditorHeader()), 0) << "nor moved";
  split(0);
  dlg.Item<QPushButton>(kNavNextSystem)->click();
  // The recorded messages are not cleared between the clicks, so the one counted here is the
  // refusal from before.
  EXPECT_EQ(ui.Messages().size(), 1u) << "no second message";
  // The free part staves 3 and 4 show the next system's first two staves; its third needs a
  // new part staff.
  EXPECT_EQ(Shows(0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Shows(1), (std::vector<int>{0, 1, 2})) << "the third system moved up";
  EXPECT_EQ(dlg.Item<QTreeWidget>(kRelinkList)->topLevelItemCount(), 6) << "the list shows the new part staff";
  dlg.EndDialog(IDC_CANCEL);
}

// ---- stepping through the score ----------------------------------------------------------

TEST_F(RelinkPartsTest, TheNavigationButtonsStepThroughTheSystems) {
  CScoreContext& context = *doc.m_pEditor;
  const struct {
    int system;
    unsigned enabled;
  } cases[] = {
      {0, NavBit(kNavNextSystem)},
      {1, NavBit(kNavPrevSystem) | NavBit(kNavNextSystem)},
      {3, NavBit(kNavPrevSystem)},
  };
  for (const auto& c : cases) {
    // Starting on staff 1 lets the check after the move tell that the row went to staff 0. The
    // last case leaves the row on system 3, where the moves below begin.
    ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
                GoToSystem(h, kEditRow, c.system) && GoToStaff(h, kEditRow, 1));
    EXPECT_EQ(NavButtonsEnabled(&context), c.enabled) << "system " << c.system;
  }
  EXPECT_EQ(NavButtonsEnabled(nullptr), 0u);
  EXPECT_FALSE(NavMove(context, kNavNextSystem)) << "after the last system";
  EXPECT_TRUE(NavMove(context, kNavPrevSystem));
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 2);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0) << "on the first staff";
  EXPECT_FALSE(NavMove(context, kNavPrevPart));
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 2) << "a refused move leaves the row";
}

TEST_F(RelinkPartsTest, PendingChangesAreAppliedDiscardedOrKeptAsTheUserSays) {
  ShowBitsOptions options;
  // The options are a local object, so the previous ones must be put back before the test returns.
  // The loop holds EXPECT checks, which go on after a failure; an ASSERT there would return early
  // and leave a dangling pointer installed.
  IProgramOptions* previous = SetProgramOptions(&options);
  const struct {
    const char* what;
    uint32_t bits;
    int answer;  // 0: no question
    bool checked;
    // leave is the returned value, whether the move may go on. pending is the flag afterwards:
    // Discard clears it, while applying leaves it to the apply function, which does not touch it
    // here.
    bool leave, applied, pending;
    // Yes sets kPendingApplyBit, No clears it and Cancel leaves it alone. Ticking the box of the
    // question clears kPendingQuestionShowBit; from then on the apply bit decides: if set, the
    // changes are applied, if not, the move goes on with them still pending.
    uint32_t bitsAfter;
    bool refused = false;  // the dialog's apply did not happen (refused, or stopped by its own question)
  } cases[] = {
      {"Apply", kPendingQuestionShowBit, kIdYes, false, true, true, true, kPendingQuestionShowBit | kPendingApplyBit},
      {"Discard", kPendingQuestionShowBit | kPendingApplyBit, kIdNo, false, true, false, false, kPendingQuestionShowBit},
      {"Cancel keeps the position and the changes", kPendingQuestionShowBit, kIdCancel, false, false, false, true,
       kPendingQuestionShowBit},
      {"Cancel, not to be asked again: stays, and the next move is not asked",
       kPendingQuestionShowBit | kPendingApplyBit, kIdCancel, true, false, false, true, kPendingApplyBit},
      {"Apply, not to be asked again", kPendingQuestionShowBit, kIdYes, true, true, true, true, kPendingApplyBit},
      {"not asked: the remembered apply", kPendingApplyBit, 0, false, true, true, true, kPendingApplyBit},
      {"not asked, nothing remembered: kept pending", 0, 0, false, true, false, true, 0},
      {"Apply that did not happen: stays with the changes", kPendingQuestionShowBit, kIdYes, false, false, true, true,
       kPendingQuestionShowBit | kPendingApplyBit, true},
      {"the remembered apply that did not happen: stays", kPendingApplyBit, 0, false, false, true, true,
       kPendingApplyBit, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    options.bits = c.bits;
    if (c.answer) ui.Answer(c.answer, c.checked);
    bool pending = true, applied = false;
    EXPECT_EQ(ConfirmPendingChanges(pending,
                                    [&] {
                                      applied = true;
                                      // False says that the changes were not applied:
                                      // ConfirmPendingChanges then returns false as well, and the
                                      // changes stay pending.
                                      return !c.refused;
                                    }),
              c.leave);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(pending, c.pending);
    EXPECT_EQ(options.bits, c.bitsAfter);
    EXPECT_EQ(ui.Messages().size(), c.answer ? 1u : 0u);
  }
  SetProgramOptions(previous);
}

}  // namespace
}  // namespace vuvoze::test
