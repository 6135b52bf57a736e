// Note events.
//   construction, positions and short messages of a half
//   drawing rectangle and selection of the pair (and its tie chain)
//   deletion of the pair, file reading and writing
//   pairing of inserted note-offs, the pair-making insertion
//   velocity, lengths, tie-chain searches and untying

#include "midi/midi_note.h"

#include <algorithm>
#include <cstdlib>

#include "midi/mid_doc.h"
#include "midi/midi_file.h"
#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

constexpr int32_t kKeyRowHeight = 128;  // pitch units of one key row
constexpr int32_t kMiddleC = 60;
constexpr uint8_t kAnyChannel = 127;  // tie searches: the note's own channel
constexpr int kMaxTieSteps = 65536;   // longer chains than a track can hold are broken links

bool SameKeyAndChannel(const CMidiEvent& event, uint8_t key, uint8_t channel) {
  return event.GetKey() == key && event.GetChannel() == channel;
}

// Deletes one half through the plain event deletion; when the half is released, its
// partner's link to it is cleared (with undo the record keeps it, and the link with it).
void DeleteHalf(CMidiNote* half, CMidiTrack* track) {
  // The partner is read first, because after a result of 0 the half is released and must not be
  // touched.
  CMidiNote* partner = half->m_pPartner;
  int kept = half->CMidiEvent::DeleteFromTrack(track, true, nullptr);
  if (!kept && partner && partner->m_pPartner == half) partner->m_pPartner = nullptr;
}

// Removes a pair from its track without undo and releases both halves.
void RemovePairWithoutUndo(CMidiTrack& track, CMidiNote* noteOn) {
  // Both pointers are taken before anything is removed, and the halves are freed in a second loop,
  // so the first loop never reads a freed half.
  CMidiNote* halves[2] = {noteOn, noteOn->m_pPartner};
  for (CMidiNote* half : halves) {
    // A half that is not found at its own position is not in this track's list, so no list entry
    // is removed for it.
    if (!half || track.EventAt(half->m_wPos) != half) continue;
    if (half->IsSelected() && track.m_pSong) track.m_pSong->RemoveFromSelection(half);
    half->m_wSelPos = 0;
    half->DetachEditTools();
    half->DetachFromTrack(&track);
    track.m_Events.RemoveAt(half->m_wPos);
  }
  for (CMidiNote* half : halves)
    if (half) half->FreeSelf();
}

}  // namespace

CMidiNote::CMidiNote() : CMidiChannelEvent(kStatusNoteOn, kDefaultKey, kDefaultVelocity) {}

CMidiNote::CMidiNote(bool noteOn, uint8_t voice)
    : CMidiChannelEvent(noteOn ? kStatusNoteOn : kStatusNoteOff, kDefaultKey, kDefaultVelocity) {
  m_bFlags = noteOn ? kFlagNoteOn : 0;
  m_nVoice = voice;
}

CMidiNote* CMidiNote::PartnerNote() const { return m_pPartner; }

// A negative argument asks for the partner's position, which is 0 when there is no partner.
uint16_t CMidiNote::GetPosition(int which) const {
  if (which < 0) return m_pPartner ? m_pPartner->m_wPos : 0;
  return m_wPos;
}

int CMidiNote::UndoInsertion(CUndoRecord& record) {
  ISequencerHooks& hooks = SequencerHooks();
  CMidDoc* doc = GetDoc();
  // The step position goes back to the time of the note whose insertion is undone. This is done
  // before the base call, while the note's time can still be read.
  if (doc && IsNoteOn() && hooks.IsStepRecording(*doc)) hooks.SetStepPosition(*doc, AbsTime());
  return CMidiEvent::UndoInsertion(record);
}

