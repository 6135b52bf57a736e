#include "playback/sequence_playback.h"

#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequencer_hooks.h"
#include "midi/update_hint.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"

namespace vuvoze {
namespace {

constexpr uint8_t kControlBankHigh = 0;
constexpr uint8_t kControlBankLow = 32;
constexpr uint8_t kControlVolume = 7;
constexpr uint8_t kControlPan = 10;
constexpr uint8_t kControlExpression = 11;
// What a channel is set to before the first note: its bank, program, volume, pan and
// expression.
constexpr uint8_t kStateControllers[] = {kControlBankHigh, kControlBankLow, kControlVolume, kControlPan,
                                         kControlExpression};

// The console strips' setting kinds of the volume and pan controls and their values.
constexpr int kStripKindProgram = 7;
constexpr int kStripKindVolume = 10;
constexpr int kStripKindVolumeText = 11;
constexpr int kStripKindPan = 12;
constexpr int kStripKindPanText = 13;

void DeletePlayback(CSequencePlayback* playback) { delete playback; }

}  // namespace

CSequencePlayback::CSequencePlayback(CMidDoc& doc, CPlaybackSystem& system)
    : m_doc(doc), m_system(system), m_Player(*this), m_Recorder(*this) {
  m_system.Remember(this);
}

CSequencePlayback::~CSequencePlayback() {
  // Nothing this sequence started may go on sounding or recording without it.
  m_Recorder.CancelRecord();
  if (!m_Player.IsIdle()) m_Player.Stop(false);
  m_system.Forget(this);
}

CSequencePlayback& CSequencePlayback::Attach(CMidDoc& doc, CPlaybackSystem& system) {
  doc.m_pPlayback.reset();
  auto* playback = new CSequencePlayback(doc, system);
  doc.m_pPlayback = std::unique_ptr<CSequencePlayback, void (*)(CSequencePlayback*)>(playback, DeletePlayback);
  return *playback;
}

CSequencePlayback* CSequencePlayback::Of(CMidDoc& doc) { return doc.m_pPlayback.get(); }

CTimingLibrary& CSequencePlayback::Timing() const { return m_system.Timing(); }

void CSequencePlayback::Notify(int code, uint32_t value) {
  if (!m_doc.m_bNotifySuspended) SequencerHooks().NotifyTransport(m_doc, code, value);
}

void CSequencePlayback::ShowPlayTime(uintptr_t wParam, intptr_t time) {
  // The end (a stop, or the song played out) clears the play position, so that the next Play
  // starts from the play range's start, not from where the music ended.
  const bool ended = time == kNoTime;
  if (ended) {
    m_doc.m_nPlayTime = kNoTime;
  } else if (!m_Player.IsIdle()) {
    m_doc.m_nPlayTime = std::max<int32_t>(0, int32_t(time) - m_Player.m_nTimeOffset);
  }
  ShowTimeEverywhere(m_doc.m_nPlayTime);
  if (wParam == 0) Timing().SetPending_WM_PERIOD(m_Player.m_hBuffer, 0);
}

void CSequencePlayback::SetPlayPosition(int32_t time) {
  if (m_Player.IsIdle()) return;
  m_doc.SetPlayTime(time - m_Player.m_nTimeOffset);
  ShowTimeEverywhere(m_doc.m_nPlayTime);
}

void CSequencePlayback::ShowPosition(int32_t time) {
  ShowTimeEverywhere(time == kNoTime ? (m_doc.m_nPlayTime == kNoTime ? 0 : m_doc.m_nPlayTime) : time);
}

void CSequencePlayback::ShowTimeEverywhere(int32_t time) {
  CMidUpdateHint hint;
  hint.m_nData = time;
  m_doc.UpdateViews(nullptr, kHintPlayPosition, &hint);
  if (!m_doc.m_bNotifySuspended) SequencerHooks().UpdateConsolePosition(m_doc);
}

void CSequencePlayback::OnTempoEvent(uintptr_t wParam, intptr_t lParam) {
  if (wParam == kTempoEventTempo)
    m_nShownTempo = uint32_t(lParam);
  else if (wParam == kTempoEventMetre)
    m_nShownMetre = uint32_t(lParam);
  Notify(kNotifyTiming);
}

void CSequencePlayback::OnProgramEvent(uintptr_t wParam, intptr_t) {
  // A program played: the strips of its channel show it (no strip comes or goes).
  uint16_t key = uint16_t(wParam >> 8 & 0xFFF);
  if (key >= kChannelStateCount) return;
  m_doc.m_ChannelStates[key].nProgram = uint8_t(wParam & 0x7F);
  SequencerHooks().RefreshTrackStrips(m_doc, key, kStripKindProgram, kStripKindProgram);
}

void CSequencePlayback::OnVolumeEvent(uintptr_t wParam, intptr_t) {
  uint16_t key = uint16_t(wParam >> 8 & 0xFFF);
  if (key >= kChannelStateCount) return;
  m_doc.m_ChannelStates[key].nVolume = uint8_t(wParam & 0x7F);
  SequencerHooks().RefreshTrackStrips(m_doc, key, kStripKindVolume, kStripKindVolumeText);
}

void CSequencePlayback::OnPanEvent(uintptr_t wParam, intptr_t) {
  uint16_t key = uint16_t(wParam >> 8 & 0xFFF);
  if (key >= kChannelStateCount) return;
  m_doc.m_ChannelStates[key].nPan = uint8_t(wParam & 0x7F);
  SequencerHooks().RefreshTrackStrips(m_doc, key, kStripKindPan, kStripKindPanText);
}

void CSequencePlayback::SendChannelState(int32_t time) {
  // Settings at the start time itself are played from the buffer.
  if (time <= 0) return;
  CTimingLibrary& timing = Timing();
  CMidiSong& song = m_doc.m_Song;
  for (const auto& owned : song.m_Tracks) {
    const CMidiTrack* track = owned.get();
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      uint16_t key = track->m_aSlotKey[slot];
      uint8_t port = uint8_t(key >> 4 & 0x7F), channel = uint8_t(key & 15);
      for (uint8_t controller : kStateControllers) {
        uint16_t at = 0;
        int value = track->GetControllerAt(slot, controller, time - 1, &at);
        if (at) timing.MidiMessage(ShortMessage(uint8_t(0xB0 | channel), controller, uint8_t(value), port), 0);
      }
      uint16_t at = 0;
      int program = track->GetProgramAt(slot, time - 1, &at);
      if (at) timing.MidiMessage(ShortMessage(uint8_t(0xC0 | channel), uint8_t(program), 0, port), 0);
    }
  }
}

}  // namespace vuvoze
