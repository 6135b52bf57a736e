/*
 * Builds Standard MIDI Files in memory and runs the playback engines on them under a clock that
 * the test moves. Events become track bytes, tracks become chunks, and Load reads the result into
 * a new document and attaches a playback to it. Whatever the engines then send ends up in the log
 * sink, and the query methods work out notes, times and sounding keys from that log alone. Load
 * must come before Play, since it provides both the song and the player.
 */
#include "playback/playback_fixture.h"

#include "midi/midi_song.h"

namespace vuvoze::test {
namespace {

Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Seven bits go in each byte, highest first, and every byte but the last has its top bit set. It
// is built from the end: 672 gives 20, then 85 in front, so 85 20. Zero still gives one byte.
Bytes VarLen(uint32_t v) {
  Bytes out{uint8_t(v & 0x7F)};
  while (v >>= 7) out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
  return out;
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Chunk(const char* id, const Bytes& data) {
  Bytes out(id, id + 4);
  Append(out, Be32(uint32_t(data.size())));
  Append(out, data);
  return out;
}

TimingOptions ManualOptions(CManualClock& clock, CLogSink& log) {
  TimingOptions options;
  options.clock = &clock;
  options.realDevices = false;
  options.log = &log;
  return options;
}

}  // namespace

Bytes SmfFile(const std::vector<std::vector<FileEvent>>& tracks, uint16_t division) {
  Bytes header;
  Append(header, Be16(tracks.size() > 1 ? 1 : 0));
  Append(header, Be16(uint16_t(tracks.size())));
  Append(header, Be16(division));
  Bytes file = Chunk("MThd", header);
  for (const auto& track : tracks) {
    Bytes data;
    for (const FileEvent& e : track) {
      Append(data, VarLen(e.delta));
      Append(data, e.bytes);
    }
    // The delta is zero, so a track that brings its own end-of-track event still ends at the same
    // tick.
    Append(data, {0x00, 0xFF, 0x2F, 0x00});
    Append(file, Chunk("MTrk", data));
  }
  return file;
}

FileEvent Tempo(uint32_t delta, uint32_t micros) {
  return {delta, {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)}};
}
FileEvent On(uint32_t delta, uint8_t channel, uint8_t key, uint8_t velocity) {
  return {delta, {uint8_t(0x90 | channel), key, velocity}};
}
FileEvent Off(uint32_t delta, uint8_t channel, uint8_t key) { return {delta, {uint8_t(0x80 | channel), key, 0}}; }

std::vector<FileEvent> Notes(const std::vector<uint8_t>& keys, uint32_t length, uint8_t channel) {
  std::vector<FileEvent> events;
  for (uint8_t key : keys) {
    events.push_back(On(0, channel, key));
    events.push_back(Off(length, channel, key));
  }
  return events;
}

PlaybackTest::PlaybackTest() : m_timing(ManualOptions(m_clock, m_log)) { m_timing.Open(); }

PlaybackTest::~PlaybackTest() {
  // The document goes first, while the playback system and timing library its playback uses still
  // exist.
  m_doc.reset();
  m_timing.Close();
}

void PlaybackTest::Load(const Bytes& file) {
  m_doc = std::make_unique<CMidDoc>();
  ASSERT_EQ(m_doc->m_Song.ReadMidiData(file, "test.mid"), 1);
  ASSERT_EQ(m_doc->RebuildMeasureMap(), 1);
  m_pSeq = &CSequencePlayback::Attach(*m_doc, m_system);
}

int PlaybackTest::Play() { return Player().Start(&m_doc->m_Song, 0, 1, false, false); }

std::vector<SentNote> PlaybackTest::SentNotes() const {
  std::vector<SentNote> notes;
  for (const LoggedMessage& m : m_log.Messages()) {
    uint8_t kind = m.status & 0xF0;
    if (kind != 0x80 && kind != 0x90) continue;
    notes.push_back({m.micros, kind == 0x90 && m.data2 > 0, uint8_t(m.status & 15), m.data1});
  }
  return notes;
}

std::vector<int64_t> PlaybackTest::NoteOnTimes() const {
  std::vector<int64_t> times;
  for (const SentNote& n : SentNotes())
    if (n.on) times.push_back(n.micros / 1000);
  return times;
}

std::vector<int> PlaybackTest::SoundingAt(int64_t micros) const {
  std::vector<int> count(16 * 128);
  for (const SentNote& n : SentNotes()) {
    if (n.micros > micros) break;
    int& c = count[size_t(n.channel * 128 + n.key)];
    // Strikes are counted, so a key struck twice needs two note-offs; a stray note-off leaves the
    // count at zero.
    c = n.on ? c + 1 : std::max(0, c - 1);
  }
  std::vector<int> sounding;
  for (size_t i = 0; i < count.size(); ++i)
    if (count[i]) sounding.push_back(int(i / 128) << 8 | int(i % 128));
  return sounding;
}

int PlaybackTest::CountControl(uint8_t channel, uint8_t controller) const {
  int n = 0;
  for (const LoggedMessage& m : m_log.Messages())
    if (m.status == (0xB0 | channel) && m.data1 == controller) ++n;
  return n;
}

}  // namespace vuvoze::test
