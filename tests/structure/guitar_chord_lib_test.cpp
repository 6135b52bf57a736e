// The guitar-chord library: its order and look-ups, its file written and read back byte for
// byte, every damaged file refused whole, old versions, labelling recognised diagrams, where the
// user's libraries live, and the built-in library against the rule that makes it.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "chord_rule.h"
#include "common/test_env.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"
#include "structure/guitar_chord_lib.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// These numbers go into m_nRoot and m_nBass, with kChordSharp or kChordFlat or-ed in as further
// bits; a bass of 0 means none. They also index letterPitch in the last test, so their order from
// C to B must stay.
constexpr uint8_t kC = 1, kD = 2, kE = 3, kF = 4, kG = 5, kA = 6, kB = 7;

// A chord of a label and marker rows (0 open; -1 muted) on a six-string, five-line grid.
GuitarChordDef Chord(uint8_t root, const char* tonality, const char* extension, std::initializer_list<int> rows,
                     int base = 1, uint8_t bass = 0, const char* augmentation = "") {
  // Starting from zeros matters twice. strncpy writes no terminator when the text fills its limit,
  // so the end of such a text is the zero already there. Bytes behind short texts are zero too,
  // which keeps the memcmp comparisons meaningful.
  GuitarChordDef d{};
  d.m_nRoot = root;
  d.m_nBass = bass;
  std::strncpy(d.m_szTonality, tonality, 3);
  std::strncpy(d.m_szExtension, extension, 5);
  std::strncpy(d.m_szAugmentation, augmentation, 9);
  d.m_nGrid = 0x65;
  d.m_nPosition = uint8_t(base);
  int s = 0;
  // Rows run from the lowest string to the highest. Row 3 becomes 0x13, the string marker with the
  // row in its low bits. A list shorter than six leaves the remaining words zero, which is enough
  // where just the labels are compared.
  for (int r : rows) d.SetWord(s++, r < 0 ? kChordMuteMarker : uint16_t(kChordStringMarker | r));
  return d;
}

// The short tonality style writes "maj" as M, so a C with tonality "maj" and extension "7" reads
// "CM7".
std::string Label(const GuitarChordDef& d) { return ComposeChordLabel(d, kChordShortTonality); }

// The error code is not looked at, so a failed read shows up only in the comparison the caller
// makes.
std::vector<uint8_t> Bytes(const fs::path& p) {
  std::string s;
  std::error_code ec;
  files::ReadWholeFile(p, s, ec);
  return {s.begin(), s.end()};
}

// Binary mode keeps the bytes untranslated. The stream is a temporary that is closed at the end of
// the statement, so the file is complete before a loader opens it, and each call replaces what an
// earlier one wrote.
void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The three entries differ so that a round trip meets a primary flag, a muted string, flat and
// sharp roots, filled text fields, base frets other than 1, a bass note and a barre. Tests build
// it anew wherever they need an untouched reference.
CGuitarChordLib Sample() {
  CGuitarChordLib lib;
  GuitarChordDef c = Chord(kC, "", "", {-1, 3, 2, 0, 1, 0});
  // The primary flag shares its byte with the base fret, so it is or-ed in rather than assigned;
  // BaseFret() gives the fret without it.
  c.m_nPosition |= kChordPrimary;
  lib.Append(c);
  lib.Append(Chord(kA | kChordFlat, "m", "7", {4, 6, 4, 4, 4, 4}, 4, 0, "(b5)"));
  GuitarChordDef barre = Chord(kF | kChordSharp, "M", "7", {1, 3, 2, 2, 1, 1}, 2, kC | kChordSharp);
  // The barre row sits in bits 8 to 11 of the word. The shifts bind before the ors, so 0x11 with a
  // barre at row 1 becomes 0x5191.
  barre.SetWord(0, uint16_t(barre.Word(0) | kChordBarre | 1 << 8 | 5 << 12));
  lib.Append(barre);
  return lib;
}

// Compares the raw bytes of each entry, so a difference in the primary flag, a string word or the
// bytes behind a text's end counts too. Equal counts are checked first, so every index is valid in
// both libraries.
bool SameEntries(const CGuitarChordLib& a, const CGuitarChordLib& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (int i = 0; i < a.GetCount(); ++i)
    if (std::memcmp(a.At(i), b.At(i), kGuitarChordDefBytes) != 0) return false;
  return true;
}

class ChordLibraryFiles : public ::testing::Test {
 protected:
  // Declared before scope, which holds on to it: members are destroyed in reverse order, so the
  // scope ends while ui still exists.
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  fs::path dir = MakeTempDir("gcl");
};

// ---- the file -----------------------------------------------------------------------------------

