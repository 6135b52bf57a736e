// The playback console on the manual clock: its strips for a sequence of sixteen tracks, and
// what a strip's volume, pan, program, mute and solo, the general transposition and the tempo
// do to what the timing library plays (its log sink); the words a channel move sends; where
// console settings are kept; and the panel's strip ids as strips come and go.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "midi/fake_sequencer_ui.h"
#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "midi/sequencer_hooks.h"
#include "playback/console_controls.h"
#include "playback/playback_console.h"
#include "playback/playback_fixture.h"
#include "playback/track_strip.h"
#include "playback/track_strip_panel.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t kQuarter = 96;
constexpr uint32_t k120 = 500000;
constexpr int kTracks = 16;

// What the console tells the sequence's neighbours: every word reaches the timing library
// (and is kept), strip refreshes reach the console.
class ConsoleHooks : public ISequencerHooks {
 public:
  void MidiMessage(CMidDoc& doc, uint32_t message, uint32_t value) override {
    words.push_back(message);
    if (CSequencePlayback* playback = CSequencePlayback::Of(doc)) playback->Timing().MidiMessage(message, value);
  }
  void RefreshTrackStrips(CMidDoc&, uint16_t key, int first, int last) override {
    if (console && console->Panel()) console->Panel()->RefreshStrips(key, first, last);
  }
  void NotifyTrackStrips(CMidDoc&, int code, int track, int channel) override {
    if (console && console->Panel()) console->Panel()->NotifyStrips(code, track, channel);
  }
  void UpdateConsolePosition(CMidDoc&) override {
    if (console) console->UpdatePosition();
  }
  void NotifyTransport(CMidDoc&, int code, uint32_t value) override {
    if (console) console->NotifyTransport(code, value);
  }
  // The score's colour mode, and the program's colour dialog: the colours it was started
  // from, and its answer.
  int ScoreColorMode() override { return colorMode; }
  std::optional<uint32_t> ChooseColor(uint32_t start) override {
    colorStarts.push_back(start);
    return colorAnswer;
  }
  CPlaybackConsoleDlg* console = nullptr;
  std::vector<uint32_t> words;
  int colorMode = 0;
  std::vector<uint32_t> colorStarts;
  std::optional<uint32_t> colorAnswer;
};

class Console : public PlaybackTest {
 protected:
  Console() { m_previous = SetSequencerHooks(&m_hooks); }
  ~Console() override {
    m_console.reset();
    SetSequencerHooks(m_previous);
  }

  // A conductor track and sixteen tracks, track t + 1 on channel t with volume 100 and pan
  // 64 at time 0, then eight quarters of one key each (a note every 500 ms at 120).
  void LoadSixteen() {
    std::vector<std::vector<FileEvent>> tracks = {{Tempo(0, k120)}};
    for (uint8_t c = 0; c < kTracks; ++c) {
      std::vector<FileEvent> t = {{0, {uint8_t(0xB0 | c), 7, 100}}, {0, {uint8_t(0xB0 | c), 10, 64}}};
      for (const FileEvent& e : Notes({60, 60, 60, 60, 60, 60, 60, 60}, kQuarter, c)) t.push_back(e);
      tracks.push_back(t);
    }
    Load(SmfFile(tracks));
    OpenConsole();
  }
  void OpenConsole() {
    m_console = std::make_unique<CPlaybackConsoleDlg>(*m_doc, nullptr);
    m_hooks.console = m_console.get();
    m_console->SyncWithDocument();
  }
  CTrackStripPanel& Panel() { return *m_console->Panel(); }
  CTrackStrip& StripOf(int channel) {
    CTrackStrip* strip = Panel().FindStrip(channel + 1, channel);
    EXPECT_NE(strip, nullptr);
    return *strip;
  }
  // Messages the sink received on a channel from ms on.
  std::vector<LoggedMessage> SentFrom(int64_t ms, uint8_t status) const {
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : m_log.Messages())
      if (m.micros >= ms * 1000 && m.status == status) out.push_back(m);
    return out;
  }
  // Channels that started a note from ms on.
  std::vector<int> ChannelsSoundingFrom(int64_t ms) const {
    std::vector<int> channels;
    for (const SentNote& n : SentNotes())
      if (n.on && n.micros >= ms * 1000) channels.push_back(n.channel);
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
  }

  ConsoleHooks m_hooks;
  ISequencerHooks* m_previous = nullptr;
  std::unique_ptr<CPlaybackConsoleDlg> m_console;
};

