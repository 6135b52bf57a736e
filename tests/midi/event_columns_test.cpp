// The event list's rows: what every kind of event shows in each column, which typed texts a
// column refuses, and what a change does to the track, the views and the undo history.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"
#include "midi/system_events.h"

namespace vuvoze::test {
namespace {

// Builds events in the second track of a song and checks them through the calls the event list
// makes on them: column texts and titles, validity checks, stored values, edits and choice
// editors. The fixture's helpers insert an event and hand back the stored one, so checks and edits
// act on what the track holds. SetText stores a checked text directly, while ApplyColumnText and
// ApplyEditorIndex also return the hint for the views. Tests of undo compare dumps of the whole
// song taken before and after, so a dump has to be taken before the first edit it covers.
class EventColumns : public MidiTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) Song().AddTrack(true, kNoTrack, false, false);
    track_ = Song().GetTrack(1);
    // Plain ticks and plain velocity numbers let the expected rows be written as constants. A test
    // that needs measures and beats overrides the time format itself.
    m_env.nTimeFormat = kTimeFormatTicks;
    m_env.nVelocityFormat = kVelocityFormatValue;
  }
  // Inserts a copy of event at time into the test track as an edit does; the stored copy.
  template <class E>
  E* Insert(E event, int32_t time) {
    event.m_nTime = time;
    // InsertIntoTrack returns the index at which the event was stored, and EventAt turns that into
    // the stored event. The cast yields null if the stored event is not an E, so a table that
    // collects these pointers has to check them.
    return dynamic_cast<E*>(track_->EventAt(event.InsertIntoTrack(*track_, true, false, 0, 0, false, false)));
  }
  CMidiMetaEvent* InsertMeta(uint8_t type, std::initializer_list<uint8_t> bytes, int32_t time) {
    std::vector<uint8_t> data(bytes);
    // The vector outlives the whole insertion, so the pointer to its bytes stays valid throughout.
    // Its size becomes the event's length; an empty list makes a meta event without data.
    return Insert(CMidiMetaEvent(type, uint32_t(data.size()), data.data()), time);
  }
  CMidiMetaEvent* InsertText(uint8_t type, const char* text, int32_t time) {
    // The length is that of the characters alone; the terminating zero is not part of the event's
    // data.
    return Insert(CMidiMetaEvent(type, uint32_t(std::strlen(text)), reinterpret_cast<const uint8_t*>(text)), time);
  }
  static std::string Row(const CMidiEvent& event) {
    std::string row;
    // Joins the columns with bars, from the status to the event's last column, capped at the
    // number of columns there are. An empty column still adds its bar, so "F6||0|||" is six
    // columns of which the status and the time hold text. A row's length is thereby checked too:
    // the meta event of type 0x90 without data stops one column earlier than that.
    for (int c = 0; c <= std::min(event.GetLastColumn(), kEventColumnCount - 1); ++c)
      row += (c ? "|" : "") + event.GetColumnText(c);
    return row;
  }
  CMidiTrack* track_ = nullptr;
};

