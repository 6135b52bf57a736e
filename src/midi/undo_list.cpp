/*
 * Keeps a history of edits as records and takes it back group by group. UndoGroup measures the
 * newest group from the tail, then removes and applies its records newest first, while an optional
 * second list records the opposite edits as a group of its own, which is what lets two lists serve
 * as undo and redo. Applying collects the inserted, removed and changed events in member lists,
 * and SendHints turns these into view updates once the whole group is done. Only then are events
 * that no history took freed and the lists emptied.
 */
#include "midi/undo_list.h"

#include <algorithm>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/sequencer_hooks.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {
namespace {

constexpr int kSeveralTracks = kNoTrack;
constexpr uint8_t kAnyStripChannel = 255;
constexpr int kStripTrackName = 26;

// The live event of an insertion or change record: the event now at the record's node, when
// it is the very event the record was made for.
CMidiEvent* FindLiveEvent(const CUndoList& history, const CUndoRecord& record) {
  if (!history.m_pSong) return nullptr;
  CMidiTrack* track = history.m_pSong->GetTrack(record.m_nTrack);
  CMidiEvent* event = track ? track->EventAt(record.m_wPos) : nullptr;
  // The position alone does not prove it is the same event, so the identity must match too;
  // otherwise Apply leaves the song alone and returns 0.
  return event && event->GetIdentity() == record.m_nEventId ? event : nullptr;
}

}  // namespace

CUndoRecord::CUndoRecord(Kind kind, int32_t track, uint16_t pos, uint16_t prev, uint16_t next, CMidiObject* object,
                         uint32_t eventId)
    : m_nKind(kind),
      m_nTrack(track),
      m_wPos(pos),
      m_wPrevPos(prev),
      m_wNextPos(next),
      m_pObject(object),
      m_nEventId(eventId) {}

CUndoRecord::~CUndoRecord() {
  // Whoever takes the object over from a record must clear m_pObject first, or an owning record
  // frees it here.
  if (OwnsObject() && m_pObject) m_pObject->FreeSelf();
}

// The source is the list this record came from, and it collects what the views must hear; the
// other list, which may be null, receives the inverse record. A result of 0 means the event or
// object to act on was not there.
int CUndoRecord::Apply(CUndoList& source, CUndoList* other) {
  switch (m_nKind) {
    case kInsertion: {
      CMidiEvent* live = FindLiveEvent(source, *this);
      if (!live) return 0;
      // Recorded while the event is still in its track, before UndoInsertion takes it out.
      bool taken = other && live->RecordDeletion(other);
      if (live->IsMetaOfType(kMetaTrackName)) source.m_AffectedTracks.push_back(int8_t(live->m_nTrack));
      live->UndoInsertion(*this);
      // The views may show the event: they hear of it going before it is freed (nothing keeps
      // an event taken out without a history).
      source.m_Removed.push_back(live);
      if (!taken) source.m_Freed.push_back(live);
      return 1;
    }
    case kChange: {
      CMidiEvent* live = FindLiveEvent(source, *this);
      if (!live) return 0;
      // Taken before the change is undone, because the views also need the place the event is
      // leaving.
      MidiRect before = live->GetRect();
      CMidiObject* copy = other ? live->RecordChange(other) : nullptr;
      live->UndoChange(*this);
      if (live->IsMetaOfType(kMetaTrackName)) source.m_AffectedTracks.push_back(int8_t(live->m_nTrack));
      if (copy) {
        // Pitch grows upwards, so a rectangle with an area has its top above its bottom. Empty
        // ones are skipped, so m_ChangedRects can be shorter than m_Changed and the two do not
        // match index by index.
        if (before.left < before.right && before.bottom < before.top) source.m_ChangedRects.push_back(before);
        source.m_Changed.push_back(live);
      }
      return 1;
    }
    case kDeletion: {
      auto* event = dynamic_cast<CMidiEvent*>(m_pObject);
      if (!event || !source.m_pSong) return 0;
      event->m_pSong = source.m_pSong;
      // On failure the record still holds the event, and its destructor decides what becomes of
      // it.
      if (!event->UndoDeletion(*this)) return 0;
      m_pObject = nullptr;  // back in its track
      bool recorded = other && event->RecordInsertion(other);
      if (event->IsMetaOfType(kMetaTrackName)) source.m_AffectedTracks.push_back(int8_t(event->m_nTrack));
      if (recorded) source.m_Inserted.push_back(event);
      return 1;
    }
    case kSelf: {
      if (!m_pObject) return 0;
      m_pObject->UndoSelf(*this);
      // The same object moves on to the other history after its state is swapped back, so this
      // record must let go of it.
      if (other && m_pObject->RecordSelf(other)) m_pObject = nullptr;  // the other history holds it now
      return 1;
    }
    default:
      return 1;
  }
}

