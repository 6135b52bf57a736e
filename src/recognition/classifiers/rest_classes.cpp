// The rest classes after the block test: quarter rests by the profile of their zigzag,
// eighth, sixteenth and thirty-second rests by their slanted stem and the knobs of their
// hooks. Each class measures its features and scores them by closeness.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

// Quarter rests: the closeness table, in the order of CRestRecognizer::m_Quarter (the
// straight run, last, has no interval and always counts).
constexpr ClosenessFeature kQuarterTable[12] = {
    {0.79, 1.432, 1.16},    // height / 2.55 spacings
    {0.526, 1.006, 0.91},   // width feature
    {0.923, 1.01, 0.999},   // off-line solid rows
    {0.69, 1.01, 0.98},     // non-solid columns
    {0.133, 0.843, 0.429},  // plateau end / spacing
    {0.699, 1.725, 1.274},  // plateau height / 2 spacings
    {0.022, 0.615, 0.374},  // lower row height / 2 spacings
    {0.601, 1.288, 1.001},  // lower row count / spacing
    {-0.01, 0.43, 0.24},    // thin row offset / 2 spacings
    {-0.01, 0.724, 0.271},  // thin row count / spacing
    {0.01, 0.524, 0.313},   // upper row height / 2 spacings
    {0.305, 1.14, 0.725},   // upper row count / spacing
};
constexpr double kQuarterStraightCentre = 0.2;
constexpr double kQuarterAccept = 0.835;
constexpr double kQuarterRetry = 0.7;
// A quarter rest's white rows may make up at most this share of its height.
constexpr double kQuarterWhiteShare = 0.05;
// Runs narrower than this many spacings widen the quarter rest's extent.
constexpr double kQuarterWideningSpacings = 2.0;
// Size features: the width in spacings times 25 / 28, and the height over a class's height.
constexpr double kWidthScale = 25.0 / 28.0;
constexpr double kEighthHeightSpacings = 1.7;
constexpr double kSixteenthHeightSpacings = 2.55;
constexpr double kThirtySecondHeightSpacings = 3.4;
constexpr double kSixtyFourthHeightSpacings = 4.25;
// A straight run longer than this many spacings is a stem, not part of a quarter rest.
constexpr double kMaxStraightRunSpacings = 1.0;
constexpr double kStraightRunStartSpacings = 0.3;
constexpr double kStraightRunDriftSpacings = 0.05;
// The lower-row measures: rows from 1.5 spacings below the top; runs shorter than 1.3
// spacings; the thin band one spacing high; the upper rows from 0.3 spacings below the top.
constexpr double kLowerRowsFromSpacings = 1.5;
constexpr double kRowRunLimitSpacings = 1.3;
constexpr double kUpperRowsFromSpacings = 0.3;
// The accepted quarter rest beyond the staff must hold no white row when shrunk by this.
constexpr double kQuarterInsetSpacings = 0.1;
// A column count that changes by more than e (a spacing, 0.75 of one from 20 pixels on)
// between neighbours, or a second rise of more than 0.3 spacings, makes a profile jagged.
constexpr int kJaggedLargeSpacing = 20;
constexpr double kJaggedLargeShare = 0.75;
constexpr double kJaggedRiseSpacings = 0.3;

