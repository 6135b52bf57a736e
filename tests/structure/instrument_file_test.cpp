// The user's instrument template file: the text it is written as, reading it back, and the
// damaged files that are refused whole, leaving the table and the file as they were.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/test_env.h"
#include "midi/instrument_names.h"
#include "platform/core/files.h"
#include "platform/core/ui_recorder.h"
#include "structure/instrument_file.h"
#include "structure/instrument_text.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

std::string Line(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::string bytes;
  std::error_code ec;
  files::ReadWholeFile(path, bytes, ec);
  return bytes;
}

class InstrumentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDefaultInstruments(&builtIn);
    dir = MakeTempDir("instruments");
  }
  InstrumentFileResult Read(const std::string& text, InstrumentTemplateTable* table) {
    const fs::path path = dir / "instemp.def";
    WriteFile(path, text);
    return ReadInstrumentTemplateFile(path, table);
  }
  InstrumentTemplateTable builtIn{};
  fs::path dir;
};

TEST_F(InstrumentFileTest, EntriesAreWrittenAsQuotedPaddedNamesAndNumbersOfAtLeastThreeCharacters) {
  const std::string text = FormatInstrumentTemplateFile(builtIn);
  EXPECT_EQ(Line(text, 0), "69, 0, 7,\r");
  EXPECT_EQ(Line(text, 3),
            "          2, \"Electric Piano\\0...........\", \"ElPiano\\0....\",   4,   0, 0, 4210752, "
            "\"\\000\", \"\\000\", 0,\r");
  EXPECT_EQ(Line(text, 19).rfind("         18, \"Tenor Sax (Bb)\\0...........\", \"TenSax\\0.....\",  66, -14,", 0),
            0u);

  // A name that fills its field gets no full stop.
  InstrumentTemplateTable full = builtIn;
  std::strcpy(full.m_aEntry[0].m_szName, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  std::strcpy(full.m_aEntry[0].m_szShortName, "ABCDEFGHIJK");
  EXPECT_NE(FormatInstrumentTemplateFile(full).find("\"ABCDEFGHIJKLMNOPQRSTUVWXY\\0\", \"ABCDEFGHIJK\\0\""),
            std::string::npos);
}

TEST_F(InstrumentFileTest, WhatIsWrittenReadsBackAndLeavesIndexWordsAndDrumFlagsAsTheyWere) {
  InstrumentTemplateTable edited = builtIn;
  std::strcpy(edited.m_aEntry[5].m_szName, "Hand Organ");
  edited.m_aEntry[5].m_nProgram = 127;
  edited.m_aEntry[5].m_nTransposition = -24;
  edited.m_aEntry[5].m_dwColor = 0xFFFFFF;
  edited.m_nNameSet = 5;
  edited.m_nDrumNameSet = 11;

  InstrumentTemplateTable read = builtIn;
  read.m_aEntry[3].m_nNumber = 99;  // neither stored nor read
  read.m_aEntry[3].m_bDrum = 1;
  ASSERT_EQ(Read(FormatInstrumentTemplateFile(edited), &read).status, InstrumentFileStatus::kLoaded);
  EXPECT_EQ(read.m_nNameSet, 5);
  EXPECT_EQ(read.m_nDrumNameSet, 11);
  EXPECT_EQ(read.m_aEntry[3].m_nNumber, 99);
  EXPECT_EQ(read.m_aEntry[3].m_bDrum, 1);
  // Names, numbers and colours as they were written.
  EXPECT_EQ(FormatInstrumentTemplateFile(read), FormatInstrumentTemplateFile(edited));
  EXPECT_STREQ(read.m_aEntry[5].m_szName, "Hand Organ");
}

// A transposition is what a written note moves by to sound (the Bb clarinet's -2). The
// saxophones' template file entries, written and read back, sound each instrument's interval
// below the written note; they stood an octave high (+10 for the soprano, +3 for the alto).
TEST_F(InstrumentFileTest, SaxophonesSoundTheirIntervalBelowTheWrittenNote) {
  constexpr int kMajorSecond = 2, kMajorSixth = 9, kOctave = 12;
  InstrumentTemplateTable read{};
  ASSERT_EQ(Read(FormatInstrumentTemplateFile(builtIn), &read).status, InstrumentFileStatus::kLoaded);
  const struct {
    int index;
    const char* name;
    int below;  // semitones from the written note down to the sounding one
  } saxophones[] = {
      {16, "Sop Sax (Bb)", kMajorSecond},
      {17, "Alto Sax (Eb)", kMajorSixth},
      {18, "Tenor Sax (Bb)", kOctave + kMajorSecond},
      {19, "Bari Sax (Eb)", kOctave + kMajorSixth},
  };
  for (const auto& sax : saxophones) {
    const InstrumentEntry& e = read.m_aEntry[sax.index];
    EXPECT_STREQ(e.m_szName, sax.name);
    EXPECT_EQ(e.m_nTransposition, -sax.below) << sax.name;
  }
  // The bass saxophone sounds two octaves and a major second low, more than the table holds:
  // it keeps its pitch class (an octave high) rather than sound a whole step out of tune.
  const InstrumentEntry& bass = read.m_aEntry[20];
  EXPECT_STREQ(bass.m_szName, "Bass Sax (Bb)");
  const int bassBelow = 2 * kOctave + kMajorSecond;
  ASSERT_GT(bassBelow, -kMinTransposition);
  EXPECT_EQ(bass.m_nTransposition, -(bassBelow - kOctave));
}

TEST_F(InstrumentFileTest, TheFileDecidesTheCountAndHandEditedBlanksDoNotMatter) {
  // Fewer entries than the table holds: the table is cut.
  InstrumentTemplateTable table = builtIn;
  ASSERT_EQ(Read("3, 0, 7,\n0, \"A\\0\", \"a\\0\", 1, 0, 0, 0,\n1,\"B\\0..\",\"b\\0\",  2 ,  -3 , 0 , 65280 ,\n"
                 "2, \"no backslash\", \"c\\0\", 3, 0, 0, 7,\n",
                 &table)
                .status,
            InstrumentFileStatus::kLoaded);
  EXPECT_EQ(table.Count(), 3);
  EXPECT_STREQ(table.m_aEntry[1].m_szName, "B");
  EXPECT_EQ(table.m_aEntry[1].m_nProgram, 2);
  EXPECT_EQ(table.m_aEntry[1].m_nTransposition, -3);
  EXPECT_EQ(table.m_aEntry[1].m_dwColor, 65280u);
  // A name without its backslash reads as empty; the rest of its line is still read.
  EXPECT_STREQ(table.m_aEntry[2].m_szName, "");
  EXPECT_EQ(table.m_aEntry[2].m_dwColor, 7u);

  // More entries than the table holds: new entries are appended before they are filled.
  InstrumentTemplateTable grown = builtIn;
  std::string text = FormatInstrumentTemplateFile(builtIn);
  text.replace(0, 2, "70");
  text += "         69, \"Cowbell\\0\", \"Cow\\0\", 113, 0, 0, 12, \"\\000\", \"\\000\", 0,\r\n";
  ASSERT_EQ(Read(text, &grown).status, InstrumentFileStatus::kLoaded);
  EXPECT_EQ(grown.Count(), 70);
  EXPECT_EQ(grown.m_aEntry[69].m_nNumber, 69);
  EXPECT_STREQ(grown.m_aEntry[69].m_szName, "Cowbell");
  EXPECT_EQ(grown.m_aEntry[69].m_nProgram, 113);
}

TEST_F(InstrumentFileTest, ADamagedFileIsRefusedWholeWithItsReason) {
  const std::string good = FormatInstrumentTemplateFile(builtIn);
  size_t tenLines = 0;
  for (int i = 0; i < 10; ++i) tenLines = good.find('\n', tenLines) + 1;
  std::string misnumbered = good;
  misnumbered.replace(misnumbered.find("         2,"), 11, "         7,");
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"no entries", "0, 0, 7,\r\n", "announces no entries"},
      {"negative count", "-4, 0, 7,\r\n", "announces no entries"},
      {"too many", "300, 0, 7,\r\n", "at most 256"},
      {"entry out of place", misnumbered, "line 4 holds entry 7 where entry 2 belongs"},
      {"truncated", good.substr(0, tenLines), "ends before entry 9"},
      {"line cut short", "1, 0, 7,\r\n0, \"A\\0\", \"a\\0\", 1,\r\n", "line of entry 0 is cut short"},
      {"program", "1, 0, 7,\r\n0, \"A\\0\", \"a\\0\", 200, 0, 0, 0,\r\n", "program of entry 0 lies outside 0 to 127"},
      {"transposition", "1, 0, 7,\r\n0, \"A\\0\", \"a\\0\", 1, 30, 0, 0,\r\n", "transposition of entry 0"},
      {"colour", "1, 0, 7,\r\n0, \"A\\0\", \"a\\0\", 1, 0, 0, -1,\r\n", "colour of entry 0"},
      {"naming system", "1, 9, 7,\r\n0, \"A\\0\", \"a\\0\", 1, 0, 0, 0,\r\n", "naming system 9"},
      {"drum naming", "1, 0, 2,\r\n0, \"A\\0\", \"a\\0\", 1, 0, 0, 0,\r\n", "naming system 2"},
      {"header cut", "3\r\n", "first line is cut short"},
      {"empty file", "", "first line is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstrumentTemplateTable table = builtIn;
    const InstrumentFileResult r = Read(c.text, &table);
    EXPECT_EQ(r.status, InstrumentFileStatus::kDamaged);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    EXPECT_EQ(std::memcmp(&table, &builtIn, sizeof table), 0) << "nothing half-loaded";
  }
}

