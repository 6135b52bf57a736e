/*
 * Keeps one track's events in time order, answers questions by walking them, and counts the use of
 * its channel slots. When an event's time has changed, ReorderEvent or SortIntoPlace moves its
 * list node, and both fall back on KeepReleaseBeforeStrike when time alone asks for no move.
 * AddChannelUse and RemoveChannelUse change the counts and masks of the track and its song
 * together, and the slot queries read the track's own. List position 0 stands for no event
 * throughout.
 */
#include "midi/midi_track.h"

#include <algorithm>
#include <vector>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_text.h"
#include "midi/sequencer_hooks.h"
#include "midi/services.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrTrackNumber = 24709;  // "Track %2u"
constexpr size_t kMaxNumberFormat = 15;
constexpr uint16_t kNoColorKey = 0xFFFF;

// Replaces the "%2u" of a display-name format by the number (right-aligned in two places).
std::string FormatNumber(const std::string& format, int32_t number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  // Pads with a blank to two places: 7 becomes " 7", while 123 stays as it is.
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), ' ');
  std::string out = format;
  size_t at = out.find("%2u");
  if (at != std::string::npos) out.replace(at, 3, digits);
  return out;
}

}  // namespace

CMidDoc* CMidiTrack::GetDoc() const { return m_pSong ? m_pSong->m_pDoc : nullptr; }

CMidiTrack::CMidiTrack() {
  for (int i = 0; i < kSlotCount; ++i) {
    m_aSlotKey[i] = uint16_t(i);
    m_aColorKey[i] = kNoColorKey;
  }
}

CMidiTrack::~CMidiTrack() {
  // The views that show the track lose the tools of its events (and its own) with it.
  CMidiItem::DetachEditTools();
  m_Events.Lock();
  for (uint16_t pos = m_Events.GetHeadPosition(); pos;) {
    // GetNext moves pos on before the event is freed, so the walk does not depend on the freed
    // event.
    auto* event = static_cast<CMidiEvent*>(m_Events.GetNext(pos));
    if (!event) continue;
    event->CMidiItem::DetachEditTools();  // the song around it may be going too
    event->FreeSelf();
  }
  m_Events.Unlock();
}

// Stops at the first event later than time, so it relies on the list being in time order. Among
// several matches the one furthest down the list wins, also when they share one time. A given
// position is set to 0 when nothing matches.
template <class Test>
CMidiEvent* CMidiTrack::FindLastAtOrBefore(int32_t time, Test test, uint16_t* position) const {
  CMidiEvent* found = nullptr;
  uint16_t foundPos = 0;
  for (uint16_t pos = m_Events.GetHeadPosition(); pos; pos = m_Events.NextPosition(pos)) {
    CMidiEvent* event = EventAt(pos);
    if (event->AbsTime() > time) break;
    if (test(*event)) {
      found = event;
      foundPos = pos;
    }
  }
  if (position) *position = foundPos;
  return found;
}

int32_t CMidiTrack::GetEndTime() const {
  CMidiEvent* last = LastEvent();
  return last ? last->AbsTime() : kNoTime;
}

