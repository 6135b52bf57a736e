// Cursor rows: the stepping rule, walks level by level, leaving, positions, page accessors.

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "store/record_tags.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using StoreRows = StoreTest;
using StaffKey = std::array<int, 4>;  // part, page, system, staff

// Every staff of the score in order, found through the parents' handle arrays rather than
// through rows, with its block handle.
std::vector<std::pair<StaffKey, MemHandle>> StavesByHandle(const ScoreHeader* h) {
  // The guards lock the parents only while their handle arrays are read. The staff blocks
  // themselves are never locked here, their handles are just copied out, so StaffLocks below reads
  // counts that the gathering has not changed.
  std::vector<std::pair<StaffKey, MemHandle>> staves;
  for (int p = 0; p < h->m_nPartCount; ++p) {
    MemLockGuard part(h->m_ahPart[p]);
    for (int g = 0; g < part.as<ScorePart>()->m_nPageCount; ++g) {
      MemLockGuard page(part.as<ScorePart>()->m_ahPage[g]);
      for (int s = 0; s < page.as<ScorePage>()->m_nSystemCount; ++s) {
        MemLockGuard system(page.as<ScorePage>()->m_ahSystem[s]);
        for (int t = 0; t < system.as<ScoreSystem>()->m_nStaffCount; ++t)
          staves.push_back({{p, g, s, t}, system.as<ScoreSystem>()->m_ahStaff[t]});
      }
    }
  }
  return staves;
}

// Lock count of every staff block, in score order.
std::vector<int> StaffLocks(const ScoreHeader* h) {
  std::vector<int> locks;
  for (const auto& [key, block] : StavesByHandle(h)) locks.push_back(MemLockCount(block));
  return locks;
}

TEST_F(StoreRows, WalkingEachRowLevelByLevelVisitsEverythingInOrderAndPutsRowsBack) {
  // The four counts differ, so an index used at the wrong level shows up in the keys. The full
  // walk has 2 * 3 * 4 * 5 = 120 staves.
  TestScore score({.parts = 2, .pages = 3, .systems = 4, .staves = 5});
  ASSERT_TRUE(score.ok());
  ScoreHeader* h = score.header;
  const auto expected = StavesByHandle(h);
  ASSERT_EQ(expected.size(), 2u * 3 * 4 * 5);

  // Rows 0-2 stand somewhere with a record position; each row in turn walks the score.
  ASSERT_TRUE(EnterStaff(h, 0, 1, 2, 3, 4));
  // Offset 18 is just behind the staff-begin record. On a staff without symbols the staff-end
  // record stands there.
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);
  ASSERT_TRUE(EnterStaff(h, 1, 0, 1, 2, 3));
  ASSERT_TRUE(EnterStaff(h, 2, 1, 0, 0, 0));
  for (int row = 0; row < kCursorRows; ++row) {
    StorePosition saved[kCursorRows];
    // All rows are saved, not only the walking one, because the walk must leave the other rows
    // alone and the walking row must come back by itself afterwards.
    for (int r = 0; r < kCursorRows; ++r) SavePosition(h, r, &saved[r]);
    const std::vector<int> locks = StaffLocks(h);

    std::vector<std::pair<StaffKey, MemHandle>> visited;
    ForEachStaff(h, row, [&](int p, int g, int s, int t) {
      // The row caches the address of its locked staff block. The cached pointer must be renewed
      // on every step, or it would still name the staff before.
      EXPECT_EQ(h->m_aRow[row].m_pStaff, MemAddress(h->m_aRow[row].m_hStaff));
      // Systems of the test score are 600 apart and staves 100 apart, so staff 4 of system 3 has
      // its top at 3 * 600 + 4 * 100 = 2200.
      EXPECT_EQ(int(h->m_aRow[row].m_pStaff->m_rcStaff.top), s * 600 + t * 100);
      visited.push_back({{p, g, s, t}, h->m_aRow[row].m_hStaff});
    });
    EXPECT_EQ(visited, expected) << "row " << row;
    EXPECT_TRUE(RestorePosition(h, row, &saved[row]));

    for (int r = 0; r < kCursorRows; ++r) {
      StorePosition now;
      SavePosition(h, r, &now);
      // The raw bytes are compared, so the record offsets and slot values count as well as the
      // four indices.
      EXPECT_EQ(std::memcmp(&now, &saved[r], sizeof now), 0) << "row " << r << " after the walk of row " << row;
    }
    // Each row on a staff holds one lock on it. Equal counts show that the walk and the restore
    // released as many locks as they took.
    EXPECT_EQ(StaffLocks(h), locks) << "row " << row;
  }
  EXPECT_EQ(GetRecordOffset(h, 0), 18);
  for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
  // Once every row is back at the header no staff may stay locked. A count above 0 would be a lock
  // that some step took and did not give back.
  for (int locks : StaffLocks(h)) EXPECT_EQ(locks, 0);
}

