/*
 * Pauses and resumes the engines of the active sequence, and routes previews and live MIDI input
 * to a sequence's outputs. The pause and resume functions ask the playback system for the active
 * sequence on each call and keep no state between calls. CScoreThru instead works from a copy:
 * Follow stores the output mask and channel in atomics, which ForwardMidiInput reads for each
 * message without touching the document.
 */
#include "playback/current_sequence.h"

#include "midi/mid_doc.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
namespace {

// The player's outputs of a sequence; the fallback when it has no playback.
uint32_t OutputsOf(CMidDoc* doc, uint32_t fallback) {
  CSequencePlayback* seq = doc ? CSequencePlayback::Of(*doc) : nullptr;
  return seq ? seq->m_Player.m_dwOutputDevs : fallback;
}

// Unsigned negation keeps just the lowest set bit: 0b1100 gives 0b0100, and 0 stays 0.
uint32_t LowestBit(uint32_t mask) { return mask & (~mask + 1); }

}  // namespace

bool PauseCurrentMidi(CPlaybackSystem& system) {
  CSequencePlayback* seq = system.Active();
  if (!seq) return false;
  bool paused = false;
  if (seq->m_Recorder.IsRunning()) {
    seq->m_Recorder.PauseRecord();
    paused = true;
  }
  if (seq->m_Player.IsPlaying()) {
    seq->m_Player.Pause();
    paused = true;
  }
  return paused;
}

bool ResumeCurrentMidi(CPlaybackSystem& system) {
  CSequencePlayback* seq = system.Active();
  if (!seq) return false;
  bool resumed = false;
  if (seq->m_Recorder.m_bPaused) {
    seq->m_Recorder.ResumeRecord();
    resumed = true;
  }
  if (seq->m_Player.IsPaused()) {
    seq->m_Player.Resume();
    resumed = true;
  }
  return resumed;
}

bool IsCurrentMidiActive(const CPlaybackSystem& system) {
  const CSequencePlayback* seq = system.Active();
  return seq && seq->IsBusy();
}

// m_dwOutputs is initialised from m_dwDefaultOutputs, so that member must stay declared before it.
CScoreThru::CScoreThru(uint32_t outputsWithoutSequence)
    : m_dwDefaultOutputs(outputsWithoutSequence ? outputsWithoutSequence : 1), m_dwOutputs(m_dwDefaultOutputs) {}

void CScoreThru::SetHover(CMidDoc& doc, int device, int channel) {
  doc.m_nThruValue = device;
  doc.m_nThruChannel = channel;
  Follow(&doc);
}

void CScoreThru::Follow(CMidDoc* doc) {
  m_bSequence = doc != nullptr;
  // The two relaxed stores are independent, so a message arriving between them may pair the new
  // outputs with the old channel.
  m_dwOutputs.store(OutputsOf(doc, m_dwDefaultOutputs), std::memory_order_relaxed);
  const int channel = doc ? doc->m_nThruChannel : -1;
  m_nChannel.store(channel >= 0 && channel < 16 ? channel : -1, std::memory_order_relaxed);
}

bool CScoreThru::StartMidiNote(CTimingLibrary& timing, uint8_t channel, uint8_t note, uint8_t velocity) {
  if (!m_bSequence) return false;
  // The first selected output alone: a preview should sound once, not on every device.
  timing.StartNote(channel, note, velocity, LowestBit(m_dwOutputs.load(std::memory_order_relaxed)));
  return true;
}

// Works without a sequence too, so a preview begun earlier can still be ended.
void CScoreThru::StopMidiNote(CTimingLibrary& timing, uint8_t channel, uint8_t note) {
  timing.StopNote(channel, note, 0);
}

void CScoreThru::ForwardMidiInput(CTimingLibrary& timing, uint32_t message) {
  const int32_t channel = m_nChannel.load(std::memory_order_relaxed);
  const uint32_t status = message & 0xFF;
  // Swaps the low nibble of the status: 0x91 with channel 4 becomes 0x94, data bytes unchanged.
  if (channel >= 0 && status >= 0x80 && status < 0xF0) message = (message & ~0x0Fu) | uint32_t(channel);
  timing.MidiMessage(Code(kCodeThru) | (message & 0xFFFFFF), m_dwOutputs.load(std::memory_order_relaxed));
}

}  // namespace vuvoze
