#pragma once
// Reads the two stacked numbers of a time signature inside one staff: the numerator between
// the top and the middle line, the denominator between the middle and the bottom line.
//
// The box is split at the middle line and each half trimmed to its digit (staff lines that
// cross the whole half are cut away). A half is read as one digit, or, when it is much wider
// than tall, as a one followed by a digit. Digits are told apart by a decision tree of
// profile tests and by tracing the white holes of the digit (the closed loops of 6, 8, 9 and
// 0 and the open bays of 3 and 5); every test compares means, minima and maxima of row or
// column profiles with fractions of the digit box's width and height.

#include <cstdint>

#include "recognition/classifiers/sign_profiles.h"
#include "store/rect16.h"

namespace vuvoze {

// A half is two digits when it is wider than this many hundredths of its height.
constexpr int kTwoDigitWidthPercent = 115;
// A half at least this many hundredths of its height wide that reads as no digit is read as a
// one and a digit after all: a 12 at 200 dpi is a pixel short of the width above.
constexpr int kPairRetryWidthPercent = 100;
// Rows a hole or contour trace follows at most.
constexpr int kMaxTraceRows = 128;

// The allowed numbers: numerators 1, 2, 3, 4, 5, 6, 8, 9, 12; denominators 2, 4, 8, 16.
bool IsAllowedNumerator(int n);
bool IsAllowedDenominator(int d);
// A denominator as read: 3 and 6 (an 8 whose loops did not close) become 8; a value not
// allowed becomes 0.
int AcceptDenominator(int d);

// Both numbers of the time signature in box; 1 when both are read and allowed. The outputs
// are set also on failure (0 for a number that was not read or not allowed).
int ReadTimeSignatureDigits(const SignProbe& probe, const Rect16& box, int* numerator, int* denominator);

// The box split at the middle line into its upper and lower half, each trimmed to its digit;
// the five line heights (top first) as the means of those at the box's two edges.
void SplitTimeSignatureBox(const SignProbe& probe, const Rect16& box, Rect16* upper, Rect16* lower, int lines[5]);

// One half: 0 (nothing), a digit 1 to 9, or 10 to 19 (a one followed by a digit). yL is the
// staff line that crosses it.
int ReadDigitOrPair(const SignProbe& probe, const Rect16& box, int yL);
// One digit 1 to 9, 0 when none is read.
int ClassifyDigit(const SignProbe& probe, const Rect16& box, int yL);

// Codes of the hole traced from a half of a digit.
constexpr int kNoHole = 0xFFFF;
constexpr int kHoleOpenLeft = 0x300;
constexpr int kHoleOpenRight = 0x003;
constexpr int kHoleRightInkThicker = 0x200;
constexpr int kHoleLeftInkThicker = 0x002;
// The white hole inside half box `half`, found upward from row y0: kNoHole, its open sides,
// or for a closed hole which side's ink is the thicker (0 when neither).
int TraceDigitLoop(const SignProbe& probe, const Rect16& half, int y0, bool upperHalf);

// Row and column edges of a digit box.
void TrimBoxRows(const SignProbe& probe, Rect16* box);
void TrimBoxColumns(const SignProbe& probe, Rect16* box);
void TrimBoxColumnsByRows(const SignProbe& probe, Rect16* box, int yL);

// Range helpers on a profile (inclusive ranges): the rounded mean of v[a..z] (0 when
// z <= a), and the smallest or largest value with its index (the first of equals).
int MeanInRange(const SignProfile& v, int a, int z);
int MinIndexInRange(const SignProfile& v, int a, int z, int* index = nullptr);
int MaxIndexInRange(const SignProfile& v, int a, int z, int* index = nullptr);

}  // namespace vuvoze
