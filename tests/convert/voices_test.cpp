// Voices of staves on MIDI channels: the free-channel walk never hands out the drum channel,
// solo and mute decide which voices sound, and the channels reach the written notes.

#include <map>
#include <memory>
#include <set>

#include "convert/convert_test.h"
#include "convert/staff_order.h"
#include "convert/voice_settings.h"
#include "midi/midi_environment.h"
#include "midi/sequencer_hooks.h"
#include "platform/timing/timing_types.h"

namespace vuvoze::test {
namespace {

TEST(ChannelWalk, StepsOverTheDrumChannelAndBouncesAtTheEnds) {
  struct Case {
    int channel, step, ports;
    int wantChannel, wantStep;
  };
  const Case cases[] = {
      {8, 1, 1, 10, 1},                                          // up past the drum channel
      {10, -1, 1, 8, -1},                                        // down past it
      {15, -1, 1, 14, -1}, {0, 1, 1, 1, 1}, {15, 1, 1, 14, -1},  // the top bounces without repeating 15
  };
  for (const Case& c : cases) {
    ChannelSearch s{0, c.channel, c.step};
    NextFreeChannel(s, c.ports);
    EXPECT_EQ(s.channel, c.wantChannel) << "from " << c.channel << " step " << c.step;
    EXPECT_EQ(s.step, c.wantStep) << "from " << c.channel << " step " << c.step;
  }
}

// The template dialogs edit a bare staff-records block: a voice's program set back to its
// instrument's, or copied from another staff, reaches every voice that plays on the same
// port and channel; an unassigned voice keeps its change to itself.
TEST(TemplateVoices, ProgramsResetAndCopiedReachTheVoicesOfTheSamePair) {
  PartStaves staves{};
  auto at = [&](int staff, int voice) { return staves.m_aVoice[staff][voice].m_aBytes; };
  for (int s = 0; s < 4; ++s)
    for (int v = 0; v < kVoicesPerStaff; ++v) {
      at(s, v)[kVoicePort] = at(s, v)[kVoiceChannel] = kUnassigned;
      at(s, v)[kVoiceProgramFromInstrument] = 1;
    }
  // Staff 0 voice 0 and staff 1 voice 0 share port 0 channel 3; staff 2 voice 0 plays alone
  // on channel 4; staff 3 is unassigned.
  for (auto [s, channel] : {std::pair{0, 3}, {1, 3}, {2, 4}}) {
    at(s, 0)[kVoicePort] = 0;
    at(s, 0)[kVoiceChannel] = uint8_t(channel);
  }
  ASSERT_EQ(SetTemplateVoiceProgram(0, 0, 40, &staves), 1);
  EXPECT_EQ(at(1, 0)[kVoiceProgram], 40);
  EXPECT_EQ(at(1, 0)[kVoiceProgramFromInstrument], 0);

  // Copying staff 0's programs to staff 2 (assigned) and to staff 3 (not).
  ASSERT_EQ(CopyStaffVoiceSettings(0, 2, &staves), 1);
  ASSERT_EQ(CopyStaffVoiceSettings(0, 3, &staves), 1);
  for (int s : {2, 3}) {
    EXPECT_EQ(at(s, 0)[kVoiceProgram], 40) << s;
    EXPECT_EQ(at(s, 0)[kVoiceProgramFromInstrument], 0) << s;
    EXPECT_EQ(at(s, 1)[kVoiceProgramFromInstrument], 1) << s;
  }
  EXPECT_EQ(at(2, 0)[kVoiceChannel], 4) << "the copy keeps the target's own pair";

  // Back to the instrument: the pair's other voice follows, staff 2 (its own pair) does not.
  at(0, 0)[kVoiceTransposeFromInstrument] = 0;
  ASSERT_EQ(ResetTemplateVoiceProgram(0, 0, &staves), 1);
  for (int s : {0, 1}) {
    EXPECT_EQ(at(s, 0)[kVoiceProgramFromInstrument], 1) << s;
    EXPECT_EQ(at(s, 0)[kVoiceTransposeFromInstrument], 1) << s;
  }
  EXPECT_EQ(at(2, 0)[kVoiceProgramFromInstrument], 0);

  // Out of range: nothing happens.
  EXPECT_EQ(ResetTemplateVoiceProgram(0, 4, &staves), 0);
  EXPECT_EQ(ResetTemplateVoiceProgram(kMaxStaffListEntries, 0, &staves), 0);
  EXPECT_EQ(CopyStaffVoiceSettings(0, -1, &staves), 0);
  EXPECT_EQ(CopyStaffVoiceSettings(0, 1, nullptr), 0);
}

// The template dialogs name a bare staff-records block's staves against a separate instrument
// table: a staff names its instrument until it is given names of its own (the ones not given
// are kept from the instrument), and an instrument chosen again clears them.
TEST(TemplateVoices, StaffNamesFollowTheInstrumentUntilTheStaffHasItsOwn) {
  auto table = std::make_unique<InstrumentTable>();
  *table = {};
  ASSERT_EQ(table->Add(), 0);
  ASSERT_EQ(table->Add(), 1);
  ASSERT_TRUE(table->SetName(0, "Violin") && table->SetAbbreviation(0, "Vln."));
  ASSERT_TRUE(table->SetName(1, "Cello") && table->SetAbbreviation(1, "Vc."));
  PartStaves staves{};
  staves.m_aStaff[0].m_nInstrument = 1;
  const char *name = nullptr, *shortName = nullptr;
  auto names = [&] {
    EXPECT_EQ(GetTemplateStaffNames(0, &name, &shortName, table.get(), &staves), 1);
    return std::string(name) + "/" + shortName;
  };
  EXPECT_EQ(names(), "Cello/Vc.");
  ASSERT_EQ(SetTemplateStaffNames(0, "Solo cello", nullptr, table.get(), &staves), 1);
  EXPECT_EQ(staves.m_aStaff[0].m_nInstrument, kOwnStaffNames);
  EXPECT_EQ(names(), "Solo cello/Vc.");
  ASSERT_EQ(SetTemplateStaffInstrument(0, 0, table.get(), &staves), 1);
  EXPECT_EQ(names(), "Violin/Vln.");

  EXPECT_EQ(SetTemplateStaffInstrument(0, 2, table.get(), &staves), 0) << "no such instrument";
  EXPECT_EQ(SetTemplateStaffNames(0, "x", "y", nullptr, &staves), 0) << "no table";
  EXPECT_EQ(GetTemplateStaffNames(kMaxStaffListEntries, &name, nullptr, table.get(), &staves), 0);
  EXPECT_EQ(names(), "Violin/Vln.");
}

class Voices : public ConvertTest {};

// Eleven staves of one note each, as an old file gets its channels: ten get channels 0-8 and
// 10, none the drum channel 9; the voices without notes get none.
TEST_F(Voices, ElevenStavesGetDistinctChannelsNoneTheDrumChannel) {
  std::string text;
  for (int s = 0; s < 11; ++s) text += "staff treble time=1/4\nv1: c'4\n";
  ASSERT_TRUE(Make(text));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  std::vector<int> channels;
  for (int staff = 0; staff < 11; ++staff) {
    int device = -1, channel = -1;
    ASSERT_EQ(midi.GetVoiceChannel(h, kEditRow, staff, 0, &device, &channel), 1);
    EXPECT_EQ(device, 0);
    channels.push_back(channel);
    ASSERT_EQ(midi.GetVoiceChannel(h, kEditRow, staff, 1, &device, &channel), 1);
    EXPECT_EQ(channel, 255) << "voice 2 of staff " << staff << " holds no notes";
    // The one-at-a-time forms give the same values.
    EXPECT_EQ(GetVoiceOutputDevice(h, kEditRow, staff, 0), 0);
    EXPECT_EQ(GetVoiceChannelNumber(h, kEditRow, staff, 0), channels.back());
    EXPECT_EQ(GetVoiceChannelNumber(h, kEditRow, staff, 1), 255);
  }
  EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
  // A staff the part does not have has no voice record: 0 for both.
  EXPECT_EQ(GetVoiceOutputDevice(h, kEditRow, kMaxStaffListEntries, 0), 0);
  EXPECT_EQ(GetVoiceChannelNumber(h, kEditRow, kMaxStaffListEntries, 0), 0);
  // The written file plays each staff's note on its voice's channel, whatever slot of its
  // track the note uses.
  std::map<int, int> channelOfTrack;
  for (const SmfNote& n : Notes()) channelOfTrack[n.track] = n.channel;
  std::vector<int> written;
  for (const auto& [track, channel] : channelOfTrack) written.push_back(channel);
  EXPECT_EQ(written, channels);
}

// Eleven staves of one note each whose voices have no channels of their own: the sequence
// chooses them, one each, and never the drum channel, which would play the notes as drums.
TEST_F(Voices, ElevenStavesWithoutChannelsPlayOnDistinctChannelsNoneTheDrumChannel) {
  std::string text;
  for (int s = 0; s < 11; ++s) text += "staff treble time=1/4\nv1: c'4\n";
  ASSERT_TRUE(Make(text));
  ScoreHeader* h = score->header();
  ASSERT_EQ(midi.ClearVoiceChannels(h), 1);
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  std::map<int, int> channelOfTrack;
  for (const SmfNote& n : Notes()) channelOfTrack[n.track] = n.channel;
  std::vector<int> written;
  for (const auto& [track, channel] : channelOfTrack) written.push_back(channel);
  EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
}

TEST_F(Voices, SoloAndMuteDecideWhichVoicesSound) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\nstaff treble time=1/4\nv1: e'4\nstaff bass time=1/4\nv1: c4\n"));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  auto muted = [&](int staff) { return IsVoiceMuted(h, kEditRow, staff, 0) != 0; };

