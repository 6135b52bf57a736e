/*
 * Builds and runs three modal dialogs that each work on their own copy of a values struct, which
 * the caller reads back through Values() after OK. Constructors create the controls and connect
 * them, and OnInitDialog loads the values into them. Edits, spins and bars then feed small
 * handlers that parse, clamp and show the result again. The handlers often set controls
 * themselves, so signals are blocked wherever a programmatic change would call back into them. The
 * Select dialog also ties its time range to its track selection: ShowTimes restores that link
 * after a change to either.
 */
#include "sequencer/edit_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "sequencer/field_editors.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

// A count or a percentage being typed: digits only, at least one of them not 0.
bool IsPositiveNumberText(const std::string& text) {
  if (text.empty()) return false;
  bool nonZero = false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    // Works on the characters without converting them, so a long number cannot overflow: "007"
    // passes and "00" does not. The upper limit is left to ReadInt in OnOK.
    nonZero = nonZero || ch != '0';
  }
  return nonZero;
}

// A spin beside an edit: only its arrows count (up is +1), the thumb stays in the middle.
QScrollBar* MakeSpin(QWidget* parent, const std::function<void(int)>& step) {
  auto* spin = new QScrollBar(Qt::Vertical, parent);
  spin->setRange(-1, 1);
  spin->setValue(0);
  QObject::connect(spin, &QAbstractSlider::actionTriggered, parent, [spin, step](int action) {
    // On a vertical scroll bar the Sub actions belong to the upper arrow and the area above the
    // thumb, hence +1 for them.
    if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub) step(1);
    if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd) step(-1);
    // Qt sends actionTriggered after moving the slider position but before taking it over as the
    // value, so resetting it here keeps the value at 0.
    spin->setSliderPosition(0);
  });
  return spin;
}

// Both controls are reparented to the new row, which then owns them, while the spin's handler
// stays tied to the parent given to MakeSpin.
QWidget* EditWithSpin(QWidget* parent, QWidget* edit, QScrollBar* spin) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  edit->setParent(row);
  spin->setParent(row);
  h->addWidget(edit, 1);
  h->addWidget(spin);
  return row;
}

// The time a grid step from a typed time: kNoTime when the text is not a time.
int32_t StepTime(const CMidDoc& doc, const QString& text, int steps) {
  const int32_t time = doc.ParseTime(text.toStdString());
  if (time == kNoTime) return kNoTime;
  // Without a grid the step is one tick, so the arrows still move the time.
  const int32_t grid = std::max<int32_t>(1, doc.GetSnapTicks());
  // With a grid of 120, time 480 and one step down give 360, and time 60 gives 0. An off-grid time
  // stays off the grid here; the callers snap it.
  return std::max<int32_t>(0, time + steps * grid);
}

}  // namespace

// The number passed to add is the index in m_Tracks, and empty slots are skipped: tracks in slots
// 0 and 2 fill rows 0 and 1 with numbers 0 and 2. Callers therefore keep the number as item data.
void ListTracks(const CMidDoc& doc, const std::function<void(int, const QString&)>& add) {
  for (size_t i = 0; i < doc.m_Song.m_Tracks.size(); ++i)
    if (const CMidiTrack* t = doc.m_Song.m_Tracks[i].get())
      add(int(i), QString::fromStdString(t->GetDisplayName(6, 128)));
}

// ======== Paste Special ========

