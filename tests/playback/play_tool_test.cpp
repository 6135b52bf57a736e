// vuvoze_play: its input scripts, its command line, and recording and logging end to end.

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "midi/midi_song.h"
#include "platform/timing/fluid_output.h"
#include "midi/midi_track.h"
#include "play_tool.h"
#include "playback/playback_fixture.h"

namespace vuvoze::test {
namespace {

using play::ScriptEvent;
namespace fs = std::filesystem;

TEST(PlayScript, ReadsTimedMessagesAndNamesTheLineOfAFault) {
  // The good script mixes what the reader must tolerate: a comment line, a blank line, leading
  // blanks, a tab, hex digits in either case and a trailing comment.
  std::istringstream good("# a comment\n0 90 3c 64\n\n  2010\t80 3C 00   # released\n2010 C0 05\n2500 FE\n");
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(play::ReadInputScript(good, events, &error)) << error;
  // A message is packed with its status in the lowest byte, then the first and second data byte:
  // 90 3C 64 becomes 0x643C90. C0 takes one data byte and FE none, so their upper bytes stay zero.
  // Two messages may share a time, as at 2010.
  const std::vector<ScriptEvent> expected = {{0, 0x643C90}, {2010, 0x003C80}, {2010, 0x05C0}, {2500, 0xFE}};
  EXPECT_EQ(events, expected);

  // Times are decimal and message bytes hexadecimal, so 164 is too large for a byte, while 80 is a
  // byte but not a data byte. How many data bytes must follow depends on the status: two for 90,
  // one for C0.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"x 90 3C 64", "line 1: \"x\" is not a time in milliseconds"},
      {"-5 90 3C 64", "line 1: \"-5\" is not a time in milliseconds"},
      {"10 90 3C 64\n5 80 3C 00", "line 2: times go backwards"},
      {"10 3C 64", "line 1: a message begins with a status byte"},
      {"10", "line 1: a message begins with a status byte"},
      {"10 90 3C", "line 1: the message needs 2 data bytes"},
      {"10 C0 05 06", "line 1: the message needs 1 data bytes"},
      {"10 90 3C 80", "line 1: a data byte is above 7F"},
      {"10 F0 7E 7F", "line 1: system exclusive and common messages are not taken"},
      {"10 90 3C 164", "line 1: \"164\" is not a byte"},
      {"10 90 3C 64 64", "line 1: more than one message"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    EXPECT_FALSE(play::ReadInputScript(in, events, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(PlayCommandLine, RefusesWhatCannotGoTogether) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"song.mid"}, ""},
      {{"song.mid", "--render", "out.wav"}, ""},
      {{"--record", "in.tsv", "-o", "out.mid", "--count-in", "2"}, ""},
      {{}, "no MIDI file given"},
      {{"song.mid", "--render"}, "--render needs a file"},
      {{"song.mid", "--render", "a.wav", "--log", "b.tsv"}, "--render and --log: one at a time"},
      {{"--record", "in.tsv"}, "--record needs -o OUT.mid"},
      {{"song.mid", "other.mid"}, "one MIDI file at a time"},
      {{"song.mid", "--count-in", "300"}, "--count-in needs a number of measures, 0 to 127"},
      {{"song.mid", "--loud"}, "unknown option --loud"},
      {{"song.mid", "--log", "e.tsv", "--length", "2.5"}, ""},
      {{"song.mid", "--render", "a.wav", "--length", "36000"}, ""},
      {{"song.mid", "--render", "a.wav", "--length", "36001"}, "--length needs a number of seconds, 0 to 36000"},
      {{"song.mid", "--render", "a.wav", "--length", "1.2345"}, "--length needs a number of seconds, 0 to 36000"},
      {{"song.mid", "--render", "a.wav", "--length", "-1"}, "--length needs a number of seconds, 0 to 36000"},
      {{"song.mid", "--length", "3"}, "--length goes with --render or --log"},
      {{"--help"}, ""},
  };
  for (const auto& c : cases) {
    // Fresh options for each case keep a file or flag set by one command line from deciding
    // whether the next is accepted.
    play::Options options;
    std::string error;
    bool ok = play::ParseArguments(c.args, options, &error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << error;
    if (!ok) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// Each test gets its own temporary folder, removed with the fixture. The two streams collect the
// text of every run within a test, so a test that runs twice and reads the errors must empty m_err
// in between.
class PlayTool : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (m_dir.path() + "/" + QString::fromStdString(name)).toStdString();
    // Binary mode keeps the bytes of a MIDI file unchanged. The unnamed stream closes at the end
    // of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  QTemporaryDir m_dir;
  std::ostringstream m_out, m_err;
};

// At 120 quarters a minute the one-measure count-in lasts 2000 ms, and song time starts there. Key
// 30 at 1000 ms falls inside it and must not reach the file. The release at 2490 ms is 490 ms into
// the song, tick 94, which rounds to 96; the key struck at 3000 ms lands on tick 192.
TEST_F(PlayTool, RecordsAScriptIntoAFileWithTheCountInDropped) {
  play::Options options;
  options.scriptIn = Write("in.tsv", "1000 90 30 64\n1200 80 30 00\n2010 90 3C 64\n2490 80 3C 00\n3000 90 3E 50\n");
  options.midiOut = (m_dir.path() + "/out.mid").toStdString();
  options.countIn = 1;
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  CMidDoc doc;
  ASSERT_TRUE(doc.m_Song.ReadMidiFile(options.midiOut));
  CMidiTrack* track = doc.m_Song.GetTrack(1);
  ASSERT_NE(track, nullptr);
  std::vector<std::tuple<int32_t, int32_t, int>> notes;
  // Position 0 ends the list. Only note-ons are collected, each taking its end time from the
  // note-off it is paired with, so the file must have been read back with its pairs joined.
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    CMidiEvent* e = track->EventAt(pos);
    if (e->IsNote() && e->IsNoteOn()) notes.push_back({e->AbsTime(), e->GetNoteOff()->AbsTime(), e->GetKey()});
  }
  // 2010 ms is the song's tick 1, on the grid 0; the last key is held to the end (3500 ms).
  const std::vector<std::tuple<int32_t, int32_t, int>> expected = {{0, 96, 60}, {192, 288, 62}};
  EXPECT_EQ(notes, expected);
}

// Both ends of the note are rounded to the nearest grid line. From ticks 211 and 376, a grid of 24
// gives 216 and 384, and a grid of 96 gives 192 and 384.
TEST_F(PlayTool, RecordingRoundsToTheGridTheSnapOptionChooses) {
  const struct {
    int snap;
    std::vector<std::tuple<int32_t, int32_t, int>> notes;
  } cases[] = {
      {-1, {{216, 384, 60}}},  // the sequence's own grid, a sixteenth (24 ticks)
      {4, {{192, 384, 60}}},   // a quarter
      {0, {{211, 376, 60}}},   // as played: 1100 ms is tick 211, 1960 ms tick 376
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snap);
    play::Options options;
    options.scriptIn = Write("in.tsv", "1100 90 3C 64\n1960 80 3C 00\n");
    options.midiOut = (m_dir.path() + "/snap.mid").toStdString();
    options.snapDivisor = c.snap;
    ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
    CMidDoc doc;
    ASSERT_TRUE(doc.m_Song.ReadMidiFile(options.midiOut));
    CMidiTrack* track = doc.m_Song.GetTrack(1);
    ASSERT_NE(track, nullptr);
    std::vector<std::tuple<int32_t, int32_t, int>> notes;
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
      CMidiEvent* e = track->EventAt(pos);
      if (e->IsNote() && e->IsNoteOn()) notes.push_back({e->AbsTime(), e->GetNoteOff()->AbsTime(), e->GetKey()});
    }
    EXPECT_EQ(notes, c.notes);
  }
  play::Options options;
  std::string error;
  // A divisor of 5 is refused, while 0 is a valid choice that turns rounding off and must arrive
  // as 0, distinct from the -1 that selects the sequence's own grid.
  EXPECT_FALSE(play::ParseArguments({"--record", "in.tsv", "-o", "out.mid", "--snap", "5"}, options, &error));
  EXPECT_TRUE(play::ParseArguments({"--record", "in.tsv", "-o", "out.mid", "--snap", "0"}, options, &error));
  EXPECT_EQ(options.snapDivisor, 0);
}

TEST_F(PlayTool, LogsWhatAFileWouldSoundWithItsTimes) {
  Bytes file = SmfFile({{Tempo(0, 500000)}, Notes({60, 62, 64, 65}, 96)});
  play::Options options;
  options.midiFile = Write("four.mid", std::string(file.begin(), file.end()));
  options.logOut = (m_dir.path() + "/events.tsv").toStdString();
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  std::ifstream in(options.logOut);
  std::string line, onsets;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string ms, tick, port, status;
    fields >> ms >> tick >> port >> status;
    // Status 90 is a note-on of channel 0, the channel Notes uses by default. The times are
    // compared as text, so the three decimals of the log are checked too.
    if (status == "90") onsets += ms + " ";
  }
  EXPECT_EQ(onsets, "0.000 500.000 1000.000 1500.000 ");
}

