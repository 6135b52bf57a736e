#pragma once
// Triplet marks on note pages with their truth: a 3 beside the beam of every beamed group of
// three chords (or no 3 at all, for the Implied option), and brackets with hooks and a 3 in a
// gap of their line over runs of three unbeamed chords.

#include <string>
#include <vector>

#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

struct PageTruth;
struct ChordTruth;

enum class TupletMark { kBeam, kBracket, kImplied };

struct TupletTruth {
  TupletMark mark = TupletMark::kBeam;
  int staff = 0;
  int firstChord = 0, lastChord = 0;  // indices into the page's chords
  SignBox box;                        // the 3 and the bracket; for an implied one, its chords' stems
};

// With `numbers` a 3 beside each beamed group of three chords and brackets over runs of three
// unbeamed chords with stems (those with room above them); without, the beamed groups of three
// only, marked as implied (nothing drawn).
std::vector<TupletTruth> DrawTuplets(Painter& p, int spacing, const PageTruth& page,
                                     const std::vector<ChordTruth>& chords, bool numbers);

// "tuplet STAFF FIRST LAST beam|bracket|implied L T R B"; ParseTupletTruth reads those lines of
// a truth text and passes over the others (false on a malformed one).
std::string TupletTruthText(const std::vector<TupletTruth>& tuplets);
bool ParseTupletTruth(const std::string& text, std::vector<TupletTruth>* tuplets);

}  // namespace vuvoze::pagegen
