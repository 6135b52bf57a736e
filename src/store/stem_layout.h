#pragma once
// Stem-group layout: the stems of one chord column placed side by side so that their note
// heads do not collide, and the note lookups of a point and of a column.
//
// The chord layout of the editor first lays out every stem of a column at its own anchor x
// (CStemCursor::LayoutAt, chord_cursors.h); for a column of more than one stem it then calls
// CVrteCursor::LayoutStems, which enters each stem, in column order, as a StemGroup and runs
// a CStemGroupLayout: each stem is placed after the earlier stems whose extents overlap its
// own vertically, by rules on the directions, value codes, voices and head sides of the two.
//
// Coordinates are the staff coordinates of the records; sizes come from the symbol extents
// scaled to the staff (notation/symbol_extents.h) on the row's geometry without zoom; U is the
// geometry's unit, a 32nd of the staff height.
//
// Record fields: "stem" +6 anchor offset, +8 Rect16, +16 value code, +18 flags (0x01 the flag
// glyph counts, 0x04 down, 0x08 up, high nibble the note count), +19 low six bits the voice;
// "not~" +9 position, +10 head side (exactly 0x80: a right-side head; anything else a
// left-side head).

#include <cstdint>
#include <vector>

#include "notation/staff_geometry.h"
#include "notation/symbol_extents.h"
#include "store/chord_cursors.h"

namespace vuvoze {

class CStoreContext;

// One stem of the column being laid out: a cursor on it and the positions of its heads.
struct StemGroup : CStemCursor {
  // Copies the cursor's position, takes its stem record and enters the positions of the
  // stem's notes by side.
  void Init(const CStemCursor& cursor, int headWidth);
  // x + the head width when the stem has heads on both sides and points down (or its value
  // code is below 3), so that its left-side heads start at x; else x.
  int AdjustForLeftHeads(int x) const;
  bool HasLeftOnly() const { return !m_aLeft.empty() && m_aRight.empty(); }
  bool HasRightOnly() const { return m_aLeft.empty() && !m_aRight.empty(); }
  bool HasBothSides() const { return !m_aLeft.empty() && !m_aRight.empty(); }
  bool HasNotes() const { return !m_aLeft.empty() || !m_aRight.empty(); }

  SymbolRecord* m_pStem = nullptr;
  int32_t m_nHeadWidth = 0;
  std::vector<int32_t> m_aLeft;   // positions of the left-side heads, in note order
  std::vector<int32_t> m_aRight;  // positions of the right-side heads
  // Bounds of all notes and of each side; a low bound without a note is the largest int and
  // a high bound the smallest, so that comparisons with real positions fail.
  int32_t m_nLow = 0;
  int32_t m_nHigh = 0;
  int32_t m_nLowLeft = 0;
  int32_t m_nLowRight = 0;
  int32_t m_nHighLeft = 0;
  int32_t m_nHighRight = 0;
};

class CStemGroupLayout {
 public:
  // A layout for the column of `column` (its context and row), with the chord layout's mode,
  // the grace flag, the Overlap Notes option and the note position to pass on.
  CStemGroupLayout(CVrteCursor* column, bool grace, int mode, bool overlapNotes, int position);
  CStemGroupLayout(const CStemGroupLayout&) = delete;
  CStemGroupLayout& operator=(const CStemGroupLayout&) = delete;

  // Enters the stem the cursor stands on, with its head width, after those entered before.
  void Add(const CStemCursor& stem, int headWidth);
  // Places every group in column order (a layout without groups does nothing).
  void Run();
  // The left head x that group i needs beside group j, j placed before i.
  int PlaceAfter(int i, int j);
  bool StemsOverlapVertically(int i, int j);
  // Both value codes 4 or more, or both 3.
  bool SameHeadShape(int i, int j);
  // +U, 0 or -U: how far group i starts beyond group j's right edge.
  int HeadSideShift(int i, int j);
  // The up-stem group's left-side heads and the down-stem group's right-side heads meet only
  // in notes of the same positions.
  bool SharesUnisons(int up, int down);
  // Group i; std::out_of_range for an index outside the list.
  StemGroup& GetGroup(int i) { return m_aGroups.at(size_t(i)); }
  int GetCount() const { return int(m_aGroups.size()); }

  CStaffGeometry m_Geometry;
  CSymbolExtents m_Metrics;
  CVrteCursor* m_pColumn;
  bool m_bGrace;
  int32_t m_nMode;
  bool m_bOverlapNotes;
  int32_t m_nPosition;
  std::vector<StemGroup> m_aGroups;
};

// The width of the head glyph of a value code (the grace head for a grace column) on the
// geometry's staff.
int GetNoteHeadWidth(const CStaffGeometry& geometry, int value, bool grace);
// The Overlap Notes option of the score menus (bit 3 of byte 44 of the VEZDocument block) of
// h's score.
bool IsOverlapNotesOn(const ScoreHeader* h);

// CStemCursor::FindNoteAt with the point on the context's score; the note offset, -1 when
// none.
int FindNoteAtPoint(CStoreContext& context, int row, int16_t x, int16_t y);
// The lyric of the chord column at `offset` of the row's staff; null when the header is null,
// the row is not 0-3 or has no staff or the record is no "vrte".
const char* GetColumnLyricAt(ScoreHeader* h, int row, int offset);

}  // namespace vuvoze
