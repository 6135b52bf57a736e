/*
 * Edits the settings in a caller's AutoSaveOptionsData and writes them back when OK passes its
 * checks. The constructor fills the controls from the data; OnInitDialog then greys the edits by
 * rule, records the full height and hides the file group, so ToggleHeight relies on it having run.
 * The data is held by reference and must outlive the dialog.
 */
#include "dialogs/auto_save_dlg.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vuvoze {
namespace {

constexpr int kMinutesLow = 1, kMinutesHigh = 60, kActionsLow = 5, kActionsHigh = 5000;
constexpr int kMaxFileChars = 260;

}  // namespace

CAutoSaveDlg::CAutoSaveDlg(AutoSaveOptionsData& data, QWidget* parent) : CDialog(parent), m_data(data) {
  setWindowTitle("Auto Save Options");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QButtonGroup(this);
  const char* texts[4] = {"&Every", "E&very", "&What is First", "&Never"};
  auto* form = new QFormLayout;
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(texts[i], this);
    group->addButton(radio);
    // The four radio ids are consecutive (1056 to 1059), so i is both the id's offset and the
    // stored rule: 0 minutes, 1 actions, 2 whichever comes first, 3 never.
    AddItem(kAutoSaveEveryMinutes + i, radio);
    connect(radio, &QRadioButton::clicked, this, [this] { EnableForRule(); });
    layout->addWidget(radio);
    if (i == 0) {
      AddSpinEdit(form, "&mins", kAutoSaveMinutesEdit, kAutoSaveMinutesSpin, data.m_nMinutes, kMinutesLow, kMinutesHigh);
      AddSpinEdit(form, "&actions", kAutoSaveActionsEdit, kAutoSaveActionsSpin, data.m_nActions, kActionsLow,
                  kActionsHigh);
      // The labels are units after the numbers; a refusal names what the numbers count.
      SetFieldName(kAutoSaveMinutesEdit, "Minutes between saves");
      SetFieldName(kAutoSaveActionsEdit, "Editing actions between saves");
    }
  }
  // A stored rule out of range still checks a button: 7 becomes 3, Never.
  Item<QRadioButton>(kAutoSaveEveryMinutes + std::clamp(data.m_nRule, 0, 3))->setChecked(true);
  layout->addLayout(form);
  AddOkCancelRow(layout);
  auto* files = new QGroupBox("Auto-Save File", this);
  m_pFiles = files;
  auto* fileLayout = new QVBoxLayout(files);
  auto* file = new QLineEdit(QString::fromStdString(data.m_strFile), files);
  AddItem(kAutoSaveFileEdit, file);
  fileLayout->addWidget(file);
  // The group and the layout spacing above it together take kAutoSaveFileGroupHeight; with a
  // spacing of 6 the group is 64 high.
  files->setFixedHeight(kAutoSaveFileGroupHeight - layout->spacing());
  layout->addWidget(files);
}

int CAutoSaveDlg::Rule() const {
  for (int i = 0; i < 4; ++i)
    if (Item<QRadioButton>(kAutoSaveEveryMinutes + i)->isChecked()) return i;
  return 0;
}

bool CAutoSaveDlg::OnInitDialog() {
  EnableForRule();
  adjustSize();
  // Measured while the file group is still visible; hiding it first would make the later
  // subtraction count it twice.
  m_nFullHeight = height();
  m_pFiles->hide();
  resize(width(), m_nFullHeight - kAutoSaveFileGroupHeight);
  return true;
}

void CAutoSaveDlg::EnableForRule() {
  const int rule = Rule();
  for (int id : {kAutoSaveMinutesEdit, kAutoSaveMinutesSpin}) item(id)->setEnabled(rule == 0 || rule == 2);
  for (int id : {kAutoSaveActionsEdit, kAutoSaveActionsSpin}) item(id)->setEnabled(rule == 1 || rule == 2);
  item(kAutoSaveFileEdit)->setEnabled(rule != 3);
}

void CAutoSaveDlg::ToggleHeight() {
  const bool show = !FileGroupShown();
  m_pFiles->setVisible(show);
  resize(width(), show ? m_nFullHeight : m_nFullHeight - kAutoSaveFileGroupHeight);
}

void CAutoSaveDlg::mouseDoubleClickEvent(QMouseEvent*) { ToggleHeight(); }

void CAutoSaveDlg::OnOK() {
  int minutes = 0, actions = 0;
  // Disabled edits are read and checked as well: their values are kept for another rule.
  if (!ReadInt(kAutoSaveMinutesEdit, kMinutesLow, kMinutesHigh, &minutes) ||
      !ReadInt(kAutoSaveActionsEdit, kActionsLow, kActionsHigh, &actions) ||
      !CheckMaxChars(kAutoSaveFileEdit, kMaxFileChars))
    return;
  // Reached when all three checks have passed, so a refused OK leaves the caller's data untouched.
  m_data.m_nMinutes = minutes;
  m_data.m_nActions = actions;
  m_data.m_nRule = Rule();
  m_data.m_strFile = GetDlgItemText(kAutoSaveFileEdit).toStdString();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
