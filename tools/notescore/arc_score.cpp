/*
 * Turns the symbol records of one page of a score into plain lists with page coordinates, and
 * scores some of those lists against the page's truth. Each reader takes its records from
 * PageRecordsOf, which walks the page's staves, and copies the shared staff and rectangle before
 * adding what its own tag carries. The arc, hairpin and tuplet matchers differ only in the
 * predicates they hand to MatchOnce, which does the pairing and counting. Barlines and diagrams
 * are only read here.
 */
#include "notescore/arc_score.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "notescore/page_staves.h"
#include "store/barlines.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze::notescore {

namespace {
// The walk over staves and the stepping through records must name the same row, or the records
// stepped through would not belong to the staff being visited.
constexpr int kWalkRow = 3;

// A record's staff on the page and its rectangle in page coordinates.
struct PageRecord {
  // Borrowed, not owned: readers go back through it for tag-specific bytes after the walk has
  // ended, so the store must stay unchanged until they finish.
  const SymbolRecord* record = nullptr;
  int staff = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The records of one tag on the page's staves, staff by staff, left to right.
std::vector<PageRecord> PageRecordsOf(ScoreHeader* h, int part, int page, uint32_t tag) {
  std::vector<PageRecord> out;
  ForEachPageStaff(h, kWalkRow, part, page, [&](int staff, const Rect16& origin) {
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
      // Bounds are held relative to the staff's origin, so the origin is added to all four edges:
      // an origin at 120 and a left bound of 30 give page column 150.
      if (r->m_dwTag != tag) continue;
      out.push_back({r, staff, origin.left + r->m_rcBounds.left, origin.top + r->m_rcBounds.top,
                     origin.left + r->m_rcBounds.right, origin.top + r->m_rcBounds.bottom});
    }
  });
  return out;
}

// Copies a page record's staff and rectangle into a scored symbol.
template <typename Scored>
Scored PlacedAs(const PageRecord& p) {
  Scored s;
  s.staff = p.staff;
  s.left = p.left;
  s.top = p.top;
  s.right = p.right;
  s.bottom = p.bottom;
  return s;
}

// Each truth that `wanted` picks is matched to the first recognised symbol not yet used that
// `fits` it; `counted` picks the recognised symbols that precision is measured over.
template <typename Truth, typename Found, typename Wanted, typename Counted, typename Fits>
ArcScore MatchOnce(const std::vector<Truth>& truth, const std::vector<Found>& recognised, Wanted wanted,
                   Counted counted, Fits fits) {
  // Pairing is greedy: truths choose in list order and take the first fit, not the nearest, so the
  // order of both lists can affect the score. Since a truth can only take a counted symbol, and
  // each symbol serves once, matched exceeds neither truth nor recognised.
  ArcScore score;
  for (const Found& a : recognised) score.recognised += counted(a) ? 1 : 0;
  std::vector<bool> used(recognised.size(), false);
  // Runs over the whole truth list, unwanted kinds included, so that an index put in missed points
  // into the caller's vector and not into a filtered one.
  for (size_t i = 0; i < truth.size(); ++i) {
    if (!wanted(truth[i])) continue;
    ++score.truth;
    bool found = false;
    for (size_t k = 0; k < recognised.size() && !found; ++k) {
      if (used[k] || !counted(recognised[k]) || !fits(truth[i], recognised[k])) continue;
      used[k] = found = true;
    }
    if (found)
      ++score.matched;
    else
      score.missed.push_back(i);
  }
  return score;
}

}  // namespace

std::vector<ScoredArc> ReadScoreArcs(ScoreHeader* h, int part, int page) {
  std::vector<ScoredArc> out;
  // All ties come before all slurs, so the list as a whole is not in staff order.
  for (const uint32_t tag : {kTagTie, kTagSlur})
    for (const PageRecord& p : PageRecordsOf(h, part, page, tag)) {
      out.push_back(PlacedAs<ScoredArc>(p));
      out.back().kind = tag == kTagTie ? pagegen::ArcKind::kTie : pagegen::ArcKind::kSlur;
    }
  return out;
}