// Events of a log file: (milliseconds, status) of every line.
std::vector<std::pair<double, std::string>> LoggedEvents(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::pair<double, std::string>> events;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines must be skipped before the conversion below, because std::stod
    // throws on text that does not begin with a number.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string ms, tick, port, status;
    fields >> ms >> tick >> port >> status;
    events.push_back({std::stod(ms), status});
  }
  return events;
}

TEST_F(PlayTool, RenderAndLogAreSavedWholeAndReplaceALinkInsteadOfFollowingIt) {
  // Before, both wrote in place through the link, over the file it named, and a killed or
  // failed render left a half-written WAV where the old file was.
  Bytes file = SmfFile({{Tempo(0, 500000)}, Notes({60, 62}, 96)});
  const std::string song = Write("two.mid", std::string(file.begin(), file.end()));
  const fs::path dir = m_dir.path().toStdString();
  for (const bool rendering : {false, true}) {
    SCOPED_TRACE(rendering ? "--render" : "--log");
    const fs::path kept = dir / (rendering ? "kept.wav" : "kept.tsv");
    const fs::path link = dir / (rendering ? "link.wav" : "link.tsv");
    std::ofstream(kept) << "the user's own file";
    // Creating a link throws if its name is taken, so each round uses names of its own.
    fs::create_symlink(kept, link);
    play::Options options;
    options.midiFile = song;
    (rendering ? options.wavOut : options.logOut) = link.string();
    ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
    // symlink_status looks at the link itself, where status would follow it and describe the file
    // it names.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link))) << "the link became the new file";
    // A WAV file with nothing after its 44-byte header would fail here; the log only has to pass
    // the same bound.
    EXPECT_GT(fs::file_size(link), 44u);
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own file");
  }
  // A render that cannot be had leaves the old file and nothing beside it.
  std::ofstream(dir / "old.wav") << "old take";
  play::Options options;
  options.midiFile = song;
  options.wavOut = (dir / "old.wav").string();
  options.soundFont = (dir / "no-such.sf2").string();
  // The sound font does not exist, so the run fails and the file already at the output path must
  // keep its content.
  EXPECT_EQ(play::Run(options, m_out, m_err), 1);
  std::ifstream in(dir / "old.wav");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old take");
  // The iterator leaves out the folder's own dot entries, so a name beginning with a dot would be
  // a temporary file left behind.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(PlayTool, ASongLongerThanAWavFileHoldsIsRefusedBeforeAnythingIsRendered) {
  // A file of 37 bytes: one note ended after a delta of 0x0FFFFFFF ticks, hundreds of hours
  // at 120, far more than a WAV file's 4 GB of sound. Before, it rendered for minutes towards
  // a ten-hour cap, 500 MB in 30 s.
  const unsigned char bytes[] = {'M',  'T', 'h', 'd', 0, 0,    0,    6,    0,    0,    0,    1,    0,
                                 96,   'M', 'T', 'r', 'k', 0,  0,    0,    15,   0,    0x90, 60,   100,
                                 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0, 0,    0xFF, 0x2F, 0};
  const std::string song = Write("long.mid", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  const fs::path dir = m_dir.path().toStdString();
  std::ofstream(dir / "out.wav") << "old take";
  play::Options options;
  options.midiFile = song;
  options.wavOut = (dir / "out.wav").string();
  EXPECT_EQ(play::Run(options, m_out, m_err), 1);
  // The limit follows from the sample format: 2^32 bytes at 44100 frames a second of 4 bytes each
  // last about 24347 seconds, which is 6:45:47.
  EXPECT_NE(m_err.str().find("longer than the 6:45:47 a WAV file can hold"), std::string::npos) << m_err.str();
  // Eight bytes is the length of "old take": the refusal comes before the output file is touched.
  EXPECT_EQ(fs::file_size(dir / "out.wav"), 8u);
  // Its first second can be rendered.
  options.lengthMs = 1000;
  // The refusal's message is still in the stream and would be shown as the reason if the next run
  // failed.
  m_err.str("");
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  // The size less the 44-byte header, divided by 4 bytes a frame and by the frames a second, gives
  // seconds. The tolerance of 0.002 s is about 88 frames, room for a length rounded to whole
  // blocks.
  EXPECT_NEAR(double(fs::file_size(dir / "out.wav") - 44) / 4 / CFluidSynthOutput::kSampleRate, 1.0, 0.002);
}

TEST_F(PlayTool, ALengthStopsTheLogAndTheRenderThere) {
  Bytes file = SmfFile({{Tempo(0, 500000)}, Notes({60, 62, 64, 65, 67, 69}, 96)});
  const std::string song = Write("six.mid", std::string(file.begin(), file.end()));
  const fs::path dir = m_dir.path().toStdString();
  play::Options options;
  options.midiFile = song;
  options.logOut = (dir / "events.tsv").string();
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  int onsets = 0;
  for (const auto& [ms, status] : LoggedEvents(options.logOut)) onsets += status == "90";
  EXPECT_EQ(onsets, 6) << "the whole song by default";

  // The quarters start every 500 ms, so those at 0, 500 and 1000 ms fall before the cut and the
  // one at 1500 ms does not. The run writes over the same log.
  options.lengthMs = 1200;
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  onsets = 0;
  double last = 0;
  for (const auto& [ms, status] : LoggedEvents(options.logOut)) {
    onsets += status == "90";
    last = std::max(last, ms);
  }
  EXPECT_EQ(onsets, 3);
  // The last line of any kind is checked, so the messages that end the cut notes may not come
  // after the cut either.
  EXPECT_LE(last, 1200.0);

  // Rendering and logging exclude each other, so the log path is emptied before a WAV path is set.
  options.logOut.clear();
  options.wavOut = (dir / "cut.wav").string();
  options.lengthMs = 1500;
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  // 1.5 s of 16-bit stereo at 44.1 kHz, to the block.
  EXPECT_NEAR(double(fs::file_size(options.wavOut) - 44) / 4 / CFluidSynthOutput::kSampleRate, 1.5, 0.002);
}

TEST_F(PlayTool, AFileWithoutTracksHasNothingToPlay) {
  // Before, it said the file opens as an empty sequence, then that it could not be read.
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96};
  play::Options options;
  options.midiFile = Write("empty.mid", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  options.logOut = (m_dir.path() + "/events.tsv").toStdString();
  // The recorder is declared before the scope that installs it, so it outlives its use as the user
  // interface.
  ScriptedUi ui;
  ScopedUserInterface scoped(ui);
  EXPECT_EQ(play::Run(options, m_out, m_err), 1);
  EXPECT_EQ(m_err.str(), "vuvoze_play: " + options.midiFile + " has nothing to play\n");
  // The file is valid, with a header that announces zero tracks, so reading it succeeds with a
  // single notice to the user. The failure comes from the player, which finds nothing to play.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("It opens as an empty sequence."), std::string::npos);
}

TEST_F(PlayTool, PlaysThroughARestToTheEndOfTrack) {
  // A quarter of sound at 120, then a rest to the end of the track at tick 768 (4 s): the
  // stop's controller messages come at the end of the track, not after the last note.
  Bytes file = SmfFile({{Tempo(0, 500000), {0, {0x90, 0x3C, 0x40}}, {96, {0x80, 0x3C, 0x40}}, {672, {0xFF, 0x2F, 0x00}}}});
  play::Options options;
  options.midiFile = Write("rest.mid", std::string(file.begin(), file.end()));
  options.logOut = (m_dir.path() + "/events.tsv").toStdString();
  ASSERT_EQ(play::Run(options, m_out, m_err), 0) << m_err.str();
  const auto events = LoggedEvents(options.logOut);
  ASSERT_FALSE(events.empty());
  // The track ends at tick 96 + 672 = 768, and at 192 ticks a second that is 4000 ms.
  EXPECT_DOUBLE_EQ(events.back().first, 4000.0);
}

TEST_F(PlayTool, AFileThatIsNotMidiIsReported) {
  play::Options options;
  // The text has no MThd header, so reading fails, with the same exit status 1 as a file with
  // nothing to play.
  options.midiFile = Write("not.mid", "hello");
  options.logOut = (m_dir.path() + "/events.tsv").toStdString();
  EXPECT_EQ(play::Run(options, m_out, m_err), 1);
  EXPECT_NE(m_err.str().find("could not be read as a MIDI file"), std::string::npos);
}

}  // namespace
}  // namespace vuvoze::test
