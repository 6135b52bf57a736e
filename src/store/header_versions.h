#pragma once
// Score-header versions and structure edits.
//
// Index
//   CopyScorePart ... CopyPartWithPages, ShareStaffInto     copying structure between headers
//   CopyScoreHeaderFields, DuplicateGlobalBlock, FreeTempoBlock  score-wide fields
//   CreateWorkHeader, BuildWorkHeader, CopyWorkHeaderFields, CommitHeaderVersion,
//   FreeWorkHeader, FreeHeaderVersion                        versions and the work copy
//   FreePartBlocks, FreePageBlocks, FreeSystemBlocks, ReleaseStaffBlock   releasing
//   RepositionRowsByStaff, RepositionWorkRows, RepositionAfterCommit      rows after an edit
//   UndoHeaderVersion, RedoHeaderVersion                     called by UndoStep and RedoStep
//
// A structure edit works on a copy: CreateWorkHeader, BuildWorkHeader and RepositionWorkRows
// begin it; the caller changes the work copy (slot kWorkHeaderSlot); CommitHeaderVersion
// makes the next version of the ring of eight live (empty), CopyWorkHeaderFields and the
// caller's re-pagination fill it, FreeWorkHeader and RepositionAfterCommit end it. Each
// committed edit is one kind-16 undo entry.
//
// Versions share their staff blocks wherever a staff did not change: part, page and system
// blocks are copied, staff blocks are named by the same handle in several versions. A staff
// block is freed when no header of the store holds it any more and no row stands on it.
//
// Version files: slot v of CScoreStore::m_aHeaderFile names the snapshot of version v as it
// stood when it was last left; undo and redo of a version read it back, since its staff
// blocks may have been changed by later edits.
//
// Copy functions take the target header (inserting at its row 0 by the insertion rule of
// store_structure.h, n: 0 first, > 0 after row 0's item, < 0 before it) and the source
// header, whose row 3 names what is copied; they return 1, or 0 (nothing inserted) when a
// row is not where it must be or an insertion is refused.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// A new score-part with the source part's name, abbreviation, PageFormat, PartStaves, four
// leading bytes and part settings; also copies the score's title and composer. Source row 3
// exactly on a part.
int CopyScorePart(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// A new page with the source page's PageFormat, image file name and number and flags byte.
// Source row 3 on a page or deeper.
int CopyScorePage(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// A new system (no staves) with the source system's rectangle, own StaffList and flags
// byte. Source row 3 exactly on a system.
int CopySystemInto(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// The source staff block itself (shared) into the target's system: target row 0 at system
// depth or deeper, at most 35 staves there before; on no staff only n = 0. Row 0 enters the
// new staff. Source row 3 exactly on a staff.
int ShareStaffInto(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// CopySystemInto, then every staff of the source system shared in order. Source row 3 on
// the system (left there).
int CopyScoreSystem(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// CopyScorePage, then every system with its staves. Source row 3 on the page (left there).
int CopyPageWithSystems(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// CopyScorePart, then every page with its systems. Source row 3 on the part (left there).
int CopyPartWithPages(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source);
// Every part of the source, with its pages and systems, after what the target holds (its
// rows at header depth: the first part goes first). Source row 3 ends at header depth.
int CopyAllParts(CScoreStore* store, ScoreHeader* target, ScoreHeader* source);

// Copies the score-wide fields: instrument and stave-template tables, PageFormat, title,
// composer, tempo, measure-number offset, tempo note value, a duplicate of the tempo-curve
// block (none when the source has none; the target's old one is freed) and the playback
// bytes. The target's four rows and the source's row 3 are put at header depth; rows 0-2 of
// the source keep their places. 1; 0 for a null header or when the duplicate cannot be made.
int CopyScoreHeaderFields(ScoreHeader* target, ScoreHeader* source);
// A new zero-filled block of `size` bytes, locked, holding the source's bytes (the source
// block is locked for the copy when no address is given). Size 0 or no source: no block and
// 1. 0 (message 24578) when memory is exhausted.
int DuplicateGlobalBlock(MemHandle* block, void** address, MemHandle source, const void* sourceAddress, int size);
// Unlocks and frees the header's tempo-curve block; its size becomes 0.
void FreeTempoBlock(ScoreHeader* h);

// A new work copy (an older one is freed first): an empty header block in slot
// kWorkHeaderSlot, locked. Its address, or null (message 24578).
ScoreHeader* CreateWorkHeader(CScoreStore* store);
// Fills the work copy from the live version: its score-wide fields and every part, sharing
// all staff blocks. 1 or 0.
int BuildWorkHeader(CScoreStore* store);
// CopyScoreHeaderFields (live, work).
int CopyWorkHeaderFields(CScoreStore* store);
// Makes the next version of the ring the live one: drops redo entries, needs row 0 of the
// live version at header depth or deeper and the live version to be the newest, makes room
// in the ring (dropping oldest undo entries), writes the live version's file, and adds a
// kind-16 entry. The new, empty header (rows at header depth); null (ring and history as
// they were, except dropped entries) when refused or memory is exhausted.
ScoreHeader* CommitHeaderVersion(CScoreStore* store);
// Frees the work copy's parts, pages, systems and tempo-curve block and the block itself;
// staff blocks stay while a version holds them. 1.
int FreeWorkHeader(CScoreStore* store);
// Frees version m_nHeaderBase with its parts, pages, systems, tempo-curve block and the staff
// blocks no other header holds, and clears its slot. 1; 0 for the live version (unless the
// store is being destroyed) or an empty slot.
int FreeHeaderVersion(CScoreStore* store);

// Release row 0's current part, page or system with everything below it (row 0 exactly at
// that depth; for a system at system depth or deeper), freeing staff blocks that no header
// of the store holds any more; the parent's handles close up and row 0 is left at the
// parent's depth. Rows 1-3 that stood inside go to the parent's depth. 1, or 0.
int FreePartBlocks(CScoreStore* store, ScoreHeader* h);
int FreePageBlocks(CScoreStore* store, ScoreHeader* h);
int FreeSystemBlocks(CScoreStore* store, ScoreHeader* h);
// Takes row 0's staff block out of its system and frees it when exactly one kept version
// holds it (row 0 is left at system depth); else leaves it. 1 when released, 0 otherwise.
int ReleaseStaffBlock(CScoreStore* store, ScoreHeader* h);

// Moves rows 0-2 of target to the staff whose block row 0 of source stands on; when no
// staff of target holds it, to the first later staff of source that target holds, then the
// first from the start of source, else to part 0, page 0, system 0, staff 0. 1.
int RepositionRowsByStaff(ScoreHeader* target, ScoreHeader* source);
// From the live version to the work copy / from the previous version to the live one.
int RepositionWorkRows(CScoreStore* store);
int RepositionAfterCommit(CScoreStore* store);

// Undo and redo of a committed structure edit (the current / next undo entry is of kind 16):
// the previous / next version becomes live, its file is read back into it, rows 0 and 1 go
// to row 0's system and staff 0, the MIDI sequence is rebuilt. Nothing changes (false, a
// message shown) when a version file cannot be written or read.
bool UndoHeaderVersion(CScoreStore* store, ScoreHeader** header);
bool RedoHeaderVersion(CScoreStore* store, ScoreHeader** header);

}  // namespace vuvoze
