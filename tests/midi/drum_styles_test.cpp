// Drum style files (written, read back, every damaged file refused whole), the automatic drum
// track's definitions list and the drum track it lays over a sequence's measures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "midi/data_events.h"
#include "midi/drum_data.h"
#include "midi/drum_tracks.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"
#include "midi/midi_track.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

DrumPatternEvent Ev(uint16_t measure, uint8_t beat, uint16_t position, uint8_t key, uint16_t duration, uint8_t velocity) {
  return {measure, beat, position, key, duration, velocity};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A style of two measures in 4/4 whose second measure holds a note reaching past its end.
CDrumData Groove(const std::string& name) {
  CDrumData d;
  d.SetName(name);
  d.m_nStyle = 5;
  d.m_nBeats = 4;
  d.AddEvent(Ev(0, 0, 0, 36, 500, 100));
  d.AddEvent(Ev(0, 3, 0, 42, 250, 80));
  d.AddEvent(Ev(1, 1, 500, 38, 3000, 90));
  d.AddEvent(Ev(1, 2, 0, 46, 250, 70));
  return d;
}

std::vector<DrumPatternEvent> Events(const CDrumData& d) { return {d.m_Events.begin(), d.m_Events.end()}; }

TEST(DrumStyleFile, AStyleIsWrittenToTheUsersFolderAndReadBack) {
  CDrumData written = Groove("Groove");
  std::string message;
  ASSERT_TRUE(written.Save(&message)) << message;
  const fs::path path = written.GetFilePath(false);
  EXPECT_EQ(path, fs::path(std::getenv("XDG_DATA_HOME")) / "Orvanel" / "Vuvoze" / "Style" / "Groove.nwd");
  EXPECT_EQ(fs::file_size(path), kDrumFileHeaderBytes + 4 * kDrumEventBytes);

  CDrumData read;
  read.SetName("Groove");
  EXPECT_TRUE(read.Exists());
  ASSERT_TRUE(read.Load(true, &message)) << message;
  EXPECT_EQ(read.m_nStyle, 5);
  EXPECT_EQ(read.m_nBeats, 4);
  EXPECT_EQ(read.m_nMeasures, 2);
  EXPECT_EQ(Events(read), Events(written));

  CDrumData header;
  header.SetName("Groove");
  ASSERT_TRUE(header.Load(false));
  EXPECT_FALSE(header.HasEvents());
  EXPECT_EQ(header.m_nMeasures, 2);

  // A name that would leave the style folder is refused and nothing is written.
  for (const char* bad : {"../Escape", "a/b", ""}) {
    CDrumData d = Groove(bad);
    EXPECT_FALSE(d.Save(&message)) << bad;
    EXPECT_FALSE(d.Exists()) << bad;
  }
  EXPECT_FALSE(fs::exists(path.parent_path().parent_path() / "Escape.nwd"));
}

TEST(DrumStyleFile, EveryDamagedFileIsRefusedWholeWithAReason) {
  const std::string good = Groove("x").Encode();
  auto patched = [&](size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
  const std::string event0 = good.substr(0, kDrumFileHeaderBytes);  // header only, count 4
  const std::vector<std::tuple<const char*, std::string>> cases = {
      {"empty", ""},
      {"short header", good.substr(0, 14)},
      {"wrong magic", patched(0, "NWDQ")},
      {"version 2", patched(4, std::string("\x02\x00", 2))},
      {"no beats", patched(7, std::string("\x00\x00", 2))},
      {"no measures", patched(9, std::string("\x00\x00", 2))},
      {"count past the end", patched(11, std::string("\x05\x00\x00\x00", 4))},
      {"count of four billion", patched(11, std::string("\xFF\xFF\xFF\xFF", 4))},
      {"bytes after the events", good + "x"},
      {"events cut short", good.substr(0, good.size() - 1)},
      {"header without its events", event0},
      {"position past its beat", patched(kDrumFileHeaderBytes + 3, std::string("\xE8\x03", 2))},
      {"key above 127", patched(kDrumFileHeaderBytes + 5, "\x80")},
      {"velocity above 127", patched(kDrumFileHeaderBytes + 8, "\xFF")},
      {"measure 65535", patched(kDrumFileHeaderBytes, std::string("\xFF\xFF", 2))},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile(CDrumData::GetStyleFolder() / "Damaged.nwd", bytes);
    CDrumData d = Groove("Damaged");
    d.m_nStyle = 7;
    d.m_nBeats = 3;
    d.m_nMeasures = 9;
    std::string message;
    EXPECT_FALSE(d.Load(true, &message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(d.HasEvents()) << "nothing of a damaged file is kept";
    EXPECT_EQ(std::make_tuple(d.m_nStyle, d.m_nBeats, d.m_nMeasures), std::make_tuple(uint8_t(7), uint16_t(3), uint16_t(9)));
  }
  // A file that is not there, and a folder in place of the file.
  CDrumData missing;
  missing.SetName("Nowhere");
  EXPECT_FALSE(missing.Exists());
  EXPECT_FALSE(missing.Load(true));
  fs::create_directories(CDrumData::GetStyleFolder() / "Folder.nwd");
  CDrumData folder;
  folder.SetName("Folder");
  EXPECT_FALSE(folder.Load(true));
}

TEST(DrumStyleFile, EventsRaiseTheHeadersMeasuresAndBeats) {
  CDrumData d;
  d.m_nBeats = 2;
  d.AddEvent(Ev(3, 4, 0, 36, 100, 100));
  const std::string bytes = d.Encode();
  CDrumData small;
  std::string one = bytes;
  one[9] = 1;  // the header says one measure, two beats
  one[10] = 0;
  one[7] = 2;
  ASSERT_TRUE(small.Decode(one, true));
  EXPECT_EQ(small.m_nMeasures, 4);
  EXPECT_EQ(small.m_nBeats, 5);
  // Without the events only the header counts.
  ASSERT_TRUE(small.Decode(one, false));
  EXPECT_EQ(small.m_nMeasures, 1);
  EXPECT_FALSE(small.HasEvents());
}

TEST(DrumStyleFile, NamesOfFilesAndOfStyles) {
  CDrumData d;
  d.SetNameFromFile("a.b.nwd");
  EXPECT_EQ(d.GetName(), "a");
  d.SetNameFromFile("Funk.nwd");
  EXPECT_EQ(d.GetName(), "Funk");
  EXPECT_STREQ(GetDrumStyleName(0), "Rock");
  EXPECT_STREQ(GetDrumStyleName(23), "Waltz");
  EXPECT_STREQ(GetDrumStyleName(24), "Unknown");
  EXPECT_STREQ(GetDrumStyleName(-1), "Unknown");

  const std::vector<std::tuple<std::string, bool>> names = {
      {"Funk", true},         {"Bossa nova 2", true},   {"", false},       {"a/b", false},
      {"a\\b", false},        {"..", false},            {"x..y", false},   {".hidden", false},
      {"tab\there", false},   {"bell\x07", false},      {"del\x7F", false}, {std::string(63, 'x'), true},
      {std::string(64, 'x'), false},
  };
  for (const auto& [name, valid] : names) EXPECT_EQ(IsValidDrumStyleName(name), valid) << name;
}

TEST(DrumStyleFile, PlacesInABeatConvertBetweenMetres) {
  DrumPatternEvent e;
  e.SetFromTicks(168, 48, 384, 4);  // three quarters into the second beat of 4/4
  EXPECT_EQ(e.nBeat, 1);
  EXPECT_EQ(e.nPosition, 750);
  EXPECT_EQ(e.nDuration, 500);
  EXPECT_EQ(e.GetOffset(288, 6), 84);  // 48 + 36 in a 6/8 measure
  EXPECT_EQ(e.GetDuration(288, 6), 24);
  e.nDuration = 0;
  EXPECT_EQ(e.GetDuration(288, 6), 1) << "a note lasts at least a tick";
}

TEST(DrumStyleFile, StarterStylesAreListedAndTheUsersOwnTakesTheirPlace) {
  std::vector<std::string> names;
  for (const BuiltInDrumStyle& s : BuiltInDrumStyles()) {
    names.push_back(s.name);
    CDrumData d;
    ASSERT_TRUE(d.Decode(s.bytes, true)) << s.name;
    EXPECT_TRUE(d.HasEvents()) << s.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Rock", "Waltz", "Swing", "Bossa"}));

  CDrumData waltz;
  waltz.SetName("Waltz");
  ASSERT_TRUE(waltz.Load(true));
  EXPECT_EQ(waltz.m_nBeats, 3);
  EXPECT_STREQ(GetDrumStyleName(waltz.m_nStyle), "Waltz");

  CDrumData mine = Groove("rock");  // sorts among the others without regard to case
  ASSERT_TRUE(mine.Save());
  CDrumData own = Groove("Waltz");
  ASSERT_TRUE(own.Save());
  std::vector<std::string> listed;
  for (const DrumStyleInfo& i : ListDrumStyles()) {
    if (i.name == "Waltz") {
      EXPECT_FALSE(i.builtIn);
      EXPECT_EQ(i.beats, 4);
    }
    if (i.name == "Rock" || i.name == "rock" || i.name == "Waltz" || i.name == "Bossa" || i.name == "Swing")
      listed.push_back(i.name);
  }
  // Names equal but for case: the user's own style first.
  EXPECT_EQ(listed, (std::vector<std::string>{"Bossa", "rock", "Rock", "Swing", "Waltz"}));
  fs::remove(own.GetFilePath(false));
  fs::remove(mine.GetFilePath(false));
}

// ---- the definitions ----------------------------------------------------------------------

std::vector<std::string> Entries(const DrumTrackList& list) {
  std::vector<std::string> out;
  for (const CDrumData& d : list.Items()) out.push_back(DrumTrackList::FormatEntry(d));
  return out;
}

TEST(DrumTrackDefinitions, InsertMergeDeleteAndSwapKeepEveryMeasureCoveredOnce) {
  DrumTrackList list;
  list.InsertDefinition("Rock", 4);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 4  \t", "  5 - ...\tRock"}));
  list.InsertDefinition("Rock", 8);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 4  \t", "  5 - ...\tRock"})) << "the same style merges";
  list.InsertDefinition("Waltz", 10);
  list.InsertDefinition("", 14);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 4  \t", "  5 - 10 \tRock", " 11 - 14 \tWaltz", " 15 - ...\t"}));
  EXPECT_EQ(list.FindDefinition(12)->GetName(), "Waltz");
  EXPECT_EQ(list.FindDefinition(0x7FFFFFF0)->GetName(), "");

  list.Select(2);
  EXPECT_EQ(list.PrevNamedBegin(), 5);
  EXPECT_EQ(list.NextNamedLimit(), 998);
  EXPECT_TRUE(list.SwapWithPrevious());
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 4  \t", "  5 - 10 \tWaltz", " 11 - 14 \tRock", " 15 - ...\t"}));
  EXPECT_EQ(list.GetSelected(), 1) << "the selection follows";
  list.Select(0);
  EXPECT_FALSE(list.SwapWithPrevious());
  EXPECT_TRUE(list.IsFirstSelected());

  // Deleting the silence that runs to the end gives its measures to the definition before.
  list.Select(3);
  list.DeleteSelected();
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 4  \t", "  5 - 10 \tWaltz", " 11 - ...\tRock"}));
  // Deleting a style turns its measures into silence.
  list.Select(1);
  list.DeleteSelected();
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 10 \t", " 11 - ...\tRock"}));
  list.Select(1);
  list.DeleteSelected();
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - ...\t"}));
  list.AppendDefinition("Swing");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 1  \t", "  2 - ...\tSwing"}));
  list.DeleteAll();
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - ...\t"}));
}

// A definition added over a range ends the last one before it, and the list is brought back
// to whole, gapless ranges: what lies after the new range is silent.
TEST(DrumTrackDefinitions, ADefinitionAddedOverARangeEndsTheOneBeforeIt) {
  DrumTrackList list;
  list.AddDefinition("Rock", 0, kDrumTrackToEnd);
  list.AddDefinition("Swing", 8, 15);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"  1 - 8  \tRock", "  9 - 16 \tSwing", " 17 - ...\t"}));
  // A named definition's pattern is read as it is added.
  EXPECT_TRUE(list.Items().front().HasEvents());
}

TEST(DrumTrackDefinitions, TheScoreFilesFormKeepsWhatWasStored) {
  DrumTrackList list;
  list.Add("Rock", 0, 50);
  list.Add("Swing", 20, kDrumTrackToEnd);
  const auto defs = list.Definitions();
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].m_nLastMeasure, 19);
  EXPECT_EQ(defs[1].m_strStyle, "Swing");
  EXPECT_TRUE(list.LoadPatterns()) << "the starter style Rock has a pattern";
  DrumTrackList silent;
  silent.Add("", 0, kDrumTrackToEnd);
  silent.Add("No such style", 3, kDrumTrackToEnd);
  EXPECT_FALSE(silent.LoadPatterns());
}

