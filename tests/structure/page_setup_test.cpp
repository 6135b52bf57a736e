// Page Setup: the dialog's rules for paper, orientation, typed and stepped lengths and dragged
// margins; the score document applying the chosen format at each scope, and the indent of the
// first system, as one undo step.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <vector>

#include "common/test_env.h"
#include "dialogs/page_setup_dlg.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"
#include "structure/page_setup.h"

namespace vuvoze::test {
namespace {

constexpr int kEditWidth = 1152, kEditHeight = 1153, kEditLeft = 1154, kEditRight = 1155, kEditTop = 1156,
              kEditBottom = 1157;
constexpr int kSpinLeft = 1170, kSpinWidth = 1168;
constexpr int kListPaper = 1137, kListScope = 1136, kListIndent = 1139;
constexpr int kButtonForward = 3, kButtonBack = 4;

// Letter, portrait, 300 dots per inch, margins left and right 150, top 210, bottom 150.
PageFormat Letter() {
  PageFormat f{};
  f.m_nDefined = 1;
  f.m_nSetup1 = kPaperLetter;
  f.m_nSetup2 = kPortrait;
  f.m_nResolution = 300;
  f.m_nWidth = 2550;
  f.m_nHeight = 3300;
  f.m_nMarginTop = 210;
  f.m_nMarginBottom = 150;
  f.m_nMarginLeft = 150;
  f.m_nMarginRight = 150;
  return f;
}

TEST(PageSetupRulesTest, ThePaperIsRecognisedBySizeAndATurnedPageIsCustom) {
  struct Case {
    int width, height, resolution, type;
  };
  const Case cases[] = {
      {2550, 3300, 300, kPaperLetter}, {2485, 3514, 300, kPaperA4},     {2550, 4200, 300, kPaperLegal},
      {3300, 2550, 300, kPaperCustom}, {2551, 3300, 300, kPaperCustom}, {1275, 1650, 150, kPaperLetter},
  };
  for (const Case& c : cases) {
    PageFormat f = Letter();
    f.m_nWidth = int16_t(c.width);
    f.m_nHeight = int16_t(c.height);
    f.m_nResolution = int16_t(c.resolution);
    EXPECT_EQ(DetectPaperType(f), c.type) << c.width << " x " << c.height << " at " << c.resolution;
  }
}

TEST(PageSetupRulesTest, MarginLinesAreHitWithinAnEighthOfThePageAndCornersMoveBoth) {
  const PageFormat f = Letter();  // tolerance 318
  struct Case {
    int x, y, hit;
  };
  const Case cases[] = {
      {150, 1500, kHitLeft},    {2400, 1500, kHitRight},        {1275, 210, kHitTop},
      {1275, 3150, kHitBottom}, {150, 210, kHitLeft | kHitTop}, {2400 + 317, 3150 + 317, kHitRight | kHitBottom},
      {2400 + 318, 1500, 0},  // just outside the tolerance
      {1275, 1500, 0},        // the middle of the page
  };
  for (const Case& c : cases) EXPECT_EQ(HitMarginLines(f, c.x, c.y), c.hit) << c.x << ", " << c.y;
  PageFormat dragged = f;
  DragMarginLines(dragged, kHitRight | kHitBottom, 2000, 3000);
  EXPECT_EQ(dragged.m_nMarginRight, 550);
  EXPECT_EQ(dragged.m_nMarginBottom, 300);
  EXPECT_EQ(dragged.m_nMarginLeft, 150);
}

class PageSetupDialogTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(PageSetupDialogTest, TypedLengthsAreClampedInDotsAndShownAgain) {
  PageSetupData data;
  data.m_fmtInitial = Letter();
  CPageSetupDlg dlg(data);
  EXPECT_EQ(dlg.GetDlgItemText(kEditWidth), "8.5");
  EXPECT_EQ(dlg.GetDlgItemText(kEditTop), "0.7");
  EXPECT_FALSE(dlg.item(kEditWidth)->isEnabled()) << "Letter has its own size";

  // 0.2 inches are 60 dots, raised to the least page width and shown as such.
  dlg.SetDlgItemText(kEditWidth, "0.2");
  EXPECT_EQ(dlg.Working().m_nWidth, 128);
  EXPECT_EQ(dlg.GetDlgItemText(kEditWidth), "0.4");

