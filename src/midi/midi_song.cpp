// The song.
//   tracks by index, step and ordinal
//   end time, selection bounds and key range
//   tempo, time signature, key signature and time-code offset in track 0
//   file division and time base
//   channel settings across tracks and free channel keys

#include "midi/midi_song.h"

#include <algorithm>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/event_cursor.h"
#include "midi/mid_doc.h"
#include "midi/sequencer_hooks.h"
#include "midi/services.h"

namespace vuvoze {
namespace {

// GetTimeSignature and SetTimeSignature both fall back on these values, so a metre byte stored as
// 0 and one passed as 0 mean the same. The denominator is a power of two: 2 stands for 4, 3 for 8.
constexpr uint8_t kDefaultNumerator = 4;
constexpr uint8_t kDefaultDenominator = 2;  // a quarter note
constexpr uint8_t kDefaultThirtySeconds = 8;
constexpr int kDeviceCount = 32;
constexpr uint16_t kDrumChannelBit = 1u << 9;  // MIDI channel 10 is never offered
constexpr int32_t kRelativeTempoLevel = -1;
constexpr uint32_t kLastRelativeTempo = 3;
// Keeps bit 15 of a division clear, because ApplyFileDivision takes a set bit 15 as the sign of a
// time-code division.
constexpr uint16_t kMaxTicksDivision = 0x7FFF;

uint32_t CurrentTicksPerWhole(const CMidDoc& doc) {
  uint32_t w = doc.m_nTicksPerWhole[1];
  return w ? w : kDefaultTicksPerWhole;
}

// The result is never 0 as long as the default is not, which matters because GetTempo divides by
// it.
uint32_t CurrentTicksPerSecond(const CMidDoc& doc) {
  uint32_t s = doc.m_nTicksPerSecond[1];
  return s ? s : kDefaultTicksPerSecond;
}

// Ticks of a whole note divided by 2^power; a power the metre cannot have gives 0.
uint32_t WholeOver(uint32_t whole, uint8_t power) { return power < 32 ? whole >> power : 0; }

}  // namespace

// --- tracks ---

CMidiSong::CMidiSong(CMidDoc& doc) : m_pDoc(&doc) {
  // Both histories hold a plain pointer to this song, so the song must stay at one address while
  // they are in use.
  m_Undo.m_pSong = this;
  m_Redo.m_pSong = this;
}

CMidiSong::~CMidiSong() = default;

// Negative indexes map to the voice tracks by complement: -1 gives entry 0, -2 gives entry 1. An
// ordinary slot may be empty, so a valid index can still give nullptr and callers must test the
// result.
CMidiTrack* CMidiSong::GetTrack(int index) const {
  if (index == kNoTrack) return nullptr;
  if (index >= 0) return size_t(index) < m_Tracks.size() ? m_Tracks[size_t(index)].get() : nullptr;
  size_t voice = size_t(~index);
  return voice < m_VoiceTracks.size() ? m_VoiceTracks[voice].get() : nullptr;
}

int CMidiSong::GetTrackCount() const {
  return int(std::count_if(m_Tracks.begin(), m_Tracks.end(), [](const auto& t) { return t != nullptr; }));
}

bool CMidiSong::HasConductorTrack() const {
  const CMidiTrack* first = m_Tracks.empty() ? nullptr : m_Tracks.front().get();
  return first && m_Tracks.size() > 1 && first->m_dwChannelMask == 0;
}

// Any negative index starts the search at slot 0, and kNoTrack starts it past the last slot and
// gives kNoTrack again, so a loop that has run off the end stays there.
int CMidiSong::GetNextTrack(int index) const {
  for (size_t i = size_t(std::max(index + 1, 0)); i < m_Tracks.size(); ++i)
    if (m_Tracks[i]) return int(i);
  return kNoTrack;
}

int CMidiSong::GetFirstTrack() const { return GetNextTrack(-1); }

// The index is first clamped to the slot count, so a value past the end, kNoTrack included, finds
// the last existing track.
int CMidiSong::GetPrevTrack(int index) const {
  for (int i = std::min(index, int(m_Tracks.size())) - 1; i >= 0; --i)
    if (m_Tracks[size_t(i)]) return i;
  return kNoTrack;
}

int CMidiSong::GetLastTrack() const { return GetPrevTrack(int(m_Tracks.size())); }

// Counts existing tracks from 0 and skips empty slots: with slots 0, 2 and 3 filled, n = 1 gives
// index 2 and n = 3 gives kNoTrack. A negative n gives the first track.
int CMidiSong::GetNthTrackIndex(int n) const {
  int index = GetFirstTrack();
  for (int k = 0; k < n && index != kNoTrack; ++k) index = GetNextTrack(index);
  return index;
}

// The inverse of GetNthTrackIndex: with slots 0, 2 and 3 filled, index 3 has ordinal 2. An empty
// slot has no ordinal.
int CMidiSong::GetTrackOrdinal(int index) const {
  if (index < 0 || size_t(index) >= m_Tracks.size() || !m_Tracks[size_t(index)]) return kNoTrack;
  int ordinal = -1;
  for (int i = 0; i <= index; ++i)
    if (m_Tracks[size_t(i)]) ++ordinal;
  return ordinal;
}

// The new index is the slot count, so empty slots are not reused. The limit keeps indexes at 126
// or below, since 127 means no track. The song takes ownership; a refused track is destroyed with
// the parameter.
CMidiTrack* CMidiSong::AppendTrack(std::unique_ptr<CMidiTrack> track) {
  if (!track || m_Tracks.size() >= size_t(kMaxTracks)) return nullptr;
  int index = int(m_Tracks.size());
  track->m_nIndex = int8_t(index);
  track->m_nNumber = index;
  track->m_pSong = this;
  m_Tracks.push_back(std::move(track));
  return m_Tracks.back().get();
}

// --- times and ranges ---

int32_t CMidiSong::GetEndTime() const {
  // Only ordinary tracks count. A track that answers kNoTime is passed over so that the marker
  // cannot become the end; a song without usable tracks ends at 0.
  int32_t end = 0;
  for (auto it = m_Tracks.rbegin(); it != m_Tracks.rend(); ++it) {
    if (!*it) continue;
    int32_t t = (*it)->GetEndTime();
    if (t != kNoTime) end = std::max(end, t);
  }
  return end;
}

MidiRect CMidiSong::GetSelectionBounds() const {
  // An empty selection returns left as kNoTime and right as 0, so callers can recognise it by
  // left. A paired note-on moves only left and a paired note-off only right, which relies on both
  // halves being selected; other events move both. Top and bottom stay 0.
  MidiRect r{kNoTime, 0, 0, 0};
  for (uint16_t pos = m_Selection.GetHeadPosition(); pos;) {
    auto* event = static_cast<CMidiEvent*>(m_Selection.GetNext(pos));
    if (!event) continue;
    int32_t t = event->AbsTime();
    // A selected note spans from its note-on to its note-off.
    if (!(event->IsNoteOff() && event->GetNoteOn())) r.left = std::min(r.left, t);
    if (!(event->IsNoteOn() && event->GetNoteOff())) r.right = std::max(r.right, t);
  }
  return r;
}

int CMidiSong::RemoveFromSelection(CMidiEvent* event) {
  // The list entry must hold this very event. Without that comparison, an outdated m_wSelPos would
  // take a different event out of the selection.
  if (!event || !event->m_wSelPos || m_Selection.GetAt(event->m_wSelPos) != event) return 0;
  m_Selection.RemoveAt(event->m_wSelPos);
  return 1;
}

// When no note lies in the range, lowest comes back as 0x7FFF and highest as 0, so lowest above
// highest means nothing was found. Key 0 never lowers the minimum.
void CMidiSong::GetKeyRange(int* lowest, int* highest, int32_t from, int32_t to, int track) const {
  int low = 0x7FFF;
  int high = 0;
  int first = track == kNoTrack ? 0 : track;
  int last = track == kNoTrack ? GetLastTrack() : track;
  CMidiEventCursor cursor(const_cast<CMidiSong*>(this), first, last, kAllChannelClasses, from, from, to);
  do {
    const CMidiEvent* event = cursor.GetCurrent();
    // In a do-while loop, continue jumps to the condition, so MoveNext still runs and the cursor
    // cannot stick on a skipped event.
    if (!event || !event->IsNote()) continue;
    int key = event->GetKey();
    if (key) low = std::min(low, key);
    high = std::max(high, key);
  } while (cursor.MoveNext());
  if (lowest) *lowest = low;
  if (highest) *highest = high;
}

uint32_t CMidiSong::GetTicksPerWhole() const { return CurrentTicksPerWhole(*m_pDoc); }

int CMidiSong::HasNoteOverlapConflict() const {
  // Stops at the first track with a nonzero answer and passes that value on; later tracks are then
  // not examined.
  for (const auto& track : m_Tracks)
    if (track)
      if (int r = track->HasOverlappingNotes()) return r;
  return 0;
}

// --- tempo, metre, key and time-code offset ---

const CMidiEvent* CMidiSong::FindMetaInForce(uint8_t type, int32_t time) const {
  CMidiTrack* track = Track0();
  if (!track) return nullptr;
  // The probe is only a search key on the stack and never enters the track; its type and level
  // decide which stored events match.
  CMidiMetaEvent probe(type, 0, nullptr);
  probe.m_nLevel = 1;  // an absolute tempo: relative tempo marks do not match it
  return track->EventAt(probe.FindMatch(*track, true, false, time, 0));
}

void CMidiSong::GetTempo(uint32_t* out, int32_t time) const {
  // Without track 0 the output is left untouched, so callers should set it beforehand.
  if (!Track0()) return;
  const CMidiMetaEvent* tempo = AsMetaEvent(FindMetaInForce(kMetaTempo, time));
  uint32_t value;
  // With no tempo event, the quarter length in microseconds follows from the document's rates: 384
  // ticks a whole note at 192 ticks a second give 384 * 250000 / 192 = 500000. The product is
  // taken in 64 bits because it can exceed 32, and the result is capped to fit.
  if (tempo)
    value = tempo->GetTempoValue();
  else
    value = uint32_t(std::min<uint64_t>(
        uint64_t(CurrentTicksPerWhole(*m_pDoc)) * 250000 / CurrentTicksPerSecond(*m_pDoc), UINT32_MAX));
  if (out) *out = value;
}

uint16_t CMidiSong::InsertIntoTrack0(CMidiEvent& event, int32_t time, bool forward, bool replace, uint16_t start) {
  // Track 0 is dereferenced unchecked, so each caller tests for it first. The song is lengthened
  // before the insertion so that the event does not land beyond its end.
  CMidiTrack* track = Track0();
  if (time < 0) time = 0;
  event.m_nTime = time;
  if (time > m_pDoc->GetSongLength()) m_pDoc->SetSongLength(time, true, true, nullptr);
  return event.InsertIntoTrack(*track, forward, replace, start, 0, true, true);
}

uint16_t CMidiSong::SetTempo(uint32_t tempo, int32_t time, bool forward, bool replace, uint16_t start, bool notify,
                             uint8_t percent) {
  if (tempo == 0) tempo = kDefaultTempoQuarter;
  // A tempo event has three data bytes, so an oversized value is refused here, before the document
  // or its undo history is touched.
  if (tempo > kMaxTempoQuarter) return kPosNone;
  uint8_t data[3] = {uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)};
  CMidiMetaEvent event(kMetaTempo, 3, data);
  event.m_nTempoPercent = percent;
  // Values 1 to 3 are not microseconds but relative marks. They get level -1, which keeps
  // FindMetaInForce from returning them as the tempo in force.
  bool relative = tempo <= kLastRelativeTempo;
  event.m_nLevel = relative ? int16_t(kRelativeTempoLevel) : 1;
  // Tested before the undo group opens, so that this early return cannot leave a group unclosed.
  if (!Track0()) return kPosNone;
  m_pDoc->BeginUndoGroup(kUndoTagTiming);
  uint16_t pos = InsertIntoTrack0(event, time, forward, replace, start);
  // The level is set on the event stored in the track, since the local one is discarded on return.
  // An absolute tempo goes in with level 1 and is then set to level 0.
  if (pos && pos != kPosNone) Track0()->EventAt(pos)->SetAbsLevel(relative ? kRelativeTempoLevel : 0);
  m_pDoc->RebuildMeasureMap();
  m_pDoc->EndUndoGroup(kUndoTagTiming);
  if (notify && !m_pDoc->m_bHoldNotify) SequencerHooks().NotifyTransport(*m_pDoc, kNotifyTiming, 0);
  return pos;
}

