#include "notescore/arc_score.h"

#include <cstdlib>

#include "notescore/page_staves.h"
#include "store/barlines.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze::notescore {

namespace {
constexpr int kWalkRow = 3;
}  // namespace

std::vector<ScoredArc> ReadScoreArcs(ScoreHeader* h, int part, int page) {
  std::vector<ScoredArc> out;
  ForEachPageStaff(h, kWalkRow, part, page, [&](int staff, const Rect16& origin) {
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
      const bool tie = r->m_dwTag == kTagTie;
      if (!tie && r->m_dwTag != MakeTag("slur")) continue;
      ScoredArc a;
      a.kind = tie ? pagegen::ArcKind::kTie : pagegen::ArcKind::kSlur;
      a.staff = staff;
      a.left = origin.left + r->m_rcBounds.left;
      a.top = origin.top + r->m_rcBounds.top;
      a.right = origin.left + r->m_rcBounds.right;
      a.bottom = origin.top + r->m_rcBounds.bottom;
      out.push_back(a);
    }
  });
  return out;
}

ArcScore MatchArcs(const std::vector<pagegen::ArcTruth>& truth, const std::vector<ScoredArc>& recognised,
                   pagegen::ArcKind kind, int reach) {
  ArcScore score;
  for (const ScoredArc& a : recognised) score.recognised += a.kind == kind;
  std::vector<bool> used(recognised.size(), false);
  for (size_t i = 0; i < truth.size(); ++i) {
    const pagegen::ArcTruth& t = truth[i];
    if (t.kind != kind) continue;
    ++score.truth;
    bool found = false;
    for (size_t k = 0; k < recognised.size() && !found; ++k) {
      const ScoredArc& a = recognised[k];
      if (used[k] || a.kind != kind || a.staff != t.staff) continue;
      if (std::abs(a.left - t.x0) > reach || std::abs(a.right - t.x1) > reach) continue;
      used[k] = found = true;
    }
    if (found)
      ++score.matched;
    else
      score.missed.push_back(i);
  }
  return score;
}

std::vector<ScoredHairpin> ReadScoreHairpins(ScoreHeader* h, int part, int page) {
  std::vector<ScoredHairpin> out;
  ForEachPageStaff(h, kWalkRow, part, page, [&](int staff, const Rect16& origin) {
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
      if (r->m_dwTag != MakeTag("dyna")) continue;
      ScoredHairpin a;
      a.crescendo = RecU8(r, kMarkingVariantOffset) == kHairpinCrescendo;
      a.staff = staff;
      a.left = origin.left + r->m_rcBounds.left;
      a.top = origin.top + r->m_rcBounds.top;
      a.right = origin.left + r->m_rcBounds.right;
      a.bottom = origin.top + r->m_rcBounds.bottom;
      out.push_back(a);
    }
  });
  return out;
}

ArcScore MatchHairpins(const std::vector<pagegen::HairpinTruth>& truth, const std::vector<ScoredHairpin>& recognised,
                       bool crescendo, int reach) {
  ArcScore score;
  for (const ScoredHairpin& a : recognised) score.recognised += a.crescendo == crescendo;
  std::vector<bool> used(recognised.size(), false);
  for (size_t i = 0; i < truth.size(); ++i) {
    const pagegen::HairpinTruth& t = truth[i];
    if (t.crescendo != crescendo) continue;
    ++score.truth;
    bool found = false;
    for (size_t k = 0; k < recognised.size() && !found; ++k) {
      const ScoredHairpin& a = recognised[k];
      if (used[k] || a.crescendo != crescendo || a.staff != t.staff) continue;
      if (std::abs(a.left - t.box.left) > reach || std::abs(a.right - t.box.right) > reach) continue;
      used[k] = found = true;
    }
    if (found)
      ++score.matched;
    else
      score.missed.push_back(i);
  }
  return score;
}

std::vector<ScoredBarline> ReadScoreBarlines(ScoreHeader* h, int part, int page) {
  std::vector<ScoredBarline> out;
  ForEachPageStaff(h, kWalkRow, part, page, [&](int staff, const Rect16& origin) {
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
      if (r->m_dwTag != MakeTag("barl")) continue;
      out.push_back({staff, origin.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2,
                     RecU8(r, kBarlineRepeatNibblesOffset)});
    }
  });
  return out;
}

std::vector<ScoredTuplet> ReadScoreTuplets(ScoreHeader* h, int part, int page) {
  std::vector<ScoredTuplet> out;
  ForEachPageStaff(h, kWalkRow, part, page, [&](int staff, const Rect16& origin) {
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
      if (r->m_dwTag != MakeTag("tupl")) continue;
      ScoredTuplet t;
      t.staff = staff;
      t.left = origin.left + r->m_rcBounds.left;
      t.top = origin.top + r->m_rcBounds.top;
      t.right = origin.left + r->m_rcBounds.right;
      t.bottom = origin.top + r->m_rcBounds.bottom;
      out.push_back(t);
    }
  });
  return out;
}

ArcScore MatchTuplets(const std::vector<pagegen::TupletTruth>& truth, const std::vector<ScoredTuplet>& recognised,
                      int reach) {
  ArcScore score;
  score.recognised = int(recognised.size());
  std::vector<bool> used(recognised.size(), false);
  for (size_t i = 0; i < truth.size(); ++i) {
    const pagegen::TupletTruth& t = truth[i];
    ++score.truth;
    const int middle = (t.box.left + t.box.right) / 2;
    bool found = false;
    for (size_t k = 0; k < recognised.size() && !found; ++k) {
      const ScoredTuplet& a = recognised[k];
      if (used[k] || a.staff != t.staff || std::abs((a.left + a.right) / 2 - middle) > reach) continue;
      used[k] = found = true;
    }
    if (found)
      ++score.matched;
    else
      score.missed.push_back(i);
  }
  return score;
}

}  // namespace vuvoze::notescore
