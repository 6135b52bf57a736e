// The measure map over tempo and metre changes, and the event cursor's walk of a song in
// performance order: repeats, endings, jumps and the range edges.

#include <gtest/gtest.h>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/event_cursor.h"
#include "midi/midi_note.h"
#include "midi/midi_test_support.h"
#include "midi/services.h"

namespace vuvoze::test {
namespace {

// Fixture for the measure map. Metre and tempo events go onto track 0, Build derives the map from
// them, and Layout turns the map into one string to compare.
class Measures : public MidiTest {
 protected:
  CMidiTrack& track0_ = AddTrack();

  // The denominator is given as a power of two, as in the meta event itself: den 3 means eighths,
  // so (6, 3) is 6/8.
  void TimeSignature(int32_t time, uint8_t num, uint8_t den) {
    uint8_t data[4] = {num, den, 24, 8};
    InsertMeta(time, kMetaTimeSignature, data, 4);
  }
  void Tempo(int32_t time, uint32_t perQuarter) {
    // Microseconds per quarter note as three bytes, high byte first: 1000000 becomes 0F 42 40.
    // Bits above the lowest 24 are dropped.
    uint8_t data[3] = {uint8_t(perQuarter >> 16), uint8_t(perQuarter >> 8), uint8_t(perQuarter)};
    InsertMeta(time, kMetaTempo, data, 3);
  }
  void InsertMeta(int32_t time, uint8_t type, const uint8_t* data, uint32_t length) {
    CMidiMetaEvent event(type, length, data);
    event.m_nTime = time;
    event.InsertIntoTrack(track0_, true, false, 0, 0, false, false);
  }
  // Start, length and ticks per second of each measure.
  std::string Layout() {
    // Each measure ends with a space, so expected strings need one at their end too.
    std::string out;
    const CMeasureMap& map = m_doc->m_MeasureMap;
    for (int i = 0; i < map.GetCount(); ++i) {
      const CMeasureRecord& r = map.GetMeasure(i);
      out += std::to_string(r.m_nStart) + "+" + std::to_string(r.m_nLength) + "@" +
             std::to_string(r.m_nTicksPerSecond) + " ";
    }
    return out;
  }
  // Events have to be inserted before this call, since the map is computed here. A failed ASSERT
  // leaves only this helper; the calling test carries on.
  void Build(int32_t songLength) {
    m_doc->m_nSongLength = songLength;
    ASSERT_EQ(m_doc->RebuildMeasureMap(), 1);
  }
};

TEST_F(Measures, WithoutSignaturesTheSongIsInFourFourToOneMeasurePastItsEnd) {
  Build(1000);
  // With 96 ticks to a quarter, a 4/4 measure has 384. Tick 1000 falls in the measure at 768, and
  // one more is added, so the map ends at 4 * 384 = 1536.
  EXPECT_EQ(Layout(), "0+384@192 384+384@192 768+384@192 1152+384@192 ");
  EXPECT_EQ(m_doc->m_MeasureMap.GetEndTime(), 1536);
  EXPECT_EQ(m_doc->m_nTimeEnd, 1536);
}

TEST_F(Measures, TempoAndMetreChangesTakeEffectAtTheNextMeasure) {
  TimeSignature(0, 6, 3);  // 6/8: 288 ticks
  Tempo(300, 1000000);     // inside the second measure: applies from the third
  // Three quarters of 96 ticks are 288, the same length as 6/8. Layout therefore can't show this
  // change, which is why the record's numerator and denominator power are checked below.
  TimeSignature(864, 3, 2);
  Build(1200);
  EXPECT_EQ(Layout(), "0+288@192 288+288@192 576+288@96 864+288@96 1152+288@96 1440+288@96 ");
  const CMeasureRecord& r = m_doc->m_MeasureMap.GetMeasure(3);
  EXPECT_EQ(r.m_nNumerator, 3);
  EXPECT_EQ(r.m_bMeter & kMeterDenominatorMask, 2);
}

TEST_F(Measures, AbsoluteTimeMeasuresFollowTheTempo) {
  m_doc->m_bAbsoluteTime = true;
  m_doc->m_nTicksPerSecond[1] = 1000;
  // Four quarters of 250000 microseconds make one second, or 1000 ticks. In this mode the tempo
  // changes a measure's length, while the ticks per second stay fixed.
  Tempo(0, 250000);  // a whole note lasts one second
  Build(1500);
  EXPECT_EQ(Layout(), "0+1000@1000 1000+1000@1000 2000+1000@1000 ");
}

TEST_F(Measures, FindMeasureAtTheEdges) {
  Build(1000);
  const CMeasureMap& map = m_doc->m_MeasureMap;
  EXPECT_EQ(map.FindMeasure(0), 0);
  EXPECT_EQ(map.FindMeasure(383), 0);
  EXPECT_EQ(map.FindMeasure(384), 1);  // a measure's end belongs to the next
  // Times outside the map give -1. The map's end is exclusive, so 1536 is already outside.
  EXPECT_EQ(map.FindMeasure(-1), -1);
  EXPECT_EQ(map.FindMeasure(1536), -1);
  EXPECT_EQ(map.FindMeasure(500, 2), -1);  // before the first measure searched
  EXPECT_EQ(map.SnapToMeasureStart(700), 384);
  // A time past the last measure snaps to the end of the map instead of failing.
  EXPECT_EQ(map.SnapToMeasureStart(5000), 1536);
  EXPECT_EQ(map.GetMeasureStart(99), kNoTime);  // beyond the map: the defaults
}

TEST_F(Measures, MarksStayWithTheirMeasureAcrossRebuilds) {
  Build(1000);
  m_doc->m_MeasureMap.GetAt(1)->m_bMarks = kMarkRepeatLast;
  // The rebuild has to compute new timing, 96 * 1000000 / 400000 = 240 ticks per second, yet carry
  // over the marks set by hand on measure 1.
  Tempo(0, 400000);
  Build(1000);
  EXPECT_EQ(m_doc->m_MeasureMap.GetAt(1)->m_bMarks, kMarkRepeatLast);
  EXPECT_EQ(m_doc->m_MeasureMap.GetAt(1)->m_nTicksPerSecond, 240u);
}

TEST_F(Measures, DegenerateMetresAndTemposNeitherHangNorDivideByZero) {
  // The expected lengths show the fallbacks: numerator 0 counts as 4/4 (384), and a denominator
  // power of 8 or 200 as quarters (3 * 96 = 288). A 128th is still valid: 384 / 128 = 3 ticks.
  struct Case {
    const char* name;
    uint8_t num, den;
    uint32_t tempo;
    uint32_t length;  // of every measure
  } cases[] = {
      {"numerator 0", 0, 2, 500000, 384},
      {"denominator power 8", 3, 8, 500000, 288},
      {"denominator power 200", 3, 200, 500000, 288},
      {"tempo 0", 4, 2, 0, 384},
      {"one 128th", 1, 7, 500000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an emptied document with a track of its own, so no signature or tempo
    // of the case before takes part. The fixture's track0_ is not used here.
    m_doc->DeleteContents();
    CMidiTrack& track = AddTrack();
    uint8_t sig[4] = {c.num, c.den, 0, 0};
    Put(track, CMidiMetaEvent(kMetaTimeSignature, 4, sig), 0);
    uint8_t tempo[3] = {uint8_t(c.tempo >> 16), uint8_t(c.tempo >> 8), uint8_t(c.tempo)};
    Put(track, CMidiMetaEvent(kMetaTempo, 3, tempo), 0);
    m_doc->m_nSongLength = 100;
    ASSERT_EQ(m_doc->RebuildMeasureMap(), 1);
    EXPECT_EQ(m_doc->m_MeasureMap.GetMeasureLength(0), int32_t(c.length));
    EXPECT_GT(m_doc->m_MeasureMap.GetAt(0)->m_nTicksPerSecond, 0u);
    EXPECT_FALSE(m_doc->FormatTime(50).empty());
  }
}

TEST_F(Measures, TheMapIsBoundedAndStillReachesTheEnd) {
  // A division of 1 makes four ticks a whole note: one tick a measure of 1/4.
  m_doc->m_nTicksPerWhole[1] = 4;
  TimeSignature(0, 1, 2);
  // One measure per tick would need over 268 million records. The count stops at kMaxMeasures
  // instead, and the last measure has to cover all the remaining time, as the search for the final
  // tick confirms.
  Build(0x0FFFFFFF);
  const CMeasureMap& map = m_doc->m_MeasureMap;
  EXPECT_EQ(map.GetCount(), kMaxMeasures);
  EXPECT_GT(map.GetEndTime(), 0x0FFFFFFF);
  EXPECT_EQ(map.FindMeasure(0x0FFFFFFF), kMaxMeasures - 1);
}

TEST_F(Measures, TimesFormatAndParseAsMeasureBeatAndTick) {
  Build(2000);
  // 500 = 384 + 96 + 20. As a position, measures and beats count from one and ticks from zero,
  // which gives 2:2:020.
  EXPECT_EQ(m_doc->FormatTime(500, kTimeFormatMeasureBeatTick), "2:2:020");
  EXPECT_EQ(m_doc->FormatTime(500, kTimeFormatMeasureBeat), "2 : 2");
  // With the last argument true the value is a length, so measures and beats count from zero: one
  // measure, one beat and 20 ticks.
  EXPECT_EQ(m_doc->FormatTime(500, kTimeFormatMeasureBeatTick, true), "1:1:020");
  EXPECT_EQ(m_doc->FormatTime(500, kTimeFormatTicks), "500");
  EXPECT_EQ(m_doc->FormatTime(99999, kTimeFormatMeasureBeatTick), "");  // beyond the map
  // Parts left out stand for the first beat and tick 0, and blanks around a part are accepted. A
  // blank instead of a colon, a fourth part, a letter or an empty text is refused.
  struct Case {
    const char* text;
    int32_t time;
  } cases[] = {{"2:2:20", 500}, {"2", 384},       {"2:2", 480},          {" 2 : 2 : 20 ", 500},
               {"0", 0},        {"2 2", kNoTime}, {"2:2:20:1", kNoTime}, {"2:x", kNoTime},
               {"", kNoTime},   {":", kNoTime}};
  for (const Case& c : cases) EXPECT_EQ(m_doc->ParseTime(c.text), c.time) << c.text;
  EXPECT_EQ(m_doc->ParseTime("1:1:20", true), 500);
  // ParseTime follows the format set in the environment. In ticks it takes digits only, so even
  // the leading blank that the measure format accepts is refused.
  m_env.nTimeFormat = kTimeFormatTicks;
  EXPECT_EQ(m_doc->ParseTime("500"), 500);
  EXPECT_EQ(m_doc->ParseTime("50x"), kNoTime);
  EXPECT_EQ(m_doc->ParseTime(" 5"), kNoTime);
  m_env.nTimeFormat = kTimeFormatMeasureBeatTick;
}

TEST_F(Measures, GridRounding) {
  EXPECT_EQ(m_doc->RoundToGrid(100, 0, 24), 96);
  // 108 lies exactly halfway between 96 and 120, and a tie rounds up.
  EXPECT_EQ(m_doc->RoundToGrid(108, 0, 24), 120);
  EXPECT_EQ(m_doc->RoundUpToGrid(97, 0, 24), 120);
  EXPECT_EQ(m_doc->RoundUpToGrid(96, 0, 24), 96);
  // The second argument is the grid's origin. Lines fall at 10, 34, 58, 82 and 106, and 100 is
  // nearer to 106 than to 82.
  EXPECT_EQ(m_doc->RoundToGrid(100, 10, 24), 106);
  m_doc->m_bSnap = false;  // grid 0: the document's, and snapping is off
  EXPECT_EQ(m_doc->RoundToGrid(100, 0, 0), 100);
  m_doc->m_bSnap = true;
  EXPECT_EQ(m_doc->RoundToGrid(100, 0, 0), 96);
}

TEST_F(Measures, AnUnchangedSongLengthSendsNothing) {
  Build(1000);
  // Clears whatever the setup recorded, so that anything found below comes from SetSongLength
  // alone.
  m_views.hints.clear();
  m_hooks.transport.clear();
  EXPECT_EQ(m_doc->SetSongLength(1000, true, true, nullptr), 0);
  EXPECT_TRUE(m_views.hints.empty());
  EXPECT_TRUE(m_hooks.transport.empty());
  EXPECT_EQ(m_doc->SetSongLength(2000, true, true, nullptr), 1);
  EXPECT_EQ(m_views.hints, std::vector<long>({kHintSongLength}));
  EXPECT_EQ(m_doc->m_MeasureMap.GetEndTime(), 2688);  // extended until a measure starts past the end
}

// --- the cursor ---

class Cursor : public MidiTest {
 protected:
  // One volume event per time on track 0 (its value the event's number) and a 4/4 map.
  void Events(std::initializer_list<int32_t> times, int32_t songLength) {
    // Uses track 0 if the test has already made it, so a test can put notes there first and then
    // add controllers with this helper.
    CMidiTrack& track = Song().GetTrack(0) ? *Song().GetTrack(0) : AddTrack();
    uint8_t n = 0;
    for (int32_t t : times) Put(track, CMidiControlChange(0, 7, n++), t);
    m_doc->m_nSongLength = songLength;
    m_doc->RebuildMeasureMap();
  }
  // Valid only after the map is built, and only for a measure inside it, because the pointer is
  // dereferenced unchecked.
  CMeasureRecord& M(int i) { return *m_doc->m_MeasureMap.GetAt(i); }
  // The times of the events a walk that follows the measures delivers.
  std::string Walk(int32_t start = 0) {
    CMidiEventCursor cursor(&Song(), 0, Song().GetLastTrack(), kAllChannelClasses, start, start, kNoTime, 0, 0, true);
    std::string out;
    // Marks that send the cursor round forever would hang the test. After 1000 steps the walk
    // stops and the comparison fails instead.
    int guard = 0;
    do {
      // The cursor leaves a time here when it turns or jumps. It is printed as a bar before the
      // next event and then reset, so that one jump gives one bar.
      if (cursor.m_nJumpStart != kNoTime) {
        out += "| ";
        cursor.m_nJumpStart = kNoTime;
      }
      if (CMidiEvent* e = cursor.GetCurrent()) out += std::to_string(e->AbsTime()) + " ";
    } while (cursor.MoveNext() && ++guard < 1000);
    return out;
  }
};

TEST_F(Cursor, TracksMergeInTimeOrderLowerTrackFirstAtEqualTimes) {
  CMidiTrack& a = AddTrack();
  CMidiTrack& b = AddTrack();
  // The values number the events in the order expected from the walk, not the order of insertion.
  // At time 10, both events of track a come before the one of track b.
  Put(b, CMidiControlChange(0, 1, 1), 0);
  Put(a, CMidiControlChange(0, 1, 2), 10);
  Put(a, CMidiControlChange(0, 1, 3), 10);
  Put(b, CMidiControlChange(0, 1, 4), 10);
  Put(b, CMidiControlChange(0, 1, 5), 20);
  CMidiEventCursor cursor(&Song(), 0, 1, 0, 0, 0, kNoTime);
  std::string order;
  while (cursor.MoveNext()) order += std::to_string(static_cast<CMidiControlChange*>(cursor.GetCurrent())->m_nData2);
  EXPECT_EQ(order, "12345");
}

TEST_F(Cursor, RangeEdgesPassOnlyNoteOffsAtTheEndAndNothingAtZeroBackward) {
  CMidiTrack& track = AddTrack();
  Put(track, Note(true, 0, 60, 1), 0);
  Put(track, Note(false, 0, 60, 0), 96);
  Put(track, Note(true, 0, 62, 1), 96);
  Put(track, Note(false, 0, 62, 0), 192);
  // The range ends at 96. The note-off there still belongs to a note begun inside the range, so it
  // is delivered; the note-on at the same time is not.
  CMidiEventCursor cursor(&Song(), 0, 0, 0, 0, 0, 96);
  std::string seen;
  while (cursor.MoveNext())
    if (CMidiEvent* e = cursor.GetCurrent()) seen += std::to_string(e->AbsTime()) + (e->IsNoteOn() ? "on " : "off ");
  EXPECT_EQ(seen, "0on 96off ");
  // Walking backward from the end: the event at time 0 is never a previous event.
  CMidiEventCursor back(&Song(), 0, 0, 0, 0, 0, kNoTime);
  // Runs the cursor to its end first. GetPrevious can then give the event at 192 before any
  // backward step, which is why the loop below tests its condition last.
  while (back.MoveNext()) {
  }
  std::string previous;
  do {
    if (CMidiEvent* e = back.GetPrevious()) previous += std::to_string(e->AbsTime()) + " ";
  } while (back.MovePrevious());
  EXPECT_EQ(previous, "192 96 96 ");
  // A channel mask passes only its slots; bit 16 the events without a channel.
  CMidiEventCursor none(&Song(), 0, 0, kNonChannelBit, 0, 0, kNoTime);
  EXPECT_EQ(none.MoveNext(), 0);
}

TEST_F(Cursor, RepeatedSectionIsPlayedTwice) {
  Events({100, 484, 868}, 1152);
  M(0).m_bMarks = kMarkRepeatFirst;
  M(0).m_nPasses = 2;
  M(1).m_bMarks = kMarkRepeatLast;
  EXPECT_EQ(Walk(), "100 484 | 100 484 868 ");
}

TEST_F(Cursor, RepeatEndWithoutStartRepeatsFromTheRangeStart) {
  Events({0, 384, 768}, 1152);
  // No start mark and no pass count are set: the section reaches back to time 0 and is played
  // twice.
  M(1).m_bMarks = kMarkRepeatLast;
  EXPECT_EQ(Walk(), "0 384 | 0 384 768 ");
}

TEST_F(Cursor, EndingsArePlayedOnTheirPasses) {
  Events({100, 484, 868, 1252}, 1500);
  M(0).m_bMarks = kMarkRepeatFirst;
  M(0).m_nPasses = 2;
  // Measure 1 is the ending of the first pass and measure 2 that of the second. On the second pass
  // the cursor leaps over measure 1, and Walk shows that leap as a bar of its own, after the
  // second 100.
  M(1).m_bMarks = kMarkEndingFirst | kMarkEndingLast | kMarkRepeatLast;
  M(1).m_dwEndingPasses = 1;
  M(2).m_bMarks = kMarkEndingFirst | kMarkEndingLast;
  M(2).m_dwEndingPasses = 2;
  EXPECT_EQ(Walk(), "100 484 | 100 | 868 1252 ");
}

TEST_F(Cursor, DaCapoAlFineEndsBeforeTheFineMeasure) {
  CMidiTrack& track = AddTrack();
  Put(track, CMidiControlChange(0, 7, 1), 100);
  Put(track, CMidiControlChange(0, 7, 2), 484);
  Put(track, Note(true, 0, 60, 1), 500);
  Put(track, Note(false, 0, 60, 0), 768);  // ends exactly where the Fine measure begins
  Events({868}, 1152);
  // On the first time through, the Fine mark has no effect and 868 is played. It stops the music
  // only after the jump in measure 3, whose stop marks name it.
  M(2).m_bMarks = kMarkFine;   // the music ends with measure 1
  M(3).m_wJump = kJumpDaCapo;  // after measure 2: back to the beginning
  M(3).m_wStopMarks = kMarkFine;
  EXPECT_EQ(Walk(), "100 484 500 768 868 | 100 484 500 768 ");
}

TEST_F(Cursor, JumpsWaitForTheirPassAndAreTakenOnce) {
  struct Case {
    uint16_t onPass;
    // With 1 the jump is passed over once and taken at the second arrival, right after the second
    // 100. With 2 it would need a third arrival, which two passes never bring, so 484 and 868
    // sound again.
    const char* walk;
  } cases[] = {{1, "100 484 868 | 100 | 1252 "}, {2, "100 484 868 | 100 484 868 1252 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onPass);
    m_doc->DeleteContents();
    Events({100, 484, 868, 1252}, 1500);
    M(0).m_bMarks = kMarkRepeatFirst;
    M(0).m_nPasses = 2;
    M(2).m_bMarks = kMarkRepeatLast;
    M(1).m_wJump = 3;  // from the end of measure 0 to measure 3
    M(1).m_wJumpOnPass = c.onPass;
    EXPECT_EQ(Walk(), c.walk);
  }
}

TEST_F(Cursor, RepeatStackHoldsSixteenLevels) {
  Events({0}, 384);
  // Three passes leave every new level, which starts at pass 1, with passes to go. Each push
  // therefore nests, until level index 15 is in use.
  M(0).m_nPasses = 3;
  CMidiEventCursor cursor(&Song(), 0, 0, 0, 0, 0, kNoTime, 0, 0, true);
  int pushed = 0;
  while (cursor.PushRepeat(0)) ++pushed;
  EXPECT_EQ(pushed, 15);  // on top of the first level
  EXPECT_EQ(cursor.m_nDepth, 15);
  // A level without passes left is replaced, not nested.
  cursor.m_aRepeat[cursor.m_nDepth].nPass = 3;
  cursor.m_nDepth = 3;
  cursor.m_aRepeat[3].nPass = 3;
  EXPECT_EQ(cursor.PushRepeat(0), 1);
  EXPECT_EQ(cursor.m_nDepth, 3);
  EXPECT_EQ(cursor.m_aRepeat[3].nPass, 1);
}

TEST_F(Cursor, WrittenFileHoldsTheSongAsPerformed) {
  CMidiTrack& track = AddTrack();
  // The byte 19 separates the lyrics of the passes: "la" is written the first time and "lo" the
  // second.
  Put(track, CMidiMetaEvent(kMetaLyric, 5, reinterpret_cast<const uint8_t*>("la\x19lo")), 100);
  Put(track, Note(true, 0, 60, 100), 600);
  Put(track, Note(false, 0, 60, 64), 900);
  m_doc->m_nSongLength = 1536;
  m_doc->RebuildMeasureMap();
  M(0).m_bMarks = kMarkRepeatFirst;
  M(0).m_nPasses = 2;
  M(1).m_bMarks = kMarkRepeatLast;
  // The section of 768 ticks is written out twice. The note at 600 would end at 900, so on the
  // first pass it is cut at 768, after 168 ticks (81 28). On the second pass the music goes on,
  // and it keeps its full 300 ticks (82 2C) and its own release velocity, 40.
  Bytes expected = Cat({HeaderChunk(0, 1, 96), TrackChunk(Cat({Meta(100, 0x05, Text("la")),
                                                               {0x83, 0x74, 0x90, 0x3C, 0x64},
                                                               {0x81, 0x28, 0x80, 0x3C, 0x78},  // cut at the turn
                                                               Meta(100, 0x05, Text("lo")),
                                                               {0x83, 0x74, 0x90, 0x3C, 0x64},
                                                               {0x82, 0x2C, 0x80, 0x3C, 0x40},
                                                               EndOfTrack()}))});
  EXPECT_EQ(Hex(Save(1)), Hex(expected));
}

}  // namespace
}  // namespace vuvoze::test
