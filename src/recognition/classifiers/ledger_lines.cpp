/*
 * Checks the ledger lines an object outside the staff needs and corrects their rows from the
 * print. FindLedgerLines fills a table of line rows, brackets the object in it and tests the
 * bracketed positions from the staff outwards. At each one MeasureLedgerRun measures the ink, then
 * VerifyLedgerLine decides whether it is a line. The two share the profile buffer and the box, so
 * the second must directly follow the first. An accepted line moves the positions beyond it, so
 * later tests depend on earlier ones.
 */
#include "recognition/classifiers/ledger_lines.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/classifiers/search_regions.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// Indices grow down the page; the staff's own lines count as not below, so Outward and Inward suit
// only positions outside the staff.
bool IsBelowStaff(int index) { return index > kBottomLinePosition; }

// The outward neighbour of a position (above the staff upwards, below it downwards).
int Outward(int index) { return IsBelowStaff(index) ? index + 1 : index - 1; }
int Inward(int index) { return IsBelowStaff(index) ? index - 1 : index + 1; }

}  // namespace

int StaffPositionsAt(const StaveEntry& staff, int x, LedgerPositions& out) {
  int32_t v[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(v, &staff);
  // The mean line distance, rounded: outer lines at 100 and 181 give 83 / 4 = 20, so the table
  // goes on at 80 and 60 above, 201 and 221 below. The minimum of 1 keeps the outer positions
  // distinct.
  const int space = std::max(1, (v[5] - v[1] + 2) / 4);
  for (int k = 0; k < 5; ++k) out.y[kTopLinePosition + k] = v[1 + k];
  for (int k = kTopLinePosition - 1; k >= 0; --k) out.y[k] = out.y[k + 1] - space;
  for (int k = kBottomLinePosition + 1; k < kLedgerPositions; ++k) out.y[k] = out.y[k - 1] + space;
  return space;
}

int MeasureLedgerRun(const CRecogPage& page, Rect16& box, const Rect16& object, int16_t* profile,
                     const LedgerPositions& positions, int index, int space) {
  const int middle = (object.left + object.right) / 2;
  const int reach = space + space / 2 + (space + 2) / 4;
  const int y = positions.y[index];
  const int below = IsBelowStaff(index) ? (space + 4) / 8 + (space + 2) / 4 : (space + 1) / 2;
  box = ClipToPage(page, Rect16(middle - reach, y - (space + 1) / 2, middle + reach, y + below + 1));
  if (IsRectEmpty16(box) || middle < box.left || middle >= box.right) {
    box = Rect16(middle, y, middle, y);
    return 0;
  }
  int16_t mn, mx, mean;
  GetColumnProfile(page, box, &mn, &mx, &mean, profile);
  int left = middle, right = middle + 1;
  // The run grows from the object's middle column, so without ink there it has no seed. The empty
  // box makes VerifyLedgerLine refuse the position.
  if (profile[middle - box.left] == 0) {
    box = Rect16(middle, box.top, middle, box.bottom);
    return 0;
  }
  while (left > box.left && profile[left - 1 - box.left] > 0) --left;
  while (right < box.right && profile[right - box.left] > 0) ++right;
  box = Rect16(left, box.top, right, box.bottom);
  // This overwrites the column counts with row counts of the narrowed box, which VerifyLedgerLine
  // reads.
  GetRowProfile(page, box, &mn, &mx, &mean, profile);
  // A negative result marks a row that stands out from the rest. With space 20, a widest row of 50
  // and a mean of 30 give -5 - 50 = -55; VerifyLedgerLine turns that back into 50, while the
  // caller's length test sees 55.
  if (mx > mean + space / 2) return -(space + 2) / 4 - mx;
  return mx;
}

bool VerifyLedgerLine(const CRecogPage& page, LedgerPositions& positions, int index, int length, int G, int unit,
                      const int16_t* profile, const Rect16& box, int space) {
  if (IsRectEmpty16(box)) return false;
  const int count = length >= 0 ? length : -length - (space + 2) / 4;
  const int at = positions.y[index];
  int row = -1;
  // Of several rows with the widest count, the one nearest the expected position wins, the upper
  // one on a tie.
  for (int y = box.top; y < box.bottom; ++y)
    if (profile[y - box.top] == count && (row < 0 || std::abs(y - at) < std::abs(row - at))) row = y;
  if (row < 0) return false;
  // The line is one run through the box's middle, as long as the length test asks.
  const LineRun line = RowRunThrough(page, (box.left + box.right) / 2, row);
  // The row count may add up separate pieces, so the single run has to meet the length by itself.
  if (!line.black || 4 * (line.end - line.start) < kLedgerLengthQuarters * G) return false;
  // At its two ends, clear of any head, it is thin and stops short of the next position.
  const int outward = Outward(index);
  const int next = outward >= 0 && outward < kLedgerPositions ? positions.y[outward] : -1;
  int middleSum = 0;
  // One pixel in from each end; line.end is exclusive.
  for (const int x : {line.start + 1, line.end - 2}) {
    const LineRun column = ColumnRunThrough(page, x, row);
    if (!column.black || column.end - column.start > kLedgerThicknessUnits * unit) return false;
    if (next >= 0) {
      const int gapMiddle = (positions.y[index] + next) / 2;
      if (IsBelowStaff(index) ? column.end > gapMiddle : column.start < gapMiddle) return false;
    }
    middleSum += (column.start + column.end - 1) / 2;
  }
  // The line's own row corrects the position; those further out keep the corrected spacing.
  positions.y[index] = middleSum / 2;
  // The step is negative above the staff: with the inward line at 100 and this one found at 78,
  // the next positions become 56 and 34.
  const int step = positions.y[index] - positions.y[Inward(index)];
  for (int k = outward, n = 1; k >= 0 && k < kLedgerPositions; k = Outward(k), ++n)
    positions.y[k] = positions.y[index] + n * step;
  return true;
}

int FindLedgerLines(const CRecogPage& page, const StaveEntry& staff, const Rect16& r, int unit, int16_t* profile,
                    LedgerPositions& positions) {
  const Rect16 object = ClipToPage(page, r);
  positions.first = 0;
  positions.last = -1;
  if (IsRectEmpty16(object)) return 0;
  const int space = StaffPositionsAt(staff, object.left, positions);
  const int G = std::max(1, int(staff.spacing));
  int first = 0, last = kLedgerPositions - 1;
  // The bracket runs from the last position at or above the object's top to the first at or below
  // its bottom.
  for (int k = 0; k < kLedgerPositions; ++k)
    if (positions.y[k] <= object.top) first = k;
  for (int k = kLedgerPositions - 1; k >= 0; --k)
    if (positions.y[k] >= object.bottom) last = k;
  while (last > first && positions.y[last] >= page.Height()) --last;

  auto verified = [&](int k) {
    Rect16 box;
    const int length = MeasureLedgerRun(page, box, object, profile, positions, k, space);
    if (4 * std::abs(length) < kLedgerLengthQuarters * G) return false;
    return VerifyLedgerLine(page, positions, k, length, G, unit, profile, box, space);
  };
  // Going outwards, the first failure cuts off everything beyond it, since a ledger line further
  // out counts only if those before it in the bracket are there.
  for (int k = std::min(last, kTopLinePosition - 1); k >= first; --k)
    if (!verified(k)) {
      first = k + 1;
      break;
    }
  for (int k = std::max(first, kBottomLinePosition + 1); k <= last; ++k)
    if (!verified(k)) {
      last = k - 1;
      break;
    }
  positions.first = first;
  positions.last = last;
  // An object within the staff skips both loops and also gives 1; 0 means no position in the
  // bracket was left.
  return first <= last ? 1 : 0;
}

}  // namespace vuvoze
