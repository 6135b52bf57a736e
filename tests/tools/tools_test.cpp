// The command-line tools as a user runs them: every tool answers --help; a score, a MIDI file
// or a rendering never replaces a device or a FIFO and never passes on set-id bits; inputs
// that are not score files are refused at once with their reason; and a tool clears what
// saves killed earlier left behind, as the program does at start-up.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/killed_save.h"
#include "common/test_env.h"
#include "tool_runs.h"
#include "scorefile/vez_file.h"
#include "document/vez_test_score.h"
#include "convert/smf_notes.h"
#include "platform/core/files.h"
#include "textocr/dictionary.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;


mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A small score file, as the program writes one.
fs::path WriteScore(const fs::path& dir) {
  VezTestScore built({1, 1, 1, 1});
  EXPECT_TRUE(built.ok);
  for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(built.score.header, r);
  const fs::path path = dir / "score.vez";
  EXPECT_TRUE(SaveVEZ(*built.context, built.drums, path.string()));
  return path;
}

// A format-0 MIDI file of one note.
fs::path WriteMidi(const fs::path& dir) {
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0,    0,  0,   6, 0,    0,  0,    1,    0,    96,  'M', 'T',
                                 'r', 'k', 0,   0,   0,    12, 0,   0x90, 60, 100, 96, 0x80, 60, 0, 0,   0xFF,
                                 0x2F, 0};
  const fs::path path = dir / "note.mid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return path;
}

TEST(ToolCommandLines, EveryToolAnswersHelpWithItsUsage) {
  const char* const tools[][2] = {
      {"vuvoze_play", "usage: vuvoze_play "},         {"vuvoze_recognize", "usage: vuvoze_recognize "},
      {"vuvoze_score2midi", "usage: vuvoze_score2midi "}, {"vuvoze_pagegen", "usage: vuvoze_pagegen "},
      {"vuvoze_notescore", "usage: vuvoze_notescore "},   {"vuvoze_symscore", "usage: vuvoze_symscore "},
      {"vuvoze_textpage", "usage: vuvoze_textpage "},     {"vuvoze_ocrpage", "usage: vuvoze_ocrpage "},
      {"vuvoze_charnet", "usage: vuvoze_charnet "},       {"vuvoze_wdcbuild", "usage: vuvoze_wdcbuild "},
      {"vuvoze_midi2score", "usage: vuvoze_midi2score "}, {"vuvoze_chordlib", "usage: vuvoze_chordlib "},
      {"vuvoze_chord_dialog", "usage: vuvoze_chord_dialog "},
  };
  for (const auto& [tool, usage] : tools) {
    for (const char* ask : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(tool) + " " + ask);
      const Outcome o = RunTool(tool, {ask});
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out.rfind(usage, 0), 0u) << o.out;
      EXPECT_EQ(o.err, "");
      // Not taken for the name of a file to write.
      EXPECT_FALSE(fs::exists(ask));
    }
  }
}

TEST(ToolSaves, AnOutputThatIsADeviceOrAFifoIsRefusedAndLeftAsItWas) {
  // Before, the output became a regular file in the FIFO's place (mode 0666), and a link to
  // a device was followed.
  const fs::path dir = MakeTempDir("special");
  const fs::path score = WriteScore(dir), midi = WriteMidi(dir);
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  fs::create_symlink("/dev/null", dir / "null-link");
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    fs::path target;
  };
  const Case cases[] = {
      {"vuvoze_score2midi", {score.string(), fifo.string()}, fifo},
      {"vuvoze_score2midi", {score.string(), (dir / "null-link").string()}, dir / "null-link"},
      {"vuvoze_recognize", {"-o", fifo.string(), midi.string()}, fifo},
      {"vuvoze_play", {midi.string(), "--log", fifo.string()}, fifo},
      {"vuvoze_play", {midi.string(), "--render", fifo.string()}, fifo},
      {"vuvoze_play", {midi.string(), "--render", (dir / "null-link").string()}, dir / "null-link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " to " + c.target.string());
    const Outcome o = RunTool(c.tool, c.args);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(c.target.string()), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("not a regular file"), std::string::npos) << o.err;
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "null-link")));
  EXPECT_TRUE(fs::is_character_file(fs::status("/dev/null")));
}

