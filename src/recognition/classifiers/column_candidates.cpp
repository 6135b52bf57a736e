/*
 * Turns column ink counts into tables of candidate columns, merges three such tables into one, and
 * refines that one in place against the page. CollectProfileRuns fills a table from a profile,
 * MergeColumnCandidates joins three tables by x, and RefineMeasureColumns takes a threshold from
 * the band's own profile, narrows the candidates and cuts them into vertical strokes. New entries
 * go in through Append, so a full table ends the work early and the returned count covers what
 * fitted. Merging and refining compare an entry with just the last one kept, so their input must
 * be sorted by x.
 */
#include "recognition/classifiers/column_candidates.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/search_regions.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

struct Column {
  int x, width, value, y;
  int End() const { return x + width; }
};

int EntryCount(const int16_t* table) { return std::max(0, table[0] - kColumnTableFirst) / 4; }

Column EntryAt(const int16_t* table, int i) {
  const int16_t* e = table + kColumnTableFirst + 4 * i;
  return {e[0], e[1], e[2], e[3]};
}

// Appends while the table is shorter than its limit; false when it is full.
bool Append(int16_t* table, const Column& c) {
  // A word 0 below 4 counts as an empty table. The last entry that fits starts at word 996 and
  // leaves word 0 at 1000, which makes 249 entries.
  const int used = std::max<int>(table[0], kColumnTableFirst);
  if (used >= kColumnTableWords) return false;
  int16_t* e = table + used;
  e[0] = int16_t(c.x);
  e[1] = int16_t(c.width);
  e[2] = int16_t(c.value);
  e[3] = int16_t(c.y);
  table[0] = int16_t(used + 4);
  return true;
}

bool ColumnsMeet(const Rect16& r, int x0, int x1) { return r.left < x1 && x0 < r.right; }

// Stretches of ink in the rows of one candidate, one empty row bridged.
constexpr int kBridgedEmptyRows = 1;

}  // namespace

// The table is not emptied here: runs go behind the entries it already holds, and the returned
// count includes those. With threshold 5, r.left 100 and counts 2, 6, 9, 4 the entry is {101, 2,
// 9, 0}.
int CollectProfileRuns(int threshold, const Rect16& r, const int16_t* profile, int16_t* table) {
  const int width = r.right - r.left;
  for (int x = 0; x < width;) {
    if (profile[x] < threshold) {
      ++x;
      continue;
    }
    int peak = 0, end = x;
    while (end < width && profile[end] >= threshold) peak = std::max<int>(peak, profile[end++]);
    if (!Append(table, {r.left + x, end - x, peak, 0})) break;
    x = end;
  }
  return EntryCount(table);
}

int ColumnGapLimit(int unit) {
  const int even = unit & ~1;
  return even < 3 ? 2 : unit / 2;
}

int MergeColumnCandidates(int16_t* out, const int16_t* a, const int16_t* b, const int16_t* c, int unit) {
  out[0] = kColumnTableFirst;
  // Ties go to the earlier table of this order.
  const int16_t* inputs[3] = {b, c, a};
  int next[3] = {0, 0, 0};
  const int even = unit & ~1, gap = ColumnGapLimit(unit);
  // An exhausted input reports the end mark, so it loses to real heads, and the merge ends when
  // the best head is the mark.
  auto headX = [&](int k) { return next[k] < EntryCount(inputs[k]) ? EntryAt(inputs[k], next[k]).x : kColumnTableEnd; };
  while (out[0] < kColumnTableWords) {
    int best = 0;
    for (int k = 1; k < 3; ++k)
      if (headX(k) < headX(best)) best = k;
    if (headX(best) == kColumnTableEnd) break;
    const Column head = EntryAt(inputs[best], next[best]++);
    const int n = EntryCount(out);
    if (n > 0) {
      const Column last = EntryAt(out, n - 1);
      // With unit 4 (gap limit 2) a head at x 100, width 3 is stored as 98 to 105. A next head at
      // 103 gives 103 + 4 - 105 = 2 and joins, making 98 to 110; one at 104 gives 3 and stays
      // apart.
      if (head.x + unit - last.End() <= gap) {
        int16_t* e = out + kColumnTableFirst + 4 * (n - 1);
        const int left = std::min(last.x, head.x - unit / 2);
        const int right = std::max(last.End(), head.x + head.width + even);
        e[0] = int16_t(left);
        e[1] = int16_t(right - left);
        e[2] = int16_t(std::max(last.value, head.value / 4));
        continue;
      }
    }
    // A new entry's value is at least twice the unit; joining later heads can raise it but not
    // lower it. The y stays that of the first head.
    Append(out, {head.x - unit / 2, head.width + even, std::max(2 * unit, head.value / 4), head.y});
  }
  return EntryCount(out);
}

