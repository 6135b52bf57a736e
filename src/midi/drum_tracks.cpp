/*
 * Edits the list of drum definitions of a score, turns it into a playable track and builds new
 * styles from existing notes. The edits change ranges or names freely and then call Normalize,
 * which trims overlaps, joins equal neighbours and lets FillGaps cover what is left with silent
 * definitions. GenerateDrumTrack walks the measures of the sequence, finds the definition for each
 * and fits its pattern events into that measure's length. CollectDrumPattern goes the other way,
 * from ticks in a sequence to beats and thousandths in a style.
 */
#include "midi/drum_tracks.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "midi/measure_map.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrDrums = 61482;
constexpr uint8_t kControllerPan = 10;
// The limit a definition's begin may take in the dialog when nothing named follows it.
constexpr int kOpenLimit = 998;

bool IsSilent(const CDrumData& d) { return d.m_strName.empty(); }

CDrumData Definition(const std::string& name, int32_t begin, int32_t end) {
  CDrumData d;
  d.m_strName = name;
  d.m_nBegin = begin;
  d.m_nEnd = end;
  return d;
}

}  // namespace

// ---- as the score file keeps them ---------------------------------------------------------

void DrumTrackList::Add(const std::string& style, int32_t first, int32_t last) {
  // A definition added at measure 8 makes the one before it end at 7. The unsigned subtraction
  // keeps the smallest int32_t from overflowing.
  if (!m_Items.empty()) m_Items.back().m_nEnd = int32_t(uint32_t(first) - 1u);  // wraps like the stored word
  m_Items.push_back(Definition(style, first, last));
}

void DrumTrackList::RemoveAll() {
  m_Items.clear();
  m_nSelected = -1;
}

std::vector<DrumTrackDef> DrumTrackList::Definitions() const {
  std::vector<DrumTrackDef> out;
  out.reserve(m_Items.size());
  for (const CDrumData& d : m_Items) out.push_back({d.m_strName, d.m_nBegin, d.m_nEnd});
  return out;
}

// ---- selection ----------------------------------------------------------------------------

void DrumTrackList::Select(int index) {
  if (index < 0 || m_Items.empty()) {
    m_nSelected = -1;
    return;
  }
  m_nSelected = std::min(index, Count() - 1);
}

std::list<CDrumData>::iterator DrumTrackList::SelectedIt() {
  // The index can outlive a shrinking list, so it is checked here before the iterator is advanced.
  if (m_nSelected < 0 || m_nSelected >= Count()) return m_Items.end();
  return std::next(m_Items.begin(), m_nSelected);
}

CDrumData* DrumTrackList::GetSelectedItem() {
  auto it = SelectedIt();
  return it == m_Items.end() ? nullptr : &*it;
}

bool DrumTrackList::IsFirstSelected() const { return m_nSelected == 0 && !m_Items.empty(); }

// No selection also counts as the last one.
bool DrumTrackList::IsLastSelected() const { return m_nSelected < 0 || m_nSelected >= Count() - 1; }

CDrumData* DrumTrackList::FindDefinition(int32_t measure) {
  // Compared as unsigned, a stored end of -1 is the largest measure, so such a range has no upper
  // limit.
  for (CDrumData& d : m_Items)
    if (uint32_t(d.m_nBegin) <= uint32_t(measure) && uint32_t(measure) <= uint32_t(d.m_nEnd)) return &d;
  return nullptr;
}

bool DrumTrackList::LoadPatterns() {
  for (CDrumData& d : m_Items) {
    if (IsSilent(d)) continue;
    if (!d.HasEvents()) d.Load(true);
    if (d.HasEvents()) return true;
  }
  return false;
}

// ---- keeping the invariant ----------------------------------------------------------------

void DrumTrackList::Sort() {
  // The sort is stable, so a definition appended with the same begin as an older one stays behind
  // it. Normalize relies on that order to let the newer one win.
  m_Items.sort([](const CDrumData& a, const CDrumData& b) { return uint32_t(a.m_nBegin) < uint32_t(b.m_nBegin); });
}

