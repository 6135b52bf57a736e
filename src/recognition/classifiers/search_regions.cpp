/*
 * Turns a staff's line positions into three rectangles to search, and keeps rectangles in a sorted
 * flat table. The whole-staff and per-measure functions choose only the horizontal span and leave
 * the vertical limits to MakeSearchRegionsBetween. For a measure, out is input as well: its
 * previous rectangle must be set before the call, since it can push the start right.
 */
#include "recognition/classifiers/search_regions.h"

#include <algorithm>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

struct LinePair {
  int top, bottom;  // the top and bottom line's y
};
LinePair LinesAt(const StaveEntry& e, int x) {
  int32_t v[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(v, &e);
  return {v[1], v[5]};
}

}  // namespace

void MakeSearchRegionsBetween(const StaffContext& context, int x0, int x1, int pageHeight, SearchRegions& out) {
  const StaveEntry& e = *context.current;
  const LinePair l = LinesAt(e, x0), r = LinesAt(e, x1);
  // Averaging both ends evens out a sloping staff. Level lines at 100 and 140 give t 40, w 20 and
  // m 120, so before limiting the band is 80 to 160, the region above 20 to 100 and the one below
  // 140 to 220; the band overlaps both.
  const int t = (l.bottom + r.bottom - l.top - r.top) / 2;
  const int w = t / 2;
  const int m = (l.top + r.top + l.bottom + r.bottom) / 4;
  const int highest = std::min(l.top, r.top), lowest = std::max(l.bottom, r.bottom);
  int bandTop = highest - w, bandBottom = lowest + w;
  int aboveTop = m - w - kOuterRegionStaffHeights * t, belowBottom = m + w + kOuterRegionStaffHeights * t;
  if (context.previous) {
    const int p = (LinesAt(*context.previous, x0).bottom + LinesAt(*context.previous, x1).bottom) / 2;
    // If the staff above ends at p = 80 in that example, the band starts at 100 - 3 * 20 / 4 = 85
    // and the upper region at 80 + 10 = 90.
    bandTop = std::max(bandTop, highest - kBandReachQuarters * (highest - p) / 4);
    aboveTop = std::max(aboveTop, p + kRegionGapQuarters * t / 4);
  } else {
    bandTop = std::max(bandTop, 0);
    aboveTop = std::max(aboveTop, 0);
  }
  if (context.next) {
    const int n = (LinesAt(*context.next, x0).top + LinesAt(*context.next, x1).top) / 2;
    bandBottom = std::min(bandBottom, lowest + kBandReachQuarters * (n - lowest) / 4);
    belowBottom = std::min(belowBottom, n - kRegionGapQuarters * t / 4);
  } else {
    bandBottom = std::min(bandBottom, pageHeight);
    belowBottom = std::min(belowBottom, pageHeight);
  }
  out.upper = Rect16(x0, aboveTop, x1, m - w);
  out.staff = Rect16(x0, bandTop, x1, bandBottom);
  out.lower = Rect16(x0, m + w, x1, belowBottom);
}

int MakeStaffSearchRegions(const StaffContext& context, int pageHeight, SearchRegions& out) {
  if (!context.current) return 0;
  MakeSearchRegionsBetween(context, context.current->left, context.current->right, pageHeight, out);
  return 1;
}

int MakeMeasureSearchRegions(int a, const StaffContext& context, int unit, int pageHeight, const BarlineBlock& bars,
                             SearchRegions& out) {
  if (!context.current || a < 1) return 0;
  const StaveEntry& e = *context.current;
  const int count = std::min<int>(bars.count(), kBarlinesPerStaff);
  // A staff without bars may have its second measure closed by a bar appended as record 2.
  const bool appended = count <= 1 && a == 2;
  if (a > std::max(count, 1) && !appended) return 0;
  int left = e.left + unit;
  if (a > 1 && !appended) {
    const BarlineRecord& before = bars.rec[a - 1];
    if (e.right - before.right <= e.spacing) return 0;
    left = before.right + unit;
  }
  const int right = a < count || appended ? bars.rec[a].left - unit : e.right - unit;
  // What leads the measure moves its start right; a rectangle that ends past the measure is
  // a bar further on, not something standing in front of this measure.
  if (out.previous.right > 0 && out.previous.right < right) left = std::max(left, out.previous.right + unit);
  // When the start lies past the end, the regions get zero width instead of an inverted span, and
  // the call still returns 1.
  MakeSearchRegionsBetween(context, left, std::max(left, right), pageHeight, out);
  return 1;
}

Rect16 ClipToPage(const CRecogPage& page, const Rect16& r) {
  return Rect16(std::max<int>(r.left, 0), std::max<int>(r.top, 0), std::min<int>(r.right, page.Width()),
                std::min<int>(r.bottom, page.Height()));
}

int InsertRectSorted(const Rect16& r, int16_t* table, int capacityWords) {
  // A zeroed table works as an empty one, because a length under 4 is raised to the first entry's
  // position.
  const int used = std::max<int>(table[0], kRectTableFirst);
  if (used + 4 > capacityWords) return 0;
  int at = kRectTableFirst;
  while (at < used && (table[at] < r.left || (table[at] == r.left && table[at + 1] <= r.top))) at += 4;
  // Moves the tail up one entry, copying from the end so that overlapping words are read before
  // they are overwritten.
  std::copy_backward(table + at, table + used, table + used + 4);
  table[at] = r.left;
  table[at + 1] = r.top;
  table[at + 2] = r.right;
  table[at + 3] = r.bottom;
  table[0] = int16_t(used + 4);
  table[1] = int16_t((at - kRectTableFirst) / 4);
  return 1;
}

}  // namespace vuvoze
