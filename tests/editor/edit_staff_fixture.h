// A score whose edit row stands on its first staff (40 high, line spacing 10, top at y 0),
// with the staff's records reached by their offsets.
#pragma once

#include <gtest/gtest.h>

#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {

// The y of a staff position on that staff (128 is the bottom line, 2 steps a line).
inline int YOf(int position) { return 40 - 5 * (position - 128); }

class EditStaffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }

  TestScore score;
  ScoreHeader* h = score.header;
};

}  // namespace vuvoze::test
