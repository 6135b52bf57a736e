// Records by x and by point: every kind created, found and removed in anchor-x order.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "store/record_tags.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using RecordPositions = StoreTest;
using PositionsOnOneStaff = OneStaffTest;

constexpr int kUnit = kDefaultRecogUnit;  // the unit of a new score (300 dpi)
constexpr int kStaffHeight = 40;   // the staff of OneStaffTest
constexpr int kStaffEndX = 2549;   // anchor x of the staff-end record on a 2,550-pixel page
constexpr int kStaffBeginX = -99;  // anchor x of the staff-begin record with a 100-pixel left margin

// Anchor x of every record with a rectangle, walking record by record.
std::vector<int> Anchors(ScoreHeader* h) {
  std::vector<int> anchors;
  for (SymbolRecord* r = FirstRecord(h, 0); r; r = NextRecord(h, 0))
    if (KindHasRect(GetKindOfTag(r))) anchors.push_back(GetAnchorX(r));
  return anchors;
}

class StaffWithMarks : public OneStaffTest {
 protected:
  // A clef at 50, a barline at 500 and a dynamic at 900.
  void SetUp() override {
    OneStaffTest::SetUp();
    ASSERT_NE(CreateRecordAtX(h, 0, 500, 32, SK_BARLINE), nullptr);
    ASSERT_NE(CreateRecordAtX(h, 0, 50, 18, SK_CLEF), nullptr);
    ASSERT_NE(CreateRecordAtX(h, 0, 900, 18, SK_DYNAMIC), nullptr);
    original = StaffBytes(h, 0);
  }
  std::vector<uint8_t> original;
};

TEST_F(StaffWithMarks, ARecordOfEveryKindIsCreatedFoundByXAndPointAndRemoved) {
  for (int kind = 0; kind < SK_KIND_COUNT; ++kind) {
    SCOPED_TRACE(g_SymbolKinds[kind].m_szTag);
    const int length = g_SymbolKinds[kind].m_nLength;
    SymbolRecord* rec = CreateRecordAtX(h, 0, 300, length, kind);
    ASSERT_NE(rec, nullptr);
    const int offset = GetRecordOffset(h, 0);
    EXPECT_EQ(offset, 36) << "after the clef, before the barline";
    EXPECT_EQ(GetKindOfTag(rec), kind);
    EXPECT_EQ(rec->m_nLength, length);
    EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nUsed, 18 + 18 + 32 + 18 + 18 + length);

    if (KindHasRect(kind)) {
      EXPECT_EQ(rec->m_rcBounds, Rect16(300 - kUnit, 0, 300 + kUnit, kStaffHeight));
      EXPECT_EQ(GetAnchorX(rec), 300);
      EXPECT_EQ(GetRecordAnchorX(h, 0, offset), 300);
      EXPECT_EQ(Anchors(h), (std::vector<int>{kStaffBeginX, 50, 300, 500, 900, kStaffEndX}));
      EXPECT_EQ(SeekTopRecordAtX(h, 0, 300), rec) << "found by x";
      EXPECT_EQ(SeekTopRecordAtX(h, 0, 299), rec);
      // A chord column reaches up to its first stem: this lone one hides the rest of the staff.
      // A staff-end record ends every walk where it stands.
      const bool column = kind == SK_CHORD_COLUMN || kind == SK_GRACE_COLUMN;
      const bool end = kind == SK_STAFF_END;
      EXPECT_EQ(GetKindOfTag(SeekTopRecordAtX(h, 0, 301)), column || end ? SK_STAFF_END : SK_BARLINE);
      EXPECT_EQ(FindRecordAtPoint(h, 0, {300, 20}), rec) << "found by point";
      EXPECT_EQ(GetRecordOffset(h, 0), offset);
      EXPECT_EQ(FindKindAtPoint(h, 0, {303, 39}, kind), rec);
      EXPECT_EQ(FindKindAtPoint(h, 0, {300, 20}, SK_KIND_COUNT), rec);
      EXPECT_EQ(FindKindAtPoint(h, 0, {300, 20}, kind == SK_CLEF ? SK_BARLINE : SK_CLEF), end ? rec : nullptr);
      EXPECT_EQ(FindRecordAtPoint(h, 0, {304, 20}), nullptr) << "the right edge is outside";
    } else {
      EXPECT_EQ(GetAnchorX(rec), -1);
      EXPECT_EQ(GetKindOfTag(SeekInsertPosition(h, 0, 300)), SK_BARLINE) << "continuation records are stepped over";
      EXPECT_EQ(FindRecordAtPoint(h, 0, {300, 20}), nullptr) << "it has no rectangle";
    }
    ASSERT_EQ(SeekRecord(h, 0, offset), offset);
    ASSERT_NE(DeleteRecordBytes(h, 0, length), nullptr);
    EXPECT_EQ(StaffBytes(h, 0), original) << "removed without a trace";
  }
}

