/*
 * Measures the ink of a page box as normalised central moments and fits a rough box to a single
 * mark, both working from the page's black and white runs. Compute must run before the Phi
 * methods, which read just the mu fields it leaves behind; ComputeSignFeatures keeps that order.
 * RefineSignBox works on local edges that Refiner holds by reference, so each growth or trim sees
 * the edges the step before it left. It rejects boxes far from the staves, then trims, grows, cuts
 * and trims again before judging the height.
 */
#include "recognition/classifiers/blob_features.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"

namespace vuvoze {

void CBlobMoments::Compute(int left, int top, int right, int bottom) {
  m_nLeft = left;
  m_nTop = top;
  m_nRight = right;
  m_nBottom = bottom;
  m_nBlack = 0;
  m_dM00 = 1;
  for (auto& row : m_Sum)
    for (double& v : row) v = 0;
  const int w = right - left, h = bottom - top;
  // Half the diagonal: a 30 by 40 box gives 50 / 2 = 25, so a pixel 27 columns from the left has
  // dx = (27 - 15) / 25 = 0.48.
  m_dScale = std::sqrt(double(w) * w + double(h) * h) / 2;
  const int hw = w / 2, hh = h / 2;
  // One walk over the column runs collects every sum at once.
  for (int x = std::max(left, 0); x < right; ++x) {
    const int16_t* rec = GetColumnRecord(m_Page, x);
    if (!rec) continue;
    const int16_t* b = RecBounds(rec);
    const int pairs = RecBoundCount(rec) / 2;
    const double dx = m_dScale > 0 ? (x - left - hw) / m_dScale : 0;
    for (int k = 0; k < pairs; ++k) {
      const int a = std::max<int>(b[2 * k], top), e = std::min<int>(b[2 * k + 1], bottom);
      // Leaving the column here relies on its runs being stored from top to bottom. A run wholly
      // above the box needs no test, since its clipped end lies before its start.
      if (b[2 * k] >= bottom) break;
      for (int y = a; y < e; ++y) {
        ++m_nBlack;
        const double dy = m_dScale > 0 ? (y - top - hh) / m_dScale : 0;
        double xp = 1;
        // The powers build up by multiplication from 1, so m_Sum[0][0] equals the black count.
        // Entries with p + q > 3 stay 0.
        for (int p = 0; p < 4; ++p, xp *= dx) {
          double yq = 1;
          for (int q = 0; p + q < 4; ++q, yq *= dy) m_Sum[p][q] += xp * yq;
        }
      }
    }
  }
  m_dMeanX = Moment(1, 0);
  m_dMeanY = Moment(0, 1);
  const double x = m_dMeanX, y = m_dMeanY;
  const double m11 = Moment(1, 1), m20 = Moment(2, 0), m02 = Moment(0, 2), m03 = Moment(0, 3), m30 = Moment(3, 0),
               m12 = Moment(1, 2), m21 = Moment(2, 1);
  // Central moments, expanded from the raw means so that no second walk over the pixels is needed.
  // For x values 0.2 and 0.6 the mean is 0.4 and m20 is 0.2, giving mu20 = 0.2 - 0.16 = 0.04.
  mu20 = m20 - x * x;
  mu02 = m02 - y * y;
  mu11 = m11 - x * y;
  mu30 = m30 - 3 * x * m20 + 2 * x * x * x;
  mu03 = m03 - 3 * y * m02 + 2 * y * y * y;
  mu21 = m21 - y * m20 - 2 * x * m11 + 2 * x * x * y;
  mu12 = m12 - x * m02 - 2 * y * m11 + 2 * x * y * y;
}

double CBlobMoments::Moment(int p, int q) const {
  // Guards the division by the black count, and makes every mu 0 for a degenerate box, because
  // Compute derives them through this method.
  if (m_nBlack == 0 || m_nRight - m_nLeft < 2 || m_nBottom - m_nTop < 2) return 0;
  if (p < 0 || q < 0 || p + q > 3) return 0;
  return m_Sum[p][q] / m_nBlack;
}

double CBlobMoments::Phi1() const { return mu20 + mu02; }
double CBlobMoments::Phi2Root() const { return std::sqrt((mu20 - mu02) * (mu20 - mu02) + 4 * mu11 * mu11); }
double CBlobMoments::Phi3Root() const {
  const double a = mu30 - 3 * mu12, b = 3 * mu21 - mu03;
  return std::sqrt(a * a + b * b);
}
double CBlobMoments::Phi4Root() const {
  const double a = mu30 + mu12, b = mu21 + mu03;
  return std::sqrt(a * a + b * b);
}
double CBlobMoments::Phi5Root() const {
  const double s = mu30 + mu12, t = mu21 + mu03;
  // The expression can be negative; without fabs the root would be NaN, which ComputeSignFeatures
  // could not convert to int.
  return std::sqrt(
      std::fabs((mu30 - 3 * mu12) * s * (s * s - 3 * t * t) + (3 * mu21 - mu03) * t * (3 * s * s - t * t)));
}
double CBlobMoments::Phi6Root() const {
  const double s = mu30 + mu12, t = mu21 + mu03;
  return std::sqrt(std::fabs((mu20 - mu02) * (s * s - t * t) + 4 * mu11 * s * t));
}

SignFeatures ComputeSignFeatures(const CRecogPage& page, int left, int top, int right, int bottom) {
  CBlobMoments m(page);
  m.Compute(left, top, right, bottom);
  SignFeatures f;
  const double phi[6] = {m.Phi1(), m.Phi2Root(), m.Phi3Root(), m.Phi4Root(), m.Phi5Root(), m.Phi6Root()};
  // The roots and Phi1 are not negative, so truncation rounds down: 0.2879 becomes 287.
  for (int i = 0; i < 6; ++i) f.f[i] = int(phi[i] * 1000);
  f.black = m.Black();
  return f;
}

namespace {

// What a run query says of a line across the box.
enum class Across { kInk, kWhite, kEdge };

// Column x across rows top .. bottom: white when its run through row top is white and spans
// the rows; the page edge gives a run of no length.
Across ColumnAcross(const CRecogPage& page, int x, int top, int bottom) {
  int16_t y = int16_t(top), end = 0;
  const int kind = GetColumnRun(page, x, &y, &end);
  if (end == y) return Across::kEdge;
  // Run ends are exclusive. For rows 10 to 20, a white run 5..20 is white across, while one ending
  // at 18 means ink further down.
  return kind == 1 && y <= top && end >= bottom ? Across::kWhite : Across::kInk;
}

Across RowAcross(const CRecogPage& page, int y, int left, int right) {
  int16_t x = int16_t(left), end = 0;
  const int kind = GetRowRun(page, &x, &end, y);
  if (end == x) return Across::kEdge;
  return kind == 1 && x <= left && end >= right ? Across::kWhite : Across::kInk;
}

struct Refiner {
  const CRecogPage& page;
  int spacing;
  int limit;
  int& left;
  int& top;
  int& right;
  int& bottom;

