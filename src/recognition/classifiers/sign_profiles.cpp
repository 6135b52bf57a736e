/*
 * Turns boxes of the page into black-pixel profiles and black-run lengths, then scans such arrays
 * for peaks, minimums, descents and empty rows. A profile is clipped to the page for counting but
 * indexed by the unclipped box, so entry i stays the box's i-th column or row. Results live in the
 * caller's buffer: a SignProfile only points into it, and measuring again into the same slot
 * overwrites the earlier profile. The staff helpers supply line heights and thickness, and
 * StaffPositionY turns a position code into a row from those heights. Nothing is kept between
 * calls.
 */
#include "recognition/classifiers/sign_profiles.h"

#include <algorithm>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// The longest black run through a staff line at a sample point that is the line's own, in
// percent of the line spacing.
constexpr int kLineRunMaxSpacingPercent = 50;

// The profile of box along one direction: the part of the box on the page is counted, the
// rest stays 0. `across` is the box's extent along the profile, `lo`/`hi` its page limit.
template <typename Get>
SignProfile ProfileOf(int first, int last, int lo, int hi, const Rect16& onPage, int16_t* buf, Get get) {
  SignProfile p;
  p.v = buf;
  p.n = std::max(0, last - first);
  if (p.n == 0) return p;
  std::fill(buf, buf + p.n, int16_t(0));
  // The offset a - first keeps off-page entries at 0: for columns -3 to 5 the counts start at buf
  // + 3 and the first three entries stay empty.
  const int a = std::max(first, lo), b = std::min(last, hi);
  if (a < b && onPage.left < onPage.right && onPage.top < onPage.bottom) {
    int16_t mn, mx, mean;
    get(onPage, &mn, &mx, &mean, buf + (a - first));
  }
  long sum = 0;
  p.min = 1 << 30;
  for (int i = 0; i < p.n; ++i) {
    p.min = std::min<int>(p.min, buf[i]);
    p.max = std::max<int>(p.max, buf[i]);
    sum += buf[i];
  }
  // Adding half of n rounds to nearest: a sum of 10 over 4 entries gives 3.
  p.mean = int((sum + p.n / 2) / p.n);
  return p;
}

// A box wholly off the page comes out empty or inverted, which ProfileOf tests before it counts.
Rect16 ClipToPage(const CRecogPage& page, const Rect16& box) {
  return Rect16(std::max<int>(box.left, 0), std::max<int>(box.top, 0), std::min<int>(box.right, page.Width()),
                std::min<int>(box.bottom, page.Height()));
}

}  // namespace

// The stride must match the one in SignWorkWords, or the last slots would run past the buffer.
int16_t* SignProbe::Slot(int k) const { return work + size_t(k) * size_t(std::max(page.Width(), page.Height()) + 8); }

int SignWorkWords(const CRecogPage& page) { return kSignWorkSlots * (std::max(page.Width(), page.Height()) + 8); }

SignProfile ColumnProfileOf(const CRecogPage& page, const Rect16& box, int16_t* buf) {
  const Rect16 on = ClipToPage(page, box);
  return ProfileOf(box.left, box.right, 0, page.Width(), on, buf,
                   [&](const Rect16& r, int16_t* mn, int16_t* mx, int16_t* mean, int16_t* out) {
                     GetColumnProfile(page, r, mn, mx, mean, out);
                   });
}

SignProfile RowProfileOf(const CRecogPage& page, const Rect16& box, int16_t* buf) {
  const Rect16 on = ClipToPage(page, box);
  return ProfileOf(box.top, box.bottom, 0, page.Height(), on, buf,
                   [&](const Rect16& r, int16_t* mn, int16_t* mx, int16_t* mean, int16_t* out) {
                     GetRowProfile(page, r, mn, mx, mean, out);
                   });
}