TEST_F(ChordLibraryFiles, AWrittenLibraryReadsBackByteForByte) {
  const CGuitarChordLib lib = Sample();
  const fs::path path = dir / "mine.gcl";
  ASSERT_TRUE(lib.SaveFile(path));
  const std::vector<uint8_t> bytes = Bytes(path);
  ASSERT_EQ(bytes.size(), 12u + 3 * 56);
  // The length 12 is given because the literal holds zeros and would otherwise end at the first
  // one. It spells the four letters, then version 3 and count 3, each as four bytes with the low
  // byte first.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), std::string("glib\3\0\0\0\3\0\0\0", 12));
  EXPECT_EQ(std::memcmp(bytes.data() + 12 + 56, lib.At(1), 56), 0) << "the definition as it is in memory";
  EXPECT_EQ(bytes, lib.FileBytes());

  CGuitarChordLib back;
  ASSERT_EQ(back.LoadFile(path), 3);
  EXPECT_TRUE(SameEntries(back, lib));
  EXPECT_TRUE(back.At(0)->IsPrimary()) << "the primary fingering is kept";
  EXPECT_FALSE(back.At(1)->IsPrimary());
  ASSERT_TRUE(back.SaveFile(dir / "again.gcl"));
  EXPECT_EQ(Bytes(dir / "again.gcl"), bytes);
  EXPECT_TRUE(ui.Messages().empty());

  // Saving again replaces the file whole; an empty library is its 12-byte header.
  ASSERT_TRUE(CGuitarChordLib().SaveFile(path));
  EXPECT_EQ(Bytes(path).size(), 12u);
}

TEST_F(ChordLibraryFiles, EveryDamagedFileIsRefusedWholeWithAMessage) {
  const std::vector<uint8_t> good = Sample().FileBytes();
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  // Cuts start at 5 bytes because the letters and the low version byte then mark the file as a
  // chord library, so being short counts as damage. A file of two bytes or none is treated as
  // foreign in the next test and gets another message.
  std::vector<Case> cases;
  // Cut at every byte from inside the version to the last entry's last byte: every field of the
  // header and of every entry.
  for (size_t n = 5; n < good.size(); ++n) cases.push_back({"cut to " + std::to_string(n), {good.begin(), good.begin() + long(n)}});
  // The count is at offset 8, behind the letters and the version. It is copied in the machine's
  // own byte order, which agrees with the file on a little-endian machine.
  auto withCount = [&](uint32_t n) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + 8, &n, 4);
    return b;
  };
  cases.push_back({"a count past the end", withCount(4)});
  // As a signed int this count is -1, and multiplied by 56 it no longer fits 32 bits, so the case
  // catches a length check that overflows as well as one that merely compares wrongly.
  cases.push_back({"a count far past the end", withCount(0xFFFFFFFF)});
  // Two entries need 12 + 2 * 56 = 124 bytes while the file has 180. The length must match the
  // count exactly, not just be large enough.
  cases.push_back({"a count short of the entries", withCount(2)});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"a byte after the last entry", longer});
  std::vector<uint8_t> unterminated = good;
  // Offset 80 is the start of the text, and all ten bytes are overwritten so that no zero is left
  // in the field; nine would leave it properly ended.
  std::memset(unterminated.data() + 12 + 56 + 12, 'x', 10);  // the augmentation of the second entry
  cases.push_back({"a text without its end", unterminated});
  std::vector<uint8_t> old = {'g', 'l', 'i', 'b', 2, 0, 0, 0, 2, 0, 0, 0};
  // An old record takes 70 bytes, so 112 bytes hold the header, one whole record and 30 bytes of
  // the second, although the count says 2.
  old.resize(12 + 70 + 30);
  cases.push_back({"a version 2 file cut inside its second record", old});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(dir / "bad.gcl", c.bytes);
    CGuitarChordLib lib = Sample();
    // Cleared in each round so that the check for exactly one message counts this load alone.
    ui.Clear();
    EXPECT_EQ(lib.LoadFile(dir / "bad.gcl"), -1);
    EXPECT_TRUE(SameEntries(lib, Sample())) << "nothing of it is loaded";
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].text.find("bad.gcl is damaged ("), std::string::npos) << ui.Messages()[0].text;
  }
}