void CMidiSong::GetTimeSignature(uint8_t* num, uint8_t* den, uint8_t* clocks, uint8_t* thirtySeconds,
                                 int32_t time) const {
  if (!Track0()) return;
  uint8_t n = kDefaultNumerator, d = kDefaultDenominator, c = 0, q = 0;
  const CMidiEvent* found = FindMetaInForce(kMetaTimeSignature, time);
  const CMidiMetaEvent* meta = AsMetaEvent(found);
  if (meta && meta->DataSize() == 4 && meta->GetData()) {
    const uint8_t* b = meta->GetData();
    n = b[0], d = b[1], c = b[2], q = b[3];
    // Only a metre with both bytes 0 counts as unset. A denominator of 0 beside a real numerator
    // is kept, since 2^0 is a whole note: 4 and 0 read as 4/1.
    if (n == 0 && d == 0) d = kDefaultDenominator;
  }
  if (num) *num = n ? n : kDefaultNumerator;
  if (d & 0x80) d = kDefaultDenominator;
  if (den) *den = d;
  // A missing clock byte is derived from the beat length: 384 ticks a whole note shifted right by
  // 2 give 96.
  if (clocks) *clocks = c ? c : uint8_t(WholeOver(CurrentTicksPerWhole(*m_pDoc), d));
  if (thirtySeconds) *thirtySeconds = q ? q : kDefaultThirtySeconds;
}

