#pragma once
// Cursor rows: navigation level by level, saved positions and the page accessors.
//
// All access to a score goes through the four rows of its header. A row stands at some
// depth (kDepthHeader ... kDepthStaff) and holds a lock on every block it stands on, with
// its address cached in the row; leaving a level unlocks it. Row 0 is the editing row, rows
// 1 and 2 belong to the score views, row 3 walks and copies. An operation that moves a row
// for its own purposes puts it back.
//
// Index
//   GetStoreCursor, GetCursorDepth, Get...Count, Get...Index   reading a row
//   GoToPart, GoToPage, GoToSystem, GoToStaff                  the stepping rule
//   LeavePart, LeavePage, LeaveSystem, LeaveStaff, LeaveToHeader
//   GoToRowPosition, SavePosition, RestorePosition, CopyCursorPosition
//   GetPageImageName, Get/SetPageImageNumber, IsFirstPage, IsLastPage
//
// Stepping rule (GoTo functions, n): the row must be at least at the parent level's depth.
// Standing exactly at the parent's depth, kStepNext means the first item; otherwise a
// negative n is relative to the current index and kStepNext means the next item. An n out of
// range returns 0 and leaves the row unchanged, so a walk enters kStepNext until 0 and stays
// on the last item. On success the row leaves its current item of that level (and all
// below), enters item n and the function returns the level's depth code.
//
// A row keeps the record position (slot) of every staff of its system while it moves
// between those staves; leaving the system clears the slots.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// The row record itself; null for a null header or a row outside 0-3.
StoreCursor* GetStoreCursor(ScoreHeader* h, int row);

int GetCursorDepth(ScoreHeader* h, int row);  // -1 for an invalid row
int GetPartCount(ScoreHeader* h);             // any depth; -1 for a null header
int GetPageCount(ScoreHeader* h, int row);    // -1 above part depth
int GetSystemCount(ScoreHeader* h, int row);  // -1 above page depth
int GetStaffCount(ScoreHeader* h, int row);   // -1 above system depth
int GetPartIndex(ScoreHeader* h, int row);    // -1 when not on a part
int GetPageIndex(ScoreHeader* h, int row);
int GetSystemIndex(ScoreHeader* h, int row);
int GetStaffIndex(ScoreHeader* h, int row);

// Enter an item by the stepping rule; the depth code, or 0. GoToPage also sets the page
// image geometry of its score (GetPageImage) from the PageFormat in force when its m_nSetup1
// is non-zero. GoToStaff puts the row on the record its slot keeps for that staff.
int GoToPart(ScoreHeader* h, int row, int n);
int GoToPage(ScoreHeader* h, int row, int n);
int GoToSystem(ScoreHeader* h, int row, int n);
int GoToStaff(ScoreHeader* h, int row, int n);

// Leave a level and everything below; the depth reached, or 0 when the row is above the
// level's parent (LeaveStaff: above system depth; LeaveSystem: above page depth ...).
// LeaveSystem and the levels above clear the row's staff slots.
int LeavePart(ScoreHeader* h, int row);    // 16
int LeavePage(ScoreHeader* h, int row);    // 32
int LeaveSystem(ScoreHeader* h, int row);  // 64
int LeaveStaff(ScoreHeader* h, int row);   // 128
// Puts the row at header depth: a freshly zeroed row is set up without unlocking anything,
// any other row leaves everything. 16, or 0 for an invalid row.
int LeaveToHeader(ScoreHeader* h, int row);

// Moves the row to system n of the part, the systems counted across the part's pages; false
// when the part has no such system.
bool GoToPartSystem(ScoreHeader* h, int row, int part, int n);

// Moves the row to the part, page, system and staff indices of saved, starting at the
// beginning of the staff. 1 when all four steps succeeded, 0 at the first failure (the row
// stays where that step left it).
int GoToRowPosition(ScoreHeader* h, int row, const StoreCursor* saved);
// Fills pos from the row (the slot words are 0 when the row is on no staff); 1, 0 when the
// row or pos is invalid.
int SavePosition(ScoreHeader* h, int row, StorePosition* pos);
// Moves the row to the saved part, page, system and staff in turn, stopping at the first
// level that no longer exists or was not saved; when it then stands on a staff, the slot's
// offsets come back and its record address is recomputed. 1, 0 when the row or pos is
// invalid.
int RestorePosition(ScoreHeader* h, int row, const StorePosition* pos);
// The destination row enters the source row's part, page, system and staff and takes over
// its slot for that staff. 1, or -1 when a step fails (the destination may have moved
// partway).
int CopyCursorPosition(ScoreHeader* h, int source, int destination);

// The current page's image file name (256 bytes); null above page depth.
char* GetPageImageName(ScoreHeader* h, int row);
// The current page's image number; 0 above page depth.
int GetPageImageNumber(ScoreHeader* h, int row);
// Stores a new image number; the old one, or 0 (nothing changed) above page depth.
int SetPageImageNumber(ScoreHeader* h, int row, int number);
// On part 0 and page 0 / on the last part and its last page.
bool IsFirstPage(ScoreHeader* h, int row);
bool IsLastPage(ScoreHeader* h, int row);

}  // namespace vuvoze