TEST_F(EventColumns, EveryKindOfEventShowsItsRow) {
  CMidiNote* note = AddNote(*track_, 0, 60, 96, 144, 100);
  CMidiPolyPressure poly;
  poly.m_nData1 = 61;
  poly.m_nData2 = 30;
  CMidiChannelPressure pressure;
  pressure.m_nData1 = 50;
  pressure.m_nChannel = 3;
  CMidiPitchBend bend;
  bend.m_nData1 = 0;
  // The second data byte carries the upper seven bits: 0x40 * 128 + 0 = 8192, the centre of the
  // bend range and the value expected in the row.
  bend.m_nData2 = 0x40;
  CMidiProgramChange program;
  program.m_nData1 = 0;
  CMidiQuarterFrame frame;
  frame.m_nMessageType = 3;
  frame.m_nValue = 5;
  CMidiSysExEvent sysex;
  // This event is not inserted into a track; its row shows the status in hexadecimal and time 0.
  CMidiEvent plain(0xF6);

  struct Case {
    const char* what;
    const CMidiEvent* event;
    const char* row;
  };
  // Channels are stored from zero and shown from one, so the stored 3 of the channel pressure
  // reads " 4". The tempo bytes 07 A1 20 make 500000 microseconds a quarter, and 60000000 / 500000
  // = 120. In the key signature 0xFD is -3 as a signed byte, hence three flats, and the time
  // signature's second byte is a power of two: 2^3 = 8. The byte 0x19 divides a lyric into verses,
  // each with a column of its own.
  const Case cases[] = {
      {"note-on", note, "Note On|1|96|48|C-5|100"},
      {"note-off", note->GetPartner(), "Note Off|1|144|48|C-5|100"},
      {"key pressure", Insert(poly, 10), "Poly. key press.| 1|10||C#-5|  30"},
      {"volume", Insert(CMidiControlChange(2, 7, 100), 11), "@ Volume| 3|11||| 100"},
      {"mode message", Insert(CMidiControlChange(0, 123, 0), 12), "~ All Notes Off| 1|12|||   0"},
      {"undefined controller", Insert(CMidiControlChange(0, 3, 1), 13), "@ Undefined| 1|13|||   1"},
      {"program", Insert(program, 14), "Program Change| 1|14|||Grand Piano"},
      {"channel pressure", Insert(pressure, 15), "Channel Presure| 4|15|||  50"},
      {"pitch bend", Insert(bend, 16), "Pitch Bend Change| 1|16|||8192"},
      {"system exclusive", Insert(sysex, 17), "System Exclusive||17|||"},
      {"quarter frame", Insert(frame, 18), "Time Code||18||   3|   5"},
      {"song position", Insert(CMidiSongPointer(), 19), "Song Position||19|||"},
      {"song select", Insert(CMidiSongSelect(), 20), "Song Selection||20|||"},
      {"real-time", Insert(CMidiSystemEvent(0xF8), 21), "Simple||21|||"},
      {"event of no class", &plain, "F6||0|||"},
      {"tempo", InsertMeta(kMetaTempo, {0x07, 0xA1, 0x20}, 0), "# Tempo||0|||120"},
      {"key signature", InsertMeta(kMetaKeySignature, {0xFD, 0x01}, 0), "# Key Signature||0|||3 b|minor"},
      {"time signature", InsertMeta(kMetaTimeSignature, {6, 3, 24, 8}, 0), "# Time Signature||0|||6|8|24|8"},
      {"lyric with two verses", InsertText(kMetaLyric, "la\x19lu", 30), "# Lyric||30|||la|lu||"},
      {"marker", InsertText(0x06, "Coda", 31), "# Marker||31|||Coda"},
      {"channel prefix", InsertMeta(kMetaChannelPrefix, {9}, 32), "# Channel Prefix||32|||9"},
      {"undefined meta", InsertMeta(0x60, {1}, 33), "# Undefined||33|||1"},
      {"high meta type", InsertMeta(0x90, {}, 34), "# Undefined||34||"},
  };
  for (const Case& c : cases) {
    // A null here means that an insertion stored an event of another class. It has to stop the
    // test, since the next line dereferences the pointer.
    ASSERT_NE(c.event, nullptr) << c.what;
    EXPECT_EQ(Row(*c.event), c.row) << c.what;
  }

  // The second-parameter texts of meta events, where they differ from the value columns.
  struct MetaCase {
    // The bytes live as long as the metas array because aggregate initialization extends the life
    // of the list's storage. Giving MetaCase a constructor that takes the list would leave this
    // member dangling.
    std::initializer_list<uint8_t> bytes;
    uint8_t type;
    const char* p2;
  };
  // The second-parameter text gives a tempo as the stored microseconds, 500000, where the column
  // shows 120 beats a minute. It also puts into one padded string what the columns split up.
  const MetaCase metas[] = {
      {{0x07, 0xA1, 0x20}, kMetaTempo, "500000"},
      {{0xFD, 0x01}, kMetaKeySignature, "3 b  Minor"},
      {{0x00, 0x00}, kMetaKeySignature, "C    Major"},
      {{0x02, 0x00}, kMetaKeySignature, "2 #  Major"},
      {{6, 3, 24, 8}, kMetaTimeSignature, "6/8   24   8"},
      {{1, 2, 3, 4, 5}, kMetaSmpteOffset, " 1  2  3  4  5"},
  };
  for (const MetaCase& m : metas) {
    CMidiMetaEvent* meta = InsertMeta(m.type, m.bytes, 40);
    EXPECT_EQ(meta->GetP2Text(), m.p2);
  }
  CMidiMetaEvent* keyC = InsertMeta(kMetaKeySignature, {0x00, 0x00}, 41);
  // In its own column the key name has no padding and the mode is in lower case, unlike the "C
  // Major" of the second-parameter text.
  EXPECT_EQ(keyC->GetColumnText(5), "C");
  EXPECT_EQ(keyC->GetColumnText(6), "major");

  // Titles: the base's, and those the note and the key pressure give their parameters.
  EXPECT_EQ(plain.GetColumnTitle(0), "Status");
  EXPECT_EQ(plain.GetColumnTitle(1), "Channel");
  EXPECT_EQ(plain.GetColumnTitle(2), "Time");
  // Column 9 is titled as the sixth parameter, and a column past it gets an empty title rather
  // than an error.
  EXPECT_EQ(plain.GetColumnTitle(9), "P6");
  EXPECT_EQ(plain.GetColumnTitle(10), "");
  EXPECT_EQ(note->GetColumnTitle(4), "Pitch");
  EXPECT_EQ(note->GetColumnTitle(5), "Velocity");
  // The indices 2 and 6 pick the key pressure and the program change out of the table above, so
  // rows added or moved before them must be matched here. A program change puts the name of its
  // program in the title.
  EXPECT_EQ(cases[2].event->GetColumnTitle(5), "Pressure");
  EXPECT_EQ(cases[6].event->GetColumnTitle(5), "Grand Piano");
}

