// The Metronome Settings dialog's values: read from the program's click settings and the
// sequence's recorder, and taken back, each changed click setting sent to the timing library.

#include <algorithm>
#include <utility>

#include "midi/mid_doc.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"

namespace vuvoze {
namespace {

constexpr int kMaxValue = 127;
// Bits of the metronome switches command.
constexpr uint32_t kPrimaryClick = 2;
constexpr uint32_t kSecondaryClick = 4;
// Announces new switches (the library's own word for it).
constexpr uint32_t kMetronomeChangedWord = Code(kCodeMetronomeChanged) | 0x0600;
// The parameter that goes with a click setting: none.
constexpr uint32_t kNoParameter = 0;

int Clamp7(int v) { return std::clamp(v, 0, kMaxValue); }

}  // namespace

void SendMetronomeSettings(CTimingLibrary& timing, const MetronomeSettings& m) {
  const std::pair<uint8_t, int> values[] = {
      {kCodeMetronomePort, m.port},          {kCodeMetronomeChannel, m.channel & 15},
      {kCodePrimaryVolume, m.primaryVolume}, {kCodeSecondaryVolume, m.secondaryVolume},
      {kCodePrimaryPitch, m.primaryPitch},   {kCodeSecondaryPitch, m.secondaryPitch},
  };
  for (const auto& [code, value] : values) timing.MidiMessage(Code(code) | uint32_t(Clamp7(value)) << 8, kNoParameter);
}

MetronomeChoice CSequenceTransport::GetMetronome() const {
  const PlaybackSettings& settings = m_seq.System().Settings();
  const MetronomeSettings& m = settings.metronome;
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  MetronomeChoice c;
  c.metronomeOn = recorder.m_bMetronome;
  c.primaryOn = recorder.m_bPrimaryBeat;
  c.secondaryOn = recorder.m_bSecondaryBeat;
  c.synchroOn = recorder.m_bSynchroStart;
  c.leadIn = settings.leadInMeasures;
  c.primaryVolume = m.primaryVolume;
  c.secondaryVolume = m.secondaryVolume;
  c.channelIndex = m.channel;
  c.stepOn = recorder.m_bStepTime;
  c.port = m.port;
  c.primaryPitchIndex = MetronomePitchIndex(m.primaryPitch);
  c.secondaryPitchIndex = MetronomePitchIndex(m.secondaryPitch);
  return c;
}

void CSequenceTransport::ApplyMetronome(const MetronomeChoice& chosen) {
  PlaybackSettings& settings = m_seq.System().Settings();
  MetronomeSettings& m = settings.metronome;
  CTimingLibrary& timing = m_seq.Timing();
  // Each setting that changed is kept and sent, in the order the library expects them.
  auto update = [&timing](int& stored, int value, uint8_t code) {
    value = Clamp7(value);
    if (stored == value) return;
    stored = value;
    timing.MidiMessage(Code(code) | uint32_t(value) << 8, kNoParameter);
  };
  update(settings.leadInMeasures, chosen.leadIn, kCodeCountIn);
  update(m.primaryVolume, chosen.primaryVolume, kCodePrimaryVolume);
  update(m.secondaryVolume, chosen.secondaryVolume, kCodeSecondaryVolume);
  if (chosen.channelIndex >= 0) update(m.channel, chosen.channelIndex & 15, kCodeMetronomeChannel);
  update(m.port, chosen.port, kCodeMetronomePort);
  update(m.primaryPitch, MetronomeKey(Clamp7(chosen.primaryPitchIndex)), kCodePrimaryPitch);
  update(m.secondaryPitch, MetronomeKey(Clamp7(chosen.secondaryPitchIndex)), kCodeSecondaryPitch);

  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (chosen.metronomeOn != recorder.m_bMetronome || chosen.primaryOn != recorder.m_bPrimaryBeat ||
      chosen.secondaryOn != recorder.m_bSecondaryBeat) {
    recorder.m_bMetronome = chosen.metronomeOn;
    recorder.m_bPrimaryBeat = chosen.primaryOn;
    recorder.m_bSecondaryBeat = chosen.secondaryOn;
    uint32_t bits = 0;
    if (chosen.metronomeOn) bits = (chosen.primaryOn ? kPrimaryClick : 0) + (chosen.secondaryOn ? kSecondaryClick : 0);
    timing.MidiMessage(kMetronomeChangedWord, kNoParameter);
    timing.MidiMessage(Code(kCodeMetronomeSwitches) | bits << 8, kNoParameter);
  }
  // Counting in and waiting for the first message exclude each other.
  recorder.m_bSynchroStart = chosen.synchroOn && settings.leadInMeasures == 0;
  recorder.SetStepTimeRecord(chosen.stepOn);
  if (!m_seq.m_Player.IsPlaying() && !recorder.IsRunning()) PrepareSongStart();
}

}  // namespace vuvoze
