// Reading Standard MIDI Files and RIFF MIDI files. Every fixture is written here byte by byte
// from the file format, so the reader is checked against the format rather than against our
// own writer.

#include <gtest/gtest.h>

#include "common/test_env.h"
#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_note.h"
#include "midi/midi_test_support.h"
#include "midi/smf_format.h"

namespace vuvoze::test {
namespace {

// A format-0 file at 96 ticks a quarter note with every kind of event, running status (also
// after meta and escape events), a note-on of velocity 0, system-exclusive data, a lyric with
// trailing zero bytes and an end of track with a delta time of its own.
Bytes Format0Events() {
  return Cat({
      Meta(0, 0x03, Text("Solo")),
      Meta(0, 0x51, {0x07, 0xA1, 0x20}),
      Meta(0, 0x58, {0x04, 0x02, 0x18, 0x08}),
      Meta(0, 0x59, {0xFE, 0x01}),
      {0x00, 0xC0, 0x05},        // program 5, channel 1
      {0x00, 0x90, 0x3C, 0x64},  // note on 60
      {0x30, 0x3E, 0x50},        // running status: note on 62 at 48
      {0x30, 0x80, 0x3C, 0x40},  // note off 60 at 96
      {0x00, 0x90, 0x3E, 0x00},  // note on of velocity 0 ends 62
      {0x00, 0xB1, 0x07, 0x64},  // volume on channel 2
      {0x60, 0xE1, 0x00, 0x40},  // pitch bend 8192 at 192
      {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
      Meta(0, 0x05, Cat({Text("Hello"), {0, 0, 0}})),
      {0x00, 0xA1, 0x3C, 0x20},  // polyphonic pressure
      Meta(0, 0x01, Text("A")),
      {0x00, 0x3D, 0x21},              // running status after a meta event: A1 again
      {0x00, 0xF7, 0x02, 0xF8, 0xFA},  // escape: bytes sent as they stand
      {0x00, 0x3E, 0x22},              // running status after an escape: A1 again
      {0x00, 0xD1, 0x30},              // channel pressure
      {0x00, 0xF1, 0x25},              // quarter frame
      {0x00, 0xF2, 0x01, 0x02},        // song position
      {0x00, 0xF3, 0x03},              // song select
      {0x00, 0xF8},                    // timing clock
      Meta(0x60, 0x2F, {}),            // end of track 96 ticks later
  });
}

Bytes Format0File() { return Cat({HeaderChunk(0, 1, 96), TrackChunk(Format0Events())}); }

const char* const kFormat0Dump =
    "0 meta 03 [536f6c6f]\n"
    "0 meta 51 [07a120]\n"
    "0 meta 58 [04021808]\n"
    "0 meta 59 [fe01]\n"
    "0 pc c0 5\n"
    "0 on c0 k60 v100 @96\n"
    "48 on c0 k62 v80 @96\n"
    "96 off c0 k60 v64 @0\n"
    "96 off(90) c0 k62 v0 @48\n"
    "96 cc c1 7 100\n"
    "192 pb c1 0 64\n"
    "192 sysex [7e7f0901f7]\n"
    "192 meta 05 [48656c6c6f]\n"
    "192 ap c1 60 32\n"
    "192 meta 01 [41]\n"
    "192 ap c1 61 33\n"
    "192 escape [f8fa]\n"
    "192 ap c1 62 34\n"
    "192 cp c1 48\n"
    "192 qf 2 5\n"
    "192 spp 1 2\n"
    "192 song 3\n"
    "192 sys f8\n"
    "288 meta 2f []\n";  // the end of a track keeps its own delta time

class SmfRead : public MidiTest {};

TEST_F(SmfRead, Format0FileLoadsEveryKindOfEvent) {
  ASSERT_EQ(Load(Format0File()), 1);
  ASSERT_EQ(Song().GetTrackCount(), 1);
  CMidiTrack& track = *Song().GetTrack(0);
  EXPECT_EQ(Dump(track), kFormat0Dump);
  EXPECT_EQ(Song().m_Header.m_wFormat, 0);
  EXPECT_EQ(Song().m_Header.m_wDivision, 96);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[1], 384u);
  EXPECT_EQ(m_doc->m_nSongLength, 288);       // with the silence before the end of the track
  EXPECT_TRUE(Song().m_ChunkInfo.IsEmpty());  // a plain file
  EXPECT_EQ(track.GetDisplayName(4), "Solo");
  EXPECT_EQ(track.m_dwChannelMask, 1u);  // channel use counts the note-ons
  EXPECT_TRUE(m_ui.Messages().empty());
  // The pitch bend of bytes 00 40 is the middle value.
  auto* bend = dynamic_cast<CMidiPitchBend*>(Nth(track, 10));
  ASSERT_NE(bend, nullptr);
  EXPECT_EQ(bend->GetBend(), 8192);
}

TEST_F(SmfRead, RiffFormHoldsTheSameFileAndIsRemembered) {
  ASSERT_EQ(Load(RiffForm(Format0File())), 1);
  EXPECT_EQ(Dump(*Song().GetTrack(0)), kFormat0Dump);
  EXPECT_EQ(Song().m_ChunkInfo.ckid, MakeFourCC("data"));
  EXPECT_NE(Song().m_ChunkInfo.cksize, 0u);
  EXPECT_EQ(m_doc->SaveMode(), kWriteRiffFormat0);
}

// Format 1: a header that announces five tracks for three, an SMPTE division (25 frames of 40
// ticks, so 1,000 ticks a second), tracks of different lengths and a chunk of another kind
// between them.
Bytes Format1File() {
  return Cat({
      HeaderChunk(1, 5, 0xE728),
      TrackChunk(Cat({Meta(0, 0x51, {0x0F, 0x42, 0x40}), Meta(0, 0x58, {0x03, 0x03, 0x0C, 0x08}), EndOfTrack()})),
      Chunk("XFIH", Cat({Text("MTrk"), {0x00, 0x90, 0x3C, 0x40}})),
      TrackChunk(Cat({{0x00, 0x91, 0x40, 0x50}, {0x83, 0x60, 0x81, 0x40, 0x00}, EndOfTrack()})),
      TrackChunk(Cat({{0x00, 0xC2, 0x10}, {0x87, 0x40, 0x92, 0x24, 0x70}, {0x64, 0x24, 0x00}, EndOfTrack()})),
  });
}

TEST_F(SmfRead, Format1FileLoadsTheTracksThereAre) {
  ASSERT_EQ(Load(Format1File()), 1);
  ASSERT_EQ(Song().GetTrackCount(), 3);
  EXPECT_EQ(Song().m_Header.m_nTrackCount, 5);
  EXPECT_EQ(Dump(*Song().GetTrack(0)), "0 meta 51 [0f4240]\n0 meta 58 [03030c08]\n0 meta 2f []\n");
  EXPECT_EQ(Dump(*Song().GetTrack(1)), "0 on c1 k64 v80 @480\n480 off c1 k64 v0 @0\n480 meta 2f []\n");
  EXPECT_EQ(Dump(*Song().GetTrack(2)),
            "0 pc c2 16\n960 on c2 k36 v112 @1060\n1060 off(90) c2 k36 v0 @960\n1060 meta 2f []\n");
  EXPECT_TRUE(m_doc->m_bAbsoluteTime);
  EXPECT_EQ(m_doc->m_nSmpteFrames, 25);
  EXPECT_EQ(m_doc->m_nTicksPerSecond[1], 1000u);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[1], 384u);
  EXPECT_EQ(m_doc->m_nSongLength, 1060);
  EXPECT_EQ(Song().GetTrack(2)->m_nNumber, 2);
  EXPECT_EQ(m_doc->SaveMode(), kWriteFormat1);
  // Two announced tracks are not in the file: the user is told.
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>({"Only part of the file fixture.mid could be loaded:\n- the file "
                                                    "announces 5 tracks but holds 3"}));
}