TEST_F(PositionsOnOneStaff, RecordsOfAllKindsKeepAnchorXOrderWhateverTheOrderOfCreation) {
  // Chord columns reach up to their first stem and a staff has one staff-begin and one
  // staff-end record, so those are left to the other tests; every other kind goes on the
  // staff at its own x, in a shuffled order.
  std::vector<int> kinds;
  for (int kind = 0; kind < SK_KIND_COUNT; ++kind)
    if (kind != SK_CHORD_COLUMN && kind != SK_GRACE_COLUMN && kind != SK_STAFF_BEGIN && kind != SK_STAFF_END)
      kinds.push_back(kind);
  std::vector<int> order(kinds.size());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);
  for (int i : order) {
    const int x = 100 + 40 * i;
    ASSERT_NE(CreateRecordAtX(h, 0, x, g_SymbolKinds[kinds[i]].m_nLength, kinds[i]), nullptr)
        << g_SymbolKinds[kinds[i]].m_szTag;
  }
  std::vector<int> anchors = Anchors(h);
  EXPECT_TRUE(std::is_sorted(anchors.begin(), anchors.end()));
  EXPECT_EQ(anchors.size(), 2 + kinds.size() - 9) << "every kind with a rectangle, between the staff's two ends";

  // Removed one by one, found by point (or, for continuation records, after the record they
  // follow), the rest stays in order.
  std::shuffle(order.begin(), order.end(), random);
  for (int i : order) {
    const int kind = kinds[i];
    const int x = 100 + 40 * i;
    SCOPED_TRACE(g_SymbolKinds[kind].m_szTag);
    if (KindHasRect(kind)) {
      ASSERT_NE(FindKindAtPoint(h, 0, {int16_t(x), 1}, kind), nullptr);
    } else {
      FirstRecord(h, 0);
      while (GetKindOfTag(GetCurrentRecord(h, 0)) != kind) ASSERT_NE(NextRecord(h, 0), nullptr);
    }
    ASSERT_NE(DeleteRecordBytes(h, 0, g_SymbolKinds[kind].m_nLength), nullptr);
    anchors = Anchors(h);
    EXPECT_TRUE(std::is_sorted(anchors.begin(), anchors.end()));
  }
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nUsed, 36);
}

TEST_F(StaffWithMarks, SeekInsertPositionEdges) {
  struct Case {
    int x;
    int kind;  // of the record the new one goes before; -1 for none
  } cases[] = {
      {50, SK_CLEF},       // equal to the clef's anchor: before the clef
      {51, SK_BARLINE},    // between: before the later record
      {kStaffBeginX, -1},  // at the staff-begin record's anchor
      {kStaffBeginX + 1, SK_CLEF},
      {kStaffEndX + kUnit, SK_STAFF_END},
      {kStaffEndX + kUnit + 1, -1},
  };
  for (const Case& c : cases) {
    SymbolRecord* r = SeekInsertPosition(h, 0, c.x);
    EXPECT_EQ(r ? GetKindOfTag(r) : -1, c.kind) << "x " << c.x;
  }
  EXPECT_EQ(CreateRecordAtX(h, 0, kStaffBeginX, 18, SK_CLEF), nullptr);
  EXPECT_EQ(InsertSpaceAtX(h, 0, 5000, 18), nullptr);
  EXPECT_EQ(CreateRecordAtX(h, 0, 300, 15, SK_CLEF), nullptr) << "the header of a record with a rectangle";
  EXPECT_EQ(CreateRecordAtX(h, 0, 300, 256, SK_CLEF), nullptr);
  EXPECT_EQ(CreateRecordAtX(h, 0, 300, 18, SK_KIND_COUNT), nullptr);
  EXPECT_EQ(StaffBytes(h, 0), original);
  uint8_t* space = InsertSpaceAtX(h, 0, 700, 10);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space, GetRecordArea(h, 0) + 18 + 18 + 32);
}

