// The play range of a score's sequence set from measure numbers: which ends are set, where
// they fall, and which measures the views are told to show again.

#include <gtest/gtest.h>

#include <vector>

#include "midi/measure_map.h"
#include "midi/mid_doc.h"
#include "midi/midi_types.h"
#include "midi/play_range.h"
#include "midi/update_hint.h"

namespace vuvoze::test {
namespace {

// Records the measures of every measure hint.
class MeasureHints : public IDocumentObserver {
 public:
  void OnUpdate(IDocumentObserver*, long hint, void* object) override {
    if (hint == kHintEventOrMeasure && object) measures.push_back(static_cast<CMidUpdateHint*>(object)->m_nData);
  }
  std::vector<int> measures;
};

class PlayMeasures : public ::testing::Test {
 protected:
  PlayMeasures() {
    // Four 4/4 measures of the default time base.
    CMeasureRecord first;
    CMeasureMap::SetMeasure(first, 0, MeasureSettings{}, MeasureTimeBase{});
    m_doc.m_MeasureMap.Add(first);
    m_doc.m_MeasureMap.ExtendToCount(kMeasures);
    m_nLength = m_doc.m_MeasureMap.GetMeasureLength(0);
    m_doc.m_nSelStart = kNoTime;
    m_doc.m_nSelEnd = kNoTime;
    m_doc.AddView(&m_hints);
  }
  ~PlayMeasures() override { m_doc.RemoveView(&m_hints); }

  static constexpr int kMeasures = 4;
  CMidDoc m_doc;
  MeasureHints m_hints;
  int32_t m_nLength = 0;
};

TEST_F(PlayMeasures, EachEndIsSetOnlyWhenItNamesAMeasure) {
  struct Case {
    int first, last;
    int32_t startMeasure, endMeasure;  // start of / end of that measure (from 1); 0: open
  };
  const Case cases[] = {
      {1, 0, 0, 0},  // the whole piece
      {3, 2, 3, 0},  // a last before the first leaves the end open
      {2, 3, 2, 3},  //
      {1, 2, 0, 2},  // from the beginning
      {0, 0, 0, 0},  //
      {4, 4, 4, 4},  // the last measure alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    EXPECT_TRUE(SetPlayMeasures(m_doc, c.first, c.last));
    EXPECT_EQ(m_doc.m_nSelStart, c.startMeasure ? (c.startMeasure - 1) * m_nLength : kNoTime);
    EXPECT_EQ(m_doc.m_nSelEnd, c.endMeasure ? c.endMeasure * m_nLength : kNoTime);
  }
  EXPECT_EQ(m_doc.m_MeasureMap.LockCount(), 0) << "the map is unlocked again";
}

TEST_F(PlayMeasures, ARangeBeyondTheMapExtendsIt) {
  EXPECT_TRUE(SetPlayMeasures(m_doc, 6, 8));
  EXPECT_EQ(m_doc.m_MeasureMap.GetCount(), 8);
  EXPECT_EQ(m_doc.m_nSelStart, 5 * m_nLength);
  EXPECT_EQ(m_doc.m_nSelEnd, 8 * m_nLength);
}

TEST_F(PlayMeasures, TheViewsRedrawTheMeasuresWhoseMarkCameOrWent) {
  SetPlayMeasures(m_doc, 2, 3);
  EXPECT_EQ(m_hints.measures, (std::vector<int>{1, 2})) << "new start in measure 2, new end in measure 3";
  m_hints.measures.clear();
  SetPlayMeasures(m_doc, 3, 4);
  EXPECT_EQ(m_hints.measures, (std::vector<int>{1, 2, 2, 3})) << "old and new start, old and new end";
  m_hints.measures.clear();
  SetPlayMeasures(m_doc, 3, 4);
  EXPECT_TRUE(m_hints.measures.empty()) << "nothing moved";
  SetPlayMeasures(m_doc, 1, 0);
  EXPECT_EQ(m_hints.measures, (std::vector<int>{2, 3})) << "the old marks go; the whole piece marks none";
}

}  // namespace
}  // namespace vuvoze::test