// Flagged rests.
// Rows of a line under the rest are filled beyond this share of its width.
constexpr double kUnderLineShare = 0.85;
constexpr int kUnderLineRows = 3;
constexpr int kInkedRowsToStop = 4;
constexpr double kTopFifth = 0.2;
constexpr double kThinTopRowSpacings = 0.2;
// What such a row cuts off is at most this many spacings tall. On thinly printed pages the
// stroke joining a sixteenth rest's upper knob to its hook is 2 pixels wide at a 20-pixel
// spacing, under the thin-row limit, and the 9-row knob above it (0.45 spacings) was cut
// off: the rest was then taken for an eighth by its lower knob.
constexpr double kTopPieceSpacings = 0.3;
constexpr double kEighthWidenShare = 0.2;
constexpr double kEighthWhiteShare = 0.1;
constexpr double kStemBelowKnobSpacings = 0.5;
constexpr double kLedgerRowShare = 0.9;
constexpr int kHookReachPixels = 2;
constexpr double kKnobWidthDifferenceSpacings = 0.5;
constexpr double kThirtySecondStemSpacings = 0.3;
constexpr double kEighthAccept = 0.87;
constexpr double kSixteenthAccept = 0.85;
constexpr double kThirtySecondAccept = 0.88;
// Sixty-fourth rests continue the series: a fourth hook a spacing below the third, the same
// acceptance and stem fit as the thirty-second.
constexpr double kSixtyFourthAccept = 0.88;
constexpr double kSixtyFourthStemSpacings = 0.3;
// Knob bands: the first from the top over 0.7 spacings, the others a spacing apart over 0.6.
constexpr double kFirstKnobBandSpacings = 0.7;
constexpr double kKnobBandSpacings = 0.6;
// Knobs lie in the columns left of this share of the rest's width from its right edge.
constexpr double kKnobColumnsShare = 0.45;
// A knob's rows are at least this share of its widest row; a staff line through it is
// bridged over at most the line's thickness (at least kKnobBridgePixels rows).
constexpr double kKnobRowShare = 0.5;
constexpr int kKnobBridgePixels = 4;
// A run of the next row that ends more than this many pixels further right joins the hook.
constexpr int kKnobStepPixels = 2;
// The stem: a run at most this many spacings wide and at least this long.
constexpr double kStemMinLengthSpacings = 0.4;
constexpr double kStemMaxWidthSpacings = 0.5;
constexpr double kStemExtendSpacings = 1.5;

// The feature tables: height, width, non-solid columns, off-line solid rows, each knob's
// height, width and fill, then the stem's length and width.
constexpr ClosenessFeature kEighthTable[9] = {
    {0.84, 1.31, 1.034}, {0.57, 1.01, 0.926}, {0.93, 1.01, 1.0}, {0.86, 1.01, 1.0},     {0.19, 1.83, 0.664},
    {0.29, 0.93, 0.586}, {0.7, 1.01, 1.0},    {0.39, 1.51, 1.0}, {-0.01, 0.456, 0.242},
};
// The sixteenth's upper knob may be as low as the lower one (0.39 spacings): thinly printed,
// the music font's knobs are 9 rows at a 20-pixel spacing (0.45), and the upper knob's
// height fell outside its interval, the score to 0.84.
constexpr ClosenessFeature kSixteenthTable[12] = {
    {0.83, 1.245, 1.098}, {0.64, 1.01, 0.882}, {0.99, 1.01, 1.0},    {0.79, 1.01, 1.0},
    {0.39, 0.851, 0.625}, {0.39, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.39, 0.82, 0.631},
    {0.39, 0.973, 0.599}, {0.69, 1.01, 0.836}, {0.89, 1.91, 1.611},  {0.08, 0.41, 0.21},
};
constexpr ClosenessFeature kThirtySecondTable[15] = {
    {0.99, 1.31, 1.15},   {0.49, 0.91, 0.882},  {0.99, 1.01, 1.0},    {0.99, 1.01, 1.0},    {0.34, 0.76, 0.625},
    {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.34, 0.81, 0.625},  {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865},
    {0.34, 0.76, 0.625},  {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.79, 1.31, 0.9},    {0.09, 0.41, 0.21},
};
// The sixty-fourth rest: its size and knobs take the thirty-second's intervals; its stem, from
// the foot to where the lowest hook joins, measured 1.25 spacings (music font) and 1.33
// (engraved) against the thirty-second's 1.24, so its interval reaches further.
constexpr ClosenessFeature kKnobHeight = {0.34, 0.81, 0.625}, kKnobWidth = {0.434, 0.81, 0.567},
                           kKnobFill = {0.732, 1.01, 0.865};
