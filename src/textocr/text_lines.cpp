#include "textocr/text_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "textocr/char_result.h"
#include "textocr/robust_stats.h"

namespace vuvoze::textocr {
namespace {

int Width(const Shape* s) { return s->right - s->left + 1; }
int Height(const Shape* s) { return s->bottom - s->top + 1; }
int Centre(const Shape* s) { return (s->top + s->bottom) / 2; }
int CentreX(const Shape* s) { return (s->left + s->right) / 2; }
int Round(double v) { return int(std::lround(v)); }

// Pitch methods: a distance above this many pitches holds several characters.
constexpr double kSeveralCells = 1.5;
constexpr int kMaxPairPitches = 3;    // first estimate: distances below this many mean widths
constexpr int kMaxRefinePitches = 4;  // later passes: below this many pitches
constexpr double kMinRefineShare = 0.5;
constexpr double kMinCellShare = 0.75;
constexpr int kWideShareDivisor = 3;  // shapes wider than a third of the mean width count

// Word gaps of proportional lines: E = (0.6 reference height + mean width) x 0.5 x 0.33.
constexpr double kGapHeightShare = 0.6;
constexpr double kGapHalf = 0.5;
constexpr double kGapShare = 0.33;

// Right gap edges of punctuation and digits (share of the width added to the right edge).
constexpr int kQuarter = 4, kHalf = 2, kSixth = 6, kThird = 3;

void TrimmedStats(std::vector<int>& values, double* mean, double* variance) {
  IntArrayStats(values.data(), int(values.size()), nullptr, nullptr, mean, variance);
}

// The least-absolute-deviation line through (centre x, y of each shape).
void Fit(const std::vector<const Shape*>& shapes, bool tops, double* slope, double* intercept, double* dev) {
  std::vector<int> x, y;
  for (const Shape* s : shapes) {
    x.push_back(CentreX(s));
    y.push_back(tops ? s->top : s->bottom);
  }
  FitLineInts(x.data(), y.data(), int(x.size()), slope, intercept, dev);
}

// Keeps the shapes whose edge lies within a tolerance of the fitted line, and refits on them
// when more than `minKept` remain.
void Refit(const std::vector<const Shape*>& shapes, bool tops, size_t minKept, double* slope, double* intercept,
           double dev) {
  const double tolerance = std::max(2 * std::sqrt(dev), 1.0);
  std::vector<const Shape*> near;
  for (const Shape* s : shapes) {
    const double y = tops ? s->top : s->bottom;
    if (std::fabs(y - (*slope * CentreX(s) + *intercept)) <= tolerance) near.push_back(s);
  }
  if (near.size() > minKept) {
    double unused;
    Fit(near, tops, slope, intercept, &unused);
  }
}

bool IsWide(const Shape* s, int meanWidth) { return Width(s) > meanWidth / kWideShareDivisor; }

// Keeps a distance between character cells measured against the pitch: one spanning several
// cells (above 1.5 pitches) as the width of one of them, one above `minShare` pitches as it
// is; none of 4 pitches or more, nor of 0 or less.
void KeepCellDistance(int dist, double pitch, double minShare, std::vector<int>& kept) {
  if (dist <= 0 || dist >= kMaxRefinePitches * pitch) return;
  if (dist > kSeveralCells * pitch) {
    kept.push_back(dist / Round(dist / pitch));
  } else if (dist > minShare * pitch) {
    kept.push_back(dist);
  }
}

// The x-height line through the median top of the letters of x-height (see kXTopLow); none
// when the line has no such letters below its top line.
void MeasureXLine(TextLine& line, const std::vector<const Shape*>& shapes) {
  line.hasXLine = false;
  const double height = line.baseIntercept - line.topIntercept;
  if (height <= 0) return;
  std::vector<double> tops;
  for (const Shape* s : shapes) {
    const double x = CentreX(s);
    const double below = s->top - line.TopAt(x);
    if (below > kXTopLow * height && below < kXTopHigh * height && s->bottom >= line.BaseAt(x) - kXBaseReach * height)
      tops.push_back(s->top - line.slope * x);
  }
  if (tops.empty()) return;
  std::nth_element(tops.begin(), tops.begin() + std::ptrdiff_t(tops.size() / 2), tops.end());
  line.xIntercept = tops[tops.size() / 2];
  line.hasXLine = true;
}

}  // namespace

ShapeList* ExtractLine(ShapeList* zone, int expectedHeight) {
  if (zone->count == 0) return nullptr;
  int c = zone->items[0]->top;
  for (int i = 1; i < zone->count; ++i) c = std::min(c, zone->items[i]->top);
  std::vector<int> tops, bottoms;
  for (int i = 0; i < zone->count && int(tops.size()) < kLineSampleMax; ++i) {
    const Shape* s = zone->items[i];
    if (s->top < c + kLineTopBand) {
      tops.push_back(s->top);
      bottoms.push_back(s->bottom);
    }
  }
  const int collected = int(tops.size());
  double t, b;
  TrimmedStats(tops, &t, nullptr);
  TrimmedStats(bottoms, &b, nullptr);
  const int g = Round(b - t);
  int height;
  double referenceY;
  if (collected > kLineSampleEnough) {
    height = g;
    referenceY = b;
  } else {
    height = (expectedHeight + g) / 2;
    referenceY = t + height;
  }
  int start = -1;
  for (int i = 0; i < zone->count; ++i) {
    const Shape* s = zone->items[i];
    if (Centre(s) <= Round(referenceY) && (start < 0 || s->left < zone->items[start]->left)) start = i;
  }
  if (start < 0) return nullptr;
  ShapeListPtr line(NewShapeList());
  if (!line) return nullptr;
  int cursor = zone->items[start]->left;
  if (TakeShape(line.get(), zone, start) != 0) return nullptr;
  int m = int(std::trunc((b + t + 1) / 2));
  const int reach = 3 * height / 4;
  auto isSmallMark = [&](const Shape* s) { return Width(s) <= kSmallMarkWidth && Height(s) <= height / 2; };
  for (;;) {
    int next = -1;
    for (int i = 0; i < zone->count; ++i) {
      const Shape* s = zone->items[i];
      if (Centre(s) - m < reach && s->left >= cursor && (next < 0 || s->left < zone->items[next]->left)) next = i;
    }
    if (next < 0) break;
    const Shape* s = zone->items[next];
    cursor = s->left;
    if (!isSmallMark(s)) m = (Centre(s) + 3 * m) / 4;
    if (TakeShape(line.get(), zone, next) != 0) break;
  }
  // The start is the leftmost shape whose middle lies above the reference, and the walk's
  // middle starts from the shapes that measured it. When the topmost shape stands far above
  // the line (a speck on a tall letter or above the line, an accented capital), the reference
  // and that middle lie too high: the letters before the first one with a high middle (a g or a
  // p, or every letter of x-height) were left behind, to be read as a line of their own. The
  // line takes them, walking left from where its walk had settled, as it walked right, from its
  // middle measured on the shapes it took first, through gaps no wider than the line is high
  // (letters and words of a line stand closer; symbols of a music page read as a line do not).
  std::vector<int> centres;
  int settled = 0;
  for (; settled < line->count && int(centres.size()) < kLineStartSample; ++settled)
    if (!isSmallMark(line->items[settled])) centres.push_back(Centre(line->items[settled]));
  if (centres.empty()) return line.release();
  std::nth_element(centres.begin(), centres.begin() + std::ptrdiff_t(centres.size() / 2), centres.end());
  m = centres[centres.size() / 2];
  ShapeListPtr skipped(NewShapeList());
  if (!skipped) return line.release();
  cursor = settled < line->count ? line->items[settled]->left : line->items[line->count - 1]->right + 1;
  // Within the line's height of a shape of the line to its right.
  auto nearIn = [&](const Shape* s, const ShapeList* list) {
    for (int i = 0; i < list->count; ++i) {
      const Shape* t = list->items[i];
      if (t->left > s->left && t->left - s->right <= height) return true;
    }
    return false;
  };
  auto near = [&](const Shape* s) { return nearIn(s, line.get()) || nearIn(s, skipped.get()); };
  for (;;) {
    int next = -1;
    for (int i = 0; i < zone->count; ++i) {
      const Shape* s = zone->items[i];
      if (std::abs(Centre(s) - m) < reach && s->left < cursor && near(s) &&
          (next < 0 || s->left > zone->items[next]->left))
        next = i;
    }
    if (next < 0) break;
    const Shape* s = zone->items[next];
    cursor = s->left;
    if (!isSmallMark(s)) m = (Centre(s) + 3 * m) / 4;
    if (TakeShape(skipped.get(), zone, next) != 0) break;
  }
  if (skipped->count == 0) return line.release();
  // Both lists in place, left to right: the skipped shapes were taken right to left.
  ShapeListPtr whole(NewShapeList());
  if (!whole) return line.release();
  while (skipped->count > 0 || line->count > 0) {
    const bool fromSkipped =
        skipped->count > 0 && (line->count == 0 || skipped->items[skipped->count - 1]->left < line->items[0]->left);
    const int failed =
        fromSkipped ? TakeShape(whole.get(), skipped.get(), skipped->count - 1) : TakeShape(whole.get(), line.get(), 0);
    if (failed != 0) break;
  }
  return whole.release();
}

void ComputeStats(const ShapeList* line, double* meanWidth, double* meanHeight, double* widthVariance,
                  double* heightVariance) {
  std::vector<int> widths, heights;
  for (int pass = 0; pass < 2 && widths.empty(); ++pass) {
    for (int i = 0; i < line->count; ++i) {
      const Shape* s = line->items[i];
      if (pass == 1 || (Width(s) > kMinStatSide && Height(s) > kMinStatSide)) {
        widths.push_back(Width(s));
        heights.push_back(Height(s));
      }
    }
  }
  double mw = 0, mh = 0, vw = 0, vh = 0;
  TrimmedStats(widths, &mw, &vw);
  TrimmedStats(heights, &mh, &vh);
  if (meanWidth) *meanWidth = mw;
  if (meanHeight) *meanHeight = mh;
  if (widthVariance) *widthVariance = vw;
  if (heightVariance) *heightVariance = vh;
}

void FitLineGeometry(TextLine& line) {
  const ShapeList* list = line.shapes.get();
  line.slope = 0.0;
  if (list->count == 0) return;
  line.hasXLine = false;
  if (list->count == 1) {
    line.topIntercept = list->items[0]->top;
    line.baseIntercept = list->items[0]->bottom;
    return;
  }
  std::vector<const Shape*> shapes;
  for (int i = 0; i < list->count; ++i)
    if (Height(list->items[i]) <= kTallShapeHeights * line.meanHeight) shapes.push_back(list->items[i]);
  if (shapes.empty())
    for (int i = 0; i < list->count; ++i) shapes.push_back(list->items[i]);
  const Shape* highest = shapes[0];
  for (const Shape* s : shapes)
    if (s->top < highest->top) highest = s;
  double j = highest->top, a = CentreX(highest);
  if (int(shapes.size()) <= kFewShapesForFit) {
    double sum = 0;
    for (const Shape* s : shapes) sum += s->bottom;
    line.topIntercept = j;
    line.baseIntercept = sum / double(shapes.size());
    MeasureXLine(line, shapes);
    return;
  }
  double slope, intercept, dev;
  Fit(shapes, false, &slope, &intercept, &dev);
  Refit(shapes, false, kFewShapesForFit, &slope, &intercept, dev);
  line.slope = slope;
  line.baseIntercept = intercept;
  if (int(shapes.size()) > kTopFitShapes) {
    int limit = int(j);
    std::vector<const Shape*> high;
    while (int(high.size()) < kTopFitSample) {
      high.clear();
      for (const Shape* s : shapes)
        if (s->top <= limit) high.push_back(s);
      ++limit;
    }
    double topSlope, topIntercept, topDev;
    Fit(high, true, &topSlope, &topIntercept, &topDev);
    Refit(shapes, true, kTopRefitMin, &topSlope, &topIntercept, topDev);
    if (std::fabs(topSlope - slope) < kParallelSlopes) {
      a = CentreX(list->items[0]);
      j = topSlope * a + topIntercept;
    }
  }
  line.topIntercept = j - a * slope;
  MeasureXLine(line, shapes);
}

bool PitchByLeftEdges(const ShapeList* line, int w, double* pitch, double* deviation) {
  const int n = line->count;
  std::vector<int> dists;
  for (int i = 0; i + 1 < n; ++i) {
    const Shape* p = line->items[i];
    const Shape* q = line->items[i + 1];
    const int d = q->left - p->left;
    if (IsWide(p, w) && IsWide(q, w) && d > 0 && d < kMaxPairPitches * w) dists.push_back(d);
  }
  if (dists.empty()) {
    *pitch = w;
    *deviation = kNoPitchDeviation;
    return false;
  }
  int median;
  double v;
  MedianAndSpread(dists.data(), int(dists.size()), &median, &v);
  double d = median;
  if (v > 0) {
    std::vector<int> kept;
    int last = -1;
    for (int i = 0; i < n; ++i) {
      if (!IsWide(line->items[i], w)) continue;
      if (last >= 0) KeepCellDistance(line->items[i]->left - line->items[last]->left, d, kMinRefineShare, kept);
      last = i;
    }
    if (!kept.empty()) TrimmedStats(kept, &d, &v);
  }
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> kept;
    for (int i = 0; i + 1 < n; ++i) {
      const Shape* p = line->items[i];
      const Shape* q = line->items[i + 1];
      const double pc = (p->left + p->right) / 2.0, qc = (q->left + q->right) / 2.0;
      const int cellLeft = Round(std::min(qc - d / 2, double(q->left)) - std::min(pc - d / 2, double(p->left)));
      const int cellRight = Round(std::max(qc + d / 2, double(q->right)) - std::max(pc + d / 2, double(p->right)));
      for (int dist : {cellLeft, cellRight}) KeepCellDistance(dist, d, 0.0, kept);
    }
    if (kept.empty()) break;
    TrimmedStats(kept, &d, &v);
  }
  const double e = std::sqrt(v);
  *pitch = d;
  *deviation = e;
  return e < std::max(kFixedPitchShare * d, 1.0);
}

