/*
 * Edits a copy of a track's properties. The constructor builds and connects the controls,
 * OnInitDialog fills them from the copy and enables those that apply, and OnOK writes them back
 * into the copy for the caller to read. Typing and the spin arrows go through one check and share
 * the last accepted transposition text. An action button stores its id and then takes the OK path,
 * so the edited fields are kept together with the action.
 */
#include "sequencer/track_properties_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

// A transposition as typed: an optional sign and digits only, within the range.
bool ParseTranspose(const QString& text, int* value) {
  bool ok = false;
  // Text with blanks at either end is refused before conversion, as ok then stays false. "+5"
  // gives 5, while "65" converts but fails the range test below; on failure *value is left
  // untouched.
  const int v = text.trimmed() == text ? text.toInt(&ok, 10) : 0;
  if (!ok || v < -CTrackPropertiesDlg::kMaxTranspose || v > CTrackPropertiesDlg::kMaxTranspose) return false;
  *value = v;
  return true;
}

}  // namespace

CTrackPropertiesDlg::CTrackPropertiesDlg(const TrackPropertiesValues& values, bool singleTrack, bool busy, QWidget* parent)
    : CDialog(parent), m_values(values), m_bSingleTrack(singleTrack), m_bBusy(busy) {
  setWindowTitle(tr("Track Properties"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* name = new QLineEdit(this);
  name->setMaxLength(kMaxName);
  AddItem(IDC_NAME, name);
  form->addRow(tr("N&ame:"), name);

  auto* transposeRow = new QWidget(this);
  auto* h = new QHBoxLayout(transposeRow);
  h->setContentsMargins(0, 0, 0, 0);
  auto* transpose = new QLineEdit(transposeRow);
  auto* spin = new QScrollBar(Qt::Vertical, transposeRow);
  // The bar serves only as a pair of arrows: resting at 0 between -1 and 1, it has room for one
  // step either way.
  spin->setRange(-1, 1);
  spin->setValue(0);
  h->addWidget(transpose, 1);
  h->addWidget(spin);
  auto* label = new QLabel(tr("&Transpose:"), this);
  label->setBuddy(transpose);
  AddItem(IDC_TRANSPOSE, transpose);
  AddItem(IDC_TRANSPOSE_SPIN, spin);
  AddItem(IDC_TRANSPOSE_LABEL, label);
  form->addRow(label, transposeRow);

  auto* checks = new QHBoxLayout;
  auto* muted = new QCheckBox(tr("&Muted"), this);
  auto* tempo = new QCheckBox(tr("T&empo"), this);
  AddItem(IDC_MUTED, muted);
  AddItem(IDC_TEMPO, tempo);
  checks->addWidget(muted);
  checks->addWidget(tempo);
  top->addLayout(checks);

  auto* actions = new QHBoxLayout;
  const std::pair<int, const char*> buttons[] = {{kTrackPropertiesNewTrack, "&New Track"},
                                                 {kTrackPropertiesDuplicateTrack, "D&uplicate Track"},
                                                 {kTrackPropertiesDeleteTrack, "&Delete Track"},
                                                 {kTrackPropertiesPianoRoll, "Piano &Roll"},
                                                 {kTrackPropertiesEventList, "Event &List"}};
  for (const auto& [id, text] : buttons) {
    auto* b = new QPushButton(tr(text), this);
    // Keeps Enter in one of the edits from pressing an action button in place of OK.
    b->setAutoDefault(false);
    AddItem(id, b);
    actions->addWidget(b);
    // The init-capture copies the id, because a structured binding cannot be captured directly
    // before C++20.
    connect(b, &QPushButton::clicked, this, [this, id = id] { OnAction(id); });
  }
  top->addLayout(actions);
  AddOkCancelRow(top);

  connect(transpose, &QLineEdit::textEdited, this, [this] { OnTransposeEdited(); });
  connect(tempo, &QCheckBox::clicked, this, [this] { OnTempoClicked(); });
  // On a vertical bar the upper arrow is the subtracting step, hence the swapped signs. Qt takes
  // the value from the slider position after this signal, so putting the position back to 0 keeps
  // the bar centred for the next click.
  connect(spin, &QAbstractSlider::actionTriggered, this, [this, spin](int action) {
    if (action == QAbstractSlider::SliderSingleStepSub) OnTransposeSpin(1);
    if (action == QAbstractSlider::SliderSingleStepAdd) OnTransposeSpin(-1);
    spin->setSliderPosition(0);
  });
}

bool CTrackPropertiesDlg::OnInitDialog() {
  SetDlgItemText(IDC_NAME, FromWindows1252(m_values.strName.data(), int(m_values.strName.size())));
  m_goodTranspose = QString::number(m_values.nTranspose);
  SetDlgItemText(IDC_TRANSPOSE, m_goodTranspose);
  Item<QCheckBox>(IDC_MUTED)->setChecked(m_values.bMuted);
  Item<QCheckBox>(IDC_TEMPO)->setChecked(m_values.bTempo);
  EnableForTempo(m_values.bTempo);
  // These two buttons are set once, here; the controls that follow the tempo box are left to
  // EnableForTempo, which runs again at each click.
  item(kTrackPropertiesDuplicateTrack)->setEnabled(!m_values.bTempo && !m_bSingleTrack && m_values.nNumber != 0);
  item(kTrackPropertiesNewTrack)->setEnabled(!m_bSingleTrack);
  return true;
}

// Takes the state of the check box rather than the stored flag, which changes only in OnOK.
// Clearing the box therefore enables the controls again, with deletion still subject to its other
// conditions.
void CTrackPropertiesDlg::EnableForTempo(bool tempo) {
  for (int id : {int(kTrackPropertiesPianoRoll), IDC_TRANSPOSE, IDC_TRANSPOSE_LABEL, IDC_TRANSPOSE_SPIN}) item(id)->setEnabled(!tempo);
  item(kTrackPropertiesDeleteTrack)->setEnabled(!tempo && !m_bSingleTrack && m_values.nNumber != 0 && !m_bBusy);
}

void CTrackPropertiesDlg::OnTempoClicked() { EnableForTempo(Item<QCheckBox>(IDC_TEMPO)->isChecked()); }

void CTrackPropertiesDlg::OnTransposeEdited() {
  auto* edit = Item<QLineEdit>(IDC_TRANSPOSE);
  int value = 0;
  if (ParseTranspose(edit->text(), &value)) {
    m_goodTranspose = edit->text();
    return;
  }
  // setText does not emit textEdited, so putting the old text back does not run this check a
  // second time.
  edit->setText(m_goodTranspose);
  QApplication::beep();
}

// Text set by code emits no textEdited, so the check is called directly. At 64 a step up writes
// "65", which is refused: the text returns to "64" with the beep. A text that does not parse is
// left alone.
void CTrackPropertiesDlg::OnTransposeSpin(int steps) {
  int value = 0;
  if (!ParseTranspose(GetDlgItemText(IDC_TRANSPOSE), &value)) return;
  SetDlgItemText(IDC_TRANSPOSE, QString::number(value + steps));
  OnTransposeEdited();
}

void CTrackPropertiesDlg::OnAction(int id) {
  // The method is public, so it checks for itself that the button exists and is enabled.
  if (!item(id) || !item(id)->isEnabled()) return;
  m_values.nButton = id;
  OnOK();
}

void CTrackPropertiesDlg::OnOK() {
  int transpose = 0;
  // If the text does not parse at this point, the last accepted transposition is stored and the
  // dialog still closes.
  if (!ParseTranspose(GetDlgItemText(IDC_TRANSPOSE), &transpose)) transpose = m_goodTranspose.toInt();
  const QString name = GetDlgItemText(IDC_NAME);
  m_values.strName = ToWindows1252(name);
  m_values.nTranspose = transpose;
  m_values.bMuted = Item<QCheckBox>(IDC_MUTED)->isChecked();
  m_values.bTempo = Item<QCheckBox>(IDC_TEMPO)->isChecked();
  CDialog::OnOK();
}

}  // namespace vuvoze
