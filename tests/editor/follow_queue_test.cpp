// What playback lights in the score: chords in a ring of the last 64 started, syllables one
// per part-staff, a syllable replaced by a later one waiting to be drawn unlit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/follow_queue.h"

namespace vuvoze::test {
namespace {

// A chord of staff position pos: column c, stem c + 24, part-staff 0.
FollowEntry Chord(uint16_t column, uint32_t pos = 0x00000000, uint16_t partStaff = 0) {
  return FollowEntry{column, uint16_t(column + 24), pos, partStaff};
}
constexpr uint32_t kPage0 = 0x00000000, kPage1 = 0x00010000, kPage1System1 = 0x00010100;

// The stems lit from head to tail, "-" for an unlit entry still held.
std::string Ring(const CFollowQueue& q) {
  std::string out;
  for (uint32_t i = q.Head(); i != q.Tail(); ++i) {
    if (!out.empty()) out += ' ';
    out += q.At(i).stem ? std::to_string(q.At(i).stem) : std::string("-");
  }
  return out;
}

struct Step {
  uint16_t column;
  uint32_t pos;
  bool on;
  bool changed;
  const char* ring;
};

struct RingCase {
  const char* name;
  std::vector<Step> steps;
};

class FollowRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(FollowRing, KeepsTheChordsStartedAndNotEnded) {
  CFollowQueue q;
  int i = 0;
  for (const Step& s : GetParam().steps) {
    EXPECT_EQ(q.AddNote(Chord(s.column, s.pos), s.on), s.changed) << "step " << i;
    EXPECT_EQ(Ring(q), s.ring) << "step " << i;
    ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowRing,
    ::testing::Values(
        RingCase{"SameNoteOnTwiceLightsOnce", {{100, kPage0, true, true, "124"}, {100, kPage0, true, false, "124"}}},
        RingCase{"SameStemOnAnotherStaffIsAnotherChord",
                 {{100, kPage0, true, true, "124"}, {100, kPage1, true, true, "124 124"}}},
        // The oldest ends first: the head moves on.
        RingCase{"HeadEndsFirst",
                 {{100, kPage0, true, true, "124"},
                  {200, kPage0, true, true, "124 224"},
                  {100, kPage0, false, true, "224"},
                  {200, kPage0, false, true, ""}}},
        // A chord in the middle ends: it stays as a gap until the ring's ends pass it.
        RingCase{"MiddleEndsLeavingAGap",
                 {{100, kPage0, true, true, "124"},
                  {200, kPage0, true, true, "124 224"},
                  {300, kPage0, true, true, "124 224 324"},
                  {200, kPage0, false, true, "124 - 324"},
                  {300, kPage0, false, true, "124"},
                  {100, kPage0, false, true, ""}}},
        // An end nobody started changes nothing.
        RingCase{"UnknownEndChangesNothing",
                 {{100, kPage0, true, true, "124"}, {500, kPage0, false, false, "124"}, {100, kPage1, false, false, "124"}}},
        RingCase{"EndOnEmptyRing", {{100, kPage0, false, false, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FollowQueue, TheSixtyFifthLitChordDropsTheFirst) {
  CFollowQueue q;
  for (uint16_t i = 1; i <= 64; ++i) ASSERT_TRUE(q.AddNote(Chord(uint16_t(i * 40)), true));
  EXPECT_EQ(q.Count(), 64);
  EXPECT_TRUE(q.IsLit(Chord(40)));
  ASSERT_TRUE(q.AddNote(Chord(65 * 40), true));
  EXPECT_EQ(q.Count(), 64);
  EXPECT_FALSE(q.IsLit(Chord(40))) << "the oldest went";
  EXPECT_TRUE(q.IsLit(Chord(80)));
  EXPECT_TRUE(q.IsLit(Chord(65 * 40)));
  // Ending the dropped one finds nothing.
  EXPECT_FALSE(q.AddNote(Chord(40), false));
}

TEST(FollowQueue, ANoteEndingOnAPageNotShownDropsEveryEntryOfThatPage) {
  CFollowQueue q;
  q.AddNote(Chord(100, kPage0), true);
  q.AddNote(Chord(200, kPage1), true);
  q.AddNote(Chord(300, kPage0), true);
  q.AddNote(Chord(400, kPage1System1), true);
  q.DropPage(1);
  EXPECT_EQ(Ring(q), "124 324");
  EXPECT_TRUE(q.IsLit(Chord(300, kPage0)));
  EXPECT_FALSE(q.IsLit(Chord(200, kPage1)));
}

TEST(FollowQueue, PopLitSkipsUnlitEntriesAndEmptiesTheRing) {
  CFollowQueue q;
  for (uint16_t c : {100, 200, 300}) q.AddNote(Chord(c), true);
  q.AddNote(Chord(200), false);
  std::vector<int> popped;
  FollowEntry e;
  while (q.PopLit(&e)) popped.push_back(e.column);
  EXPECT_EQ(popped, (std::vector<int>{100, 300}));
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.IsLit(Chord(300)));
}

TEST(FollowQueue, ASyllableStaysLitUntilTheNextOneOfItsStaffOrALaterChord) {
  CFollowQueue q;
  ASSERT_TRUE(q.SetMark(Chord(100), 0));
  EXPECT_EQ(q.GetMark(Chord(100)), 0);
  EXPECT_EQ(q.GetMark(Chord(200)), -1);
  EXPECT_EQ(q.GetMark(Chord(100, 0, 1)), -1) << "another part-staff has its own mark";
  FollowMark replaced;
  EXPECT_FALSE(q.TakeReplaced(&replaced));

  // The next syllable of the staff replaces it: the old one waits to be drawn unlit.
  q.SetMark(Chord(200), 1);
  EXPECT_EQ(q.GetMark(Chord(200)), 1);
  EXPECT_EQ(q.GetMark(Chord(100)), -1);
  ASSERT_TRUE(q.TakeReplaced(&replaced));
  EXPECT_EQ(replaced.column, 100);
  EXPECT_FALSE(q.TakeReplaced(&replaced)) << "taken once";

  // A chord after the syllable ends its light; a chord before it does not.
  q.AddNote(Chord(150), true);
  EXPECT_EQ(q.GetMark(Chord(200)), 1);
  q.AddNote(Chord(250), true);
  EXPECT_EQ(q.GetMark(Chord(200)), -1);
  ASSERT_TRUE(q.TakeReplaced(&replaced));
  EXPECT_EQ(replaced.column, 200);

  // The end of the syllable's own chord ends it too; so does a chord on a later staff.
  q.SetMark(Chord(300), 0);
  q.AddNote(Chord(300), false);
  EXPECT_EQ(q.GetMark(Chord(300)), -1);
  q.SetMark(Chord(300), 0);
  q.AddNote(Chord(40, kPage1), true);
  EXPECT_EQ(q.GetMark(Chord(300)), -1);

  q.SetMark(Chord(300), 2);
  q.ClearMark(0, 0);
  EXPECT_EQ(q.GetMark(Chord(300)), -1);
  ASSERT_TRUE(q.TakeReplaced(&replaced));
  EXPECT_EQ(replaced.verse, 2);
}

TEST(FollowQueue, ResetForgetsChordsAndSyllables) {
  CFollowQueue q;
  q.AddNote(Chord(100), true);
  q.SetMark(Chord(100, 0, 3), 4);
  q.SetMark(Chord(200, 0, 3), 4);
  q.Reset();
  EXPECT_FALSE(q.IsLit(Chord(100)));
  EXPECT_EQ(q.GetMark(Chord(200, 0, 3)), -1);
  FollowMark replaced;
  EXPECT_FALSE(q.TakeReplaced(&replaced));
  EXPECT_EQ(q.Count(), 0);
}

}  // namespace
}  // namespace vuvoze::test