// Packs the status and channel in the low byte, then key, velocity and, in the top byte, the
// port-channel key shifted right by four. Status 0x90, port-channel key 0x12, key 60 and velocity
// 100 give 0x01643C92. A negative argument asks for the partner's message, or 0 without one.
uint32_t CMidiNote::GetShortMessage(int which) const {
  if (which < 0) return m_pPartner ? m_pPartner->GetShortMessage(0) : 0;
  uint16_t key = GetPortChannelKey();
  // A tied half whose neighbour is found reports key 0; one with a broken link keeps its own key.
  uint8_t noteKey = IsTied() && FindTieNeighbour(0, 0, kAnyChannel) ? 0 : m_nData1;
  const uint8_t velocity = KeepsZeroVelocity() ? 0 : m_nData2;
  return uint32_t(key >> 4) << 24 | uint32_t(m_bStatus | (key & 0x0F)) | uint32_t(noteKey) << 8 |
         uint32_t(velocity) << 16;
}

int CMidiNote::SetShortMessage(uint32_t message) {
  uint8_t status = uint8_t(message & 0xF0);
  // A message of the other note status is refused and nothing is changed.
  if (status != m_bStatus) return 0;
  SetChannel(uint8_t(message & 0x0F));
  m_nData1 = uint8_t(message >> 8);
  m_nData2 = uint8_t(message >> 16);
  // SetNoteOn writes role and status together, so a note-on message of velocity 0 leaves this half
  // as a note-off with status 0x80.
  SetNoteOn(m_nData2 != 0 && status == kStatusNoteOn);
  return 1;
}

// The pair is drawn as a bar centred in its key row, with pitch growing upward and the height
// following the note-on's velocity. Key 62 at velocity 100 gives y = 256 and e = 50, so top is 370
// and bottom 270. At velocity 127 e is 63, which still fits in the 128 units of a row. A half
// without a partner gives an empty rectangle.
MidiRect CMidiNote::GetDrawRect(const IEventMapping*) const {
  const CMidiNote* partner = PartnerNote();
  if (!partner) return {};
  int32_t y = (int32_t(m_nData1) - kMiddleC) * kKeyRowHeight;
  int v = IsNoteOn() ? m_nData2 : partner->m_nData2;
  int32_t e = v < 2 ? 1 : v / 2;
  int32_t a = AbsTime();
  int32_t b = partner->AbsTime();
  MidiRect r;
  r.left = std::min(a, b);
  // A pair of zero length is still one tick wide.
  r.right = a == b ? r.left + 1 : std::max(a, b);
  r.top = y + e + kKeyRowHeight / 2;
  r.bottom = y - e + kKeyRowHeight / 2;
  return r;
}

void CMidiNote::Select(bool select, bool notify, IDocumentObserver* view) {
  // This test also ends the recursion: Select calls itself on halves reached over ties, and a half
  // already in the wanted state returns at once.
  if ((IsSelected() != 0) == select) return;
  CMidiNote* partner = PartnerNote();
  if (!partner) return;
  CMidiEvent::Select(select, false, nullptr);
  if (partner->IsTied() && partner->IsNoteOff()) {
    if (CMidiEvent* next = partner->FindTieNeighbour(1, 0, kAnyChannel)) next->Select(select, false, nullptr);
  }
  if ((partner->IsSelected() != 0) != select) {
    // The base class version is called on the partner, so that it does not start a pair selection
    // of its own.
    partner->CMidiEvent::Select(select, false, nullptr);
    if (IsTied()) {
      if (CMidiEvent* before = FindTieNeighbour(0, 0, kAnyChannel)) before->Select(select, false, nullptr);
    }
  }
  // The calls made on other halves pass no notification and no view, so views hear of the change
  // once, from the outermost call.
  if (notify || view) NotifyViews(kHintSelection, view, 0);
}

void CMidiNote::ResetLinks() {
  CMidiEvent::ResetLinks();
  m_pPartner = nullptr;
}

int CMidiNote::DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) {
  CMidiTrack* t = track ? track : GetTrack();
  // The partner is deleted along only when the links are mutual; a one-sided link is left alone.
  CMidiNote* partner = m_pPartner && m_pPartner->m_pPartner == this ? m_pPartner : nullptr;
  // When this returns 0 the object may no longer be used, so the rest of the method works on the
  // locals t, partner and kept.
  int kept = CMidiEvent::DeleteFromTrack(t, notify, view);
  if (!partner) return kept;
  // Each half is released once: a released half is forgotten by its partner first.
  if (!kept) partner->m_pPartner = nullptr;
  // The partner goes through the base class deletion, because this override would try to delete
  // the first half again. It is deleted only if the track still holds it at its position.
  if (t && t->EventAt(partner->m_wPos) == partner) partner->CMidiEvent::DeleteFromTrack(t, notify, view);
  return kept;
}