bool DrumTrackList::Normalize(bool removeSilent) {
  // Silent definitions only fill space, so they can go first and FillGaps puts back those still
  // needed.
  if (removeSilent) m_Items.remove_if(IsSilent);
  bool changed = false;
  for (auto r = m_Items.begin(); r != m_Items.end() && std::next(r) != m_Items.end(); ++r) {
    CDrumData& s = *std::next(r);
    // The later definition wins an overlap: 0-9 followed by 4-12 becomes 0-3 and 4-12. With equal
    // begins the earlier one is left with an end below its begin and is removed after the loop.
    if (r->m_nEnd >= s.m_nBegin) {
      r->m_nEnd = s.m_nBegin - 1;
      changed = true;
    }
    // Equal styles that touch are joined into the later one: 0-3 and 4-7 give 0-7, and the first
    // becomes 0 to -1, an empty range. The 64-bit sum keeps an end of kDrumTrackToEnd from
    // overflowing.
    if (r->m_strName == s.m_strName && int64_t(s.m_nBegin) == int64_t(r->m_nEnd) + 1) {
      s.m_nBegin = r->m_nBegin;
      r->m_nEnd = r->m_nBegin - 1;
      changed = true;
    }
  }
  m_Items.remove_if([](const CDrumData& d) { return d.m_nEnd < d.m_nBegin; });
  // Dropping emptied or silent definitions can bring new neighbours together, so a changed list is
  // gone through again until a pass changes nothing.
  if (changed) return Normalize(true);
  return FillGaps();
}

bool DrumTrackList::FillGaps() {
  // The gaps are collected apart so that the walk over m_Items doesn't meet its own additions; the
  // sort then puts them in place.
  std::list<CDrumData> gaps;
  if (m_Items.empty()) {
    gaps.push_back(Definition("", 0, kDrumTrackToEnd));
  } else {
    if (m_Items.front().m_nBegin != 0) gaps.push_back(Definition("", 0, m_Items.front().m_nBegin - 1));
    for (auto r = m_Items.begin(); std::next(r) != m_Items.end(); ++r) {
      const CDrumData& s = *std::next(r);
      // Between 0-3 and a definition beginning at 8 this adds a silent 4-7.
      if (int64_t(s.m_nBegin) != int64_t(r->m_nEnd) + 1) gaps.push_back(Definition("", r->m_nEnd + 1, s.m_nBegin - 1));
    }
    if (m_Items.back().m_nEnd != kDrumTrackToEnd) gaps.push_back(Definition("", m_Items.back().m_nEnd + 1, kDrumTrackToEnd));
  }
  const bool added = !gaps.empty();
  m_Items.splice(m_Items.end(), gaps);
  Sort();
  return added;
}

// ---- edits --------------------------------------------------------------------------------

void DrumTrackList::DeleteSelected() {
  auto it = SelectedIt();
  if (it == m_Items.end()) return;
  // Deleting the silent tail hands its range to the definition before it. Without this, FillGaps
  // would put the same silent tail back.
  if (IsSilent(*it) && it->m_nEnd == kDrumTrackToEnd && it != m_Items.begin()) std::prev(it)->m_nEnd = kDrumTrackToEnd;
  it->Clear();
  Normalize(true);
  // The list may be shorter now, so selecting again brings the index back into range.
  Select(m_nSelected);
}

void DrumTrackList::DeleteAll() {
  m_Items.clear();
  m_nSelected = -1;
  // On an empty list this leaves one silent definition over the whole score, where RemoveAll
  // leaves none.
  Normalize(false);
}

bool DrumTrackList::SwapWithPrevious() {
  auto it = SelectedIt();
  if (it == m_Items.end() || it == m_Items.begin()) return false;
  auto prev = std::prev(it);
  // The ranges change hands and the styles stay with their objects: A over 0-3 and B over 4-9
  // become B over 0-3 and A over 4-9. The open end therefore stays with the last place in the
  // list.
  std::swap(it->m_nBegin, prev->m_nBegin);
  std::swap(it->m_nEnd, prev->m_nEnd);
  Sort();
  Normalize(false);
  // The selection follows the moved style to its new place.
  Select(m_nSelected - 1);
  return true;
}

bool DrumTrackList::SwapWithNext() {
  auto it = SelectedIt();
  if (it == m_Items.end() || std::next(it) == m_Items.end()) return false;
  auto next = std::next(it);
  std::swap(it->m_nBegin, next->m_nBegin);
  std::swap(it->m_nEnd, next->m_nEnd);
  Sort();
  Normalize(false);
  Select(m_nSelected + 1);
  return true;
}

void DrumTrackList::AddDefinition(const std::string& name, int32_t begin, int32_t end) {
  CDrumData d = Definition(name, begin, end);
  // A style that can't be read still becomes a definition with its name and range, but without
  // events.
  d.Load(true);
  if (!m_Items.empty()) m_Items.back().m_nEnd = begin - 1;
  m_Items.push_back(std::move(d));
  Sort();
  // An empty name adds a silent definition, which must not be swept out at once.
  Normalize(!name.empty());
}

