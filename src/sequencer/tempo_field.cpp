/*
 * Builds and fills the time signature lists, names key signatures, and keeps a tempo edit and its
 * scroll bar in step. The tempo changes in Show alone: bar actions and a finished edit each work
 * out a number and pass it there, and Show writes it back to both controls. Typing only updates
 * the last accepted text, which comes back when an input is refused.
 */
#include "sequencer/tempo_field.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "platform/gui/dialog.h"

namespace vuvoze {
namespace {
constexpr int kTempoBarWidth = 160;  // pixels
constexpr int kNumerators = 32;
constexpr int kDenominatorPowers = 7;  // 1 to 64
constexpr int kFlatsOrSharps = 7;
}  // namespace

QWidget* MetreRow(CDialog& dlg, int numeratorId, int denominatorId) {
  auto* row = new QWidget(&dlg);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* numerator = new QComboBox(row);
  auto* denominator = new QComboBox(row);
  h->addWidget(numerator);
  h->addWidget(new QLabel("/", row));
  h->addWidget(denominator);
  dlg.AddItem(numeratorId, numerator);
  dlg.AddItem(denominatorId, denominator);
  return row;
}

// Both ids must already be registered with the dialog as combo boxes, as MetreRow does. The
// indices are list rows: 6/8 takes 5 and 3, since row 3 holds 1 << 3 = 8.
void FillMetre(CDialog& dlg, int numeratorId, int denominatorId, int numeratorIndex, int denominatorIndex) {
  auto* numerator = dlg.Item<QComboBox>(numeratorId);
  numerator->clear();
  for (int n = 1; n <= kNumerators; ++n) numerator->addItem(QString::number(n));
  numerator->setCurrentIndex(numeratorIndex);
  auto* denominator = dlg.Item<QComboBox>(denominatorId);
  denominator->clear();
  for (int p = 0; p < kDenominatorPowers; ++p) denominator->addItem(QString::number(1 << p));
  denominator->setCurrentIndex(denominatorIndex);
}

// Index 4 gives n = -3 and "3 flats"; index 8 gives n = 1 and "1 sharp", without the plural s.
QString KeySignatureText(int index, const QString& none) {
  const int n = index - kFlatsOrSharps;
  if (n == 0) return none;
  const int count = n < 0 ? -n : n;
  return QStringLiteral("%1 %2%3").arg(count).arg(n < 0 ? "flat" : "sharp").arg(count > 1 ? "s" : "");
}

CTempoField::CTempoField(CDialog& dlg, int editId, int barId) : m_pRow(new QWidget(&dlg)) {
  auto* h = new QHBoxLayout(m_pRow);
  h->setContentsMargins(0, 0, 0, 0);
  m_pEdit = new QLineEdit(m_pRow);
  m_pEdit->setMaxLength(5);
  m_pBar = new QScrollBar(Qt::Horizontal, m_pRow);
  m_pBar->setRange(kTempoMin, kTempoMax);
  m_pBar->setSingleStep(1);
  m_pBar->setPageStep(kTempoPage);
  m_pBar->setMinimumWidth(kTempoBarWidth);
  h->addWidget(m_pEdit);
  h->addWidget(m_pBar, 1);
  dlg.AddItem(editId, m_pEdit);
  dlg.AddItem(barId, m_pBar);
  // The row is the context object, so the connections end with it. The lambdas hold this, so the
  // field must stay at its address while the row can still signal. textEdited comes from typing
  // only, so the setText calls in this class do not lead back into OnEdited.
  QObject::connect(m_pEdit, &QLineEdit::textEdited, m_pRow, [this] { OnEdited(); });
  QObject::connect(m_pEdit, &QLineEdit::editingFinished, m_pRow, [this] { OnDone(); });
  QObject::connect(m_pBar, &QAbstractSlider::actionTriggered, m_pRow, [this](int action) { OnBar(action); });
}

void CTempoField::Show(int tempo) {
  m_nTempo = std::max(tempo, 1);
  {
    QSignalBlocker block(m_pBar);
    // The range is widened before the value is set, or the bar would clamp it. It never narrows
    // again: after 350 it runs from 20 to 350, and a later 100 leaves it so.
    m_pBar->setRange(std::min(m_pBar->minimum(), m_nTempo), std::max(m_pBar->maximum(), m_nTempo));
    m_pBar->setValue(m_nTempo);
  }
  m_good = QString::number(m_nTempo);
  m_pEdit->setText(m_good);
}

void CTempoField::OnBar(int action) {
  // Steps and pages count from the stored tempo; only a drag reads the slider's own position.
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
      v = m_pBar->minimum();
      break;
    case QAbstractSlider::SliderToMaximum:
      v = m_pBar->maximum();
      break;
    case QAbstractSlider::SliderMove:
      v = m_pBar->sliderPosition();
      break;
    default:
      return;
  }
  // A page up from 295 asks for 305 and ends at 300, unless an earlier tempo has widened the
  // range.
  Show(std::clamp(v, m_pBar->minimum(), m_pBar->maximum()));
  // The bar shows what the value is, not where the action would have left it.
  m_pBar->setSliderPosition(m_nTempo);
}

void CTempoField::OnEdited() {
  const QString text = m_pEdit->text();
  const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  const bool zeros = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == '0'; });
  // An empty text is let through so that the user can clear the edit and type anew, but it is not
  // kept as the text to go back to.
  if (text.isEmpty() || (digits && !zeros)) {
    if (!text.isEmpty()) m_good = text;
    return;
  }
  m_pEdit->setText(m_good);
  QApplication::beep();
  m_pEdit->selectAll();
}

void CTempoField::OnDone() {
  const QString text = m_pEdit->text();
  bool ok = false;
  const int v = text.toInt(&ok);
  // An accepted text is written anew by Show, so "090" turns into "90". An empty text or a failed
  // conversion brings back the last accepted text.
  if (!text.isEmpty() && text.front().isDigit() && ok) {
    Show(v);
    return;
  }
  m_pEdit->setText(m_good);
  QApplication::beep();
}

}  // namespace vuvoze
