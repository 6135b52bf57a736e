// Writing Standard MIDI Files and RIFF MIDI files: the bytes each save writes, compared with
// byte strings written here from the file format, and the failures a save reports.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "common/test_env.h"
#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_test_support.h"
#include "midi/smf_format.h"
#include "platform/core/files.h"

namespace vuvoze::test {
namespace {

// Checks saves in two ways: some tests load a fixture's bytes and save the song again, others put
// events into a track in memory, and both compare the result as hex text with an expected byte
// string. Load replaces the song and also sets what a later save depends on, such as the save mode
// and the overlap option, so the order of Load and Save matters. Tests that build their own track
// set m_nSongLength by hand, since no load has done it. The last two tests save through
// OnSaveDocument to real paths and check the modified flag and the messages.
class SmfWrite : public MidiTest {};

// What a file holds after the writer normalised it: a lyric without its trailing zeros, the
// status written again after meta and escape events; the end of track keeps its delta time.
Bytes Format0Written() {
  // These events come to 113 bytes, so the track chunk with its 8-byte header has 121. Both
  // padding tests rely on that odd length; a change here that adds or removes one byte makes their
  // size assertions fail.
  return Cat({
      Meta(0, 0x03, Text("Solo")),
      Meta(0, 0x51, {0x07, 0xA1, 0x20}),
      Meta(0, 0x58, {0x04, 0x02, 0x18, 0x08}),
      Meta(0, 0x59, {0xFE, 0x01}),
      {0x00, 0xC0, 0x05},
      {0x00, 0x90, 0x3C, 0x64},
      {0x30, 0x3E, 0x50},
      {0x30, 0x80, 0x3C, 0x40},
      {0x00, 0x90, 0x3E, 0x00},  // the note-on of velocity 0 is written back as read
      {0x00, 0xB1, 0x07, 0x64},
      {0x60, 0xE1, 0x00, 0x40},
      {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
      Meta(0, 0x05, Text("Hello")),
      {0x00, 0xA1, 0x3C, 0x20},
      Meta(0, 0x01, Text("A")),
      {0x00, 0xA1, 0x3D, 0x21},
      {0x00, 0xF7, 0x02, 0xF8, 0xFA},
      {0x00, 0xA1, 0x3E, 0x22},
      {0x00, 0xD1, 0x30},
      {0x00, 0xF1, 0x25},
      {0x00, 0xF2, 0x01, 0x02},
      {0x00, 0xF3, 0x03},
      {0x00, 0xF8},
      Meta(0x60, 0x2F, {}),
  });
}

// The input that goes with Format0Written. It differs in three places: the lyric carries three
// zero bytes, and the polyphonic pressures 3D 21 and 3E 22 lean on running status across a meta
// event and an escape. The times are the same in both, with the last event at 192 and the end of
// track at 288.
Bytes Format0Read() {
  return Cat({HeaderChunk(0, 1, 96),
              TrackChunk(Cat({Meta(0, 0x03, Text("Solo")),
                              Meta(0, 0x51, {0x07, 0xA1, 0x20}),
                              Meta(0, 0x58, {0x04, 0x02, 0x18, 0x08}),
                              Meta(0, 0x59, {0xFE, 0x01}),
                              {0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x30, 0x3E, 0x50, 0x30, 0x80, 0x3C, 0x40},
                              {0x00, 0x90, 0x3E, 0x00, 0x00, 0xB1, 0x07, 0x64, 0x60, 0xE1, 0x00, 0x40},
                              {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                              Meta(0, 0x05, Cat({Text("Hello"), {0, 0, 0}})),
                              {0x00, 0xA1, 0x3C, 0x20},
                              Meta(0, 0x01, Text("A")),
                              {0x00, 0x3D, 0x21, 0x00, 0xF7, 0x02, 0xF8, 0xFA, 0x00, 0x3E, 0x22},
                              {0x00, 0xD1, 0x30, 0x00, 0xF1, 0x25, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xF3, 0x03},
                              {0x00, 0xF8},
                              Meta(0x60, 0x2F, {})}))});
}

TEST_F(SmfWrite, Format0FileIsWrittenAsItWasReadWithTheNormalisationsOfTheWriter) {
  // The result 1 means the file was loaded. ASSERT stops the test here, because a comparison of
  // saved bytes tells nothing about the writer when the song was not read.
  ASSERT_EQ(Load(Format0Read()), 1);
  ASSERT_EQ(m_doc->SaveMode(), kWriteFormat0);
  Bytes track = TrackChunk(Format0Written());
  // Guards the test itself: with an even chunk a writer that pads would give the same bytes as one
  // that does not, and the comparison below would prove nothing about padding.
  ASSERT_EQ(track.size() % 2, 1u);
  // The chunks of a Standard MIDI File are never padded, not even the last one of odd length.
  EXPECT_EQ(Hex(Save(kWriteFormat0)), Hex(Cat({HeaderChunk(0, 1, 96), track})));
}

TEST_F(SmfWrite, RiffFileIsPaddedByItsFormTheDataChunkCountsOnlyItsBytes) {
  // The fixture's own track is one byte longer than the written one, so the form read and the form
  // saved have different sizes. The writer has to work out both length fields from what it writes
  // and cannot reuse those it read.
  ASSERT_EQ(Load(RiffForm(Format0Read())), 1);
  ASSERT_EQ(m_doc->SaveMode(), kWriteRiffFormat0);
  Bytes smf = Cat({HeaderChunk(0, 1, 96), TrackChunk(Format0Written())});
  // 14 bytes of header chunk and 121 of track chunk make 135, so the data chunk needs a pad byte.
  ASSERT_EQ(smf.size() % 2, 1u);
  Bytes written = Save(kWriteRiffFormat0);
  // With 135 bytes of data the RIFF length is 4 + 8 + 135 + 1 = 148: the form type, the data
  // chunk's header, its bytes and the pad. The data length stays 135, so a reader does not take
  // the pad for MIDI data.
  EXPECT_EQ(Hex(written), Hex(Cat({Text("RIFF"),
                                   Le32(uint32_t(4 + 8 + smf.size() + 1)),
                                   Text("RMID"),
                                   Text("data"),
                                   Le32(uint32_t(smf.size())),
                                   smf,
                                   {0x00}})));
  // The 8 bytes of the RIFF header and the 148 it announces give a file of 156 bytes.
  EXPECT_EQ(written.size() % 2, 0u);
}

TEST_F(SmfWrite, TheEndOfATrackKeepsItsTimeThroughLoadAndSave) {
  // Two bars of silence after the last note (a loop's length) survive a round trip.
  Bytes file = Cat({HeaderChunk(1, 2, 96), TrackChunk(Cat({Meta(0, 0x51, {0x07, 0xA1, 0x20}), Meta(768, 0x2F, {})})),
                    TrackChunk(Cat({{0x00, 0x90, 0x3C, 0x40}, {0x60, 0x80, 0x3C, 0x40}, Meta(672, 0x2F, {})}))});
  // In the second track the note ends at tick 96 and the end of track follows 672 ticks later, at
  // 768, the same time at which the first track ends.
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(m_doc->m_nSongLength, 768);
  EXPECT_EQ(Song().GetTrack(1)->LastEvent()->AbsTime(), 768);
  // The whole file is compared with its input, which works because this fixture has nothing the
  // writer would normalise: its track count is right and no status byte could be left out.
  EXPECT_EQ(Hex(Save(kWriteFormat1)), Hex(file));
  // Merged into one track, the end stands at the latest end of any track.
  Bytes merged = Save(kWriteFormat0);
  // The merged file is read back instead of being compared byte by byte, as only the time of its
  // end matters here. This load replaces the two-track song, so it has to come after both saves.
  ASSERT_EQ(Load(merged), 1);
  EXPECT_EQ(Song().GetTrack(0)->LastEvent()->AbsTime(), 768);
}

// Gives the writer things it must not copy: a header that announces five tracks where three
// follow, and a chunk of another kind between them. The delta times 83 60 and 87 40 are 3 * 128 +
// 96 = 480 and 7 * 128 + 64 = 960.
Bytes Format1Read() {
  return Cat({
      HeaderChunk(1, 5, 0xE728),
      TrackChunk(Cat({Meta(0, 0x51, {0x0F, 0x42, 0x40}), Meta(0, 0x58, {0x03, 0x03, 0x0C, 0x08}), EndOfTrack()})),
      Chunk("XFIH", Text("other data")),
      TrackChunk(Cat({{0x00, 0x91, 0x40, 0x50}, {0x83, 0x60, 0x81, 0x40, 0x00}, EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0xC2, 0x10}, {0x87, 0x40, 0x92, 0x24, 0x70}, {0x64, 0x24, 0x00}, EndOfTrack()})),
  });
}

TEST_F(SmfWrite, Format1SongIsWrittenOneChunkPerTrack) {
  ASSERT_EQ(Load(Format1Read()), 1);
  ASSERT_EQ(m_doc->SaveMode(), kWriteFormat1);
  // The XFIH chunk is absent from the expected bytes: only tracks are written back. The velocity-0
  // note-on 24 00 keeps its form and its running status.
  Bytes expected = Cat({
      HeaderChunk(1, 3, 0xE728),  // the real track count; the division as read
      TrackChunk(Cat({Meta(0, 0x51, {0x0F, 0x42, 0x40}), Meta(0, 0x58, {0x03, 0x03, 0x0C, 0x08}), EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0x91, 0x40, 0x50}, {0x83, 0x60, 0x81, 0x40, 0x00}, EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0xC2, 0x10}, {0x87, 0x40, 0x92, 0x24, 0x70}, {0x64, 0x24, 0x00}, EndOfTrack()})),
  });
  EXPECT_EQ(Hex(Save(kWriteFormat1)), Hex(expected));
}

TEST_F(SmfWrite, Format1SongInFormat0MergesTheTracksInTimeOrder) {
  ASSERT_EQ(Load(Format1Read()), 1);
  // Delta times are worked out anew from the merged order. The note-on at 960 now follows the
  // note-off at 480, so its delta shrinks from 87 40 (960) to 83 60 (480). The three ends of track
  // become one, at 1060.
  Bytes expected = Cat({
      HeaderChunk(0, 1, 0xE728),
      TrackChunk(Cat({Meta(0, 0x51, {0x0F, 0x42, 0x40}),
                      Meta(0, 0x58, {0x03, 0x03, 0x0C, 0x08}),
                      {0x00, 0x91, 0x40, 0x50},  // at equal times the lower track comes first
                      {0x00, 0xC2, 0x10},
                      {0x83, 0x60, 0x81, 0x40, 0x00},
                      {0x83, 0x60, 0x92, 0x24, 0x70},
                      {0x64, 0x24, 0x00},
                      EndOfTrack()})),
  });
  EXPECT_EQ(Hex(Save(kWriteFormat0)), Hex(expected));
}

TEST_F(SmfWrite, Format0SongInFormat1IsSplitByChannel) {
  // Channels 0, 1 and 3 are in use, and the name, the system-exclusive event and the real-time
  // byte belong to none of them.
  Bytes events = Cat({Meta(0, 0x03, Text("Mix")),
                      {0x00, 0xC1, 0x07},  // a channel with no notes keeps its events too
                      {0x00, 0x90, 0x3C, 0x40},
                      {0x00, 0x93, 0x40, 0x40},
                      {0x60, 0x80, 0x3C, 0x40},
                      {0x00, 0x83, 0x40, 0x40},
                      {0x00, 0xF0, 0x01, 0xF7},
                      {0x00, 0xFA},  // a real-time message has no channel either
                      EndOfTrack()});
  ASSERT_EQ(Load(Cat({HeaderChunk(0, 1, 96), TrackChunk(events)})), 1);
  // One track for the events without a channel comes first, then one for each channel in use, in
  // rising order, so the header counts four. Deltas are counted within each new track: the
  // system-exclusive event had delta 0 after a note-off, but now follows the name at tick 0 and
  // needs 60 (96 ticks).
  Bytes expected = Cat({
      HeaderChunk(1, 4, 96),
      TrackChunk(Cat({Meta(0, 0x03, Text("Mix")), {0x60, 0xF0, 0x01, 0xF7}, {0x00, 0xFA}, EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0x90, 0x3C, 0x40}, {0x60, 0x80, 0x3C, 0x40}, EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0xC1, 0x07}, EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0x93, 0x40, 0x40}, {0x60, 0x83, 0x40, 0x40}, EndOfTrack()})),
  });
  EXPECT_EQ(Hex(Save(kWriteFormat1)), Hex(expected));
}

