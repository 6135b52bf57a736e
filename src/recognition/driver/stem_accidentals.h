#pragma once
// The accidentals in front of the heads of one stem, found as soon as the stem has its heads
// and kept in the heads' records, and the tests that settle who owns an accidental when
// another symbol or another stem claims the same ink.

namespace vuvoze {

class CStaveParams;
class CStemRecord;
struct Rect;

// The accidental search for the heads of the chord (in `order`, highest first); a head right
// of the stem searches from the stem's left edge. A head given an accidental records the
// search pass and widens the stem's bounds left, up and down; a head without one keeps what
// it had. The number of heads given an accidental.
int ClassifyAccidentals(CStemRecord& stem, const CStaveParams& params, int pass);

// Whether rect is the accidental of one of the stem's heads: out = 1 and true for the first
// head whose accidental meets rect and stands within a head width of it. Accidentals met on
// the way that stand farther away are dropped from their heads (then true, out untouched).
bool ClaimsAccidentalRect(CStemRecord& stem, const Rect& rect, int* out);

// The stem's accidentals that meet rect are dropped from their heads (the stem's bounds are then
// made again); true when any was.
bool DropAccidentalsMeeting(CStemRecord& stem, const Rect& rect);

// The stem's accidentals that overlap one of the other stem's by an eighth of the staff
// height in width and a quarter in height are left to the other stem. true when any was
// dropped (the bounds are then made again).
bool DropSharedAccidentals(CStemRecord& stem, const CStemRecord& other, const CStaveParams& params);

}  // namespace vuvoze
