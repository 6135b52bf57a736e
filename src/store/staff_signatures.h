#pragma once
// The signatures at the head of the staves of a system, and the normalisation that brings one
// staff's clefs and key signatures into a consistent state after every signature edit.
//
// Index
//   CollectLeadingClefs, CollectLeadingKeySignatures, FindLeadingTimeSignature   probes
//   NormalizeStaffSignatures                                                   one staff
//
// Record fields (offsets from the record's start):
//   "clef" (18)  +16 low 7 bits the type; bit 7 set: not the leading clef of its staff
//   "kysg" (24)  +16 16-bit staff x where entered; +18 the sign in force before it, +19 the
//                naturals that cancel the key before it, +22 the clef type in force (the three
//                written by the normalisation); +20 the sign (0x10 sharps, 0x01 flats, 0 none),
//                +21 the number of sharps or flats (0-7)
//   "tmsg" (20)  +16 16-bit staff x where entered; +18 numerator (0: common or cut time),
//                +19 denominator
//
// The probes fill arrays of 36 indexed by a staff's line, its part-staff number (as
// GetStaffNumber reads it), so that one line keeps its values from system to system. The
// leading zone of a staff is scanned record by record from its staff-begin record; where no
// signature of the wanted kind is found, the place where one would go is the right edge of the
// record before the one that ended the scan, plus a quarter of the staff-begin height.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

constexpr int kClefRecordBytes = 18;
constexpr int kKeySigRecordBytes = 24;
constexpr int kTimeSigRecordBytes = 20;
constexpr int kSignatureEntryXOffset = 16;  // "kysg", "tmsg": 16-bit staff x where entered
constexpr int kClefTypeBits = 0x7F;
constexpr uint8_t kClefNotLeading = 0x80;
constexpr int kKeyPreviousSignOffset = 18;
constexpr int kKeyNaturalsOffset = 19;
constexpr int kKeySignOffset = 20;
constexpr int kKeyCountOffset = 21;
constexpr int kKeyClefOffset = 22;
constexpr uint8_t kKeySignSharps = 0x10;
constexpr uint8_t kKeySignFlats = 0x01;
constexpr int kTimeNumeratorOffset = 18;
constexpr int kTimeDenominatorOffset = 19;
// Switch of a score-part's fourth byte: while set, the normalisation leaves key signatures as
// they are (a caller sets it around inserting or changing one).
constexpr uint8_t kPartKeepKeys = 0x20;
// The x CollectLeadingKeySignatures reports for a line handled on an earlier staff.
constexpr int kLineHandledX = -4096;

// For every staff of h's row 0's system: types[line] = the
// type byte of its leading clef (one found within the staff's leading zone). Row 0 is left on
// the system's last staff. Always -1.
int CollectLeadingClefs(ScoreHeader* h, uint8_t* types);
// For every staff of row 0's system: a line not handled on an earlier staff (signs[line] 0)
// is marked handled (255) and, when the staff leads with a key signature, gets its sign, count
// and width (right - left). *x is the last staff's key anchor x, the place where a key would
// go, or kLineHandledX. 0 when some staff leads with a key signature, 1 when none does; -1
// when row 0 cannot enter staff 0 of its system.
int CollectLeadingKeySignatures(ScoreHeader* h, int* x, uint8_t* signs, uint8_t* counts, int16_t* widths);
// The time signature at the head of the first staff of row 0's system: 1 with *x its anchor x
// and its numerator and denominator; 0 with *x the place where one would go; -1 when row 0
// cannot enter staff 0.
int FindLeadingTimeSignature(ScoreHeader* h, int* x, int* numerator, int* denominator);
// Normalises the staff that `row` stands on, walking with row 3: every clef but the leading
// one gets bit 7; unless the part keeps its keys, each key signature records the key before
// it, its naturals and the clef in force, and one that repeats the key in force or shows and
// cancels nothing is removed; then key and time signatures are laid out behind the clefs and
// barlines before them. 1 when the row's current record is a key signature afterwards, -1
// otherwise or when row 3 cannot be put on the row's staff.
int NormalizeStaffSignatures(CStoreContext& context, int row);

}  // namespace vuvoze
