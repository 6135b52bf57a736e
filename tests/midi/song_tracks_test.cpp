// Tracks and the song: track iteration, names, channel slots, the tempo, metre and key in
// force, and the re-placing of events whose time changed.

#include <gtest/gtest.h>

#include <cstring>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_note.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

class SongTracks : public MidiTest {
 protected:
  CMidiMetaEvent Name(const char* text) {
    return CMidiMetaEvent(kMetaTrackName, uint32_t(std::strlen(text)), reinterpret_cast<const uint8_t*>(text));
  }
};

TEST_F(SongTracks, TracksAreFoundByIndexOrdinalAndStep) {
  for (int i = 0; i < 8; ++i) AddTrack();
  for (int i : {1, 2, 4, 5, 6}) Song().m_Tracks[size_t(i)].reset();  // slots 0, 3 and 7 remain
  Song().m_VoiceTracks.push_back(std::make_unique<CMidiTrack>());
  EXPECT_EQ(Song().GetTrackCount(), 3);
  EXPECT_EQ(Song().GetFirstTrack(), 0);
  EXPECT_EQ(Song().GetNextTrack(0), 3);
  EXPECT_EQ(Song().GetPrevTrack(7), 3);
  EXPECT_EQ(Song().GetLastTrack(), 7);
  EXPECT_EQ(Song().GetNthTrackIndex(2), 7);
  EXPECT_EQ(Song().GetNthTrackIndex(3), kNoTrack);
  EXPECT_EQ(Song().GetNthTrack(2), Song().GetTrack(7));
  EXPECT_EQ(Song().GetNthTrack(3), nullptr) << "there are three tracks";
  EXPECT_EQ(Song().GetTrackOrdinal(7), 2);
  EXPECT_EQ(Song().GetTrackOrdinal(4), kNoTrack);
  EXPECT_EQ(Song().GetTrack(-1), Song().m_VoiceTracks[0].get());
  EXPECT_EQ(Song().GetTrack(-2), nullptr);
  EXPECT_EQ(Song().GetTrack(127), nullptr);
  EXPECT_EQ(Song().GetTrack(126), nullptr);
}

TEST_F(SongTracks, DisplayNameShowsNumberAndTheNameAtTheFirstTime) {
  CMidiTrack& track = AddTrack();
  track.m_nNumber = 3;
  EXPECT_EQ(track.GetDisplayName(7), "Track  3");
  Put(track, Name("Piano"), 0);
  Put(track, Name("Organ"), 0);  // of two names at the first time, the later one
  Put(track, Name("Late"), 10);
  EXPECT_EQ(track.GetDisplayName(7), "Track  3 : Organ");
  EXPECT_EQ(track.GetDisplayName(6), " 3 : Organ");
  EXPECT_EQ(track.GetDisplayName(4), "Organ");
  EXPECT_EQ(track.GetDisplayName(7, 12), "Track  3 : ");  // cut to the buffer
  CMidiTrack& other = AddTrack();
  Put(other, CMidiControlChange(0, 7, 1), 0);
  Put(other, Name("Later"), 5);  // not at the first event's time: no name
  EXPECT_EQ(other.GetDisplayName(4), "");
}

TEST_F(SongTracks, KeySignatureAndControllerQueries) {
  CMidiTrack& track = AddTrack();
  int8_t key = 9;
  uint8_t minor = 9;
  track.GetKeySignature(&key, &minor, 1000);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(minor, 0);
  uint8_t good[2] = {uint8_t(-3), 1};
  uint8_t bad[3] = {2, 0, 0};
  Put(track, CMidiMetaEvent(kMetaKeySignature, 2, good), 0);
  Put(track, CMidiMetaEvent(kMetaKeySignature, 3, bad), 10);  // of the wrong length: passed over
  track.GetKeySignature(&key, &minor, 1000);
  EXPECT_EQ(key, -3);
  EXPECT_EQ(minor, 1);
  Put(track, CMidiControlChange(2, 7, 50), 20);
  Put(track, CMidiControlChange(2, 7, 60), 40);
  Put(track, CMidiControlChange(2, 10, 64), 40);
  EXPECT_EQ(track.GetControllerAt(2, 7, 30), 50);
  EXPECT_EQ(track.GetControllerAt(2, 7, 40), 60);
  EXPECT_EQ(track.CountControllerEvents(2, 7), 2);
  EXPECT_EQ(track.RemoveControllerEvents(2, 7), 2);
  EXPECT_EQ(track.CountControllerEvents(2, 7), 0);
  EXPECT_EQ(track.CountControllerEvents(2, 10), 1);
}