ArcScore MatchArcs(const std::vector<pagegen::ArcTruth>& truth, const std::vector<ScoredArc>& recognised,
                   pagegen::ArcKind kind, int reach) {
  return MatchOnce(
      truth, recognised, [&](const pagegen::ArcTruth& t) { return t.kind == kind; },
      [&](const ScoredArc& a) { return a.kind == kind; },
      [&](const pagegen::ArcTruth& t, const ScoredArc& a) {
        // Both ends must fit, limits included, and heights are not compared. With a reach of 6, a
        // truth from 100 to 180 accepts a record from 94 to 186 but not one from 93 to 180.
        return a.staff == t.staff && std::abs(a.left - t.x0) <= reach && std::abs(a.right - t.x1) <= reach;
      });
}

std::vector<ScoredHairpin> ReadScoreHairpins(ScoreHeader* h, int part, int page) {
  std::vector<ScoredHairpin> out;
  for (const PageRecord& p : PageRecordsOf(h, part, page, kTagDynamicLine)) {
    out.push_back(PlacedAs<ScoredHairpin>(p));
    // Any variant other than the crescendo one is scored as the opposite kind.
    out.back().crescendo = RecU8(p.record, kMarkingVariantOffset) == kHairpinCrescendo;
  }
  return out;
}

ArcScore MatchHairpins(const std::vector<pagegen::HairpinTruth>& truth, const std::vector<ScoredHairpin>& recognised,
                       bool crescendo, int reach) {
  return MatchOnce(
      truth, recognised, [&](const pagegen::HairpinTruth& t) { return t.crescendo == crescendo; },
      [&](const ScoredHairpin& a) { return a.crescendo == crescendo; },
      [&](const pagegen::HairpinTruth& t, const ScoredHairpin& a) {
        return a.staff == t.staff && std::abs(a.left - t.box.left) <= reach && std::abs(a.right - t.box.right) <= reach;
      });
}

std::vector<ScoredBarline> ReadScoreBarlines(ScoreHeader* h, int part, int page) {
  std::vector<ScoredBarline> out;
  for (const PageRecord& p : PageRecordsOf(h, part, page, kTagBarline))
    out.push_back({p.staff, (p.left + p.right) / 2, RecU8(p.record, kBarlineRepeatNibblesOffset)});
  return out;
}

std::vector<ScoredDiagram> ReadScoreDiagrams(ScoreHeader* h, int part, int page) {
  // The grid byte (strings x 16 + fret lines) and the string words of the record.
  constexpr int kGridOffset = 38, kWordsOffset = 40;
  std::vector<ScoredDiagram> out;
  for (const PageRecord& p : PageRecordsOf(h, part, page, kTagGuitarChord)) {
    ScoredDiagram d = PlacedAs<ScoredDiagram>(p);
    const int grid = RecU8(p.record, kGridOffset);
    // The high nibble is at most 15, so the loop below stays within the 16 words. A grid byte of
    // 0x64 gives 6 strings and 4 lines, with words read at offsets 40 to 50.
    d.strings = grid >> 4;
    d.lines = grid & 0x0F;
    for (int s = 0; s < d.strings; ++s) d.words[s] = RecU16(p.record, kWordsOffset + 2 * s);
    out.push_back(d);
  }
  return out;
}

std::vector<ScoredTuplet> ReadScoreTuplets(ScoreHeader* h, int part, int page) {
  std::vector<ScoredTuplet> out;
  for (const PageRecord& p : PageRecordsOf(h, part, page, kTagTuplet)) out.push_back(PlacedAs<ScoredTuplet>(p));
  return out;
}

ArcScore MatchTuplets(const std::vector<pagegen::TupletTruth>& truth, const std::vector<ScoredTuplet>& recognised,
                      int reach) {
  return MatchOnce(
      truth, recognised, [](const pagegen::TupletTruth&) { return true; }, [](const ScoredTuplet&) { return true; },
      [&](const pagegen::TupletTruth& t, const ScoredTuplet& a) {
        // Only the middles are compared, so widths may differ: a record from 100 to 140 and a
        // truth from 110 to 130 both centre on 120.
        return a.staff == t.staff && std::abs((a.left + a.right) / 2 - (t.box.left + t.box.right) / 2) <= reach;
      });
}

}  // namespace vuvoze::notescore
