#include "midi/event_index_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/memory.h"

namespace vuvoze {
namespace {

// Stand-ins for objects: the list stores pointers only.
int g_objects[70000];
void* Obj(int i) { return &g_objects[i]; }
int Id(void* p) { return int(static_cast<int*>(p) - g_objects); }

std::string Walk(const CEventIndexList& list, bool forward = true) {
  std::string out;
  uint16_t pos = forward ? list.GetHeadPosition() : list.GetTailPosition();
  while (void* p = list.GetNext(pos, forward)) out += std::to_string(Id(p)) + " ";
  return out;
}

class EventIndexList : public ::testing::Test {
 protected:
  void TearDown() override { MemFailAfter(-1); }
};

TEST_F(EventIndexList, EmptyListAnswersNothingWithoutABlock) {
  CEventIndexList list;
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
  uint16_t pos = 0;
  EXPECT_EQ(list.GetNext(pos), nullptr);
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(list.HasBlock());
  EXPECT_EQ(list.Lock(), 0);
}

TEST_F(EventIndexList, InsertionsLinkInOrderAndKeepTheirPositions) {
  CEventIndexList list;
  uint16_t two = list.AddTail(Obj(2));
  uint16_t one = list.AddHead(Obj(1));
  uint16_t four = list.InsertBefore(0, Obj(4));  // position 0: at the end
  uint16_t zero = list.InsertAfter(0, Obj(0));   // position 0: at the head
  uint16_t three = list.InsertBefore(four, Obj(3));
  EXPECT_EQ(Walk(list), "0 1 2 3 4 ");
  EXPECT_EQ(Walk(list, false), "4 3 2 1 0 ");
  // Positions are node indexes handed out in order and never move.
  EXPECT_EQ(std::vector<uint16_t>({two, one, four, zero, three}), std::vector<uint16_t>({1, 2, 3, 4, 5}));
  EXPECT_EQ(list.GetAt(three), Obj(3));
  // A walk ends with position 0.
  uint16_t pos = list.GetHeadPosition();
  while (list.GetNext(pos)) {
  }
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.InsertBefore(77, Obj(9)), 0);  // a position not in the list
  EXPECT_EQ(list.AddTail(nullptr), 0);          // none cannot be stored
}

TEST_F(EventIndexList, FreedNodesAreReusedNewestFirstAndTheHighWaterMarkFalls) {
  CEventIndexList list;
  for (int i = 1; i <= 5; ++i) list.AddTail(Obj(i));
  list.RemoveAt(2);
  list.RemoveAt(4);
  EXPECT_EQ(list.GetHighWater(), 5);
  list.RemoveAt(5);  // the highest: the mark drops below the free node 4 as well
  EXPECT_EQ(list.GetHighWater(), 3);
  EXPECT_EQ(list.GetFreeCount(), 1);
  EXPECT_EQ(list.AddTail(Obj(6)), 2);  // the node freed last first
  EXPECT_EQ(list.AddTail(Obj(7)), 4);  // then a fresh index
  EXPECT_EQ(Walk(list), "1 3 6 7 ");
  list.RemoveAt(0);
  list.RemoveAt(99);  // out of range: ignored
  EXPECT_EQ(list.GetCount(), 4);
}

TEST_F(EventIndexList, RemoveTailLeavesAProperlyEndedList) {
  CEventIndexList list;
  list.AddTail(Obj(1));
  list.AddTail(Obj(2));
  EXPECT_EQ(list.RemoveTail(), Obj(2));
  EXPECT_EQ(Walk(list), "1 ");
  EXPECT_EQ(list.RemoveTail(), Obj(1));
  EXPECT_EQ(list.RemoveTail(), nullptr);
  EXPECT_TRUE(list.HasBlock());  // emptied, not freed
}

TEST_F(EventIndexList, MovesRelinkNodesInPlace) {
  CEventIndexList list;
  for (int i = 1; i <= 4; ++i) list.AddTail(Obj(i));
  EXPECT_EQ(list.MoveBefore(2, 4), 4);
  EXPECT_EQ(Walk(list), "1 4 2 3 ");
  EXPECT_EQ(list.MoveAfter(0, 3), 3);  // target 0: to the head
  EXPECT_EQ(Walk(list), "3 1 4 2 ");
  EXPECT_EQ(list.MoveBefore(0, 3), 3);  // target 0: to the end
  EXPECT_EQ(Walk(list), "1 4 2 3 ");
  EXPECT_EQ(list.MoveAfter(1, 4), 4);  // already there
  EXPECT_EQ(Walk(list), "1 4 2 3 ");
  EXPECT_EQ(list.MoveAfter(9, 4), 0);
  EXPECT_EQ(Walk(list, false), "3 2 4 1 ");
}

TEST_F(EventIndexList, SetAtReplacesInPlaceOrClaimsTheIndexAtTheTail) {
  CEventIndexList list;
  list.AddTail(Obj(1));
  list.AddTail(Obj(2));
  list.SetAt(1, Obj(9));
  EXPECT_EQ(Walk(list), "9 2 ");
  list.SetAt(5, Obj(5));  // beyond the mark: 3 and 4 become free
  EXPECT_EQ(Walk(list), "9 2 5 ");
  EXPECT_EQ(list.GetHighWater(), 5);
  EXPECT_EQ(list.GetFreeCount(), 2);
  list.RemoveAt(1);
  list.SetAt(1, Obj(1));  // a free index below the mark
  EXPECT_EQ(Walk(list), "2 5 1 ");
  EXPECT_EQ(list.GetAt(1), Obj(1));
  EXPECT_EQ(list.AddTail(Obj(7)), 4);
}

TEST_F(EventIndexList, GrowsByHalfUpToTheLargestIndex) {
  CEventIndexList list;
  std::vector<uint16_t> capacities;
  for (int i = 1; i <= 65533; ++i) {
    uint16_t pos = list.AddTail(Obj(i));
    ASSERT_EQ(pos, i);
    if (capacities.empty() || capacities.back() != list.GetCapacity()) capacities.push_back(list.GetCapacity());
    if (i == 999) {
      EXPECT_EQ(list.GetCapacity(), 1000);  // index 999 still fits the first block
    }
  }
  EXPECT_EQ(capacities,
            std::vector<uint16_t>({1000, 1500, 2250, 3375, 5062, 7593, 11389, 17083, 25624, 38436, 57654, 65534}));
  EXPECT_TRUE(list.IsFull());
  EXPECT_EQ(list.AddTail(Obj(0)), 0);
  EXPECT_EQ(list.GetCount(), 65533);
  list.RemoveAt(100);
  EXPECT_EQ(list.AddTail(Obj(0)), 100);  // a freed node is still handed out
}

TEST_F(EventIndexList, ExhaustedMemoryInsertsNothingAndKeepsTheList) {
  CEventIndexList list;
  MemFailAfter(0);
  EXPECT_EQ(list.AddTail(Obj(1)), 0);
  EXPECT_FALSE(list.HasBlock());
  MemFailAfter(-1);
  for (int i = 1; i <= 999; ++i) list.AddTail(Obj(i));
  MemFailAfter(0);  // growing to 1,500 nodes fails, and so does the retry
  EXPECT_EQ(list.AddTail(Obj(1000)), 0);
  MemFailAfter(-1);
  EXPECT_EQ(list.GetCapacity(), 1000);
  EXPECT_EQ(list.GetCount(), 999);
  EXPECT_EQ(list.GetAt(999), Obj(999));
  EXPECT_EQ(list.AddTail(Obj(1000)), 1000);
}

TEST_F(EventIndexList, LockKeepsTheBlockLockedAcrossOperationsAndGrowth) {
  CEventIndexList list;
  list.AddTail(Obj(1));
  EXPECT_EQ(list.Lock(), 1);
  EXPECT_EQ(list.Lock(), 2);
  for (int i = 2; i <= 1200; ++i) list.AddTail(Obj(i));  // grows while locked
  EXPECT_EQ(list.GetAt(1200), Obj(1200));
  EXPECT_EQ(list.Unlock(), 1);
  EXPECT_EQ(list.Unlock(), 0);
  EXPECT_EQ(list.Unlock(), 0);
  size_t blocks = MemLiveBlocks();
  list.RemoveAll();
  EXPECT_EQ(MemLiveBlocks(), blocks - 1);  // the grown block replaced the old one
}

// A walk under a lock reads the nodes directly: it must answer as the unlocked steps do for
// every position, a node in use, a freed one, one above the high-water mark, and none.
TEST_F(EventIndexList, StepsAnswerTheSameWithAndWithoutTheLock) {
  CEventIndexList list;
  for (int i = 1; i <= 8; ++i) list.AddTail(Obj(i));
  list.RemoveAt(3);  // a free node below the high-water mark
  list.RemoveAt(8);  // the high-water mark falls to 7
  list.MoveBefore(2, 6);
  struct Answer {
    void* object;
    uint16_t next, prev;
    bool operator==(const Answer&) const = default;
  };
  auto answers = [&] {
    std::vector<Answer> out;
    for (uint16_t pos = 0; pos <= 10; ++pos)
      out.push_back({list.GetAt(pos), list.NextPosition(pos), list.PrevPosition(pos)});
    return out;
  };
  const std::vector<Answer> unlocked = answers();
  EXPECT_EQ(unlocked[3], (Answer{nullptr, 0, 0}));
  EXPECT_EQ(unlocked[8], (Answer{nullptr, 0, 0}));
  EXPECT_EQ(unlocked[6], (Answer{Obj(6), 2, 1}));
  {
    CEventIndexList::WalkLock lock(list);
    EXPECT_EQ(answers(), unlocked);
  }
  EXPECT_EQ(Walk(list), "1 6 2 4 5 7 ");
  EXPECT_EQ(Walk(list, false), "7 5 4 2 6 1 ");
}

}  // namespace
}  // namespace vuvoze
