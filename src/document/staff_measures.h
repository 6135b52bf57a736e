#pragma once
// A staff's music carried into another staff measure by measure, as two systems are merged
// into one: the barline counts that must agree first, the free space of a measure, and the
// horizontal scaling of a record from its own measure to the measure it goes to.

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// The number of barline records of the staff where the row stands; 0 on no staff.
int CountStaffBarlines(ScoreHeader* h, int row);

// True when the next (or previous) system of the row's part, also across a page end, exists
// and its first staff has as many barlines as the row's staff, and that number is not 0.
// Otherwise the user is told (message 61471) when the neighbour exists, and false. Every
// row is put back.
bool CheckSystemBarlines(CStoreContext& context, int row, bool next);

// The free room of the measure of the row's staff that starts at record `offset`: from the
// right edge of the last record before the offset (0 when none) to the left edge of the
// first barline from the offset on, or the staff's end. The room in staff units (negative
// or 0 when there is none); *left takes its left edge.
int GetMeasureSpace(ScoreHeader* h, int row, int offset, int* left);

// Moves the record's rectangle from the source measure (left edge and width) to the target
// measure, keeping its place as a fraction of the measure. Records that span notes (lines,
// slurs, ties, tuplets, beams, hairpins) stretch with the measure, and so do the curve
// points of slurs and ties; every other record keeps its width.
void ScaleRecordX(uint8_t* record, int sourceWidth, int sourceLeft, int targetWidth, int targetLeft);

// Copies the music of the source row's staff into the target row's staff (another staff of
// the same header, holding the same number of barlines), measure n into measure n, each
// record scaled from its measure to the target's. Clefs, key and time signatures of the
// source's head are not copied (the target has its own); clef, key and time changes inside
// the staff are. Lyrics and texts take their strings into the target's pool. Copying ends
// where the target has no more measures; a measure without room on either side is passed.
// The records copied; -1 when a row stands on no staff.
int CopyStaffByMeasures(CStoreContext& context, int targetRow, int sourceRow);

}  // namespace vuvoze
