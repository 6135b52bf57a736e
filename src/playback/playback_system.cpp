/*
 * Routes the timing library's messages to the active sequence and keeps its playback going from
 * one message to the next. OnTimerMessage hands time, tempo and controller messages straight to
 * the sequence; a taken event goes to Follow, which posts where the event sits in the score, and
 * then to ContinuePlayback, which refills the buffer or decides whether the song holds, ends or
 * loops. Sequences join through Remember and leave through Forget, which also clears the active
 * pointer, so that no message is dispatched to a sequence that is gone.
 */
#include "playback/playback_system.h"

#include <algorithm>
#include <climits>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/messages.h"
#include "platform/timing/timing_library.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
namespace {

constexpr uint32_t kLevelMask = 0xFFFF;
// Five bits, so that the part fills bits 24 to 28 of a follow position and leaves bits 29 to 31 to
// the verse.
constexpr uint32_t kPartMask = 0x1F;
constexpr uint32_t kVerseMask = 0x07;

// Sets a flag for the life of a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  // Clears the flag instead of restoring an earlier value, so two scopes on one flag must not
  // nest; OnTimerMessage returns before making a second one.
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

}  // namespace

CPlaybackSystem::CPlaybackSystem(CTimingLibrary& timing) : m_timing(timing), m_inputs(timing) {}

// Takes the last entry anew each round, because deleting a playback calls Forget, which shrinks
// m_Sequences during the loop. An entry its document does not point to is dropped from the list
// without being deleted.
CPlaybackSystem::~CPlaybackSystem() {
  while (!m_Sequences.empty()) {
    CSequencePlayback* sequence = m_Sequences.back();
    CMidDoc& doc = sequence->Doc();
    if (doc.m_pPlayback.get() == sequence)
      doc.m_pPlayback.reset();  // its destructor forgets it
    else
      Forget(sequence);
  }
}

void CPlaybackSystem::Remember(CSequencePlayback* sequence) { m_Sequences.push_back(sequence); }

void CPlaybackSystem::Forget(CSequencePlayback* sequence) {
  if (m_pActive == sequence) m_pActive = nullptr;
  std::erase(m_Sequences, sequence);
}

intptr_t CPlaybackSystem::OnTimerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CSequencePlayback* sequence = m_pActive;
  // Time, tempo and controller messages stay outside the guard, so they are still handled while
  // one of these three is in progress.
  bool guarded = message == WM_TAKENEVENT || message == WM_BUFFERDRAINED || message == WM_INPUTEVENT;
  if (guarded && m_bInTimerMessage) return 0;
  if (!sequence) return 1;
  if (!guarded) {
    switch (message) {
      case WM_PERIOD:
        sequence->ShowPlayTime(wParam, lParam);
        break;
      case WM_SETPLAYTIME:
        sequence->SetPlayPosition(int32_t(lParam));
        break;
      case WM_TEMPOEVENT:
        sequence->OnTempoEvent(wParam, lParam);
        break;
      case WM_PROGRAMEVENT:
        sequence->OnProgramEvent(wParam, lParam);
        break;
      case WM_VOLUMEEVENT:
        sequence->OnVolumeEvent(wParam, lParam);
        break;
      case WM_PANEVENT:
        sequence->OnPanEvent(wParam, lParam);
        break;
      default:
        break;
    }
    return 1;
  }
  FlagScope guard(m_bInTimerMessage);
  switch (message) {
    case WM_TAKENEVENT: {
      // A reference that names no track (the end event of a track made before it had its
      // place in the song) posts nothing; playing goes on all the same, for the library sends
      // the next taken event, and the end of the song, only after the re-arm that
      // ContinuePlayback makes.
      const bool followed = Follow(*sequence, wParam, lParam);
      ContinuePlayback(*sequence, false);
      if (!followed) return 0;
      break;
    }
    case WM_BUFFERDRAINED:
      ContinuePlayback(*sequence, true);
      break;
    case WM_INPUTEVENT:
      sequence->m_Recorder.ReadInputEvents(wParam, lParam);
      break;
  }
  return 1;
}