// The event must already hold its new time. First the end of the track and the song length are
// stretched to cover that time, then the place is searched towards the tail and after that towards
// the head. Only when neither search moves the event is the order of note halves at equal times
// looked at.
int CMidiTrack::ReorderEvent(uint16_t position, bool recordUndo, bool recordEnd) {
  CMidiEvent* event = EventAt(position);
  if (!event) return 0;
  int32_t time = event->AbsTime();
  if (time < 0) {
    event->SetTime(0);
    time = 0;
  }
  // The end of the track moves along when an event moves past it.
  CMidiEvent* end = nullptr;
  for (uint16_t pos = m_Events.GetTailPosition(); pos; pos = m_Events.PrevPosition(pos)) {
    if (EventAt(pos)->IsEndOfTrack()) {
      end = EventAt(pos);
      break;
    }
  }
  if (end && end != event && end->AbsTime() < time) {
    if (recordEnd) end->RecordChange();
    end->SetTime(time);
    bool moved = end->m_wPos != m_Events.GetTailPosition();
    // Position 0 as the target puts the node at the tail.
    if (moved) m_Events.MoveBefore(0, end->m_wPos);
    end->NotifyViews(moved ? kHintEventsMoved : kHintEventChanged, nullptr, 0);
  }
  if (CMidDoc* doc = GetDoc(); doc && time > doc->GetSongLength()) doc->SetSongLength(time, true, true, nullptr);
  m_nEndTime = std::max(m_nEndTime, time);

  uint16_t stop = 0;
  bool passed = false;
  // With events at 10, 20 and 30 and the first one changed to 25, the walk passes 20 and stops at
  // 30, so the event goes just before 30. An event moved later goes ahead of those already at its
  // new time. If stop stays 0, it goes to the tail.
  for (uint16_t pos = m_Events.NextPosition(position); pos; pos = m_Events.NextPosition(pos)) {
    CMidiEvent* other = EventAt(pos);
    if (other->IsEndOfTrack() || other->AbsTime() >= time) {
      stop = pos;
      break;
    }
    passed = true;
  }
  if (passed) {
    // Recorded before the move, while the event still stands at its old position.
    if (recordUndo) event->RecordChange();
    m_Events.MoveBefore(stop, position);
    return 1;
  }
  stop = 0;
  for (uint16_t pos = m_Events.PrevPosition(position); pos; pos = m_Events.PrevPosition(pos)) {
    CMidiEvent* other = EventAt(pos);
    // An end of track never stops this walk, so an event standing behind one is brought ahead of
    // it. An event moved earlier goes behind those already at its new time.
    if (!other->IsEndOfTrack() && other->AbsTime() <= time) {
      stop = pos;
      break;
    }
    passed = true;
  }
  if (passed) {
    if (recordUndo) event->RecordChange();
    m_Events.MoveAfter(stop, position);
    return 1;
  }
  return KeepReleaseBeforeStrike(position, recordUndo);
}

// Here last is the furthest neighbour to pass, not the one to stop at as in ReorderEvent, so it is
// nonzero whenever a move is needed. If this event is now at 12 and events at 10 and 12 follow it,
// an ordinary event goes behind 10 only, an end of track behind both.
int CMidiTrack::SortIntoPlace(uint16_t position) {
  CMidiEvent* event = EventAt(position);
  if (!event) return 0;
  const int32_t time = event->AbsTime();
  const bool end = event->IsEndOfTrack() != 0;
  // The end of the track goes after everything up to its time; other events pass over ends.
  auto goesAfter = [&](const CMidiEvent& other) {
    return end ? other.AbsTime() <= time : other.IsEndOfTrack() || other.AbsTime() < time;
  };
  // An end of track stops the walk back, so an event behind one stays there; KeepEndLast is what
  // returns the end to the tail.
  auto goesBefore = [&](const CMidiEvent& other) { return !other.IsEndOfTrack() && other.AbsTime() > time; };
  uint16_t last = 0;
  for (uint16_t pos = m_Events.NextPosition(position); pos && goesAfter(*EventAt(pos)); pos = m_Events.NextPosition(pos))
    last = pos;
  if (last) {
    m_Events.MoveAfter(last, position);
    return 1;
  }
  for (uint16_t pos = m_Events.PrevPosition(position); pos && goesBefore(*EventAt(pos)); pos = m_Events.PrevPosition(pos))
    last = pos;
  if (last) {
    m_Events.MoveBefore(last, position);
    return 1;
  }
  return KeepReleaseBeforeStrike(position, false);
}

// Takes the end of track nearest the tail and looks at no other; a track without one is left as it
// is.
void CMidiTrack::KeepEndLast() {
  for (uint16_t pos = m_Events.GetTailPosition(); pos; pos = m_Events.PrevPosition(pos)) {
    if (!EventAt(pos)->IsEndOfTrack()) continue;
    if (pos != m_Events.GetTailPosition()) m_Events.MoveBefore(0, pos);
    return;
  }
}

namespace {

// Another note of the same key and channel than the note half (not its own partner).
bool IsOtherNoteOfKey(const CMidiEvent& other, const CMidiEvent& half) {
  // Leaving out the partner lets a note of zero length keep its strike ahead of its own release.
  return other.IsNote() && &other != half.GetPartner() && &other != &half && other.GetKey() == half.GetKey() &&
         other.GetChannel() == half.GetChannel();
}

}  // namespace