// clang-format off
constexpr ClosenessFeature kSixtyFourthTable[18] = {
    {0.99, 1.31, 1.15}, {0.49, 0.91, 0.882}, {0.99, 1.01, 1.0}, {0.99, 1.01, 1.0},  // size, columns, rows
    kKnobHeight, kKnobWidth, kKnobFill,  // knob A
    kKnobHeight, kKnobWidth, kKnobFill,  // knob B
    kKnobHeight, kKnobWidth, kKnobFill,  // knob C
    kKnobHeight, kKnobWidth, kKnobFill,  // knob D
    {0.89, 1.61, 1.25}, {0.09, 0.41, 0.21},  // stem length and width
};
// clang-format on

template <size_t N>
double Score(const double (&x)[N], const ClosenessFeature (&table)[N]) {
  double sum = 0;
  for (size_t i = 0; i < N; ++i) sum += Closeness(x[i], table[i]);
  return sum / N;
}

double WidthFeature(int width, int sp) {
  const double k = double(width) / sp * kWidthScale;
  return k > 1 ? 1 / k : k;
}

// Black pixels of row y between the rectangle's edges.
int RowCount(const CRecogPage& page, const RestRect& r, int y) {
  int count = 0;
  for (int x = r.left; x < r.right;) {
    const LineRun seg = RowRunThrough(page, x, y);
    if (seg.end <= x) break;
    if (seg.black) count += std::min(seg.end, r.right) - std::max(seg.start, r.left);
    x = seg.end;
  }
  return count;
}

// Rows of a line under the rest: from the bottom up, rows filled beyond kUnderLineShare of
// the width are dropped until kUnderLineRows rows in a row are not.
void DropLineUnder(const CRecogPage& page, RestRect& r) {
  const int limit = int(kUnderLineShare * r.Width());
  for (int y = r.bottom - 1, fine = 0; y > r.top && fine < kUnderLineRows; --y) {
    if (RowCount(page, r, y) > limit) {
      r.bottom = y;
      fine = 0;
    } else {
      ++fine;
    }
  }
}

RestRect ToRest(const int rect[4]) { return {rect[0], rect[1], rect[2], rect[3]}; }
void FromRest(const RestRect& r, int rect[4]) {
  rect[0] = r.left;
  rect[1] = r.top;
  rect[2] = r.right;
  rect[3] = r.bottom;
}

}  // namespace

