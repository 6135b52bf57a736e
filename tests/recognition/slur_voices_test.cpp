// The voice of each slur of a recognised score: the voice of the stems nearest its line.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../store/staff_builder.h"
#include "../store/store_fixture.h"
#include "recognition/driver/slur_voices.h"
#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze::test {
namespace {

constexpr int kRow = 0;

struct StemAt {
  int x, y, voice;  // centre of the stem's rectangle; its voice
};

// A slur from (x0, y0) to (x1, y1) over stems, on staff `staff` of a fresh one-system score;
// the slur's voice as written into its begin and end records.
class SlurVoices : public ::testing::Test {
 protected:
  void Slur(int staff, uint16_t id, int x0, int y0, int x1, int y1, const std::vector<StemAt>& stems) {
    ASSERT_TRUE(EnterStaff(score.header, kRow, 0, 0, 0, staff));
    StaffBuilder b(score.header, kRow);
    const int begin = b.Append(SK_SLUR, x0, x1 - x0);
    ASSERT_GE(begin, 0);
    SetRecU16(b.At(begin), 16, id);
    SetRecI16(b.At(begin), 22, int16_t(x0));
    SetRecI16(b.At(begin), 24, int16_t(y0));
    SetRecI16(b.At(begin), 34, int16_t(x1));
    SetRecI16(b.At(begin), 36, int16_t(y1));
    for (const StemAt& s : stems) {
      const int at = b.Stem(s.x - 2, 4, 0x10);
      ASSERT_GE(at, 0);
      auto* r = reinterpret_cast<SymbolRecord*>(b.At(at));
      r->m_rcBounds = Rect16(int16_t(s.x - 2), int16_t(s.y - 10), int16_t(s.x + 2), int16_t(s.y + 10));
      SetRecU8(b.At(at), 19, uint8_t(s.voice));
    }
    const int end = b.Append(SK_SLUR_END);
    ASSERT_GE(end, 0);
    SetRecU16(b.At(end), 16, id);
    LeaveToHeader(score.header, kRow);
  }
  // The voices of the slur records of a staff, begin and end, in stream order.
  std::vector<int> Voices(int staff) {
    std::vector<int> out;
    EXPECT_TRUE(EnterStaff(score.header, 3, 0, 0, 0, staff));
    for (SymbolRecord* r = FirstRecord(score.header, 3); r; r = NextRecord(score.header, 3))
      if (r->m_dwTag == kTagSlur || r->m_dwTag == kTagSlurEnd) out.push_back(RecI16(r, 20));
    LeaveToHeader(score.header, 3);
    return out;
  }

  TestScore score{{1, 1, 1, 4, 40, 100, 600, 2000}};
};

TEST_F(SlurVoices, TheVoiceOfTheStemsNearestTheLineIsTheSlursVoice) {
  ASSERT_TRUE(score.ok());
  // A rising slur: voice 1's stems lie on its line, voice 0's below it.
  Slur(0, 7, 100, 40, 500, 0, {{200, 30, 1}, {300, 20, 1}, {250, 60, 0}, {350, 50, 0}});
  // Equal mean distances: the lower voice wins.
  Slur(1, 8, 100, 20, 500, 20, {{200, 30, 2}, {300, 10, 3}});
  // No stem between: -1. A stem of voice 5 takes no part.
  Slur(2, 9, 100, 20, 500, 20, {{300, 20, 5}});
  // Ends one above the other: measured against the start's height, without dividing by 0.
  Slur(3, 10, 300, 20, 300, 60, {{300, 20, 3}, {300, 45, 2}});
  // The row stands where it stood before.
  ASSERT_TRUE(EnterStaff(score.header, kRow, 0, 0, 0, 2));
  AdjustSlurVoices(score.header, kRow);
  EXPECT_EQ(GetStaffIndex(score.header, kRow), 2);
  EXPECT_EQ(GetSystemIndex(score.header, kRow), 0);
  EXPECT_EQ(Voices(0), (std::vector<int>{1, 1}));
  EXPECT_EQ(Voices(1), (std::vector<int>{2, 2}));
  EXPECT_EQ(Voices(2), (std::vector<int>{-1, -1}));
  EXPECT_EQ(Voices(3), (std::vector<int>{3, 3}));
}

// A slur's end is the first end record with its own id; a slur without one is left alone.
TEST_F(SlurVoices, EachSlurIsMeasuredUpToItsOwnEnd) {
  ASSERT_TRUE(score.ok());
  Slur(0, 1, 100, 20, 400, 20, {{200, 20, 2}});
  Slur(0, 2, 500, 20, 900, 20, {{600, 20, 3}});
  ASSERT_TRUE(EnterStaff(score.header, kRow, 0, 0, 0, 1));
  StaffBuilder b(score.header, kRow);
  const int lone = b.Append(SK_SLUR, 100, 300);
  SetRecU16(b.At(lone), 16, 3);
  SetRecI16(b.At(lone), 20, 42);
  b.Stem(200, 4, 0x10);
  LeaveToHeader(score.header, kRow);
  AdjustSlurVoices(score.header, kRow);
  EXPECT_EQ(Voices(0), (std::vector<int>{2, 2, 3, 3}));
  EXPECT_EQ(Voices(1), (std::vector<int>{42}));
}

}  // namespace
}  // namespace vuvoze::test