TEST_F(InstrumentFileTest, TheUsersFileLivesInTheConfigurationFolderAndADamagedOneIsReportedAndKept) {
  const fs::path path = InstrumentTemplateFilePath();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(path.filename(), "instemp.def");
  EXPECT_EQ(path.string().rfind(config, 0), 0u) << path;
  ScriptedUi ui;
  ScopedUserInterface scope(ui);

  // No file: nothing is shown and the table stays.
  fs::remove(path);
  InstrumentTemplateTable table = builtIn;
  EXPECT_FALSE(LoadInstrumentTemplateFile(&table));
  EXPECT_TRUE(ui.Messages().empty());

  // Saved, then loaded again.
  InstrumentTemplateTable edited = builtIn;
  std::strcpy(edited.m_aEntry[0].m_szName, "Grand");
  ASSERT_TRUE(SaveInstrumentTemplateFile(edited));
  EXPECT_EQ(ReadFile(path), FormatInstrumentTemplateFile(edited));
  EXPECT_TRUE(LoadInstrumentTemplateFile(&table));
  EXPECT_STREQ(table.m_aEntry[0].m_szName, "Grand");

  // Damaged: reported once with the file and its reason, the table untouched and the file
  // left as the user had it.
  const std::string damaged = "2, 0, 7,\r\n0, \"A\\0\", \"a\\0\", 1, 0, 0, 0,\r\n";
  WriteFile(path, damaged);
  table = builtIn;
  EXPECT_FALSE(LoadInstrumentTemplateFile(&table));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find(path.string()), std::string::npos);
  EXPECT_NE(ui.Messages()[0].text.find("ends before entry 1"), std::string::npos);
  EXPECT_EQ(std::memcmp(&table, &builtIn, sizeof table), 0);
  EXPECT_EQ(ReadFile(path), damaged);
  fs::remove(path);
}

