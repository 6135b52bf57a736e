// The velocities of a staff as the graphical controller reads and writes them: one point per
// stem position at the group's rounded average, and a point's value spread over the group's
// notes so that their average meets it, clamping notes at 0 and 127 and keeping the total.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scorecontext/staff_velocities.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store_fixture.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

constexpr int kVelocity = 13, kSecondVelocity = 14;
constexpr int kQuarter = 4;

class StaffVelocities : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    owned = std::make_unique<TestScore>(ScoreShape{.parts = 1, .pages = 1, .systems = 8, .staves = 1});
    h = owned->header;
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  }
  void TearDown() override {
    owned.reset();
    StoreTest::TearDown();
  }
  StaffBlock* Block() { return RowStaffBlock(h, 0); }
  // A stem at x with one note per velocity (its second velocity given too); the notes' offsets.
  std::vector<int> Chord(int x, const std::vector<int>& velocities, const std::vector<int>& seconds = {}) {
    StaffBuilder b(h, 0);
    b.Stem(x, kQuarter, int(velocities.size()) << 4);
    std::vector<int> notes;
    for (size_t i = 0; i < velocities.size(); ++i) {
      const int at = b.Note(int(10 + i));
      SetRecU8(b.At(at), kVelocity, uint8_t(velocities[i]));
      SetRecU8(b.At(at), kSecondVelocity, uint8_t(i < seconds.size() ? seconds[i] : velocities[i]));
      notes.push_back(at);
    }
    return notes;
  }
  int VelocityAt(int offset, int byte = kVelocity) { return RecU8(RecordAt(Block(), offset), byte); }
  std::vector<int> Velocities(const std::vector<int>& notes, int byte = kVelocity) {
    std::vector<int> out;
    for (int n : notes) out.push_back(VelocityAt(n, byte));
    return out;
  }

  std::unique_ptr<TestScore> owned;
  ScoreHeader* h = nullptr;
};

TEST_F(StaffVelocities, OnePointPerStemPositionAtTheRoundedAverageOfItsNotes) {
  Chord(100, {100, 121});
  // Two voices at one position make one group.
  Chord(150, {60});
  Chord(150, {70});
  Chord(200, {40});
  StaffBuilder(h, 0).Stem(250, kQuarter, 0);  // a stem without notes (a rest's) makes none
  CGrCtPointList points;
  points.AddPoint(5, 5, 0);
  points.m_bModified = true;
  EXPECT_EQ(LoadStaffVelocities(Block(), points), 3);
  ASSERT_EQ(points.GetSize(), 3);
  const int expected[3][2] = {{100, 111}, {150, 65}, {200, 40}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points.GetX(i), expected[i][0]);
    EXPECT_EQ(points.GetPoint(i).value, expected[i][1]);
    EXPECT_EQ(points.GetPoint(i).flags, 0);
  }
  EXPECT_FALSE(points.m_bModified);
}

TEST_F(StaffVelocities, APointsValueIsSpreadOverItsGroupKeepingTheTotal) {
  const struct {
    const char* what;
    std::vector<int> velocities, seconds;
    int target;
    std::vector<int> after, secondsAfter;
    int changed;
  } cases[] = {
      {"a chord moves as a whole", {100, 120}, {100, 120}, 90, {80, 100}, {80, 100}, 2},
      {"the loud note is clamped, the other takes the rest", {10, 120}, {10, 120}, 120, {113, 127}, {113, 127}, 2},
      {"clamping twice", {5, 50, 126}, {5, 50, 126}, 127, {127, 127, 127}, {127, 127, 127}, 3},
      {"the soft note is clamped at 0", {10, 100}, {10, 100}, 0, {0, 0}, {0, 0}, 2},
      {"one note; its second velocity follows", {64}, {70}, 100, {100}, {106}, 1},
      {"the second velocity stays within 127", {100}, {120}, 127, {127}, {127}, 1},
      {"the same value changes nothing", {30, 50}, {30, 50}, 40, {30, 50}, {30, 50}, 0},
  };
  int system = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a staff of its own.
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, system++, 0));
    const std::vector<int> notes = Chord(100, c.velocities, c.seconds);
    CGrCtPointList points;
    points.m_dTolerance = 1;
    points.AddPoint(100, c.target, 0);
    EXPECT_EQ(StoreStaffVelocities(Block(), points), c.changed);
    EXPECT_EQ(Velocities(notes), c.after);
    EXPECT_EQ(Velocities(notes, kSecondVelocity), c.secondsAfter);
  }
}

TEST_F(StaffVelocities, GroupsWithoutAPointAtTheirPositionAreLeftAlone) {
  const std::vector<int> first = Chord(100, {50});
  const std::vector<int> second = Chord(160, {60, 70});
  CGrCtPointList points;
  points.m_dTolerance = 1;
  points.AddPoint(101, 90, 0);  // within the tolerance of the first stem
  points.AddPoint(150, 20, 0);  // near no stem
  EXPECT_EQ(StoreStaffVelocities(Block(), points), 1);
  EXPECT_EQ(Velocities(first), std::vector<int>{90});
  EXPECT_EQ(Velocities(second), (std::vector<int>{60, 70}));
  // What was stored reads back as the points drawn.
  CGrCtPointList read;
  LoadStaffVelocities(Block(), read);
  ASSERT_EQ(read.GetSize(), 2);
  EXPECT_EQ(read.GetPoint(0).value, 90);
  EXPECT_EQ(read.GetPoint(1).value, 65);
}

}  // namespace
}  // namespace vuvoze::test