int CMidiNote::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  uint8_t kind = status & 0xF0;
  if (kind != kStatusNoteOff && kind != kStatusNoteOn) return 0;
  m_bStatus = kind;
  if (!CMidiChannelEvent::ReadFromFile(file, status, delta)) return 0;
  // The whole flag byte is assigned, so tied, scaled and accent flags are cleared as well. The
  // status stays 0x90 for velocity 0, which is what KeepsZeroVelocity looks for.
  m_bFlags = kind == kStatusNoteOn && m_nData2 != 0 ? kFlagNoteOn : 0;
  return 1;
}

int CMidiNote::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) {
  // Skipping a tied half counts as success. Running status and last time stay as they were, since
  // no bytes went out.
  if (IsTied()) return 1;
  return CMidiChannelEvent::WriteToFile(file, runningStatus, lastTime, offset, pass);
}

uint8_t CMidiNote::GetOutputKey() const {
  CMidDoc* doc = GetDoc();
  int transpose = doc ? doc->GetOutputTransposition(GetPortChannelKey()) : 0;
  // The sum is held at the range ends, not wrapped: key 120 transposed by 12 gives 127.
  return uint8_t(std::clamp(int(m_nData1 & 0x7F) + transpose, 0, 127));
}

void CMidiNote::WriteData(CMidiFile& file) const {
  file.WriteMidiByte(GetOutputKey());
  file.WriteMidiByte(KeepsZeroVelocity() ? 0 : m_nData2 & 0x7F);
}

uint16_t CMidiNote::InsertCopy(CMidiTrack& track, bool atHead, uint16_t position) {
  uint16_t pos = CMidiEvent::InsertCopy(track, atHead, position);
  // A note-on stays open here and gets its partner when a matching note-off is inserted later.
  // Only a note-off goes on to search backward.
  if (!pos || IsNoteOn()) return pos;
  auto* noteOff = static_cast<CMidiNote*>(track.EventAt(pos));
  // Overlapping notes are cut on edits only; a file keeps its overlaps as they are.
  CMidDoc* doc = track.GetDoc();
  bool allowOverlap = doc && doc->m_bAllowOverlap;
  // Reading a file keeps overlapping pairs, but only m_bAllowOverlap also keeps a note-off that
  // finds no open note-on.
  bool keepOverlaps = allowOverlap || (doc && doc->m_bReadingFile);
  CMidiNote* passed = nullptr;  // the last pair passed over, removed once the walk moves on
  // Walks back to the nearest open note-on of the same key and channel. With an open note-on
  // followed by complete pairs A and B, the walk passes B, removes it on reaching A, and removes A
  // once the open note-on is linked. The delay by one pair matters because PrevPosition(p) still
  // needs the entry at p.
  for (uint16_t p = track.m_Events.PrevPosition(pos); p; p = track.m_Events.PrevPosition(p)) {
    CMidiNote* note = AsNoteEvent(track.EventAt(p));
    if (!note || !note->IsNoteOn() || !SameKeyAndChannel(*note, m_nData1, m_nChannel)) continue;
    if (!note->m_pPartner) {
      note->m_pPartner = noteOff;
      noteOff->m_pPartner = note;
      if (passed && !keepOverlaps) RemovePairWithoutUndo(track, passed);
      return pos;
    }
    if (!keepOverlaps) {
      if (passed) RemovePairWithoutUndo(track, passed);
      passed = note;
    }
  }
  if (allowOverlap) return pos;
  // A note-off that closes nothing is not kept.
  noteOff->DetachFromTrack(&track);
  track.m_Events.RemoveAt(pos);
  noteOff->FreeSelf();
  return 0;
}

