#pragma once
// The Error Report dialog of a failed scan through the scanner's own interface: an error beep,
// then the error stack (what failed, first first) in a read-only box, and Close.

#include <string>
#include <vector>

#include "platform/gui/dialog.h"

namespace vuvoze {

constexpr int IDC_ERROR_ICON = 11015;
constexpr int IDC_ERROR_STACK = 11016;
constexpr int IDC_SAVE_LOG = 11017;
constexpr int IDC_TO_CLIPBOARD = 11018;
constexpr int IDC_CLEAR_LOG = 11019;

class CErrorReportDlg : public CDialog {
 public:
  // The entries of the error stack, first first.
  explicit CErrorReportDlg(std::vector<std::string> entries, QWidget* parent = nullptr);
  // -1 until the dialog runs; then the number of entries listed.
  int m_nEntries = -1;

  // Sounds the error beep and runs the dialog.
  int DoModal() override;

 protected:
  bool OnInitDialog() override;

 private:
  std::vector<std::string> m_entries;
};

// Reports a scan's result: nothing for 0 (result 0); otherwise the Error Report dialog with the
// error stack (result 1).
int ReportScanFailure(int result, const std::vector<std::string>& errorStack, QWidget* parent);

}  // namespace vuvoze
