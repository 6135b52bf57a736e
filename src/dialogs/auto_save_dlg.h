#pragma once
// The Auto Save Options dialog of Options > Auto Save: the minutes and editing actions between
// automatic saves, the rule that combines them, and the auto-save file's name pattern (in a
// group that a double click on the dialog uncovers).

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

constexpr int kAutoSaveMinutesEdit = 1152, kAutoSaveMinutesSpin = 1168;
constexpr int kAutoSaveActionsEdit = 1153, kAutoSaveActionsSpin = 1169;
constexpr int kAutoSaveEveryMinutes = 1056, kAutoSaveEveryActions = 1057, kAutoSaveWhatIsFirst = 1058,
              kAutoSaveNeverRadio = 1059;
constexpr int kAutoSaveFileEdit = 1154;
// How much of the dialog the file group takes, hidden until a double click.
constexpr int kAutoSaveFileGroupHeight = 70;

class CAutoSaveDlg : public CDialog {
 public:
  explicit CAutoSaveDlg(AutoSaveOptionsData& data, QWidget* parent = nullptr);

  // Enables the edits for the checked rule.
  void EnableForRule();
  // A double click on the background: the file group is uncovered or hidden again.
  void ToggleHeight();
  bool FileGroupShown() const { return !m_pFiles->isHidden(); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  int Rule() const;

  AutoSaveOptionsData& m_data;
  int m_nFullHeight = 0;
  QWidget* m_pFiles = nullptr;
};

}  // namespace vuvoze
