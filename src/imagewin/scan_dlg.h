#pragma once
// The Scan dialog: scanning printed music page by page with the program's own interface.
//
// The user previews the page (at 100 dpi; its staff spacing proposes a resolution and its
// staff lines give the skew), drags the scan area over the preview (or lets the margins be
// found), sets resolution, brightness, contrast and the grey threshold, and scans one page
// after another with the next-page dialog between them, or all pages of the document feeder
// at once. A page scanned at a resolution that leaves its staff lines far from 23 pixels apart
// leads to a proposal to scan it again at a better one. The dialog ends with OK when pages
// were scanned (they stay in m_pages for the caller) and with Cancel otherwise.
//
// The settings come from the Scanner settings block and go back into it when the dialog ends
// with OK. The logic sits in methods that tests call without showing the dialog; the
// questions go through the installed user interface, the next-page dialog through AskNextPage.

#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "images/scan_acquire.h"
#include "platform/core/geometry.h"
#include "platform/gui/dialog.h"
#include "platform/scan/scan_device.h"

class QScrollBar;

namespace vuvoze {

class CScanPreview;

// Control ids of the Scan dialog.
constexpr int IDC_SCAN_PAGE = 1024;
constexpr int IDC_PREVIEW_SCAN = 1025;
constexpr int IDC_SCAN_DEFAULT = 1026;
constexpr int IDC_AUTO_DESKEW = 1040;
constexpr int IDC_SCAN_AUTO_PREVIEW = 1041;
constexpr int IDC_AUTO_CROP = 1042;
constexpr int IDC_INVERT_IMAGE = 1043;
constexpr int IDC_OVERRIDE_GREY = 1044;
constexpr int IDC_AUTO_RESOLUTION = 1045;
constexpr int IDC_MULTIPLE = 1046;
constexpr int IDC_SCAN_PREVIEW = 1088;
constexpr int IDC_RESOLUTION_TEXT = 1089;
constexpr int IDC_SCAN_STATUS = 1094;
constexpr int IDC_BRIGHTNESS_TEXT = 1097;
constexpr int IDC_CONTRAST_TEXT = 1098;
constexpr int IDC_THRESHOLD_TEXT = 1099;
constexpr int IDC_PAPER_SIZE = 1136;
constexpr int IDC_PAPER_SOURCE = 1137;
constexpr int IDC_PAGES = 1152;
constexpr int IDC_PAGES_SPIN = 1168;
constexpr int IDC_RESOLUTION_BAR = 1169;
constexpr int IDC_BRIGHTNESS_BAR = 1170;
constexpr int IDC_CONTRAST_BAR = 1171;
constexpr int IDC_THRESHOLD_BAR = 1172;

// The most pages one dialog scans.
constexpr int kMaxScanPages = 32;

// Bits of the Scanner block's first byte.
constexpr uint8_t kScanAreaSelection = 0x01;
constexpr uint8_t kScanAutoDeskew = 0x02;
constexpr uint8_t kScanAutoPreview = 0x04;
constexpr uint8_t kScanOwnInterface = 0x08;  // the scanner's own interface instead of the Scan dialog
constexpr uint8_t kScanAutoCrop = 0x10;
constexpr uint8_t kScanInvert = 0x20;
constexpr uint8_t kScanOverrideGrey = 0x40;
constexpr uint8_t kScanAutoResolution = 0x80;
// Fields of the Scanner block.
constexpr size_t kScannerFlags = 0;
constexpr size_t kScannerMultiple = 1;  // bit 0
constexpr size_t kScannerResolution = 2;
constexpr size_t kScannerBrightness = 4;
constexpr size_t kScannerContrast = 6;
constexpr size_t kScannerGreyThreshold = 8;
constexpr size_t kScannerSource = 9;
constexpr size_t kScannerBlockSize = 10;

class CScanDlg : public CDialog {
 public:
  // The scroll bars' codes.
  enum ScrollCode {
    kLineLeft,
    kLineRight,
    kPageLeft,
    kPageRight,
    kThumbPosition,
    kThumbTrack,
    kLeftEnd,
    kRightEnd,
    kEndScroll
  };
  struct PaperSize {
    std::string name;
    double width = 0, height = 0;  // inches
  };

  // manager: the scanners; device: the one chosen (empty: the first attached); block: the
  // Scanner settings block (kScannerBlockSize bytes, kept by the caller).
  CScanDlg(scan::IScanManager& manager, std::string device, uint8_t* block, QWidget* parent = nullptr);
  ~CScanDlg() override;