// Looks only at neighbours with the same time, so the list must already be in time order around
// the event. target ends as the furthest matching half, so a single move gets past all of them. If
// a strike of key 60 stands ahead of another note's release of key 60, both at time 480, the
// strike goes behind that release.
int CMidiTrack::KeepReleaseBeforeStrike(uint16_t position, bool recordUndo) {
  CMidiEvent* event = EventAt(position);
  if (!event || !event->IsNote()) return 0;
  const int32_t time = event->AbsTime();
  uint16_t target = 0;
  if (event->IsNoteOn()) {
    // A note-on after the release of the same key at the same time.
    for (uint16_t pos = m_Events.NextPosition(position); pos; pos = m_Events.NextPosition(pos)) {
      CMidiEvent* other = EventAt(pos);
      if (other->AbsTime() != time) break;
      if (other->IsNoteOff() && IsOtherNoteOfKey(*other, *event)) target = pos;
    }
    if (!target) return 0;
    if (recordUndo) event->RecordChange();
    m_Events.MoveAfter(target, position);
    return 1;
  }
  // A note-off before the strike of the same key at the same time.
  for (uint16_t pos = m_Events.PrevPosition(position); pos; pos = m_Events.PrevPosition(pos)) {
    CMidiEvent* other = EventAt(pos);
    if (other->AbsTime() != time) break;
    if (other->IsNoteOn() && IsOtherNoteOfKey(*other, *event)) target = pos;
  }
  if (!target) return 0;
  if (recordUndo) event->RecordChange();
  m_Events.MoveBefore(target, position);
  return 1;
}

std::string CMidiTrack::GetDisplayName(int flags, size_t size) const {
  std::string text;
  if (flags & 2) {
    std::string format = "%2u";
    if (flags & 1) format = LoadString(kStrTrackNumber).substr(0, kMaxNumberFormat);
    text = FormatNumber(format, m_nNumber);
  }
  if (flags & 4) {
    // The probe never joins the track; it only gives FindMatch the event type to look for. The
    // cast is needed because FindMatch takes a track that is not const.
    CMidiMetaEvent probe(kMetaTrackName, 0, nullptr);
    uint16_t pos = probe.FindMatch(const_cast<CMidiTrack&>(*this), true, true, -1, 0);
    const CMidiEvent* name = EventAt(pos);
    const auto* meta = AsMetaEvent(name);
    if (meta && meta->GetData()) {
      // The separator appears only when a number precedes the name: flags 6 on track 3 gives " 3 :
      // Piano".
      if (flags & 2) text += " : ";
      text += MidiTextToUtf8(std::string_view(reinterpret_cast<const char*>(meta->GetData()), meta->DataSize()));
    }
  }
  // One byte of size is held back, so 64 allows 63 bytes of UTF-8; size 0 means no limit. The cut
  // comes after the conversion, because that can lengthen the text.
  if (size) text = CutUtf8Text(std::move(text), size - 1);
  return text;
}

void CMidiTrack::SetKeySignature(int8_t key, bool minor, int32_t time) {
  if (time < 0) time = 0;
  CMidDoc* doc = GetDoc();
  if (!doc) return;
  // The group makes a lengthening of the song and the new event one undo step. It is opened after
  // the check for a document, so no return leaves it open.
  doc->BeginUndoGroup();
  if (time > doc->GetSongLength()) doc->SetSongLength(time, true, true, nullptr);
  // The key is stored as a signed byte, so -3 becomes 0xFD, and GetKeySignature casts it back to
  // -3.
  uint8_t data[2] = {uint8_t(key), uint8_t(minor ? 1 : 0)};
  CMidiMetaEvent event(kMetaKeySignature, 2, data);
  event.m_nTime = time;
  event.InsertIntoTrack(*this, true, true, 0, 0, true, true);
  doc->EndUndoGroup();
}

// Only events with exactly two data bytes are accepted, which is what makes reading data[1] valid.
// With none at or before time both results are 0, which in MIDI means C major. Either pointer may
// be null.
void CMidiTrack::GetKeySignature(int8_t* key, uint8_t* minor, int32_t time) const {
  const CMidiEvent* found = FindLastAtOrBefore(
      time,
      [](const CMidiEvent& e) {
        const CMidiMetaEvent* meta = AsMetaEvent(&e);
        return meta && meta->m_nType == kMetaKeySignature && meta->DataSize() == 2;
      },
      nullptr);
  const uint8_t* data = found ? found->GetData() : nullptr;
  if (key) *key = data ? int8_t(data[0]) : 0;
  if (minor) *minor = data ? uint8_t(data[1]) : 0;
}

int CMidiTrack::HasLyrics() const {
  m_Events.Lock();
  int found = 0;
  for (uint16_t pos = m_Events.GetHeadPosition(); pos && !found; pos = m_Events.NextPosition(pos))
    found = EventAt(pos)->IsMetaOfType(kMetaLyric);
  m_Events.Unlock();
  return found;
}