void StaffLinesAt(const StaveEntry& staff, int x, int lines[5]) {
  // v[0] carries x in; the five heights come back in v[1] to v[5].
  int32_t v[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(v, &staff);
  for (int i = 0; i < 5; ++i) lines[i] = v[i + 1];
}

int StaffLineThickness(const CRecogPage& page, const StaveEntry& staff) {
  std::vector<int> runs;
  for (int i = 0; i < std::clamp(staff.sampleCount, 0, kMaxSamples); ++i) {
    const StaveSample& at = staff.sample[i];
    // The outer lines span four spaces, hence the 4: a staff 80 pixels high allows runs up to 10.
    if (at.x < 0 || at.x >= page.Width()) continue;
    // A run longer than half a space is a symbol crossing the line, not the line: at the
    // system's bracket and its barlines every line's run is one.
    const int longest = kLineRunMaxSpacingPercent * (at.y[4] - at.y[0]) / (4 * 100);
    for (const int y : at.y) {
      if (y < 0 || y >= page.Height()) continue;
      const LineRun run = ColumnRunThrough(page, at.x, y);
      if (run.black && run.end - run.start <= longest) runs.push_back(run.end - run.start);
    }
  }
  if (runs.empty()) return 0;
  // With an even count this takes the upper middle: 2, 3, 4, 9 gives 4.
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

// Even codes pick one line twice, odd codes average two neighbours: 0x81 uses L[4] and L[3].
// Outside the staff the code is folded back by one staff height and the result shifted by S, so
// 0x7F is the middle of the top space moved down to just below the bottom line. Codes must lie
// within 0x78 to 0x90 to keep the indices inside L.
int StaffPositionY(int code, const int L[5]) {
  const int S = L[4] - L[0];
  if (code < kBottomLineCode) return ((L[(0x81 - code) >> 1] + L[(0x80 - code) >> 1]) >> 1) + S;
  if (code > kTopLineCode) return ((L[(0x91 - code) >> 1] + L[(0x90 - code) >> 1]) >> 1) - S;
  return (L[(0x89 - code) >> 1] + L[(0x88 - code) >> 1]) >> 1;
}

// With max 10 and tol 2, the values 2, 9, 8, 3, 10 give index 1: the 3 ends the run before the 10
// is reached. The 8, equal to max - tol, neither joins nor ends it. A result of n is not a valid
// index.
int FindFirstPeak(const int16_t* v, int n, int max, int tol) {
  int best = -1;
  for (int i = 0; i < n; ++i) {
    if (v[i] == max) return i;
    if (v[i] > max - tol) {
      if (best < 0 || v[i] > v[best]) best = i;
    } else if (best >= 0 && v[i] < max - tol && v[i] < v[best]) {
      return best;
    }
  }
  return best >= 0 ? best : n;
}

int FindLastPeak(const int16_t* v, int last, int max, int tol) {
  int best = -1;
  for (int i = last; i >= 0; --i) {
    if (v[i] == max) return i;
    if (v[i] > max - tol) {
      // The strict comparison keeps the rightmost of equal values, since the scan runs leftward.
      if (best < 0 || v[i] > v[best]) best = i;
    } else if (best >= 0 && v[i] < max - tol && v[i] < v[best]) {
      return best;
    }
  }
  return best;
}

int MinInRange(const int16_t* v, int a, int b) {
  // Even an empty range reads v[a], so a must be a valid index.
  if (a >= b) return v[a];
  return *std::min_element(v + a, v + b);
}

// Equal values leave the state alone: 5, 3, 3, 1 is one descent, while 5, 3, 4, 2 is two.
bool HasAtMostOneDescent(const int16_t* v, int count) {
  int descents = 0;
  bool falling = false;
  for (int i = 1; i < count; ++i) {
    if (v[i] < v[i - 1]) {
      if (!falling) ++descents;
      falling = true;
    } else if (v[i] > v[i - 1]) {
      falling = false;
    }
  }
  return descents <= 1;
}

int CountEmptyRows(const Rect16& box, const int16_t* v) {
  int n = 0;
  for (int i = 0; i < box.bottom - box.top; ++i) n += v[i] == 0;
  return n;
}

namespace {

// The black run of column x holding row y: its length, 0 when the pixel is white.
int BlackRunAt(const CRecogPage& page, int x, int y, int16_t* start = nullptr, int16_t* end = nullptr) {
  int16_t s = int16_t(y), e = 0;
  // s goes in as the row and comes back as the run's start. Both ends are reported for white runs
  // too, which the bridged measurement relies on.
  const int kind = GetColumnRun(page, x, &s, &e);
  if (start) *start = s;
  if (end) *end = e;
  return kind == 0 ? e - s : 0;
}

}  // namespace

RunStats MeasureVerticalRuns(const CRecogPage& page, int x0, int x1, int y, int16_t* out) {
  // An empty column range leaves max at 0 and min at 4095.
  RunStats st;
  for (int x = x0; x < x1; ++x) {
    const int len = BlackRunAt(page, x, y);
    out[x - x0] = int16_t(len);
    st.max = std::max(st.max, len);
    st.min = std::min(st.min, len);
  }
  return st;
}

RunStats MeasureVerticalRunsBridged(const CRecogPage& page, int x0, int x1, int y, int16_t* out, int gap, int limit) {
  RunStats st;
  for (int x = x0; x < x1; ++x) {
    int16_t s = 0, e = 0;
    int len = BlackRunAt(page, x, y, &s, &e);
    // For a white run from 48 up to but excluding 52, with y 50, gap 1 and limit 5, rows 47 and 52
    // are probed and their black runs added to 0.
    if (y - s < limit) len += BlackRunAt(page, x, s - gap);
    if (e - y < limit) len += BlackRunAt(page, x, e - 1 + gap);
    out[x - x0] = int16_t(len);
    st.max = std::max(st.max, len);
    st.min = std::min(st.min, len);
  }
  return st;
}

}  // namespace vuvoze