void CMidiSong::SetTimeSignature(uint8_t num, uint8_t den, uint8_t clocks, uint8_t thirtySeconds, int32_t time) {
  // Defaults are filled in before storing, by the same rules GetTimeSignature applies when
  // reading, so the event carries the values that are read back.
  if ((den & 0x80) || (num == 0 && den == 0)) den = kDefaultDenominator;
  if (clocks == 0) clocks = uint8_t(WholeOver(CurrentTicksPerWhole(*m_pDoc), den));
  uint8_t data[4] = {num ? num : kDefaultNumerator, den, clocks, thirtySeconds ? thirtySeconds : kDefaultThirtySeconds};
  if (!Track0()) return;
  CMidiMetaEvent event(kMetaTimeSignature, 4, data);
  m_pDoc->BeginUndoGroup(kUndoTagTiming);
  InsertIntoTrack0(event, time, true, true, 0);
  m_pDoc->EndUndoGroup(kUndoTagTiming);
}

void CMidiSong::SetKeySignature(int8_t key, bool minor, int32_t time) {
  if (CMidiTrack* track = Track0()) track->SetKeySignature(key, minor, time);
}

void CMidiSong::SetSmpteOffset(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames, uint8_t fractions) {
  uint8_t data[5] = {hours, minutes, seconds, frames, fractions};
  if (!Track0()) return;
  CMidiMetaEvent event(kMetaSmpteOffset, 5, data);
  m_pDoc->BeginUndoGroup();
  InsertIntoTrack0(event, 0, true, true, 0);
  m_pDoc->EndUndoGroup();
}

