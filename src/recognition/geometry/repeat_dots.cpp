#include "recognition/geometry/repeat_dots.h"

#include <algorithm>
#include <cstdlib>

namespace vuvoze {

namespace {

// Bars closer than this many units form a pair (a double barline or a repeat sign).
constexpr int kPairUnits = 8;
// Two thin bars are searched for dots only when closer than 4u + u/2.
constexpr int kThinPairUnits = 4;
// The white gap beside the bar is looked for within this many units.
constexpr int kGapSearchUnits = 5;
// The dots lie within 4u of the bar, or 5u when the other bar of the pair is farther than 3u.
constexpr int kDotAreaUnits = 4;
constexpr int kWideDotAreaUnits = 5;
// Left of a bar the middle lines are checked for a stroke 3u to 6u away.
constexpr int kLeftStrokeNearUnits = 3;
constexpr int kLeftStrokeFarUnits = 6;

int WeightOf(const BarlineRecord& r) { return r.flags & kBarWeightBits; }

// Whether the profile drops at column k (k >= 2): the two columns before are darker than it.
bool Drops(const int16_t* P, int k) { return P[k - 2] + P[k - 1] > 2 * P[k]; }

}  // namespace

int FindRepeatDots(BarlineContext& c, BarlineBlock& block, int k, int dir, int pairClass) {
  const int u = c.u, lvl = c.Cur().level;
  BarlineRecord& rec = block.rec[k];
  const int h = u < 2 ? 1 : u / 2;
  const int xs = dir > 0 ? rec.right + h : rec.left - h;
  const StaffLines L = LinesAt(c.Cur(), xs);
  const int y1 = L.y[0], y2 = L.y[1], y3 = L.y[2], y4 = L.y[3], y5 = L.y[4];

  // The white gap between the bar and what follows it.
  ProfileStats gs;
  Box gu;
  const Box gapBox =
      dir > 0 ? Box{xs + 1, y1, xs + kGapSearchUnits * u, y5} : Box{xs - kGapSearchUnits * u, y1, xs - 1, y5};
  const int n = c.ColumnProfile(gapBox, c.profile, kProfileWords, &gs, &gu);
  int g = 0;
  if (dir > 0) {
    while (g < n && c.profile[g] <= gs.mean) ++g;
  } else {
    while (g < n && c.profile[n - 1 - g] <= gs.mean) ++g;
  }
  const int d = std::max(2 * u, g + u);

  // No second line or full stroke right beside the bar.
  const int height = y5 - y1;
  const Box near = dir > 0 ? Box{xs, y1, xs + d, y5} : Box{xs - d, y1, xs, y5};
  if (c.Columns(near).max > height - height / 4) return 0;
  const Box middle =
      dir > 0 ? Box{xs, y2, xs + d, y4} : Box{xs - kLeftStrokeFarUnits * u, y2, xs - kLeftStrokeNearUnits * u, y4};
  if (c.Columns(middle).max > (y4 - y2) - u + (u + 2) / 4) return 0;

  // The dot area: the second and third spaces dark, the first and fourth white.
  const int other = dir > 0 ? k - 1 : k + 1;
  const bool otherFar = other >= 1 && other < block.count() && std::abs(block.rec[other].left - rec.left) > 4 * u - u;
  const int wd = (otherFar ? kWideDotAreaUnits : kDotAreaUnits) * u;
  const int ax0 = dir > 0 ? xs : xs - wd, ax1 = dir > 0 ? xs + wd : xs;
  const int thrD = std::max(u, std::min(lvl / 2, u + u / 2));
  for (int space = 1; space <= 4; ++space) {
    int top = L.y[space - 1] + u / 2 + u, bottom = L.y[space] - u / 2 - u;
    if (bottom - top < u) {
      top -= u / 2;
      bottom += u / 2;
    }
    if (bottom - top < u) {
      top -= (u + 2) / 4;
      bottom += (u + 2) / 4;
    }
    const ProfileStats rows = c.Rows({ax0, top, ax1, bottom});
    const ProfileStats cols = c.Columns({ax0, top, ax1, bottom});
    const bool rowsLow = rows.max < thrD, colsLow = cols.max < thrD;
    if (space == 1 || space == 4) {
      if (!(rowsLow || colsLow)) return 0;
    } else {
      const bool rowsFaint = rows.max < u || rows.min > u / 2;
      const bool colsFaint = cols.max < u || cols.min > u / 2;
      if (rowsLow && colsLow && rowsFaint && colsFaint) return 0;
    }
  }

  // Right of a thin bar: the dots are not part of a taller shape.
  if ((pairClass == 6 || pairClass == 2) && dir > 0) {
    const int t = std::max(3, (u + 1) / 2);
    ProfileStats ws;
    Box wu;
    const int m = c.ColumnProfile({ax0, y2, ax1 + 2 * u, y4}, c.profile, kProfileWords, &ws, &wu);
    int right = wu.right;
    if (m > 2) {
      const int16_t* P = c.profile;
      int col = 2;
      while (col < m && Drops(P, col)) ++col;
      while (col < m && !Drops(P, col)) ++col;
      while (col < m && Drops(P, col)) ++col;
      if (col < m) right = wu.left + col - 2;
    }
    for (auto [top, bottom] : {std::pair<int, int>(y2, y3), std::pair<int, int>(y3, y4)}) {
      const Box part{ax0, top, right, bottom};
      const int rows = c.Clip(part).height();
      if (c.Columns(part).max > rows - t && c.Rows(part).min > 0) return 0;
    }
  }
  rec.flags = int16_t(rec.flags | kBarRepeatDots);
  return 1;
}

void PairBarlines(BarlineContext& c) {
  const int u = c.u;
  for (int s = 0; s < c.staves->staffCount; ++s) {
    c.Select(s);
    BarlineBlock& blk = c.bars->staff[s];
    const int count = std::min<int>(blk.count(), kBarlinesPerStaff);
    int kept = 1;
    for (int k = 1; k < count; ++k)
      if (blk.rec[k].flags != 0) blk.rec[kept++] = blk.rec[k];
    if (count >= 1) blk.setCount(kept);
    for (int k = 2; k < kept;) {
      const BarlineRecord &a = blk.rec[k - 1], &b = blk.rec[k];
      const int ca = WeightOf(a), cb = WeightOf(b);
      if (b.left - a.left >= kPairUnits * u) {
        ++k;
        continue;
      }
      if (ca == kBarThick && cb == kBarThin) {
        FindRepeatDots(c, blk, k, +1, 6);
      } else if (ca == kBarThin && cb == kBarThick) {
        FindRepeatDots(c, blk, k - 1, -1, 6);
      } else if (ca == kBarThick && cb == kBarThick) {
        FindRepeatDots(c, blk, k, +1, 4);
        FindRepeatDots(c, blk, k - 1, -1, 4);
      } else if (ca == kBarThin && cb == kBarThin && b.left - a.left < kThinPairUnits * u + u / 2) {
        FindRepeatDots(c, blk, k, +1, 2);
        FindRepeatDots(c, blk, k - 1, -1, 2);
      }
      // A thick bar followed by a thin one closes this pair and opens the next.
      const bool shared = (b.flags & kBarThick) && k + 1 < kept && (blk.rec[k + 1].flags & kBarThin);
      k += shared ? 1 : 2;
    }
  }
}

}  // namespace vuvoze