void DrumTrackList::InsertDefinition(const std::string& name, int32_t begin) {
  CDrumData d = Definition(name, begin, kDrumTrackToEnd);
  d.Load(true);
  // The new range may overlap everything after begin; Normalize then cuts it. Inserted at 4 before
  // a definition at 8, it ends at 7, and an older one that also began at 4 disappears.
  m_Items.push_back(std::move(d));
  Sort();
  Normalize(!name.empty());
}

void DrumTrackList::AppendDefinition(const std::string& name) {
  // Beginning one measure after the last begin leaves that definition a single measure: 4 to the
  // end becomes 4-4.
  InsertDefinition(name, m_Items.empty() ? 0 : m_Items.back().m_nBegin + 1);
}

int DrumTrackList::PrevNamedBegin() const {
  if (m_nSelected < 0 || m_nSelected >= Count()) return 0;
  auto it = std::next(m_Items.begin(), m_nSelected);
  for (int j = m_nSelected - 1; j >= 1; --j) {
    --it;
    // Silent definitions are passed over. A named one beginning at measure 4 gives 5.
    if (!IsSilent(*it)) return 1 + it->m_nBegin;
  }
  return 0;
}

int DrumTrackList::NextNamedLimit() const {
  if (m_nSelected < 0 || m_nSelected >= Count()) return kOpenLimit;
  auto sel = std::next(m_Items.begin(), m_nSelected);
  if (sel->m_nEnd == kDrumTrackToEnd) return kOpenLimit;
  for (auto it = std::next(sel); it != m_Items.end(); ++it) {
    if (it->m_nEnd == kDrumTrackToEnd) return kOpenLimit;
    // If the next named definition covers 8-11, the limit is 10.
    if (!IsSilent(*it)) return it->m_nEnd - 1;
  }
  return sel->m_nEnd;
}

std::string DrumTrackList::FormatEntry(const CDrumData& def) {
  char text[160];
  // The open end is tested first because adding 1 to kDrumTrackToEnd would overflow. An overlong
  // name is cut to the buffer.
  if (def.m_nEnd == kDrumTrackToEnd)
    std::snprintf(text, sizeof text, "%3i - ...\t%s", def.m_nBegin + 1, def.m_strName.c_str());
  else
    std::snprintf(text, sizeof text, "%3i - %-3i\t%s", def.m_nBegin + 1, def.m_nEnd + 1, def.m_strName.c_str());
  return text;
}

// ---- the generated track ------------------------------------------------------------------

bool GenerateDrumTrack(CMidDoc& doc, DrumTrackList& drums) {
  // Without a pattern the document is left untouched.
  if (!drums.LoadPatterns()) return false;
  CMidiSong& song = doc.m_Song;
  // The last event of the sequence, before the drum track joins it.
  int32_t last = kNoTime;
  for (int i = song.GetFirstTrack(); i >= 0 && i < kNoTrack; i = song.GetNextTrack(i)) {
    const CMidiTrack* t = song.GetTrack(i);
    const int32_t end = t ? t->GetEndTime() : kNoTime;
    if (end != kNoTime && (last == kNoTime || end > last)) last = end;
  }
  const int index = song.AddTrack(true, 127, false, true);
  CMidiTrack* track = index == 127 ? nullptr : song.GetTrack(index);
  if (!track) return false;
  track->AddChannelUse(kDrumChannelSlot, false);
  track->InsertControlChange(kDrumChannelSlot, 0, kControllerPan, kPanCentre);
  track->SetTrackName(LoadString(kStrDrums), false);

  const CMeasureMap& map = doc.m_MeasureMap;
  const int measures = last == kNoTime ? -1 : map.FindMeasure(last);
  // The measure that holds the last event is the bound: when that is measure 4, measures 0 to 3
  // are filled. For an empty sequence the bound is -1 and nothing is laid.
  for (int i = 0; i < measures; ++i) {
    CDrumData* def = drums.FindDefinition(i);
    if (!def) continue;
    // The read position lives in the definition, so it has to be set anew for each measure before
    // events are drawn.
    def->ResetPattern(i);
    const int32_t length = map.GetMeasureLength(i);
    const int32_t start = map.GetMeasureStart(i);
    const int numerator = map.GetMeasureNumerator(i);
    while (const DrumPatternEvent* e = def->NextPatternEvent()) {
      // A pattern in four beats loses its beat 3 in a measure of three.
      if (e->nBeat >= numerator) continue;
      CMidiNote note(true, kNoVoice);
      note.SetAbsLevel(-1);
      note.SetVelocity(e->nVelocity);
      note.SetChannel(kDrumChannelSlot);
      note.SetKey(e->nKey);
      const int32_t t = std::max<int32_t>(0, start + e->GetOffset(length, numerator));
      if (doc.m_nSongLength < t) doc.m_nSongLength = t;
      int32_t d = e->GetDuration(length, numerator);
      // Notes must end inside their measure. In a measure of 1920 ticks, a note at 1800 lasting
      // 240 is cut to 119 and ends at 1919; one at 1919 would be left with 0 and is skipped.
      if (int64_t(t) + d >= int64_t(start) + length) d = start + length - t - 1;
      if (d <= 0 || int64_t(t) + d >= int64_t(start) + length) continue;
      note.m_nTime = t;
      note.InsertIntoTrack(*track, true, false, 0, d, false, false);
    }
  }
  // The end of the track follows its last note.
  track->KeepEndLast();
  if (CMidiEvent* end = track->LastEvent(); end && end->IsEndOfTrack()) {
    const uint16_t prev = track->m_Events.PrevPosition(end->m_wPos);
    end->m_pParent = nullptr;
    end->m_nTime = prev ? track->EventAt(prev)->AbsTime() : 0;
  }
  return true;
}

