// Clefs, key and time signatures: where they may be entered, what the normalisation writes
// into them, the refusals that must change nothing, the Unify passes, and the probes and
// normalisation of a staff's leading signatures.

#include <gtest/gtest.h>

#include "store/score_dump.h"
#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

// Most tests hand-build a one-staff score, call an insert, change, delete or Unify operation, and
// read back the tag string, the record fields or the raw staff bytes. The helpers append before
// the staff-end record without sorting by x, so calls must be made from left to right. They write
// just the basic fields; what the normalisation derives, such as naturals and the previous sign,
// is not filled in until an operation or a test runs it. Calling Start again replaces the score,
// so offsets from before it no longer apply.
class Signatures : public ScoreOpsTest {
 protected:
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Start({.staves = 1});
  }
  StaffBuilder Builder(int row = kEditRow) { return StaffBuilder(h, row); }
  // A clef at 60 and a chord at `x` (a one-note quarter).
  int Chord(int x, int row = kEditRow) {
    // The order column, stem, note makes up one chord and shows as "vrte stem not~" in the tag
    // strings. The high nibble of 0x18 gives the stem its count of one note.
    StaffBuilder b(h, row);
    const int column = b.Column(x, 1);
    b.Stem(x, 4, 0x18);
    b.Note(130);
    return column;
  }
  int Key(int x, int sign, int count, int row = kEditRow) {
    const int at = StaffBuilder(h, row).Append(SK_KEY_SIG, x, 20);
    SetRecU8(Record(at, row), kKeySignOffset, uint8_t(sign));
    SetRecU8(Record(at, row), kKeyCountOffset, uint8_t(count));
    return at;
  }
  int Clef(int x, int type = kClefTreble, int row = kEditRow) {
    const int at = StaffBuilder(h, row).Append(SK_CLEF, x, 20);
    SetRecU8(Record(at, row), kClefTypeOffset, uint8_t(type));
    return at;
  }
};

TEST_F(Signatures, AKeyChangeCancelsWhatItNoLongerShows) {
  struct Case {
    const char* name;
    int sign, count;        // the key at the head
    int newSign, newCount;  // the key entered after the barline
    int naturals;
  };
  // With the same sign, the naturals are the accidentals dropped: 2 - 1 = 1, 2 - 0 = 2, and none
  // when two flats grow to four. With a change of sign the whole old key is cancelled, so three
  // sharps before two flats give 3.
  const Case cases[] = {
      {"two sharps to one", kKeySignSharps, 2, kKeySignSharps, 1, 1},
      {"two sharps to C major", kKeySignSharps, 2, kKeySignSharps, 0, 2},
      {"three sharps to two flats", kKeySignSharps, 3, kKeySignFlats, 2, 3},
      {"two flats to four", kKeySignFlats, 2, kKeySignFlats, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({.staves = 1});
    Clef(60);
    Key(100, c.sign, c.count);
    Chord(200);
    Builder().Barline(400);
    Chord(500);
    // The point at 410 lies between the barline at 400 and the chord at 500, a place where a key
    // may stand.
    const int at = InsertKeySignature(score->Context(), At(410), c.newSign, c.newCount);
    ASSERT_GT(at, 0);
    const SymbolRecord* key = Record(at);
    ASSERT_EQ(GetKindOfTag(key), SK_KEY_SIG);
    EXPECT_EQ(RecU8(key, kKeyNaturalsOffset), c.naturals);
    EXPECT_EQ(RecU8(key, kKeyPreviousSignOffset), c.sign);
    EXPECT_EQ(RecU8(key, kKeyClefOffset), kClefTreble);
    EXPECT_EQ(Tags(), "sbeg clef kysg vrte stem not~ barl kysg vrte stem not~ send") << "after the barline";
  }
}

TEST_F(Signatures, AKeySignatureThatChangesNothingIsRefusedBeforeItIsWritten) {
  Clef(60);
  Key(100, kKeySignSharps, 2);
  Chord(200);
  Builder().Barline(400);
  Chord(500);
  Builder().Barline(700);
  // The hand-built key lacks its derived fields. They are settled before the snapshot, so the byte
  // comparison below measures the refusals alone.
  NormalizeStaffSignatures(score->Context(), kEditRow);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(InsertKeySignature(score->Context(), At(410), kKeySignSharps, 2), -1) << "the key in force already";
  EXPECT_EQ(InsertKeySignatureRecord(score->Context(), 410, kKeySignSharps, 2), -1)
      << "one that the normalisation would remove";
  // Three sharps would be a real change from two, so it is the place that is refused here: 300
  // lies after the chord at 200 and before the next barline.
  EXPECT_EQ(InsertKeySignature(score->Context(), At(300), kKeySignSharps, 3), -1) << "between two chords of a measure";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);

  // From no key to no key.
  Start({.staves = 1});
  Clef(60);
  Builder().Barline(400);
  const std::vector<uint8_t> empty = StaffBytes(h, kEditRow);
  // With no key in force, a count of zero changes nothing, so this is refused like a repeated key.
  EXPECT_EQ(InsertKeySignature(score->Context(), At(410), 0, 0), -1);
  EXPECT_EQ(StaffBytes(h, kEditRow), empty);
}

