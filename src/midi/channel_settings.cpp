// The channel settings of tracks: the output channel a channel slot takes when it is first
// used, program changes, track and instrument names, the held console settings written into
// the tracks before a save, and the slot a recording uses.

#include <algorithm>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_text.h"
#include "midi/sequencer_hooks.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {
namespace {

constexpr uint8_t kControllerVolume = 7;
constexpr uint8_t kControllerPan = 10;
constexpr int kLastChannel = 15;
constexpr int kDrumSlot = 9;
constexpr uint8_t kNoProgram = 255;
constexpr uint32_t kCommandChannelState = 0x81u << 24;
constexpr int kStripInstrumentName = 9;
constexpr int kStripTrackName = 26;
constexpr uint8_t kAnyChannel = 255;
constexpr size_t kScoreNameSize = 41;  // a staff name of at most 40 characters

// True when another slot than (track, slot) of an ordinary track plays on key and has events.
bool KeyTaken(const CMidiSong& song, const CMidiTrack& self, int selfSlot, uint16_t key) {
  // The track itself is searched too, except for the slot asked about. A slot without events does
  // not block a key, even when it is set to it.
  for (const auto& other : song.m_Tracks) {
    if (!other) continue;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (other.get() == &self && slot == selfSlot) continue;
      if (other->m_aSlotKey[slot] == key && other->m_aSlotCount[slot] > 0) return true;
    }
  }
  return false;
}

// Puts the port of the key into the top byte of a short message: key 0x12 gives 0x01 there.
uint32_t OnPort(uint16_t key, uint32_t message) { return uint32_t(key >> 4 & 0xFF) << 24 | message; }

}  // namespace

// Settles the slot's key first, then gives a channel that has no program yet the settings of a
// neighbouring slot. The later returns skip only the settings; the key stays as chosen.
void CMidiTrack::AssignSlotChannel(int slot) {
  CMidDoc* doc = GetDoc();
  if (!doc || slot < 0 || slot >= kSlotCount) return;
  uint16_t key = m_aSlotKey[slot];
  // The search goes upward on the same port only: with keys 0x13 and 0x14 in use, a slot on 0x13
  // moves to 0x15. Channel 15 ends the search and is kept even when another slot plays on it.
  int channel = key & 0x0F;
  while (KeyTaken(doc->m_Song, *this, slot, key) && channel < kLastChannel) key = uint16_t((key & ~0x0F) | ++channel);
  m_aSlotKey[slot] = key;
  if (key >= kChannelStateCount) return;
  ChannelState& state = doc->m_ChannelStates[key];
  // A program already set means the channel has settings of its own, which must not be
  // overwritten.
  if (state.nProgram != kNoProgram) return;
  // A score's sequence takes each voice's program, volume and pan from the score, which sets
  // up every slot it gives a channel; a neighbour's settings copied in would stay behind
  // when the score takes the voice's channel away again (an undo).
  if (doc->m_pLinkedScore) return;

  // The settings of the nearest slot with events before it, in this track or the one before.
  const ChannelState* model = nullptr;
  for (int s = slot - 1; s >= 0 && !model; --s)
    if (m_aSlotCount[s] > 0 && m_aSlotKey[s] < kChannelStateCount) model = &doc->m_ChannelStates[m_aSlotKey[s]];
  // Only the track directly before is tried, from its last slot down, and the first track has none
  // before it.
  if (!model && m_nIndex > 0) {
    if (const CMidiTrack* before = doc->m_Song.GetTrack(m_nIndex - 1)) {
      for (int s = kSlotCount - 1; s >= 0 && !model; --s)
        if (before->m_aSlotCount[s] > 0 && before->m_aSlotKey[s] < kChannelStateCount)
          model = &doc->m_ChannelStates[before->m_aSlotKey[s]];
    }
  }
  // The search ends at the nearest used slot even if that one has no program; nothing is copied
  // then, and no slot further away is tried.
  if (!model || model->nProgram == kNoProgram) return;
  ChannelState copied = *model;
  // The old volume and pan are kept so that only real changes are sent below. The program was
  // unset until now and is sent in every case.
  uint8_t volume = state.nVolume, pan = state.nPan;
  state.nProgram = copied.nProgram;
  state.nVolume = copied.nVolume;
  state.nPan = copied.nPan;
  // StoreChannelStates writes only settings that carry these flags, so without them the copied
  // values would not reach a saved file.
  state.bFlags |= kStateHoldProgram | kStateHoldVolume | kStateHoldPan;
  uint8_t c = uint8_t(key & 0x0F);
  // Program 5 on key 0x12 goes out as 0x010005C2.
  doc->MidiMessage(OnPort(key, uint32_t(state.nProgram) << 8 | kStatusProgram | c));
  if (state.nVolume != volume)
    doc->MidiMessage(
        OnPort(key, uint32_t(state.nVolume) << 16 | uint32_t(kControllerVolume) << 8 | kStatusControl | c));
  if (state.nPan != pan)
    doc->MidiMessage(OnPort(key, uint32_t(state.nPan) << 16 | uint32_t(kControllerPan) << 8 | kStatusControl | c));
  // The key sits from bit 12 up with the flags below it: key 0x12 gives 0x81012000 combined with
  // the flags.
  doc->MidiMessage(kCommandChannelState | uint32_t(key) << 12 | state.bFlags);
}