TEST_F(SmfWrite, FilesTheProgramWroteLoadAndSaveToIdenticalBytes) {
  // The first save may differ from the original, since trailing zeros, the wrong track count and
  // the foreign chunk go. From then on nothing may change, so the second save is compared with the
  // first and not with the original. The mode is checked as well, because a RIFF file must still
  // be known as one after reloading.
  for (const Bytes& original : {Format0Read(), RiffForm(Format0Read()), Format1Read()}) {
    ASSERT_EQ(Load(original), 1);
    int mode = m_doc->SaveMode();
    Bytes first = Save(mode);
    ASSERT_EQ(Load(first), 1);
    EXPECT_EQ(m_doc->SaveMode(), mode);
    EXPECT_EQ(Hex(Save(mode)), Hex(first));
  }
}

TEST_F(SmfWrite, RunningStatusIsUsedOnlyBetweenChannelMessagesOfOneStatus) {
  CMidiTrack& track = AddTrack();
  // Events carry a slot number, and the channel in the status byte comes from this table at the
  // time of saving: slot 3 gives C9 and B9, not C3 and B3.
  track.m_aSlotKey[3] = 9;  // slot 3 plays on MIDI channel 10
  CMidiProgramChange program;
  program.m_nChannel = 3;
  program.m_nData1 = 1;
  Put(track, program, 0);
  // The same object is changed and put in again. The expected bytes 01 and 02 hold only if the
  // track keeps its own copy of the first event.
  program.m_nData1 = 2;
  Put(track, program, 0);
  Put(track, CMidiControlChange(3, 7, 100), 10);
  // The temporary array lives until the end of this statement, so the event must hold its own copy
  // of the three bytes by the time of the save.
  Put(track, CMidiMetaEvent(0x51, 3, std::array<uint8_t, 3>{0x07, 0xA1, 0x20}.data()), 10);
  Put(track, CMidiControlChange(3, 7, 90), 10);
  m_doc->m_nSongLength = 10;
  // The second program change drops its status, as C9 is still in force. B9 is written because the
  // status changes, and written again after the tempo, because a meta event cancels running
  // status. The track holds no end-of-track event, so the writer supplies it.
  Bytes expected = Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({{0x00, 0xC9, 0x01},
                                                               {0x00, 0x02},
                                                               {0x0A, 0xB9, 0x07, 0x64},
                                                               Meta(0, 0x51, {0x07, 0xA1, 0x20}),
                                                               {0x00, 0xB9, 0x07, 0x5A},
                                                               EndOfTrack()}))});
  EXPECT_EQ(Hex(Save(kWriteFormat0)), Hex(expected));
}

