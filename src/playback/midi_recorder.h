#pragma once
// The recording half of a sequence: records MIDI input into one track of the sequence, in
// real time against the playing song or in step time (each released chord moves the record
// position on by one step), through the timing library's input buffer.
//
// Recording always runs with the player prepared at the record start (count-in included),
// so the song plays while input is taken. Input that lies before the record start (the
// count-in) is dropped; real-time notes land on the document's snap grid; notes still held
// when recording stops end at the last input's time (in step time, at the step position).
// The whole recording is one undo group.

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/midi_object.h"
#include "platform/timing/timing_types.h"

namespace vuvoze {

class CMidDoc;
class CMidiSong;
class CMidiTrack;
class CSequencePlayback;
class CTimingLibrary;
class IDocumentObserver;
class IStepTimeWindow;

// Where input is recorded: a track, the voice (channel slot, 0-15) the view shows, and the
// view that shows it (null for none).
struct RecordTarget {
  int track = 127;
  int voice = 0;
  IDocumentObserver* view = nullptr;
  // The view shows the whole song's tracks (an overview): nothing is recorded into it.
  bool overview = false;
};

class CMidiRecorder : public CMidiObject {
 public:
  static constexpr size_t kInputRecords = 256;
  static constexpr int kSlots = 16;

  explicit CMidiRecorder(CSequencePlayback& owner);
  ~CMidiRecorder() override;
  CMidiRecorder(const CMidiRecorder&) = delete;
  CMidiRecorder& operator=(const CMidiRecorder&) = delete;

  // Starts recording into target (null: the target kept from before). Nothing happens without
  // input devices or into an overview. Returns true when recording started.
  bool StartRecord(const RecordTarget* target, CMidiSong* song, int tempo, int speed, bool synchro, bool stepTime);
  // Ends recording (pause: the player pauses instead of stopping, and the target is kept).
  void StopRecord(bool pause);
  void PauseRecord();
  void ResumeRecord();
  // Stops without collecting anything more.
  void CancelRecord();
  // WM_INPUTEVENT: takes every waiting input record into the track.
  void ReadInputEvents(uintptr_t wParam, intptr_t lParam);
  // In step time, moves the record position; otherwise restarts recording at time (inside the
  // play range).
  void SetStepPosition(int32_t time);
  // Takes the last chord of a running step-time recording back through the song's undo
  // history; false while a chord is held, or when the newest undo step is not a recorded chord.
  bool TakeBackStep();
  // Sends the library the key of the target's voice, so that input echoes there; false when
  // there is no target track.
  bool RouteInputToCurrentTrack();
  // Whether input is routed to the track's channel slot.
  bool IsInputRoutedTo(int track, int slot) const;
  // A view is going: the target it was (and the record slots that name it) go with it, so that
  // nothing reaches for the view afterwards. A recording into it must have been stopped.
  void ForgetView(const IDocumentObserver* view);
  // Switches step-time recording on or off, opening or closing the keypad window with it.
  void SetStepTimeRecord(bool on);
  // Opens the keypad window afresh (unless the user silenced it); closes it.
  void OpenStepTimeWindow();
  void CloseStepTimeWindow();
  // A key of a step-time command (310-327) went down or up: the visible window lights it.
  void ForwardStepKey(int command, bool ctrl, bool down);
  IStepTimeWindow* StepTimeWindow() const { return m_pStepWnd.get(); }
  // The ticks of one step (the step length's fraction of a whole note), at least 1.
  int32_t StepLength() const;
  // Recording and not paused.
  bool IsRunning() const { return m_hInBuffer != 0 && !m_bPaused; }
  // Something to record from: an input device is selected, or the sequence's virtual drum kit
  // is armed (its keys need no device, so a machine without MIDI input still records them).
  bool HasInput() const;

  struct RecordSlot {
    uint8_t track = 127;
    uint16_t lastPosition = 0;  // the track's last event when recording began
    IDocumentObserver* view = nullptr;
    uint32_t reserved = 0;
    int channelOffset = 0;
  };

  bool m_bStepTime = false;
  BufferHandle m_hInBuffer = 0;
  ITimingListener* m_pNotifyWnd = nullptr;
  bool m_bPaused = false;
  int m_nTempo = 0;
  int m_nSpeed = 0;
  RecordTarget m_Target;
  bool m_bHasTarget = false;
  CMidiSong* m_pSong = nullptr;
  // Step time: the record position; real time: the time of the last input (-1 before any).
  int32_t m_nStepTime = -1;
  RecordSlot m_Slots[kSlots];
  // Per note number, bit r while a note received on input channel r is held.
  uint16_t m_wHeldNotes[128] = {};
  int m_nHeldCount = 0;
  uint32_t m_dwInputDevs = 1;
  bool m_bSynchroStart = false;
  bool m_bMetronome = true;
  bool m_bPrimaryBeat = true;
  bool m_bSecondaryBeat = true;
  int32_t m_nTimeOffset = 0;
  int32_t m_nRecordStart = 0;
  int m_nStepNum = 1;
  int m_nStepDen = 4;
  // The end of the song ends the recording at this time (set by the playback system).
  int32_t m_nEndTime = 0x7FFFFFFF;

 private:
  CMidDoc& Doc() const;
  CTimingLibrary& Timing() const;
  CMidiTrack* Track() const;
  // One input record into the track; false ends the reading (MIDI Stop was received).
  bool TakeRecord(const PlaybackRecord& record);
  void TakeNote(CMidiTrack& track, uint8_t status, uint8_t channel, uint8_t inputChannel, uint8_t key, uint8_t velocity,
                int32_t time);
  // Ends every held note at time.
  void CloseHeldNotes(int32_t time);
  // Resolves the note overlaps of the notes recorded since the recording started.
  void ResolveRecordedOverlaps();
  void Notify();
  // After recording: the input devices open again for thru.
  void ReopenInputs();
  // Shows the step position in the sequence's views and in the keypad window.
  void ShowStepPosition();

  // The note-on event of each held note: its identity, per input channel and key.
  uint32_t m_aHeldId[16][128] = {};
  // The note-ons recorded since the recording started, by identity.
  std::vector<uint32_t> m_Recorded;
  bool m_bUndoOpen = false;
  bool m_bStepGroupOpen = false;
  std::unique_ptr<IStepTimeWindow> m_pStepWnd;
  CSequencePlayback& m_owner;
};

}  // namespace vuvoze
