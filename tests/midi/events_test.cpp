// The event classes: copies, data blocks, short messages, filters, meta values and verses.

#include <gtest/gtest.h>

#include <cstring>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/edit_tool.h"
#include "midi/event_index_list.h"
#include "midi/midi_note.h"
#include "midi/midi_test_support.h"
#include "midi/midi_track.h"
#include "midi/score_note.h"
#include "midi/smf_format.h"
#include "midi/system_events.h"

namespace vuvoze::test {
namespace {

// Checks the event classes one event at a time, from their data bytes up to their place in a track
// or score. Loose events on the stack are enough for data, filters and matching. Answers that
// depend on the surroundings, such as port, partner or tempo, need an event stored in a track, and
// Put returns that stored event for the checks. The later tests cover the passes of a repeat, the
// anchors of a score and the edit tools that views attach to an event.
class Events : public MidiTest {};

const uint8_t* Bytes8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TEST_F(Events, DataUpToFourBytesIsInlineLongerOnTheHeap) {
  CMidiMetaEvent four(0x01, 4, Bytes8("abcd"));
  CMidiMetaEvent five(0x01, 5, Bytes8("abcde"));
  EXPECT_FALSE(four.m_Data.OnHeap());
  // Code that needs the size of the data whatever its storage must ask DataSize: for the four
  // inline bytes GetDataLength answers 0 and GetDataBlock null.
  EXPECT_EQ(four.GetDataLength(), 0u);  // the length of heap data only
  EXPECT_EQ(four.DataSize(), 4u);
  EXPECT_EQ(four.GetDataBlock(), nullptr);
  EXPECT_TRUE(five.m_Data.OnHeap());
  EXPECT_EQ(five.GetDataLength(), 5u);
  EXPECT_EQ(std::memcmp(five.GetData(), "abcde", 5), 0);
  CMidiMetaEvent empty(0x01, 0, nullptr);
  EXPECT_EQ(empty.GetData(), nullptr);
}

TEST_F(Events, CopiesOwnTheirDataAndOutliveTheOriginal) {
  auto* original = new CMidiSysExEvent;
  // Six bytes are too many for inline storage, so a copy that shared the block would show. The
  // length is passed because the data holds a zero byte.
  original->m_Data.Assign(Bytes8("\x7E\x7F\x09\x01\xF7\x00"), 6);
  CMidiEvent* copy = original->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(typeid(*copy), typeid(CMidiSysExEvent));
  EXPECT_NE(copy->GetData(), original->GetData());
  // The original goes before the copy is read; the copy's bytes must come from a block of its own.
  original->FreeSelf();
  EXPECT_EQ(std::memcmp(copy->GetData(), "\x7E\x7F\x09\x01\xF7\x00", 6), 0);
  // Overwriting an event of the same class copies the data too; another class is refused.
  CMidiSysExEvent target;
  target.CopyFrom(copy, true);
  EXPECT_EQ(target.DataSize(), 6u);
  CMidiProgramChange program;
  EXPECT_FALSE(target.AssignFrom(program));
  EXPECT_EQ(program.CopyRawFrom(target), 0);
}

TEST_F(Events, ChannelMessagesPlayOnTheirSlotsPortAndChannel) {
  CMidiTrack& track = AddTrack();
  // The high digit of a slot key is the port, the low digit the channel counted from 0, so 9 is
  // channel 10.
  track.m_aSlotKey[3] = 0x19;  // port 1, MIDI channel 10
  CMidiProgramChange program;
  program.m_nChannel = 3;
  program.m_nData1 = 33;
  auto* stored = Put(track, program, 0);
  EXPECT_EQ(stored->GetPortChannelKey(), 0x19);
  // The event's own channel, 3, only picks the slot; the message carries the port and channel of
  // the slot's key. Put together, it is 0x010021C9: port 1, program 33 (0x21), status 0xC9.
  EXPECT_EQ(stored->GetShortMessage(0), 0x01000000u | 33u << 8 | 0xC9u);
  auto* control = Put(track, CMidiControlChange(3, 7, 100), 0);
  EXPECT_EQ(control->GetShortMessage(0), 0x01000000u | 100u << 16 | 7u << 8 | 0xB9u);
  // Status 0xB2 is still a control change, so it is accepted and its low digit is stored as the
  // channel. The 0xC2 below would make the event a program change and is refused.
  EXPECT_EQ(control->SetShortMessage(0x00405AB2), 1);
  EXPECT_EQ(control->m_nChannel, 2);
  EXPECT_EQ(control->m_nData1, 0x5A);
  EXPECT_EQ(control->SetShortMessage(0x00405AC2), 0);  // another status class
  CMidiQuarterFrame frame;
  EXPECT_EQ(frame.GetShortMessage(0), 0u);
  EXPECT_EQ(frame.SetShortMessage(0xF1), 0);
}

TEST_F(Events, FilterBitsSortEventsByKind) {
  struct Case {
    std::unique_ptr<CMidiEvent> event;
    uint32_t bit;
  };
  Case cases[] = {{std::make_unique<CMidiNote>(true, kNoVoice), kFilterNoteOn},
                  {std::make_unique<CMidiNote>(false, kNoVoice), kFilterNoteOff},
                  {std::make_unique<CMidiControlChange>(), kFilterControl},
                  {std::make_unique<CMidiMetaEvent>(), kFilterMeta},
                  {std::make_unique<CMidiSysExEvent>(), kFilterSysEx},
                  {std::make_unique<CMidiSysExEvent>(kStatusEscape), kFilterSysEx},
                  {std::make_unique<CMidiProgramChange>(), kFilterProgram},
                  {std::make_unique<CMidiPolyPressure>(), kFilterPolyPressure},
                  {std::make_unique<CMidiChannelPressure>(), kFilterChannelPressure},
                  {std::make_unique<CMidiPitchBend>(), kFilterPitchBend},
                  {std::make_unique<CMidiSystemEvent>(0xF8), kFilterOther},
                  {std::make_unique<CMidiSongSelect>(), kFilterOther}};
  for (const Case& c : cases) {
    // Walks the single bits up to kFilterOther and expects each event to pass on its own bit
    // alone. A kind that passed on two bits, or on none, would fail.
    for (uint32_t bit = 1; bit <= kFilterOther; bit <<= 1)
      EXPECT_EQ(c.event->PassesFilter(bit) != 0, bit == c.bit) << typeid(*c.event).name() << " bit " << bit;
  }
}

TEST_F(Events, EachStatusMakesItsEventClass) {
  struct Case {
    uint8_t status;
    // A reference, since std::type_info cannot be copied.
    const std::type_info& type;
  } cases[] = {
      {0x80, typeid(CMidiNote)},          {0x9F, typeid(CMidiNote)},          {0xA0, typeid(CMidiPolyPressure)},
      {0xB5, typeid(CMidiControlChange)}, {0xC0, typeid(CMidiProgramChange)}, {0xD0, typeid(CMidiChannelPressure)},
      {0xE0, typeid(CMidiPitchBend)},     {0xF0, typeid(CMidiSysExEvent)},    {0xF7, typeid(CMidiSysExEvent)},
      {0xF1, typeid(CMidiQuarterFrame)},  {0xF2, typeid(CMidiSongPointer)},   {0xF3, typeid(CMidiSongSelect)},
      {0xFF, typeid(CMidiMetaEvent)},     {0xFE, typeid(CMidiSystemEvent)}};
  for (const Case& c : cases) {
    auto event = CreateEventForStatus(c.status);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(typeid(*event), c.type) << std::hex << int(c.status);
  }
  EXPECT_TRUE(CreateEventForStatus(0x90)->IsNoteOn());
  EXPECT_TRUE(CreateEventForStatus(0x80)->IsNoteOff());
  EXPECT_EQ(CreateEventForStatus(0x7F), nullptr);
}

TEST_F(Events, NoteVelocityFollowsScalingAndAccent) {
  CMidiNote note(true, kNoVoice);
  note.SetVelocityScale(true, 20);
  // The scale takes effect when the velocity is set: 100 becomes 120, while 120 would pass 127 and
  // is held there.
  note.SetVelocity(100);
  EXPECT_EQ(note.GetVelocity(), 120);
  note.SetVelocity(120);
  EXPECT_EQ(note.GetVelocity(), 127);
  note.SetAccent(true);
  // With the accent on, even a velocity of 5 comes out as 110.
  note.SetVelocity(5);
  EXPECT_EQ(note.GetVelocity(), 110);
  // A note-on message of velocity 0 makes a note-off.
  EXPECT_EQ(note.SetShortMessage(0x00003C92), 1);
  EXPECT_TRUE(note.IsNoteOff());
  // The status is stored without the channel digit 2 of the message.
  EXPECT_EQ(note.m_bStatus, 0x80);
}

TEST_F(Events, NoteBarHeightShowsVelocityAndIsAtLeastOneTickWide) {
  CMidiTrack& track = AddTrack();
  struct Case {
    uint8_t velocity;
    int32_t height;
  } cases[] = {{0, 2}, {1, 2}, {2, 2}, {127, 126}};
  for (const Case& c : cases) {
    auto* on = Put(track, Note(true, 0, 62, c.velocity), 100);
    auto* off = Put(track, Note(false, 0, 62, 0), 100);
    // The notes of earlier cases stay in the track at the same tick and key, so this makes sure
    // that the new note-on found its own note-off.
    ASSERT_EQ(on->GetPartner(), off);
    MidiRect r = on->GetDrawRect(nullptr);
    // The height is the velocity rounded down to an even number, but at least 2: 127 gives 126,
    // and 0 and 1 give 2. Both halves lie at tick 100, so the width of 1 is the minimum for a note
    // without length.
    EXPECT_EQ(r.top - r.bottom, c.height) << int(c.velocity);
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_EQ((r.top + r.bottom) / 2, 2 * 128 + 64);  // centred in the key's row
  }
  EXPECT_EQ(CMidiNote().GetDrawRect(nullptr), MidiRect{});  // no partner: nothing to draw
}

TEST_F(Events, ResetLinksKeepsTheAbsoluteTime) {
  CMidiControlChange parent;
  parent.m_nTime = 1000;
  parent.m_nLevel = 3;
  CMidiControlChange child;
  child.m_pParent = &parent;
  child.m_nTime = 20;
  child.m_nLevel = -1;
  // A child stores its time and level relative to its parent: 1000 + 20 = 1020 and 3 - 1 = 2.
  // Moving the parent moves the child without touching it.
  EXPECT_EQ(child.AbsTime(), 1020);
  EXPECT_EQ(child.GetAbsLevel(), 2);
  parent.m_nTime = 1100;
  EXPECT_EQ(child.AbsTime(), 1120);  // follows its parent
  child.m_wSelPos = 4;
  // Once the parent is gone, the child's own time has to hold the full 1120. The level is not
  // carried over in this way: it becomes 0, not 2.
  child.ResetLinks();
  EXPECT_EQ(child.m_pParent, nullptr);
  EXPECT_EQ(child.AbsTime(), 1120);
  EXPECT_EQ(child.m_nLevel, 0);
  EXPECT_EQ(child.m_wSelPos, 0);
  // Objects that are not events answer the neutral values of the root.
  EXPECT_EQ(Song().GetTrackIndex(), kNoTrack);
  EXPECT_EQ(Song().GetTrackSlot(), 0);
  EXPECT_EQ(Song().GetRect(), MidiRect{});
}

TEST_F(Events, SetTimeClampsAndLengthensTheSongOfItsTrack) {
  CMidiTrack& track = AddTrack();
  m_doc->m_nSongLength = 1000;
  CMidiControlChange* event = Put(track, CMidiControlChange(), 10);
  event->SetTime(-5);
  EXPECT_EQ(event->AbsTime(), 0);
  m_views.hints.clear();
  // 1500 lies beyond the song's 1000 ticks, so the song grows to 1500 and the views get exactly
  // one hint. The hints were cleared first to leave out those of the setup.
  event->SetTime(1500);
  EXPECT_EQ(m_doc->m_nSongLength, 1500);
  EXPECT_EQ(m_views.hints, std::vector<long>({kHintSongLength}));
  // An event in no track belongs to no song and lengthens none.
  CMidiControlChange loose;
  loose.SetTime(4000);
  EXPECT_EQ(loose.AbsTime(), 4000);
  EXPECT_EQ(m_doc->m_nSongLength, 1500);
}

TEST_F(Events, TempoMarksOfAScoreAreRelativeToTheSongTempo) {
  static const int kScore = 0;
  // Only the pointer being set makes the song a score's here; an int serves as its target.
  m_doc->m_pLinkedScore = &kScore;
  CMidiTrack& track = AddTrack();
  uint8_t absolute[3] = {0x07, 0xA1, 0x20};  // 500,000
  Put(track, CMidiMetaEvent(kMetaTempo, 3, absolute), 0);
  uint8_t two[3] = {0, 0, 2};
  auto* mark = Put(track, CMidiMetaEvent(kMetaTempo, 3, two), 10);
  mark->SetAbsLevel(-1);
  mark->m_nTempoPercent = 50;
  // Half the speed means twice the time per quarter: 500,000 * 100 / 50 = 1,000,000 microseconds.
  // The value 2 in the mark's data is not used as a tempo.
  EXPECT_EQ(mark->GetShortMessage(0), 0x89000000u | 1000000u);
  uint32_t tempo = 0;
  ASSERT_EQ(mark->GetMetaValues(nullptr, &tempo, nullptr, nullptr, nullptr, nullptr), 1);
  // Four quarters of 1,000,000 microseconds each.
  EXPECT_EQ(tempo, 4000000u);  // per whole note
  // A percentage of 0 means no scaling, not a division by zero: the song tempo of 500,000 comes
  // back.
  mark->m_nTempoPercent = 0;
  EXPECT_EQ(mark->GetShortMessage(0), 0x89000000u | 500000u);
  m_doc->m_pLinkedScore = nullptr;  // a file's tempo of value 2 is just a (very fast) tempo
  EXPECT_EQ(mark->GetShortMessage(0), 0x89000002u);
}

TEST_F(Events, TempoEventsMatchByLevel) {
  struct Case {
    int a, b;
    // The values count only when both levels are negative, and even then they need not be equal: 1
    // and 3 match, 1 and 2 do not. Otherwise the levels decide: 0 matches either sign, and two
    // positive levels match, but -1 and 1 do not.
    uint8_t valueA, valueB;
    bool match;
  } cases[] = {{0, 1, 9, 9, true},   {0, -1, 9, 9, true},  {1, 2, 9, 9, true},
               {-1, 1, 9, 9, false}, {-1, -1, 1, 3, true}, {-1, -1, 1, 2, false}};
  for (const Case& c : cases) {
    uint8_t da[3] = {0, 0, c.valueA};
    uint8_t db[3] = {0, 0, c.valueB};
    CMidiMetaEvent a(kMetaTempo, 3, da);
    CMidiMetaEvent b(kMetaTempo, 3, db);
    a.m_nLevel = int16_t(c.a);
    b.m_nLevel = int16_t(c.b);
    EXPECT_EQ(a.Matches(b) != 0, c.match) << c.a << " " << c.b;
  }
  CMidiMetaEvent name(kMetaTrackName, 0, nullptr);
  CMidiMetaEvent text(kMetaText, 0, nullptr);
  EXPECT_FALSE(name.Matches(text));
  // Meta events of other types match by type alone; an empty track name matches one with text.
  EXPECT_TRUE(name.Matches(CMidiMetaEvent(kMetaTrackName, 1, Bytes8("x"))));
}

TEST_F(Events, OfTwoTimeSignaturesAtOneTimeInAScoreOnlyTheLaterSounds) {
  static const int kScore = 0;
  CMidiTrack& track = AddTrack();
  uint8_t sig[4] = {3, 2, 24, 8};
  auto* first = Put(track, CMidiMetaEvent(kMetaTimeSignature, 4, sig), 0);
  // Same tick and same data as the first, so only the order in the track tells the two apart.
  auto* second = Put(track, CMidiMetaEvent(kMetaTimeSignature, 4, sig), 0);
  EXPECT_TRUE(first->IsAudible());  // a file's sequence plays both
  m_doc->m_pLinkedScore = &kScore;
  EXPECT_FALSE(first->IsAudible());
  EXPECT_TRUE(second->IsAudible());
  // Beats, the power of two of the beat unit and the last byte are packed: 0x93030208 for 3/4. The
  // third data byte, 24, is left out.
  EXPECT_EQ(second->GetShortMessage(0), 0x93000000u | 3u << 16 | 2u << 8 | 8u);
}

TEST_F(Events, LyricVersesRepeatOverThePasses) {
  // Byte 0x19 separates the verses: "la" is bytes 0-1, "lo" bytes 3-4 and "_" byte 6.
  CMidiMetaEvent lyric(kMetaLyric, 7, Bytes8("la\x19lo\x19_"));
  uint32_t start = 0, length = 0;
  EXPECT_EQ(lyric.GetVerse(2, &start, &length), 2);
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(lyric.GetVerse(5, &start, &length), 3);  // beyond: the number of verses
  EXPECT_EQ(length, 0u);
  // The literal is split after \x19 because b, c and d are hex digits and would be read as part of
  // the escape.
  CMidiMetaEvent two(kMetaLyric, 5,
                     Bytes8("a\x19"
                            "bcd"));
  std::string played;
  for (int pass = 1; pass <= 4; ++pass) {
    // The return value is the pass asked for, not the verse found. With two verses, pass 3 starts
    // over with the first, so the text has to be taken from start and length.
    ASSERT_EQ(two.GetVerseForPass(pass, &start, &length), pass);
    played += std::string(reinterpret_cast<const char*>(two.GetData()) + start, length) + ",";
  }
  EXPECT_EQ(played, "a,bcd,a,bcd,");
  CMidiMetaEvent empty(kMetaLyric, 0, nullptr);
  EXPECT_EQ(empty.GetVerseForPass(3, &start, &length), 3);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(lyric.GetLastColumn(), 8);
  // The column depends on the type as well as the size: 7 bytes of lyric give 8, 5 bytes of SMPTE
  // offset give 9 and 3 bytes of tempo give 5.
  EXPECT_EQ(CMidiMetaEvent(kMetaSmpteOffset, 5, Bytes8("12345")).GetLastColumn(), 9);
  EXPECT_EQ(CMidiMetaEvent(kMetaTempo, 3, Bytes8("123")).GetLastColumn(), 5);
}

// A view that keeps tools in its list, as the sequencer views do.
struct ToolView : IToolView {
  bool IsClosing() const override { return closing; }
  CEventIndexList& ToolList() override { return tools; }
  CMidEditTool* NewTool(CMidiItem& item) {
    auto* tool = new CMidEditTool(this);
    // The tool keeps its position in the view's list, while the item holds it in a chain of its
    // own. It is thus in two places and has to leave both.
    tool->m_wListPos = tools.AddTail(tool);
    item.AddEditTool(tool);
    return tool;
  }
  bool closing = false;
  CEventIndexList tools;
};

TEST_F(Events, OnlyAControlChangeOfAnyChannelIsTakenAsOne) {
  CMidiControlChange control(5, 7, 100);
  CMidiProgramChange program;
  CMidiChannelPressure pressure;
  CMidiPitchBend bend;
  // The status is compared without its channel, so channel 5 passes. Null is allowed and gives
  // null.
  EXPECT_EQ(AsControlChangeEvent(&control), &control);
  EXPECT_EQ(AsControlChangeEvent(nullptr), nullptr);
  for (CMidiEvent* other : std::initializer_list<CMidiEvent*>{&program, &pressure, &bend})
    EXPECT_EQ(AsControlChangeEvent(other), nullptr) << int(other->m_bStatus);
}

// The passes of a repeat on which a measure plays: pass n is bit n - 1; passes outside 1-32
// are ignored; a repeat's first measure counts at least two passes.
TEST_F(Events, MeasurePassesAddRemoveAndCount) {
  CMidiScoreMirrorNote m;
  // Passes 1 and 3 set bits 0 and 2, which makes 0x5.
  for (int pass : {1, 3, 0, 33, -1}) m.AddPass(pass);
  EXPECT_EQ(m.m_dwPassSet, 0x5u);
  // IsPass counts from 0, unlike AddPass and RemovePass: IsPass(0) asks for pass 1 and IsPass(31)
  // for pass 32.
  EXPECT_TRUE(m.IsPass(0));
  EXPECT_FALSE(m.IsPass(1));
  EXPECT_TRUE(m.IsPass(2));
  EXPECT_FALSE(m.IsPass(32));
  EXPECT_FALSE(m.IsPass(-1));
  EXPECT_EQ(m.GetPassCount(), 2);
  m.RemovePass(1);
  m.RemovePass(0);
  m.RemovePass(40);
  EXPECT_EQ(m.m_dwPassSet, 0x4u);
  EXPECT_EQ(m.GetPassCount(), 1);
  m.m_bRepeat = kRepeatFirst;
  // One pass is left in the set, but the count is raised to 2. With passes 1, 3 and 32 set below,
  // the set itself gives 3.
  EXPECT_EQ(m.GetPassCount(), 2) << "a repeat plays its first measure twice";
  m.AddPass(32);
  m.AddPass(1);
  EXPECT_EQ(m.GetPassCount(), 3);
  EXPECT_TRUE(m.IsPass(31));
}

// A score's anchors are found by their key: the page and system word with the anchor's
// occurrence in that system (1 the first). Two anchors on system (0,0,0), three on (0,0,1)
// and one on (0,1,0), in time order.
TEST_F(Events, AnchorKeysFindAndCountTheAnchorsOfASystem) {
  CMidiTrack& track = AddTrack();
  const uint8_t systems[][2] = {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 0}};
  uint16_t pos[6] = {};
  for (int i = 0; i < 6; ++i) {
    CMidiScoreNote anchor;
    anchor.m_nTime = i * 384;
    // The second and third arguments are the page and the system. They fill the bytes above the
    // lowest one of the address word, and in a key the lowest byte holds the occurrence.
    anchor.SetScoreAddress(0, systems[i][0], systems[i][1], 0);
    pos[i] = anchor.InsertWithScoreParent(track);
    ASSERT_NE(pos[i], 0) << i;
  }
  constexpr uint32_t kSystem0 = 0x00000000u, kSystem1 = 0x00000100u, kPage1 = 0x00010000u;
  // The occurrence starts again at 1 in each system, so the third anchor has the key kSystem1 | 1.
  const uint32_t keys[6] = {kSystem0 | 1, kSystem0 | 2, kSystem1 | 1, kSystem1 | 2, kSystem1 | 3, kPage1 | 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(GetScoreNoteKey(track, pos[i]), keys[i]) << i;
    EXPECT_EQ(FindScoreNoteByKey(track, keys[i]), pos[i]) << i;
    EXPECT_EQ(FindScoreNoteAtKey(track, keys[i]), pos[i]) << i;
  }
  const struct {
    uint32_t key;
    uint16_t at;  // FindScoreNoteAtKey: the first anchor at or after the key
    int count;    // CountScoreNotesInSystem: the anchors of the key's system
  } cases[] = {
      {kSystem0 | 0, pos[0], 2},  // occurrence 0 comes before the system's first anchor
      {kSystem0 | 7, pos[2], 2},  // past the system's last: the next system's first
      {kSystem1 | 4, pos[5], 3},  // and across a page
      {kPage1 | 2, 0, 1},         // past the last anchor: none
      {0x00020000u | 1, 0, 0},    // a page without anchors
      {0xFFFFFFFFu, 0xFFFF, 0},   // no key
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindScoreNoteAtKey(track, c.key), c.at) << std::hex << c.key;
    // The count ignores the occurrence in the key: kSystem0 | 7 names no anchor, yet its system
    // still counts 2. For the position, 0 means that no anchor follows, while 0xFFFF is the answer
    // to the key of all ones.
    EXPECT_EQ(CountScoreNotesInSystem(track, c.key), c.count) << std::hex << c.key;
  }
}