TEST_F(Signatures, KeySignaturesGoOnEveryStaffRightAfterTheBarline) {
  Start({.staves = 3});
  for (int t = 0; t < 3; ++t) {
    Enter(t, 0, 0, kWalkRow);
    Clef(60, kClefTreble, kWalkRow);
    Chord(200, kWalkRow);
    StaffBuilder(h, kWalkRow).Barline(400);
    Chord(500, kWalkRow);
  }
  // Row 0 stands on the middle staff, so the insert has to reach one staff above it and one below.
  Enter(1);
  const int at = InsertKeySignature(score->Context(), At(410), kKeySignFlats, 3);
  ASSERT_GT(at, 0);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1) << "row 0 is left on its staff";
  for (int t = 0; t < 3; ++t) {
    Enter(t, 0, 0, kWalkRow);
    EXPECT_EQ(Tags(kWalkRow), "sbeg clef vrte stem not~ barl kysg vrte stem not~ send") << "staff " << t;
  }
}

TEST_F(Signatures, APercussionClefStandsOnlyAtTheStartOfAStaff) {
  Clef(60);
  const int key = Key(100, kKeySignSharps, 1);  // its fields are not normalised yet
  Chord(200);
  // The snapshot is taken without normalising first, unlike in the test of refused keys, because
  // here the order matters: the refusal has to come before the staff is rewritten.
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(InsertClef(score->Context(), At(300), kClefPercussion), -1) << "after the first note";
  EXPECT_EQ(StaffBytes(h, kEditRow), before) << "refused before the normalisation touches the staff";
  EXPECT_EQ(RecU8(Record(key), kKeyClefOffset), 0);

  Start({.staves = 1});
  Chord(200);
  // This staff has no clef yet and 30 lies before the chord at 200, so the percussion clef becomes
  // the leading one.
  const int at = InsertClef(score->Context(), At(30), kClefPercussion);
  ASSERT_GT(at, 0);
  EXPECT_EQ(RecU8(Record(at), kClefTypeOffset), kClefPercussion) << "the leading clef keeps its type";
  // Any other clef after the note is a clef change.
  const int change = InsertClef(score->Context(), At(300), kClefBass);
  ASSERT_GT(change, 0);
  // The stored type is the clef with a flag added, so code that compares types has to allow for
  // kClefNotLeading on a clef change.
  EXPECT_EQ(RecU8(Record(change), kClefTypeOffset), kClefBass | kClefNotLeading);
  EXPECT_EQ(midi.Calls("ForSymbol").size(), 2u) << "the sequence follows each clef";
}

