/*
 * Builds two independent pairs of radio buttons, refuses OK until a placement is picked, and packs
 * both answers into one integer. OnOK stores that integer in m_nChoice before it ends the dialog,
 * and RunPastePartDialog reads it only when DoModal returned IDC_OK.
 */
#include "dialogs/paste_part_dlg.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/core/ui.h"

namespace vuvoze {

CPastePartDlg::CPastePartDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Paste Part");
  auto* layout = new QVBoxLayout(this);
  auto* placement = new QGroupBox("Placement", this);
  auto* placementLayout = new QVBoxLayout(placement);
  auto* above = new QRadioButton("&Above", placement);
  auto* below = new QRadioButton("&Below", placement);
  placementLayout->addWidget(above);
  placementLayout->addWidget(below);
  AddItem(kPastePartAbove, above);
  AddItem(kPastePartBelow, below);
  layout->addWidget(placement);
  auto* voices = new QGroupBox("Voices", this);
  auto* voicesLayout = new QVBoxLayout(voices);
  auto* add = new QRadioButton("A&dd", voices);
  auto* overlap = new QRadioButton("O&verlap", voices);
  voicesLayout->addWidget(add);
  voicesLayout->addWidget(overlap);
  AddItem(kPastePartAdd, add);
  AddItem(kPastePartOverlap, overlap);
  layout->addWidget(voices);
  // Add is chosen when the dialog opens; the placement is the user's to choose.
  add->setChecked(true);
  AddOkCancelRow(layout);
}

void CPastePartDlg::OnOK() {
  const bool above = Item<QRadioButton>(kPastePartAbove)->isChecked();
  const bool below = Item<QRadioButton>(kPastePartBelow)->isChecked();
  // Neither placement is checked at the start, so this can happen; returning without EndDialog
  // keeps the dialog open.
  if (!above && !below) {
    MessageBoxId(kStrPlacementMissing, kMbOk);
    return;
  }
  // Above with Add gives 0, Below with Overlap gives 0x3000.
  m_nChoice = (below ? kPastePartBelowBit : 0) |
              (Item<QRadioButton>(kPastePartOverlap)->isChecked() ? kPastePartOverlapBit : 0);
  EndDialog(IDC_OK);
}

int RunPastePartDialog() {
  CPastePartDlg dlg(nullptr);
  // Choices and IDC_CANCEL share one return value, so no combination of bits may equal IDC_CANCEL.
  return dlg.DoModal() == IDC_OK ? dlg.m_nChoice : IDC_CANCEL;
}

}  // namespace vuvoze
