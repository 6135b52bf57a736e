// Deleting what is selected: selected records of a staff, whole voices, the area a paste is
// about to fill; what is never removed; chords, ties, voice counters and note counts kept
// right.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "store/edit_score.h"
#include "store/record_dump.h"
#include "store/selection_delete.h"

namespace vuvoze::test {
namespace {

// The members are public because the case functions of the first test reach them through a
// SelectionDelete reference, which protected access would not allow from the class that TEST_F
// derives.
class SelectionDelete : public StoreTest {
 public:
  void SetUp() override {
    StoreTest::SetUp();
    s = std::make_unique<EditScore>();
    ASSERT_TRUE(s->ok);
    h = s->h;
    DownStemInVoice1();
  }
  // The down stem of the pair at 400 plays voice 1.
  void DownStemInVoice1() {
    const int column = Column(400);
    ASSERT_GE(column, 0);
    // The offset steps over the 24-byte column record, the first stem of 36 bytes and its one note
    // of 18, and so lands on the second stem of the pair.
    ChangeNoteVoice(Staff(), s->Record(column + 24 + 36 + 18), 1);
  }
  void TearDown() override {
    s.reset();
    StoreTest::TearDown();
  }
  void TestBody() override {}
  StaffBlock* Staff() { return h->m_aRow[kEditRow].m_pStaff; }
  std::vector<int> OffsetsOf(int kind) {
    std::vector<int> out;
    // A column's m_nLength covers only its own record, so this walk also visits the stems and
    // notes inside it. It relies on every length being above zero, since it would not advance
    // otherwise.
    for (int at = 0; at <= Staff()->m_nLastRecord; at += s->Record(at)->m_nLength)
      if (GetKindOfTag(s->Record(at)) == kind) out.push_back(at);
    return out;
  }
  // Anchors up to 2 away from x count as a match. The result is -1 when no column is there, which
  // the tests use as proof that a chord is gone.
  int Column(int x) {
    for (int at : OffsetsOf(SK_CHORD_COLUMN))
      if (std::abs(GetAnchorX(s->Record(at)) - x) <= 2) return at;
    return -1;
  }
  // Selects the records of the column at x: all its stems, or those of one voice.
  void SelectChord(int x, int voice = -1) {
    const int column = Column(x);
    ASSERT_GE(column, 0);
    // The end is the offset just past the column with all its stems and notes; the column's own
    // length would stop before the first stem.
    const int end = column + ColumnSpanLength(s->Record(column), Staff()->RecordArea() + Staff()->m_nUsed);
    int voices[4] = {1, 1, 1, 1};
    // For one voice only its slot stays 1, so voice 1 gives {0, 1, 0, 0}. Without a voice all four
    // slots are set and the whole column is selected.
    if (voice >= 0)
      for (int v = 0; v < 4; ++v) voices[v] = v == voice;
    SelectVoiceRange(Staff(), column - 1, end, voices, false, true);
  }
  // The flag is set on the record and also on its staff block, so that both levels say that
  // something is selected.
  void Select(int offset) {
    s->Record(offset)->m_bFlags |= kRecordSelected;
    Staff()->m_bFlags |= kLevelSelected;
  }
  // The voice counters are 16-bit values lying one after another from byte 22 of the staff block,
  // so voice 1 is read at byte 24.
  int Voice(int v) { return RecI16(Staff(), 22 + 2 * v); }

