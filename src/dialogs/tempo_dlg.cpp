#include "dialogs/tempo_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/tempo_mark_drawing.h"
#include "platform/core/resources.h"
#include "platform/gfx/draw_context.h"
#include "store/staff_block.h"
#include "store/tempo_marks.h"

namespace vuvoze {
namespace {

constexpr int kSlider = 1169, kEdit = 1152, kSpin = 1168, kBaseNote = 1136, kVisibility = 1040, kPreview = 1088;
constexpr int kMinBeats = 30, kMaxBeats = 200;
constexpr int kMinSlider = 3, kMaxSlider = 20;  // tens of beats
constexpr int kMinStart = -10000, kMaxStart = 10000;
constexpr int kAlwaysShown = -1;
constexpr int kRangeNote = 1089;
constexpr uint32_t kStrKeptBeyondRange = 65383;  // "%1 = %2 lies beyond ... OK keeps it as it is."
constexpr uint32_t kStrHeldAtRange = 65384;      // "%1 = %2 lies beyond ... it is held at %5."

struct BaseNote {
  const char* name;
  uint16_t value;
};
constexpr BaseNote kBaseNotes[] = {{"eighth", 5}, {"quarter", 4}, {"dotted quarter", 260}, {"half", 3}};
constexpr int kQuarterItem = 1;

int ClampBeats(int beats) { return std::clamp(beats, kMinBeats, kMaxBeats); }

ColorRef RefOf(const QColor& c) { return ColorRef(c.red() | c.green() << 8 | c.blue() << 16); }

// The mark as the score draws it, inset by a sixteenth of the width and an eighth of the
// height.
class CTempoPreview : public QWidget {
 public:
  CTempoPreview(const CTempoDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) { setMinimumSize(160, 60); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    uint8_t record[kTempoMarkBytes] = {};
    SetRecU8(record, kRecordLengthOffset, kTempoMarkBytes);
    SetRecU16(record, kTempoBeatOffset, m_dlg.Tempo().m_nNoteValue);
    SetRecU16(record, kTempoBpmOffset, uint16_t(m_dlg.Tempo().m_nBeats));
    const Rect client{1, 1, width() - 1, height() - 1};
    const Rect box{client.left + client.Width() / 16, client.top + client.Height() / 8,
                   client.right - client.Width() / 16, client.bottom - client.Height() / 8};
    const QColor ink =
        m_dlg.PreviewGreyed() ? pal.color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::Text);
    CDrawContext dc(&painter);
    DrawTempoMarkRecord(dc, reinterpret_cast<const SymbolRecord*>(record), box, RefOf(ink), false,
                        pal.color(QPalette::Base));
  }

 private:
  const CTempoDlg& m_dlg;
};

}  // namespace

