// The scanning dialogs: the Scan dialog with its preview, area, value texts, batch of pages,
// resolution proposal, failures and document feeder; the dialogs between and after pages, the
// error report, the choice of the scanner and the scanner's own interface.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <deque>

#include "image_views/image_views_fixture.h"
#include "images/page_image.h"
#include "images/staff_spacing.h"
#include "imagewin/error_report_dlg.h"
#include "imagewin/page_thumbnail.h"
#include "imagewin/scan_choice_dlgs.h"
#include "imagewin/scan_dlg.h"
#include "imagewin/scan_source_dlgs.h"
#include "platform/core/files.h"
#include "platform/core/ui.h"
#include "platform/gfx/dib.h"
#include "platform/scan/sane_manager.h"
#include "scan/fake_scanner.h"

namespace vuvoze::test {
namespace {

// The Scanner block as a new installation has it.
std::array<uint8_t, kScannerBlockSize> DefaultBlock() { return {0x97, 0x01, 0x5E, 0x01, 0xF6, 0xFF, 0, 0, 0xB0, 0}; }

// The Scan dialog with the next-page dialog answered from a queue (Finish when empty).
class ScriptedScanDlg : public CScanDlg {
 public:
  using CScanDlg::CScanDlg;
  std::deque<int> nextPage;
  int asked = 0;

 protected:
  int AskNextPage(int scanned) override {
    ++asked;
    lastScanned = scanned;
    if (nextPage.empty()) return IDC_SCAN_FINISH;
    const int answer = nextPage.front();
    nextPage.pop_front();
    return answer;
  }

 public:
  int lastScanned = 0;
};

class ScanDialogTest : public ImageViewsTest {
 protected:
  ScanDialogTest() : m_state(std::make_shared<FakeScannerState>()), m_manager(m_state) {
    m_block = DefaultBlock();
    // No preview of its own as a dialog opens, unless a test asks for it.
    m_block[kScannerFlags] &= uint8_t(~kScanAutoPreview);
    // Music with its staff lines `m_spacingAt100` pixels apart at 100 dpi, turned by m_turn.
    m_state->page = [this](int dpi) { return FakeMusicPage(dpi, m_spacingAt100, m_turn, 8, 10); };
  }
  // A dialog started as the program starts it.
  std::unique_ptr<ScriptedScanDlg> Open() {
    auto dlg = std::make_unique<ScriptedScanDlg>(m_manager, CFakeScanManager::kName, m_block.data());
    dlg->resize(700, 600);
    dlg->Create();  // OnInitDialog runs; shown modeless
    return dlg;
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  void UsePages(ScriptedScanDlg& dlg, int pages) {
    dlg.item(IDC_MULTIPLE)->setProperty("checked", false);
    dlg.OnMultiple();
    dlg.SetDlgItemText(IDC_PAGES, QString::number(pages));
  }

  std::array<uint8_t, kScannerBlockSize> m_block;
  std::shared_ptr<FakeScannerState> m_state;
  CFakeScanManager m_manager;
  double m_spacingAt100 = 10;
  double m_turn = 0;
};

TEST_F(ScanDialogTest, StartsFromTheSettingsBlockWithItsValueTexts) {
  m_block = DefaultBlock();
  auto dlg = Open();
  EXPECT_EQ(dlg->m_nResolution, 350);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RESOLUTION_TEXT), "350 dpi");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_BRIGHTNESS_TEXT), "-10 %");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_CONTRAST_TEXT), "0");
  // 176 shown as MulDiv(201, 176, 256) - 100.
  EXPECT_EQ(dlg->GetDlgItemText(IDC_THRESHOLD_TEXT), "+38 %");
  EXPECT_EQ(dlg->Item<QComboBox>(IDC_PAPER_SIZE)->currentIndex(), 2);  // Legal
  EXPECT_EQ(dlg->Item<QComboBox>(IDC_PAPER_SIZE)->itemText(0), " Letter (8.5x11 in)");
  EXPECT_EQ(dlg->Item<QComboBox>(IDC_PAPER_SOURCE)->itemText(1), "Automatic");
  // 0x97: deskew, preview, cropping, automatic resolution; no invert, no grey.
  EXPECT_TRUE(dlg->Item<QCheckBox>(IDC_AUTO_DESKEW)->isChecked());
  EXPECT_TRUE(dlg->Item<QCheckBox>(IDC_SCAN_AUTO_PREVIEW)->isChecked());
  EXPECT_TRUE(dlg->Item<QCheckBox>(IDC_AUTO_CROP)->isChecked());
  EXPECT_FALSE(dlg->Item<QCheckBox>(IDC_INVERT_IMAGE)->isChecked());
  EXPECT_FALSE(dlg->Item<QCheckBox>(IDC_OVERRIDE_GREY)->isChecked());
  EXPECT_TRUE(dlg->Item<QCheckBox>(IDC_AUTO_RESOLUTION)->isChecked());
  // Cropping waits for a preview; the page count for Multiple off; the threshold for grey.
  EXPECT_FALSE(dlg->item(IDC_AUTO_CROP)->isEnabled());
  EXPECT_FALSE(dlg->item(IDC_PAGES)->isEnabled());
  EXPECT_FALSE(dlg->item(IDC_THRESHOLD_BAR)->isEnabled());
  // The automatic resolution holds the bar until a preview measured one.
  EXPECT_FALSE(dlg->item(IDC_RESOLUTION_BAR)->isEnabled());
  // With Preview checked the dialog previews the page as soon as it is shown.
  EXPECT_FALSE(dlg->m_bHavePreview);
  Settle();
  EXPECT_TRUE(dlg->m_bHavePreview);
  EXPECT_EQ(dlg->m_nResolution, 230);
}

