// Help > About with its build information, and File > Print Setup choosing the page that
// printing starts from.

#include <QApplication>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/publisher_dlg.h"
#include "app/score_view_services.h"
#include "app/settings.h"

namespace vuvoze::test {
namespace {

TEST(AboutDialog, BuildInformationHasOneTabbedLinePerFact) {
  struct Case {
    uint32_t seconds;
    const char* running;
  };
  const Case cases[] = {{0, "0:00:00"}, {3725, "1:02:05"}, {59, "0:00:59"}, {360000 + 61, "100:01:01"}};
  for (const Case& c : cases) {
    AboutFacts f;
    f.version = "0.1";
    f.settingsVersion = 93;
    f.startCount = 1234;
    f.totalSeconds = c.seconds;
    f.buildDate = "Dec  4 2026";  // the compiler pads a one-digit day
    EXPECT_EQ(BuildInformation(f).toStdString(),
              std::string("\tApplication version:\t0.1\r\n\tRegistry version:\t93\r\n\tInstance version:\t1234\r\n"
                          "\tTotal running time:\t") +
                  c.running + "\r\n\tCompilation date:\tDec 4 2026")
        << c.seconds;
  }
}

void DoubleClick(QWidget* w, Qt::KeyboardModifiers mods) {
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                Qt::LeftButton, mods);
  QApplication::sendEvent(w, &e);
}

using HelpAboutTest = AppTest;

TEST_F(HelpAboutTest, AboutShowsTheVersionAndTheBuildInformationOnlyForShiftCtrlDoubleClick) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  CCmdUI ui(57664);
  ASSERT_TRUE(f.RouteUpdate(57664, ui));
  EXPECT_TRUE(ui.m_bEnabled);

  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    seen = true;
    EXPECT_NE(dlg->GetDlgItemText(CAboutDlg::IDC_VERSION).indexOf(VUVOZE_TEST_VERSION), -1);
    QWidget* icon = dlg->item(CAboutDlg::IDC_ICON);
    EXPECT_FALSE(dlg->BuildInformationShown());
    // Shift alone: the publisher's pages, not the build information.
    bool publisher = false;
    QTimer::singleShot(0, [&] {
      if (auto* pages = dynamic_cast<CPublisherDlg*>(QApplication::activeModalWidget())) {
        publisher = true;
        pages->EndDialog(IDC_CANCEL);
      }
    });
    DoubleClick(icon, Qt::ShiftModifier);
    EXPECT_TRUE(publisher);
    EXPECT_FALSE(dlg->BuildInformationShown());
    DoubleClick(icon, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(dlg->BuildInformationShown());
    const QString info = dlg->Item<QPlainTextEdit>(CAboutDlg::IDC_BUILD_INFO)->toPlainText();
    EXPECT_NE(info.indexOf("\tInstance version:\t" + QString::number(g_AppSettings.Word(kAppStartCount))), -1)
        << info.toStdString();
    DoubleClick(icon, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(dlg->BuildInformationShown());
    dlg->EndDialog(IDC_OK);
  });
  ASSERT_TRUE(f.route(57664));
  EXPECT_TRUE(seen);
}

TEST_F(HelpAboutTest, PrintSetupWorksOnTheProgramsPrinterThatPrintingStartsFrom) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  CCmdUI ui(57606);
  ASSERT_TRUE(f.RouteUpdate(57606, ui));
  EXPECT_TRUE(ui.m_bEnabled);

  QPrinter& printer = App().ViewServices().Printer();
  EXPECT_EQ(App().ViewServices().Environment().printer(), &printer);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (printer.outputFormat() != QPrinter::NativeFormat) {
    // A machine without printers (as the test machines are): said, and nothing changes.
    ASSERT_TRUE(f.route(57606));
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "No printer is installed.\nFile > Print can still print the score into a PDF file."});
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    return;
  }
  QPrinter* shown = nullptr;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    shown = dlg->printer();
    dlg->reject();
  });
  ASSERT_TRUE(f.route(57606));
  EXPECT_EQ(shown, &printer);
  // Cancelled: the page stays as it was set up before.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

}  // namespace
}  // namespace vuvoze::test