TEST_F(Console, ShowsOneStripPerTrackOfSixteenWithTheirIdsKeysAndStartingValues) {
  LoadSixteen();
  ASSERT_EQ(Panel().StripCount(), kTracks);
  for (int i = 0; i < kTracks; ++i) {
    SCOPED_TRACE(i);
    CTrackStrip& s = *Panel().Strip(i);
    EXPECT_EQ(s.Track(), i + 1);
    EXPECT_EQ(s.Slot(), i);
    EXPECT_EQ(s.Key() & 15, i);
    EXPECT_EQ(s.FirstId(), CTrackStripPanel::kFirstId + 15 * i);
    EXPECT_EQ(s.Volume(), 100);
    EXPECT_EQ(s.Pan(), 64);
    EXPECT_EQ(s.ChannelCombo()->GetCurSel(), i);
    EXPECT_EQ(s.InstrumentCombo()->GetCount(), 128);
    // Rows follow each other at one pitch.
    EXPECT_EQ(s.Row().top() - Panel().Strip(0)->Row().top(), i * Panel().Pitch());
  }
  // Channel 10 plays drums: its list names drum notes, not programs.
  EXPECT_NE(StripOf(9).InstrumentCombo()->GetItemText(35), StripOf(0).InstrumentCombo()->GetItemText(35));
  EXPECT_EQ(Panel().IdLimit(), CTrackStripPanel::kFirstId + 15 * kTracks);
}

TEST_F(Console, StripChangesReachThePlayedOutputWhilePlaying) {
  LoadSixteen();
  m_doc->m_nPlayTime = kNoTime;
  ASSERT_EQ(Play(), 1);
  RunTo(1250);

  // Volume and pan of channel 3 by the slider's thumb; program of channel 4 by its list.
  StripOf(3).VolumeSlider()->onScroll(kScrollThumbPosition, 90);
  StripOf(3).PanSlider()->onScroll(kScrollPageLeft, 0);
  StripOf(4).InstrumentCombo()->ChooseFromPopup(40);
  RunTo(1300);
  std::vector<LoggedMessage> cc = SentFrom(1250, 0xB3);
  ASSERT_EQ(cc.size(), 2u);
  EXPECT_EQ(cc[0].data1, 7);
  EXPECT_EQ(cc[0].data2, 90);
  EXPECT_EQ(cc[1].data1, 10);
  EXPECT_EQ(cc[1].data2, 54);
  std::vector<LoggedMessage> program = SentFrom(1250, 0xC4);
  ASSERT_EQ(program.size(), 1u);
  EXPECT_EQ(program[0].data1, 40);
  EXPECT_EQ(m_doc->m_ChannelStates[StripOf(3).Key()].nVolume, 90);
  EXPECT_EQ(m_doc->m_ChannelStates[StripOf(4).Key()].nProgram, 40);

  // Mute channel 5: it falls silent, the others go on.
  StripOf(5).MuteButton()->Toggle();
  RunTo(1700);
  std::vector<int> sounding = ChannelsSoundingFrom(1300);
  EXPECT_EQ(std::count(sounding.begin(), sounding.end(), 5), 0);
  EXPECT_EQ(sounding.size(), size_t(kTracks - 1));

  // Solo channel 7: only it sounds; the mute of channel 5 stays shown off with the solo.
  StripOf(7).SoloButton()->Toggle();
  RunTo(2200);
  EXPECT_EQ(ChannelsSoundingFrom(1750), std::vector<int>{7});
  EXPECT_TRUE(StripOf(7).Soloed());
  EXPECT_TRUE(StripOf(0).Muted()) << "a solo mutes the other strips";

  // Solo off: everything sounds again.
  StripOf(7).SoloButton()->Toggle();
  RunTo(2700);
  EXPECT_EQ(ChannelsSoundingFrom(2250).size(), size_t(kTracks));
}

