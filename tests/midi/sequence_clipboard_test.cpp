// The "MIDI_EDIT" block: what a copy writes, what a paste makes of it (tracks, offsets, notes
// paired and de-overlapped, one undo step), and damaged blocks refused whole.

#include <gtest/gtest.h>

#include <algorithm>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"
#include "midi/sequence_clipboard.h"

namespace vuvoze::test {
namespace {

// Copies selected events into a block of bytes, reads the block back and pastes it, checking the
// bytes, the records and the song at each stage. WriteMidiEditBlock takes its events from the
// song's selection, so a test selects first, writes, and then deselects or alters the song before
// PasteBlock. The fixture starts with four tracks, a measure map laid out for 3840 ticks and
// nothing selected. Comparing text dumps of the song shows whether an undo, a redo or a refused
// block left it as expected.
class Clipboard : public MidiTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) Song().AddTrack(true, kNoTrack, false, false);
    m_doc->m_nSongLength = 3840;
    m_doc->RebuildMeasureMap();
    Song().DeselectAll(nullptr);  // each new track's key signature was selected
  }
  // Reads a block that must be whole.
  MidiEditBlock Read(const Bytes& bytes) {
    MidiEditBlock block;
    std::string reason;
    // A refused block fails the test with the reader's reason, but the helper still returns it,
    // without records.
    EXPECT_TRUE(ReadMidiEditBlock(bytes, block, &reason)) << reason;
    return block;
  }
  // Selects a note (both halves) and returns its note-on.
  CMidiNote* SelectedNote(int track, uint8_t key, int32_t on, int32_t off) {
    CMidiNote* note = AddNote(*Song().GetTrack(track), 0, key, on, off);
    note->Select(true, false, nullptr);
    return note;
  }
};

TEST_F(Clipboard, AnEmptySelectionWritesAHeadAlone) {
  Bytes block = WriteMidiEditBlock(Song(), kNoTime);
  // The head takes 18 bytes and starts with the event count, here zero; the first record would
  // begin at offset 18.
  EXPECT_EQ(Hex(block), "00 00 00 00 ff ff ff 7f ff ff ff 7f ff ff ff 7f 7f 00");
  MidiEditBlock read = Read(block);
  EXPECT_EQ(read.records.size(), 0u);
}

TEST_F(Clipboard, ANoteIsWrittenAsItsNoteOnFollowedByItsNoteOff) {
  CMidiNote* first = AddNote(*Song().GetTrack(2), 3, 64, 100, 900);
  CMidiControlChange volume(3, 7, 90);
  volume.m_nTime = 500;
  volume.InsertIntoTrack(*Song().GetTrack(2), true, false, 0, 0, false, false);
  // Selected out of order: the note-off first, then the controller, then the note-on.
  first->GetNoteOff()->CMidiEvent::Select(true, false, nullptr);
  // InsertIntoTrack stores an event of the track's own, so that one has to be looked up and
  // selected, not the local volume.
  for (uint16_t p = Song().GetTrack(2)->m_Events.GetHeadPosition(); p; p = Song().GetTrack(2)->m_Events.NextPosition(p))
    if (Song().GetTrack(2)->EventAt(p)->IsController(7)) Song().GetTrack(2)->EventAt(p)->Select(true, false, nullptr);
  // The qualified call runs the base version, which selects this half alone. Calling Select on the
  // note itself would take both halves at once and lose the order being tested.
  first->CMidiEvent::Select(true, false, nullptr);
  MidiEditBlock block = Read(WriteMidiEditBlock(Song(), kNoTime));
  ASSERT_EQ(block.records.size(), 3u);
  // Records follow the order of selection, not time: the controller at 500 comes before the
  // note-on at 100. The note-off, though selected first, waits for its note-on.
  EXPECT_TRUE(block.records[0].pEvent->IsController(7));
  EXPECT_TRUE(block.records[1].pEvent->IsNoteOn());
  EXPECT_TRUE(block.records[2].pEvent->IsNoteOff());
  EXPECT_EQ(block.records[2].pEvent->AbsTime(), 900);
  // The note starts at 100, which goes to 96 on the grid, and ends at 900, which goes to 912. With
  // kNoTime passed to the copy, the reference time equals the first time.
  EXPECT_EQ(block.header.nFirst, 96) << "the earliest time on the grid of its measure";
  EXPECT_EQ(block.header.nReference, 96);
  EXPECT_EQ(block.header.nLast, 912) << "the latest time on the grid of its own measure";
  EXPECT_EQ(block.header.nLowestTrack, 2);
  EXPECT_EQ(block.header.nHighestTrack, 2);
}

