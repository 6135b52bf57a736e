// Staff scanners and locators over a two-part, two-page score; the small view utilities.

#include <gtest/gtest.h>

#include "store/record_tags.h"
#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

// The fixture builds eight staves with known chords and numbered barlines, and the scanners and
// locators read them through a CStoreContext made from the score's store and header. A test that
// calls Start again has to make a new context before it builds a scanner. Scanners keep what they
// pass in public fields, so the tests check those fields together with the returned offsets.
class StaffScanners : public ScoreOpsTest {
 protected:
  // Two parts of two pages of one system of two staves; every staff holds a clef at 10, a
  // quarter at 200 (position 130 + the part's index), a barline at 500 and a quarter at 700.
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Start({.parts = 2, .pages = 2, .systems = 1, .staves = 2});
    context = std::make_unique<CStoreContext>(score->store, h);
    for (int part = 0; part < 2; ++part)
      for (int page = 0; page < 2; ++page) {
        for (int t = 0; t < 2; ++t) {
          ASSERT_TRUE(EnterStaff(h, kEditRow, part, page, 0, t));
          StaffBuilder b(h, kEditRow);
          b.Append(SK_CLEF, 10, 20);
          Chord(b, 200, 130 + part);
        }
        ASSERT_TRUE(EnterStaff(h, kEditRow, part, page, 0, 0));
        // One call from staff 0 puts the barline on both staves. It has to come between the two
        // quarters, because the builder can append only at the end of a staff.
        ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
        for (int t = 0; t < 2; ++t) {
          ASSERT_TRUE(EnterStaff(h, kEditRow, part, page, 0, t));
          StaffBuilder b(h, kEditRow);
          Chord(b, 700, 132);
        }
      }
    // Barlines need their numbers before a scanner or locator can look for a measure. Each part
    // counts for itself.
    for (int part = 0; part < 2; ++part) RenumberMeasures(h, part);
    // Building leaves row 0 on the last staff, while the tests expect to start on the first.
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  void TearDown() override {
    // The context was made from the store and header, so it is released before the base class
    // takes the score down.
    context.reset();
    ScoreOpsTest::TearDown();
  }
  static int Chord(StaffBuilder& b, int x, int position) {
    const int column = b.Column(x, 1);
    b.Stem(x, 4, 0x18);
    const int note = b.Note(0);
    SetRecU8(b.At(note), kNotePositionOffset, uint8_t(position));
    return column;
  }
  std::unique_ptr<CStoreContext> context;
};

TEST_F(StaffScanners, ScannersFindRecordsAndTheSignaturesInForce) {
  CStaffScanner scan(context.get(), kEditRow);
  // A tag of 0 accepts any record, and the search starts after the given offset, not on it.
  EXPECT_EQ(scan.FindNext(0, 0), 18) << "the record after the staff-begin record";
  const int column = scan.FindNext(0, kTagChordColumn);
  ASSERT_GT(column, 0);
  const int note = scan.FindNext(column, kTagNote);
  EXPECT_EQ(scan.m_nColumn, column);
  EXPECT_EQ(scan.m_nNote, note);
  const int barline = scan.FindNext(note, kTagBarline);
  // A barline carries the number of the measure it opens. Measure 1 starts without one, so the
  // first barline is number 2.
  EXPECT_EQ(scan.m_nBar, 2);
  EXPECT_EQ(scan.FindBarlineNumbered(2), barline);
  EXPECT_EQ(scan.FindBarline(RecI16(Record(barline), kBarlineEntryXOffset)), barline);
  EXPECT_EQ(scan.LastChordBefore(barline), column);
  EXPECT_EQ(scan.FindLastBefore(barline, kTagChordColumn), column);
  // A limit of -1 means the end of the staff. One chord follows the barline, so the last chord and
  // the next one after the barline are the same record.
  EXPECT_EQ(scan.FindLastBefore(-1, kTagChordColumn), scan.FindNext(barline, kTagChordColumn));
  EXPECT_EQ(scan.ClefAt(barline), 0) << "the fixture's clef has type 0";
  EXPECT_EQ(scan.KeySigAt(barline), kDefaultKey);
  EXPECT_EQ(scan.TimeSigAt(barline), kDefaultTimeSignature);
  // A stem is found on its right edge (the test includes every edge).
  const Rect16 stem = Record(column + 24)->m_rcBounds;
  EXPECT_EQ(scan.FindStemAt(stem.right, stem.top), column + 24);
  EXPECT_EQ(scan.FindStemAt(stem.right + 1, stem.top), -1);
}