TEST(ToolSaves, ANewFileNeverTakesTheSetIdBitsOfTheOldOne) {
  const fs::path dir = MakeTempDir("setid");
  const fs::path score = WriteScore(dir), out = dir / "out.mid";
  std::ofstream(out) << "old";
  ASSERT_EQ(::chmod(out.c_str(), 06777), 0);
  const Outcome o = RunTool("vuvoze_score2midi", {score.string(), out.string()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ModeOf(out), 0777u);
  EXPECT_EQ(ReadText(out).rfind("MThd", 0), 0u);
}

TEST(ToolInputs, AScoreThatIsNotARegularFileIsRefusedAtOnceWithTheReason) {
  // Before, /dev/zero was read until memory ran out and a FIFO held the tool for ever; the
  // messages named no reason.
  const fs::path dir = MakeTempDir("inputs");
  ASSERT_EQ(::mkfifo((dir / "pipe.vez").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.vez");
  struct Case {
    fs::path input;
    const char* reason;
  };
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {dir / "pipe.vez", "not a regular file"},
      {dir / "missing.vez", "No such file or directory"},
      {dir / "folder.vez", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome o = RunTool("vuvoze_score2midi", {c.input.string(), (dir / "out.mid").string()},
                              std::chrono::seconds(20));
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("Cannot open " + c.input.string() + ":\n" + c.reason), std::string::npos) << o.err;
  }
  EXPECT_FALSE(fs::exists(dir / "out.mid"));
}

TEST(ToolLeftovers, EveryToolClearsWhatKilledSavesLeftAsTheProgramDoesAtStartUp) {
  // Each killed save left a hidden temporary file beside its target and a note in the user's
  // save folder, which only the program's start-up ever cleared.
  std::error_code ec;
  const fs::path notes = files::PrivateTempFolder("vuvoze-saves", ec);
  ASSERT_FALSE(notes.empty()) << ec.message();
  for (const char* tool : {"vuvoze_play", "vuvoze_recognize", "vuvoze_score2midi", "vuvoze_pagegen",
                           "vuvoze_notescore", "vuvoze_symscore", "vuvoze_midi2score"}) {
    SCOPED_TRACE(tool);
    const fs::path dir = MakeTempDir("killed");
    const fs::path target = dir / "score.mid";
    std::ofstream(target) << "old";
    ASSERT_TRUE(SaveKilledAt(target, "new", files::SaveStage::kNamed));
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "the killed save's file";
    ASSERT_FALSE(fs::is_empty(notes)) << "and its note";
    const Outcome o = RunTool(tool, {"--help"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_TRUE(fs::is_empty(notes));
  }
}


std::string NoteList(const fs::path& midi) {
  std::string s;
  for (const SmfNote& n : NotesOf(ReadSmf(ReadBytes(midi)), 96))
    s += std::to_string(n.key) + "@" + std::to_string(n.onset) + "+" + std::to_string(n.length) + " ";
  return s;
}

// MIDI files of short pieces written by LilyPond (tests/convert/pieces, with their recipe)
// made into scores by vuvoze_midi2score and played back by vuvoze_score2midi: the same notes,
// at the grid the piece needs.
TEST(ToolMidiToScore, AScoreMadeOfAMidiFilePlaysItsNotes) {
  const struct {
    const char* piece;
    std::vector<std::string> options;
  } cases[] = {
      {"voices", {}},   {"chords", {}},  {"ties", {}},   {"accidentals", {}}, {"bass", {}},
      {"rests", {}},    {"values", {}},  {"timechange", {}}, {"triplets", {"--grid", "1/8t"}},
  };
  const fs::path dir = MakeTempDir("m2s");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    const fs::path in = fs::path(VUVOZE_PIECES_DIR) / (std::string(c.piece) + ".mid");
    const fs::path score = dir / (std::string(c.piece) + ".vez"), out = dir / (std::string(c.piece) + ".mid");
    std::vector<std::string> args{in.string(), score.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome made = RunTool("vuvoze_midi2score", args);
    ASSERT_EQ(made.status, 0) << made.err;
    const Outcome played = RunTool("vuvoze_score2midi", {score.string(), out.string()});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(NoteList(out), NoteList(in));
  }
}

TEST(ToolMidiToScore, AFileWithNothingToWriteIsRefusedWithItsReasonAndNoScore) {
  const fs::path dir = MakeTempDir("m2s-refused");
  // One drum note on channel 10 only.
  const unsigned char drums[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
                                 0, 0x99, 36, 100, 96, 0x89, 36, 0, 0, 0xFF, 0x2F, 0};
  const fs::path drumFile = dir / "drums.mid";
  std::ofstream(drumFile, std::ios::binary).write(reinterpret_cast<const char*>(drums), sizeof drums);
  const fs::path notMidi = dir / "text.mid";
  std::ofstream(notMidi) << "not a MIDI file";
  // Two notes 5,000 measures apart: no layout of the command line's options fits in 64 pages
  // (the tool asked for its options again after the question, and answered them for ever).
  const unsigned char far[] = {'M',  'T',  'h',  'd',  0,  0,   0,  6,    0,    0,  0,   1,    0,    96, 'M',
                               'T',  'r',  'k',  0,    0,  0,   22, 0,    0x90, 60, 100, 96,   0x80, 60, 0,
                               0xF5, 0x98, 0x00, 0x90, 62, 100, 96, 0x80, 62,   0,  0,   0xFF, 0x2F, 0};
  const fs::path farFile = dir / "far.mid";
  std::ofstream(farFile, std::ios::binary).write(reinterpret_cast<const char*>(far), sizeof far);
  const struct {
    fs::path in;
    const char* reason;
  } cases[] = {{drumFile, "no notes but drums"}, {notMidi, "could not be read"}, {farFile, "more than 64 pages"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.string());
    const Outcome o = RunTool("vuvoze_midi2score", {c.in.string(), (dir / "out.vez").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    // A tool asks nothing (nobody is there to answer): it says what it did.
    EXPECT_EQ(o.err.find('?'), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir / "out.vez"));
  }
  const Outcome wrong = RunTool("vuvoze_midi2score", {drumFile.string(), (dir / "out.vez").string(), "--voices", "5"});
  EXPECT_EQ(wrong.status, 2);
  // A one-note file converts and its score is written.
  const Outcome ok = RunTool("vuvoze_midi2score", {WriteMidi(dir).string(), (dir / "note.vez").string()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::exists(dir / "note.vez"));
}

// MIDI files written by other programs from small sources of our own: each made into a score
// by vuvoze_midi2score and played back by vuvoze_score2midi. The notes played must match the
// file's notes quantised to the grid chosen, measured as a note F1 (a note matches when key,
// onset and length agree, in ticks of 96 a quarter).

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path p = fs::path(dir) / name;
    if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

struct ForeignFile {
  const char* name;
  const char* source;
  const char* grid;    // --grid of vuvoze_midi2score
  int gridDivision;    // its divisions of a whole note
  bool tuplets;
};

// The file's notes at the grid, as the conversion's options quantise them (note-off ends).
std::vector<SmfNote> Quantised(const SmfFile& f, int gridDivision, bool tuplets) {
  std::vector<SmfNote> out;
  const int64_t whole = int64_t(f.division) * 4;
  const int64_t g = std::max<int64_t>(1, whole / gridDivision);
  const int64_t s = tuplets ? 2 * g : g;
  for (SmfNote n : NotesOf(f, f.division)) {
    const int64_t on = (n.onset + s / 2) / s * s;
    int64_t end = n.onset + n.length;
    end = tuplets ? on + (end - on + s - 1) / s * s : (end + g / 2) / g * g;
    if (end <= on) continue;
    n.onset = on * 96 / f.division;
    n.length = (end - on) * 96 / f.division;
    out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

double NoteF1(const std::vector<SmfNote>& expected, const std::vector<SmfNote>& got) {
  std::multiset<std::tuple<int, int64_t, int64_t>> left;
  for (const SmfNote& n : expected) left.insert({n.key, n.onset, n.length});
  int matched = 0;
  for (const SmfNote& n : got) {
    auto it = left.find({n.key, n.onset, n.length});
    if (it == left.end()) continue;
    left.erase(it);
    ++matched;
  }
  if (expected.empty() || got.empty()) return 0;
  const double p = double(matched) / double(got.size()), r = double(matched) / double(expected.size());
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

// Converts a MIDI file of another program into a score and plays the score back; the F1 of
// the notes played against the file's own at the grid must reach heldF1.
void CheckPlaysBack(const fs::path& midi, const ForeignFile& f, const fs::path& dir, double heldF1) {
  const fs::path score = dir / (fs::path(f.name).stem().string() + ".vez");
  const fs::path played = dir / (fs::path(f.name).stem().string() + ".played.mid");
  const Outcome converted = RunTool("vuvoze_midi2score", {midi.string(), score.string(), "--grid", f.grid});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const Outcome back = RunTool("vuvoze_score2midi", {score.string(), played.string()});
  ASSERT_EQ(back.status, 0) << back.err;
  const std::vector<SmfNote> expected = Quantised(ReadSmf(ReadBytes(midi)), f.gridDivision, f.tuplets);
  ASSERT_FALSE(expected.empty()) << midi;
  const std::vector<SmfNote> got = NotesOf(ReadSmf(ReadBytes(played)), 96);
  const double f1 = NoteF1(expected, got);
  EXPECT_GE(f1, heldF1) << "expected " << expected.size() << " notes, played " << got.size();
  ::testing::Test::RecordProperty(std::string("note_f1_") + fs::path(f.name).stem().string(), std::to_string(f1));
}

// Makes each file with the program, converts it and plays it back; the F1 of each.
void CheckForeignFiles(const std::string& program, const std::vector<ForeignFile>& files,
                       const std::function<std::vector<std::string>(const fs::path&, const fs::path&)>& args,
                       const char* midiSuffix, double heldF1) {
  const fs::path dir = MakeTempDir("foreign");
  for (const ForeignFile& f : files) {
    SCOPED_TRACE(f.name);
    const fs::path source = dir / f.name;
    std::ofstream(source) << f.source;
    const fs::path midi = dir / (fs::path(f.name).stem().string() + midiSuffix);
    const Outcome made = RunProgramAt(program, args(source, dir));
    ASSERT_EQ(made.status, 0) << made.err << made.out;
    ASSERT_TRUE(fs::exists(midi)) << made.err << made.out;
    CheckPlaysBack(midi, f, dir, heldF1);
  }
}

TEST(ToolMidiToScore, FilesWrittenByAbc2midiPlayBackTheirNotes) {
  const std::string program = FindProgram("abc2midi");
  if (program.empty()) GTEST_SKIP() << "abc2midi (Debian's abcmidi) is not installed";
  const std::vector<ForeignFile> files = {
      {"minuet.abc",
       "X:1\nT:Minuet\nM:3/4\nL:1/8\nQ:1/4=100\nK:G\n"
       "d2 G A B c | d2 G2 G2 | e2 c d e f | g2 G2 G2 |\nc2 d c B A | B2 c B A G | F2 G A B G | A6 |]\n",
       "1/16", 16, false},
      {"chords.abc",
       "X:2\nT:Chords\nM:4/4\nL:1/4\nQ:1/4=90\nK:F\n[FAc] [GBd] [Ace] [FAc] | c/2B/2 A/2G/2 F2 | [CEG]4 |]\n", "1/16", 16,
       false},
      {"triplets.abc", "X:3\nT:Triplets\nM:2/4\nL:1/8\nQ:1/4=80\nK:C\n(3CDE F2 | (3GAB c2 | C4 |]\n", "1/8t", 24,
       true},
  };
  CheckForeignFiles(
      program, files,
      [](const fs::path& source, const fs::path& dir) {
        return std::vector<std::string>{source.string(), "-o", (dir / (source.stem().string() + ".mid")).string()};
      },
      ".mid", 1.0);
}

// LilyPond's MIDI files are committed beside their sources (tests/tools/lilypond, made by its
// make_midi.sh), so the test runs where LilyPond is not installed.
TEST(ToolMidiToScore, FilesWrittenByLilypondPlayBackTheirNotes) {
  const fs::path folder = fs::path(VUVOZE_TEST_DATA_DIR) / "lilypond";
  const std::vector<ForeignFile> files = {
      {"waltz.ly", nullptr, "1/16", 16, false},
      {"piano.ly", nullptr, "1/16", 16, false},
  };
  const fs::path dir = MakeTempDir("lilypond");
  for (const ForeignFile& f : files) {
    SCOPED_TRACE(f.name);
    const fs::path midi = folder / (fs::path(f.name).stem().string() + ".midi");
    ASSERT_TRUE(fs::is_regular_file(folder / f.name)) << "the source of the file";
    ASSERT_TRUE(fs::is_regular_file(midi)) << midi;
    CheckPlaysBack(midi, f, dir, 1.0);
  }
}

// A word list too large for a dictionary keeps every word up to the longest length whose graph
// fits and none longer: the words of one letter more would not fit. Random words share few
// suffixes, so 30,000 of 6 to 30 letters make a graph far larger than a file holds.
TEST(ToolWdcBuild, AListTooLargeKeepsItsWordsUpToTheLongestLengthThatFits) {
  std::mt19937 rng(7);
  std::vector<std::string> words;
  for (int i = 0; i < 30000; ++i) {
    std::string w(6 + rng() % 25, 'a');
    for (char& c : w) c = char('a' + rng() % 26);
    words.push_back(w);
  }
  const fs::path dir = MakeTempDir("wdc");
  const fs::path list = dir / "words.txt", out = dir / "words.wdc";
  {
    std::ofstream f(list);
    for (const std::string& w : words) f << w << "\n";
  }
  const Outcome o = RunTool("vuvoze_wdcbuild", {"french", list.string(), out.string()});
  ASSERT_EQ(o.status, 0) << o.err;
  textocr::Dictionary dict;
  std::string error;
  ASSERT_TRUE(dict.LoadBytes(ReadText(out), textocr::Language::kFrench, &error)) << error;
  size_t longest_kept = 0, shortest_left_out = 99;
  for (const std::string& w : words) {
    if (dict.IsWordOrPrefix(w, false))
      longest_kept = std::max(longest_kept, w.size());
    else
      shortest_left_out = std::min(shortest_left_out, w.size());
  }
  ASSERT_GT(longest_kept, 6u);
  ASSERT_LT(longest_kept, 30u);
  EXPECT_EQ(shortest_left_out, longest_kept + 1);
  std::vector<std::string> one_letter_more;
  for (const std::string& w : words)
    if (w.size() <= longest_kept + 1) one_letter_more.push_back(w);
  std::string bytes;
  EXPECT_FALSE(textocr::WriteDictionaryBytes(one_letter_more, &bytes, &error));
}

}  // namespace
}  // namespace vuvoze::test
