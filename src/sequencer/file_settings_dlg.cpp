/*
 * Builds a form for a song's tempo, time base, time signature, key and instrument name set, and
 * carries the values between its controls and m_values. The constructor only creates the controls
 * and registers them under their ids; OnInitDialog then fills them from m_values through those
 * ids. OnOK reads them back, so m_values keeps its initial contents until OK is pressed. The tempo
 * goes through a CTempoField in both directions.
 */
#include "sequencer/file_settings_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/instrument_names.h"
#include "sequencer/tempo_field.h"

namespace vuvoze {
namespace {

// These are suggestions only: the combo box is editable, so the stored text can be a value outside
// this list.
constexpr const char* kTimeBases[] = {"48", "72", "96", "120", "144", "168", "192", "216", "240", "360", "384", "480"};
// The name sets that name programs (the others name drums).
constexpr int kProgramNameSets = kFirstDrumSet;

}  // namespace

CFileSettingsDlg::CFileSettingsDlg(const FileSettingsValues& values, QWidget* parent)
    : CDialog(parent), m_values(values) {
  setWindowTitle(tr("File Settings"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);

  m_pTempo = std::make_unique<CTempoField>(*this, IDC_TEMPO, IDC_TEMPO_BAR);
  form->addRow(tr("Tempo:"), m_pTempo->Row());

  auto* timeBaseRow = new QWidget(this);
  auto* t = new QHBoxLayout(timeBaseRow);
  t->setContentsMargins(0, 0, 0, 0);
  auto* timeBase = new QComboBox(timeBaseRow);
  timeBase->setEditable(true);
  for (const char* item : kTimeBases) timeBase->addItem(item);
  t->addWidget(timeBase);
  t->addWidget(new QLabel(tr("ticks / quarter note"), timeBaseRow));
  AddItem(IDC_TIME_BASE, timeBase);
  form->addRow(tr("Time Base:"), timeBaseRow);

  form->addRow(tr("Time Sign.:"), MetreRow(*this, IDC_NUMERATOR, IDC_DENOMINATOR));

  auto* keyRow = new QWidget(this);
  auto* k = new QHBoxLayout(keyRow);
  k->setContentsMargins(0, 0, 0, 0);
  auto* key = new QComboBox(keyRow);
  // Entries are added in index order, so the row chosen is itself the key index that OnInitDialog
  // sets and OnOK stores.
  for (int i = 0; i < kKeySignatures; ++i) key->addItem(KeySignatureText(i, QStringLiteral("key of C")));
  // Both buttons share keyRow as parent, which makes Qt treat them as one exclusive pair; OnOK
  // therefore needs to read only the minor one.
  auto* major = new QRadioButton(tr("Major"), keyRow);
  auto* minor = new QRadioButton(tr("Minor"), keyRow);
  k->addWidget(key);
  k->addWidget(major);
  k->addWidget(minor);
  AddItem(IDC_KEY, key);
  AddItem(IDC_MAJOR, major);
  AddItem(IDC_MINOR, minor);
  form->addRow(tr("Key Sign:"), keyRow);

  auto* names = new QComboBox(this);
  // Starting at set 0 and stopping before the first drum set keeps each row number equal to its
  // set number.
  for (int set = 0; set < kProgramNameSets; ++set)
    names->addItem(QString::fromStdString(CInstrumentNames::GetNameSetName(set)));
  AddItem(IDC_INSTRUMENT_SET, names);
  form->addRow(tr("&Instruments identification system:"), names);

  AddOkCancelRow(top);
}

bool CFileSettingsDlg::OnInitDialog() {
  FillMetre(*this, IDC_NUMERATOR, IDC_DENOMINATOR, m_values.nNumeratorIndex, m_values.nDenominatorIndex);
  Item<QComboBox>(IDC_TIME_BASE)->setCurrentText(QString::fromStdString(m_values.strTimeBase));
  Item<QComboBox>(IDC_KEY)->setCurrentIndex(m_values.nKeyIndex);
  Item<QRadioButton>(m_values.bMinor ? IDC_MINOR : IDC_MAJOR)->setChecked(true);
  Item<QComboBox>(IDC_INSTRUMENT_SET)->setCurrentIndex(m_values.nInstrumentSet);
  ShowTempo(int(m_values.nTempo));
  return true;
}

CFileSettingsDlg::~CFileSettingsDlg() = default;

void CFileSettingsDlg::ShowTempo(int tempo) { m_pTempo->Show(tempo); }
void CFileSettingsDlg::OnTempoDone() { m_pTempo->OnDone(); }

void CFileSettingsDlg::OnOK() {
  // Must run before Tempo() is read, so that the stored tempo reflects whatever finishing the
  // entry does to it.
  OnTempoDone();
  m_values.nTempo = unsigned(m_pTempo->Tempo());
  // Kept as text without surrounding blanks: " 100 " is stored as "100".
  m_values.strTimeBase = Item<QComboBox>(IDC_TIME_BASE)->currentText().trimmed().toStdString();
  // A combo box with no selection reports -1; the index is raised to 0, the first entry.
  m_values.nNumeratorIndex = std::max(0, Item<QComboBox>(IDC_NUMERATOR)->currentIndex());
  m_values.nDenominatorIndex = std::max(0, Item<QComboBox>(IDC_DENOMINATOR)->currentIndex());
  m_values.nKeyIndex = std::max(0, Item<QComboBox>(IDC_KEY)->currentIndex());
  m_values.bMinor = Item<QRadioButton>(IDC_MINOR)->isChecked();
  m_values.nInstrumentSet = std::max(0, Item<QComboBox>(IDC_INSTRUMENT_SET)->currentIndex());
  CDialog::OnOK();
}

}  // namespace vuvoze
