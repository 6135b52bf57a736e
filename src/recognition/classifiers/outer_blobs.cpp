#include "recognition/classifiers/outer_blobs.h"

#include <algorithm>

#include "recognition/classifiers/ledger_lines.h"
#include "recognition/classifiers/search_regions.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// The rows top .. bottom - 1 of a band of ink.
struct Rows {
  int top, bottom;
};

// The first band of rows in the region that starts with a row of more than `start` black
// pixels, goes on while rows hold more than `hold`, and passes `accept`; bottom <= top: none.
template <typename Accept>
Rows FindInkBand(const int16_t* counts, int top, int height, int start, int hold, Accept&& accept) {
  for (int y = 0; y < height;) {
    if (counts[y] <= start) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < height && counts[end] > hold) ++end;
    if (accept(top + y, top + end)) return {top + y, top + end};
    y = end;
  }
  return {0, 0};
}

// The rows of ink that start at the far edge of a profile (its bottom when `fromBottom`) and
// reach towards the other edge until more than `gap` empty rows follow; empty when none.
Rows InkAwayFromStaff(const int16_t* counts, int height, bool fromBottom, int gap) {
  const int step = fromBottom ? -1 : 1;
  int y = fromBottom ? height - 1 : 0;
  while (y >= 0 && y < height && counts[y] == 0) y += step;
  if (y < 0 || y >= height) return {0, 0};
  int start = y, end = y, empty = 0;
  for (; y >= 0 && y < height && empty <= gap; y += step) {
    if (counts[y] == 0) {
      ++empty;
    } else {
      empty = 0;
      end = y;
    }
  }
  return {std::min(start, end), std::max(start, end) + 1};
}

}  // namespace

int FindOuterBlobs(const CRecogPage& page, bool below, const MeasureBox& regions, const StaffContext& context, int unit,
                   int16_t* table, int capacityWords, int16_t* profile, int16_t* work) {
  if (!context.current) return 0;
  const StaveEntry& staff = *context.current;
  const int H = staff.sample[0].y[4] - staff.sample[0].y[0];
  if (H <= 0) return 0;
  const int inset = H * (below ? kBelowInsetQuarters : kAboveInsetQuarters) / 4;
  const Rect16& source = below ? regions.lower : regions.upper;
  const Rect16 region = ClipToPage(page, Rect16(source.left, source.top + inset, source.right, source.bottom - inset));
  if (IsRectEmpty16(region)) return 0;

  int16_t mn, mx, mean;
  GetRowProfile(page, region, &mn, &mx, &mean, profile);
  // The staff's outer lines in the middle of the region.
  int32_t lines[6] = {(region.left + region.right) / 2, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &staff);
  const int q = (H + 2) / 4;
  const Rows band =
      FindInkBand(profile, region.top, region.bottom - region.top, unit, (unit + 1) / 2, [&](int top, int bottom) {
        const bool clear = below ? top - lines[5] > q : lines[1] - bottom > q;
        const int height = bottom - top;
        return clear && height > q && height <= q + (H + 1) / 2;
      });
  if (band.bottom <= band.top) return 0;

  // Groups of ink columns across the band; a gap of a staff height starts a new group.
  const Rect16 strip = ClipToPage(page, Rect16(region.left, band.top - unit, region.right, band.bottom + unit));
  if (IsRectEmpty16(strip)) return 0;
  GetColumnProfile(page, strip, &mn, &mx, &mean, profile);
  const int width = strip.right - strip.left, least = (unit + 1) / 2;
  int inserted = 0;
  for (int x = 0; x < width;) {
    if (profile[x] < least) {
      ++x;
      continue;
    }
    int end = x + 1, gap = 0;
    for (int k = end; k < width && gap < H; ++k) {
      if (profile[k] >= least) {
        end = k + 1;
        gap = 0;
      } else {
        ++gap;
      }
    }
    const int x0 = strip.left + x, x1 = strip.left + end;
    x = end;
    if (x1 - x0 <= H) continue;
    // The group's rows, walked from the edge away from the staff towards it, end at the first
    // gap of more than a unit: what lies beyond is the staff or its notes.
    const Rect16 tall = ClipToPage(page, Rect16(x0, strip.top - H / 2, x1, strip.bottom + H / 2));
    if (IsRectEmpty16(tall)) continue;
    GetRowProfile(page, tall, &mn, &mx, &mean, work);
    const Rows rows = InkAwayFromStaff(work, tall.bottom - tall.top, below, unit);
    if (rows.bottom <= rows.top) continue;
    const Rect16 blob(x0, tall.top + rows.top, x1, tall.top + rows.bottom);
    if (x1 - x0 < 2 * H) {
      LedgerPositions positions;
      if (FindLedgerLines(page, staff, blob, unit, work, positions)) continue;
    }
    if (InsertRectSorted(blob, table, capacityWords)) ++inserted;
  }
  return inserted;
}

}  // namespace vuvoze
