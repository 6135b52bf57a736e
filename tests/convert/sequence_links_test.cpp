// What a score's sequence reads from and writes into its score through the conversion: the
// console's voice settings, the master levels, a note's velocity, the tempo, and the refresh
// of the whole sequence from the score.

#include <vector>

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "convert/staff_order.h"
#include "convert/voice_settings.h"
#include "midi/midi_track.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

class SequenceLinks : public ConvertTest {
 protected:
  // The first note-on of the sequence's staff tracks.
  CMidiEvent* FirstNoteOn() {
    CMidDoc* doc = Sequence();
    for (int t = 1; t < doc->m_Song.GetTrackCount(); ++t) {
      const CMidiTrack* track = doc->m_Song.GetTrack(t);
      if (!track) continue;
      for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos))
        if (track->EventAt(pos)->IsNoteOn()) return track->EventAt(pos);
    }
    return nullptr;
  }
};

// A console row's settings reach the voice they name; only a changed port or channel counts
// as a move, and values marked "keep" stay.
TEST_F(SequenceLinks, ConsoleSettingsReachTheScoresVoice) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\nstaff bass time=1/4\nv1: c4\n"));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  int device = -1, channel = -1;
  ASSERT_EQ(midi.GetVoiceChannel(h, kEditRow, 1, 0, &device, &channel), 1);
  ASSERT_EQ(channel, 1);

  ScorePartSettings move;
  move.nInstrument = 0;
  move.nPart = 0;
  move.nStaff = 1;
  move.nVoice = 0;
  move.nChannel = 5;  // the port is kept
  move.nProgram = 33;
  move.nFurther = -12;
  move.pName = "Bass";
  EXPECT_EQ(Sequence()->SetScorePartInstrument(move), 1);
  ASSERT_EQ(midi.GetVoiceChannel(h, kEditRow, 1, 0, &device, &channel), 1);
  EXPECT_EQ(channel, 5);
  const VoiceMidiSettings* v = GetVoiceSettings(h, kEditRow, 1, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_aBytes[kVoiceProgram], 33);
  EXPECT_EQ(int8_t(v->m_aBytes[kVoiceTranspose]), -12);
  const char* name = nullptr;
  GetStaffNames(h, kEditRow, 1, &name, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Bass");

  ScorePartSettings same;
  same.nInstrument = 0;
  same.nPart = 0;
  same.nStaff = 1;
  same.nChannel = 5;
  same.nVolume = 90;
  EXPECT_EQ(Sequence()->SetScorePartInstrument(same), 0) << "the channel did not move";
  EXPECT_EQ(GetVoiceSettings(h, kEditRow, 1, 0)->m_aBytes[kVoiceVolume], 90);
  EXPECT_EQ(GetVoiceSettings(h, kEditRow, 1, 0)->m_aBytes[kVoiceProgram], 33);
}

// A voice moved onto a channel on the console has it to itself: the voice without a channel
// of its own that played there moves off it at once, where a rebuild puts it.
TEST_F(SequenceLinks, AVoiceMovedOnTheConsoleTakesItsChannelFromAVoiceWithoutOne) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\nstaff bass time=1/4\nv1: c4\n"));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  constexpr int kTrebleKey = 60, kBassKey = 48;
  auto channelOf = [](const std::vector<SmfNote>& notes, int key) {
    for (const SmfNote& n : notes)
      if (n.key == key) return n.channel;
    return -1;
  };
  // The treble's voices have no channel of their own: the sequence chooses the first free.
  ASSERT_EQ(midi.SetVoiceChannel(h, kEditRow, 0, kAllVoices, kUnassigned, kUnassigned, true), 1);
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  ASSERT_EQ(channelOf(Notes(), kTrebleKey), 0);
  ASSERT_EQ(channelOf(Notes(), kBassKey), 1);

  ScorePartSettings move;
  move.nInstrument = 0;
  move.nPart = 0;
  move.nStaff = 1;
  move.nVoice = 0;
  move.nChannel = 0;
  EXPECT_EQ(Sequence()->SetScorePartInstrument(move), 1);
  const std::vector<SmfNote> moved = Notes();
  EXPECT_EQ(channelOf(moved, kBassKey), 0);
  EXPECT_EQ(channelOf(moved, kTrebleKey), 1);
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  const std::vector<SmfNote> rebuilt = Notes();
  ASSERT_EQ(rebuilt.size(), moved.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(rebuilt[i].key, moved[i].key) << i;
    EXPECT_EQ(rebuilt[i].channel, moved[i].channel) << i;
    EXPECT_EQ(rebuilt[i].onset, moved[i].onset) << i;
  }
}