TEST_F(Console, GeneralTranspositionAndTempoChangeWhatIsPlayed) {
  LoadSixteen();
  m_doc->m_nPlayTime = kNoTime;
  ASSERT_EQ(Play(), 1);
  RunTo(250);
  // +2 semitones for every channel.
  CVQComboBox* transpose = m_console->Item<CVQComboBox>(CPlaybackConsoleDlg::IDC_TRANSPOSE);
  ASSERT_NE(transpose, nullptr);
  int plusTwo = -1;
  for (int i = 0; i < transpose->GetCount(); ++i)
    if (transpose->GetItemData(i) == 2) plusTwo = i;
  transpose->ChooseFromPopup(plusTwo);
  EXPECT_EQ(int8_t(m_doc->m_nGeneralValue), 2);
  // Tempo 60 from 1000 ms on: the quarters then come a second apart.
  RunTo(1000);
  m_console->OnTempoScroll(kScrollThumbPosition, 60);
  RunTo(4000);
  std::vector<int64_t> onsets;
  for (const SentNote& n : SentNotes())
    if (n.on && n.channel == 0) {
      onsets.push_back(n.micros / 1000);
      if (n.micros >= 500000) {
        EXPECT_EQ(n.key, 62) << "transposed";
      }
    }
  ASSERT_GE(onsets.size(), 4u);
  EXPECT_EQ(onsets[0], 0);
  EXPECT_EQ(onsets[1], 500);
  EXPECT_EQ(onsets[2], 1000);
  EXPECT_EQ(onsets[3], 2000) << "one quarter a second at 60";
  EXPECT_EQ(m_console->Item<QLabel>(CPlaybackConsoleDlg::IDC_TEMPO_TEXT)->text(), QStringLiteral(" 60"));
}

// The console opens on the tempo of the song at the play position, in the metre's beat, not
// on the 120 a play would only later have replaced.
TEST_F(Console, OpensOnTheSongsTempoAtThePositionBeforeAnythingPlayed) {
  auto timeSignature = [](uint8_t numerator, uint8_t power) {
    return FileEvent{0, {0xFF, 0x58, 4, numerator, power, 24, 8}};
  };
  const struct {
    const char* name;
    std::vector<FileEvent> conductor;
    int32_t position;  // kNoTime: none
    const char* shown;
  } cases[] = {
      {"71 a minute", {Tempo(0, 845070)}, kNoTime, " 71"},
      {"a quarter at 50 in 6/8 shows 100 eighths", {timeSignature(6, 3), Tempo(0, 1200000)}, kNoTime, "100"},
      {"the second tempo, at the position after it",
       {Tempo(0, 845070), Tempo(4 * kQuarter, 600000)},
       5 * int32_t(kQuarter),
       "100"},
      {"the first tempo, at the position before the second",
       {Tempo(0, 845070), Tempo(4 * kQuarter, 600000)},
       2 * int32_t(kQuarter),
       " 71"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_hooks.console = nullptr;
    m_console.reset();
    std::vector<FileEvent> notes = Notes({60, 62, 64, 65, 67, 69, 71, 72}, kQuarter);
    Load(SmfFile({c.conductor, notes}));
    m_doc->m_nPlayTime = c.position;
    OpenConsole();
    EXPECT_EQ(m_console->Item<QLabel>(CPlaybackConsoleDlg::IDC_TEMPO_TEXT)->text().toStdString(), c.shown);
    EXPECT_EQ(m_console->Item<CVQScrollBar>(CPlaybackConsoleDlg::IDC_TEMPO)->GetScrollPos(), std::stoi(c.shown));
  }
}

// A track renamed outside the console (Options > Track) shows its new name on its strip.
TEST_F(Console, AStripTakesTheNewNameOfItsRenamedTrack) {
  const Bytes name = {0xFF, 0x03, 7, 'S', 't', 'r', 'i', 'n', 'g', 's'};
  std::vector<FileEvent> strings = {{0, name}};
  for (const FileEvent& e : Notes({60, 62}, kQuarter)) strings.push_back(e);
  Load(SmfFile({{Tempo(0, k120)}, strings}));
  OpenConsole();
  CTrackStrip* strip = Panel().FindStrip(1, 0);
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->NameEdit()->text(), QStringLiteral("Strings"));
  CMidiTrack& track = *m_doc->m_Song.m_Tracks[1];
  TrackPropertiesValues values;
  values.strName = "Violins";
  track.ApplyProperties(values, "Strings");
  EXPECT_EQ(strip->NameEdit()->text(), QStringLiteral("Violins"));
  // Undone, the old name comes back on the strip too.
  ASSERT_EQ(m_doc->OnEditUndo(), 1);
  EXPECT_EQ(strip->NameEdit()->text(), QStringLiteral("Strings"));
}

