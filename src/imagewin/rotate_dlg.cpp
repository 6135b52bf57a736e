/*
 * Asks for a rotation angle and for one of two ways to treat the turned page. OnInitDialog shows
 * the values of m_dAngle and m_nMode, and OnOK writes them back once the angle reads as a number.
 * A cancelled dialog therefore leaves both members unchanged.
 */
#include "imagewin/rotate_dlg.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vuvoze {
namespace {

constexpr int IDC_ANGLE = 1152;
constexpr int IDC_CLIP = 1056;
constexpr int IDC_EXPAND = 1057;
// Angles the dialog accepts, in degrees.
constexpr double kMaxAngle = 360.0;

}  // namespace

CRotateDlg::CRotateDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Rotate");
  auto* angle = new QLineEdit(this);
  // Up to three decimals can be typed, and negative angles are allowed.
  angle->setValidator(new QDoubleValidator(-kMaxAngle, kMaxAngle, 3, angle));
  AddItem(IDC_ANGLE, angle);
  auto* clip = new QRadioButton("&Clip image", this);
  auto* expand = new QRadioButton("E&xpand image", this);
  AddItem(IDC_CLIP, clip);
  AddItem(IDC_EXPAND, expand);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  auto* form = new QFormLayout;
  form->addRow("Angle (degrees):", angle);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(clip);
  layout->addWidget(expand);
  layout->addWidget(buttons);
}

bool CRotateDlg::OnInitDialog() {
  SetDlgItemText(IDC_ANGLE, QString::number(m_dAngle, 'f', 1));
  // Every mode other than kClip selects Expand. The two radio buttons share a parent, so Qt
  // unchecks one when the other is checked.
  Item<QRadioButton>(m_nMode == kClip ? IDC_CLIP : IDC_EXPAND)->setChecked(true);
  return true;
}

void CRotateDlg::OnOK() {
  bool ok = false;
  const double angle = GetDlgItemText(IDC_ANGLE).toDouble(&ok);
  if (!ok) {
    // Nothing that reads as an angle: the field keeps the focus, as an invalid entry would.
    item(IDC_ANGLE)->setFocus();
    // Returning without the base class's OnOK keeps the dialog open and both members as they were.
    return;
  }
  m_dAngle = angle;
  // One button is enough to read, because the two exclude each other.
  m_nMode = Item<QRadioButton>(IDC_CLIP)->isChecked() ? kClip : kExpand;
  CDialog::OnOK();
}

}  // namespace vuvoze
