/*
 * Maintains the measure anchors of a staff track as a doubly linked chain that runs in the order
 * of the track's event list. Insertion finds an anchor's neighbours by scanning the list; moving,
 * level changes, key searches and range deletion then follow the chain links, so an anchor must be
 * unlinked before it is freed. Score keys are not stored but counted from the chain on each
 * request, which means that inserting or removing an anchor can change the keys of those after it
 * in the same system. Deletion gathers anchors and children first and removes them afterwards,
 * with a set of released events guarding against a second visit. Mirror anchors add a bit set of
 * repeat passes.
 */
#include "midi/score_note.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "midi/score_order.h"

namespace vuvoze {
namespace {

constexpr int kPassBits = 32;
// How far the children of an anchor can lie: its own measure, and the next one for a note
// lengthened over the barline (it is cut at the measure event after that).
constexpr int kChildWindowAnchors = 3;

// The position of the highest set bit, counted from 1: 0b0101 gives 3, and 0 gives 0. For a pass
// set this is the highest pass.
int BitLength(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

int CountBits(uint32_t v) {
  int n = 0;
  // v & (v - 1) clears the lowest set bit, so the loop runs once for each set bit: twice for
  // 0b0101.
  for (; v; v &= v - 1) ++n;
  return n;
}

// The next anchor in list order after a position (the chain's order), null at the end.
CMidiScoreNote* NextAnchorInList(CMidiTrack& track, uint16_t pos) {
  for (uint16_t p = track.m_Events.NextPosition(pos); p; p = track.m_Events.NextPosition(p))
    if (CMidiScoreNote* a = AsScoreNoteEvent(track.EventAt(p))) return a;
  return nullptr;
}

CMidiScoreNote* PrevAnchorInList(CMidiTrack& track, uint16_t pos) {
  for (uint16_t p = track.m_Events.PrevPosition(pos); p; p = track.m_Events.PrevPosition(p))
    if (CMidiScoreNote* a = AsScoreNoteEvent(track.EventAt(p))) return a;
  return nullptr;
}

// The events whose parent is `anchor`, in list order.
std::vector<CMidiEvent*> ChildrenOf(CMidiTrack& track, const CMidiScoreNote& anchor) {
  // The result is a separate list, so callers may reparent or remove events while going through
  // it. The walk starts behind the anchor and relies on the anchor's own list position being
  // valid.
  std::vector<CMidiEvent*> children;
  int anchorsPassed = 0;
  for (uint16_t p = track.m_Events.NextPosition(anchor.m_wPos); p; p = track.m_Events.NextPosition(p)) {
    CMidiEvent* e = track.EventAt(p);
    if (!e) continue;
    if (e->IsScoreNote() && ++anchorsPassed >= kChildWindowAnchors) break;
    if (e->m_pParent == &anchor) children.push_back(e);
  }
  return children;
}

// Removes one event (a note with its partner) from its track without undo or hints; what it
// released is added to `gone`, so that a walk over collected events skips freed ones.
void RemoveQuietly(CMidiTrack& track, CMidiEvent* event, std::unordered_set<const CMidiEvent*>& gone) {
  // The partner is read before anything is detached, because both halves of a note leave together.
  // The set keeps bare addresses that are compared but not followed, so entries may outlive their
  // events.
  CMidiEvent* partner = event->IsNote() ? event->GetPartner() : nullptr;
  gone.insert(event);
  if (partner) gone.insert(partner);
  for (CMidiEvent* e : {event, partner}) {
    // An event that the track does not hold at its recorded position is not taken out of the list,
    // which keeps a stale position from removing some other event.
    if (!e || track.EventAt(e->m_wPos) != e) continue;
    e->DetachEditTools();
    e->DetachFromTrack(&track);
    track.m_Events.RemoveAt(e->m_wPos);
    e->m_wPos = 0;
  }
  if (partner) {
    // The partner links are cleared around the two releases so that neither half still points to
    // one that is gone.
    partner->SetPartner(nullptr);
    partner->FreeSelf();
  }
  event->SetPartner(nullptr);
  event->FreeSelf();
}

}  // namespace

// ---- CMidiScoreNote ------------------------------------------------------------------------

int CMidiScoreNote::WriteToFile(CMidiFile&, uint8_t&, int32_t&, int32_t, int) { return 1; }

int CMidiScoreNote::DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) {
  // Unlinking comes first because it finds the children through the anchor's place in the track,
  // which the base deletion takes away.
  Unlink(true);
  return CMidiEvent::DeleteFromTrack(track, notify, view);
}

void CMidiScoreNote::ResetLinks() {
  CMidiEvent::ResetLinks();
  m_pNext = m_pPrev = nullptr;
}

int CMidiScoreNote::GetScoreAddress(uint8_t* part, uint8_t* page, uint8_t* system, uint8_t* staff) const {
  if (part) *part = m_aAddress[0];
  if (page) *page = m_aAddress[1];
  if (system) *system = m_aAddress[2];
  if (staff) *staff = m_aAddress[3];
  return int(AddressWord());
}

void CMidiScoreNote::SetScoreAddress(uint8_t part, uint8_t page, uint8_t system, uint8_t staff) {
  const uint8_t v[4] = {part, page, system, staff};
  // 0xFF means "keep the byte", so that value cannot be stored through this method.
  for (int i = 0; i < 4; ++i)
    if (v[i] != 0xFF) m_aAddress[i] = v[i];
}

uint32_t CMidiScoreNote::AddressWord() const {
  // Part sits in the highest byte, so comparing words as unsigned numbers orders them by part,
  // page, system and staff. Part 1, page 2, system 3, staff 4 gives 0x01020304.
  return uint32_t(m_aAddress[0]) << 24 | uint32_t(m_aAddress[1]) << 16 | uint32_t(m_aAddress[2]) << 8 | m_aAddress[3];
}

void CMidiScoreNote::CopyContext(const CMidiScoreNote& source) {
  std::copy(std::begin(source.m_aCarried), std::end(source.m_aCarried), m_aCarried);
  for (int i = 0; i < 4; ++i)
    std::copy(std::begin(source.m_aCarriedGroups[i]), std::end(source.m_aCarriedGroups[i]), m_aCarriedGroups[i]);
}

uint16_t CMidiScoreNote::InsertWithScoreParent(CMidiTrack& track) {
  const uint16_t pos = InsertScoreEvent(track, *this);
  if (!pos) return 0;
  // The chain must link the event that the track stores, so it is looked up by its position; the
  // object the caller inserted stays unchained.
  auto* live = AsScoreNoteEvent(track.EventAt(pos));
  if (!live) return pos;
  CMidiScoreNote* prev = PrevAnchorInList(track, pos);
  // The old successor of the previous anchor becomes the next one, and it is read before that link
  // is overwritten below. The list is scanned forward only when the new anchor is the first.
  CMidiScoreNote* next = prev ? prev->m_pNext : NextAnchorInList(track, pos);
  live->m_pPrev = prev;
  live->m_pNext = next;
  if (prev) prev->m_pNext = live;
  if (next) next->m_pPrev = live;
  return pos;
}

void CMidiScoreNote::Unlink(bool reparent) {
  CMidiTrack* track = GetTrack();
  // Children are moved while m_pPrev is still set, since it is their new parent; for the first
  // anchor of the chain they end up with none. The test skips anchors that are not in a track at
  // their recorded position.
  if (reparent && track && m_wPos && track->EventAt(m_wPos) == this)
    for (CMidiEvent* child : ChildrenOf(*track, *this)) child->SetParent(m_pPrev, false, true);
  if (m_pPrev) m_pPrev->m_pNext = m_pNext;
  if (m_pNext) m_pNext->m_pPrev = m_pPrev;
  m_pNext = m_pPrev = nullptr;
}

int32_t CMidiScoreNote::MoveTo(int32_t time) {
  if (time < 0) time = 0;
  // The shift is taken after the limit to 0, so an anchor at 100 sent to -50 moves by -100. With
  // anchors at 0, 1920 and 3840, moving the second to 1440 gives -480 and puts the third at 3360.
  const int32_t shift = time - AbsTime();
  if (shift == 0) return 0;
  SetTime(time);
  int32_t last = time;
  for (CMidiScoreNote* a = m_pNext; a; a = a->m_pNext) {
    const int32_t t = std::max(0, a->AbsTime() + shift);
    a->SetTime(t);
    last = std::max(last, t);
  }
  if (CMidiTrack* track = GetTrack()) {
    // Times were changed in place, so the list may be out of order now. The repair runs once all
    // times are set and starts at the previous anchor, or at the head when there is none.
    RepairScoreOrder(*track, m_pPrev ? m_pPrev->m_wPos : track->m_Events.GetHeadPosition());
    CMidDoc* doc = track->GetDoc();
    // The song is only lengthened here; moving anchors earlier does not shorten it.
    if (doc && last > doc->GetSongLength()) doc->SetSongLength(last, true, false, nullptr);
  }
  return shift;
}

int CMidiScoreNote::SetLevel(int level) {
  const int change = level - GetAbsLevel();
  if (change == 0) return 0;
  SetAbsLevel(level);
  // The change runs forward to the first anchor of another part, page or system, and anchors
  // before this one keep their level. Going from 10 to 14 turns a following 12 into 16.
  for (CMidiScoreNote* a = m_pNext; a && a->SystemWord() == SystemWord(); a = a->m_pNext)
    a->SetAbsLevel(a->GetAbsLevel() + change);
  return change;
}

int32_t CMidiScoreNote::GetTieGap(int direction) const {
  const CMidiScoreNote* n = direction == 0 ? m_pNext : m_pPrev;
  if (!n) return kNoTime;
  const int32_t d = direction == 0 ? n->AbsTime() - AbsTime() : AbsTime() - n->AbsTime();
  if (d != 0) {
    // Neighbours in the list with nothing between them: no music joins the two measures.
    CMidiTrack* track = GetTrack();
    if (track) {
      const uint16_t between =
          direction == 0 ? track->m_Events.NextPosition(m_wPos) : track->m_Events.PrevPosition(m_wPos);
      if (between == n->m_wPos) return kNoTime;
    }
    return d;
  }
  // With both anchors at the same time, the later one decides. If it opens a measure whose length
  // is set, the gap is 0. If not, the gap is 0 only when the addresses differ, as between the end
  // of one system and the start of the next; equal addresses count as no neighbour.
  const CMidiScoreNote* later = direction == 0 ? n : this;
  if (later->m_nSpan >= 0) return 0;
  return n->AddressWord() == AddressWord() ? kNoTime : 0;
}

// ---- CMidiScoreMirrorNote ------------------------------------------------------------------

int CMidiScoreMirrorNote::GetPassCount() const {
  const int n = CountBits(m_dwPassSet);
  // A repeat is played at least twice, so the first measure of one reports 2 even when its set is
  // empty or holds a single pass.
  return (m_bRepeat & kRepeatFirst) && n <= 2 ? 2 : n;
}

int CMidiScoreMirrorNote::GetLastPass() const {
  // This differs from the count when passes are skipped: the set {1, 3} is 0b101, with a count of
  // 2 and a last pass of 3.
  const int n = BitLength(m_dwPassSet);
  return (m_bRepeat & kRepeatFirst) && n <= 2 ? 2 : n;
}

void CMidiScoreMirrorNote::AddPass(int pass) {
  // Passes count from 1 and bits from 0, so pass n is asked for with IsPass(n - 1). Passes outside
  // 1 to 32 are ignored, as a shift by 32 or more is undefined.
  if (pass >= 1 && pass <= kPassBits) m_dwPassSet |= 1u << (pass - 1);
}

void CMidiScoreMirrorNote::RemovePass(int pass) {
  if (pass >= 1 && pass <= kPassBits) m_dwPassSet &= ~(1u << (pass - 1));
}

int CMidiScoreMirrorNote::SetPassRange(int n) {
  if (n <= 0) n = 1;
  int low = 0;
  while (low < kPassBits && !(m_dwPassSet >> low & 1u)) ++low;
  // An empty set has no lowest bit, so the range starts at pass 1.
  if (low == kPassBits) low = 0;
  m_dwPassSet = 0;
  int bit = low;
  for (int i = 0; i < n && bit < kPassBits; ++i, ++bit) m_dwPassSet |= 1u << bit;
  // The returned bit index equals the number of the last pass set. With {2, 5} and n = 3 the set
  // becomes {2, 3, 4} and the result is 4. A range that would go past pass 32 is cut there.
  return bit;
}

// ---- free functions ------------------------------------------------------------------------

CMidiScoreNote* AsScoreNoteEvent(CMidiEvent* event) {
  // The status byte is tested first, which spares other events the dynamic cast. A mirror passes
  // too, being derived from CMidiScoreNote.
  return event && event->m_bStatus == kStatusScoreNote ? dynamic_cast<CMidiScoreNote*>(event) : nullptr;
}

CMidiScoreMirrorNote* AsScoreMirrorNote(CMidiEvent* event) {
  return event && event->m_bStatus == kStatusScoreNote ? dynamic_cast<CMidiScoreMirrorNote*>(event) : nullptr;
}

CMidiScoreNote* FirstScoreNote(CMidiTrack& track) {
  for (uint16_t p = track.m_Events.GetHeadPosition(); p; p = track.m_Events.NextPosition(p))
    if (CMidiScoreNote* a = AsScoreNoteEvent(track.EventAt(p))) return a;
  return nullptr;
}

uint32_t ScoreKeyOf(const CMidiScoreNote& note) {
  int occurrence = 1;
  // Counting stops at 255 so that the occurrence cannot spill into the system byte. It starts at
  // 1, which leaves a low byte of 0 free to mean "no anchor". The third anchor of part 0, page 1,
  // system 2 has the key 0x00010203.
  for (const CMidiScoreNote* a = note.m_pPrev; a && a->SystemWord() == note.SystemWord() && occurrence < 255;
       a = a->m_pPrev)
    ++occurrence;
  return note.SystemWord() | uint32_t(occurrence);
}

uint32_t GetScoreNoteKey(CMidiTrack& track, uint16_t position) {
  if (position == kPosNone) return 0xFFFFFFFFu;
  const CMidiScoreNote* a = position ? AsScoreNoteEvent(track.EventAt(position)) : nullptr;
  return a ? ScoreKeyOf(*a) : 0;
}

uint16_t FindScoreNoteByKey(CMidiTrack& track, uint32_t key) {
  if (key == 0xFFFFFFFFu) return kPosNone;
  if ((key & 0xFF) == 0) return 0;
  const uint32_t system = key & 0xFFFFFF00u;
  int occurrence = 0;
  uint32_t current = 0;
  for (CMidiScoreNote* a = FirstScoreNote(track); a; a = a->m_pNext) {
    // The occurrence is counted along during one walk instead of calling ScoreKeyOf for each
    // anchor, which would go back over the system every time. The first anchor gets 1 even if its
    // system word is 0, the starting value of current.
    occurrence = a->SystemWord() == current ? occurrence + 1 : 1;
    current = a->SystemWord();
    if (current == system && uint32_t(occurrence) == (key & 0xFF)) return a->m_wPos;
  }
  return 0;
}

uint16_t FindScoreNoteAtKey(CMidiTrack& track, uint32_t key) {
  if (key == 0xFFFFFFFFu) return kPosNone;
  int occurrence = 0;
  uint32_t current = 0;
  for (CMidiScoreNote* a = FirstScoreNote(track); a; a = a->m_pNext) {
    occurrence = a->SystemWord() == current ? occurrence + 1 : 1;
    current = a->SystemWord();
    // The cap at 255 matches ScoreKeyOf. If the chain holds the keys 0x00010101, 0x00010102 and
    // 0x00010201, a search for 0x00010103 finds the last of them.
    if ((current | uint32_t(std::min(occurrence, 255))) >= key) return a->m_wPos;
  }
  return 0;
}

int CountScoreNotesInSystem(CMidiTrack& track, uint32_t key) {
  int n = 0;
  for (CMidiScoreNote* a = FirstScoreNote(track); a; a = a->m_pNext)
    if (a->SystemWord() == (key & 0xFFFFFF00u)) ++n;
  return n;
}

uint16_t FindScoreNoteAtTime(CMidiTrack& track, int32_t time) {
  uint16_t found = 0;
  // The walk stops at the first later anchor, so it needs chain times that do not fall. Among
  // anchors at the same time the last one is found.
  for (CMidiScoreNote* a = FirstScoreNote(track); a && a->AbsTime() <= time; a = a->m_pNext) found = a->m_wPos;
  return found;
}

ScoreKeyRange FindScoreKeyRange(CMidiTrack& track, int part, int page, int system, bool remove) {
  ScoreKeyRange r;
  // Each number is cut to a byte before it is shifted, so a negative one cannot set bits in the
  // fields next to it.
  const uint32_t word = uint32_t(uint8_t(part)) << 24 | uint32_t(uint8_t(page)) << 16 | uint32_t(uint8_t(system)) << 8;
  CMidiScoreNote* before = nullptr;
  CMidiScoreNote* first = nullptr;
  CMidiScoreNote* last = nullptr;
  CMidiScoreNote* after = nullptr;
  // Smaller words pass as "before" until the system or a larger word turns up. Once the system has
  // been seen, the first anchor with another word ends its range, so the search relies on the
  // chain being ordered by address.
  for (CMidiScoreNote* a = FirstScoreNote(track); a; a = a->m_pNext) {
    const uint32_t w = a->SystemWord();
    if (w == word) {
      if (!first) first = a;
      last = a;
      ++r.found;
    } else if (first || w > word) {
      after = a;
      break;
    } else {
      before = a;
    }
  }
  r.before = before ? before->m_wPos : 0;
  r.after = after ? after->m_wPos : 0;
  if (!first && !before && !after) return r;
  const CMidiScoreNote* follows = last ? last->m_pNext : before ? before->m_pNext : after;
  const CMidDoc* doc = track.GetDoc();
  r.endTime = follows ? follows->AbsTime() : doc ? doc->GetSongLength() : 0;
  // A system the track does not hold gets a range of no length: both times are that of the
  // following anchor, or the song length when there is none.
  r.startTime = first ? first->AbsTime() : after ? after->AbsTime() : r.endTime;
  if (!remove || !first) return r;
  // The system's anchors and their events go; the measures after them close the gap.
  std::vector<CMidiScoreNote*> anchors;
  for (CMidiScoreNote* a = first; a; a = a->m_pNext) {
    anchors.push_back(a);
    if (a == last) break;
  }
  std::unordered_set<const CMidiEvent*> gone;
  // All children go before the first anchor does, because ChildrenOf needs the anchors at their
  // places in the list. A note takes its partner with it, so a later entry may already be released
  // and has to be skipped.
  for (CMidiScoreNote* a : anchors)
    for (CMidiEvent* child : ChildrenOf(track, *a))
      if (!gone.count(child)) RemoveQuietly(track, child, gone);
  // The anchor behind the range is fetched now, as unlinking clears the link that leads to it.
  CMidiScoreNote* next = last->m_pNext;
  for (CMidiScoreNote* a : anchors) {
    a->Unlink(false);
    RemoveQuietly(track, a, gone);
  }
  const int32_t gap = r.endTime - r.startTime;
  // The next anchor stood at endTime, so it lands on startTime and takes the later ones along. For
  // a range from 3840 to 7680 the gap is 3840 and it moves from 7680 to 3840.
  if (next && gap > 0) next->MoveTo(next->AbsTime() - gap);
  r.endTime = r.startTime;
  return r;
}

int DeleteScoreRangeEvents(CMidiTrack& track, uint16_t from, uint16_t to, int voice) {
  // Position 0 or kPosNone starts at the track's first anchor; a position holding another event
  // gives null, and nothing is deleted. The anchors themselves stay, so measure times do not
  // change.
  CMidiScoreNote* a = from && from != kPosNone ? AsScoreNoteEvent(track.EventAt(from)) : FirstScoreNote(track);
  CMidiScoreNote* end = to && to != kPosNone ? AsScoreNoteEvent(track.EventAt(to)) : (a ? a->m_pNext : nullptr);
  int removed = 0;
  std::unordered_set<const CMidiEvent*> gone;
  for (; a && a != end; a = a->m_pNext)
    for (CMidiEvent* child : ChildrenOf(track, *a)) {
      if (gone.count(child)) continue;
      if (voice >= 0 && child->GetVoice() != uint8_t(voice)) continue;
      RemoveQuietly(track, child, gone);
      // A note and its partner count as one, since the partner is skipped once it is in the set.
      ++removed;
    }
  return removed;
}

}  // namespace vuvoze