// A file of another kind or version, or an empty one, is refused with a message and leaves the
// library as it was (a failed import used to replace the user's chords by the built-in ones);
// the user's library file found so gives the built-in library, as the message says. A missing
// file is silent.
TEST_F(ChordLibraryFiles, AForeignFileLeavesTheLibraryAndTheDefaultTakesTheBuiltInOne) {
  const std::vector<uint8_t> good = Sample().FileBytes();
  CGuitarChordLib builtIn;
  ASSERT_GT(builtIn.LoadFromResource(kBuiltInChordLibrary), 0);
  std::vector<uint8_t> v4 = good, v0 = good, foreign = good;
  // Byte 4 is the low byte of the version. Versions 1 to 3 can be read, so 4 and 0 are the nearest
  // values on either side of that range.
  v4[4] = 4;
  v0[4] = 0;
  foreign[0] = 'G';
  for (const auto& bytes : {v4, v0, foreign, std::vector<uint8_t>{'g', 'l'}, std::vector<uint8_t>{}}) {
    Write(dir / "other.gcl", bytes);
    CGuitarChordLib lib = Sample();
    ui.Clear();
    // The second argument chooses the message for a foreign file, and this one takes the file's
    // name. LoadDefault below reports with a different text, because there the built-in chords do
    // take the library's place.
    EXPECT_EQ(lib.LoadFile(dir / "other.gcl", kStrNotAChordLibraryKept), -1);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{FormatString(kStrNotAChordLibraryKept, {"other.gcl"})});
    EXPECT_TRUE(SameEntries(lib, Sample())) << "the library as it was";
    ui.Clear();
    // Falling back counts as success: the result is the number of built-in entries, not the -1
    // that LoadFile gives for the same file.
    EXPECT_EQ(lib.LoadDefault(dir / "other.gcl"), builtIn.GetCount());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{LoadString(kStrNotAChordLibrary)});
    EXPECT_TRUE(SameEntries(lib, builtIn));
  }
  ui.Clear();
  CGuitarChordLib lib = Sample();
  EXPECT_EQ(lib.LoadFile(dir / "missing.gcl"), -1);
  EXPECT_TRUE(SameEntries(lib, Sample()));
  EXPECT_EQ(lib.LoadDefault(dir / "missing.gcl"), builtIn.GetCount());
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(ChordLibraryFiles, OldVersionsSkipTheirRecordHeadsAndVersionOneBarresComeDown) {
  GuitarChordDef barre = Chord(kG, "", "", {1, 3, 3, 2, 1, 1}, 3);
  // Works on a copy, so the rows of successive calls are not or-ed together in one word.
  auto withBarreRow = [&](int row) {
    GuitarChordDef d = barre;
    d.SetWord(0, uint16_t(d.Word(0) | kChordBarre | row << 8 | 5 << 12));
    return d;
  };
  for (const int version : {1, 2}) {
    SCOPED_TRACE(version);
    std::vector<uint8_t> file = {'g', 'l', 'i', 'b', uint8_t(version), 0, 0, 0, 2, 0, 0, 0};
    // Row 3 must come down to 2 in version 1 and stay 3 in version 2. Row 0 has nothing below it:
    // taking one away without a check would wrap it to 15 in its four bits.
    for (int row : {3, 0}) {
      // A record is 14 leading bytes followed by the 56-byte definition. The 0xEE filler would
      // turn up in the root and the texts if the loader skipped too few bytes, and the label check
      // would fail.
      std::vector<uint8_t> record(70, 0xEE);  // whatever the first 14 bytes held
      const GuitarChordDef d = withBarreRow(row);
      std::memcpy(record.data() + 14, &d, sizeof d);
      file.insert(file.end(), record.begin(), record.end());
    }
    Write(dir / "old.gcl", file);
    CGuitarChordLib lib;
    ASSERT_EQ(lib.LoadFile(dir / "old.gcl"), 2);
    EXPECT_EQ(lib.At(0)->Word(0) >> 8 & 0x0F, version == 1 ? 2 : 3);
    EXPECT_EQ(lib.At(1)->Word(0) >> 8 & 0x0F, 0) << "row 0 stays";
    EXPECT_EQ(Label(*lib.At(0)), "G");
  }
}

