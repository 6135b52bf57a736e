#pragma once
// The undo history of a score: a ring of 150 entry kinds with four rings of saved things
// beside it (whole-score files, cursor sets, staff copies, header versions).
//
// Index
//   entry kinds and scopes
//   SetUndoEnabled, SetUndoRecording, BeginUndoHistory        switching on, the base
//   BeginBlockUndo, RecordScopeCopies, RecordStaffAfter,        recording an edit
//   RecordScoreFile, PushStaffCopy, RecordSystemCopies, CancelUndoEntry
//   UndoStep, RedoStep, CanUndo, CanRedo                        walking the history
//   DropOldestUndoEntry, DropNewestUndoEntry, DropRedoEntries,  trimming
//   ClearUndoHistory
//
// Rings. Each ring has three indices oldest, current, newest; its entries are those after
// oldest up to newest, current is the last one in effect and those after it can be redone;
// indices advance modulo the ring's size. The undo ring's first entry after oldest is the
// base of the history and is never undone. The undo ring keeps at most 149 entries (the slot
// at oldest holds none): adding the entry that lands on oldest drops the oldest entry. A
// sub-ring is full when its oldest index equals its current index and that slot is in use;
// it then holds as many things as it has slots, and the oldest undo entries are dropped
// before anything is added to it.
//
// Every undo entry of kind 512, 64, 32 and 16 owns one slot of its sub-ring, in the same
// order; each sub-ring keeps one more thing at its oldest end than the undo ring names (the
// state at the base: the copy and cursor set taken by BeginUndoHistory, the pair of base
// files, the first header version), so dropping the oldest entry frees the sub-ring's
// oldest thing.
//
// What an edit leaves, by scope (the numbers of the editor's undo bracket):
//   32  (whole score)  one kind-32 file before, one after
//   128 (one system)   before: marker, a copy of each staff of row 0's system, marker,
//                      cursor set; after: marker, copies, marker
//   256 (two systems)  the same for row 0's system and the one after it (the next system of
//                      the page, else the first system of the next page; at the end of the
//                      score row 0's system again), each group between two 256 markers
//   512 (one staff)    before: a copy of row 0's staff, cursor set; after: a copy
// A staff copy is the staff block's m_nCapacity bytes in a new block, with the live row 0
// (naming part, page, system and staff) and the live version's index.
//
// Failures. Recording functions return 1 or 0 and never leave half a group: running out of
// memory shows message 24578 and takes back what the call had added. Undo and redo return 0
// and change nothing when the history has no entry to use, when a snapshot they need cannot
// be read or does not fit the score (message kStrUndoReadFailed), or when a staff block cannot
// grow to take its copy back.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// Entry kinds of the undo ring (CScoreStore::m_aUndoKind); kUndoHeaderVersion is 16.
constexpr int16_t kUndoScoreFile = 32;   // a whole-score file
constexpr int16_t kUndoCursorSet = 64;   // rows 0-2 as they stood when an edit began
constexpr int16_t kUndoOneSystem = 128;  // opens and closes the copies of one system
constexpr int16_t kUndoTwoSystems = 256;
constexpr int16_t kUndoStaffCopy = 512;  // one saved staff block

// Scopes of an edit, as the editor's undo bracket takes them.
constexpr int kScopeScore = 32;
constexpr int kScopeSystem = 128;
constexpr int kScopeSystemPair = 256;
constexpr int kScopeStaff = 512;

// The message shown when an undo or redo step could not read what it needs.
constexpr uint32_t kStrUndoReadFailed = 65280;

// The two switches; nothing is recorded by the block-edit functions unless both are set.
void SetUndoEnabled(CScoreStore* store, int flag);
void SetUndoRecording(CScoreStore* store, int flag);

// Records the loaded score as the base of the history: the rings are reset to hold only
// their bases, row 0 of the live header goes to the first staff, the whole score is written
// twice (file slots 1 and 2; a failed write leaves the slots empty, whole-score steps then
// have no base), row 0's staff is copied (copy slot 1) and row 0 saved (cursor set 1);
// recording and undo are switched on. 1, or 0 (message 24578) when the copy cannot be made.
int BeginUndoHistory(CScoreStore* store);
// Records the beginning of an edit of scope 128, 256 or 512: drops redo entries, makes room
// for a cursor set, records the copies of the scope and the cursor set. 1, or 0 when undo is
// off, when something to redo cannot be dropped, row 0 does not stand on a staff, or memory
// is exhausted (nothing of this call kept).
int BeginBlockUndo(CScoreStore* store, int scope);
// Records the copies of scope 128 or 256 at row 0's system (see above); row 0 must stand on
// a staff and is put back there. 1, or 0 (nothing of this call kept).
int RecordScopeCopies(CScoreStore* store, int scope);
// Records the end of a scope-512 edit: one copy of row 0's staff, when undo is enabled and
// recording and row 0 stands on a staff. 1 or 0.
int RecordStaffAfter(CScoreStore* store);
// Records a whole-score file (the beginning and the end of a scope-32 edit alike), when undo
// is enabled: drops redo entries, makes room, writes the live score. 1, or 0 (nothing kept)
// when the file cannot be written.
int RecordScoreFile(CScoreStore* store);
// Takes back the beginning of an abandoned edit when it is the newest entry: a kind-32 file,
// or a cursor set with the copies recorded before it. 1 when taken back (also for a staff
// copy, which is left), 0 for other kinds or an empty ring.
int CancelUndoEntry(CScoreStore* store);
// Adds one kind-512 entry holding a copy of `staff` (a block of the live version). 1, or 0
// (nothing kept) when redo entries cannot be dropped or memory is exhausted (message 24578).
int PushStaffCopy(CScoreStore* store, const StaffBlock* staff);
// Adds a marker, a copy of every staff of row 0's system (row 0 walks them) and the closing
// marker, then puts row 0 back on its staff. 1; -1 when row 0 could not be put back (the
// entries are kept); 0 (nothing kept) when row 0 is above system depth or a copy fails.
int RecordSystemCopies(CScoreStore* store, int marker);

// Undoes the current entry (see undo_steps.cpp for each kind). The kind undone, or 0 when
// nothing was undone. *header takes the live version when it changes.
int UndoStep(CScoreStore* store, ScoreHeader** header);
// Redoes the entry after current. The kind now current, or 0.
int RedoStep(CScoreStore* store, ScoreHeader** header);
int CanUndo(CScoreStore* store);
int CanRedo(CScoreStore* store);

// Drops the oldest entry (a kind-32 entry with the rest of its pair) and frees the oldest
// thing of its sub-ring. The kind dropped; 0 for a marker (dropped) and when refused:
// something can be redone, or the ring is empty.
int DropOldestUndoEntry(CScoreStore* store);
// Drops the newest entry and frees its thing (a kind-32 entry with a version entry and the
// file of the pair before it); current steps back with it when it was the newest. 1, or 0
// when the ring is empty or the newest entry is the live header version.
int DropNewestUndoEntry(CScoreStore* store);
// Drops newest entries until nothing can be redone. 1, or 0 when a drop is refused.
int DropRedoEntries(CScoreStore* store);
// Frees every header version but the live one, deletes every whole-score and version file,
// frees every staff copy and clears every cursor set; the rings are emptied and both flags
// cleared.
void ClearUndoHistory(CScoreStore* store);

}  // namespace vuvoze
