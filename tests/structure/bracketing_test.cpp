// Bracketing Options: the staves made one brace, grand-staff or barline group or taken out of
// it, the barline groups completed or derived from the brackets, faults refused on OK, and
// Edit > Bracketing carrying the groups into every system as one undo step.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "dialogs/bracketing_dlg.h"
#include "document/emf_doc.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/staff_groups.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

PartStaves Staves(int n) {
  PartStaves p{};
  for (int i = 0; i < n; ++i) {
    StaffListEntry& e = p.m_List.m_aEntry[p.m_List.m_nCount++];
    e.m_nPartStaff = uint8_t(i);
    e.m_nIndex = uint8_t(i);
  }
  p.m_List.m_nSystemsPerPage = 1;
  return p;
}
std::vector<int> Field(const StaffList& l, StaffGroupKind kind) {
  std::vector<int> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back((l.m_aEntry[i].m_wGroups >> (4 * int(kind))) & 7);
  return out;
}

struct Step {
  enum { kSet, kClear, kClearAllBarlines, kClearSelected, kBreak } what;
  std::vector<int> rows;
  StaffGroupKind kind = kBraceGroup;
};

TEST(BracketingDlgTest, EachButtonSetsOrClearsItsGrouping) {
  const struct {
    const char* name;
    int staves;
    std::vector<Step> steps;
    std::vector<int> brace, grand, barline;
  } cases[] = {
      {"a brace on one staff", 3, {{Step::kSet, {1}, kBraceGroup}}, {0, 7, 0}, {0, 0, 0}, {0, 0, 0}},
      {"a brace over staves 2-4 of five",
       5,
       {{Step::kSet, {1, 2, 3}, kBraceGroup}},
       {0, 3, 1, 5, 0},
       {0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0}},
      {"a grand staff over the first two",
       4,
       {{Step::kSet, {0, 1}, kGrandStaffGroup}},
       {0, 0, 0, 0},
       {3, 5, 0, 0},
       {0, 0, 0, 0}},
      // The staves outside the group set form groups of their own, one per run.
      {"barlines over staves 2-3 of five",
       5,
       {{Step::kSet, {1, 2}, kBarlineGroup}},
       {0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0},
       {7, 3, 5, 3, 5}},
      {"a brace cleared on its middle staff, the rest mended",
       5,
       {{Step::kSet, {0, 1, 2}, kBraceGroup}, {Step::kClear, {1}, kBraceGroup}},
       {7, 0, 7, 0, 0},
       {0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0}},
      {"every barline group cleared",
       4,
       {{Step::kSet, {0, 1}, kBarlineGroup}, {Step::kClearAllBarlines, {}}},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"the selected staves leave all three",
       3,
       {{Step::kSet, {0, 1, 2}, kBraceGroup}, {Step::kSet, {0, 1, 2}, kGrandStaffGroup}, {Step::kClearSelected, {2}}},
       {3, 5, 0},
       {3, 5, 0},
       {0, 0, 0}},
      // The groups the editor's golden image "brackets.png" draws.
      {"a bracket over four, a brace over each pair, barlines broken",
       4,
       {{Step::kSet, {0, 1, 2, 3}, kBraceGroup},
        {Step::kSet, {0, 1}, kGrandStaffGroup},
        {Step::kSet, {2, 3}, kGrandStaffGroup},
        {Step::kBreak, {}}},
       {3, 1, 1, 5},
       {3, 5, 3, 5},
       {3, 5, 3, 5}},
      // A grand staff of two, then two staves without groups: one barline group each.
      {"barlines broken by the brackets",
       4,
       {{Step::kSet, {0, 1}, kGrandStaffGroup}, {Step::kBreak, {}}},
       {0, 0, 0, 0},
       {3, 5, 0, 0},
       {3, 5, 3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBracketingDlg dlg(Staves(c.staves), nullptr);
    ASSERT_TRUE(dlg.Create());
    for (const Step& s : c.steps) {
      dlg.Select(s.rows);
      switch (s.what) {
        case Step::kSet: dlg.OnSetGroup(s.kind); break;
        case Step::kClear: dlg.OnClearGroup(s.kind); break;
        case Step::kClearAllBarlines: dlg.OnClearAllBarlines(); break;
        case Step::kClearSelected: dlg.OnClearSelected(); break;
        case Step::kBreak: dlg.SetBreakByBrackets(true); break;
      }
    }
    EXPECT_EQ(Field(dlg.m_Staves.m_List, kBraceGroup), c.brace);
    EXPECT_EQ(Field(dlg.m_Staves.m_List, kGrandStaffGroup), c.grand);
    EXPECT_EQ(Field(dlg.m_Staves.m_List, kBarlineGroup), c.barline);
    dlg.EndDialog(IDC_CANCEL);
  }
}

TEST(BracketingDlgTest, ButtonsFollowTheSelectionAndTheBreakBox) {
  CBracketingDlg dlg(Staves(3), nullptr);
  ASSERT_TRUE(dlg.Create());
  EXPECT_FALSE(dlg.item(kBraceSet)->isEnabled()) << "nothing selected";
  EXPECT_TRUE(dlg.item(kBarlineClearAll)->isEnabled());
  dlg.Select({0, 1});
  EXPECT_TRUE(dlg.item(kBraceSet)->isEnabled());
  EXPECT_TRUE(dlg.item(kBarlineSet)->isEnabled());
  dlg.SetBreakByBrackets(true);
  EXPECT_FALSE(dlg.item(kBarlineSet)->isEnabled()) << "the brackets decide the barlines";
  EXPECT_FALSE(dlg.item(kBarlineClearAll)->isEnabled());
  dlg.EndDialog(IDC_CANCEL);
}

// OK with a group that does not hold together names the staff; Retry keeps the dialog open
// with that staff selected, Cancel closes it.
TEST(BracketingDlgTest, OkRefusesGroupsThatDoNotHoldTogether) {
  PartStaves p = Staves(3);
  p.m_List.m_aEntry[0].m_wGroups = 0x030;  // a brace that begins
  p.m_List.m_aEntry[1].m_wGroups = 0x030;  // and begins again inside itself
  const InstrumentTable instruments{};
  p.SetStaffNames(1, "Viola", "Vla.", &instruments);
  for (int answer : {kIdRetry, kIdCancel}) {
    SCOPED_TRACE(answer);
    ScriptedUi ui;
    ScopedUserInterface install(ui);
    CBracketingDlg dlg(p, &instruments);
    ASSERT_TRUE(dlg.Create());
    dlg.SetCorrection(false);
    p.m_List.m_aEntry[1].m_wGroups = 0x030;
    dlg.m_Staves = p;
    ui.Answer(answer);
    dlg.Item<QPushButton>(IDC_OK)->click();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "Error at part 2 (\"Viola\")");
    EXPECT_EQ(dlg.Selected(), std::vector<int>{1});
    EXPECT_EQ(dlg.result(), answer == kIdRetry ? 0 : int(IDC_CANCEL));
    if (answer == kIdRetry) dlg.EndDialog(IDC_CANCEL);
  }
  // Mended, the same groups pass.
  CBracketingDlg dlg(p, &instruments);
  ASSERT_TRUE(dlg.Create());
  dlg.SetCorrection(true);
  ScriptedUi ui;
  ScopedUserInterface install(ui);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(dlg.result(), int(IDC_OK));
}

// Copied lists that lost staves: a brace or grand-staff group left with one staff of a longer
// group goes, whatever kind it is; whole groups, groups of one and the barline groups stay.
TEST(DropCutBracketGroups, OnlyGroupsCutDownToOneStaffGo) {
  const struct {
    const char* name;
    std::vector<int> before, after;  // one grouping's field of each staff
  } cases[] = {
      {"a whole group", {3, 1, 5}, {3, 1, 5}},
      {"a group of one set on purpose", {7, 0}, {7, 0}},
      {"the first staff alone", {3}, {0}},
      {"the last staff alone", {0, 5}, {0, 0}},
      {"a middle staff alone", {0, 1, 0}, {0, 0, 0}},
      {"a group cut after its first staff", {3, 5, 3}, {3, 5, 0}},
      {"a group cut before its last staff", {5, 3, 5}, {0, 3, 5}},
      {"a begin before another group", {3, 3, 5}, {0, 3, 5}},
      {"a first and last staff kept", {3, 5, 7}, {3, 5, 7}},
  };
  for (StaffGroupKind kind : {kBraceGroup, kGrandStaffGroup}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == kBraceGroup ? " (brace)" : " (grand staff)"));
      PartStaves p = Staves(int(c.before.size()));
      for (size_t i = 0; i < c.before.size(); ++i)
        p.m_List.m_aEntry[i].m_wGroups = uint16_t(c.before[i] << (4 * int(kind)) | 0x3);  // a barline begin
      DropCutBracketGroups(p.m_List);
      EXPECT_EQ(Field(p.m_List, kind), c.after);
      EXPECT_EQ(Field(p.m_List, kBarlineGroup), std::vector<int>(c.before.size(), 3)) << "barline groups stay";
    }
  }
}

