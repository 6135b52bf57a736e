#pragma once
// System spacing: moving the records of a staff when the staff changes width or height, when
// a clef, key or time signature is entered, or when symbols come from a staff of another size.
//
// Index
//   RespaceRecords, RescaleCurveX        the horizontal remapping of one staff
//   RespaceStaff, MakeRoomAfterClef      built on it
//   AlignSystemMeasures, AlignStaffStarts  signatures of a system at common x, room after them
//   RescaleStaffHeight, ScaleRecordToHeight  the vertical rescaling
//   GetStaffStartWidth, GetTieAnchor     small measures
//
// All x and y are 16-bit staff coordinates (0 at the staff block's left and top edges); every
// product taken to an integer truncates toward zero. Records move by kind:
//   point symbols (arpg barl clef grcn kysg stem tmsg vrte dyns temp repe text guch pedl fing
//   temk) move as a whole by their anchor x; spanners (beam tupl tril tri- dyna dyn- all8 rept
//   rep- pedd sfzd ritt acct cres) have their two edges remapped apart; "^" continuations keep
//   their x relative to their begin record; curves (slur slu- tieb tie-) have their edges and
//   control points remapped, a tie's end reshaped from its notes; chord parts (bea~ not~ tup~)
//   stay with their stem; sbeg send stdr bowg brth never move. The staff's own clef (type bit
//   7 clear) never moves.
//
// The remapping keeps two work tables for one call, one entry per line spanner and per tie
// begin of the staff; they grow with the staff, so every spanner and tie is followed however
// many a staff holds.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// The remapping's arguments (see system_spacing.cpp for the rules).
struct RespaceArgs {
  int keep[4] = {-1, -1, -1, -1};  // offsets of records that are not moved (-1 none)
  int p0 = 0, p1 = 0;              // the old interval
  int q0 = 0, q1 = 0;              // the new interval
  int zone = -1;                   // Z: the boundary between left and right zone (-1 none)
  int left = -1;                   // L: the width of the left zone (-1: uniform mode)
  int overlap = 0;                 // V
  int space = 0;                   // U: one staff space
  bool moveKept = false;           // K: move the kept records left afterwards
};

// Remaps every record of row 0's staff from [p0, p1] into [q0, q1]: uniform mode scales by
// (q1 - q0) / (p1 - p0); zoned mode (`left` set) shrinks the content left of the zone and
// moves the content after it so that a gap of overlap + 2 spaces opens. Stem and note offsets
// are written into row 0's slot as the walk passes them. Degenerate intervals change nothing.
void RespaceRecords(CStoreContext& context, const RespaceArgs& a);
// Remaps the edges and the four control x values (+22, +26, +30, +34) of a slur or tie record:
// left of zone by the left factor, at or right of it onto q1 - (p1 - x) x the right factor;
// a factor of 0.001 or less leaves its values alone.
void RescaleCurveX(SymbolRecord* curve, int p0, int p1, int zone, int q1, double leftFactor, double rightFactor);
// Refits row 0's staff, laid out for a width of (width - growth), into its width: every x
// scales by width / (width - growth), a barline at the old end moves by the growth, the
// staff's own clef stays. Row 0's current record is kept.
void RespaceStaff(CStoreContext& context, int growth);
// With a clef laid out at row 0's current record: moves it clear of the symbol before it and
// compresses the symbols after it up to the next barline so that they start one staff space
// after it. The clef is row 0's current record afterwards.
void MakeRoomAfterClef(CStoreContext& context);
// For every measure of row 0's system: the key signatures of all staves at one x, the time
// signatures at another, and room opened after them (at most two passes). Row 0's staff and
// slots are put back.
void AlignSystemMeasures(CStoreContext& context);
// The room-making step: when a signature (the current record of a staff) overlaps what follows
// it, every staff's content before its signatures shrinks and what follows moves right. True
// when it moved anything.
bool AlignStaffStarts(CStoreContext& context);
// Scales every record of row 0's staff vertically from a height of (height - d) to its
// height; nothing when height - d is not positive.
void RescaleStaffHeight(CStoreContext& context, int d);
// Scales one record vertically by f (and a few kinds horizontally); `column` is the chord
// column of a stem (null: stems are left alone).
void ScaleRecordToHeight(const StaffBlock* block, SymbolRecord* record, const SymbolRecord* column, double f);
// For the barline at `offset`: the width of the clef, time and key signatures that follow it
// (clef first), from the barline's right edge; 0 for any other record or without a clef.
int GetStaffStartWidth(const StaffBlock* block, int offset);
// The page point where a tie leaves the note of row 0's slot (its stem and note offsets).
Point GetTieAnchor(ScoreHeader* h);

}  // namespace vuvoze
