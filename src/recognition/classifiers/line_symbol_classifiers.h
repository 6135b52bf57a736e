#pragma once
// The classifiers of the line symbols, as the localiser's page pass asks for them: the arcs of
// ties and slurs (line_arcs.cpp), bulging upward or downward, in the free space around a staff
// or inside it.
//
// An arc is followed from the run at its apex down (up) both its branches to its ends. It is
// kept when it rises at least 0.6 of a line spacing over its ends, is no wider than half the
// page (unless its ends drop a line spacing), is not a straight line or a blob, and its apex is
// not crossed by stems. Its ends at nearly one height (less than a line spacing apart) make it
// a tie candidate, else a slur; the writer decides from the notes at its ends.

#include "platform/core/geometry.h"
#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_detectors.h"

namespace vuvoze {

class CLineSymbolClassifiers : public ILineSymbolDetectors {
 public:
  bool FindArcInStaff(CLineLocalizer& loc, const Rect& run, bool firstPass) override;
  bool FindArcOutsideStaff(CLineLocalizer& loc, const Rect& run, bool firstPass) override;
  bool FindCrescendo(CLineLocalizer& loc, const Rect& run) override;
  bool FindDecrescendo(CLineLocalizer& loc, const Rect& run) override;
  bool FindTupletBracket(CLineLocalizer& loc, const Rect& run) override;
  bool FindEnding(CLineLocalizer& loc, const Rect& run) override;
  // Halves of brackets completed (each with its staff's parameters), then the beamed triplets.
  void FinishBrackets(CLineLocalizer& loc) override;
};

// Ending brackets (line_endings.cpp). A thin line (its column runs under 0.9 beam thicknesses
// on average, at most a beam thick with its ends) more than a column level over a staff (a
// line under a staff stands over the next one), at least five head widths long, with a hook of
// at least 1.5 column levels hanging from its left end (an ending starts) or its right end (one
// ends), its hooks clear of the staff. True when a bracket was added to loc.endings.
bool FindEnding(CLineLocalizer& loc, const Rect& run);

// Triplet brackets (line_brackets.cpp).
// A straight bracket from a run outside the staff, at least a head width long, extended along
// its line: hooks (longer than 8 pixels from the line's far edge, at most 1.5 column levels) at
// both ends with a 3 between them beside the line make a complete bracket; a hook at one end
// only, half of one (joined to the other half across its 3, which may stand higher or lower on
// a sloping bracket, or kept for FinishBrackets). A stem crossing the line between the hooks,
// or a run inside a bracket found before, is none. Always false (the run still goes to the
// hairpin and arc detectors).
bool FindTupletBracket(CLineLocalizer& loc, const Rect& run);
// An arc found outside the staff (apex run `apex`) that is a curved bracket: a short apex with
// a 3 inside the curve (or, as some engravers print it, outside it beyond the apex), outside
// the staff, the arc at most ten head widths wide. True when the arc was taken as a bracket (it
// is then no tie or slur).
bool TryCurvedTupletBracket(CLineLocalizer& loc, const Rect& apex, const CCurveTrace& arc);
// Every beam of loc.beams joining three stems with a 3 beside it (or, with tripletsImplied,
// without) becomes a complete bracket over the beam.
void FindBeamTriplets(CLineLocalizer& loc);

// A hairpin whose upper leg the run is (line_hairpins.cpp): the leg followed down to the tip
// (at the left of a crescendo, the right of a decrescendo), the lower leg followed from the
// tip. It is kept when both legs reach two head widths, open at least 0.6 of a line spacing,
// are of like length (within 0.4 of the shorter, at least a head width), fit between the
// staves and enclose clean paper; the run must lie outside the staff's lines. True when a
// hairpin was added (a decrescendo also when the same one was there already).
bool FindHairpin(CLineLocalizer& loc, const Rect& run, bool crescendo);

// The arc whose apex is `run` (bulging upward when below is false), followed to its ends and
// measured; false when its branches cannot be followed or it fails the shape tests above.
// inStaff: the run lies between the staff's lines (the staff is then always the current one).
bool TraceArcCandidate(const CLineLocalizer& loc, const Rect& run, bool below, bool inStaff, CCurveTrace* out);

// Follows an arc's branch from its apex point `start` column by column in direction dx along
// its outer edge; the branch's end.
TracePoint FollowArcBranch(const CLineLocalizer& loc, TracePoint start, int dx, bool below);

// The staff step of page row y at column x on a staff (128 the bottom line, one per half line
// spacing upward, rounded half away from zero).
int StaffStepAt(const StaveEntry& entry, int x, int y);

}  // namespace vuvoze
