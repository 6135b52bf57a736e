#pragma once
// Crescendo and decrescendo hairpins on note pages, drawn as two thin straight legs with their
// truth: under (or, where the space under the staff is taken, over) the chords of one or two
// measures, of several lengths and openings.

#include <string>
#include <vector>

#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

struct PageTruth;
struct ChordTruth;

struct HairpinTruth {
  bool crescendo = true;  // the legs meet at the left
  int staff = 0;          // page staff
  SignBox box;            // the legs' ink
};

// Hairpins over the chords of about every other measure of every staff, chosen with the seed;
// a hairpin that would touch a chord or leave its staff's free space is not drawn.
std::vector<HairpinTruth> DrawHairpins(Painter& p, int spacing, const PageTruth& page,
                                       const std::vector<ChordTruth>& chords, unsigned seed);

// "hairpin STAFF crescendo|decrescendo L T R B"; ParseHairpinTruth reads those lines of a
// truth text and passes over the others (false on a malformed one).
std::string HairpinTruthText(const std::vector<HairpinTruth>& hairpins);
bool ParseHairpinTruth(const std::string& text, std::vector<HairpinTruth>* hairpins);

}  // namespace vuvoze::pagegen
