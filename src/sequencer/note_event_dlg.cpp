#include "sequencer/note_event_dlg.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QScrollBar>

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

bool CNoteEventDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("Note Event"));
  m_nPrevVoice = m_values.nVoice;
  auto* outer = new QHBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);

  // Pitch: the key names of the note's voice, highest first, with a spin beside them.
  auto* pitchRow = new QHBoxLayout;
  m_pPitch = new CNoteNameComboBox(this);
  m_pPitch->Fill(m_doc, m_nTrack, m_values.nVoice);
  m_pPitch->SelectKey(m_values.nKey);
  AddItem(kNoteEventPitchList, m_pPitch);
  auto* spin = new QScrollBar(Qt::Vertical, this);
  spin->setRange(-1, 1);
  spin->setValue(0);
  spin->setFixedHeight(m_pPitch->sizeHint().height());
  QObject::connect(spin, &QScrollBar::actionTriggered, this, [this, spin](int action) {
    if (action == QAbstractSlider::SliderSingleStepSub) StepPitch(true);
    if (action == QAbstractSlider::SliderSingleStepAdd) StepPitch(false);
    spin->setSliderPosition(0);
  });
  AddItem(kNoteEventPitchSpin, spin);
  pitchRow->addWidget(m_pPitch);
  pitchRow->addWidget(spin);
  form->addRow(QStringLiteral("Pitch:"), pitchRow);

  const int format = m_doc.Env().nVelocityFormat;
  m_pStart = new CRangeEdit(this);
  m_pStart->SetTimeField(m_doc);
  m_pStart->ShowValue(m_doc.FormatTime(m_values.nStart));
  AddItem(kNoteEventStart, m_pStart);
  form->addRow(QStringLiteral("Start time:"), m_pStart);

  // A duration counts from zero: "0:1:0" is one beat.
  m_pDuration = new CRangeEdit(this);
  CMidDoc* doc = &m_doc;
  m_pDuration->SetCheck([doc](const std::string& text) {
    return doc->ParseTime(text, true) != kNoTime || doc->ParseTime(text + "0", true) != kNoTime;
  });
  m_pDuration->ShowValue(m_doc.FormatTime(m_values.nDuration, 0, true));
  AddItem(kNoteEventDuration, m_pDuration);
  form->addRow(QStringLiteral("Duration:"), m_pDuration);

  m_pVelocity = new CRangeEdit(this);
  m_pVelocity->SetCheck([format](const std::string& text) {
    // A percentage is typed before its sign.
    return ParseVelocity(text, format) != kInvalidVelocity || ParseVelocity(text + " %", format) != kInvalidVelocity;
  });
  m_pVelocity->ShowValue(FormatVelocity(m_values.nVelocity, format));
  AddItem(kNoteEventVelocity, m_pVelocity);
  form->addRow(QStringLiteral("Velocity:"), m_pVelocity);

  // OK, Cancel and the voice on the right.
  auto* right = new QVBoxLayout;
  outer->addLayout(right);
  AddOkCancelRow(right);
  m_pVoice = new CChanComboBox(this);
  m_pVoice->m_pDoc = &m_doc;
  m_pVoice->m_nTrack = m_nTrack;
  m_pVoice->Fill(1);
  m_pVoice->setCurrentIndex(std::max(0, RowOfVoice(*m_pVoice, m_values.nVoice)));
  QObject::connect(m_pVoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   [this](int index) { OnVoiceChosen(index); });
  AddItem(kNoteEventVoice, m_pVoice);
  auto* voiceForm = new QFormLayout;
  voiceForm->addRow(QStringLiteral("Voice:"), m_pVoice);
  right->addLayout(voiceForm);
  right->addStretch();
  return true;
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

void CNoteEventDlg::OnOK() {
  m_values.nKey = uint8_t(m_pPitch->GetKey());
  const int voice = m_pVoice->VoiceAt(m_pVoice->currentIndex());
  if (voice >= 1) m_values.nVoice = uint8_t(voice - 1);
  m_values.nStart = m_doc.ParseTime(m_pStart->text().toStdString());
  m_values.nDuration = m_doc.ParseTime(m_pDuration->text().toStdString(), true);
  m_values.nVelocity = ParseVelocity(m_pVelocity->text().toStdString(), m_doc.Env().nVelocityFormat);
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
