#pragma once
// Arpeggio lines on note pages: the wavy line in front of a chord, on one staff or reaching
// from the upper staff of a grand staff down to the chord of the lower one, drawn with the
// music font's arpeggio glyph (stacked where one is too short), with their truth.

#include <string>
#include <vector>

#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

struct PageTruth;
struct ChordTruth;

// One line as drawn: the page staves of the chords it stands in front of and its ink box.
struct ArpeggioTruth {
  int firstStaff = 0, lastStaff = 0;
  SignBox box;
};

// Draws lines in front of the first chord of measures (chords with a stem, in the upper
// voice, without accidentals): on grand staves in turn across both staves, then on the upper
// and on the lower staff alone; on single staves. A line on one staff stands only in front of
// a chord of more than one head (a single note is not spread).
std::vector<ArpeggioTruth> DrawArpeggios(Painter& p, int spacing, const PageTruth& page,
                                         const std::vector<ChordTruth>& chords);

// "arpeggio FIRST LAST L T R B" per line; ParseArpeggioTruth reads those lines of a truth
// text and passes over the others (false on a malformed one).
std::string ArpeggioTruthText(const std::vector<ArpeggioTruth>& lines);
bool ParseArpeggioTruth(const std::string& text, std::vector<ArpeggioTruth>* lines);

}  // namespace vuvoze::pagegen