TEST_F(SongTracks, ChannelUseIsCountedPerSlotAndSong) {
  CMidiTrack& a = AddTrack();
  CMidiTrack& b = AddTrack();
  Put(a, Note(true, 2, 60, 1), 0);
  Put(a, Note(true, 5, 60, 1), 0);
  Put(b, Note(true, 2, 61, 1), 0);
  EXPECT_EQ(a.m_dwChannelMask, (1u << 2) | (1u << 5));
  EXPECT_EQ(a.GetFirstChannel(), 3);
  EXPECT_EQ(Song().m_aSlotTotal[2], 2);
  EXPECT_EQ(a.CountSlotEvents(20, true), 2);  // a slot above 15: all used slots
  a.AddChannelUse(5, true);
  EXPECT_EQ(a.CountSlotEvents(5, false), 1);  // the explicit use apart
  EXPECT_EQ(a.RemoveChannelUse(5, true), 0);
  a.RemoveChannelUse(5, false);
  EXPECT_EQ(a.m_dwChannelMask, 1u << 2);
  EXPECT_EQ(a.RemoveChannelUse(9, false), 0);  // nothing to take back
  EXPECT_EQ(a.m_aSlotCount[9], 0);
  // A slot coming into and going out of use is told to the transport.
  EXPECT_NE(std::find(m_hooks.transport.begin(), m_hooks.transport.end(), std::make_pair(kNotifySlotUsed, 5u)),
            m_hooks.transport.end());
  EXPECT_NE(std::find(m_hooks.transport.begin(), m_hooks.transport.end(), std::make_pair(kNotifySlotUnused, 5u)),
            m_hooks.transport.end());
}

TEST_F(SongTracks, FreeChannelKeysNeverOfferTheDrumChannel) {
  CMidiTrack& a = AddTrack();
  Put(a, Note(true, 0, 60, 1), 0);
  uint16_t keys[32];
  int n = Song().GetFreeChannelKeys(keys, 32);
  EXPECT_EQ(std::vector<uint16_t>(keys, keys + n),
            std::vector<uint16_t>({1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}));
  CMidiTrack& b = AddTrack();
  b.m_wFlags |= kTrackKeepSlotKeys;  // every slot of such a track counts as used
  EXPECT_EQ(Song().GetFreeChannelKeys(keys, 32), 0);
  EXPECT_EQ(Song().GetFreeChannelKeys(nullptr, 32), 0);
}

TEST_F(SongTracks, TempoInForceSkipsRelativeMarks) {
  EXPECT_EQ(Song().SetTempo(500000, 0), kPosNone);  // no track 0
  AddTrack();
  uint32_t tempo = 0;
  Song().GetTempo(&tempo, 100);
  EXPECT_EQ(tempo, 500000u);              // the default of the default time base
  uint16_t mark = Song().SetTempo(2, 0);  // a relative mark
  ASSERT_NE(mark, kPosNone);
  EXPECT_EQ(Song().GetTrack(0)->EventAt(mark)->GetAbsLevel(), -1);
  Song().SetTempo(600000, 480);
  Song().GetTempo(&tempo, 240);
  EXPECT_EQ(tempo, 500000u);
  Song().GetTempo(&tempo, 960);
  EXPECT_EQ(tempo, 600000u);
  std::string before = Dump(*Song().GetTrack(0));
  EXPECT_EQ(Song().SetTempo(1u << 24, 0), kPosNone);
  EXPECT_EQ(Dump(*Song().GetTrack(0)), before);
  uint16_t pos = Song().SetTempo(0, 960);
  EXPECT_EQ(AsMetaEvent(Song().GetTrack(0)->EventAt(pos))->GetTempoValue(), 500000u);
  // In absolute time the default follows the ticks per second.
  m_doc->m_nTicksPerSecond[1] = 1000;
  Song().GetTempo(&tempo, 0);
  EXPECT_EQ(tempo, 384u * 250000u / 1000u);
}

TEST_F(SongTracks, TimeSignatureInForceAndItsDefaults) {
  AddTrack();
  uint8_t num = 0, den = 0, clocks = 0, q = 0;
  Song().GetTimeSignature(&num, &den, &clocks, &q, 0);
  EXPECT_EQ(std::vector<int>({num, den, clocks, q}), std::vector<int>({4, 2, 96, 8}));
  uint8_t zero[4] = {0, 0, 0, 0};
  Put(*Song().GetTrack(0), CMidiMetaEvent(kMetaTimeSignature, 4, zero), 10);
  Song().GetTimeSignature(&num, &den, &clocks, &q, 10);
  EXPECT_EQ(std::vector<int>({num, den, clocks, q}), std::vector<int>({4, 2, 96, 8}));
  Song().SetTimeSignature(6, 3, 0, 0, 384);
  Song().GetTimeSignature(&num, &den, &clocks, &q, 500);
  EXPECT_EQ(std::vector<int>({num, den, clocks, q}), std::vector<int>({6, 3, 48, 8}));
  Song().SetTimeSignature(5, 200, 0, 0, 768);  // a denominator with bit 7: a quarter
  Song().GetTimeSignature(&num, &den, nullptr, nullptr, 800);
  EXPECT_EQ(std::vector<int>({num, den}), std::vector<int>({5, 2}));
}