  // Soloing a whole staff mutes the others and leaves its own voices as they were.
  ASSERT_EQ(midi.SetVoiceSolo(h, kEditRow, 1, 255, true), 1);
  EXPECT_TRUE(muted(0));
  EXPECT_FALSE(muted(1));
  EXPECT_TRUE(muted(2));

  // Soloing one voice: only voices on its channel sound.
  ASSERT_EQ(midi.ResetVoicePlayback(h), 1);
  ASSERT_EQ(midi.SetVoiceSolo(h, kEditRow, 2, 0, true), 1);
  EXPECT_TRUE(muted(0));
  EXPECT_TRUE(muted(1));
  EXPECT_FALSE(muted(2));
  EXPECT_TRUE(IsVoiceSolo(h, kEditRow, 2, 0));
  // Muting the voice that holds the solo ends the solo.
  ASSERT_EQ(midi.SetVoiceMute(h, kEditRow, 2, 0, true), 1);
  EXPECT_FALSE(IsVoiceSolo(h, kEditRow, 2, 0));
  EXPECT_FALSE(muted(0));
  EXPECT_TRUE(muted(2));

  // A voice that holds no notes has no channel and cannot be soloed.
  EXPECT_EQ(midi.SetVoiceSolo(h, kEditRow, 0, 1, true), 0);
}

// The console asks the score whether a voice keeps its channel: the voice's own lock, in the
// part the console names.
TEST_F(Voices, TheLockOfAVoiceIsReadForTheConsole) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\nstaff bass time=1/4\nv1: c4\n"));
  ScoreHeader* h = score->header();
  CMidDoc* doc = SequenceOf(*score);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  ASSERT_EQ(midi.SetVoiceLock(h, kEditRow, 1, 0, true), 1);
  auto locked = [&](int part, int staff, int voice) {
    ScorePartSettings v;
    v.nPart = part;
    v.nStaff = staff;
    v.nVoice = voice;
    return midi.ScoreVoiceLocked(*doc, v);
  };
  EXPECT_TRUE(locked(0, 1, 0));
  EXPECT_FALSE(locked(0, 0, 0));
  EXPECT_FALSE(locked(0, 1, 1));
  EXPECT_FALSE(locked(1, 1, 0)) << "no second part";
  EXPECT_EQ(h->m_aRow[kEditRow].m_nStaff, 0) << "the edit row stays where it was";
}

