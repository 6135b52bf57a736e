#pragma once
// The playback half of a sequence: feeds the song's events, in play order, into a circular
// buffer of the timing library; starts, pauses, resumes, stops and relocates the library's
// timer; follows the play position dragged with the mouse; sounds preview notes and plays
// auditions prepared by the score bridge.
//
// It works on the sequence that owns it (CSequencePlayback), never on a current sequence.
// Every call comes from the main thread; the library plays the buffer on its own clock and
// reports by messages, which the playback system hands back here (FillBuffer, Stop, Start).
//
// Stopping, pausing and locating end every sounding note: the library sends each sounding
// note its note-off and all-notes-off to every channel used since the start.

#include <cstdint>
#include <memory>

#include "midi/event_cursor.h"
#include "midi/midi_object.h"
#include "platform/timing/timing_types.h"

namespace vuvoze {

class CMidDoc;
class CMidiNote;
class CMidiSong;
class CSequencePlayback;
class CTimingLibrary;

// The output device mask kept in the profile: section "Midi Devs", key "OutDevs" (bit 0 the
// synthesizer, which excludes the others; default 1). A stored 0 reads as 1, a mask with bit
// 0 as exactly 1.
uint32_t ReadOutputDeviceMask();
uint32_t NormaliseOutputMask(uint32_t mask);

class CMidiPlayer : public CMidiObject {
 public:
  static constexpr size_t kBufferRecords = 4096;
  // Events put per fill, so that a message handler returns quickly.
  static constexpr int kFillRounds = 100;
  // Every track of the song.
  static constexpr int kAllTracks = 0x7FFF;
  // Kinds of events walked (every class, track 0 included).
  static constexpr uint32_t kPlayKinds = 0x3FFFF;
  // The time base the library returns to when playback stops (ticks per second).
  static constexpr uint32_t kIdleTicksPerSecond = 192;

  // Output mask from the profile; everything else idle.
  explicit CMidiPlayer(CSequencePlayback& owner);
  ~CMidiPlayer() override;
  CMidiPlayer(const CMidiPlayer&) = delete;
  CMidiPlayer& operator=(const CMidiPlayer&) = delete;

  // Starts playback at the document's play position (else the play range's start, else 0).
  // locateOnly: prepare there, paused. recordStart: prepare a recording (count-in, metronome,
  // the range from the position). Returns 1 when it plays or stands ready, 0 when there was
  // nothing to play (then it has stopped).
  int Start(CMidiSong* song, int tempo, int speed, bool locateOnly, bool recordStart);
  // Puts up to kFillRounds events into the buffer; 0 when nothing is left to play and the
  // buffer is empty.
  int FillBuffer();
  void Pause();
  void Resume();
  void Stop(bool notify);
  // Relocates to a time inside the play range (outside it nothing happens); a paused player
  // stays paused at the new place.
  void Locate(int32_t time);
  // While paused, inside the play range: moves the position, sounding what it passes.
  void ScrubTo(int32_t time);
  void EndScrub();
  // Plays a buffer the caller filled (the events of one score note).
  void StartAudition(CMidiSong* song, BufferHandle buffer, int tempo, int speed);
  // Sounds a note of the song just entered in its score: its note-on at once, its note-off
  // when the note's length has passed at the song's tempo where it stands (at most
  // kLongestAuditionMs). Only while the player is idle, so that entering notes during
  // playback never disturbs it; false when nothing was started.
  bool AuditionNote(const CMidiNote& on);
  // An audition holds the note-on and note-off of one note.
  static constexpr size_t kAuditionRecords = 100;
  // A note held over several measures sounds no longer than this when it is entered.
  static constexpr int32_t kLongestAuditionMs = 4000;
  // device < 16: that output device alone, else the player's outputs. skipSame: nothing when
  // that note already sounds.
  void PlayPreviewNote(uint8_t channel, uint8_t note, uint8_t velocity, int device, bool skipSame);
  // Ends the preview note, after waiting until delay / 10 milliseconds have passed since it
  // started.
  void StopPreviewNote(uint8_t value, int delay);

  bool IsIdle() const { return m_hBuffer == 0; }
  bool IsPlaying() const { return m_hBuffer != 0 && !m_bPaused; }
  bool IsPaused() const { return m_hBuffer != 0 && m_bPaused; }

  BufferHandle m_hBuffer = 0;
  std::unique_ptr<CMidiEventCursor> m_pCursor;
  ITimingListener* m_pNotifyWnd = nullptr;
  bool m_bPaused = false;
  int m_nTempo = 0;
  int m_nSpeed = 0;
  uint32_t m_dwPreviewNote = 0;  // channel bits 0-7, note 8-15, velocity 16-23; 0 none
  bool m_bLoop = false;
  CMidiSong* m_pSong = nullptr;
  bool m_bScrubbing = false;
  bool m_bPlayTrack = false;
  // The track played alone when m_bPlayTrack is set (the current track of a view), -1 none.
  int m_nPlayTrack = -1;
  int m_nDirection = 1;
  uint16_t m_wFlags = 0;
  bool m_bExternalTimer = false;
  uint32_t m_dwOutputDevs = 1;
  int32_t m_nTimeOffset = 0;
  bool m_bAudition = false;
  // Where the last Start began (ticks, before the time offset; negative in a count-in that
  // reaches before the song).
  int32_t m_nStartTime = 0;

 private:
  CMidDoc& Doc() const;
  CTimingLibrary& Timing() const;
  // The play range: start (0 when none) and end (kNoTime when none).
  int32_t RangeStart() const;
  int32_t RangeEnd() const;
  // The measure that holds a time (the last one after the song, the first before it).
  int MeasureAt(int32_t time) const;
  // Brings the document's ticks per second up to date at a time and tells the library the
  // time base and the tempo there.
  void SendTimeBase(int32_t time, bool recordStart);
  TimerData MakeTimerData(int32_t referenceTime, int measure, bool minimumSpeed) const;
  // Puts one event's record; false when the buffer refused it.
  bool PutEvent(const CMidiEvent& event, int direction);
  void PutJumpRecords();
  void Notify(int code, uint32_t value = 0);
  void PostFollowStop();
  uint64_t m_nPreviewStart = 0;
  // The cursor came to the end of what it walks.
  bool m_bCursorEnded = false;

  CSequencePlayback& m_owner;
};

}  // namespace vuvoze
