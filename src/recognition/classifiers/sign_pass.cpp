#include "recognition/classifiers/sign_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/classifiers/stemless_heads.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

// References of the six features and the largest distances accepted. Three were widened
// after measuring the marks of the music font the program draws with: its ff lies 26 from
// the nearer reference, its pedal release 37; its sf is drawn smaller and rounder than the
// shape the sf reference was set on (2.2 by 2.2 spacings, 39 to 46 away, against 20), so the
// sf reference is its measured one, near the sfz reference but for a narrower box.
// The widened ff and release limits, the Ped. width gate and the place of its tallest column
// (below) were measured on music fonts; a second engraver prints its dynamics in a bold italic
// text face and its pedal marks as the word "Ped" and an asterisk, and on its page of every
// dynamic and pedal mark the first values and these read the same marks in every print (4 or
// 5 of 24: its Ped and asterisks are no pedal marks to either), while each first value loses
// marks of the music fonts (ff 25: every generated ff; release 35: every generated release;
// Ped. at most 3.8 wide or its tallest column in its first third: the generated Ped., and
// the third the engraved ones as well).
// clang-format off
const SignMarkInfo kMarks[kSignMarkCount] = {
    {"dyn-pp", 16509, 4, 1, {{290, 163, 21, 8, 0, 1}}, 60},
    {"dyn-p", 16510, 5, 1, {{265, 136, 66, 21, 0, 7}}, 60},
    {"dyn-mp", 16511, 6, 1, {{287, 178, 59, 12, 0, 1}}, 50},
    {"dyn-fp", 16558, 15, 1, {{257, 85, 64, 27, 1, 7}}, 55},
    {"dyn-mf", 16512, 7, 1, {{253, 137, 88, 28, 1, 6}}, 62},
    {"dyn-f", 16513, 8, 1, {{297, 259, 23, 24, 0, 12}}, 50},
    {"dyn-ff", 16514, 9, 2, {{265, 156, 11, 12, 0, 4}, {250, 164, 11, 10, 0, 0}}, 30},
    {"dyn-sfz", 16516, 11, 1, {{262, 170, 59, 17, 0, 6}}, 60},
    {"dyn-sf", 16517, 12, 1, {{256, 164, 61, 21, 0, 8}}, 20},
    {"ped-down", 16532, 1, 1, {{278, 167, 25, 13, 0, 5}}, 45},
    {"ped-up", 16533, 0, 1, {{227, 8, 5, 2, 0, 0}}, 40},
};
// clang-format on

