// Channels of a sequence: the states sent to the timing library (programs, volumes, pans,
// solo and mute, the library's reports), and the channel settings of tracks (the channel a
// slot takes on first use, instrument names, held settings written before a save).

#include <gtest/gtest.h>

#include <algorithm>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

class Channels : public MidiTest {
 protected:
  // Track 0 with a program, a volume and a pan on slot 2 (MIDI channel 3).
  CMidiTrack& TrackWithSettings() {
    CMidiTrack& track = AddTrack();
    CMidiProgramChange program;
    program.m_nChannel = 2;
    program.m_nData1 = 40;
    Put(track, program, 0);
    Put(track, CMidiControlChange(2, 7, 90), 0);
    Put(track, CMidiControlChange(2, 10, 30), 0);
    Put(track, Note(true, 2, 60, 100), 0);
    Put(track, Note(false, 2, 60, 0), 96);
    Put(track, CMidiControlChange(2, 7, 50), 192);
    return track;
  }
  std::vector<uint32_t> Messages() const { return m_hooks.messages; }
};

TEST_F(Channels, TheStatesAtPositionZeroAreSentForEveryUsedChannel) {
  TrackWithSettings();
  m_hooks.messages.clear();
  EXPECT_EQ(m_doc->SendChannelStates(0, true, false), 1);
  // All notes off, program 40, volume 90, pan 30 on port 0, MIDI channel 3.
  EXPECT_EQ(Messages(), std::vector<uint32_t>({0x00007BB2, 0x000028C2, 0x005A07B2, 0x001E0AB2}));
  EXPECT_EQ(m_doc->m_ChannelStates[2].nProgram, 40);
  EXPECT_EQ(m_doc->m_ChannelStates[2].nVolume, 90);
  // Without force only what changed is sent: at 200 the volume is 50.
  m_hooks.messages.clear();
  m_doc->SendChannelStates(200, false, false);
  EXPECT_EQ(Messages(), std::vector<uint32_t>({0x003207B2}));
  // A held volume is not replaced by the song's.
  m_doc->m_ChannelStates[2].bFlags |= kStateHoldVolume;
  m_hooks.messages.clear();
  m_doc->SendChannelStates(0, false, false);
  EXPECT_EQ(Messages(), std::vector<uint32_t>());
}

TEST_F(Channels, SoloingAKeyMutesEveryOtherChannelOfTheSelectedPorts) {
  CMidiDevices& devices = m_doc->Env().Devices;
  devices.SetDevices({"Synth"}, 0);
  devices.m_dwOutputDevs = 3;  // ports 0 and 1
  m_hooks.messages.clear();
  m_doc->SoloChannel(0x013);
  std::vector<uint32_t> sent = Messages();
  ASSERT_EQ(sent.size(), 64u);
  int allNotesOff = 0, states = 0;
  for (uint32_t m : sent) {
    if ((m & 0xFFF0) == 0x7BB0) ++allNotesOff;
    if (m >> 24 == 0x81) ++states;
  }
  EXPECT_EQ(allNotesOff, 32);
  EXPECT_EQ(states, 32);
  EXPECT_NE(std::find(sent.begin(), sent.end(), 0x81013000u), sent.end());  // port 1 channel 3 sounds
  EXPECT_NE(std::find(sent.begin(), sent.end(), 0x81012080u), sent.end());  // its neighbour is muted
  for (int key = 0; key < 32; ++key) EXPECT_EQ((m_doc->m_ChannelStates[key].bFlags & kStateMuted) != 0, key != 0x13);
  EXPECT_EQ(m_doc->GetSoloChannel(), 0x013);
  // Ports the mask does not select are left alone.
  EXPECT_EQ(m_doc->m_ChannelStates[0x023].bFlags, 0);
  m_doc->UnsoloAll();
  EXPECT_EQ(m_doc->GetSoloChannel(), 0xFFF);
  devices.m_dwOutputDevs = 1;
  devices.SetDevices({}, 0);
}

TEST_F(Channels, ResetKeepsEachProgramAndClearsVolumePanHoldsAndMutes) {
  ChannelState& state = m_doc->m_ChannelStates[5];
  state.nProgram = 12;
  state.nVolume = 20;
  state.nPan = 1;
  state.bFlags = kStateMuted | kStateHoldPan;
  m_doc->ResetChannelStates(false);
  EXPECT_EQ(state.nProgram, 12);
  EXPECT_EQ(state.nVolume, 100);
  EXPECT_EQ(state.nPan, 64);
  EXPECT_EQ(state.bFlags, 0);
  EXPECT_EQ(m_doc->m_wSoloKey, 0xFFF);
  // The library's state table is reset before and after the states are sent.
  EXPECT_EQ(m_hooks.messages.front(), 0x86000000u);
  EXPECT_EQ(m_hooks.messages.back(), 0x86000000u);
}