TEST_F(StoreRows, SteppingRule) {
  TestScore score({.systems = 5, .staves = 4});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 3, 2));
  // Row 0 now stands in system 3 with no current staff. The next step therefore has no staff to
  // count from and enters the first one, not the one after staff 2.
  LeaveStaff(h, 0);
  EXPECT_EQ(GoToStaff(h, 0, kStepNext), kDepthStaff) << "from system depth: the first staff";
  EXPECT_EQ(GetStaffIndex(h, 0), 0);
  ASSERT_TRUE(GoToStaff(h, 0, 2));
  EXPECT_EQ(GoToStaff(h, 0, kStepNext), kDepthStaff);
  EXPECT_EQ(GetStaffIndex(h, 0), 3);
  // A refused step returns 0 and moves nothing, so the row still answers with staff 3 and staff
  // depth.
  EXPECT_EQ(GoToStaff(h, 0, kStepNext), 0) << "past the last staff";
  EXPECT_EQ(GetStaffIndex(h, 0), 3);
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthStaff);

  // A negative argument counts back from the current system, here 3 - 1 = 2. Entering a system
  // leaves the staff, which is why the depth is system depth afterwards.
  EXPECT_EQ(GoToSystem(h, 0, -1), kDepthSystem) << "relative: the system before";
  EXPECT_EQ(GetSystemIndex(h, 0), 2);
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthSystem);
  // From system 2 a step of -3 would give index -1. The 5 in the next call is an index, not a
  // distance, and five systems end at index 4.
  EXPECT_EQ(GoToSystem(h, 0, -3), 0);
  EXPECT_EQ(GoToSystem(h, 0, 5), 0);
  EXPECT_EQ(GetSystemIndex(h, 0), 2) << "a step out of range leaves the row";
  EXPECT_EQ(GoToPage(h, 0, kStepNext), 0) << "there is one page";

  // The row is now at part depth. A level can be entered only from its parent or from deeper, so
  // both the staff and the system are refused until a page is entered.
  LeavePage(h, 0);
  EXPECT_EQ(GoToStaff(h, 0, 0), 0) << "a staff needs a system";
  EXPECT_EQ(GoToSystem(h, 0, 0), 0);
  EXPECT_EQ(GoToPart(h, 0, kStepNext), 0) << "the next part after part 0 does not exist";
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthPart);
  EXPECT_EQ(GetPartIndex(h, 0), 0);
  EXPECT_EQ(GoToStaff(h, 5, 0), 0) << "row 5 does not exist";
}

