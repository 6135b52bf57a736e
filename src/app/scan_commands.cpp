// Scanning printed music: File > Scan Music (Acquire, Select Scanner, Choose Interface), the
// loop through the scanner's own interface, and what becomes of a batch of scanned pages:
// saved as one multi-page TIFF file and recognised, opened in the image editor, or dropped.

#include <QApplication>
#include <filesystem>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "document/emf_doc.h"
#include "images/image_files.h"
#include "images/page_image.h"
#include "images/staff_spacing.h"
#include "imagewin/error_report_dlg.h"
#include "imagewin/image_doc.h"
#include "imagewin/scan_choice_dlgs.h"
#include "imagewin/scan_dlg.h"
#include "imagewin/scan_source_dlgs.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/doctemplate.h"
#include "platform/scan/sane_manager.h"
#include "recognition/gui/begin_recognition_dlg.h"

namespace vuvoze {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t ID_SCAN_ACQUIRE = 32867;
constexpr uint32_t ID_SCAN_OWN_INTERFACE = 32949;

constexpr uint32_t kIdsImproperResolution = 170;  // caption of the resolution question
constexpr uint32_t kIdsScanAtResolution = 306;
constexpr uint32_t kIdsReset = 24748;
constexpr uint32_t kIdsIgnore = 24600;
constexpr uint32_t kIdsSaveFailed = 24680;  // "Warning: File save failed\n"

// The page-image dock layout of the main frame, and the image editor's select mode.
constexpr int kImageDockLayout = 3;
constexpr int kImageViewMode = kEditSelect;

// The save dialog's filters: TIFF without compression (format 40) and CCITT Group 4.
constexpr const char* kTiffFilters = "Tiff Uncompressed (*.tif);;Tiff CCITT G4 (*.tif)";
constexpr int kG4Filter = 1;

}  // namespace

scan::IScanManager& CNoteweaveApp::ScanManager() {
  if (!m_pScanManager)
    m_pScanManager =
        m_options.scanManager ? m_options.scanManager() : std::make_unique<scan::CSaneManager>(m_options.saneLibrary);
  return *m_pScanManager;
}

void CNoteweaveApp::OnScan(uint32_t id) {
  if (id == ID_SCAN_ACQUIRE) {
    AcquirePages(m_pMainFrame, false, nullptr);
    return;
  }
  SelectScanSource(m_pMainFrame, ScanManager(), &m_strScanDevice);
}

void CNoteweaveApp::OnUpdateScan(CCmdUI& ui) { ui.Enable((m_dwFlags & kFlagScanner) != 0); }

void CNoteweaveApp::OnChooseScanInterface(uint32_t id) {
  const uint8_t flags = g_ScannerSettings.Byte(kScannerFlags);
  g_ScannerSettings.SetByte(kScannerFlags,
                            id == ID_SCAN_OWN_INTERFACE ? flags & ~kScanOwnInterface : flags | kScanOwnInterface);
}

void CNoteweaveApp::OnUpdateChooseScanInterface(CCmdUI& ui) {
  const bool scanners = g_ScannerSettings.Byte(kScannerFlags) & kScanOwnInterface;
  ui.SetCheck((ui.m_nID == ID_SCAN_OWN_INTERFACE) != scanners ? 1 : 0);
}

bool CNoteweaveApp::AcquirePages(QWidget* parent, bool forPageList, std::string* file) {
  // Scanned from a score's window, the pages are recognised into that score, which stays open
  // with the others; from anywhere else into a new score, for which the open scores and
  // sequences are closed first.
  const bool intoOpenScore = !forPageList && ActiveScore() != nullptr;
  if (!forPageList && !intoOpenScore && !CloseScoreAndMidiDocuments()) return false;
  if (g_ScannerSettings.Byte(kScannerFlags) & kScanOwnInterface)
    return ScanWithScannerInterface(parent, forPageList, file);
  CScanDlg dlg(ScanManager(), m_strScanDevice, g_ScannerSettings.Data(), parent);
  if (dlg.DoModal() != IDC_OK) return false;
  std::vector<ImagePtr> pages = dlg.TakePages();
  if (pages.empty()) return false;
  if (forPageList) {
    SaveScannedPages(pages, false, file);
    return true;
  }
  // Asked again while the pages are still there: a save the user cancelled drops nothing.
  while (!pages.empty()) {
    CAfterScanDlg after(int(pages.size()), parent);
    switch (after.DoModal()) {
      case IDC_OK:
        SaveScannedPages(pages, true);
        break;
      case IDC_OPEN_IN_EDITOR:
        OpenScannedPages(pages);
        break;
      default:
        DiscardScannedPages(pages);
        break;
    }
  }
  return true;
}