// The default pans spread a two- or three-staff part across the stereo field, every voice of
// a staff alike; a part of another staff count keeps the pans it has.
TEST_F(Voices, DefaultPansSpreadTwoAndThreeStaffPartsOnly) {
  struct Case {
    int staves;
    std::vector<int> pans;  // per staff, after the reset's 0
  };
  const Case cases[] = {{1, {0}}, {2, {64, -64}}, {3, {0, 64, -64}}, {4, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.staves);
    std::string text;
    for (int s = 0; s < c.staves; ++s) text += "staff treble time=1/4\nv1: c'4\n";
    ASSERT_TRUE(Make(text));
    ScoreHeader* h = score->header();
    ASSERT_EQ(midi.ResetVoicePlayback(h), 1);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_EQ(SetDefaultPartPans(h), 1);
    // The edit row stands where it stood.
    EXPECT_EQ(h->m_aRow[kEditRow].m_nStaff, 0);
    for (int staff = 0; staff < c.staves; ++staff)
      for (int voice = 0; voice < kVoicesPerStaff; ++voice) {
        VoiceInfo info;
        ASSERT_EQ(GetVoiceInfo(h, kEditRow, staff, voice, &info), 1);
        EXPECT_EQ(info.pan, c.pans[size_t(staff)]) << "staff " << staff << " voice " << voice;
      }
  }
  EXPECT_EQ(SetDefaultPartPans(nullptr), 0);
}

