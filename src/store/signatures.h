#pragma once
// Clefs, key signatures and time signatures as the editor and the Unify Signatures command
// change them, and the finding and deleting of a record of a kind at a point that the other
// symbol operations share.
//
// Index
//   InsertClef, ChangeClef, DeleteClef                                      clefs (one staff)
//   InsertKeySignatureRecord, InsertKeySignatures, InsertKeySignature,       key signatures
//   ChangeKeySignature, DeleteKeySignaturesAt
//   InsertTimeSignatures, InsertTimeSignature, ChangeTimeSignature,           time signatures
//   DeleteTimeSignaturesAt
//   UnifyClefs, UnifyKeySignatures, UnifyTimeSignatures                      whole-part passes
//   FindKindAt, DeleteKindAt, PreviousTopNonMarking, UpdateCrossStaffNeighbours
//
// A clef stands on one staff; key and time signatures are entered at one x on every staff of
// a system, only where a measure's preamble may hold them. After a change the staff's
// signatures are normalised (staff_signatures.h), the score's MIDI sequence is updated up to
// the next signature of the same kind on the staff line, and the system's measures are
// realigned (system_spacing.h) unless the score-part's mode byte (its fourth byte) says not
// to. Every refusal is decided before anything is written and returns -1.
//
// Per-line arrays (signs, counts) are indexed by a staff's part-staff number; the x offsets
// and widths of key signatures by the staff's index in its system. Operations take row 0 of
// the header given.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Clef types (+16 low 7 bits).
constexpr uint8_t kClefTreble = 1;
constexpr uint8_t kClefBass = 2;
constexpr uint8_t kClefMezzoSoprano = 3;
constexpr uint8_t kClefAlto = 4;
constexpr uint8_t kClefTenor = 5;
constexpr uint8_t kClefTrebleOctave = 7;
constexpr uint8_t kClefBassOctave = 8;
constexpr uint8_t kClefPercussion = 10;
// The clef type byte's high bit marks a clef change inside a staff (drawn small); the low
// seven bits are the type.
constexpr uint8_t kClefChangeBit = 0x80;
constexpr uint8_t kClefTypeMask = 0x7F;
// Bits of the score-part's mode byte that keep a signature edit from realigning the measures.
constexpr uint8_t kPartNoRealign = 0xD0;
constexpr uint8_t kPartNoKeyRealign = 0xC0;
// The bit of those that writers of whole pages (an import, recognition) set while they write
// signatures where the page has them.
constexpr uint8_t kPartHoldAlignment = 0x10;

// A clef of `type` at the page point's x on row 0's staff; its offset. -1 (nothing changed)
// when row 0 is not on a staff, x lies outside it, no room is left, or a percussion clef would
// not be the staff's leading clef (a percussion clef stands only at the start of a staff).
int InsertClef(CStoreContext& context, Point page, int type);
// Gives the clef at the point a new type; its offset; -1 when there is none.
int ChangeClef(CStoreContext& context, Point page, int type);
// Deletes the clef at the point; the offset where it stood; -1 when there is none.
int DeleteClef(CStoreContext& context, Point page);

// One key signature on row 0's staff at staff x; its offset. -1 (nothing changed) when the
// normalisation would remove it: it repeats the key in force or neither shows nor cancels
// anything.
int InsertKeySignatureRecord(CStoreContext& context, int x, int sign, int count);
// Key signatures at the page point on every staff of row 0's system: for each staff its
// line's sign and count, its left at x + offsets[staff], width widths[staff]. The offset of
// the one on row 0's staff; -1 (nothing changed) when every staff already shows the key, when
// no staff has a place for it there, from no key to no key, or when none would survive the
// normalisation.
int InsertKeySignatures(CStoreContext& context, Point page, const int16_t* widths, const int16_t* offsets,
                        const uint8_t* signs, const uint8_t* counts);
// InsertKeySignatures with the key on every line, widths the staff height and offsets 0.
int InsertKeySignature(CStoreContext& context, Point page, int sign, int count);
// Changes the key signature at the point on row 0's staff (removes it when it neither shows
// nor cancels anything: result 0), or enters one on that staff alone at the point's x after a
// clef, barline or the staff's start, aligned with the keys of the other staves. Its offset;
// 0 when removed; -1.
int ChangeKeySignature(CStoreContext& context, Point page, int sign, int count);
// Deletes the key signature near the point on every staff (found by up to nine probe points
// around it); non-negative when at least one went, -1 otherwise. Row 0 is put back.
int DeleteKeySignaturesAt(CStoreContext& context, Point page);

// Time signatures at the page point on every staff of row 0's system (flags ORed into each
// record's flags byte, e.g. hidden); entered in the first measure of the score their
// denominator sets the score's tempo note value. The offset of the one on row 0's staff; -1
// (nothing changed) when some staff has no place for one there.
int InsertTimeSignatures(CStoreContext& context, Point page, const int16_t* offsets, int numerator, int denominator,
                         int flags);
int InsertTimeSignature(CStoreContext& context, Point page, int numerator, int denominator, int flags);
// Replaces the time signature at the point on every staff; as InsertTimeSignature; -1
// (nothing changed) when there is none or the new one cannot be entered.
int ChangeTimeSignature(CStoreContext& context, Point page, int numerator, int denominator, int flags);
// Deletes the time signature at the point's x on every staff; the last deletion's result.
int DeleteTimeSignaturesAt(ScoreHeader* h, Point page);

// The Unify Signatures passes over row 0's score-part (from its first system with fromStart,
// else from row 0's system): every system gets a leading clef, key or time signature
// consistent with those in force. 0; -1 when row 0 is not deep enough.
int UnifyClefs(CStoreContext& context, bool fromStart);
int UnifyKeySignatures(CStoreContext& context, bool fromStart);
int UnifyTimeSignatures(CStoreContext& context, bool fromStart);

// On h's row 0: the record of `kind` whose rectangle holds the page point; null.
SymbolRecord* FindKindAt(ScoreHeader* h, int kind, Point page);
// Deletes the record of `kind` at the page point (or, with x -1, at the record offset y) and
// updates the MIDI sequence; the offset where it stood; -1 when there is none.
int DeleteKindAt(ScoreHeader* h, int kind, Point page);
// Steps the row back to the previous top-level record that is not a marking; null when none.
SymbolRecord* PreviousTopNonMarking(ScoreHeader* h, int row);
// Converts again the staves next to part-staff `partStaff` in the systems after the row's, up
// to the given system and page, that hold notes drawn on it from a neighbouring staff. The
// row is put back.
void UpdateCrossStaffNeighbours(ScoreHeader* h, int row, int stopSystem, int stopPage, int part, int partStaff);

}  // namespace vuvoze