bool CNoteweaveApp::ScanWithScannerInterface(QWidget* parent, bool forPageList, std::string* file) {
  std::vector<ImagePtr> batch;
  for (;;) {
    ImagePtr page;
    ScanReport report;
    const int rc = AcquireNativePage(parent, ScanManager(), m_strScanDevice, &page, report);
    if (rc != kScanOk) {
      if (rc == kScanFailed) ReportScanFailure(rc, report.log, parent);
      DiscardScannedPages(batch);
      return false;
    }
    if (GetImageBitCount(page.get()) > 1) ConvertToBilevel(&page, g_ScannerSettings.Byte(kScannerGreyThreshold));
    int xDpi = 0, yDpi = 0;
    AcquiredPageResolution(&page, &xDpi, &yDpi);
    int spacing = 0;
    EstimateStaffSpacingAndSkew(page.get(), &spacing, yDpi);
    batch.push_back(std::move(page));
    if (const int suggestion = SuggestScanResolution(yDpi, spacing); suggestion > 0) {
      IUserInterface::Labels labels{LoadString(kIdsReset), LoadString(kIdsIgnore), {}};
      const int answer = Ui().LabelledMessageBox(FormatString(kIdsScanAtResolution, {std::to_string(suggestion)}),
                                                 LoadString(kIdsImproperResolution), {}, kMbYesNo | kMbIconQuestion,
                                                 labels, 1, 7, nullptr);
      if (answer == kIdYes) {
        // Back to the scanner's window for a new resolution; this page goes.
        batch.pop_back();
        continue;
      }
    }
    CScannerUIAfterPageDlg next(int(batch.size()), parent);
    switch (next.DoModal()) {
      case IDC_OK:
        if (forPageList)
          SaveScannedPages(batch, false, file);
        else
          SaveScannedPages(batch, true);
        return true;
      case IDC_OPEN_IN_EDITOR:
        OpenScannedPages(batch);
        return true;
      case IDC_SCAN_NEXT_PAGE:
        continue;
      default:
        DiscardScannedPages(batch);
        return false;
    }
  }
}

int CNoteweaveApp::SaveScannedPages(std::vector<ImagePtr>& pages, bool recognize, std::string* saved) {
  if (pages.empty()) return 0;
  // Recognising from a page-image or sequence window: the open scores are closed first.
  if (recognize && CountOpenDocuments(kMaskScore) > 0 && IsActiveViewOf(kMaskImage | kMaskSequencer)) {
    CCloseScoresDlg ask(m_pMainFrame);
    if (ask.DoModal() != IDC_OK) return 0;
    CDocTemplate* scores = GetDocTemplate(kMaskScore);
    if (!scores->SaveAllModified()) return 0;
    scores->CloseAllDocuments();
  }
  m_strScanFile.clear();
  IUserInterface::FileRequest request;
  request.title = "Save As";
  request.folder = g_strImageFolder;
  request.filters = kTiffFilters;
  request.filterIndex = kG4Filter;
  request.defaultSuffix = "tif";
  const std::string chosen = Ui().AskSaveFileName(request);
  if (chosen.empty()) return 0;
  // The file is a TIFF file whatever name it is given: a TIFF extension is kept as it was
  // typed (names differ by case here), any other gets ".tif", as for a page list saved.
  const fs::path target(PageListSaveTarget(chosen));
  g_strImageFolder = target.parent_path().string();
  const int format = request.filterIndex == kG4Filter ? kFormatTiffG4Alt : kFormatTiffNoneAlt;

  // Every page into the file at once: the file is the old one or the new one whole, never
  // a part of the batch. The file holds bilevel pages with a set bit black.
  std::vector<const EngineImage*> list;
  for (ImagePtr& p : pages) {
    ToLibraryPolarity(p.get());
    list.push_back(p.get());
  }
  const int rc = SaveImages(target, list, format);
  for (ImagePtr& p : pages) ToLibraryPolarity(p.get());
  if (rc != kImgOk) {
    MessageBoxId(kIdsSaveFailed, kMbOk | kMbIconWarning);
    return 0;
  }
  pages.clear();
  AddToRecentFileList(target.string());
  if (saved) *saved = target.string();
  if (recognize) {
    if (CEMFDoc* score = ActiveScore()) {
      m_strScanFile = target.string();
      if (score->RecognizeIntoScore()) score->OnUnifyAfterRecognition();
    } else {
      // A new score: the Begin Recognition dialog lists the pages just scanned, where more
      // pages and the options can be chosen before recognition begins.
      m_strScannedForRecognition = target.string();
      m_dwFlags |= kFlagRecognize;
      CDocTemplate* t = GetDocTemplate(kMaskScore);
      CDocumentBase* doc = t ? t->OpenDocumentFile("") : nullptr;
      m_dwFlags &= ~kFlagRecognize;
      if (doc) ShowRecognizedScore();
    }
  }
  m_strScanFile.clear();
  m_strScannedForRecognition.clear();
  return 1;
}

void CNoteweaveApp::OpenScannedPages(std::vector<ImagePtr>& pages) {
  if (pages.empty()) return;
  CDocTemplate* t = GetDocTemplate(kMaskImage);
  auto* doc = t ? dynamic_cast<CImageDoc*>(t->OpenDocumentFile("")) : nullptr;
  if (!doc) {
    pages.clear();
    return;
  }
  // Pages beyond the document's 32 are dropped; those taken are drawn into the editor's own
  // form of a page.
  for (ImagePtr& p : pages) doc->AppendPage(p);
  pages.clear();
  doc->NormalizeAllPages();
  doc->SetCurrentPage(0);
  doc->SetModifiedFlag(true);
  if (m_pMainFrame) m_pMainFrame->SwitchDockLayout(kImageDockLayout, false);
  doc->SetEditMode(kImageViewMode);
  doc->UpdateAllViews(nullptr);
}

int CNoteweaveApp::DiscardScannedPages(std::vector<ImagePtr>& pages) {
  while (!pages.empty()) pages.pop_back();
  return 1;
}

}  // namespace vuvoze