// The levels of the selected ports and the general transposition go into the score.
TEST_F(SequenceLinks, LevelsAndTranspositionGoIntoTheScore) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\n"));
  ScoreHeader* h = score->header();
  CMidiDevices& devices = Sequence()->Env().Devices;
  const uint8_t saved[2] = {devices.Port(0).aLevels[0], devices.Port(0).aLevels[1]};
  devices.Port(0).aLevels[1] = 110;
  Sequence()->m_nGeneralValue = uint8_t(-2);
  EXPECT_EQ(Sequence()->WriteLevelsToScore(), 1);
  EXPECT_EQ(midi.GetScoreMasterLevel(h, 0), 110);
  EXPECT_EQ(midi.GetScoreGeneralValue(h), -2);
  EXPECT_EQ(Sequence()->WriteLevelsToScore(), 0) << "nothing changed";
  devices.Port(0).aLevels[0] = saved[0];
  devices.Port(0).aLevels[1] = saved[1];
}

// A note's velocity changed in the sequence is written into the note record it came from.
TEST_F(SequenceLinks, ANotesVelocityGoesBackToItsRecord) {
  ASSERT_TRUE(Make("staff treble time=2/4\nv1: e'4 g'4\n"));
  CMidiEvent* note = FirstNoteOn();
  ASSERT_NE(note, nullptr);
  note->SetVelocity(37);
  EXPECT_EQ(Sequence()->WriteNoteToScore(*note), 1);
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  std::vector<int> velocities;
  WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagNote) velocities.push_back(r->Bytes()[13]);
    return true;
  });
  ASSERT_EQ(velocities.size(), 2u);
  EXPECT_EQ(velocities[0], 37);
  EXPECT_NE(velocities[1], 37);
}

// The tempo keeps the sign the score stores it with; a refresh rebuilds from the score.
TEST_F(SequenceLinks, TempoAndRefreshFromTheScore) {
  ASSERT_TRUE(Make("tempo 90\nstaff treble time=1/4\nv1: c'4\n"));
  ScoreHeader* h = score->header();
  Sequence()->SetScoreTempo(100);
  EXPECT_EQ(h->m_nTempo, 100);
  h->m_nTempo = -90;
  Sequence()->SetScoreTempo(100);
  EXPECT_EQ(h->m_nTempo, -100);

  // An edit the sequence never heard of (sync off) reaches it with the refresh.
  EnableMidiSync(score->store(), false);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagNote) r->Bytes()[9] = uint8_t(r->Bytes()[9] + 2);  // two steps up
    return true;
  });
  EnableMidiSync(score->store(), true);
  EXPECT_EQ(NoteString(Notes()), "60@0+96");
  EXPECT_EQ(Sequence()->RefreshFromScore(false, false), 1);
  EXPECT_EQ(NoteString(Notes()), "64@0+96");
  EXPECT_FALSE(Sequence()->IsModified());
}

// A track renamed in the sequence names its staff: the name typed (UTF-8, as the windows give
// it) reaches the score in the score's Latin-1, letter for letter.
TEST_F(SequenceLinks, ATrackRenamedInTheSequenceNamesItsStaffLetterForLetter) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4\nstaff bass time=1/4\nv1: c4\n"));
  ScoreHeader* h = score->header();
  CMidDoc* doc = Sequence();
  ASSERT_NE(doc, nullptr);
  CMidiTrack* bass = doc->m_Song.GetTrack(2);
  ASSERT_NE(bass, nullptr);
  bass->SetTrackName("S\xC3\xA4ngers Bass", true);
  const char* name = nullptr;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  GetStaffNames(h, kEditRow, 1, &name, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "S\xE4ngers Bass");
}

}  // namespace
}  // namespace vuvoze::test
