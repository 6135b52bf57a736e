#pragma once
// Ties and slurs on note pages, drawn as thin arcs (thickest at the middle) with their truth:
// ties between the heads of equal pitch of one staff's upper voice, within a measure, across
// a barline and across a system break (two open halves); slurs over two to eight chords of
// the upper voice, above or below, crossing the stems and beams they pass.

#include <string>
#include <vector>

#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

struct PageTruth;
struct ChordTruth;

enum class ArcKind { kTie, kSlur };

// One arc as drawn: its page staff, the chords (indices into the page's chords) it joins (-1
// at an open end of a tie cut by a system break), for a tie the head (index into the chord's
// heads) it starts from, whether it bulges downward, its two end points and its ink box.
struct ArcTruth {
  ArcKind kind = ArcKind::kTie;
  int staff = 0;
  int firstChord = -1, lastChord = -1;
  int head = 0;
  bool below = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  SignBox box;
};

// Ties between every pair of successive upper-voice chords of a staff (the next system's
// staff of the same place for the last chord of a system) whose heads sound the same keys,
// one tie per head; then, with `slurs`, slurs over runs of two to eight chords that no tie
// touches, chosen with the seed.
std::vector<ArcTruth> DrawArcs(Painter& p, int spacing, const PageTruth& page, const std::vector<ChordTruth>& chords,
                               bool ties, bool slurs, unsigned seed);

// "tie STAFF FIRST LAST HEAD SIDE X0 Y0 X1 Y1 L T R B" (SIDE above or below; "slur ..." the
// same); ParseArcTruth reads those lines of a truth text and passes over the others (false on
// a malformed one).
std::string ArcTruthText(const std::vector<ArcTruth>& arcs);
bool ParseArcTruth(const std::string& text, std::vector<ArcTruth>* arcs);

}  // namespace vuvoze::pagegen
