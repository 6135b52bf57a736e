#pragma once
// Pedal lines and line spanners: the "^" groups that the user draws and moves as one object.
//
// A pedal line is a "pedd" begin record over a rectangle with "ped^" marks along it (the last
// at its right end); a line spanner is a begin record ("cres", "acct", "ritt", "all8") with
// one end record ("cre^", "acc^", "rit^", "all^") at its right end. These groups create such
// a symbol from a rectangle, add marks, move it keeping its identity, and re-create it from
// its serialised form when the score clipboard is pasted. A refusal changes nothing; a move
// that fails halfway puts the staff's records back as they were.
//
// Record fields (offsets from the record's start; group fields of symbol_groups.h):
//   "pedd" (22)     +8..+15 rectangle, +16 id, +18 count, +20 (8 bits) style: 16 carries marks
//   "ped^" (16)     +8 distance from the line's left edge, +10 id, +12 index, +14 style
//   line begin (26) +16 id, +18 count, +20 style, +22 playback amount, +24 voice (-1: all)
//   line end (20)   +8 length of the line, +10 id, +12 index, +14 style, +16 playback amount
//                   at the end, +18 voice

#include <cstdint>

#include "store/symbol_groups.h"

namespace vuvoze {

constexpr uint8_t kPedalStyleWithMarks = 16;
// A pedal line or line spanner narrower than this many units (or exactly as wide) is refused.
constexpr int kMinLineWidth = 4;

class CPedalGroup : public CSymbolGroup {
 public:
  // A new empty pedal group: two member cursors on the row, no records yet.
  CPedalGroup(CStoreContext* context, int row);
  // The group of the "pedd" at `offset` (or of one of its "ped^" marks).
  CPedalGroup(CStoreContext* context, int row, int offset);

  // A pedal line over the page rectangle with its closing mark at the right end; the offset
  // of the "pedd" record, -1 (nothing written) for a group without members or a rectangle
  // empty or kMinLineWidth units wide or less.
  int Create(const Rect& page, int style);
  // Adds a mark at the page point to the pedal line there (its style must carry marks); the
  // mark's offset, or a value of 0 or less.
  int InsertMark(Point page, int style);
  // The whole line at the page point; true when the group is empty afterwards.
  bool DeleteAt(Point page);
  // The line again over the new page rectangle with its id, style and mark distances; the
  // member count; -1 (the staff as it was) on failure.
  int MoveTo(const Rect& page);
  // Makes the marks' distances grow along the member array; the member count.
  int SortMarks();
  // Re-creates a serialised pedal line in this group's staff; the size of the serialised
  // group (0 for null data or data that is no pedal line).
  int CopyFrom(const uint8_t* data) override;
};

class CLineGroup : public CSymbolGroup {
 public:
  // A new empty line group with two member cursors.
  CLineGroup(CStoreContext* context, int row);
  // The group of the record of `tag` at `offset`.
  CLineGroup(uint32_t tag, CStoreContext* context, int row, int offset);

  // A line spanner of `tag` over the page rectangle, or (null) over the selected stems of
  // the staff widened by a quarter staff height on both sides, their voice replacing
  // `value`. The begin record's offset; -1 (nothing written) when refused.
  int Create(uint32_t tag, int style, int value, const Rect* page);
  // A two-member line again over the new rectangle keeping its fields; 2, -1 on failure (the
  // staff as it was); a group of another size is left alone and its count returned.
  int MoveTo(uint32_t tag, const Rect& page);
  // Writes the voice into the begin (+24) and end (+18) records; 1, 0 when one is missing.
  int SetVoice(int voice);
  // The union of the selected stems' rectangles (staff coordinates) and their voice (-1 when
  // they differ); the number of selected stems.
  int GetSelectedStemsRect(Rect* out, int* voice);
  int CopyFrom(const uint8_t* data) override;
};

class COttavaGroup : public CLineGroup {
 public:
  COttavaGroup(CStoreContext* context, int row) : CLineGroup(context, row) {}
  COttavaGroup(CStoreContext* context, int row, int offset);
};

}  // namespace vuvoze
