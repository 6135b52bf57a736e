/*
 * Builds MIDI files byte by byte, runs them through a document, and turns songs and bytes back
 * into text that tests can compare. The byte builders nest: events go into a track chunk, which is
 * joined to a header chunk and may be wrapped in a RIFF form. Load replaces the document's
 * contents with such bytes and Save writes the song out again. The fixture keeps the sequencer
 * hooks and a recording view attached to the document, so tests can also check what it announced.
 * The dump functions give one line per event.
 */
#include "midi/midi_test_support.h"

#include <cstdio>

#include "midi/channel_events.h"
#include "midi/midi_song.h"
#include "midi/data_events.h"
#include "midi/midi_note.h"
#include "midi/system_events.h"

namespace vuvoze::test {

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Starts with the lowest seven bits and puts each higher group in front with its top bit set. 500
// gives 74, then 83 before it: 83 74. Zero still gives one byte. Nothing limits the length, so a
// value above 0FFFFFFF takes five bytes.
Bytes VarLen(uint32_t v) {
  Bytes out{uint8_t(v & 0x7F)};
  while (v >>= 7) out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The array parameter accepts only a literal of four characters and its terminator; the terminator
// is not copied. The size is big-endian and no pad byte is added.
Bytes Chunk(const char (&id)[5], const Bytes& data) {
  return Cat({Bytes(id, id + 4), Be32(uint32_t(data.size())), data});
}

Bytes HeaderChunk(uint16_t format, uint16_t tracks, uint16_t division) {
  return Chunk("MThd", Cat({Be16(format), Be16(tracks), Be16(division)}));
}

Bytes TrackChunk(const Bytes& events) { return Chunk("MTrk", events); }

// The 20 bytes are the form's 12 and the data chunk's header of 8. The form's size leaves out its
// own first 8 bytes but counts the pad byte, while the data size does not: 25 bytes of input give
// 38 and 25.
Bytes RiffForm(const Bytes& smf) {
  Bytes padded = smf;
  if (padded.size() & 1) padded.push_back(0);
  uint32_t total = uint32_t(20 + padded.size());
  return Cat({Text("RIFF"), Le32(total - 8), Text("RMID"), Text("data"), Le32(uint32_t(smf.size())), padded});
}

Bytes Meta(uint32_t delta, uint8_t type, const Bytes& data) {
  return Cat({VarLen(delta), {0xFF, type}, VarLen(uint32_t(data.size())), data});
}

Bytes EndOfTrack() { return {0x00, 0xFF, 0x2F, 0x00}; }

void HintRecorder::OnUpdate(IDocumentObserver*, long hint, void* object) {
  hints.push_back(hint);
  // A hint may come without a record, which is noted as 0 events. The object is cast unchecked, so
  // it has to be a CMidUpdateHint or null.
  auto* record = static_cast<CMidUpdateHint*>(object);
  eventCounts.push_back(record ? record->m_Events.size() : 0);
}

MidiTest::MidiTest() {
  // The hooks are installed before the document is made and taken away after it is gone, so they
  // are in place for its whole life.
  SetSequencerHooks(&m_hooks);
  m_doc = std::make_unique<CMidDoc>(m_env);
  m_doc->AddView(&m_views);
}

MidiTest::~MidiTest() {
  // Reset by hand, because as a member the document would otherwise be destroyed only after this
  // body, when the hooks are already removed.
  m_doc.reset();
  SetSequencerHooks(nullptr);
}

int MidiTest::Load(const Bytes& bytes) {
  m_doc->DeleteContents();
  int result = Song().ReadMidiData(bytes, "fixture.mid");
  // The measure map is rebuilt only after a successful read; after a failed one the caller gets 0.
  if (result) m_doc->RebuildMeasureMap();
  return result;
}

Bytes MidiTest::Save(int mode) {
  Bytes out;
  // A failed write marks the test as failed but does not stop it, and the caller gets whatever
  // bytes were written.
  EXPECT_TRUE(Song().WriteMidiData(mode, out));
  return out;
}

CMidiTrack& MidiTest::AddTrack() { return *Song().AppendTrack(std::make_unique<CMidiTrack>()); }

namespace {

std::string HexBytes(const uint8_t* p, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

std::string DumpEvent(const CMidiEvent& e) {
  // Longer lines, such as those of a large sysex, are cut off at 159 characters.
  char line[160];
  int t = e.AbsTime();
  if (const auto* note = dynamic_cast<const CMidiNote*>(&e)) {
    const CMidiNote* partner = note->m_pPartner;
    // "(90)" marks a note-off that is stored with the note-on status. The partner is shown by its
    // time, as in "@96". The temporary string behind c_str() lives until the whole call has ended.
    std::snprintf(line, sizeof line, "%d %s%s c%d k%d v%d %s", t, note->IsNoteOn() ? "on" : "off",
                  note->m_bStatus == 0x90 && note->IsNoteOff() ? "(90)" : "", note->m_nChannel, note->GetKey(),
                  note->GetVelocity(), partner ? ("@" + std::to_string(partner->AbsTime())).c_str() : "unpaired");
    return line;
  }
  if (const auto* meta = dynamic_cast<const CMidiMetaEvent*>(&e)) {
    const uint8_t* d = meta->GetData();
    std::snprintf(line, sizeof line, "%d meta %02x [%s]", t, meta->m_nType,
                  d ? HexBytes(d, meta->DataSize()).c_str() : "");
    return line;
  }
  if (const auto* sysex = dynamic_cast<const CMidiSysExEvent*>(&e)) {
    const uint8_t* d = sysex->GetData();
    std::snprintf(line, sizeof line, "%d %s [%s]", t, sysex->m_bStatus == 0xF7 ? "escape" : "sysex",
                  d ? HexBytes(d, sysex->DataSize()).c_str() : "");
    return line;
  }
  if (const auto* ch = dynamic_cast<const CMidiChannelEvent*>(&e)) {
    const char* names[] = {"ap", "cc", "pc", "cp", "pb"};
    // Statuses A0 to E0 map to entries 0 to 4. Notes have to be handled before this point, since
    // 80 or 90 would give a negative index.
    const char* name = names[(ch->m_bStatus >> 4) - 0xA];
    if (ch->DataByteCount() == 1)
      std::snprintf(line, sizeof line, "%d %s c%d %d", t, name, ch->m_nChannel, ch->m_nData1);
    else
      std::snprintf(line, sizeof line, "%d %s c%d %d %d", t, name, ch->m_nChannel, ch->m_nData1, ch->m_nData2);
    return line;
  }
  if (const auto* qf = dynamic_cast<const CMidiQuarterFrame*>(&e)) {
    std::snprintf(line, sizeof line, "%d qf %d %d", t, qf->m_nMessageType, qf->m_nValue);
    return line;
  }
  if (const auto* sp = dynamic_cast<const CMidiSongPointer*>(&e)) {
    std::snprintf(line, sizeof line, "%d spp %d %d", t, sp->m_nLow, sp->m_nHigh);
    return line;
  }
  if (const auto* ss = dynamic_cast<const CMidiSongSelect*>(&e)) {
    std::snprintf(line, sizeof line, "%d song %d", t, ss->m_nSong);
    return line;
  }
  std::snprintf(line, sizeof line, "%d sys %02x", t, e.m_bStatus);
  return line;
}

}  // namespace

CMidiNote Note(bool on, uint8_t channel, uint8_t key, uint8_t velocity) {
  CMidiNote note(on, kNoVoice);
  note.m_nChannel = channel;
  note.SetKey(key);
  note.SetVelocity(velocity);
  return note;
}

CMidiNote* AddNote(CMidiTrack& track, uint8_t channel, uint8_t key, int32_t on, int32_t off, uint8_t velocity) {
  CMidDoc* doc = track.GetDoc();
  bool allow = doc && doc->m_bAllowOverlap;
  // Allows overlaps for this one insertion, so that tests can place a note over another, and then
  // restores the document's setting. A track without a document skips this.
  if (doc) doc->m_bAllowOverlap = true;
  CMidiNote note = Note(true, channel, key, velocity);
  note.m_nTime = on;
  uint16_t pos = note.InsertIntoTrack(track, true, false, 0, off - on, false, false);
  if (doc) doc->m_bAllowOverlap = allow;
  return static_cast<CMidiNote*>(track.EventAt(pos));
}

std::string DumpSong(const CMidiSong& song) {
  std::string out;
  // Empty slots are skipped but keep their number. Tracks are numbered from 0, voice tracks from
  // 1.
  for (size_t i = 0; i < song.m_Tracks.size(); ++i)
    if (song.m_Tracks[i]) out += "track " + std::to_string(i) + ":\n" + Dump(*song.m_Tracks[i]);
  for (size_t i = 0; i < song.m_VoiceTracks.size(); ++i)
    if (song.m_VoiceTracks[i]) out += "voice track " + std::to_string(i + 1) + ":\n" + Dump(*song.m_VoiceTracks[i]);
  return out;
}

CMidiEvent* Nth(const CMidiTrack& track, int n) {
  uint16_t pos = track.m_Events.GetHeadPosition();
  // Counts from 0. Position 0 marks the end of the list, so the walk stops there if the track has
  // fewer events.
  for (int i = 0; i < n && pos; ++i) pos = track.m_Events.NextPosition(pos);
  return track.EventAt(pos);
}

std::string Dump(const CMidiTrack& track) {
  std::string out;
  for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
    out += DumpEvent(*track.EventAt(pos));
    out += '\n';
  }
  return out;
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The blank goes before every byte but the first. With it, two digits and the terminator fill
    // the buffer of four exactly.
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
    out += b;
  }
  return out;
}

}  // namespace vuvoze::test
