/*
 * Implements what events of different kinds share: identity, place in a track, time and level
 * relative to a parent, snapshot links and the head of the file encoding. Time and level are
 * stored as offsets, so code that must hold an event still across a change of parent reads the
 * absolute values first and stores them again afterwards. Identities go through one process-wide
 * table, which lets links saved by CaptureLinkIds be found again in RestoreLinks.
 */
#include "midi/midi_event.h"

#include <algorithm>
#include <unordered_map>

#include "midi/mid_doc.h"
#include "midi/midi_file.h"
#include "midi/midi_song.h"

namespace vuvoze {
namespace {

// Live events by identity, and the count of live event objects.
struct Registry {
  // Holds only events that were asked for an identity. The pointers are not owned; the identity's
  // destructor removes the entry.
  std::unordered_map<uint32_t, CMidiEvent*> events;
  uint32_t nextId = 1;
  long live = 0;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: events may die during teardown
  return *registry;
}

// Callers add in 64 bits, so a sum beyond the limits is cut here instead of wrapping.
int32_t ClampTime(int64_t t) { return int32_t(std::clamp<int64_t>(t, INT32_MIN + 1, kMaxEventTime)); }

}  // namespace

EventIdentity::EventIdentity() { ++TheRegistry().live; }

// The source's number is not taken over, since the copy's destructor would then erase the source's
// entry.
EventIdentity::EventIdentity(const EventIdentity&) { ++TheRegistry().live; }

EventIdentity::~EventIdentity() {
  Registry& r = TheRegistry();
  --r.live;
  if (m_nId) r.events.erase(m_nId);
}

CMidiEvent* FindEventById(uint32_t id) {
  if (!id) return nullptr;
  Registry& r = TheRegistry();
  auto it = r.events.find(id);
  return it == r.events.end() ? nullptr : it->second;
}

long LiveEventCount() { return TheRegistry().live; }

CMidiEvent::~CMidiEvent() = default;

uint32_t CMidiEvent::GetIdentity() {
  if (!m_Id.m_nId) {
    Registry& r = TheRegistry();
    uint32_t id = r.nextId++;
    // Zero means "no identity", so it is skipped when the counter wraps.
    if (id == 0) id = r.nextId++;
    r.events[id] = this;
    m_Id.m_nId = id;
  }
  return m_Id.m_nId;
}

CMidiTrack* CMidiEvent::GetTrack() const {
  if (!m_pSong || m_nTrack == kNoTrack) return nullptr;
  return m_pSong->GetTrack(int8_t(m_nTrack));
}

CMidDoc* CMidiEvent::GetDoc() const { return m_pSong ? m_pSong->m_pDoc : nullptr; }

void CMidiEvent::JoinTrack(const CMidiTrack& track) {
  m_nTrack = uint8_t(track.m_nIndex);
  m_pSong = track.m_pSong;
}

uint16_t CMidiEvent::GetNextInTrack() const {
  CMidiTrack* track = GetTrack();
  return track && m_wPos ? track->m_Events.NextPosition(m_wPos) : 0;
}

uint16_t CMidiEvent::GetPrevInTrack() const {
  CMidiTrack* track = GetTrack();
  return track && m_wPos ? track->m_Events.PrevPosition(m_wPos) : 0;
}

CMidiEvent* CMidiEvent::GetEventAt(int track, uint16_t position) const {
  if (!m_pSong) return nullptr;
  CMidiTrack* t = m_pSong->GetTrack(track);
  return t ? t->EventAt(position) : nullptr;
}

MidiRect CMidiEvent::GetRect() const {
  int32_t t = AbsTime();
  return {t, 0, t, 0};
}

int CMidiEvent::SetShortMessage(uint32_t message) {
  // Stores nothing and only compares kinds with the channel masked off: a message with status 0x93
  // matches a stored 0x90.
  if (!GetShortMessage(0)) return 0;
  return (message & 0xF0) == m_bStatus ? 1 : 0;
}

void CMidiEvent::DetachEditTools() {
  if (IsSelected() && m_pSong) {
    m_pSong->RemoveFromSelection(this);
    m_wSelPos = 0;
  }
  CMidiItem::DetachEditTools();
}

// Recurses up the parents, so their chain must not form a loop. An offset of -120 under a parent
// at 960 gives 840.
int32_t CMidiEvent::AbsTime() const { return ClampTime(int64_t(GetBaseTime()) + m_nTime); }

int32_t CMidiEvent::GetBaseTime() const {
  if (!m_pParent) return 0;
  int32_t fixed = GetFixedTime();
  return fixed != kNoTime ? fixed : m_pParent->AbsTime();
}

int CMidiEvent::GetBaseLevel() const { return m_pParent ? m_pParent->GetAbsLevel() : 0; }

int CMidiEvent::SetAbsLevel(int level) {
  int base = GetBaseLevel();
  m_nLevel = int16_t(level - base);
  return base;
}

void CMidiEvent::SetTime(int32_t time) {
  if (time < 0) time = 0;
  m_nTime = ClampTime(int64_t(time) - GetBaseTime());
  if (CMidDoc* doc = GetDoc(); doc && time > doc->GetSongLength()) doc->SetSongLength(time, true, true, nullptr);
}

void CMidiEvent::SetParent(CMidiEvent* parent, bool recordUndo, bool keepAbsolute) {
  if (parent == m_pParent) return;
  if (recordUndo) RecordChange();
  if (!keepAbsolute) {
    m_pParent = parent;
    return;
  }
  // Both values depend on m_pParent and must be read before it changes. Offset 100 under a parent
  // at 480 is time 580; under a new parent at 960 it becomes -380.
  int32_t time = AbsTime();
  int level = GetAbsLevel();
  m_pParent = parent;
  SetTime(time);
  SetAbsLevel(level);
}

int CMidiEvent::GetScoreAddress(uint8_t* part, uint8_t* page, uint8_t* system, uint8_t* staff) const {
  return m_pParent ? m_pParent->GetScoreAddress(part, page, system, staff) : -1;
}

void CMidiEvent::SetScoreAddress(uint8_t part, uint8_t page, uint8_t system, uint8_t staff) {
  if (m_pParent) m_pParent->SetScoreAddress(part, page, system, staff);
}

void CMidiEvent::ResetLinks() {
  m_pFirstTool = nullptr;
  m_wSelPos = 0;
  if (m_pParent) {
    int32_t time = AbsTime();
    m_pParent = nullptr;
    // Without a parent the base is 0, so the absolute time is itself the offset. Unlike SetTime,
    // this leaves the song length alone.
    m_nTime = time;
  }
  m_nLevel = 0;
}

void CMidiEvent::CopyEvent(const CMidiEvent& source) {
  FreeData();
  // The fallback also overwrites position, track and parent, hence SavePlacement before and
  // RestorePlacement after; the identity survives because its assignment does nothing.
  if (!AssignFrom(source)) CMidiEvent::operator=(source);
}

CMidiEvent::Placement CMidiEvent::SavePlacement() const {
  return {m_pSong, m_nTrack, m_wPos, m_wSelPos, m_pParent, GetAbsLevel()};
}

void CMidiEvent::RestorePlacement(const Placement& placement) {
  m_pSong = placement.pSong;
  m_nTrack = placement.nTrack;
  m_wPos = placement.wPos;
  m_wSelPos = placement.wSelPos;
  // The time in force here is kept and re-expressed against the saved parent, whereas the level
  // returns to its saved value. The level comes last because its base depends on the parent.
  if (m_pParent != placement.pParent) {
    int32_t time = AbsTime();
    m_pParent = placement.pParent;
    SetTime(time);
  }
  SetAbsLevel(placement.nAbsLevel);
}

int CMidiEvent::ResortInTrack() {
  CMidiTrack* track = GetTrack();
  return track ? track->ReorderEvent(m_wPos) : 0;
}

CMidiEvent* CMidiEvent::FindSameTimeMatch(bool last) const {
  CMidiTrack* track = GetTrack();
  if (!track || !m_wPos) return nullptr;
  int32_t time = AbsTime();
  CMidiEvent* found = nullptr;
  for (uint16_t pos = track->m_Events.NextPosition(m_wPos); pos; pos = track->m_Events.NextPosition(pos)) {
    CMidiEvent* event = track->EventAt(pos);
    // The list is ordered by time, so the first event at another time ends the search.
    if (!event || event->AbsTime() != time) break;
    if (event->Matches(*this)) {
      found = event;
      if (!last) break;
    }
  }
  return found;
}

void CMidiEvent::PrepareSnapshot(CMidiObject& copy) {
  if (auto* snapshot = dynamic_cast<CMidiEvent*>(&copy)) snapshot->CaptureLinkIds();
}

void CMidiEvent::CaptureLinkIds() {
  m_LinkIds.nParent = m_pParent ? m_pParent->GetIdentity() : 0;
  CMidiEvent* partner = GetPartner();
  m_LinkIds.nPartner = partner ? partner->GetIdentity() : 0;
}

void CMidiEvent::RestoreLinks(const CMidiEvent& snapshot) {
  // An identity of 0 or of a destroyed event gives no parent. The time offset is left as it is.
  m_pParent = FindEventById(snapshot.m_LinkIds.nParent);
  RestorePartner(FindEventById(snapshot.m_LinkIds.nPartner));
  m_LinkIds = {};
}

int CMidiEvent::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  if (!(status & 0x80)) return 0;
  m_bStatus = status;
  file.AddDeltaTime(delta);
  m_nTime = file.RunningTime();
  return 1;
}

void CMidiEvent::WriteHead(CMidiFile& file, uint8_t status, uint8_t& runningStatus, int32_t& lastTime,
                           int32_t offset) const {
  int64_t time = int64_t(AbsTime()) - offset;
  // With an offset of 400 and a last time of 480, an event at 1000 is written at 600 with delta
  // 120. An earlier event gets delta 0, and lastTime does not move back.
  int64_t delta = std::max<int64_t>(0, time - lastTime);
  // 0x0FFFFFFF is the largest value a four-byte variable-length quantity holds.
  file.WriteVarLen(uint32_t(std::min<int64_t>(delta, 0x0FFFFFFF)));
  if (status != runningStatus || status >= kStatusSysEx) file.WriteMidiByte(status);
  // Also set after system-exclusive and meta events, so the next channel message differs and
  // writes its own status byte.
  runningStatus = status;
  if (time > lastTime) lastTime = ClampTime(time);
}

int CMidiEvent::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int) {
  try {
    WriteHead(file, m_bStatus, runningStatus, lastTime, offset);
  } catch (const CmmioError&) {
    // WriteHead updates the running status and last time only after its writes, so a failed one
    // leaves both unchanged.
    return 0;
  }
  return 1;
}

}  // namespace vuvoze
