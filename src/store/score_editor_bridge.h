#pragma once
// What the store asks of the score editor engine: the editor's services to the store.
//
// The editor lays out and measures symbols; it sits above the store. Its services reach the
// store through the store context of the score being worked on (CStoreContext::Editor): the
// score editor's own context carries them, and a tool or test that works on a score without
// a document hands them to the context it makes. A context made without them runs without an
// editor: each call does nothing and returns the value stated below, which the callers treat
// as "the editor could not help" (a record stays where it was inserted, a text keeps the size
// it was given).

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

// Layout modes of the chord layout: 5 keeps a stem's vertical extent and adds no stem length
// (the stems of a column are not placed side by side either).
constexpr int kChordLayoutKeepHeight = 5;
// Layout modes of the chord and beam layout: the automatic one, and the beam group's
// preferred stem directions.
constexpr int kLayoutModeAuto = 1;
constexpr int kBeamModeDown = 2;
constexpr int kBeamModeUp = 3;

class CStoreContext;
struct ScoreHeader;

class IScoreEditorBridge {
 public:
  virtual ~IScoreEditorBridge() = default;
  // Moves the record at `offset` of the row's current staff to its place among the records
  // by anchor x. The offset at which it now stands, counted before its own removal (a caller
  // whose record moved forward subtracts the record's length); 0 or less when it did not
  // move. Inert: 0.
  virtual int SortRecordIntoPlace(CStoreContext& context, int row, int offset, int partner, int flag);
  // Measures the text record at `offset` with the font of its text style and sets its
  // rectangle from the text's metrics. The offset afterwards; -1 when the score has no view
  // to measure with. Inert: -1.
  virtual int MeasureTextObject(CStoreContext& context, int row, int offset);
  // Lays out the lyrics of the row's staff. Inert: nothing.
  virtual void LayoutLyrics(CStoreContext& context, int row);
  // Lays out the chord column at `column` of the row's current staff: each stem at its own
  // anchor x, then (mode other than kChordLayoutKeepHeight, more than one stem) the stems side
  // by side, `position` being the note position a dragged note gives. The column's offset;
  // -1 for a record that is no "vrte" or "grcn". Inert: -1.
  virtual int LayoutChord(CStoreContext& context, int column, int mode, int row, int position);
  // Sets the rectangle of the tempo mark at `offset` of the row's current staff at x: with
  // `flag` x is a staff x used as it is, without it a page x moved four line spaces left. The
  // offset; -1 for a negative offset. Inert: -1.
  virtual int LayoutTempoMark(CStoreContext& context, int row, int offset, int x, int flag);
  // Sizes the record at `offset` on row 0's current staff to the glyph of the palette symbol
  // its tag and value byte (+16) name, anchor at half its width. The offset; -1 when there is
  // no such record or palette symbol. Inert: -1.
  virtual int FitTaggedSymbol(CStoreContext& context, uint32_t tag, int offset);
  // True when a note entered now through the context is to be sounded (the program's
  // playback option and the edit state of the score's editor both allow it). Inert: false.
  virtual bool CanSoundInsertedNote(CStoreContext& context);

  // ---- signatures, beam groups and ties -----------------------------------------------------
  // Each lays out the record at `offset` of the row's current staff with its left edge at staff
  // x `x` (a clef: glyph and size from its type; a key signature: its accidentals; a time
  // signature: its digits, top 0, bottom from the staff). The offset; -1 for a negative offset
  // or another record. Inert: -1 (the record keeps the rectangle it was given).
  virtual int LayoutClef(CStoreContext& context, int offset, int x, int row);
  virtual int LayoutKeySignature(CStoreContext& context, int offset, int x, int row);
  virtual int LayoutTimeSignature(CStoreContext& context, int offset, int x, int row);
  // Lays out the beam group of the stem at `stem` on the row's staff; `mode` 3 prefers stems
  // up, 2 down, 1 automatic. Inert: nothing.
  virtual void LayoutBeamGroup(CStoreContext& context, int stem, int mode, int row);
  // Recomputes the control points of the tie whose records stand at `begin` and `end` on row
  // 0's staff from its two note anchors (page points); `below` curves it under them. The
  // begin offset; -1 when it cannot. Inert: -1.
  virtual int ShapeTie(CStoreContext& context, int begin, int end, Point from, Point to, bool below);
  // Shapes the slur whose records stand at `begin` and `end` on row 0's staff over the chord
  // columns meeting `chords` (staff-relative), bending below (side > 0), above (< 0) or to its
  // stored side (0); with `ends` between those two points instead. The begin offset; -1 when
  // it cannot. Inert: -1.
  virtual int ShapeSlur(CStoreContext& context, int begin, int end, const Rect& chords, int side, const Rect* ends);
  // Ties the note at `first` of row 0's staff to the note at `second` (-1: the next note of
  // its pitch, in this system or the next), above for `direction` < 0, else below. ids (three,
  // may be null) receive the begin and end records' offsets and, across a system break, the
  // end's staff index; -1 where none. 1 when the note is tied afterwards, 0. Inert: 0.
  virtual int InsertTie(CStoreContext& context, int first, int second, int direction, int* ids);
};

// The services of a context that runs without an editor (every call inert).
IScoreEditorBridge& InertEditorServices();

}  // namespace vuvoze