TEST_F(SmfWrite, NotesStillSoundingAtTheEndAreClosedAtTheLastNote) {
  CMidiTrack& track = AddTrack();
  Put(track, Note(true, 0, 50, 100), 0);  // never closed
  Put(track, Note(true, 0, 60, 100), 96);
  Put(track, Note(false, 0, 60, 64), 192);
  m_doc->m_nSongLength = 192;
  // Key 50 (32) gets a note-off from the writer at 192, when the last note ends. It follows
  // another note-off on the same channel and so needs no status byte. Its velocity is 78 (120),
  // not the 100 of its note-on.
  Bytes expected = Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({{0x00, 0x90, 0x32, 0x64},
                                                               {0x60, 0x3C, 0x64},
                                                               {0x60, 0x80, 0x3C, 0x40},
                                                               {0x00, 0x32, 0x78},
                                                               EndOfTrack()}))});
  EXPECT_EQ(Hex(Save(kWriteFormat0)), Hex(expected));
}

// Two notes of one key and channel overlap in the file (the second struck before the first
// ends). Read, the document allows overlapping notes, and a save in the default mode keeps
// both; with strict pairing chosen (the option off), the second note-on and the note-off
// that then closes nothing are not written.
TEST_F(SmfWrite, OverlappingNotesOfAFileSurviveASaveAndStrictPairingDropsThem) {
  Bytes events = Cat({{0x00, 0x95, 0x3C, 0x40},
                      {0x0A, 0x95, 0x3C, 0x41},
                      {0x0A, 0x85, 0x3C, 0x00},
                      {0x0A, 0x85, 0x3C, 0x00},
                      EndOfTrack()});
  Bytes file = Cat({HeaderChunk(0, 1, 96), TrackChunk(events)});
  // The option has to be off before the load; otherwise finding it on afterwards would not show
  // that the load switched it on.
  ASSERT_FALSE(m_doc->m_bAllowOverlap);
  ASSERT_EQ(Load(file), 1);
  EXPECT_TRUE(m_doc->m_bAllowOverlap);
  EXPECT_EQ(Hex(Save(m_doc->SaveMode())),  // as read, with running status
            Hex(Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({{0x00, 0x95, 0x3C, 0x40, 0x0A, 0x3C, 0x41},
                                                            {0x0A, 0x85, 0x3C, 0x00, 0x0A, 0x3C, 0x00},
                                                            EndOfTrack()}))})));

  // Now the note-on at 10 is refused while the key sounds, the note-off at 20 closes the first
  // note (delta 14) and the one at 30 has nothing left to close. The end of track still stands at
  // 30, so its delta becomes 10.
  m_doc->m_bAllowOverlap = false;
  EXPECT_EQ(Hex(Save(kWriteFormat0)),
            Hex(Cat({HeaderChunk(0, 1, 96),
                     TrackChunk(Cat({{0x00, 0x95, 0x3C, 0x40}, {0x14, 0x85, 0x3C, 0x00}, Meta(10, 0x2F, {})}))})));
}

