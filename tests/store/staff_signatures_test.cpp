// The signatures at the head of a system's staves, the normalisation of one staff, and whole
// rests in empty measures.

#include <gtest/gtest.h>

#include <tuple>

#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

class StaffSignatures : public ScoreOpsTest {
 protected:
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Start({.staves = 1});  // 40 high
  }
  int Add(int kind, int x, int width = 20, int row = kEditRow) { return StaffBuilder(h, row).Append(kind, x, width); }
  int Key(int x, int sign, int count, int row = kEditRow) {
    const int at = Add(SK_KEY_SIG, x, 20, row);
    SetRecU8(Record(at, row), kKeySignOffset, uint8_t(sign));
    SetRecU8(Record(at, row), kKeyCountOffset, uint8_t(count));
    return at;
  }
  int Rests() { return int(OffsetsOf(SK_CHORD_COLUMN).size()); }
};

TEST_F(StaffSignatures, TheNormalisationMarksClefChangesAndRemovesKeysThatChangeNothing) {
  const int leading = Add(SK_CLEF, 10);
  SetRecU8(Record(leading), kClefTypeOffset, 2);
  const int first = Key(40, kKeySignSharps, 2);
  StaffBuilder(h, kEditRow).Barline(300);
  const int change = Add(SK_CLEF, 320);
  SetRecU8(Record(change), kClefTypeOffset, 1);
  Key(350, kKeySignSharps, 2);  // repeats the key in force
  const int none = Key(600, kKeySignSharps, 0);
  ASSERT_GE(SeekRecord(h, kEditRow, none), 0);
  EXPECT_EQ(NormalizeStaffSignatures(score->Context(), kEditRow), 1) << "row 0 still stands on a key signature";
  EXPECT_EQ(RecU8(Record(leading), kClefTypeOffset), 2) << "the leading clef";
  EXPECT_EQ(RecU8(Record(change), kClefTypeOffset), 1 | kClefNotLeading);
  EXPECT_EQ(Tags(), "sbeg clef kysg barl clef kysg send");
  const std::vector<int> keys = OffsetsOf(SK_KEY_SIG);
  EXPECT_EQ(keys[0], first);
  EXPECT_EQ(RecU8(Record(keys[0]), kKeyClefOffset), 2);
  EXPECT_EQ(GetRecordOffset(h, kEditRow), keys[1]) << "row 0 follows its record when one before it goes";
  EXPECT_EQ(RecU8(Record(keys[1]), kKeyNaturalsOffset), 2) << "C major after two sharps";
  EXPECT_EQ(RecU8(Record(keys[1]), kKeyClefOffset), 1);
  // A key signature equal to the key in force, just entered at row 0: it goes and -1 says so.
  const int again = Key(700, kKeySignSharps, 0);
  ASSERT_GE(SeekRecord(h, kEditRow, again), 0);
  EXPECT_EQ(NormalizeStaffSignatures(score->Context(), kEditRow), -1);
  EXPECT_EQ(OffsetsOf(SK_KEY_SIG).size(), 2u);
  // A part that keeps its keys leaves them alone.
  Key(800, kKeySignSharps, 0);
  h->m_aRow[kEditRow].m_pPart->m_bSwitches |= kPartKeepKeys;
  NormalizeStaffSignatures(score->Context(), kEditRow);
  EXPECT_EQ(OffsetsOf(SK_KEY_SIG).size(), 3u);
}

TEST_F(StaffSignatures, TheLeadingSignaturesOfASystemArePerLine) {
  // Two staves showing the same part staff: the second leaves the line alone.
  Start({.staves = 2});
  StaffList* list = GetStaffList(h, kEditRow);
  list->m_aEntry[1].m_nPartStaff = 0;
  for (int t = 0; t < 2; ++t) {
    Enter(t, 0, 0, kWalkRow);
    const int clef = Add(SK_CLEF, 10, 20, kWalkRow);
    SetRecU8(Record(clef, kWalkRow), kClefTypeOffset, uint8_t(t + 1));
    Key(40, kKeySignFlats, 3, kWalkRow);
  }
  uint8_t signs[36] = {}, counts[36] = {};
  int16_t widths[36] = {};
  int x = 0;
  EXPECT_EQ(CollectLeadingKeySignatures(h, &x, signs, counts, widths), 0);
  EXPECT_EQ(x, kLineHandledX);
  EXPECT_EQ(signs[0], kKeySignFlats);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(widths[0], 20);
  uint8_t clefs[36] = {};
  EXPECT_EQ(CollectLeadingClefs(h, clefs), -1);
  EXPECT_EQ(clefs[0], 2) << "the last staff of the line gives its clef";

  // Without a key at the head: 1, and x is where one would go (after the clef).
  Start({.staves = 1});
  Add(SK_CLEF, 10);
  std::fill(std::begin(signs), std::end(signs), 0);
  EXPECT_EQ(CollectLeadingKeySignatures(h, &x, signs, counts, widths), 1);
  EXPECT_EQ(signs[0], 255);
  EXPECT_EQ(x, 30 + 10);
}