// The conversion's context block (the carried bytes and the four carried groups) is copied
// whole from another anchor; the anchor's own place and values stay.
TEST_F(Events, AnAnchorTakesTheContextBlockOfAnotherWhole) {
  CMidiScoreNote from, to;
  for (int i = 0; i < 4; ++i) {
    from.m_aCarried[i] = uint8_t(10 + i);
    // The bytes run 1-4, 17-20, 33-36 and 49-52, all different and none zero, so a group that is
    // skipped or lands in the wrong place shows up.
    for (int j = 0; j < 4; ++j) from.m_aCarriedGroups[i][j] = uint8_t(16 * i + j + 1);
  }
  from.SetScoreAddress(1, 2, 3, 4);
  from.m_nKey = 3;
  to.SetScoreAddress(5, 6, 7, 8);
  to.CopyContext(from);
  EXPECT_EQ(std::memcmp(to.m_aCarried, from.m_aCarried, sizeof to.m_aCarried), 0);
  EXPECT_EQ(std::memcmp(to.m_aCarriedGroups, from.m_aCarriedGroups, sizeof to.m_aCarriedGroups), 0);
  EXPECT_EQ(to.AddressWord(), 0x05060708u);
  // The source has key 3; 0 is the target's own value, which the copy must leave alone.
  EXPECT_EQ(to.m_nKey, 0);
}

