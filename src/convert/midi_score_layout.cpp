// The page layout of a score made from a MIDI sequence.

#include "convert/midi_score_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vuvoze {
namespace {

// Automatic staff heights climb from 40 in steps of 16, to 56 and then 72, as staves and measures
// get fewer.
constexpr int kBaseStaffHeight = 40;
constexpr int kStaffHeightStep = 16;
constexpr int kLargestStaffHeight = 72;
constexpr double kStaffGapFactor = 2.0;  // staff gap in staff heights
constexpr double kSystemGapRatio = 1.5;  // system gap in staff gaps
constexpr double kLargestSystemRatio = 1.8;
constexpr uint32_t kDrumChannelBit = 1u << 9;

int Round(double v) { return int(v + 0.5); }
bool DenseGrid(int division) { return division == 32 || division == 64 || division == 96; }

}  // namespace

// The last barline is fixed, so the last measure absorbs the division's remainder: four measures
// give 100, 687, 1274, 1861 and 2449.
int ConvLayout::BarlineX(int i, int measures) const {
  if (measures <= 0) measures = measuresPerSystem;
  if (i >= measures) return kConvLastBarlineX;
  return kConvSystemLeft + i * (kConvBarlineSpan / std::max(1, measures));
}

std::vector<int> ShareSystemWidth(int width, const std::vector<MeasureRoom>& measures) {
  const size_t n = measures.size();
  std::vector<int> out(n, 0);
  int64_t needs = 0, overheads = 0, contents = 0;
  for (const MeasureRoom& r : measures) {
    needs += r.overhead + r.content;
    overheads += r.overhead;
    contents += r.content;
  }
  if (overheads >= width) {
    // Not even the signatures fit: the grid, as if the measures held nothing.
    int64_t grid = 0;
    for (const MeasureRoom& r : measures) grid += r.grid;
    for (size_t j = 0; j < n; ++j) out[j] = grid > 0 ? int(int64_t(measures[j].grid) * width / grid) : 0;
    return out;
  }
  if (needs >= width) {
    // With width 1000, overheads 100 and 100 and contents 600 and 1000, the 800 left for music
    // splits into 300 and 500, giving 400 and 600.
    const int64_t music = width - overheads;
    for (size_t j = 0; j < n; ++j)
      out[j] = measures[j].overhead + (contents > 0 ? int(int64_t(measures[j].content) * music / contents) : 0);
    return out;
  }
  // The measures that keep their need grow in number until every other one's share holds its
  // own; each round fixes at least one more, so it ends.
  std::vector<bool> keepsNeed(n, false);
  // With width 1000, grids 500 and 500 and needs 700 and 200, the first round gives 500 each and
  // marks the first measure; the second leaves 300 for the other. A mark is never taken back.
  for (bool more = true; more;) {
    more = false;
    int64_t left = width, grid = 0;
    for (size_t j = 0; j < n; ++j) {
      if (keepsNeed[j])
        left -= measures[j].overhead + measures[j].content;
      else
        grid += measures[j].grid;
    }
    for (size_t j = 0; j < n; ++j) {
      const int need = measures[j].overhead + measures[j].content;
      out[j] = keepsNeed[j] ? need : grid > 0 ? int(int64_t(measures[j].grid) * left / grid) : 0;
      if (out[j] < need) {
        keepsNeed[j] = true;
        more = true;
      }
    }
  }
  return out;
}

int CountMelodicChannels(uint32_t mask) { return std::popcount(mask & 0xFFFFu & ~kDrumChannelBit); }