// The lowest used slot counted from 1, which leaves 0 free to mean that no slot is used.
int CMidiTrack::GetFirstChannel() const {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (m_dwChannelMask & (1u << slot)) return slot + 1;
  return 0;
}

void CMidiTrack::AddChannelUse(int slot, bool isExplicit) {
  if (slot < 0 || slot >= kSlotCount) return;
  CMidDoc* doc = GetDoc();
  // Taken before the count goes up. The slot is already marked as used when AssignSlotChannel runs
  // below.
  bool firstUse = m_aSlotCount[slot] == 0;
  m_dwChannelMask |= 1u << slot;
  ++m_aSlotCount[slot];
  if (firstUse) {
    // A file keeps its channels: a slot's output channel is chosen on edits only.
    if (doc && !doc->m_bReadingFile) AssignSlotChannel(slot);
    // The value carries the track index from bit 16 up and the slot below it: track 2, slot 5
    // gives 0x20005. The cast to uint8_t keeps a negative index from filling the higher bits.
    if (doc && !doc->m_bHoldNotify)
      SequencerHooks().NotifyTransport(*doc, kNotifySlotUsed, uint32_t(uint8_t(m_nIndex)) << 16 | uint32_t(slot));
  }
  if (CMidiSong* song = m_pSong) {
    ++song->m_aSlotTotal[slot];
    song->m_dwChannelMask |= 1u << slot;
    // The explicit counts have eight bits and stop at 255 rather than wrap to 0.
    if (isExplicit && song->m_aSlotExplicitTotal[slot] < UINT8_MAX) ++song->m_aSlotExplicitTotal[slot];
  }
  if (isExplicit && m_aSlotExplicit[slot] < UINT8_MAX) ++m_aSlotExplicit[slot];
}

// Returns how many explicit uses of the slot the song still counts, or 0 when the removed use was
// not explicit. Each count is tested before it is lowered, so none goes below 0, and a mask bit is
// cleared when its count reaches 0.
int CMidiTrack::RemoveChannelUse(int slot, bool isExplicit) {
  if (slot < 0 || slot >= kSlotCount) return 0;
  CMidDoc* doc = GetDoc();
  if (m_aSlotCount[slot] != 0 && --m_aSlotCount[slot] == 0) {
    m_dwChannelMask &= ~(1u << slot);
    if (doc && !doc->m_bHoldNotify)
      SequencerHooks().NotifyTransport(*doc, kNotifySlotUnused, uint32_t(uint8_t(m_nIndex)) << 16 | uint32_t(slot));
  }
  CMidiSong* song = m_pSong;
  if (song && song->m_aSlotTotal[slot] != 0 && --song->m_aSlotTotal[slot] == 0) song->m_dwChannelMask &= ~(1u << slot);
  if (!isExplicit) return 0;
  if (m_aSlotExplicit[slot]) --m_aSlotExplicit[slot];
  if (!song) return 0;
  if (song->m_aSlotExplicitTotal[slot]) --song->m_aSlotExplicitTotal[slot];
  return song->m_aSlotExplicitTotal[slot];
}

// A slot of kSlotCount or more asks for the sum over the used slots. For a slot with 10 uses, 3 of
// them explicit, the result is 10 with includeExplicit and 7 without.
int CMidiTrack::CountSlotEvents(int slot, bool includeExplicit) const {
  if (slot < 0) return 0;
  if (slot >= kSlotCount) {
    int sum = 0;
    for (int s = 0; s < kSlotCount; ++s)
      if (m_dwChannelMask & (1u << s)) sum += CountSlotEvents(s, includeExplicit);
    return sum;
  }
  return m_aSlotCount[slot] - (includeExplicit ? 0 : m_aSlotExplicit[slot]);
}

int CMidiTrack::GetProgramAt(int slot, int32_t time, uint16_t* position) const {
  // Cleared first, so that the early return for an unused slot also reports no position.
  if (position) *position = 0;
  if (slot < 0 || slot >= kSlotCount || m_aSlotCount[slot] == 0) return 0;
  const CMidiEvent* found = FindLastAtOrBefore(
      time, [slot](const CMidiEvent& e) { return (e.m_bStatus & 0xF0) == kStatusProgram && e.GetChannel() == slot; },
      position);
  // Program 0 and no program change both give 0; a caller that must tell them apart looks at
  // position, which is 0 only in the second case.
  return found ? static_cast<const CMidiChannelEvent*>(found)->m_nData1 : 0;
}