bool CRestRecognizer::IsProfileJagged(const RestRect& r) {
  if (r.Width() <= 1 || r.Height() <= 0) return false;
  const int sp = m_nSpacing;
  const int e = sp >= kJaggedLargeSpacing ? int(kJaggedLargeShare * sp) : sp;
  const int f = int(kJaggedRiseSpacings * sp);
  m_Profile.assign(size_t(r.Width()), 0);
  int16_t lo, hi, mean;
  GetColumnProfile(m_Page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  int rises = 0;
  bool fell = true;
  for (size_t i = 1; i < m_Profile.size(); ++i) {
    const int step = m_Profile[i] - m_Profile[i - 1];
    if (std::abs(step) > e) return true;
    if (step > f && fell) {
      if (++rises > 1) return true;
      fell = false;
    } else if (step < -f) {
      fell = true;
    }
  }
  return false;
}

double CRestRecognizer::MeasureStraightRun(const RestRect& r) const {
  const int sp = m_nSpacing;
  const int u = std::max(int(kStraightRunDriftSpacings * sp), 1);
  const int startWidth = int(kStraightRunStartSpacings * sp);
  int x = (r.left + r.right) / 2;
  int longest = 0, length = 0, edgeL = 0, edgeR = 0;
  const int half = r.top + r.Height() / 2;
  for (int y = r.top; y < r.bottom; ++y) {
    LineRun run = RowRunThrough(m_Page, x, y);
    if (!run.black) {
      // The first black run from the left edge.
      int from = r.left;
      run = RowRunThrough(m_Page, from, y);
      while (!run.black && run.end < r.right) run = RowRunThrough(m_Page, run.end, y);
    }
    if (!run.black) {
      if (length >= longest && y > half) longest = length;
      length = 0;
      continue;
    }
    x = (run.start + run.end) / 2;
    const bool inside = run.start >= r.left && run.end <= r.right;
    if (length > 0 && (!inside || std::abs(run.start - edgeL) <= u || std::abs(run.end - edgeR) <= u)) {
      ++length;
      continue;
    }
    if (length > 0 && length >= longest && y > half) longest = length;
    length = 0;
    if (inside && run.end - run.start <= startWidth) {
      length = 1;
      edgeL = run.start;
      edgeR = run.end;
    }
  }
  longest = std::max(longest, length);
  return sp > 0 ? double(longest) / sp : 0;
}

void CRestRecognizer::MeasureLowerRows(const RestRect& r, double out[6]) {
  const int sp = m_nSpacing;
  std::fill(out, out + 6, 0.0);
  m_Profile.assign(size_t(std::max(0, r.Height())), 0);
  if (r.Height() <= 0 || r.Width() <= 0) return;
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  const int limit = int(kRowRunLimitSpacings * sp);
  auto count = [&](int y) { return int(m_Profile[size_t(y - r.top)]); };
  auto middleRun = [&](int y) {
    const LineRun run = RowRunThrough(m_Page, (r.left + r.right) / 2, y);
    return run.black ? run.end - run.start : 0;
  };
  auto firstRun = [&](int y) {
    LineRun run = RowRunThrough(m_Page, r.left, y);
    while (!run.black && run.end < r.right) run = RowRunThrough(m_Page, run.end, y);
    return run.black ? run.end - run.start : 0;
  };
  // The row of the highest count among rows whose run is short, scanning from the bottom up.
  auto chosen = [&](int from, int to, auto runOf) {
    int best = -1, row = -1;
    for (int y = to - 1; y >= from; --y) {
      if (y < r.top || y >= r.bottom || runOf(y) >= limit) continue;
      if (count(y) > best) {
        best = count(y);
        row = y;
      }
    }
    return row;
  };
  const int lower = chosen(r.top + int(kLowerRowsFromSpacings * sp), r.bottom, middleRun);
  if (lower < 0) return;
  out[0] = double(r.bottom - lower) / (2 * sp);
  out[1] = double(count(lower)) / sp;
  const int bandTop = std::max(r.top, lower - sp);
  int thinRow = bandTop, thinCount = count(bandTop);
  for (int y = bandTop; y <= lower; ++y)
    if (count(y) < thinCount) {
      thinCount = count(y);
      thinRow = y;
    }
  out[2] = double(thinRow - bandTop) / (2 * sp);
  out[3] = double(thinCount) / sp;
  const int upper = chosen(r.top + int(kUpperRowsFromSpacings * sp), bandTop, firstRun);
  if (upper < 0) return;
  out[4] = double(bandTop - upper) / (2 * sp);
  out[5] = double(count(upper)) / sp;
}

void CRestRecognizer::MeasureColumnPlateau(const RestRect& r, double out[2]) {
  out[0] = out[1] = 0;
  if (r.Width() <= 0 || r.Height() <= 0) return;
  m_Profile.assign(size_t(r.Width()), 0);
  int16_t lo, hi, mean;
  GetColumnProfile(m_Page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  const int m = *std::max_element(m_Profile.begin(), m_Profile.end());
  int last = 0;
  for (size_t i = 0; i < m_Profile.size(); ++i)
    if (m_Profile[i] == m) last = int(i);
  out[0] = double(last) / m_nSpacing;
  out[1] = double(m) / (2 * m_nSpacing);
}

bool CRestRecognizer::QuarterTry(const RestRect& r, int* confidence) {
  const int sp = m_nSpacing;
  m_nHeight = r.Height();
  m_nWidth = r.Width();
  double* x = m_Quarter;
  x[0] = m_nHeight / (kSixteenthHeightSpacings * sp);
  x[1] = WidthFeature(m_nWidth, sp);
  x[2] = MeasureOffLineSolidRows(r);
  x[3] = MeasureNonSolidColumns(r);
  const double straight = MeasureStraightRun(r);
  x[12] = straight;
  if (straight > kMaxStraightRunSpacings) return false;
  double lower[6], plateau[2];
  MeasureLowerRows(r, lower);
  MeasureColumnPlateau(r, plateau);
  x[4] = plateau[0];
  x[5] = plateau[1];
  std::copy(lower, lower + 6, x + 6);
  double sum = 0;
  for (int i = 0; i < 12; ++i) sum += Closeness(x[i], kQuarterTable[i]);
  sum += 1 - std::fabs(straight - kQuarterStraightCentre);
  m_dQuarterScore = sum / 13;
  *confidence = int(m_dQuarterScore * 100);
  return true;
}

bool CRestRecognizer::ScoreQuarterRest(int rect[4], int* confidence) {
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  const RestRect passed = ToRest(rect);
  RestRect r = passed;
  auto blackAcross = [&](int y) {
    const LineRun run = RowRunThrough(m_Page, r.left, y);
    return run.black && run.end >= r.right;
  };
  while (r.top < r.bottom && (blackAcross(r.top) || blackAcross(r.top + 1) || blackAcross(r.top + 2))) ++r.top;
  if (r.Height() <= 0 || IsProfileJagged(r)) return false;
  m_Profile.assign(size_t(r.Height()), 0);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  const int white = int(std::count(m_Profile.begin(), m_Profile.end(), 0));
  if (double(white) / r.Height() > kQuarterWhiteShare) return false;
  const int half = r.Width() / 2;
  while (r.Height() > 1 && m_Profile[size_t(r.Height() - 1)] >= half) --r.bottom;
  // Thin parts of the zigzag that stray past the box widen it.
  const int wide = int(kQuarterWideningSpacings * sp);
  for (int y = r.bottom - 1; y > r.top; --y) {
    const int xm = (r.left + r.right) / 2;
    const LineRun run = RowRunThrough(m_Page, xm, y), above = RowRunThrough(m_Page, xm, y - 1);
    if (run.black && above.black && run.end - run.start < wide && above.end - above.start < wide) {
      r.left = std::min(r.left, run.start);
      r.right = std::max(r.right, run.end);
    }
  }
  if (!QuarterTry(r, confidence)) return false;
  if (m_dQuarterScore <= kQuarterAccept) {
    if (m_dQuarterScore < kQuarterRetry) return false;
    r = passed;
    if (!QuarterTry(r, confidence) || m_dQuarterScore <= kQuarterAccept) return false;
  }
  int lines[5];
  LinesAt((r.left + r.right) / 2, lines);
  if (!(r.top < lines[4] && r.bottom > lines[0])) {
    const int inset = int(kQuarterInsetSpacings * sp);
    const RestRect inner{r.left, r.top + inset, r.right, r.bottom - inset};
    if (inner.Height() > 0) {
      m_Profile.assign(size_t(inner.Height()), 0);
      GetRowProfile(m_Page, Rect16(inner.left, inner.top, inner.right, inner.bottom), &lo, &hi, &mean,
                    m_Profile.data());
      if (std::count(m_Profile.begin(), m_Profile.end(), 0) > 0) return false;
    }
  }
  FromRest(r, rect);
  return true;
}

void CRestRecognizer::MeasureRestStem(const RestRect& r, double* length, double* width) {
  const int sp = m_nSpacing;
  *length = *width = 0;
  m_rcStem = {};
  const int t = std::max(5, m_Staff.spacing / 5 + 2);
  const int bridge = std::max(kKnobBridgePixels, m_Staff.spacing / 5 + 2);
  for (int i = 1; i <= t; ++i) {
    const int footY = r.bottom - i;
    if (footY < r.top) break;
    for (int x = r.left; x < r.right;) {
      const LineRun foot = RowRunThrough(m_Page, x, footY);
      if (foot.end <= x) break;
      x = foot.end;
      if (!foot.black) continue;
      // Follow the stroke up from this foot.
      int rows = 0, sum = 0, prev = foot.end - foot.start, mid = (foot.start + foot.end) / 2, y = footY;
      for (int gap = 0; y >= r.top; --y) {
        const LineRun run = RowRunThrough(m_Page, mid, y);
        if (!run.black) break;
        // A staff line across the rest: the stem goes on above it.
        if (run.start < r.left && run.end >= r.right) {
          if (++gap > bridge) break;
          ++rows;
          sum += prev;
          continue;
        }
        gap = 0;
        const int w = run.end - run.start;
        if (rows > 0) {
          if (w > prev + t || (prev > 1 && w >= 2 * prev) || (prev > 4 && w >= 1.6 * prev)) break;
          if (rows > 5 && prev >= 2.0 * sum / rows) break;
        }
        ++rows;
        sum += w;
        prev = w;
        mid = (run.start + run.end) / 2;
      }
      double len = double(rows) / sp;
      int top = y + 1;
      if (len >= kStemExtendSpacings) {
        const int xm = (r.left + r.right) / 2;
        while (top > r.top) {
          const LineRun run = RowRunThrough(m_Page, xm, top - 1);
          if (!run.black || run.start < r.left || run.end > r.right) break;
          --top;
        }
        len = double(footY + 1 - top) / sp;
      }
      const double meanWidth = rows > 0 ? double(sum) / rows : 0;
      if (len > kStemMinLengthSpacings && meanWidth / sp < kStemMaxWidthSpacings) {
        *length = len;
        *width = meanWidth / sp;
        m_rcStem = {foot.start, top, foot.start + int(std::ceil(meanWidth)), footY + 1};
        return;
      }
    }
  }
}

bool CRestRecognizer::MeasureKnob(const RestRect& r, int y0, int y1, RestRect* knob, double out[3]) {
  const int sp = m_nSpacing;
  out[0] = out[1] = out[2] = 0;
  *knob = {};
  const int right = r.right - int(kKnobColumnsShare * r.Width());
  y0 = std::max(y0, r.top);
  y1 = std::min(y1, r.bottom);
  if (right <= r.left || y1 <= y0) return false;
  // The first black run of a row that starts in the knobs' columns; none on a row where a
  // staff line runs in from the left.
  auto first = [&](int y) -> LineRun {
    LineRun run = RowRunThrough(m_Page, r.left, y);
    if (run.black && run.start < r.left) return {false, 0, 0};
    while (!run.black && run.end < right) run = RowRunThrough(m_Page, run.end, y);
    if (!run.black || run.start >= right) return {false, 0, 0};
    return {true, run.start, std::min(run.end, r.right)};
  };
  const int bridge = std::max(kKnobBridgePixels, m_Staff.spacing / 5 + 2);
  auto lineRow = [&](int y) {
    const LineRun line = RowRunThrough(m_Page, r.left, y);
    return line.black && line.start < r.left;
  };
  int start = -1;
  for (int y = y0; y < y1 && start < 0; ++y)
    if (first(y).black) start = y;
  if (start < 0) return false;
  // The knob's columns: going down, the runs from the left until one reaches suddenly further
  // right (the hook's stroke joins there).
  int left = first(start).start, end = first(start).end;
  for (int y = start + 1, gap = 0; y < r.bottom; ++y) {
    if (lineRow(y)) {
      if (++gap > bridge) break;
      continue;
    }
    gap = 0;
    const LineRun run = first(y);
    if (!run.black || run.end > end + kKnobStepPixels || run.start >= end) break;
    left = std::min(left, run.start);
    end = std::max(end, run.end);
  }
  // Its rows: from its top edge down while the rows fill much of its columns (a staff line
  // bridged).
  const int width = end - left;
  auto fills = [&](int y) {
    const LineRun run = first(y);
    return run.black && std::min(run.end, end) - std::max(run.start, left) >= kKnobRowShare * width;
  };
  const int top = start;
  int bottom = start + 1;
  for (int y = start + 1, gap = 0; y < r.bottom; ++y) {
    if (lineRow(y)) {
      if (++gap > bridge) break;
      continue;
    }
    gap = 0;
    if (fills(y))
      bottom = y + 1;
    else if (y - start > 1)
      break;
  }
  *knob = {left, top, end, bottom};
  if (knob->Width() > m_nSizeLimit / 2 || knob->Height() > m_nSizeLimit / 2) {
    *knob = {};
    return false;
  }
  m_Profile.assign(size_t(knob->Height()), 0);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(knob->left, knob->top, knob->right, knob->bottom), &lo, &hi, &mean, m_Profile.data());
  long black = 0;
  for (int16_t v : m_Profile) black += v;
  out[0] = double(knob->Height()) / sp;
  out[1] = double(knob->Width()) / sp;
  out[2] = double(black) / (double(knob->Height()) * knob->Width());
  return true;
}

void CRestRecognizer::SizeFeatures(const RestRect& r, double heightSpacings, double x[4]) {
  x[0] = m_nHeight / (heightSpacings * m_nSpacing);
  x[1] = WidthFeature(m_nWidth, m_nSpacing);
  x[2] = MeasureNonSolidColumns(r);
  x[3] = MeasureOffLineSolidRows(r);
}

void CRestRecognizer::MeasureCommon(RestRect& r, double* stemLength, double* stemWidth) {
  DropLineUnder(m_Page, r);
  m_nHeight = r.Height();
  m_nWidth = r.Width();
  MeasureRestStem(r, stemLength, stemWidth);
}

bool CRestRecognizer::ScoreEighthRest(int rect[4], int* confidence) {
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  RestRect r = ToRest(rect);
  double stemLength = 0, stemWidth = 0;
  DropLineUnder(m_Page, r);
  // Small pieces under a gap are dropped.
  for (int y = r.bottom - 1, inked = 0; y > r.top && inked < kInkedRowsToStop; --y) {
    if (RowCount(m_Page, r, y) == 0) {
      r.bottom = y;
      inked = 0;
    } else {
      ++inked;
    }
  }
  // A thin row in the top fifth cuts off a small piece above it (a speck, a stray stroke), not
  // a knob joined to its hook by a thinly printed stroke.
  for (int y = r.top, end = r.top + int(kTopFifth * r.Height()); y < end; ++y) {
    if (RowCount(m_Page, r, y) >= kThinTopRowSpacings * sp) continue;
    if (y - r.top >= kTopPieceSpacings * sp) break;
    r.top = y + 1;
  }
  if (r.Height() <= 0) return false;
  const RestRect widened{r.left, r.top, r.right + int(kEighthWidenShare * r.Width()), r.bottom};
  int white = 0;
  for (int y = widened.top; y < widened.bottom; ++y) white += RowCount(m_Page, widened, y) == 0;
  if (white > 0 && white >= int(kEighthWhiteShare * r.Height())) return false;
  if (IsProfileJagged(r)) return false;
  MeasureCommon(r, &stemLength, &stemWidth);
  double knob[3];
  const bool found = MeasureKnob(r, r.top, r.top + int(kFirstKnobBandSpacings * sp), &m_rcHooks[0], knob);
  m_rcHooks[1] = m_rcHooks[2] = m_rcHooks[3] = {};
  double* x = m_Eighth;
  SizeFeatures(r, kEighthHeightSpacings, x);
  std::copy(knob, knob + 3, x + 4);
  x[7] = stemLength;
  x[8] = stemWidth;
  m_dEighthScore = Score(m_Eighth, kEighthTable);
  *confidence = int(m_dEighthScore * 100);
  if (!found || m_dEighthScore < kEighthAccept) return false;
  // The stem hangs from the knob's hook: it starts near the knob, is thinner and longer.
  const RestRect& hook = m_rcHooks[0];
  if (m_rcStem.top > hook.bottom + kStemBelowKnobSpacings * sp) return false;
  if (m_rcStem.Width() >= hook.Width() || hook.Height() >= m_rcStem.Height()) return false;
  if (hook.right + kHookReachPixels < m_rcStem.left) return false;
  int lines[5];
  LinesAt((r.left + r.right) / 2, lines);
  if (r.bottom >= lines[0] && r.top >= lines[4])
    for (int y = r.top; y < r.top + 2; ++y)
      if (RowCount(m_Page, r, y) > kLedgerRowShare * r.Width()) return false;
  FromRest(r, rect);
  return true;
}

bool CRestRecognizer::ScoreSixteenthRest(int rect[4], int* confidence) {
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  RestRect r = ToRest(rect);
  double stemLength = 0, stemWidth = 0;
  MeasureCommon(r, &stemLength, &stemWidth);
  if (r.Height() <= 0) return false;
  double a[3], b[3];
  bool found = MeasureKnob(r, r.top, r.top + int(kFirstKnobBandSpacings * sp), &m_rcHooks[0], a);
  const int bandB = std::max(r.top + sp, m_rcHooks[0].bottom);
  found &= MeasureKnob(r, bandB, bandB + int(kKnobBandSpacings * sp) + sp / 2, &m_rcHooks[1], b);
  m_rcHooks[2] = m_rcHooks[3] = {};
  double* x = m_Sixteenth;
  SizeFeatures(r, kSixteenthHeightSpacings, x);
  std::copy(a, a + 3, x + 4);
  std::copy(b, b + 3, x + 7);
  x[10] = stemLength;
  x[11] = stemWidth;
  m_dSixteenthScore = Score(m_Sixteenth, kSixteenthTable);
  *confidence = int(m_dSixteenthScore * 100);
  if (!found || m_dSixteenthScore < kSixteenthAccept) return false;
  // Two knobs of one size, the lower not right of the upper (the stem slants to the right
  // as it rises, and the hooks hang from it to the left). The stem's walk up from its foot
  // stops where the lowest hook joins it, so it reaches the lower knob.
  const RestRect &ka = m_rcHooks[0], &kb = m_rcHooks[1];
  if (std::abs(ka.Width() - kb.Width()) >= kKnobWidthDifferenceSpacings * sp) return false;
  if (kb.left > ka.left) return false;
  if (std::abs(m_rcStem.top - kb.bottom) > kStemBelowKnobSpacings * sp) return false;
  if (m_rcStem.Width() >= ka.Width() || m_rcStem.Height() < ka.Height()) return false;
  FromRest(r, rect);
  return true;
}

bool CRestRecognizer::ScoreStackedHooks(int rect[4], int* confidence, const StackedHooks& kind, double* x,
                                        double* score) {
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  RestRect r = ToRest(rect);
  double stemLength = 0, stemWidth = 0;
  MeasureCommon(r, &stemLength, &stemWidth);
  if (r.Height() <= 0) return false;
  std::fill(std::begin(m_rcHooks), std::end(m_rcHooks), RestRect{});
  double k[3];
  bool found = true;
  for (int i = 0; i < kind.hooks; ++i) {
    const int band = i == 0 ? r.top : std::max(r.top + i * sp, m_rcHooks[i - 1].bottom);
    const int bandEnd = band + (i == 0 ? int(kFirstKnobBandSpacings * sp) : int(kKnobBandSpacings * sp) + sp / 2);
    found &= MeasureKnob(r, band, bandEnd, &m_rcHooks[i], k);
    std::copy(k, k + 3, x + 4 + 3 * i);
  }
  SizeFeatures(r, kind.heightSpacings, x);
  const int n = 4 + 3 * kind.hooks + 2;
  x[n - 2] = stemLength;
  x[n - 1] = stemWidth;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += Closeness(x[i], kind.table[i]);
  *score = sum / n;
  *confidence = int(*score * 100);
  if (!found || *score < kind.accept) return false;
  // The stem's walk up from its foot stops where the lowest hook joins it.
  if (std::abs(m_rcStem.top - m_rcHooks[kind.hooks - 1].bottom) > kind.stemFitSpacings * sp) return false;
  FromRest(r, rect);
  return true;
}

bool CRestRecognizer::ScoreThirtySecondRest(int rect[4], int* confidence) {
  return ScoreStackedHooks(
      rect, confidence,
      {3, kThirtySecondHeightSpacings, kThirtySecondTable, kThirtySecondAccept, kThirtySecondStemSpacings},
      m_ThirtySecond, &m_dThirtySecondScore);
}

bool CRestRecognizer::ScoreSixtyFourthRest(int rect[4], int* confidence) {
  return ScoreStackedHooks(
      rect, confidence,
      {4, kSixtyFourthHeightSpacings, kSixtyFourthTable, kSixtyFourthAccept, kSixtyFourthStemSpacings}, m_SixtyFourth,
      &m_dSixtyFourthScore);
}

}  // namespace vuvoze