// Goes in rising slot order, so each slot sees the keys given to those before it. With slots 0 and
// 1 both used on key 0 and key 1 free, slot 0 moves to 1 and slot 1 then keeps 0.
void CMidiTrack::AssignAllSlotChannels() {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (m_aSlotCount[slot] > 0) AssignSlotChannel(slot);
}

uint16_t CMidiTrack::InsertProgramChange(int slot, int32_t time, uint8_t program) {
  CMidDoc* doc = GetDoc();
  if (!doc) return 0;
  time = std::max(0, time);
  // A time past the end lengthens the song before the event goes in; a negative time has already
  // become 0.
  if (time > doc->GetSongLength()) doc->SetSongLength(time, true, true, nullptr);
  CMidiProgramChange event;
  event.m_nChannel = uint8_t(slot & 0x0F);
  event.m_nData1 = program;
  event.m_nTime = time;
  // The insertion starts from the nearer end: in a song of length 1000, time 300 goes from the
  // head and 700 does not.
  bool fromHead = time < doc->GetSongLength() / 2;
  uint16_t pos = event.InsertIntoTrack(*this, fromHead, true, 0, 0, false, false);
  if (CMidiEvent* stored = EventAt(pos)) stored->NotifyViews(kHintEventChanged, nullptr, 0);
  return pos;
}

// Every slot on the key gets the change, including slots without events. The result is the size of
// the track list, not the number of changes made.
int CMidiSong::SetChannelProgram(uint16_t key, int32_t time, uint8_t program) {
  for (const auto& track : m_Tracks) {
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (track->m_aSlotKey[slot] == key) track->InsertProgramChange(slot, time, program);
  }
  return int(m_Tracks.size());
}

void CMidiTrack::SetTrackName(const std::string& text, bool notify) {
  CMidDoc* doc = GetDoc();
  if (!doc) return;
  doc->BeginUndoGroup();
  CMidiMetaEvent name(kMetaTrackName, uint32_t(text.size()), reinterpret_cast<const uint8_t*>(text.data()));
  name.m_nTime = 0;
  m_wNamePos = name.InsertIntoTrack(*this, true, true, 0, 0, false, false);
  doc->EndUndoGroup();
  // Without notify the name is stored and can be undone, but views, track strips and a linked
  // score are not told.
  if (!notify) return;
  CMidUpdateHint hint;
  hint.m_nTrack = uint8_t(m_nIndex);
  doc->UpdateViews(nullptr, kHintTrackRenamed, &hint);
  doc->NotifyTrackStrips(kStripTrackName, m_nIndex, kAnyChannel);
  if (doc->m_pLinkedScore) ScoreMidi().TrackRenamedInScore(*doc, m_nIndex, GetDisplayName(4, kScoreNameSize));
}

namespace {

// Looks only at the event directly before pos. *at is set on a match and otherwise left alone.
const CMidiMetaEvent* MetaBefore(const CMidiTrack& track, uint16_t pos, uint8_t type, uint16_t* at) {
  uint16_t prev = pos ? track.m_Events.PrevPosition(pos) : 0;
  const CMidiMetaEvent* meta = AsMetaEvent(track.EventAt(prev));
  if (!meta || meta->m_nType != type) return nullptr;
  if (at) *at = prev;
  return meta;
}

bool IsPrefixOf(const CMidiMetaEvent* prefix, int slot) {
  return prefix && prefix->DataSize() == 1 && prefix->GetData() && prefix->GetData()[0] == slot;
}

}  // namespace