void CMidiSong::ApplyFileDivision() {
  CMidDoc* doc = m_pDoc;
  uint16_t division = m_Header.m_wDivision;
  doc->m_bAbsoluteTime = (division & 0x8000) != 0;
  if (!doc->m_bAbsoluteTime) {
    // The division counts ticks a quarter note: 480 gives 1920 ticks a whole note and, below, 960
    // ticks a second.
    uint32_t whole = uint32_t(division & 0x7FFF) * 4;
    if (!whole) whole = kDefaultTicksPerWhole;
    doc->SetTicksPerWhole(whole);
    // A file plays at 120 quarters a minute until its first tempo event: a whole note lasts
    // two seconds, whatever the file's resolution.
    doc->SetTicksPerSecond(std::max<uint32_t>(1, whole / 2));
    doc->m_nSmpteFrames = 0;
    return;
  }
  doc->SetTicksPerWhole(kDefaultTicksPerWhole);
  // In a time-code division the high byte is the negated frame rate and the low byte the ticks a
  // frame: 0xE728 gives 25 frames of 40 ticks, so 1000 ticks a second.
  int frames = -int(int8_t(division >> 8));
  if (frames == 0) frames = 30;
  doc->m_nSmpteFrames = uint8_t(frames);
  uint32_t perSecond = uint32_t(frames) * (division & 0xFF);
  doc->SetTicksPerSecond(perSecond ? perSecond : kDefaultTicksPerSecond);
}

