/*
 * Walks the rows between two heights of a stem and reports the first break in its stroke. IsGapRow
 * judges one row from the run that holds the left column, and FindStemGap counts consecutive gap
 * rows. The looser second walk starts only when the first found nothing.
 */
#include "recognition/driver/stem_gap.h"

#include <cstdint>
#include <cstdlib>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

constexpr int kBlack = 0;
// Gap rows needed between two stroke rows.
constexpr int kMinGapRows = 2;

bool IsGapRow(const CRecogPage& page, int pass, int y, int left, int right) {
  int16_t x = int16_t(left), end = 0;
  const int color = GetRowRun(page, &x, &end, y);
  if (pass == 0) return color != kBlack && x <= left && end >= right;
  // With columns 10 to 13 the centre is 12: a black run ending at 12 is a gap row, one ending at
  // 13 is stroke.
  const int centre = (left + right + 1) / 2;
  return color == kBlack ? end <= centre : end > centre;
}

}  // namespace

StemGap FindStemGap(const CRecogPage& page, int mode, int yFrom, int yTo, int left, int right) {
  StemGap out;
  if (std::abs(yFrom - yTo) <= 1) return out;
  const int step = yTo > yFrom ? 1 : -1;
  const int passes = mode == 0 ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int count = 0, first = -1, last = -1;
    bool strokeSeen = false;
    for (int y = yFrom + step; y != yTo; y += step) {
      if (IsGapRow(page, pass, y, left, right)) {
        if (count == 0) first = y;
        last = y;
        ++count;
        continue;
      }
      // A run is judged only when a stroke row ends it, so one still open at yTo is not reported.
      if (strokeSeen && count >= kMinGapRows) {
        out.found = true;
        out.first = first;
        out.last = last;
        return out;
      }
      strokeSeen = true;
      count = 0;
    }
  }
  return out;
}

}  // namespace vuvoze