  std::unique_ptr<EditScore> s;
  ScoreHeader* h = nullptr;
  RecordingBridge midi;
};

TEST_F(SelectionDelete, EachSelectionLeavesWhatTheWalkKeeps) {
  struct Case {
    const char* what;
    std::function<void(SelectionDelete&)> select;
    std::function<void(SelectionDelete&)> check;
  };
  const Case cases[] = {
      {"one stem of the two-stem column at 400: the column stays with the other",
       [](SelectionDelete& t) { t.SelectChord(400, 1); },
       [](SelectionDelete& t) {
         const int column = t.Column(400);
         ASSERT_GE(column, 0);
         EXPECT_EQ(ColumnStemCount(t.s->Record(column)), 1);
         EXPECT_EQ(RecordDump()(t.h, kEditRow).find("pos=126"), std::string::npos);
       }},
      {"both stems of the column at 400: the column goes",
       [](SelectionDelete& t) { t.SelectChord(400); },
       [](SelectionDelete& t) { EXPECT_EQ(t.Column(400), -1); }},
      {"the chord at 300 with its two notes",
       [](SelectionDelete& t) { t.SelectChord(300); },
       [](SelectionDelete& t) {
         EXPECT_EQ(t.Column(300), -1);
         EXPECT_GE(t.Column(200), 0);
         EXPECT_GE(t.Column(400), 0);
       }},
      {"a barline, the staff's clef and the dynamic: only the dynamic goes",
       [](SelectionDelete& t) {
         t.Select(t.OffsetsOf(SK_BARLINE)[0]);
         t.Select(t.OffsetsOf(SK_CLEF)[0]);
         t.Select(t.OffsetsOf(SK_DYNAMIC)[0]);
       },
       [](SelectionDelete& t) {
         EXPECT_EQ(t.OffsetsOf(SK_BARLINE).size(), 2u);
         EXPECT_EQ(t.OffsetsOf(SK_CLEF).size(), 1u);
         EXPECT_TRUE(t.OffsetsOf(SK_DYNAMIC).empty());
       }},
      {"a clef change goes",
       [](SelectionDelete& t) {
         SymbolRecord* clef = CreateRecordAtX(t.h, kEditRow, 600, 18, SK_CLEF);
         ASSERT_NE(clef, nullptr);
         SetRecU8(clef, 16, 0x82);
         // Index 1 is the clef just created at 600; index 0 is the staff's own clef, which a
         // deletion keeps.
         t.Select(t.OffsetsOf(SK_CLEF)[1]);
       },
       [](SelectionDelete& t) { EXPECT_EQ(t.OffsetsOf(SK_CLEF).size(), 1u); }},
      {"one note of the chord at 300 without its stem: the stem keeps the other and counts one",
       [](SelectionDelete& t) {
         const int column = t.Column(300);
         t.Select(column + 24 + 36);  // its first note
       },
       [](SelectionDelete& t) {
         const int column = t.Column(300);
         ASSERT_GE(column, 0);
         EXPECT_EQ(StemNoteCount(t.s->Record(column + 24)), 1);
         // The score has five notes: one at 200, two at 300 and two at 400. Removing one leaves
         // four.
         EXPECT_EQ(t.OffsetsOf(SK_NOTE).size(), 4u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s = std::make_unique<EditScore>();
    ASSERT_TRUE(s->ok);
    h = s->h;
    DownStemInVoice1();
    c.select(*this);
    // This is read after the selection step because the clef case inserts a record there, and the
    // returned byte count is checked against the change made by the deletion alone.
    const int used = Staff()->m_nUsed;
    bool rest = false;
    const int removed = DeleteSelectedRecords(s->context, kDeleteSelected, nullptr, &rest);
    EXPECT_EQ(removed, used - Staff()->m_nUsed);
    EXPECT_GT(removed, 0);
    EXPECT_FALSE(rest);
    c.check(*this);
    // Free, used and pool bytes and the fixed 44 always add up to the capacity, so bytes taken out
    // of m_nUsed must turn up again in the other amounts.
    EXPECT_EQ(Staff()->m_nFree + Staff()->m_nUsed + Staff()->m_nPoolSize + 44, Staff()->m_nCapacity);
  }
}

TEST_F(SelectionDelete, TheVoiceModeRemovesTheStemsOfTheChosenVoicesAndCountsThemDown) {
  // The counter has to start above zero, or finding 0 after the deletion would prove nothing. No
  // record is selected here; the voices array alone picks the stems.
  const int voice1 = Voice(1);
  ASSERT_GT(voice1, 0);
  const int voices[4] = {0, 1, 0, 0};
  EXPECT_GT(DeleteSelectedRecords(s->context, kDeleteVoices, voices, nullptr), 0);
  EXPECT_EQ(Voice(1), 0);
  const int column = Column(400);
  ASSERT_GE(column, 0) << "the voice-0 stem of the pair stays";
  EXPECT_EQ(ColumnStemCount(s->Record(column)), 1);
  EXPECT_GE(Column(200), 0);
}

TEST_F(SelectionDelete, DeletingAChordTiedFromThePreviousOneClearsThatNotesTie) {
  // This offset stays valid throughout the setup, because both insertions happen behind this note.
  // The target's offset is looked up only after the first insertion has moved the later records.
  const int note = OffsetsOf(SK_NOTE)[0];  // the quarter at 200
  ASSERT_GT(InsertAfterNote(h, note, 42, SK_TIE), 0);
  SetRecU16(s->Record(OffsetsOf(SK_TIE)[0]), 16, 41);
  SetRecU8(s->Record(note), kNoteTiesOffset, 0x80);
  const int target = OffsetsOf(SK_NOTE)[2];  // 130 of the chord at 300
  // The tie end gets the same number 41 at byte 16 as the tie, which pairs the two records across
  // the chords. The notes' tie bytes are set to match, 0x80 on the first note and 0x08 on the
  // second.
  ASSERT_GT(InsertAfterNote(h, target, 42, SK_TIE_END), 0);
  SetRecU16(s->Record(OffsetsOf(SK_TIE_END)[0]), 16, 41);
  SetRecU8(s->Record(target), kNoteTiesOffset, 0x08);
  SelectChord(300);
  EXPECT_GT(DeleteSelectedRecords(s->context, kDeleteSelected, nullptr, nullptr), 0);
  EXPECT_EQ(Column(300), -1);
  EXPECT_TRUE(OffsetsOf(SK_TIE).empty());
  EXPECT_TRUE(OffsetsOf(SK_TIE_END).empty());
  // The quarter at 200 was not selected, yet its tie byte must be cleared, or it would still
  // announce a tie whose record has gone.
  EXPECT_EQ(RecU8(s->Record(OffsetsOf(SK_NOTE)[0]), kNoteTiesOffset), 0);
}

TEST_F(SelectionDelete, TheAreaOfAPasteIsClearedOnTheStavesItCovers) {
  // 280..420 on the first staff: the chords at 300 and 400 and the dynamic; barlines stay.
  const int left = Staff()->m_rcStaff.left;
  bool rest = false;
  // The area starts at a page position, so the staff's left edge is added, and its width of 140
  // takes it from 280 to 420. The chord at 200 lies outside and must survive.
  EXPECT_TRUE(DeleteInArea(s->context, 2, left + 280, 140, &rest));
  EXPECT_EQ(Column(300), -1);
  EXPECT_EQ(Column(400), -1);
  EXPECT_GE(Column(200), 0);
  EXPECT_TRUE(OffsetsOf(SK_DYNAMIC).empty());
  EXPECT_EQ(OffsetsOf(SK_BARLINE).size(), 2u);
  for (int at = 0; at <= Staff()->m_nLastRecord; at += s->Record(at)->m_nLength)
    EXPECT_FALSE(s->Record(at)->m_bFlags & kRecordSelected) << "nothing stays marked";
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0) << "row 0 back on its staff";
  EXPECT_FALSE(DeleteInArea(s->context, 1, left + 900, 20, &rest)) << "nothing there";
}

}  // namespace
}  // namespace vuvoze::test
