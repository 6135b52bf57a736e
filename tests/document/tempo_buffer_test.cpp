// The tempo buffer of a score: its events in musical positions (measure, ticks in the
// measure), inserted in order or over an event of the same position, the tempo in force at a
// position, measures renumbered under them, points of a tempo pane stored as events (two that
// fall on one position becoming one), and the position between two position records.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "scorecontext/score_context.h"
#include "scorecontext/tempo_buffer.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using Event = std::pair<int, uint32_t>;  // (measure, ticks)

std::vector<Event> PositionsOf(const CGrCtTempoBuffer& b) {
  std::vector<Event> out;
  for (const GrCtEvent& e : b.m_Events)
    out.push_back({e.nMeasure, uint32_t(e.dX)});  // a copy: the packed field cannot be bound
  return out;
}

// A buffer of no score holding user events of (measure, ticks, value).
std::unique_ptr<CGrCtTempoBuffer> BufferWith(std::initializer_list<std::tuple<int, uint32_t, int>> events) {
  auto b = std::make_unique<CGrCtTempoBuffer>(nullptr);
  for (const auto& [measure, ticks, value] : events) b->AddTempoEvent(measure, ticks, value);
  b->RebuildMeasureIndex();
  return b;
}

TEST(TempoBuffer, InsertingPlacesAnEventInOrderOrReplacesTheOneAtItsPosition) {
  struct Case {
    const char* what;
    GrCtEvent event;
    int index;  // what InsertEvent answers
    std::vector<Event> after;
    int start, end;  // the walk's indexes after an insertion that adjusts them (1 and 2 before)
  };
  const Case cases[] = {
      {"before the first", {1, 0, 90, 0, 0}, 0, {{1, 0}, {2, 0}, {2, 96}, {4, 0}}, 2, 3},
      {"inside a measure", {2, 48, 90, 0, 0}, 1, {{2, 0}, {2, 48}, {2, 96}, {4, 0}}, 2, 3},
      {"between measures", {3, 0, 90, 0, 0}, 2, {{2, 0}, {2, 96}, {3, 0}, {4, 0}}, 1, 3},
      {"after the last", {5, 10, 90, 0, 0}, 3, {{2, 0}, {2, 96}, {4, 0}, {5, 10}}, 1, 2},
      {"on an event", {2, 96, 90, 0, 0}, -1, {{2, 0}, {2, 96}, {4, 0}}, 1, 2},
  };
  for (const Case& c : cases) {
    auto b = BufferWith({{2, 0, 100}, {2, 96, 110}, {4, 0, 120}});
    b->m_nStartIndex = 1;
    b->m_nEndIndex = 2;
    EXPECT_EQ(b->InsertEvent(c.event, true), c.index) << c.what;
    EXPECT_EQ(PositionsOf(*b), c.after) << c.what;
    EXPECT_EQ(b->m_nStartIndex, c.start) << c.what;
    EXPECT_EQ(b->m_nEndIndex, c.end) << c.what;
    const int at = c.index >= 0 ? c.index : 1;
    EXPECT_EQ(b->m_Events[size_t(at)].nValue, 90) << c.what << ": the new value is there";
  }
  // Without adjusting, the walk's indexes stay.
  auto b = BufferWith({{2, 0, 100}});
  b->m_nStartIndex = 0;
  EXPECT_EQ(b->InsertEvent({1, 0, 90, 0, 0}, false), 0);
  EXPECT_EQ(b->m_nStartIndex, 0);
}

TEST(TempoBuffer, TheTempoInForceIsTheLastEventsOrTheScoresBeforeTheFirst) {
  auto empty = BufferWith({});
  EXPECT_EQ(empty->GetTempoAt(3, 0), 120) << "a new buffer's default";
  auto b = BufferWith({{2, 96, 80}, {4, 0, 150}});
  const struct {
    int measure;
    uint32_t ticks;
    int tempo;
  } cases[] = {{1, 0, 120}, {2, 95, 120}, {2, 96, 80}, {3, 500, 80}, {4, 0, 150}, {9, 0, 150}};
  for (const auto& c : cases) EXPECT_EQ(b->GetTempoAt(c.measure, c.ticks), c.tempo) << c.measure << ":" << c.ticks;
  b->m_nDefault = 96;
  EXPECT_EQ(b->GetTempoAt(1, 0), 96);
}

