#include "sequencer/note_event_dlg.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <algorithm>
#include <iterator>
#include <utility>

#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/update_hint.h"
#include "platform/gui/frame.h"
#include "sequencer/event_fields.h"
#include "sequencer/field_editors.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

// The list's row of a voice (channel slot), or -1.
int RowOfVoice(const CChanComboBox& combo, int slot) {
  for (int i = 0; i < combo.count(); ++i)
    if (combo.VoiceAt(i) == slot + 1) return i;
  return -1;
}

}  // namespace

NoteEventValues NoteValuesOf(const CMidiEvent& on) {
  NoteEventValues values;
  values.nKey = on.GetKey();
  values.nVoice = on.GetChannel();
  values.nVelocity = on.GetVelocity();
  values.nStart = on.AbsTime();
  values.nDuration = on.GetDuration();
  return values;
}

void SendNoteChangeHint(CMidDoc& doc, long code, CMidiNote* on, const MidiRect& before) {
  CMidUpdateHint hint;
  hint.m_nTrack = on ? on->m_nTrack : kNoTrack;
  if (on) {
    hint.m_Events.push_back(on);
    if (CMidiNote* off = on->PartnerNote()) hint.m_Events.push_back(off);
    hint.m_Rects.push_back(on->GetRect());
  }
  if (before.left < before.right) hint.m_Rects.push_back(before);
  doc.UpdateViews(nullptr, code, &hint);
}

CMidiNote* CNoteEventDlg::ApplyToNote(CMidDoc& doc, CMidiNote* on, const NoteEventValues& values,
                                      IDocumentObserver* view) {
  CMidiTrack* track = on ? on->GetTrack() : nullptr;
  CMidiNote* off = on ? on->PartnerNote() : nullptr;
  if (!track || !off) return nullptr;
  // A tied note is shown and edited as the one note its tie chain sounds.
  const int32_t oldStart = on->AbsTime();
  const int32_t oldEnd = int32_t(std::min<int64_t>(int64_t(oldStart) + on->GetDuration(), kMaxEventTime));
  const int32_t start = values.nStart == kNoTime ? oldStart : values.nStart;
  const int32_t duration = values.nDuration == kNoTime ? oldEnd - oldStart : values.nDuration;
  const int32_t end = int32_t(std::min<int64_t>(int64_t(start) + std::max(0, duration), kMaxEventTime));
  const uint8_t velocity = values.nVelocity == kInvalidVelocity ? on->GetVelocity() : values.nVelocity;
  const bool timesChange = start != oldStart || end != oldEnd;
  const bool othersChange =
      values.nKey != on->GetKey() || values.nVoice != on->GetChannel() || velocity != on->GetVelocity();
  if (!timesChange && !othersChange) return nullptr;
  const MidiRect before = on->GetRect();
  doc.BeginUndoGroup();
  // The chain becomes one plain note first, so that the new values hold for all of it.
  if (on->Untie()) off = on->PartnerNote();
  on->RecordChange();
  off->RecordChange();
  for (CMidiNote* half : {on, off}) {
    half->SetKey(values.nKey);
    half->SetChannel(values.nVoice);
  }
  // The velocity is the note-on's; the note-off keeps its release velocity.
  on->SetVelocity(velocity);
  CMidiNote* target = on;
  if (timesChange) {
    on->SetTime(start);
    off->SetTime(end);
    track->ReorderEvent(on->m_wPos, false, true);
    track->ReorderEvent(off->m_wPos, false, true);
    track->ReorderEvent(on->m_wPos, false, true);
    if (track->ResolveNoteOverlaps(on->m_wPos, view) == kHintEventsRemoved) target = nullptr;
  }
  doc.SetModifiedFlag(true);
  doc.m_Song.RelinkScoreNotes(track->m_nIndex);
  doc.EndUndoGroup();
  SendNoteChangeHint(doc, timesChange ? kHintEventsMoved : kHintTimeRange, target, before);
  return target;
}

