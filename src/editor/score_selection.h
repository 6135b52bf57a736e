#pragma once
// The selection of a score as the editor makes, clears and reads it.
//
// The selection lives in the store as marks (store/selection.h): bit 7 of a page or system
// (selected whole) and of a staff block (holds selected records), bit 6 of a page or system
// (holds a selection below it), bit 0 of a record. Every operation that changes the marks
// reports, in page units, the area whose drawing changed; an empty rectangle means nothing
// to redraw. CScoreContext::m_nSelectedCount holds the number of records the last rectangle
// selection selected.
//
// Index
//   ClearSelection, RectSpansSystems, SelectSystemsInRect,     rectangles
//   SelectRecordsInRect, SelectInRect, FixTupletSelection
//   GetSelectedMeasureRange, GetSelectedMeasureRangeInStaff     measure ranges (high << 16 | low)
//   GetChordParts, GetFirstStemAndNote, SetChordPositionAt      chords at an offset
//   CountSelectedColumns, MarkTrillStems
//   ClearMeasureSelection, SelectCurveNotes                     one staff (Edit Shape)

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;

// The voice argument that selects every voice.
constexpr int kAllVoices = 4;

// Clears every mark of the row's score-part; 1 plus the records whose bit was cleared
// (continuation records and chord columns not counted), 0 when row 3 cannot reach the
// score-part (nothing cleared, *redraw untouched). *redraw (may be null): the systems that
// were selected whole and the union of the cleared records.
int ClearSelection(CScoreContext& context, int row, Rect* redraw);
// True when the rectangle meets two systems of the row's page, or reaches left of a system,
// above it and below it.
bool RectSpansSystems(CScoreContext& context, int row, const Rect& rect);
// Selects every system of the row's page that the rectangle meets; *rect (may be null) the
// union of their rectangles. 1.
int SelectSystemsInRect(CScoreContext& context, int row, Rect* rect);
// Selects the records the rectangle meets, in the first system of the page that has any:
// chord columns through their stems (of the voice, kAllVoices every voice), pedal and line
// marks as whole groups (unless recordsOnly), beams not. *rect in: the rectangle; out: the
// union of the records counted. 1 plus their number.
int SelectRecordsInRect(CScoreContext& context, int row, Rect* rect, bool recordsOnly, int voice);
// The rubber band of the page layout: whole systems when it spans systems, else records.
// *rect in: the band (page units); out: the area to redraw (empty when nothing changed).
// True when something is selected.
bool SelectInRect(CScoreContext& context, int row, Rect* rect, bool clearFirst, int voice);
// After a band: a tuplet stays selected only when its first stem is, and then its
// continuations over selected stems join it. 1.
int FixTupletSelection(CScoreContext& context, int row);

// The lowest and highest measure holding a selected record (any record of a system selected
// whole) on the row's page, highest << 16 | lowest; 0 when none. The row is kept.
uint32_t GetSelectedMeasureRange(CScoreContext& context, int row);
// The same over the row's current staff.
uint32_t GetSelectedMeasureRangeInStaff(CScoreContext& context, int row);

// The chord column, stem and note that the record at offset belongs to (0 where none): the
// walk from the staff's start stops after the first record at or beyond offset; its offset
// (-1 at the end).
int GetChordParts(CScoreContext& context, int row, int offset, int* column, int* stem, int* note);
// The first stem and its first note after a chord column; the note's offset, 0 when the
// column has no note before the next column, negative at the end of the block.
int GetFirstStemAndNote(CScoreContext& context, int row, int column, int* stem, int* note);
// GetChordParts, then the column, stem and note become the row's current chord position.
int SetChordPositionAt(CScoreContext& context, int row, int offset);
// The chord columns with a selected stem on row 0's score-part (every stem of such a column
// becomes selected); INT_MAX when a whole system is selected.
int CountSelectedColumns(CScoreContext& context);
// While the trill tool is dragged: the stems of the row's staff whose left edge lies inside
// the rectangle (page units) and whose voice is the trill's are selected, the others not. 0.
int MarkTrillStems(CScoreContext& context, int row, Rect* rect);

// Clears the selected bit of every record of the row's staff; 1 plus how many were cleared,
// *out the union of their page rectangles (chord columns left out).
int ClearMeasureSelection(CScoreContext& context, int row, Rect* out);
// Selects the chord columns the tie or slur at offset joins; 1 plus their number, *out their
// union (page units).
int SelectCurveNotes(CScoreContext& context, int row, int offset, Rect* out);

}  // namespace vuvoze
