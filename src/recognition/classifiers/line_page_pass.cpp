// The page pass of the line-symbol localiser: where on the page the thin lines of ties, slurs,
// hairpins and brackets are sought, which runs the detectors are offered, and the clean-up of
// the arcs found.
//
// Sizes: H the staff height, W its mean open-head width, S its line spacing.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_detectors.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// The region of a staff alone at the top (bottom) of the page reaches this many staff heights
// above its top line (below it).
constexpr int kRegionAboveHeights = 2;
constexpr int kRegionBelowHeights = 3;
// Ending brackets over a staff alone at the top are sought this many staff heights above its
// top line: over a row of guitar-chord diagrams they stand higher than the region reaches.
constexpr int kEndingRegionAboveHeights = 4;
// A half of a sloped tuplet bracket steps from row to row, each row's run shorter than a head
// (a half one head wide rising 5 rows at 300 dpi: runs of 5 to 16 pixels). Runs of at least this
// share of a head width, shorter than the runs the other line symbols start from, are offered to
// the bracket search alone, which follows them along their stroke.
constexpr double kSlopedBracketRunHeads = 0.2;

bool IsHairpin(const CCurveTrace& c) { return c.kind == kSymbolCrescendo || c.kind == kSymbolDecrescendo; }

double EndDistance(int x1, int y1, int x2, int y2) { return std::hypot(double(x1 - x2), double(y1 - y2)); }

bool HasLines(const CStaveParams& p) { return p.entry && p.entry->sampleCount >= 2; }

}  // namespace

void CLineLocalizer::LocatePage(const StavesTable* staves, IStaveParamsSource* source, void* pageBuffers, bool endings,
                                bool triplets) {
  StartPage(staves, source, pageBuffers);
  ClearCandidates();
  findEndings = true;
  writeEndings = endings;
  findTriplets = triplets;
  for (int i = 0; i < staffCount; ++i) {
    try {
      if (!HasLines(StaveParamsOf(i))) continue;
      SelectStaff(i);
      const int left = entry->left, right = entry->right;
      const int y1 = entry->sample[0].y[0], H = referenceHeight;
      // Halfway to the neighbouring staff, both measured at this staff's left end.
      int top = std::max(0, y1 - kRegionAboveHeights * H);
      if (i > 0 && HasLines(StaveParamsOf(i - 1))) {
        const CStaveParams& above = StaveParamsOf(i - 1);
        top = (above.TopLineAt(left) + above.referenceHeight + y1) / 2;
      } else if (findEndings) {
        ScanForEndings(left, std::max(0, y1 - kEndingRegionAboveHeights * H), right, top);
      }
      const int height = page ? page->Height() : y1 + kRegionBelowHeights * H;
      int bottom = std::min(y1 + kRegionBelowHeights * H, height);
      if (i + 1 < staffCount && HasLines(StaveParamsOf(i + 1)))
        bottom = (StaveParamsOf(i + 1).TopLineAt(left) + y1 + H) / 2;
      ScanRegion(left, top, right, bottom);
    } catch (const CLocExc&) {
      // What this staff's scan found so far stays; the next staff is scanned.
    }
  }
  RemoveDuplicateCurves();
  if (findTriplets) Detectors().FinishBrackets(*this);
}

void CLineLocalizer::ScanRegion(int left, int top, int right, int bottom) {
  if (!page || !entry) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, page->Width());
  bottom = std::min(bottom, page->Height());
  if (right <= left || bottom <= top) return;
  m_RowCounts.assign(size_t(bottom - top), 0);
  int16_t lo = 0, hi = 0, mean = 0;
  GetRowProfile(*page, Rect16(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)), &lo, &hi, &mean,
                m_RowCounts.data());
  const int W = openHeadWidth.mean;
  const int shortest = std::max(1, int(std::lround(kSlopedBracketRunHeads * W)));
  // Every run longer than a note head of the row, left to right.
  auto walkRow = [&](int y, bool firstPass) {
    if (m_RowCounts[size_t(y - top)] <= W) return;
    for (int x = left; x < right;) {
      int16_t s = int16_t(x), e = 0;
      const bool white = GetRowRun(*page, &s, &e, y) != 0;
      if (e <= x) break;
      if (!white && e - s > W) {
        if (firstPass) minRunLength = W / 2;
        ExamineRun(Rect{s, y, e, y}, firstPass);
      }
      x = e;
    }
  };
  // Then the shorter runs, to the bracket search alone: where the longer runs found no bracket.
  auto walkShortRuns = [&](int y) {
    if (m_RowCounts[size_t(y - top)] <= shortest) return;
    for (int x = left; x < right;) {
      int16_t s = int16_t(x), e = 0;
      const bool white = GetRowRun(*page, &s, &e, y) != 0;
      if (e <= x) break;
      if (!white && e - s >= shortest && e - s <= W && !OnStaffLine(Rect{s, y, e, y}))
        Detectors().FindTupletBracket(*this, Rect{s, y, e, y});
      x = e;
    }
  };
  for (int y = top; y < bottom; ++y) walkRow(y, true);
  if (findTriplets)
    for (int y = top; y < bottom; ++y) walkShortRuns(y);
  for (int y = bottom - 1; y > top; --y) walkRow(y, false);
}