TEST_F(EventColumns, TimesAndDurationsFollowTheTimeFormat) {
  m_env.nTimeFormat = kTimeFormatMeasureBeatTick;
  // The measure map is rebuilt before any time is read as measures and beats.
  m_doc->RebuildMeasureMap();
  const int32_t quarter = int32_t(Song().m_Header.m_wDivision);
  // The note starts four and a half quarters in, which is half a beat into the second measure, and
  // lasts one quarter. That gives "2:1:" for its time and "0:1:" for its duration, while the
  // duration's numeric value stays in ticks.
  CMidiNote* note = AddNote(*track_, 0, 60, 4 * quarter + quarter / 2, 5 * quarter + quarter / 2);
  // The time counts measures and beats from one, the duration from zero.
  EXPECT_EQ(note->GetTimeText(), m_doc->FormatTime(note->AbsTime(), kTimeFormatMeasureBeatTick, false));
  EXPECT_EQ(note->GetTimeText().substr(0, 4), "2:1:");
  EXPECT_EQ(note->GetDurationText().substr(0, 4), "0:1:");
  EXPECT_EQ(note->GetValue(kEventColumnDuration), quarter);
}

TEST_F(EventColumns, VelocitiesAsNumbersAndPercentages) {
  struct Case {
    int format;
    int value;
    const char* text;
  };
  // 127 counts as the full 100 percent, so 64 gives 64 * 100 / 127 = 50.4, shown as 50.
  for (const Case& c : {Case{kVelocityFormatValue, 127, "127"}, Case{kVelocityFormatPercent, 127, "100 %"},
                        Case{kVelocityFormatPercent, 64, "50 %"}, Case{kVelocityFormatPercent, 0, "0 %"}})
    EXPECT_EQ(FormatVelocity(c.value, c.format), c.text) << c.value;
  struct Parse {
    int format;
    const char* text;
    int value;
  };
  // 255 is the answer for a refused text, as it lies outside the velocities 1 to 127. Percentages
  // are rounded back: 50 percent of 127 is 63.5, which becomes 64. The percent sign and the blank
  // before it may be missing in the percent format, but the sign is refused in the value format.
  // Zero is refused in both, since in MIDI a note-on of velocity 0 means a note-off.
  const Parse parses[] = {
      {kVelocityFormatPercent, "50 %", 64}, {kVelocityFormatPercent, "50%", 64},  {kVelocityFormatPercent, "50", 64},
      {kVelocityFormatPercent, "200 %", 255}, {kVelocityFormatPercent, "abc", 255}, {kVelocityFormatPercent, "0 %", 255},
      {kVelocityFormatValue, "300", 255},     {kVelocityFormatValue, "64", 64},     {kVelocityFormatValue, "64  ", 64},
      {kVelocityFormatValue, "64 %", 255},    {kVelocityFormatValue, "0", 255},     {kVelocityFormatValue, "", 255},
      {kVelocityFormatValue, "12x", 255},
  };
  for (const Parse& p : parses) EXPECT_EQ(ParseVelocity(p.text, p.format), p.value) << p.text;
}

