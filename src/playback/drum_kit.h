#pragma once
// The virtual drum kit of a sequence on the timing library: a key pressed or released while
// the sequence's kit is armed sounds or ends its drum at once, or, while the sequence
// records, goes into the recording as a channel-10 note.

#include "midi/drum_key_map.h"

namespace vuvoze {

class CSequencePlayback;

// The kit's notes on a sequence's timing library: played at once, or handed to the
// sequence's running recording.
class CSequenceDrumOutput final : public IDrumKitOutput {
 public:
  explicit CSequenceDrumOutput(CSequencePlayback& sequence) : m_seq(sequence) {}
  void StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputMask) override;
  void StopNote(uint8_t channel, uint8_t note) override;
  void RecordMessage(uint32_t message) override;
  bool Recording() const override;

 private:
  CSequencePlayback& m_seq;
};

// A key of the computer keyboard (the toolkit's key code and its Shift and Ctrl state) went
// down (autoRepeat: held, not struck again) or up. True when the kit took it: an armed kit
// takes every key, mapped or not, so that nothing else acts on it while the user drums.
bool DrumKitKey(CSequencePlayback& sequence, bool down, int key, bool shift, bool ctrl, bool autoRepeat);

}  // namespace vuvoze
