#pragma once
// Tie, slur and hairpin accuracy of a recognised score against the truth of its page: a tie of
// the truth is found when a tie record of its staff reaches from near its left end to near its
// right end, a slur when a slur record does, a hairpin when a hairpin record of its kind
// does.

#include <cstdint>
#include <vector>

#include "pagegen/hairpin_marks.h"
#include "pagegen/line_marks.h"
#include "pagegen/tuplet_marks.h"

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

// A "dyna" record (a hairpin's begin): its page staff, whether it is a crescendo and its
// rectangle in page coordinates.
struct ScoredHairpin {
  bool crescendo = true;
  int staff = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<ScoredHairpin> ReadScoreHairpins(ScoreHeader* h, int part = 0, int page = 0);

// The hairpins of one kind; a record matches a hairpin of its staff when both its ends lie
// within `reach` pixels of the hairpin's across.
ArcScore MatchHairpins(const std::vector<pagegen::HairpinTruth>& truth, const std::vector<ScoredHairpin>& recognised,
                       bool crescendo, int reach);

// A "tupl" record (a tuplet's head): its page staff and its rectangle in page coordinates.
struct ScoredTuplet {
  int staff = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<ScoredTuplet> ReadScoreTuplets(ScoreHeader* h, int part = 0, int page = 0);

// A record matches a triplet of its staff when their middles lie within `reach` pixels along.
ArcScore MatchTuplets(const std::vector<pagegen::TupletTruth>& truth, const std::vector<ScoredTuplet>& recognised,
                      int reach);

// A barline of the score (its page staff, its middle column in page coordinates) with its ending
// byte: the low nibble set where an ending starts, the high nibble where one ends.
struct ScoredBarline {
  int staff = 0;
  int x = 0;
  int ending = 0;
};

std::vector<ScoredBarline> ReadScoreBarlines(ScoreHeader* h, int part = 0, int page = 0);

// A "guch" record (a guitar-chord diagram): its page staff, its rectangle in page coordinates,
// its string and fret-line counts and its string words.
struct ScoredDiagram {
  int staff = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int strings = 0, lines = 0;
  uint16_t words[16] = {};
};

std::vector<ScoredDiagram> ReadScoreDiagrams(ScoreHeader* h, int part = 0, int page = 0);

}  // namespace vuvoze::notescore
