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

}  // namespace
}  // namespace vuvoze::test
