// Structure changes at row 0: insertion rules and limits, removal with the rows' fix-up,
// detaching staff blocks, staff lists applied to systems.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using StoreStructure = StoreTest;

// Row 0 must stand on a page or deeper, since its page pointer is read without a check. The result
// is a copy, so it can be compared with the array after a later change.
std::vector<MemHandle> SystemHandles(ScoreHeader* h) {
  const ScorePage* page = h->m_aRow[0].m_pPage;
  return std::vector<MemHandle>(page->m_ahSystem, page->m_ahSystem + page->m_nSystemCount);
}

// Needs row 0 in a system. The staves come in the order of the system's array, so position i is
// staff index i.
std::vector<MemHandle> StaffHandles(ScoreHeader* h) {
  const ScoreSystem* system = h->m_aRow[0].m_pSystem;
  return std::vector<MemHandle>(system->m_ahStaff, system->m_ahStaff + system->m_nStaffCount);
}

std::vector<int> PartStaffNumbers(const StaffList& list) {
  std::vector<int> numbers;
  for (int i = 0; i < list.Count(); ++i) numbers.push_back(list.m_aEntry[i].m_nPartStaff);
  return numbers;
}

TEST_F(StoreStructure, InsertionPlacesTheNewItemByTheSignOfN) {
  TestScore score({.systems = 3});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 0));
  const std::vector<MemHandle> before = SystemHandles(h);
  struct Case {
    // With row 0 on system 1, n = 0 means the very first place, a positive n the place behind the
    // current system (index 2) and a negative n the place of the current one (index 1), which
    // moves up. The size of n does not matter: 5 acts as 1, and -7 as -1.
    int n;
    int index;  // where the new system lands among four
  } cases[] = {{0, 0}, {1, 2}, {-1, 1}, {5, 2}, {-7, 1}};
  for (const Case& c : cases) {
    // The insertion and the removal of the case before have moved row 0, so every case starts
    // again from system 1.
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 0));
    ASSERT_TRUE(InsertSystem(score.store, h, c.n, Rect16(0, 0, 10, 10))) << c.n;
    EXPECT_EQ(GetSystemIndex(h, 0), c.index) << c.n;
    std::vector<MemHandle> now = SystemHandles(h);
    std::vector<MemHandle> expected = before;
    // The new handle is put into the old list at the expected place. Equality then shows both that
    // it landed there and that the other systems kept their order.
    expected.insert(expected.begin() + c.index, now[c.index]);
    EXPECT_EQ(now, expected) << c.n;
    // Row 0 stands on the new system after the insertion, so this removes exactly that one and the
    // page again matches `before`.
    ASSERT_TRUE(RemoveSystem(score.store, h));
  }
}

TEST_F(StoreStructure, AtTheParentsDepthOnlyTheFirstPlaceIsAccepted) {
  TestScore score({.systems = 0});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(GoToPart(h, 0, 0) && GoToPage(h, 0, 0));
  EXPECT_TRUE(InsertSystem(score.store, h, 5, Rect16(0, 0, 10, 10))) << "an empty page takes any n";
  EXPECT_EQ(GetSystemIndex(h, 0), 0);
  // Row 0 is back at page depth, with a page that now holds one system. Without a current system
  // there is nothing for 1 or -1 to be before or behind, so only n = 0 has a meaning.
  LeaveSystem(h, 0);
  const size_t live = MemLiveBlocks();
  EXPECT_FALSE(InsertSystem(score.store, h, 1, Rect16(0, 0, 10, 10)));
  EXPECT_FALSE(InsertSystem(score.store, h, -1, Rect16(0, 0, 10, 10)));
  // A refusal must not leave behind a block that was allocated before the check.
  EXPECT_EQ(MemLiveBlocks(), live);
  EXPECT_EQ(GetSystemCount(h, 0), 1);
  EXPECT_TRUE(InsertSystem(score.store, h, 0, Rect16(0, 0, 10, 10)));
  EXPECT_EQ(GetSystemCount(h, 0), 2);
  LeavePage(h, 0);
  LeavePart(h, 0);
  EXPECT_FALSE(InsertSystem(score.store, h, 0, Rect16(0, 0, 10, 10))) << "a system needs a page";
}

