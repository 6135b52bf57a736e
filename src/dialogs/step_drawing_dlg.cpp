#include "dialogs/step_drawing_dlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>


namespace vuvoze {

QString TagText(uint32_t tag) {
  QString text;
  for (int i = 0; i < 4; ++i) {
    const char c = char(tag >> (8 * i));
    text += c >= 0x20 && c < 0x7F ? QChar(c) : QChar('?');
  }
  return text;
}

CStepDrawingDlg::CStepDrawingDlg(int number, uint32_t tag, QWidget* parent) : CDialog(parent) {
  setWindowTitle("Step Drawing");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* numberText = new QLabel(QString::number(number), this);
  auto* tagText = new QLabel(QString("\"%1\"").arg(TagText(tag)), this);
  AddItem(kStepNumberText, numberText);
  AddItem(kStepTagText, tagText);
  form->addRow("Symbol:", numberText);
  form->addRow("Kind:", tagText);
  layout->addLayout(form);
  layout->addWidget(new QLabel("OK draws the next symbol; Cancel draws the rest at once.", this));
  AddOkCancelRow(layout);
}

CStepDrawingDialogTrace::CStepDrawingDialogTrace(Runner run) : m_run(std::move(run)) {
  if (!m_run)
    m_run = [](int offset, uint32_t tag) {
      CStepDrawingDlg dlg(offset, tag, QApplication::activeWindow());
      return dlg.DoModal();
    };
}

bool CStepDrawingDialogTrace::RecordDrawn(int offset, uint32_t tag, const Rect&) {
  // A dialog that could not be shown stops the stepping like Cancel: it would fail again at
  // every record. The drawer clears the editor's step-drawing flag.
  return m_run(offset, tag) == IDC_OK;
}

}  // namespace vuvoze
