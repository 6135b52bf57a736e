#pragma once
// Keeping a staff's records in x order after a move.
//
// The records of a staff block stand in the order of their x, each chord column followed by
// its members; drawing, hit testing, layout and the MIDI conversion rely on that order. When
// a move has changed the x of a symbol, ResortRecord moves its record to its new place. The
// move is a rotation of bytes inside the staff block: nothing is copied out and nothing is
// allocated, and its cost is linear in the bytes between the old and the new place.
//
// Sort key of a record: its left edge plus its anchor; the right edge for an end record whose
// fourth tag letter is "-" (not "slu-"); for a pedal mark moved with its pedal line the sum
// of the two left edges. The staff head (a barline at the very start, then at most a clef, a
// key and a time signature in this order) is never passed, and a chord column moves or is
// passed with its members.

#include <cstdint>

namespace vuvoze {

class CStoreContext;

// Exchanges, in place, the n bytes at p with the m bytes that follow them (each byte moved
// once, by the cycles of the permutation). False when n or m is not above 0.
bool RotateBytes(uint8_t* p, int n, int m);
// Moves the run of count records that starts at `from` of the row's staff so that it stands
// before the record at `to`. False (nothing moved) when count, from or to is not above 0,
// when from or to is no record start, or when to lies inside the run.
bool MoveRecordBytes(CStoreContext& context, int row, int from, int to, int count);
// Moves the record at offset of the row's staff to its place by x (pedalOffset: the "pedd"
// of a "ped^" mark moved with it, else -1), converting the staff again with updateMidi when
// it moved. -1 for an arpeggio, offset -1 or a continuation other than such a mark; 0 when
// the block has no records or no new place was found; otherwise the offset of the place
// found (for a move towards the start, the record's new offset).
int ResortRecord(CStoreContext& context, int row, int offset, int pedalOffset, bool updateMidi);

}  // namespace vuvoze
