#pragma once
// The two dialogs at the end of a recognition run: whether to make the key and time
// signatures of every system agree with the topmost staff (and whether to ask again), and
// the System Report: how many systems were found on how many pages, the largest and the
// smallest, with the next step offered. Both only carry values in and out; the score
// document decides around them.

#include <QString>
#include <cstdint>

#include "platform/gui/dialog.h"

class QWidget;

namespace vuvoze {

struct ScoreHeader;

constexpr int kUnifyYesRadio = 1188, kUnifyNoRadio = 1189, kDontShowAgainBox = 1187;
constexpr int kReportEdit = 1190, kAdviceEdit = 1191;

// Bits of CUnifyAfterRecogDlg::m_nAnswer.
constexpr int16_t kUnifyAnswerYes = 0x01;
constexpr int16_t kUnifyAskAgain = 0x02;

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

// Results of CSystemReportDlg besides Cancel (IDC_CANCEL).
constexpr int kReportOpenScore = 1;
constexpr int kReportOpenImageEditor = 3;
constexpr int kReportOpenSuperSystem = 4;

class CSystemReportDlg : public CDialog {
 public:
  explicit CSystemReportDlg(QWidget* parent = nullptr);

  // Set by the caller before the dialog runs.
  int32_t m_nSystems = 0;
  int32_t m_nPages = 0;
  int32_t m_nLargestStaves = 0;
  int32_t m_nLargestCount = 0;
  int32_t m_nLargestPage = 0;
  int32_t m_nSmallestStaves = 0;
  int32_t m_nSmallestCount = 0;
  int32_t m_nSmallestPage = 0;
  // "Do not show System Reports anymore": read back only by "Open VEZ file".
  int32_t m_bDontShow = 0;
  QString m_strReport;  // written when the dialog opens
  QString m_strAdvice;

  // "Open &Image Editor" and "Open Super &System": close at once with their results.
  void OnOpenImageEditor() { EndDialog(kReportOpenImageEditor); }
  void OnOpenSuperSystem() { EndDialog(kReportOpenSuperSystem); }

 protected:
  bool OnInitDialog() override;
  // "Open VEZ file": the check box is read, result 1.
  void OnOK() override;
};

// The numbers of the System Report from a score's systems, as one walk over every page of
// every part counts them: systems and pages, and the largest and the smallest number of
// staves in one system with how many systems have it and the page (counted from 1 over the
// whole score) of the first of them.
struct SystemCounts {
  int32_t systems = 0, pages = 0;
  int32_t largestStaves = 0, largestCount = 0, largestPage = 0;
  int32_t smallestStaves = 0, smallestCount = 0, smallestPage = 0;
  // One more system of `staves` staves on running page `page`.
  void AddSystem(int staves, int page);
  void Fill(CSystemReportDlg& dlg) const;
};
// The counts of every system of the score (walking row 3, left at the header).
SystemCounts CountScoreSystems(ScoreHeader* h);

}  // namespace vuvoze
