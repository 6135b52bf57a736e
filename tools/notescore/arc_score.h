#pragma once
// Tie and slur accuracy of a recognised score against the truth of its page: a tie of the
// truth is found when a tie record of its staff reaches from near its left end to near its
// right end, a slur when a slur record does.

#include <vector>

#include "pagegen/line_marks.h"

namespace vuvoze {
struct ScoreHeader;
}  // namespace vuvoze

namespace vuvoze::notescore {

// A "tieb" or "slur" record: its page staff and its rectangle in page coordinates.
struct ScoredArc {
  pagegen::ArcKind kind = pagegen::ArcKind::kTie;
  int staff = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<ScoredArc> ReadScoreArcs(ScoreHeader* h, int part = 0, int page = 0);

struct ArcScore {
  int truth = 0;
  int recognised = 0;
  int matched = 0;
  std::vector<size_t> missed;  // indices (into the truth given) of the arcs not found
  double precision() const { return recognised ? double(matched) / recognised : 1; }
  double recall() const { return truth ? double(matched) / truth : 1; }
};

// The arcs of one kind; a record matches an arc when both its ends lie within `reach` pixels
// of the arc's across.
ArcScore MatchArcs(const std::vector<pagegen::ArcTruth>& truth, const std::vector<ScoredArc>& recognised,
                   pagegen::ArcKind kind, int reach);

}  // namespace vuvoze::notescore