TEST_F(InstrumentFileTest, AFileThatCannotBeWrittenIsReportedAndWhatStoodThereStays) {
  // A folder where the file belongs cannot be replaced by a file, whoever runs the test.
  const fs::path path = InstrumentTemplateFilePath();
  fs::remove_all(path);
  fs::create_directories(path);
  WriteFile(path / "kept", "kept");
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  EXPECT_FALSE(SaveInstrumentTemplateFile(builtIn));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("Unable to write the instrument template file"), std::string::npos);
  EXPECT_EQ(ReadFile(path / "kept"), "kept");
  fs::remove_all(path);
}

// What a list shows of a program or a drum key: its name in the naming system, else its
// number counted from 1 between dashes.
TEST(InstrumentTextTest, NamesComeFromTheNamingSystemAndUnnamedSoundsShowTheirNumber) {
  CInstrumentNames names;  // the custom tables start empty
  names.SetCustomDrumName(40, "Snare (rim)");
  struct Case {
    const char* what;
    std::string shown, expected;
  };
  const Case cases[] = {
      {"General MIDI program", GetInstrumentNameString(names, 0, 0), "Grand Piano"},
      {"MT-32 program", GetInstrumentNameString(names, 0, 1), "Acou Piano 1"},
      {"an empty custom name", GetInstrumentNameString(names, 0, 5), "- 1 -"},
      {"General MIDI drum", GetDrumNameString(names, 36, 7), "Bass Drum 1"},
      {"a program system read as General MIDI drums", GetDrumNameString(names, 36, 3), "Bass Drum 1"},
      {"a key General MIDI drums do not name", GetDrumNameString(names, 20, 7), "- 21 -"},
      {"no drums at all", GetDrumNameString(names, 36, 6), "Bass Drum 1"},
      {"an empty custom drum", GetDrumNameString(names, 36, 11), "- 37 -"},
      {"a custom drum", GetDrumNameString(names, 40, 11), "Snare (rim)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;

  // A template shows its program in the table's systems; an entry it does not hold, nothing.
  InstrumentTemplateTable table{};
  ASSERT_EQ(table.Add(), 0);
  table.m_aEntry[0].m_nProgram = 35;
  table.m_nNameSet = 5;
  table.m_nDrumNameSet = 11;
  EXPECT_EQ(GetInstrumentText(table, 0, names), "- 36 -");
  EXPECT_EQ(GetDrumText(table, 0, names), "- 36 -");
  table.m_nNameSet = 0;
  table.m_nDrumNameSet = 7;
  EXPECT_EQ(GetDrumText(table, 0, names), GetDrumNameString(names, 35, 7));
  EXPECT_NE(GetInstrumentText(table, 0, names), "- 36 -");
  EXPECT_EQ(GetInstrumentText(table, 1, names), "");
  EXPECT_EQ(GetDrumText(table, -1, names), "");
}

}  // namespace
}  // namespace vuvoze::test