// ---- the generated track ------------------------------------------------------------------

class DrumTrackGeneration : public MidiTest {
 protected:
  void TimeSignature(CMidiTrack& track, int32_t time, uint8_t num, uint8_t den) {
    uint8_t data[4] = {num, den, 24, 8};
    CMidiMetaEvent event(kMetaTimeSignature, 4, data);
    event.m_nTime = time;
    event.InsertIntoTrack(track, true, false, 0, 0, false, false);
  }
  // (time, key, length, channel slot, velocity) of every note-on of a track.
  static std::vector<std::tuple<int, int, int, int, int>> Notes(const CMidiTrack& track) {
    std::vector<std::tuple<int, int, int, int, int>> out;
    for (int n = 0; CMidiEvent* e = Nth(track, n); ++n)
      if (e->IsNote() && e->IsNoteOn()) out.emplace_back(e->AbsTime(), e->GetKey(), e->GetLength(), e->GetChannel(), e->GetVelocity());
    return out;
  }
};

TEST_F(DrumTrackGeneration, ThePatternIsFittedToEachMeasureOfItsRange) {
  // Measures 0-4 and 6-7 in 4/4 (384 ticks), measure 5 in 3/4; music up to measure 7.
  CMidiTrack& conductor = AddTrack();
  TimeSignature(conductor, 0, 4, 2);
  TimeSignature(conductor, 1920, 3, 2);
  TimeSignature(conductor, 2208, 4, 2);
  CMidiTrack& piano = AddTrack();
  AddNote(piano, 0, 60, 0, 2600);
  m_doc->m_nSongLength = 2600;
  ASSERT_EQ(m_doc->RebuildMeasureMap(), 1);
  ASSERT_TRUE(Groove("Groove").Save());

  DrumTrackList drums;
  drums.InsertDefinition("Groove", 3);  // from the fourth measure: silent before it
  const int tracks = Song().GetTrackCount();
  ASSERT_TRUE(GenerateDrumTrack(*m_doc, drums));
  ASSERT_EQ(Song().GetTrackCount(), tracks + 1);
  const CMidiTrack& drumTrack = *Song().GetTrack(Song().GetLastTrack());
  EXPECT_EQ(drumTrack.GetDisplayName(4), "Drums");
  EXPECT_EQ(drumTrack.GetControllerAt(kDrumChannelSlot, 10, 0), 64) << "centred";
  // Pattern measure 0 in measures 3 and 5, pattern measure 1 in 4 and 6; the 3/4 measure
  // drops the fourth beat; a note reaching the next measure ends a tick before it; measure 7,
  // which holds the last event, gets none.
  const std::vector<std::tuple<int, int, int, int, int>> expected = {
      {1152, 36, 48, 9, 100}, {1440, 42, 24, 9, 80},   // measure 3
      {1680, 38, 239, 9, 90}, {1728, 46, 24, 9, 70},   // measure 4
      {1920, 36, 48, 9, 100},                          // measure 5 (3/4)
      {2352, 38, 239, 9, 90}, {2400, 46, 24, 9, 70},   // measure 6
  };
  EXPECT_EQ(Notes(drumTrack), expected);
  EXPECT_TRUE(drumTrack.LastEvent()->IsEndOfTrack());
  EXPECT_EQ(drumTrack.LastEvent()->AbsTime(), 2352 + 239) << "at the last note's release";
}

TEST_F(DrumTrackGeneration, NothingIsAddedWithoutAPattern) {
  AddNote(AddTrack(), 0, 60, 0, 800);
  m_doc->m_nSongLength = 800;
  ASSERT_EQ(m_doc->RebuildMeasureMap(), 1);
  DrumTrackList drums;
  drums.InsertDefinition("No such style", 0);
  const int tracks = Song().GetTrackCount();
  EXPECT_FALSE(GenerateDrumTrack(*m_doc, drums));
  EXPECT_EQ(Song().GetTrackCount(), tracks);
}

}  // namespace
}  // namespace vuvoze::test