TEST_F(Channels, TheLibrarysReportsOfTempoAndChannelsAreKept) {
  struct Case {
    bool absolute;
    uint32_t kind, value;
    uint32_t perWhole, perSecond;
    int numerator, denominator;
  } cases[] = {
      {true, 0x100, 500000, 384, 192, 4, 2},   // absolute time: ticks a whole note follow the tempo
      {false, 0x100, 600000, 384, 160, 4, 2},  // musical time: ticks a second follow it
      {false, 0x200, 0x060300, 384, 192, 6, 3},
      {false, 0x300, 999, 384, 192, 4, 2},  // another kind is not a report of these
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    m_doc->m_bAbsoluteTime = c.absolute;
    m_doc->m_nTicksPerWhole[1] = 384;
    m_doc->m_nTicksPerSecond[1] = 192;
    m_doc->m_nNumerator[1] = 4;
    m_doc->m_nDenominator[1] = 2;
    m_doc->OnTempoReport(c.kind, c.value);
    EXPECT_EQ(m_doc->m_nTicksPerWhole[1], c.perWhole);
    EXPECT_EQ(m_doc->m_nTicksPerSecond[1], c.perSecond);
    EXPECT_EQ(m_doc->m_nNumerator[1], c.numerator);
    EXPECT_EQ(m_doc->m_nDenominator[1], c.denominator);
  }
  m_doc->SetKeyForNext(0x1025);  // the key of the next report: port 2, channel 6
  m_doc->OnChannelReport(CMidDoc::kReportVolume, 77, 480);
  EXPECT_EQ(m_doc->m_ChannelStates[0x025].nVolume, 77);
  EXPECT_EQ(m_doc->m_nPlayTime, 480);
  m_doc->OnChannelReport(CMidDoc::kReportProgram, 0x03109, 500);  // no key announced: bits 8-19
  EXPECT_EQ(m_doc->m_ChannelStates[0x031].nProgram, 9);
}

TEST_F(Channels, ASlotFirstUsedMovesOffAChannelAnotherTrackPlaysOn) {
  CMidiTrack& first = AddTrack();
  CMidiTrack& second = AddTrack();
  CMidiTrack& third = AddTrack();
  for (CMidiTrack* t : {&first, &second, &third}) t->m_aSlotKey[0] = 0x10;  // port 1, channel 1
  m_doc->m_nSongLength = 1000;
  Put(first, Note(true, 0, 60, 100), 0);
  // An edit, not a file: the slot takes the next free channel.
  CMidiNote note = Note(true, 0, 62, 100);
  note.m_nTime = 0;
  note.InsertIntoTrack(second, true, false, 0, 96, false, false);
  EXPECT_EQ(second.m_aSlotKey[0], 0x11);
  note.InsertIntoTrack(third, true, false, 0, 96, false, false);
  EXPECT_EQ(third.m_aSlotKey[0], 0x12);
}

TEST_F(Channels, ASlotFirstUsedTakesTheSettingsOfTheSlotBeforeIt) {
  CMidiTrack& track = AddTrack();
  track.m_aSlotKey[1] = 5;
  m_doc->m_nSongLength = 1000;
  m_doc->m_ChannelStates[0].nProgram = 19;
  m_doc->m_ChannelStates[0].nVolume = 70;
  Put(track, Note(true, 0, 60, 100), 0);  // slot 0 in use, with its settings
  m_hooks.messages.clear();
  track.AddChannelUse(1, false);
  const ChannelState& state = m_doc->m_ChannelStates[5];
  EXPECT_EQ(state.nProgram, 19);
  EXPECT_EQ(state.nVolume, 70);
  EXPECT_EQ(state.bFlags, kStateHoldProgram | kStateHoldVolume | kStateHoldPan);
  EXPECT_EQ(Messages(), std::vector<uint32_t>({0x000013C5, 0x004607B5, 0x81005007}));
  // A channel that has its program already sends nothing.
  m_doc->m_ChannelStates[7].nProgram = 3;
  track.m_aSlotKey[2] = 7;
  m_hooks.messages.clear();
  track.AddChannelUse(2, false);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Channels, TwoTracksOnOneChannelKeepItThroughLoadAndSave) {
  Bytes file =
      Cat({HeaderChunk(1, 2, 96), TrackChunk(Cat({{0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C, 0x00}, EndOfTrack()})),
           TrackChunk(Cat({{0x00, 0x90, 0x40, 0x40, 0x10, 0x80, 0x40, 0x00}, EndOfTrack()}))});
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Song().GetTrack(0)->m_aSlotKey[0], 0);
  EXPECT_EQ(Song().GetTrack(1)->m_aSlotKey[0], 0);
  EXPECT_EQ(Hex(Save(kWriteFormat1)), Hex(file));
}

