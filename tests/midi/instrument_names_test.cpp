// Names of programs and drum notes: the fixed sets, the custom tables and their files, and
// the set a port, bank and channel choose.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/test_env.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

std::string Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

TEST(InstrumentNames, FixedSetsNameProgramsAndDrumNotes) {
  CInstrumentNames names;
  struct Case {
    bool drum;
    int number, set;
    const char* name;
  } cases[] = {
      {false, 0, 0, "Grand Piano"},
      {false, 0, 4, "1"},
      {false, 127, 1, "Jungle Tune"},
      {false, 48, 2, "Strings"},
      {false, 48, 7, "Strings"},  // a drum set names programs too
      {false, 200, 0, "201"},
      {false, 5, 99, "6"},
      {true, 35, 7, "Acou Bass Drum"},
      {true, 81, 7, "Open Triangle"},
      {true, 34, 7, ""},
      {true, 34, 10, "35"},
      {true, 60, 6, ""},
      {true, 36, 9, "Bass Drum 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " in set " + std::to_string(c.set));
    EXPECT_EQ(c.drum ? names.LookupDrumName(c.number, c.set) : names.LookupInstrumentName(c.number, c.set), c.name);
  }
  EXPECT_EQ(names.LookupInstrumentName(0, 0, 6), "Grand");  // cut to the buffer, terminated
  EXPECT_EQ(CInstrumentNames::GetNameSetName(7), "General Midi Drums");
  EXPECT_EQ(CInstrumentNames::GetNameSetName(11), "Custom");
}

TEST(InstrumentNames, ThePortBankAndChannelChooseTheSet) {
  CMidiDevices devices;
  devices.SetDevices({"Synth"}, 0);
  devices.Port(1).Banks.push_back({1, 11, 0x0001});  // bank 1: MT-32, custom drums on channel 1
  ChannelState states[kChannelStateCount];
  states[0x10].wBank = 1;
  states[0x19].wBank = 1;
  EXPECT_EQ(GetNameSetOfKey(devices, states, 0x10), 11);  // port 1 channel 1: drums of bank 1
  EXPECT_EQ(GetNameSetOfKey(devices, states, 0x19), 1);   // port 1 channel 10 in bank 1 is melodic
  EXPECT_EQ(GetNameSetOfKey(devices, states, 0x09), 7);   // port 0 channel 10: the default drums
  states[0x05].wBank = 4;                                 // beyond port 0's banks: bank 0
  EXPECT_EQ(GetNameSetOfKey(devices, states, 0x05), 0);
  EXPECT_EQ(devices.GetPortInstrumentSet(7, 1), 0);  // beyond the ports: port 0
  EXPECT_EQ(devices.GetPortDrumSet(1, 1), 11);
  devices.SetAllInstrumentSets(3);
  EXPECT_EQ(devices.GetPortInstrumentSet(1, 1), 3);
  // A program on a drum channel whose bank uses the custom drums is named with General MIDI.
  CInstrumentNames names;
  EXPECT_EQ(names.LookupInstrumentName(0, GetNameSetOfKey(devices, states, 0x10)), "Grand Piano");
}

TEST(InstrumentNames, CustomTablesStartFromGeneralMidiAndKeepAtMost63Characters) {
  CInstrumentNames names;
  EXPECT_EQ(names.LookupInstrumentName(0, 5), "");
  EXPECT_EQ(names.ResetCustomInstrumentNames(), 35);
  EXPECT_EQ(names.LookupInstrumentName(40, 5), "Violin");
  EXPECT_EQ(names.LookupDrumName(38, 11), "Acou Snare");
  int first = 0, count = 0;
  names.GetDrumRange(11, &first, &count);
  EXPECT_EQ(first, 35);
  EXPECT_EQ(count, 47);
  std::string longName(80, 'x');
  longName += "\r\ny";
  names.SetCustomInstrumentName(3, longName);
  EXPECT_EQ(names.LookupInstrumentName(3, 5), std::string(63, 'x'));
  names.SetCustomInstrumentName(4, "Line\nbreak");
  EXPECT_EQ(names.LookupInstrumentName(4, 5), "Line break");  // never a line of its own in a file
  names.SetCustomDrumName(128, "ignored");
  names.SetCustomDrumName(-1, "ignored");
}

class NameFiles : public ::testing::Test {
 protected:
  fs::path m_dir = MakeTempDir("cif");
};

TEST_F(NameFiles, AFileWrittenFromTheCustomTablesReadsBackTheSame) {
  CInstrumentNames names;
  names.ResetCustomInstrumentNames();
  names.SetCustomInstrumentName(0, "  Padded Piano  ");
  names.SetCustomDrumName(127, "Last");
  std::string path = (m_dir / "mine.CIF").string();
  ASSERT_TRUE(names.SaveCustomInstrumentNames(5, 11, path));
  EXPECT_EQ(names.CurrentFile(), path);
  CInstrumentNames read;
  ASSERT_TRUE(read.LoadCustomInstrumentNames(path));
  EXPECT_EQ(read.CurrentFile(), path);
  EXPECT_EQ(read.LookupInstrumentName(0, 5), "Padded Piano");  // without its blanks
  for (int n = 1; n < 128; ++n) EXPECT_EQ(read.LookupInstrumentName(n, 5), names.LookupInstrumentName(n, 5)) << n;
  for (int n = 0; n < 128; ++n) EXPECT_EQ(read.LookupDrumName(n, 11), names.LookupDrumName(n, 11)) << n;
  int first = 0, count = 0;
  read.GetDrumRange(11, &first, &count);
  EXPECT_EQ(first, 35);
  EXPECT_EQ(count, 93);  // up to note 127
}

TEST_F(NameFiles, AFileNameWithoutAFolderIsKeptInTheConfigurationFolder) {
  CInstrumentNames names;
  ASSERT_TRUE(names.SaveCustomInstrumentNames(0, 7, "General.CIF"));
  fs::path expected = fs::path(CInstrumentNames::ResolvePath("General.CIF"));
  EXPECT_EQ(fs::path(names.CurrentFile()), expected);
  EXPECT_TRUE(fs::exists(expected));
  EXPECT_NE(expected.parent_path(), fs::path());
  // Nothing of a save is left beside the file.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(expected.parent_path()))
    files += entry.path().filename().string().find("General") != std::string::npos;
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(names.SaveCustomInstrumentNames(0, 7, "/proc/names.CIF"));  // a folder no one may write in
}

TEST_F(NameFiles, MissingKeysAndSectionsReadAsEmptyNames) {
  CInstrumentNames names;
  names.ResetCustomInstrumentNames();
  // Only drum notes 36 and 38 are named: the custom range becomes 36 to 38.
  ASSERT_TRUE(names.LoadCustomInstrumentNames(Write(m_dir / "drums.CIF", "[DrumNames]\n36=Kick\r\n38 = Snare \n")));
  EXPECT_EQ(names.LookupInstrumentName(0, 5), "");
  EXPECT_EQ(names.LookupDrumName(38, 11), "Snare");
  int first = 0, count = 0;
  names.GetDrumRange(11, &first, &count);
  EXPECT_EQ(first, 36);
  EXPECT_EQ(count, 3);
  // No drum section: every drum name empty, the named range as it was.
  ASSERT_TRUE(names.LoadCustomInstrumentNames(
      Write(m_dir / "programs.CIF", "; made by hand\n[InstrumentNames]\n0=Piano\n[Other]\nx=y\n")));
  EXPECT_EQ(names.LookupInstrumentName(0, 5), "Piano");
  EXPECT_EQ(names.LookupDrumName(36, 11), "");
  names.GetDrumRange(11, &first, &count);
  EXPECT_EQ(first, 36);
  EXPECT_EQ(count, 3);
}

TEST_F(NameFiles, DamagedFilesAreRefusedAndChangeNothing) {
  std::string longLine = "[InstrumentNames]\n0=" + std::string(2000, 'a') + "\n";
  std::string huge(300 * 1024, ' ');
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"a key that is no number", "[InstrumentNames]\nPiano=1\n"},
      {"a key beyond 127", "[InstrumentNames]\n128=Too far\n"},
      {"a negative key", "[DrumNames]\n-1=Before\n"},
      {"a key with a leading zero", "[DrumNames]\n036=Kick\n"},
      {"a key twice", "[InstrumentNames]\n1=One\n1=Again\n"},
      {"a section twice", "[DrumNames]\n36=Kick\n[DrumNames]\n38=Snare\n"},
      {"a line without a value", "[InstrumentNames]\n5\n"},
      {"a section name not closed", "[InstrumentNames\n0=Piano\n"},
      {"a line too long", longLine},
      {"a file too large", huge},
      {"bytes that are no text", std::string("[InstrumentNames]\n0=Pi\0ano\n", 28)},
  };
  CInstrumentNames names;
  names.ResetCustomInstrumentNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write(m_dir / "damaged.CIF", c.text);
    EXPECT_FALSE(names.LoadCustomInstrumentNames(path));
    EXPECT_EQ(names.LookupInstrumentName(0, 5), "Grand Piano");
    EXPECT_EQ(names.LookupDrumName(36, 11), "Bass Drum 1");
    EXPECT_EQ(names.CurrentFile(), "");
  }
  // A missing file is no file of names either: start-up then takes the General MIDI names.
  EXPECT_FALSE(names.LoadCustomInstrumentNames((m_dir / "none.CIF").string()));
  CInstrumentNames fresh;
  fresh.InitInstrumentNames((m_dir / "none.CIF").string());
  EXPECT_EQ(fresh.LookupInstrumentName(0, 5), "Grand Piano");
}

}  // namespace
}  // namespace vuvoze::test
