#pragma once
// The program's playback: the timing library, the settings the engines share, the MIDI
// inputs, the sequence that holds the library now, and the handling of the library's
// messages (the main frame forwards them here).
//
// Message handling: each played event that belongs to a score becomes a follow message to
// the score's view (0x601-0x607), with flow control (posting stops at 40 unacknowledged
// messages and resumes at 20); after each played event and whenever the buffer runs dry,
// ContinuePlayback refills the buffer, ends or loops playback and re-arms the library.
// WM_TAKENEVENT, WM_BUFFERDRAINED and WM_INPUTEVENT are not handled while one of them is
// (a handler that pumps messages, a message box, cannot re-enter): they are dropped, and the
// library sends the next one when re-armed.

#include <cstdint>
#include <vector>

#include "platform/timing/timing_types.h"
#include "playback/metronome.h"
#include "playback/midi_input.h"
#include "playback/step_time_window.h"

namespace vuvoze {

class CSequencePlayback;
class CTimingLibrary;

struct PlaybackSettings {
  // Measures counted in before a recording (0-127).
  int leadInMeasures = 1;
  // MIDI thru: input echoed to the outputs.
  bool thru = false;
  // Shortest recorded note in ticks (0: the option is off, a note lasts at least one tick).
  int32_t minimumNoteTicks = 0;
  MetronomeSettings metronome;
};

class CPlaybackSystem : public ITimingListener {
 public:
  explicit CPlaybackSystem(CTimingLibrary& timing);
  ~CPlaybackSystem() override;
  CPlaybackSystem(const CPlaybackSystem&) = delete;
  CPlaybackSystem& operator=(const CPlaybackSystem&) = delete;

  CTimingLibrary& Timing() const { return m_timing; }
  PlaybackSettings& Settings() { return m_settings; }
  const PlaybackSettings& Settings() const { return m_settings; }
  CMidiInputs& Inputs() { return m_inputs; }

  // Where the engines ask the library to send its messages: the main frame in the program,
  // which hands them back to OnTimerMessage; this object itself when none is set.
  ITimingListener* NotifyWindow() { return m_pNotifyWindow ? m_pNotifyWindow : this; }
  void SetNotifyWindow(ITimingListener* window) { m_pNotifyWindow = window; }

  // Who makes the step-time keypad window (null: step time records without one).
  IStepTimeWindowHost* StepTimeWindowHost() const { return m_pStepWindowHost; }
  void SetStepTimeWindowHost(IStepTimeWindowHost* host) { m_pStepWindowHost = host; }

  // The sequence whose engines hold the timing library (null when none).
  CSequencePlayback* Active() const { return m_pActive; }
  void SetActive(CSequencePlayback* sequence) { m_pActive = sequence; }
  // A sequence's playback comes and goes. A system destroyed while sequences still have
  // their playback on it takes those playbacks with it (each stops what it started), so that
  // none is left calling into a system that is gone, whatever order their owners end in.
  void Remember(CSequencePlayback* sequence);
  void Forget(CSequencePlayback* sequence);

  // The library's messages for the active sequence: 1 handled, 0 dropped by the guard.
  intptr_t OnTimerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void OnTimingMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    OnTimerMessage(message, wParam, lParam);
  }
  // After a played event (drained false) or an emptied buffer (drained true).
  void ContinuePlayback(CSequencePlayback& sequence, bool drained);

 private:
  // The follow step of WM_TAKENEVENT; false when the reference names no track (nothing more
  // is done for that message).
  bool Follow(CSequencePlayback& sequence, uintptr_t word, intptr_t reference);

  CTimingLibrary& m_timing;
  PlaybackSettings m_settings;
  CMidiInputs m_inputs;
  ITimingListener* m_pNotifyWindow = nullptr;
  IStepTimeWindowHost* m_pStepWindowHost = nullptr;
  CSequencePlayback* m_pActive = nullptr;
  std::vector<CSequencePlayback*> m_Sequences;  // every playback on this system
  bool m_bInTimerMessage = false;
};

}  // namespace vuvoze