CPasteSpecialDlg::CPasteSpecialDlg(CMidDoc& doc, const PasteSpecialValues& values, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_values(values) {
  setWindowTitle(QStringLiteral("PASTE SPECIAL"));
  auto* top = new QVBoxLayout(this);
  const char* modes[] = {"Create New Track and Paste", "Add to existing events", "Replace existing events",
                         "Move to make room"};
  const int modeIds[] = {IDC_NEW_TRACK, 20997, 20998, 20999};
  auto* modeBox = new QGroupBox(this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(modes[i]), modeBox);
    modeLayout->addWidget(radio);
    AddItem(modeIds[i], radio);
    // The order of m_modes is the numbering of nMode: OnInitDialog indexes by it and OnOK stores
    // the index of the checked button.
    m_modes.push_back(radio);
  }
  top->addWidget(modeBox);
  // A separate box matters, because radio buttons exclude each other within one parent; in the
  // modes' box these two would clear the chosen mode.
  auto* trackBox = new QGroupBox(this);
  auto* trackLayout = new QVBoxLayout(trackBox);
  m_pTrackFrom = new QRadioButton(QStringLiteral("Start fromtrack:"), trackBox);
  m_pAllToTrack = new QRadioButton(QStringLiteral("All to track:"), trackBox);
  m_pTrack = new QComboBox(trackBox);
  trackLayout->addWidget(m_pTrackFrom);
  trackLayout->addWidget(m_pAllToTrack);
  trackLayout->addWidget(m_pTrack);
  AddItem(IDC_TRACK_FROM, m_pTrackFrom);
  AddItem(IDC_ALL_TO_TRACK, m_pAllToTrack);
  AddItem(IDC_TRACK, m_pTrack);
  top->addWidget(trackBox);
  auto* form = new QFormLayout;
  m_pRepeat = new CRangeEdit(this);
  m_pRepeat->SetCheck(IsPositiveNumberText);
  form->addRow(QStringLiteral("Repetitions:"),
               EditWithSpin(this, m_pRepeat, MakeSpin(this, [this](int s) { OnRepeatSpin(s); })));
  m_pTime = new CRangeEdit(this);
  m_pTime->SetCheck([this](const std::string& text) { return m_doc.ParseTime(text) != kNoTime; });
  form->addRow(QStringLiteral("Start from time:"),
               EditWithSpin(this, m_pTime, MakeSpin(this, [this](int s) { OnTimeSpin(s); })));
  QObject::connect(m_pTime, &QLineEdit::editingFinished, this, [this] { SnapTypedTime(); });
  AddItem(IDC_REPEAT, m_pRepeat);
  AddItem(IDC_TIME, m_pTime);
  top->addLayout(form);
  AddOkCancelRow(top);
}

bool CPasteSpecialDlg::OnInitDialog() {
  ListTracks(m_doc, [this](int number, const QString& name) { m_pTrack->addItem(name, number); });
  // findData gives -1 for a track that is not listed, and the first entry is then chosen.
  m_pTrack->setCurrentIndex(std::max(0, m_pTrack->findData(m_values.nTrack)));
  m_modes[size_t(std::clamp(m_values.nMode, 0, 3))]->setChecked(true);
  (m_values.bAllToTrack ? m_pAllToTrack : m_pTrackFrom)->setChecked(true);
  m_pRepeat->ShowValue(std::to_string(std::clamp(m_values.nRepetitions, 1, kMaxRepetitions)));
  m_pTime->ShowValue(m_values.strStart);
  return true;
}

void CPasteSpecialDlg::OnRepeatSpin(int steps) {
  const int now = m_pRepeat->text().toInt();
  // Text that is no number counts as 0, so either arrow brings it to 1; at 100 the up arrow
  // changes nothing.
  m_pRepeat->ShowValue(std::to_string(std::clamp(now + steps, 1, kMaxRepetitions)));
}

void CPasteSpecialDlg::OnTimeSpin(int steps) {
  const int32_t time = StepTime(m_doc, m_pTime->text(), steps);
  if (time == kNoTime) return;
  // Snapped after the step, since the typed time it started from may lie between grid lines.
  m_pTime->ShowValue(m_doc.FormatTime(m_doc.SnapTime(time)));
}

void CPasteSpecialDlg::SnapTypedTime() {
  const int32_t time = m_doc.ParseTime(m_pTime->text().toStdString());
  if (time != kNoTime) m_pTime->ShowValue(m_doc.FormatTime(m_doc.SnapTime(time)));
}

void CPasteSpecialDlg::OnOK() {
  int repetitions = 0;
  // Read before anything is stored, so a refused count leaves m_values as it was and the dialog
  // open.
  if (!ReadInt(IDC_REPEAT, 1, kMaxRepetitions, &repetitions)) return;
  m_values.nRepetitions = repetitions;
  // An empty track list has no valid item data, and the track passed in is then kept.
  m_values.nTrack = m_pTrack->currentData().isValid() ? m_pTrack->currentData().toInt() : m_values.nTrack;
  for (size_t i = 0; i < m_modes.size(); ++i)
    if (m_modes[i]->isChecked()) m_values.nMode = int(i);
  m_values.bAllToTrack = m_pAllToTrack->isChecked();
  // The start is handed back as text, not as ticks, so the receiver has to parse it.
  m_values.strStart = m_pTime->text().toStdString();
  EndDialog(IDC_OK);
}

