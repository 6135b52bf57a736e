#pragma once
// The time-ordered walk over the events of several tracks of a song.
//
// One CTrackEventIterator per track holds a previous and a next position in its track's list;
// the cursor merges them by taking, at each step, the iterator whose next event is earliest
// (ties go to the track that comes first in the range). When asked, the cursor follows the
// measure map's repeats, endings and jumps, so the stream is the song in performance order:
// the file writer and playback both walk it.
//
// Usage: construct; loop { GetCurrent (skip nullptr); use the event } while MoveNext returns
// 1. With position 0 the first GetCurrent gives nullptr and the first MoveNext the first event.
// The song must not be edited while a cursor walks it; only one cursor that follows measures
// may be active on a document at a time (it resets the map's run-time counters).

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/midi_types.h"

namespace vuvoze {

class CTrackEventIterator {
 public:
  // Places the iterator at time when time is not 0. The track's event list stays locked
  // while the iterator lives (the walk steps node by node).
  CTrackEventIterator(CMidiTrack* track, int32_t time);
  ~CTrackEventIterator();
  CTrackEventIterator(const CTrackEventIterator&) = delete;
  CTrackEventIterator& operator=(const CTrackEventIterator&) = delete;

  int StepForward(uint32_t mask);
  int StepBackward(uint32_t mask);
  int SeekTo(int32_t time, uint32_t mask);

  CMidiTrack* m_pTrack;
  uint16_t m_wPrevPos = 0;  // 0 before the first event, 0xFFFF none
  uint16_t m_wNextPos = 0;  // 0 not yet placed, 0xFFFF exhausted
  int32_t m_nPrevTime = 0;
  int32_t m_nNextTime = 0;
  uint8_t m_bPrevFlags = 0;  // bit 0 note-on, bit 1 note-off
  uint8_t m_bNextFlags = 0;
  int32_t m_nReplayCount = 0;
  int32_t m_nTimeShift = 0;

 private:
  static uint8_t FlagsOf(const CMidiEvent* event);
  bool m_bLocked = false;
};

struct RepeatLevel {
  uint8_t nPass = 1;    // the pass being played, 1-based
  uint8_t nPasses = 2;  // bits 0-6 passes; bit 7 opened on top of an unfinished level
  int32_t nMeasure = 0;
};

class CMidiEventCursor {
 public:
  static constexpr int kMaxDepth = 15;
  static constexpr uint8_t kNestedLevel = 0x80;
  // Bit 17 of the channel mask: also walk track 0 when the range starts above it.
  static constexpr uint32_t kWithTrack0 = 1u << 17;

  CMidiEventCursor(CMidiSong* song, int firstTrack, int lastTrack, uint32_t channelMask, int32_t position,
                   int32_t start, int32_t end, uint16_t trackMask = 0, uint16_t trackValue = 0,
                   bool followMeasures = false);
  ~CMidiEventCursor();
  CMidiEventCursor(const CMidiEventCursor&) = delete;
  CMidiEventCursor& operator=(const CMidiEventCursor&) = delete;

  int MoveNext();
  int MovePrevious();
  CMidiEvent* GetCurrent() const;
  CMidiEvent* GetPrevious() const;
  int32_t GetTimeOffset() const;
  uint8_t GetPassNumber(int32_t time) const;
  int Seek(int32_t time);
  int PushRepeat(int32_t measure);
  int PopRepeat();

  CMidiSong* m_pSong;
  CMeasureMap* m_pMeasureMap = nullptr;
  int m_nFirstTrack;
  int m_nLastTrack;
  uint32_t m_dwChannelMask;
  int32_t m_nStart;
  int32_t m_nEnd;
  uint16_t m_wTrackMask;
  uint16_t m_wTrackValue;
  bool m_bFollowMeasures;
  bool m_bFinished = false;
  uint16_t m_nPrevTrack = kPosNone;
  uint16_t m_nCurTrack = kPosNone;
  int32_t m_nPrevMeasure = 0;
  int32_t m_nCurMeasure = 0;
  int32_t m_nJumpShift = 0;
  int32_t m_nJumpStart = kNoTime;
  uint8_t m_bPrevAtStart = 0;
  uint8_t m_bCurAtEnd = 0;
  uint8_t m_nDepth = 0;
  uint16_t m_wStopMarks = 0;
  // Events at a repeat or jump boundary were held back: the walk goes on as if events remain.
  bool m_bBoundaryPending = false;
  RepeatLevel m_aRepeat[kMaxDepth + 1];
  std::vector<std::unique_ptr<CTrackEventIterator>> m_aIterators;

 private:
  // Chooses the current (earliest next) and previous (latest previous) events; returns the
  // earliest next time and the latest previous time found.
  void Choose(bool edgeFlags, int32_t* nextTime, int32_t* prevTime);
  int32_t WalkMeasures(int32_t tNext, int32_t tPrev);
  int32_t ResolveJumps(int32_t j, int32_t k, int32_t tNext);
  RepeatLevel& Top() { return m_aRepeat[m_nDepth]; }
  const RepeatLevel& Top() const { return m_aRepeat[m_nDepth]; }
  CTrackEventIterator* Iterator(uint16_t index) const;
};

// The events a cursor over tracks first..last with the channel-class mask yields from `from`
// to `to` (both inclusive), in time order, gathered before the caller changes any of them (a
// cursor must not walk a song that is being edited). trackMask and trackValue choose tracks
// by their flags (0: every track).
std::vector<CMidiEvent*> CollectEvents(CMidiSong& song, int first, int last, uint32_t mask, int32_t from, int32_t to,
                                       uint16_t trackMask = 0, uint16_t trackValue = 0);

}  // namespace vuvoze