TEST_F(StoreStructure, EveryLevelRefusesItemsBeyondItsLimitAndWritesNothing) {
  struct Case {
    const char* level;
    // Each shape fills one level to its limit: 32 parts, 64 pages in a part, 36 systems on a page,
    // 36 staves in a system. The insertion then asks for one more behind the current item.
    ScoreShape shape;
    // Plain function pointers are enough here because the lambdas capture nothing.
    int (*insert)(CScoreStore*, ScoreHeader*);
    int (*count)(ScoreHeader*);
  } cases[] = {
      {"33rd part",
       {.parts = 32},
       [](CScoreStore* s, ScoreHeader* h) { return InsertPart(s, h, 1, "x", "x"); },
       [](ScoreHeader* h) { return GetPartCount(h); }},
      {"65th page",
       {.pages = 64},
       [](CScoreStore* s, ScoreHeader* h) { return InsertPage(s, h, 1); },
       [](ScoreHeader* h) { return GetPageCount(h, 0); }},
      {"37th system",
       {.systems = 36},
       [](CScoreStore* s, ScoreHeader* h) { return InsertSystem(s, h, 1, Rect16(0, 0, 1, 1)); },
       [](ScoreHeader* h) { return GetSystemCount(h, 0); }},
      {"37th staff",
       {.staves = 36},
       [](CScoreStore*, ScoreHeader* h) { return InsertStaffBlock(h, 1, Rect16(0, 0, 1, 1)); },
       [](ScoreHeader* h) { return GetStaffCount(h, 0); }},
  };
  for (const Case& c : cases) {
    TestScore score(c.shape);
    ASSERT_TRUE(score.ok()) << c.level;
    ScoreHeader* h = score.header;
    // Standing on a staff gives row 0 a current item at every level, so the insertion can only be
    // refused for the full parent and not for a missing position.
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
    const int count = c.count(h);
    const size_t live = MemLiveBlocks();
    EXPECT_EQ(c.insert(score.store, h), 0) << c.level;
    EXPECT_EQ(c.count(h), count) << c.level;
    EXPECT_EQ(MemLiveBlocks(), live) << c.level;
    EXPECT_EQ(GetStaffIndex(h, 0), 0) << c.level << ": row 0 stays";
  }
  // A full level is refused silently. A failed allocation, tested next, does show a message.
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(StoreStructure, AFailedAllocationLeavesTheParentAsItWas) {
  TestScore score({.systems = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  const std::vector<MemHandle> before = SystemHandles(h);
  // With 0 the very next allocation fails, and -1 ends the failing. It is switched off right after
  // the call so that nothing but the insertion runs under it.
  MemFailAfter(0);
  EXPECT_FALSE(InsertSystem(score.store, h, 1, Rect16(0, 0, 10, 10)));
  MemFailAfter(-1);
  EXPECT_EQ(SystemHandles(h), before);
  // Row 0 must still be on its staff: a failed insertion may not leave the row halfway up or on a
  // system that was never made.
  EXPECT_EQ(GetStaffIndex(h, 0), 0);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Can't allocate memory for score header buffer"});
}

TEST_F(StoreStructure, InsertPartNamesThePartAndGivesItTheFormatInForce) {
  // The bridge is declared before the score and so is destroyed after it, which keeps a valid
  // receiver in place while the score is taken down.
  RecordingBridge bridge;
  TestScore score;
  ScoreHeader* h = score.header;
  h->m_PageFormat.m_nWidth = 1999;
  const std::string longName(200, 'n');
  // The strings are cut, not refused: 200 characters become 127, and the 17 of the abbreviation
  // become 15.
  ASSERT_TRUE(InsertPart(score.store, h, 0, longName.c_str(), "abbreviation-long"));
  EXPECT_EQ(GetPartIndex(h, 0), 0);
  EXPECT_EQ(std::string(GetPartName(h, 0)), std::string(127, 'n'));
  EXPECT_STREQ(GetPartAbbreviation(h, 0), "abbreviation-lo");
  EXPECT_EQ(h->m_aRow[0].m_pPart->m_PageFormat.m_nWidth, 1999);
  // The recorded text takes its number from the row's part index at the time of the call, so row 0
  // must already stand on the new part when the bridge is asked for the voice settings.
  EXPECT_EQ(bridge.calls.back(), "InitPartVoiceSettings part=0");
  ASSERT_TRUE(InsertPage(score.store, h, 0));
  // The width set in the header reaches the new part and then the page inserted into it.
  EXPECT_EQ(h->m_aRow[0].m_pPage->m_PageFormat.m_nWidth, 1999);
  // Null names give empty strings. With n = 1 the part goes behind part 0, and the score's own
  // part makes three.
  ASSERT_TRUE(InsertPart(score.store, h, 1, nullptr, nullptr));
  EXPECT_STREQ(GetPartName(h, 0), "");
  EXPECT_EQ(GetPartIndex(h, 0), 1);
  EXPECT_EQ(GetPartCount(h), 3);
}

TEST_F(StoreStructure, RemovingAPageFreesItsSystemsAndTheirStaves) {
  TestScore score({.pages = 2, .systems = 5, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 3, 1));
  std::vector<MemHandle> blocks = SystemHandles(h);
  for (int s = 0; s < 5; ++s) {
    // StaffHandles reads the system row 0 stands in, so the row has to visit each system to
    // collect all ten staves before the page goes.
    ASSERT_TRUE(GoToSystem(h, 0, s));
    for (MemHandle staff : StaffHandles(h)) blocks.push_back(staff);
  }
  blocks.push_back(h->m_aRow[0].m_hPage);
  const size_t live = MemLiveBlocks();

  ASSERT_TRUE(RemovePage(score.store, h));
  for (MemHandle b : blocks) EXPECT_FALSE(MemIsValid(b));
  EXPECT_EQ(MemLiveBlocks(), live - 16);  // the page, 5 systems, 10 staves
  EXPECT_EQ(GetPageCount(h, 0), 1);
  EXPECT_EQ(GetPageIndex(h, 0), 0) << "row 0 enters its index again";
  // Row 0 was in system 3 on staff 1. Only the index at the removed level is kept, and below it
  // the row starts again at the first system and the first staff.
  EXPECT_EQ(GetSystemIndex(h, 0), 0);
  EXPECT_EQ(GetStaffIndex(h, 0), 0);
}

TEST_F(StoreStructure, RowsKeepTheirIndicesNotTheirItemsAcrossARemoval) {
  TestScore score({.pages = 2, .systems = 4, .staves = 3});
  ScoreHeader* h = score.header;
  // The rows stand behind the system to be removed, on different staves, so both the shift of the
  // indices and the return to staff 0 can be seen.
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 3, 2));
  ASSERT_TRUE(EnterStaff(h, 2, 0, 0, 2, 1));
  ASSERT_TRUE(EnterStaff(h, 3, 0, 1, 3, 2));  // another page
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 0));
  // The handles are taken before the removal. Index 0 to 3 here names the former systems, which
  // the table below compares with what each row finds afterwards.
  const std::vector<MemHandle> systems = SystemHandles(h);
  ASSERT_TRUE(RemoveSystem(score.store, h));
  EXPECT_EQ(GetSystemCount(h, 0), 3);
  struct Case {
    int row, system;
    MemHandle block;
  } cases[] = {
      {0, 1, systems[2]},  // index 1 now names the former system 2
      {1, 2, systems[3]},  // index 3 is gone: the last system, the former system 3
      {2, 2, systems[3]},  // index 2 now names the former system 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSystemIndex(h, c.row), c.system) << "row " << c.row;
    EXPECT_EQ(h->m_aRow[c.row].m_hSystem, c.block) << "row " << c.row;
    EXPECT_EQ(GetStaffIndex(h, c.row), 0) << "row " << c.row;
  }
  EXPECT_EQ(GetPageIndex(h, 3), 1);
  EXPECT_EQ(GetSystemIndex(h, 3), 3) << "a row on another page enters its own system again";
  EXPECT_EQ(GetStaffIndex(h, 3), 0);
}