uint16_t CMidiNote::InsertIntoTrack(CMidiTrack& track, bool forward, bool replace, uint16_t start, int32_t length,
                                    bool select, bool notify) {
  CMidDoc* doc = track.GetDoc();
  if (select && doc) doc->m_Song.DeselectAll(nullptr);
  // A half that already has a partner is inserted alone, through the base class.
  if (m_pPartner) return CMidiEvent::InsertIntoTrack(track, forward, replace, start, length, false, notify);

  // A lone half: make the other half and insert the pair.
  CMidiNote other(*this);
  // The copy must not share links with this half; the pair is linked only after both halves are in
  // the track.
  other.ResetLinks();
  other.SetNoteOn(!IsNoteOn());
  // Without a usable length the pair gets the document's snap width, and at least one tick.
  if (length <= 0) length = std::max<int32_t>(1, doc ? doc->m_nSnapTicks : 1);
  int32_t time = AbsTime();
  // The other half lies after a note-on or before a note-off, held inside the time range. A
  // note-off at 100 with length 240 gets its note-on at 0, since only min(100, 240) is subtracted.
  if (IsNoteOn())
    other.m_nTime = int32_t(std::min<int64_t>(int64_t(time) + length, kMaxEventTime));
  else
    other.m_nTime = time - std::min(time, length);
  other.m_pParent = nullptr;
  CMidiNote& on = IsNoteOn() ? *this : other;
  CMidiNote& off = IsNoteOn() ? other : *this;

  uint16_t onPos = on.CMidiEvent::InsertIntoTrack(track, true, false, 0, 0, false, false);
  if (!onPos) return 0;
  auto* liveOn = static_cast<CMidiNote*>(track.EventAt(onPos));
  uint16_t offPos = off.CMidiEvent::InsertIntoTrack(track, true, false, 0, 0, false, false);
  if (!offPos) {
    // The pair is inserted whole or not at all, so a failed note-off takes the inserted note-on
    // back out.
    liveOn->DeleteFromTrack(&track, false, nullptr);
    return 0;
  }
  auto* liveOff = static_cast<CMidiNote*>(track.EventAt(offPos));
  // The links join the events found at the returned positions. They cannot point to the object
  // named other, which is a local and ends with this call.
  liveOn->m_pPartner = liveOff;
  liveOff->m_pPartner = liveOn;
  liveOn->ResortInTrack();
  liveOff->ResortInTrack();
  // With this result the method ends before liveOn is used again.
  if (track.ResolveNoteOverlaps(liveOn->m_wPos) == kHintEventsRemoved) return 0;
  if (notify) liveOn->NotifyViews(kHintEventsInserted, nullptr, 0);
  if (doc) doc->SetModifiedFlag(true);
  return liveOn->m_wPos;
}

// Scaling is applied first and accent second, so an accent replaces the scaled value. With 25
// percent, 80 becomes 80 + 20 = 100, while 110 becomes 137 and is held at 127. With the accent
// flag set the result is 110 in both cases.
void CMidiNote::SetVelocity(uint8_t velocity) {
  if (KeepsZeroVelocity()) {
    m_nData2 = 0;
    return;
  }
  int v = velocity;
  if (m_bFlags & kFlagScaled) v = std::min<int>(kMaxVelocity, v + m_nScalePercent * v / 100);
  if (m_bFlags & kFlagAccent) v = kAccentVelocity;
  m_nData2 = uint8_t(v);
}

// Only the setting is stored. The velocity changes with the next SetVelocity call, and the same
// holds for SetAccent.
void CMidiNote::SetVelocityScale(bool on, uint8_t percent) {
  m_nScalePercent = percent;
  m_bFlags = on ? (m_bFlags | kFlagScaled) : (m_bFlags & ~kFlagScaled);
}

void CMidiNote::SetAccent(bool on) { m_bFlags = on ? (m_bFlags | kFlagAccent) : (m_bFlags & ~kFlagAccent); }

void CMidiNote::SetTied(bool tied) { m_bFlags = tied ? (m_bFlags | kFlagTied) : (m_bFlags & ~kFlagTied); }

// Role bit and status are set together, so after this call a zero-velocity note-on no longer
// counts as one that KeepsZeroVelocity.
uint8_t CMidiNote::SetNoteOn(bool on) {
  m_bFlags = on ? (m_bFlags | kFlagNoteOn) : (m_bFlags & ~kFlagNoteOn);
  m_bStatus = on ? kStatusNoteOn : kStatusNoteOff;
  return m_bStatus;
}