CTempoDlg::CTempoDlg(TempoData& tempo, QWidget* parent) : CDialog(parent), m_tempo(tempo) {
  setWindowTitle("Tempo");
  if (m_tempo.m_nNoteValue == 0) m_tempo.m_nNoteValue = kQuarterNoteValue;
  if (m_tempo.m_nBeats == 0) m_tempo.m_nBeats = kDefaultBpm;
  // The tempo opens as it is, also one beyond the range typing takes (quarter = 120 of a 6/8
  // score is eighth = 240): the note below the edit says so, and OK keeps it untouched.
  m_opened = m_tempo;
  auto* layout = new QVBoxLayout(this);
  m_pPreview = new CTempoPreview(*this, this);
  AddItem(kPreview, m_pPreview);
  layout->addWidget(m_pPreview);
  auto* slider = new QSlider(Qt::Horizontal, this);
  slider->setRange(kMinSlider, kMaxSlider);
  slider->setTickPosition(QSlider::TicksBelow);
  AddItem(kSlider, slider);
  layout->addWidget(slider);
  auto* form = new QFormLayout;
  auto* edit = AddSpinEdit(form, "&Tempo value", kEdit, kSpin, m_tempo.m_nBeats, kMinBeats, kMaxBeats);
  auto* notes = new QComboBox(this);
  for (const BaseNote& n : kBaseNotes) notes->addItem(n.name, int(n.value));
  form->addRow("&Base note", notes);
  AddItem(kBaseNote, notes);
  layout->addLayout(form);
  auto* note = new QLabel(this);
  note->setWordWrap(true);
  AddItem(kRangeNote, note);
  layout->addWidget(note);
  auto* visible = new QCheckBox("&Metronome Mark Visibility", this);
  AddItem(kVisibility, visible);
  layout->addWidget(visible);
  AddOkCancelRow(layout);

  m_bControlsReady = true;
  visible->setChecked(m_tempo.m_nVisibility != 0);
  ExchangeMetronomeVisibility(false);
  const int item = notes->findData(int(m_tempo.m_nNoteValue));
  m_nOpenedItem = item >= 0 ? item : kQuarterItem;
  notes->setCurrentIndex(m_nOpenedItem);
  ExchangeTempoValue(false);
  slider->setValue((ClampBeats(m_tempo.m_nBeats) + 5) / 10);
  ShowRangeNote(kStrKeptBeyondRange);

  QObject::connect(slider, &QSlider::valueChanged, this, [this](int v) { OnSliderMoved(v); });
  QObject::connect(edit, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
  QObject::connect(notes, &QComboBox::activated, this, [this](int i) { OnBaseNoteChanged(i); });
  QObject::connect(visible, &QCheckBox::clicked, this, [this] { OnVisibilityClicked(); });
}

void CTempoDlg::OnSliderMoved(int position) { SetDlgItemText(kEdit, QString::number(position * 10)); }

int CTempoDlg::ExchangeMetronomeVisibility(bool store) {
  if (!m_bControlsReady) return 0;
  auto* box = Item<QCheckBox>(kVisibility);
  if (store) {
    if (m_tempo.m_nVisibility != kAlwaysShown) m_tempo.m_nVisibility = box->isChecked() ? 1 : 0;
  } else if (m_tempo.m_nVisibility == kAlwaysShown) {
    // No single value applies: the mark is shown, and the box cannot say otherwise.
    if (!box->isChecked()) box->setChecked(true);
    if (box->isEnabled()) box->setEnabled(false);
  } else if (box->isChecked() != (m_tempo.m_nVisibility != 0)) {
    box->setChecked(m_tempo.m_nVisibility != 0);
  }
  return 1;
}

int CTempoDlg::ExchangeTempoValue(bool store) {
  if (!m_bControlsReady) return 0;
  if (store) {
    // Kept in 16 bits and compared unsigned: a negative entry is a very large one.
    const int entry = GetDlgItemText(kEdit).trimmed().toInt();
    const auto typed = uint16_t(int16_t(entry));
    m_tempo.m_nBeats = typed < kMinBeats ? kMinBeats : typed > kMaxBeats ? kMaxBeats : typed;
    if (IsOpenedTempo(entry)) m_tempo.m_nBeats = entry;
  } else if (GetDlgItemText(kEdit).trimmed().toInt() != m_tempo.m_nBeats) {
    SetDlgItemText(kEdit, QString::number(m_tempo.m_nBeats));
  }
  return 1;
}

void CTempoDlg::OnEditChanged() {
  ExchangeTempoValue(true);
  auto* slider = Item<QSlider>(kSlider);
  const int position = (ClampBeats(m_tempo.m_nBeats) + 5) / 10;
  if (slider->value() != position) {
    const QSignalBlocker quiet(slider);  // the edit keeps what was typed
    slider->setValue(position);
  }
  ShowRangeNote(kStrKeptBeyondRange);
  m_pPreview->update();
}

void CTempoDlg::OnBaseNoteChanged(int index) {
  const QVariant data = Item<QComboBox>(kBaseNote)->itemData(index);
  const uint16_t next = data.isValid() ? uint16_t(data.toInt()) : uint16_t(kQuarterNoteValue);
  const uint32_t from = NoteValueToTicks(m_tempo.m_nNoteValue), to = NoteValueToTicks(next);
  m_tempo.m_nNoteValue = next;
  if (from == 0 || to == 0) return;
  // The same speed in the new beat. Back in the beat it opened in at the speed it opened at,
  // the tempo is the one it was, whatever the range; any other that the range cannot hold is
  // held at its end, and the note says so.
  const int beats = int((int64_t(m_tempo.m_nBeats) * from + to / 2) / to);
  const bool opened = next == m_opened.m_nNoteValue && beats == m_opened.m_nBeats;
  SetDlgItemText(kEdit, QString::number(opened ? beats : ClampBeats(beats)));
  OnEditChanged();
  if (!opened) ShowRangeNote(kStrHeldAtRange, beats);
}

bool CTempoDlg::IsOpenedTempo(int beats) const {
  return m_tempo.m_nNoteValue == m_opened.m_nNoteValue && beats == m_opened.m_nBeats;
}

void CTempoDlg::ShowRangeNote(uint32_t textId, int beats) {
  auto* note = Item<QLabel>(kRangeNote);
  if (beats < 0) beats = m_tempo.m_nBeats;
  if (beats >= kMinBeats && beats <= kMaxBeats) {
    note->clear();
    note->hide();
    return;
  }
  QString name = Item<QComboBox>(kBaseNote)->currentText();
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  note->setText(QString::fromStdString(FormatString(
      textId, {name.toStdString(), std::to_string(beats), std::to_string(kMinBeats), std::to_string(kMaxBeats),
               std::to_string(ClampBeats(beats))})));
  note->show();
  // An open dialog grows to hold the note rather than squeezing the preview under the slider.
  if (isVisible()) adjustSize();
}

QString CTempoDlg::RangeNote() const {
  const auto* note = Item<QLabel>(kRangeNote);
  return note->isHidden() ? QString() : note->text();
}

void CTempoDlg::OnVisibilityClicked() {
  ExchangeMetronomeVisibility(true);
  m_pPreview->update();
}

void CTempoDlg::OnOK() {
  // A tempo typed outside the range is refused with the range, not taken as its nearest end;
  // the tempo the dialog opened with stays as it is, in range or not.
  auto* notes = Item<QComboBox>(kBaseNote);
  if (notes->currentIndex() != m_nOpenedItem) {
    const QVariant data = notes->currentData();
    m_tempo.m_nNoteValue = data.isValid() ? uint16_t(data.toInt()) : uint16_t(kQuarterNoteValue);
  }
  bool typed = false;
  int beats = GetDlgItemText(kEdit).trimmed().toInt(&typed);
  if (!typed || !IsOpenedTempo(beats))
    if (!ReadInt(kEdit, kMinBeats, kMaxBeats, &beats)) return;
  ExchangeMetronomeVisibility(true);
  m_tempo.m_nBeats = beats;
  EndDialog(IDC_OK);
}

CStartingMeasureDlg::CStartingMeasureDlg(int start, QWidget* parent) : CDialog(parent), m_nStart(start) {
  setWindowTitle("Starting Measure");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  AddSpinEdit(form, "&Starting measure:", 1152, 1168, start, kMinStart, kMaxStart);
  layout->addLayout(form);
  layout->addWidget(new QLabel(
      "Valid numbers are -10 000 to 10 000.\nValue 1 is default.\n\nA long score recognised into several files can "
      "continue the measure numbers of the file before it.",
      this));
  AddOkCancelRow(layout);
}

void CStartingMeasureDlg::OnOK() {
  if (ReadInt(1152, kMinStart, kMaxStart, &m_nStart)) EndDialog(IDC_OK);
}

}  // namespace vuvoze
