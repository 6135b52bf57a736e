// How a track looks and is named in the views, and its properties:
//   colour slots    the slot of a colour key, the slots a view shows, each slot's colour and
//                   brush, its name sets and program names
//   drawing order   the order the piano roll paints a track's events in (layers, the
//                   highlighted slot on top)
//   labels, title   the overview's rows of track labels, the song's title, rectangles of the
//                   time-by-pitch plane
//   properties      the Track Properties dialog's result applied to the track

#include <algorithm>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequence_views.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {
namespace {

// The sixteen colours of the slots (COLORREF: red in the low byte).
constexpr ColorRef kSlotColors[kSlotCount] = {
    0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x0080FF,
    0x808080, 0x000080, 0x008000, 0x800000, 0x808000, 0x800080, 0x008080, 0xC0C0C0,
};
constexpr ColorRef kBlack = 0x000000;
constexpr uint8_t kNoColor = 0xFF;
constexpr uint16_t kNoColorKey = 0xFFFF;
constexpr size_t kMaxTrackName = 128;
constexpr size_t kMaxTitle = 80;
// Colour schemes (CMidDoc::GetColorScheme).
constexpr int kSchemeSingle = 0;
constexpr int kSchemeVoices = 1;
constexpr int kSchemeParts = 2;
constexpr int kSchemeUnlinked = 3;
constexpr int kSchemeBlack = 4;
constexpr int kSchemeStaves = 5;
// The numbering drum set (its unnamed notes show numbers).
constexpr int kNumberingDrumSet = 10;

}  // namespace

// ---- colour slots ----

int CMidiTrack::GetColorSlot(uint16_t key, int scheme) {
  int n = m_nColorKeys;
  if (scheme == kSchemeSingle) {
    if (n == 0) {
      m_aColorKey[0] = uint16_t((m_aColorKey[0] & 0x00FF) | (key & 0xFF00));
      m_nColorKeys = 1;
    }
    return 0;
  }
  if (scheme == kSchemeParts || scheme == kSchemeStaves) {
    CMidDoc* doc = GetDoc();
    if (!doc) return 0;
    int voice = doc->GetScoreVoiceOfTrack(m_nIndex);
    if (voice >= 0) {
      // One voice of the staff plays: the track has a single slot.
      m_aColorKey[0] = uint16_t((voice & 0xFF) | (key & 0xFF00));
      m_nColorKeys = 1;
      return 0;
    }
  }
  for (int i = 0; i < n; ++i)
    if (m_aColorKey[i] == key) return i;
  if (n < kSlotCount) {
    m_aColorKey[n] = key;
    m_nColorKeys = uint16_t(n + 1);
    return n;
  }
  return 0;
}

int CMidiTrack::GetSlotCount() const {
  CMidDoc* doc = GetDoc();
  if (!doc || !doc->m_pLinkedScore) return kSlotCount;
  const int c = doc->GetColorCount();
  const int n = m_nColorKeys;
  switch (doc->GetColorScheme()) {
    case kSchemeParts:
      return n == 0 ? 4 : std::min(n, c);
    case kSchemeVoices:
      return std::min(4, c);
    case kSchemeStaves:
      return n == 0 ? 4 : n;
    case kSchemeBlack:
      return 4;
    default:
      return c;
  }
}

ColorRef CMidiTrack::GetSlotColor(int slot) const {
  CMidDoc* doc = GetDoc();
  const int s = ((slot % kSlotCount) + kSlotCount) % kSlotCount;
  if (!doc || !doc->m_pLinkedScore) return kSlotColors[s];
  const int scheme = doc->GetColorScheme();
  if (scheme == kSchemeSingle || scheme == kSchemeBlack || scheme == kSchemeStaves) return kBlack;
  if (slot < 0 || slot >= m_nColorKeys) return kSlotColors[s];
  const uint16_t key = m_aColorKey[slot];
  if (scheme == kSchemeParts) {
    uint8_t part = uint8_t(key >> 8);
    int32_t colour = doc->GetScorePartColor(part == kNoColor ? 0 : part);
    return colour < 0 ? kBlack : ColorRef(colour);
  }
  const uint8_t index = uint8_t(key);
  return index == kNoColor ? kBlack : kSlotColors[index % kSlotCount];
}

int CMidiTrack::GetSlotBrush(int slot) const {
  CMidDoc* doc = GetDoc();
  if (!doc || !doc->m_pLinkedScore || slot < 0 || slot >= m_nColorKeys) return ((slot % kSlotCount) + kSlotCount) % kSlotCount;
  const int scheme = doc->GetColorScheme();
  if (scheme == kSchemeSingle || scheme == kSchemeBlack || scheme == kSchemeStaves) return 0;
  const uint16_t key = m_aColorKey[slot];
  const uint8_t index = scheme == kSchemeParts ? uint8_t(key >> 8) : uint8_t(key);
  return index == kNoColor ? 0 : index;
}

int CMidiTrack::GetMelodicNameSet(int slot) const {
  CMidDoc* doc = GetDoc();
  if (!doc || slot < 0 || slot >= kSlotCount) return kNameSetGeneralMidi;
  const uint16_t key = m_aSlotKey[slot] & 0xFFF;
  return doc->Env().Devices.GetPortInstrumentSet(key >> 4, doc->m_ChannelStates[key].wBank);
}

int CMidiTrack::GetDrumNameSet(int slot) const {
  CMidDoc* doc = GetDoc();
  if (!doc || slot < 0 || slot >= kSlotCount) return kNameSetGeneralMidiDrums;
  const uint16_t key = m_aSlotKey[slot] & 0xFFF;
  return doc->Env().Devices.GetPortDrumSet(key >> 4, doc->m_ChannelStates[key].wBank);
}