void CLineLocalizer::ScanForEndings(int left, int top, int right, int bottom) {
  if (!page || !entry) return;
  right = std::min(right, page->Width());
  bottom = std::min(bottom, page->Height());
  const int W = openHeadWidth.mean;
  for (int y = std::max(top, 0); y < bottom; ++y)
    for (int x = std::max(left, 0); x < right;) {
      int16_t s = int16_t(x), e = 0;
      const bool white = GetRowRun(*page, &s, &e, y) != 0;
      if (e <= x) break;
      if (!white && e - s > W) Detectors().FindEnding(*this, Rect{s, y, e, y});
      x = e;
    }
}

bool CLineLocalizer::OnStaffLine(const Rect& run) const {
  int32_t lines[6] = {(run.left + run.right) / 2, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, entry);
  const int t = (entry->spacing / 5 + 2) / 2;
  for (int l = 1; l <= 5; ++l)
    if (std::abs(lines[l] - run.top) <= t) return true;
  return false;
}

bool CLineLocalizer::ExamineRun(const Rect& run, bool firstPass) {
  const int y = run.top;
  // Runs on the staff lines are the lines themselves.
  if (OnStaffLine(run)) return false;
  // The rows of a symbol already found yield no second candidate.
  for (const auto& c : curves)
    if (y >= c->rect.top && y <= c->rect.bottom && run.left <= c->rect.right && run.right >= c->rect.left) return false;
  ILineSymbolDetectors& detectors = Detectors();
  if (firstPass) {
    if (findEndings) detectors.FindEnding(*this, run);
    if (findTriplets) detectors.FindTupletBracket(*this, run);
  }
  if (!detectors.FindCrescendo(*this, run) && !detectors.FindDecrescendo(*this, run)) FindCurve(run, firstPass);
  return true;
}

bool CLineLocalizer::FindCurve(const Rect& run, bool firstPass) {
  if (findTriplets && IsInsideBracket(run)) return false;
  ILineSymbolDetectors& detectors = Detectors();
  const int xm = (run.left + run.right) / 2, y = run.top;
  const int top = TopLineAt(xm);
  if (y >= top && y <= top + referenceHeight) {
    Rect probe = run;
    if (m_pSource && m_pSource->OverlapsClef(probe)) return false;
    return detectors.FindArcInStaff(*this, run, firstPass);
  }
  if (!IsFreeOfTallRuns(run.left, run.right, y)) return false;
  return detectors.FindArcOutsideStaff(*this, run, firstPass);
}

bool CLineLocalizer::RemoveDuplicateCurves() {
  bool removed = false;
  for (size_t i = 0; i < curves.size();) {
    const CCurveTrace& r = *curves[i];
    if (IsHairpin(r)) {
      ++i;
      continue;
    }
    // An arc bulging downward above the first staff is the underside of something else, and
    // so are the upward arcs whose cores it spans.
    const bool marked = r.staff == 0 && r.below == 1 && staffCount > 0 && HasLines(StaveParamsOf(0)) &&
                        r.rect.bottom < StaveParamsOf(0).TopLineAt(r.rect.left);
    bool pairGone = false;
    for (size_t j = i + 1; j < curves.size();) {
      const CCurveTrace& s = *curves[j];
      if (IsHairpin(s) || s.below == r.below) {
        ++j;
        continue;
      }
      if (marked) {
        if (s.rect.bottom < r.rect.bottom && s.rect.left > r.ends[0] && s.rect.right < r.ends[2]) {
          curves.erase(curves.begin() + long(j));
          removed = true;
          continue;
        }
      } else if (EndDistance(r.ends[0], r.ends[1], s.ends[0], s.ends[1]) < kDuplicateArcEndDistance ||
                 EndDistance(r.ends[2], r.ends[3], s.ends[2], s.ends[3]) < kDuplicateArcEndDistance) {
        curves.erase(curves.begin() + long(j));
        curves.erase(curves.begin() + long(i));
        removed = pairGone = true;
        break;
      }
      ++j;
    }
    if (pairGone) continue;  // the arc that followed r now stands at i
    if (marked) {
      curves.erase(curves.begin() + long(i));
      removed = true;
      continue;
    }
    ++i;
  }
  return removed;
}

bool CLineLocalizer::IsInsideBracket(const Rect& r) const {
  for (const auto& b : brackets) {
    if (!b || b->leftEnd.IsEmpty() || b->rightEnd.IsEmpty()) continue;
    const Rect& o = b->rect;
    if (r.left >= o.left - kBracketMargin && r.top >= o.top - kBracketMargin && r.right <= o.right + kBracketMargin &&
        r.bottom <= o.bottom + kBracketMargin)
      return true;
  }
  return false;
}

bool CLineLocalizer::IsPartOfBracket(const Rect& r) const {
  for (const auto& b : brackets) {
    if (!b || b->leftEnd.IsEmpty() || b->rightEnd.IsEmpty()) continue;
    const Rect& o = b->rect;
    const int across = o.Height();
    if (r.left >= o.left - kBracketMargin && r.right <= o.right + kBracketMargin && r.top >= o.top - across &&
        r.bottom <= o.bottom + across)
      return true;
  }
  return false;
}

}  // namespace vuvoze
