#include "midi/score_order.h"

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
  const int ra = RankOf(a), rb = RankOf(b);
  if ((ra == kTrackEndRank) != (rb == kTrackEndRank)) return ra == kTrackEndRank ? 1 : -1;
  const int32_t ta = a.AbsTime(), tb = b.AbsTime();
  if (ta != tb) return ta < tb ? -1 : 1;
  if (ra != rb) return ra < rb ? -1 : 1;
  const uint64_t ka = OwnerKey(a), kb = OwnerKey(b);
  return ka == kb ? 0 : ka < kb ? -1 : 1;
}

uint16_t InsertScoreEvent(CMidiTrack& track, const CMidiEvent& event) {
  // The place is after the last event that does not order after this one. A conversion
  // inserts its events close to one another, so the search starts at the track's previous
  // insertion and walks from there (a walk from the tail would pass the rest of the staff
  // for every note: quadratic in the staff's length); in a track kept in score order both
  // walks find the same place. Without a usable hint it walks from the tail.
  const CEventIndexList& list = track.m_Events;
  uint16_t after = list.GetTailPosition();
  const uint16_t hint = track.m_wScoreInsertHint;
  if (const CMidiEvent* h = hint ? track.EventAt(hint) : nullptr) {
    if (CompareScoreOrder(*h, event) <= 0) {
      after = hint;
      for (uint16_t next = list.NextPosition(after); next; next = list.NextPosition(next)) {
        const CMidiEvent* e = track.EventAt(next);
        if (e && CompareScoreOrder(*e, event) > 0) break;
        after = next;
      }
    } else {
      after = list.PrevPosition(hint);
    }
  }
  while (after) {
    const CMidiEvent* e = track.EventAt(after);
    if (e && CompareScoreOrder(*e, event) <= 0) break;
    after = list.PrevPosition(after);
  }
  const uint16_t pos = const_cast<CMidiEvent&>(event).CMidiEvent::InsertCopy(track, true, after);
  if (pos) track.m_wScoreInsertHint = pos;
  return pos;
}

void RepairScoreOrder(CMidiTrack& track, uint16_t from) {
  CEventIndexList& list = track.m_Events;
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