TEST_F(Clipboard, AMetaEventsDataFollowsItsImageOnlyWhenLongerThanFourBytes) {
  // Four and five bytes lie on either side of the limit. Four travel inside the 42-byte image, so
  // the record takes 4 + 42 bytes; with five, the data follows the image and the record takes 4 +
  // 42 + 5.
  for (uint32_t length : {4u, 5u}) {
    SCOPED_TRACE(length);
    // Both passes use one song, so the first pass's event must leave the selection or it would be
    // copied again.
    Song().DeselectAll(nullptr);
    const uint8_t text[5] = {'a', 'b', 'c', 'd', 'e'};
    CMidiMetaEvent meta(kMetaText, length, text);
    meta.m_nTime = 10;
    CMidiTrack& track = *Song().GetTrack(1);
    track.EventAt(meta.InsertIntoTrack(track, true, false, 0, 0, false, false))->Select(true, false, nullptr);
    Bytes bytes = WriteMidiEditBlock(Song(), kNoTime);
    EXPECT_EQ(bytes.size(), MidiEditHeader::kBytes + 4 + 42 + (length > 4 ? length : 0));
    MidiEditBlock block = Read(bytes);
    ASSERT_EQ(block.records.size(), 1u);
    const auto* read = AsMetaEvent(block.records[0].pEvent.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->GetData()), read->DataSize()),
              std::string("abcde", length));
  }
}

TEST_F(Clipboard, PastingFindsTheTracksByTargetOffsetOrSelection) {
  const struct {
    int sourceTrack;
    int target;
    std::vector<int> selectedTracks;
    int expectedTrack;
  } cases[] = {
      {3, kNoTrack, {}, 3},      // the block's own track
      {3, 1, {}, 1},             // the view's track
      {0, kNoTrack, {2, 3}, 2},  // the conductor's events go to the first selected track
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceTrack);
    Song().DeselectAll(nullptr);
    // Track flags are cleared as well, because a track left selected could draw the conductor's
    // events to itself.
    for (auto& t : Song().m_Tracks) t->m_wFlags &= uint16_t(~kTrackSelected);
    SelectedNote(c.sourceTrack, 70, 0, 96);
    MidiEditBlock block = Read(WriteMidiEditBlock(Song(), kNoTime));
    Song().DeselectAll(nullptr);
    for (int t : c.selectedTracks) Song().GetTrack(t)->m_wFlags |= kTrackSelected;
    // The cases share one song and track 3 may already hold its source note, so the count is taken
    // relative to this one. A pasted note adds one to it, not two.
    const int before = Song().GetTrack(c.expectedTrack)->CountSlotEvents(0, true);
    ASSERT_EQ(Song().PasteBlock(block, c.target, 1920, 0), 1);
    EXPECT_EQ(Song().GetTrack(c.expectedTrack)->CountSlotEvents(0, true), before + 1);
    // The note ran from 0 to 96, so pasted at 1920 it ends at 1920 + 96 = 2016.
    EXPECT_NE(Dump(*Song().GetTrack(c.expectedTrack)).find("1920 on c0 k70 v100 @2016"), std::string::npos);
  }
}