TEST_F(SmfRead, TimeBaseIsTheDivisionTimesFourAndReachesTheTimingLibrary) {
  ASSERT_EQ(Load(Cat({HeaderChunk(1, 1, 480), TrackChunk(EndOfTrack())})), 1);
  EXPECT_FALSE(m_doc->m_bAbsoluteTime);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[0], 1920u);
  // No tempo event: 120 quarters a minute, 960 ticks a second at this resolution.
  EXPECT_EQ(m_doc->m_nTicksPerSecond[1], 960u);
  // Private commands: ticks per whole note (0x88) and ticks per second (0x87), value in bits 8-23.
  EXPECT_NE(std::find(m_hooks.messages.begin(), m_hooks.messages.end(), 0x88000000u | 1920u << 8),
            m_hooks.messages.end());
  EXPECT_NE(std::find(m_hooks.messages.begin(), m_hooks.messages.end(), 0x87000000u | 960u << 8),
            m_hooks.messages.end());
}

TEST_F(SmfRead, FileKeepsItsChannelsAndOverlappingNotes) {
  // Two notes of one key and channel overlap; the loaded song keeps both, paired as the file
  // nests them, and every channel stays on its own slot.
  Bytes events = Cat({{0x00, 0x95, 0x3C, 0x40},
                      {0x0A, 0x95, 0x3C, 0x41},
                      {0x0A, 0x85, 0x3C, 0x00},
                      {0x0A, 0x85, 0x3C, 0x00},
                      {0x00, 0x9C, 0x24, 0x40},
                      {0x01, 0x8C, 0x24, 0x40},
                      EndOfTrack()});
  ASSERT_FALSE(m_doc->m_bAllowOverlap);
  ASSERT_EQ(Load(Cat({HeaderChunk(0, 1, 96), TrackChunk(events)})), 1);
  EXPECT_TRUE(m_doc->m_bAllowOverlap);  // so that edits keep them too
  const CMidiTrack& track = *Song().GetTrack(0);
  EXPECT_EQ(Dump(track),
            "0 on c5 k60 v64 @30\n10 on c5 k60 v65 @20\n20 off c5 k60 v0 @10\n30 off c5 k60 v0 @0\n"
            "30 on c12 k36 v64 @31\n31 off c12 k36 v64 @30\n31 meta 2f []\n");
  EXPECT_EQ(track.m_aSlotKey[5], 5);
  EXPECT_EQ(track.m_aSlotKey[12], 12);
  EXPECT_EQ(track.m_dwChannelMask, (1u << 5) | (1u << 12));
}

