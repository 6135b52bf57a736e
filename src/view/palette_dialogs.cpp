/*
 * Asks for one or two whole numbers in a modal dialog and hands them back only when OK accepts
 * them. One dialog class serves all three ids: the id chooses the title, the fields and the upper
 * limit, and later how strictly typed values are checked. RunPaletteToolDialog fills the dialog
 * from the palette parameters and stores the result, and a cancelled dialog leaves the caller's
 * values as they were.
 */
#include "view/palette_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr int kDlgGroup = kDlgRhythmicGroups;
constexpr int kEditA = kIdcParamEditA, kEditB = kIdcParamEditB, kSpinA = 1168, kSpinB = 1169;
constexpr int kMaxMeasures = 127;  // a multiple-measure rest
constexpr int kMaxValue = 64;      // time signatures and rhythmic groups

// A line edit with its spin button: the spin writes the edit, the edit is what is read.
QLineEdit* AddField(CPaletteParamDlg& dlg, QFormLayout* form, const QString& label, int editId, int spinId, int value,
                    int max) {
  // The lower limit is 1 for every field.
  return dlg.AddSpinEdit(form, label, editId, spinId, value, 1, max);
}

}  // namespace

CPaletteParamDlg::CPaletteParamDlg(int dialogId, int a, int b, QWidget* parent)
    : CDialog(parent), m_nId(dialogId), m_nA(a), m_nB(b), m_nMax(dialogId == kDlgMultiRest ? kMaxMeasures : kMaxValue) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  switch (dialogId) {
    case kDlgMultiRest:
      setWindowTitle("Multiple-measure Rest");
      AddField(*this, form, "Measure &Count:", kEditA, kSpinA, a, m_nMax);
      break;
    case kDlgTimeSig:
      setWindowTitle("Time Signature");
      AddField(*this, form, "&Numerator:", kEditA, kSpinA, a, m_nMax);
      AddField(*this, form, "&Denominator:", kEditB, kSpinB, b, m_nMax);
      break;
    default:
      setWindowTitle("Rhythmic Groups");
      AddField(*this, form, "&Divisions", kEditA, kSpinA, a, m_nMax);
      AddField(*this, form, "&Value", kEditB, kSpinB, b, m_nMax);
      break;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK goes through OnOK and not straight to closing, so the edits are read first and can keep the
  // dialog open.
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  layout->addWidget(buttons);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
}

// Both edits are read into local copies and the members are set only when all reads succeed, so a
// refused second value does not leave the first one changed.
bool CPaletteParamDlg::TakeValues() {
  auto read = [this](int id, int* out) {
    bool ok = false;
    const int v = GetDlgItemText(id).trimmed().toInt(&ok);
    if (ok && v >= 1 && v <= m_nMax) {
      *out = v;
      return true;
    }
    // Text that is no integer, including an empty edit, is refused in every dialog. A number out
    // of range is refused only for rhythmic groups: 200 brings up the message there, but becomes
    // 127 as a measure count and 64 in a time signature.
    if (m_nId == kDlgGroup || !ok) {
      Ui().MessageBox("Please enter an integer between 1 and " + std::to_string(m_nMax) + ".", ProgramName(),
                      kMbOk | kMbIconWarning);
      return false;
    }
    // The spin buttons hold the other dialogs' values in range; a typed value beyond them
    // would give a measure count or a denominator of nothing, so it is held at the range.
    *out = std::clamp(v, 1, m_nMax);
    return true;
  };
  int a = m_nA, b = m_nB;
  if (!read(kEditA, &a)) return false;
  // The multiple-measure rest has no second edit, so its second value stays as it was passed in.
  if (m_nId != kDlgMultiRest && !read(kEditB, &b)) return false;
  m_nA = a;
  m_nB = b;
  return true;
}

void CPaletteParamDlg::OnOK() {
  if (TakeValues()) EndDialog(IDC_OK);
}

// Tools other than the three handled here return at once without a dialog.
void RunPaletteToolDialog(int toolId, PaletteParams& params, QWidget* parent) {
  int id = 0, a = 0, b = 0;
  if (toolId == kToolMultiRest) {
    id = kDlgMultiRest;
    a = params.multiRestCount;
  } else if (toolId == kToolCustomTimeSig) {
    id = kDlgTimeSig;
    a = params.timeSigNumerator;
    b = params.timeSigDenominator;
  } else if (toolId == kToolCustomGroup) {
    // The parameters are 16-bit, so the dialog works on int copies. Accepted values are at most
    // 127, so the casts back lose nothing.
    int divisions = params.groupDivisions, value = params.groupValue;
    if (!RunRhythmicGroupsDialog(&divisions, &value, parent)) return;
    params.groupDivisions = int16_t(divisions);
    params.groupValue = int16_t(value);
    return;
  } else {
    return;
  }
  CPaletteParamDlg dlg(id, a, b, parent);
  if (dlg.DoModal() != IDC_OK) return;
  if (id == kDlgMultiRest) {
    params.multiRestCount = int16_t(dlg.ValueA());
  } else {
    params.timeSigNumerator = int16_t(dlg.ValueA());
    params.timeSigDenominator = int16_t(dlg.ValueB());
  }
}

// Both pointers are read for the starting values and written only after OK, so they must not be
// null.
bool RunRhythmicGroupsDialog(int* divisions, int* value, QWidget* parent) {
  CPaletteParamDlg dlg(kDlgGroup, *divisions, *value, parent);
  if (dlg.DoModal() != IDC_OK) return false;
  *divisions = dlg.ValueA();
  *value = dlg.ValueB();
  return true;
}

}  // namespace vuvoze
