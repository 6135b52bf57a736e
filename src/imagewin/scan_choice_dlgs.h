#pragma once
// The small dialogs of scanning: the next page of a batch in the Scan dialog, what becomes of
// scanned pages (after the Scan dialog, and after each page of the scanner's own interface),
// and the question before open scores are closed for a recognition. Each ends with the id
// of the button pressed.

#include "platform/gui/dialog.h"

class QLabel;

namespace vuvoze {

// Buttons of the dialogs beside OK (1) and Cancel (2).
constexpr int IDC_SCAN_FINISH = 1024;     // Finish the batch (next-page dialog)
constexpr int IDC_OPEN_IN_EDITOR = 1024;  // Open Pages in Image Editor
constexpr int IDC_SCAN_NEXT_PAGE = 1025;  // Scan Next Page (scanner's own interface)
constexpr int IDC_SCANNED_COUNT = 1088;   // the number of pages scanned

// "Place next page into scanner.": Next Page (OK), Finish (1024) or Cancel.
class CScanNextPageDlg : public CDialog {
 public:
  explicit CScanNextPageDlg(int scanned, QWidget* parent = nullptr);
};

// After the Scan dialog: Save As and Begin Recognition (OK), Open Pages in Image Editor
// (1024) or Cancel, under a line saying how many pages were scanned.
class CAfterScanDlg : public CDialog {
 public:
  explicit CAfterScanDlg(int scanned, QWidget* parent = nullptr);
};

// After each page of the scanner's own interface: Scan Next Page (1025), Open Pages in Image
// Editor (1024), Save As and Begin Recognition (OK) or Cancel.
class CScannerUIAfterPageDlg : public CDialog {
 public:
  explicit CScannerUIAfterPageDlg(int scanned, QWidget* parent = nullptr);
};

// Before scanned pages are recognised while scores are open: OK lets them be closed. It warns
// with a sound as it opens.
class CCloseScoresDlg : public CDialog {
 public:
  explicit CCloseScoresDlg(QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
};

}  // namespace vuvoze
