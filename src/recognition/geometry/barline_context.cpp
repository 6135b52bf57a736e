/*
 * Gives the barline stages their shared state and their measurements on the page's runs. Columns
 * and Rows reduce a rectangle to the minimum, maximum and mean of its black counts, while
 * ColumnProfile keeps the count of every column. FindProfileRuns then turns such a profile into
 * runs of columns that reach a threshold.
 */
#include "recognition/geometry/barline_context.h"

#include <algorithm>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

BarlineContext::BarlineContext(const CRecogPage& pg, StavesTable* st, BarlineTable* b, BarlineTable* s, ScoreHeader* h)
    : recogPage(pg),
      staves(st),
      bars(b),
      spaces(s),
      header(h),
      u(pg.m_nRecogUnit),
      dpi(pg.m_nRecogDpi),
      W(pg.Width()),
      H(pg.Height()) {}

BarlineContext::BarlineContext(CRecogPage& pg, ScoreHeader* h)
    : BarlineContext(pg, pg.m_pStavesTable, pg.m_pBarlineTable, pg.m_pSpaceBarlineTable, h) {}

void BarlineContext::Log(int staff, const std::string& what) const {
  if (!log) return;
  log("page " + std::to_string(page) + " system " + std::to_string(SystemOf(staff)) + " staff " +
      std::to_string(staff + 1) + ": " + what);
}

// The index and the pointer must change together: Cur reads the pointer, CurIndex and CurBars the
// index.
StaveEntry& BarlineContext::Select(int s) {
  staves->current = s;
  staves->pCurrent = &staves->entries[s];
  return *staves->pCurrent;
}

// Staff 0 opens a system whatever its flags. If staves 1 and 3 of four are joined to the previous
// one, the systems are 1, 1, 2, 2.
int BarlineContext::SystemOf(int staff) const {
  int system = 0;
  for (int i = 0; i <= staff && i < staves->staffCount; ++i)
    if (i == 0 || !(staves->entries[i].systemFlags & kStaffJoinedPrev)) ++system;
  return system;
}

// A box wholly off the page comes out empty, which OnPage then rejects.
Box BarlineContext::Clip(Box b) const {
  b.left = std::max(0, b.left);
  b.top = std::max(0, b.top);
  b.right = std::min(W, b.right);
  b.bottom = std::min(H, b.bottom);
  return b;
}

namespace {

bool OnPage(const Box& b, int W, int H) {
  return b.left >= 0 && b.top >= 0 && b.right <= W && b.bottom <= H && !b.empty();
}

// Statistics of `lines` consecutive run records from rec on, counting black in [from, to).
ProfileStats Stats(int16_t* rec, int lines, int from, int to) {
  ProfileStats st;
  if (!rec || lines <= 0) return st;
  // The minimum starts at the span's full length, the highest count a line can reach.
  int lo = to - from, hi = 0;
  long sum = 0;
  for (int k = 0; k < lines; ++k, rec = NextRecord(rec)) {
    const int count = CountBlackInSpan(from, to, rec);
    lo = std::min(lo, count);
    hi = std::max(hi, count);
    sum += count;
  }
  st.min = lo;
  st.max = hi;
  // Adding half the divisor rounds the mean: counts 2, 3 and 3 give (8 + 1) / 3 = 3.
  st.mean = int((sum + lines / 2) / lines);
  return st;
}

}  // namespace

ProfileStats BarlineContext::Columns(Box b, bool clip) const {
  if (clip) b = Clip(b);
  if (!OnPage(b, W, H)) return {};
  return Stats(GetColumnRecord(recogPage, b.left), b.width(), b.top, b.bottom);
}

ProfileStats BarlineContext::Rows(Box b, bool clip) const {
  if (clip) b = Clip(b);
  if (!OnPage(b, W, H)) return {};
  return Stats(GetRowRecord(recogPage, b.top), b.height(), b.left, b.right);
}

int BarlineContext::ColumnProfile(Box b, int16_t* buf, int capacity, ProfileStats* st, Box* used) const {
  b = Clip(b);
  // The clipped box is handed back even when the profile is then refused.
  if (used) *used = b;
  *st = {};
  if (!OnPage(b, W, H) || b.width() > capacity) return 0;
  int16_t mn, mx, mean;
  GetColumnProfile(recogPage, Rect16(b.left, b.top, b.right, b.bottom), &mn, &mx, &mean, buf);
  *st = {mn, mx, mean};
  return b.width();
}

StaffLines LinesAt(const StaveEntry& staff, int x) {
  // Word 0 carries x in, and words 1 to 5 bring the five line heights back.
  int32_t v[6] = {x};
  GetStaffLinesAt(v, &staff);
  StaffLines l;
  for (int k = 0; k < 5; ++k) l.y[k] = v[k + 1];
  return l;
}

// With threshold 3, left edge 100 and profile 0 4 5 0 3, the runs are (101, 2) and (104, 1), and 4
// is returned. Run 99 fills words 198 and 199, the last of a 200-word list.
int16_t FindProfileRuns(int threshold, const Box& rect, const int16_t* profile, int16_t* runList) {
  runList[1] = 0;
  int k = 1, c = 0;
  const int columns = rect.right - rect.left;
  while (c < columns && k <= kMaxProfileRuns) {
    while (c < columns && profile[c] < threshold) ++c;
    if (c >= columns) break;
    runList[2 * k] = int16_t(rect.left + c);
    const int start = c;
    while (c < columns && profile[c] >= threshold) ++c;
    runList[2 * k + 1] = int16_t(c - start);
    ++k;
  }
  runList[0] = int16_t(2 * (k - 1));
  return runList[0];
}

}  // namespace vuvoze