TEST_F(SmfWrite, TransposedKeysStayInsideTheKeyRange) {
  CMidiTrack& track = AddTrack();
  track.m_aSlotKey[1] = 1;
  // The first slot would send 125 + 10 = 135 and the second 60 - 70 = -10; they are held at 127
  // and 0. Key 60 on the first slot stays in range and becomes 70 (46).
  m_doc->m_ChannelStates[0].nTranspose = 10;
  m_doc->m_ChannelStates[1].nTranspose = -70;
  Put(track, Note(true, 0, 125, 100), 0);
  Put(track, Note(true, 1, 60, 100), 0);
  Put(track, Note(false, 0, 125, 0), 10);
  Put(track, Note(false, 1, 60, 0), 10);
  Put(track, Note(true, 0, 60, 100), 20);
  Put(track, Note(false, 0, 60, 0), 30);
  m_doc->m_nSongLength = 30;
  // Each note-off carries the same limited key as its note-on. If only one of the two were
  // limited, the note-off would name another key and the note would go on sounding.
  Bytes expected = Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({{0x00, 0x90, 0x7F, 0x64},
                                                               {0x00, 0x91, 0x00, 0x64},
                                                               {0x0A, 0x80, 0x7F, 0x00},
                                                               {0x00, 0x81, 0x00, 0x00},
                                                               {0x0A, 0x90, 0x46, 0x64},
                                                               {0x0A, 0x80, 0x46, 0x00},
                                                               EndOfTrack()}))});
  EXPECT_EQ(Hex(Save(kWriteFormat0)), Hex(expected));
}