  // A left margin wider than the page is cut to it, and the right margin to nothing.
  dlg.SetDlgItemText(kEditWidth, "8.5");
  dlg.SetDlgItemText(kEditLeft, "9");
  EXPECT_EQ(dlg.Working().m_nMarginLeft, 2550);
  EXPECT_EQ(dlg.Working().m_nMarginRight, 0);
  EXPECT_EQ(dlg.GetDlgItemText(kEditLeft), "8.5");
  EXPECT_EQ(dlg.GetDlgItemText(kEditRight), "0.0");

  // Restore brings the format given back.
  dlg.OnRestore();
  EXPECT_EQ(std::memcmp(&dlg.Working(), &data.m_fmtInitial, sizeof(PageFormat)), 0);
}

// OK refuses margins that leave the music no room on the page (a left margin of 99999 had the
// music drawn beyond the page): the message names the range the margin may take beside the
// other, and the format given stays. Letter: 8.5 x 11 inches, margins 0.5, 0.5, 0.7, 0.5.
TEST_F(PageSetupDialogTest, OkRefusesMarginsThatLeaveTheMusicNoRoomOnThePage) {
  struct Case {
    int edit;
    const char* typed;
    const char* most;  // the largest margin the message names; empty: taken
    const char* field; // the margin the message names
  };
  const Case cases[] = {
      {kEditLeft, "99999", "7.5", "Left"},    // cut to the page's width, the right margin to nothing
      {kEditLeft, "8", "7.0", "Left"},        // beside the right margin of 0.5
      {kEditRight, "7.5", "7.0", "Right"},    // beside the left margin of 0.5
      {kEditBottom, "10.8", "9.3", "Bottom"}, // beside the top margin of 0.7
      {kEditLeft, "7", "", ""},               // an inch of music stays
      {kEditTop, "2", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    PageSetupData data;
    data.m_fmtInitial = Letter();
    CPageSetupDlg dlg(data);
    ui.Clear();
    dlg.SetDlgItemText(c.edit, c.typed);
    dlg.Item<QPushButton>(IDC_OK)->click();
    if (*c.most) {
      EXPECT_EQ(dlg.result(), 0) << "the dialog stays";
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].text,
                std::string(c.field) + " Margin: please enter a number between 0.0 and " + c.most + ".");
      const PageFormat letter = Letter();
      EXPECT_EQ(std::memcmp(&data.m_fmtInitial, &letter, sizeof(PageFormat)), 0) << "nothing taken";
    } else {
      EXPECT_EQ(dlg.result(), IDC_OK);
      EXPECT_TRUE(ui.Messages().empty());
      EXPECT_EQ(std::memcmp(&data.m_fmtInitial, &dlg.Working(), sizeof(PageFormat)), 0);
    }
  }
}

TEST_F(PageSetupDialogTest, TurningThePageKeepsThePrintableWidthAndShowsCustomWhenOpenedAgain) {
  PageSetupData data;
  data.m_fmtInitial = Letter();
  {
    CPageSetupDlg dlg(data);
    dlg.OnOrientation(1);
    const PageFormat& f = dlg.Working();
    EXPECT_EQ(f.m_nWidth, 3300);
    EXPECT_EQ(f.m_nHeight, 2550);
    EXPECT_EQ(f.m_nMarginLeft, 150 + 375) << "half the width's growth on each side";
    EXPECT_EQ(f.m_nMarginRight, 150 + 375);
    EXPECT_EQ(f.m_nMarginTop, 210) << "a top margin that would be negative is left";
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_EQ(dlg.result(), IDC_OK);
  }
  EXPECT_EQ(data.m_fmtInitial.m_nWidth, 3300);
  EXPECT_EQ(data.m_fmtInitial.m_nSetup2, kLandscape);

  CPageSetupDlg again(data);
  EXPECT_EQ(again.Item<QComboBox>(kListPaper)->currentIndex(), kPaperCustom - 1);
  EXPECT_TRUE(again.item(kEditWidth)->isEnabled());
  EXPECT_TRUE(again.item(kEditHeight)->isEnabled());

  // Without keeping the content, a new paper leaves the margins as they were.
  PageSetupData plain;
  plain.m_bKeepContent = false;
  plain.m_fmtInitial = Letter();
  CPageSetupDlg dlg(plain);
  dlg.OnPaperType(kPaperLegal - 1);
  EXPECT_EQ(dlg.Working().m_nHeight, 4200);
  EXPECT_EQ(dlg.Working().m_nMarginTop, 210);
  EXPECT_EQ(dlg.Working().m_nMarginLeft, 150);
}

TEST_F(PageSetupDialogTest, SpinStepsMoveByTenthsAndTheRightMarginFollowsTheLeft) {
  PageSetupData data;
  data.m_fmtInitial = Letter();
  CPageSetupDlg dlg(data);
  dlg.OnSpinStep(kSpinLeft, 1);
  EXPECT_EQ(dlg.Working().m_nMarginLeft, 180);
  EXPECT_EQ(dlg.Working().m_nMarginRight, 120) << "the printable width stays 2,250";
  EXPECT_EQ(dlg.GetDlgItemText(kEditLeft), "0.6");

  // A step beyond the spin's range changes nothing.
  dlg.OnPaperType(kPaperCustom - 1);
  for (int i = 0; i < 200; ++i) dlg.OnSpinStep(kSpinWidth, -1);
  EXPECT_EQ(dlg.Working().m_nWidth, 1200) << "4.0 inches is the narrowest step";
}

TEST_F(PageSetupDialogTest, DraggingACornerOfThePreviewMovesBothMargins) {
  PageSetupData data;
  data.m_fmtInitial = Letter();
  CPageSetupDlg dlg(data);
  CPageLayoutPreview* preview = dlg.Preview();
  preview->resize(255, 330);
  double scale = 0;
  const QRect page = preview->GetPageRect(preview->rect(), &scale);
  ASSERT_GT(scale, 0.0);
  EXPECT_NEAR(scale, 0.095, 1e-9);
  auto at = [&](int x, int y) { return QPoint(page.left() + int(x * scale), page.top() + int(y * scale)); };

  dlg.OnPreviewPress(at(150, 210));
  EXPECT_EQ(dlg.Hit(), kHitLeft | kHitTop);
  dlg.OnPreviewMouseMove(at(600, 900), true);
  const QPoint moved = preview->ClientToPage(at(600, 900));
  EXPECT_EQ(dlg.Working().m_nMarginLeft, moved.x());
  EXPECT_EQ(dlg.Working().m_nMarginTop, moved.y());
  EXPECT_NEAR(moved.x(), 600, 11);
  EXPECT_EQ(dlg.Working().m_nMarginRight, 150);
  dlg.OnPreviewRelease(true);
  dlg.OnPreviewMouseMove(at(1275, 1650), true);  // no longer captured: only looks
  EXPECT_EQ(dlg.Hit(), 0);
  EXPECT_EQ(dlg.Working().m_nMarginLeft, moved.x());
}

// ---- the score document -------------------------------------------------------------------

// A score of two score-parts of two pages each, three systems a page.
class PageSetupScopeTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    CScoreStore* store = doc.GetScoreStore();
    CScoreContext work(store, nullptr);
    ASSERT_TRUE(doc.BeginStructureEdit(work));
    ScoreHeader* w = work.GetScore();
    PageFormat f = *work.GetPageFormat(kEditRow);
    f.m_nMarginBottom = 2100;  // room for three systems
    LeaveToHeader(w, kEditRow);
    work.SetPageFormat(&f, kDepthHeader);
    LeaveToHeader(w, 3);
    ASSERT_TRUE(GoToPart(w, 3, 0));
    ASSERT_TRUE(GoToPart(w, kEditRow, 0));
    ASSERT_TRUE(CopyPartWithPages(store, w, 1, w));
    ASSERT_TRUE(doc.EndStructureEdit(work, false, nullptr));
    ASSERT_FALSE(doc.m_bStructureEditFailed);
    ASSERT_EQ(PagesOf(0), 2);
    ASSERT_EQ(PagesOf(1), 2);
    ui.Clear();
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 1;
    d.m_nSystems = 6;
    d.m_nSystemSpacing = 200;
    d.m_nLineSpacing = 100;
    BuildCustomLayout(d);
    return true;
  }
  bool RunPageSetup(PageSetupData& d) override {
    given = d;
    d.m_fmtInitial.m_nMarginTop = 250;
    d.m_fmtInitial.m_nWidth = 2400;
    d.m_nScope = scope;
    d.m_nIndent = indent;
    return answer;
  }
  int PagesOf(int part) {
    ScoreHeader* h = doc.GetEditorHeader();
    LeaveToHeader(h, 3);
    const int n = GoToPart(h, 3, part) ? GetPageCount(h, 3) : -1;
    LeaveToHeader(h, 3);
    return n;
  }
  // The top margin in force on each page, part by part.
  std::vector<int> TopMargins() {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<int> tops;
    for (int p = 0; p < GetPartCount(h); ++p) {
      LeaveToHeader(h, 3);
      GoToPart(h, 3, p);
      for (int pg = 0; pg < GetPageCount(h, 3); ++pg) {
        GoToPage(h, 3, pg);
        tops.push_back(GetPageFormat(h, 3)->m_nMarginTop);
      }
    }
    LeaveToHeader(h, 3);
    return tops;
  }
  // Row 0 of the score on the first staff of part 0's second page.
  void StandOnSecondPage() {
    ScoreHeader* h = doc.GetEditorHeader();
    LeaveToHeader(h, kEditRow);
    ASSERT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 1) && GoToSystem(h, kEditRow, 0) &&
                GoToStaff(h, kEditRow, 0));
  }
  Rect FirstSystem(int part) {
    ScoreHeader* h = doc.GetEditorHeader();
    Rect r;
    LeaveToHeader(h, 3);
    EXPECT_TRUE(GoToPart(h, 3, part) && GoToPage(h, 3, 0) && GoToSystem(h, 3, 0));
    doc.GetScoreEditor()->GetSystemRect(3, &r);
    LeaveToHeader(h, 3);
    return r;
  }

  PageSetupData given;
  int scope = 0, indent = 0;
  bool answer = true;
};