TEST_F(Signatures, ATimeSignatureOfTheFirstMeasureSetsTheTempoNote) {
  struct Case {
    int system;
    int denominator;
    int tempoNote;
  };
  // The tempo note is a value code like the one in a stem, where 4 is a quarter: denominators 2, 4
  // and 8 give 3, 4 and 5. The last case inserts in the second system, which must leave the tempo
  // note alone.
  for (const Case c : {Case{0, 8, 5}, Case{0, 2, 3}, Case{0, 4, 4}, Case{1, 8, 7}}) {
    SCOPED_TRACE(c.denominator);
    Start({.systems = 2, .staves = 2});
    // None of the denominators used here leads to 7, so a 7 read back means that the field was not
    // written.
    h->m_nTempoNote = 7;
    for (int t = 0; t < 2; ++t) {
      Enter(t, c.system, 0, kWalkRow);
      Clef(60, kClefTreble, kWalkRow);
    }
    Enter(0, c.system);
    const int at = InsertTimeSignature(score->Context(), At(100), 6, c.denominator, 0);
    ASSERT_GT(at, 0);
    EXPECT_EQ(h->m_nTempoNote, c.tempoNote);
    // The insert was made from staff 0 alone, yet both staves of the system must now hold exactly
    // one time signature.
    for (int t = 0; t < 2; ++t) {
      Enter(t, c.system, 0, kWalkRow);
      const std::vector<int> times = OffsetsOf(SK_TIME_SIG, kWalkRow);
      ASSERT_EQ(times.size(), 1u);
      EXPECT_EQ(RecU8(Record(times[0], kWalkRow), kTimeNumeratorOffset), 6);
      EXPECT_EQ(RecU8(Record(times[0], kWalkRow), kTimeDenominatorOffset), c.denominator);
    }
  }
}

TEST_F(Signatures, TimeSignaturesAreRefusedWithoutAPreambleAndReplacedOrNotAtAll) {
  Clef(60);
  Chord(200);
  Chord(300);
  Builder().Barline(500);
  Chord(600);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(InsertTimeSignature(score->Context(), At(250), 3, 4, 0), -1) << "between chords";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  const int at = InsertTimeSignature(score->Context(), At(510), 3, 4, 0);
  ASSERT_GT(at, 0);
  EXPECT_EQ(Tags(), "sbeg clef vrte stem not~ vrte stem not~ barl tmsg vrte stem not~ send");
  // The insert may choose the record's final x, so later probes aim at the middle of its real
  // rectangle and not at 510.
  const Rect16 box = Record(at)->m_rcBounds;
  ASSERT_GT(ChangeTimeSignature(score->Context(), At((box.left + box.right) / 2), 6, 8, 0), 0);
  const std::vector<int> times = OffsetsOf(SK_TIME_SIG);
  // One record, not two: the change has to take the old time signature away as well as enter the
  // new one.
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(RecU8(Record(times[0]), kTimeNumeratorOffset), 6);
  // Nothing is replaced where there is no time signature.
  const std::vector<uint8_t> changed = StaffBytes(h, kEditRow);
  EXPECT_EQ(ChangeTimeSignature(score->Context(), At(250), 2, 4, 0), -1);
  EXPECT_EQ(StaffBytes(h, kEditRow), changed);
  EXPECT_GE(DeleteTimeSignaturesAt(h, At((box.left + box.right) / 2)), 0);
  EXPECT_TRUE(OffsetsOf(SK_TIME_SIG).empty());
}

TEST_F(Signatures, AKeySignatureAboveTheMiddleIsFoundByAProbe) {
  Clef(60);
  const int key = Key(100, kKeySignSharps, 2);
  Record(key)->m_rcBounds = Rect16(100, -10, 120, 12);  // misses the staff's middle (20)
  // The probe at 105 lies within the key's 100 to 120 horizontally, and that has to be enough. The
  // second call returns -1 because no key is left.
  EXPECT_GE(DeleteKeySignaturesAt(score->Context(), At(105)), 0);
  EXPECT_TRUE(OffsetsOf(SK_KEY_SIG).empty());
  EXPECT_EQ(DeleteKeySignaturesAt(score->Context(), At(105)), -1);
}

