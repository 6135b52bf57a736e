#pragma once
// Limits, level codes and sizes of the notation store.
//
// A score lives in movable memory blocks; its levels are counted in 16-bit values and its
// fixed records (staff blocks, symbol records) keep 16-bit offsets and lengths, so every
// limit below is checked before anything is written: an operation that would pass one is
// refused with the store's failure value and changes nothing.

#include <cstdint>

namespace vuvoze {

// Depth codes of a cursor row (also the scope numbers of operations). Comparisons are
// numeric: "at system depth or deeper" means a depth of at least kDepthSystem.
constexpr int kDepthHeader = 16;
constexpr int kDepthPart = 32;
constexpr int kDepthPage = 64;
constexpr int kDepthSystem = 128;
constexpr int kDepthStaff = 256;

// How many of each level a score may hold.
constexpr int kMaxParts = 32;    // score-parts per score
constexpr int kMaxPages = 64;    // pages per score-part
constexpr int kMaxSystems = 36;  // systems per page
constexpr int kMaxStaves = 36;   // staff blocks per system
constexpr int kMaxStaffListEntries = 36;
constexpr int kMaxStaveTemplates = 16;
constexpr int kMaxInstruments = 256;
constexpr int kCursorRows = 4;                     // row 0 edits, rows 1-2 follow the views, row 3 walks
constexpr int kHeaderVersions = 8;                 // the ring of score-header versions
constexpr int kHeaderSlots = kHeaderVersions + 1;  // plus the work copy of a structure edit
constexpr int kWorkHeaderSlot = kHeaderVersions;
constexpr int kUndoEntries = 150;
constexpr int kScoreFileSlots = 16;
constexpr int kCursorSetSlots = 64;
constexpr int kSnapshotSlots = 128;
constexpr int kPathChars = 260;  // file names kept in the store

// Cursor rows with a fixed purpose.
constexpr int kEditRow = 0;
constexpr int kWalkRow = 3;

// Step argument of the GoTo functions: the next item (the first when none is entered).
constexpr int kStepNext = 0x7FFF;

// Staff blocks (bytes).
constexpr int kStaffBlockHeaderBytes = 44;  // fixed header before the record area
constexpr int kNewStaffBlockBytes = 1024;   // size of a new staff block
constexpr int kStaffBlockGrowBytes = 1024;  // growth step
constexpr int kStaffBlockMinFree = 256;     // fewer free bytes than this: grow before inserting
constexpr int kEmptyPoolBytes = 4;          // an empty text pool: two 16-bit zeros at the end
// Offsets, lengths and the capacity are signed 16-bit values; a block stops growing before
// its capacity would leave that range.
constexpr int kMaxStaffBlockBytes = (0x7FFF / kStaffBlockGrowBytes) * kStaffBlockGrowBytes;  // 31,744

// Symbol records (bytes).
constexpr int kMaxRecordBytes = 255;    // a record's length is one byte
constexpr int kRecordHeaderBytes = 16;  // tag, length, flags, anchor offset, rectangle
constexpr int kKindEntryBytes = 5;      // tag and length byte, as GetKindEntry writes them

// Staff identities on a page: slot number (0-35) times this.
constexpr int kStaffIdStep = 1024;

}  // namespace vuvoze
