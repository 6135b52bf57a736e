#include "playback/device_choice.h"

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "platform/core/profile.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
namespace {

constexpr const char* kDevicesSection = "Midi Devs";
constexpr const char* kInputsKey = "InpDevs";
constexpr const char* kOutputsKey = "OutDevs";

}  // namespace

bool CanChangeMidiDevices(const CSequencePlayback& seq) { return !seq.IsPlaying() && !seq.IsRecording(); }

void ApplyMidiDevices(CSequencePlayback& seq, uint32_t inputs, uint32_t outputs) {
  outputs = NormaliseOutputMask(outputs);
  CMidiInputs& open = seq.System().Inputs();
  const int there = open.CountDevices();
  inputs &= there >= 32 ? ~0u : (1u << there) - 1;
  // A running recording owns the inputs; they are opened again when it ends.
  if (!seq.IsRecording()) open.OpenMidiInputs(inputs);
  seq.m_Recorder.m_dwInputDevs = inputs;
  seq.m_Player.m_dwOutputDevs = outputs;
  CMidDoc& doc = seq.Doc();
  doc.Env().Devices.m_dwInputDevs = inputs;
  doc.Env().Devices.m_dwOutputDevs = outputs;
  profile::WriteInt(kDevicesSection, kInputsKey, int(inputs));
  profile::WriteInt(kDevicesSection, kOutputsKey, int(outputs));
  // The staff under the mouse may lie on a device no longer chosen.
  doc.m_nThruChannel = -1;
  doc.m_nThruValue = -1;
  seq.Timing().MidiMessage(Code(kCodeOutputDevices), outputs);
}

}  // namespace vuvoze
