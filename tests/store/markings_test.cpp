// Markings over a stretch of a staff, and dynamics, tempo words and repeat marks.

#include <gtest/gtest.h>

#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

// Runs the store's marking operations on a one-staff score whose chords and barlines are built on
// the edit row. A test inserts, finds, changes or deletes a marking, then checks the returned
// value against the staff's records. A marking over a stretch is a begin and an end record, and
// its insertion returns both offsets packed in one int, which Begin and End take apart. Where a
// refusal must leave the staff alone, the bytes taken before the call are compared with those
// after it.
class Markings : public ScoreOpsTest {
 protected:
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Start({.staves = 1});
  }
  // A chord of one note of `voice` at x; its column offset.
  int Chord(int x, int voice = 0, bool selected = false) {
    StaffBuilder b(h, kEditRow);
    const int column = b.Column(x, 1);
    // In the stem flags as RecordDump reads them, 0x18 is one note (high nibble 1) with the stem
    // up (0x08), so it must agree with the single Note added below.
    const int stem = b.Stem(x, 4, 0x18);
    SetRecU8(Record(stem), kStemVoiceOffset, uint8_t(voice));
    b.Note(130);
    // Selection is marked on both the column and its stem; the note record stays unflagged.
    if (selected) {
      Record(column)->m_bFlags |= kRecordSelected;
      Record(stem)->m_bFlags |= kRecordSelected;
    }
    return column;
  }
  // A page rectangle over staff x from .. to.
  Rect16 Over(int from, int to) const {
    // Tests give x relative to the staff, while the operations take page coordinates, so the
    // staff's left edge is added here. Records hold staff-relative bounds: Over(150, 620) is later
    // compared with a right edge of 620.
    const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    return Rect16(staff.left + from, staff.top, staff.left + to, staff.top + 10);
  }
  // The low 16 bits hold the begin record's offset and the high 16 bits the end's: 0x00500020
  // gives 0x20 and 0x50. A refusal (-1) would unpack to 65535 twice, so callers check the result
  // first.
  static int Begin(int packed) { return packed & 0xFFFF; }
  // The unsigned cast keeps the shift from copying a sign bit into the offset.
  static int End(int packed) { return int(uint32_t(packed) >> 16); }
};

TEST_F(Markings, ASlurSpansTheSelectedChordsAndTakesTheirVoice) {
  const int first = Chord(200, 2, true);
  Chord(400, 2);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  // The rectangle covers both chords, but only the one at 200 is selected, so coverage alone does
  // not make a slur.
  EXPECT_EQ(InsertMarking(score->Context(), Over(150, 700), SK_SLUR, 0, false, false, false), -1)
      << "one selected chord";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);

  Chord(600, 2, true);
  // This chord is selected too, but starts right of the rectangle's edge at 620, so the slur must
  // end at the chord at 600.
  Chord(650, 2, true);
  const int slur = InsertMarking(score->Context(), Over(150, 620), SK_SLUR, 0, true, false, false);
  ASSERT_GT(slur, 0);
  const SymbolRecord* begin = Record(Begin(slur));
  const SymbolRecord* end = Record(End(slur));
  EXPECT_EQ(GetKindOfTag(begin), SK_SLUR);
  EXPECT_EQ(GetKindOfTag(end), SK_SLUR_END);
  EXPECT_EQ(begin->m_rcBounds.left, Record(first)->m_rcBounds.left);
  EXPECT_EQ(begin->m_rcBounds.right, 620) << "the last selected chord that begins within the rectangle";
  // The two records are tied together by the same nonzero id at byte 16.
  EXPECT_EQ(RecU16(begin, 16), RecU16(end, 16));
  EXPECT_NE(RecU16(begin, 16), 0);
  EXPECT_EQ(RecI16(begin, kMarkingVoiceOffset), 2);
  EXPECT_EQ(RecU8(begin, kMarkingPlaybackOffset), GetSlurPlaybackDefault());
  EXPECT_EQ(midi.Calls("ForSymbol").size(), 1u);
  // Mixed voices give none; a second slur over the same chords is accepted.
  SetRecU8(Record(OffsetsOf(SK_STEM)[2]), kStemVoiceOffset, 1);
  // Stem 2 is the chord at 600 (the stems stand at 200, 400, 600 and 650), so the slurred chords
  // now have voices 2 and 1, and the marking stores -1 for its voice.
  const int second = InsertMarking(score->Context(), Over(150, 620), SK_SLUR, 0, false, false, false);
  ASSERT_GT(second, 0);
  EXPECT_EQ(RecI16(Record(Begin(second)), kMarkingVoiceOffset), -1);
}