// A measure's events go with it to its new number, all measures at once: a measure that takes
// the number another gives up does not take that one's events too, and one that moves down
// keeps its events. A measure between the renumbered ones that no barline opens any more was
// removed: its events go with it.
TEST(TempoBuffer, RenumberedMeasuresTakeTheirEventsWithThem) {
  const struct {
    const char* what;
    std::map<int, int> newOfOld;
    std::vector<Event> after;
  } cases[] = {
      {"one measure up", {{3, 5}}, {{2, 0}, {5, 0}, {5, 48}, {6, 0}}},
      {"every measure one up (a measure inserted before them)",
       {{2, 3}, {3, 4}, {6, 7}},
       {{3, 0}, {4, 0}, {4, 48}, {7, 0}}},
      {"every measure one down (the one before them removed)", {{3, 2}, {6, 5}}, {{2, 0}, {2, 0}, {2, 48}, {5, 0}}},
      {"the measure between removed", {{2, 2}, {4, 3}, {6, 5}}, {{2, 0}, {5, 0}}},
      {"nothing renumbered", {{2, 2}, {3, 3}, {6, 6}}, {{2, 0}, {3, 0}, {3, 48}, {6, 0}}},
      {"a measure without events", {{7, 9}}, {{2, 0}, {3, 0}, {3, 48}, {6, 0}}},
  };
  for (const auto& c : cases) {
    auto b = BufferWith({{2, 0, 80}, {3, 0, 90}, {3, 48, 95}, {6, 0, 100}});
    b->RenumberMeasures(c.newOfOld);
    EXPECT_EQ(PositionsOf(*b), c.after) << c.what;
  }
}

TEST(TempoBuffer, APositionBetweenTwoPositionRecords) {
  CGrCtTempoBuffer b(nullptr);
  using W = CGrCtTempoBuffer::WalkPoint;
  // Two chord columns of measure 1, 96 ticks and 100 pixels apart; a barline 100 pixels on.
  const W first{1, 0, 110, 192, 0}, second{1, 96, 210, 192, 0}, bar{2, 0, 310, 192, 192};
  const struct {
    const char* what;
    W previous;
    int32_t length;
    W next;
    int32_t x;
    int measure;
    uint32_t ticks;
  } cases[] = {
      {"halfway between columns", first, 192, second, 160, 1, 48},
      {"at the first column", first, 192, second, 110, 1, 0},
      {"left of the first column", first, 192, second, 90, 1, 0},
      {"at the second column", first, 192, second, 210, 1, 96},
      {"halfway to the barline", second, 192, bar, 260, 1, 144},
      {"at the barline", second, 192, bar, 310, 2, 0},
      {"no length across a barline", second, 0, bar, 260, 1, 96},
      {"the next one earlier", bar, 192, second, 260, 2, 0},
      {"both at one x", first, 192, W{1, 96, 110, 192, 0}, 110, 1, 0},
  };
  for (const auto& c : cases) {
    const CGrCtTempoBuffer::Position at = b.InterpolatePosition(c.previous, c.length, c.next, c.x);
    EXPECT_EQ(at.measure, c.measure) << c.what;
    EXPECT_EQ(at.offset, c.ticks) << c.what;
  }
}

// One staff 1000 pixels wide: columns at 100 (0 ticks) and 200 (96) in measure 1, a barline
// of measure 2 at 300 (measure 1 is 192 ticks long), a column at 400 (0 ticks) after it.
class TempoPoints : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    score = std::make_unique<TestScore>(ScoreShape{.staffWidth = 1000});
    ASSERT_TRUE(score->ok());
    h = score->header;
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
    StaffBuilder staff(h, 0);
    const auto column = [&](int x, uint32_t ticks) {
      const int at = staff.Column(x - 10, 1);
      ASSERT_GE(at, 0);
      SetRecU32(staff.At(at), 18, ticks);
    };
    column(100, 0);
    column(200, 96);
    const int bar = staff.Barline(299);
    ASSERT_GE(bar, 0);
    SetRecU16(staff.At(bar), 20, 2);
    SetRecU32(staff.At(bar), 26, 192);
    column(400, 0);
    context = std::make_unique<CScoreContext>(score->store, h);
    buffer = context->m_pTempoBuffer.get();
    ASSERT_NE(buffer, nullptr);
    block = GetStoreCursor(h, 0)->m_pStaff;
    buffer->SelectStaffInRow(block, 0, context->GetRowPosition(0));
  }
  void TearDown() override {
    context.reset();
    score.reset();  // with its tempo block
    StoreTest::TearDown();
  }
  // User events of the score's stored tempo block, read afresh.
  std::vector<std::tuple<int, uint32_t, int>> Stored() {
    std::vector<std::tuple<int, uint32_t, int>> out;
    const std::vector<uint8_t> bytes = StoredTempoEvents(h);
    for (size_t at = 0; at + sizeof(GrCtEvent) <= bytes.size(); at += sizeof(GrCtEvent)) {
      GrCtEvent e;
      std::memcpy(&e, bytes.data() + at, sizeof e);
      out.push_back({e.nMeasure, uint32_t(e.dX), int(e.nValue)});  // copies of the packed fields
    }
    return out;
  }

  std::unique_ptr<TestScore> score;
  ScoreHeader* h = nullptr;
  std::unique_ptr<CScoreContext> context;
  CGrCtTempoBuffer* buffer = nullptr;
  StaffBlock* block = nullptr;
};

