#pragma once
// Clefs: which clef opens a staff, and the clef changes in the gaps between its measures.
//
// A window of the staff is cut into column spans shaped like a clef; each span is judged by
// three scorers (G, F and C clef), each a fuzzy score in 0 .. 1 of shape features of the
// symbol, measured on the run-length page. A scorer narrows the span to the symbol's body
// (and the F clef's box widens over its dots). At a staff's start the best score decides one
// clef; inside the staff only very sure spans count, in the small form of a clef change.

#include <vector>

#include "recognition/classifiers/sign_profiles.h"
#include "store/rect16.h"
#include "store/signatures.h"

namespace vuvoze {

// Scores a clef must exceed: at the staff start per kind, inside the staff for any kind.
constexpr double kStartTrebleScore = 0.64;
constexpr double kStartBassScore = 0.66;
constexpr double kStartCScore = 0.55;
constexpr double kClefChangeScore = 0.86;

// Scorer modes: the staff start, where the clef is full size and the staff's first symbol,
// and inside the staff, where a clef change stands in its small form.
constexpr int kClefInStaff = 0;
constexpr int kClefAtStart = 1;

// The best span of each scorer at a staff's start (score -1 when none was scored) and the
// line the C clef's body sits on (its clef type 3, 4 or 5).
struct StartClefScores {
  double treble = -1, bass = -1, c = -1;
  Rect16 trebleRect, bassRect, cRect;
  int cType = 0;
};

// The clef the scores decide and its rectangle into *result (left alone when none); 0 when
// none. Treble wins ties with the others, bass wins a tie with C.
int DecideStaffStartClef(const StartClefScores& scores, Rect16* result);

// The clef at the start of the probe's staff: its type (0 when none), its rectangle into
// *result, never left of the staff's first column. Where none of the three scorers takes the
// start, a percussion clef is looked for (kClefPercussion); a treble clef with an 8 under it
// is the octave treble (kClefTrebleOctave).
int RecognizeStaffStartClef(const SignProbe& probe, Rect16* result);

// A percussion clef: two short upright bars side by side, centred on the middle line and
// reaching neither the top nor the bottom line (some fonts join their ends into a narrow
// box). Bounds in staff heights.
constexpr double kPercussionBarMinHeight = 0.4;
constexpr double kPercussionBarMaxHeight = 0.9;
constexpr double kPercussionBarMaxWidth = 0.2;
constexpr double kPercussionBarsMaxGap = 0.35;
constexpr double kPercussionCentreTolerance = 0.125;  // of a bar's middle from the middle line
// The percussion clef among the columns of window (its rows the staff's top and bottom
// line), the middle line at row middleY: true with its box into *result.
bool FindPercussionClef(const SignProbe& probe, const Rect16& window, int middleY, Rect16* result);

// The 8 under a treble clef that reads an octave lower: a small figure just below the clef's
// tail (touching it in most engravings) with two loops one above the other. In the clef's
// columns (from half a space left of it), between half a space and three and a quarter spaces
// under the bottom line, the pieces of ink are sought for one that ends at least
// kOctaveMarkMinBottom spaces down and, below the tail's ball, encloses white in two bands of
// rows; the tail, its ball and the specks of a worn page enclose none. Thin print opens the 8's
// loops: then columns crossing two loops (three black runs) are asked for, but only where ink
// that is no speck reaches deeper than any clef's tail (a line through the whole window, the
// system's bracket or a barline, is neither: it is left out). Distances in line spaces below the
// bottom line.
constexpr double kOctaveMarkSearchFrom = 0.5;
constexpr double kOctaveMarkSearchTo = 3.25;
constexpr double kOctaveMarkMinBottom = 1.75;  // the 8's lowest row at least this far down
constexpr double kOctaveMarkLoopsFrom = 1.25;  // the 8's loops lie below the tail's ball
constexpr double kOctaveMarkDeepBottom = 2.2;  // no treble clef's tail reaches so far down
constexpr int kOctaveMarkSpeckPixels = 4;      // a piece narrower and lower than this is a speck
constexpr double kOctaveMarkMinLoops = 0.4;    // the loops' height below the first gap
constexpr double kOctaveMarkMaxLoops = 1.3;
constexpr int kOctaveMarkMinColumns = 2;  // columns that cross both loops
// The 8 under the treble clef in box (its columns; the staff's bottom line at row
// bottomLine, S the staff height): true when the clef is the octave treble.
bool FindOctaveMarkBelow(const SignProbe& probe, const Rect16& clef, int bottomLine, int S);

// A clef change found inside a staff: its rectangle and type (kClefChangeBit + kind).
struct ClefFind {
  Rect16 rect;
  int type = 0;
};

// The clef changes in the measure gap from region.left to region.right (its rows unused),
// left to right. A clef that straddles the bar at the gap's end is still found.
std::vector<ClefFind> RecognizeClefChanges(const SignProbe& probe, const Rect16& region);

// The staff height at the two ends of region, and the boxes of the staff's lines there: both
// span region's columns (clipped to the page), leftBox has the top and bottom line at
// region.left, rightBox at region.right.
int GetClefChangeBounds(const SignProbe& probe, const Rect16& region, Rect16* leftBox, Rect16* rightBox);

// The span of a column profile around column *start: its columns above thr, with dips to at
// most thr (but above 5/6 thr) tolerated while they stay few. -1 when v[*start] <= thr; else
// the span's first column into *start, its last into *end, the index of its highest value into
// *peak, and that value.
int FindProfileSpan(const int16_t* v, int count, int thr, int* start, int* end, int* peak);

// The C clef's type from its body and the staff's top and bottom line: alto when the body is
// centred within a quarter of the staff height, tenor when it sits higher, mezzo-soprano lower.
int CClefType(int staffTop, int staffBottom, int bodyTop, int bodyBottom);

// The scorers. rect holds the candidate's columns and the staff's top and bottom line; on a
// score above 0 it becomes the symbol's body (the F clef's widened over its dots). 0 for a
// shape that fails the scorer's gates (rect unchanged).
double ScoreTrebleClef(const SignProbe& probe, Rect16* rect, int mode);
double ScoreBassClef(const SignProbe& probe, Rect16* rect, int mode);
double ScoreCClef(const SignProbe& probe, Rect16* rect);

// The row ranges of the staff's four spaces inside rect, top space first, as offsets from
// rect.top: first and last row of each (a unit clear of the lines).
void GetStaffSpaceRows(const SignProbe& probe, const Rect16& rect, int ranges[8]);

}  // namespace vuvoze