// ======== Velocity and Duration ========

CVelocityDurationDlg::CVelocityDurationDlg(const VelocityDurationValues& values, QWidget* parent)
    : CDialog(parent), m_values(values) {
  setWindowTitle(QStringLiteral("Velocity and Duration"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QFormLayout;
  for (auto [label, editId, barId] : {std::tuple{"&Velocity", IDC_VELOCITY, IDC_VELOCITY_BAR},
                                      std::tuple{"&Duration", IDC_DURATION, IDC_DURATION_BAR}}) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* edit = new CRangeEdit(row);
    edit->SetCheck(IsPositiveNumberText);
    auto* bar = new QScrollBar(Qt::Horizontal, row);
    bar->setRange(0, kBarMax);
    bar->setPageStep(10);
    bar->setMinimumWidth(160);
    h->addWidget(edit);
    h->addWidget(new QLabel(QStringLiteral("%"), row));
    h->addWidget(bar, 1);
    grid->addRow(QString::fromUtf8(label), row);
    AddItem(editId, edit);
    AddItem(barId, bar);
    // A plain copy, because lambdas cannot capture a structured binding before C++20.
    const int id = editId;
    QObject::connect(edit, &QLineEdit::editingFinished, this, [this, id] { ReadEdit(id); });
    QObject::connect(bar, &QAbstractSlider::valueChanged, this, [this, id](int v) {
      // The bar reaches down to 0 but the percentage only to 1. With the edit at 1 and the bar
      // dragged to 0 the two count as equal, so the bar may rest there instead of jumping back.
      if (Item<QLineEdit>(id)->text().toInt() != std::max(1, v)) Synchronise(id, v);
    });
  }
  top->addLayout(grid);
  AddOkCancelRow(top);
}

QScrollBar* CVelocityDurationDlg::Bar(int id) const {
  return Item<QScrollBar>(id == IDC_VELOCITY ? IDC_VELOCITY_BAR : IDC_DURATION_BAR);
}

bool CVelocityDurationDlg::OnInitDialog() {
  Synchronise(IDC_VELOCITY, m_values.nVelocity);
  Synchronise(IDC_DURATION, m_values.nDuration);
  return true;
}

// After construction this is the only place that changes the percentages, keeping bar, edit and
// m_values equal. A value of 250 is taken as 200, and 0 as 1.
void CVelocityDurationDlg::Synchronise(int id, int value) {
  value = std::clamp(value, kPercentMin, kBarMax);
  QScrollBar* bar = Bar(id);
  {
    // Blocked so that moving the bar does not come back here through valueChanged.
    const QSignalBlocker block(bar);
    bar->setValue(value);
  }
  Item<CRangeEdit>(id)->ShowValue(std::to_string(value));
  (id == IDC_VELOCITY ? m_values.nVelocity : m_values.nDuration) = value;
}

void CVelocityDurationDlg::ReadEdit(int id) {
  const QString text = Item<QLineEdit>(id)->text();
  if (text.isEmpty() || !text[0].isDigit()) {
    // Nothing usable was left: the value shown before comes back.
    Synchronise(id, id == IDC_VELOCITY ? m_values.nVelocity : m_values.nDuration);
    return;
  }
  bool ok = false;
  const int value = text.toInt(&ok);
  // A number too long for an int fails the conversion and is left typed, just like one out of
  // range.
  if (ok && value >= kPercentMin && value <= kBarMax) Synchronise(id, value);
}

void CVelocityDurationDlg::OnOK() {
  // A percentage outside the range is refused with a message naming it; the dialog stays.
  for (int id : {IDC_VELOCITY, IDC_DURATION}) {
    // Takes over a number still being typed when OK is pressed. ReadInt then looks at the edit
    // again, because ReadEdit leaves an unusable number there without reporting it.
    ReadEdit(id);
    int value = 0;
    if (!ReadInt(id, kPercentMin, kBarMax, &value)) return;
  }
  EndDialog(IDC_OK);
}

// ======== Select ========

CSelectDlg::CSelectDlg(CMidDoc& doc, const SelectValues& values, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_values(values) {
  setWindowTitle(QStringLiteral("SELECT"));
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* tracksBox = new QGroupBox(QStringLiteral("T&racks"), this);
  auto* tracksLayout = new QVBoxLayout(tracksBox);
  m_pTracksAll = new QCheckBox(QStringLiteral("A&ll"), tracksBox);
  m_pTracks = new QListWidget(tracksBox);
  m_pTracks->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tracksLayout->addWidget(m_pTracksAll);
  tracksLayout->addWidget(m_pTracks);
  left->addWidget(tracksBox);
  auto* timeBox = new QGroupBox(QStringLiteral("T&ime"), this);
  auto* timeLayout = new QHBoxLayout(timeBox);
  m_pFull = new QCheckBox(QStringLiteral("F&ull"), timeBox);
  m_pFrom = new CRangeEdit(timeBox);
  m_pTo = new CRangeEdit(timeBox);
  for (CRangeEdit* edit : {m_pFrom, m_pTo})
    edit->SetCheck([this](const std::string& text) { return m_doc.ParseTime(text) != kNoTime; });
  timeLayout->addWidget(m_pFull);
  timeLayout->addWidget(new QLabel(QStringLiteral("&From:"), timeBox));
  timeLayout->addWidget(EditWithSpin(timeBox, m_pFrom, MakeSpin(timeBox, [this](int s) { OnFromSpin(s); })));
  timeLayout->addWidget(new QLabel(QStringLiteral("&To:"), timeBox));
  timeLayout->addWidget(EditWithSpin(timeBox, m_pTo, MakeSpin(timeBox, [this](int s) { OnToSpin(s); })));
  left->addWidget(timeBox);
  top->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  auto* buttons = new QWidget(this);
  auto* b = new QVBoxLayout(buttons);
  AddOkCancelRow(b);
  auto* all = new QPushButton(QStringLiteral("&All"), buttons);
  b->addWidget(all);
  AddItem(IDC_SELECT_ALL, all);
  right->addWidget(buttons);
  auto* voicesBox = new QGroupBox(QStringLiteral("&Voices"), this);
  auto* voicesLayout = new QVBoxLayout(voicesBox);
  m_pVoicesAll = new QCheckBox(QStringLiteral("A&ll"), voicesBox);
  m_pVoices = new CChanListBox(voicesBox);
  m_pVoices->setSelectionMode(QAbstractItemView::ExtendedSelection);
  voicesLayout->addWidget(m_pVoicesAll);
  voicesLayout->addWidget(m_pVoices);
  right->addWidget(voicesBox);
  right->addStretch(1);
  top->addLayout(right);
  AddItem(IDC_TRACKS, m_pTracks);
  AddItem(IDC_TRACKS_ALL, m_pTracksAll);
  AddItem(IDC_FULL, m_pFull);
  AddItem(IDC_VOICES_ALL, m_pVoicesAll);
  AddItem(IDC_VOICES, m_pVoices);
  AddItem(IDC_FROM, m_pFrom);
  AddItem(IDC_TO, m_pTo);
  QObject::connect(m_pTracks, &QListWidget::itemSelectionChanged, this, [this] { OnTrackSelectionChanged(); });
  // The check boxes are connected by clicked, not toggled, so setChecked calls in the code do not
  // run these handlers. Code that needs the effect calls the handler itself.
  QObject::connect(m_pTracksAll, &QCheckBox::clicked, this, [this] { OnTracksAll(); });
  QObject::connect(m_pVoicesAll, &QCheckBox::clicked, this, [this] { OnVoicesAll(); });
  QObject::connect(m_pVoices, &QListWidget::itemSelectionChanged, this, [this] { OnVoiceSelectionChanged(); });
  QObject::connect(m_pFull, &QCheckBox::clicked, this, [this] { OnFull(); });
  QObject::connect(all, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  QObject::connect(m_pFrom, &QLineEdit::editingFinished, this, [this] { ReadFrom(); });
  QObject::connect(m_pTo, &QLineEdit::editingFinished, this, [this] { ReadTo(); });
}

bool CSelectDlg::OnInitDialog() {
  m_nMinTime = 0;
  m_nMaxTime = std::max(0, m_values.nFull);
  m_nFrom = m_values.nFrom;
  m_nTo = m_values.nTo;
  // 127 stands for a view of several tracks; ShowTimes then selects all of them where it would
  // otherwise select one.
  m_nTrack = m_values.nFirstTrack == m_values.nLastTrack ? m_values.nFirstTrack : 127;
  {
    // Without the blocker the first selected track would run OnTrackSelectionChanged, which can
    // replace the range just loaded while the list is still half filled.
    const QSignalBlocker block(m_pTracks);
    ListTracks(m_doc, [this](int number, const QString& name) {
      auto* item = new QListWidgetItem(name, m_pTracks);
      item->setData(Qt::UserRole, number);
      const CMidiTrack* t = m_doc.m_Song.GetTrack(number);
      item->setSelected(t && (t->m_wFlags & kTrackSelected) != 0);
      // NoUpdate makes the item current without touching the selection flags set above.
      if (number == m_nTrack) m_pTracks->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    });
  }
  // The voices of track 0, from voice 1; the list is filled as an ordinary control.
  m_pVoices->m_pDoc = &m_doc;
  m_pVoices->m_nTrack = 0;
  m_pVoices->Fill(1);
  m_pVoices->m_pDoc = nullptr;
  m_pVoicesAll->setChecked(true);
  OnVoicesAll();
  ShowTimes();
  return true;
}

bool CSelectDlg::AnyTrackSelected() const { return !m_pTracks->selectedItems().isEmpty(); }

// Keeps one rule: a range that is not empty has tracks selected, and an empty one has none. It
// changes the track selection to fit the times, so handlers must set m_nFrom and m_nTo before
// calling it.
void CSelectDlg::ShowTimes() {
  m_pFrom->ShowValue(m_doc.FormatTime(m_nFrom));
  m_pTo->ShowValue(m_doc.FormatTime(m_nTo));
  m_pFull->setChecked(m_nFrom == m_nMinTime && m_nTo == m_nMaxTime);
  // Blocked because OnTrackSelectionChanged calls this method again.
  const QSignalBlocker block(m_pTracks);
  if (m_nFrom < m_nTo && !AnyTrackSelected()) {
    for (int i = 0; i < m_pTracks->count(); ++i)
      if (m_nTrack == 127 || m_pTracks->item(i)->data(Qt::UserRole).toInt() == m_nTrack)
        m_pTracks->item(i)->setSelected(true);
  } else if (m_nFrom >= m_nTo && AnyTrackSelected()) {
    m_pTracks->clearSelection();
  }
  m_pTracksAll->setChecked(m_pTracks->count() > 0 && m_pTracks->selectedItems().size() == m_pTracks->count());
}

// The opposite direction to ShowTimes: the times follow the tracks. A first track chosen on an
// empty range takes the whole song, and dropping the last one turns 480 to 960 into 480 to 480. In
// a song of length 0 the range stays empty, so ShowTimes clears the choice again.
void CSelectDlg::OnTrackSelectionChanged() {
  if (AnyTrackSelected() && m_nFrom >= m_nTo) {
    m_nFrom = m_nMinTime;
    m_nTo = m_nMaxTime;
  } else if (!AnyTrackSelected() && m_nFrom < m_nTo) {
    m_nTo = m_nFrom;
  }
  ShowTimes();
}

void CSelectDlg::OnTracksAll() {
  {
    // Blocked so that the handler runs once, after the last item, and not on a half-changed
    // selection.
    const QSignalBlocker block(m_pTracks);
    for (int i = 0; i < m_pTracks->count(); ++i) m_pTracks->item(i)->setSelected(m_pTracksAll->isChecked());
  }
  OnTrackSelectionChanged();
}

void CSelectDlg::OnVoicesAll() {
  // Clearing the list would otherwise call OnVoiceSelectionChanged in the middle of the change.
  const QSignalBlocker block(m_pVoices);
  if (m_pVoicesAll->isChecked()) {
    m_pVoices->clearSelection();
    m_pVoices->hide();
  } else {
    // Starts with one voice selected, as a list with none selected falls back to All.
    if (m_pVoices->count() > 0) m_pVoices->item(0)->setSelected(true);
    m_pVoices->show();
  }
}

void CSelectDlg::OnVoiceSelectionChanged() {
  if (!m_pVoices->selectedItems().isEmpty()) return;
  m_pVoicesAll->setChecked(true);
  OnVoicesAll();
}

void CSelectDlg::OnFull() {
  m_nFrom = m_nMinTime;
  // Unticking leaves an empty range at the start, and ShowTimes then clears the track selection
  // too.
  m_nTo = m_pFull->isChecked() ? m_nMaxTime : m_nMinTime;
  ShowTimes();
}

// Only ticks the boxes, which OnOK reads in preference to the list and the times. The choice of
// voices stays as it is.
void CSelectDlg::OnSelectAll() {
  m_pFull->setChecked(true);
  m_pTracksAll->setChecked(true);
  OnOK();
}

void CSelectDlg::ReadFrom() {
  const int32_t time = m_doc.ParseTime(m_pFrom->text().toStdString());
  if (time == kNoTime) return;
  // Clamped after snapping, so a time past the end becomes the song's end even when that is off
  // the grid.
  m_nFrom = std::clamp(m_doc.SnapTime(time), m_nMinTime, m_nMaxTime);
  // The edit just left wins: with 0 to 480, a From of 960 gives 960 to 960, and that empty range
  // deselects the tracks.
  if (m_nTo < m_nFrom) m_nTo = m_nFrom;
  ShowTimes();
}

void CSelectDlg::ReadTo() {
  const int32_t time = m_doc.ParseTime(m_pTo->text().toStdString());
  if (time == kNoTime) return;
  m_nTo = std::clamp(m_doc.SnapTimeUp(time), m_nMinTime, m_nMaxTime);
  if (m_nTo < m_nFrom) m_nFrom = m_nTo;
  ShowTimes();
}

void CSelectDlg::OnFromSpin(int steps) {
  const int32_t time = StepTime(m_doc, m_pFrom->text(), steps);
  if (time == kNoTime) return;
  m_nFrom = std::clamp(m_doc.SnapTime(time), m_nMinTime, m_nMaxTime);
  if (m_nTo < m_nFrom) m_nTo = m_nFrom;
  ShowTimes();
}

void CSelectDlg::OnToSpin(int steps) {
  const int32_t time = StepTime(m_doc, m_pTo->text(), steps);
  if (time == kNoTime) return;
  // With a grid of 120 and the song's end at 500, one step down gives 380, rounded up to 480; one
  // step up from there gives 600, held at 500.
  m_nTo = std::clamp(m_doc.SnapTimeUp(time), m_nMinTime, m_nMaxTime);
  if (m_nTo < m_nFrom) m_nFrom = m_nTo;
  ShowTimes();
}

void CSelectDlg::OnOK() {
  m_doc.m_Song.ResetSelection(nullptr);
  // The choice goes back in Tracks by track number. When it is not empty, nFirstTrack and
  // nLastTrack keep the values passed in.
  m_values.Tracks.clear();
  for (int i = 0; i < m_pTracks->count(); ++i)
    if (m_pTracksAll->isChecked() || m_pTracks->item(i)->isSelected())
      m_values.Tracks.push_back(m_pTracks->item(i)->data(Qt::UserRole).toInt());
  if (m_values.Tracks.empty()) {
    // No track chosen: the selection that results is empty (a track no song has).
    m_values.nFirstTrack = m_values.nLastTrack = -1;
  }
  // Needed for OnSelectAll, which ticks the box without setting the times.
  if (m_pFull->isChecked()) {
    m_nFrom = m_nMinTime;
    m_nTo = m_nMaxTime;
  }
  m_values.nFrom = m_nFrom;
  m_values.nTo = m_nTo;
  uint32_t mask = 0;
  // Each selected row sets the bit of its index: rows 0 and 3 give 1 + 8 = 9. Rows must stay below
  // 32 for the shift to be valid.
  for (QListWidgetItem* item : m_pVoices->selectedItems()) mask |= 1u << m_pVoices->row(item);
  // All, or no voice selected, sets the low 17 bits, so the mask handed back is not 0.
  m_values.dwMask = m_pVoicesAll->isChecked() || mask == 0 ? 0x1FFFF : mask;
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