// The console's own Play button, as the user clicks it: the song position follows the music
// (measure : beat of 4/4 at 120, two seconds a measure), the buttons show the state, and once
// the song has played out Play starts it again from its beginning, not from its end.
TEST_F(Console, PlayButtonPlaysThePositionFollowsAndPlayAfterTheEndStartsAgain) {
  LoadSixteen();
  auto* play = m_console->Item<CVQBitmapButton>(CPlaybackConsoleDlg::IDC_PLAY);
  auto* text = m_console->Item<QLabel>(CPlaybackConsoleDlg::IDC_POSITION_TEXT);
  ASSERT_NE(play, nullptr);
  ASSERT_NE(text, nullptr);
  auto onsetsOnChannel0From = [&](int64_t ms) {
    std::vector<int64_t> out;
    for (const SentNote& n : SentNotes())
      if (n.on && n.channel == 0 && n.micros >= ms * 1000) out.push_back(n.micros / 1000);
    return out;
  };
  play->click();
  ASSERT_TRUE(Player().IsPlaying());
  EXPECT_EQ(play->State(), 2);
  struct Seen {
    int64_t ms;
    const char* position;
  };
  const Seen kSeen[] = {{300, "1 : 1"}, {1100, "1 : 3"}, {2600, "2 : 2"}, {3700, "2 : 4"}};
  for (const Seen& s : kSeen) {
    RunTo(s.ms);
    EXPECT_EQ(text->text().toStdString(), s.position) << s.ms << " ms";
  }
  RunTo(5000);
  ASSERT_TRUE(Player().IsIdle()) << "the song (eight quarters) has played out";
  EXPECT_EQ(play->State(), 0);
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);
  EXPECT_EQ(text->text().toStdString(), "1 : 1");

  play->click();
  EXPECT_TRUE(Player().IsPlaying());
  RunTo(6200);
  EXPECT_EQ(onsetsOnChannel0From(5000), (std::vector<int64_t>{5000, 5500, 6000})) << "from the song's start";
}

// Every column has its heading, readable: no two headings overlap (the narrow mute and solo
// columns once printed "MutSoloVolume"), and each starts where its column starts.
TEST_F(Console, ColumnHeadingsStandOverTheirColumnsWithoutOverlapping) {
  LoadSixteen();
  auto* headings = m_console->findChild<QWidget*>(QStringLiteral("headings"));
  ASSERT_NE(headings, nullptr);
  const QList<QLabel*> labels = headings->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 10);
  for (int i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(headings->rect().contains(labels[i]->geometry())) << labels[i]->text().toStdString();
    for (int j = 0; j < i; ++j)
      EXPECT_FALSE(labels[i]->geometry().intersects(labels[j]->geometry()))
          << labels[i]->text().toStdString() << " overlaps " << labels[j]->text().toStdString();
  }
  std::map<std::string, int> left;
  for (QLabel* l : labels) left[l->text().toStdString()] = l->x();
  const StripLayout& layout = Panel().Layout();
  EXPECT_EQ(left["Solo"] - left["Mute"], layout[kStripSolo].x - layout[kStripMute].x);
  EXPECT_EQ(left["Volume"] - left["Track"], layout[kStripVolume].x - layout[kStripTrack].x);
}

