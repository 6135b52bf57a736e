#pragma once
// Store blocks and levels: creating and destroying a score's store, a score's units,
// allocating and locking level blocks, initialising and growing staff blocks, and the
// accessors of a header and a cursor row.
//
// Index
//   CreateScoreStore, InitScoreStore, DestroyScoreStore    a store's life
//   Get...ScoreHeader                                       a store's versions
//   StoreOf, GetStoreUnits, SetStoreUnits, GetPageImage    a score's own units and page geometry
//   EnableMidiSync, IsMidiSyncEnabled                       a score's own "MIDI follows the score"
//   CreateScoreBlock, LockScoreBlock                        blocks (out of memory: message 24578)
//   InitStaffBlock, GrowStaffBlock, MoveTextPoolToEnd       staff blocks
//   CreateStaffBlocks                                       a system's staves from its list
//   CountStaffBlockUsers                                    who holds a staff block
//   Get...PageFormat, SetPageFormat, Get...StaffList, ...   accessors of a header and a row
//
// Contracts common to all functions here: a header is the address of a ScoreHeader kept in
// a store (its block locked); a row is 0-3, anything else is treated as a row that is not
// deep enough. Accessors return null (or -1 for counts) when the row is not deep enough and
// change nothing. Out of memory shows message 24578 with caption 24579 (Yes and No, the
// answer ignored) and fails the operation with its failure value.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// String ids of the store's out-of-memory message.
constexpr uint32_t kStrNoScoreMemory = 24578;   // "Can't allocate memory for score header buffer"
constexpr uint32_t kStrMessageCaption = 24579;  // "MESSAGE"

// Shows the store's out-of-memory message.
void ReportStoreOutOfMemory();

// A new zero-filled store, its block locked for its life; null when memory is exhausted.
// Its units are the 300 dpi ones (300, 4 and 50) and no symbol id is given out yet.
CScoreStore* CreateScoreStore();
// Creates the first score-header version (ring slot 1), sets up the rings, puts the four
// rows at header depth and clears the tempo curve and playback bytes. The new header, or
// null (nothing kept) when memory is exhausted.
ScoreHeader* InitScoreStore(CScoreStore* store);
// Clears the undo history (its files deleted, its staff copies freed), frees every header
// version and the work copy with all their blocks (a staff block shared by several versions
// once), then unlocks and frees the store block itself. 1; 0 for a null store. The store's
// address is invalid afterwards.
int DestroyScoreStore(CScoreStore* store);

// The store a header belongs to; null for a null header or one outside any store.
inline CScoreStore* StoreOf(const ScoreHeader* h) { return h ? h->m_pStore : nullptr; }
// The units of h's score; the 300 dpi ones for a header outside any store.
const StoreUnits& GetStoreUnits(const ScoreHeader* h);
// Sets the units of a store's score (recognition, as it writes a page measured in them).
void SetStoreUnits(CScoreStore* store, const StoreUnits& units);
// A score read from a file measures in the units it was recognised at: the units of the
// resolution of the PageFormat in force on its first page (the header's when it has none).
// A resolution outside kMinUnitDpi..kMaxUnitDpi leaves the units as they were. Walks with
// row 3, left at header depth.
void SetUnitsFromPageFormat(ScoreHeader* h);
// The geometry of the page h's rows last entered (all zero for a header outside any store).
const PageImageHeader& GetPageImage(const ScoreHeader* h);

// Whether edits of the store's score reach its MIDI sequence as they are made. Bulk commands
// switch it off, work, switch it on and rebuild the sequence. The switch belongs to the score:
// another score being recognised, edited or played at the same time keeps its own. Returns the
// previous state (true: it was on). A null store has no switch: it reads as on and is not
// switched.
bool EnableMidiSync(CScoreStore* store, bool on);
inline bool IsMidiSyncEnabled(const CScoreStore* store) { return !store || !store->m_bMidiSyncOff; }

// The live header (null for a null store), the version before it in the ring, the work copy
// of a structure edit (null when none).
ScoreHeader* GetCurrentScoreHeader(CScoreStore* store);
ScoreHeader* GetPreviousScoreHeader(CScoreStore* store);
ScoreHeader* GetWorkScoreHeader(CScoreStore* store);

