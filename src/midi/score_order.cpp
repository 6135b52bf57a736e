#include "midi/score_order.h"

#include <cstdint>
#include <cstdlib>

#include "midi/midi_track.h"
#include "midi/score_note.h"

namespace vuvoze {
namespace {

enum Rank : int { kNoteOffRank, kFreeRank, kAnchorRank, kChildRank, kNoteOnRank, kTrackEndRank };

int RankOf(const CMidiEvent& e) {
  if (e.IsEndOfTrack()) return kTrackEndRank;
  if (e.IsNote()) return e.IsNoteOff() ? kNoteOffRank : kNoteOnRank;
  if (e.IsScoreNote()) return kAnchorRank;
  return e.m_pParent ? kChildRank : kFreeRank;
}

// The order of the anchor an event belongs to: its part, page and system, then its record
// offset on the staff.
uint64_t OwnerKey(const CMidiEvent& e) {
  const CMidiEvent* owner = e.IsScoreNote() ? &e : e.m_pParent;
  const auto* anchor = owner && owner->IsScoreNote() ? static_cast<const CMidiScoreNote*>(owner) : nullptr;
  if (!anchor) return 0;
  return uint64_t(anchor->SystemWord()) << 24 | uint64_t(uint32_t(anchor->GetAbsLevel() + 0x8000) & 0xFFFFFF);
}

}  // namespace

int CompareScoreOrder(const CMidiEvent& a, const CMidiEvent& b) {
  // The ranks are asked for only between events of one time: most comparisons of a walk
  // along a track are settled by the times.
  const bool ea = a.IsEndOfTrack(), eb = b.IsEndOfTrack();
  if (ea != eb) return ea ? 1 : -1;
  const int32_t ta = a.AbsTime(), tb = b.AbsTime();
  if (ta != tb) return ta < tb ? -1 : 1;
  const int ra = RankOf(a), rb = RankOf(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  const uint64_t ka = OwnerKey(a), kb = OwnerKey(b);
  return ka == kb ? 0 : ka < kb ? -1 : 1;
}

uint16_t InsertScoreEvent(CMidiTrack& track, const CMidiEvent& event) {
  // The place is after the last event that does not order after this one. In a track kept in
  // score order a walk from any event finds the same place, so the walk starts from whichever
  // known event lies nearest in time: the head, the track's previous insertion (a conversion
  // inserts its events close to one another) or the tail. Starting always from one of them
  // made every insertion far from it a walk over the rest of the track: a staff's channel
  // settings at time 0 walked back from the last note written, the notes of a staff near the
  // start walked from the tail.
  const CEventIndexList& list = track.m_Events;
  CEventIndexList::WalkLock lock(list);
  const int32_t time = event.AbsTime();
  const uint16_t head = list.GetHeadPosition(), tail = list.GetTailPosition();
  const CMidiEvent* first = track.EventAt(head);
  const CMidiEvent* last = track.EventAt(tail);
  const uint16_t hint = track.m_wScoreInsertHint;
  const CMidiEvent* h = hint ? track.EventAt(hint) : nullptr;
  // The distance in time of a walk from each start: forward from before the head, then from
  // the hint (forward when it orders before the event, else backward), backward from the tail.
  auto distance = [time](const CMidiEvent* e) { return e ? std::abs(int64_t(time) - e->AbsTime()) : INT64_MAX; };
  const int64_t fromHead = first ? distance(first) : 0;
  const int64_t fromHint = distance(h);
  const int64_t fromTail = distance(last);
  uint16_t after = tail;
  bool forward = false;
  if (fromHint <= fromHead && fromHint <= fromTail) {
    forward = CompareScoreOrder(*h, event) <= 0;
    after = hint;
  } else if (fromHead < fromTail) {
    forward = true;
    after = 0;
  }
  if (forward) {
    for (uint16_t next = after ? list.NextPosition(after) : head; next; next = list.NextPosition(next)) {
      const CMidiEvent* e = track.EventAt(next);
      if (e && CompareScoreOrder(*e, event) > 0) break;
      after = next;
    }
  } else {
    while (after) {
      const CMidiEvent* e = track.EventAt(after);
      if (e && CompareScoreOrder(*e, event) <= 0) break;
      after = list.PrevPosition(after);
    }
  }
  const uint16_t pos = const_cast<CMidiEvent&>(event).CMidiEvent::InsertCopy(track, true, after);
  if (pos) track.m_wScoreInsertHint = pos;
  return pos;
}

void RepairScoreOrder(CMidiTrack& track, uint16_t from) {
  CEventIndexList& list = track.m_Events;
  CEventIndexList::WalkLock lock(list);
  if (!from) from = list.GetHeadPosition();
  uint16_t pos = from ? list.NextPosition(from) : 0;
  while (pos) {
    const uint16_t next = list.NextPosition(pos);
    const CMidiEvent* e = track.EventAt(pos);
    uint16_t before = list.PrevPosition(pos);
    if (e && before && CompareScoreOrder(*track.EventAt(before), *e) > 0) {
      while (before && CompareScoreOrder(*track.EventAt(before), *e) > 0) before = list.PrevPosition(before);
      list.MoveAfter(before, pos);
    }
    pos = next;
  }
}

}  // namespace vuvoze