TEST_F(Events, EditToolsFollowSelectionAndLeaveWithTheirItem) {
  CMidiTrack& track = AddTrack();
  auto* event = Put(track, CMidiControlChange(0, 7, 1), 0);
  ToolView a, b;
  CMidEditTool* ta = a.NewTool(*event);
  CMidEditTool* tb = b.NewTool(*event);
  EXPECT_EQ(event->FindEditTool(&a), ta);
  EXPECT_EQ(event->FindEditTool(&b), tb);
  event->Select(true, false, nullptr);
  EXPECT_TRUE(ta->m_wFlags & kToolFollows);
  EXPECT_TRUE(tb->m_wFlags & kToolFollows);
  CMidEditTool stranger(&a);
  // The stranger belongs to view a, as ta does, so removal must go by the tool itself and not by
  // its view.
  EXPECT_EQ(event->RemoveEditTool(&stranger), nullptr);  // not in the chain: nothing changes
  EXPECT_EQ(event->FindEditTool(&a), ta);
  b.closing = true;  // a closing view keeps its tool
  // Emptying the event's chain also takes ta out of the list of view a. View b is closing, so its
  // list keeps tb, which is left for the test to delete.
  event->DetachEditTools();
  EXPECT_EQ(event->m_pFirstTool, nullptr);
  EXPECT_FALSE(event->IsSelected());  // and the event left the selection
  EXPECT_EQ(a.tools.GetCount(), 0);
  EXPECT_EQ(b.tools.GetCount(), 1);
  delete tb;
}

}  // namespace
}  // namespace vuvoze::test
