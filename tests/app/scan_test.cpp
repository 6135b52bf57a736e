// File > Scan Music as a user runs it, with a scanner of the tests' own that holds pages of
// music: a batch of three pages through the Scan dialog saved as one TIFF file and recognised
// into a score, three pages through the scanner's own interface opened in the image editor,
// the failures and cancels on the way, the interface choice, and the Scan and About buttons
// of the Begin Recognition dialog.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "app/about_dlg.h"
#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/modal_steps.h"
#include "app/settings.h"
#include "document/emf_doc.h"
#include "images/image_files.h"
#include "imagewin/error_report_dlg.h"
#include "imagewin/image_doc.h"
#include "imagewin/scan_choice_dlgs.h"
#include "imagewin/scan_dlg.h"
#include "imagewin/scan_source_dlgs.h"
#include "platform/gui/doctemplate.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "recognition/gui/recog_options_dlg.h"
#include "recognition/gui/report_dialogs.h"
#include "scan/fake_scanner.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_SCAN_ACQUIRE = 32867;
constexpr uint32_t ID_SCAN_SELECT = 32868;
constexpr uint32_t ID_SCAN_OWN_INTERFACE = 32949;
constexpr uint32_t ID_SCAN_SCANNERS_INTERFACE = 32950;
constexpr uint32_t ID_FILE_RECOGNIZE = 32863;

class ScanCommandsTest : public AppTest {
 protected:
  ScanCommandsTest() : m_state(std::make_shared<FakeScannerState>()) {
    // Pages of music, 8 x 10 inches, whose staff lines lie 23 pixels apart at 200 dpi.
    m_state->page = [this](int dpi) { return FakeMusicPage(dpi, m_spacingAt100, 0, 8, 10); };
  }
  bool StartWithScanner() {
    CNoteweaveApp::StartOptions options = DefaultOptions();
    options.scanManager = [state = m_state] { return std::make_unique<CFakeScanManager>(state); };
    return Start(options);
  }
  CCmdUI Update(uint32_t id) {
    CCmdUI state(id);
    Frame().RouteUpdate(id, state);
    return state;
  }
  // In the Scan dialog, once its preview is there: one page, scanned.
  static void ScanOnePage(CScanDlg& dlg) {
    ASSERT_TRUE(WaitFor([&] { return dlg.m_bHavePreview; }));
    dlg.Item<QCheckBox>(IDC_MULTIPLE)->setChecked(false);
    dlg.OnMultiple();
    dlg.SetDlgItemText(IDC_PAGES, "1");
    dlg.Item<QPushButton>(IDC_SCAN_PAGE)->click();
  }
  void ChooseScannersInterface(bool scanners) {
    Frame().route(scanners ? ID_SCAN_SCANNERS_INTERFACE : ID_SCAN_OWN_INTERFACE);
  }

  std::shared_ptr<FakeScannerState> m_state;
  double m_spacingAt100 = 11.5;
};

TEST_F(ScanCommandsTest, AcquireAndSelectScannerNeedTheScannerLibraryTheInterfaceChoiceDoesNot) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Update(ID_SCAN_ACQUIRE).m_bEnabled);
  EXPECT_TRUE(Update(ID_SCAN_SELECT).m_bEnabled);
  // A new installation scans with the program's own Scan dialog.
  EXPECT_EQ(Update(ID_SCAN_OWN_INTERFACE).m_nCheck, 1);
  EXPECT_EQ(Update(ID_SCAN_SCANNERS_INTERFACE).m_nCheck, 0);
  ChooseScannersInterface(true);
  EXPECT_NE(g_ScannerSettings.Byte(kScannerFlags) & kScanOwnInterface, 0);
  EXPECT_EQ(Update(ID_SCAN_OWN_INTERFACE).m_nCheck, 0);
  EXPECT_EQ(Update(ID_SCAN_SCANNERS_INTERFACE).m_nCheck, 1);
  Stop();

  auto options = DefaultOptions();
  options.saneLibrary = "libsane-not-there.so.9";
  ASSERT_TRUE(Start(options));
  EXPECT_FALSE(Update(ID_SCAN_ACQUIRE).m_bEnabled);
  EXPECT_FALSE(Update(ID_SCAN_SELECT).m_bEnabled);
  EXPECT_TRUE(Update(ID_SCAN_OWN_INTERFACE).m_bEnabled);
  // The choice was kept over the restart.
  EXPECT_EQ(Update(ID_SCAN_SCANNERS_INTERFACE).m_nCheck, 1);
  Stop();
}