// Size gates changed from the marks' first shapes: sf at least 2 spacings on each side (was
// 2.8; the font's sf is 2.2), Ped. at most 4.2 wide (was 3.8; the music font's is 4.0 wide at
// the staff's line spacing, the engraved one 3.4). The engraved page's sf (another program's
// font) is found only with both the measured sf reference and this gate: with the first
// reference, or with the 2.8 gate, none of its five is.
constexpr double kSfSideSpacings = 2.0;
constexpr double kPedalWidestSpacings = 4.2;
// Shape test limits, in line spacings.
constexpr double kStrokeTallSpacings = 0.8;   // a stroke of an m or the stem of a p
constexpr double kStrokeApartSpacings = 0.3;  // strokes of an m stand further apart
constexpr double kArchDropSpacings = 0.3;     // the arch joining them starts this near
constexpr double kBowlApartSpacings = 0.5;    // the bowl's side stands further from the stem
constexpr double kBowlGapSpacings = 0.3;      // ink under a p's bowl starts this near its bottom
constexpr double kBowlLeakSpacings = 0.6;     // interior rows that widen the one before
constexpr double kBowlRowsSpacings = 0.8;     // interior rows enough to judge
constexpr double kBowlWidthJump = 3.3;        // pixels a row may exceed the mean width by
constexpr double kContourStepSpacings = 0.2;  // rows whose left edge moves right
constexpr double kHookRowsSpacings = 0.5;     // rows of an f's hook at the top
constexpr double kThinStrokeSpacings = 0.3;   // a thin stroke of a letter
constexpr double kStrokeMeanSpacings = 0.3;   // mean and widest run of an f's stroke
constexpr double kStrokeWidestSpacings = 0.4;
constexpr double kGapLeftSpacings = 0.1;   // the p part of fp starts this near the edge
constexpr double kFRowSpacings = 0.5;      // the widest row of an f
constexpr double kFThinRowSpacings = 0.2;  // thin rows of an f, at most one spacing of them
constexpr double kFfInkShare = 0.2;        // ink share of ff
constexpr int kLedgerLinesOfNotes = 2;     // rows crossed whole in this many bands: ledger lines
constexpr double kPedalRowSpacings = 1.6;  // the widest row of Ped., less 3 pixels
constexpr int kPedalRowSlackPixels = 3;
constexpr double kPedalColumnShare = 0.9;  // no column of Ped. this full
// The tallest column of Ped. lies in this share of its width from the left. Engraved music
// fonts draw the P without an upright stem, and the d's stem, at about 0.73 of the width, is
// the tallest.
constexpr double kPedalTallestColumnShare = 0.8;
constexpr double kPedalDotSpacings = 0.5;      // columns right of the last stroke
constexpr double kPedalOpeningSpacings = 0.2;  // the opening under the P stays this low
// The p of a dynamic is italic: below the bowl its stem's left edge moves left as it goes
// down, by at least this many pixels per row, down to the foot serif (kFootSerifSpacings
// high). Measured 0.40 (music font) and 0.42 (engraved) against 0 for the upright capital P of
// a title, which the p classifier took.
constexpr double kItalicSlant = 0.15;
constexpr double kFootSerifSpacings = 0.3;
constexpr int kSlantRowsToJudge = 4;
// The s of sfz: its top row holds more than this much ink left of the middle; its strokes
// are measured this near its top and bottom; a stroke may end this far right of it; its size.
constexpr double kSPartInkSpacings = 0.2;
constexpr double kSPartFirstBottomSpacings = 0.5;
constexpr double kSPartLastRowsSpacings = 0.2;
constexpr double kSPartEdgeBandSpacings = 0.3;
constexpr double kSPartWidestSpacings = 2.0;
constexpr double kSPartStrokeBandSpacings = 0.3;
constexpr double kSPartStrokeReachSpacings = 0.2;
constexpr double kSPartMinSideSpacings = 0.8;
constexpr double kSPartMaxWidthSpacings = 1.4;
constexpr double kSPartMaxHeightSpacings = 1.5;
constexpr double kReleaseInkShare = 0.4;
constexpr double kReleaseBarSpacings = 0.4;     // a full row lies this near the middle
constexpr double kReleaseColumnSpacings = 2.0;  // columns through its middle are this short

struct Run {
  bool black;
  int start, end;
};

Run RowRunAt(const CRecogPage& page, int x, int y) {
  int16_t px = int16_t(x), end = 0;
  const int kind = GetRowRun(page, &px, &end, y);
  return {kind == 0, px, end};
}

Run ColumnRunAt(const CRecogPage& page, int x, int y) {
  int16_t py = int16_t(y), end = 0;
  const int kind = GetColumnRun(page, x, &py, &end);
  return {kind == 0, py, end};
}

std::vector<int16_t> Columns(const CRecogPage& page, int l, int t, int r, int b) {
  std::vector<int16_t> p(size_t(std::max(0, r - l)), 0);
  if (r > l && b > t) {
    int16_t mn, mx, mean;
    GetColumnProfile(page, Rect16(l, t, r, b), &mn, &mx, &mean, p.data());
  }
  return p;
}

std::vector<int16_t> Rows(const CRecogPage& page, int l, int t, int r, int b) {
  std::vector<int16_t> p(size_t(std::max(0, b - t)), 0);
  if (r > l && b > t) {
    int16_t mn, mx, mean;
    GetRowProfile(page, Rect16(l, t, r, b), &mn, &mx, &mean, p.data());
  }
  return p;
}

// The first black pixel at or below y in column x (the page height when none).
int FirstBlackBelow(const CRecogPage& page, int x, int y) {
  const Run r = ColumnRunAt(page, x, y);
  return r.black ? y : r.end;
}

// k is a peak of p when it holds at least as much as its two neighbours on either side
// (those that exist).
bool IsPeak(const std::vector<int16_t>& p, int k, int n) {
  for (int d = -2; d <= 2; ++d)
    if (d != 0 && k + d >= 0 && k + d < n && p[size_t(k + d)] > p[size_t(k)]) return false;
  return true;
}

