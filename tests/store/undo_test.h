#pragma once
// What the tests of the undo history share: a score with its history begun, whole-score files
// kept in memory, and edits that add records to a staff.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "store/memory_undo_files.h"
#include "store/store_test.h"

namespace vuvoze::test {

using StaffKey = std::array<int, 4>;  // part, page, system, staff

class UndoTest : public StoreTest {
 protected:
  void Start(const ScoreShape& shape) {
    score = std::make_unique<TestScore>(shape);
    ASSERT_TRUE(score->ok());
    store = score->store;
    h = score->header;
    ASSERT_EQ(BeginUndoHistory(store), 1);
  }
  void TearDown() override {
    score.reset();
    EXPECT_TRUE(files.files.empty()) << "destroying the store deletes its undo files";
    StoreTest::TearDown();
  }
  // Adds `count` dynamics at x = 300, 320 ... to a staff, walking with row 3.
  void EditStaff(const StaffKey& at, int count = 2) {
    ASSERT_TRUE(EnterStaff(h, kWalkRow, at[0], at[1], at[2], at[3]));
    ASSERT_EQ(AppendRecords(h, kWalkRow, SK_DYNAMIC, count, 300, 20), count);
    LeaveToHeader(h, kWalkRow);
  }

  MemoryUndoFiles files;
  std::unique_ptr<TestScore> score;
  CScoreStore* store = nullptr;
  ScoreHeader* h = nullptr;
};

}  // namespace vuvoze::test
