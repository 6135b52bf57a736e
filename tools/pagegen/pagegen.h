#pragma once
// Synthetic music pages for the tests and benchmarks of recognition: bilevel pages of staves
// at a chosen resolution, line spacing and thickness, grouped into systems joined by a
// barline, a bracket or a brace, with barlines, simple note heads and stems, speckle noise
// and a turn by any angle; each page with its ground truth.
//
// Truth positions are those of the page as drawn, before any turn: a line's y is the middle
// row of its stroke (top row + thickness / 2); a staff's left and right are its first black
// column and the column after its last.

#include <cstdint>
#include <string>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze::pagegen {

enum class Joiner { kNone, kBarline, kBracket, kBrace };

struct SystemRecipe {
  int staves = 1;                 // 1 to 4
  Joiner joiner = Joiner::kNone;  // what joins the staves at the system's start
  int measures = 4;               // barlines are drawn between measures (0: none)
  int notesPerMeasure = 0;        // note heads with stems
};

struct PageRecipe {
  int dpi = 300;
  int width = 0;         // pixels; 0: 8.5 inches
  int height = 0;        // pixels; 0: 11 inches
  int spacing = 0;       // distance of neighbouring staff lines, top to top; 0: dpi / 15
  int thickness = 0;     // of a staff line; 0: dpi / 100
  int barThickness = 0;  // of a barline; 0: thickness + 1
  int marginLeft = 0;    // 0: dpi * 3 / 4
  int marginRight = 0;   // 0: dpi / 2
  int marginTop = 0;     // 0: dpi / 2
  int marginBottom = 0;  // 0: dpi / 2
  // Rows between the staves of a system and between systems; 0 spreads the systems over
  // the page (a system's inner gaps then take 3/5 of the space a system gap takes).
  int staffGap = 0;
  int systemGap = 0;
  std::vector<SystemRecipe> systems;
  double turnDegrees = 0;  // counterclockwise as displayed; the frame grows to hold the page
  int speckles = 0;        // random black dots of 1 to 3 pixels
  unsigned seed = 1;
};

struct StaffTruth {
  int left = 0, right = 0;  // first black column, the column after the last
  int y[5] = {};            // middle row of each line, top line first
  int thickness = 0;
};

struct PageTruth {
  int width = 0, height = 0, dpi = 0;
  double turnDegrees = 0;
  std::vector<StaffTruth> staves;
  std::vector<std::pair<int, int>> systems;  // first staff and staff count of each system
};

struct Page {
  ImagePtr image;  // bilevel, a set bit black
  PageTruth truth;
};

// Draws the page; throws std::invalid_argument when the staves do not fit the page.
Page MakePage(const PageRecipe& recipe);

// The page as recognition takes it: a packed DIB with a {black, white} palette in which a 0
// bit is black, padding bits white, the resolution in true pixels per metre.
std::vector<uint8_t> RecognitionDib(const EngineImage& image);

// The truth as text: "page W H DPI TURN", then "staff LEFT RIGHT Y1 Y2 Y3 Y4 Y5 THICKNESS"
// per staff and "system FIRST COUNT" per system.
std::string TruthText(const PageTruth& truth);
// Reads TruthText back; false on a malformed text.
bool ParseTruth(const std::string& text, PageTruth* truth);

// A recipe from a short description, e.g. "dpi=300 systems=2b,2b,1 spacing=20 turn=2":
// systems are comma-separated staff counts, each followed by a joiner letter (n none,
// l barline, k bracket, b brace); further keys: width height thickness bar staffgap systemgap
// measures notes speckles seed. Throws std::invalid_argument on an unknown key or value.
PageRecipe ParseRecipe(const std::string& description);

}  // namespace vuvoze::pagegen