TEST_F(Channels, AnInstrumentNameIsAPrefixANameAndAProgramChangeAtTimeZero) {
  CMidiTrack& track = AddTrack();
  m_doc->m_nSongLength = 1000;
  Put(track, Note(true, 2, 60, 100), 0);
  Put(track, Note(false, 2, 60, 0), 96);
  std::string strings = "Strings";
  ASSERT_EQ(track.SetChannelInstrumentName(2, &strings, 48, true), 1);
  std::string expected =
      "0 meta 20 [02]\n0 meta 04 [537472696e6773]\n0 pc c2 48\n0 on c2 k60 v100 @96\n96 off c2 k60 v0 @0\n";
  EXPECT_EQ(Dump(track), expected);
  std::string name;
  EXPECT_EQ(track.GetChannelInstrumentName(2, &name), 48);
  EXPECT_EQ(name, "Strings");
  // Again: the name's text is replaced, no second prefix.
  std::string brass = "Brass";
  ASSERT_EQ(track.SetChannelInstrumentName(2, &brass, 48, false), 1);
  EXPECT_EQ(Dump(track),
            "0 meta 20 [02]\n0 meta 04 [4272617373]\n0 pc c2 48\n0 on c2 k60 v100 @96\n96 off c2 k60 v0 @0\n");
  // One undo takes the whole naming back.
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(Dump(track), expected);
}

TEST_F(Channels, AnInstrumentNameOfAnotherSlotIsTheDevicesNameForTheProgram) {
  CMidiTrack& track = AddTrack();
  m_doc->m_nSongLength = 1000;
  uint8_t slot5 = 5;
  Put(track, CMidiMetaEvent(0x20, 1, &slot5), 0);
  Put(track, CMidiMetaEvent(0x04, 4, reinterpret_cast<const uint8_t*>("Horn")), 0);
  CMidiProgramChange program;
  program.m_nChannel = 1;
  program.m_nData1 = 0;
  Put(track, program, 0);
  Put(track, Note(true, 1, 60, 100), 0);
  std::string name;
  EXPECT_EQ(track.GetChannelInstrumentName(1, &name), 0);
  EXPECT_EQ(name, "Grand Piano");
  // A slot without a program change: program 0 and no name.
  Put(track, Note(true, 4, 60, 100), 10);
  EXPECT_EQ(track.GetChannelInstrumentName(4, &name), 0);
  EXPECT_EQ(name, "");
}

TEST_F(Channels, HeldSettingsAreWrittenIntoTheFileButNotKeptInTheSong) {
  CMidiTrack& one = AddTrack();
  CMidiTrack& two = AddTrack();
  m_doc->m_nSongLength = 96;
  for (CMidiTrack* t : {&one, &two}) {
    Put(*t, Note(true, 0, 60, 100), 0);
    Put(*t, Note(false, 0, 60, 0), 96);
  }
  Put(two, CMidiControlChange(0, 7, 90), 0);  // already at 90
  m_doc->m_ChannelStates[0].nVolume = 90;
  m_doc->m_ChannelStates[0].bFlags = kStateHoldVolume;
  std::string before = Dump(one);
  Bytes written = Save(kWriteFormat1);
  EXPECT_EQ(Dump(one), before);
  ASSERT_EQ(Load(written), 1);
  int volumes = 0;
  for (int t = 0; t < 2; ++t)
    for (uint16_t pos = Song().GetTrack(t)->m_Events.GetHeadPosition(); pos;
         pos = Song().GetTrack(t)->m_Events.NextPosition(pos))
      volumes += Song().GetTrack(t)->EventAt(pos)->IsController(7);
  EXPECT_EQ(volumes, 2);  // one inserted into track one, the one track two had
}

}  // namespace
}  // namespace vuvoze::test