// The key each track plays, in track order ("60 64 67": track 1 plays 60, ...).
std::string KeysByTrack(const std::vector<SmfNote>& notes) {
  std::map<int, int> byTrack;
  for (const SmfNote& n : notes) byTrack[n.track] = n.key;
  std::string s;
  for (const auto& [track, key] : byTrack) s += (s.empty() ? "" : " ") + std::to_string(key);
  return s;
}

TEST_F(Voices, ReorderedStavesPlayInTheirNewOrder) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\nstaff treble time=1/4\nv1: e'4\nstaff treble time=1/4\nv1: g'4\n"));
  ScoreHeader* h = score->header();
  EXPECT_EQ(KeysByTrack(Notes()), "60 64 67");
  const int keep[] = {0, 1, 2, kOrderEnd};
  const int twice[] = {0, 0, 1, kOrderEnd};
  const int order[] = {2, 0, 1, kOrderEnd};
  EXPECT_EQ(ReorderPartStaves(h, kEditRow, 0, keep), 1);
  EXPECT_EQ(ReorderPartStaves(h, kEditRow, 0, twice), 0);
  ASSERT_EQ(ReorderPartStaves(h, kEditRow, 0, order), 1);
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  EXPECT_EQ(KeysByTrack(Notes()), "67 60 64");
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

struct MessageRecorder : ISequencerHooks {
  void MidiMessage(CMidDoc&, uint32_t message, uint32_t) override { messages.push_back(message); }
  std::vector<uint32_t> messages;
};

class DeviceValues : public ConvertTest {
 protected:
  DeviceValues() : m_previousHooks(SetSequencerHooks(&hooks)) {}
  ~DeviceValues() override {
    SetSequencerHooks(m_previousHooks);
    CMidiDevices& devices = CMidiEnvironment::Program().Devices;
    devices.m_dwOutputDevs = m_savedOutputs;
    devices.SetDevices({}, 0);
    devices.Port(0).aLevels[0] = m_savedLevels[0];
    devices.Port(0).aLevels[1] = m_savedLevels[1];
  }
  MessageRecorder hooks;

 private:
  ISequencerHooks* m_previousHooks;
  uint32_t m_savedOutputs = CMidiEnvironment::Program().Devices.m_dwOutputDevs;
  uint8_t m_savedLevels[2] = {CMidiEnvironment::Program().Devices.Port(0).aLevels[0],
                              CMidiEnvironment::Program().Devices.Port(0).aLevels[1]};
};

// A rebuild gives the playback engine the score's general volume of each port, the n-th
// selected output device taking port n's, and its general transposition for every channel.
TEST_F(DeviceValues, ARebuildSendsPortVolumesToTheSelectedDevicesInOrder) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\n"));
  ScoreHeader* h = score->header();
  CMidiDevices& devices = Sequence()->Env().Devices;
  devices.SetDevices({"one", "two", "three"}, 0);
  devices.m_dwOutputDevs = (1u << 0) | (1u << 2);
  ASSERT_EQ(midi.SetScoreMasterLevel(h, 0, 100), 1);
  ASSERT_EQ(midi.SetScoreMasterLevel(h, 1, 60), 1);
  ASSERT_EQ(midi.SetScoreGeneralValue(h, -3), 1);
  hooks.messages.clear();
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);

  EXPECT_EQ(devices.Port(0).aLevels[0], 100);
  EXPECT_EQ(devices.Port(0).aLevels[1], 100);
  EXPECT_EQ(devices.Port(1).aLevels[0], kDefaultMasterLevel);  // not selected
  EXPECT_EQ(devices.Port(2).aLevels[0], 60);
  EXPECT_EQ(devices.Port(2).aLevels[1], 60);
  EXPECT_EQ(Sequence()->m_nGeneralValue, uint8_t(-3));
  std::vector<uint32_t> sent;
  for (uint32_t m : hooks.messages) {
    const uint8_t code = uint8_t(m >> 24);
    if (code >= kCodeLeftVolume && code <= kCodeVolume) sent.push_back(m);
    if (code == kCodeTranspose && (m >> 12 & 0xFFF) == kAllKeys) sent.push_back(m);
  }
  EXPECT_EQ(sent, (std::vector<uint32_t>{0x83000064, 0x84000064, 0x85000064, 0x8300203C, 0x8400203C, 0x8500203C,
                                         0x82FFF0FD}));
}

}  // namespace
}  // namespace vuvoze::test