int TopLineAt(const StaveEntry& e, int x) {
  int32_t values[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(values, &e);
  return values[1];
}

int BottomLineAt(const StaveEntry& e, int x) {
  int32_t values[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(values, &e);
  return values[5];
}

double FeatureDistance(const int ref[6], const SignFeatures& f) {
  long sum = 0;
  for (int i = 0; i < 6; ++i) {
    const long d = f.f[i] - ref[i];
    sum += d * d;
  }
  return std::sqrt(double(sum));
}

// An f: no column black over the whole height, no empty row, a row of half a spacing, few
// thin rows.
bool FTest(const CRecogPage& page, const int b[4], double sp) {
  const int h = b[3] - b[1];
  for (int16_t c : Columns(page, b[0], b[1], b[2], b[3]))
    if (c >= h) return false;
  const std::vector<int16_t> rows = Rows(page, b[0], b[1], b[2], b[3]);
  int widest = 0, thin = 0;
  for (int16_t r : rows) {
    if (r == 0) return false;
    widest = std::max<int>(widest, r);
    thin += r < kFThinRowSpacings * sp;
  }
  return widest >= kFRowSpacings * sp && thin <= sp;
}

bool FfTest(const CRecogPage& page, const int b[4], const SignFeatures& f) {
  const int w = b[2] - b[0], h = b[3] - b[1];
  for (int16_t r : Rows(page, b[0], b[1], b[2], b[3]))
    if (r == 0) return false;
  int tallest = 0;
  for (int16_t c : Columns(page, b[0], b[1], b[2], b[3])) {
    if (c == 0) return false;
    tallest = std::max<int>(tallest, c);
  }
  return tallest < h - 2 && f.black >= kFfInkShare * w * h;
}

// pp: a p on the right half, and one left of the thinnest column right of the middle.
bool PpTest(const CRecogPage& page, const int b[4], int sp) {
  const int mid = (b[0] + b[2]) / 2;
  const int right[4] = {mid, b[1], b[2], b[3]};
  if (!PShapeTest(page, right, sp)) return false;
  const int w = b[2] - b[0], h = b[3] - b[1];
  const std::vector<int16_t> p = Columns(page, mid, b[1], b[0] + 3 * w / 4, b[1] + 3 * h / 4);
  if (p.empty()) return false;
  const int16_t least = *std::min_element(p.begin(), p.end());
  const int edge = mid + int(std::find(p.begin(), p.end(), least) - p.begin());
  const int left[4] = {b[0], b[1], edge, b[3]};
  return PShapeTest(page, left, sp);
}

// fp: the f part left of the gap under the middle, the p part right of it.
bool FpTest(const CRecogPage& page, const int b[4], int sp) {
  const int mid = (b[0] + b[2]) / 2;
  int xL = mid;
  const Run last = RowRunAt(page, mid, b[3] - 1);
  if (!last.black && last.end < b[2]) xL = last.end;
  int top = b[1];
  for (; top < b[3]; ++top) {
    const Run r = RowRunAt(page, b[2], top);
    if (r.black || r.start > b[2] - kGapLeftSpacings * sp) break;
  }
  int bottom = b[3];
  while (bottom > top) {
    const Run r = RowRunAt(page, xL, bottom);
    if (r.black || r.end < b[2]) break;
    --bottom;
  }
  const int pPart[4] = {xL, top, b[2], bottom};
  if (!PShapeTest(page, pPart, sp)) return false;
  const std::vector<int16_t> f = Columns(page, b[0], b[1], xL, b[3]);
  for (size_t k = 1; k < f.size(); ++k)
    if (f[k] - f[k - 1] > sp) return false;
  return true;
}

bool ColumnWhite(const CRecogPage& page, int x, int top, int bottom) {
  const Run c = ColumnRunAt(page, x, top);
  return !c.black && c.start <= top && c.end >= bottom;
}

// sfz: the s cut out of the box's left side must be an s (wide strokes at its top and bottom,
// a thinner spine between), of an s's size, and the box must hold an f's stroke.
bool SfzTest(const CRecogPage& page, const int b[4], int sp) {
  const int l = b[0], t = b[1], r = b[2], bot = b[3];
  const int xm = (l + r) / 2, xq = (l + xm) / 2;
  if (xm <= l || bot <= t) return false;
  // Its top: the first row with ink left of the middle that starts at the left edge or soon
  // after it.
  int top = -1;
  for (int y = t; y < bot && top < 0; ++y) {
    if (Rows(page, l, y, xm, y + 1)[0] <= kSPartInkSpacings * sp) continue;
    const Run run = RowRunAt(page, l, y);
    if (run.black || run.end <= xq) top = y;
  }
  if (top < 0) return false;
  // Its bottom: the first row whose white run from the left edge reaches past the left half's
  // middle; near the box's bottom, the row whose white run reached farthest.
  int bottom = -1, farthest = -1, farthestRow = t;
  for (int y = top + int(kSPartFirstBottomSpacings * sp); y < bot && bottom < 0; ++y) {
    const Run run = RowRunAt(page, l, y);
    if (!run.black && run.end > xq) {
      bottom = y;
    } else {
      if (!run.black && run.end > farthest) {
        farthest = run.end;
        farthestRow = y;
      }
      if (bot - 1 - y < kSPartLastRowsSpacings * sp) bottom = farthestRow;
    }
  }
  if (bottom <= top) return false;
  // Its right edge: the thinnest column just left of the middle, moved to an empty column
  // further left when there is one.
  const int c0 = std::max(l, int(xm - kSPartEdgeBandSpacings * sp));
  const std::vector<int16_t> p = Columns(page, c0, top, xm, bottom);
  if (p.empty()) return false;
  const int16_t least = *std::min_element(p.begin(), p.end());
  int edge = xm - 1;
  for (int k = int(p.size()) - 1; k >= 0; --k) {
    if (p[size_t(k)] != least) continue;
    edge = c0 + k;
    if (k == 0 || p[size_t(k - 1)] > p[size_t(k)]) break;
  }
  const int h0 = (l + edge) / 2;
  const std::vector<int16_t> q = Columns(page, h0, top, edge, bottom);
  const auto empty = std::find(q.begin(), q.end(), 0);
  if (empty != q.end()) {
    for (auto it = q.begin(); it != empty; ++it)
      if (*it >= bottom - top) return false;
    edge = h0 + int(empty - q.begin());
  }
  // Its left edge: out over columns that still hold ink in its rows.
  int left = l;
  while (left > 0 && edge - left <= kSPartWidestSpacings * sp && !ColumnWhite(page, left - 1, top, bottom)) --left;
  // The stroke walk: each row's stroke is the run where the one above started, or the next
  // run right of it.
  int wt = 0, wm = 0, wb = 0, start = left;
  bool bottomSeen = false;
  for (int y = top; y < bottom; ++y) {
    Run run = RowRunAt(page, start, y);
    if (!run.black) run = RowRunAt(page, run.end, y);
    if (!run.black || run.end > edge + kSPartStrokeReachSpacings * sp) {
      if (bottomSeen) break;
      return false;
    }
    const int w = run.end - run.start;
    if (y - top < kSPartStrokeBandSpacings * sp) {
      wt = std::max(wt, w);
    } else if (bottom - 1 - y < kSPartStrokeBandSpacings * sp) {
      wb = std::max(wb, w);
      bottomSeen = true;
    } else if (w > wm) {
      wm = w;
      if (wm >= wt) return false;
    }
    start = run.start;
  }
  const int sw = edge - left, sh = bottom - top;
  if (wm >= wb || !FStrokeTest(page, b, sp)) return false;
  return sw >= kSPartMinSideSpacings * sp && sw <= kSPartMaxWidthSpacings * sp && sh >= kSPartMinSideSpacings * sp &&
         sh <= kSPartMaxHeightSpacings * sp;
}

// Whether the stem of a p leans as an italic letter's does; too few rows to judge pass.
bool ItalicStemTest(const CRecogPage& page, const int b[4], int sp) {
  const int top = (b[1] + b[3]) / 2, bottom = b[3] - 1 - int(kFootSerifSpacings * sp);
  if (bottom - top < kSlantRowsToJudge) return true;
  auto leftEdge = [&](int y) {
    const Run r = RowRunAt(page, b[0], y);
    return r.black ? b[0] : std::min(r.end, b[2]);
  };
  return leftEdge(top) - leftEdge(bottom) >= kItalicSlant * (bottom - top);
}

bool PedalDownTest(const CRecogPage& page, const StavesTable& staves, const int b[4], int staff, double sp) {
  const int w = b[2] - b[0], h = b[3] - b[1], xc = (b[0] + b[2]) / 2;
  if (TopLineAt(staves.entries[0], xc) > b[3] || TopLineAt(staves.entries[staff], xc) > b[3]) return false;
  const std::vector<int16_t> rows = Rows(page, b[0], b[1], b[2], b[3]);
  const int M = *std::max_element(rows.begin(), rows.end());
  if (M < kPedalRowSpacings * sp - kPedalRowSlackPixels) return false;
  bool low = false;
  for (int i = 3 * h / 4; i < h; ++i) low |= rows[size_t(i)] >= M - kPedalRowSlackPixels;
  if (!low) return false;
  const std::vector<int16_t> cols = Columns(page, b[0], b[1], b[2], b[3]);
  const int16_t most = *std::max_element(cols.begin(), cols.end());
  if (std::find(cols.begin(), cols.end(), most) - cols.begin() >= kPedalTallestColumnShare * w) return false;
  if (std::find(cols.begin(), cols.end(), 0) != cols.end()) {
    int limit = int(kPedalColumnShare * h), latestMax = -1, emptyRuns = 0;
    bool inEmpty = false;
    for (int k = 0; k < w; ++k) {
      const int c = cols[size_t(k)];
      if (c == most) {
        latestMax = k;
        emptyRuns = 0;
      }
      if (c == 0 && !inEmpty && ++emptyRuns >= 2) return false;
      if (c == 0 && k > latestMax) limit = std::min(limit, int(kPedalDotSpacings * sp));
      inEmpty = c == 0;
      if (c > limit) return false;
    }
  }
  for (int y = b[1] + h / 3; y < b[3]; ++y) {
    const Run r = RowRunAt(page, b[0], y);
    if (!r.black && r.end > xc) return b[3] - y <= kPedalOpeningSpacings * sp;
  }
  return true;
}

bool PedalUpTest(const CRecogPage& page, const StavesTable& staves, const int b[4], const SignFeatures& f, double sp) {
  const int w = b[2] - b[0], h = b[3] - b[1];
  if (f.black < kReleaseInkShare * w * h) return false;
  if (TopLineAt(staves.entries[0], (b[0] + b[2]) / 2) > b[3]) return false;
  const std::vector<int16_t> rows = Rows(page, b[0], b[1], b[2], b[3]);
  const int widest = *std::max_element(rows.begin(), rows.end());
  for (int i = 0; i < h; ++i) {
    if (rows[size_t(i)] == 0) return false;
    if (widest == w && rows[size_t(i)] == w && std::abs(h - 2 * i) > kReleaseBarSpacings * sp) return false;
  }
  const int ym = (b[1] + b[3]) / 2;
  Run r = RowRunAt(page, b[0], ym);
  if (!r.black) r = RowRunAt(page, r.end, ym);
  if (!r.black) return false;
  for (int x = r.start; x < r.end; ++x) {
    const Run c = ColumnRunAt(page, x, ym);
    if (c.black && c.end - c.start > kReleaseColumnSpacings * sp) return false;
  }
  return true;
}

}  // namespace

bool SignSizeGate(SignMark mark, int w, int h, double sp, const SignFeatures& f) {
  switch (mark) {
    case kMarkPP:
      return w >= 2.4 * sp && h >= 1.4 * sp;
    case kMarkP:
      return w >= sp && w < 2.8 * sp && h >= 1.4 * sp && f.f[5] != 0;
    case kMarkMP:
      return w >= 2.6 * sp && w <= 3.8 * sp && h >= 1.5 * sp;
    case kMarkFP:
    case kMarkMF:
    case kMarkSFZ:
      return w >= 2 * sp && h >= 2 * sp;
    case kMarkF:
      return w >= sp && h >= 2 * sp && h <= 4 * sp && w < 1.5 * h;
    case kMarkFF:
      return w >= 2 * sp && h >= 2.1 * sp && w <= 1.5 * h;
    case kMarkSF:
      return w >= kSfSideSpacings * sp && h >= kSfSideSpacings * sp;
    case kMarkPedalDown:
      return w >= 2.9 * sp && w <= kPedalWidestSpacings * sp && h >= 1.62 * sp && h <= 2.3 * sp;
    case kMarkPedalUp:
      return w >= 0.7 * sp && h >= 0.7 * sp;
    default:
      return false;
  }
}

const SignMarkInfo& MarkInfo(SignMark mark) { return kMarks[std::clamp(int(mark), 0, kSignMarkCount - 1)]; }

bool IsPedalMark(SignMark mark) { return mark == kMarkPedalDown || mark == kMarkPedalUp; }

void CSignLists::Add(SignMark mark, int staff, const int box[4]) {
  m_Lists[size_t(mark)].push_back({staff, {box[0], box[1], box[2], box[3]}});
}

bool CSignLists::Intersects(const int box[4]) const {
  for (const auto& list : m_Lists)
    for (const SignItem& item : list)
      if (item.box[0] <= box[2] && box[0] <= item.box[2] && item.box[1] <= box[3] && box[1] <= item.box[3]) return true;
  return false;
}

void CSignLists::RemoveInside(int staff, const int box[4]) {
  for (auto& list : m_Lists)
    std::erase_if(list, [&](const SignItem& item) { return item.staff == staff && BoxInside(item.box, box); });
}

size_t CSignLists::Count() const {
  size_t n = 0;
  for (const auto& list : m_Lists) n += list.size();
  return n;
}

void CSignLists::Clear() {
  for (auto& list : m_Lists) list.clear();
}

bool ThreeStrokeTest(const CRecogPage& page, const int b[4], int sp) {
  const int w = b[2] - b[0], mid = (b[0] + b[2]) / 2;
  if (w / 2 <= 2) return false;
  const std::vector<int16_t> p = Columns(page, b[0], b[1], mid + 2, b[3]);
  const int n = int(p.size());
  const int thr = int(kStrokeTallSpacings * sp);
  int peaks = 0, last = 0, y0 = b[1];
  for (int k = 2; k < w / 2 && k < n; ++k) {
    if ((peaks == 1 || peaks == 2) && p[size_t(k)] == 0) return false;
    if (!IsPeak(p, k, n) || p[size_t(k)] < thr) continue;
    if (peaks > 0 && k - last <= kStrokeApartSpacings * sp) continue;
    if (++peaks == 4) return false;
    if (peaks == 1) {
      y0 = FirstBlackBelow(page, b[0] + k, b[1]);
    } else if (FirstBlackBelow(page, b[0] + (k + last) / 2, y0) - y0 > kArchDropSpacings * sp) {
      return false;
    }
    last = k;
  }
  return peaks == 3;
}

bool PShapeTest(const CRecogPage& page, const int box[4], int sp) {
  const int l = box[0], t = box[1], b = box[3];
  int w = box[2] - l;
  if (w <= 4 || b - t <= 2) return false;
  const std::vector<int16_t> p = Columns(page, l, t, l + w, b);
  const int16_t m = *std::min_element(p.begin() + 2, p.end());
  const int16_t M = *std::max_element(p.begin() + 2, p.end());
  if (m == 0) w = int(std::find(p.begin(), p.end(), 0) - p.begin());
  if (w <= 4) return false;
  int thr = int(kStrokeTallSpacings * sp);
  int stem = -1, side = -1, counted = 0, last = 0;
  auto consider = [&](int k, bool rightEdge) {
    const bool peak =
        rightEdge ? p[size_t(k)] >= p[size_t(k - 1)] && p[size_t(k)] >= p[size_t(k - 2)] : IsPeak(p, k, w);
    if (!peak || p[size_t(k)] < thr || k - last <= kBowlApartSpacings * sp) return true;
    if (p[size_t(k)] > p[size_t(stem)] || ++counted > 2) return false;
    side = k;
    last = k;
    return true;
  };
  for (int k = 2; k < w - 2; ++k) {
    if (stem < 0) {
      if (p[size_t(k)] == M && p[size_t(k)] >= thr) {
        stem = last = k;
        counted = 1;
        thr = int(0.8 * thr);
      }
      continue;
    }
    if (!consider(k, false)) return false;
  }
  if (stem < 0) return false;
  for (int k = w - 2; k < w; ++k)
    if (!consider(k, true)) return false;
  if (counted != 2) return false;

  // The bowl's side: where it ends, and nothing under it too soon.
  const int ym = (t + b) / 2;
  const int xo = l + side;
  Run run = ColumnRunAt(page, xo, ym);
  const int yb = run.black ? run.end : run.start;
  if (yb > ym + (b - t) / 4) return false;
  const Run below = ColumnRunAt(page, xo, yb);
  if (!below.black && below.end < b - kBowlGapSpacings * sp) return false;

  // The interior between stem and side, white and closed.
  const int yi = (yb + t) / 2;
  Run in = RowRunAt(page, l + (side + stem) / 2, yi);
  if (in.black) {
    const int off = (in.start + in.end) / 2 - l;
    in = std::abs(off - stem) < std::abs(off - side) ? RowRunAt(page, in.end, yi) : RowRunAt(page, in.start - 1, yi);
  }
  if (in.black || in.start <= l + stem || in.end > l + w) return false;
  const int xi = (in.start + in.end) / 2;
  int rows = 0, leaks = 0;
  double sum = 0;
  Run previous{false, 0, 0};
  for (int y = yb; y > t; --y) {
    const Run r = RowRunAt(page, xi, y);
    if (r.black) {
      if (rows > 2) break;
      rows = 0;
      sum = 0;
      continue;
    }
    if (r.start < l) return false;
    if (rows > 0 && r.start <= previous.start && r.end >= previous.end && ++leaks > kBowlLeakSpacings * sp)
      return false;
    const int width = r.end - r.start;
    if (rows >= 4 && width > sum / rows + kBowlWidthJump) return false;
    sum += width;
    previous = r;
    if (++rows > kBowlRowsSpacings * sp) break;
  }
  if (rows <= 3 || sum <= 0) return false;

  // The stem's left contour below the middle runs straight down.
  int steps = 0, edge = l;
  for (int y = ym; y < b; ++y) {
    const Run r = RowRunAt(page, l, y);
    const int first = r.black ? l : r.end;
    if (first > edge && ++steps > kContourStepSpacings * sp) return false;
    edge = first;
  }
  return true;
}

bool FStrokeTest(const CRecogPage& page, const int b[4], int sp) {
  const int w = b[2] - b[0], mid = (b[0] + b[2]) / 2;
  const std::vector<int16_t> rows = Rows(page, b[0] + w / 4, b[1], b[2], b[3]);
  if (rows.empty()) return false;
  for (int16_t r : rows)
    if (r == 0) return false;
  const double thin = kThinStrokeSpacings * sp;
  int counted = 0;
  for (int y = b[1]; y < b[3] && y < b[1] + kHookRowsSpacings * sp; ++y) {
    const Run a = RowRunAt(page, b[0], y);
    bool skip = false;
    if (a.black) {
      const Run n = RowRunAt(page, a.end, y);
      skip = a.end - b[0] < thin && !n.black && n.end > mid;
    } else if (a.end > mid) {
      skip = true;
    } else {
      const Run s = RowRunAt(page, a.end, y);
      const Run n = RowRunAt(page, s.end, y);
      skip = s.black && s.end - s.start < thin && !n.black && n.end > mid && n.end < b[2] - kHookRowsSpacings * sp;
    }
    if (!skip && ++counted > thin) return false;
  }
  if (*std::min_element(rows.begin(), rows.end()) >= thin) return true;
  Run cur = RowRunAt(page, b[2], b[1]);
  if (!cur.black) cur = RowRunAt(page, cur.start - 1, b[1]);
  if (!cur.black) return false;
  const int h = b[3] - b[1];
  int n = 0, widest = 0;
  long sum = 0;
  for (int y = b[1]; y <= b[3] && n < h + 1; ++y) {
    Run r = RowRunAt(page, cur.start, y);
    if (!r.black) r = RowRunAt(page, (cur.start + cur.end) / 2, y);
    if (!r.black) break;
    sum += r.end - r.start;
    widest = std::max(widest, r.end - r.start);
    ++n;
    cur = r;
  }
  return n > 0 && sum / n >= int(kStrokeMeanSpacings * sp) && widest >= int(kStrokeWidestSpacings * sp);
}

int CSignPass::Spacing(int staff) const {
  if (staff < 0 || staff >= m_Staves.staffCount) return 0;
  return m_Staves.entries[staff].spacing;
}

int CSignPass::Distance(SignMark mark, const int b[4], int staff, const SignFeatures& f) const {
  const int sp = Spacing(staff);
  const int w = b[2] - b[0], h = b[3] - b[1];
  if (sp <= 0 || w <= 0 || h <= 0 || !SignSizeGate(mark, w, h, sp, f)) return -1;
  // Ledger lines across the box: notes beside the staff (open heads stacked on them can pass
  // for the letters of ff), no mark.
  if (CountLedgerLines(m_Page, b, kLedgerLinesOfNotes) >= kLedgerLinesOfNotes) return -1;
  const SignMarkInfo& info = MarkInfo(mark);
  double d = FeatureDistance(info.ref[0], f);
  if (info.refCount > 1) d = std::min(d, FeatureDistance(info.ref[1], f));
  if (d > info.maxDistance) return -1;
  const int right[4] = {(b[0] + b[2]) / 2, b[1], b[2], b[3]};
  bool shape = true;
  switch (mark) {
    case kMarkPP:
      shape = PpTest(m_Page, b, sp);
      break;
    case kMarkP:
      shape = PShapeTest(m_Page, b, sp) && ItalicStemTest(m_Page, b, sp);
      break;
    case kMarkMP:
      shape = ThreeStrokeTest(m_Page, b, sp) && PShapeTest(m_Page, right, sp);
      break;
    case kMarkFP:
      shape = FpTest(m_Page, b, sp);
      break;
    case kMarkMF:
      shape = ThreeStrokeTest(m_Page, b, sp) && FStrokeTest(m_Page, b, sp);
      break;
    case kMarkF:
      shape = FTest(m_Page, b, sp);
      break;
    case kMarkFF:
      shape = FfTest(m_Page, b, f);
      break;
    case kMarkSFZ:
      shape = SfzTest(m_Page, b, sp);
      break;
    case kMarkPedalDown:
      shape = PedalDownTest(m_Page, m_Staves, b, staff, sp);
      break;
    case kMarkPedalUp:
      shape = PedalUpTest(m_Page, m_Staves, b, f, sp);
      break;
    default:
      break;
  }
  return shape ? int(d) : -1;
}

int CSignPass::Nearest(const int box[4], int staff, const SignFeatures& f, const SignMark* marks, int count,
                       int* best) const {
  int winner = -1;
  for (int i = 0; i < count; ++i) {
    const int d = Distance(marks[i], box, staff, f);
    if (d >= 0 && d < *best) {
      *best = d;
      winner = marks[i];
    }
  }
  return winner;
}

bool CSignPass::Widen(int box[4], int staff, bool left, const SignMark* marks, int count) {
  const int w = box[2] - box[0];
  int wide[4] = {left ? std::max(0, box[0] - w) : box[0], box[1], left ? box[2] : box[2] + w, box[3]};
  RefineSignBox(m_Page, m_Staves, wide, staff);
  if (wide[2] <= wide[0] || wide[3] <= wide[1]) return false;
  const SignFeatures f = ComputeSignFeatures(m_Page, wide[0], wide[1], wide[2], wide[3]);
  int best = kSignAcceptLimit;
  const int mark = Nearest(wide, staff, f, marks, count, &best);
  if (mark < 0) return false;
  // A letter listed on its own before is part of the wider mark now (the f of fp).
  m_Lists.RemoveInside(staff, wide);
  m_Lists.Add(SignMark(mark), staff, wide);
  std::copy(wide, wide + 4, box);
  return true;
}

bool CSignPass::Classify(int box[4], int staff) {
  ++m_nExamined;
  for (const SignItem& e : m_Examined) {
    if (e.staff == staff && BoxInside(box, e.box)) {
      ++m_nRepeats;
      return false;
    }
  }
  if (m_Lists.Intersects(box)) return false;
  int refined[4] = {box[0], box[1], box[2], box[3]};
  const bool ok = RefineSignBox(m_Page, m_Staves, refined, staff);
  if (ok && m_Lists.Intersects(refined)) return false;
  m_Examined.push_back({staff, {refined[0], refined[1], refined[2], refined[3]}});
  if (!ok) return false;
  const SignFeatures f = ComputeSignFeatures(m_Page, refined[0], refined[1], refined[2], refined[3]);

  int best = kSignAcceptLimit;
  static constexpr SignMark kFirst[] = {kMarkPP, kMarkP};
  int winner = Nearest(refined, staff, f, kFirst, 2, &best);
  // A p with a letter left of it may be pp, mp or fp; the f of some fonts, descending below
  // the line as a p does, passes for a p on its own, so mf and sf are offered too.
  static constexpr SignMark kBeforeP[] = {kMarkPP, kMarkMP, kMarkFP, kMarkMF, kMarkSF};
  if (winner == kMarkP && Widen(refined, staff, true, kBeforeP, 5)) {
    std::copy(refined, refined + 4, box);
    return true;
  }
  static constexpr SignMark kRest[] = {kMarkMP, kMarkFP, kMarkMF, kMarkF, kMarkFF, kMarkSFZ, kMarkSF};
  const int later = Nearest(refined, staff, f, kRest, 7, &best);
  if (later >= 0) winner = later;
  // A pedal mark stands under the staff it belongs to: one between two staves, nearer the
  // lower one (under low notes of the upper staff), is the upper staff's.
  int markStaff = staff;
  if (m_bPedals) {
    static constexpr SignMark kPedals[] = {kMarkPedalDown, kMarkPedalUp};
    const int pedalStaff = StaffAbove(refined, staff);
    const int pedal = Nearest(refined, pedalStaff, f, kPedals, 2, &best);
    if (pedal >= 0) {
      winner = pedal;
      markStaff = pedalStaff;
    }
  }
  if (winner < 0) return false;
  // The letters of ff, mf and sf stand apart in some fonts, and the f alone is offered first:
  // an f with another right of it is ff, one with an m or s left of it mf or sf.
  static constexpr SignMark kAfterF[] = {kMarkFF};
  static constexpr SignMark kBeforeF[] = {kMarkMF, kMarkSF};
  if (winner == kMarkF && (Widen(refined, staff, false, kAfterF, 1) || Widen(refined, staff, true, kBeforeF, 2))) {
    std::copy(refined, refined + 4, box);
    return true;
  }
  m_Lists.Add(SignMark(winner), markStaff, refined);
  std::copy(refined, refined + 4, box);
  return true;
}

int CSignPass::StaffAbove(const int box[4], int staff) const {
  if (staff <= 0 || staff >= m_Staves.staffCount) return staff;
  const int xc = (box[0] + box[2]) / 2;
  const StaveEntry& own = m_Staves.entries[staff];
  const StaveEntry& above = m_Staves.entries[staff - 1];
  // Above its own staff's top line and below the bottom line of the staff above.
  return TopLineAt(own, xc) > box[3] && BottomLineAt(above, xc) < box[1] ? staff - 1 : staff;
}

}  // namespace vuvoze
