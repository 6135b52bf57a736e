#pragma once
// Key signatures: a run of up to seven sharps or flats at fixed staff positions right of the
// clef, in an order that depends on the clef. Both orders are searched, accidental by
// accidental from the left, and the better is kept. At a staff's start a shape that reads as
// a time signature vetoes the key signature.

#include "recognition/classifiers/sign_profiles.h"
#include "recognition/classifiers/staff_symbols.h"
#include "store/rect16.h"
#include "store/signatures.h"  // the clef types as the score stores them

namespace vuvoze {

// The boxes of one search: box i is the window of accidental i and, once found, its box.
constexpr int kKeyAreaBoxes = 8;
constexpr int kMaxKeyAccidentals = 7;

// The staff positions of a clef type's sharps (or flats) in the order they are written;
// null for a clef type without a key signature.
const int* KeySignatureOrder(int clefType, bool flats);

// The key signature right of boxes[0].right: kKeySharps or kKeyFlats plus the count, 0 when
// none. On success boxes[0..7]
// hold the accidentals' boxes (the box after the last one carries where the search ended);
// otherwise they are left alone. atStaffStart: the time-signature veto is on for every
// accidental and the start is nudged by the clef's shape; at a key change it is on for the
// accidentals that stand clear of the one before.
int FindKeySignature(const SignProbe& probe, bool atStaffStart, int clefType, Rect16 boxes[kKeyAreaBoxes]);

// Whether a staff start whose key search found no key positively prints none. Engravers repeat
// the key at every system start, so a start without one has the key of no sharps or flats even
// where the system before ended in another key; but a key printed and merely not read must not
// be taken for that. The evidence: the time signature read at the start (box `time`) is the
// first symbol right of the clef (box `clef`), the paper between them clean where a key's
// first sign would stand (no column of a symbol's ink between the staff's lines).
bool StaffStartShowsNoKey(const SignProbe& probe, const Rect16& clef, const Rect16& time);

// The first column of x0 .. x1-1 that holds a symbol's ink within the staff (its rows from
// half a space above the top line to half a space below the bottom line, the rows of the
// staff's lines left out); x1 when there is none.
int FirstSymbolColumn(const SignProbe& probe, int x0, int x1);

// Where the search asks whether what it matched is a time signature instead. At the staff's
// start: the first accidental, and every one standing clear of the one before. At a key change
// (whose first accidental may stand clear of the cancelling naturals before it): a later
// accidental standing a gap apart from the one before, as the time signature that follows a key
// does, where the next accidental of a key would stand touching it.
enum class KeyVeto { kAtKeyChange, kAtStaffStart };

// Accidentals of one kind (flats when `flats`) in `order` from area[0] on; their number.
int SearchKeyAccidentals(const SignProbe& probe, Rect16 area[kKeyAreaBoxes], bool flats, const int* order, KeyVeto veto,
                         bool octaveRetries);

// Non-zero when the shape in box reads as a time signature (4 common time, 2 cut time, or
// numerator * 256 + denominator); box's rows are set to the staff's inner lines. The cut-time
// test, which also looks a little left of box, looks no further left than leftLimit.
constexpr int kNoLeftLimit = -32768;
int LooksLikeTimeSignature(const SignProbe& probe, Rect16* box, int leftLimit = kNoLeftLimit);

}  // namespace vuvoze
