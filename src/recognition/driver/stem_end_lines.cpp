/*
 * Keeps the count of beam lines at a stem end after a beam has been attached to it. TakeBeam gives
 * the end one line on each side the beam reaches and moves the stem's end; CountEndBeams then
 * steps inward along the stem and RecheckEndLines outward, both asking FindBeamBand for the next
 * dark band. Both do nothing while neither side has a line, so the end must have taken its beam
 * first. Thickness is positive at the upper end and negative at the lower one, so adding it leads
 * inward at either end.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

bool ValidEnd(int end) { return end == kUpperEnd || end == kLowerEnd; }

// v rounded half away from zero: a band measured from its far end keeps its rows symmetric
// to one measured from the stem.
int RoundAway(double v) { return v < 0 ? -RoundUp(-v) : RoundUp(v); }

// Gives 0 without a staff entry; the windows in CountEndBeams are then two columns wide, which
// FindBeamBand refuses, so no line is added.
int Spacing(const CStaveParams& p) { return p.entry ? p.entry->spacing : 0; }

}  // namespace

// Columns off the page get 0 in values but stay out of min, max and mean, so a band running over
// the page edge does not look lighter than it is.
void MeasureBand(const CRecogPage& page, int x0, int y0, int width, int h, double slope, int* values, int* min,
                 int* max, int* mean) {
  int lo = 0, hi = 0, n = 0;
  long sum = 0;
  for (int i = 0; i < width; ++i) {
    const int x = x0 + i;
    if (x < 0 || x >= page.Width()) {
      values[i] = 0;
      continue;
    }
    const int top = y0 + RoundUp(i * slope), bottom = std::min(top + h, page.Height());
    const int16_t* rec = GetColumnRecord(page, x);
    const int v = rec ? CountBlackInSpan(std::max(0, top), bottom, rec) : 0;
    values[i] = v;
    lo = n == 0 ? v : std::min(lo, v);
    hi = n == 0 ? v : std::max(hi, v);
    sum += v;
    ++n;
  }
  *min = lo;
  *max = hi;
  *mean = n > 0 ? int((sum + n / 2) / n) : 0;
}

int RunAlongSlope(const CRecogPage& page, int x, int y, int h, double slope, int dir) {
  // A column continues the band when its black run is about three quarters of h: for h = 8, 26 / 4
  // = 6 rows.
  const int xStart = x, least = (3 * h + 2) / 4;
  for (x += dir; x > 0 && x < page.Width() - 1; x += dir) {
    const LineRun r = ColumnRunThrough(page, x, y + RoundUp((x - xStart) * slope));
    if (!r.black || r.end - r.start < least) break;
  }
  // x stands on the first column that failed, hence the 1 taken off; the result is 0 when the very
  // next column fails.
  return std::abs(x - xStart) - 1;
}

bool FindBeamBand(int* yA, int* yB, int* far, int xStem, int xEnd, double slope, const CStaveParams& params) {
  const CRecogPage& page = *params.page;
  if (std::abs(*yA - *yB) < 4 || std::abs(xStem - xEnd) < 4) return false;
  const int width = std::abs(xEnd - xStem), x0 = std::min(xStem, xEnd);
  // Bands are measured from their left column, so a search to the left carries the stem's row
  // along the slope to xEnd.
  const int o = xStem < xEnd ? 0 : RoundAway((xEnd - xStem) * slope);
  const int start = std::clamp(*yA + o, 0, page.Height() - 1);
  // d is the band's height plus 2, signed towards yB. Rows 100 to 110 give d = 12: windows 3 rows
  // high at 100, 103 and so on, interleaved with others at 101, 104 and so on.
  const int d = *yB - *yA - 2 + (*yA < *yB ? 4 : 0), step = d / 4, h = std::abs(step);
  const int r0 = start + (step < 0 ? step : 0), r1 = r0 + d / 8;
  std::vector<int> values(static_cast<size_t>(width));
  int a[kBandSearchSteps] = {};
  int bandStart = 0, farRow = 0;
  bool dark = false;
  for (int i = 0; i < kBandSearchSteps; ++i) {
    const int row = (i % 2 == 0 ? r0 : r1) + step * (i / 2);
    int lo, hi;
    MeasureBand(page, x0, row, width, h, slope, values.data(), &lo, &hi, &a[i]);
    if (i < 4) continue;
    // Windows i - 4, i - 2 and i adjoin, and together they must be about four fifths black: for h
    // = 3, 8 of 9 rows on average.
    if (a[i] + a[i - 2] + a[i - 4] >= (12 * h + 4) / 5) {
      if (!dark) bandStart = step <= 0 ? row - 3 * step : row - 2 * step;
      farRow = step <= 0 ? row : row + h;
      dark = true;
    } else if (dark) {
      break;
    }
  }
  if (!dark) return false;
  // Taking o off brings the rows back to the stem's column. yB moves as far as yA, so the band
  // keeps the height the caller asked for.
  const int newA = bandStart - o, newB = *yB + (bandStart - *yA) - o, newFar = farRow - o;

  // Verify along twice the stretch from the stem outward: the band must not break off early
  // nor be mostly light.
  const int dir = xStem < xEnd ? 1 : -1;
  const int walkEnd = std::clamp(2 * xEnd - xStem, 0, page.Width() - 1);
  const int walk = std::abs(walkEnd - xStem);
  if (walk <= 0) return false;
  const int height = std::abs(newB - newA), top = std::min(newA, newB);
  const int wx0 = std::min(xStem, walkEnd);
  const int wy0 = top + (dir > 0 ? 0 : RoundAway((wx0 - xStem) * slope));
  std::vector<int> counts(static_cast<size_t>(walk));
  int lo, hi, mean;
  MeasureBand(page, wx0, wy0, walk, height, slope, counts.data(), &lo, &hi, &mean);
  // count gathers the columns that do not fit: lone light ones inside the band and dark ones after
  // its end. Two light columns in a row mark the end, and the first of them is taken out of the
  // count again. For walk = 24 the end must not come before i = 8, and more than 3 misfits refuse
  // the band.
  int count = 0;
  bool lightState = false, previousLight = false;
  for (int i = 0; i < walk; ++i) {
    const int v = counts[size_t(dir > 0 ? i : walk - 1 - i)];
    const bool light = v < (height + 1) / 2;
    if (lightState) {
      if (!light) ++count;
      continue;
    }
    if (light && previousLight) {
      --count;
      if (i < (walk + 2) / 3) return false;
      lightState = true;
    } else if (light) {
      ++count;
    }
    previousLight = light;
  }
  if (count > (walk + 4) / 8) return false;
  *yA = newA;
  *yB = newB;
  *far = newFar;
  return true;
}

void CountEndBeams(CStemRecord& stem, int end, const CStaveParams& params) {
  if (!ValidEnd(end)) return;
  StemBeamEnd& E = stem.ends[end];
  if (E.leftLines <= 0 && E.rightLines <= 0) return;
  if (E.leftLines > 1 || E.rightLines > 1) E.leftLines = E.rightLines = 1;
  const CRecogPage& page = *params.page;
  const Rect& st = stem.stemRect;
  const int H = params.referenceHeight, xc = (st.left + st.right) / 2, half = (H + 4) / 8;
  // The innermost white row across the stem within about H / 8 rows of its end becomes E.y, so
  // counting starts past a break there.
  for (int i = 0; i < half; ++i) {
    const int y = end == kUpperEnd ? st.top + i : st.bottom - i;
    const LineRun r = RowRunThrough(page, xc, y);
    if (!r.black && r.start <= st.left && r.end >= st.right) E.y = y;
  }
  const int t = E.thickness, margin = Spacing(params), m = std::min(margin, (H + 3) / 6);
  int e = E.y + t, f = e + t;
  const int stemEdge[2] = {st.left, st.right};
  const int windowEnd[2] = {std::max(0, st.left - m - 2), std::min(page.Width() - 1, st.right + m + 2)};
  int32_t* lines[2] = {&E.leftLines, &E.rightLines};
  int32_t* rows[2] = {&E.yLeft, &E.yRight};
  bool active[2] = {E.leftLines > 0, E.rightLines > 0};
  const int minLen = (3 * params.filledHeadWidth.mean + 1) / 2;
  auto inside = [&](int y) { return end == kUpperEnd ? y < st.bottom - margin : y > st.top + margin; };
  for (int pass = 0; inside(f) && pass < kMaxCountedLines; ++pass) {
    for (int side = 0; side < 2; ++side) {
      if (!active[side]) continue;
      // A side must prove a band in each pass; one failure ends it for good, while the other side
      // may go on.
      active[side] = false;
      int yA = e, yB = f, far = 0;
      if (!FindBeamBand(&yA, &yB, &far, stemEdge[side], windowEnd[side], E.slope, params) || !inside(yB)) continue;
      const int D = *lines[side], yS = *rows[side];
      // From two lines on, the next gap is taken as the mean of those so far: t = 6, E.y = 100, D
      // = 2 and yS = 115 give 115 - 12 - 100 = 3, so the next line is expected at 118.
      const int expected = D < 2 ? yS + (t + 1) / 2 : yS + (yS - D * t - E.y) / (D - 1);
      const bool where = std::abs(expected - yA) <= (3 * std::abs(t) + 3) / 5 &&
                         std::abs(t + expected - far) < (4 * std::abs(t) + 3) / 5;
      // A band at an unexpected row still counts when it runs on for one and a half filled-head
      // widths.
      if (where ||
          RunAlongSlope(page, stemEdge[side], yA + (t + 1) / 2, std::abs(t), E.slope, side == 0 ? -1 : 1) >= minLen) {
        *lines[side] += 1;
        active[side] = true;
        *rows[side] = yB;
      }
    }
    if (!active[0] && !active[1]) return;
    e = active[0] && active[1] ? (E.yLeft + E.yRight) / 2 : active[0] ? E.yLeft : E.yRight;
    e += t < 1 ? -2 : 2;
    f = t + e;
  }
}

void RecheckEndLines(CStemRecord& stem, int end, const CStaveParams& params) {
  if (!ValidEnd(end)) return;
  StemBeamEnd& E = stem.ends[end];
  if (E.leftLines <= 0 && E.rightLines <= 0) return;
  const CRecogPage& page = *params.page;
  const Rect& st = stem.stemRect;
  const int t = E.thickness, m = std::min((params.referenceHeight + 5) / 6, Spacing(params));
  const int xc = (st.left + st.right) / 2;
  const int leftEnd = std::max(0, st.left - m - 2), rightEnd = std::min(page.Width() - 1, st.right + m + 2);
  int a = E.y;
  while (E.leftLines <= kMaxRecheckedLines && E.rightLines <= kMaxRecheckedLines) {
    int lA = a, lB = a - t, lFar = 0, rA = a, rB = a - t, rFar = 0;
    int s = 0;
    // The right side is tried only when the left shows nothing, yet a band found on either adds a
    // line to each side that already has one.
    if (FindBeamBand(&lA, &lB, &lFar, xc, leftEnd, E.slope, params)) {
      a = lB;
      s = lA;
    } else if (FindBeamBand(&rA, &rB, &rFar, xc, rightEnd, E.slope, params)) {
      a = rB;
      s = rA;
    } else {
      return;
    }
    const int w = E.leftLines;
    if (w > 1) {
      // The new band must keep the spacing: with E.y = 100, t = 6, two lines and yLeft = 115 the
      // gap is 3, so its near edge must lie less than 5 rows from 97.
      const int gap = (E.yLeft - w * t - E.y) / (w - 1);
      if (std::abs(E.y - gap - s) >= (3 * std::abs(t) + 2) / 4) return;
    }
    if (E.leftLines > 0) ++E.leftLines;
    if (E.rightLines > 0) ++E.rightLines;
    E.y = a;
  }
}

void RecountSegmentLines(CStemRecord& stem, const CStaveParams& params, int end) {
  if (ValidEnd(end)) stem.segments[end].RecountLines(params);
}

int TakeBeam(CStemRecord& stem, int y, int x0, int x1, int d, double slope, int end) {
  if (!ValidEnd(end)) return 0;
  Rect& st = stem.stemRect;
  const int e = (3 * d + 1) / 2;
  const int left = st.left - e >= x0 ? 1 : 0, right = x1 >= st.right + e ? 1 : 0;
  // A refused beam leaves the end as it was.
  if (!left && !right) return 0;
  StemBeamEnd& E = stem.ends[end];
  const int f = end == kUpperEnd ? y : y + d, stemEnd = end == kUpperEnd ? st.top : st.bottom;
  // A stem end near the beam's edge is averaged in, so this must precede the move of the stem end:
  // d = 6, f = 104 and a stem top of 100 give E.y = 102, while the top itself becomes 104.
  E.y = std::abs(stemEnd - f) <= (2 * d + 2) / 3 ? (f + stemEnd) / 2 : f;
  E.slope = slope;
  E.thickness = end == kUpperEnd ? d : -d;
  E.yLeft = E.yRight = E.y + E.thickness;
  E.leftLines = left;
  E.rightLines = right;
  (end == kUpperEnd ? st.top : st.bottom) = f;
  return 1;
}

// Zero counts alone make the counting methods and EndLineExtent treat the end as bare; its rows,
// slope and thickness keep their old values.
void ClearEndLines(CStemRecord& stem, int end) {
  if (!ValidEnd(end)) return;
  stem.ends[end].leftLines = stem.ends[end].rightLines = 0;
}

bool EndLineExtent(const CStemRecord& stem, int end, int side, int* x, int* yA, int* yB) {
  if (!ValidEnd(end)) return false;
  const StemBeamEnd& E = stem.ends[end];
  if ((side == 0 ? E.leftLines : E.rightLines) <= 0) return false;
  *x = side == 0 ? stem.stemRect.left : stem.stemRect.right;
  const int other = side == 0 ? E.yLeft : E.yRight;
  *yA = std::min(E.y, other);
  *yB = std::max(E.y, other);
  return true;
}

}  // namespace vuvoze
