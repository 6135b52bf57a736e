#pragma once
// The MIDI devices a sequence plays to and records from, as the Midi Devices dialog chooses
// them.

#include <cstdint>

namespace vuvoze {

class CSequencePlayback;

// Nothing can change devices while playback or recording runs unpaused.
bool CanChangeMidiDevices(const CSequencePlayback& seq);

// Takes the chosen input and output masks (bit n: device n; output bit 0, the synthesizer,
// excludes the others): the inputs are reopened (unless a recording runs unpaused; only
// devices the machine has), the player, the recorder, the sequence's devices and the profile
// keep the masks, the thru channel is forgotten and the timing library gets the new outputs.
void ApplyMidiDevices(CSequencePlayback& seq, uint32_t inputs, uint32_t outputs);

}  // namespace vuvoze
