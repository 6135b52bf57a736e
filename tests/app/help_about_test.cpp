// Help > About with its build information, and File > Print Setup choosing the page that
// printing starts from.

#include <QApplication>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/publisher_dlg.h"
#include "app/score_view_services.h"
#include "app/settings.h"
#include "platform/core/resources.h"
#include "platform/gui/hyperlink.h"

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

// What the help commands open: the program's help page, at the section each names, and for help
// on help the notice of how to use it first.
TEST_F(HelpAboutTest, HelpCommandsOpenTheHelpPageAtTheirSection) {
  ASSERT_TRUE(Start());
  const std::string page = App().HelpFile();
  ASSERT_FALSE(page.empty());
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string top = QUrl::fromLocalFile(QString::fromStdString(page)).toString(QUrl::FullyEncoded).toStdString();
  struct Case {
    uint32_t command;
    const char* section;  // empty: the page's top
    const char* about;    // a word the section's heading holds
    std::vector<std::string> says;  // what the section's text holds
  };
  // 330 without an installed manual: the page's section on it, which says how to get the manual
  // and open it.
  const std::vector<std::string> manual = {LoadString(1177), "Help &gt; Manual (pdf) &gt; On My Computer"};
  const Case cases[] = {{331, "", "", {}},
                        {334, "manual", "manual", manual},
                        {330, "manual", "manual", manual},
                        {332, "utilities", "utilities", {}},
                        {336, "updates", "updates", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t before = m_ui.OpenedAddresses().size();
    ASSERT_TRUE(Frame().route(c.command));
    ASSERT_EQ(m_ui.OpenedAddresses().size(), before + 1);
    EXPECT_EQ(m_ui.OpenedAddresses().back(), *c.section ? top + "#" + c.section : top);
    if (*c.section) {
      const size_t at = html.find(std::string("id=\"") + c.section + "\"");
      ASSERT_NE(at, std::string::npos) << "the section is there";
      const size_t headingEnd = html.find("</h2>", at);
      const size_t next = html.find("<h2", at);
      ASSERT_NE(headingEnd, std::string::npos);
      QString heading = QString::fromStdString(html.substr(at, headingEnd - at));
      heading = heading.mid(heading.indexOf('>') + 1);
      EXPECT_TRUE(heading.contains(c.about, Qt::CaseInsensitive)) << heading.toStdString();
      const std::string text = html.substr(at, next == std::string::npos ? std::string::npos : next - at);
      for (const std::string& said : c.says) EXPECT_NE(text.find(said), std::string::npos) << said;
    }
  }

  // The help's own commands: a topic, the index and the finder open the page; others nothing.
  struct Call {
    unsigned command;
    bool opens;
  };
  const Call calls[] = {{CNoteweaveApp::kHelpContext, true},
                        {CNoteweaveApp::kHelpIndex, true},
                        {CNoteweaveApp::kHelpFinder, true},
                        {2, false},
                        {9, false}};
  for (const Call& c : calls) {
    SCOPED_TRACE(c.command);
    const size_t before = m_ui.OpenedAddresses().size();
    App().WinHelp(0, c.command);
    ASSERT_EQ(m_ui.OpenedAddresses().size(), before + (c.opens ? 1 : 0));
    if (c.opens) {
      EXPECT_EQ(m_ui.OpenedAddresses().back(), top);
    }
  }
}

// Help > Manual (pdf) > On My Computer: without a manual installed beside the program the user
// picks the PDF, which opens and whose place the next time starts from; cancelled, nothing
// opens. Command 330 opens the installed manual.
TEST_F(HelpAboutTest, TheManualOnTheComputerIsThePdfTheUserPicksOrTheInstalledOne) {
  ASSERT_TRUE(Start());
  g_strManualPath.clear();
  const std::filesystem::path pdf = m_dir / "guides" / "manual.pdf";
  auto url = [](const std::filesystem::path& p) {
    return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString(QUrl::FullyEncoded).toStdString();
  };
  m_ui.AnswerFiles({pdf.string()});
  const size_t opened = m_ui.OpenedAddresses().size();
  ASSERT_TRUE(Frame().route(335));
  ASSERT_EQ(m_ui.FileRequests().size(), 1u);
  EXPECT_NE(m_ui.FileRequests().back().filters.find("*.pdf"), std::string::npos);
  EXPECT_EQ(m_ui.FileRequests().back().folder, App().GetProgramFolder());
  ASSERT_EQ(m_ui.OpenedAddresses().size(), opened + 1);
  EXPECT_EQ(m_ui.OpenedAddresses().back(), url(pdf));
  EXPECT_EQ(g_strManualPath, pdf.string());

  // The next time starts at the file chosen; Cancel opens nothing.
  ASSERT_TRUE(Frame().route(335));
  ASSERT_EQ(m_ui.FileRequests().size(), 2u);
  EXPECT_EQ(m_ui.FileRequests().back().folder, pdf.parent_path().string());
  EXPECT_EQ(m_ui.FileRequests().back().fileName, "manual.pdf");
  EXPECT_EQ(m_ui.OpenedAddresses().size(), opened + 1);
  EXPECT_EQ(g_strManualPath, pdf.string());

  // The manual installed beside the program.
  App().m_bManualPresent = true;
  ASSERT_TRUE(Frame().route(330));
  ASSERT_EQ(m_ui.OpenedAddresses().size(), opened + 2);
  EXPECT_EQ(m_ui.OpenedAddresses().back(),
            url(std::filesystem::path(App().GetProgramFolder()) / "Using Noteweave 3.pdf"));
  EXPECT_EQ(m_ui.FileRequests().size(), 2u);
}

// File > Open with Shift and Ctrl held first asks for the folder the Open dialog starts in.
TEST_F(HelpAboutTest, OpenWithShiftAndCtrlFirstAsksForTheFolder) {
  ASSERT_TRUE(Start());
  bool held = true;
  App().m_options.shiftCtrlHeld = [&] { return held; };
  const std::string folder = (m_dir / "scores").string();
  m_ui.AnswerFiles({folder});
  ASSERT_TRUE(Frame().route(57601));  // the Open dialog is cancelled
  ASSERT_EQ(m_ui.FileRequests().size(), 2u);
  EXPECT_EQ(m_ui.FileRequests()[0].title, "Select Folder");
  EXPECT_EQ(m_ui.FileRequests()[1].title, "Open");
  EXPECT_EQ(m_ui.FileRequests()[1].folder, folder);

  held = false;
  ASSERT_TRUE(Frame().route(57601));
  ASSERT_EQ(m_ui.FileRequests().size(), 3u);
  EXPECT_EQ(m_ui.FileRequests()[2].title, "Open");
  EXPECT_NE(m_ui.FileRequests()[2].folder, folder);
}

TEST_F(HelpAboutTest, HelpOnHelpShowsHowToUseTheHelpWithItsLinksThenTheHelpPage) {
  ASSERT_TRUE(Start());
  const std::string page = App().HelpFile();
  ASSERT_FALSE(page.empty());
  const std::string top = QUrl::fromLocalFile(QString::fromStdString(page)).toString(QUrl::FullyEncoded).toStdString();
  const size_t before = m_ui.OpenedAddresses().size();
  bool pageOpenWhileShown = true;
  EXPECT_TRUE(RouteWithDialog<CAboutHelpDlg>(57668, [&](CAboutHelpDlg& dlg) {
    pageOpenWhileShown = m_ui.OpenedAddresses().size() != before;
    // Each link opens the address it shows.
    const std::pair<int, std::string> links[] = {
        {CAboutHelpDlg::IDC_MANUAL, "https://www.orvanel.example/manual"},
        {CAboutHelpDlg::IDC_DOWNLOADS, "https://www.orvanel.example/downloads"},
        {CAboutHelpDlg::IDC_WEB_SITE, "https://www.orvanel.example"}};
    for (const auto& [id, address] : links) {
      SCOPED_TRACE(id);
      CHyperLink* link = dlg.Link(id);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->text().toStdString(), address);
      link->resize(200, 20);
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &e);
      }
      EXPECT_EQ(m_ui.OpenedAddresses().back(), address);
    }
    dlg.EndDialog(IDC_OK);
  }));
  EXPECT_FALSE(pageOpenWhileShown) << "the help page opens after the notice, not before";
  ASSERT_EQ(m_ui.OpenedAddresses().size(), before + 4);
  EXPECT_EQ(m_ui.OpenedAddresses().back(), top + "#using-help");
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("id=\"using-help\""), std::string::npos);
}

}  // namespace
}  // namespace vuvoze::test