TEST_F(StaffWithMarks, ACaretRecordsAnchorFollowsItsBeginRecord) {
  SymbolRecord* begin = CreateRecordAtX(h, 0, 200, 26, SK_OTTAVA);
  ASSERT_NE(begin, nullptr);
  SetRecU16(begin, kGroupIdOffset, 77);
  SymbolRecord* end = CreateRecordAtX(h, 0, 600, 20, SK_OTTAVA_END);
  ASSERT_NE(end, nullptr);
  const int offset = GetRecordOffset(h, 0);
  SetRecU16(end, kCaretGroupIdOffset, 77);
  SetRecI16(end, kCaretDistanceOffset, 600 - 196);
  EXPECT_EQ(GetAnchorX(end), -1);
  EXPECT_EQ(GetRecordAnchorX(h, 0, offset), 600);
  EXPECT_EQ(FindBeginAnchorX(h->m_aRow[0].m_pStaff, kTagOttavaEnd, 77), 196);
  EXPECT_EQ(FindBeginAnchorX(h->m_aRow[0].m_pStaff, kTagOttavaEnd, 78), -1);
  begin = reinterpret_cast<SymbolRecord*>(GetRecordArea(h, 0) + 36);
  ASSERT_EQ(GetKindOfTag(begin), SK_OTTAVA);
  begin->m_rcBounds.Offset(25, 0);
  EXPECT_EQ(GetRecordAnchorX(h, 0, offset), 625);
  EXPECT_EQ(GetRecordAnchorX(h, 0, 5000), -1);
}

// Adds a chord column spanning [left, right] with one stem at x.
void AddColumn(ScoreHeader* h, int x, int left, int right, int kind = SK_CHORD_COLUMN) {
  SymbolRecord* column = CreateRecordAtX(h, 0, x, 24, kind);
  ASSERT_NE(column, nullptr);
  column->m_rcBounds.Set(left, 0, right, kStaffHeight);
  column->m_nAnchorOffset = int16_t(x - left);
  const int offset = GetRecordOffset(h, 0);
  ASSERT_EQ(SeekRecord(h, 0, offset + 24), offset + 24);
  ASSERT_NE(InsertKindRecord(h, 0, 36, SK_STEM), nullptr);
}

TEST_F(PositionsOnOneStaff, SeekColumnAtXTakesTheNearestCentre) {
  AddColumn(h, 100, 90, 130);   // centre 110
  AddColumn(h, 105, 100, 140);  // centre 120
  AddColumn(h, 400, 390, 410, SK_GRACE_COLUMN);
  struct Case {
    int x;
    int offset;  // of the column found; -2: the staff-end record; -1: none
  } cases[] = {
      {112, 18},       // inside both, nearer the first centre
      {118, 18 + 60},  // inside both, nearer the second
      {95, 18},
      {135, 18 + 60},
      {400, -2},  // a grace column is no candidate
      {kStaffEndX + kUnit + 1, -1},
      {kStaffBeginX - 1, -1},
  };
  for (const Case& c : cases) {
    SymbolRecord* r = SeekColumnAtX(h, 0, c.x);
    int got = !r ? -1 : GetKindOfTag(r) == SK_STAFF_END ? -2 : GetRecordOffset(h, 0);
    EXPECT_EQ(got, c.offset) << "x " << c.x;
  }
  ASSERT_NE(SeekColumnAtX(h, 0, 118), nullptr);
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nPrevTop, 18) << "the record before it";
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nColumn, 18 + 60);

  EXPECT_EQ(FindColumnAtX(h, 0, 0 + 395), 18 + 120) << "a page x; grace columns count here";
  EXPECT_EQ(FindColumnAtX(h, 0, 0 + 141), 0);
}

TEST_F(PositionsOnOneStaff, SeekTopRecordAtXAcceptsAQuarterStaffHeightWithThePartsSwitch) {
  ASSERT_NE(CreateRecordAtX(h, 0, 100, 18, SK_CLEF), nullptr);
  ASSERT_NE(CreateRecordAtX(h, 0, 200, 18, SK_DYNAMIC), nullptr);
  EXPECT_EQ(GetKindOfTag(SeekTopRecordAtX(h, 0, 108)), SK_DYNAMIC);
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nPrevTop, 18);
  h->m_aRow[0].m_pPart->m_bSwitches |= kPartSeekTolerance;
  EXPECT_EQ(GetKindOfTag(SeekTopRecordAtX(h, 0, 108)), SK_CLEF) << "108 - 40 / 4 <= 100";
  EXPECT_EQ(GetKindOfTag(SeekTopRecordAtX(h, 0, 111)), SK_DYNAMIC);
  EXPECT_EQ(SeekTopRecordAtX(h, 0, 9000), nullptr);
  EXPECT_EQ(GetKindOfTag(GetCurrentRecord(h, 0)), SK_STAFF_END) << "left on the staff end";
}

