// The event cursor.
//   CTrackEventIterator   one track: step forward and back, seek to a time
//   CMidiEventCursor      construction, choosing the current event, MoveNext with the measure
//                         walk (repeats, endings, jumps), the repeat stack, Seek, passes

#include "midi/event_cursor.h"

#include <algorithm>

#include "midi/mid_doc.h"

namespace vuvoze {
namespace {

// FlagsOf sets both bits for the event itself. StepForward and StepBackward copy the byte between
// the next and previous side, so each side must already hold the bit that the other one tests.
constexpr uint8_t kPrevIsNoteOn = 0x01;
constexpr uint8_t kNextIsNoteOff = 0x02;
// Keeps the pass count of a repeat level apart from the kNestedLevel flag that PushRepeat stores
// in the same byte.
constexpr uint8_t kPassesMask = 0x7F;

// An iterator position has two values that name no event: 0 before the first step, and kPosNone
// once a step has run off either end of the list.
bool IsReal(uint16_t pos) { return pos != 0 && pos != kPosNone; }

// Channel values above kChannelNone are folded onto its bit, which keeps the shift within the
// mask.
bool PassesMask(const CMidiEvent& event, uint32_t mask) {
  unsigned channel = std::min<unsigned>(event.GetChannel(), kChannelNone);
  return (mask & (1u << channel)) != 0;
}

}  // namespace

// --- one track ---

CTrackEventIterator::CTrackEventIterator(CMidiTrack* track, int32_t time) : m_pTrack(track) {
  // The result of Lock is kept so that the destructor unlocks only what was locked here. The track
  // must not be null and must outlive the iterator.
  m_bLocked = m_pTrack->m_Events.Lock() > 0;
  if (time != 0) SeekTo(time, kAllChannelClasses);
}

CTrackEventIterator::~CTrackEventIterator() {
  if (m_bLocked) m_pTrack->m_Events.Unlock();
}

uint8_t CTrackEventIterator::FlagsOf(const CMidiEvent* event) {
  if (!event) return 0;
  return uint8_t((event->IsNoteOff() ? kNextIsNoteOff : 0) | (event->IsNoteOn() ? kPrevIsNoteOn : 0));
}

// The iterator stands between two events. A step hands the next side over to the previous side,
// then looks for the next event that passes the mask. At the end of the list the previous side
// still names the last event, and further calls return 0 and change nothing.
int CTrackEventIterator::StepForward(uint32_t mask) {
  if (mask == 0) mask = kAllChannelClasses;
  if (m_wNextPos == kPosNone) return 0;
  m_wPrevPos = m_wNextPos;
  m_nPrevTime = m_nNextTime;
  m_bPrevFlags = m_bNextFlags;
  const CEventIndexList& list = m_pTrack->m_Events;
  uint16_t pos = m_wNextPos == 0 ? list.GetHeadPosition() : list.NextPosition(m_wNextPos);
  while (pos && !PassesMask(*m_pTrack->EventAt(pos), mask)) pos = list.NextPosition(pos);
  if (!pos) {
    m_wNextPos = kPosNone;
    m_nNextTime = kNoTime;
    m_bNextFlags = 0;
    return 0;
  }
  const CMidiEvent* event = m_pTrack->EventAt(pos);
  m_wNextPos = pos;
  // The sum is formed in 64 bits and capped, so a large shift cannot overflow the 32-bit time.
  m_nNextTime = int32_t(std::min<int64_t>(int64_t(event->AbsTime()) + m_nTimeShift, kMaxEventTime));
  m_bNextFlags = FlagsOf(event);
  return 1;
}

int CTrackEventIterator::StepBackward(uint32_t mask) {
  if (mask == 0) mask = kAllChannelClasses;
  if (m_wPrevPos == kPosNone) return 0;
  const CEventIndexList& list = m_pTrack->m_Events;
  uint16_t pos;
  if (m_wPrevPos == 0) {
    if (m_wNextPos != 0) {
      // Standing before the first event: there is nothing earlier.
      m_wPrevPos = kPosNone;
      m_nPrevTime = 0;
      m_bPrevFlags = 0;
      return 0;
    }
    // Both positions are 0, so the iterator has not been moved yet, and stepping back starts from
    // the tail of the list.
    pos = list.GetTailPosition();
  } else {
    m_wNextPos = m_wPrevPos;
    m_nNextTime = m_nPrevTime;
    m_bNextFlags = m_bPrevFlags;
    pos = list.PrevPosition(m_wPrevPos);
  }
  while (pos && !PassesMask(*m_pTrack->EventAt(pos), mask)) pos = list.PrevPosition(pos);
  if (!pos) {
    m_wPrevPos = kPosNone;
    m_nPrevTime = 0;
    m_bPrevFlags = 0;
    return 0;
  }
  const CMidiEvent* event = m_pTrack->EventAt(pos);
  m_wPrevPos = pos;
  m_nPrevTime = event->AbsTime();
  m_bPrevFlags = FlagsOf(event);
  return 1;
}

// Overshoots, then backs up, so that the next event is the first one at or after the time. With
// events at 0, 480, 480 and 960, a seek to 480 steps forward until 960 is next, then back over
// both events at 480, leaving 0 as previous and the first 480 as next. The return value is that of
// the last step tried.
int CTrackEventIterator::SeekTo(int32_t time, uint32_t mask) {
  if (m_nPrevTime < time && m_nNextTime > time) {
    if (m_wPrevPos && m_wNextPos) return 1;
    if (m_wPrevPos || m_wNextPos) return 0;
  }
  if (time == 0) {
    m_wPrevPos = m_wNextPos = 0;
    m_nPrevTime = m_nNextTime = 0;
    return StepForward(mask);
  }
  int result = 0;
  while (m_nNextTime <= time && (result = StepForward(mask))) {
  }
  while (m_nPrevTime >= time && IsReal(m_wPrevPos) && (result = StepBackward(mask))) {
  }
  return result;
}

// --- the cursor ---

CMidiEventCursor::CMidiEventCursor(CMidiSong* song, int firstTrack, int lastTrack, uint32_t channelMask,
                                   int32_t position, int32_t start, int32_t end, uint16_t trackMask,
                                   uint16_t trackValue, bool followMeasures)
    : m_pSong(song),
      m_nFirstTrack(firstTrack),
      m_nLastTrack(lastTrack),
      m_dwChannelMask(channelMask ? channelMask : kAllChannelClasses),
      m_nStart(start),
      m_nEnd(end),
      m_wTrackMask(trackMask),
      m_wTrackValue(trackValue),
      m_bFollowMeasures(followMeasures) {
  if (!song) return;
  bool withTrack0 = firstTrack > 0 && (channelMask & kWithTrack0);
  CMidDoc* doc = song->m_pDoc;
  if (doc && doc->m_MeasureMap.GetCount() > 0) m_pMeasureMap = &doc->m_MeasureMap;
  if (CMeasureMap* map = m_pMeasureMap) {
    map->Lock();
    // Level 0 of the repeat stack is the outermost one and returns to the measure that holds the
    // start of the window.
    if (start != 0) m_aRepeat[0].nMeasure = std::max(map->FindMeasure(start), 0);
    map->ResetPasses();
    m_nPrevMeasure = m_nCurMeasure;
    m_nCurMeasure = std::max(map->FindMeasure(position), 0);
    // Entry counts live in the shared measure map, not in the cursor, so counts left by an earlier
    // cursor must be cleared before jumps that wait for a given entry are judged.
    for (int i = 0; i < map->GetCount(); ++i) map->GetAt(i)->m_nEntryCount = 0;
    CMeasureRecord* current = map->GetAt(m_nCurMeasure);
    ++current->m_nSeekCount;
    if (current->m_bMarks & kMarkRepeatFirst) PushRepeat(m_nCurMeasure);
    map->Unlock();
  }
  m_nLastTrack = std::min(lastTrack, int(song->m_Tracks.size()) - 1);
  // An empty track range leaves the cursor without iterators, unless track 0 was asked for in
  // addition. Track 0 is added separately only when firstTrack is above 0, so it never appears
  // twice.
  if (m_nFirstTrack > m_nLastTrack && !withTrack0) return;
  // A zero track mask accepts all tracks. Otherwise the masked flags must equal the value: with
  // mask 3 and value 1, flags 5 pass and flags 7 do not. Track 0 has to pass this test too.
  auto add = [&](int index) {
    CMidiTrack* track = song->GetTrack(index);
    if (!track || (m_wTrackMask && (track->m_wFlags & m_wTrackMask) != m_wTrackValue)) return;
    m_aIterators.push_back(std::make_unique<CTrackEventIterator>(track, position));
  };
  if (withTrack0) add(0);
  for (int index = std::max(m_nFirstTrack, 0); index <= m_nLastTrack; ++index) add(index);
  // At position 0 the iterators have not been stepped yet, so there is nothing to choose until the
  // first MoveNext. At other positions the seek has already put them on events.
  if (position != 0) {
    int32_t next, prev;
    Choose(true, &next, &prev);
  }
}

CMidiEventCursor::~CMidiEventCursor() = default;

CTrackEventIterator* CMidiEventCursor::Iterator(uint16_t index) const {
  return index < m_aIterators.size() ? m_aIterators[index].get() : nullptr;
}

// Merges the tracks by picking the latest previous and the earliest next event inside the window
// from m_nStart to m_nEnd, both ends included. The comparisons are strict, so of several events at
// one time the track with the lowest index wins. The edge flags follow the final choice, and
// GetCurrent and GetPrevious use them to filter events on the edges.
void CMidiEventCursor::Choose(bool edgeFlags, int32_t* nextTime, int32_t* prevTime) {
  m_nPrevTrack = m_nCurTrack = kPosNone;
  if (edgeFlags) m_bPrevAtStart = m_bCurAtEnd = 0;
  int32_t bestPrev = 0;
  int32_t bestNext = kNoTime;
  for (size_t i = 0; i < m_aIterators.size(); ++i) {
    const CTrackEventIterator& it = *m_aIterators[i];
    if (IsReal(it.m_wPrevPos) && it.m_nPrevTime > bestPrev && it.m_nPrevTime >= m_nStart && it.m_nPrevTime <= m_nEnd) {
      bestPrev = it.m_nPrevTime;
      m_nPrevTrack = uint16_t(i);
      if (edgeFlags) m_bPrevAtStart = bestPrev == m_nStart;
    }
    if (IsReal(it.m_wNextPos) && it.m_nNextTime < bestNext && it.m_nNextTime >= m_nStart && it.m_nNextTime <= m_nEnd) {
      bestNext = it.m_nNextTime;
      m_nCurTrack = uint16_t(i);
      if (edgeFlags) m_bCurAtEnd = bestNext == m_nEnd;
    }
  }
  *nextTime = bestNext;
  *prevTime = bestPrev;
}

// Steps only the track whose event was current, since the others still hold their next event. With
// no current track, all of them step, which is how a cursor built at position 0 gets going. The
// measure walk must come after Choose because it needs the new times.
int CMidiEventCursor::MoveNext() {
  if (!m_bFollowMeasures) m_bFinished = false;
  if (m_bFinished) return 0;
  if (CTrackEventIterator* current = Iterator(m_nCurTrack))
    current->StepForward(m_dwChannelMask);
  else
    for (auto& it : m_aIterators) it->StepForward(m_dwChannelMask);
  int32_t tNext, tPrev;
  Choose(true, &tNext, &tPrev);
  if (m_bFollowMeasures && m_pMeasureMap) {
    // WalkMeasures may call Seek, which locks the map again inside this lock.
    m_pMeasureMap->Lock();
    int32_t measure = WalkMeasures(tNext, tPrev);
    m_pMeasureMap->Unlock();
    if (m_bFinished) return 0;
    m_nCurMeasure = measure;
  }
  return m_nCurTrack != kPosNone && tNext <= m_nEnd;
}

// Walks from the current measure to the one holding tNext and returns the measure the cursor is
// now in. Each barline has two cases. If the next event lies exactly on it, the walk only looks
// ahead; if it lies beyond, passes are counted and jumps taken. With a measure from 0 to 1920, an
// event at 1920 holds a repeat back and one at 2400 lets it happen.
int32_t CMidiEventCursor::WalkMeasures(int32_t tNext, int32_t tPrev) {
  CMeasureMap& map = *m_pMeasureMap;
  const int32_t n = map.GetCount();
  int32_t k = m_nCurMeasure;
  if (k < 0 || k >= n || (map.GetAt(k)->m_bMarks & m_wStopMarks)) {
    m_bFinished = true;
    return k;
  }
  // Counts the measure once per visit. The enter lambda sets m_nPrevMeasure too, so measures
  // counted there are not counted again on the next call.
  if (k != m_nPrevMeasure) ++map.GetAt(k)->m_nEntryCount;
  m_nPrevMeasure = k;
  const int32_t from = k;
  int32_t result = k;
  // Events held back at a boundary by the last call still count: they come again after the
  // repeat or jump, which is taken now that they have passed.
  bool eventsLeft = (m_nCurTrack != kPosNone && tNext <= m_nEnd) || m_bBoundaryPending;
  m_bBoundaryPending = false;
  // The measures after `from` up to `last` that this step walked through are entered once the
  // step moves the cursor on (a step held back at a boundary walks them again later): a jump
  // that waits for a later entry, such as a To Coda, counts them.
  auto enter = [&](int32_t last) {
    for (int32_t i = from + 1; i <= last && i < n; ++i) ++map.GetAt(i)->m_nEntryCount;
    m_nPrevMeasure = last;
    return last;
  };
  for (;;) {
    const CMeasureRecord& measure = *map.GetAt(k);
    // Computed in 64 bits so that start plus length cannot overflow.
    int64_t endK = int64_t(measure.m_nStart) + measure.m_nLength;
    if (endK > tNext) {
      return measure.m_nStart < tPrev && k != from ? from : enter(k);
    }
    int32_t j;
    if (!eventsLeft) {
      RepeatLevel& top = Top();
      // With no events left, the outermost level is not repeated if it returns to the very start
      // of the window. Other levels still get their remaining passes.
      if (m_nDepth == 0 && map.GetMeasureStart(top.nMeasure) == m_nStart) {
        j = -1;
      } else if (top.nPass < (top.nPasses & kPassesMask)) {
        ++top.nPass;
        j = top.nMeasure;
      } else {
        j = -1;
      }
      if (j < 0) {
        // Plain advance: past the last event the stream goes on only for a pending jump.
        j = k + 1;
        if (j >= n || !map.GetAt(j)->JumpApplies(measure.m_nSeekCount)) {
          m_bFinished = true;
          return result;
        }
      }
    } else if ((measure.m_bMarks & kMarkRepeatLast) || (Top().nPass >= 2 && (measure.m_bMarks & kMarkEndingLast))) {
      // A level starts at pass 1. With two passes, the first arrival finds 1 < 2, goes back and
      // makes it pass 2; the second finds 2 < 2 false, pops the level and goes on. Both changes
      // wait until the barline is crossed, because a step held back there comes through here
      // again.
      RepeatLevel& top = Top();
      if (top.nPass < (top.nPasses & kPassesMask)) {
        j = top.nMeasure;
        if (endK < tNext) ++top.nPass;
      } else {
        if (endK < tNext) PopRepeat();
        j = k + 1;
      }
    } else {
      j = k + 1;
    }
    if (j < 0 || j >= n) return result;
    // A jump is stored on the measure about to be entered, so the destination is checked only
    // after the repeat logic has picked it.
    j = ResolveJumps(j, k, tNext);
    // Coming back to the measure the top level already returns to must not push it again, or its
    // pass count would restart at 1 and the repeat would not end.
    if (endK < tNext && j >= 0 && j < n && (map.GetAt(j)->m_bMarks & kMarkRepeatFirst) && j != Top().nMeasure)
      PushRepeat(j);
    if (j == k + 1) {
      // The stream ends where the last jump said (al fine, al segno, al coda): nothing of that
      // measure is played but the note-offs that end exactly at its start.
      // (A skipped last ending may lead past the last measure: j == n.)
      if (j < n && (map.GetAt(j)->m_bMarks & m_wStopMarks)) {
        if (endK == tNext) {
          m_bCurAtEnd |= 1;
        } else {
          m_bFinished = true;
        }
        return enter(k);
      }
      // An event right on the barline leaves the cursor in measure k. The next call starts from k
      // again and crosses once the next time lies beyond.
      if (endK == tNext) return enter(k);
      k = k + 1;
      if (k >= n) return result;
      continue;
    }
    // A repeat or a jump leads elsewhere.
    if (endK < tNext) {
      // The measures walked through must be counted before Seek, which overwrites m_nPrevMeasure.
      enter(k);
      if (j >= 0 && j < n) {
        // Negative for a jump backwards: going from a barline at 7680 to a measure starting at 0
        // gives -7680.
        m_nJumpShift = int32_t(map.GetMeasureStart(j) - endK);
        m_nJumpStart = map.GetMeasureStart(j);
        Seek(map.GetMeasureStart(j));
      } else {
        Seek(m_nStart);
      }
      // A value outside the map reaches m_nCurMeasure through MoveNext, and the check at the top
      // of the next walk then ends the stream.
      return j;
    }
    // The next event sits on the boundary: only note-offs pass until the jump is taken.
    m_bCurAtEnd |= 1;
    m_bBoundaryPending = true;
    return result;
  }
}

// Follows jumps and skipped endings from measure j until it finds one to play, and returns a value
// outside the map if none remains. State changes only when tNext lies beyond the end of k, so a
// look-ahead at the barline can be repeated with the same result.
int32_t CMidiEventCursor::ResolveJumps(int32_t j, int32_t k, int32_t tNext) {
  CMeasureMap& map = *m_pMeasureMap;
  const int32_t n = map.GetCount();
  int64_t endK = int64_t(map.GetMeasureStart(k)) + map.GetMeasureLength(k);
  // Every step either takes a jump (marked taken) or skips an ending forward; the bound only
  // guards against jumps that point at each other without being taken.
  for (int32_t step = 0; step <= n && j >= 0 && j < n; ++step) {
    CMeasureRecord& measure = *map.GetAt(j);
    // Jumps wait while a nested repeat still has passes to play. Level 0 is not asked.
    bool passesLeft = false;
    for (int level = 1; level <= m_nDepth; ++level)
      if (m_aRepeat[level].nPass < (m_aRepeat[level].nPasses & kPassesMask)) passesLeft = true;
    if (measure.m_wJump < kJumpTaken && !passesLeft) {
      // With m_wJumpOnPass at 2, the measure is played normally while 0 or 1 entries are counted,
      // and the jump applies once there are 2.
      if (measure.m_wJumpOnPass != 0 && measure.m_nEntryCount < measure.m_wJumpOnPass) return j;
      int32_t target;
      switch (measure.m_wJump) {
        case kJumpDaCapo:
          target = std::max(map.FindMeasure(m_nStart), 0);
          break;
        case kJumpSegno:
          target = map.FindMark(kMarkSegno);
          break;
        case kJumpToFine:
          target = map.FindMark(kMarkFine);
          break;
        case kJumpCoda:
          target = map.FindMark(kMarkCoda);
          break;
        default:
          target = measure.m_wJump;
          break;
      }
      if (target == j) return j;
      if (endK < tNext) {
        m_wStopMarks = measure.m_wStopMarks;
        Top().nMeasure = m_nStart ? std::max(map.FindMeasure(m_nStart), 0) : 0;
        // The added flag lifts the value to kJumpTaken or above, so the test on m_wJump passes
        // over this jump from now on.
        measure.m_wJump |= kJumpTaken;
      }
      j = target;
      continue;
    }
    RepeatLevel& top = Top();
    // Bit 0 of m_dwEndingPasses stands for pass 1. An ending with mask 1 is played on pass 1 and
    // skipped on pass 2, where bit 1 is tested. Passes above 32 have no bit and are skipped, which
    // also keeps the shift in range.
    bool skipEnding = (measure.m_bMarks & kMarkEndingFirst) && top.nPass != 0 &&
                      (top.nPass > 32 || !(measure.m_dwEndingPasses & (1u << (top.nPass - 1))));
    if (!skipEnding) return j;
    // Finds the measure after the skipped ending. If the ending covers measures 4 and 5 and 5
    // carries the closing mark, the result is 6; a new repeat or ending that opens earlier stops
    // the scan at its own measure. The loop then checks that measure as well, since it may open
    // another ending.
    int32_t next = n;
    for (int32_t i = j; i < n; ++i) {
      uint8_t marks = map.GetAt(i)->m_bMarks;
      if (marks & (kMarkRepeatLast | kMarkEndingLast)) {
        next = i + 1;
        break;
      }
      if (i > j && (marks & (kMarkRepeatFirst | kMarkEndingFirst))) {
        next = i;
        break;
      }
    }
    j = next;
  }
  return j;
}

// Opens a new level only if the top one still has passes left. A finished level is overwritten in
// place, so repeats that follow one another do not deepen the stack. Returns 0 when the stack is
// full.
int CMidiEventCursor::PushRepeat(int32_t measure) {
  if (m_nDepth >= kMaxDepth) return 0;
  uint8_t nested = 0;
  if (Top().nPass < (Top().nPasses & kPassesMask)) {
    ++m_nDepth;
    nested = kNestedLevel;
  }
  const CMeasureRecord* record = m_pMeasureMap ? m_pMeasureMap->GetAt(measure) : nullptr;
  uint8_t passes = m_pMeasureMap ? (record ? record->m_nPasses : 0) : 1;
  Top() = RepeatLevel{1, uint8_t((passes & kPassesMask) | nested), measure};
  return 1;
}

// Only a level marked as nested is removed. Any other stays on top with its passes used up, ready
// for PushRepeat to overwrite.
int CMidiEventCursor::PopRepeat() {
  if (Top().nPasses & kNestedLevel) {
    if (m_nDepth == 0) return 0;
    --m_nDepth;
  }
  return 1;
}

// Moves all iterators, then chooses again. The repeat stack and the stop marks are left alone,
// which WalkMeasures relies on when it jumps in the middle of a repeat.
int CMidiEventCursor::Seek(int32_t time) {
  int result = 0;
  for (auto& it : m_aIterators) result |= it->SeekTo(time, m_dwChannelMask);
  int32_t next, prev;
  Choose(true, &next, &prev);
  if (CMeasureMap* map = m_pMeasureMap) {
    map->Lock();
    m_nPrevMeasure = m_nCurMeasure;
    m_nCurMeasure = map->FindMeasure(time);
    if (CMeasureRecord* record = map->GetAt(m_nCurMeasure)) ++record->m_nSeekCount;
    map->Unlock();
  }
  return result;
}

// Null does not mean the end of the stream. On the end edge, or at a barline where a jump is
// waiting, only note-offs are handed out, and the caller has to go on with MoveNext.
CMidiEvent* CMidiEventCursor::GetCurrent() const {
  const CTrackEventIterator* it = Iterator(m_nCurTrack);
  if (!it || !IsReal(it->m_wNextPos)) return nullptr;
  if (m_bCurAtEnd && !(it->m_bNextFlags & kNextIsNoteOff)) return nullptr;
  return it->m_pTrack->EventAt(it->m_wNextPos);
}

// The mirror of GetCurrent: on the start edge only note-ons are handed out.
CMidiEvent* CMidiEventCursor::GetPrevious() const {
  const CTrackEventIterator* it = Iterator(m_nPrevTrack);
  if (!it || !IsReal(it->m_wPrevPos)) return nullptr;
  if (m_bPrevAtStart && !(it->m_bPrevFlags & kPrevIsNoteOn)) return nullptr;
  return it->m_pTrack->EventAt(it->m_wPrevPos);
}

int32_t CMidiEventCursor::GetTimeOffset() const {
  const CTrackEventIterator* it = Iterator(m_nCurTrack);
  return it ? it->m_nTimeShift : 0;
}

uint8_t CMidiEventCursor::GetPassNumber(int32_t time) const {
  if (!m_pMeasureMap || m_nDepth == 0) return Top().nPass;
  const CMeasureMap& map = *m_pMeasureMap;
  int32_t m = map.FindMeasure(time);
  int32_t k = m_nCurMeasure;
  const CMeasureRecord* current = map.GetAt(k);
  // In a measure that closes a repeat, a time that falls in neither this measure nor the previous
  // one is given the pass of the enclosing level.
  if (current && m != m_nPrevMeasure && m != k && m_nDepth > 0 &&
      (current->m_bMarks & (kMarkRepeatLast | kMarkEndingLast)))
    return m_aRepeat[m_nDepth - 1].nPass;
  return Top().nPass;
}

// Steps back by time alone: measures are not walked, and passes counted or jumps taken stay as
// they are. Clearing m_bFinished lets MoveNext go on again after the end.
int CMidiEventCursor::MovePrevious() {
  if (CTrackEventIterator* previous = Iterator(m_nPrevTrack))
    previous->StepBackward(m_dwChannelMask);
  else
    for (auto& it : m_aIterators) it->StepBackward(m_dwChannelMask);
  m_bFinished = false;
  int32_t tNext, tPrev;
  Choose(false, &tNext, &tPrev);
  return m_nPrevTrack != kPosNone && tPrev >= m_nStart;
}

std::vector<CMidiEvent*> CollectEvents(CMidiSong& song, int first, int last, uint32_t mask, int32_t from, int32_t to,
                                       uint16_t trackMask, uint16_t trackValue) {
  std::vector<CMidiEvent*> events;
  if (from > to) return events;
  CMidiEventCursor cursor(&song, first, last, mask, from, from, to, trackMask, trackValue);
  // The event is read before the first move because a cursor built at a nonzero time already
  // stands on one; at time 0 GetCurrent gives null until MoveNext has run. With an end of 1920, a
  // note-off at 1920 is collected and a note-on there is left out.
  do {
    if (CMidiEvent* event = cursor.GetCurrent()) events.push_back(event);
  } while (cursor.MoveNext());
  return events;
}

}  // namespace vuvoze
