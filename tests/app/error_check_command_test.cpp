// Edit > Error Check inside the program: the score window goes to the measure where the check
// stopped, finishing or quitting starts every open score's check again, and the dialog takes
// the active score (with the edit modes and tools cleared) whenever it is activated.

#include <QApplication>
#include <QScrollBar>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/score_view_services.h"
#include "document/emf_doc.h"
#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "scorecontext/score_context.h"
#include "view/emf_view.h"
#include "view/error_check_dlg.h"
#include "view/palette_set.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_EDIT_ERROR_CHECK = 57351;

// Eight systems of one measure each on a treble staff; the seventh measure is one quarter
// short, so the check stops far down the page.
constexpr const char* kLongScore =
    "staff treble time=4/4\n"
    "v1: c'1 | \\break d'1 | \\break e'1 | \\break f'1 | \\break g'1 | \\break a'1 | \\break "
    "b'2. | \\break c''1 |.\n";
constexpr const char* kCorrectScore = "staff treble time=4/4\nv1: c'2 d'2 | e'1 |.\n";
constexpr int kShortMeasure = 7;

class ErrorCheckCommand : public AppTest {
 protected:
  CEMFDoc* Open(const char* text, const std::string& name) {
    return dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(PieceScoreFile(text, name).string()));
  }
  CEMFView* View() { return dynamic_cast<CEMFView*>(Frame().GetActiveView()); }
  CErrorCheckDlg* Dialog() { return CErrorCheckDlg::Find(&Frame()); }
  // The staff index of the edit row's cursor, counted over the page's systems.
  static int CursorSystem(CEMFDoc& doc) {
    ScoreHeader* h = doc.GetEditorHeader();
    return h->m_aRow[kEditRow].m_nSystem;
  }
};

TEST_F(ErrorCheckCommand, TheWindowGoesToTheMeasureWhereTheCheckStopped) {
  ASSERT_TRUE(Start());
  CEMFDoc* doc = Open(kLongScore, "long.vez");
  ASSERT_NE(doc, nullptr);
  CEMFView* view = View();
  ASSERT_NE(view, nullptr);
  view->ScrollToRowPoint(view->Row(), 0, 0);
  const int top = view->VerticalBar()->value();

  ASSERT_TRUE(Frame().route(ID_EDIT_ERROR_CHECK));
  CErrorCheckDlg* dlg = Dialog();
  ASSERT_NE(dlg, nullptr) << "the check stopped: the dialog stays open";
  EXPECT_EQ(dlg->GetState(), CErrorCheckDlg::kStopped);
  const ErrorCheckMark& mark = doc->GetScoreEditor()->m_ErrorMark;
  ASSERT_EQ(mark.m_nCleared, 0);
  EXPECT_EQ(mark.m_nSystem, kShortMeasure - 1);
  EXPECT_EQ(CursorSystem(*doc), mark.m_nSystem) << "the edit cursor stands on the marked staff";
  EXPECT_GT(view->VerticalBar()->value(), top) << "scrolled down to the seventh system";

  // The measure's top (less a staff's height of room) is what the window shows first: the
  // window now starts below the first systems.
  const int afterFirst = view->VerticalBar()->value();
  dlg->OnQuit();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Dialog(), nullptr) << "Quit closes the dialog";
  EXPECT_EQ(view->VerticalBar()->value(), afterFirst) << "quitting leaves the window where it is";
}

TEST_F(ErrorCheckCommand, QuittingStartsTheCheckOfEveryOpenScoreAgain) {
  ASSERT_TRUE(Start());
  CEMFDoc* first = Open(kLongScore, "first.vez");
  CEMFDoc* second = Open(kLongScore, "second.vez");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(View()->Document().GetScoreEditor(), second->GetScoreEditor());

  // The second score's check stops at its short measure; the first's is advanced by hand
  // as a check left standing from before would be.
  ASSERT_TRUE(Frame().route(ID_EDIT_ERROR_CHECK));
  ASSERT_NE(Dialog(), nullptr);
  ErrorCheckReport report;
  ASSERT_EQ(RunErrorCheck(*first->GetScoreEditor(), &report), ErrorCheckResult::kStopped);
  ASSERT_EQ(first->GetScoreEditor()->m_ErrorMark.m_nCleared, 0);
  ASSERT_EQ(second->GetScoreEditor()->m_ErrorMark.m_nCleared, 0);

  Dialog()->OnQuit();
  for (CEMFDoc* doc : {first, second}) {
    const ErrorCheckMark& mark = doc->GetScoreEditor()->m_ErrorMark;
    EXPECT_EQ(mark.m_nCleared, 1) << doc->GetTitle();
    EXPECT_EQ(mark.m_nMeasure, 1) << doc->GetTitle();
    EXPECT_EQ(mark.m_nSystem, 0) << doc->GetTitle();
  }
}

TEST_F(ErrorCheckCommand, FinishingAlsoStartsEveryCheckAgainAndSaysSo) {
  ASSERT_TRUE(Start());
  CEMFDoc* other = Open(kLongScore, "other.vez");
  CEMFDoc* correct = Open(kCorrectScore, "correct.vez");
  ASSERT_TRUE(other && correct);
  ErrorCheckReport report;
  ASSERT_EQ(RunErrorCheck(*other->GetScoreEditor(), &report), ErrorCheckResult::kStopped);

  ASSERT_TRUE(Frame().route(ID_EDIT_ERROR_CHECK));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Dialog(), nullptr) << "nothing found: no dialog stays";
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(other->GetScoreEditor()->m_ErrorMark.m_nCleared, 1) << "the other score's check starts again";
}

TEST_F(ErrorCheckCommand, ActivationTakesTheActiveScoreAndClearsTheEditModes) {
  ASSERT_TRUE(Start());
  CEMFDoc* first = Open(kLongScore, "first.vez");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Frame().route(ID_EDIT_ERROR_CHECK));
  CErrorCheckDlg* dlg = Dialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->GetState(), CErrorCheckDlg::kStopped);

  // Leaving the dialog offers Resume in place of Ignore: the user may have mended the measure.
  dlg->OnDeactivateDialog();
  EXPECT_EQ(dlg->GetState(), CErrorCheckDlg::kReady);
  EXPECT_EQ(dlg->Document(), nullptr);

  CEMFDoc* second = Open(kCorrectScore, "second.vez");
  ASSERT_NE(second, nullptr);
  CPaletteSet* palettes = View()->Environment().palettes;
  ASSERT_NE(palettes, nullptr);
  palettes->SetMode(kEditModeMask, kModeDeleteAny);
  ASSERT_TRUE(palettes->HasMode(kModeDeleteAny));

  dlg->OnActivateDialog();
  EXPECT_EQ(dlg->Document(), second) << "the active window's score";
  EXPECT_EQ(dlg->GetState(), CErrorCheckDlg::kReady);
  EXPECT_EQ(palettes->Mode() & kEditModeMask, 0u) << "the score is looked at, not edited";
  EXPECT_EQ(palettes->GetCurrentTool(), 0);

  // Resume now checks the second score, which is correct: the check finishes.
  dlg->OnResume();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(first->GetScoreEditor()->m_ErrorMark.m_nCleared, 1);
}

}  // namespace
}  // namespace vuvoze::test