TEST_F(StoreStructure, TheOnlyPartCannotBeRemoved) {
  TestScore score({.pages = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 1, 0, 0));
  const size_t live = MemLiveBlocks();
  // The refusal comes before anything is freed or moved: the pages stay and row 0 keeps page 1.
  EXPECT_EQ(RemovePart(score.store, h), 0);
  EXPECT_EQ(MemLiveBlocks(), live);
  EXPECT_EQ(GetPageCount(h, 0), 2);
  EXPECT_EQ(GetPageIndex(h, 0), 1);
}

TEST_F(StoreStructure, RemovingAPartFreesEverythingBelowIt) {
  TestScore score({.parts = 3, .pages = 2, .systems = 2, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 1, 2, 1, 1, 1));
  ASSERT_TRUE(EnterStaff(h, 0, 1, 0, 0, 0));
  const MemHandle lastPart = h->m_ahPart[2];
  const size_t live = MemLiveBlocks();
  ASSERT_TRUE(RemovePart(score.store, h));
  // One part, its 2 pages, 2 * 2 = 4 systems and 4 * 2 = 8 staves: 15 blocks.
  EXPECT_EQ(MemLiveBlocks(), live - (1 + 2 + 4 + 8));
  EXPECT_EQ(GetPartCount(h), 2);
  // The part behind moves down by one, so the handle array has no gap.
  EXPECT_EQ(h->m_ahPart[1], lastPart);
  EXPECT_EQ(GetPartIndex(h, 0), 1);
  EXPECT_EQ(GetPartIndex(h, 1), 1) << "index 2 is gone: the last part";
  EXPECT_EQ(GetPageIndex(h, 1), 0);
  EXPECT_EQ(GetStaffIndex(h, 1), 0);
}