int SubtractProfileOverlap(const Rect16& region, int16_t* regionProfile, const Rect16& other,
                           const int16_t* otherProfile) {
  Rect16 common;
  if (!IntersectRect16(common, region, other)) return 0;
  for (int x = common.left; x < common.right; ++x)
    regionProfile[x - region.left] = int16_t(regionProfile[x - region.left] - otherProfile[x - other.left]);
  return 1;
}

int RefineMeasureColumns(const CRecogPage& page, const StaffContext& context, const ColumnRefineTables& tables,
                         const MeasureBox& regions) {
  int16_t* table = tables.candidates;
  if (!context.current || !table) return table ? EntryCount(table) : 0;
  const int S = context.current->level, G = std::max(1, int(context.current->spacing));
  // The regions above and below with the staff between them.
  const Rect16 band =
      ClipToPage(page, Rect16(std::min(regions.upper.left, regions.lower.left), regions.upper.top,
                              std::max(regions.upper.right, regions.lower.right), regions.lower.bottom));
  if (IsRectEmpty16(band)) return EntryCount(table);
  int16_t mn, mx, mean;
  int16_t* profile = tables.profile;
  GetColumnProfile(page, band, &mn, &mx, &mean, profile);
  const int width = band.right - band.left;

  // Columns of the diagrams above and the areas below do not count.
  struct AreaTable {
    const int16_t* t;
    int first;
  };
  const AreaTable areaTables[2] = {{tables.diagrams, tables.diagramsFirst}, {tables.lower, tables.lowerFirst}};
  for (const AreaTable& at : areaTables) {
    if (!at.t) continue;
    for (int i = at.first; i + 4 <= at.t[0]; i += 4) {
      const Rect16 area(at.t[i], at.t[i + 1], at.t[i + 2], at.t[i + 3]);
      Rect16 hit;
      if (!IntersectRect16(hit, area, band)) continue;
      // The margin of G may reach past the band sideways, but its rows are held inside the band,
      // so ink that the band's profile never counted is not subtracted from it.
      Rect16 widened(area.left - G, std::max<int>(area.top - G, band.top), area.right + G,
                     std::min<int>(area.bottom + G, band.bottom));
      widened = ClipToPage(page, widened);
      if (IsRectEmpty16(widened)) continue;
      int16_t amn, amx, amean;
      GetColumnProfile(page, widened, &amn, &amx, &amean, tables.otherProfile);
      SubtractProfileOverlap(band, profile, widened, tables.otherProfile);
    }
  }
  long sum = 0;
  int highest = 0;
  for (int x = 0; x < width; ++x) {
    sum += profile[x];
    highest = std::max<int>(highest, profile[x]);
  }
  const int average = int((sum + width / 2) / width);
  // The threshold lies a quarter of the way from the average to the peak, but not below S + G.
  // With S 40, G 10 and average 20, a peak of 100 gives 40, so 50 holds; a peak of 180 gives 60.
  const int threshold = std::max(S + G, average + (highest - average) / 4);
  auto strong = [&](int x) { return x >= band.left && x < band.right && profile[x - band.left] >= threshold; };

  // Narrow each candidate inside the band to the strong columns around it; join what touches.
  std::vector<Column> before, refined, after;
  for (int i = 0; i < EntryCount(table); ++i) {
    Column c = EntryAt(table, i);
    if (c.End() <= band.left) {
      before.push_back(c);
      continue;
    }
    if (c.x >= band.right) {
      after.push_back(c);
      continue;
    }
    // lo and hi are both inclusive. They first shrink to the outermost strong columns and then
    // grow through adjoining strong ones, possibly past the candidate's old edges; strong() is
    // false outside the band, which stops the growth. A candidate without a strong column is
    // dropped.
    int lo = std::max<int>(c.x, band.left), hi = std::min<int>(c.End(), band.right) - 1;
    while (lo <= hi && !strong(lo)) ++lo;
    while (hi >= lo && !strong(hi)) --hi;
    if (lo > hi) continue;
    while (strong(lo - 1)) --lo;
    while (strong(hi + 1)) ++hi;
    c.x = lo;
    c.width = hi + 1 - lo;
    // Two candidates in one strong stretch have grown to the same columns and become one here.
    // End() is exclusive, so equality means they touch.
    if (!refined.empty() && c.x <= refined.back().End()) {
      Column& p = refined.back();
      const int right = std::max(p.End(), c.End());
      p.x = std::min(p.x, c.x);
      p.width = std::max(right - p.x, G);
      p.value = std::max(p.value, c.value);
      continue;
    }
    refined.push_back(c);
  }

  // Each candidate becomes the vertical stretches of ink it holds between what stands above
  // and below it.
  std::vector<Column> strokes;
  // Half of G rounded up. The test below is strict, so G 9 or 10 gives 5 and a stretch needs at
  // least 6 rows.
  const int shortest = G - G / 2;
  for (const Column& c : refined) {
    // The row range shrinks to the lowest diagram bottom and the highest lower-area top among
    // rectangles that share a column with the candidate.
    int top = band.top, bottom = band.bottom;
    if (tables.diagrams)
      for (int i = tables.diagramsFirst; i + 4 <= tables.diagrams[0]; i += 4) {
        const int16_t* d = tables.diagrams + i;
        if (ColumnsMeet(Rect16(d[0], d[1], d[2], d[3]), c.x, c.End()) && d[3] > top && d[3] < bottom) top = d[3];
      }
    if (tables.lower)
      for (int i = tables.lowerFirst; i + 4 <= tables.lower[0]; i += 4) {
        const int16_t* d = tables.lower + i;
        if (ColumnsMeet(Rect16(d[0], d[1], d[2], d[3]), c.x, c.End()) && d[1] < bottom && d[1] > top) bottom = d[1];
      }
    const Rect16 rows = ClipToPage(page, Rect16(c.x, top, c.End(), bottom));
    if (IsRectEmpty16(rows)) continue;
    int16_t rmn, rmx, rmean;
    // The scratch buffer is reused for row counts, as the subtraction that needed it is finished.
    int16_t* counts = tables.otherProfile;
    GetRowProfile(page, rows, &rmn, &rmx, &rmean, counts);
    const int height = rows.bottom - rows.top;
    for (int y = 0; y < height;) {
      if (counts[y] == 0) {
        ++y;
        continue;
      }
      int end = y;
      while (end < height) {
        if (counts[end] > 0) {
          ++end;
          continue;
        }
        // Row counts 3, 0, 2 stay one stretch, while 3, 0, 0, 2 split in two. Empty rows at the
        // end are not taken in.
        int ink = end;
        while (ink < height && counts[ink] == 0) ++ink;
        if (ink == height || ink - end > kBridgedEmptyRows) break;
        end = ink;
      }
      // From here on value is the stretch's height and y its middle row. One candidate can give
      // several strokes with equal columns, or none.
      if (end - y > shortest) strokes.push_back({c.x, c.width, end - y, rows.top + (y + end) / 2});
      y = end;
    }
  }

  // The lists hold copies, so the table can be rewritten. Their order keeps x ascending, and if
  // the table fills, the rightmost entries are lost.
  table[0] = kColumnTableFirst;
  for (const std::vector<Column>* part : {&before, &strokes, &after})
    for (const Column& c : *part)
      if (!Append(table, c)) return EntryCount(table);
  return EntryCount(table);
}

}  // namespace vuvoze