int CMidiNote::PassesFilter(uint32_t mask) const { return (mask & (IsNoteOn() ? kFilterNoteOn : kFilterNoteOff)) != 0; }

void CMidiNote::SetPartner(CMidiEvent* partner) { m_pPartner = partner ? AsNoteEvent(partner) : nullptr; }

void CMidiNote::RestorePartner(CMidiEvent* partner) { SetPartner(partner); }

// The distance is absolute, so both halves report the same length. It is taken in 64 bits and held
// at kNoTime, which is also the answer without a partner.
int32_t CMidiNote::GetLength() const {
  if (!m_pPartner) return kNoTime;
  return int32_t(std::min<int64_t>(std::llabs(int64_t(m_pPartner->AbsTime()) - AbsTime()), kNoTime));
}

// Gives the time of the outer end of the tie chain on this half's side. For three tied notes of
// 480 ticks starting at 0, the last note-on gives 0 and the first note-off gives 1440.
int32_t CMidiNote::GetTime() const {
  const CMidiEvent* half = this;
  for (int step = 0; step < kMaxTieSteps && half->IsTied(); ++step) {
    const CMidiEvent* next = half->FindTieNeighbour(0, 0, kAnyChannel);
    if (!next) break;
    half = next;
  }
  return half->AbsTime();
}

// Follows the chain from the partner and measures from GetTime. In a chain of three notes of 480
// ticks, the first note-on reaches the last note-off at 1440 and gives 1440.
int32_t CMidiNote::GetDuration() const {
  const CMidiEvent* half = m_pPartner;
  if (!half) return kNoTime;
  bool stepped = false;
  for (int step = 0; step < kMaxTieSteps && half->IsTied(); ++step) {
    const CMidiEvent* next = half->FindTieNeighbour(0, 0, kAnyChannel);
    // A tied half without a neighbour is a broken chain, so the distance gathered so far is
    // dropped for the pair's own length.
    if (!next) return GetLength();
    half = next;
    stepped = true;
  }
  if (!stepped) return GetLength();
  return int32_t(std::min<int64_t>(std::llabs(int64_t(half->AbsTime()) - GetTime()), kNoTime));
}

void CMidiNote::SetDuration(int32_t length) {
  if (!m_pPartner) return;
  // The snapshot must be taken before SetTime, or undo would hold the new time.
  m_pPartner->RecordChange();
  // This half stays in place and the partner moves: later for a note-on, earlier for a note-off.
  int64_t t = IsNoteOn() ? int64_t(AbsTime()) + length : int64_t(AbsTime()) - length;
  m_pPartner->SetTime(int32_t(std::clamp<int64_t>(t, 0, kMaxEventTime)));
}

void CMidiNote::SetParent(CMidiEvent* parent, bool recordUndo, bool) {
  // Parents are set through the note-on, which passes them to its partner; a call on a note-off
  // does nothing.
  if (IsNoteOff()) return;
  CMidiEvent::SetParent(parent, recordUndo, true);
  if (m_pPartner && m_pPartner->m_pParent != parent) m_pPartner->CMidiEvent::SetParent(parent, recordUndo, true);
}

// Looks for the nearest tied half of the wanted role, key and channel. Key 0 and channels above 15
// stand for the note's own. Whatever the direction, a nonzero which returns the note-on of the
// pair found and 0 its note-off.
CMidiEvent* CMidiNote::WalkTie(bool forward, bool wantNoteOn, int which, uint8_t key, uint8_t channel) const {
  CMidiTrack* track = GetTrack();
  if (!track || !m_wPos) return nullptr;
  if (key == 0) key = m_nData1;
  if (channel > 15) channel = m_nChannel;
  int32_t time = AbsTime();
  const CEventIndexList& list = track->m_Events;
  for (uint16_t p = forward ? list.NextPosition(m_wPos) : list.PrevPosition(m_wPos); p;
       p = forward ? list.NextPosition(p) : list.PrevPosition(p)) {
    CMidiNote* note = AsNoteEvent(track->EventAt(p));
    if (!note || (note->IsNoteOn() != 0) != wantNoteOn || !note->IsTied()) continue;
    if (!SameKeyAndChannel(*note, key, channel)) continue;
    // Tied notes must touch: for a note-off at 480, a nearest match at 600 ends the search with
    // nullptr.
    if (note->AbsTime() != time) return nullptr;
    // Forward the match is a continuing note-on, backward a tied note-off.
    return forward == (which != 0) ? static_cast<CMidiEvent*>(note) : note->m_pPartner;
  }
  return nullptr;
}