bool PitchByCells(const ShapeList* line, int w, double firstPitch, double* pitch, double* deviation) {
  double s = firstPitch, v = 1.0;
  auto reference = [&](const Shape* shape) {
    const int k = Width(shape) > kSeveralCells * s ? std::max(1, Round(Width(shape) / s)) : 1;
    return (shape->left + (2 * k - 1) * shape->right) / (2 * k);
  };
  std::vector<int> kept;
  int last = -1;
  for (int i = 0; i < line->count; ++i) {
    if (!IsWide(line->items[i], w)) continue;
    if (last >= 0 && s > 0)
      KeepCellDistance(reference(line->items[i]) - reference(line->items[last]), s, kMinCellShare, kept);
    last = i;
  }
  if (!kept.empty()) TrimmedStats(kept, &s, &v);
  const double e = std::sqrt(v);
  *pitch = s;
  *deviation = e;
  return e < std::max(kFixedPitchShare * s, 1.0);
}

bool EstimatePitch(const ShapeList* line, int meanWidth, double* pitch, double* deviation) {
  double p1, d1, p2, d2;
  PitchByLeftEdges(line, meanWidth, &p1, &d1);
  PitchByCells(line, meanWidth, p1, &p2, &d2);
  *pitch = (p1 + p2) / 2;
  *deviation = (d1 + d2) / 2;
  return *deviation < std::max(kFixedPitchShareBoth * *pitch, 1.0);
}