// Builds a run of neighbouring events at time 0: channel prefix, instrument name, program change.
// GetStoredInstrumentName walks back from the program change one event at a time, so nothing may
// stand between them.
int CMidiTrack::SetChannelInstrumentName(int slot, const std::string* text, uint8_t program, bool notify) {
  CMidDoc* doc = GetDoc();
  if (!doc) return 0;
  doc->BeginUndoGroup();
  uint16_t pcPos = InsertProgramChange(slot, 0, program);
  // Both 0 and kPosNone mean there is no event to put a name before. The undo group has to be
  // closed on this way out too.
  if (!pcPos || pcPos == kPosNone) {
    doc->EndUndoGroup();
    return 0;
  }
  if (text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text->data());
    uint16_t namePos = 0;
    if (const CMidiMetaEvent* existing = MetaBefore(*this, pcPos, kMetaInstrumentName, &namePos)) {
      auto* named = const_cast<CMidiMetaEvent*>(existing);
      // The change is recorded while the event still holds its old text, so this must stay ahead
      // of the assignment.
      named->RecordChange();
      named->m_Data.Assign(bytes, uint32_t(text->size()));
    } else {
      CMidiMetaEvent name(kMetaInstrumentName, uint32_t(text->size()), bytes);
      name.m_nTime = 0;
      namePos = name.InsertCopy(*this, false, pcPos);
      if (CMidiEvent* stored = EventAt(namePos)) stored->RecordInsertion();
    }
    // A prefix for another slot does not count: if the name for slot 3 follows a prefix for slot
    // 2, a new prefix for 3 goes in between.
    if (namePos && !IsPrefixOf(MetaBefore(*this, namePos, kMetaChannelPrefix, nullptr), slot)) {
      uint8_t data = uint8_t(slot);
      CMidiMetaEvent prefix(kMetaChannelPrefix, 1, &data);
      prefix.m_nTime = 0;
      uint16_t prefixPos = prefix.InsertCopy(*this, false, namePos);
      if (CMidiEvent* stored = EventAt(prefixPos)) stored->RecordInsertion();
    }
    m_wInstrumentPos = namePos;
    doc->SetModifiedFlag(true);
  }
  doc->EndUndoGroup();
  if (notify) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(m_nIndex);
    doc->UpdateViews(nullptr, kHintInstrumentName, &hint);
    doc->NotifyTrackStrips(kStripInstrumentName, m_nIndex, slot);
  }
  return 1;
}

std::string CMidiTrack::GetStoredInstrumentName(int slot) const {
  uint16_t pcPos = 0;
  if (slot < 0 || slot >= kSlotCount || m_aSlotCount[slot] == 0) return {};
  GetProgramAt(slot, 0, &pcPos);
  // The position stays 0 when the slot has no program event at time 0, and then there is nothing
  // to walk back from.
  if (!pcPos) return {};
  uint16_t namePos = 0;
  const CMidiMetaEvent* named = MetaBefore(*this, pcPos, kMetaInstrumentName, &namePos);
  if (!named || !named->GetData() || !IsPrefixOf(MetaBefore(*this, namePos, kMetaChannelPrefix, nullptr), slot))
    return {};
  const std::string_view bytes(reinterpret_cast<const char*>(named->GetData()), named->DataSize());
  // The cut comes after the conversion, because the text can change its length in bytes when it
  // becomes UTF-8.
  return CutUtf8Text(MidiTextToUtf8(bytes), kNameBuffer - 1);
}

// Returns the program of the slot at time 0, and prefers the name stored in the track to one
// looked up by number. A result of 0 can be program 0 or no program at all, so the number alone
// does not tell them apart.
int CMidiTrack::GetChannelInstrumentName(int slot, std::string* name) const {
  if (name) name->clear();
  uint16_t pcPos = 0;
  if (slot < 0 || slot >= kSlotCount || m_aSlotCount[slot] == 0) return 0;
  int program = GetProgramAt(slot, 0, &pcPos);
  if (!pcPos) return 0;
  if (!name) return program;
  *name = GetStoredInstrumentName(slot);
  if (name->empty()) {
    CMidDoc* doc = GetDoc();
    if (doc) {
      uint16_t key = m_aSlotKey[slot];
      int port = key >> 4;
      // A key outside the state table has no bank of its own and is looked up in bank 0.
      int bank = key < kChannelStateCount ? doc->m_ChannelStates[key].wBank : 0;
      *name = doc->Env().Names.LookupInstrumentName(program, doc->Env().Devices.GetPortInstrumentSet(port, bank));
    }
  }
  return program;
}

