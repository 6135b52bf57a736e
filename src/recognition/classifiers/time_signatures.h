#pragma once
// Time signatures right of a staff's key signature (or clef, or a bar): stacked digits read
// by the digit reader, or the common-time C and the cut-time C with its stroke; then a vote
// over the staves of a system, which checks symbols once more and gives every staff of an
// agreeing system the same time signature.

#include <cstdint>
#include <vector>

#include "recognition/classifiers/sign_profiles.h"
#include "store/rect16.h"

namespace vuvoze {

// Results: 0 none, the two symbols, else numerator * 256 + denominator.
constexpr int kCutTimeResult = 2;
constexpr int kCommonTimeResult = 4;
constexpr int kNotBarline = 0x404;
inline int TimeResult(int numerator, int denominator) { return numerator * 256 + denominator; }

// The time signature right of *box (the last key accidental, the clef, or the box at a bar).
// With a non-zero result *box is the time signature's box; with 0 it is of no use (callers
// restore it).
int ReadTimeSignatureAfter(const SignProbe& probe, Rect16* box);

// 0 when box holds one or two thin strokes as tall as the staff (a barline), else kNotBarline.
int IsNotBarlinePair(const SignProbe& probe, const Rect16& box);

// The symbol shapes in box R, with the staff's five line heights at R's left (top first).
int VerifyCutTimeSymbol(const SignProbe& probe, const Rect16& R, const int lines[5]);
int VerifyCommonTimeSymbol(const SignProbe& probe, const Rect16& R, const int lines[5]);

// One staff of a system in the vote: its probe, its reading and the box it was read from.
struct TimeVoteStaff {
  const StaveEntry* staff = nullptr;
  int result = 0;
  Rect16 box;            // on entry the box after which to look; afterwards the time signature's
  Rect16 lastKeyOrClef;  // the last key accidental, or the clef
  bool hasKey = false;
};

// What a system agreed on: added (a time signature for every staff) or not; the numbers
// (0 and the symbol's code for a symbol).
struct TimeVoteResult {
  bool added = false;
  int numerator = 0, denominator = 0;
};

// The histograms' choice over the readings of one system's staves, and whether it is
// accepted; results not accepted are cleared.
struct TimeChoice {
  bool accepted = false, symbol = false;
  int numerator = 0, denominator = 0, symbolCode = 0;
};
TimeChoice ChooseTimeSignature(std::vector<int>& results);

// Reads every staff of one system, votes, verifies symbols and settles the boxes: staves
// without a reading take the first found staff's box; when fewer than a quarter keep a
// result, no staff gets one and each box collapses to the end of the staff's start symbols
// (a negated x when it is the clef's).
TimeVoteResult RecognizeSystemTimeSignatures(const CRecogPage& page, int16_t* work, std::vector<TimeVoteStaff>& staves);

}  // namespace vuvoze