TEST_F(ScanCommandsTest, ThreePagesScannedAreSavedAsOneTiffAndRecognisedIntoAScore) {
  ASSERT_TRUE(StartWithScanner());
  ModalSteps steps;
  steps
      .Then<CScanDlg>([&](CScanDlg& dlg) {
        // The dialog previews the page as it opens: the preview proposes the resolution
        // and the area is cut to the music.
        ASSERT_TRUE(WaitFor([&] { return dlg.m_bHavePreview; }));
        EXPECT_FALSE(dlg.m_rcArea.IsEmpty());
        dlg.Item<QCheckBox>(IDC_MULTIPLE)->setChecked(false);
        dlg.OnMultiple();
        dlg.SetDlgItemText(IDC_PAGES, "3");
        dlg.Item<QCheckBox>(IDC_SCAN_AUTO_PREVIEW)->setChecked(false);
        for (int page = 0; page < 3; ++page) dlg.Item<QPushButton>(IDC_SCAN_PAGE)->click();
      })
      .Then<CScanNextPageDlg>([](CScanNextPageDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); })
      .Then<CScanNextPageDlg>([](CScanNextPageDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); })
      .Then<CAfterScanDlg>([](CAfterScanDlg& d) {
        // The chooser says what it is about.
        EXPECT_FALSE(d.windowTitle().trimmed().isEmpty());
        bool told = false;
        for (QLabel* l : d.findChildren<QLabel*>()) told |= l->text().contains("3 pages were scanned");
        EXPECT_TRUE(told);
        d.Item<QPushButton>(IDC_OK)->click();
      })
      // The Begin Recognition dialog lists the pages just scanned.
      .Then<CBeginRecognitionDlg>([&](CBeginRecognitionDlg& d) {
        EXPECT_EQ(d.RowCount(), 3);
        EXPECT_TRUE(d.RowCount() > 0 && d.RowText(0).contains("scan.tiff")) << d.RowText(0).toStdString();
        d.Item<QPushButton>(IDC_OK)->click();
      })
      // The new score reports its systems before anything else is asked of the user.
      .Then<CSystemReportDlg>([](CSystemReportDlg& d) {
        EXPECT_FALSE(d.m_strReport.isEmpty());
        d.Item<QPushButton>(IDC_CANCEL)->click();
      });
  steps.Start();
  const std::filesystem::path saved = m_dir / "scan.tiff";
  { std::ofstream(saved) << "an earlier file of that name"; }
  m_ui.AnswerFiles({saved.string()});
  ASSERT_TRUE(Frame().route(ID_SCAN_ACQUIRE));
  EXPECT_EQ(steps.Done(), steps.Count());
  EXPECT_TRUE(Texts().empty()) << Texts().front();

  // One file of three pages under the name typed; the earlier file replaced.
  int count = 0;
  ASSERT_EQ(GetImageFilePageCount(saved, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(App().RecentFiles().front(), saved.string());
  EXPECT_TRUE(App().m_strScanFile.empty());

  // The new score holds the three pages in one part named after the file.
  auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument());
  ASSERT_NE(score, nullptr);
  ScoreHeader* h = score->GetEditorHeader();
  ASSERT_EQ(GetPartCount(h), 1);
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, 0));
  EXPECT_STREQ(GetStoreCursor(h, 3)->m_pPart->m_szName, "scan");
  EXPECT_EQ(GetPageCount(h, 3), 3);
  ASSERT_TRUE(GoToPage(h, 3, 2));
  EXPECT_GT(GetSystemCount(h, 3), 0);
  LeaveToHeader(h, 3);
  EXPECT_EQ(m_state->openDevices, 0);
  Stop();
}

