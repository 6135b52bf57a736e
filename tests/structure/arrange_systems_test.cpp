// Edit > Arrange Systems: one spacing after every system, or as many systems on each page as
// asked, the pages that result, the error when a page cannot hold them, one undo step; and
// the dialog's two choices.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <vector>

#include "common/test_env.h"
#include "dialogs/arrange_systems_dlg.h"
#include "dialogs/unify_score_dlg.h"
#include "document/emf_doc.h"
#include "platform/core/files.h"
#include "platform/core/ui_recorder.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// One part of two staves, 100 high and 150 apart, on six systems of a Letter page.
class ArrangeSystemsTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_strTitle.clear();
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 2;
    d.m_nSystems = 6;
    d.m_nStaffSpacing = staffSpacing;
    d.m_nSystemSpacing = 200;
    d.m_nLineSpacing = lineSpacing;
    BuildCustomLayout(d);
    return true;
  }
  bool RunArrangeSystems(ArrangeSystemsData& data) override {
    offered = data;
    data = answer;
    return true;
  }
  std::vector<int> SystemsPerPage() {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<int> counts;
    LeaveToHeader(h, kWalkRow);
    GoToPart(h, kWalkRow, 0);
    for (int p = 0; p < GetPageCount(h, kWalkRow); ++p) {
      LeavePage(h, kWalkRow);
      GoToPage(h, kWalkRow, p);
      counts.push_back(GetSystemCount(h, kWalkRow));
    }
    LeaveToHeader(h, kWalkRow);
    return counts;
  }
  // The gap after the last staff of each system's list.
  std::vector<int> LastSpacings() {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<int> out;
    for (int s = 0; EnterNthSystem(h, kWalkRow, s); ++s) {
      const StaffList* l = GetStaffList(h, kWalkRow);
      out.push_back(l->m_aEntry[l->Count() - 1].m_nSpacing);
    }
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  int PartLastSpacing() {
    const StaffList& l = doc.GetScoreEditor()->GetPartStaves(kEditRow)->m_List;
    return l.m_aEntry[l.Count() - 1].m_nSpacing;
  }
  // What a system takes of its page: its staves, the spacing between them, and a little more.
  int SystemHeight() {
    ScoreHeader* h = doc.GetEditorHeader();
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, 0));
    const int height = GetStaffList(h, kWalkRow)->GetTotalHeight(&h->m_StaveTemplates, true) + 2 + 2;
    LeaveToHeader(h, kWalkRow);
    return height;
  }
  int FreeHeight() {
    const PageFormat* f = doc.GetScoreEditor()->GetPageFormat(kEditRow);
    return f->m_nHeight - f->m_nMarginTop - f->m_nMarginBottom;
  }
  ArrangeSystemsData offered, answer;
  int staffSpacing = 150, lineSpacing = 100;
  ScriptedUi ui;
  ScopedUserInterface installUi{ui};
};

TEST_F(ArrangeSystemsTest, AFixedSpacingFollowsEverySystem) {
  ASSERT_EQ(SystemsPerPage(), (std::vector<int>{6}));
  const std::string before = Saved();
  answer = {kArrangeFixedSpacing, 250, 6};
  ASSERT_TRUE(doc.OnArrangeSystems());
  EXPECT_EQ(offered.m_nSystemsPerPage, 6) << "the dialog starts with the systems of the page";
  EXPECT_EQ(LastSpacings(), std::vector<int>(6, 250));
  EXPECT_EQ(PartLastSpacing(), 250);
  // Each system starts 250 below the last staff of the one before (100 high).
  ScoreHeader* h = doc.GetEditorHeader();
  Rect first, second;
  ASSERT_TRUE(EnterNthSystem(h, kWalkRow, 0) && GoToStaff(h, kWalkRow, 1));
  doc.GetScoreEditor()->GetStaffRect(kWalkRow, &first);
  ASSERT_TRUE(EnterNthSystem(h, kWalkRow, 1) && GoToStaff(h, kWalkRow, 0));
  doc.GetScoreEditor()->GetStaffRect(kWalkRow, &second);
  LeaveToHeader(h, kWalkRow);
  EXPECT_EQ(second.top - first.top, lineSpacing + 250) << "the staff, then the gap";
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(Saved(), before) << "one undo step";
}

