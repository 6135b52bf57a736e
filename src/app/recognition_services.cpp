/*
 * Connects the recognition code to its dialogs. Each method builds a dialog over the active
 * window, fills it from the program's settings or the caller's arguments, runs it modally and
 * hands the results back. Apart from the begin and report dialogs, which also pass on some choices
 * when cancelled, results are copied out only after OK.
 */
#include "app/recognition_services.h"

#include <QApplication>
#include <algorithm>
#include <utility>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "imagewin/image_environment.h"
#include "imagewin/image_info_dlg.h"
#include "imagewin/resolution_dlg.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "recognition/gui/recog_options_dlg.h"
#include "recognition/gui/report_dialogs.h"

namespace vuvoze {

namespace {
// Bit of the Application block's first word: OK over loose pages asks for the part's name.
constexpr uint32_t kAppAskPartName = 0x200;
constexpr uint32_t kIdAppAbout = 57664;  // Help > About

// The active window comes first, so a dialog opened from another dialog lies over that one and not
// just over the main window.
QWidget* DialogParent() {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  QWidget* active = QApplication::activeWindow();
  return active ? active : app ? static_cast<QWidget*>(app->m_pMainWnd) : nullptr;
}
}  // namespace

bool CQtRecognitionDialogs::RunBeginRecognition(CRecogPageList& list) {
  CBeginRecognitionDlg dlg(list, g_VezDocSettings.Data(), DialogParent());
  dlg.m_bAskPartName = g_AppSettings.Dword(kAppShowBits) & kAppAskPartName;
  // The setting holds the filter index plus one: a stored 3 selects filter 2 and is written back
  // as 3. A stored 0 would give -1 and is raised to filter 0.
  dlg.m_nFileFilter = std::max(0, g_AppSettings.Byte(kAppRecogFilter) - 1);
  dlg.m_strFolder = g_strRecogFolder;
  // The list starts with the pages just scanned, else with the pages of the page image the
  // user is looking at; other open page images are added by the user (with two pieces open,
  // both had been listed and recognised into one score).
  if (CNoteweaveApp* app = CNoteweaveApp::Get()) {
    if (!app->m_strScannedForRecognition.empty()) {
      // Taking the path also empties it, so the same scan is not offered again next time.
      dlg.m_offeredFiles.push_back(std::exchange(app->m_strScannedForRecognition, std::string()));
    } else if (const CView* active = app->GetActiveView(); active && (active->KindBit() & kMaskImage)) {
      const std::string path = active->GetDocument() ? active->GetDocument()->GetPathName() : std::string();
      // An image document without a path is not offered, as the list takes files.
      if (!path.empty()) dlg.m_offeredFiles.push_back(path);
    }
  }
  dlg.m_onRecentFile = [](const std::string& path) {
    if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->AddToRecentFileList(path);
  };
  dlg.m_onAbout = [] {
    if (CNoteweaveApp* app = CNoteweaveApp::Get(); app && app->m_pMainFrame) app->m_pMainFrame->route(kIdAppAbout);
  };
  const bool ok = dlg.DoModal() == IDC_OK;
  // Filter and folder are kept even when the dialog was cancelled.
  g_AppSettings.SetByte(kAppRecogFilter, uint8_t(dlg.m_nFileFilter + 1));
  g_strRecogFolder = dlg.m_strFolder;
  return ok;
}

bool CQtRecognitionDialogs::RunRecognitionOptions() {
  CRecogOptionsDlg dlg(g_VezDocSettings.Data(), DialogParent());
  return dlg.DoModal() == IDC_OK;
}

bool CQtRecognitionDialogs::CorrectResolution(const std::string& file, int page, uint32_t* xDpi, uint32_t* yDpi) {
  CResolutionDlg dlg(DialogParent());
  dlg.m_strFile = QString::fromStdString(file);
  dlg.m_nPage = uint32_t(page);
  dlg.m_nXDpi = *xDpi;
  dlg.m_nYDpi = *yDpi;
  // On cancel the caller's values stay untouched. Both pointers are read above without a test, so
  // they must not be null.
  if (dlg.DoModal() != IDC_OK) return false;
  *xDpi = dlg.m_nXDpi;
  *yDpi = dlg.m_nYDpi;
  return true;
}

bool CQtRecognitionDialogs::RunUnifyAfterRecognition(int16_t* answer) {
  CUnifyAfterRecogDlg dlg(DialogParent());
  dlg.m_nAnswer = *answer;
  if (dlg.DoModal() != IDC_OK) return false;
  *answer = dlg.m_nAnswer;
  return true;
}

void CQtRecognitionDialogs::ShowPageInformation(const CPageImage& image, const std::string& file, int page) {
  ShowPageImageInfo(image, file, uint32_t(page), DialogParent(), g_ImageDocSettings.Data() + kImageDocInfoUnit);
}

int CQtRecognitionDialogs::RunSystemReport(const SystemCounts& counts, bool* dontShow) {
  CSystemReportDlg dlg(DialogParent());
  dlg.SetCounts(counts);
  // Unlike the other dialogs, this one reports its check box whatever the result.
  const int result = dlg.DoModal();
  *dontShow = dlg.m_bDontShow != 0;
  // Only the four known actions pass through; any other way of closing counts as cancelled.
  return result == kReportOpenScore || result == kReportOpenImageEditor || result == kReportOpenSuperSystem ||
                 result == kReportCheckMeasures
             ? result
             : kReportCancelled;
}

}  // namespace vuvoze
