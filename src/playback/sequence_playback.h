#pragma once
// The playback half of one sequence document: its player and its recorder, and what the
// document does with the timing library's messages (the play time, tempo and controller
// changes it shows, its channel state at a start).
//
// A document owns its playback (CMidDoc::m_pPlayback, attached with Attach); the engines
// work on that document alone. Several sequences may each have one; the playback system
// knows which one holds the timing library at any moment.

#include <cstdint>

#include "playback/midi_player.h"
#include "playback/midi_recorder.h"

namespace vuvoze {

class CMidDoc;
class CPlaybackSystem;
class CTimingLibrary;

// View-update hint: the play position moved (CMidUpdateHint::m_nData the time, kNoTime when
// playback ended).
constexpr long kHintPlayPosition = 6;

// Transport notification codes (NotifyTransport).
constexpr int kNotifyState = 12;
constexpr int kNotifyTracks = 14;
constexpr int kNotifyScoreLink = 24;

class CSequencePlayback {
  // First, so that the engines find them while they are made.
  CMidDoc& m_doc;
  CPlaybackSystem& m_system;

 public:
  CSequencePlayback(CMidDoc& doc, CPlaybackSystem& system);
  ~CSequencePlayback();
  CSequencePlayback(const CSequencePlayback&) = delete;
  CSequencePlayback& operator=(const CSequencePlayback&) = delete;

  // Gives the document its playback (replacing one it had) and returns it.
  static CSequencePlayback& Attach(CMidDoc& doc, CPlaybackSystem& system);
  // The document's playback, null when none is attached.
  static CSequencePlayback* Of(CMidDoc& doc);

  CMidDoc& Doc() const { return m_doc; }
  CPlaybackSystem& System() const { return m_system; }
  CTimingLibrary& Timing() const;

  bool IsPlaying() const { return m_Player.IsPlaying(); }
  bool IsRecording() const { return m_Recorder.IsRunning(); }
  // Playing or recording, paused or not.
  bool IsBusy() const { return !m_Player.IsIdle() || m_Recorder.m_hInBuffer != 0 || m_Recorder.m_bPaused; }

  // Tells the transport bar and the console (unless the document holds its notifications).
  void Notify(int code, uint32_t value = 0);

  // ---- the document's side of the timing messages ----
  // WM_PERIOD: the play time; kNoTime (a stop, the song's end) clears the play position.
  // wParam 0 re-arms the message.
  void ShowPlayTime(uintptr_t wParam, intptr_t time);
  // WM_SETPLAYTIME: the position jumped (a repeat or a jump).
  void SetPlayPosition(int32_t time);
  // The position to show: kNoTime shows the current play position.
  void ShowPosition(int32_t time);
  void OnTempoEvent(uintptr_t wParam, intptr_t lParam);
  void OnProgramEvent(uintptr_t wParam, intptr_t lParam);
  void OnVolumeEvent(uintptr_t wParam, intptr_t lParam);
  void OnPanEvent(uintptr_t wParam, intptr_t lParam);
  // Sends the programs and controller settings in force just before time on every channel
  // the song uses, so that playing from the middle of a song sounds as from its start.
  void SendChannelState(int32_t time);

  // What the library last reported (shown by the transport bar and the console).
  uint32_t m_nShownTempo = 0;  // microseconds a quarter
  uint32_t m_nShownMetre = 0;  // numerator << 16 | denominator power << 8
  // The end of a recording is announced to the transport when it comes from the song's end.
  bool m_bAnnounceRecordEnd = false;

  CMidiPlayer m_Player;
  CMidiRecorder m_Recorder;

 private:
  // The views (hint kHintPlayPosition) and the console show a time.
  void ShowTimeEverywhere(int32_t time);
};

}  // namespace vuvoze