int GapLeft(const Shape* shape) { return shape->left; }

int GapRight(const Shape* shape) {
  const CharResult* r = GetCharResult(shape);
  if (!r) return shape->right;
  const int w = Width(shape);
  int r2 = shape->right;
  switch (r->character) {
    case '\'':
    case ',':
    case '1':
    case ';':
    case 'j':
      r2 = shape->right + w / kQuarter;
      break;
    case '.':
    case ':':
      r2 = shape->right + w / kHalf;
      break;
    case '3':
    case '5':
      r2 = shape->right + w / kSixth;
      break;
    case 'f':
      r2 = shape->right - w / kThird;
      break;
    default:
      break;
  }
  const double x = r->bestScore;
  return int(std::trunc((1 - x) * shape->right + x * r2));
}

int WordGapProportional(const ShapeList* line, double meanWidth, double referenceHeight) {
  if (line->count < 2) return 0;
  const double e = (kGapHeightShare * referenceHeight + meanWidth) * kGapHalf * kGapShare;
  std::vector<int> gaps;
  for (int i = 0; i + 1 < line->count; ++i) {
    const int gap = GapLeft(line->items[i + 1]) - GapRight(line->items[i]);
    if (gap < e) gaps.push_back(gap);
  }
  double mean = 1.0;
  if (!gaps.empty()) TrimmedStats(gaps, &mean, nullptr);
  return int(std::trunc(e + mean)) + 1;
}

int WordGapFixed(const ShapeList* line, double pitch) {
  if (line->count < 2) return 0;
  return int(std::trunc((int(pitch) + 2) / 4 + 1.5));
}

}  // namespace vuvoze::textocr