  // The pages scanned, in order (m_nScanned of them); the caller takes them after OK.
  std::vector<ImagePtr> m_pages;
  int m_nScanned = 0;
  int m_nResolution = 0;
  ImagePtr m_previewPlain;
  ImagePtr m_previewDeskewed;  // empty when no copy could be made: the plain one stands for it
  double m_dSkew = 0;
  QRect m_rcPreview;  // the preview control's client area, in its own coordinates
  bool m_bOverPreview = false;
  bool m_bHavePreview = false;
  Rect m_rcArea;  // the scan area in preview-bitmap pixels; empty: the whole page
  bool m_bDragging = false;
  uint8_t m_nDragEdges = 0;  // 1 left, 2 top, 4 right, 8 bottom; 0 a new area
  bool m_bAutoPreviewPending = false;
  bool m_bBatchStarted = false;
  int m_nBatchTotal = 0;
  int m_nAutoResolution = 0;
  int m_nManualResolution = 0;
  int m_nAskCount = 0;
  std::array<PaperSize, 3> m_paperSizes;
  // What the last failed scan reported.
  ScanReport m_lastReport;

  // The preview shown: the deskewed one when Deskew is checked, else the plain one.
  const ImagePtr* ShownPreview() const;
  // Takes the pages scanned (after OK).
  std::vector<ImagePtr> TakePages();

  // ---- the commands ----
  void OnPreview();
  void OnScan();
  void OnDefault();
  void OnDeskew();
  void OnCropping();
  void OnInvert();
  void OnOverrideGrey();
  void OnMultiple();
  void OnAutoResolution();
  void OnHScroll(int id, int code, int thumb = 0);

  // ---- the scan area in the preview (points in the preview control's coordinates) ----
  // Where the preview bitmap's top-left corner lies in the preview control.
  QPoint PreviewOrigin() const;
  // Edge bits of the area's handles at the point (0: none).
  int AreaHitTest(QPoint point) const;
  // The cursor shape for edge bits.
  static Qt::CursorShape CursorOfEdges(int edges);
  void OnPreviewButtonDown(QPoint point);
  void OnPreviewMouseMove(QPoint point, bool leftHeld);
  void OnPreviewButtonUp(QPoint point);
  // The scan frame of the area (left, top, right, bottom, inches); false (and the whole page)
  // without a preview or an area.
  bool AreaToFrame(std::array<double, 4>* frame) const;

  QString StatusText() const;
  // A scroll bar's value and a control's text, for tests and the value texts.
  int BarValue(int id) const;
  static QString PercentText(int value);
  static int ThresholdPercent(int threshold);

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  void showEvent(QShowEvent* e) override;
  // Dialog 204 between the pages of a batch: IDC_OK (next page), IDC_SCAN_FINISH or
  // IDC_CANCEL. Tests answer it here.
  virtual int AskNextPage(int scanned);

 private:
  struct Data {
    int pages = 1;
    int paper = 2;
    int source = 0;
    int resolution = 350;
    bool deskew = false;
    bool autoResolution = false;
    int brightness = 0;
    int contrast = 0;
    int threshold = 176;
    bool multiple = false;
  };
  // Reads the controls into m_data (false, with the standard message, for a bad page count),
  // or writes m_data into them.
  bool UpdateData(bool save);
  void ShowValueTexts();
  void SetStatus(uint32_t id, const QString& a = {}, const QString& b = {});
  void EnableButtons(bool on);
  void EnableDefaultAndSource(bool on);
  void QueueSettings(const std::array<double, 4>& frame, int resolution);
  // One page into *out with the settings queued; kScanOk or kScanFailed.
  int AcquireOne(ImagePtr* out);
  void OnScanFeeder();
  void FreePreviews();
  void FreePages();
  void StoreSettings();
  void EndBatch();
  // The area as the user's drag leaves it, and its frame drawn on the preview.
  void SetArea(const Rect& area);
  // The area with the edges being dragged moved to the point.
  Rect DraggedArea(QPoint point) const;
  QPoint BitmapPoint(QPoint point) const;
  void PostClick(void (CScanDlg::*handler)());
  bool Checked(int id) const;
  void SetChecked(int id, bool on);

  scan::IScanManager& m_manager;
  std::string m_strDevice;
  uint8_t* m_pBlock;
  CScanRequests m_requests;
  CScanPreview* m_pPreview = nullptr;
  Data m_data;
  bool m_bShown = false;
};

}  // namespace vuvoze