// A new zero-filled movable block for the level of that depth code (kDepthHeader ...
// kDepthStaff; a staff block has kNewStaffBlockBytes); 0 on failure (message shown) or for
// an unknown depth.
MemHandle CreateScoreBlock(int depth);
// Locks a block and returns its address; null (message shown) when the lock fails.
void* LockScoreBlock(MemHandle block);

// Initialises the zero-filled staff block that row 0 stands on: its identity slot on the
// page (walking row 3, which is left at header depth), the staff-begin and staff-end records,
// the used, free and pool words, and its links to the score's MIDI sequence. Row 0's current
// record is left just after the staff-end record. 1; 0 when row 0 stands on no staff.
int InitStaffBlock(ScoreHeader* h);
// Grows the row's staff block by kStaffBlockGrowBytes: every row on that staff block is
// re-entered on the grown copy at its record position, the text pool moves to the new end,
// and the old block is freed when no header version or work copy of the current store holds
// it any more and no row stands on it (a header outside the store keeps it, since
// nobody can tell who else names it). The new capacity; 0 (nothing changed) when the row is
// on no staff, when the block would pass kMaxStaffBlockBytes or memory is exhausted.
int GrowStaffBlock(ScoreHeader* h, int row);
// Moves the text pool from the end of a block of oldCapacity bytes to the end of the block's
// m_nCapacity bytes and zeroes the bytes between the record stream and the pool.
void MoveTextPoolToEnd(StaffBlock* block, int oldCapacity);
// Builds the staff blocks of row 0's current system from the StaffList in force, one per
// entry (rectangle 0, 0, 0, the running height), and numbers the entries' own indices. 1;
// 0 when row 0 is above system depth, there is no list, the staves would pass 36, row 0
// stands exactly on a system that has staves already, or an insertion fails.
int CreateStaffBlocks(ScoreHeader* h);
// How many staves of all kept header versions hold that staff-block handle (the work copy
// is not counted). Rows are not moved.
int CountStaffBlockUsers(CScoreStore* store, MemHandle staff);

// The two tables of a header; null for a null header.
InstrumentTable* GetInstrumentTable(ScoreHeader* h);
StaveTemplateTable* GetStaveTemplates(ScoreHeader* h);
// The PageFormat stored at the row's level: the page's at page depth or deeper, the part's
// at part depth, the header's at header depth.
PageFormat* GetLevelPageFormat(ScoreHeader* h, int row);
// The PageFormat in force: the page's when defined and the row is at page depth or deeper,
// else the part's when defined, else the header's when defined, else null.
PageFormat* GetPageFormat(ScoreHeader* h, int row);
// Copies pf into the row's level and every level below it: at header depth into the header,
// every part and every page (the row is left on part 0); at part depth into the part and its
// pages (the row is left on page 0); at page depth into the page. The result of the final
// move (32 or 64, 0 when there was nothing to move to), 1 at page depth, 0 (nothing changed)
// at system depth or deeper.
int SetPageFormat(ScoreHeader* h, int row, const PageFormat* pf);
// The StaffList in force for the row's current system: the system's own list when the row
// is at system depth or deeper and that list's m_nSystemsPerPage is non-zero, else the
// part's list (part depth or deeper), else null.
StaffList* GetStaffList(ScoreHeader* h, int row);
// The list stored at the row's level: the system's own list at exactly system depth, the
// part's list at any other depth of 32 or more, null above.
StaffList* GetOwnStaffList(ScoreHeader* h, int row);
// The part-staff number of the row's current staff: byte 1 of its entry in the StaffList in
// force, or the staff index when that byte is above 36 or the list has no such entry; -1
// when the row stands on no staff.
int GetStaffNumber(ScoreHeader* h, int row);
// The index of the staff of the row's current system whose part-staff number (as
// GetStaffNumber reads it) is `number`; -1 when none or when the row is above system depth.
int FindStaffByNumber(ScoreHeader* h, int row, int number);
// Address of byte 2 of the row's staff block (its layout values); null above staff depth.
uint8_t* GetStaffBlockInfo(ScoreHeader* h, int row);
// The rectangle of the row's current system / staff block.
Rect16* GetSystemRect(ScoreHeader* h, int row);
Rect16* GetStaffRect(ScoreHeader* h, int row);
// The name (128 bytes) and abbreviation (16 bytes) buffers of the row's current score-part.
char* GetPartName(ScoreHeader* h, int row);
char* GetPartAbbreviation(ScoreHeader* h, int row);

}  // namespace vuvoze
