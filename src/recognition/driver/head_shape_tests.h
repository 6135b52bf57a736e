#pragma once
// The two shape tests that decide whether a box beside a stem holds a note head: an open
// (hollow) head or a filled one. Each measures a few features of the box, grades each with a
// trapezoid and accepts the head when the weighted grade passes its threshold.
//
// The head's box, side (`left`) and `position` must be set; the tests write `score`, and on
// acceptance `filled`. The column profile is the smoothed black count of each column of the
// head's search region, starting at the box's left column; reads outside it take the nearest
// column it holds, so a profile that ends at the box's right edge is never read past.

#include <cstdint>

namespace vuvoze {

struct CNoteRecord;
class CStaveParams;

// A column profile and its length.
struct HeadProfile {
  const int16_t* p = nullptr;
  int n = 0;
  int At(int i) const {
    if (n <= 0 || !p) return 0;
    return p[i < 0 ? 0 : i >= n ? n - 1 : i];
  }
};

// Thresholds of the weighted grades.
constexpr double kOpenFirstScoreMin = 0.75;  // the outline features, before the interior trace
constexpr double kOpenFinalScoreMin = 0.9;   // exclusive
constexpr double kFilledScoreMin = 0.85;     // exclusive
constexpr double kFilledSolidShare = 0.975;  // of the inner columns: a solid box, no grading
constexpr double kFilledMinInkShare = 0.5;   // less ink than this: no head at all

// 1 when the box holds an open head (`filled` := 0); `score` := the last grade computed.
int OpenHeadTest(CNoteRecord& head, const HeadProfile& profile, const CStaveParams& params);
// 1 when the box holds a filled head (`filled` := 1); `score` := the grade (1 for a solid box).
int FilledHeadTest(CNoteRecord& head, const HeadProfile& profile, const CStaveParams& params);

}  // namespace vuvoze