CNoteEventDlg::CNoteEventDlg(CMidDoc& doc, int track, const NoteEventValues& values, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_nTrack(track), m_values(values) {}

void CNoteEventDlg::MakeControls(QWidget* host, bool withSpin) {
  m_pPitch = new CNoteNameComboBox(host);
  AddItem(kNoteEventPitchList, m_pPitch);
  if (withSpin) {
    auto* spin = new QScrollBar(Qt::Vertical, host);
    spin->setRange(-1, 1);
    spin->setValue(0);
    spin->setFixedHeight(m_pPitch->sizeHint().height());
    QObject::connect(spin, &QScrollBar::actionTriggered, this, [this, spin](int action) {
      if (action == QAbstractSlider::SliderSingleStepSub) StepPitch(true);
      if (action == QAbstractSlider::SliderSingleStepAdd) StepPitch(false);
      spin->setSliderPosition(0);
    });
    AddItem(kNoteEventPitchSpin, spin);
  }
  m_pStart = new CRangeEdit(host);
  AddItem(kNoteEventStart, m_pStart);
  m_pDuration = new CRangeEdit(host);
  AddItem(kNoteEventDuration, m_pDuration);
  m_pVelocity = new CRangeEdit(host);
  AddItem(kNoteEventVelocity, m_pVelocity);
  m_pVoice = new CChanComboBox(host);
  m_pVoice->m_pDoc = &m_doc;
  m_pVoice->m_nTrack = m_nTrack;
  AddItem(kNoteEventVoice, m_pVoice);
  FillControls();
}

void CNoteEventDlg::FillControls() {
  m_nPrevVoice = m_values.nVoice;
  // Pitch: the key names of the note's voice, highest first.
  m_pPitch->Fill(m_doc, m_nTrack, m_values.nVoice);
  m_pPitch->SelectKey(m_values.nKey);

  const int format = m_doc.Env().nVelocityFormat;
  m_pStart->SetTimeField(m_doc);
  m_pStart->ShowValue(m_doc.FormatTime(m_values.nStart));
  // A duration counts from zero: "0:1:0" is one beat.
  CMidDoc* doc = &m_doc;
  m_pDuration->SetCheck([doc](const std::string& text) {
    return doc->ParseTime(text, true) != kNoTime || doc->ParseTime(text + "0", true) != kNoTime;
  });
  m_pDuration->ShowValue(m_doc.FormatTime(m_values.nDuration, 0, true));
  m_pVelocity->SetCheck([format](const std::string& text) {
    // A percentage is typed before its sign.
    return ParseVelocity(text, format) != kInvalidVelocity || ParseVelocity(text + " %", format) != kInvalidVelocity;
  });
  m_pVelocity->ShowValue(FormatVelocity(m_values.nVelocity, format));

  {
    const QSignalBlocker block(m_pVoice);
    m_pVoice->Fill(1);
    m_pVoice->setCurrentIndex(std::max(0, RowOfVoice(*m_pVoice, m_values.nVoice)));
  }
  QObject::connect(m_pVoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   [this](int index) { OnVoiceChosen(index); });
  m_bControlsReady = true;
}

bool CNoteEventDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("Note Event"));
  MakeControls(this, true);
  auto* outer = new QHBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  auto* pitchRow = new QHBoxLayout;
  pitchRow->addWidget(m_pPitch);
  pitchRow->addWidget(item(kNoteEventPitchSpin));
  form->addRow(QStringLiteral("Pitch:"), pitchRow);
  form->addRow(QStringLiteral("Start time:"), m_pStart);
  form->addRow(QStringLiteral("Duration:"), m_pDuration);
  form->addRow(QStringLiteral("Velocity:"), m_pVelocity);

  // OK, Cancel and the voice on the right.
  auto* right = new QVBoxLayout;
  outer->addLayout(right);
  AddOkCancelRow(right);
  auto* voiceForm = new QFormLayout;
  voiceForm->addRow(QStringLiteral("Voice:"), m_pVoice);
  right->addLayout(voiceForm);
  right->addStretch();
  return true;
}

bool CNoteEventDlg::CreateInPlace(QWidget* parent, const QFont& font, CMidiEvent& note, const NoteEventPlaces& places,
                                  QWidget* owner, int track) {
  if (!parent || !note.IsNote() || !note.IsNoteOn() || !note.GetNoteOff()) return false;
  CloseInPlace(false);
  m_nTrack = track;
  m_nNoteId = note.GetIdentity();
  m_values = NoteValuesOf(note);
  // Each control is the note's own editor of its field, made over its place.
  // (Through the view class: a cross cast from the widget to the observer finds nothing.)
  auto* ownerView = dynamic_cast<CView*>(owner);
  IDocumentObserver* view = ownerView ? static_cast<IDocumentObserver*>(ownerView) : nullptr;
  const std::pair<int, int> fields[] = {{kFieldChannel, kNoteEventVoice},
                                        {kFieldTime, kNoteEventStart},
                                        {kFieldDuration, kNoteEventDuration},
                                        {kFieldP1, kNoteEventPitchList},
                                        {kFieldP1 + 1, kNoteEventVelocity}};
  const QRect rects[] = {places.voice, places.start, places.duration, places.pitch, places.velocity};
  for (size_t i = 0; i < std::size(fields); ++i)
    AddItem(fields[i].second, CreateFieldEditor(note, fields[i].first, rects[i], parent, view));
  m_pVoice = Item<CChanComboBox>(kNoteEventVoice);
  m_pStart = Item<CRangeEdit>(kNoteEventStart);
  m_pDuration = Item<CRangeEdit>(kNoteEventDuration);
  m_pPitch = Item<CNoteNameComboBox>(kNoteEventPitchList);
  m_pVelocity = Item<CRangeEdit>(kNoteEventVelocity);
  if (!m_pVoice || !m_pStart || !m_pDuration || !m_pPitch || !m_pVelocity) {
    m_bControlsReady = true;
    CloseInPlace(false);
    return false;
  }
  for (size_t i = 0; i < std::size(fields); ++i) {
    QWidget* control = item(fields[i].second);
    control->setFont(font);
    control->setGeometry(rects[i]);
  }
  // The open list is five rows of the control's height; each row three pixels lower.
  const int rowHeight = std::max(places.pitch.height() - 3, 1);
  m_pPitch->setMaxVisibleItems(std::max(places.pitch.height() * 5 / rowHeight, 1));
  FillControls();
  return true;
}

