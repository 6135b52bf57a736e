/*
 * Builds a form of two labels and two number fields, and moves the values between it and the
 * public members. OnInitDialog copies the members into the controls, so the caller has to fill
 * them before the dialog starts. OnOK copies the two resolutions back only when both read as
 * numbers, so a cancelled dialog leaves the members as they were.
 */
#include "imagewin/resolution_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vuvoze {
namespace {

constexpr int IDC_FILE = 1088;
constexpr int IDC_PAGE = 1089;
constexpr int IDC_XDPI = 1152;
constexpr int IDC_YDPI = 1153;
// The largest resolution the fields take, in dots per inch.
constexpr int kMaxDpi = 100000;

QLineEdit* DpiField(CDialog* dlg, int id) {
  auto* edit = new QLineEdit(dlg);
  // The validator keeps out letters, signs and numbers above kMaxDpi as they are typed, but it
  // cannot stop the field from being left empty; OnOK deals with that.
  edit->setValidator(new QIntValidator(0, kMaxDpi, edit));
  dlg->AddItem(id, edit);
  return edit;
}

QWidget* WithUnit(QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field);
  row->addWidget(new QLabel("dpi", box));
  return box;
}

}  // namespace

CResolutionDlg::CResolutionDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Image Resolution Correction");
  auto* file = new QLabel(this);
  auto* page = new QLabel(this);
  AddItem(IDC_FILE, file);
  AddItem(IDC_PAGE, page);
  QLineEdit* x = DpiField(this, IDC_XDPI);
  QLineEdit* y = DpiField(this, IDC_YDPI);
  // The vertical resolution follows the horizontal one as it is typed.
  QObject::connect(x, &QLineEdit::textEdited, this,
                   [this](const QString& text) { SetDlgItemText(IDC_YDPI, QString::number(text.toInt())); });
  auto* form = new QFormLayout;
  form->addRow("File:", file);
  form->addRow("Page:", page);
  form->addRow("Horizontal resolution:", WithUnit(x, this));
  form->addRow("Vertical resolution:", WithUnit(y, this));
  auto* note = new QLabel("These values seems to be improper. Recognition can fail. Set new values.", this);
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool CResolutionDlg::OnInitDialog() {
  SetDlgItemText(IDC_FILE, m_strFile);
  SetDlgItemText(IDC_PAGE, QString::number(m_nPage));
  // Text set from code does not raise textEdited, so a page of 300 by 200 dpi keeps its two values
  // here; only typing in the horizontal field overwrites the vertical one.
  SetDlgItemText(IDC_XDPI, QString::number(m_nXDpi));
  SetDlgItemText(IDC_YDPI, QString::number(m_nYDpi));
  return true;
}

void CResolutionDlg::OnOK() {
  bool okX = false, okY = false;
  // An empty field makes toUInt report failure, which is told apart from a typed 0 by the flag.
  const uint32_t x = GetDlgItemText(IDC_XDPI).toUInt(&okX);
  const uint32_t y = GetDlgItemText(IDC_YDPI).toUInt(&okY);
  if (!okX || !okY) {
    // The focus goes to the horizontal field when both are unreadable, to the vertical one only
    // when it alone is.
    item(okX ? IDC_YDPI : IDC_XDPI)->setFocus();
    return;
  }
  m_nXDpi = x;
  m_nYDpi = y;
  CDialog::OnOK();
}

}  // namespace vuvoze
