#include "recognition/driver/beam_candidate.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// A stem end that lies this far beyond a beam's end (in twentieths of the staff height, at
// least kMinEndReach pixels) is only attached when the gap to the beam is ink.
constexpr int kEndReachTwentieths = 20;
constexpr int kMinEndReach = 4;
// A run of ink through a stem wider than this share of a filled head's width (and not a line
// as long as two heads) within half a line spacing of the stem's end is a note head there.
constexpr double kHeadAtEndShare = 0.5;
constexpr int kLineRunHeads = 2;

void Check(int k, int count) {
  if (k < 0 || k >= count) throw CLocExc_BadNumStem(k);
}

}  // namespace

bool HeadAtStemEnd(const Rect& R, int end, const CStaveParams& P) {
  if (!P.page || !P.entry) return false;
  const int head = P.filledHeadWidth.mean, half = P.entry->spacing / 2;
  if (head <= 0 || half <= 0) return false;
  const int xm = (R.left + R.right) / 2, y0 = end == 0 ? R.top : R.bottom - 1;
  for (int y = std::max(0, y0 - half); y <= y0 + half && y < P.page->Height(); ++y) {
    const LineRun run = RowRunThrough(*P.page, xm, y);
    const int w = run.end - run.start;
    if (run.black && w > kHeadAtEndShare * head && w < kLineRunHeads * head) return true;
  }
  return false;
}

void BeamCandidate::Reset() {
  line.Reset();
  stemCount = initialStemCount = 0;
  for (BeamStemRef& r : stems) r = BeamStemRef{};
  below = above = 1;
}

const BeamStemRef& BeamCandidate::GetStemRef(int k) const {
  Check(k, stemCount);
  return stems[k];
}

void BeamCandidate::SetStemRef(int k, int stave, int stem, int end) {
  Check(k, stemCount);
  stems[k] = {stave, stem, end};
}

int BeamCandidate::AddStemRef(int stave, int stem, int end) {
  if (stemCount >= kMaxBeamStems) return 0;
  if (stave < 0 || stave > kMaxBeamStave || stem < 0 || stem > kMaxBeamStem) return 0;
  if (stemCount >= 1 && !(below == 1 && above == 1)) {
    // The staves held so far: the lowest, the highest and one between (or the lowest).
    int lo = stems[0].stave, hi = lo, mid = lo;
    for (int k = 1; k < stemCount; ++k) {
      const int v = stems[k].stave;
      if (v < lo) {
        lo = v;
      } else if (v > hi) {
        mid = hi;
        hi = v;
      } else if (lo < v && v < hi) {
        mid = v;
      }
    }
    if ((stave < lo || stave > hi) && lo < mid && mid < hi) return 0;
    if (below == 0 && stave != mid) return 0;
  }
  stems[stemCount++] = {stave, stem, end};
  return 1;
}

bool BeamCandidate::FindStemRef(int stave, int stem, int end, int* slot) const {
  const BeamStemRef wanted{stave, stem, end};
  for (int k = 0; k < stemCount; ++k)
    if (stems[k] == wanted) {
      *slot = k;
      return true;
    }
  *slot = stemCount;
  return false;
}

bool BeamCandidate::HoldsStem(int stave, int stem) const {
  for (int k = 0; k < stemCount; ++k)
    if (stems[k].stave == stave && stems[k].stem == stem) return true;
  return false;
}

void BeamCandidate::RemoveStemRef(int k) {
  Check(k, stemCount);
  for (int j = k; j + 1 < stemCount; ++j) stems[j] = stems[j + 1];
  --stemCount;
  stems[stemCount] = BeamStemRef{};
}

void BeamCandidate::SortStemRefs() {
  auto before = [](const BeamStemRef& a, const BeamStemRef& b) {
    return a.stave != b.stave ? a.stave < b.stave : a.stem > b.stem;
  };
  for (int i = 0; i + 1 < stemCount; ++i) {
    int m = i;
    for (int j = i + 1; j < stemCount; ++j)
      if (before(stems[j], stems[m])) m = j;
    if (m != i) std::swap(stems[i], stems[m]);
  }
}

