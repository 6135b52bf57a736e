#pragma once
// The augmentation dots of a chord: sought right of the heads in a band beside each head,
// settled for the chord by the heads' majority, and reduced where another symbol turns out to
// own part of their ink.

namespace vuvoze {

class CStaveParams;
class CStemRecord;
struct Rect;

// A chord reads at most this many dots.
constexpr int kMaxChordDots = 3;

// The dots right of every head of the chord (their count and box in the head's record).
// A recognition exception ends the search with what was found before it.
void FindAugmentationDots(CStemRecord& stem, const CStaveParams& params);
// The chord's dots: the count most heads have (0 .. kMaxChordDots, the smaller on a tie); with
// dots, dotsRight is the right edge of those heads' dots and the bounds reach it.
void ChooseDots(CStemRecord& stem);
// The heads' dots that rect (a symbol found just right of the chord) takes over are reduced
// to what the rest of their box can hold. true when any head changed (the chord's dots are
// then chosen again).
bool TrimDotsByRect(CStemRecord& stem, const Rect& rect);

}  // namespace vuvoze