TEST_F(StoreRows, LeavingKeepsStaffSlotsUntilTheSystemIsLeft) {
  TestScore score({.staves = 3});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 0, 1));
  ASSERT_EQ(SeekRecord(h, 1, 18), 18);
  EXPECT_EQ(LeaveStaff(h, 1), kDepthSystem);
  EXPECT_EQ(GetCurrentRecord(h, 1), nullptr);
  // Staff 0 is visited in between to show that each staff has its own slot: the offset 18 kept for
  // staff 1 survives the visit to another staff of the same system.
  ASSERT_TRUE(GoToStaff(h, 1, 0));
  ASSERT_TRUE(GoToStaff(h, 1, 1));
  EXPECT_EQ(GetRecordOffset(h, 1), 18) << "back on the record it was on";
  EXPECT_EQ(GetCurrentRecord(h, 1)->m_dwTag, kTagStaffEnd);

  EXPECT_EQ(LeaveSystem(h, 1), kDepthPage);
  ASSERT_TRUE(GoToSystem(h, 1, 0));
  ASSERT_TRUE(GoToStaff(h, 1, 1));
  EXPECT_EQ(GetRecordOffset(h, 1), 0) << "leaving the system cleared the slots";

  // A leave function answers with the depth it reaches, or 0 when the row already stands above
  // that level. LeaveStaff at system depth still gives kDepthSystem, while at page depth it gives
  // 0. LeavePart from a staff passes through all levels in one call.
  struct Case {
    int (*leave)(ScoreHeader*, int);
    int from;  // depth before
    int result;
  } cases[] = {
      {LeaveStaff, kDepthPage, 0},
      {LeaveStaff, kDepthSystem, kDepthSystem},
      {LeaveSystem, kDepthPart, 0},
      {LeaveSystem, kDepthStaff, kDepthPage},
      {LeavePage, kDepthHeader, 0},
      {LeavePage, kDepthPage, kDepthPart},
      {LeavePart, kDepthStaff, kDepthHeader},
  };
  for (const Case& c : cases) {
    // Row 2 goes back down to a staff for every case, since LeaveTo can only move a row up and the
    // case before has left it higher.
    ASSERT_TRUE(EnterStaff(h, 2, 0, 0, 0, 0));
    LeaveTo(h, 2, c.from);
    ASSERT_EQ(GetCursorDepth(h, 2), c.from);
    EXPECT_EQ(c.leave(h, 2), c.result) << "from " << c.from;
  }
}

TEST_F(StoreRows, LeaveToHeaderSetsUpAZeroedRowWithoutUnlocking) {
  TestScore score;
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 0, 0));
  const MemHandle staff = h->m_aRow[1].m_hStaff;
  ASSERT_EQ(MemLockCount(staff), 1);
  // In a zeroed row the indices are 0, which would name part 0, page 0 and so on. LeaveToHeader
  // has to turn them into -1, the mark for no item, and must not take the null handles for locks
  // to release.
  h->m_aRow[2] = {};
  EXPECT_EQ(LeaveToHeader(h, 2), kDepthHeader);
  EXPECT_EQ(h->m_aRow[2].m_nPart, -1);
  EXPECT_EQ(h->m_aRow[2].m_nStaff, -1);
  EXPECT_EQ(LeaveToHeader(h, 1), kDepthHeader);
  EXPECT_EQ(MemLockCount(staff), 0);
}

TEST_F(StoreRows, EnteringAPageSetsThePageImageGeometryOfItsOwnScore) {
  TestScore score({.pages = 2});
  TestScore other;
  ScoreHeader* h = score.header;
  // The reference is kept through the whole test, so each later check reads what the last page
  // entry wrote into this score's image header.
  const PageImageHeader& page = GetPageImage(h);
  ASSERT_TRUE(GoToPart(h, 0, 0) && GoToPage(h, 0, 0));
  EXPECT_EQ(page.width, 2550);
  EXPECT_EQ(page.height, 3300);
  EXPECT_EQ(page.bytesPerRow, 320);  // (2550 + 31) / 8 = 322, whole words: 320

  // Changing the format alone does not reach the page image. The page must be entered again, even
  // though the row already stands on it.
  GetPageFormat(h, 0)->m_nWidth = 100;
  ASSERT_TRUE(GoToPage(h, 0, 0));
  EXPECT_EQ(page.bytesPerRow, 16);  // (100 + 31) / 8 = 16
  ASSERT_TRUE(GoToPart(other.header, 0, 0) && GoToPage(other.header, 0, 0));
  EXPECT_EQ(GetPageImage(other.header).width, 2550);
  EXPECT_EQ(page.width, 100) << "another score entering its page leaves this one's alone";

  ASSERT_TRUE(GoToPage(h, 0, 1));
  PageFormat* second = GetPageFormat(h, 0);
  second->m_nSetup1 = 0;
  second->m_nWidth = 999;
  // Page 0 sets the width to 100 first. Entering page 1 would then give 999 if its format were
  // applied, so a width that stays at 100 shows that it was skipped.
  ASSERT_TRUE(GoToPage(h, 0, 0));
  ASSERT_TRUE(GoToPage(h, 0, 1));
  EXPECT_EQ(page.width, 100) << "a format whose first setup code is 0 does not set the page image";
}

