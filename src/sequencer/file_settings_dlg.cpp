#include "sequencer/file_settings_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/instrument_names.h"

namespace vuvoze {
namespace {

constexpr const char* kTimeBases[] = {"48", "72", "96", "120", "144", "168", "192", "216", "240", "360", "384", "480"};
constexpr int kNumerators = 32;
constexpr int kTempoBarWidth = 160;    // pixels
constexpr int kDenominatorPowers = 7;  // 1 to 64
constexpr int kFlatsOrSharps = 7;
// The name sets that name programs (the others name drums).
constexpr int kProgramNameSets = kFirstDrumSet;

QString KeyText(int index) {
  const int n = index - kFlatsOrSharps;
  if (n == 0) return QStringLiteral("key of C");
  const int count = n < 0 ? -n : n;
  return QStringLiteral("%1 %2%3").arg(count).arg(n < 0 ? "flat" : "sharp").arg(count > 1 ? "s" : "");
}

}  // namespace

CFileSettingsDlg::CFileSettingsDlg(const FileSettingsValues& values, QWidget* parent)
    : CDialog(parent), m_values(values) {
  setWindowTitle(tr("File Settings"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);

  auto* tempoRow = new QWidget(this);
  auto* h = new QHBoxLayout(tempoRow);
  h->setContentsMargins(0, 0, 0, 0);
  auto* tempo = new QLineEdit(tempoRow);
  tempo->setMaxLength(5);
  auto* bar = new QScrollBar(Qt::Horizontal, tempoRow);
  bar->setRange(kTempoMin, kTempoMax);
  bar->setSingleStep(1);
  bar->setPageStep(kTempoPage);
  h->addWidget(tempo);
  bar->setMinimumWidth(kTempoBarWidth);
  h->addWidget(bar, 1);
  AddItem(IDC_TEMPO, tempo);
  AddItem(IDC_TEMPO_BAR, bar);
  form->addRow(tr("Tempo:"), tempoRow);
  connect(tempo, &QLineEdit::textEdited, this, [this] { OnTempoEdited(); });
  connect(tempo, &QLineEdit::editingFinished, this, [this] { OnTempoDone(); });
  connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) { OnTempoBar(action); });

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

  auto* signatureRow = new QWidget(this);
  auto* sig = new QHBoxLayout(signatureRow);
  sig->setContentsMargins(0, 0, 0, 0);
  auto* numerator = new QComboBox(signatureRow);
  auto* denominator = new QComboBox(signatureRow);
  sig->addWidget(numerator);
  sig->addWidget(new QLabel("/", signatureRow));
  sig->addWidget(denominator);
  AddItem(IDC_NUMERATOR, numerator);
  AddItem(IDC_DENOMINATOR, denominator);
  form->addRow(tr("Time Sign.:"), signatureRow);

  auto* keyRow = new QWidget(this);
  auto* k = new QHBoxLayout(keyRow);
  k->setContentsMargins(0, 0, 0, 0);
  auto* key = new QComboBox(keyRow);
  for (int i = 0; i <= 2 * kFlatsOrSharps; ++i) key->addItem(KeyText(i));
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
  for (int set = 0; set < kProgramNameSets; ++set)
    names->addItem(QString::fromStdString(CInstrumentNames::GetNameSetName(set)));
  AddItem(IDC_INSTRUMENT_SET, names);
  form->addRow(tr("&Instruments identification system:"), names);

  AddOkCancelRow(top);
}

bool CFileSettingsDlg::OnInitDialog() {
  auto* numerator = Item<QComboBox>(IDC_NUMERATOR);
  numerator->clear();
  for (int n = 1; n <= kNumerators; ++n) numerator->addItem(QString::number(n));
  numerator->setCurrentIndex(m_values.nNumeratorIndex);
  auto* denominator = Item<QComboBox>(IDC_DENOMINATOR);
  denominator->clear();
  for (int p = 0; p < kDenominatorPowers; ++p) denominator->addItem(QString::number(1 << p));
  denominator->setCurrentIndex(m_values.nDenominatorIndex);
  Item<QComboBox>(IDC_TIME_BASE)->setCurrentText(QString::fromStdString(m_values.strTimeBase));
  Item<QComboBox>(IDC_KEY)->setCurrentIndex(m_values.nKeyIndex);
  Item<QRadioButton>(m_values.bMinor ? IDC_MINOR : IDC_MAJOR)->setChecked(true);
  Item<QComboBox>(IDC_INSTRUMENT_SET)->setCurrentIndex(m_values.nInstrumentSet);
  ShowTempo(int(m_values.nTempo));
  return true;
}

void CFileSettingsDlg::ShowTempo(int tempo) {
  m_nTempo = std::max(tempo, 1);
  auto* bar = Item<QScrollBar>(IDC_TEMPO_BAR);
  {
    QSignalBlocker block(bar);
    bar->setRange(std::min(bar->minimum(), m_nTempo), std::max(bar->maximum(), m_nTempo));
    bar->setValue(m_nTempo);
  }
  m_goodTempo = QString::number(m_nTempo);
  SetDlgItemText(IDC_TEMPO, m_goodTempo);
}

void CFileSettingsDlg::OnTempoBar(int action) {
  auto* bar = Item<QScrollBar>(IDC_TEMPO_BAR);
  int v = m_nTempo;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      v -= 1;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      v += 1;
      break;
    case QAbstractSlider::SliderPageStepSub:
      v -= kTempoPage;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      v += kTempoPage;
      break;
    case QAbstractSlider::SliderToMinimum:
      v = bar->minimum();
      break;
    case QAbstractSlider::SliderToMaximum:
      v = bar->maximum();
      break;
    case QAbstractSlider::SliderMove:
      v = bar->sliderPosition();
      break;
    default:
      return;
  }
  ShowTempo(std::clamp(v, bar->minimum(), bar->maximum()));
  // The bar shows what the value is, not where the action would have left it.
  bar->setSliderPosition(m_nTempo);
}

void CFileSettingsDlg::OnTempoEdited() {
  auto* edit = Item<QLineEdit>(IDC_TEMPO);
  const QString text = edit->text();
  const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  const bool zeros = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == '0'; });
  if (text.isEmpty() || (digits && !zeros)) {
    if (!text.isEmpty()) m_goodTempo = text;
    return;
  }
  edit->setText(m_goodTempo);
  QApplication::beep();
  edit->selectAll();
}

void CFileSettingsDlg::OnTempoDone() {
  const QString text = GetDlgItemText(IDC_TEMPO);
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!text.isEmpty() && text.front().isDigit() && ok) {
    ShowTempo(v);
    return;
  }
  SetDlgItemText(IDC_TEMPO, m_goodTempo);
  QApplication::beep();
}

void CFileSettingsDlg::OnOK() {
  OnTempoDone();
  m_values.nTempo = unsigned(m_nTempo);
  m_values.strTimeBase = Item<QComboBox>(IDC_TIME_BASE)->currentText().trimmed().toStdString();
  m_values.nNumeratorIndex = std::max(0, Item<QComboBox>(IDC_NUMERATOR)->currentIndex());
  m_values.nDenominatorIndex = std::max(0, Item<QComboBox>(IDC_DENOMINATOR)->currentIndex());
  m_values.nKeyIndex = std::max(0, Item<QComboBox>(IDC_KEY)->currentIndex());
  m_values.bMinor = Item<QRadioButton>(IDC_MINOR)->isChecked();
  m_values.nInstrumentSet = std::max(0, Item<QComboBox>(IDC_INSTRUMENT_SET)->currentIndex());
  CDialog::OnOK();
}

}  // namespace vuvoze