uint16_t CMidiSong::ComputeFileDivision() {
  CMidDoc* doc = m_pDoc;
  uint16_t division;
  // Reverses ApplyFileDivision: 25 frames at 1000 ticks a second give 0xE7 and 1000 / 25 = 0x28,
  // so 0xE728. Otherwise a quarter of the whole note is used, 1920 giving 480. The result is also
  // kept in the header.
  if (doc->m_bAbsoluteTime && doc->m_nSmpteFrames) {
    uint8_t frames = doc->m_nSmpteFrames;
    division =
        uint16_t(0x8000 | (uint16_t(-int(frames)) << 8 & 0xFF00) | ((CurrentTicksPerSecond(*m_pDoc) / frames) & 0xFF));
  } else {
    division = uint16_t(std::min<uint32_t>(CurrentTicksPerWhole(*m_pDoc) / 4, kMaxTicksDivision));
  }
  m_Header.m_wDivision = division;
  return division;
}

// --- channel settings across tracks ---

namespace {

// The latest event found by `query` (track, slot) over the slots in use whose key is key.
template <class Query>
CMidiEvent* FindLatestOnKey(const CMidiSong& song, uint16_t key, Query query) {
  CMidiEvent* best = nullptr;
  // Starts below 0 so that an event at time 0 can win. The later comparison is strict, so among
  // events at equal times the first one met, in the lowest track and slot, is kept.
  int32_t bestTime = -1;
  for (const auto& track : song.m_Tracks) {
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (track->m_aSlotKey[slot] != key || track->m_aSlotCount[slot] == 0) continue;
      uint16_t pos = 0;
      query(*track, slot, &pos);
      CMidiEvent* event = track->EventAt(pos);
      if (event && event->AbsTime() > bestTime) {
        best = event;
        bestTime = event->AbsTime();
      }
    }
  }
  return best;
}

}  // namespace

CMidiEvent* CMidiSong::FindControllerEvent(uint8_t controller, uint16_t key, int32_t time) const {
  return FindLatestOnKey(*this, key, [&](const CMidiTrack& track, int slot, uint16_t* pos) {
    track.GetControllerAt(slot, controller, time, pos);
  });
}

CMidiEvent* CMidiSong::FindProgramEvent(uint16_t key, int32_t time) const {
  return FindLatestOnKey(
      *this, key, [&](const CMidiTrack& track, int slot, uint16_t* pos) { track.GetProgramAt(slot, time, pos); });
}

int CMidiSong::SetChannelController(uint16_t key, int32_t time, uint8_t controller, uint8_t value) {
  for (const auto& track : m_Tracks) {
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (track->m_aSlotKey[slot] == key && track->m_aSlotCount[slot] != 0)
        track->InsertControlChange(slot, time, controller, value);
  }
  // This is the number of track slots, empty ones included, and not the number of controllers
  // inserted.
  return int(m_Tracks.size());
}

int CMidiSong::GetFreeChannelKeys(uint16_t* keys, int capacity) const {
  if (!keys || capacity <= 0) return 0;
  uint16_t used[kDeviceCount];
  std::fill(std::begin(used), std::end(used), kDrumChannelBit);
  for (const auto& track : m_Tracks) {
    if (!track) continue;
    // A track with this flag reserves the keys of all its slots; in other tracks a slot without
    // events leaves its key free.
    bool allUsed = (track->m_wFlags & kTrackKeepSlotKeys) != 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!allUsed && track->CountSlotEvents(slot, false) == 0) continue;
      uint16_t key = track->m_aSlotKey[slot];
      // A key is device * 16 + channel, so 37 is channel 5 of device 2. The bound keeps a key
      // outside the table from writing past it.
      if ((key >> 4) < kDeviceCount) used[key >> 4] |= uint16_t(1u << (key & 0x0F));
    }
  }
  // One bit for each output port, which is why only 8 devices are offered although more are
  // tracked. Keys come out in ascending order until capacity is reached.
  uint8_t enabled = m_pDoc->Env().Devices.SelectedOutputPorts();
  int n = 0;
  for (int device = 0; device < 8 && n < capacity; ++device) {
    if (!(enabled & (1u << device))) continue;
    for (int channel = 0; channel < kSlotCount && n < capacity; ++channel)
      if (!(used[device] & (1u << channel))) keys[n++] = uint16_t(device * 16 + channel);
  }
  return n;
}

}  // namespace vuvoze