// The programs a playing song sends are shown on their strips; they add no strips (each once
// added a strip of track 0 for the channel's key, on garbage values).
TEST_F(Console, AProgramPlayedShowsOnItsStripAndAddsNone) {
  Load(SmfFile({{Tempo(0, k120)},
                {{0, {0xC0, 5}}, On(0, 0, 60), Off(kQuarter, 0, 60), {0, {0xC0, 41}}, On(0, 0, 62), Off(kQuarter, 0, 62)},
                {{0, {0xC1, 20}}, On(0, 1, 48), Off(2 * kQuarter, 1, 48)}}));
  OpenConsole();
  ASSERT_EQ(Panel().StripCount(), 2);
  m_doc->m_nPlayTime = kNoTime;
  ASSERT_EQ(Play(), 1);
  RunTo(700);
  EXPECT_EQ(Panel().StripCount(), 2);
  EXPECT_EQ(Panel().Strip(0)->Track(), 1);
  EXPECT_EQ(Panel().Strip(1)->Track(), 2);
  EXPECT_EQ(m_doc->m_ChannelStates[StripOf(0).Key()].nProgram, 41);
  EXPECT_EQ(StripOf(0).Program(), 41);
  EXPECT_EQ(StripOf(1).Program(), 20);
}

TEST_F(Console, MovingAStripToAnotherChannelCarriesItsSoundOrTakesTheOneThere) {
  LoadSixteen();
  // Channel 0 moves to channel 11 of the same port, which track 12 already plays on:
  // nothing but the key change is sent; then track 12 moves to channel 0 (free now).
  CTrackStrip& first = StripOf(0);
  const uint16_t port = first.Key() & ~15;
  m_hooks.words.clear();
  first.ChannelCombo()->ChooseFromPopup(11);
  EXPECT_EQ(m_hooks.words, (std::vector<uint32_t>{KeyChangeWord(port | 0, port | 11)}));
  EXPECT_EQ(first.Key(), port | 11);

  CTrackStrip& twelfth = StripOf(11);
  m_hooks.words.clear();
  twelfth.VolumeSlider()->onScroll(kScrollThumbPosition, 77);
  m_hooks.words.clear();
  twelfth.ChannelCombo()->ChooseFromPopup(0);
  const uint16_t to = port | 0;
  const std::vector<uint32_t> expected = {KeyMessage(to, 0xC0, twelfth.Program()), KeyMessage(to, 0xB0, 7, 77),
                                          KeyMessage(to, 0xB0, 10, 64),
                                          ChannelFlagsWord(to, m_doc->m_ChannelStates[to].bFlags),
                                          KeyChangeWord(port | 11, to)};
  EXPECT_EQ(m_hooks.words, expected);
  EXPECT_EQ(m_doc->m_ChannelStates[to].nVolume, 77);
}

TEST_F(Console, ASettingIsWrittenIntoTheSongWhenIdleAndOnlyMarkedWhilePlaying) {
  LoadSixteen();
  CTrackStrip& strip = StripOf(2);
  CMidiTrack& track = *m_doc->m_Song.m_Tracks[3];
  strip.VolumeSlider()->onScroll(kScrollThumbPosition, 70);
  EXPECT_EQ(track.GetControllerAt(2, 7, 0), 70) << "idle: the event at time 0 takes the value";
  EXPECT_EQ(m_doc->m_ChannelStates[strip.Key()].bFlags & 0x02, 0);

  m_doc->m_nPlayTime = kNoTime;
  ASSERT_EQ(Play(), 1);
  RunTo(100);
  strip.VolumeSlider()->onScroll(kScrollLineRight, 0);
  EXPECT_EQ(strip.Volume(), 71);
  EXPECT_EQ(track.GetControllerAt(2, 7, 0), 70) << "playing: the song is not touched";
  EXPECT_EQ(m_doc->m_ChannelStates[strip.Key()].bFlags & 0x02, 0x02) << "the console holds the volume";
}

// A strip's colour comes from the program's colour dialog (the one whose custom colours the
// whole run shares), started from the colour the strip shows; only in the score's voice
// colour mode of a sequence made from a score.
TEST_F(Console, TheStripColourIsChosenInTheProgramsColourDialog) {
  LoadSixteen();
  static const int kScore = 0;
  CTrackStrip& strip = StripOf(2);
  ASSERT_NE(strip.ColorLabel(), nullptr);
  const QColor shown = strip.ColorLabel()->TextColor();
  const uint32_t ref = uint32_t(shown.red()) | uint32_t(shown.green()) << 8 | uint32_t(shown.blue()) << 16;
  m_hooks.colorMode = 2;
  strip.ApplySetting(kStripColor, 0, 0, true);
  EXPECT_TRUE(m_hooks.colorStarts.empty()) << "a sequence of no score has no voice colours";
  m_doc->m_pLinkedScore = &kScore;
  m_hooks.colorMode = 1;
  strip.ApplySetting(kStripColor, 0, 0, true);
  EXPECT_TRUE(m_hooks.colorStarts.empty()) << "not in another colour mode";
  m_hooks.colorMode = 2;
  strip.ApplySetting(kStripColor, 0, 0, true);
  m_hooks.colorAnswer = 0x00336699;
  strip.ApplySetting(kStripColor, 0, 0, true);
  EXPECT_EQ(m_hooks.colorStarts, (std::vector<uint32_t>{ref, ref}));
  m_doc->m_pLinkedScore = nullptr;
}

