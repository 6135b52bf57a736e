#pragma once
// First and second endings (volta brackets) on note pages, drawn with their truth: over the
// first staff of a system, a first ending of one or two measures with hooks at both ends and
// its 1, and the second ending of one measure after it with its 2, closed at its right end or
// open.

#include <string>
#include <vector>

#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

struct PageTruth;
struct ChordTruth;

struct EndingTruth {
  int staff = 0;                   // page staff (the first of its system)
  int number = 1;                  // the number printed
  int firstMeasure = 0;            // measures within the system, from 0
  int lastMeasure = 0;
  bool closed = true;              // a hook at the right end
  int startBar = 0, endBar = 0;    // the middle columns of the barlines at its ends
  SignBox box;                     // the bracket's ink with its number
};

// Endings over about every other system whose first staff has room above its chords.
std::vector<EndingTruth> DrawEndings(Painter& p, int spacing, const PageTruth& page,
                                     const std::vector<ChordTruth>& chords, unsigned seed);

// "ending STAFF NUMBER FIRST LAST closed|open STARTBAR ENDBAR L T R B"; ParseEndingTruth reads
// those lines of a truth text and passes over the others (false on a malformed one).
std::string EndingTruthText(const std::vector<EndingTruth>& endings);
bool ParseEndingTruth(const std::string& text, std::vector<EndingTruth>* endings);

}  // namespace vuvoze::pagegen
