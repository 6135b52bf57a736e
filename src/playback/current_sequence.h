#pragma once
// What the rest of the program asks of "the sequence now in use" without holding one: a modal
// dialog pauses whatever plays or records and resumes it when it goes away, a dialog previews
// a sound on the sequence's first output, and MIDI thru sends input to the channel and output
// of the staff under the mouse.
//
// The sequence in use is the one whose engines hold the timing library (CPlaybackSystem::
// Active), or, for thru and previews while nothing plays, the one the user last pointed at
// in a score (SetHover).

#include <atomic>
#include <cstdint>

#include "playback/midi_input.h"

namespace vuvoze {

class CMidDoc;
class CPlaybackSystem;

// Pauses a recording that runs unpaused, then playback that runs unpaused, of the active
// sequence; true when anything was paused.
bool PauseCurrentMidi(CPlaybackSystem& system);
// Resumes a paused recording, then paused playback; true when anything was resumed.
bool ResumeCurrentMidi(CPlaybackSystem& system);
// The active sequence plays or records, paused or not.
bool IsCurrentMidiActive(const CPlaybackSystem& system);

// Thru for the score: input goes to the output devices of the sequence in use and, while the
// mouse is over a staff, onto that staff's channel. The timing thread reads only the atomics
// below, which the main thread sets; nothing takes a lock.
class CScoreThru final : public IMidiThruForwarder {
 public:
  // outputsWithoutSequence: the devices used when no sequence is in use (the profile's
  // output mask; 0 reads as 1).
  explicit CScoreThru(uint32_t outputsWithoutSequence);

  // The mouse is over a staff of doc's score whose first voice plays on that device and
  // channel (-1: none). The sequence keeps the values; thru and previews follow that
  // sequence's outputs.
  void SetHover(CMidDoc& doc, int device, int channel);
  // The sequence in use changed, went away (null) or changed its outputs: thru takes its
  // outputs and hover channel again, or the default outputs and none when doc is null. Only
  // a copy is kept, so a sequence may go away without telling.
  void Follow(CMidDoc* doc);

  // Starts / stops a preview note (a drum's sound) on the lowest selected output of the
  // sequence in use; false without one.
  bool StartMidiNote(CTimingLibrary& timing, uint8_t channel, uint8_t note, uint8_t velocity);
  void StopMidiNote(CTimingLibrary& timing, uint8_t channel, uint8_t note);

  // IMidiThruForwarder (the timing thread): a channel message goes onto the hover channel
  // when one is set; system messages keep their status.
  void ForwardMidiInput(CTimingLibrary& timing, uint32_t message) override;

 private:
  uint32_t m_dwDefaultOutputs;
  bool m_bSequence = false;  // main thread only
  std::atomic<uint32_t> m_dwOutputs;
  std::atomic<int32_t> m_nChannel{-1};
};

}  // namespace vuvoze
