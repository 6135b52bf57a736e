#pragma once
// The two dialogs at the end of a recognition run: whether to make the key and time
// signatures of every system agree with the topmost staff (and whether to ask again), and
// the System Report: how many systems were found on how many pages, the largest and the
// smallest, with the next step offered. Both only carry values in and out; the score
// document decides around them.

#include <QString>
#include <cstdint>

#include "platform/gui/dialog.h"
#include "recognition/driver/recognition_dialogs.h"

class QWidget;

namespace vuvoze {

constexpr int kUnifyYesRadio = 1188, kUnifyNoRadio = 1189, kDontShowAgainBox = 1187;
constexpr int kReportEdit = 1190, kAdviceEdit = 1191, kCheckMeasuresButton = 1192;

// CUnifyAfterRecogDlg::m_nAnswer holds kUnifyAnswerYes and kUnifyAskAgain.
class CUnifyAfterRecogDlg : public CDialog {
 public:
  explicit CUnifyAfterRecogDlg(QWidget* parent = nullptr);

  // In: bit 0 checks Yes (else No). Out after OK: bit 0 Yes, bit 1 ask again (clear when
  // "Don't show this window again" was ticked); after Cancel: what the opening made of it
  // (bit 1 set).
  int16_t m_nAnswer = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};

// CSystemReportDlg ends with kReportOpenScore, kReportOpenImageEditor, kReportOpenSuperSystem
// or Cancel (IDC_CANCEL, the same as kReportCancelled).
class CSystemReportDlg : public CDialog {
 public:
  explicit CSystemReportDlg(QWidget* parent = nullptr);

  // Set by the caller before the dialog runs.
  // The eight numbers from the counts.
  void SetCounts(const SystemCounts& counts);
  int32_t m_nSystems = 0;
  int32_t m_nPages = 0;
  int32_t m_nLargestStaves = 0;
  int32_t m_nLargestCount = 0;
  int32_t m_nLargestPage = 0;
  int32_t m_nSmallestStaves = 0;
  int32_t m_nSmallestCount = 0;
  int32_t m_nSmallestPage = 0;
  int32_t m_nOverfullMeasures = 0;  // measures too full for their time signature
  int32_t m_nShortMeasures = 0;     // and too short
  // "Do not show System Reports anymore": read back only by "Open VEZ file".
  int32_t m_bDontShow = 0;
  QString m_strReport;  // written when the dialog opens
  QString m_strAdvice;

  // "Open &Image Editor" and "Open Super &System": close at once with their results.
  void OnOpenImageEditor() { EndDialog(kReportOpenImageEditor); }
  void OnOpenSuperSystem() { EndDialog(kReportOpenSuperSystem); }
  // "Check &Measures" (shown when a measure does not match its signature): closes at once.
  void OnCheckMeasures() { EndDialog(kReportCheckMeasures); }

 protected:
  bool OnInitDialog() override;
  // "Open VEZ file": the check box is read, result 1.
  void OnOK() override;
};

}  // namespace vuvoze
