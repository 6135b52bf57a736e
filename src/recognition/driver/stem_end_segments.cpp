/*
 * Finds the beam segment at each end of a stem by following the edge of a black band outward from
 * both of its sides. AnalyseEnds runs FitEnd for each end, and that calls FitBeamSegment once a
 * side: trace the edge rows, measure lines and thickness, fit the slope, with the sample count n
 * possibly shrinking on the way. CombineEndSegments then joins the two sides. Until AnalyseEnds
 * normalises the results, a negative thickness means a fit from below and x1 < x0 a fit to the
 * left. Longer fits also report their thickness to the stave parameters.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

int Level(const CStaveParams& p) { return p.entry ? p.entry->level : 0; }
int Spacing(const CStaveParams& p) { return p.entry ? p.entry->spacing : 0; }

// Fits one end from both sides of the stem, from row y toward row yTo.
bool FitEnd(CStemRecord& stem, BeamSegment& out, int y, int yTo, int xL, int xR, CStaveParams& params) {
  BeamSegment right, left;
  FitBeamSegment(right, stem.stemRect.right, y, xR, yTo, params);
  FitBeamSegment(left, stem.stemRect.left, y, xL, yTo, params);
  // Resetting before the test means a failed fit leaves no segment from an earlier call behind.
  out.Reset();
  return (left.found || right.found) && CombineEndSegments(out, left, right);
}

// The reference line on the band's top edge and the thickness positive, the ends in order.
void Normalise(BeamSegment& s) {
  if (s.x1 < s.x0) {
    std::swap(s.x0, s.x1);
    std::swap(s.y0, s.y1);
  }
  // A fit from below followed the bottom edge: row 100 with thickness -6 becomes top row 94 with
  // thickness 6, held at the page's first row.
  if (s.thickness < 0) {
    s.y0 = std::max(0, s.y0 + s.thickness);
    s.y1 = std::max(0, s.y1 + s.thickness);
    s.thickness = -s.thickness;
  }
}

}  // namespace

int AnalyseEnds(CStemRecord& stem, CStaveParams& params) {
  const CRecogPage& page = *params.page;
  Rect& st = stem.stemRect;
  const int length = st.bottom - st.top, depth = 3 * length / 4, wf = params.filledHeadWidth.mean;
  const int xR = std::min(page.Width(), st.right + wf), xL = std::max(0, st.left - wf);
  int gapFirst = -1, gapLast = -1;

  const int yTop = std::max(0, st.top);
  bool upper = FitEnd(stem, stem.segments[kUpperEnd], yTop, yTop + depth, xL, xR, params);
  // A beam may sit past a break in the stem, so the fit is tried again from the gap's last row.
  // For a stem 60 rows long that row must lie 4 to 19 rows below the top.
  if (!upper && FindStemGap(page, 1, st.top, st.bottom, st.left, st.right, &gapFirst, &gapLast) &&
      gapLast - st.top > kStemGapMinRows && gapLast - st.top < length / 3) {
    upper = FitEnd(stem, stem.segments[kUpperEnd], gapLast, gapLast + depth, xL, xR, params);
    // The top moves only when the second fit succeeds. The gap search from the lower end then
    // stops at the new top, while length and depth keep their first values.
    if (upper) st.top = gapLast;
  }

  const int yBot = std::min(page.Height(), st.bottom);
  bool lower = FitEnd(stem, stem.segments[kLowerEnd], yBot, yBot - depth, xL, xR, params);
  if (!lower && FindStemGap(page, 1, st.bottom, st.top, st.left, st.right, &gapFirst, &gapLast) &&
      st.bottom - gapLast > kStemGapMinRows && st.bottom - gapLast < length / 3) {
    lower = FitEnd(stem, stem.segments[kLowerEnd], gapLast, gapLast - depth, xL, xR, params);
    if (lower) st.bottom = gapLast;
  }

  if (!upper && !lower) return 0;
  // Normalising has to wait until both sides are combined, because CombineEndSegments reads the
  // side from the order of x0 and x1.
  for (BeamSegment& s : stem.segments)
    if (s.found) Normalise(s);
  return 1;
}

// xTo gives only the direction; the trace runs on until the edge breaks off or the page ends. yTo
// likewise chooses between top and bottom edge and limits the first sample alone.
int FitBeamSegment(BeamSegment& seg, int xFrom, int yFrom, int xTo, int yTo, CStaveParams& params) {
  seg.found = 0;
  seg.x0 = xFrom;
  seg.y0 = yFrom;
  const int dx = xFrom < xTo ? 1 : -1, third = params.referenceHeight / 3;
  const bool down = yFrom < yTo;
  const std::vector<int> samples = TraceBeamEdge(xFrom, yFrom, dx, down, params);
  int n = int(samples.size());
  // The band must begin within the searched rows; a first sample beyond them belongs to
  // something else (the other end's beam, a head).
  if (n == 0 || n < third || samples[0] < std::min(yFrom, yTo) || samples[0] > std::max(yFrom, yTo)) return 0;
  // Both stages may shorten n, so the least length is tested after each: for a reference height of
  // 32, 10 columns.
  if (!MeasureBeamLines(seg, xFrom, dx, samples, n, params) || n < third) return 0;
  if (!FitSegmentSlope(seg, xFrom, dx, samples, n, params) || n < third) return 0;
  if (n > params.referenceHeight / 2) params.AddBeamThickness(seg.thickness, seg.lineCount);
  seg.x1 = seg.x0 + (n - 1) * dx;
  // The far row is the mean of the fitted line and the last sample: y0 = 100, slope 0.1, n = 21
  // and a last sample of 104 give (2 + 104 + 100 + 1) / 2 = 103.
  seg.y1 = (RoundUp((n - 1) * seg.slope * dx) + samples[size_t(n - 1)] + seg.y0 + 1) / 2;
  if (!down) seg.thickness = -seg.thickness;
  seg.found = 1;
  return 1;
}

std::vector<int> TraceBeamEdge(int x, int y, int dx, bool down, const CStaveParams& params) {
  const CRecogPage& page = *params.page;
  const int H = params.referenceHeight, W = page.Width(), Ht = page.Height();
  const int maxJump = (H + 4) / 8;
  // The thinnest band that counts as beam: thinner runs are staff lines or noise.
  const int tol = std::max({(3 * Level(params) + 5) / 10, (H + 8) / 16, (params.beamThickness.mean + 1) / 2});
  std::vector<int> samples;
  if (x < 0 || x >= W) return samples;
  const LineRun first = ColumnRunThrough(page, x, y);
  // A start on white moves to the nearer black run, downward on a tie. This may leave the searched
  // rows, which FitBeamSegment checks on the first sample.
  if (!first.black && y >= 0 && y < Ht) y = y - first.start < first.end - y ? first.start - 1 : first.end;
  samples.push_back(y);
  for (x += dx; x >= 0 && x < W; x += dx) {
    int probe = samples.back(), g = 0;
    // The second attempt lets the trace step over one run too thin to be a beam, such as a staff
    // line in front of the band.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const LineRun r = ColumnRunThrough(page, x, probe);
      bool again = false;
      if (!r.black) {
        g = down ? r.end : r.start - 1;
        if (g > 0 && g < Ht - 1) {
          const LineRun b = ColumnRunThrough(page, x, g);
          if (b.end - b.start < tol) {
            probe = down ? b.end : b.start - 1;
            again = true;
          }
        }
      } else {
        g = down ? r.start : r.end - 1;
        if (g > 0 && g < Ht - 1 && r.end - r.start < tol) {
          // Past a thin run and the white beyond it, to the next black row.
          const LineRun w = ColumnRunThrough(page, x, down ? r.end : r.start - 1);
          probe = down ? w.end : w.start - 1;
          again = probe >= 0 && probe < Ht;
        }
      }
      if (!again) break;
    }
    if (g < 0 || g >= Ht) break;
    const int prev = samples.back();
    if (std::abs(g - prev) > maxJump) break;
    // The row must also fit the line through the last two samples. With maxJump 4, samples 50 and
    // 52 foresee 54, so 49 ends the trace although it is only 3 rows from 52.
    if (samples.size() >= 2 && std::abs(prev + (prev - samples[samples.size() - 2]) - g) > maxJump) break;
    samples.push_back(g);
  }
  return samples;
}

bool MeasureBeamLines(BeamSegment& seg, int x, int dx, const std::vector<int>& samples, int& n,
                      const CStaveParams& params) {
  const CRecogPage& page = *params.page;
  const int tb = params.beamThickness.mean;
  if (tb <= 0) return false;  // no thickness to count lines by
  const int d = std::min((Level(params) + 3) / 5, 4);
  const int minThick = std::max((9 * d + 3) / 5, (2 * Spacing(params) + 3) / 5);
  int count[kMaxBeamLines + 1] = {}, sum[kMaxBeamLines + 1] = {};
  int bad = 0, badInRow = 0;
  for (int j = 1; j < n && j < int(samples.size()); ++j) {
    const int col = x + j * dx;
    const LineRun r = ColumnRunThrough(page, col, samples[size_t(j)]);
    if (!r.black) return false;
    int e = r.end;
    if (e - r.start < (3 * d + 1) / 2) {
      const LineRun gap = ColumnRunThrough(page, col, e);
      if (!gap.black && gap.end - gap.start <= kBridgedGapRows && gap.end < page.Height())
        e = ColumnRunThrough(page, col, gap.end).end;
    }
    const int t = e - r.start;
    // A run thinner than one line is rounded up more readily: for tb = 6, 3 rows still count as
    // one line, 2 rows as none, and 10 rows as two.
    int k = (t + (t < tb ? tb / 3 + 1 : tb / 2)) / tb;
    // Beyond two lines each is reckoned at 5/4 of tb, leaving room for the gaps in a merged run:
    // for tb = 6, 15 rows first give 3, then 78 / 30 = 2.
    if (k > 2) k = (3 * tb + 4 * t) / (5 * tb);
    if (t >= minThick && k >= 1) {
      badInRow = 0;
      if (k <= kMaxBeamLines) {
        count[k] += 1;
        sum[k] += t;
      }
    } else {
      ++bad;
      // The band is cut at the third bad column, which is taken off the count again. The two left
      // over still need n of at least 32 to pass the test below.
      if (++badInRow == kBadColumnsToStop) {
        n = j + 1;
        --bad;
        break;
      }
    }
  }
  if (n / 16 < bad) return false;
  // The smallest line count seen in enough columns wins, not the most frequent one; the mean run
  // is divided by it, so thickness is that of a single line.
  for (int k = 1; k <= kMaxBeamLines; ++k) {
    if (count[k] >= kMinLineColumns) {
      seg.lineCount = k;
      seg.thickness = (sum[k] + count[k] / 2) / count[k] / k;
      return true;
    }
  }
  return false;
}

bool FitSegmentSlope(BeamSegment& seg, int x, int dx, const std::vector<int>& samples, int& n,
                     const CStaveParams& params) {
  if (n < kSlopeFitMinSamples || n > int(samples.size())) return true;
  const int* v = samples.data();
  double slope = 0, intercept = 0;
  // The window at sample 2 sets the reference slope, leaving out the two samples nearest the stem.
  LeastSquares(x + 2 * dx, dx, kSlopeWindow, v + 2, &slope, &intercept);
  const double s0 = slope;
  double lo = s0, hi = s0;
  int good = 1, misses = 0, b = n - 7;
  for (int start = 4; start <= n - 10; start += 2) {
    const int len = n - start < 7 ? n - start : kSlopeWindow;
    double s = 0, ic = 0;
    LeastSquares(x + start * dx, dx, len, v + start, &s, &ic);
    // A window is compared with the first slope and with both extremes accepted so far, so slopes
    // cannot drift apart step by step. Misses do not enter the average.
    if (std::fabs(s - s0) > kSlopeWindowTolerance || std::fabs(s - lo) > kSlopeWindowTolerance ||
        std::fabs(s - hi) > kSlopeWindowTolerance) {
      if (++misses == kSlopeMissesToStop) {
        b = start + 1;
        break;
      }
      continue;
    }
    slope += s;
    intercept += ic;
    ++good;
    misses = 0;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  seg.slope = slope / good;
  seg.intercept = intercept / good;
  // Trim the end where the samples leave the fitted line through sample 2.
  const int tol = (params.beamThickness.mean + 1) / 2;
  // Up to five samples are tried from the end backwards, and the first one near the line becomes
  // the last kept. For n = 20, b is 13 and sample 19 comes first; if only sample 17 fits, k = 2
  // and n = 18.
  int k = 0;
  for (; k < 5; ++k)
    if (std::abs(v[b + 6 - k] - (v[2] + RoundUp(seg.slope * dx * (b + 4 - k)))) <= tol) break;
  n = b - k + 7;
  return true;
}

int CombineEndSegments(BeamSegment& out, BeamSegment left, const BeamSegment& right) {
  out.found = 0;
  if (left.found && !right.found) {
    out = left;
  } else if (right.found && !left.found) {
    out = right;
  } else if (left.found && right.found && SlopesClose(left.slope, right.slope)) {
    left.Blend(right);
    out.slope = left.slope;
    out.intercept = left.intercept;
    // Two fits join only when they leave the stem in opposite directions and followed the same
    // edge; the result then runs from the left fit's far end to the right one's. Two found sides
    // that disagree give no segment.
    if (left.x1 < left.x0 && right.x0 < right.x1 && (left.thickness < 0) == (right.thickness < 0)) {
      out.x0 = left.x1;
      out.y0 = left.y1;
      out.x1 = right.x1;
      out.y1 = right.y1;
      out.thickness = (right.thickness + left.thickness + 1) / 2;
      out.lineCount = std::max(left.lineCount, right.lineCount);
      out.found = 1;
    }
  }
  return out.found;
}

bool FindStemGap(const CRecogPage& page, int mode, int yFrom, int yTo, int left, int right, int* first, int* last) {
  *first = *last = -1;
  // Equal rows must be refused here: the walk would start beyond yTo and never meet it.
  if (std::abs(yFrom - yTo) <= 1) return false;
  const int step = yFrom < yTo ? 1 : -1, centre = (left + right + 1) / 2;
  for (int pass = 0; pass < (mode == 0 ? 2 : 1); ++pass) {
    int count = 0, gapFirst = -1, gapLast = -1;
    bool seenSolid = false;
    for (int y = yFrom + step; y != yTo; y += step) {
      const LineRun r = RowRunThrough(page, left, y);
      const bool gap = pass == 0 ? !r.black && r.end >= right : (r.black ? r.end < centre : r.end > centre);
      if (gap) {
        if (count++ == 0) gapFirst = y;
        gapLast = y;
        continue;
      }
      // A gap counts only between solid rows, so white at the very start is passed over, and a
      // single white row is forgotten. Solid 11, white 12 to 14 and solid 15 give first 12 and
      // last 14.
      if (seenSolid && count >= 2) {
        *first = gapFirst;
        *last = gapLast;
        return true;
      }
      seenSolid = true;
      count = 0;
    }
  }
  return false;
}

BeamSegment& GetEndSegment(CStemRecord& stem, int end) {
  // The end is checked before it is used as an index, so a bad end and an end without a segment
  // raise the same exception.
  if (end != kUpperEnd && end != kLowerEnd) throw CLocExc_NotRecognizedBeam();
  BeamSegment& s = stem.segments[end];
  if (!s.found) throw CLocExc_NotRecognizedBeam();
  return s;
}

}  // namespace vuvoze
