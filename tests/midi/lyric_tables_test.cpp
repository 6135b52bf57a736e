// The karaoke view's text tables, built from a file whose lyrics another program wrote
// (data/birthday_lyrics.mid, made by LilyPond from birthday_lyrics.ly beside it), and the
// positions that follow the play time.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "midi/data_events.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

class LyricTables : public MidiTest {
 protected:
  void LoadFixture() {
    std::ifstream in(std::string(VUVOZE_SOURCE_DIR) + "/tests/midi/data/birthday_lyrics.mid", std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(Load(bytes), 1);
  }
  // The text of each list's current entry.
  std::string Sung() {
    const LyricList& list = m_doc->m_LyricLines.at(0);
    return list.at(size_t(m_doc->m_LyricPos.at(0))).strText;
  }
};

TEST_F(LyricTables, LinesOfAFileWrittenByAnotherProgram) {
  LoadFixture();
  m_env.bShowLyricDashes = true;
  m_views.hints.clear();
  m_doc->BuildLyricTables();
  ASSERT_EQ(m_doc->m_LyricLines.size(), 1u) << "one track holds lyrics";
  // LilyPond writes bare syllables: nothing says where a word goes on, so no syllable gets a
  // hyphen (each had got one, the last word's too); each stands as a word.
  const LyricList expected = {
      {0, 384, "Hap "},
      {384, 576, "py "},
      {576, 768, "birth "},
      {768, 1152, "day "},
      {1152, 1536, "to "},
      {1536, 2304, "you, "},
      {2304, 2688, "Hap "},
      {2688, 2880, "py "},
      {2880, 3072, "birth "},
      {3072, 3456, "day "},
      // the fourth measure has notes but no text: an empty line
      {3456, 4608, ""},
      {4608, 9216, "you "},
      {9216, 18432, "     "},
      {18432, 0, "     "},
  };
  EXPECT_EQ(m_doc->m_LyricLines[0], expected);
  EXPECT_TRUE(m_doc->m_bLyricsBuilt);
  ASSERT_FALSE(m_views.hints.empty());
  EXPECT_EQ(m_views.hints.back(), kHintLyricsBuilt);

  // Without dashes the same.
  m_env.bShowLyricDashes = false;
  m_doc->BuildLyricTables();
  EXPECT_EQ(m_doc->m_LyricLines[0][0].strText, "Hap ");
  EXPECT_EQ(m_doc->m_LyricLines[0][5].strText, "you, ");
}

// Syllables that mark their words (a blank at a word's end or before the next word, a hyphen
// of their own) get a hyphen where the word goes on, and only there: not at a word's end, not
// twice, not after the last syllable.
TEST_F(LyricTables, HyphensOnlyWhereTheSyllablesGoOnIntoTheNext) {
  CMidiTrack& track = AddTrack();
  AddNote(track, 0, 60, 0, 384 * 4);
  const char* sung[] = {"Twin", "kle ", "twin-", "kle", " lit", "tle", "star"};
  int32_t t = 0;
  for (const char* text : sung) {
    Put(track, CMidiMetaEvent(kMetaLyric, uint32_t(std::strlen(text)), reinterpret_cast<const uint8_t*>(text)), t);
    t += 96;
  }
  m_doc->RebuildMeasureMap();
  struct Case {
    bool dashes;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {true, {"Twin-", "kle ", "twin-", "kle", " lit-", "tle-", "star"}},
      {false, {"Twin", "kle ", "twin-", "kle", " lit", "tle", "star"}},
  };
  for (const Case& c : cases) {
    m_env.bShowLyricDashes = c.dashes;
    m_doc->BuildLyricTables();
    ASSERT_EQ(m_doc->m_LyricLines.size(), 1u);
    std::vector<std::string> shown;
    for (const LyricEntry& e : m_doc->m_LyricLines[0])
      if (e.strText != "     ") shown.push_back(e.strText);
    EXPECT_EQ(shown, c.shown) << (c.dashes ? "with dashes" : "without");
  }
}

TEST_F(LyricTables, TheSyllableBeingSungFollowsThePlayTime) {
  LoadFixture();
  m_doc->BuildLyricTables();
  m_doc->ResetLyricPositions();
  // Play times as playback reports them, and the syllable sung at each.
  struct Case {
    int32_t time;
    const char* sung;
  };
  const Case cases[] = {{0, "Hap "},      {200, "Hap "},   {384, "py "},    {600, "birth "}, {800, "day "},
                        {1200, "to "},    {1600, "you, "}, {2000, "you, "}, {2304, "Hap "},  {3100, "py "},
                        {3100, "birth "}, {3100, "day "},  {3500, ""},      {4700, "you "}};
  for (const Case& c : cases) {
    m_doc->AdvanceLyricPositions(c.time);
    EXPECT_EQ(Sung(), c.sung) << c.time;
  }
  m_doc->ResetLyricPositions();
  EXPECT_EQ(Sung(), "Hap ");
}

TEST_F(LyricTables, AnEmptyListHoldsTheListsAfterIt) {
  // Track 1: only held syllables ("_"), dropped without dashes; track 2: two syllables.
  CMidiTrack& a = AddTrack();
  CMidiTrack& b = AddTrack();
  AddTrack();
  AddNote(a, 0, 60, 0, 96);
  Put(a, CMidiMetaEvent(kMetaLyric, 1, reinterpret_cast<const uint8_t*>("_")), 0);
  AddNote(b, 0, 62, 0, 96);
  Put(b, CMidiMetaEvent(kMetaLyric, 2, reinterpret_cast<const uint8_t*>("la")), 0);
  Put(b, CMidiMetaEvent(kMetaLyric, 2, reinterpret_cast<const uint8_t*>("lu")), 48);
  m_doc->RebuildMeasureMap();
  m_env.bShowLyricDashes = false;
  m_doc->BuildLyricTables();
  ASSERT_EQ(m_doc->m_LyricLines.size(), 2u);
  EXPECT_TRUE(m_doc->m_LyricLines[0].empty());
  ASSERT_EQ(m_doc->m_LyricLines[1].size(), 4u) << "two syllables and the two blank ends";
  m_doc->AdvanceLyricPositions(60);
  EXPECT_EQ(m_doc->m_LyricPos[1], 0) << "the empty list before it stops the pass";
}

}  // namespace
}  // namespace vuvoze::test