int CMidiTrack::GetSlotNameSet(int slot) const {
  CMidDoc* doc = GetDoc();
  if (!doc || slot < 0 || slot >= kSlotCount) return kNameSetGeneralMidi;
  return GetNameSetOfKey(doc->Env().Devices, doc->m_ChannelStates, m_aSlotKey[slot] & 0xFFF);
}

int CMidiTrack::GetSlotKeyOffset(int slot) const {
  CMidDoc* doc = GetDoc();
  const int set = GetSlotNameSet(slot);
  int first = 0, count = 0;
  if (doc && set >= kFirstDrumSet) doc->Env().Names.GetDrumRange(set, &first, &count);
  // A set that names drum notes is told apart from every other by its own value; the others
  // name their notes alike when they agree on numbering the unnamed ones.
  if (count > 0) return -(kNameSetCount * kNamedCount + set * kNamedCount + first);
  return set == kNumberingDrumSet ? 0 : 1;
}

std::string CMidiTrack::GetProgramName(int slot, int program, size_t size) const {
  CMidDoc* doc = GetDoc();
  if (!doc || slot < 0 || slot >= kSlotCount) return {};
  if (program < 0) program = doc->m_ChannelStates[m_aSlotKey[slot] & 0xFFF].nProgram;
  if (program < 0 || program > 127) return {};
  return doc->Env().Names.LookupInstrumentName(program, GetMelodicNameSet(slot), size);
}

// ---- drawing order ----

std::vector<CMidiEvent*> CMidiTrack::GetDrawOrder(int highlightedSlot) const {
  struct Entry {
    int layer;
    size_t order;
    CMidiEvent* event;
  };
  std::vector<Entry> entries;
  size_t order = 0;
  // One lock for the whole walk: a lock a step showed as most of a repaint's time.
  const CEventIndexList::WalkLock walk(m_Events);
  for (uint16_t pos = m_Events.GetHeadPosition(); pos; pos = m_Events.NextPosition(pos)) {
    CMidiEvent* event = EventAt(pos);
    int layer = event->GetDrawLayer();
    if (layer == 0) continue;
    int slot = event->IsScoreNote() ? 0 : event->GetChannel();
    if (slot == highlightedSlot) layer += 2;
    entries.push_back({layer, order++, event});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.layer < b.layer; });
  std::vector<CMidiEvent*> events;
  events.reserve(entries.size());
  for (const Entry& entry : entries) events.push_back(entry.event);
  return events;
}

// ---- labels and title ----

std::vector<int> CMidiSong::GetLabelRows(bool showTrack0) const {
  std::vector<int> rows;
  for (int index = GetFirstTrack(); index != kNoTrack; index = GetNextTrack(index))
    if (index != 0 || showTrack0) rows.push_back(index);
  return rows;
}

std::string CMidiSong::GetTitleText() const {
  std::string title = m_pDoc->GetTitle(false);
  if (title.size() > kMaxTitle) title.resize(kMaxTitle);
  return title;
}

MidiRect IntersectTimeRect(const MidiRect& a, const MidiRect& b) {
  return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// ---- properties ----

int CMidiTrack::EditProperties() {
  CMidDoc* doc = GetDoc();
  CMidiSong* song = m_pSong;
  if (!doc || !song) return 0;
  TrackPropertiesValues values;
  values.strName = GetDisplayName(4, kMaxTrackName + 1);
  values.bMuted = (m_wFlags & kTrackMuted) != 0;
  values.bTempo = (m_wFlags & kTrackTempo) != 0;
  values.nNumber = m_nNumber;
  const std::string shownName = values.strName;
  if (!SequencerUi().RunTrackPropertiesDialog(*doc, values)) return 0;
  return ApplyProperties(values, shownName);
}

int CMidiTrack::ApplyProperties(const TrackPropertiesValues& values, const std::string& shownName) {
  CMidDoc& doc = *GetDoc();
  CMidiSong& song = *m_pSong;
  const int index = m_nIndex;
  doc.BeginUndoGroup();
  CMidiTrack* target = this;
  switch (values.nButton) {
    case kTrackPropertiesNewTrack:
    case kTrackPropertiesDuplicateTrack: {
      const bool duplicate = values.nButton == kTrackPropertiesDuplicateTrack;
      int made = song.AddTrack(!duplicate, kNoTrack, false, true);
      target = song.GetTrack(made);
      if (!target) {
        doc.EndUndoGroup();
        return 0;
      }
      if (duplicate) target->CopyFrom(*this);
      CMidUpdateHint hint;
      hint.m_nTrack = uint8_t(made);
      doc.UpdateViews(nullptr, kHintTrackAdded, &hint);
      break;
    }
    case kTrackPropertiesDeleteTrack:
      song.DeleteTrack(index, true, true);
      doc.EndUndoGroup();
      return 1;  // this track is gone
    case kTrackPropertiesPianoRoll:
      doc.OpenView(kViewPianoRoll, index);
      break;
    case kTrackPropertiesEventList:
      doc.OpenView(kViewEventList, index);
      break;
    default:
      break;
  }
  std::string name = values.strName.substr(0, kMaxTrackName);
  if (name != shownName) target->SetTrackName(name, true);
  target->m_wFlags = uint16_t((target->m_wFlags & ~(kTrackMuted | kTrackTempo)) | (values.bMuted ? kTrackMuted : 0) |
                              (target->m_nIndex == 0 ? kTrackTempo : 0));
  if (values.nTranspose != 0)
    song.TransposeAndShift(values.nTranspose, 0, target->m_nIndex, target->m_nIndex, kAllChannelClasses, 0, kNoTime,
                           false);
  doc.EndUndoGroup();
  return 0;
}

}  // namespace vuvoze