TEST_F(ScanDialogTest, ScrollBarsStepAsTheirTableSays) {
  auto dlg = Open();
  dlg->Item<QCheckBox>(IDC_AUTO_RESOLUTION)->setChecked(false);
  dlg->OnAutoResolution();
  struct Case {
    int id, start, code, expected;
  } cases[] = {
      {IDC_RESOLUTION_BAR, 337, CScanDlg::kPageLeft, 325}, {IDC_RESOLUTION_BAR, 337, CScanDlg::kPageRight, 350},
      {IDC_RESOLUTION_BAR, 350, CScanDlg::kPageLeft, 325}, {IDC_RESOLUTION_BAR, 350, CScanDlg::kLineRight, 351},
      {IDC_RESOLUTION_BAR, 600, CScanDlg::kRightEnd, 600}, {IDC_RESOLUTION_BAR, 160, CScanDlg::kPageLeft, 150},
      {IDC_BRIGHTNESS_BAR, 0, CScanDlg::kPageRight, 10},   {IDC_BRIGHTNESS_BAR, -95, CScanDlg::kPageLeft, -100},
      {IDC_CONTRAST_BAR, 5, CScanDlg::kLeftEnd, 4},        {IDC_THRESHOLD_BAR, 176, CScanDlg::kPageRight, 189},
      {IDC_THRESHOLD_BAR, 5, CScanDlg::kPageLeft, 0},      {IDC_THRESHOLD_BAR, 100, CScanDlg::kEndScroll, 100},
  };
  for (const Case& c : cases) {
    dlg->OnHScroll(c.id, CScanDlg::kThumbPosition, c.start);
    dlg->OnHScroll(c.id, c.code);
    EXPECT_EQ(dlg->BarValue(c.id), c.expected) << c.id << " from " << c.start << " code " << c.code;
  }
  dlg->OnHScroll(IDC_RESOLUTION_BAR, CScanDlg::kThumbTrack, 300);
  EXPECT_EQ(dlg->m_nResolution, 300);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RESOLUTION_TEXT), "300 dpi");
  EXPECT_EQ(CScanDlg::PercentText(0), "0");
  EXPECT_EQ(CScanDlg::ThresholdPercent(0), -100);
  EXPECT_EQ(CScanDlg::ThresholdPercent(255), 100);
}