TEST_F(ChordLibraryFiles, AFailedSaveSaysSoAndLeavesTheOldFile) {
  const fs::path path = dir / "kept.gcl";
  ASSERT_TRUE(Sample().SaveFile(path));
  const std::vector<uint8_t> before = Bytes(path);
  // A plain file used as a folder makes the save fail whatever rights the test runs with, which a
  // write-protected folder would not do for a privileged user.
  std::ofstream(dir / "plain") << "a file, not a folder";
  EXPECT_FALSE(Sample().SaveFile(dir / "plain" / "lib.gcl"));
  ASSERT_EQ(ui.Messages().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves its ending free.
  EXPECT_EQ(ui.Messages()[0].text.rfind("Unable to write the guitar chord library", 0), 0u);
  EXPECT_EQ(Bytes(path), before);
}

// ---- where libraries live ---------------------------------------------------------------------------

TEST(ChordLibraryPlaces, LibrariesLiveInTheUsersDataFolderUnderPlainNames) {
  // XDG_DATA_HOME has to be set before this test runs, since getenv returns null for an unset
  // variable and a path cannot be built from null.
  const fs::path data = std::getenv("XDG_DATA_HOME");
  EXPECT_EQ(ChordLibraryFolder(), data / "Orvanel" / "Vuvoze");
  EXPECT_EQ(ChordLibraryPath(), data / "Orvanel" / "Vuvoze" / "Vuvoze.gcl");
  const fs::path folder = MakeTempDir("libs");
  // An accepted name gets .gcl added unless it already ends so in either case, and it keeps its
  // own spelling. Names with a slash, a backslash, a control character or a leading dot are
  // refused, as is the empty name.
  const struct {
    const char* name;
    const char* file;  // empty: refused
  } cases[] = {
      {"jazz", "jazz.gcl"},           {"Jazz.GCL", "Jazz.GCL"},       {"my chords", "my chords.gcl"},
      {"", ""},                       {"../jazz", ""},                {"sub/jazz", ""},
      {"..", ""},                     {".hidden", ""},                {"a\\b", ""},
      {"tab\there", ""},              {"/etc/passwd", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = ChordLibraryFileNamed(folder, c.name);
    EXPECT_EQ(p.empty() ? std::string() : p.filename().string(), c.file);
    if (!p.empty()) {
      EXPECT_EQ(p.parent_path(), folder);
    }
  }
  // Fixes only that 201 characters are too many, not where the limit lies.
  EXPECT_TRUE(ChordLibraryFileNamed(folder, std::string(201, 'x')).empty());
  // The files are empty, so the listing must go by name alone. b is made before a so that the
  // expected order shows sorting rather than creation. The text file, the hidden file and the
  // folder named like a library must be left out.
  for (const char* f : {"b.gcl", "a.GCL", "notes.txt", ".x.gcl"}) std::ofstream(folder / f) << "";
  fs::create_directory(folder / "dir.gcl");
  EXPECT_EQ(ListChordLibraries(folder), (std::vector<std::string>{"a.GCL", "b.gcl"}));
}

// ---- order and look-ups -------------------------------------------------------------------------------

TEST(ChordLibraryOrder, NaturalsSharpsFlatsThenPrimaryThenLowerFrets) {
  // The entries are appended out of order on purpose, with the flat first and the wanted first
  // entry sixth.
  CGuitarChordLib lib;
  lib.Append(Chord(kC | kChordFlat, "", "", {0, 1, 1, 1, 0, 0}));
  lib.Append(Chord(kD, "", "", {-1, -1, 0, 2, 3, 2}));
  lib.Append(Chord(kC | kChordSharp, "", "", {-1, 1, 3, 3, 3, 1}, 4));
  lib.Append(Chord(kC, "", "", {1, 3, 3, 2, 1, 1}, 8));
  lib.Append(Chord(kC, "", "", {-1, 1, 3, 3, 3, 1}, 3));
  GuitarChordDef primary = Chord(kC, "", "", {-1, 3, 2, 0, 1, 0});
  primary.m_nPosition |= kChordPrimary;
  lib.Append(primary);
  lib.Append(Chord(kC, "maj", "7", {-1, 3, 2, 0, 0, 0}));
  lib.Append(Chord(kB, "", "", {-1, 1, 3, 3, 3, 1}, 2));
  EXPECT_EQ(lib.Sort(), 8);
  std::vector<std::string> order;
  for (int i = 0; i < lib.GetCount(); ++i)
    order.push_back(Label(*lib.At(i)) + "@" + std::to_string(lib.At(i)->BaseFret()));
  // All naturals come before the sharp and the sharp before the flat, so B stands ahead of C#.
  // Within one root the plain chord comes before CM7, and the fret decides only among equal
  // labels.
  EXPECT_EQ(order, (std::vector<std::string>{"C@1", "C@3", "C@8", "CM7@1", "D@1", "B@2", "C#@4", "Cb@1"}));
  EXPECT_TRUE(lib.At(0)->IsPrimary());

  // maj and M are one tonality; the augmentation ignores case.
  EXPECT_EQ(CompareChordLabels(Chord(kC, "maj", "7", {}), Chord(kC, "M", "7", {})), 0);
  EXPECT_EQ(CompareChordLabels(Chord(kC, "", "", {}, 1, 0, "SUS"), Chord(kC, "", "", {}, 1, 0, "sus")), 0);
  EXPECT_NE(CompareChordLabels(Chord(kC, "", "", {}, 1, kG), Chord(kC, "", "", {})), 0);
  // "ma" is a third spelling of the same tonality, so it finds the CM7 that sorting put at index
  // 3.
  EXPECT_EQ(lib.FindLabel(Chord(kC, "ma", "7", {})), 3);
  // A copy, so the changes below leave the library alone. Index 1 is the C at fret 3; setting one
  // of its string words to zero makes it a different fingering.
  GuitarChordDef third = *lib.At(1);
  third.m_nPosition |= kChordPrimary;
  EXPECT_EQ(lib.FindExact(third), 1) << "the primary bit takes no part";
  third.SetWord(5, 0);
  EXPECT_EQ(lib.FindExact(third), -1);
}

TEST(ChordLibraryOrder, CountsRanksPrimariesAndBarreShifts) {
  CGuitarChordLib lib;
  lib.Append(Chord(kE, "m", "", {0, 2, 2, 0, 0, 0}));
  for (int base : {5, 7, 9, 12}) lib.Append(Chord(kA, "", "", {1, 3, 3, 2, 1, 1}, base));
  lib.Append(Chord(kE, "", "", {0, 2, 2, 1, 0, 0}));
  // The index goes in as a position in the library and comes out as a rank among the entries of
  // the same label, counted from 0. The A chords are at 1 to 4, so position 3 becomes rank 2. A
  // position outside the library gives count 0 and rank -1.
  int index = 3;
  EXPECT_EQ(lib.CountLabel(&index), 4);
  EXPECT_EQ(index, 2) << "the third of four";
  index = 9;
  EXPECT_EQ(lib.CountLabel(&index), 0);
  EXPECT_EQ(index, -1);
  // Returns how many entries share the label and moves the flag to the chosen one, so the second
  // call, for entry 4, has to clear entry 2.
  EXPECT_EQ(lib.SetPrimary(2), 4);
  for (int i = 0; i < lib.GetCount(); ++i) EXPECT_EQ(lib.At(i)->IsPrimary(), i == 2) << i;
  EXPECT_EQ(lib.SetPrimary(4), 4);
  EXPECT_FALSE(lib.At(2)->IsPrimary());
  EXPECT_TRUE(lib.At(4)->IsPrimary());

  GuitarChordDef out{};
  EXPECT_EQ(lib.GetEntry(6, &out), -1);
  EXPECT_EQ(lib.SetEntry(-1, out), -1);
  // Takes out the A chords at frets 5, 7 and 9, leaving Em, the A at fret 12 and E. The later call
  // reaches far past the end and removes just the one entry there.
  lib.RemoveAt(1, 3);
  EXPECT_EQ(lib.GetCount(), 3);
  EXPECT_EQ(lib.At(1)->BaseFret(), 12);
  lib.RemoveAt(2, 50);
  EXPECT_EQ(lib.GetCount(), 2);

  CGuitarChordLib barres;
  GuitarChordDef d = Chord(kF, "", "", {1, 3, 3, 2, 1, 1});
  for (int row : {0, 1, 4}) {
    // The word is rebuilt from 0x11 each time; or-ing into the previous one would mix the rows.
    d.SetWord(0, uint16_t(0x11 | kChordBarre | row << 8 | 5 << 12));
    barres.Append(d);
  }
  // Rows 0, 1 and 4 become 0, 0 and 3. Stopping at 0 loses the difference between the first two,
  // so shifting up again does not bring the old rows back.
  barres.ShiftBarreRows(-1);
  EXPECT_EQ(barres.At(0)->Word(0) >> 8 & 0xF, 0);
  EXPECT_EQ(barres.At(1)->Word(0) >> 8 & 0xF, 0);
  EXPECT_EQ(barres.At(2)->Word(0) >> 8 & 0xF, 3);
  // Two steps up take the rows from 0, 0 and 3 to 2, 2 and 4, the last one being held at 4 in the
  // second step.
  barres.ShiftBarreRows(1);
  barres.ShiftBarreRows(1);
  EXPECT_EQ(barres.At(0)->Word(0) >> 8 & 0xF, 2);
  EXPECT_EQ(barres.At(2)->Word(0) >> 8 & 0xF, 4) << "no higher than the last row";
  EXPECT_EQ(barres.At(2)->Word(0) & 0x00FF, 0x91) << "the marker stays";
}

// A recognised diagram takes the label of the first library entry of its shape; a key with
// flats prefers a flat name of the same shape, one with sharps a sharp name.
TEST(ChordLibraryOrder, RecognisedDiagramsTakeTheLabelTheKeyPrefers) {
  // C# and Db share one shape at one fret, with C# first. Without a preference or with sharps the
  // search ends at C#; with flats it goes on to Db.
  CGuitarChordLib lib;
  lib.Append(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));
  lib.Append(Chord(kC | kChordSharp, "", "", {-1, 1, 3, 3, 3, 1}, 4));
  lib.Append(Chord(kD | kChordFlat, "", "", {-1, 1, 3, 3, 3, 1}, 4));
  const struct {
    const char* what;
    bool sharps, flats;
    const char* label;
    bool stopped;
  } cases[] = {
      {"no preference", false, false, "C#", true},
      {"sharps", true, false, "C#", true},
      {"flats", false, true, "Db", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CGuchCursor recognised;
    recognised.CreateEmpty();
    *recognised.Def() = Chord(0, "", "", {-1, 1, 3, 3, 3, 1}, 0);
    // Differs from the 0x65 of the library entries, so a grid copied along with the label would be
    // noticed.
    recognised.Def()->m_nGrid = 0x66;
    EXPECT_EQ(recognised.LabelFromLibrary(lib, c.sharps, c.flats), c.stopped);
    EXPECT_EQ(Label(*recognised.Def()), c.label);
    EXPECT_EQ(recognised.Def()->BaseFret(), 4);
    EXPECT_EQ(recognised.Def()->m_nGrid, 0x66) << "the grid stays the record's own";
  }
  CGuchCursor open;
  open.CreateEmpty();
  *open.Def() = Chord(0, "", "", {-1, 3, 2, 0, 1, 0}, 0);
  EXPECT_TRUE(open.LabelFromLibrary(lib, false, false));
  EXPECT_EQ(Label(*open.Def()), "C");
  CGuchCursor unknown;
  unknown.CreateEmpty();
  *unknown.Def() = Chord(0, "", "", {1, 1, 1, 1, 1, 1}, 0);
  // The result tells whether an entry was taken. On false the diagram keeps its root of 0, even
  // with a preference for flats.
  EXPECT_FALSE(unknown.LabelFromLibrary(lib, false, true)) << "no entry of this shape: the walk runs to the end";
  EXPECT_EQ(unknown.Def()->m_nRoot, 0);
}

// ---- the built-in library --------------------------------------------------------------------------------

TEST(BuiltInChordLibrary, TheShippedDataIsWhatTheRuleMakes) {
  const CGuitarChordLib rule = chordlib::MakeBuiltInLibrary();
  const std::span<const uint8_t> shipped = FindResourceData(kBuiltInChordLibrary);
  const std::vector<uint8_t> made = rule.CompactForm();
  ASSERT_EQ(std::vector<uint8_t>(shipped.begin(), shipped.end()), made) << "run vuvoze_chordlib and commit its output";
  std::string source;
  std::error_code ec;
  // Reads the source tree while the test runs, so the folder compiled in as VUVOZE_SOURCE_DIR must
  // still be there. The generated source is compared as text, so a change by hand to its layout
  // fails as well.
  ASSERT_TRUE(files::ReadWholeFile(fs::path(VUVOZE_SOURCE_DIR) / "resources/data/guitar_chords.cpp", source, ec));
  EXPECT_EQ(source, chordlib::ResourceSource(rule));
  CGuitarChordLib loaded;
  ASSERT_EQ(loaded.LoadFromResource(kBuiltInChordLibrary), rule.GetCount());
  EXPECT_TRUE(SameEntries(loaded, rule));
  EXPECT_EQ(loaded.CompactForm(), made);
  const std::span<const uint8_t> filter = FindResourceData(kChordLibraryFilter);
  // The length 36 is 28 characters, a zero, 5 characters and two zeros; without it the string
  // would end at the first zero.
  EXPECT_EQ(std::string(filter.begin(), filter.end()), std::string("Guitar Chord Library (*.gcl)\0*.GCL\0\0", 36));
}

// The built-in library begins with seven fixed chords on C, byte for byte in its compact form:
// root, bass, the three texts with their zeros, grid, position and six string words.
constexpr int kFixedChords = 7;
TEST(BuiltInChordLibrary, ItBeginsWithTheSevenFixedChordsOnC) {
  // Lengths vary with the texts: 2 bytes of root and bass, 3 lone zeros, grid, position and 12
  // bytes of words make 19, while "sus" makes 22. Words are stored low byte first, so 0x91, 0x50
  // is 0x5091. A position of 0x81 is fret 1 with the primary flag.
  const std::vector<std::vector<uint8_t>> rows = {
      {0x01, 0x00, 0, 0, 0, 0x65, 0x81, 0x00, 0x00, 0x13, 0x00, 0x12, 0x00, 0x10, 0x00, 0x11, 0x00, 0x10, 0x00},
      {0x01, 0x00, 0, 0, 0, 0x65, 0x01, 0x00, 0x00, 0x13, 0x00, 0x12, 0x00, 0x10, 0x00, 0x11, 0x00, 0x13, 0x00},
      {0x01, 0x02, 0, 0, 0, 0x65, 0x01, 0x20, 0x00, 0x20, 0x00, 0x10, 0x00, 0x10, 0x00, 0x11, 0x00, 0x10, 0x00},
      {0x01, 0x03, 0, 0, 0, 0x65, 0x01, 0x10, 0x00, 0x13, 0x00, 0x12, 0x00, 0x10, 0x00, 0x11, 0x00, 0x10, 0x00},
      {0x01, 0x05, 0, 0, 0, 0x65, 0x81, 0x13, 0x00, 0x20, 0x00, 0x12, 0x00, 0x10, 0x00, 0x11, 0x00, 0x10, 0x00},
      {0x01, 0x00, 0,    0,    's',  'u',  's',  0,    0x65, 0x01, 0x20,
       0x00, 0x13, 0x00, 0x20, 0x00, 0x10, 0x00, 0x91, 0x50, 0x11, 0x00},
      {0x01, 0x00, 0,    '1',  '1',  0,    0,    0x65, 0x01, 0x93, 0x52,
       0x13, 0x00, 0x13, 0x00, 0x13, 0x00, 0x13, 0x00, 0x13, 0x00},
  };
  const std::span<const uint8_t> shipped = FindResourceData(kBuiltInChordLibrary);
  size_t at = 4;  // after the count
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_LE(at + rows[k].size(), shipped.size());
    EXPECT_EQ(std::vector<uint8_t>(shipped.begin() + long(at), shipped.begin() + long(at + rows[k].size())), rows[k]);
    at += rows[k].size();
  }
  CGuitarChordLib lib;
  // More than seven entries must load, or the loop below would index past the end.
  ASSERT_GT(lib.LoadFromResource(kBuiltInChordLibrary), kFixedChords);
  std::vector<std::string> labels;
  for (int i = 0; i < kFixedChords; ++i) labels.push_back(Label(*lib.At(i)));
  EXPECT_EQ(labels, (std::vector<std::string>{"C", "C", "C/D", "C/E", "C/G", "Csus", "C11"}));
}

// A recognised diagram (its base fret unknown, no name yet) of each of the seven fingerings is
// named from the first entry of its shape: C/E has the shape of the first C (only the mark of
// its low string differs), so it is named C.
TEST(BuiltInChordLibrary, RecognisedDiagramsOfTheFixedChordsTakeTheirNames) {
  CGuitarChordLib lib;
  ASSERT_GT(lib.LoadFromResource(kBuiltInChordLibrary), kFixedChords);
  const std::vector<std::string> expected = {"C", "C", "C/D", "C", "C/G", "Csus", "C11"};
  for (int i = 0; i < kFixedChords; ++i) {
    const GuitarChordDef& entry = *lib.At(i);
    SCOPED_TRACE(Label(entry));
    CGuchCursor read;
    ASSERT_TRUE(read.CreateEmpty());
    GuitarChordDef& d = *read.Def();
    d.m_nGrid = entry.m_nGrid;
    // A muted string has row 0, so it comes out the same as an open one here. That is why C/E,
    // with an open low string, cannot be told from the first C.
    for (int s = 0; s < 6; ++s)  // what recognition sees: dots at the rows, no barre, no name
      d.SetWord(s, uint16_t(kChordStringMarker | (entry.Word(s) & kChordRowMask)));
    EXPECT_TRUE(read.LabelFromLibrary(lib, false, false));
    EXPECT_EQ(Label(d), expected[size_t(i)]);
    // Entry 3 is matched by entry 0 and takes over its string words, which differ from its own in
    // the low string. The others get their own words back, with the barre and mute marks that the
    // reading had lost.
    if (i != 3) {
      EXPECT_EQ(d.BaseFret(), entry.BaseFret());
      EXPECT_EQ(std::memcmp(d.m_aStrings, entry.m_aStrings, sizeof d.m_aStrings), 0) << "the library's diagram";
    }
  }
}

// Every fingering of the built-in library after the fixed ones sounds its chord: played in
// standard tuning, its notes are tones of the label's chord, its lowest note is the root, and
// the tones that make the quality are all there. Each label has one primary fingering, the
// first of it.
TEST(BuiltInChordLibrary, EveryFingeringSoundsItsChord) {
  const CGuitarChordLib lib = chordlib::MakeBuiltInLibrary();
  struct Tones {
    std::set<int> allowed, required;
  };
  // Tones are semitones above the root. The perfect fifth, 7, is allowed but not required, since
  // fingerings may drop it, while altered fifths such as 6 and 8 are required. The 13 may also go
  // without its ninth, 2.
  const std::map<std::string, Tones> qualities = {
      {"", {{0, 4, 7}, {0, 4}}},
      {"m", {{0, 3, 7}, {0, 3}}},
      {"7", {{0, 4, 7, 10}, {0, 4, 10}}},
      {"m7", {{0, 3, 7, 10}, {0, 3, 10}}},
      {"M7", {{0, 4, 7, 11}, {0, 4, 11}}},
      {"6", {{0, 4, 7, 9}, {0, 4, 9}}},
      {"m6", {{0, 3, 7, 9}, {0, 3, 9}}},
      {"9", {{0, 4, 7, 10, 2}, {0, 4, 10, 2}}},
      {"m9", {{0, 3, 7, 10, 2}, {0, 3, 10, 2}}},
      {"13", {{0, 4, 7, 10, 2, 9}, {0, 4, 10, 9}}},
      {"dim", {{0, 3, 6}, {0, 3, 6}}},
      {"dim7", {{0, 3, 6, 9}, {0, 3, 6, 9}}},
      {"aug", {{0, 4, 8}, {0, 4, 8}}},
      {"sus", {{0, 5, 7}, {0, 5}}},
      {"7sus", {{0, 5, 7, 10}, {0, 5, 10}}},
      {"(add9)", {{0, 4, 7, 2}, {0, 4, 2}}},
      {"m7(b5)", {{0, 3, 6, 10}, {0, 3, 6, 10}}},
      {"7-9", {{0, 4, 7, 10, 1}, {0, 4, 10, 1}}},
      {"7(#5)", {{0, 4, 8, 10}, {0, 4, 8, 10}}},
      {"m(maj7)", {{0, 3, 7, 11}, {0, 3, 11}}},
  };
  const int tuning[6] = {4, 9, 2, 7, 11, 4};
  // Indexed by letter number, so entry 0 is only a filler. A flat adds 11, which is one semitone
  // down modulo 12: Bb gives (11 + 11) % 12 = 10.
  const int letterPitch[8] = {0, 0, 2, 4, 5, 7, 9, 11};
  std::map<std::string, int> primaries;
  std::set<int> roots;
  std::string previousLabel;
  for (int i = 0; i < kFixedChords; ++i)
    if (lib.At(i)->IsPrimary()) ++primaries[Label(*lib.At(i))];
  for (int i = kFixedChords; i < lib.GetCount(); ++i) {
    const GuitarChordDef& d = *lib.At(i);
    const std::string label = Label(d);
    SCOPED_TRACE(label + " at fret " + std::to_string(d.BaseFret()));
    // Cuts the letter, and the accidental if there is one, off the label. A bass note would remain
    // as a slash and fail the look-up, so these entries must have none.
    const std::string quality = label.substr(d.m_nRoot & (kChordSharp | kChordFlat) ? 2 : 1);
    ASSERT_TRUE(qualities.count(quality)) << quality;
    const int root =
        (letterPitch[d.m_nRoot & kChordLetterMask] + (d.m_nRoot & kChordSharp ? 1 : 0) + (d.m_nRoot & kChordFlat ? 11 : 0)) % 12;
    roots.insert(root);
    ASSERT_EQ(d.m_nGrid, 0x65);
    std::vector<int> played;
    for (int s = 0; s < 6; ++s) {
      const uint16_t w = d.Word(s);
      const int row = w & 0x0F;
      ASSERT_LE(row, 4);
      if ((w & kChordMarkerMask) == kChordMuteMarker) continue;
      ASSERT_EQ(w & kChordMarkerMask, kChordStringMarker);
      // Row 1 lies on the base fret itself, hence the minus one, and row 0 is the open string
      // whatever the base.
      const int fret = row == 0 ? 0 : d.BaseFret() + row - 1;
      // Adding 24 keeps the value positive before the remainder, as an open D string under a B
      // root gives 2 - 11 = -9. For C# at fret 4, the A string at row 1 gives 9 + 4 - 1 + 24 = 36,
      // so 0, the root.
      played.push_back((tuning[s] + fret - root + 24) % 12);
    }
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), 0) << "the root in the bass";
    const std::set<int> tones(played.begin(), played.end());
    const Tones& want = qualities.at(quality);
    // std::includes needs sorted ranges, which sets provide. This call checks that no foreign tone
    // sounds, and the next, with the arguments the other way round, that no required tone is
    // missing.
    EXPECT_TRUE(std::includes(want.allowed.begin(), want.allowed.end(), tones.begin(), tones.end()));
    EXPECT_TRUE(std::includes(tones.begin(), tones.end(), want.required.begin(), want.required.end()));
    if (d.IsPrimary()) {
      ++primaries[label];
      // Relies on the entries of one label standing together, so that a primary entry after
      // another of its label meets the same label just before it.
      EXPECT_NE(label, previousLabel) << "the primary fingering comes first";
    }
    previousLabel = label;
  }
  EXPECT_EQ(roots.size(), 12u);
  // 17 root names are seven naturals, five sharps and five flats; with 20 qualities that makes
  // 340, and C/G makes 341. Plain C gets its one primary from the fixed chords, so a second among
  // the later entries would fail the count below.
  EXPECT_EQ(primaries.size(), 17u * qualities.size() + 1) << "every quality on every root name, and C/G";
  for (const auto& [label, n] : primaries) EXPECT_EQ(n, 1) << label;
  // No fingering of the fixed chords comes again.
  for (int i = kFixedChords; i < lib.GetCount(); ++i)
    for (int k = 0; k < kFixedChords; ++k)
      EXPECT_FALSE(CompareChordLabels(*lib.At(i), *lib.At(k)) == 0 && lib.At(i)->BaseFret() == lib.At(k)->BaseFret() &&
                   [&] {
                     // Compares only the row bits, so two fingerings that differ just in a mute or
                     // barre mark count as the same.
                     for (int s = 0; s < 6; ++s)
                       if ((lib.At(i)->Word(s) ^ lib.At(k)->Word(s)) & kChordRowMask) return false;
                     return true;
                   }())
          << Label(*lib.At(i)) << " at " << i;
}

}  // namespace
}  // namespace vuvoze::test