TEST_F(Markings, ASecondTrillAtTheSamePlaceIsRefused) {
  const Rect16 at = Over(300, 500);
  const int trill = InsertMarking(score->Context(), at, SK_TRILL, 1, false, false, false);
  ASSERT_GT(trill, 0);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(InsertMarking(score->Context(), at, SK_TRILL, 1, false, false, false), -1);
  EXPECT_EQ(InsertMarking(score->Context(), at, 18, 1, false, false, false), -1) << "not a marking";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  // A ten-unit rectangle inside the trill is enough to find it, and the result is the same packed
  // pair that the insertion returned.
  EXPECT_EQ(FindMarkingAt(h, Over(450, 460), SK_TRILL), trill);
  // FindMarkingPartner takes no offset: it works from the current record, so the seek must come
  // first.
  ASSERT_GE(SeekRecord(h, kEditRow, End(trill)), 0);
  EXPECT_EQ(FindMarkingPartner(h), trill) << "found from either end";
}

TEST_F(Markings, AMarkingNeverReachesPastTheFinalBarline) {
  StaffBuilder(h, kEditRow).Barline(1900);
  const int trill = InsertMarking(score->Context(), Over(1000, 1950), SK_TRILL, 1, false, false, false);
  ASSERT_GT(trill, 0);
  EXPECT_EQ(Tags(), "sbeg tril tri- barl send");
  // The rectangle reaches 1950, but the end is held one unit before the barline at 1900, and its
  // record stays ahead of the barline's.
  EXPECT_EQ(Record(End(trill))->m_rcBounds.right, 1899);
}

TEST_F(Markings, DeletingAMarkingTakesBothRecordsAndLeavesWhatLiesBetween) {
  const int trill = InsertMarking(score->Context(), Over(100, 600), SK_TRILL, 1, false, false, false);
  ASSERT_GT(trill, 0);
  // At 300 the dynamic falls between the trill's ends at 100 and 600, so its record lands between
  // theirs.
  InsertDynamic(h, At(300), 8);
  EXPECT_EQ(Tags(), "sbeg tril dyns tri- send");
  // Drops the calls made by the insertions, so that the count below belongs to the deletion.
  midi.calls.clear();
  EXPECT_GE(DeleteMarking(h, Over(120, 130), SK_TRILL, 1), 0);
  EXPECT_EQ(Tags(), "sbeg dyns send");
  EXPECT_EQ(midi.Calls("ForSymbol").size(), 1u);
  EXPECT_EQ(DeleteMarking(h, Over(120, 130), SK_TRILL, 1), -1);
  EXPECT_EQ(ReplaceMarking(score->Context(), Over(120, 130), SK_TRILL, 1, false), -1) << "nothing to replace";
}

TEST_F(Markings, ALineMarkingsContinuationPointsBackToItsBegin) {
  const int line = InsertMarking(score->Context(), Over(200, 700), SK_RITARDANDO, 0, false, false, false);
  ASSERT_GT(line, 0);
  const SymbolRecord* begin = Record(Begin(line));
  const SymbolRecord* end = Record(End(line));
  EXPECT_EQ(GetKindOfTag(end), SK_RITARDANDO_END);
  // A line marking's end record keeps the shared id in a different field from a slur's, so the two
  // ends must be read at different offsets.
  EXPECT_EQ(RecU16(end, kCaretGroupIdOffset), RecU16(begin, 16));
  EXPECT_EQ(GetRecordAnchorX(h, kEditRow, End(line)), 700) << "its anchor is where it ends";
  ASSERT_GE(SeekRecord(h, kEditRow, End(line)), 0);
  EXPECT_EQ(FindMarkingPartner(h), line);
}