TEST_F(Clipboard, APasteIsOneUndoStepThatMakesMissingTracksAndSelectsWhatItPasted) {
  SelectedNote(3, 60, 0, 96);
  MidiEditBlock block = Read(WriteMidiEditBlock(Song(), kNoTime));
  // Cleared after the source note is made, so that the paste is the only step left to undo.
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  m_views.hints.clear();
  m_hooks.transport.clear();
  ASSERT_EQ(Song().PasteBlock(block, kNoTrack, 480, 3), 1);  // to track 6 of a song of tracks 0-3
  ASSERT_NE(Song().GetTrack(6), nullptr);
  EXPECT_NE(Dump(*Song().GetTrack(6)).find("480 on c0 k60 v100 @576"), std::string::npos);
  EXPECT_EQ(m_views.hints.back(), kHintSongLength) << "tracks were made: the whole song is shown again";
  EXPECT_NE(std::find(m_hooks.transport.begin(), m_hooks.transport.end(), std::make_pair(kNotifyTracksChanged, 0u)),
            m_hooks.transport.end());
  EXPECT_EQ(Song().m_Selection.GetCount(), 2) << "the pasted note, both halves";
  const std::string after = DumpSong(Song());
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_TRUE(Song().m_Undo.IsEmpty()) << "one undo step";
  EXPECT_EQ(DumpSong(Song()), before);
  // Redo is the same operation with the two lists exchanged: the group is taken back from m_Redo
  // and its reverse goes to m_Undo.
  ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
  EXPECT_EQ(DumpSong(Song()), after);
}

TEST_F(Clipboard, APastedTempoMetreOrKeyReplacesTheOneOfItsKindItLandsOn) {
  Song().SetTempo(500000, 0);
  Song().SetTimeSignature(3, 2, 24, 8, 0);
  Song().SelectEvents(0, 1, kAllChannelClasses);  // with track 1's key signature
  MidiEditBlock block = Read(WriteMidiEditBlock(Song(), kNoTime));
  Song().DeselectAll(nullptr);
  for (auto& t : Song().m_Tracks) t->m_wFlags &= uint16_t(~kTrackSelected);
  // The song's tempo at 0 now differs from the copied 500000, so the value read after the paste
  // tells which of the two survived.
  Song().SetTempo(400000, 0);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  // The events of a kind at a time, and the tempo in force at 0.
  auto count = [&](int track, uint8_t type, int32_t time) {
    int n = 0;
    const CMidiTrack& t = *Song().GetTrack(track);
    for (uint16_t pos = t.m_Events.GetHeadPosition(); pos; pos = t.m_Events.NextPosition(pos))
      n += t.EventAt(pos)->IsMetaOfType(type) && t.EventAt(pos)->AbsTime() == time;
    return n;
  };
  ASSERT_EQ(Song().PasteBlock(block, kNoTrack, 0, 0), 1);
  EXPECT_EQ(count(0, kMetaTempo, 0), 1);
  EXPECT_EQ(count(0, kMetaTimeSignature, 0), 1);
  EXPECT_EQ(count(1, kMetaKeySignature, 0), 1);
  uint32_t tempo = 0;
  Song().GetTempo(&tempo, 0);
  EXPECT_EQ(tempo, 500000u) << "the pasted tempo wins";
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
  // Pasted at another time they are added.
  ASSERT_EQ(Song().PasteBlock(block, kNoTrack, 384, 0), 1);
  // One tempo is the song's own at 0, back since the undo, and the other is the pasted one at 384.
  EXPECT_EQ(count(0, kMetaTempo, 0) + count(0, kMetaTempo, 384), 2);
  EXPECT_EQ(count(1, kMetaKeySignature, 384), 1);
}

