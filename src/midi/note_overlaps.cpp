// Note overlap resolution: two notes of one key on one channel of a track do not sound at
// once unless the document allows overlapping notes. The note that was inserted, moved or
// lengthened wins; every older note of its key and channel that it overlaps is cut, split or
// removed. Zero-length notes and note-ons without a note-off go at the same time.
//
// Every change is recorded for undo (the callers open the group), and every change is told to
// the views with a hint, so the views repaint what moved.

#include <initializer_list>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"

namespace vuvoze {
namespace {

// A scan that has looked at this many events without ending is walking in a circle (it never
// should: every resolution removes the overlap it found).
constexpr int kMaxScanSteps = 4 * CEventIndexList::kMaxCapacity;

void SendHint(CMidiTrack& track, long code, std::initializer_list<CMidiEvent*> events) {
  CMidDoc* doc = track.GetDoc();
  if (!doc) return;
  CMidUpdateHint hint;
  hint.m_nTrack = uint8_t(track.m_nIndex);
  hint.m_Events.assign(events.begin(), events.end());
  doc->UpdateViews(nullptr, code, &hint);
}

bool SameKeyAndChannel(const CMidiEvent& a, const CMidiEvent& b) {
  return a.GetKey() == b.GetKey() && a.GetChannel() == b.GetChannel();
}

// Takes a half out of its track: its tools go, its deletion is recorded (the history takes
// it over) and its node is freed. Without undo the half is released.
void UnlinkHalf(CMidiTrack& track, CMidiNote* half) {
  if (!half || track.EventAt(half->m_wPos) != half) return;
  half->DetachEditTools();
  bool taken = half->RecordDeletion() != nullptr;
  if (half->IsSelected() && track.m_pSong) track.m_pSong->RemoveFromSelection(half);
  half->m_wSelPos = 0;
  half->DetachFromTrack(&track);
  track.m_Events.RemoveAt(half->m_wPos);
  if (!taken) {
    if (CMidiNote* partner = half->m_pPartner; partner && partner->m_pPartner == half) partner->m_pPartner = nullptr;
    half->FreeSelf();
  }
}

// A copy of a half for a new place: the same note at another time, with no tools, not
// selected and without a partner yet; it keeps the parent it counts its time from.
CMidiNote HalfCopy(const CMidiNote& half, int32_t time) {
  CMidiNote copy(half);
  copy.m_pFirstTool = nullptr;
  copy.m_wSelPos = 0;
  copy.m_pPartner = nullptr;
  copy.m_nTime = time - copy.GetBaseTime();
  return copy;
}

// Places a copy just before (or after) a node; the stored copy, nullptr when the list is full.
CMidiNote* PlaceCopy(CMidiTrack& track, CMidiNote& copy, uint16_t target, bool after) {
  uint16_t pos = copy.CMidiEvent::InsertCopy(track, after, target);
  return pos ? static_cast<CMidiNote*>(track.EventAt(pos)) : nullptr;
}

}  // namespace

int CMidiTrack::ResolveNoteOverlap(CMidiEvent* existing, CMidiEvent* added) {
  CMidiNote* aOn = AsNoteEvent(existing);
  CMidiNote* bOn = AsNoteEvent(added);
  if (!aOn || !bOn) return 0;
  CMidiNote* aOff = aOn->PartnerNote();
  CMidiNote* bOff = bOn->PartnerNote();
  if (!aOff || !bOff) return 0;
  const int32_t a0 = aOn->AbsTime(), a1 = aOff->AbsTime();
  const int32_t b0 = bOn->AbsTime(), b1 = bOff->AbsTime();
  if (a1 <= a0) return 0;
  CEventIndexList& list = m_Events;
  if (a0 < b0) {
    if (b0 >= a1) return 0;
    aOff->DetachEditTools();
    if (b1 < a1) {
      // B lies inside A: A sounds before and after it.
      aOn->RecordChange();
      aOff->RecordChange();
      CMidiNote offCopy = HalfCopy(*aOff, b0);
      CMidiNote* newOff = PlaceCopy(*this, offCopy, bOn->m_wPos, false);
      CMidiNote onCopy = HalfCopy(*aOn, b1);
      CMidiNote* newOn = newOff ? PlaceCopy(*this, onCopy, bOff->m_wPos, true) : nullptr;
      if (!newOff || !newOn) {
        // No room for the second part: A ends where B begins.
        if (newOff) {
          newOff->DetachFromTrack(this);
          list.RemoveAt(newOff->m_wPos);
          newOff->FreeSelf();
        }
        aOff->SetTime(b0);
        list.MoveBefore(bOn->m_wPos, aOff->m_wPos);
        SendHint(*this, kHintEventsMoved, {aOff});
      } else {
        newOff->RecordInsertion();
        newOn->RecordInsertion();
        newOff->m_pPartner = aOn;
        aOn->m_pPartner = newOff;
        newOn->m_pPartner = aOff;
        aOff->m_pPartner = newOn;
        SendHint(*this, kHintEventsInserted, {newOff, newOn});
      }
    } else {
      // B starts inside A and lasts at least as long: A ends where B begins.
      aOff->RecordChange();
      aOff->SetTime(b0);
      list.MoveBefore(bOn->m_wPos, aOff->m_wPos);
      SendHint(*this, kHintEventsMoved, {aOff});
    }
  } else {
    if (a0 >= b1) return 0;
    if (b1 < a1) {
      // B covers A's start: A begins where B ends.
      aOff->DetachEditTools();
      aOn->RecordChange();
      aOn->SetTime(b1);
      list.MoveAfter(bOff->m_wPos, aOn->m_wPos);
      SendHint(*this, kHintEventsMoved, {aOn});
    } else {
      // B covers A entirely.
      SendHint(*this, kHintEventsRemoved, {aOn, aOff});
      UnlinkHalf(*this, aOff);
      UnlinkHalf(*this, aOn);
    }
  }
  if (CMidDoc* doc = GetDoc()) doc->SetModifiedFlag(true);
  return 1;
}

long CMidiTrack::ResolveNoteOverlaps(uint16_t position, IDocumentObserver* /*view*/) {
  CMidDoc* doc = GetDoc();
  if (doc && doc->m_bAllowOverlap) return 0;
  CMidiNote* on = AsNoteEvent(EventAt(position));
  if (!on || !on->IsNoteOn()) return 0;
  CMidiNote* off = on->PartnerNote();
  if (!off) {
    UnlinkHalf(*this, on);
    return kHintEventsRemoved;
  }
  const int32_t start = on->AbsTime();
  const int32_t end = off->AbsTime();
  if (end == start) {
    SendHint(*this, kHintEventsRemoved, {on, off});
    UnlinkHalf(*this, off);
    UnlinkHalf(*this, on);
    if (doc) doc->SetModifiedFlag(true);
    return kHintEventsRemoved;
  }

  CEventIndexList& list = m_Events;
  // The scan starts at the earliest note-on of the key and channel that begins together with
  // this one, else right after it.
  uint16_t scan = list.NextPosition(on->m_wPos);
  for (uint16_t p = list.PrevPosition(on->m_wPos); p; p = list.PrevPosition(p)) {
    CMidiEvent* e = EventAt(p);
    if (!e->IsNote()) continue;
    if (e->AbsTime() < start) break;
    if (e->IsNoteOn() && SameKeyAndChannel(*e, *on)) scan = p;
  }

  bool changed = false;
  for (int steps = 0; scan && steps < kMaxScanSteps; ++steps) {
    CMidiEvent* e = EventAt(scan);
    if (e == on || e == off || !e->IsNote() || !SameKeyAndChannel(*e, *on)) {
      scan = list.NextPosition(scan);
      continue;
    }
    CMidiNote* aOn = e->IsNoteOn() ? AsNoteEvent(e) : AsNoteEvent(e->GetNoteOn());
    CMidiNote* aOff = aOn ? aOn->PartnerNote() : nullptr;
    const bool last = e->AbsTime() >= end;
    if (!aOn || !aOff) {
      if (last) break;
      scan = list.NextPosition(scan);
      continue;
    }
    // The event before the examined one that stays: the walk looks again from there.
    uint16_t before = list.PrevPosition(scan);
    while (before && (EventAt(before) == aOn || EventAt(before) == aOff)) before = list.PrevPosition(before);
    if (ResolveNoteOverlap(aOn, on)) {
      changed = true;
      if (last) break;
      scan = before ? list.NextPosition(before) : list.GetHeadPosition();
      continue;
    }
    if (last) break;
    scan = list.NextPosition(scan);
  }
  return changed ? kHintEventChanged : 0;
}

int CMidiTrack::ResolveAllNoteOverlaps(IDocumentObserver* view) {
  for (uint16_t pos = m_Events.GetHeadPosition(); pos;) {
    // A note removed by its own resolution takes only itself and its partner along: the walk
    // goes on after the event before it. Otherwise the event stays and the walk goes on after
    // it (older notes it cut may have moved).
    uint16_t before = m_Events.PrevPosition(pos);
    const CMidiEvent* partner = EventAt(pos)->GetPartner();
    while (before && EventAt(before) == partner) before = m_Events.PrevPosition(before);
    if (ResolveNoteOverlaps(pos, view) == kHintEventsRemoved)
      pos = before ? m_Events.NextPosition(before) : m_Events.GetHeadPosition();
    else
      pos = m_Events.NextPosition(pos);
  }
  return 1;
}

int CMidiSong::ResolveAllNoteOverlaps() {
  m_pDoc->BeginUndoGroup();
  for (const auto& track : m_Tracks)
    if (track) track->ResolveAllNoteOverlaps(nullptr);
  m_pDoc->EndUndoGroup();
  return 1;
}

}  // namespace vuvoze