// A score whose third voice asked about is locked: it records what it was asked.
class LockedThirdVoice : public IScoreMidi {
 public:
  bool ScoreVoiceLocked(CMidDoc&, const ScorePartSettings& voice) override {
    asked.push_back(voice.nVoice);
    return asked.size() == 3;
  }
  std::vector<int> asked;
};

// The lock of a strip is the score's: a strip of a score's sequence shows whether its voice
// keeps its channel; a sequence of no score asks nothing and shows no lock.
TEST_F(Console, AStripShowsTheLockItsScoreVoiceHolds) {
  LoadSixteen();
  LockedThirdVoice score;
  IScoreMidi* previous = SetScoreMidi(&score);
  OpenConsole();
  EXPECT_TRUE(score.asked.empty());
  for (int i = 0; i < Panel().StripCount(); ++i) {
    ASSERT_NE(Panel().Strip(i)->LockButton(), nullptr);
    EXPECT_FALSE(Panel().Strip(i)->LockButton()->isVisibleTo(&Panel()));
  }
  static const int kScore = 0;
  m_doc->m_pLinkedScore = &kScore;
  OpenConsole();
  EXPECT_EQ(int(score.asked.size()), Panel().StripCount());
  for (int i = 0; i < Panel().StripCount(); ++i) {
    EXPECT_EQ(Panel().Strip(i)->LockButton()->GetCheck(), i == 2) << i;
    EXPECT_TRUE(Panel().Strip(i)->LockButton()->isVisibleTo(&Panel())) << i;
  }
  m_console.reset();
  m_doc->m_pLinkedScore = nullptr;
  SetScoreMidi(previous);
}

// A score that records the settings the console hands to its voices.
class RecordingScoreVoices : public IScoreMidi {
 public:
  bool ApplyScorePartSettings(CMidDoc&, const ScorePartSettings& settings) override {
    applied.push_back(settings);
    return true;
  }
  std::vector<ScorePartSettings> applied;
};

// A channel chosen on the strip of a score's voice is the voice's channel in the score, as a
// port is, whichever of the score's instruments the voice plays: a channel kept in the
// sequence alone would be taken back by the next update of the score's sequence.
TEST_F(Console, AChannelChosenForAScoresVoiceReachesTheScore) {
  LoadSixteen();
  RecordingScoreVoices score;
  IScoreMidi* previous = SetScoreMidi(&score);
  static const int kScore = 0;
  m_doc->m_pLinkedScore = &kScore;
  // Track 3 plays a staff: its slots are the voices of the score's first instrument.
  CMidiTrack& track = *m_doc->m_Song.m_Tracks[3];
  track.m_nColorKeys = 3;
  std::fill(std::begin(track.m_aColorKey), std::end(track.m_aColorKey), uint16_t(0));
  OpenConsole();
  CTrackStrip& strip = StripOf(2);
  strip.ChannelCombo()->ChooseFromPopup(5);
  EXPECT_EQ(strip.Key() & 15, 5);
  ASSERT_EQ(score.applied.size(), 1u);
  EXPECT_EQ(score.applied[0].nChannel, 5);
  EXPECT_EQ(score.applied[0].nInstrument, 0);
  m_console.reset();
  m_doc->m_pLinkedScore = nullptr;
  SetScoreMidi(previous);
}