TEST_F(EventColumns, TypedTextsAreCheckedAndStored) {
  CMidiNote* note = AddNote(*track_, 0, 60, 96, 144, 100);
  CMidiMetaEvent* tempo = InsertMeta(kMetaTempo, {0x07, 0xA1, 0x20}, 0);
  CMidiMetaEvent* key = InsertMeta(kMetaKeySignature, {0x00, 0x00}, 0);
  CMidiMetaEvent* text = InsertText(kMetaText, "hello", 5);
  // Left with its default data, the bend has the value 0 that the refused 16384 below must leave
  // in place.
  CMidiPitchBend bendEvent;
  auto* bend = Insert(bendEvent, 20);
  auto* volume = Insert(CMidiControlChange(0, 7, 100), 21);

  struct Case {
    const char* what;
    CMidiEvent* event;
    int column;
    const char* text;
    bool valid;
    int32_t value;  // the column's value after SetText
  };
  // The rows run in order on the same events, so a refused text must leave the value of the row
  // before it: "90x" leaves the tempo at the 100 just stored. Values are the stored ones, not the
  // shown ones, so channel 16 reads back as 15. The bend's limit of 16383 is the largest number of
  // 14 bits, and a key signature goes no further than seven flats.
  const Case cases[] = {
      {"tempo 0", tempo, 5, "0", false, 120},
      {"tempo 601", tempo, 5, "601", false, 120},
      {"tempo 100", tempo, 5, "100", true, 100},
      {"tempo with letters", tempo, 5, "90x", false, 100},
      {"key -8", key, 5, "-8", false, 0},
      {"key -7", key, 5, "-7", true, -7},
      {"velocity 128", note, 5, "128", false, 100},
      {"velocity 0", note, 5, "0", false, 100},
      {"velocity 64", note, 5, "64", true, 64},
      {"channel 17", note, 1, "17", false, 0},
      {"channel of letters", note, 1, "x", false, 0},
      {"channel 16", note, 1, "16", true, 15},
      {"bend 16384", bend, 5, "16384", false, 0},
      {"bend 16383", bend, 5, "16383", true, 16383},
      {"volume 128", volume, 5, "128", false, 100},
      {"volume -1", volume, 5, "-1", false, 100},
      {"volume 0", volume, 5, "0", true, 0},
      {"status without bit 7", volume, 0, "5", false, 0xB0},
      {"time of letters", volume, 2, "soon", false, 21},
      {"time", volume, 2, "50", true, 50},
      {"duration", note, 3, "96", true, 96},
      {"negative duration", note, 3, "-5", false, 96},
      {"key 200", note, 4, "200", false, 60},
      {"key 62", note, 4, "62", true, 62},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.event->IsValidText(c.column, c.text) != 0, c.valid) << c.what;
    // SetText is called for the invalid texts as well: it has to refuse them on its own, return 0
    // and store nothing, whether or not the caller asked IsValidText first.
    const long hint = c.event->SetText(c.column, c.text);
    EXPECT_EQ(hint != 0, c.valid) << c.what;
    EXPECT_EQ(c.event->GetValue(c.column), c.value) << c.what;
  }
  // The changes of a note reach both halves.
  EXPECT_EQ(note->GetPartner()->GetChannel(), 15);
  EXPECT_EQ(note->GetPartner()->GetKey(), 62);
  // The note starts at 96 and was given a duration of 96, so its note-off has moved from 144 to
  // 192. Setting the duration on the note-on leaves the start where it was.
  EXPECT_EQ(note->GetPartner()->AbsTime(), 96 + 96);
  // A text column is a text: no number is typed into it, its own setter stores it.
  EXPECT_EQ(text->GetValue(5), kColumnTextValue);
  EXPECT_TRUE(text->IsValidText(5, "any words"));
  EXPECT_EQ(text->SetText(5, "bye"), kHintEventChanged);
  EXPECT_EQ(text->GetColumnText(5), "bye");
  // A text event has no column 6, which is told apart from a column that holds text instead of a
  // number.
  EXPECT_EQ(text->GetValue(6), kColumnNoValue);
}

