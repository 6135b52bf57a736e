#pragma once
// Step drawing: while the editor's step-drawing flag is set, drawing stops after each record
// it draws and shows which one (dialog 176, "Step Drawing"). OK draws the next record; Cancel
// clears the flag, so that the paint runs to its end and later paints do not stop.

#include <cstdint>
#include <functional>

#include "editor/score_drawer.h"
#include "platform/gui/dialog.h"

class QWidget;

namespace vuvoze {

// Control ids of the Step Drawing dialog.
constexpr int kStepNumberText = 1088, kStepTagText = 1089;

class CStepDrawingDlg : public CDialog {
 public:
  // number: the record's offset in its staff; tag: its four-character kind.
  CStepDrawingDlg(int number, uint32_t tag, QWidget* parent = nullptr);
};

// The kind tag as its four characters (a character outside printable ASCII shown as '?').
QString TagText(uint32_t tag);

// The trace the program installs in g_StepDrawingTrace: the dialog for each record.
class CStepDrawingDialogTrace final : public IStepDrawingTrace {
 public:
  // Runs the dialog for a record and returns its result (IDC_OK goes on; anything else stops
  // and clears the flag); by default the Qt dialog, modal.
  using Runner = std::function<int(int offset, uint32_t tag)>;
  explicit CStepDrawingDialogTrace(Runner run = {});
  bool RecordDrawn(int offset, uint32_t tag, const Rect& deviceRect) override;

 private:
  Runner m_run;
};

}  // namespace vuvoze
