// vuvoze_play: its input scripts, its command line, and recording and logging end to end.

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "play_tool.h"
#include "playback/playback_fixture.h"

namespace vuvoze::test {
namespace {

using play::ScriptEvent;

TEST(PlayScript, ReadsTimedMessagesAndNamesTheLineOfAFault) {
  std::istringstream good("# a comment\n0 90 3c 64\n\n  2010\t80 3C 00   # released\n2010 C0 05\n2500 FE\n");
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(play::ReadInputScript(good, events, &error)) << error;
  const std::vector<ScriptEvent> expected = {{0, 0x643C90}, {2010, 0x003C80}, {2010, 0x05C0}, {2500, 0xFE}};
  EXPECT_EQ(events, expected);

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
  };
  for (const auto& c : cases) {
    play::Options options;
    std::string error;
    bool ok = play::ParseArguments(c.args, options, &error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << error;
    if (!ok) {
      EXPECT_EQ(error, c.error);
    }
  }
}

class PlayTool : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (m_dir.path() + "/" + QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  QTemporaryDir m_dir;
  std::ostringstream m_out, m_err;
};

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
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    CMidiEvent* e = track->EventAt(pos);
    if (e->IsNote() && e->IsNoteOn()) notes.push_back({e->AbsTime(), e->GetNoteOff()->AbsTime(), e->GetKey()});
  }
  // 2010 ms is the song's tick 1, on the grid 0; the last key is held to the end (3500 ms).
  const std::vector<std::tuple<int32_t, int32_t, int>> expected = {{0, 96, 60}, {192, 288, 62}};
  EXPECT_EQ(notes, expected);
}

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
    if (status == "90") onsets += ms + " ";
  }
  EXPECT_EQ(onsets, "0.000 500.000 1000.000 1500.000 ");
}

TEST_F(PlayTool, AFileThatIsNotMidiIsReported) {
  play::Options options;
  options.midiFile = Write("not.mid", "hello");
  options.logOut = (m_dir.path() + "/events.tsv").toStdString();
  EXPECT_EQ(play::Run(options, m_out, m_err), 1);
  EXPECT_NE(m_err.str().find("could not be read as a MIDI file"), std::string::npos);
}

}  // namespace
}  // namespace vuvoze::test