TEST_F(TempoPoints, PointsAreStoredAtTheirPositionsAndTwoOnOnePositionBecomeOne) {
  ASSERT_EQ(buffer->m_nFirstBarLn, 1);
  ASSERT_EQ(buffer->m_nLastBarLn, 3);
  CGrCtPointList points;
  points.SetRanges(0, 1000, 30, 200);
  points.AddPoint(150, 80, 0);  // halfway between the columns: 48 ticks into measure 1
  // Between the barline and the first column of measure 2 every x is its start: the second
  // point, drawn by the stroke, takes the first one's place.
  points.AddPoint(330, 90, 0);
  points.AddPoint(370, 100, kPointMarked);
  points.AddPoint(0, 120, 2);  // a fixed point is no event
  ASSERT_EQ(buffer->StorePoints(points), 1);
  EXPECT_EQ(Stored(), (std::vector<std::tuple<int, uint32_t, int>>{{1, 48, 80}, {2, 0, 100}}));
  for (const GrCtEvent& e : buffer->m_Events) EXPECT_EQ(e.bFlags & kPointMarked, 0) << "the mark is not stored";
  EXPECT_EQ(buffer->m_lpStave, nullptr) << "the staff is let go";

  // Unmarked, the later point on the same position leaves the first one's value.
  buffer->SelectStaffInRow(block, 0, context->GetRowPosition(0));
  CGrCtPointList again;
  again.SetRanges(0, 1000, 30, 200);
  again.AddPoint(330, 90, 0);
  again.AddPoint(370, 100, 0);
  buffer->StorePoints(again);
  EXPECT_EQ(Stored(), (std::vector<std::tuple<int, uint32_t, int>>{{2, 0, 90}}));
}

TEST_F(TempoPoints, AHiddenScoreTempoIsTheDefaultAllTheSame) {
  h->m_nTempo = -96;
  buffer->AttachScore(context.get(), false);
  EXPECT_EQ(buffer->m_nDefault, 96);
  EXPECT_EQ(buffer->GetTempoAt(1, 0), 96);
}

TEST_F(TempoPoints, OnlyTheUsersEventsAreStoredAndTheStoredOnesComeBack) {
  buffer->RemoveAllEvents();
  buffer->AddTempoEvent(1, 0, 70);
  GrCtEvent derived{2, 0, 140, kTempoFromSymbol, 0};
  buffer->InsertEvent(derived, false);
  buffer->StoreToScore();
  EXPECT_EQ(Stored(), (std::vector<std::tuple<int, uint32_t, int>>{{1, 0, 70}}));
  // Stored curves are put back as they were read.
  const std::vector<uint8_t> kept = StoredTempoEvents(h);
  buffer->RemoveAllEvents();
  buffer->StoreToScore();
  EXPECT_TRUE(Stored().empty()) << "only derived events: an empty block";
  ASSERT_TRUE(StoreTempoEvents(*context, kept));
  EXPECT_EQ(StoredTempoEvents(h), kept);
}

// The curve the score holds is the one renumbered, whichever buffer wrote it: a curve stored
// through another buffer (as a conversion or an undo stores one) stays tied to its measure
// when the barline before it is renumbered, and is not written over by the events this buffer
// held before.
TEST_F(TempoPoints, RenumberingMovesTheCurveTheScoreHoldsWithItsBarline) {
  ASSERT_TRUE(buffer->m_Events.empty());
  const GrCtEvent stored{2, 0, 90, kTempoUserEvent, 0};
  std::vector<uint8_t> records(sizeof stored);
  std::memcpy(records.data(), &stored, sizeof stored);
  ASSERT_TRUE(StoreTempoEvents(*context, records));
  SymbolRecord* bar = nullptr;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagBarline) bar = r;
    return bar == nullptr;
  });
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(buffer->RenumberFromBarlines(0, true), 1);
  SetRecU16(bar, 20, 3);  // a measure was inserted before it
  ASSERT_EQ(buffer->RenumberFromBarlines(0, false), 1);
  EXPECT_EQ(Stored(), (std::vector<std::tuple<int, uint32_t, int>>{{3, 0, 90}}));
}

}  // namespace
}  // namespace vuvoze::test