CUndoList::~CUndoList() { Clear(); }

void CUndoList::Init() {
  Clear();
  m_Inserted.clear();
  m_Removed.clear();
  m_Changed.clear();
  m_ChangedRects.clear();
  m_AffectedTracks.clear();
}

// Takes over the record even on failure: after a second failed try it deletes the record but not
// the object, and returns 0. A null record from a failed allocation also gives 0.
uint16_t CUndoList::Add(CUndoRecord* record) {
  if (!record) return 0;
  uint16_t pos = AddTail(record);
  if (!pos) pos = AddTail(record);
  if (!pos) {
    record->m_pObject = nullptr;  // the caller keeps its object
    delete record;
  }
  return pos;
}

namespace {

CUndoRecord* NewRecord(CUndoRecord::Kind kind, int32_t track, uint16_t pos, uint16_t prev, uint16_t next,
                       CMidiObject* object, uint32_t eventId) {
  for (int attempt = 0; attempt < 2; ++attempt)
    if (auto* record = new (std::nothrow) CUndoRecord(kind, track, pos, prev, next, object, eventId)) return record;
  return nullptr;
}

}  // namespace

uint16_t CUndoList::AddInsertion(CMidiObject* event, int32_t track, uint16_t pos, uint16_t prev, uint16_t next,
                                 uint32_t eventId) {
  return Add(NewRecord(CUndoRecord::kInsertion, track, pos, prev, next, event, eventId));
}

uint16_t CUndoList::AddDeletion(CMidiObject* event, int32_t track, uint16_t pos, uint16_t prev, uint16_t next) {
  // The identity is 0 because a deletion is undone through the object itself, not by looking up a
  // live event.
  CUndoRecord* record = NewRecord(CUndoRecord::kDeletion, track, pos, prev, next, event, 0);
  if (record && event) record->m_bWasSelected = event->IsSelected() != 0;
  return Add(record);
}

uint16_t CUndoList::AddChange(CMidiObject* copy, int32_t track, uint16_t pos, uint16_t prev, uint16_t next,
                              uint32_t eventId) {
  return Add(NewRecord(CUndoRecord::kChange, track, pos, prev, next, copy, eventId));
}

uint16_t CUndoList::AddSelfRecord(CMidiObject* object) {
  return Add(NewRecord(CUndoRecord::kSelf, -1, 0, 0, 0, object, 0));
}

uint16_t CUndoList::OpenGroup(uint16_t tag) {
  CUndoRecord* record = NewRecord(CUndoRecord::kGroupOpen, -1, 0, 0, 0, nullptr, 0);
  if (record) record->m_wTag = tag;
  return Add(record);
}

uint16_t CUndoList::CloseGroup(uint16_t tag) {
  CUndoRecord* record = NewRecord(CUndoRecord::kGroupClose, -1, 0, 0, 0, nullptr, 0);
  if (record) record->m_wTag = tag;
  uint16_t pos = Add(record);
  if (!pos) return 0;
  // The close record just added is the tail, so the extent covers exactly the group being closed.
  // With nothing in between it has 2 records and 0 edits, and both are removed, their tags with
  // them.
  Extent extent = FindGroupExtent();
  if (extent.edits > 0) return pos;
  // A group that recorded nothing leaves no trace.
  for (int i = 0; i < extent.records; ++i) delete static_cast<CUndoRecord*>(RemoveTail());
  return 0;
}

void CUndoList::Clear() {
  while (CUndoRecord* record = static_cast<CUndoRecord*>(RemoveTail())) delete record;
}