bool ComputeConversionLayout(int S, int M, int mps, int spp, int division, ConvLayout* out) {
  ConvLayout& L = *out;
  S = std::max(1, S);
  M = std::max(1, M);
  const bool bothAuto = mps == 0 && spp == 0;
  // The incoming staffHeight is an input: it stays in force when exactly one system per page is
  // chosen.
  int H = L.staffHeight;
  if (mps == 0 && !bothAuto) mps = DenseGrid(division) ? 2 : 3;
  if (bothAuto) {
    H = kBaseStaffHeight;
    mps = DenseGrid(division) ? 3 : 4;
    if (S < 16 && M < 220) {
      H += kStaffHeightStep;
      mps -= 1;
    }
    if (S < 8 && M < 150) H += kStaffHeightStep;
  } else if (spp == 0) {
    H = kBaseStaffHeight;
    if (S < 12 && M < 220) H += kStaffHeightStep;
    if (S < 8 && M < 150) H += kStaffHeightStep;
  }
  int P = spp;
  if (P == 0) {
    // e is one system's height with staff gaps of 2H; each further system costs e plus a gap of
    // 3H. Two staves at H = 72 give e = 288 and 2412 / 504 + 0.1 = 4.88, so five systems. The 0.1
    // admits a system that nearly fits, since the gaps are worked out again below.
    const int e = Round((3.0 * S - 2) * H);
    P = 1;
    if (2 * e + 2 * H <= kConvMusicHeight) P = int(double(kConvMusicHeight - e) / (3 * H + e) + 0.1) + 1;
  }
  double f = kStaffGapFactor, r = kSystemGapRatio;
  if (P > 1) {
    if (!bothAuto) {
      // The height at which staves, staff gaps of 2H and system gaps of 3H fill the page, then
      // rounded down to a multiple of 8: four staves in four systems give 55, so 48.
      H = Round(double(kConvMusicHeight) / (3.0 * (P - 1) + 2.0 * (S - 1) * P + double(S) * P));
      H = H > kLargestStaffHeight ? kLargestStaffHeight : H / 8 * 8;
      H = std::max(H, 8);
    }
    const int g = Round(kConvMusicHeight - double(H) * S * P - 2.0 * H * (S - 1) * P) / (P - 1);
    const double x = double(g) / (2.0 * H);
    if (x <= kLargestSystemRatio) {
      r = x;
    } else {
      r = kLargestSystemRatio;
      // Past the largest ratio, the spare room widens both gaps together: two staves of 72 in five
      // systems give a staff gap of 162 instead of 144.
      f = std::trunc((kConvMusicHeight - double(H) * S * P) / (kLargestSystemRatio * (P - 1) + double(S - 1) * P)) / H;
    }
  } else if (S > 1) {
    const int g = (kConvMusicHeight - H * S) / (S - 1);
    f = double(std::min(g, 3 * H)) / H;
  }
  L.staffHeight = H;
  L.measuresPerSystem = std::max(1, mps);
  L.systemsPerPage = std::max(1, P);
  const int perPage = L.measuresPerSystem * L.systemsPerPage;
  L.pageCount = std::max(1, (M + perPage - 1) / perPage);
  // 50 measures at 3 a system and 5 systems a page make 17 systems on 4 pages, so 2 stand on the
  // last.
  L.systemsOnLastPage = (M + L.measuresPerSystem - 1) / L.measuresPerSystem - (L.pageCount - 1) * L.systemsPerPage;
  L.noteStep = (H + 4) >> 3;
  L.staffGap = std::max(0, Round(f * H));
  L.systemGap = std::max(0, Round(L.staffGap * r));
  // Rounding alone can exceed the ratio: 162 * 1.8 rounds up to 292, and this step brings it down
  // to 291.
  if (L.staffGap > 0 && double(L.systemGap) / L.staffGap > kLargestSystemRatio) {
    const double denom = kLargestSystemRatio * (P - 1) + double(S - 1) * P;
    if (denom > 0) {
      L.staffGap = int((double(L.systemGap) * (P - 1) + double(L.staffGap) * (S - 1) * P) / denom);
      L.systemGap = int(L.staffGap * kLargestSystemRatio);
    }
  }
  return L.pageCount <= kConvMaxPages;
}

}  // namespace vuvoze