TEST_F(ScanDialogTest, APreviewMeasuresSpacingAndSkewAndProposesTheResolution) {
  struct Case {
    double spacingAt100, turn;
    int autoResolution;
  } cases[] = {{10, 0, 230}, {8, 1.5, 280}};
  for (const Case& c : cases) {
    m_spacingAt100 = c.spacingAt100;
    m_turn = c.turn;
    auto dlg = Open();
    dlg->OnPreview();
    ASSERT_TRUE(dlg->m_bHavePreview) << (m_ui.Texts().empty() ? "" : m_ui.Texts().front());
    EXPECT_EQ(ImgGetXDpi(dlg->m_previewPlain.get()), kPreviewResolution);
    EXPECT_EQ(dlg->m_nAutoResolution, c.autoResolution);
    EXPECT_EQ(dlg->m_nResolution, c.autoResolution);  // Automatic Resolution is checked
    EXPECT_NEAR(dlg->m_dSkew, c.turn, 0.4);
    EXPECT_TRUE(dlg->item(IDC_AUTO_CROP)->isEnabled());
    // Cropping found the music on the page.
    EXPECT_FALSE(dlg->m_rcArea.IsEmpty());
    // The preview shown is the deskewed one while Deskew is checked.
    EXPECT_EQ(dlg->ShownPreview(), &dlg->m_previewDeskewed);
    dlg->Item<QCheckBox>(IDC_AUTO_DESKEW)->setChecked(false);
    dlg->OnDeskew();
    EXPECT_EQ(dlg->ShownPreview(), &dlg->m_previewPlain);
    // The preview's resolution request went to the scanner.
    EXPECT_NE(std::find(m_state->sets.begin(), m_state->sets.end(), "resolution=100"), m_state->sets.end());
  }
  // A preview without staves: the automatic resolution is switched off.
  m_state->page = nullptr;
  auto dlg = Open();
  dlg->OnPreview();
  EXPECT_TRUE(dlg->m_bHavePreview);
  EXPECT_FALSE(dlg->item(IDC_AUTO_RESOLUTION)->isEnabled());
  EXPECT_FALSE(dlg->Item<QCheckBox>(IDC_AUTO_RESOLUTION)->isChecked());
  EXPECT_EQ(dlg->m_dSkew, 0.0);
}

