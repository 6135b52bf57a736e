#pragma once
// What the store asks of the score editor engine, through one installable bridge.
//
// The editor lays out and measures symbols; it sits above the store, so it installs its
// bridge at start-up. Until then the default bridge is inert: each call does nothing and
// returns the value stated below, which the callers treat as "the editor could not help"
// (a record stays where it was inserted, a text keeps the size it was given).

#include <cstdint>

namespace vuvoze {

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
  // Lets the editor of the score that works on `h` lay out the lyrics of the row's staff;
  // nothing when no open score works on `h`. Inert: nothing.
  virtual void LayoutLyrics(ScoreHeader* h, int row);
};

// The installed bridge (never null).
IScoreEditorBridge& ScoreEditorBridge();
// Installs bridge (not owned); nullptr installs the inert default again. Returns the previous
// one.
IScoreEditorBridge* SetScoreEditorBridge(IScoreEditorBridge* bridge);

}  // namespace vuvoze
