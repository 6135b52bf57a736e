#pragma once
// Synthetic music pages for the tests and benchmarks of recognition: bilevel pages of staves
// at a chosen resolution, line spacing and thickness, grouped into systems joined by a
// barline, a bracket or a brace, with barlines of every kind (single, double, final, repeat
// start, end and both) drawn per staff or through the gaps of their system, simple note
// heads and stems (also stems that reach into a staff from a head beyond it), speckle noise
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

// Kinds of barline. kStart is the bar that joins a system's staves at its start.
enum class BarKind { kSingle, kDouble, kFinal, kRepeatStart, kRepeatEnd, kRepeatBoth, kStart };

struct SystemRecipe {
  int staves = 1;                 // 1 to 4
  Joiner joiner = Joiner::kNone;  // what joins the staves at the system's start
  int measures = 4;               // barlines are drawn after each measure (0: none)
  std::vector<BarKind> barKinds;  // kind of barline 1, 2, ... (missing ones are single)
  // Barlines run through the gaps between the staves (a barline or a brace joiner) or stop
  // at each staff (none or a bracket); 0 or 1 chooses.
  int through = -1;
  int notesPerMeasure = 0;  // note heads with stems
  // Notes on ledger lines beyond the staff whose stems reach into it: one stem up from below,
  // one down from above, alternately; every second one crosses the whole staff.
  int outerStemsPerMeasure = 0;
  // Pixels the first measure has beyond its share, for what stands at the staff's start.
  int lead = 0;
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

// A barline as drawn: the first column of its strokes and the column after the last (its
// dots not included), its kind and the staves it spans (a bar drawn per staff is one barline
// of each staff).
struct BarTruth {
  int left = 0, right = 0;
  BarKind kind = BarKind::kSingle;
  int firstStaff = 0, staves = 1;
};

struct PageTruth {
  int width = 0, height = 0, dpi = 0;
  double turnDegrees = 0;
  std::vector<StaffTruth> staves;
  std::vector<std::pair<int, int>> systems;  // first staff and staff count of each system
  std::vector<BarTruth> bars;                // by system, then from the left
};

// The name of a kind in the truth text ("single", "double", "final", "repeat-start",
// "repeat-end", "repeat-both", "start"); ParseBarKind reads it back (false when unknown).
const char* BarKindName(BarKind kind);
bool ParseBarKind(const std::string& name, BarKind* kind);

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
// per staff, "system FIRST COUNT" per system and "bar FIRST COUNT LEFT RIGHT KIND" per
// barline.
std::string TruthText(const PageTruth& truth);
// Reads TruthText back, passing over the lines of a note truth (note_page.h); false on a
// malformed text.
bool ParseTruth(const std::string& text, PageTruth* truth);

// A recipe from a short description, e.g. "dpi=300 systems=2b,2b,1 spacing=20 turn=2":
// systems are comma-separated staff counts, each followed by a joiner letter (n none,
// l barline, k bracket, b brace) and optionally t (bars through the gaps) or s (bars per
// staff); bars=KIND,KIND,... gives the kinds of barlines 1, 2, ... of every system (s single,
// d double, f final, rs repeat start, re repeat end, rb repeat both); further keys: width
// height thickness bar staffgap systemgap measures notes stems (outer stems per measure)
// speckles seed. Throws std::invalid_argument on an unknown key or value.
PageRecipe ParseRecipe(const std::string& description);

}  // namespace vuvoze::pagegen