CMidiEvent* CMidiNote::FindTieNext(int which, uint8_t key, uint8_t channel) const {
  // The link to the following note hangs on the note-off, so a note-on asks its partner.
  // FindTiePrev mirrors this from the note-on.
  if (IsNoteOn()) return m_pPartner ? m_pPartner->FindTieNext(which, key, channel) : nullptr;
  if (!IsTied()) return nullptr;
  return WalkTie(true, true, which, key, channel);
}

CMidiEvent* CMidiNote::FindTiePrev(int which, uint8_t key, uint8_t channel) const {
  if (IsNoteOff()) return m_pPartner ? m_pPartner->FindTiePrev(which, key, channel) : nullptr;
  if (!IsTied()) return nullptr;
  return WalkTie(false, false, which, key, channel);
}

// The half returned has the same role as this one. With 0 a note-on leads to the earlier note-on
// and a note-off to the later note-off, outward from the pair; with 1 each leads the opposite way.
// Following 0 repeatedly therefore reaches the end of the chain.
CMidiEvent* CMidiNote::FindTieNeighbour(int which, uint8_t key, uint8_t channel) const {
  if ((IsNoteOn() && which == 0) || (IsNoteOff() && which == 1)) return FindTiePrev(!which, key, channel);
  return FindTieNext(which, key, channel);
}

CMidiEvent* CMidiNote::Untie() {
  CMidiNote* start = m_pPartner;
  if (!start) return nullptr;
  CMidiTrack* track = GetTrack();
  CMidiNote* lastUntied = nullptr;
  CMidiNote* note = start;
  for (int step = 0; note && step < kMaxTieSteps; ++step) {
    bool tied = note->IsTied();
    // The neighbour and the partner are looked up before any deletion, since the search needs this
    // half's links and its place in the list.
    CMidiNote* next = tied ? AsNoteEvent(note->FindTieNeighbour(0, 0, kAnyChannel)) : nullptr;
    CMidiNote* partner = note->m_pPartner;
    // The inner halves are deleted, but never the half Untie was called on. For three tied notes
    // of 480 ticks from 0, the halves at 480 and 960 go, and the note-on at 0 is joined to the
    // note-off at 1440.
    if (partner && partner != this && partner->IsTied()) DeleteHalf(partner, track);
    if (tied)
      DeleteHalf(note, track);
    else
      lastUntied = note;
    if (!tied) break;
    note = next;
  }
  // When the partner was not tied there is nothing to merge, so no change is recorded. Otherwise
  // both halves are recorded before their links change.
  if (lastUntied && lastUntied != start) {
    RecordChange();
    lastUntied->RecordChange();
    m_pPartner = lastUntied;
    lastUntied->m_pPartner = this;
  }
  return lastUntied;
}

CMidiNote* AsNoteEvent(CMidiEvent* event) {
  // Only notes answer IsNote; other classes never carry a note status.
  if (!event || event->m_bStatus < kStatusNoteOff || event->m_bStatus > 0x9F || !event->IsNote()) return nullptr;
  return static_cast<CMidiNote*>(event);
}

// Ends at the first note-on of the chain when started from a note-on, and at the last note-off
// from a note-off. The step limit ends the walk if links form a ring.
CMidiEvent* FollowTieChain(CMidiEvent* note) {
  CMidiEvent* half = note;
  for (int step = 0; half && step < kMaxTieSteps && half->IsNote() && half->IsTied(); ++step) {
    CMidiEvent* next = half->FindTieNeighbour(0, 0, kAnyChannel);
    if (!next) break;
    half = next;
  }
  return half;
}

}  // namespace vuvoze