TEST_F(EventColumns, ATempoTypedIsOneUndoStepThatRebuildsTheMeasures) {
  CMidiMetaEvent* tempo = InsertMeta(kMetaTempo, {0x07, 0xA1, 0x20}, 0);
  const std::string before = DumpSong(Song());
  // Cleared after the insertion, so that a notification found below comes from the typed tempo.
  m_hooks.transport.clear();
  ASSERT_EQ(tempo->ApplyColumnText(5, "100", nullptr), kHintEventChanged);
  const uint8_t* b = tempo->GetData();
  // 60000000 / 100 = 600000 microseconds a quarter, stored with the highest byte first.
  EXPECT_EQ((b[0] << 16) | (b[1] << 8) | b[2], 600000);
  ASSERT_FALSE(m_hooks.transport.empty());
  EXPECT_EQ(m_hooks.transport.back().first, kNotifyTiming);
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
  // The pointer taken before the edit is read again, so undoing has to restore this same event in
  // place.
  EXPECT_EQ(tempo->GetValue(5), 120);
}

TEST_F(EventColumns, ATimeChangeMovesTheEventAndTellsEveryView) {
  auto* first = Insert(CMidiControlChange(0, 7, 10), 10);
  auto* second = Insert(CMidiControlChange(0, 7, 20), 20);
  const std::string before = DumpSong(Song());
  m_views.hints.clear();
  m_doc->BeginUndoGroup();
  // The editing view is told of a change of time as well (the row moves in it too).
  EXPECT_EQ(first->ApplyColumnText(kEventColumnTime, "30", &m_views), kHintEventsMoved);
  m_doc->EndUndoGroup();
  // (the track opens with its key signature)
  EXPECT_EQ(Nth(*track_, 1), second);
  EXPECT_EQ(Nth(*track_, 2), first);
  ASSERT_FALSE(m_views.hints.empty());
  EXPECT_EQ(m_views.hints.back(), kHintEventsMoved);

  // A change of value is not sent back to the view it was made in.
  m_views.hints.clear();
  EXPECT_EQ(second->ApplyColumnText(5, "99", &m_views), kHintEventChanged);
  EXPECT_TRUE(m_views.hints.empty());
  EXPECT_EQ(second->ApplyColumnText(5, "99", &m_views), 0) << "the same value changes nothing";
  EXPECT_EQ(second->ApplyColumnText(0, "B1", &m_views), 0) << "the status is not edited in place";

  const std::string after = DumpSong(Song());
  // Two undo steps lie behind this: the group around the time change and the value typed as "99",
  // which forms a step without an explicit group. The two calls that returned 0 must not have
  // added any, or two undos would not get back to the first dump.
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
  // Redoing is the same call with the two stacks exchanged, each being handed the other to take
  // the reverse step.
  ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
  ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
  EXPECT_EQ(DumpSong(Song()), after);
}