// Walks back from the tail, adding 1 to the depth at a close and taking 1 off at an open, until it
// returns to 0. Open, edit, edit, close gives 4 records and 2 edits; a lone edit leaves the depth
// at 0 and stops after 1 record. Nested groups are counted within the outer one, and all tags met
// are combined.
CUndoList::Extent CUndoList::FindGroupExtent() const {
  Extent extent;
  int depth = 0;
  for (uint16_t pos = GetTailPosition(); pos && (extent.records == 0 || depth > 0); pos = PrevPosition(pos)) {
    auto* record = static_cast<CUndoRecord*>(GetAt(pos));
    ++extent.records;
    switch (record->m_nKind) {
      case CUndoRecord::kGroupClose:
        ++depth;
        extent.tag |= record->m_wTag;
        break;
      case CUndoRecord::kGroupOpen:
        --depth;
        extent.tag |= record->m_wTag;
        break;
      case CUndoRecord::kSelf:
        ++extent.edits;
        break;
      default:
        ++extent.edits;
        // -1 means no track met yet; a second, different track turns the result into
        // kSeveralTracks. Self records belong to no track and do not count here.
        if (extent.track == -1)
          extent.track = record->m_nTrack;
        else if (extent.track != record->m_nTrack)
          extent.track = kSeveralTracks;
        break;
    }
  }
  return extent;
}

int CUndoList::UndoGroup(CUndoList* other) {
  Extent extent = FindGroupExtent();
  if (extent.records == 0) return 0;
  // The group opens with the same tags so that reversing it sends the same kinds of hints;
  // CloseGroup drops it again if no inverse was recorded.
  if (other) other->OpenGroup(extent.tag);
  // Every record of the group is applied, newest first; the group's own open and close
  // records do nothing, and a lone record outside any group is undone like a group of one.
  for (int i = 0; i < extent.records; ++i) {
    auto* record = static_cast<CUndoRecord*>(RemoveTail());
    if (!record) break;
    record->Apply(*this, other);
    delete record;
  }
  if (other) other->CloseGroup(extent.tag);
  // The records of a group put their events back one by one; the end of each track, whose
  // time its own record restored, closes its track again.
  if (m_pSong) {
    for (const auto& track : m_pSong->m_Tracks)
      if (track) track->KeepEndLast();
    for (const auto& track : m_pSong->m_VoiceTracks)
      if (track) track->KeepEndLast();
  }
  SendHints(extent);
  // Must follow SendHints, whose hints still point to these events.
  for (CMidiEvent* event : m_Freed) event->FreeSelf();
  m_Freed.clear();
  m_Inserted.clear();
  m_Removed.clear();
  m_Changed.clear();
  m_ChangedRects.clear();
  m_AffectedTracks.clear();
  return 1;
}

void CUndoList::SendHints(const Extent& extent) {
  CMidDoc* doc = m_pSong ? m_pSong->m_pDoc : nullptr;
  if (!doc) return;
  uint8_t track = extent.track < 0 ? kNoTrack : uint8_t(extent.track);
  auto send = [&](long code, const std::vector<CMidiEvent*>* events, const std::vector<MidiRect>* rects) {
    CMidUpdateHint hint;
    hint.m_nTrack = track;
    if (events) hint.m_Events = *events;
    if (rects) hint.m_Rects = *rects;
    doc->UpdateViews(nullptr, code, &hint);
  };
  // The measure map is rebuilt first, so that views reacting to the hint find the new timing.
  if (extent.tag & kUndoTagTiming) {
    doc->RebuildMeasureMap();
    send(kHintSongLength, nullptr, nullptr);
    if (!doc->m_bHoldNotify) SequencerHooks().NotifyTransport(*doc, kNotifyTiming, 0);
  }
  if (!m_Inserted.empty()) send(kHintEventsInserted, &m_Inserted, nullptr);
  if (!m_Removed.empty()) send(kHintEventsRemoved, &m_Removed, nullptr);
  if (!m_Changed.empty()) send(kHintEventsMoved, &m_Changed, &m_ChangedRects);
  // Undoing several name events of one track adds its index repeatedly; sorting brings equal ones
  // together for unique, so 2, 0, 2 becomes 0, 2 and each track is announced once.
  std::sort(m_AffectedTracks.begin(), m_AffectedTracks.end());
  m_AffectedTracks.erase(std::unique(m_AffectedTracks.begin(), m_AffectedTracks.end()), m_AffectedTracks.end());
  for (int8_t index : m_AffectedTracks) {
    CMidiTrack* affected = doc->m_Song.GetTrack(index);
    // The track may no longer exist once the whole group is undone.
    if (!affected) continue;
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(index);
    doc->UpdateViews(nullptr, kHintTrackRenamed, &hint);
    SequencerHooks().NotifyTrackStrips(*doc, kStripTrackName, index, kAnyStripChannel);
    if (doc->m_pLinkedScore) ScoreMidi().TrackRenamedInScore(*doc, index, affected->GetDisplayName(4));
  }
}

}  // namespace vuvoze
