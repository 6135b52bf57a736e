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
#include "scorefile/vez_file.h"
#include "document/vez_test_score.h"
#include "convert/smf_notes.h"
#include "platform/core/files.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status; -1 killed by a signal, -2 still running at the time limit
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a tool of the build with its output and errors captured, its input from /dev/null;
// stopped after `limit` (a tool waiting on a FIFO would wait for ever).
Outcome RunProgramAt(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::seconds limit = std::chrono::seconds(60)) {
  const fs::path dir = MakeTempDir("run");
  const fs::path out = dir / "out", err = dir / "err";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  if (child < 0) return outcome;
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    outcome.status = -2;
  } else {
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  outcome.out = ReadText(out);
  outcome.err = ReadText(err);
  return outcome;
}

Outcome RunTool(const std::string& tool, const std::vector<std::string>& args,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
  return RunProgramAt(JoinPath(VUVOZE_TOOLS_DIR, tool), args, limit);
}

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

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  const std::string text = ReadText(p);
  return std::vector<uint8_t>(text.begin(), text.end());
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
  const struct {
    fs::path in;
    const char* reason;
  } cases[] = {{drumFile, "no notes but drums"}, {notMidi, "could not be read"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.string());
    const Outcome o = RunTool("vuvoze_midi2score", {c.in.string(), (dir / "out.vez").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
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
    const fs::path score = dir / (fs::path(f.name).stem().string() + ".vez");
    const fs::path played = dir / (fs::path(f.name).stem().string() + ".played.mid");
    const Outcome converted = RunTool("vuvoze_midi2score", {midi.string(), score.string(), "--grid", f.grid});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const Outcome back = RunTool("vuvoze_score2midi", {score.string(), played.string()});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::vector<SmfNote> expected = Quantised(ReadSmf(ReadBytes(midi)), f.gridDivision, f.tuplets);
    const std::vector<SmfNote> got = NotesOf(ReadSmf(ReadBytes(played)), 96);
    const double f1 = NoteF1(expected, got);
    EXPECT_GE(f1, heldF1) << "expected " << expected.size() << " notes, played " << got.size();
    ::testing::Test::RecordProperty(std::string("note_f1_") + fs::path(f.name).stem().string(), std::to_string(f1));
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

TEST(ToolMidiToScore, FilesWrittenByLilypondPlayBackTheirNotes) {
  const std::string program = FindProgram("lilypond");
  if (program.empty()) GTEST_SKIP() << "lilypond is not installed";
  const std::vector<ForeignFile> files = {
      {"waltz.ly",
       "\\version \"2.24.0\"\n\\score { \\relative c' { \\time 3/4 \\key d \\major d4. e8 fis4 | g2 a4~ | a4 b8 ais b4 "
       "| d2. \\bar \"|.\" } \\midi { } }\n",
       "1/16", 16, false},
      {"piano.ly",
       "\\version \"2.24.0\"\n\\score { \\new PianoStaff << \\new Staff \\relative c'' { \\time 4/4 c4 b8 a g4 e | f2 "
       "g | c1 } \\new Staff { \\clef bass \\relative c { c2 g' | a4 f g g, | c1 } } >> \\midi { } }\n",
       "1/16", 16, false},
  };
  CheckForeignFiles(
      program, files,
      [](const fs::path& source, const fs::path& dir) {
        return std::vector<std::string>{"--loglevel=ERROR", "-o", (dir / source.stem()).string(), source.string()};
      },
      ".midi", 1.0);
}

// An engraved page (tests/recognition/engraved, with its recipe) recognised by vuvoze_recognize
// and played by vuvoze_score2midi: the engraver's own MIDI of the same source and what was
// played.
struct PlayedPage {
  std::vector<SmfNote> expected, got;
};
PlayedPage PlayEngravedPage(const fs::path& dir, const std::string& page, const std::string& midi,
                            std::vector<std::string> options = {}) {
  PlayedPage out;
  const fs::path base = fs::path(VUVOZE_ENGRAVED_DIR) / page;
  const fs::path score = dir / (page + ".vez"), played = dir / (page + ".mid");
  options.insert(options.end(), {"-o", score.string(), base.string() + ".tif"});
  const Outcome recognised = RunTool("vuvoze_recognize", options);
  EXPECT_EQ(recognised.status, 0) << recognised.err;
  const Outcome back = RunTool("vuvoze_score2midi", {score.string(), played.string()});
  EXPECT_EQ(back.status, 0) << back.err;
  if (recognised.status != 0 || back.status != 0) return out;
  out.expected = NotesOf(ReadSmf(ReadBytes((fs::path(VUVOZE_ENGRAVED_DIR) / midi).string() + ".midi")), 96);
  out.got = NotesOf(ReadSmf(ReadBytes(played)), 96);
  return out;
}

// Of the notes played, how many sound at an onset of the engraver's with its key (each of the
// engraver's notes counted once).
int SoundingRight(const PlayedPage& p) {
  std::multiset<std::pair<int, int64_t>> left;
  for (const SmfNote& n : p.expected) left.insert({n.key, n.onset});
  int right = 0;
  for (const SmfNote& n : p.got)
    if (auto it = left.find({n.key, n.onset}); it != left.end()) {
      left.erase(it);
      ++right;
    }
  return right;
}

// Engraved pages played against the engraver's MIDI: the notes that sound at the right time
// with the right key, held at the level reached.
TEST(ToolRecognize, EngravedPagesPlayTheEngraversNotes) {
  const struct {
    const char* page;
    const char* midi;  // the engraver's MIDI of the page's source
    int held;          // of the engraver's notes, how many sound at their onset with their key
    int wrong;         // notes played that are not the engraver's, at most
  } pages[] = {
      // Key changes to none at a line break (only the naturals that end the system before say
      // so), from one sharp to two and to none within a system, to one and two flats.
      {"keys", "keys", 66, 0},
      // The same printed heavy: the two sharps of the change to D major run together and were
      // read once more as a half note (28 of 66, every later note late), and the thickened
      // staff lines hid the cancelling naturals from the stroke reader (58 of 66).
      {"keys_heavy", "keys", 66, 0},
      // A second engraver's bass staff in cut time under a tempo mark, whose note above the
      // staff is no note of the music.
      {"bass_song", "bass_song", 48, 0},
      // The same printed heavy: its stems, as thick as its thickened staff lines, were taken
      // for no stem (29 of 48 before, 8 played wrong).
      {"bass_song_heavy", "bass_song", 43, 2},
      // 6/8 changing to 3/4, printed light: the thin 8 must still be read (11 of 43 notes
      // when 4/4 was assumed).
      {"jig_light", "jig", 43, 0},
      // Whole notes of the second engraver over two octaves and a half, in chords too; at 200
      // dpi the G5 and B5 resting on the top line and the first ledger line, whose centres lie
      // within half a spacing of that line, were read a third low (27 of 35).
      {"wholes", "wholes", 35, 0},
      {"wholes_200dpi", "wholes", 35, 0},
  };
  const fs::path dir = MakeTempDir("engraved");
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const PlayedPage played = PlayEngravedPage(dir, p.page, p.midi);
    ASSERT_FALSE(played.expected.empty());
    const int right = SoundingRight(played);
    EXPECT_LE(played.got.size(), played.expected.size());
    EXPECT_LE(int(played.got.size()) - right, p.wrong) << "played: " << NoteString(played.got);
    EXPECT_GE(right, p.held) << "of " << played.expected.size() << "; played: " << NoteString(played.got);
  }
}

// Engraved pages of line symbols: ties (a tied note sounds once), triplets (at two thirds) and
// endings (the repeat played with its alternatives; the engraver's MIDI unfolds the repeats).
// The note F1 (a note right when it sounds at an onset of the engraver's with its key), held at
// the level reached.
TEST(ToolRecognize, EngravedLineSymbolPagesPlayAsPrinted) {
  const struct {
    const char* page;
    double held;
  } pages[] = {
      // Ties within a measure, across barlines and a line break, a note held over three
      // measures, chords with ties; slurs over two to eight notes; hairpins (0.95 while the
      // ties inside the staff were lost: 3 of 7 found).
      {"lines", 1.0},
      // Triplets in every measure of the upper staff: beamed with a 3, and under sloping
      // brackets (0.12 before the 3 of the engraving font was read, 0.27 before sloping
      // brackets were, 0.41 while a 3 between two staff lines and the first stem of a bracket,
      // ending far from it, were missed: each over-full measure put the rest of the staff late).
      {"triplets", 1.0},
      // Two repeats with first and second endings of one and two measures (0.42 before the
      // endings were read: the first ending was played on both passes).
      {"endings", 1.0},
  };
  const fs::path dir = MakeTempDir("engraved-lines");
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const PlayedPage played = PlayEngravedPage(dir, p.page, p.page, {"--endings"});
    ASSERT_FALSE(played.expected.empty());
    ASSERT_FALSE(played.got.empty());
    const double right = SoundingRight(played);
    const double precision = right / double(played.got.size()), recall = right / double(played.expected.size());
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
    ::testing::Test::RecordProperty(std::string("note_f1_") + p.page, std::to_string(f1));
    std::printf("[ engraved ] %s: %zu notes, %zu played, F1 %.3f\n", p.page, played.expected.size(), played.got.size(),
                f1);
    EXPECT_GE(f1, p.held) << "played: " << NoteString(played.got);
  }
}

}  // namespace
}  // namespace vuvoze::test
