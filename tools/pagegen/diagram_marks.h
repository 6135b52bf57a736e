#pragma once
// Guitar-chord diagrams over the first staff of systems on note pages, drawn with their truth:
// a grid of 4, 5 or 6 strings and fret lines (a thick nut in open position, a fret number
// beside the grid higher up), dots on the strings, open-string rings and muted-string crosses
// above the grid, and now and then a barre bracket over the grid.

#include <cstdint>
#include <string>
#include <vector>

#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

struct PageTruth;
struct ChordTruth;

constexpr int kDiagramTruthStrings = 16;

struct DiagramTruth {
  int staff = 0;     // page staff (the first of its system)
  int strings = 0;   // strings drawn
  int lines = 0;     // fret lines drawn, the nut or top line included
  int baseFret = 1;  // 1: open position (a nut); else the number beside the first fret
  // Per string as a "guch" record keeps it: 0x10 | f a dot on fret f (1 the first fret space),
  // 0x10 an open ring, 0x20 a muted cross, 0 nothing; a barre bracket's first string also
  // 0x80 and its last string (from 0) in bits 12 to 15.
  uint16_t words[kDiagramTruthStrings] = {};
  SignBox grid;  // the strings and fret lines
  SignBox box;   // all the ink (rings, crosses, barre and fret number included)
};

// Diagrams of `strings` strings over the measures of every system's first staff whose chords
// leave room above them.
std::vector<DiagramTruth> DrawDiagrams(Painter& p, int spacing, const PageTruth& page,
                                       const std::vector<ChordTruth>& chords, int strings, unsigned seed);

// "diagram STAFF STRINGS LINES BASEFRET GL GT GR GB L T R B W0 W1 ..." (words in hex);
// ParseDiagramTruth reads those lines of a truth text and passes over the others (false on a
// malformed one).
std::string DiagramTruthText(const std::vector<DiagramTruth>& diagrams);
bool ParseDiagramTruth(const std::string& text, std::vector<DiagramTruth>* diagrams);

}  // namespace vuvoze::pagegen