TEST_F(SmfWrite, ScoreSequenceWritesHeaderEventsOnceBeforeItsNotesAndAbsoluteTempos) {
  static const int kScore = 0;
  // Having a linked score is what makes this a score sequence. The address of an int is enough
  // here, so a save must not read a score through this pointer.
  m_doc->m_pLinkedScore = &kScore;
  CMidiTrack& track = AddTrack();
  uint8_t tempo[3] = {0x07, 0xA1, 0x20};
  Put(track, CMidiMetaEvent(0x51, 3, tempo), 0);  // 500,000 microseconds a quarter
  Put(track, CMidiMetaEvent(0x03, 3, reinterpret_cast<const uint8_t*>("One")), 0);
  Put(track, CMidiMetaEvent(0x03, 3, reinterpret_cast<const uint8_t*>("Two")), 0);
  Put(track, Note(true, 0, 60, 100), 0);
  Put(track, CMidiMetaEvent(0x02, 1, reinterpret_cast<const uint8_t*>("C")), 0);
  uint8_t relative[3] = {0x00, 0x00, 0x02};
  auto* mark = Put(track, CMidiMetaEvent(0x51, 3, relative), 96);
  mark->SetAbsLevel(-1);
  // The tempo written is 500,000 * 100 / 50 = 1,000,000 microseconds, or 0F 42 40. The event's own
  // bytes 00 00 02 do not reach the file.
  mark->m_nTempoPercent = 50;  // half the tempo in force: 1,000,000 microseconds a quarter
  Put(track, Note(false, 0, 60, 0), 96);
  m_doc->m_nSongLength = 96;
  // Of the two names only the first is written, and the meta event 02 is left out because it comes
  // after the first note. The tempo change at 96 is still written, so that rule does not cover
  // tempos.
  Bytes expected = Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({Meta(0, 0x51, {0x07, 0xA1, 0x20}),
                                                               Meta(0, 0x03, Text("One")),
                                                               {0x00, 0x90, 0x3C, 0x64},
                                                               Meta(0x60, 0x51, {0x0F, 0x42, 0x40}),
                                                               {0x00, 0x80, 0x3C, 0x00},
                                                               EndOfTrack()}))});
  EXPECT_EQ(Hex(Save(kWriteFormat0)), Hex(expected));
}

