/*
 * Runs the dialog that edits a program, a voice and a time, working on a copy of the caller's
 * values and only reading the song. The constructor builds and wires the controls, and
 * OnInitDialog fills them from the track. From then on the list handlers keep m_nVoice, m_nProgram
 * and the per-voice m_programs in step. The time lives in its text field and is parsed afresh for
 * each spin step and again on OK, which writes the results to m_values.
 */
#include "sequencer/program_change_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/instrument_names.h"
#include "midi/mid_doc.h"
#include "platform/core/resources.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

constexpr int kPrograms = 128;
constexpr uint32_t kStrEnterTime = 65386;  // "please enter a time between %1 and %2."

}  // namespace

CProgramChangeDlg::CProgramChangeDlg(CMidDoc& doc, const ProgramChangeValues& values, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_values(values) {
  setWindowTitle(tr("Program Change"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* program = new QComboBox(this);
  AddItem(IDC_PROGRAM, program);
  form->addRow(tr("&Instrument:"), program);
  auto* voice = new QComboBox(this);
  AddItem(IDC_VOICE, voice);
  form->addRow(tr("&Voice:"), voice);
  auto* timeRow = new QWidget(this);
  auto* h = new QHBoxLayout(timeRow);
  h->setContentsMargins(0, 0, 0, 0);
  auto* time = new QLineEdit(timeRow);
  // A spin: only its arrows count, the thumb stays in the middle.
  auto* spin = new QScrollBar(Qt::Vertical, timeRow);
  spin->setRange(-1, 1);
  spin->setValue(0);
  h->addWidget(time, 1);
  h->addWidget(spin);
  AddItem(IDC_TIME, time);
  AddItem(IDC_TIME_SPIN, spin);
  form->addRow(tr("Time:"), timeRow);
  AddOkCancelRow(top);
  // activated fires for a user's choice but not for setCurrentIndex, so FillPrograms can rebuild
  // the list without running these handlers.
  connect(program, &QComboBox::activated, this, [this] { OnProgramChanged(); });
  connect(voice, &QComboBox::activated, this, [this] { OnVoiceChanged(); });
  connect(spin, &QAbstractSlider::actionTriggered, this, [this, spin](int action) {
    // Up is later, as on a spin button.
    if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub) OnTimeSpin(1);
    if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd) OnTimeSpin(-1);
    // The signal comes after the slider position has moved but before the value follows it, so
    // putting the position back keeps the value at 0.
    spin->setSliderPosition(0);
  });
}

bool CProgramChangeDlg::OnInitDialog() {
  const CMidiTrack* track = m_doc.m_Song.GetTrack(m_values.nTrack);
  int voices = track ? std::clamp(track->GetSlotCount(), 1, kSlotCount) : kSlotCount;
  // nSlot counts from 1 and m_nVoice from 0: slot 3 on a track with two voices ends as index 1,
  // the last voice.
  m_nVoice = std::clamp(m_values.nSlot - 1, 0, voices - 1);
  for (int s = 0; s < kSlotCount; ++s)
    m_programs[s] = uint8_t(track ? std::clamp(track->GetProgramAt(s, m_values.nTime), 0, kPrograms - 1) : 0);
  m_nProgram = std::clamp(m_values.nProgram, 0, kPrograms - 1);
  // The program passed in replaces the one the track has at this time, so leaving this voice and
  // returning shows it again.
  m_programs[m_nVoice] = uint8_t(m_nProgram);
  auto* voice = Item<QComboBox>(IDC_VOICE);
  voice->clear();
  for (int v = 1; v <= voices; ++v) voice->addItem(QString::number(v));
  voice->setCurrentIndex(m_nVoice);
  FillPrograms();
  m_nMinTime = 0;
  // A negative end would put the upper bound below the lower one, which std::clamp does not allow.
  m_nMaxTime = std::max(m_doc.m_Song.GetEndTime(), 0);
  m_values.nTime = std::clamp(m_values.nTime, m_nMinTime, m_nMaxTime);
  SetDlgItemText(IDC_TIME, QString::fromStdString(m_doc.FormatTime(m_values.nTime)));
  return true;
}

void CProgramChangeDlg::FillPrograms() {
  const CMidiTrack* track = m_doc.m_Song.GetTrack(m_values.nTrack);
  const CMidiEnvironment& env = m_doc.Env();
  int set = track ? GetNameSetOfKey(env.Devices, m_doc.m_ChannelStates, track->m_aSlotKey[m_nVoice]) : 0;
  auto* program = Item<QComboBox>(IDC_PROGRAM);
  program->clear();
  for (int p = 0; p < kPrograms; ++p) {
    std::string name = env.Names.LookupInstrumentName(p, set);
    program->addItem(FromWindows1252(name.data(), int(name.size())));
  }
  // clear() drops the current index, so the choice is put back from m_nProgram, which callers must
  // set first.
  program->setCurrentIndex(m_nProgram);
}

void CProgramChangeDlg::OnProgramChanged() {
  m_nProgram = std::max(Item<QComboBox>(IDC_PROGRAM)->currentIndex(), 0);
  if (!m_bIndependent) m_programs[m_nVoice] = uint8_t(m_nProgram);
}

void CProgramChangeDlg::OnVoiceChanged() {
  m_nVoice = std::max(Item<QComboBox>(IDC_VOICE)->currentIndex(), 0);
  // When independent, m_nProgram stays as it is and only the names are refilled.
  if (!m_bIndependent) m_nProgram = m_programs[m_nVoice];
  // Another voice may play on a port or bank that names its programs otherwise.
  FillPrograms();
}

void CProgramChangeDlg::OnTimeSpin(int steps) {
  int32_t time = m_doc.ParseTime(GetDlgItemText(IDC_TIME).toStdString());
  if (time == kNoTime) return;
  int32_t step = std::max(m_doc.GetSnapTicks(), 1);
  // Stepping back from 60 by 120 gives -60, which becomes 0 before it is snapped.
  time = m_doc.SnapTimeUp(std::max(time + steps * step, 0));
  // Clamping comes after snapping, so a grid point past the song's end cannot get into the field.
  time = std::clamp(time, m_nMinTime, m_nMaxTime);
  SetDlgItemText(IDC_TIME, QString::fromStdString(m_doc.FormatTime(time)));
}

void CProgramChangeDlg::OnOK() {
  int32_t time = m_doc.ParseTime(GetDlgItemText(IDC_TIME).toStdString());
  if (time == kNoTime || time < m_nMinTime || time > m_nMaxTime) {
    // The dialog stays open on a time that is not one of the song's, and says which are.
    RefuseField(IDC_TIME, FormatString(kStrEnterTime, {m_doc.FormatTime(m_nMinTime), m_doc.FormatTime(m_nMaxTime)}));
    return;
  }
  // A typed time is kept as parsed, without snapping to the grid.
  m_values.nTime = time;
  m_values.nSlot = m_nVoice + 1;
  m_values.nProgram = m_nProgram;
  CDialog::OnOK();
}

}  // namespace vuvoze
