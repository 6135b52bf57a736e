/*
 * Collects upright strokes that may be note stems, measure by measure, into one sorted table. Run
 * stores the staves, rectangles and limits that the other methods read, then ScanRegion turns
 * sharp rises of the column profile into start columns and cuts these into strokes with
 * NextStroke. Examine passes each stroke through height, width, staff distance and claimed areas,
 * in that order, before InsertSorted merges or adds it. Run does not empty the table, so
 * ResetForStaff or Clear has to come before another staff's first measure. The profile buffer is
 * shared by ScanRegion and FitWidth.
 */
#include "recognition/classifiers/stem_finder.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/classifiers/sign_profiles.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

using Candidate = CStemFinder::Candidate;

bool Inside(const Candidate& a, const Candidate& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}
// Right and bottom edges are exclusive: columns 10 to 14 and 14 to 18 touch but do not meet.
bool Intersect(const Candidate& a, const Candidate& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Strokes are kept in decreasing order of left edge, then of top.
bool Greater(const Candidate& a, const Candidate& b) { return a.left > b.left || (a.left == b.left && a.top > b.top); }

}  // namespace

void CStemFinder::ResetForStaff(int staff) {
  // The same number again keeps the strokes, even when the page has changed; only Clear empties
  // them then.
  if (staff == m_nStaff) return;
  Clear();
  m_nStaff = staff;
}

int CStemFinder::Run(const CRecogPage& page, const StaveEntry* const staves[3], const Candidate regions[3],
                     const std::vector<Candidate>* areas, const std::vector<Candidate>* signs) {
  m_pPage = &page;
  for (int i = 0; i < 3; ++i) {
    m_pStaves[i] = staves[i];
    m_Regions[i] = regions[i];
  }
  m_pAreas = areas;
  m_pSigns = signs;
  const StaveEntry* own = staves[1];
  // Five lines enclose four spaces. Without an own staff the spacing is 0, and NearerOwnStaff
  // turns every stroke down.
  m_nSpacing = own ? (own->sample[0].y[4] - own->sample[0].y[0]) / 4 : 0;
  const int d = own ? own->spacing : 0;
  // A spacing of 20 gives a least rise of 8 and bridges white gaps of up to 6 pixels.
  m_nMinRise = m_nSpacing * kMinRiseTenths / 10;
  m_nMaxGap = m_nSpacing * kMaxGapTenths / 10;
  m_nSpread = kExtentSpread;
  // For d = 20 this is 13 * 6 / 10 = 7, and as FitWidth compares strictly, strokes of up to 6
  // pixels pass.
  m_nMaxWidth = std::max(kMinStemWidthLimit, 13 * (d / 5 + 2) / 10);
  // Heavy print thickens stems as it thickens the staff's lines.
  if (own) m_nMaxWidth = std::max(m_nMaxWidth, StaffLineThickness(page, *own) + kStemOverLinePixels);
  if (m_Profile.size() < size_t(page.Width())) m_Profile.resize(size_t(page.Width()));
  for (const Candidate& r : m_Regions) ScanRegion(r);
  return 1;
}

int CStemFinder::RiseAt(const int16_t* p, int x, int w) const {
  // A stroke at the rectangle's left edge may have no lower column before it, so the first two
  // columns count by height alone.
  if (x <= kRiseWidth && p[x] > m_nMinRise) return 1;
  for (int k = 1; k <= kRiseWidth; ++k) {
    const int next = x + k < w ? p[x + k] : 0;  // past the profile's end: no ink
    if (next > p[x] + m_nMinRise) return k;
  }
  return 0;
}