// ---- a style from a sequence ------------------------------------------------------------

int CountSongMeasures(const CMidDoc& doc) {
  const int32_t end = doc.m_Song.GetEndTime();
  if (end <= 0 || end == kNoTime) return 0;
  // Using the tick before the end keeps a song that stops on a bar line from gaining a measure:
  // with measures of 1920 ticks, an end at 3840 gives 2.
  return 1 + doc.m_MeasureMap.FindMeasure(end - 1);
}

CDrumData CollectDrumPattern(const CMidDoc& doc, const std::string& name, int style, int track, int first, int count) {
  CDrumData data;
  data.m_strName = name;
  data.m_nStyle = uint8_t(std::clamp(style, 0, kDrumStyleCount - 1));
  const CMeasureMap& map = doc.m_MeasureMap;
  // Measure 2 with a count of 4 in a map of 5 measures stops at 4. A count of 0 puts last below
  // first and returns a style without events.
  const int last = std::min(first + count, map.GetCount()) - 1;
  if (first < 0 || last < first) return data;
  data.m_nBeats = uint16_t(std::max(1, map.GetMeasureNumerator(first)));
  const int32_t from = map.GetMeasureStart(first);
  const int32_t to = map.GetMeasureEnd(last);
  const CMidiSong& song = doc.m_Song;
  for (int i = song.GetFirstTrack(); i >= 0 && i < kNoTrack; i = song.GetNextTrack(i)) {
    if (track != kNoTrack && i != track) continue;
    const CMidiTrack* t = song.GetTrack(i);
    if (!t) continue;
    for (uint16_t pos = t->m_Events.GetHeadPosition(); pos; pos = t->m_Events.NextPosition(pos)) {
      const CMidiEvent* e = t->EventAt(pos);
      // A note-on without its note-off has no length to store.
      if (!e->IsNote() || !e->IsNoteOn() || !e->GetNoteOff()) continue;
      const int32_t time = e->AbsTime();
      // The range is half open, so a note exactly on the closing bar line belongs to the next
      // measure.
      if (time < from || time >= to) continue;
      const uint8_t slot = e->GetChannel();
      // The slot is checked before it indexes the table; the low four bits of the entry give the
      // channel the slot plays on.
      if (slot >= kSlotCount || (t->m_aSlotKey[slot] & 0x0F) != kDrumChannelSlot) continue;
      const int measure = map.FindMeasure(time, first);
      if (measure < 0) continue;
      DrumPatternEvent pattern;
      pattern.nMeasure = uint16_t(measure - first);
      pattern.SetFromTicks(time - map.GetMeasureStart(measure), e->GetNoteOff()->AbsTime() - time,
                           map.GetMeasureLength(measure), map.GetMeasureNumerator(measure));
      pattern.nKey = e->GetKey();
      pattern.nVelocity = e->GetVelocity();
      data.AddEvent(pattern);
    }
  }
  return data;
}

}  // namespace vuvoze