void CNoteEventDlg::CloseInPlace(bool read) {
  if (!m_bControlsReady) return;
  if (read) ReadControls();
  m_bControlsReady = false;
  bool hadFocus = false;
  QWidget* host = m_pPitch ? m_pPitch->parentWidget() : nullptr;
  for (int id : {kNoteEventVoice, kNoteEventStart, kNoteEventDuration, kNoteEventPitchList, kNoteEventVelocity,
                 kNoteEventPitchSpin}) {
    if (QWidget* control = item(id); control && control->hasFocus()) hadFocus = true;
    // Disarmed first (losing the focus as it goes applies nothing) and deleted later: a
    // control may be closing from its own handler (Enter applied a time, and the list laid
    // its rows again).
    DestroyFieldEditor(item(id));
    AddItem(id, nullptr);
  }
  m_pVoice = nullptr;
  m_pStart = m_pDuration = m_pVelocity = nullptr;
  m_pPitch = nullptr;
  m_nNoteId = 0;
  // The keyboard stays with the window they lay over (the list moves its caret on).
  if (hadFocus && host) host->setFocus();
}

void CNoteEventDlg::StepPitch(bool up) {
  if (!m_pPitch) return;
  // The list runs from the highest key down; its ends stop the spin.
  const int index = m_pPitch->currentIndex() + (up ? -1 : 1);
  if (index >= 0 && index < m_pPitch->count()) m_pPitch->setCurrentIndex(index);
}

void CNoteEventDlg::OnVoiceChosen(int index) {
  const int voice = m_pVoice->VoiceAt(index);
  if (voice < 1) return;
  const uint8_t slot = uint8_t(voice - 1);
  const CMidiTrack* track = m_doc.m_Song.GetTrack(m_nTrack);
  // A voice named by another system (a drum channel) names the keys its own way.
  if (track && track->GetSlotNameSet(slot) != track->GetSlotNameSet(m_nPrevVoice)) {
    const int row = m_pPitch->currentIndex();
    m_pPitch->Fill(m_doc, m_nTrack, slot);
    m_pPitch->setCurrentIndex(row);
  }
  m_nPrevVoice = slot;
}

void CNoteEventDlg::ReadControls() {
  // In place each control may have applied its field already: what was not typed since is
  // the note's as it is now.
  if (m_nNoteId) {
    const CMidiEvent* note = FindEventById(m_nNoteId);
    if (note && note->IsNote() && note->IsNoteOn() && note->GetNoteOff()) m_values = NoteValuesOf(*note);
  }
  m_values.nKey = uint8_t(m_pPitch->GetKey());
  const int voice = m_pVoice->VoiceAt(m_pVoice->currentIndex());
  if (voice >= 1) m_values.nVoice = uint8_t(voice - 1);
  if (m_pStart->IsChanged()) m_values.nStart = m_doc.ParseTime(m_pStart->text().toStdString());
  if (m_pDuration->IsChanged()) m_values.nDuration = m_doc.ParseTime(m_pDuration->text().toStdString(), true);
  if (m_pVelocity->IsChanged())
    m_values.nVelocity = ParseVelocity(m_pVelocity->text().toStdString(), m_doc.Env().nVelocityFormat);
}

void CNoteEventDlg::OnOK() {
  if (m_bControlsReady) ReadControls();
  m_bControlsReady = false;
  EndDialog(IDC_OK);
}

void CNoteEventDlg::OnCancel() {
  m_bControlsReady = false;
  CDialog::OnCancel();
}

}  // namespace vuvoze