// Finds the stroke through row *y of column x, bridging white runs of up to m_nMaxGap both ways,
// and returns 0. If *y lies in a longer white run, it returns 1 with that run's bounds instead.
// With a gap limit of 6, black rows 10 to 40 and 45 to 80 form one stroke from 10 to 80 when
// longer white runs enclose them.
int CStemFinder::NextStroke(int x, int* y, int* yEnd) const {
  int16_t a = int16_t(*y), b = 0;
  const int kind = GetColumnRun(*m_pPage, x, &a, &b);
  if (kind == 1 && b - a > m_nMaxGap) {
    *y = a;
    *yEnd = b;
    return 1;
  }
  int top = a;
  for (;;) {
    int16_t s = int16_t(top - 1), e = 0;
    const int k = GetColumnRun(*m_pPage, x, &s, &e);
    if (e == s) {
      top = s + 2;
      break;
    }
    if (k == 1 && e - s > m_nMaxGap) {
      top = e;
      break;
    }
    top = s;
  }
  int bottom = b;
  for (;;) {
    int16_t s = int16_t(bottom), e = 0;
    const int k = GetColumnRun(*m_pPage, x, &s, &e);
    if (e == s) {
      bottom = s - 2;
      break;
    }
    if (k == 1 && e - s > m_nMaxGap) {
      bottom = s;
      break;
    }
    bottom = e;
  }
  *y = top;
  *yEnd = std::max(top, bottom);
  return 0;
}

