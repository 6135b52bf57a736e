// Placing events of a score's track in score order: wherever the search for the place starts,
// an event goes after the last one that does not order after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_track.h"
#include "midi/score_order.h"

namespace vuvoze::test {
namespace {

// An event stands for (time, id): a control change at that time whose controller and value
// carry the id. Events of one time order as they were placed.
struct Placed {
  int32_t time;
  int id;
};

class ScoreOrder : public ::testing::Test {
 protected:
  ScoreOrder() {
    CMidiMetaEvent end(kMetaEndOfTrack, 0, nullptr);
    end.CMidiEvent::InsertCopy(track, false, 0);
  }

  void Place(int32_t time, int id) {
    CMidiControlChange e(0, uint8_t(id / 128), uint8_t(id % 128));
    e.m_nTime = time;
    ASSERT_NE(InsertScoreEvent(track, e), 0);
    // The reference: after the last entry of a time not later.
    auto at =
        std::upper_bound(expected.begin(), expected.end(), time, [](int32_t t, const Placed& p) { return t < p.time; });
    expected.insert(at, {time, id});
  }
  // Takes out the n-th event (its position may be handed out again).
  void Remove(size_t n) {
    uint16_t p = track.m_Events.GetHeadPosition();
    for (size_t i = 0; i < n; ++i) p = track.m_Events.NextPosition(p);
    CMidiEvent* e = track.EventAt(p);
    track.m_Events.RemoveAt(p);
    e->FreeSelf();
    expected.erase(expected.begin() + long(n));
  }
  std::vector<Placed> Track() {
    std::vector<Placed> out;
    for (uint16_t p = track.m_Events.GetHeadPosition(); p; p = track.m_Events.NextPosition(p)) {
      const CMidiEvent* e = track.EventAt(p);
      if (e->IsEndOfTrack()) {
        EXPECT_EQ(track.m_Events.NextPosition(p), 0) << "the end of the track is not last";
        break;
      }
      const auto* cc = static_cast<const CMidiControlChange*>(e);
      out.push_back({e->AbsTime(), cc->m_nData1 * 128 + cc->m_nData2});
    }
    return out;
  }
  static std::string Text(const std::vector<Placed>& v) {
    std::string s;
    for (const Placed& p : v) s += std::to_string(p.time) + ":" + std::to_string(p.id) + " ";
    return s;
  }

  CMidiTrack track;
  std::vector<Placed> expected;
};

// Times in score order, in reverse, at random, in runs that jump back and forth (a
// conversion places a measure's anchors, then its notes, then the next measure), and
// alternating between the start and a time ever further on (a staff's settings at time 0
// between its notes); removals in between leave the search's starting point stale or hand
// its position to another event.
TEST_F(ScoreOrder, EveryOrderOfPlacingGivesTheSameTrack) {
  enum Shape { kAscending, kDescending, kRandom, kRuns, kStartAndOnward };
  for (Shape shape : {kAscending, kDescending, kRandom, kRuns, kStartAndOnward}) {
    for (bool removals : {false, true}) {
      SCOPED_TRACE(std::to_string(shape) + (removals ? " with removals" : ""));
      std::mt19937 rng(unsigned(shape) * 7 + (removals ? 1 : 0));
      for (int i = 0; i < 400; ++i) {
        int32_t time = 0;
        switch (shape) {
          case kAscending:
            time = i / 3;
            break;
          case kDescending:
            time = 200 - i / 3;
            break;
          case kRandom:
            time = int32_t(rng() % 50);
            break;
          case kRuns:
            time = (i / 20) * 10 + int32_t(rng() % 30);
            break;
          case kStartAndOnward:
            time = i % 2 ? int32_t(rng() % 2) : i;
            break;
        }
        Place(time, i);
        if (removals && rng() % 4 == 0) Remove(rng() % expected.size());
      }
      ASSERT_EQ(Text(Track()), Text(expected));
      while (!expected.empty()) Remove(0);
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
