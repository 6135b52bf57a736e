/*
 * Strips a list of shapes of what is not lettering and rejoins the parts of broken letters. Frames
 * and lone lines are dropped, outsized shapes move to a second list, and near-horizontal rules are
 * recorded and cut out, with what is left of their shape put back as new pieces. A rule is found
 * by fitting a straight line twice and then reading its edges from point counts on parallel lines.
 * The list passes work in place, and an index stays put after a removal or join because another
 * shape then holds that slot.
 */
#include "textocr/zone_cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "textocr/components.h"
#include "textocr/robust_stats.h"

namespace vuvoze::textocr {
namespace {

// Box edges are inclusive, so left 3 and right 5 give a width of 3.
int Width(const Shape* s) { return s->right - s->left + 1; }
int Height(const Shape* s) { return s->bottom - s->top + 1; }

// Share of a rule's width that must lie on its middle line, by the rule's width.
int RuleCoverPercent(int width) {
  if (width <= 49) return 90;
  if (width <= 99) return 80;
  if (width <= 149) return 75;
  return 70;
}
// The band around a fitted rule line that the second fit keeps: 4 s + 1 pixels.
constexpr double kRuleBandDeviations = 4.0;

// Null means either that no point passed the test or that building the copy failed; callers cannot
// tell the two apart.
ShapePtr ShapeOfPoints(const Shape* shape, bool (*keep)(const ShapePoint&, const void*), const void* context) {
  ShapePtr out(NewShape());
  if (!out) return nullptr;
  for (int i = 0; i < shape->pointCount; ++i)
    if (keep(shape->points[i], context) && PushPoint(out.get(), shape->points[i].x, shape->points[i].y) != 0)
      return nullptr;
  if (out->pointCount == 0) return nullptr;
  AddPoint(out.get(), out->pointCount);
  return out;
}

}  // namespace

// Dividing by the narrower width makes a small shape wholly above or below a wide one score 1.0:
// columns 0-9 against 5-8 give 4 / 4.
double HorizontalOverlapRatio(const Shape* a, const Shape* b) {
  const int overlap = std::min(a->right, b->right) - std::max(a->left, b->left) + 1;
  return overlap > 0 ? double(overlap) / std::min(Width(a), Width(b)) : 0.0;
}

// A point lies on the line whose slope x + c0 + k + 0.5 truncates to its y: for y >= 1 exactly
// one line, for y = 0 up to two (truncation takes all of (-1, 1) to 0).
std::vector<int> PointsPerLine(double slope, double c0, int lines, const Shape* shape) {
  std::vector<int> on(size_t(std::max(lines, 0)), 0);
  auto count = [&](double k) {
    if (k >= 0 && k < lines) ++on[size_t(k)];
  };
  // Solving for k per point needs one pass instead of one per line. With slope 0 and c0 = 2.2, t
  // is 2.7, so a point at y = 5 counts for k = 3, as 2.7 + 3 truncates to 5.
  for (int i = 0; i < shape->pointCount; ++i) {
    const ShapePoint& p = shape->points[i];
    const double t = slope * p.x + c0 + 0.5;
    if (p.y >= 1) {
      count(p.y - std::floor(t));
    } else if (p.y == 0) {
      const double k = -std::floor(t);
      count(k);
      // When t + k is exactly 0, the line before gives -1, which does not truncate to 0, so it is
      // left out.
      if (t + k > 0) count(k - 1);
    }
  }
  return on;
}

bool CountPointsOnLine(double slope, double intercept, int n, const Shape* shape) {
  int on = 0;
  for (int i = 0; i < shape->pointCount; ++i) {
    const ShapePoint& p = shape->points[i];
    if (int(std::trunc(slope * p.x + intercept + 0.5)) == p.y && ++on > n) return true;
  }
  return false;
}

void RemoveFrames(ShapeList* shapes) {
  for (int i = 0; i < shapes->count;) {
    const Shape* s = shapes->items[i];
    // A frame has few points for its box: 200 by 100 with 1000 points gives 20. The sparseness
    // alone is not enough; one point deeper than kFrameDepth from all four sides keeps the shape.
    bool frame = double(Width(s)) * Height(s) / std::max(1, s->pointCount) > kFrameSparseness;
    for (int k = 0; frame && k < s->pointCount; ++k) {
      const ShapePoint& p = s->points[k];
      if (p.x - s->left > kFrameDepth && s->right - p.x > kFrameDepth && p.y - s->top > kFrameDepth &&
          s->bottom - p.y > kFrameDepth)
        frame = false;
    }
    if (frame) {
      RemoveShape(shapes, i);
    } else {
      ++i;
    }
  }
}

// False leaves the rules and pieces untouched. True means a rule was found, and the pieces may
// then be null or empty, so callers must check them.
bool CutRuleFromShape(const Shape* shape, ShapeListPtr* pieces, std::vector<Rule>& rules, int minWidth, int thickness) {
  const int width = Width(shape), height = Height(shape);
  if (width < minWidth || shape->pointCount > kRulePointsPerThickness * thickness * width) return false;
  const double minCover = kRuleMinCover * width;
  // The shape's bottom part holds the rule's points.
  const int yMin = std::min(shape->bottom - thickness, shape->top + 4 * height / 5);
  // Whichever is taller is used, the bottom fifth or thickness + 1 rows: for rows 0-49 and
  // thickness 3, min(46, 40) starts at row 40.
  std::vector<int> xs, ys;
  for (int i = 0; i < shape->pointCount; ++i) {
    if (shape->points[i].y >= yMin) {
      xs.push_back(shape->points[i].x);
      ys.push_back(shape->points[i].y);
    }
  }
  if (int(xs.size()) < minCover) return false;
  double slope, intercept, dev;
  FitLineInts(xs.data(), ys.data(), int(xs.size()), &slope, &intercept, &dev);
  if (std::fabs(slope) > kRuleFirstSlope) return false;
  // The deviation is a variance here, hence the root. The added pixel keeps the band open when the
  // fit is perfect; a variance of 0.25 gives 3.
  const double band = kRuleBandDeviations * std::sqrt(dev) + 1;
  xs.clear();
  ys.clear();
  // This pass takes points from the whole shape, so parts of a tilted rule above the bottom strip
  // are regained before the refit.
  for (int i = 0; i < shape->pointCount; ++i) {
    const ShapePoint& p = shape->points[i];
    if (std::fabs(p.y - (slope * p.x + intercept)) <= band) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
  }
  if (int(xs.size()) < minCover) return false;
  FitLineInts(xs.data(), ys.data(), int(xs.size()), &slope, &intercept, &dev);
  if (std::fabs(slope) > kRuleSlope) return false;
  // Walk a line of the fitted slope down through the rule: its first and last positions with
  // enough of the width on it are the rule's edges.
  const int cover = RuleCoverPercent(width) * width / 100;
  const double highest = std::max(slope * shape->left, slope * shape->right);
  const double lowest = std::min(slope * shape->left, slope * shape->right);
  // Points divided by width approximates the rule's thickness, so 300 points over 100 columns
  // start the walk 3 rows above the fitted line, but no further up than just above the shape.
  double c = std::max(intercept - double(xs.size()) / width, shape->top - 1 - highest);
  const double last = shape->bottom - lowest + 1;
  const std::vector<int> on = PointsPerLine(slope, c, std::max(1, int(last - c) + 2), shape);
  size_t k = 0;
  // Entry k counts the points for the current c, so both must step together. The bounds check
  // comes before the next read of the counts.
  while (on[k] <= cover) {
    c += 1;
    ++k;
    if (c > last || k >= on.size()) return false;
  }
  const double first = c;
  // The lower edge needs only half the cover, which tolerates a ragged underside. At width 120 the
  // cover is 90: the first line needs 91 points, the following ones 46.
  while (c + 1 <= last && k + 1 < on.size() && on[k + 1] > cover / 2) {
    c += 1;
    ++k;
  }
  const double ruleIntercept = (first + c) / 2;
  const int t = int(c - first) + 1;
  // Past kMaxRules a rule is no longer recorded but is still cut out of its shape.
  if (int(rules.size()) < kMaxRules)
    rules.push_back(
        {int(std::trunc(slope * (shape->left + shape->right) / 2 + ruleIntercept)), shape->left, shape->right});
  // What is left around the rule, in pieces.
  struct Around {
    // The reach takes about one extra row on each side: edges at 10 and 12 give middle 11, t = 3
    // and reach 2, so a level rule loses rows 9 to 13.
    double slope, intercept, reach;
  } around{slope, ruleIntercept, double(t / 2 + 1)};
  ShapePtr rest = ShapeOfPoints(
      shape,
      [](const ShapePoint& p, const void* ctx) {
        const Around* a = static_cast<const Around*>(ctx);
        return std::fabs(p.y - (a->slope * p.x + a->intercept)) > a->reach;
      },
      &around);
  pieces->reset(NewShapeList());
  if (!*pieces) return true;
  if (!rest) return true;
  EngineImage* img = GetShapeImg(rest.get());
  if (!img) return true;
  ShapeListPtr parts(Blobify(img));
  if (!parts) return true;
  // Erasing a rule can break a letter it crossed, so parts above one another are joined again. The
  // offset then returns them from image to page coordinates.
  MergeOverlappingPieces(parts.get());
  OffsetShapes(parts.get(), rest->left, rest->top);
  *pieces = std::move(parts);
  return true;
}

void FindRules(ShapeList* shapes, std::vector<Rule>& rules, int minWidth, int thickness) {
  for (int i = 0; i < shapes->count;) {
    ShapeListPtr pieces;
    if (!CutRuleFromShape(shapes->items[i], &pieces, rules, minWidth, thickness)) {
      ++i;
      continue;
    }
    RemoveShape(shapes, i);
    // Pieces enter the list still being walked, so those landing at i or later are tested for
    // further rules. A piece that cannot be moved ends the loop, which would otherwise never empty
    // the list.
    while (pieces && pieces->count > 0)
      if (TakeShape(shapes, pieces.get(), 0) != 0) break;
  }
}

void RemoveSingleLines(ShapeList* shapes) {
  for (int i = 0; i < shapes->count;) {
    const Shape* s = shapes->items[i];
    const double w = Width(s), h = Height(s);
    const bool lone =
        (w / h > kLoneLineRatio && h <= kLoneLineThickness) || (h / w > kLoneLineRatio && w <= kLoneLineThickness);
    if (lone) {
      RemoveShape(shapes, i);
    } else {
      ++i;
    }
  }
}

void MoveBigObjects(ShapeList* shapes, ShapeList* bigObjects, int meanWidth, int meanHeight) {
  for (int i = 0; i < shapes->count;) {
    const Shape* s = shapes->items[i];
    const long area = long(Width(s)) * Height(s);
    // Height alone can make a shape big, but width alone cannot: a long, low shape stays until its
    // area passes the limit.
    if (area > long(kBigObjectAreas) * meanWidth * meanHeight || Height(s) > kBigObjectHeights * meanHeight) {
      // On failure the shape stays in place, so the index must step past it or the loop would not
      // end.
      if (TakeShape(bigObjects, shapes, i) != 0) ++i;
    } else {
      ++i;
    }
  }
}

void FuseShapes(ShapeList* shapes, int w, int h) {
  // Sorting by top lets the inner loop break at the first shape starting more than 2h lower, as
  // all later ones start at least as low.
  std::stable_sort(shapes->items, shapes->items + shapes->count,
                   [](const Shape* a, const Shape* b) { return a->top < b->top; });
  for (int i = 0; i < shapes->count; ++i) {
    for (int j = i + 1; j < shapes->count;) {
      const Shape* p = shapes->items[i];
      const Shape* q = shapes->items[j];
      if (q->top - p->top > 2 * h) break;
      const int combined = std::max(p->bottom, q->bottom) - std::min(p->top, q->top) + 1;
      bool skip = p->top - q->top > 2 * h || combined >= 2 * h;
      // Between h and 2h some pair of edges must lie within h / 2. With h = 20, rows 0-9 and 14-24
      // combine to 25 and pass because 9 and 14 are close.
      if (!skip && combined >= h) {
        const int half = h / 2;
        skip = std::abs(p->top - q->top) > half && std::abs(p->bottom - q->bottom) > half &&
               std::abs(p->top - q->bottom) > half && std::abs(p->bottom - q->top) > half;
      }
      if (!skip) {
        const int overlap = std::min(p->right, q->right) - std::max(p->left, q->left) + 1;
        const int narrower = std::min(Width(p), Width(q));
        const Shape* lower = (q->top > p->top || (q->top == p->top && q->bottom > p->bottom)) ? q : p;
        // Above one and a half heights, the lower shape must be of some size, so a speck beneath a
        // tall letter is not joined to it.
        if (2 * overlap >= narrower && (combined <= 3 * h / 2 || Width(lower) > w / 3 || Height(lower) > h / 3)) {
          if (JoinListItems(shapes, i, j) != 0) return;
          // The joined box is larger and may now meet shapes rejected earlier, so the scan
          // restarts after i.
          j = i + 1;
          continue;
        }
      }
      ++j;
    }
  }
}

// Only columns count here, whatever the vertical gap, so the pieces must come from a single line
// of text or a single shape.
void MergeOverlappingPieces(ShapeList* pieces) {
  for (int i = 0; i < pieces->count; ++i) {
    for (int j = i + 1; j < pieces->count;) {
      if (HorizontalOverlapRatio(pieces->items[i], pieces->items[j]) >= kHalfOverlap) {
        if (JoinListItems(pieces, i, j) != 0) return;
        j = i + 1;
      } else {
        ++j;
      }
    }
  }
}

// Row y itself goes to the lower part. A side without points comes back null, as when y lies
// outside the shape.
void SplitShapeAtY(const Shape* shape, int y, ShapePtr* upper, ShapePtr* lower) {
  *upper = ShapeOfPoints(
      shape, [](const ShapePoint& p, const void* ctx) { return p.y < *static_cast<const int*>(ctx); }, &y);
  *lower = ShapeOfPoints(
      shape, [](const ShapePoint& p, const void* ctx) { return p.y >= *static_cast<const int*>(ctx); }, &y);
}

}  // namespace vuvoze::textocr