TEST_F(Markings, AnEndingRunsFromBarlineToBarline) {
  StaffBuilder b(h, kEditRow);
  b.Barline(300);
  b.Barline(800);
  // The rectangle touches neither barline; the ending is widened from 350..700 to the enclosing
  // barlines at 300 and 800.
  const int ending = InsertMarking(score->Context(), Over(350, 700), SK_REPT, 1, false, false, false);
  ASSERT_GT(ending, 0);
  EXPECT_EQ(Record(Begin(ending))->m_rcBounds.left, 300);
  EXPECT_EQ(Record(Begin(ending))->m_rcBounds.right, 800);
}

TEST_F(Markings, MarksOfOnePlaceTakeTheirConfiguredValues) {
  const int forte = InsertDynamic(h, At(300), 8);
  ASSERT_GT(forte, 0);
  EXPECT_EQ(RecU8(Record(forte), kDynamicVelocityOffset), 95);
  // The change returns the same offset: the record is rewritten where it stands, its velocity
  // going from 95 to 55.
  EXPECT_EQ(ChangeDynamic(h, At(300), 4), forte);
  EXPECT_EQ(RecU8(Record(forte), kDynamicVelocityOffset), 55);
  const int allegro = InsertTempoWord(h, At(500), 5);
  ASSERT_GT(allegro, 0);
  EXPECT_EQ(RecU32(Record(allegro), kTempoWordBpmOffset), 150u);
  EXPECT_GT(ChangeTempoWord(h, At(500), 1), 0);
  // The tempo word is looked up again, since the change above is only required to return a
  // positive value, not the old offset.
  EXPECT_EQ(RecU32(Record(OffsetsOf(SK_TEMPO_WORD)[0]), kTempoWordBpmOffset), 30u);
  EXPECT_GE(DeleteDynamic(h, At(300)), 0);
  EXPECT_GE(DeleteTempoWord(h, At(500)), 0);
  EXPECT_EQ(Tags(), "sbeg send");
  // Both marks are gone by now, and deleting a tempo mark where there is none gives -1.
  EXPECT_EQ(DeleteTempoMark(h, At(500)), -1);
  struct Velocity {
    int code, velocity;
  };
  for (const Velocity v : {Velocity{1, 0}, Velocity{3, 45}, Velocity{13, 35}, Velocity{15, 80}, Velocity{16, 85}})
    EXPECT_EQ(GetDefaultDynamicsVelocity(v.code), v.velocity) << v.code;
  EXPECT_EQ(GetTempoMarkBpm(0), 120);
  EXPECT_EQ(GetTempoMarkBpm(9), 120);
}

TEST_F(Markings, RepeatingTheLastMeasureNeedsAnEmptyMeasure) {
  StaffBuilder b(h, kEditRow);
  b.Barline(300);
  Chord(400);
  b.Barline(600);
  b.Barline(900);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  // x 450 lies in the measure from 300 to 600, which holds the chord at 400.
  EXPECT_EQ(InsertRepeatMark(h, At(450), kRepeatLastMeasureCode), -1) << "a measure with a note";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  const int sign = InsertRepeatMark(h, At(750), kRepeatLastMeasureCode);
  ASSERT_GT(sign, 0);
  EXPECT_EQ(InsertRepeatMark(h, At(760), kRepeatLastMeasureCode), -1) << "one such sign a measure";
  // The count covers all three insertions above, so the two refused ones must not have converted
  // the staff.
  EXPECT_EQ(midi.Calls("UpdateMidiForStaff").size(), 1u) << "the staff is converted again";
  EXPECT_GT(ChangeRepeatMark(h, At(750), 5), 0);
  EXPECT_GE(DeleteRepeatMark(h, At(750)), 0);
  EXPECT_TRUE(OffsetsOf(SK_REPEAT_MARK).empty());
}

}  // namespace
}  // namespace vuvoze::test