TEST_F(SmfRead, UnpairedNoteOffIsDroppedUnlessOverlapsAreAllowed) {
  Bytes file = Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({{0x00, 0x80, 0x3C, 0x40}, EndOfTrack()}))});
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Dump(*Song().GetTrack(0)), "0 meta 2f []\n");
  m_doc->m_bAllowOverlap = true;
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Dump(*Song().GetTrack(0)), "0 off c0 k60 v64 unpaired\n0 meta 2f []\n");
}

TEST_F(SmfRead, RunningStatusDoesNotCrossTracks) {
  // The second track starts with a data byte: the first track's status is not repeated.
  Bytes file = Cat({HeaderChunk(1, 2, 96), TrackChunk(Cat({{0x00, 0x90, 0x3C, 0x40}, {0x10, 0x3C, 0x00}})),
                    TrackChunk(Cat({{0x00, 0x3E, 0x40}, {0x00, 0xB0, 0x07, 0x10}}))});
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Dump(*Song().GetTrack(0)), "0 on c0 k60 v64 @16\n16 off(90) c0 k60 v0 @0\n");
  // 3E is skipped and becomes the next delta time (62 ticks); 40 likewise (64 ticks); 00 is
  // a delta again and B0 the status.
  EXPECT_EQ(Dump(*Song().GetTrack(1)), "0 cc c0 7 16\n");
}