TEST_F(StaffWithMarks, SkipMarkingsBeforeXStopsAtStructureOrAtX) {
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);  // the clef
  EXPECT_EQ(GetKindOfTag(SkipMarkingsBeforeX(h, 0, 2000)), SK_BARLINE) << "structural";
  EXPECT_EQ(GetKindOfTag(SkipMarkingsBeforeX(h, 0, 2000)), SK_STAFF_END) << "past the dynamic at 900";
  EXPECT_EQ(SkipMarkingsBeforeX(h, 0, 2000), nullptr);
  ASSERT_EQ(SeekRecord(h, 0, 36), 36);
  EXPECT_EQ(GetKindOfTag(SkipMarkingsBeforeX(h, 0, 900)), SK_DYNAMIC) << "not before x";
}

TEST_F(StaffWithMarks, FindKindAtPointReturnsTheStaffEndRecordWhateverTheKind) {
  EXPECT_EQ(GetKindOfTag(FindKindAtPoint(h, 0, {kStaffEndX, 5}, SK_CLEF)), SK_STAFF_END);
  EXPECT_EQ(FindKindAtPoint(h, 0, {kStaffEndX + 1, 5}, SK_CLEF), nullptr);
  EXPECT_EQ(GetKindOfTag(FindRecordAtPoint(h, 0, {50, 0})), SK_CLEF);
  EXPECT_EQ(FindRecordAtPoint(h, 0, {50, kStaffHeight}), nullptr);
}

TEST_F(PositionsOnOneStaff, CreateRecordAtXCentresTheRecordOnX) {
  SymbolRecord* clef = CreateRecordAtX(h, 0, 100, 18, SK_CLEF);
  ASSERT_NE(clef, nullptr);
  EXPECT_EQ(clef->m_rcBounds, Rect16(96, 0, 104, 40));
  EXPECT_EQ(clef->m_nAnchorOffset, 4);
  EXPECT_EQ(clef->m_nLength, 18);
}

// Creates a record and sets its byte 16 (a clef's type).
void AddWithType(ScoreHeader* h, int x, int kind, int type) {
  SymbolRecord* r = CreateRecordAtX(h, 0, x, g_SymbolKinds[kind].m_nLength, kind);
  ASSERT_NE(r, nullptr);
  SetRecU8(r, kClefTypeOffset, uint8_t(type));
}

TEST_F(RecordPositions, TheHeadOfAStaff) {
  {
    TestScore score({.staffHeight = kStaffHeight});
    ScoreHeader* h = score.header;
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
    EXPECT_EQ(GetStaffHeadLength(h, 0), 0) << "an empty staff";
    EXPECT_EQ(GetLeadingClefType(h, 0), 0);
    AddColumn(h, 20, 15, 25);
    AddWithType(h, 30, SK_CLEF, 3);
    EXPECT_EQ(GetStaffHeadLength(h, 0), 0) << "the staff begins with a chord";
    EXPECT_EQ(GetLeadingClefType(h, 0), 0);
  }
  TestScore score({.staffHeight = kStaffHeight});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  AddWithType(h, 5, SK_TEXT, 0);
  AddWithType(h, 10, SK_CLEF, 3);
  AddWithType(h, 30, SK_KEY_SIG, 0);
  AddWithType(h, 50, SK_TIME_SIG, 0);
  AddWithType(h, 79, SK_DYNAMIC, 0);  // within two staff heights
  AddWithType(h, 80, SK_BARLINE, 0);  // past half a staff height and two staff heights
  AddWithType(h, 85, SK_CLEF, 9);
  EXPECT_EQ(GetLeadingClefType(h, 0), 3);
  EXPECT_EQ(GetStaffHeadLength(h, 0), 20 + 18 + 24 + 20 + 18);
  EXPECT_EQ(GetKindOfTag(GetCurrentRecord(h, 0)), SK_CLEF) << "left on the first signature";
  EXPECT_EQ(GetRecordOffset(h, 0), 18 + 20);
}

}  // namespace
}  // namespace vuvoze::test