TEST_F(Clipboard, APastedZeroLengthNoteGoesAgainAndASmallPasteHintsItsEvents) {
  CMidiTrack& track = *Song().GetTrack(1);
  CMidiNote* on = Put(track, Note(true, 0, 60, 90), 0);
  Put(track, Note(false, 0, 60, 90), 0);
  on->Select(true, false, nullptr);
  AddNote(track, 0, 62, 0, 48)->Select(true, false, nullptr);
  MidiEditBlock block = Read(WriteMidiEditBlock(Song(), kNoTime));
  // Both halves of both notes are in the block, so the copy keeps the zero-length note and it is
  // the paste that drops it.
  ASSERT_EQ(block.records.size(), 4u);
  struct Lister : IDocumentObserver {
    void OnUpdate(IDocumentObserver*, long hint, void* object) override {
      // The hint may come without an object, in which case the list stays empty.
      if (hint == kHintEventsInserted && object) events = static_cast<CMidUpdateHint*>(object)->m_Events;
    }
    std::vector<CMidiEvent*> events;
  } lister;
  m_doc->AddView(&lister);
  ASSERT_EQ(Song().PasteBlock(block, 2, 960, 0), 1);
  m_doc->RemoveView(&lister);
  ASSERT_EQ(lister.events.size(), 4u);
  // The hint's list keeps a place for each of the four records, and the two of the dropped note
  // are null. Whoever walks such a list has to skip null entries.
  EXPECT_EQ(std::count(lister.events.begin(), lister.events.end(), nullptr), 2) << "the zero-length note is gone";
  EXPECT_EQ(Dump(*Song().GetTrack(2)).find("k60"), std::string::npos);
}

TEST_F(Clipboard, ABlockCutAtEveryByteIsRefusedAndChangesNothing) {
  SelectedNote(1, 60, 0, 96);
  const uint8_t sysex[6] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0xF7};
  CMidiSysExEvent event;
  event.m_Data.Assign(sysex, 6);
  event.m_nTime = 48;
  CMidiTrack& track = *Song().GetTrack(1);
  track.EventAt(event.InsertIntoTrack(track, true, false, 0, 0, false, false))->Select(true, false, nullptr);
  const Bytes whole = WriteMidiEditBlock(Song(), kNoTime);
  // The whole block must read well first; otherwise the refusals below would prove nothing about
  // the cuts.
  ASSERT_EQ(Read(whole).records.size(), 3u);
  const std::string before = DumpSong(Song());
  // The cut stops one byte short of the full size, so no pass sees the whole block.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    MidiEditBlock block;
    std::string reason;
    EXPECT_FALSE(ReadMidiEditBlock(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)), block, &reason))
        << cut;
    EXPECT_FALSE(reason.empty()) << cut;
    // A cut inside the third record leaves two complete ones before it, and even those must not be
    // handed out.
    EXPECT_TRUE(block.records.empty()) << cut;
  }
  // Damaged fields: a count beyond the block, an unknown class, a wrong image size, a status
  // of another class, a data length past the end, bytes after the last event.
  const struct {
    // Offset in the block. A record is a 4-byte image size followed by its image, 38 bytes for a
    // note half, so the first image begins at 22. The third record begins at 18 + 2 * 42 = 102 and
    // its image at 106, which puts the damaged data length at 132.
    size_t at;
    uint8_t value;
  } damages[] = {{0, 9}, {22, 99}, {18, 31}, {30, 0xB0}, {18 + 2 * (4 + 38) + 4 + 26, 0xFF}};
  for (const auto& d : damages) {
    // Each damage goes into a fresh copy, so only one field is wrong at a time.
    Bytes bad = whole;
    ASSERT_LT(d.at, bad.size());
    bad[d.at] = d.value;
    MidiEditBlock block;
    // The reason is optional: a null pointer is accepted even when the block is refused.
    EXPECT_FALSE(ReadMidiEditBlock(bad, block, nullptr)) << d.at;
  }
  Bytes longer = whole;
  longer.push_back(0);
  MidiEditBlock block;
  EXPECT_FALSE(ReadMidiEditBlock(longer, block, nullptr));
  EXPECT_EQ(DumpSong(Song()), before);
}

}  // namespace
}  // namespace vuvoze::test