void CStemFinder::ScanRegion(const Candidate& r) {
  const int w = r.right - r.left;
  if (w <= 0 || r.bottom <= r.top || w > int(m_Profile.size())) return;
  int16_t lo, hi = 0, mean;
  GetColumnProfile(*m_pPage, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  if (hi < m_nMinRise) return;
  // Examining a stroke reuses the profile buffer: keep this region's profile apart.
  const std::vector<int16_t> profile(m_Profile.begin(), m_Profile.begin() + w);
  // Going from right to left yields strokes roughly in the table's own order, so InsertSorted,
  // which searches from the end, finds their place quickly.
  for (int x = w - 1; x >= 0; --x) {
    const int k = RiseAt(profile.data(), x, w);
    if (k == 0) continue;
    const int xs = r.left + x + k;
    int y = r.top;
    while (y < r.bottom) {
      int yEnd = 0;
      if (NextStroke(xs, &y, &yEnd) == 1) {
        // A run that does not advance would repeat the loop forever.
        if (yEnd <= y) break;
        y = yEnd;
        continue;
      }
      if (yEnd == y) ++yEnd;
      // The stroke starts with no width, which FitWidth supplies. Its top may lie above the
      // rectangle, as NextStroke follows ink beyond it.
      Examine({xs, y, xs, yEnd});
      y = yEnd + 2;
    }
  }
}

void CStemFinder::Examine(Candidate c) {
  Candidate wide = c;
  if (VerticalExtent(&wide)) {
    if (FitWidth(&wide)) {
      if (NearerOwnStaff(wide) && ClipAgainstAreas(&wide)) InsertSorted(wide);
      // Once the width fits, a refusal by staff distance or area is final; only a stroke that is
      // too wide gets the second try.
      return;
    }
  } else {
    return;
  }
  // A stroke that bridged a gap into something wide is tried again without bridging.
  const int gap = m_nMaxGap;
  // NextStroke reads the limit from the member, so it is set to 0 for this try and must be
  // restored for the strokes that follow.
  m_nMaxGap = 0;
  if (VerticalExtent(&c) && FitWidth(&c) && NearerOwnStaff(c) && ClipAgainstAreas(&c)) InsertSorted(c);
  m_nMaxGap = gap;
}

// Measures the start column first, then takes the union of the strokes through its middle row in
// that column and the next m_nSpread ones. Extents of 10 to 60 and 8 to 62 give 8 to 62. The
// result must be taller than one line spacing.
bool CStemFinder::VerticalExtent(Candidate* c) const {
  int a = c->top, b = c->bottom;
  {
    int y = c->top, e = 0;
    if (NextStroke(c->left, &y, &e) == 0) {
      a = y;
      b = e;
    }
  }
  const int mid = (a + b) / 2;
  for (int k = 0; k <= m_nSpread; ++k) {
    int y = mid, e = 0;
    if (NextStroke(c->left + k, &y, &e) == 0 && e > y) {
      a = std::min(a, y);
      b = std::max(b, e);
    }
  }
  c->top = a;
  c->bottom = b;
  return b - a > m_nSpacing;
}

bool CStemFinder::FitWidth(Candidate* c) {
  // The middle rectangle's right edge bounds the width search for all three rectangles; a stroke
  // starting at or beyond it is refused.
  const int limit = m_Regions[1].right;
  const int w = limit - c->left;
  if (w <= 0 || c->bottom <= c->top || w > int(m_Profile.size())) return false;
  int16_t lo, hi, mean;
  if (GetColumnProfile(*m_pPage, Rect16(c->left, c->top, limit, c->bottom), &lo, &hi, &mean, m_Profile.data()) == 0 &&
      hi == 0)
    return false;
  const int16_t* p = m_Profile.data();
  int right = -1;
  for (int i = 0; i < w && right < 0; ++i)
    for (int k = 1; k <= kRiseWidth; ++k) {
      const int next = i + k < w ? p[i + k] : 0;  // past the profile's end: no ink
      // With a least rise of 8, counts of 50, 52, 51, 12 fall at the fourth column, which becomes
      // the exclusive right edge. No fall at all means no stroke.
      if (next <= p[i] - m_nMinRise) {
        right = c->left + i + k;
        break;
      }
    }
  if (right < 0) return false;
  int left = c->left;
  for (;;) {
    int16_t s = int16_t(c->top), e = 0;
    // The left edge moves out only over columns that are black without a break from the stroke's
    // top to its bottom.
    if (GetColumnRun(*m_pPage, left - 1, &s, &e) != 0 || e == s || s > c->top || e < c->bottom) break;
    --left;
  }
  c->left = left;
  c->right = right;
  return left < right && right - left < m_nMaxWidth;
}

// Compares the stroke's distance from its own staff with those from the neighbours, at the
// stroke's centre column. With own lines from 200 to 280 and the upper staff ending at 120, a
// stroke from 150 to 190 is 10 away from its own staff and 30 from the other, so it stays. Ties go
// to the own staff.
bool CStemFinder::NearerOwnStaff(const Candidate& c) const {
  if (!m_pStaves[1]) return false;
  int32_t v[6] = {(c.left + c.right) / 2};
  GetStaffLinesAt(v, m_pStaves[1]);
  const int top = v[1], bottom = v[5];
  if (c.top >= top && c.bottom <= bottom) return true;
  int d;
  if (c.bottom < top || (c.top < top && c.bottom <= bottom))
    d = top - c.bottom;
  else if (c.bottom > bottom && c.top >= top)
    d = c.top - bottom;
  else
    d = std::min(top - c.top, c.bottom - bottom);
  int prev = kNoStaffDistance, next = kNoStaffDistance;
  if (m_pStaves[0]) {
    GetStaffLinesAt(v, m_pStaves[0]);
    prev = c.top > v[1] ? c.top - v[5] : v[1] - c.top;
  }
  if (m_pStaves[2]) {
    GetStaffLinesAt(v, m_pStaves[2]);
    next = c.bottom >= v[5] ? c.bottom - v[5] : v[1] - c.bottom;
  }
  return d <= std::min(prev, next);
}

bool CStemFinder::ClipAgainstAreas(Candidate* c) const {
  const Candidate* area = nullptr;
  // Areas are matched by columns alone, signs by real overlap. The first area that covers the
  // stroke's columns is used even if it lies wholly above or below, and then no sign is looked at.
  auto covers = [&](const Candidate& a) {
    return (c->left >= a.left && c->left < a.right) || (c->right >= a.left && c->right < a.right);
  };
  if (m_pAreas)
    for (const Candidate& a : *m_pAreas)
      if (covers(a)) {
        area = &a;
        break;
      }
  if (!area && m_pSigns)
    for (const Candidate& a : *m_pSigns)
      if (Intersect(*c, a)) {
        area = &a;
        break;
      }
  if (area) {
    const Candidate& a = *area;
    const bool topIn = c->top >= a.top && c->top < a.bottom;
    const bool bottomIn = c->bottom > a.top && c->bottom <= a.bottom;
    if (topIn && bottomIn) return false;
    if (topIn) {
      c->top = a.bottom;
    } else if (c->top < a.top && c->bottom > a.bottom) {
      // Keep the longer remainder: a stroke from 100 to 200 across an area from 120 to 150 leaves
      // 20 rows above and 50 below, so it becomes 150 to 200. Equal parts keep the lower one.
      if (a.top - c->top > c->bottom - a.bottom)
        c->bottom = a.top;
      else
        c->top = a.bottom;
    } else if (bottomIn) {
      c->bottom = a.top;
    }
  }
  // Clipping may have shortened the stroke, so its height is tested again.
  return c->bottom - c->top > m_nSpacing;
}

bool CStemFinder::MergeInto(size_t i, const Candidate& c) {
  Candidate& s = m_Candidates[i];
  if (!Intersect(s, c)) return false;
  const int h = std::max(s.bottom - s.top, c.bottom - c.top);
  // With a larger height of 100, tops and bottoms must each differ by less than 20.
  if (std::abs(s.top - c.top) * 5 < h * kMergeHeightFifths &&
      std::abs(s.bottom - c.bottom) * 5 < h * kMergeHeightFifths) {
    const Candidate u{std::min(s.left, c.left), std::min(s.top, c.top), std::max(s.right, c.right),
                      std::max(s.bottom, c.bottom)};
    // A new left edge can change the stroke's rank, so it is taken out and placed afresh. u is a
    // copy because erase invalidates s.
    if (u.left != s.left) {
      m_Candidates.erase(m_Candidates.begin() + long(i));
      Place(u);
    } else {
      s = u;
    }
    return true;
  }
  // Only the heights are joined here; the stored stroke keeps its own side edges.
  if (std::abs(s.left - c.left) < kMergeEdgePixels && std::abs(s.right - c.right) < kMergeEdgePixels) {
    s.top = std::min(s.top, c.top);
    s.bottom = std::max(s.bottom, c.bottom);
    return true;
  }
  return false;
}

void CStemFinder::Place(const Candidate& c) {
  auto at = std::find_if(m_Candidates.begin(), m_Candidates.end(), [&](const Candidate& s) { return !Greater(s, c); });
  m_Candidates.insert(at, c);
}

bool CStemFinder::InsertSorted(Candidate c) {
  // A full table refuses even a stroke that would have merged.
  if (int(m_Candidates.size()) >= kMaxStemStrokes) {
    ++m_nDropped;
    return false;
  }
  // Merging is tried from the end up to the first stroke that ranks before c. With left edges 90,
  // 60 and 30, a stroke at 50 is tried against 30 and 60, then goes in between them.
  for (size_t i = m_Candidates.size(); i-- > 0;) {
    if (MergeInto(i, c)) return true;
    if (Greater(m_Candidates[i], c)) {
      m_Candidates.insert(m_Candidates.begin() + long(i) + 1, c);
      return true;
    }
  }
  m_Candidates.insert(m_Candidates.begin(), c);
  return true;
}

void CStemFinder::RemoveNested() {
  // Writing i + 1 < size() keeps an empty table from wrapping the unsigned count. Of two equal
  // strokes the earlier one goes.
  for (size_t i = 0; i + 1 < m_Candidates.size(); ++i) {
    if (Inside(m_Candidates[i], m_Candidates[i + 1]))
      m_Candidates.erase(m_Candidates.begin() + long(i));
    else if (Inside(m_Candidates[i + 1], m_Candidates[i]))
      m_Candidates.erase(m_Candidates.begin() + long(i) + 1);
  }
}

}  // namespace vuvoze
