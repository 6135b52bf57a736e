#include "sequencer/drum_pattern_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "sequencer/edit_dialogs.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrNoName = 61467;
constexpr uint32_t kStrStyleExists = 61468;
constexpr uint32_t kStrNoDrumEvents = 61469;
constexpr uint32_t kStrAllTracks = 61478;
constexpr int kAllTracks = 127;

}  // namespace

CDrumPatternDlg::CDrumPatternDlg(CMidDoc& doc, QWidget* parent) : CDialog(parent), m_doc(doc) {
  setWindowTitle(tr("Create Automatic Drum Track Pattern"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* name = new QLineEdit(this);
  AddItem(IDC_NAME, name);
  form->addRow(tr("&Name:"), name);
  auto* style = new QComboBox(this);
  AddItem(IDC_STYLE, style);
  form->addRow(tr("&Style:"), style);
  auto* track = new QComboBox(this);
  AddItem(IDC_TRACK, track);
  form->addRow(tr("&Track:"), track);
  auto* begin = new QSpinBox(this);
  AddItem(IDC_BEGIN, begin);
  form->addRow(tr("&Begining measure:"), begin);
  auto* length = new QSpinBox(this);
  AddItem(IDC_LENGTH, length);
  form->addRow(tr("&Length (in measures):"), length);
  AddOkCancelRow(top);
  if (auto* ok = Item<QPushButton>(IDC_OK)) ok->setText(tr("Generate >>>"));
  connect(begin, &QSpinBox::valueChanged, this, [this] { OnRangeChanged(); });
  connect(length, &QSpinBox::valueChanged, this, [this] { OnRangeChanged(); });
}

bool CDrumPatternDlg::OnInitDialog() {
  auto* style = Item<QComboBox>(IDC_STYLE);
  style->clear();
  for (int i = 0; i < kDrumStyleCount; ++i) style->addItem(QString::fromLatin1(GetDrumStyleName(i)), i);
  style->setCurrentIndex(0);
  auto* track = Item<QComboBox>(IDC_TRACK);
  track->clear();
  ListTracks(m_doc, [track](int number, const QString& text) { track->addItem(text, number); });
  track->addItem(QString::fromStdString(LoadString(kStrAllTracks)), kAllTracks);
  track->setCurrentIndex(track->count() - 1);
  m_nMeasures = CountSongMeasures(m_doc);
  auto* begin = Item<QSpinBox>(IDC_BEGIN);
  auto* length = Item<QSpinBox>(IDC_LENGTH);
  const QSignalBlocker holdBegin(begin), holdLength(length);
  begin->setRange(1, std::max(m_nMeasures, 1));
  begin->setValue(1);
  length->setRange(1, std::max(m_nMeasures, 1));
  length->setValue(1);
  return true;
}

void CDrumPatternDlg::OnRangeChanged() {
  auto* begin = Item<QSpinBox>(IDC_BEGIN);
  auto* length = Item<QSpinBox>(IDC_LENGTH);
  const QSignalBlocker holdLength(length);
  // A longer length than the measures left after the first is lowered to them.
  length->setMaximum(std::max(m_nMeasures - begin->value() + 1, 1));
}

void CDrumPatternDlg::OnOK() {
  const std::string name = Item<QLineEdit>(IDC_NAME)->text().toStdString();
  if (name.empty()) {
    MessageBoxId(kStrNoName, kMbOk | kMbIconStop);
    return;
  }
  CDrumData existing;
  existing.SetName(name);
  if (IsValidDrumStyleName(name) && existing.Exists() &&
      MessageBoxId(kStrStyleExists, kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  const int style = Item<QComboBox>(IDC_STYLE)->currentData().toInt();
  const int track = Item<QComboBox>(IDC_TRACK)->currentData().toInt();
  const int first = Item<QSpinBox>(IDC_BEGIN)->value() - 1;
  const int count = Item<QSpinBox>(IDC_LENGTH)->value();
  CDrumData pattern = CollectDrumPattern(m_doc, name, style, track, first, count);
  if (!pattern.HasEvents()) {
    MessageBoxId(kStrNoDrumEvents, kMbOk | kMbIconStop);
    return;
  }
  std::string message;
  if (!pattern.Save(&message)) {
    Ui().MessageBox(message, ProgramName(), kMbOk | kMbIconStop);
    return;
  }
  m_strSaved = name;
  CDialog::OnOK();
}

}  // namespace vuvoze
