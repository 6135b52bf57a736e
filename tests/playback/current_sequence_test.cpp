// What the program asks of the sequence in use: pausing it under a modal window and going on
// afterwards, thru onto the channel and outputs of the staff under the mouse, a drum preview
// on the first output, and the choice of devices.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "midi/midi_environment.h"
#include "platform/core/profile.h"
#include "playback/current_sequence.h"
#include "playback/device_choice.h"
#include "playback/playback_fixture.h"

namespace vuvoze::test {
namespace {

// An output that keeps the status bytes it is sent.
class KeptOutput : public IMidiOutput {
 public:
  bool Send(uint8_t, uint8_t status, uint8_t, uint8_t) override {
    statuses.push_back(status);
    return true;
  }
  std::string Name() const override { return "kept"; }
  std::vector<uint8_t> statuses;
};

// The device choices a test stores go to a profile file of its own, so that they reach neither
// the user's settings nor the recorder of a later test (which reads its inputs from them).
class ScopedProfileFile {
 public:
  ScopedProfileFile()
      : m_path(std::filesystem::temp_directory_path() / ("vuvoze-playback-" + std::to_string(getpid()) + ".ini")) {
    profile::SetFilePath(m_path.string());
  }
  ~ScopedProfileFile() {
    profile::SetFilePath("");
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  ScopedProfileFile(const ScopedProfileFile&) = delete;
  ScopedProfileFile& operator=(const ScopedProfileFile&) = delete;

 private:
  std::filesystem::path m_path;
};

class CurrentSequence : public PlaybackTest {
 protected:
  void SetUp() override { Load(SmfFile({{Tempo(0, 500000)}, Notes({60, 62, 64, 65, 67, 69, 71, 72}, 96)})); }
};

TEST_F(CurrentSequence, AModalWindowPausesPlaybackAndItsEndResumesWithoutAHungNote) {
  EXPECT_FALSE(PauseCurrentMidi(m_system)) << "nothing plays yet";
  EXPECT_FALSE(IsCurrentMidiActive(m_system));
  ASSERT_EQ(Play(), 1);
  RunTo(600);  // the second note sounds
  EXPECT_TRUE(PauseCurrentMidi(m_system));
  EXPECT_TRUE(Player().IsPaused());
  EXPECT_TRUE(IsCurrentMidiActive(m_system)) << "paused still counts as in use";
  EXPECT_TRUE(SoundingAt(m_clock.NowMicros()).empty()) << "the pause ended the sounding note";
  EXPECT_FALSE(PauseCurrentMidi(m_system)) << "a second pause finds nothing running";
  RunTo(5000);
  EXPECT_TRUE(ResumeCurrentMidi(m_system));
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_FALSE(ResumeCurrentMidi(m_system));
  RunTo(20000);
  EXPECT_EQ(NoteOnTimes().size(), 8u) << "every note played once the window went";
}

TEST_F(CurrentSequence, ThruMovesChannelMessagesToTheHoveredStaffsChannel) {
  CScoreThru thru(1);
  IMidiThruForwarder* before = SetMidiThruForwarder(&thru);
  m_system.Inputs().SetMidiThru(true);
  struct Case {
    int hoverChannel;  // -1: the mouse is over no staff
    uint32_t input;
    uint8_t sentStatus;
  };
  const Case cases[] = {
      {4, ShortMessage(0x90, 60, 100), 0x94},   // a note on channel 1 leaves on channel 5
      {4, ShortMessage(0xB2, 7, 90), 0xB4},     // so does a controller
      {4, ShortMessage(0xF3, 2, 0), 0xF3},      // a system message keeps its status
      {-1, ShortMessage(0x93, 60, 100), 0x93},  // no staff: as it came
      {15, ShortMessage(0x80, 60, 0), 0x8F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.hoverChannel << " input " << std::hex << c.input);
    thru.SetHover(*m_doc, 0, c.hoverChannel);
    EXPECT_EQ(m_doc->m_nThruChannel, c.hoverChannel);
    const size_t sent = m_log.Messages().size();
    m_timing.InjectInput(c.input);
    ASSERT_EQ(m_log.Messages().size(), sent + 1);
    EXPECT_EQ(m_log.Messages().back().status, c.sentStatus);
  }
  // The sequence goes away: thru forgets its channel.
  thru.Follow(nullptr);
  m_timing.InjectInput(ShortMessage(0x90, 61, 100));
  EXPECT_EQ(m_log.Messages().back().status, 0x90);
  m_system.Inputs().SetMidiThru(false);
  SetMidiThruForwarder(before);
}

TEST_F(CurrentSequence, ThruAndPreviewsGoToTheOutputsOfTheSequenceInUse) {
  KeptOutput synth, port2;
  m_timing.SetOutputDevice(0, &synth);
  m_timing.SetOutputDevice(2, &port2);
  m_timing.EnableSound(0b101);
  CScoreThru thru(1);
  IMidiThruForwarder* before = SetMidiThruForwarder(&thru);
  m_system.Inputs().SetMidiThru(true);

  EXPECT_FALSE(thru.StartMidiNote(m_timing, 9, 36, 85)) << "no sequence in use: no preview";
  m_timing.InjectInput(ShortMessage(0x90, 60, 100));
  EXPECT_EQ(synth.statuses.size(), 1u) << "without a sequence, thru goes to the default outputs";

  Player().m_dwOutputDevs = 0b100;  // the sequence plays to device 2 alone
  thru.SetHover(*m_doc, 2, 3);
  m_timing.InjectInput(ShortMessage(0x90, 60, 100));
  EXPECT_EQ(port2.statuses, (std::vector<uint8_t>{0x93}));
  EXPECT_EQ(synth.statuses.size(), 1u);

  Player().m_dwOutputDevs = 0b1100;
  thru.Follow(m_doc.get());
  ASSERT_TRUE(thru.StartMidiNote(m_timing, 9, 36, 85));
  thru.StopMidiNote(m_timing, 9, 36);
  // The drum sounds once, on the lowest output of the sequence, and ends there, though the
  // library's own outputs are the synthesizer's.
  EXPECT_EQ(port2.statuses, (std::vector<uint8_t>{0x93, 0x99, 0x89}));
  EXPECT_EQ(synth.statuses.size(), 1u);

  m_system.Inputs().SetMidiThru(false);
  SetMidiThruForwarder(before);
  m_timing.SetOutputDevice(0, nullptr);
  m_timing.SetOutputDevice(2, nullptr);
}

TEST_F(CurrentSequence, ChosenDevicesReachThePlayerTheProfileAndTheLibrary) {
  ScopedProfileFile profileFile;
  m_doc->m_nThruChannel = 5;
  m_doc->m_nThruValue = 1;
  struct Case {
    uint32_t inputs, outputs;
    uint32_t keptOutputs;
  };
  const Case cases[] = {
      {0, 0b110, 0b110},
      {0, 0b111, 1},  // the synthesizer plays alone
      {0, 0, 1},      // nothing chosen reads as the synthesizer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outputs " << c.outputs);
    ApplyMidiDevices(*m_pSeq, c.inputs, c.outputs);
    EXPECT_EQ(Player().m_dwOutputDevs, c.keptOutputs);
    EXPECT_EQ(m_doc->Env().Devices.m_dwOutputDevs, c.keptOutputs);
    EXPECT_EQ(uint32_t(profile::GetInt("Midi Devs", "OutDevs", 0)), c.keptOutputs);
    EXPECT_EQ(m_timing.OutputMask(), c.keptOutputs);
    EXPECT_EQ(m_doc->m_nThruChannel, -1) << "the hovered staff may lie on a device no longer chosen";
  }
  // This machine's tests have no input devices: none is kept, and no failure is reported.
  ApplyMidiDevices(*m_pSeq, 0b11, 1);
  EXPECT_EQ(Recorder().m_dwInputDevs, 0u);
  EXPECT_TRUE(m_ui.Messages().empty());
  // Not while the sequence plays.
  ASSERT_EQ(Play(), 1);
  RunTo(100);
  EXPECT_FALSE(CanChangeMidiDevices(*m_pSeq));
  Player().Pause();
  EXPECT_TRUE(CanChangeMidiDevices(*m_pSeq));
  Player().Stop(false);
}

}  // namespace
}  // namespace vuvoze::test