TEST_F(StoreStructure, DetachingAStaffFreesItOnlyWhenNothingReachesItAnyMore) {
  TestScore score({.staves = 4});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 3));
  // The offset is stored in the slot of staff 3. Row 0 then goes to staff 1, the one that is
  // detached.
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);
  ASSERT_TRUE(GoToStaff(h, 0, 1));
  std::vector<MemHandle> staves = StaffHandles(h);

  ASSERT_TRUE(DetachStaffBlock(score.store, h));
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthSystem);
  EXPECT_FALSE(MemIsValid(staves[1]));
  // With staff 1 gone, the former staff 3 has index 2. Its slot must move along, or the check
  // below would find another staff's offset.
  staves.erase(staves.begin() + 1);
  EXPECT_EQ(StaffHandles(h), staves);
  ASSERT_TRUE(GoToStaff(h, 0, 2));
  EXPECT_EQ(GetRecordOffset(h, 0), 18) << "row 0's slots moved with the staves";

  // A row standing on the staff keeps it alive (its lock); so does a redo copy of the ring.
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 0, 0));
  ASSERT_TRUE(GoToStaff(h, 0, 0));
  ASSERT_TRUE(DetachStaffBlock(score.store, h));
  EXPECT_TRUE(MemIsValid(staves[0]));
  LeaveToHeader(h, 1);
  // The detached block is no longer part of the score, and leaving the row only drops the lock.
  // The test has to free it, or the fixture's count of live blocks would not match.
  MemFree(staves[0]);

  ASSERT_TRUE(GoToStaff(h, 0, 0));
  score.store->m_aSnapshot.m_Ring.m_nNewest = 2;
  // Both calls give up before changing anything, so the system still has the two staves left from
  // the four.
  EXPECT_EQ(DetachStaffBlock(score.store, h), 0);
  EXPECT_EQ(RemoveSystem(score.store, h), 0);
  EXPECT_EQ(GetStaffCount(h, 0), 2);
  score.store->m_aSnapshot.m_Ring.m_nNewest = 1;
  EXPECT_EQ(DetachStaffBlock(nullptr, h), 1) << "without a store no copy can stand in the way";
  EXPECT_TRUE(MemIsValid(staves[1])) << "without a store nobody can tell who else holds it";
  MemFree(staves[1]);
}

// A system whose own list shows the part staves `numbers` (one staff block each).
void SetUpSystem(TestScore& score, const std::vector<int>& numbers) {
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  // Row 0 stays in the system, which StaffHandles needs, but no longer holds a lock on a staff
  // that may be removed.
  LeaveStaff(h, 0);
  StaffList& own = h->m_aRow[0].m_pSystem->m_OwnList;
  ASSERT_EQ(own.Count(), int(numbers.size()));
  // Only the numbers in the list change. Block i keeps its place and from now on stands for part
  // staff numbers[i].
  for (size_t i = 0; i < numbers.size(); ++i) own.m_aEntry[i].m_nPartStaff = uint8_t(numbers[i]);
}

// The list must not be empty, as the last entry is written at Count() - 1. For {0, 2, 3} and 77
// the spacings are 100, 102 and 77.
StaffList ListOf(const std::vector<int>& numbers, int lastSpacing) {
  StaffList list{};
  list.m_nSystemsPerPage = 1;
  for (int n : numbers) {
    int i = list.Append(n, false);
    list.m_aEntry[i].m_nPartStaff = uint8_t(n);
    list.m_aEntry[i].m_nSpacing = int16_t(100 + n);
  }
  list.m_aEntry[list.Count() - 1].m_nSpacing = int16_t(lastSpacing);
  return list;
}