TEST_F(ScanDialogTest, TheAreaDraggedOverThePreviewBecomesTheScanFrame) {
  auto dlg = Open();
  dlg->Item<QCheckBox>(IDC_AUTO_CROP)->setChecked(false);
  dlg->Item<QComboBox>(IDC_PAPER_SIZE)->setCurrentIndex(0);  // Letter
  dlg->OnPreview();
  ASSERT_TRUE(dlg->m_bHavePreview);
  EXPECT_TRUE(dlg->m_rcArea.IsEmpty());
  std::array<double, 4> frame;
  EXPECT_FALSE(dlg->AreaToFrame(&frame));
  EXPECT_DOUBLE_EQ(frame[2], 8.5);

  // Dragged from the bottom right to the top left: the area is put in order.
  const QPoint o = dlg->PreviewOrigin();
  dlg->OnPreviewButtonDown(o + QPoint(60, 80));
  EXPECT_TRUE(dlg->m_bDragging);
  dlg->OnPreviewMouseMove(o + QPoint(30, 40), true);
  dlg->OnPreviewButtonUp(o + QPoint(10, 20));
  EXPECT_FALSE(dlg->m_bDragging);
  EXPECT_EQ(dlg->m_rcArea.left, 10);
  EXPECT_EQ(dlg->m_rcArea.top, 20);
  EXPECT_EQ(dlg->m_rcArea.right, 60);
  EXPECT_EQ(dlg->m_rcArea.bottom, 80);
  // A preview pixel shown is `factor` hundredths of an inch.
  const double f = dlg->Item<CPageThumbnail>(IDC_SCAN_PREVIEW)->m_nFactor;
  ASSERT_TRUE(dlg->AreaToFrame(&frame));
  EXPECT_NEAR(frame[0], 10 * f * 0.01, 1e-9);
  EXPECT_NEAR(frame[1], 20 * f * 0.01, 1e-9);
  EXPECT_NEAR(frame[2], 60 * f * 0.01, 1e-9);
  EXPECT_NEAR(frame[3], 80 * f * 0.01, 1e-9);

  // The handles: the edges by their bands, the corners by two bits; dragging the right edge
  // moves only it.
  dlg->m_rcArea = {20, 20, 120, 160};
  struct Hit {
    QPoint at;  // in preview-bitmap pixels
    int edges;
  } hits[] = {{{20, 90}, 1}, {{70, 20}, 2},    {{120, 90}, 4}, {{70, 160}, 8},
              {{20, 20}, 3}, {{120, 160}, 12}, {{120, 20}, 6}, {{70, 90}, 0}};
  for (const Hit& h : hits) EXPECT_EQ(dlg->AreaHitTest(o + h.at), h.edges) << h.at.x() << "," << h.at.y();
  dlg->OnPreviewButtonDown(o + QPoint(121, 90));
  dlg->OnPreviewButtonUp(o + QPoint(140, 95));
  EXPECT_EQ(dlg->m_rcArea.left, 20);
  EXPECT_EQ(dlg->m_rcArea.right, 140);
  EXPECT_EQ(dlg->m_rcArea.bottom, 160);
  EXPECT_EQ(CScanDlg::CursorOfEdges(1), Qt::SizeHorCursor);
  EXPECT_EQ(CScanDlg::CursorOfEdges(8), Qt::SizeVerCursor);
  EXPECT_EQ(CScanDlg::CursorOfEdges(12), Qt::SizeFDiagCursor);
  EXPECT_EQ(CScanDlg::CursorOfEdges(9), Qt::SizeBDiagCursor);
  EXPECT_EQ(CScanDlg::CursorOfEdges(0), Qt::CrossCursor);
  // Without the area bit of the settings the preview takes no area.
  m_block[kScannerFlags] &= uint8_t(~kScanAreaSelection);
  dlg->OnPreviewButtonDown(o + QPoint(5, 5));
  EXPECT_FALSE(dlg->m_bDragging);
}

TEST_F(ScanDialogTest, ABatchOfThreePagesEndsWithThemAtTheResolutionUsed) {
  m_spacingAt100 = 23.0 / 2;  // 23 pixels at 200 dpi: no proposal
  auto dlg = Open();
  dlg->Item<QCheckBox>(IDC_AUTO_RESOLUTION)->setChecked(false);
  dlg->OnAutoResolution();
  dlg->OnHScroll(IDC_RESOLUTION_BAR, CScanDlg::kThumbPosition, 200);
  UsePages(*dlg, 3);
  dlg->nextPage = {IDC_OK, IDC_OK};
  for (int i = 0; i < 3; ++i) dlg->OnScan();
  EXPECT_EQ(dlg->asked, 2);
  EXPECT_EQ(dlg->result(), IDC_OK);
  EXPECT_TRUE(m_ui.Texts().empty()) << m_ui.Texts().front();
  std::vector<ImagePtr> pages = dlg->TakePages();
  ASSERT_EQ(pages.size(), 3u);
  for (const ImagePtr& p : pages) {
    EXPECT_EQ(ImgGetXDpi(p.get()), 200);
    EXPECT_EQ(GetImageBitCount(p.get()), 1);
  }
  // The settings went back into the block: the resolution chosen, Multiple off.
  EXPECT_EQ(GetLE16(m_block.data() + kScannerResolution), 200);
  EXPECT_EQ(m_block[kScannerMultiple] & 1, 0);
  EXPECT_EQ(m_block[kScannerFlags] & kScanAutoResolution, 0);
}