TEST_F(EventColumns, ANoteMovedOrLengthenedInTheListKeepsItsHalvesTogether) {
  CMidiNote* a = AddNote(*track_, 0, 60, 0, 96);
  AddNote(*track_, 0, 64, 48, 96);
  const std::string before = DumpSong(Song());
  m_doc->BeginUndoGroup();
  EXPECT_EQ(a->ApplyColumnText(kEventColumnTime, "200", nullptr), kHintEventsMoved);
  m_doc->EndUndoGroup();
  EXPECT_EQ(a->AbsTime(), 200);
  EXPECT_EQ(a->GetPartner()->AbsTime(), 296) << "the duration is kept";
  const int count = int(track_->m_Events.GetCount());
  EXPECT_EQ(Nth(*track_, count - 3), a) << "the note sorted after the other, before the end of the track";
  EXPECT_EQ(Nth(*track_, count - 2), a->GetPartner());
  m_doc->BeginUndoGroup();
  // The note-off stays at 296 and the note-on goes to 296 - 10 = 286, the opposite of a duration
  // typed at the note-on, which moves the note-off.
  EXPECT_EQ(a->GetPartner()->ApplyColumnText(kEventColumnDuration, "10", nullptr), kHintEventsMoved);
  m_doc->EndUndoGroup();
  EXPECT_EQ(a->AbsTime(), 286) << "a note-off's duration moves its note-on";
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
}

TEST_F(EventColumns, EditableColumnsAndChoiceEditors) {
  CMidiNote* note = AddNote(*track_, 0, 60, 0, 96);
  auto* volume = Insert(CMidiControlChange(0, 7, 100), 5);
  CMidiMetaEvent* time = InsertMeta(kMetaTimeSignature, {4, 2, 24, 8}, 0);
  CMidiEvent plain(0xF6);
  struct Case {
    const CMidiEvent* event;
    int column;
    bool editable;
    int kind;
  };
  // A column is not editable where the event has nothing to store: a controller has no duration or
  // key, the time signature's parameters end at column 8, and the event of no class has no
  // channel. Such columns still answer with the base editor, so the kind alone does not tell
  // whether a column may be edited.
  const Case cases[] = {
      {note, 0, false, kEditorBase},         {note, 1, true, kEditorChannel},     {note, 2, true, kEditorBase},
      {note, 3, true, kEditorBase},          {note, 4, true, kEditorNoteName},    {note, 5, true, kEditorBase},
      {volume, 3, false, kEditorBase},       {volume, 4, false, kEditorBase},     {volume, 5, true, kEditorBase},
      {time, 5, true, kEditorCount},         {time, 6, true, kEditorPow2},        {time, 8, true, kEditorBase},
      {time, 9, false, kEditorBase},         {&plain, 1, false, kEditorBase},     {&plain, 2, true, kEditorBase},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.event->IsEditableColumn(c.column) != 0, c.editable) << c.event->GetTypeName() << " " << c.column;
    EXPECT_EQ(c.event->GetEditorKind(c.column), c.kind) << c.event->GetTypeName() << " " << c.column;
  }
  // The pitch list starts at key 107; the voice list at voice 1.
  EXPECT_EQ(note->GetEditorIndex(4), 47);
  EXPECT_EQ(note->ApplyEditorIndex(4, 45, nullptr), kHintEventChanged);
  EXPECT_EQ(note->GetPartner()->GetKey(), 62);
  EXPECT_EQ(note->ApplyEditorIndex(1, 9, nullptr), kHintEventChanged);
  EXPECT_EQ(note->GetPartner()->GetChannel(), 9);
  EXPECT_EQ(volume->ApplyEditorIndex(1, 2, nullptr), kHintEventChanged);
  EXPECT_EQ(volume->GetColumnText(1), " 3");
}

}  // namespace
}  // namespace vuvoze::test
