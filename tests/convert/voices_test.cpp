// Voices of staves on MIDI channels: the free-channel walk never hands out the drum channel,
// solo and mute decide which voices sound, and the channels reach the written notes.

#include <map>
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
  }
  EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
  // The written file plays each staff's note on its voice's channel, whatever slot of its
  // track the note uses.
  std::map<int, int> channelOfTrack;
  for (const SmfNote& n : Notes()) channelOfTrack[n.track] = n.channel;
  std::vector<int> written;
  for (const auto& [track, channel] : channelOfTrack) written.push_back(channel);
  EXPECT_EQ(written, channels);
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