TEST_F(ScanDialogTest, AScanFarFromTwentyThreePixelsBetweenLinesIsOfferedAgainAtABetterResolution) {
  m_spacingAt100 = 10;  // 30 pixels at 300 dpi: 230 dpi is proposed
  for (int answer : {kIdYes, kIdNo}) {
    m_ui.Clear();
    m_state->sets.clear();
    auto dlg = Open();
    dlg->Item<QCheckBox>(IDC_AUTO_RESOLUTION)->setChecked(false);
    dlg->OnAutoResolution();
    dlg->OnHScroll(IDC_RESOLUTION_BAR, CScanDlg::kThumbPosition, 300);
    UsePages(*dlg, 1);
    m_ui.Answer(answer);
    dlg->OnScan();
    Settle();  // the scan posted again after Reset
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    EXPECT_EQ(m_ui.Messages()[0].caption, "Scanning");
    EXPECT_NE(m_ui.Messages()[0].text.find("scanned at 230 dpi"), std::string::npos);
    EXPECT_EQ(dlg->result(), IDC_OK);
    std::vector<ImagePtr> pages = dlg->TakePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ImgGetXDpi(pages[0].get()), answer == kIdYes ? 230 : 300);
  }
}

TEST_F(ScanDialogTest, AFailedPageAsksRetryOrCancelAndCancelDropsTheBatch) {
  m_spacingAt100 = 23.0 * 100 / 150;  // no proposal at 150 dpi
  auto dlg = Open();
  dlg->Item<QCheckBox>(IDC_AUTO_RESOLUTION)->setChecked(false);
  dlg->OnAutoResolution();
  dlg->OnHScroll(IDC_RESOLUTION_BAR, CScanDlg::kThumbPosition, 150);
  UsePages(*dlg, 3);
  dlg->nextPage = {IDC_OK};
  dlg->OnScan();  // page 1
  ASSERT_EQ(dlg->m_nScanned, 1);
  // The scanner is lost during page 2: Retry scans again once it is back.
  m_state->loseAfterBytes = 10;
  m_ui.Answer(kIdRetry);
  dlg->OnScan();
  ASSERT_EQ(m_ui.Texts().size(), 1u);
  EXPECT_EQ(m_ui.Texts()[0], "Scanner not ready.");
  EXPECT_EQ(m_ui.Messages()[0].style & kMbButtonMask, kMbRetryCancel);
  EXPECT_EQ(dlg->m_nScanned, 1);
  EXPECT_FALSE(dlg->item(IDC_SCAN_DEFAULT)->isEnabled());
  m_state->loseAfterBytes = -1;
  Settle();
  EXPECT_EQ(dlg->m_nScanned, 2);
  // Busy at page 3: Cancel ends the dialog without pages.
  m_state->busy = true;
  m_ui.Answer(kIdCancel);
  dlg->OnScan();
  EXPECT_EQ(dlg->result(), IDC_CANCEL);
  EXPECT_EQ(dlg->m_nScanned, 0);
  EXPECT_TRUE(dlg->TakePages().empty());
  EXPECT_EQ(m_state->openDevices, 0);
}

TEST_F(ScanDialogTest, AFailedPreviewSaysSoAndKeepsThePagesOfTheBatch) {
  m_spacingAt100 = 23.0 * 100 / 350;  // no proposal at the block's 350 dpi
  auto dlg = Open();
  UsePages(*dlg, 2);
  dlg->nextPage = {IDC_OK};
  dlg->Item<QCheckBox>(IDC_SCAN_AUTO_PREVIEW)->setChecked(false);
  dlg->OnScan();
  ASSERT_EQ(dlg->m_nScanned, 1);
  m_state->busy = true;
  dlg->OnPreview();
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Scanner not ready."});
  EXPECT_FALSE(dlg->m_bHavePreview);
  EXPECT_EQ(dlg->m_nScanned, 1);
  EXPECT_TRUE(dlg->item(IDC_SCAN_PAGE)->isEnabled());
}

