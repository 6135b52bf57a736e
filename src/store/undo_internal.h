#pragma once
// Helpers shared by the undo history and the header versions; not part of the store's
// interface.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze::detail {

// Three indices of one ring, its size and how to tell whether a slot holds something. Slots
// that stop being entries are always cleared, so the slot at oldest holds something only
// when the ring has wrapped onto it (it is full: as many entries as slots).
struct RingView {
  CScoreStore* store;
  int16_t* oldest;
  int16_t* current;
  int16_t* newest;
  int size;
  bool (*used)(const CScoreStore*, int slot);

  int Next(int i) const { return (i + 1) % size; }
  int Prev(int i) const { return (i + size - 1) % size; }
  // Place of slot i counted from oldest: 1 for the first entry; size for the slot at oldest
  // when the ring has wrapped onto it, else 0 there.
  int Pos(int i) const {
    const int d = (i - *oldest + size) % size;
    return d == 0 && used(store, i) ? size : d;
  }
  int Depth() const { return Pos(*current); }  // 1 when current is the base
  int Length() const { return Pos(*newest); }  // entries kept
  bool CanRedo() const { return *current != *newest; }
  // True when slot i holds an entry (after oldest, up to newest).
  bool Holds(int i) const { return Pos(i) >= 1 && Pos(i) <= Length(); }
  // Nothing can be added before the oldest entry is dropped.
  bool Full() const { return *oldest == *current && used(store, *oldest); }
  // Slot i moved by n (negative: back).
  int Step(int i, int n) const { return ((i + n) % size + size) % size; }
};

RingView UndoRing(CScoreStore* s);
RingView FileRing(CScoreStore* s);
RingView CursorRing(CScoreStore* s);
RingView CopyRing(CScoreStore* s);
RingView VersionRing(CScoreStore* s);

// Drops oldest undo entries while the sub-ring is full; false when a drop makes no progress.
bool MakeRoom(CScoreStore* s, const RingView& ring);
// Adds an entry of that kind after current (current and newest move to it), dropping the
// oldest entry when the ring would overflow. False when no room could be made.
bool AddUndoEntry(CScoreStore* s, int16_t kind);
// Sets m_bCanUndo and m_bCanRedo from the ring.
void UpdateUndoFlags(CScoreStore* s);

// The live header.
ScoreHeader* LiveHeader(CScoreStore* s);
// Frees the staff copy in slot i of the copy ring and marks the slot unused.
void FreeCopySlot(CScoreStore* s, int i);
// Clears cursor set i.
void ClearCursorSet(CScoreStore* s, int i);

// The undo history's cursors (the cursor sets and the row of each staff copy) are a third of
// a megabyte that most stores never use (a score read to be played, converted or printed
// records no edit): a store makes them when its history first keeps a cursor, and they are
// reached only through the functions below.
//
// Cursor set i (kCursorRows cursors), and row 0 as it stood when the staff copy in slot i was
// taken: zero cursors while the history has kept none.
const StoreCursor* KeptCursorSet(const CScoreStore* s, int i);
const StoreCursor& KeptCopyRow(const CScoreStore* s, int i);
// The same to be written (the history's cursors are made, all clear, when they were not yet);
// null when memory for them is exhausted (told to the user).
StoreCursor* CursorSetToKeep(CScoreStore* s, int i);
StoreCursor* CopyRowToKeep(CScoreStore* s, int i);
// Frees the history's cursors (with the store).
void FreeUndoCursors(CScoreStore* s);

// Frees the header in slot `slot` (0-7 a version, kWorkHeaderSlot the work copy) with all its
// part, page and system blocks, its tempo-curve block and the staff blocks that no other
// header of the store holds and no row stands on, and clears the slot.
void FreeHeaderSlot(CScoreStore* s, int slot);
// Frees the oldest kept version (when at least two are kept, or while the store is being
// destroyed) and its version file; the version ring's oldest index advances.
void DropOldestVersion(CScoreStore* s);
// Frees the newest version when it is not the live one and at least two are kept (or while
// the store is being destroyed) and deletes its file; newest steps back. False when refused.
bool DropNewestVersion(CScoreStore* s);

// Makes the version before (after) the live one live again: its version file is read into
// scratch and checked first, and nothing changes when that fails (message shown). Leaving
// the newest version writes its file first, so that it can be redone. The undo ring is not
// touched. *header (when not null) takes the new live version.
bool StepVersionBack(CScoreStore* s, ScoreHeader** header);
bool StepVersionForward(CScoreStore* s, ScoreHeader** header);

// Shows the message of a failed undo or redo read.
void ReportUndoReadFailed();

}  // namespace vuvoze::detail