// As with GetProgramAt, a result of 0 may mean value 0 or no event, and position tells which.
// Whether the slot is in use is not asked here.
int CMidiTrack::GetControllerAt(int slot, uint8_t controller, int32_t time, uint16_t* position) const {
  const CMidiEvent* found = FindLastAtOrBefore(
      time, [&](const CMidiEvent& e) { return e.IsController(controller) && e.GetChannel() == slot; }, position);
  return found ? static_cast<const CMidiChannelEvent*>(found)->m_nData2 : 0;
}

uint16_t CMidiTrack::InsertControlChange(int slot, int32_t time, uint8_t controller, uint8_t value) {
  CMidDoc* doc = GetDoc();
  if (!doc) return 0;
  if (time < 0) time = 0;
  if (time > doc->GetSongLength()) doc->SetSongLength(time, true, true, nullptr);
  CMidiControlChange event(uint8_t(slot & 0x0F), controller, value);
  event.m_nTime = time;
  // True for a time in the first half of the song, such as 400 of 1000. The length was stretched
  // first, so a time past the old end counts as the second half.
  bool fromHead = time < doc->GetSongLength() / 2;
  return event.InsertIntoTrack(*this, fromHead, true, 0, 0, true, true);
}

namespace {

// The events a controller query counts: control changes of the controller on the slot, or
// for controller 254 the tempo events.
bool IsControllerEvent(const CMidiEvent& event, int slot, uint8_t controller) {
  if (controller == kControllerTempo) return event.IsMetaOfType(kMetaTempo);
  return event.IsController(controller) && event.GetChannel() == slot;
}

}  // namespace

int CMidiTrack::CountControllerEvents(int slot, uint8_t controller) const {
  // Velocities belong to the notes and have no events of their own to count.
  if (controller == kControllerVelocity) return 0;
  int count = 0;
  for (uint16_t pos = m_Events.GetHeadPosition(); pos; pos = m_Events.NextPosition(pos))
    count += IsControllerEvent(*EventAt(pos), slot, controller);
  return count;
}

int CMidiTrack::RemoveControllerEvents(int slot, uint8_t controller, std::vector<CMidiEvent*>* removed) {
  if (controller == kControllerVelocity) return 0;
  // The events are collected first and deleted afterwards, because deleting takes nodes out of the
  // list this loop walks.
  std::vector<CMidiEvent*> doomed;
  for (uint16_t pos = m_Events.GetHeadPosition(); pos; pos = m_Events.NextPosition(pos))
    if (IsControllerEvent(*EventAt(pos), slot, controller)) doomed.push_back(EventAt(pos));
  for (CMidiEvent* event : doomed) {
    // Only an event the history took over stays alive to be listed.
    if (event->DeleteFromTrack(this, false, nullptr) && removed) removed->push_back(event);
  }
  // Counts the events found, including those not added to removed.
  return int(doomed.size());
}

// Walks the list once, setting a bit at each strike and clearing it at the release. A strike that
// finds its bit set is an overlap. Notes that only touch pass, provided the release stands before
// the strike, the order KeepReleaseBeforeStrike sets up. Without a document that allows overlaps
// the answer is 0 and nothing is searched.
int CMidiTrack::HasOverlappingNotes() const {
  CMidDoc* doc = GetDoc();
  if (!doc || !doc->m_bAllowOverlap) return 0;
  std::vector<uint16_t> sounding(128, 0);  // one bit per channel of each key
  for (uint16_t pos = m_Events.GetHeadPosition(); pos; pos = m_Events.NextPosition(pos)) {
    const CMidiEvent* event = EventAt(pos);
    // Half a note without its partner is skipped, since it would leave a bit set or find one clear
    // and look like an overlap.
    if (!event->IsNote() || !event->GetPartner()) continue;
    uint16_t bit = uint16_t(1u << (event->GetChannel() & 0x0F));
    uint16_t& keyBits = sounding[event->GetKey() & 0x7F];
    if (event->IsNoteOn()) {
      if (keyBits & bit) return 1;
      keyBits |= bit;
    } else {
      // A release with its bit clear stands ahead of its own strike in the list, which is reported
      // as an overlap too.
      if (!(keyBits & bit)) return 1;
      keyBits &= uint16_t(~bit);
    }
  }
  return 0;
}

}  // namespace vuvoze