// Edit > Bracketing on a score of four staves and two systems: the groups chosen reach every
// system, Break Barlines is switched on, and one Undo takes the groups back.
class BracketingCommandTest : public NewScoreDocTest {
 protected:
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 4;
    d.m_nSystems = 2;
    BuildCustomLayout(d);
    return true;
  }
  bool RunBracketing(BracketingData& data) override {
    ++runs;
    shown.clear();
    for (int i = 0; i < data.m_Staves.m_List.Count(); ++i) shown.push_back(data.m_Staves.m_List.m_aEntry[i].m_wGroups);
    if (!answer) return false;
    ClearStaffGroup(data.m_Staves.m_List, {0, 1, 2, 3}, kBraceGroup);
    ClearStaffGroup(data.m_Staves.m_List, {0, 1, 2, 3}, kGrandStaffGroup);
    SetStaffGroup(data.m_Staves.m_List, {0, 1}, kBraceGroup);
    SetStaffGroup(data.m_Staves.m_List, {2, 3}, kGrandStaffGroup);
    DeriveBarlineGroups(data.m_Staves.m_List);
    data.m_bBreakByBrackets = true;
    return true;
  }
  std::vector<uint16_t> SystemWords(int s) {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<uint16_t> out;
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, s));
    const StaffList* list = GetStaffList(h, kWalkRow);
    for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->m_aEntry[i].m_wGroups & kGroupBits);
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  bool answer = true;
  int runs = 0;
  std::vector<uint16_t> shown;  // the group words the dialog was given
};

