#include "sequencer/note_event_dlg.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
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

CNoteEventDlg::CNoteEventDlg(CMidDoc& doc, int track, const NoteEventValues& values, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_nTrack(track), m_values(values) {}

void CNoteEventDlg::MakeControls(QWidget* host, bool withSpin) {
  m_nPrevVoice = m_values.nVoice;
  // Pitch: the key names of the note's voice, highest first.
  m_pPitch = new CNoteNameComboBox(host);
  m_pPitch->Fill(m_doc, m_nTrack, m_values.nVoice);
  m_pPitch->SelectKey(m_values.nKey);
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

  const int format = m_doc.Env().nVelocityFormat;
  m_pStart = new CRangeEdit(host);
  m_pStart->SetTimeField(m_doc);
  m_pStart->ShowValue(m_doc.FormatTime(m_values.nStart));
  AddItem(kNoteEventStart, m_pStart);

  // A duration counts from zero: "0:1:0" is one beat.
  m_pDuration = new CRangeEdit(host);
  CMidDoc* doc = &m_doc;
  m_pDuration->SetCheck([doc](const std::string& text) {
    return doc->ParseTime(text, true) != kNoTime || doc->ParseTime(text + "0", true) != kNoTime;
  });
  m_pDuration->ShowValue(m_doc.FormatTime(m_values.nDuration, 0, true));
  AddItem(kNoteEventDuration, m_pDuration);

  m_pVelocity = new CRangeEdit(host);
  m_pVelocity->SetCheck([format](const std::string& text) {
    // A percentage is typed before its sign.
    return ParseVelocity(text, format) != kInvalidVelocity || ParseVelocity(text + " %", format) != kInvalidVelocity;
  });
  m_pVelocity->ShowValue(FormatVelocity(m_values.nVelocity, format));
  AddItem(kNoteEventVelocity, m_pVelocity);

  m_pVoice = new CChanComboBox(host);
  m_pVoice->m_pDoc = &m_doc;
  m_pVoice->m_nTrack = m_nTrack;
  m_pVoice->Fill(1);
  m_pVoice->setCurrentIndex(std::max(0, RowOfVoice(*m_pVoice, m_values.nVoice)));
  QObject::connect(m_pVoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   [this](int index) { OnVoiceChosen(index); });
  AddItem(kNoteEventVoice, m_pVoice);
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

bool CNoteEventDlg::CreateInPlace(QWidget* parent, const QFont& font, const CMidiEvent& note,
                                  const NoteEventPlaces& places, QWidget* owner, int track) {
  const CMidiEvent* off = note.GetNoteOff();
  if (!parent || !note.IsNote() || !note.IsNoteOn() || !off) return false;
  CloseInPlace(false);
  m_nTrack = track;
  m_pOwner = owner;
  m_values.nKey = note.GetKey();
  m_values.nVoice = note.GetChannel();
  m_values.nVelocity = note.GetVelocity();
  m_values.nStart = note.AbsTime();
  m_values.nDuration = off->AbsTime() - note.AbsTime();
  MakeControls(parent, false);
  const std::pair<QWidget*, QRect> placed[] = {{m_pVoice, places.voice},
                                               {m_pStart, places.start},
                                               {m_pDuration, places.duration},
                                               {m_pPitch, places.pitch},
                                               {m_pVelocity, places.velocity}};
  for (const auto& [control, rect] : placed) {
    control->setFont(font);
    control->setGeometry(rect);
    control->show();
  }
  // The open list is five rows of the control's height; each row three pixels lower.
  const int rowHeight = std::max(places.pitch.height() - 3, 1);
  m_pPitch->setMaxVisibleItems(std::max(places.pitch.height() * 5 / rowHeight, 1));
  return true;
}

void CNoteEventDlg::CloseInPlace(bool read) {
  if (!m_bControlsReady) return;
  if (read) ReadControls();
  m_bControlsReady = false;
  for (int id : {kNoteEventVoice, kNoteEventStart, kNoteEventDuration, kNoteEventPitchList, kNoteEventVelocity,
                 kNoteEventPitchSpin}) {
    delete item(id);
    AddItem(id, nullptr);
  }
  m_pVoice = nullptr;
  m_pStart = m_pDuration = m_pVelocity = nullptr;
  m_pPitch = nullptr;
  if (m_pOwner) m_pOwner->setFocus();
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
  m_values.nKey = uint8_t(m_pPitch->GetKey());
  const int voice = m_pVoice->VoiceAt(m_pVoice->currentIndex());
  if (voice >= 1) m_values.nVoice = uint8_t(voice - 1);
  m_values.nStart = m_doc.ParseTime(m_pStart->text().toStdString());
  m_values.nDuration = m_doc.ParseTime(m_pDuration->text().toStdString(), true);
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
