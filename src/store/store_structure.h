#pragma once
// Structure changes at row 0: inserting and removing score-parts, pages, systems and staff
// blocks, and applying a staff list to a system.
//
// Insertion (n): row 0 must stand at least at the parent level's depth; on a parent with no
// items any n is taken as 0; standing exactly at the parent's depth only n = 0 is accepted.
// n = 0 puts the new item first, n > 0 after row 0's current item, n < 0 before it. Limits
// (32 parts, 64 pages, 36 systems, 36 staves) are checked first: a refused insertion
// returns 0 and changes nothing. On success row 0 stands on the new item; rows 1-3 keep
// their indices (and so may name other items until they move).
//
// Removal works at row 0's current item. Every row's index at that level is saved, rows
// 1-3 leave that level, the item is removed with everything below it, and every row that
// stood at that level enters, on its own parent, the item with its saved index (else the
// last one) and the first item of each level below.
//
// Staff blocks removed from a system are freed once no header version holds them and no
// row stands on them; a block that another version still names stays for that version.

#include "store/score_blocks.h"

namespace vuvoze {

// A new score-part with the given name (at most 127 bytes kept) and abbreviation (at most
// 15); null strings are empty. Its voices get their default settings and it takes the
// PageFormat in force.
int InsertPart(CScoreStore* store, ScoreHeader* h, int n, const char* name, const char* abbreviation);
// A new page; it takes the PageFormat in force.
int InsertPage(CScoreStore* store, ScoreHeader* h, int n);
// A new system with that rectangle; it gets its own copy of the StaffList in force (no
// staff blocks are made: see CreateStaffBlocks).
int InsertSystem(CScoreStore* store, ScoreHeader* h, int n, const Rect16& rect);
// A new staff block of kNewStaffBlockBytes with that rectangle, initialised (InitStaffBlock).
// Row 0's slots move with the staves after it; the new staff's slot starts empty.
int InsertStaffBlock(ScoreHeader* h, int n, const Rect16& rect);

// Remove row 0's current part (only when the score has more than one), page or system.
// 1, or 0 (nothing changed) when row 0 is not that deep or a staff cannot be detached.
int RemovePart(CScoreStore* store, ScoreHeader* h);
int RemovePage(CScoreStore* store, ScoreHeader* h);
int RemoveSystem(CScoreStore* store, ScoreHeader* h);
// Takes row 0's staff block out of its system (row 0 is left at system depth; its slots move
// with the later staves). Refused (0) when row 0 stands on no staff, or while the store's
// staff-copy ring holds copies that redo could bring back.
int DetachStaffBlock(CScoreStore* store, ScoreHeader* h);

// At exactly system depth: when the system's own list is not in force, list is copied into
// it; then the system's staves are synchronised with list (SyncSystemStaves). 1; 0 at other
// depths or without a list.
int ApplySystemStaffList(CScoreStore* store, ScoreHeader* h, int row, StaffList* list);
// Row 0 on a system whose staves mirror `current`: staves are matched with `target` by
// part-staff number (both lists in ascending order); staves no longer wanted are detached,
// missing ones get new blocks (empty rectangle) at their places. Then the spacing of
// current's last entry is written into the last entry of both lists, target is copied over
// current and row 0 steps to the next staff (GoToStaff kStepNext). 1; 0 when a list is
// missing or a staff cannot be made or detached.
int SyncSystemStaves(CScoreStore* store, ScoreHeader* h, StaffList* current, StaffList* target);

}  // namespace vuvoze