TEST_F(BracketingCommandTest, TheGroupsReachEverySystemAsOneUndoStep) {
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_TRUE(EnterNthSystem(h, kEditRow, 1) && GoToStaff(h, kEditRow, 0));
  const std::vector<uint16_t> before = SystemWords(0);
  answer = false;
  EXPECT_FALSE(doc.OnBracketing());
  EXPECT_EQ(SystemWords(0), before) << "Cancel changes nothing";
  answer = true;
  ASSERT_TRUE(doc.OnBracketing());
  EXPECT_EQ(runs, 2);
  // Brace over 1-2, grand staff over 3-4, a barline group for each.
  const std::vector<uint16_t> grouped{0x033, 0x055, 0x303, 0x505};
  EXPECT_EQ(SystemWords(0), grouped);
  EXPECT_EQ(SystemWords(1), grouped);
  EXPECT_NE(RecU16(ScoreDocSettings(doc.GetEditorHeader()), kVezDrawOptions) & 0x0100, 0) << "Break Barlines on";
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(SystemWords(0), before);
  EXPECT_FALSE(doc.CanEditUndo());
}

// With Shift and Ctrl held the dialog looks at the system's own list, which may differ from the
// part's, and whatever is done there is not kept.
TEST_F(BracketingCommandTest, TheSystemsOwnGroupsAreShownAndNothingIsKept) {
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_TRUE(EnterNthSystem(h, kEditRow, 1));
  StaffList* own = GetOwnStaffList(h, kEditRow);
  ASSERT_TRUE(own && own->m_nSystemsPerPage) << "the system has a list of its own";
  const std::vector<uint16_t> system{0x030, 0x010, 0x010, 0x050};
  for (int i = 0; i < 4; ++i) own->m_aEntry[i].m_wGroups = system[size_t(i)];
  ASSERT_TRUE(GoToStaff(h, kEditRow, 0));
  const std::string before = Saved();
  doc.ShowSystemBracketing();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(shown, system);
  EXPECT_EQ(Saved(), before);
  EXPECT_FALSE(doc.CanEditUndo());
}

}  // namespace
}  // namespace vuvoze::test