// Scanned from a score's window, the pages are recognised into that score: it stays open (no
// question to close it), and the file just saved becomes a new part of it, after the
// recognition options.
TEST_F(ScanCommandsTest, PagesScannedFromAnOpenScoresWindowAreRecognisedIntoIt) {
  ASSERT_TRUE(StartWithScanner());
  auto* score = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("song.vez").string()));
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(App().GetActiveDocument(), score);
  ScoreHeader* h = score->GetEditorHeader();
  ASSERT_NE(h, nullptr);
  const int partsBefore = GetPartCount(h);
  ASSERT_GE(partsBefore, 1);
  bool optionsAsked = false;
  ModalSteps steps;
  steps.Then<CScanDlg>(ScanOnePage)
      .Then<CAfterScanDlg>([](CAfterScanDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); })
      .Then<CRecogOptionsDlg>([&](CRecogOptionsDlg& d) {
        optionsAsked = true;
        d.Item<QPushButton>(IDC_OK)->click();
      });
  steps.Start();
  // Whether to unify the signatures of the parts is the user's; it is left as it is. The page
  // list of a new score has no place here: it would be cancelled.
  bool newScoreListed = false;
  QTimer unify;
  unify.setInterval(5);
  QObject::connect(&unify, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* d = dynamic_cast<CUnifyAfterRecogDlg*>(modal)) d->Item<QPushButton>(IDC_CANCEL)->click();
    if (auto* d = dynamic_cast<CBeginRecognitionDlg*>(modal)) {
      newScoreListed = true;
      d->Item<QPushButton>(IDC_CANCEL)->click();
    }
  });
  unify.start();
  m_ui.AnswerFiles({(m_dir / "verse.tif").string()});
  ASSERT_TRUE(Frame().route(ID_SCAN_ACQUIRE));
  unify.stop();
  EXPECT_EQ(steps.Done(), steps.Count());
  EXPECT_TRUE(optionsAsked);
  EXPECT_FALSE(newScoreListed);
  EXPECT_TRUE(Texts().empty()) << Texts().front();  // no question to close the score

  // The same score, with the page scanned as its new last part, named after the file.
  ASSERT_EQ(App().CountOpenDocuments(kMaskScore), 1);
  EXPECT_EQ(App().GetActiveDocument(), score);
  ASSERT_EQ(score->GetEditorHeader(), h);
  ASSERT_EQ(GetPartCount(h), partsBefore + 1);
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, partsBefore));
  EXPECT_STREQ(GetStoreCursor(h, 3)->m_pPart->m_szName, "verse");
  ASSERT_EQ(GetPageCount(h, 3), 1);
  ASSERT_TRUE(GoToPage(h, 3, 0));
  EXPECT_GT(GetSystemCount(h, 3), 0);
  LeaveToHeader(h, 3);
  EXPECT_TRUE(score->IsModified());
  int count = 0;
  ASSERT_EQ(GetImageFilePageCount(m_dir / "verse.tif", &count), 0);
  EXPECT_EQ(count, 1);
  score->SetModifiedFlag(false);
  Stop();
}