TEST_F(ScanDialogTest, TheFeederScansItsPagesThroughAPrivateFileAndLoadsAsManyAsAsked) {
  struct Case {
    int feederPages, asked;
    int loaded;
    const char* message;
  } cases[] = {{3, 2, 2, nullptr}, {2, 5, 2, nullptr}, {0, 2, 0, "Scanner not ready in multipage mode."}};
  for (const Case& c : cases) {
    m_ui.Clear();
    m_state->feederPages = c.feederPages;
    m_block[kScannerSource] = 0;
    auto dlg = Open();
    UsePages(*dlg, c.asked);
    dlg->Item<QComboBox>(IDC_PAPER_SOURCE)->setCurrentIndex(1);
    dlg->Item<QComboBox>(IDC_PAPER_SIZE)->setCurrentIndex(0);
    dlg->OnScan();
    EXPECT_EQ(dlg->m_nScanned, c.loaded);
    if (c.message) {
      EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{c.message});
      EXPECT_NE(dlg->result(), IDC_OK);
    } else {
      EXPECT_TRUE(m_ui.Texts().empty());
      EXPECT_EQ(dlg->result(), IDC_OK);
    }
    // Nothing is left in the temporary folder.
    std::error_code ec;
    const auto folder = files::PrivateTempFolder("vuvoze-scan", ec);
    EXPECT_FALSE(std::filesystem::exists(folder / "~scantmp.tif"));
    EXPECT_EQ(m_block[kScannerSource], c.message ? 0 : 1);
  }
}

TEST_F(ScanDialogTest, DefaultPutsTheDesignedValuesBack) {
  auto dlg = Open();
  dlg->OnHScroll(IDC_BRIGHTNESS_BAR, CScanDlg::kThumbPosition, 40);
  dlg->Item<QCheckBox>(IDC_OVERRIDE_GREY)->setChecked(true);
  dlg->OnOverrideGrey();
  dlg->OnDefault();
  EXPECT_EQ(dlg->BarValue(IDC_RESOLUTION_BAR), 350);
  EXPECT_EQ(dlg->BarValue(IDC_BRIGHTNESS_BAR), -10);
  EXPECT_EQ(dlg->BarValue(IDC_CONTRAST_BAR), 0);
  EXPECT_EQ(dlg->BarValue(IDC_THRESHOLD_BAR), 176);
  EXPECT_FALSE(dlg->Item<QCheckBox>(IDC_OVERRIDE_GREY)->isChecked());
  EXPECT_FALSE(dlg->item(IDC_THRESHOLD_BAR)->isEnabled());
  EXPECT_EQ(dlg->Item<QComboBox>(IDC_PAPER_SIZE)->currentIndex(), 0);
  EXPECT_TRUE(dlg->Item<QCheckBox>(IDC_AUTO_DESKEW)->isChecked());
  EXPECT_TRUE(dlg->Item<QCheckBox>(IDC_MULTIPLE)->isChecked());
  EXPECT_FALSE(dlg->item(IDC_PAGES)->isEnabled());
}

TEST_F(ScanDialogTest, TheSmallDialogsEndWithTheirButtonsIds) {
  struct Case {
    std::function<CDialog*()> make;
    int button;
  } cases[] = {
      {[] { return new CScanNextPageDlg(2); }, IDC_OK},
      {[] { return new CScanNextPageDlg(2); }, IDC_SCAN_FINISH},
      {[] { return new CScanNextPageDlg(2); }, IDC_CANCEL},
      {[] { return new CAfterScanDlg(2); }, IDC_OPEN_IN_EDITOR},
      {[] { return new CAfterScanDlg(2); }, IDC_OK},
      {[] { return new CScannerUIAfterPageDlg(3); }, IDC_SCAN_NEXT_PAGE},
      {[] { return new CScannerUIAfterPageDlg(3); }, IDC_CANCEL},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDialog> dlg(c.make());
    WhenModal([&](QWidget*) { dlg->Item<QPushButton>(c.button)->click(); });
    EXPECT_EQ(dlg->DoModal(), c.button);
  }
  CScanNextPageDlg next(7);
  EXPECT_EQ(next.GetDlgItemText(IDC_SCANNED_COUNT), "7");
}