TEST_F(StoreRows, CountsAndIndicesAnswerOnlyAtTheirDepth) {
  TestScore score({.parts = 2, .pages = 3, .systems = 4, .staves = 5});
  ScoreHeader* h = score.header;
  EXPECT_EQ(GetPartCount(h), 2);
  // A count belongs to the parent level: the page count needs a row in a part, the system count a
  // row on a page. Above that depth the answer is -1, not 0, which would mean an empty parent.
  EXPECT_EQ(GetPageCount(h, 0), -1);
  EXPECT_EQ(GetPartIndex(h, 0), -1);
  ASSERT_TRUE(EnterStaff(h, 0, 1, 2, 3, 4));
  EXPECT_EQ(GetPageCount(h, 0), 3);
  EXPECT_EQ(GetSystemCount(h, 0), 4);
  EXPECT_EQ(GetStaffCount(h, 0), 5);
  // The extra parentheses keep the preprocessor from splitting the braces into macro arguments at
  // their commas.
  EXPECT_EQ((std::array{GetPartIndex(h, 0), GetPageIndex(h, 0), GetSystemIndex(h, 0), GetStaffIndex(h, 0)}),
            (std::array{1, 2, 3, 4}));
  // The row is now at page depth. It can still count the systems of its page, but it has no system
  // index and no staves to count.
  LeaveSystem(h, 0);
  EXPECT_EQ(GetStaffCount(h, 0), -1);
  EXPECT_EQ(GetSystemIndex(h, 0), -1);
  EXPECT_EQ(GetSystemCount(h, 0), 4);
  EXPECT_EQ(GetCursorDepth(h, 7), -1);
  EXPECT_EQ(GetPartCount(nullptr), -1);
}

TEST_F(StoreRows, SavedPositionsComeBackWithTheirRecordOffsets) {
  TestScore score({.systems = 3, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 1));
  ASSERT_EQ(AppendRecords(h, 0, SK_CLEF, 2, 100, 50), 2);
  // The records are 18 bytes long: staff-begin at 0, the two clefs at 18 and 36. The row ends up
  // on the second clef.
  ASSERT_EQ(SeekRecord(h, 0, 36), 36);
  StaffCursorSlot& slot = h->m_aRow[0].m_aSlot[1];
  slot.m_nPrevTop = 18;
  slot.m_nColumn = 18;
  slot.m_nStem = 2;
  slot.m_nNote = 4;
  StorePosition pos;
  ASSERT_EQ(SavePosition(h, 0, &pos), 1);
  // The first four words are part, page, system and staff. The next four are the slot's previous
  // top, column, stem and note, and the record offset 36 fills the last three.
  const int16_t words[11] = {0, 0, 1, 1, 18, 18, 2, 4, 36, 36, 36};
  EXPECT_EQ(std::memcmp(&pos, words, sizeof words), 0);

  LeaveToHeader(h, 0);
  ASSERT_EQ(RestorePosition(h, 0, &pos), 1);
  EXPECT_EQ(GetStaffIndex(h, 0), 1);
  EXPECT_EQ(GetRecordOffset(h, 0), 36);
  EXPECT_EQ(GetCurrentRecord(h, 0), reinterpret_cast<SymbolRecord*>(GetRecordArea(h, 0) + 36));

  // Its system removed, the position leaves the row at page depth without a slot.
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  // The saved system is changed to 2, the last of three. After its removal only indices 0 and 1
  // exist, so the restore gets as far as the page and still returns 1.
  pos.m_nSystem = 2;
  ASSERT_TRUE(GoToSystem(h, 0, 2));
  ASSERT_TRUE(RemoveSystem(score.store, h));
  ASSERT_EQ(RestorePosition(h, 0, &pos), 1);
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthPage);
  for (const StaffCursorSlot& slot : h->m_aRow[0].m_aSlot) EXPECT_EQ(slot.m_nCurrent, 0);

  StorePosition pagePosition;
  ASSERT_EQ(SavePosition(h, 0, &pagePosition), 1);
  EXPECT_EQ(pagePosition.m_nSystem, -1);
  // The row is put deeper than the saved position on purpose: restoring must also leave levels,
  // not only enter them.
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 1));
  ASSERT_EQ(RestorePosition(h, 0, &pagePosition), 1);
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthPage) << "a level that was not saved is not entered";
}