// Both ends belong to the range, so Range(1, 36) has 36 numbers.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

TEST_F(StoreStructure, SyncingAStaffListAddsAndRemovesStavesByPartStaffNumber) {
  struct Case {
    // In the first case staff 1 goes, staff 3 is made, and 0 and 2 keep their blocks. The others
    // add at the front, drop on both sides of a kept staff, and replace every staff.
    std::vector<int> have, want;
  } cases[] = {
      {{0, 1, 2}, {0, 2, 3}}, {{1, 2}, {0, 1, 2}},          {{0, 1, 2, 3}, {1}},
      {{2}, {0, 1, 3, 4}},    {Range(1, 36), Range(0, 35)},  // a full system: the unwanted staff goes before the new
                                                             // one comes
  };
  for (const Case& c : cases) {
    TestScore score({.staves = int(c.have.size())});
    ScoreHeader* h = score.header;
    SetUpSystem(score, c.have);
    const std::vector<MemHandle> before = StaffHandles(h);
    StaffList& own = h->m_aRow[0].m_pSystem->m_OwnList;
    // Noted before the change, because the sync may give the last place to another staff. The
    // wanted list ends with 77 so that a spacing copied from it would show.
    const int keptSpacing = own.m_aEntry[own.Count() - 1].m_nSpacing;
    StaffList want = ListOf(c.want, 77);

    ASSERT_EQ(SyncSystemStaves(score.store, h, &own, &want), 1);
    EXPECT_EQ(PartStaffNumbers(own), c.want);
    const std::vector<MemHandle> after = StaffHandles(h);
    ASSERT_EQ(after.size(), c.want.size());
    for (size_t j = 0; j < c.want.size(); ++j) {
      auto kept = std::find(c.have.begin(), c.have.end(), c.want[j]);
      if (kept != c.have.end()) {
        // `before` runs parallel to c.have, so the place of the number in c.have is also the place
        // of its old block.
        EXPECT_EQ(after[j], before[kept - c.have.begin()]) << "part staff " << c.want[j] << " keeps its block";
      } else {
        EXPECT_TRUE(std::find(before.begin(), before.end(), after[j]) == before.end());
      }
    }
    for (size_t i = 0; i < c.have.size(); ++i) {
      if (std::find(c.want.begin(), c.want.end(), c.have[i]) == c.want.end()) {
        EXPECT_FALSE(MemIsValid(before[i]));
      }
    }
    EXPECT_EQ(own.m_aEntry[own.Count() - 1].m_nSpacing, keptSpacing);
    // The wanted list is changed too: its last spacing is overwritten with the system's old one,
    // so both lists agree afterwards.
    EXPECT_EQ(want.m_aEntry[want.Count() - 1].m_nSpacing, keptSpacing);
  }
}

TEST_F(StoreStructure, ANewSystemCopiesTheStaffListInForceWithoutMakingStaves) {
  TestScore score({.staves = 3});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 2));
  // This is a copy by value, so the comparison below is with the part's list as it was before the
  // insertion.
  const StaffList part = h->m_aRow[0].m_pPart->m_Staves.m_List;
  ASSERT_TRUE(InsertSystem(score.store, h, 1, Rect16(0, 700, 2000, 950)));
  EXPECT_EQ(GetCursorDepth(h, 0), kDepthSystem);
  EXPECT_EQ(GetStaffCount(h, 0), 0);
  EXPECT_EQ(*GetSystemRect(h, 0), Rect16(0, 700, 2000, 950));
  EXPECT_EQ(std::memcmp(&h->m_aRow[0].m_pSystem->m_OwnList, &part, sizeof part), 0);
  EXPECT_EQ(ApplySystemStaffList(score.store, h, 0, nullptr), 0);
  // The copied list names three staves, but the system has no staff block yet, so there is nothing
  // to step onto. CreateStaffBlocks then makes one block for each entry.
  ASSERT_TRUE(GoToStaff(h, 0, kStepNext) == 0);
  EXPECT_EQ(CreateStaffBlocks(h), 1);
  EXPECT_EQ(GetStaffCount(h, 0), 3);
  ASSERT_TRUE(GoToStaff(h, 0, 1));
  EXPECT_EQ(ApplySystemStaffList(score.store, h, 0, &h->m_aRow[0].m_pPart->m_Staves.m_List), 0)
      << "only at exactly system depth";
}

}  // namespace
}  // namespace vuvoze::test
