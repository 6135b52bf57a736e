/*
 * Gives the sequence's drum key map each keyboard event together with an output object made for
 * that one call; the notes or record messages the map sends into it go to the sequence's timing
 * library.
 */
#include "playback/drum_kit.h"

#include "midi/drum_key_map.h"
#include "midi/mid_doc.h"
#include "platform/timing/timing_library.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
void CSequenceDrumOutput::StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputMask) {
  m_seq.Timing().StartNote(channel, note, velocity, outputMask);
}

void CSequenceDrumOutput::StopNote(uint8_t channel, uint8_t note) { m_seq.Timing().StopNote(channel, note, 0); }

void CSequenceDrumOutput::RecordMessage(uint32_t message) { m_seq.Timing().MidiMessage(message, 0); }

// A nonzero input buffer handle in the recorder is what counts as recording here.
bool CSequenceDrumOutput::Recording() const { return m_seq.m_Recorder.m_hInBuffer != 0; }

bool DrumKitKey(CSequencePlayback& sequence, bool down, int key, bool shift, bool ctrl, bool autoRepeat) {
  CDrumKeyMap& kit = sequence.Doc().m_DrumKeyMap;
  if (!kit.IsArmed()) return false;
  CSequenceDrumOutput out(sequence);
  const uint16_t code = DrumKeyCode(key, shift, ctrl);
  return down ? kit.OnKeyDown(code, autoRepeat, out) : kit.OnKeyUp(code, out);
}

}  // namespace vuvoze