TEST_F(ScanCommandsTest, PagesOfTheScannersOwnInterfaceOpenInTheImageEditor) {
  m_spacingAt100 = 23.0 / 3;  // 23 pixels at the scanner's 300 dpi
  ASSERT_TRUE(StartWithScanner());
  ChooseScannersInterface(true);
  ModalSteps steps;
  for (int page = 0; page < 3; ++page) {
    steps.Then<CDeviceOptionsDlg>([](CDeviceOptionsDlg& d) {
      // The scanner's own area, in its millimetres: the top of the page.
      dynamic_cast<QDoubleSpinBox*>(d.OptionControl("br-y"))->setValue(60);
      d.Item<QPushButton>(IDC_OK)->click();
    });
    steps.Then<CScannerUIAfterPageDlg>([page](CScannerUIAfterPageDlg& d) {
      EXPECT_EQ(d.GetDlgItemText(IDC_SCANNED_COUNT).toInt(), page + 1);
      d.Item<QPushButton>(page < 2 ? IDC_SCAN_NEXT_PAGE : IDC_OPEN_IN_EDITOR)->click();
    });
  }
  steps.Start();
  ASSERT_TRUE(Frame().route(ID_SCAN_ACQUIRE));
  EXPECT_EQ(steps.Done(), steps.Count());
  EXPECT_TRUE(Texts().empty()) << Texts().front();
  ASSERT_EQ(App().CountOpenDocuments(kMaskImage), 1);
  auto* doc = dynamic_cast<CImageDoc*>(App().GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPageCount(), 3);
  EXPECT_EQ(doc->GetCurrentPageIndex(), 0);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetEditMode(), kEditSelect);
  EXPECT_EQ(Frame().CurrentLayout(), kLayoutImage);
  // The editor's page as it keeps its pages: a set bit is ink. The page has staff lines.
  const EngineImage* page = doc->GetPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ImgGetXDpi(page), 300);
  int ink = 0;
  for (int y = 0; y < ImgGetHeight(page); ++y)
    for (int x = 0; x < ImgGetWidth(page); x += 8) ink += __builtin_popcount(ImgGetRow(page, y)[x / 8]);
  EXPECT_GT(ink, 0);
  EXPECT_LT(ink, ImgGetWidth(page) * ImgGetHeight(page) / 4);
  Stop();
}

TEST_F(ScanCommandsTest, FailuresAndCancelsLeaveNeitherFilesNorDocuments) {
  ASSERT_TRUE(StartWithScanner());
  // The scanner's own interface on a busy scanner: the error report, then nothing.
  ChooseScannersInterface(true);
  m_state->busy = true;
  std::string stack;
  ModalSteps busy;
  busy.Then<CErrorReportDlg>([&](CErrorReportDlg& d) {
    stack = d.Item<QPlainTextEdit>(IDC_ERROR_STACK)->toPlainText().toStdString();
    d.Item<QPushButton>(IDC_OK)->click();
  });
  busy.Start();
  ASSERT_TRUE(Frame().route(ID_SCAN_ACQUIRE));
  EXPECT_EQ(busy.Done(), 1u);
  EXPECT_NE(stack.find("Device busy"), std::string::npos) << stack;
  EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);

  // The Scan dialog: a page scanned, the save cancelled, asked again, then dropped.
  m_state->busy = false;
  ChooseScannersInterface(false);
  ModalSteps cancelled;
  cancelled.Then<CScanDlg>(ScanOnePage)
      .Then<CAfterScanDlg>([](CAfterScanDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); })
      .Then<CAfterScanDlg>([](CAfterScanDlg& d) { d.Item<QPushButton>(IDC_CANCEL)->click(); });
  cancelled.Start();
  m_ui.AnswerFiles({});  // the save dialog cancelled
  ASSERT_TRUE(Frame().route(ID_SCAN_ACQUIRE));
  EXPECT_EQ(cancelled.Done(), cancelled.Count());
  EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);
  for (const auto& entry : std::filesystem::directory_iterator(m_dir))
    EXPECT_NE(QString::fromStdString(entry.path().extension().string()).compare(".tif", Qt::CaseInsensitive), 0)
        << entry.path();
  EXPECT_EQ(m_state->openDevices, 0);
  Stop();
}

