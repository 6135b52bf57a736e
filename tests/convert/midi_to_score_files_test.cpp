// Scores made of other programs' MIDI files: their tempo changes, the verses of their lyric
// tracks, the encodings of their texts and their drum tracks.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/test_env.h"
#include "convert/midi_to_score_fixture.h"
#include "convert/staff_order.h"
#include "midi/midi_track.h"

namespace vuvoze::test {
namespace {

// ---- tempo changes ----

// The tempo changes a file plays: (time in ticks of 96 a quarter, quarters a minute), one a
// time (the last one written at a time holds), in time order.
std::vector<std::pair<int64_t, int>> TempoChanges(const SmfFile& f) {
  std::map<int64_t, int> at;
  for (const auto& track : f.tracks)
    for (const SmfEvent& e : track)
      if (e.bytes.size() == 5 && e.bytes[0] == 0xFF && e.bytes[1] == 0x51) {
        const int quarter = e.bytes[2] << 16 | e.bytes[3] << 8 | e.bytes[4];
        at[e.time * 96 / f.division] = int(std::lround(60000000.0 / quarter));
      }
  return {at.begin(), at.end()};
}

std::string DescribeTempi(const std::vector<std::pair<int64_t, int>>& tempi) {
  std::string s;
  for (const auto& [time, bpm] : tempi) s += std::to_string(time) + ":" + std::to_string(bpm) + " ";
  return s;
}

TimedEvent Tempo(int32_t time, int bpm) {
  const uint32_t q = uint32_t(std::lround(60000000.0 / bpm));
  return {time, {0xFF, 0x51, 3, uint8_t(q >> 16), uint8_t(q >> 8), uint8_t(q)}};
}

// A piano piece of eleven measures of 4/4 whose tempo slows from measure to measure, as
// LilyPond writes a \tempo at each (and one in the middle of the sixth measure): the right
// hand in quarters, the left in whole notes. With a tempo track of its own the tempi stand in
// the first track and each hand in its own; without, everything stands in one track (format 0).
std::vector<uint8_t> SlowingPiano(bool tempoTrackOfItsOwn) {
  constexpr int kBpm[] = {120, 114, 128, 100, 90, 96, 84, 80, 78, 76, 74};
  std::vector<TimedEvent> tempo = {{0, {0xFF, 0x58, 4, 4, 2, 24, 8}}}, right, left;
  for (int m = 0; m < 11; ++m) {
    tempo.push_back(Tempo(m * 384, kBpm[m]));
    for (int b = 0; b < 4; ++b) AddNote(right, m * 384 + b * 96, 96, 72 + (m + b) % 5);
    AddNote(left, m * 384, 384, 48 + m % 3);
  }
  tempo.push_back(Tempo(5 * 384 + 192, 60));
  if (tempoTrackOfItsOwn) return SmfOf({tempo, right, left});
  std::vector<TimedEvent> all = tempo;
  all.insert(all.end(), right.begin(), right.end());
  all.insert(all.end(), left.begin(), left.end());
  std::vector<uint8_t> file = SmfOf({all});
  file[9] = 0;  // format 0
  return file;
}

class MidiFilesToScoreTest : public MidiToScoreTest {
 protected:
  // The converted score's sequence as it writes its file.
  SmfFile ConvertedFile() {
    return WrittenOf(midi.Conversion().m_Links.Find(converted->GetScoreStore(), converted->GetEditorHeader()));
  }
  void DropConverted() {
    if (converted && converted->GetScoreStore()) midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
};

// Every tempo change of the file is played by the score at its place, both by the new score
// and by the score saved and opened again (its tempo curve is part of the file).
TEST_F(MidiFilesToScoreTest, TheScorePlaysEveryTempoChangeAtItsPlace) {
  const std::filesystem::path folder = MakeTempDir("tempi");
  for (const bool ownTrack : {true, false}) {
    SCOPED_TRACE(ownTrack ? "a tempo track of its own" : "tempi and notes in one track");
    const std::vector<uint8_t> file = SlowingPiano(ownTrack);
    const std::string expected = DescribeTempi(TempoChanges(ReadSmf(file)));
    ASSERT_EQ(TempoChanges(ReadSmf(file)).size(), 12u);
    std::unique_ptr<CMidDoc> source = ReadSequence(file);
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    EXPECT_EQ(converted->GetEditorHeader()->m_nTempo, 120);
    EXPECT_EQ(DescribeTempi(TempoChanges(ConvertedFile())), expected);
    const std::filesystem::path saved = folder / (ownTrack ? "own.vez" : "one.vez");
    ASSERT_TRUE(converted->OnSaveDocument(saved.string()));
    DropConverted();

    CEMFDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
    CMidDoc* sequence = midi.Conversion().m_Links.Find(reopened.GetScoreStore(), reopened.GetEditorHeader());
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(DescribeTempi(TempoChanges(WrittenOf(sequence))), expected) << "the score opened again";
    midi.RemoveScoreMidDoc(reopened.GetScoreStore());
  }
}

// ---- verses ----

// A song of four quarters in 4/4 and its words, one lyric track a verse as LilyPond writes
// them: each track's syllables at the times given (-1: none for that note).
std::vector<uint8_t> SongInVerses(const std::vector<std::vector<std::pair<int32_t, const char*>>>& verses) {
  const std::vector<TimedEvent> conductor = {{0, {0xFF, 0x58, 4, 4, 2, 24, 8}}};
  std::vector<TimedEvent> tune;
  for (int b = 0; b < 4; ++b) AddNote(tune, b * 96, 96, 67 + 2 * b);
  std::vector<std::vector<TimedEvent>> tracks = {conductor, tune};
  for (const auto& verse : verses) {
    std::vector<TimedEvent> words;
    for (const auto& [time, syllable] : verse) words.push_back(Meta(time, 0x05, syllable));
    tracks.push_back(words);
  }
  return SmfOf(tracks);
}

// Each lyric track sung on the notes of a staff is a verse of its own, in the order of the
// tracks; the syllables that find no place (none of the staff's notes starts with them, or
// they would be a ninth verse) are counted in the end message.
TEST_F(MidiFilesToScoreTest, EachLyricTrackOfAStaffIsAVerseOfItsOwn) {
  using Verse = std::vector<std::pair<int32_t, const char*>>;
  const Verse first = {{0, "Sing"}, {96, "a"}, {192, "long"}, {288, "song"}};
  const Verse second = {{0, "Ring"}, {96, "the"}, {192, "bells"}, {288, "now"}};
  const Verse third = {{0, "All"}, {96, "day"}, {192, "long"}};
  std::vector<Verse> nine;
  for (const char* w : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"})
    nine.push_back({{0, w}});
  const struct {
    const char* what;
    std::vector<Verse> verses;
    std::vector<std::string> columns;  // ColumnLyrics of the score
    const char* message;               // the end message, or none
  } cases[] = {
      {"two verses", {first, second}, {"Sing/Ring", "a/the", "long/bells", "song/now"}, nullptr},
      {"three verses, the third a syllable short",
       {first, second, third},
       {"Sing/Ring/All", "a/the/day", "long/bells/long", "song/now"},
       nullptr},
      {"a syllable of the second verse between two notes",
       {first, {{0, "Ring"}, {48, "the"}, {192, "bells"}, {288, "now"}}},
       {"Sing/Ring", "a", "long/bells", "song/now"},
       "1 syllable of the file's words (8 in all) is not in the score"},
      {"nine verses",
       nine,
       {"one/two/three/four/five/six/seven/eight"},
       "1 syllable of the file's words (9 in all) is not in the score"},
      {"two syllables of a verse left out",
       {first, {{0, "Ring"}, {48, "the"}, {144, "bells"}, {288, "now"}}},
       {"Sing/Ring", "a", "long", "song/now"},
       "2 syllables of the file's words (8 in all) are not in the score"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMidDoc> source = ReadSequence(SongInVerses(c.verses));
    ui.Clear();
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    EXPECT_EQ(ColumnLyrics(*converted->GetScoreEditor()), c.columns);
    if (c.message) {
      ASSERT_EQ(ui.Texts().size(), 1u);
      EXPECT_NE(ui.Texts()[0].find(c.message), std::string::npos) << ui.Texts()[0];
    } else {
      EXPECT_TRUE(ui.Texts().empty()) << ui.Texts()[0];
    }
    DropConverted();
  }
}

// ---- encodings ----

// Words and names reach the score as their letters (the score keeps Latin-1), whether the file
// wrote them in UTF-8 (LilyPond) or in Latin-1 (older programs).
TEST_F(MidiFilesToScoreTest, WordsAndNamesOfEitherEncodingKeepTheirLetters) {
  const struct {
    const char* what;
    const char* word;    // the first syllable, "Süßes"
    std::string name;    // the track's instrument name, "Sängers Morgenlied"
    const char* lyric;   // the score's
    const char* staff;   // the score's staff name
  } cases[] = {
      {"UTF-8", "S\xC3\xBC\xC3\x9F" "es", "S\xC3\xA4ngers Morgenlied", "S\xFC\xDF" "es", "S\xE4ngers Morgenlied"},
      {"Latin-1", "S\xFC\xDF" "es", "S\xE4ngers Morgenlied", "S\xFC\xDF" "es", "S\xE4ngers Morgenlied"},
      {"UTF-8 of a letter the score cannot hold", "\xE2\x99\xAAla", "Song \xE2\x99\xAA", "?la", "Song ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMidDoc> source =
        ReadSequence(SongInVerses({{{0, c.word}, {96, "a"}, {192, "long"}, {288, "song"}}}));
    CMidiTrack* tune = source->m_Song.GetTrack(1);
    ASSERT_NE(tune, nullptr);
    ASSERT_NE(tune->SetChannelInstrumentName(0, &c.name, 0, false), 0);
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    const std::vector<std::string> lyrics = ColumnLyrics(*converted->GetScoreEditor());
    ASSERT_FALSE(lyrics.empty());
    EXPECT_EQ(lyrics[0], c.lyric);
    ScoreHeader* h = converted->GetEditorHeader();
    ASSERT_TRUE(LeaveToHeader(h, 3) && GoToPart(h, 3, 0));
    const char* name = nullptr;
    ASSERT_EQ(GetStaffNames(h, 3, 0, &name, nullptr), 1);
    EXPECT_STREQ(name, c.staff);
    DropConverted();
  }
}

}  // namespace
}  // namespace vuvoze::test