void BeamCandidate::AddStemRefsOf(const BeamCandidate& other) {
  for (int k = 0; k < other.stemCount; ++k) {
    const BeamStemRef& r = other.stems[k];
    if (!HoldsStem(r.stave, r.stem)) AddStemRef(r.stave, r.stem, r.end);
  }
}

int BeamCandidate::GetMajority(int* stave) const {
  if (stemCount <= 0) throw CLocExc_NoStemsInBeam();
  int best = stems[0].stave, bestCount = 0, atBottom = 0;
  for (int k = 0; k < stemCount; ++k) {
    int n = 0;
    for (int j = 0; j < stemCount; ++j) n += stems[j].stave == stems[k].stave ? 1 : 0;
    if (n > bestCount) {
      best = stems[k].stave;
      bestCount = n;
    }
    atBottom += stems[k].end == 1 ? 1 : 0;
  }
  *stave = best;
  return atBottom >= stemCount - atBottom ? 1 : 0;
}

bool BeamCandidate::StemMeetsBeam(const Rect& R, int q, const CStaveParams& P, int* end) const {
  const int x0 = line.x0, y0 = line.y0, x1 = line.x1, y1 = line.y1, t = line.thickness;
  if (R.left > x1 + q || R.right < x0 - q) return false;
  const int xm = (R.left + R.right + 1) / 2, ym = line.YAt(xm);
  const int f = std::max(kMinEndReach, (P.referenceHeight + 10) / kEndReachTwentieths);

  // Beyond an end of the beam the stretch between them must be ink.
  const bool rightOf = R.left > x1 + f, leftOf = R.right < x0 - f;
  if (rightOf || leftOf) {
    const int ey = rightOf ? y1 : y0;
    int32_t gap[4] = {rightOf ? x1 + 1 : R.right + 1, std::min(ey, ym), rightOf ? R.left - 1 : x0 - 1,
                      std::max(ey, ym) + t};
    if (gap[3] < gap[1]) std::swap(gap[1], gap[3]);
    P.ClampRectToPage(gap);
    if (!P.page || !FillTest(*P.page, Rect{gap[0], gap[1], gap[2], gap[3]})) return false;
  }

  const int half = (t + 1) / 2;
  const int reach = R.bottom - R.top < P.referenceHeight ? 2 * half : half;
  int e;
  if (ym - half <= R.top && R.top <= ym + t + reach) {
    e = 0;
  } else if (ym - reach <= R.bottom && R.bottom <= ym + t + half) {
    e = 1;
  } else if (R.top < ym && R.top < ym + t && R.bottom > ym && R.bottom > ym + t) {
    const int c = ym + t / 2;
    e = c - R.top >= R.bottom - c ? 1 : 0;
  } else {
    if (R.top > ym + P.referenceHeight || R.bottom < ym - P.referenceHeight) return false;
    // The stem stops short of the beam: the rows between them must be ink, mostly.
    const int from = ym < R.top ? ym : R.bottom, to = ym < R.top ? R.top : ym;
    e = ym < R.top ? 0 : 1;
    const int rows = to - from;
    if (rows > 0 && P.page) {
      std::vector<int16_t> profile(size_t(rows), 0);
      int16_t lo, hi, mean;
      GetRowProfile(*P.page, Rect16(R.left, from, R.right, to), &lo, &hi, &mean, profile.data());
      const int empty = int(std::count(profile.begin(), profile.end(), int16_t(0)));
      if (empty > std::max(reach, (rows + 2) / 3)) return false;
    }
  }
  *end = e;

  const int bandTop = std::min(ym, ym + t), bandBottom = std::max(ym, ym + t);
  if (R.top <= bandBottom && R.bottom >= bandTop && R.right >= x0 && R.left <= x1) return true;

  // A stem that does not meet the band takes the end its stems agree on.
  int atTop = 0, atBottom = 0;
  for (int k = 0; k < stemCount; ++k) (stems[k].end == 0 ? atTop : atBottom) += 1;
  if (atTop > 0 && atBottom > 0) return true;
  if (atTop > 0) return e == 0;
  return e == 1;
}

}  // namespace vuvoze