// A page scanned blank cannot be recognised: saved under the name typed, whatever the case of
// its extension, its recognition, into a new score or into the open one, ends with one message
// naming the page and why, and no other message or window after it.
TEST_F(ScanCommandsTest, AFailedRecognitionOfAScanIsToldOnceAndTheFileKeepsTheNameTyped) {
  m_state->page = [](int) { return ImagePtr(); };  // a white page
  ASSERT_TRUE(StartWithScanner());
  struct Case {
    const char* name;
    bool intoOpenScore;
    const char* typed;
    const char* written;
  } cases[] = {
      {"into a new score", false, "scan1.tif", "scan1.tif"},
      {"a name without an extension", false, "plain", "plain.tif"},
      {"into the open score", true, "Blank.Tiff", "Blank.Tiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEMFDoc* score = nullptr;
    if (c.intoOpenScore) {
      score = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("song.vez").string()));
      ASSERT_NE(score, nullptr);
    }
    ModalSteps steps;
    steps.Then<CScanDlg>(ScanOnePage).Then<CAfterScanDlg>([](CAfterScanDlg& d) {
      d.Item<QPushButton>(IDC_OK)->click();
    });
    if (c.intoOpenScore)
      steps.Then<CRecogOptionsDlg>([](CRecogOptionsDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); });
    else
      steps.Then<CBeginRecognitionDlg>([](CBeginRecognitionDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); });
    steps.Start();
    // Any other window that opens on the way is one too many: it is noted and closed.
    std::vector<std::string> others;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || dynamic_cast<CScanDlg*>(modal) || dynamic_cast<CAfterScanDlg*>(modal) ||
          dynamic_cast<CRecogOptionsDlg*>(modal) || dynamic_cast<CBeginRecognitionDlg*>(modal))
        return;
      others.push_back(modal->metaObject()->className());
      modal->close();
    });
    watch.start();
    m_ui.Clear();
    m_ui.AnswerFiles({(m_dir / c.typed).string()});
    ASSERT_TRUE(Frame().route(ID_SCAN_ACQUIRE));
    watch.stop();
    EXPECT_EQ(steps.Done(), steps.Count());
    EXPECT_TRUE(others.empty()) << others.front();
    ASSERT_EQ(Texts().size(), 1u) << ::testing::PrintToString(Texts());
    EXPECT_NE(Texts()[0].find(c.written), std::string::npos) << Texts()[0];
    EXPECT_NE(Texts()[0].find("blank"), std::string::npos) << Texts()[0];
    EXPECT_TRUE(std::filesystem::exists(m_dir / c.written));
    EXPECT_EQ(App().RecentFiles().front(), (m_dir / c.written).string());
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore), c.intoOpenScore ? 1 : 0);
    if (score) {
      // The open score is as it was, its window where it stood: on its part's first staff.
      ScoreHeader* h = score->GetEditorHeader();
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(GetPartCount(h), 1);
      EXPECT_EQ(GetPartIndex(h, 0), 0);
      EXPECT_EQ(GetPageIndex(h, 0), 0);
      EXPECT_EQ(GetStaffIndex(h, 0), 0);
      score->SetModifiedFlag(false);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(m_dir))
    EXPECT_NE(entry.path().extension(), ".TIF") << entry.path();
  Stop();
}

TEST_F(ScanCommandsTest, TheBeginRecognitionDialogsScanButtonAddsTheScannedPagesToItsList) {
  ASSERT_TRUE(StartWithScanner());
  ChooseScannersInterface(true);
  int rows = -1;
  bool aboutSeen = false;
  ModalSteps steps;
  steps
      .Then<CBeginRecognitionDlg>([&](CBeginRecognitionDlg& d) {
        // The box says whether the program's own interface is used; checking it chooses it.
        auto* own = d.Item<QCheckBox>(IDC_SCANNER_INTERFACE);
        EXPECT_FALSE(own->isChecked());
        own->setChecked(true);
        d.Item<QPushButton>(IDC_SCAN)->click();
        rows = d.RowCount();
        d.Item<QPushButton>(IDC_ABOUT)->click();
        d.Item<QPushButton>(IDC_CANCEL)->click();
      })
      .Then<CScanDlg>(ScanOnePage)
      .Then<CAboutDlg>([&](CAboutDlg& d) {
        aboutSeen = true;
        d.EndDialog(IDC_CANCEL);
      });
  steps.Start();
  m_ui.AnswerFiles({(m_dir / "list.tif").string()});
  Frame().route(ID_FILE_RECOGNIZE);
  EXPECT_EQ(steps.Done(), steps.Count());
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(aboutSeen);
  EXPECT_EQ(g_ScannerSettings.Byte(kScannerFlags) & kScanOwnInterface, 0);
  int count = 0;
  EXPECT_EQ(GetImageFilePageCount(m_dir / "list.tif", &count), 0);
  EXPECT_EQ(count, 1);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