TEST_F(StaffScanners, LocatorsWalkTheMeasuresOfPartsAndPages) {
  CStaffScanner scan(context.get(), kEditRow);
  // With -1 the row's own part is counted: 2 pages x 1 system x 2 staves = 4. Parts are numbered 0
  // and 1, so asking for part 2 gives -1.
  EXPECT_EQ(scan.CountPartStaves(-1), 4);
  EXPECT_EQ(scan.CountScoreStaves(), 8);
  EXPECT_EQ(scan.CountPartStaves(2), -1);
  CMeasureLocator measures(context.get(), kEditRow);
  EXPECT_EQ(measures.m_nBar, 2) << "the first barline of the first system";
  EXPECT_EQ(measures.GoToPartEnd(0), 4) << "the second page counts on";
  // The arguments are part and page. Part 1 starts counting afresh, so its first page ends with
  // bar 2, as in part 0.
  EXPECT_EQ(measures.LastBarOfPage(1, 0), 2);
  EXPECT_EQ(measures.LastBarOfPartStaff(1, 1), 4);
  EXPECT_EQ(measures.LastBarOfPartStaff(7, 1), 0) << "no system shows that part staff";
  // Measure 3 opens the second page and has no barline with its own number. The result is 4, the
  // barline that closes it, and m_nPage tells where it was found.
  EXPECT_EQ(measures.FindMeasure(3, 0, 0, 0), 4);
  EXPECT_EQ(measures.m_nPage, 1);
  EXPECT_EQ(measures.FindMeasure(9, 0, 0, 0), -1);
  EXPECT_EQ(GetPageIndex(h, kEditRow), 0) << "the row is put back";
  // The locator's fields serve as input too: GoTo moves the row to the place they describe.
  measures.m_nPart = 1;
  measures.m_nPage = 1;
  measures.GoTo();
  EXPECT_EQ(GetPartIndex(h, kEditRow), 1);
  EXPECT_EQ(GetPageIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);

  // Notes in order along a staff, with the bar they stand in.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 0, 0, 1));
  CNoteLocator note(context.get(), kEditRow, 0);
  ASSERT_GE(note.m_nNote, 0);
  EXPECT_EQ(note.m_nPosition, 131) << "part 1's first quarter";
  // No barline has been passed yet, so the bar is -1 and not 1. After the barline at 500 it
  // becomes 2.
  EXPECT_EQ(note.m_nBar, -1);
  ASSERT_TRUE(note.FindNextNote());
  EXPECT_EQ(note.m_nPosition, 132);
  EXPECT_EQ(note.m_nBar, 2);
  // The search ends with the staff, although the part's next page holds more notes.
  EXPECT_FALSE(note.FindNextNote());
  EXPECT_EQ(note.m_nNote, -1);
}

TEST_F(StaffScanners, TheKeyOfAMeasureAndTheTimeAtThePartsStart) {
  Start({.staves = 1});
  // Start has replaced the score, and the old context still refers to the previous one.
  context = std::make_unique<CStoreContext>(score->store, h);
  StaffBuilder b(h, kEditRow);
  b.Barline(20);  // a system that begins with a barline numbered 1
  const int time = b.Append(SK_TIME_SIG, 30, 10);
  SetRecU8(Record(time), 18, 3);
  SetRecU8(Record(time), 19, 4);
  const int key = b.Append(SK_KEY_SIG, 40, 10);
  SetRecU8(Record(key), 20, 1);
  SetRecU8(Record(key), 21, 2);
  Chord(b, 200, 130);
  b.Barline(500);
  RenumberMeasures(h, 0);
  CStaffScanner scan(context.get(), kEditRow);
  // The key comes back as one signed number: sign 1 with a count of 2 gives -2.
  EXPECT_EQ(scan.GetKeyAtMeasure(1, 0), -2) << "a key after measure 1's barline counts";
  EXPECT_EQ(scan.GetFirstKey(0), -2);
  EXPECT_EQ(scan.GetFirstClef(0), kDefaultClef);
  // The time signature is packed with the denominator in the high byte: 4 * 256 + 3 = 1027 for
  // 3/4.
  EXPECT_EQ(scan.GetInitialTimeSignature(), 4 << 8 | 3);
  // A stem before any time signature: the default.
  Start({.staves = 1});
  context = std::make_unique<CStoreContext>(score->store, h);
  StaffBuilder c(h, kEditRow);
  Chord(c, 100, 130);
  // This time signature comes after a stem, so it is not the one in force at the start.
  c.Append(SK_TIME_SIG, 300, 10);
  EXPECT_EQ(CStaffScanner(context.get(), kEditRow).GetInitialTimeSignature(), kDefaultTimeSignature);
}

