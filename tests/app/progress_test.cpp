// The progress dialog as the program shows it: one dialog for nested operations, Cancel
// reported by every later call, the status bar following its text, and nothing outside the
// dialog able to start a second operation while it is up.

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/progress_dlg.h"
#include "platform/core/progress.h"
#include "platform/gui/winapp.h"

namespace vuvoze::test {
namespace {

// The tests run the Qt dialogs themselves, not the scripted ones.
class ProgressDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start());
    SetUserInterface(&m_qt);
  }
  void TearDown() override {
    while (IsProgressOpen()) EndProgress();
    SetUserInterface(&m_ui);
    AppTest::TearDown();
  }
  std::vector<CProgressDlg*> Dialogs() {
    std::vector<CProgressDlg*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<CProgressDlg*>(w); d && d->isVisible()) out.push_back(d);
    return out;
  }
  QString StatusText() { return Frame().MainStatusBar()->GetShownText(0); }
  CQtUserInterface m_qt;
};

TEST_F(ProgressDialogTest, NestedOperationsShareOneDialogAndInnerBeginsResetTheBar) {
  ASSERT_EQ(BeginProgress(261, true), 1);
  ASSERT_EQ(Dialogs().size(), 1u);
  CProgressDlg* dlg = Dialogs().front();
  auto* bar = dlg->Item<QProgressBar>(IDC_PROGRESS_BAR);
  EXPECT_EQ(SetProgressPos(400), 1);
  EXPECT_EQ(bar->value(), 400);

  EXPECT_EQ(BeginProgress(257, true), 1);
  EXPECT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs().front(), dlg);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_PROGRESS_TEXT).toStdString(), "Loading VEZ file, please wait...");
  EXPECT_EQ(StatusText().toStdString(), "Loading VEZ file, please wait...");

  EXPECT_EQ(EndProgress(), 1);
  EXPECT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(ProgressNesting(), 1);
  EXPECT_EQ(EndProgress(), 1);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(StatusText().toStdString(), "Ready");
  // End without begin changes nothing.
  EXPECT_EQ(EndProgress(), 0);
}

TEST_F(ProgressDialogTest, CancelIsReportedByEveryLaterCall) {
  ASSERT_EQ(BeginProgress(0, true), 1);
  CProgressDlg* dlg = Dialogs().front();
  EXPECT_EQ(dlg->GetDlgItemText(IDC_PROGRESS_TEXT).toStdString(), "Time consuming operation, please wait...");
  EXPECT_EQ(StatusText().toStdString(), "Time consuming operation, please wait...");
  EXPECT_TRUE(dlg->item(IDC_CANCEL)->isVisible());
  EXPECT_FALSE(dlg->item(IDC_PROGRESS_PICTURE)->isVisible());
  ASSERT_EQ(BeginProgress(0, true), 1);  // an inner operation

  dlg->Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(SetProgressPos(10), 0);
  EXPECT_EQ(StepProgress(), 0);
  EXPECT_EQ(SetProgressText("more"), 0);
  EXPECT_EQ(EndProgress(), 0);  // the inner end
  EXPECT_EQ(EndProgress(), 0);  // the outer end
  EXPECT_FALSE(IsProgressOpen());
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(StatusText().toStdString(), "Ready");
}

TEST_F(ProgressDialogTest, AfterCancelTheNextOperationOpensAFreshDialog) {
  // Whether the cancelled operation notices at a progress call or only at its end, the next
  // operation must get a dialog of its own, not a refusal.
  for (bool callsBeforeEnd : {true, false}) {
    SCOPED_TRACE(callsBeforeEnd);
    ASSERT_EQ(BeginProgress(0, true), 1);
    Dialogs().front()->Item<QPushButton>(IDC_CANCEL)->click();
    if (callsBeforeEnd) {
      EXPECT_EQ(SetProgressPos(10), 0);
    }
    EXPECT_EQ(EndProgress(), 0);
    ASSERT_EQ(BeginProgress(257, true), 1);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(SetProgressPos(10), 1);
    EXPECT_EQ(EndProgress(), 1);
    EXPECT_TRUE(Dialogs().empty());
  }
}

TEST_F(ProgressDialogTest, OperationThatCannotBeCancelledShowsThePictureAndNeverPumps) {
  ASSERT_EQ(BeginProgress(268, false), 1);
  CProgressDlg* dlg = Dialogs().front();
  EXPECT_FALSE(dlg->item(IDC_CANCEL)->isVisible());
  EXPECT_TRUE(dlg->item(IDC_PROGRESS_PICTURE)->isVisible());
  EXPECT_EQ(SetProgressPos(5), 1);
  EXPECT_EQ(EndProgress(), 1);
}

TEST_F(ProgressDialogTest, KeysAndMenusCannotStartASecondOperationWhileTheDialogIsUp) {
  QWidget* navigator = Frame().GetBar(IDR_NAVIGATOR);
  QAction* toggle = Frame().FindMenuAction(32912);  // View > Navigator
  ASSERT_NE(toggle, nullptr);
  // Hidden, so that the toggle and F1 (Reset Tools and Palettes, which shows it again)
  // would both show it if they ran.
  navigator->hide();
  const bool shown = false;

  ASSERT_EQ(BeginProgress(0, true), 1);
  toggle->trigger();  // a menu chosen while the operation runs
  // A key of the accelerator table typed into the frame while the dialog pumps.
  QCoreApplication::postEvent(Frame().MdiArea(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
  QCoreApplication::postEvent(Frame().MdiArea(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
  EXPECT_EQ(SetProgressPos(100), 1);
  EXPECT_EQ(navigator->isVisible(), shown);
  EXPECT_FALSE(Frame().route(32912));
  EXPECT_EQ(EndProgress(), 1);

  // Afterwards the same menu works again.
  toggle->trigger();
  EXPECT_NE(navigator->isVisible(), shown);
}

TEST_F(ProgressDialogTest, ClicksOutsideTheDialogAreDroppedWhileItPumps) {
  // A button of the main window that counts its clicks.
  auto* button = new QPushButton("elsewhere", Frame().MdiArea());
  button->setGeometry(10, 10, 80, 30);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  auto click = [&] {
    QPointF at(20, 15);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, button->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  };
  ASSERT_EQ(BeginProgress(0, true), 1);
  click();
  EXPECT_EQ(SetProgressPos(10), 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(EndProgress(), 1);
  // Without the dialog the same click works.
  click();
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);
  delete button;
}

}  // namespace
}  // namespace vuvoze::test
