#pragma once
// Synthetic pages of the symbols that the classifiers recognise, with their truth: rests of
// every value, whole and half notes on and off lines, arpeggio lines, notes with one to five
// flags inside the staves, dynamics and pedal marks below them, all drawn with the music font
// (Bravura) at the page's resolution; then a seeded degradation (a small skew, speckles, blur
// then threshold at a chosen stroke weight).
//
// The truth of a symbol is its class and the box of the black pixels of its glyph as drawn,
// before blur and speckles; a note's flags are one symbol (the flag glyph only, not its head
// or stem). On a skewed page the box is the one holding the turned box; the staves' truth
// stays as drawn, with the page's turn.

#include <string>
#include <vector>

#include "pagegen/pagegen.h"
#include "pagegen/print_recipe.h"

namespace vuvoze::pagegen {

struct SymbolTruth {
  std::string cls;  // e.g. "rest-8", "head-whole", "flags-3", "dyn-mf", "ped-down", "arpeggio"
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct SymbolRecipe : PrintRecipe {
  int staves = 8;   // single-staff systems down the page
  int repeats = 1;  // each class this many times over the page
  double skew = 0;  // degrees counterclockwise as displayed (at most 5 either way)
};

struct SymbolPage {
  Page page;
  std::vector<SymbolTruth> symbols;
};

// Every class the generator draws, in drawing order.
const std::vector<std::string>& SymbolClasses();

// Draws the page; throws std::runtime_error when the font cannot be read.
SymbolPage MakeSymbolPage(const SymbolRecipe& recipe);

// "symbol CLASS LEFT TOP RIGHT BOTTOM" per line after the page truth; read back by
// ParseSymbolTruth (false on a malformed line).
std::string SymbolTruthText(const SymbolPage& page);
bool ParseSymbolTruth(const std::string& text, std::vector<SymbolTruth>* symbols);

// e.g. "staves=8 repeats=2 blur=1 weight=1 speckles=200 seed=3 dpi=300 spacing=20 skew=0.5".
SymbolRecipe ParseSymbolRecipe(const std::string& description);

// Where the music font of the build lies (set by the build), for tools and tests.
std::string DefaultMusicFontFile();

}  // namespace vuvoze::pagegen