TEST_F(StaffScanners, AMeasureInsideAMultiMeasureRestIsLocatedWithItsSpan) {
  Start({.staves = 1});
  context = std::make_unique<CStoreContext>(score->store, h);
  StaffBuilder b(h, kEditRow);
  b.Append(SK_CLEF, 10, 20);
  b.Barline(100);
  b.Column(200, 1);
  b.Stem(200, 0x84, 0);  // a rest of four measures
  b.Barline(500);
  Chord(b, 700, 130);
  RenumberMeasures(h, 0);
  CMeasureSpanLocator span(context.get(), kEditRow);
  EXPECT_EQ(span.LocateMeasure(3, 0, 0, 0, 0), 3);
  // The rest follows barline 2 and lasts four measures, so it covers 2 to 5. From measure 3,
  // counting itself, 2 + 4 - 3 = 3 are left; from measure 2, all four.
  EXPECT_EQ(span.m_nSpanFirst, 2);
  EXPECT_EQ(span.m_nSpanLength, 4);
  EXPECT_EQ(span.MeasuresLeft(), 3);
  EXPECT_EQ(span.LocateMeasure(2, 0, 0, 0, 0), 2);
  EXPECT_EQ(span.MeasuresLeft(), 4);
  EXPECT_EQ(span.LocateMeasure(40, 0, 0, 0, 0), -1);
}

TEST_F(StaffScanners, ABeamWalkerVisitsTheColumnsOfItsGroup) {
  Start({.staves = 1});
  context = std::make_unique<CStoreContext>(score->store, h);
  StaffBuilder b(h, kEditRow);
  std::vector<int> stems;
  for (int i = 0; i < 2; ++i) {
    b.Column(200 + 100 * i, 1);
    stems.push_back(b.Stem(200 + 100 * i, 5, 0x1A));
    // The group's record stands between each stem and its note. The first column has the beam
    // itself and the second a continuation, tied together by the shared id 5.
    const int group = b.Append(i == 0 ? SK_BEAM : SK_BEAM_CONT, 200, 100);
    if (i == 0) {
      SetRecU16(Record(group), kGroupRecordIdOffset, 5);
      SetRecU8(Record(group), kGroupRecordCountOffset, 2);
    } else {
      SetRecU16(Record(group), kContinuationIdOffset, 5);
      SetRecU8(Record(group), kContinuationCountOffset, 2);
      SetRecU8(Record(group), kContinuationIndexOffset, 1);
    }
    const int note = b.Note(0);
    SetRecU8(Record(note), kNotePositionOffset, uint8_t(130 + i));
  }
  CBeamWalker walker(context.get(), kEditRow, 0, -1);
  EXPECT_EQ(walker.m_nGroupId, 5);
  // Although the tag asks for chord columns, the walker returns the offset of the stem. It also
  // picks up the position of that chord's first note, 130 here and 131 after Next.
  EXPECT_EQ(walker.First(kTagChordColumn), stems[0]);
  EXPECT_EQ(walker.m_nFirstPosition, 130);
  EXPECT_TRUE(walker.HasOwnStaffNote());
  EXPECT_EQ(walker.OffsetToStaffAbove(), 0);
  EXPECT_EQ(walker.Next(), stems[1]);
  EXPECT_EQ(walker.m_nFirstPosition, 131);
  EXPECT_EQ(walker.Next(), -1) << "the last column of the group";
  EXPECT_EQ(walker.m_nStem, -1);
}

TEST(ViewUtilities, BandsTakeTheirShareOfTheStaffHeight) {
  uint8_t settings[176] = {};
  struct Case {
    uint8_t layout, factors;
    int band40, staffOf60;
  };
  // The factors byte stays the same in the three cases, so the different shares come from the
  // layout byte. With 0x31 the band gets nothing and the staff keeps its full 60.
  for (const Case c : {Case{0x11, 0x42, 10, 40}, Case{0x21, 0x42, 20, 30}, Case{0x31, 0x42, 0, 60}}) {
    settings[104] = c.layout;
    settings[105] = c.factors;
    EXPECT_EQ(GetControllerBandHeight(40, settings), c.band40) << int(c.layout);
    EXPECT_EQ(GetStaffHeightInBand(60, settings), c.staffOf60) << int(c.layout);
  }
  EXPECT_DOUBLE_EQ(PixelsToInches(450, 300), 1.5);
  const RedrawRect r(7, 9);
  EXPECT_TRUE(r.m_rc.IsEmpty());
  EXPECT_EQ(r.m_nSecond, 9);
}

}  // namespace
}  // namespace vuvoze::test