TEST_F(StoreRows, CopyCursorPositionTakesTheSourceSlot) {
  TestScore score({.pages = 2, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 1, 0, 1));
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);
  ASSERT_TRUE(EnterStaff(h, 3, 0, 0, 0, 0));
  EXPECT_EQ(CopyCursorPosition(h, 0, 3), 1);
  EXPECT_EQ(GetPageIndex(h, 3), 1);
  EXPECT_EQ(GetStaffIndex(h, 3), 1);
  EXPECT_EQ(GetRecordOffset(h, 3), 18);
  EXPECT_EQ(GetCurrentRecord(h, 3), GetCurrentRecord(h, 0));
  // Both rows stand on the same block and each holds a lock of its own, so one row can leave
  // without pulling the block from under the other.
  EXPECT_EQ(MemLockCount(h->m_aRow[0].m_hStaff), 2);

  LeaveStaff(h, 0);
  EXPECT_EQ(CopyCursorPosition(h, 0, 3), -1) << "the source stands on no staff";
  EXPECT_EQ(CopyCursorPosition(h, 0, 9), -1);
}

TEST_F(StoreRows, GoToRowPositionEntersTheSavedIndicesAtTheStartOfTheStaff) {
  TestScore score({.systems = 2, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 1, 1));
  ASSERT_EQ(SeekRecord(h, 1, 18), 18);
  const StoreCursor saved = h->m_aRow[1];
  EXPECT_EQ(GoToRowPosition(h, 2, &saved), 1);
  EXPECT_EQ(GetSystemIndex(h, 2), 1);
  EXPECT_EQ(GetStaffIndex(h, 2), 1);
  // Only the indices are taken over. Row 1 was at offset 18, but row 2 starts at the staff-begin
  // record, unlike with RestorePosition or CopyCursorPosition.
  EXPECT_EQ(GetRecordOffset(h, 2), 0);

  StoreCursor shallow = saved;
  // Part, page and system can still be entered, but the system has only staves 0 and 1. The steps
  // already made are not undone.
  shallow.m_nStaff = 5;
  EXPECT_EQ(GoToRowPosition(h, 2, &shallow), 0);
  EXPECT_EQ(GetCursorDepth(h, 2), kDepthSystem) << "stays where the failed step left it";
}

TEST_F(StoreRows, PageAccessors) {
  TestScore score({.parts = 2, .pages = 2});
  ScoreHeader* h = score.header;
  EXPECT_EQ(GetPageImageName(h, 0), nullptr);
  EXPECT_EQ(GetPageImageNumber(h, 0), 0);
  EXPECT_EQ(SetPageImageNumber(h, 0, 4), 0);
  ASSERT_TRUE(GoToPart(h, 0, 1) && GoToPage(h, 0, 1));
  std::strcpy(GetPageImageName(h, 0), "page.tif");
  // The setter returns the number it replaces, so 0 comes back first and then 3. The 0 from the
  // call at header depth above means that there was no page to set.
  EXPECT_EQ(SetPageImageNumber(h, 0, 3), 0);
  EXPECT_EQ(SetPageImageNumber(h, 0, 5), 3);
  EXPECT_EQ(GetPageImageNumber(h, 0), 5);
  EXPECT_STREQ(h->m_aRow[0].m_pPage->m_szImageFile, "page.tif");

  struct Case {
    // First and last are meant for the whole score, not for one part. Page 1 of part 0 is the last
    // of its part, yet not the last page, as part 1 follows.
    int part, page;
    bool first, last;
  } cases[] = {{0, 0, true, false}, {0, 1, false, false}, {1, 0, false, false}, {1, 1, false, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(LeaveToHeader(h, 1) && GoToPart(h, 1, c.part) && GoToPage(h, 1, c.page));
    EXPECT_EQ(IsFirstPage(h, 1), c.first) << c.part << "/" << c.page;
    EXPECT_EQ(IsLastPage(h, 1), c.last) << c.part << "/" << c.page;
  }
  LeavePage(h, 1);
  EXPECT_FALSE(IsFirstPage(h, 1));
  EXPECT_FALSE(IsLastPage(h, 1));
}

}  // namespace
}  // namespace vuvoze::test