TEST_F(SmfWrite, SavingReplacesTheFileAndClearsTheModifiedFlag) {
  ASSERT_EQ(Load(Format1Read()), 1);
  std::filesystem::path path = MakeTempDir("save") / "song.mid";
  {
    // The inner block closes the stream, so the old contents are on disk before the save replaces
    // them.
    std::ofstream old(path, std::ios::binary);
    old << "old contents";
  }
  m_doc->SetModifiedFlag(true);
  ASSERT_TRUE(m_doc->OnSaveDocument(path.string()));
  EXPECT_FALSE(m_doc->IsModified());
  std::string written;
  std::error_code ec;
  ASSERT_TRUE(files::ReadWholeFile(path, written, ec));
  // The expected bytes come from a direct save in format 1, the mode this song gets from its file,
  // so the test also shows that OnSaveDocument picks that mode.
  EXPECT_EQ(Hex(Bytes(written.begin(), written.end())), Hex(Save(kWriteFormat1)));
}

TEST_F(SmfWrite, FailedSaveIsReportedAndTheDocumentStaysModified) {
  ASSERT_EQ(Load(Format1Read()), 1);
  std::filesystem::path folder = MakeTempDir("fail");
  std::filesystem::create_directory(folder / "taken.mid");  // a folder stands where the file goes
  struct Case {
    std::filesystem::path path;
    const char* message;
  } cases[] = {
      {folder / "missing" / "song.mid", "Unable to open file "},
      {folder / "taken.mid", "Unable to open file "},
  };
  // Messages are cleared and the flag is set again for each path, so one case cannot pass on what
  // the other left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    m_ui.Clear();
    m_doc->SetModifiedFlag(true);
    EXPECT_FALSE(m_doc->OnSaveDocument(c.path.string()));
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text and the path. Whatever follows the path is left open and is printed on
    // failure.
    EXPECT_EQ(m_ui.Texts()[0].rfind(c.message + c.path.string(), 0), 0u) << m_ui.Texts()[0];
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.mid"));
  // The single entry is the folder taken.mid. The count also shows that the save did not create
  // the folder named missing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left
}

}  // namespace
}  // namespace vuvoze::test