bool CPlaybackSystem::Follow(CSequencePlayback& sequence, uintptr_t word, intptr_t reference) {
  CMidDoc& doc = sequence.Doc();
  if (!doc.m_pLinkedScore || !doc.m_hFollowWnd) return true;
  // Tested before the reference is split, since the top byte of -1 would read as track -1 and
  // return false.
  if (reference == -1) {
    PostMessage(doc.m_hFollowWnd, WM_FOLLOW_STOP, 0, intptr_t(doc.m_lLastFollowPos));
    return true;
  }
  // The top byte is the track and the low 16 bits the event's index: 0x03000012 means event 18 of
  // track 3. The signed read turns 0x80 and above into a negative track, which finds none.
  int track = int8_t(uint32_t(reference) >> 24);
  CMidiTrack* t = track >= 0 && track < doc.m_Song.GetTrackCount() ? doc.m_Song.GetTrack(track) : nullptr;
  if (!t) return false;
  const CMidiEvent* event = t->EventAt(uint16_t(reference));
  if (!event) return true;

  uint32_t message;
  if (event->IsNoteOn() || event->IsMarkStart())
    message = event->GetKey() ? WM_FOLLOW_NOTEON : WM_FOLLOW_NOTEON2;
  else if (event->IsNoteOff() || event->IsMarkEnd())
    message = event->GetKey() ? WM_FOLLOW_NOTEOFF : WM_FOLLOW_NOTEOFF2;
  else if (event->IsMetaOfType(kMetaLyric))
    message = WM_FOLLOW_MARK;
  else
    return true;

  uint32_t level = uint32_t(event->GetAbsLevel()) & kLevelMask;
  if (!doc.m_bFollowPost || level == 0) return true;
  // Where the event's owner sits in the score: its part, page, system and staff.
  const CMidiEvent* owner = event->m_pParent ? event->m_pParent : event;
  uint8_t part = 0, page = 0, system = 0, staff = 0;
  uint32_t position = 0;
  // Part 2, page 1, system 3, staff 4 pack into 0x02010304; an event without a score address keeps
  // position 0.
  if (owner->GetScoreAddress(&part, &page, &system, &staff) >= 0)
    position = (part & kPartMask) << 24 | uint32_t(page) << 16 | uint32_t(system) << 8 | staff;
  // Stored before the verse bits go in, because the stop message sends this value as a plain
  // position.
  doc.m_lLastFollowPos = position;
  if (message == WM_FOLLOW_MARK) position |= (uint32_t(word) & kVerseMask) << 29;
  PostMessage(doc.m_hFollowWnd, message, level, intptr_t(position));
  doc.CountFollowMessage(message);
  return true;
}

// An audition is not refilled here: it stops once its buffer has drained. Otherwise a false
// FillBuffer leads to the end logic, and a buffer that still exists afterwards is re-armed,
// without which no further taken event would come.
void CPlaybackSystem::ContinuePlayback(CSequencePlayback& sequence, bool drained) {
  CMidiPlayer& player = sequence.m_Player;
  CMidiRecorder& recorder = sequence.m_Recorder;
  CMidDoc& doc = sequence.Doc();
  if (player.m_bAudition) {
    if (drained) player.Stop(true);
  } else if (!player.FillBuffer()) {
    // The end of the material.
    bool recording = recorder.m_hInBuffer != 0 && !recorder.m_bPaused;
    int32_t rangeEnd = doc.m_nSelEnd != kNoTime && doc.m_nSelEnd > doc.m_nSelStart ? doc.m_nSelEnd : kNoTime;
    // A recording goes on past the song's end up to the end of the play range (for ever
    // without one); the library tells again when the position passes it.
    int32_t position = m_timing.PlayPosition() - player.m_nTimeOffset;
    bool hold = (player.m_pCursor && player.m_bScrubbing) ||
                (recording && (rangeEnd == kNoTime || position < rangeEnd)) || recorder.m_bPaused;
    if (!hold) {
      if (recording) {
        recorder.m_nEndTime = rangeEnd;
        recorder.StopRecord(false);
        if (sequence.m_bAnnounceRecordEnd) {
          sequence.m_bAnnounceRecordEnd = false;
          sequence.Notify(kNotifyState);
        }
      } else {
        player.Stop(true);
      }
      // The 1 keeps WM_PERIOD from being re-armed, and kNoTime clears the play time; the loop
      // below therefore has to set it again before Start.
      sequence.ShowPlayTime(1, kNoTime);
      if (player.m_bLoop && player.m_pSong) {
        CMidiSong* song = player.m_pSong;
        player.Stop(false);
        doc.m_nPlayTime = doc.m_nSelStart == kNoTime ? 0 : std::max(doc.m_nSelStart, 0);
        player.Start(song, int(doc.m_MeasureMap.GetMeasure(0).m_nTicksPerSecond & 0xFFFF), 1, false, false);
      }
      sequence.ShowPosition(kNoTime);
    }
  }
  if (player.m_hBuffer) m_timing.SetPending_WM_TAKENEVENT(player.m_hBuffer, 0);
}

}  // namespace vuvoze