int CMidiSong::StoreChannelStates() {
  // The settings written here are taken out again after the save: they go into an undo
  // group even while the document keeps no undo records.
  bool undo = m_pDoc->m_bUndo;
  m_pDoc->m_bUndo = true;
  m_pDoc->BeginUndoGroup();
  for (const auto& owned : m_Tracks) {
    CMidiTrack* track = owned.get();
    if (!track) continue;
    int slotCount = std::min(track->GetSlotCount(), kSlotCount);
    for (int slot = 0; slot < slotCount; ++slot) {
      // Slots without events are passed over, so an unused channel adds nothing to the file.
      if (track->CountSlotEvents(slot, false) <= 0) continue;
      uint16_t key = track->m_aSlotKey[slot];
      if (key >= kChannelStateCount) continue;
      const ChannelState& state = m_pDoc->m_ChannelStates[key];
      // A setting is written only when it is held and differs from what the track already gives at
      // time 0. A held volume of 100 adds nothing over a stored 100, but over a stored 90 it
      // inserts controller 7 with 100.
      if ((state.bFlags & kStateHoldProgram) && state.nProgram != kNoProgram &&
          state.nProgram != track->GetProgramAt(slot, 0))
        track->InsertProgramChange(slot, 0, state.nProgram);
      if ((state.bFlags & kStateHoldVolume) && state.nVolume != track->GetControllerAt(slot, kControllerVolume, 0))
        track->InsertControlChange(slot, 0, kControllerVolume, state.nVolume);
      if ((state.bFlags & kStateHoldPan) && state.nPan != track->GetControllerAt(slot, kControllerPan, 0))
        track->InsertControlChange(slot, 0, kControllerPan, state.nPan);
    }
  }
  m_pDoc->EndUndoGroup();
  // The caller's undo setting returns only after the group is closed, so the whole group is
  // recorded under the forced one.
  m_pDoc->m_bUndo = undo;
  return 1;
}

// Picks the slot for a recording and returns it counted from 1, so slot 0 gives 1. An input key in
// one of the four schemes below takes the track's first slot without events; otherwise the song's
// totals decide, and the drum slot is left out.
int CMidiSong::ChooseRecordSlot(int trackIndex, uint16_t inputKey) {
  CMidiTrack* track = GetTrack(trackIndex);
  int slotCount = std::min(m_pDoc->GetColorCount(), kSlotCount);
  int scheme = m_pDoc->GetColorScheme();
  int slot = -1;
  if (inputKey && track && (scheme == 1 || scheme == 2 || scheme == 4 || scheme == 5)) {
    int shown = std::min(track->GetSlotCount(), slotCount);
    for (int s = 0; s < shown && slot < 0; ++s)
      if (track->m_aSlotCount[s] == 0) slot = s;
  } else {
    for (int s = 0; s < slotCount && slot < 0; ++s)
      if (s != kDrumSlot && m_aSlotTotal[s] == m_aSlotExplicitTotal[s]) slot = s;
  }
  if (slot < 0) slot = 0;
  if (!track) return slot + 1;
  // The slot is wrapped into the slots the track has: slot 6 in a track of 4 becomes 2. The lower
  // bound of 1 prevents a division by zero.
  slot %= std::max(1, track->GetSlotCount());
  uint32_t outputs = m_pDoc->Env().Devices.m_dwOutputDevs;
  int inputPort = inputKey >> 4;
  // The slot takes over the input's key only while it is empty, the track does not keep its keys,
  // and the output of that port is in the device mask. The port is checked against 32 before the
  // shift, since the mask has 32 bits.
  if (inputKey && !(track->m_wFlags & kTrackKeepSlotKeys) && track->m_aSlotCount[slot] == 0 && inputPort < 32 &&
      (outputs & (1u << inputPort))) {
    track->m_aSlotKey[slot] = inputKey;
    // The chosen slot is still empty, so this call leaves its new key alone and settles only the
    // slots in use.
    track->AssignAllSlotChannels();
    m_pDoc->NotifyTrackStrips(0, trackIndex, slot);
  }
  return slot + 1;
}

}  // namespace vuvoze