// Files that are damaged, truncated or not MIDI files at all: each is refused with a clear
// message or read as far as it holds, every loss named in one partial-load message, never
// crashing or hanging; a refused file leaves the song empty.
TEST_F(SmfRead, DamagedFilesAreRefusedOrReadAsFarAsTheyHoldWithEveryLossReported) {
  const Bytes header = HeaderChunk(0, 1, 96);
  const Bytes noteOnOff = {0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C, 0x40};
  const Bytes track = TrackChunk(Cat({noteOnOff, EndOfTrack()}));
  const Bytes other = TrackChunk(Cat({{0x00, 0xC0, 0x07}, EndOfTrack()}));
  const char* const kNote = "0 on c0 k60 v64 @16\n16 off c0 k60 v64 @0\n";
  const char* const kNoteEnd = "0 on c0 k60 v64 @16\n16 off c0 k60 v64 @0\n16 meta 2f []\n";
  const char* const kOther = "0 pc c0 7\n0 meta 2f []\n";
  const std::string partial = "Only part of the file fixture.mid could be loaded:\n- ";
  const std::string cut = "the file ends inside a track; the rest of that track is missing";
  // Counted losses are worded for one or for several.
  auto damaged = [&](int n) {
    return partial + (n == 1 ? "1 damaged event was left out" : std::to_string(n) + " damaged events were left out");
  };
  auto skipped = [&](int n) {
    return partial + (n == 1 ? "1 byte that belongs to no track was stepped over"
                             : std::to_string(n) + " bytes that belong to no track were stepped over") +
           " to find the next track";
  };
  const std::string noEnd = "1 note had no end; it now ends at the end of its track";
  // A refusal names the file.
  const std::string notMidi = "Cannot open fixture.mid:\nThis is not MIDI file";
  // A track chunk whose stated length is wrong: `delta` bytes more than it holds.
  auto misstated = [](const Bytes& chunk, int delta) {
    Bytes b = chunk;
    uint32_t size = uint32_t(int(b.size()) - 8 + delta);
    b[4] = uint8_t(size >> 24), b[5] = uint8_t(size >> 16), b[6] = uint8_t(size >> 8), b[7] = uint8_t(size);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
    int result;
    std::string message;  // the one message shown, "" for none
    int tracks;
    const char* lastTrack;  // the dump of the last track kept; nullptr: not checked
  } cases[] = {
      // Refused.
      {"empty file", {}, 0, "The file fixture.mid is empty: it holds no MIDI data.", 0, nullptr},
      {"truncated header", Cat({Text("MThd"), Be32(6), {0x00, 0x01, 0x00}}), 0, notMidi, 0, nullptr},
      {"header shorter than six bytes", Chunk("MThd", {0x00, 0x00, 0x00, 0x01}), 0, notMidi, 0,
       nullptr},
      {"header length past the end", Cat({Text("MThd"), Be32(600), Be16(0), Be16(1), Be16(96)}), 0,
       notMidi, 0, nullptr},
      {"not a MIDI file", Cat({Text("GIF89a"), {0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF}}), 0,
       notMidi, 0, nullptr},
      {"fewer bytes than a chunk header", {0x4D, 0x54}, 0, notMidi, 0, nullptr},
      {"RIFF form whose first chunk is LIST",
       Cat({Text("RIFF"), Le32(16), Text("RMID"), Text("LIST"), Le32(4), Text("INFO")}), 0, notMidi, 0,
       nullptr},
      // No tracks.
      {"zero tracks", HeaderChunk(0, 0, 96), 1, "The file fixture.mid holds no tracks. It opens as an empty sequence.",
       0, nullptr},
      {"tracks announced, none there", HeaderChunk(1, 3, 96), 1, partial + "the file announces 3 tracks but holds 0", 0,
       nullptr},
      {"one track announced, none there", HeaderChunk(0, 1, 96), 1, partial + "the file announces 1 track but holds 0",
       0, nullptr},
      {"fewer tracks than announced", Cat({HeaderChunk(1, 3, 96), track, other}), 1,
       partial + "the file announces 3 tracks but holds 2", 2, kOther},
      // Cut, or stated lengths that are wrong: every track that can be found is read.
      {"file cut inside the only track", Cat({header, Text("MTrk"), Be32(100), noteOnOff}), 1, partial + cut, 1, kNote},
      {"file cut inside the last track", Cat({HeaderChunk(1, 2, 96), track, Text("MTrk"), Be32(50), {0x00, 0xC0}}), 1,
       damaged(1) + "\n- " + cut, 2, ""},
      {"length past the end, later tracks inside", Cat({HeaderChunk(1, 3, 96), misstated(track, 500), other, track}), 1,
       "", 3, kNoteEnd},
      {"length past the end, no end of track, next track after it",
       Cat({HeaderChunk(1, 2, 96), Text("MTrk"), Be32(900), noteOnOff, other}), 1, "", 2, kOther},
      {"length too long, covering the next track", Cat({HeaderChunk(1, 2, 96), misstated(track, 13), other}), 1, "", 2,
       kOther},
      {"length too short, rest of the track before the next", Cat({HeaderChunk(1, 2, 96), misstated(track, -4), other}),
       1, skipped(4), 2, kOther},
      {"stray bytes between tracks", Cat({HeaderChunk(1, 2, 96), track, {0x01, 0x02, 0x03}, other}), 1, skipped(3), 2,
       kOther},
      {"stray bytes after the last track", Cat({header, track, {0x01, 0x02, 0x03}}), 1, skipped(3), 1, kNoteEnd},
      {"chunk header cut short", Cat({header, track, Text("MTr")}), 1, skipped(3), 1, kNoteEnd},
      {"a stray byte between tracks", Cat({HeaderChunk(1, 2, 96), track, {0x01}, other}), 1, skipped(1), 2, kOther},
      {"a pad byte after the last track", Cat({header, track, {0x00}}), 1, "", 1, kNoteEnd},
      {"a foreign chunk before the track",
       Cat({header, Chunk("JUNK", {0x4D, 0x54, 0x72, 0x6B, 0xFF}), TrackChunk(noteOnOff)}), 1, "", 1, kNote},
      {"missing end of track", Cat({HeaderChunk(1, 2, 96), TrackChunk(noteOnOff), TrackChunk(noteOnOff)}), 1, "", 2,
       kNote},
      {"bytes after the end of track",
       Cat({header, TrackChunk(Cat({noteOnOff, EndOfTrack(), {0x00, 0x90, 0x40, 0x40}}))}), 1, "", 1, kNoteEnd},
      // Damaged events: each left out and counted, the rest read on.
      {"variable-length number of five bytes",
       Cat({header, TrackChunk(Cat({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}, {0x00, 0x80, 0x3C, 0x40}}))}), 1,
       damaged(1), 1, "1 on c0 k60 v64 @1\n1 off c0 k60 v64 @1\n"},
      {"system-exclusive length past the chunk",
       Cat({header, TrackChunk({0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x7F, 0x01, 0x02, 0x00, 0x80, 0x3C, 0x40})}), 1,
       // The sysex swallows the note-off: the note ends with its track.
       damaged(1) + "\n- " + noEnd, 1,
       "0 on c0 k60 v64 @0\n0 off c0 k60 v64 @0\n"},
      // A note-on its track never ends sounds, and is saved, to the end of its track.
      {"note-on without a note-off",
       Cat({header, TrackChunk({0x00, 0x90, 0x3C, 0x40, 0x83, 0x00, 0x90, 0x3E, 0x40, 0x60, 0x80, 0x3E, 0x40, 0x00,
                                0xFF, 0x2F, 0x00})}),
       1, partial + noEnd, 1,
       "0 on c0 k60 v64 @480\n384 on c0 k62 v64 @480\n480 off c0 k62 v64 @384\n480 off c0 k60 v64 @0\n480 meta 2f []\n"},
      {"meta length past the chunk", Cat({header, TrackChunk(Cat({noteOnOff, {0x00, 0xFF, 0x01, 0x8F, 0x7F, 0x41}}))}),
       1, damaged(1), 1, kNote},
      // Each data byte out of place is left out (the delta 00 of the note is one of them).
      {"data bytes before any status", Cat({header, TrackChunk(Cat({{0x00, 0x3C, 0x40}, noteOnOff}))}), 1, damaged(3),
       1, kNote},
      {"undefined statuses F4 and F5", Cat({header, TrackChunk(Cat({{0x00, 0xF4, 0x00, 0xF5}, noteOnOff}))}), 1,
       damaged(2), 1, kNote},
      // The status byte that cuts a message short is lost with the damaged message; the bytes
      // after it are read on (60 as a delta time, 64 as a note without its second data byte).
      {"status byte inside a message", Cat({header, TrackChunk({0x00, 0x90, 0x3C, 0x90, 0x3C, 0x40})}), 1, damaged(2),
       1, ""},
      // The same inside a RIFF form.
      {"RIFF form with a track cut short", RiffForm(Cat({header, Text("MTrk"), Be32(100), noteOnOff})), 1,
       partial + cut, 1, kNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.Clear();
    EXPECT_EQ(Load(c.file), c.result);
    std::vector<std::string> texts = m_ui.Texts();
    if (c.message.empty()) {
      EXPECT_TRUE(texts.empty()) << texts.front();
    } else if (texts.size() != 1) {
      ADD_FAILURE() << texts.size() << " messages";
    } else {
      EXPECT_EQ(texts[0], c.message);
    }
    EXPECT_EQ(Song().GetTrackCount(), c.tracks);
    if (c.lastTrack && Song().GetTrackCount() > 0) {
      EXPECT_EQ(Dump(*Song().GetTrack(Song().GetLastTrack())), c.lastTrack);
    }
    if (!c.result) {
      EXPECT_TRUE(Song().m_ChunkInfo.IsEmpty());
    }
  }
}