TEST_F(ArrangeSystemsTest, AFixedNumberOfSystemsFillsEachPage) {
  const int free = FreeHeight(), system = SystemHeight();
  const struct {
    int perPage;
    std::vector<int> pages;
    int spacing;  // the gap after each system
  } cases[] = {
      {1, {1, 1, 1, 1, 1, 1}, free - system},
      {2, {2, 2, 2}, (free - 2 * system) / 2 - 1},
      {3, {3, 3}, (free - 3 * system) / 3 - 1},
      {4, {4, 2}, (free - 4 * system) / 4 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perPage);
    answer = {kArrangeSystemsPerPage, 250, c.perPage};
    ASSERT_TRUE(doc.OnArrangeSystems());
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(SystemsPerPage(), c.pages);
    const std::vector<int> spacings = LastSpacings();
    // The last group, shorter than a page, shares the room of a whole page the same way.
    for (size_t i = 0; i < spacings.size(); ++i) {
      if (i < spacings.size() / size_t(c.perPage) * size_t(c.perPage)) {
        EXPECT_EQ(spacings[i], c.spacing) << i;
      }
    }
    EXPECT_EQ(PartLastSpacing(), spacings.back());
    ASSERT_TRUE(doc.OnEditUndo());
  }
}

// Staves 300 high and 300 apart: three systems fill a page.
class ArrangeTallSystemsTest : public ArrangeSystemsTest {
 protected:
  void SetUp() override {
    staffSpacing = lineSpacing = 300;
    ArrangeSystemsTest::SetUp();
  }
};

TEST_F(ArrangeTallSystemsTest, APageThatCannotHoldTheSystemsIsReported) {
  const int fit = FreeHeight() / SystemHeight();
  ASSERT_LT(fit + 1, 6);
  answer = {kArrangeSystemsPerPage, 250, fit + 1};
  EXPECT_FALSE(doc.OnArrangeSystems());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Arrange Error");
  EXPECT_EQ(ui.Messages()[0].text,
            "Too many systems per page. Reduce the number of systems or reduce staffline spacing in System Manager.");
  EXPECT_EQ(ui.WaitCursorDepth(), 0);
}

TEST(ArrangeSystemsDlgTest, EachChoiceEnablesItsFieldAndOkChecksBoth) {
  ScriptedUi ui;
  ScopedUserInterface install(ui);
  ArrangeSystemsData data{kArrangeFixedSpacing, 180, 24};  // a page of 24 systems
  CArrangeSystemsDlg dlg(data, nullptr);
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.item(kArrangeSpacingEdit)->isEnabled());
  EXPECT_FALSE(dlg.item(kArrangeSystemsPerPageEdit)->isEnabled());
  dlg.Choose(kArrangeSystemsPerPage);
  EXPECT_FALSE(dlg.item(kArrangeSpacingEdit)->isEnabled());
  EXPECT_TRUE(dlg.item(kArrangeSystemsPerPageEdit)->isEnabled());
  dlg.Choose(kArrangeFixedSpacing);
  dlg.Item<QPushButton>(IDC_OK)->click();
  ASSERT_EQ(ui.Messages().size(), 1u) << "24 systems a page is refused even while that field is off";
  EXPECT_EQ(dlg.result(), 0);
  dlg.SetDlgItemText(kArrangeSystemsPerPageEdit, "4");
  dlg.Choose(kArrangeSystemsPerPage);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), kArrangeSystemsPerPage);
  EXPECT_EQ(data.m_nChoice, kArrangeSystemsPerPage);
  EXPECT_EQ(data.m_nSystemsPerPage, 4);
  EXPECT_EQ(data.m_nSpacing, 180);
}

// Unify Score: the basis of each kind of signature can be chosen only while that kind is to
// be unified; OK reads the five choices.
TEST(UnifyScoreDlgTest, EachBasisFollowsItsBoxAndOkReadsTheChoices) {
  UnifyScoreData data;  // key and time ticked, clefs not
  CUnifyScoreDlg dlg(data, nullptr);
  ASSERT_TRUE(dlg.Create());
  auto enabled = [&] {
    std::vector<bool> out;
    for (int id : {kUnifyKeyFirstSystem, kUnifyKeyTopStaff, kUnifyClefFirstMeasure, kUnifyClefEveryMeasure})
      out.push_back(dlg.item(id)->isEnabled());
    return out;
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false}));
  dlg.Item<QCheckBox>(kUnifyClefs)->click();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
  dlg.Item<QCheckBox>(kUnifyKeyAndTime)->click();
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true}));
  dlg.Item<QRadioButton>(kUnifyClefEveryMeasure)->click();
  dlg.Item<QCheckBox>(kUnifyEmptyRests)->click();
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_FALSE(data.m_bKeyAndTime);
  EXPECT_TRUE(data.m_bClefs);
  EXPECT_FALSE(data.m_bClefsFromFirstMeasure);
  EXPECT_TRUE(data.m_bEmptyRests);
}

}  // namespace
}  // namespace vuvoze::test
