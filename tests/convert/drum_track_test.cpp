// The automatic drum track of a score: every rebuild of the score's sequence lays the score's
// drum styles on channel 10 over their measures, fitted to the score's metre.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "convert/convert_test.h"
#include "midi/drum_tracks.h"
#include "midi/midi_track.h"
#include "platform/core/document.h"
#include "scorecontext/score_lookup.h"

namespace vuvoze::test {
namespace {

// An open score document as the conversion looks it up: its store and its drum styles.
class DrumScoreDoc : public CDocumentBase, public IScoreDocument {
 public:
  explicit DrumScoreDoc(CScoreStore* store) : m_pStore(store) {}
  uint32_t KindBit() const override { return kScoreDocumentKind; }
  CScoreStore* GetScoreStore() const override { return m_pStore; }
  CScoreEditor* GetScoreEditor() const override { return nullptr; }
  ScoreHeader* GetEditorHeader() const override { return nullptr; }
  DrumTrackList* GetDrumTracks() override { return &drums; }
  DrumTrackList drums;

 private:
  CScoreStore* m_pStore;
};

class DrumTrack : public ConvertTest {
 protected:
  std::vector<SmfNote> DrumNotes() {
    std::vector<SmfNote> out;
    for (const SmfNote& n : Notes())
      if (n.channel == 9) out.push_back(n);
    return out;
  }
  static std::string Text(const std::vector<SmfNote>& notes) {
    std::string out;
    for (const SmfNote& n : notes)
      out += std::to_string(n.key) + "@" + std::to_string(n.onset) + "+" + std::to_string(n.length) + " ";
    return out;
  }
};

TEST_F(DrumTrack, TheScoresStylesPlayOnChannelTenOverTheirMeasuresAtEveryRebuild) {
  // Four measures of 3/4; the four-beat rock style from the second measure on.
  const char* piece = "staff treble time=3/4\nv1: c'2. | d'2. | e'2. | f'2.\n";
  ASSERT_TRUE(Make(piece));
  EXPECT_TRUE(DrumNotes().empty()) << "no document keeps styles for this score yet";

  DrumScoreDoc doc(score->store());
  doc.drums.InsertDefinition("Rock", 1);
  ASSERT_EQ(midi.RebuildScoreMidi(score->header(), kEditRow, 0), 1);
  // Each measure: kick, snare, kick on the three beats (the fourth beat of the style has no
  // place in 3/4) with the hi-hat on every eighth.
  auto bar = [](int start) {
    std::string s;
    const int beat = 96, half = 48;
    const int keys[] = {36, 38, 36};
    std::vector<std::pair<int, int>> hits;
    for (int b = 0; b < 3; ++b) {
      hits.push_back({start + b * beat, keys[b]});
      hits.push_back({start + b * beat, 42});
      hits.push_back({start + b * beat + half, 42});
    }
    std::sort(hits.begin(), hits.end());
    for (auto [t, k] : hits) s += std::to_string(k) + "@" + std::to_string(t) + "+24 ";
    return s;
  };
  const std::string expected = bar(288) + bar(576) + bar(864);
  EXPECT_EQ(Text(DrumNotes()), expected);
  // The other notes are untouched, and a second rebuild makes the same single drum track.
  EXPECT_EQ(Notes().size() - DrumNotes().size(), 4u);
  ASSERT_EQ(midi.RebuildScoreMidi(score->header(), kEditRow, 0), 1);
  EXPECT_EQ(Text(DrumNotes()), expected);
  CMidDoc* sequence = Sequence();
  ASSERT_NE(sequence, nullptr);
  int drumTracks = 0;
  for (int i = sequence->m_Song.GetFirstTrack(); i != kNoTrack; i = sequence->m_Song.GetNextTrack(i))
    if (sequence->m_Song.GetTrack(i)->GetDisplayName(4) == "Drums") ++drumTracks;
  EXPECT_EQ(drumTracks, 1);
  EXPECT_FALSE(sequence->IsModified()) << "the drum track is part of the rebuilt sequence, no edit";

  // Silence over the whole score: no drum track at all.
  doc.drums.DeleteAll();
  ASSERT_EQ(midi.RebuildScoreMidi(score->header(), kEditRow, 0), 1);
  EXPECT_TRUE(DrumNotes().empty());
}

TEST_F(DrumTrack, AStaffThatOpensWithAPercussionClefPlaysOnTheDrumChannel) {
  // A melody, a drum staff and a bass: only the drum staff's voice takes channel 10 (index 9);
  // the others take free channels as before, none of them the drum channel.
  ASSERT_TRUE(
      Make("staff treble\nv1: g''4 a'' b'' c'''\nstaff percussion\nv1: c'4 c' d' c'\n"
           "staff bass\nv1: c4 d e f\n"));
  std::vector<int> drumChannels, otherChannels;
  // The drum staff's notes sound the drum map's keys; the melody's and the bass's are known.
  const std::set<int> pitched = {79, 81, 83, 84, 48, 50, 52, 53};
  for (const SmfNote& n : Notes()) (pitched.count(n.key) ? otherChannels : drumChannels).push_back(n.channel);
  ASSERT_EQ(drumChannels.size(), 4u);
  EXPECT_TRUE(std::all_of(drumChannels.begin(), drumChannels.end(), [](int c) { return c == 9; }));
  ASSERT_EQ(otherChannels.size(), 8u);
  EXPECT_TRUE(std::none_of(otherChannels.begin(), otherChannels.end(), [](int c) { return c == 9; }));
}

}  // namespace
}  // namespace vuvoze::test
