#pragma once
// The accidentals in front of the note heads of one stem (or one chord): sharp, natural,
// flat, double flat or double sharp, searched left of every head at its height and scored
// by the accidental shape tests. Accidentals claimed by two heads go to the better fit; the
// loser, and the neighbours of a head, search again further left, where chords stagger their
// accidentals; the passes repeat while they find something new or move a search.

#include <cstdint>

#include "recognition/classifiers/sign_profiles.h"
#include "store/rect16.h"

namespace vuvoze {

// Accidental codes of the score.
constexpr int kAccidentalSharp = 0x80;
constexpr int kAccidentalDoubleSharp = 0xC0;
constexpr int kAccidentalFlat = 0x20;
constexpr int kAccidentalDoubleFlat = 0x30;
constexpr int kAccidentalNatural = 0x08;

// Heads one search takes at most; more are not looked at.
constexpr int kMaxAccidentalHeads = 15;
// A sharp whose confidence is below this never stands in front of a head.
constexpr int kMinNoteSharpConfidence = 150;
// A double sharp's columns are followed across dips of at most this many columns (at 200 dpi
// its crossing leaves two columns no taller than the threshold).
constexpr int kDoubleSharpDipColumns = 2;
// Rows either side of a double sharp's middle row in which its side notches (the white between
// its arms) are looked for, in pixels.
constexpr int kDoubleSharpNotchRows = 3;
// Two signs before one head are one accidental (a double flat, or a natural printed before a
// flat or a sharp) when the gap between them is at most this share of the right one's width.
inline int SignJoinGap(int rightSignWidth) { return rightSignWidth / 4; }
// A flat's bowl reaches five thirty-seconds of the staff height right of its stem; one that
// misses that by this many pixels is looked at once more (a narrow flat scanned at 200 dpi).
constexpr int kFlatBowlSlackPixels = 1;
// Two heads claim the same accidental when their boxes overlap by more than this (per mille
// of the first box).
constexpr int kClaimOverlapPerMille = 500;

// heads[0 .. count-1] the heads' boxes, codes[] their staff position codes (0x80 the bottom
// line, one per half space upward). On return each head with an accidental has its box
// replaced by the accidental's and its code by the accidental code; the others have code 0
// (their boxes were working boxes and carry no result). 1 when any accidental was found.
int FindNoteAccidentals(const SignProbe& probe, Rect16* heads, int32_t* codes, int count);

// The single searches left of one head (its box, its staff position code, its middle row yc,
// the staff height S): a confidence (0 none) and the candidate's box.
int FindSharpOrNaturalBeforeNote(const SignProbe& probe, const Rect16& head, int code, int yc, int S, Rect16* out,
                                 int* accidental);
int FindFlatBeforeNote(const SignProbe& probe, const Rect16& head, int code, int yc, int S, Rect16* out);
int ScoreDoubleSharp(const SignProbe& probe, const Rect16& head, int yc, int S, Rect16* out);

// The intersection of a and b in thousandths of a's area; 0 when the boxes do not touch or
// when a has no area.
int OverlapPerMille(const Rect16& a, const Rect16& b);

}  // namespace vuvoze