TEST_F(SmfRead, MoreThan127TracksIsReportedAsPartialLoad) {
  Bytes file = HeaderChunk(1, 130, 96);
  for (int i = 0; i < 130; ++i) file = Cat({file, TrackChunk(Cat({{0x00, 0xC0, uint8_t(i & 0x7F)}, EndOfTrack()}))});
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Song().GetTrackCount(), 127);
  EXPECT_EQ(Song().GetLastTrack(), 126);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>({"Only part of the file fixture.mid could be loaded:\n- it holds "
                                                    "more tracks than a sequence can keep (127); the later tracks are "
                                                    "left out"}));
}

TEST_F(SmfRead, ExactlyTheLargestTrackCountIsNoPartialLoad) {
  Bytes file = HeaderChunk(1, 127, 96);
  for (int i = 0; i < 127; ++i) file = Cat({file, TrackChunk(EndOfTrack())});
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Song().GetTrackCount(), 127);
  EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(SmfRead, MoreEventsThanATrackKeepsIsReportedAsPartialLoad) {
  // 65,540 timing clocks: the track keeps the first 65,533 and the load says so.
  Bytes events;
  for (int i = 0; i < 65540; ++i) events.insert(events.end(), {0x00, 0xF8});
  ASSERT_EQ(Load(Cat({HeaderChunk(0, 1, 96), TrackChunk(events)})), 1);
  EXPECT_EQ(Song().GetTrack(0)->m_Events.GetCount(), 65533);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>({"Only part of the file fixture.mid could be loaded:\n- a track "
                                                    "holds more events than a track can keep; its later events are "
                                                    "left out"}));
}