TEST_F(ScanDialogTest, TheErrorReportListsTheErrorStackOnlyForAFailure) {
  EXPECT_EQ(ReportScanFailure(0, {"unused"}, nullptr), 0);
  bool shown = false;
  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<CErrorReportDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), "Error Report");
    EXPECT_EQ(dlg->m_nEntries, 2);
    EXPECT_EQ(dlg->Item<QPlainTextEdit>(IDC_ERROR_STACK)->toPlainText(),
              "Opening the scanner \"fake:music\": Device busy\nsecond");
    for (int id : {IDC_SAVE_LOG, IDC_TO_CLIPBOARD, IDC_CLEAR_LOG}) EXPECT_FALSE(dlg->item(id)->isEnabled());
    dlg->Item<QPushButton>(IDC_OK)->click();
  });
  EXPECT_EQ(ReportScanFailure(-1, {"Opening the scanner \"fake:music\": Device busy", "second"}, nullptr), 1);
  EXPECT_TRUE(shown);
}

TEST_F(ScanDialogTest, SelectSourceListsTheScannersAndKeepsTheOneChosen) {
  std::string device;
  WhenModal([](QWidget* w) {
    auto* dlg = dynamic_cast<CSelectSourceDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->RowCount(), 1);
    EXPECT_EQ(dlg->Item<QListWidget>(IDC_SOURCE_LIST)->item(0)->text(), "Vuvoze Music scanner (flatbed scanner)");
    dlg->Item<QPushButton>(IDC_OK)->click();
  });
  EXPECT_TRUE(SelectScanSource(nullptr, m_manager, &device));
  EXPECT_EQ(device, CFakeScanManager::kName);
  // No scanner: said so, nothing chosen.
  m_state->noDevices = true;
  device = "kept";
  EXPECT_FALSE(SelectScanSource(nullptr, m_manager, &device));
  EXPECT_EQ(device, "kept");
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"No scanner was found"});
}

TEST_F(ScanDialogTest, TheScannersOwnInterfaceShowsItsOptionsAndScansWithThem) {
  // SANE's test backend: its own options, one switching others on.
  scan::CSaneManager sane;
  int step = 0;
  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<CDeviceOptionsDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    auto mode = [&] { return dynamic_cast<QComboBox*>(dlg->OptionControl("mode")); };
    ASSERT_NE(mode(), nullptr);
    EXPECT_EQ(dlg->OptionControl("three-pass"), nullptr);  // inactive in grey
    // The controls are made again when the scanner switches options on or off.
    mode()->setCurrentText("Color");
    Settle();
    EXPECT_NE(dlg->OptionControl("three-pass"), nullptr);
    mode()->setCurrentText("Gray");
    Settle();
    EXPECT_EQ(dlg->OptionControl("three-pass"), nullptr);
    // A small page: 10 x 10 mm at 100 dpi.
    auto* right = dynamic_cast<QDoubleSpinBox*>(dlg->OptionControl("br-x"));
    auto* bottom = dynamic_cast<QDoubleSpinBox*>(dlg->OptionControl("br-y"));
    auto* resolution = dynamic_cast<QDoubleSpinBox*>(dlg->OptionControl("resolution"));
    ASSERT_TRUE(right && bottom && resolution);
    right->setValue(10);
    bottom->setValue(10);
    resolution->setValue(100);
    Settle();
    step = 1;
    dlg->Item<QPushButton>(IDC_OK)->click();
  });
  ImagePtr page;
  ScanReport report;
  ASSERT_EQ(AcquireNativePage(nullptr, sane, "", &page, report), kScanOk);
  EXPECT_EQ(step, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(ImgGetWidth(page.get()), 39);
  EXPECT_EQ(ImgGetXDpi(page.get()), 100);
  // Closed without scanning: no page and no failure.
  WhenModal([](QWidget* w) { static_cast<CDialog*>(w)->Item<QPushButton>(IDC_CANCEL)->click(); });
  ImagePtr none;
  EXPECT_EQ(AcquireNativePage(nullptr, sane, "", &none, report), kScanDeclined);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace vuvoze::test
