#include "playback/midi_recorder.h"

#include <algorithm>
#include <memory>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/services.h"
#include "midi/smf_format.h"
#include "midi/undo_list.h"
#include "midi/update_hint.h"
#include "platform/core/profile.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "playback/step_time_window.h"

namespace vuvoze {
namespace {

constexpr const char* kDevicesSection = "Midi Devs";
constexpr const char* kInputsKey = "InpDevs";
constexpr uint8_t kStatusMidiStop = 0xFC;
// The release velocity of a release that gives none: a note-on of velocity 0, a key struck
// again while held, a note still held when the recording stops.
constexpr uint8_t kDefaultReleaseVelocity = 64;

}  // namespace

CMidiRecorder::CMidiRecorder(CSequencePlayback& owner)
    : m_pNotifyWnd(owner.System().NotifyWindow()),
      m_dwInputDevs(uint32_t(profile::GetInt(kDevicesSection, kInputsKey, 1))),
      m_owner(owner) {}

CMidiRecorder::~CMidiRecorder() {
  if (m_hInBuffer) Timing().FreeCircularBuffer(m_hInBuffer);
}

// ---- the step-time keypad window ----

void CMidiRecorder::SetStepTimeRecord(bool on) {
  if (on == m_bStepTime) return;
  if (on)
    OpenStepTimeWindow();
  else
    CloseStepTimeWindow();
  m_bStepTime = on;
}

void CMidiRecorder::OpenStepTimeWindow() {
  m_pStepWnd.reset();
  if (IStepTimeWindowHost* host = m_owner.System().StepTimeWindowHost()) m_pStepWnd = host->CreateStepTimeWindow();
  if (m_pStepWnd && m_nStepTime >= 0) ShowStepPosition();
}

void CMidiRecorder::CloseStepTimeWindow() {
  if (!m_pStepWnd) return;
  bool silenced = m_pStepWnd->IsSilenced();
  m_pStepWnd.reset();
  if (silenced)
    if (IStepTimeWindowHost* host = m_owner.System().StepTimeWindowHost()) host->SilenceStepTimeWindow();
}

void CMidiRecorder::ForwardStepKey(int command, bool ctrl, bool down) {
  if (command < kStepCommandFirst || command > kStepCommandLast) return;
  if (m_pStepWnd && m_pStepWnd->IsVisible()) m_pStepWnd->LightKey(command, ctrl, down);
}

void CMidiRecorder::ShowStepPosition() {
  m_owner.ShowPosition(m_nStepTime);
  if (m_pStepWnd) m_pStepWnd->ShowPlayPosition(Doc().FormatTime(m_nStepTime, kTimeFormatMeasureBeatTick));
}

CMidDoc& CMidiRecorder::Doc() const { return m_owner.Doc(); }
CTimingLibrary& CMidiRecorder::Timing() const { return m_owner.Timing(); }

CMidiTrack* CMidiRecorder::Track() const {
  if (m_Slots[0].track == kNoTrack) return nullptr;
  return Doc().m_Song.GetTrack(int8_t(m_Slots[0].track));
}

int32_t CMidiRecorder::StepLength() const {
  uint32_t perWhole = Doc().m_nTicksPerWhole[1] ? Doc().m_nTicksPerWhole[1] : kDefaultTicksPerWhole;
  return std::max<int32_t>(1, int32_t(int64_t(perWhole) * m_nStepNum / std::max(1, m_nStepDen)));
}

void CMidiRecorder::Notify() { m_owner.Notify(kNotifyState); }

void CMidiRecorder::ReopenInputs() {
  // The inputs come back for thru, unless the drum kit stands in for them. A machine without
  // any MIDI input has nothing to reopen: that is no error to tell after every recording.
  CMidiInputs& inputs = m_owner.System().Inputs();
  if (Doc().m_DrumKeyMap.IsArmed() || inputs.CountDevices() == 0) return;
  inputs.OpenMidiInputs(m_dwInputDevs);
}

bool CMidiRecorder::RouteInputToCurrentTrack() {
  if (!m_bHasTarget || m_Target.overview || m_Target.track == kNoTrack) return false;
  CMidiTrack* track = Doc().m_Song.GetTrack(m_Target.track);
  if (!track) return false;
  for (RecordSlot& slot : m_Slots) slot = RecordSlot{};
  int voice = m_Target.voice >= 0 && m_Target.voice < kSlotCount ? m_Target.voice : 0;
  uint16_t key = track->m_aSlotKey[voice] & 0xFFF;
  Timing().MidiMessage(Code(kCodeRouteInput) | uint32_t(key) << 12, 0);
  m_Slots[0] = RecordSlot{uint8_t(m_Target.track), track->m_Events.GetTailPosition(), m_Target.view, 0, voice};
  return true;
}

bool CMidiRecorder::IsInputRoutedTo(int track, int slot) const {
  for (const RecordSlot& routed : m_Slots)
    if (routed.track == track && routed.channelOffset == slot) return true;
  return false;
}

void CMidiRecorder::ForgetView(const IDocumentObserver* view) {
  if (!view) return;
  if (m_bHasTarget && m_Target.view == view) {
    m_Target = RecordTarget{};
    m_bHasTarget = false;
  }
  for (RecordSlot& slot : m_Slots)
    if (slot.view == view) slot = RecordSlot{};
}

// ---- start and stop ----

bool CMidiRecorder::HasInput() const { return m_dwInputDevs != 0 || Doc().m_DrumKeyMap.IsArmed(); }

bool CMidiRecorder::StartRecord(const RecordTarget* target, CMidiSong* song, int tempo, int speed, bool synchro,
                                bool stepTime) {
  if (target) {
    m_Target = *target;
    m_bHasTarget = true;
  }
  if (!m_bHasTarget || !HasInput() || m_Target.overview || m_hInBuffer) return false;
  CMidDoc& doc = Doc();
  CTimingLibrary& timing = Timing();
  CMidiPlayer& player = m_owner.m_Player;

  for (auto& held : m_wHeldNotes) held = 0;
  for (auto& channel : m_aHeldId)
    for (auto& id : channel) id = 0;
  m_nHeldCount = 0;
  m_Recorded.clear();
  m_pSong = song;
  m_nTempo = tempo;
  m_nSpeed = speed;
  m_bStepTime = stepTime;
  m_nStepTime = stepTime ? 0 : -1;
  if (!RouteInputToCurrentTrack()) return false;

  // The start without the count-in: input before it is not recorded.
  m_nRecordStart =
      doc.m_nPlayTime != kNoTime ? doc.m_nPlayTime : (doc.m_nSelStart != kNoTime ? std::max(doc.m_nSelStart, 0) : 0);
  if (stepTime) {
    m_nStepTime = doc.SnapTime(m_nRecordStart);
    ShowStepPosition();
  }
  if (!stepTime) m_bUndoOpen = Doc().BeginUndoGroup() != 0;
  m_hInBuffer = timing.AllocCircularBuffer(kInputRecords);
  if (!m_hInBuffer) return false;

  // The player stands ready at the record start, the count-in before it.
  player.Start(song, tempo, 1, true, true);
  m_nTimeOffset = player.m_nTimeOffset;
  int32_t start = player.m_nStartTime + m_nTimeOffset;
  m_owner.System().Inputs().CloseMidiInputs();  // the library takes the inputs

  int32_t rangeEnd = doc.m_nSelEnd != kNoTime && doc.m_nSelEnd > doc.m_nSelStart ? doc.m_nSelEnd : kNoTime;
  RecordData data;
  uint32_t perWhole = doc.m_nTicksPerWhole[1] ? doc.m_nTicksPerWhole[1] : kDefaultTicksPerWhole;
  data.speed = stepTime ? 0 : std::max(1, int(int64_t(m_nSpeed) * 1000 / perWhole));
  data.window = m_pNotifyWnd;
  data.buffer = m_hInBuffer;
  data.start = start;
  data.end = rangeEnd == kNoTime ? kNoTime : rangeEnd + m_nTimeOffset;
  data.synchroStart = !player.m_bExternalTimer && synchro;
  data.inputs = doc.m_DrumKeyMap.IsArmed() ? 0 : m_dwInputDevs;
  m_bSynchroStart = synchro;
  m_owner.System().SetActive(&m_owner);
  timing.EnableSound(player.m_dwOutputDevs);
  m_owner.SendChannelState(std::max(player.m_nStartTime, 0));
  timing.StartRecord(data);
  player.m_bPaused = false;
  m_bPaused = false;
  m_owner.m_bAnnounceRecordEnd = true;
  Notify();
  return true;
}

void CMidiRecorder::StopRecord(bool pause) {
  CTimingLibrary& timing = Timing();
  CMidiPlayer& player = m_owner.m_Player;
  if (!m_hInBuffer) return;
  // Notes still held end where the recording stops, not at the last input: a key held alone
  // until the stop is a long note, not a one-tick one.
  int32_t stopTime = timing.PlayPosition();
  timing.StopRecord();
  if (pause)
    player.Pause();
  else
    player.Stop(true);
  // A finished recording puts the drum kit away; a paused one keeps it for the resume.
  if (!pause) Doc().m_DrumKeyMap.Disarm();
  ReopenInputs();

  // What arrived and was not read yet still counts, then held notes end where input stopped.
  PlaybackRecord record;
  while (timing.GetEvent(m_hInBuffer, record))
    if (!TakeRecord(record)) break;
  if (m_nStepTime != -1) CloseHeldNotes(std::max(stopTime, m_nStepTime));
  timing.FreeCircularBuffer(m_hInBuffer);
  m_hInBuffer = 0;
  ResolveRecordedOverlaps();
  if (m_bStepGroupOpen) {
    Doc().EndUndoGroup(kUndoTagRecordedStep);
    m_bStepGroupOpen = false;
  }

  m_bPaused = pause;
  if (!pause) m_bHasTarget = false;
  if (m_bUndoOpen) {
    Doc().EndUndoGroup();
    m_bUndoOpen = false;
  }
  Notify();
}

void CMidiRecorder::PauseRecord() {
  StopRecord(true);
  m_bPaused = true;
  Notify();
}

void CMidiRecorder::ResumeRecord() {
  if (!m_bPaused) return;
  // The player resumes where it paused: no count-in.
  StartRecord(nullptr, m_pSong, m_nTempo, m_nSpeed, false, m_bStepTime);
  m_bPaused = false;
  Notify();
}

void CMidiRecorder::CancelRecord() {
  if (!m_hInBuffer) {
    m_bPaused = false;
    return;
  }
  CTimingLibrary& timing = Timing();
  int32_t stopTime = timing.PlayPosition();
  timing.StopRecord();
  // Notes already entered keep a proper end rather than a one-tick stub.
  if (m_nStepTime != -1) CloseHeldNotes(std::max(stopTime, m_nStepTime));
  timing.FreeCircularBuffer(m_hInBuffer);
  m_hInBuffer = 0;
  ResolveRecordedOverlaps();
  if (m_bStepGroupOpen) Doc().EndUndoGroup(kUndoTagRecordedStep);
  if (m_bUndoOpen) Doc().EndUndoGroup();
  m_bStepGroupOpen = m_bUndoOpen = false;
  m_bPaused = false;
  Doc().m_DrumKeyMap.Disarm();
  ReopenInputs();
}

bool CMidiRecorder::TakeBackStep() {
  // A chord still held is a step not made yet. Only a chord of step time is taken back: with
  // no step left, the newest undo group is an edit made before the recording, not a step.
  if (!m_bStepTime || !IsRunning() || m_nHeldCount > 0) return false;
  const CUndoRecord* newest = Doc().m_Song.m_Undo.TailRecord();
  if (!newest || newest->m_nKind != CUndoRecord::kGroupClose || !(newest->m_wTag & kUndoTagRecordedStep))
    return false;
  return Doc().OnEditUndo() != 0;
}

void CMidiRecorder::SetStepPosition(int32_t time) {
  CMidDoc& doc = Doc();
  if (m_bStepTime && IsRunning()) {
    m_nStepTime = doc.SnapTime(time);
    ShowStepPosition();
    return;
  }
  if (!m_hInBuffer || time < 0 || (doc.m_nSelEnd != kNoTime && doc.m_nSelEnd > doc.m_nSelStart && time > doc.m_nSelEnd))
    return;
  RecordTarget target = m_Target;
  StopRecord(false);
  doc.m_nPlayTime = time;
  StartRecord(&target, m_pSong, m_nTempo, m_nSpeed, m_bSynchroStart, m_bStepTime);
}

// ---- input ----

void CMidiRecorder::ReadInputEvents(uintptr_t, intptr_t) {
  if (!m_hInBuffer) return;
  CTimingLibrary& timing = Timing();
  PlaybackRecord record;
  while (m_hInBuffer && timing.GetEvent(m_hInBuffer, record))
    if (!TakeRecord(record)) break;
  if (m_hInBuffer) timing.SetPending_WM_INPUTEVENT(m_hInBuffer, 0);
}

bool CMidiRecorder::TakeRecord(const PlaybackRecord& record) {
  if (m_bStepTime) {
    if (m_nStepTime == -1) m_nStepTime = 0;
  } else {
    m_nStepTime = record.time;
    if (record.time < 0) return true;
  }
  uint8_t status = StatusOf(record.forward);
  if (status >= 0xF0) {
    // System messages are not recorded; MIDI Stop from the input ends the recording.
    if (status == kStatusMidiStop) {
      StopRecord(false);
      return false;
    }
    return true;
  }
  CMidiTrack* track = Track();
  if (!track || status < 0x80) return true;
  uint8_t inputChannel = status & 15;
  uint8_t channel = uint8_t((m_Slots[0].channelOffset + inputChannel) & 15);
  int32_t time;
  if (m_bStepTime) {
    time = m_nStepTime;
  } else {
    // Input of the count-in is not recorded.
    if (record.time - m_nTimeOffset < m_nRecordStart) return true;
    time = Doc().SnapTime(record.time - m_nTimeOffset);
  }
  uint8_t kind = status & 0xF0;
  uint8_t d1 = Data1Of(record.forward), d2 = Data2Of(record.forward);
  if (kind == 0x80 || kind == 0x90) {
    TakeNote(*track, status, channel, inputChannel, d1, d2, time);
    return true;
  }
  std::unique_ptr<CMidiEvent> event = CreateEventForStatus(kind);
  if (!event || !event->SetShortMessage(record.forward & 0xFFFFFF)) return true;
  event->SetChannel(channel);
  event->m_nTime = time;
  if (event->InsertIntoTrack(*track, true, false, 0, 0, false, true)) track->m_dwChannelMask |= 1u << channel;
  return true;
}

void CMidiRecorder::TakeNote(CMidiTrack& track, uint8_t status, uint8_t channel, uint8_t inputChannel, uint8_t key,
                             uint8_t velocity, int32_t time) {
  bool noteOn = (status & 0xF0) == 0x90 && velocity > 0;
  uint16_t bit = uint16_t(1u << inputChannel);
  uint32_t& heldId = m_aHeldId[inputChannel][key];
  if (!noteOn) {
    const uint8_t release = (status & 0xF0) == 0x80 ? velocity : kDefaultReleaseVelocity;
    if (!heldId) return;  // the release of a key pressed before recording began
    if (m_bStepTime) {
      time += StepLength();
      if (m_nHeldCount == 1) m_nStepTime = time;
      ShowStepPosition();
    }
    if (auto* on = static_cast<CMidiNote*>(FindEventById(heldId)); on && on->GetNoteOff()) {
      CMidiEvent* off = on->GetNoteOff();
      int32_t begin = on->AbsTime();
      int32_t least = std::max<int32_t>(1, m_owner.System().Settings().minimumNoteTicks);
      if (time - begin < 1) time = begin + least;
      off->SetTime(time);
      off->SetVelocity(release);
      off->ResortInTrack();
      off->NotifyViews(kHintEventChanged, nullptr, 0);
    }
    heldId = 0;
    m_wHeldNotes[key] &= uint16_t(~bit);
    if (m_nHeldCount > 0) --m_nHeldCount;
    if (m_bStepTime && m_nHeldCount == 0 && m_bStepGroupOpen) {
      Doc().EndUndoGroup(kUndoTagRecordedStep);
      m_bStepGroupOpen = false;
    }
    return;
  }
  // A key struck again while held ends its note first.
  if (heldId) TakeNote(track, uint8_t(0x80 | inputChannel), channel, inputChannel, key, kDefaultReleaseVelocity, time);
  if (m_bStepTime && m_nHeldCount == 0) m_bStepGroupOpen = Doc().BeginUndoGroup(kUndoTagRecordedStep) != 0;
  CMidiNote note(true, kNoVoice);
  note.SetChannel(channel);
  note.SetKey(key);
  note.SetVelocity(velocity);
  note.m_nTime = time;
  // The note is entered at once (the view draws it as it is played) and lengthened when its
  // key is released.
  uint16_t position = note.InsertIntoTrack(track, true, false, 0, 1, false, true);
  if (!position) return;
  track.m_dwChannelMask |= 1u << channel;
  heldId = track.EventAt(position)->GetIdentity();
  m_Recorded.push_back(heldId);
  m_wHeldNotes[key] |= bit;
  ++m_nHeldCount;
}

void CMidiRecorder::ResolveRecordedOverlaps() {
  // A note lengthened by its release may now cover notes the track held before: the notes
  // of this take win over them.
  for (uint32_t id : m_Recorded) {
    CMidiEvent* on = FindEventById(id);
    CMidiTrack* track = on ? on->GetTrack() : nullptr;
    if (track && track->EventAt(on->m_wPos) == on) track->ResolveNoteOverlaps(on->m_wPos);
  }
  m_Recorded.clear();
}

void CMidiRecorder::CloseHeldNotes(int32_t time) {
  // Each held note ends as if its key were released then (in step time: a step after the
  // step position).
  for (int key = 0; key < 128; ++key)
    for (int r = 0; r < 16; ++r)
      if (m_wHeldNotes[key] >> r & 1) {
        uint32_t off = uint32_t(0x80 | r) | uint32_t(key) << 8 | uint32_t(kDefaultReleaseVelocity) << 16;
        TakeRecord(PlaybackRecord{time, off, off, kNoReference, kNoReference});
        m_wHeldNotes[key] &= uint16_t(~(1u << r));
        m_aHeldId[r][key] = 0;
      }
  m_nHeldCount = 0;
}

}  // namespace vuvoze