TEST_F(Signatures, ChangingAKeyToNothingRemovesItUnlessItCancelsAKey) {
  Clef(60);
  Key(100, kKeySignSharps, 2);
  Builder().Barline(400);
  const int change = Key(420, kKeySignSharps, 1);
  Builder().Barline(700);
  const int last = Key(720, kKeySignSharps, 3);
  // The next step depends on the previous sign, a derived field that the Key helper leaves unset.
  NormalizeStaffSignatures(score->Context(), kEditRow);
  // The change cancels sharps (previous sign set): it stays, now with none.
  EXPECT_EQ(ChangeKeySignature(score->Context(), At(425), 0, 0), change);
  EXPECT_EQ(RecU8(Record(change), kKeyCountOffset), 0);
  EXPECT_EQ(RecU8(Record(change), kKeyNaturalsOffset), 2);
  (void)last;
  // The leading key (nothing before it) becomes nothing: removed.
  EXPECT_EQ(ChangeKeySignature(score->Context(), At(105), 0, 0), 0);
  EXPECT_EQ(OffsetsOf(SK_KEY_SIG).size(), 1u) << "the cancelling key, now cancelling nothing, went too";
}

TEST_F(Signatures, UnifyingClefsKeepsOrDropsTheClefChanges) {
  for (bool fromStart : {true, false}) {
    SCOPED_TRACE(fromStart);
    Start({.systems = 2, .staves = 1});
    Clef(10, kClefTreble);
    Chord(200);
    // The builder writes the type as given, so the flag for a clef change has to be set by hand.
    Clef(300, kClefBass | kClefNotLeading);
    Chord(400);
    Enter(0, 1);
    Chord(200);  // the second system has no clef
    Enter(0, 0);
    ASSERT_EQ(UnifyClefs(score->Context(), fromStart), 0);
    Enter(0, 0, 0, kWalkRow);
    // Working from the start keeps the change to bass and carries it into system 1. The other mode
    // drops it, leaving treble in both systems.
    EXPECT_EQ(OffsetsOf(SK_CLEF, kWalkRow).size(), fromStart ? 2u : 1u);
    Enter(0, 1, 0, kWalkRow);
    const std::vector<int> clefs = OffsetsOf(SK_CLEF, kWalkRow);
    ASSERT_EQ(clefs.size(), 1u);
    // The clef added to system 1 leads its staff, so its type is compared without the
    // kClefNotLeading flag.
    EXPECT_EQ(RecU8(Record(clefs[0], kWalkRow), kClefTypeOffset), fromStart ? kClefBass : kClefTreble)
        << "the next system starts with the clef in force";
  }
}

TEST_F(Signatures, RecordsOfAKindAreFoundAndDeletedAtAPoint) {
  const int clef = Clef(60);
  Builder().Append(SK_DYNAMIC, 200, 20);
  EXPECT_EQ(FindKindAt(h, SK_CLEF, At(65)), Record(clef));
  EXPECT_EQ(FindKindAt(h, SK_DYNAMIC, At(65)), nullptr);
  EXPECT_EQ(DeleteKindAt(h, SK_DYNAMIC, At(65)), -1);
  // The log is emptied so that the exact comparison below sees the calls of the next deletion
  // alone.
  midi.calls.clear();
  const int dynamic = OffsetsOf(SK_DYNAMIC)[0];
  // An x of -1 turns the second value of the point from a y into a record offset. The sequence
  // call then receives that offset negated.
  EXPECT_EQ(DeleteKindAt(h, SK_DYNAMIC, {-1, dynamic}), dynamic) << "by offset";
  EXPECT_EQ(midi.Calls("AtCursor"), std::vector<std::string>{"AtCursor " + std::to_string(-dynamic)});
  const int repeat = Builder().Append(SK_REPEAT_MARK, 300, 20);
  EXPECT_EQ(DeleteKindAt(h, SK_REPEAT_MARK, At(305)), repeat);
  EXPECT_EQ(midi.Calls("UpdateMidiForStaff").size(), 1u) << "a repeat mark converts the whole staff again";
}

}  // namespace
}  // namespace vuvoze::test