TEST_F(SmfRead, LyricTrailingZerosAreDroppedAndShortLyricsMoveInline) {
  Bytes file =
      Cat({HeaderChunk(0, 1, 96),
           TrackChunk(Cat({Meta(0, 0x05, Cat({Text("Hello"), {0, 0, 0}})), Meta(0, 0x05, Cat({Text("Hey"), {0, 0}})),
                           Meta(0, 0x01, Cat({Text("Hey"), {0, 0}}))}))});
  ASSERT_EQ(Load(file), 1);
  const CMidiTrack& track = *Song().GetTrack(0);
  auto* five = AsMetaEvent(Nth(track, 0));
  auto* three = AsMetaEvent(Nth(track, 1));
  auto* text = AsMetaEvent(Nth(track, 2));
  EXPECT_EQ(five->DataSize(), 5u);
  EXPECT_TRUE(five->m_Data.OnHeap());
  EXPECT_EQ(three->DataSize(), 3u);
  EXPECT_FALSE(three->m_Data.OnHeap());
  EXPECT_EQ(text->DataSize(), 5u);  // only lyrics lose their zeros
}

TEST_F(SmfRead, FileThatCannotBeOpenedIsReported) {
  EXPECT_EQ(Song().ReadMidiFile("/nonexistent/folder/song.mid"), 0);
  ASSERT_EQ(m_ui.Messages().size(), 1u);
  EXPECT_EQ(m_ui.Texts()[0], "Unable to open file /nonexistent/folder/song.mid");
}

TEST_F(SmfRead, OpeningADocumentReadsTheFileAndBuildsItsMeasures) {
  std::string path = (MakeTempDir("open") / "song.mid").string();
  Bytes file = Format0File();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  m_doc->SetModifiedFlag(true);
  ASSERT_TRUE(m_doc->OnOpenDocument(path));
  EXPECT_FALSE(m_doc->IsModified());
  EXPECT_EQ(Dump(*Song().GetTrack(0)), kFormat0Dump);
  EXPECT_EQ(m_doc->m_MeasureMap.GetCount(), 2);  // 288 ticks and one measure more
  EXPECT_EQ(m_doc->m_nTimeEnd, 768);
}

TEST_F(SmfRead, AFileWithoutTracksOpensAsAnEmptySequenceWithAMessage) {
  std::string path = (MakeTempDir("empty") / "none.mid").string();
  Bytes file = HeaderChunk(1, 0, 96);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  ASSERT_TRUE(m_doc->OnOpenDocument(path));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>({"The file " + path +
                                                    " holds no tracks. It opens as an empty "
                                                    "sequence."}));
  EXPECT_EQ(Song().GetTrackCount(), 1);
  EXPECT_GT(m_doc->m_MeasureMap.GetCount(), 0);
}

TEST_F(SmfRead, FailedOpenLeavesTheDocumentEmpty) {
  ASSERT_EQ(Load(Format0File()), 1);
  std::string path = (MakeTempDir("bad") / "bad.mid").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("RIFF\x04\x00\x00\x00RMID", f);
  std::fclose(f);
  EXPECT_FALSE(m_doc->OnOpenDocument(path));
  EXPECT_EQ(Song().GetTrackCount(), 0);
  EXPECT_EQ(m_doc->m_MeasureMap.GetCount(), 0);
}

}  // namespace
}  // namespace vuvoze::test
