#pragma once
// The Go To dialog (158): a score part, a page or a measure by number, each within its range,
// and whether the target opens in a new view. A line joins the kind chosen to the number.

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QWidget;

namespace vuvoze {

// Control ids of the Go To dialog.
constexpr int kGoToPartRadio = 1056, kGoToPageRadio = 1057, kGoToMeasureRadio = 1058;
constexpr int kGoToNumberEdit = 1152, kGoToNumberSpin = 1168, kGoToRange = 1089, kGoToLabel = 1088;
constexpr int kGoToNewView = 1040;

class CGoToDlg : public CDialog {
 public:
  // Works on data (kept by the caller); the controls show data.m_nKind at once.
  explicit CGoToDlg(GoToData& data, QWidget* parent = nullptr);

  // Another kind was chosen: the number typed is kept (within its range) for the old kind,
  // and the new kind's range and number are shown.
  void OnKindChosen(int kind);
  int Kind() const { return m_nShown; }

 protected:
  void OnOK() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // Stores the typed number of the kind shown, held within its bounds, and reads the box.
  void KeepTyped();
  void ShowKind(int kind);

  GoToData& m_data;
  int m_nShown;
};

}  // namespace vuvoze