TEST_F(StaffSignatures, TheLeadingTimeSignatureComesBeforeAnyChord) {
  Add(SK_CLEF, 10);
  const int time = Add(SK_TIME_SIG, 40);
  SetRecU8(Record(time), kTimeNumeratorOffset, 3);
  SetRecU8(Record(time), kTimeDenominatorOffset, 4);
  int x = 0, n = 0, d = 0;
  EXPECT_EQ(FindLeadingTimeSignature(h, &x, &n, &d), 1);
  EXPECT_EQ(std::make_tuple(x, n, d), std::make_tuple(40, 3, 4));

  Start({.staves = 1});
  Add(SK_CLEF, 10);
  StaffBuilder(h, kEditRow).Column(40, 0);
  Add(SK_TIME_SIG, 80);
  EXPECT_EQ(FindLeadingTimeSignature(h, &x, &n, &d), 0) << "a chord first";
  EXPECT_EQ(x, 30 + 10);
}

TEST_F(StaffSignatures, AnEmptyMeasureGetsOneWholeRest) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> records;  // kind, x (width 20; barlines 2)
    int rests;
  };
  const Case cases[] = {
      {"a gap of the staff height", {{SK_CLEF, 10}, {SK_BARLINE, 60}, {SK_BARLINE, 102}}, 0},
      {"a gap one pixel wider", {{SK_CLEF, 10}, {SK_BARLINE, 60}, {SK_BARLINE, 103}}, 1},
      // A system whose key has no sign starts its first measure after the clef: left empty, it
      // would take no time when played.
      {"a clef alone before the barline", {{SK_CLEF, 10}, {SK_BARLINE, 300}}, 1},
      {"a clef close to the barline after it", {{SK_CLEF, 10}, {SK_BARLINE, 60}}, 0},
      {"a clef after a barline", {{SK_CLEF, 10}, {SK_BARLINE, 60}, {SK_CLEF, 70}, {SK_BARLINE, 300}}, 1},
      {"a clef and a key before it", {{SK_CLEF, 10}, {SK_KEY_SIG, 40}, {SK_BARLINE, 300}}, 1},
      {"a chord in the measure", {{SK_CLEF, 10}, {SK_BARLINE, 60}, {SK_CHORD_COLUMN, 200}, {SK_BARLINE, 300}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({.staves = 1});
    int chords = 0;
    for (const auto& [kind, x] : c.records) {
      Add(kind, x, kind == SK_BARLINE ? 2 : 20);
      chords += kind == SK_CHORD_COLUMN;
    }
    ASSERT_EQ(FillEmptyMeasures(score->Context(), true), 0);
    EXPECT_EQ(Rests() - chords, c.rests);
    ASSERT_EQ(FillEmptyMeasures(score->Context(), true), 0);
    EXPECT_EQ(Rests() - chords, c.rests) << "a second pass adds nothing";
  }
  // The rest is a whole note's stem without a note, centred a little left in the measure.
  Start({.staves = 1});
  Add(SK_CLEF, 10);
  Add(SK_BARLINE, 60, 2);
  Add(SK_BARLINE, 300, 2);
  ASSERT_EQ(FillEmptyMeasures(score->Context(), false), 0);
  EXPECT_EQ(Tags(), "sbeg clef barl vrte stem barl send");
  const int stem = OffsetsOf(SK_STEM)[0];
  EXPECT_EQ(RecU8(Record(stem), 16), 2);
  EXPECT_EQ(RecU8(Record(stem), 18) >> 4, 0);
}

}  // namespace
}  // namespace vuvoze::test