TEST_F(PageSetupScopeTest, EachScopeChangesExactlyTheLevelsItNamesAsOneUndoStep) {
  struct Case {
    int scope;
    std::vector<int> tops;  // part 0 pages 0 and 1, part 1 pages 0 and 1
  };
  const Case cases[] = {
      {0, {250, 250, 250, 250}},  // the score
      {1, {250, 250, 210, 210}},  // row 0's part
      {2, {210, 250, 210, 210}},  // row 0's page
      {3, {210, 210, 210, 210}},  // a system holds no page format: no page changes
      {4, {210, 210, 210, 210}},  // nor does a staff
      {5, {250, 250, 250, 250}},  // a scope outside the list is the score
      {-1, {250, 250, 250, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scope " << c.scope);
    StandOnSecondPage();
    scope = c.scope;
    const std::vector<int> before = TopMargins();
    ASSERT_EQ(before, (std::vector<int>{210, 210, 210, 210}));
    ASSERT_TRUE(doc.OnPageSetup());
    EXPECT_EQ(given.m_fmtInitial.m_nMarginTop, 210) << "the dialog gets the format of row 0's page";
    EXPECT_EQ(given.m_nScope, 0);
    EXPECT_TRUE(given.m_bKeepContent);
    EXPECT_EQ(TopMargins(), c.tops);
    EXPECT_EQ(RecI16(GetVezDocSettings(), kVezPageWidth), 2400) << "new scores take the paper whatever the scope";

    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_EQ(UndoStep(doc.GetScoreStore(), &h), kUndoHeaderVersion);
    doc.GetScoreEditor()->m_pHeader = h;
    EXPECT_EQ(TopMargins(), before) << "one undo step takes it back";
  }

  // Cancelled: nothing changes, nothing to undo is added.
  answer = false;
  const int undo = CanUndo(doc.GetScoreStore());
  EXPECT_FALSE(doc.OnPageSetup());
  EXPECT_EQ(CanUndo(doc.GetScoreStore()), undo);
}

TEST_F(PageSetupScopeTest, TheFirstSystemKeepsItsIndentOrTakesTheOneChosen) {
  const int left = FirstSystem(0).left;
  scope = 0;
  indent = 0;  // Do not change
  ASSERT_TRUE(doc.OnPageSetup());
  EXPECT_EQ(FirstSystem(0).left, left);
  EXPECT_EQ(FirstSystem(1).left, left);

  indent = 3;  // 2 inches, in every part with the whole score
  ASSERT_TRUE(doc.OnPageSetup());
  EXPECT_EQ(FirstSystem(0).left, 150 + 600);
  EXPECT_EQ(FirstSystem(1).left, 150 + 600);

  // The indent stays through the next lay-out that does not change it.
  indent = 0;
  scope = 1;
  StandOnSecondPage();
  ASSERT_TRUE(doc.OnPageSetup());
  EXPECT_EQ(FirstSystem(0).left, 150 + 600);
}

}  // namespace
}  // namespace vuvoze::test