TEST_F(SongTracks, DivisionAndTimeBaseTranslateBothWays) {
  struct Case {
    uint16_t division;
    bool absolute;
    uint32_t perWhole, perSecond;
    uint8_t frames;
  } cases[] = {{96, false, 384, 192, 0},          {480, false, 1920, 960, 0},
               {0x7FFF, false, 131068, 65534, 0},  // beyond 16 bits of ticks per whole note
               {0, false, 384, 192, 0},           {0xE728, true, 384, 1000, 25},
               {0xE200, true, 384, 192, 30}};
  for (const Case& c : cases) {
    Song().m_Header.m_wDivision = c.division;
    Song().ApplyFileDivision();
    EXPECT_EQ(m_doc->m_bAbsoluteTime, c.absolute) << c.division;
    EXPECT_EQ(m_doc->m_nTicksPerWhole[1], c.perWhole) << c.division;
    EXPECT_EQ(m_doc->m_nTicksPerSecond[1], c.perSecond) << c.division;
    EXPECT_EQ(m_doc->m_nSmpteFrames, c.frames) << c.division;
    if (c.division && (c.division & 0xFF)) {
      EXPECT_EQ(Song().ComputeFileDivision(), c.division);
    }
  }
}

TEST_F(SongTracks, MovedEventsAreReplacedInTimeOrderAndPushTheEndOfTrack) {
  CMidiTrack& track = AddTrack();
  Put(track, Note(true, 0, 60, 1), 0);
  CMidiEvent* pan = Put(track, CMidiControlChange(0, 10, 1), 100);
  Put(track, CMidiControlChange(0, 7, 1), 240);
  CMidiEvent* off = Put(track, Note(false, 0, 60, 0), 480);
  Put(track, CMidiMetaEvent(kMetaEndOfTrack, 0, nullptr), 480);
  m_doc->m_nSongLength = 480;
  pan->SetTime(700);  // later than the end of the track, which moves along and stays last
  EXPECT_EQ(track.ReorderEvent(pan->m_wPos), 1);
  EXPECT_EQ(Dump(track), "0 on c0 k60 v1 @480\n240 cc c0 7 1\n480 off c0 k60 v0 @0\n700 cc c0 10 1\n700 meta 2f []\n");
  EXPECT_EQ(m_doc->m_nSongLength, 700);
  off->SetTime(0);  // moved earlier: after the events of its new time
  EXPECT_EQ(track.ReorderEvent(off->m_wPos), 1);
  EXPECT_EQ(Dump(track), "0 on c0 k60 v1 @0\n0 off c0 k60 v0 @0\n240 cc c0 7 1\n700 cc c0 10 1\n700 meta 2f []\n");
  EXPECT_EQ(track.ReorderEvent(off->m_wPos), 0);  // in place: nothing moves
  EXPECT_EQ(track.m_nEndTime, 700);
}

TEST_F(SongTracks, OverlapsAreFoundOnlyWhenTheDocumentAllowsThem) {
  CMidiTrack& track = AddTrack();
  m_doc->m_bAllowOverlap = true;
  Put(track, Note(true, 0, 60, 1), 0);
  Put(track, Note(true, 0, 60, 1), 10);
  Put(track, Note(false, 0, 60, 0), 20);
  Put(track, Note(false, 0, 60, 0), 30);
  EXPECT_EQ(track.HasOverlappingNotes(), 1);
  EXPECT_EQ(Song().HasNoteOverlapConflict(), 1);
  m_doc->m_bAllowOverlap = false;
  EXPECT_EQ(track.HasOverlappingNotes(), 0);
}

TEST_F(SongTracks, SettingsAreInsertedWithUndoAndFoundAcrossTracksByTheirKey) {
  CMidiTrack& a = AddTrack();
  CMidiTrack& b = AddTrack();
  Put(a, Note(true, 1, 60, 1), 0);
  Put(b, Note(true, 4, 60, 1), 0);
  b.m_aSlotKey[4] = 1;  // b's slot 4 plays where a's slot 1 does
  m_doc->m_nSongLength = 1000;
  EXPECT_EQ(Song().SetChannelController(1, 100, 7, 90), 2);
  EXPECT_EQ(Dump(a), "0 on c1 k60 v1 unpaired\n100 cc c1 7 90\n");
  EXPECT_EQ(Dump(b), "0 on c4 k60 v1 unpaired\n100 cc c4 7 90\n");
  a.InsertControlChange(1, 100, 7, 80);  // replaces the one at that time
  a.InsertControlChange(1, 900, 7, 70);  // in the second half of the song: searched from the tail
  EXPECT_EQ(Dump(a), "0 on c1 k60 v1 unpaired\n100 cc c1 7 80\n900 cc c1 7 70\n");
  CMidiEvent* found = Song().FindControllerEvent(7, 1, 500);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->AbsTime(), 100);
  EXPECT_EQ(found->GetTrackIndex(), 0);  // the first found wins a tie
  EXPECT_EQ(Song().FindProgramEvent(1, 500), nullptr);
  std::string before = Dump(a);
  Song().SetKeySignature(2, true, 200);
  EXPECT_EQ(Dump(a), "0 on c1 k60 v1 unpaired\n100 cc c1 7 80\n200 meta 59 [0201]\n900 cc c1 7 70\n");
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(Dump(a), before);
  Song().SetSmpteOffset(0, 0, 0, 0, 0);
  EXPECT_EQ(Dump(a), "0 meta 54 [0000000000]\n" + before);  // forward: before the events of its time
}

}  // namespace
}  // namespace vuvoze::test