  bool GrowRight() {
    // Tests the column beyond the edge over the current rows only, so ink in rows added later
    // needs another call. White or the page edge ends the growth with success; exceeding the limit
    // fails and leaves the edge where it got to.
    while (ColumnAcross(page, right + 1, top, bottom) == Across::kInk) {
      ++right;
      if (right - left > limit) return false;
    }
    return true;
  }
  bool GrowLeft() {
    while (ColumnAcross(page, left - 1, top, bottom) == Across::kInk) {
      --left;
      if (right - left > limit) return false;
    }
    return true;
  }
  bool GrowBottom() {
    while (RowAcross(page, bottom + 1, left, right) == Across::kInk) {
      ++bottom;
      if (bottom - top > limit) return false;
    }
    return true;
  }
  // A thin stroke standing on the mark (its run narrow, white from it to the box's right) is
  // not followed upward.
  bool GrowTop() {
    for (;;) {
      const int y = top - 1;
      if (RowAcross(page, y, left, right) != Across::kInk) return true;
      int16_t x = int16_t(left), end = 0;
      // When the row starts white at the left edge, step to the run after it, the first black one.
      if (GetRowRun(page, &x, &end, y) == 1) {
        x = end;
        GetRowRun(page, &x, &end, y);
      }
      if (end == x) return true;
      // At a spacing of 20, a run of 3 pixels is thin (15 < 20) and one of 4 is not. A thin run
      // with more ink to its right is still followed.
      if ((end - x) * 5 < spacing * kThinStrokeFifths) {
        int16_t wx = end, wend = 0;
        if (GetRowRun(page, &wx, &wend, y) == 1 && wend >= right) return true;
      }
      --top;
      if (bottom - top > limit) return false;
    }
  }
};

}  // namespace

bool RefineSignBox(const CRecogPage& page, const StavesTable& staves, int box[4], int staff) {
  const int n = staves.staffCount;
  if (n <= 0 || staff < 0 || staff >= n) return false;
  const int sp = staves.entries[staff].spacing;
  int left = box[0], top = box[1], right = box[2], bottom = box[3];
  Refiner r{page, sp, int(kRefineGrowthSpacings * sp), left, top, right, bottom};
  // The three staff look-ups share one x: a look-up beyond a staff's end moves it there.
  int32_t lines[6] = {(left + right) / 2};
  GetStaffLinesAt(lines, &staves.entries[0]);
  // With a top line at row 300 and a spacing of 20, a bottom of 219 is rejected and 220 passes. Up
  // to here a rejection leaves the caller's box untouched.
  if (bottom < lines[1] - kRefineOuterSpacings * staves.entries[0].spacing) return false;
  GetStaffLinesAt(lines, &staves.entries[n - 1]);
  if (top > lines[5] + kRefineOuterSpacings * staves.entries[n - 1].spacing) return false;

  auto store = [&] {
    box[0] = left;
    box[1] = top;
    box[2] = right;
    box[3] = bottom;
  };
  // The left edge must stand on ink before growing; a box with nothing but white is rejected when
  // the edges meet.
  while (ColumnAcross(page, left, top, bottom) == Across::kWhite) {
    ++left;
    if (left >= right) return store(), false;
  }
  // The first side to exceed the limit stops the rest, and the edges reached so far are still
  // stored.
  if (!r.GrowRight() || !r.GrowLeft() || !r.GrowBottom() || !r.GrowTop()) return store(), false;

  GetStaffLinesAt(lines, &staves.entries[staff]);
  // A box crossing the bottom line of its own staff is rejected; one that merely touches it
  // passes.
  if (top < lines[5] && bottom > lines[5]) return store(), false;

  // A blank row in the upper half separates something above from the mark: cut there.
  const int h = bottom - top;
  // A box reaching past the page skips the cut but is not rejected.
  if (h > 0 && right > left && left >= 0 && top >= 0 && right <= page.Width() && bottom <= page.Height()) {
    std::vector<int16_t> profile(size_t(h), 0);
    int16_t lo = 1, hi = 0, mean = 0;
    GetRowProfile(page, Rect16(left, top, right, bottom), &lo, &hi, &mean, profile.data());
    if (lo == 0) {
      int cut = 0;
      for (int i = 0; i < h / 2; ++i)
        if (profile[size_t(i)] == 0) cut = i;
      // The last blank row of the upper half wins: with 40 rows, blanks at 5, 12 and 25 give a cut
      // of 12. The trim below then removes that row itself.
      top += cut;
    }
  }
  while (top < bottom && RowAcross(page, top, left, right) == Across::kWhite) ++top;
  while (bottom > top && RowAcross(page, bottom, left, right) == Across::kWhite) --bottom;
  // The rows have changed since the first growth, so the right edge is tried again, and then the
  // top over the new width.
  if (!r.GrowRight()) return store(), false;
  while (ColumnAcross(page, right, top, bottom) == Across::kWhite) {
    --right;
    if (right <= left) return store(), false;
  }
  if (!r.GrowTop()) return store(), false;
  store();
  return bottom - top >= kRefineMinHeightSpacings * sp;
}

}  // namespace vuvoze