// A strip is called what the file calls its channel: the instrument-name event of the slot
// (after a channel prefix),
// else the track's name; only a slot named nowhere after its program (every named track had
// been shown as "Grand Piano").
TEST_F(Console, StripsShowTheNamesTheFileGivesBeforeTheProgramsName) {
  auto meta = [](uint8_t type, const std::string& text) {
    Bytes b = {0xFF, type, uint8_t(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return FileEvent{0, b};
  };
  std::vector<std::vector<FileEvent>> tracks = {{Tempo(0, k120)}};
  tracks.push_back({meta(0x03, "Melody"), {0, {0xC0, 0}}});
  tracks.push_back({meta(0x03, "Strings"), meta(0x20, std::string(1, '\x01')), meta(0x04, "Violins"), {0, {0xC1, 48}}});
  tracks.push_back({{0, {0xC2, 0}}});
  for (size_t t = 1; t < tracks.size(); ++t)
    for (const FileEvent& e : Notes({60, 62}, kQuarter, uint8_t(t - 1))) tracks[t].push_back(e);
  Load(SmfFile(tracks));
  OpenConsole();
  struct Case {
    int track;
    const char* name;
  };
  for (const Case& c : {Case{1, "Melody"}, Case{2, "Violins"}, Case{3, "Grand Piano"}}) {
    CTrackStrip* strip = m_console->Panel()->FindStrip(c.track, c.track - 1);
    ASSERT_NE(strip, nullptr) << c.track;
    ASSERT_NE(strip->NameEdit(), nullptr);
    EXPECT_EQ(strip->NameEdit()->text().toStdString(), c.name) << c.track;
  }
}

// The general volume of all ports: the program's own synthesizer gets its left and right
// volume and its master volume, a port to another device the master volume alone.
TEST_F(Console, GeneralVolumeSetsBothSidesOfTheSynthesizerAndTheMasterOfEveryPort) {
  LoadSixteen();
  m_doc->Env().Devices.SetDevices({"External"}, 0);
  m_doc->Env().Devices.m_dwOutputDevs = 3;
  m_console->SyncWithDocument();
  m_hooks.words.clear();
  m_console->OnVolumeScroll(kScrollThumbPosition, 70);
  std::vector<uint32_t> volumes;
  for (uint32_t w : m_hooks.words)
    if ((w >> 24) >= 0x83 && (w >> 24) <= 0x85) volumes.push_back(w);
  const std::vector<uint32_t> expected = {0x83000000u | 70, 0x84000000u | 70, 0x85000000u | 70,
                                          0x85000000u | 1u << 12 | 70};
  EXPECT_EQ(volumes, expected);
  EXPECT_EQ(m_doc->Env().Devices.Port(0).aLevels[0], 70);
  EXPECT_EQ(m_doc->Env().Devices.Port(1).aLevels[1], 70);
}

// Close closes the console. A MIDI file opened in its windows had been turned into a score
// instead (the MIDI to VEZ dialog and the score palettes came up); only a sequence without a
// window of its own, opened to be heard and converted, becomes a score as its console closes.
TEST_F(Console, CloseClosesTheConsoleAndConvertsOnlyASequenceWithoutWindows) {
  LoadSixteen();
  std::vector<bool> closed;
  m_console->onClosed = [&](bool convert) { closed.push_back(convert); };
  auto* close = m_console->Item<QPushButton>(CPlaybackConsoleDlg::IDC_CLOSE);
  ASSERT_NE(close, nullptr);
  {
    FakeView overview(*m_doc, kViewOverview);
    m_doc->m_bConsoleShown = true;
    m_console->show();
    close->click();
    EXPECT_FALSE(m_console->isVisible());
    EXPECT_FALSE(m_doc->m_bConsoleShown);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_FALSE(closed[0]) << "a sequence in its windows stays a sequence";
  }
  m_console->show();
  close->click();
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_TRUE(closed[1]) << "a sequence with no window of its own and no score";
}

TEST_F(Console, PanelRenumbersStripsWhenTheyComeAndGo) {
  // One track on channels 1 and 10 (slots 0 and 9): two strips, one band.
  Load(SmfFile({{Tempo(0, k120), On(0, 0, 60), On(0, 9, 36), Off(kQuarter, 0, 60), Off(0, 9, 36), On(0, 4, 64),
                 Off(kQuarter, 4, 64)}}));
  OpenConsole();
  ASSERT_EQ(Panel().StripCount(), 3);
  EXPECT_EQ(Panel().Strip(0)->Slot(), 0);
  EXPECT_EQ(Panel().Strip(1)->Slot(), 4);
  EXPECT_EQ(Panel().Strip(2)->Slot(), 9);
  const int pitch = Panel().Pitch();
  const int thirdTop = Panel().Strip(2)->Row().top();
  // Removing the middle strip moves the third up one pitch and renumbers its controls.
  EXPECT_TRUE(Panel().RemoveStrip(0, 4));
  ASSERT_EQ(Panel().StripCount(), 2);
  EXPECT_EQ(Panel().Strip(1)->FirstId(), 21215);
  EXPECT_EQ(Panel().Strip(1)->Row().top(), thirdTop - pitch);
  EXPECT_EQ(Panel().Strip(1)->VolumeSlider()->Id(), 21215 + kStripVolume);
  EXPECT_FALSE(Panel().RemoveStrip(0, 4)) << "gone already";
  // Adding it again puts it back in slot order; adding a shown one changes nothing.
  EXPECT_TRUE(Panel().AddStrip(0, 4));
  EXPECT_FALSE(Panel().AddStrip(0, 9));
  ASSERT_EQ(Panel().StripCount(), 3);
  EXPECT_EQ(Panel().Strip(1)->Slot(), 4);
  EXPECT_EQ(Panel().Strip(2)->FirstId(), 21230);
  EXPECT_EQ(Panel().IdLimit(), 21245);
  // A control's notice goes to its strip by id.
  Panel().OnControl(21230 + kStripVolume, kScrollThumbPosition, 33);
  EXPECT_EQ(Panel().Strip(2)->Volume(), 33);
  EXPECT_TRUE(Panel().RemoveTrackStrips(0));
  EXPECT_EQ(Panel().StripCount(), 0);
}

TEST(StripSetting, StepsOfTheSliders) {
  struct Case {
    uint8_t value;
    int code;
    int position;
    uint8_t expected;
  };
  const Case cases[] = {
      {0, kScrollLineLeft, 0, 0},       {5, kScrollLineLeft, 0, 4},        {126, kScrollLineRight, 0, 127},
      {127, kScrollLineRight, 0, 127},  {5, kScrollPageLeft, 0, 0},        {120, kScrollPageRight, 0, 127},
      {60, kScrollThumbTrack, 90, 90},  {60, kScrollThumbPosition, 3, 3},  {60, kScrollLeft, 0, 0},
      {60, kScrollRight, 0, 127},       {60, kScrollEnd, 10, 60},
  };
  for (const Case& c : cases) EXPECT_EQ(StepSettingValue(c.value, c.code, c.position), c.expected) << c.code;
}

TEST(StripSetting, PrivateWordsCarryTheKeyAndValue) {
  // A transposition of -3 on port 2, channel 5.
  EXPECT_EQ(TransposeWord(0x025, -3), 0x82025000u | 0xFD);
  EXPECT_EQ(ChannelFlagsWord(0x025, 0x80), 0x81025080u);
  EXPECT_EQ(KeyChangeWord(0x025, 0x031), 0x9C025031u);
  EXPECT_EQ(KeyMessage(0x025, 0xB0, 7, 99), 0x026307B5u);
}

TEST(ConsoleTempo, TimeBasesAndTempoWords) {
  // 120 quarters a minute is 500000 us a quarter: 1536 ticks a whole note at 768 a second.
  EXPECT_DOUBLE_EQ(CPlaybackConsoleDlg::TempoOfTimeBase(384, 192, 2), 120);
  // In 6/8 the beat is the eighth: twice the quarters.
  EXPECT_DOUBLE_EQ(CPlaybackConsoleDlg::TempoOfTimeBase(384, 192, 3), 240);
  EXPECT_DOUBLE_EQ(CPlaybackConsoleDlg::TempoOfTimeBase(384, 192, 1), 60);
  // A slider value of 120 in 6/8 is 60 quarters: 1,000,000 us a quarter.
  EXPECT_EQ(CPlaybackConsoleDlg::MicrosForTempo(120, 3), 1000000u);
  EXPECT_EQ(CPlaybackConsoleDlg::MicrosForTempo(120, 2), 500000u);
  EXPECT_EQ(CPlaybackConsoleDlg::MicrosForTempo(60, 1), 500000u);
}

}  // namespace
}  // namespace vuvoze::test
