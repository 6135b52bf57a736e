#pragma once
// The records of the store's levels: the score header with its cursor rows, score-parts,
// pages, systems, and the CScoreStore that owns a score's versions and undo history.
//
// Index
//   StaffCursorSlot, StoreCursor, StorePosition   cursor rows and saved positions
//   PartStaves                                    the staff data of a score-part
//   ScorePart, ScorePage, ScoreSystem             the level blocks
//   ScoreHeader                                   the root of one score version
//   CScoreStore                                   one per score document
//
// Every record here is a plain, trivially copyable struct placed in a zero-filled movable
// block (platform/core/memory.h). Parents keep their children as 32-bit handles, never as
// addresses. These structs are not file layouts: score files and the clipboard write them
// field by field. The staff data they embed (StaffList, instrument tables) keeps its raw
// layout.
//
// A cursor row caches the locked addresses of the blocks it stands on; an address is valid
// exactly while the row holds that block's lock (see store_rows.h). A header names the store
// it belongs to (ScoreHeader::m_pStore), so that an operation handed a header works on that
// score's units, page geometry, symbol ids and settings and on nothing shared.

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/memory.h"
#include "store/rect16.h"
#include "store/score_tables.h"
#include "store/staff_block.h"
#include "store/store_limits.h"
#include "store/store_units.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

struct ScorePart;
struct ScorePage;
struct ScoreSystem;
struct CScoreStore;
class CGrCtTempoBuffer;

// The record position of a row on one staff of its current system. Offsets are byte
// offsets in the staff's record stream.
struct StaffCursorSlot {
  int16_t m_nPrevTop;        // the top-level record before the current top-level one
  int16_t m_nColumn;         // the current top-level record (the chord when it is a column)
  int16_t m_nStem;           // the current stem of that chord, 0 when none
  int16_t m_nNote;           // the current note of that chord, 0 when none
  int16_t m_nPrev;           // the record before the current record
  int16_t m_nCurrent;        // the current record
  SymbolRecord* m_pCurrent;  // its address; valid only while the row stands on the staff
};

// One cursor row of a header. Depth is one of the kDepth codes (0 only in a freshly zeroed
// header); indices are -1 for every level the row is not on; handles and addresses are 0 /
// null there.
struct StoreCursor {
  int16_t m_nDepth;
  int16_t m_nPart;
  int16_t m_nPage;
  int16_t m_nSystem;
  int16_t m_nStaff;
  MemHandle m_hPart;
  MemHandle m_hPage;
  MemHandle m_hSystem;
  MemHandle m_hStaff;
  ScorePart* m_pPart;
  ScorePage* m_pPage;
  ScoreSystem* m_pSystem;
  StaffBlock* m_pStaff;
  StaffCursorSlot m_aSlot[kMaxStaves];  // one per staff index of the current system
};

// A saved row position: eleven signed 16-bit words in this order (other code relies on it).
struct StorePosition {
  int16_t m_nPart;  // -1 where the row was not that deep
  int16_t m_nPage;
  int16_t m_nSystem;
  int16_t m_nStaff;
  int16_t m_nPrevTop;  // the slot's offsets
  int16_t m_nColumn;
  int16_t m_nStem;
  int16_t m_nNote;
  int16_t m_nPrev;
  int16_t m_nCurrent;
  int16_t m_nCurrentAgain;  // the current offset once more; RestorePosition reads this one
};
static_assert(sizeof(StorePosition) == 22);

// One staff of a score-part: its instrument-table entry (-1: the staff uses its own names).
struct __attribute__((packed)) StaffInstrument {
  int16_t m_nInstrument;
  char m_szName[128];
  char m_szShortName[16];
};
static_assert(sizeof(StaffInstrument) == 146 && alignof(StaffInstrument) == 1);

// The MIDI settings of one voice of one staff, kept as its ten bytes.
struct VoiceMidiSettings {
  uint8_t m_aBytes[10];
};

// The staff data of a score-part.
struct PartStaves {
  StaffList m_List;
  StaffInstrument m_aStaff[kMaxStaffListEntries];
  VoiceMidiSettings m_aVoice[kMaxStaffListEntries][4];

  // The operations on a part's staves belong to the score document (scorecontext/part_staves.cpp).
  // The name and short name of staff i: its own name when its instrument index is -1, the
  // name of that entry of `instruments` when the index is below the table's count, else
  // empty; empty too for i outside 0-35 or without a table.
  std::string GetStaffName(int i, const InstrumentTable* instruments) const;
  std::string GetStaffShortName(int i, const InstrumentTable* instruments) const;

  // Adding and removing staves keeps the list, the instrument records and the voice entries
  // parallel. Each returns -1 and changes nothing when the part already has 36 staves or the
  // index is not a staff.
  //
  // Clears entry i (kind byte, template and instruments 0, no groups, spacing 100, own index
  // ownIndex); with a table, staff i plays instrument 0. Returns i.
  int InitStaff(const InstrumentTable* instruments, int i, int ownIndex);
  // A staff after the last one, copied from it: it joins the groups that ended at the former
  // last staff, keeps the last staff's spacing, and with another kind byte than its model it
  // plays the first instrument of that kind. Its index.
  int AppendStaff(const InstrumentTable* instruments, int ownIndex, uint8_t kind);
  // A staff at pos copied from its neighbour pos + source (1: the staff it goes before, -1:
  // the one after which it goes), joining the groups around it. pos.
  int InsertStaffCopy(const InstrumentTable* instruments, int pos, int ownIndex, int source, uint8_t kind);
  // A copy of staff j of other (entry, instrument record and voices) at pos; the staves from
  // pos on move up and take their new positions as part-staff numbers. The count before.
  int InsertStaff(int pos, const PartStaves& other, int j);
  // Takes staff i out of the list and the instrument records. The voice entries stay where
  // they are and part-staff numbers are not changed: systems still name their part staves by
  // the old numbers until the caller renumbers them. Returns i.
  int RemoveStaff(int i);
  // Staff i's own name and short name (null: that one is left); it no longer takes its
  // instrument's names. Nothing for i outside 0-35 or without a table.
  void SetStaffNames(int i, const char* name, const char* shortName, const InstrumentTable* instruments);
  // SetStaffNames with the short name alone.
  void SetStaffShortName(int i, const char* shortName, const InstrumentTable* instruments);
  // Staff i plays that entry of the table (its own names are cleared); nothing without one.
  void SetStaffInstrument(int i, int instrument, const InstrumentTable* instruments);
};
static_assert(sizeof(PartStaves) == 7136);

// Switch bits of a score-part's fourth byte (ScorePart::m_bSwitches).
constexpr uint8_t kPartSeekTolerance = 0x08;  // SeekTopRecordAtX accepts x a quarter staff beyond a record

struct ScorePart {
  uint8_t m_bFlags;  // bit 7: the whole part is selected
  uint8_t m_bKept1;  // two bytes kept with the flags
  uint8_t m_bKept2;
  uint8_t m_bSwitches;      // switches read by record operations (kPart...)
  PageFormat m_PageFormat;  // not in force while m_nDefined is 0
  PartStaves m_Staves;
  int16_t m_nSetting;  // part settings, carried unchanged
  uint8_t m_aSettingBytes[2];
  char m_szName[128];         // NUL-terminated
  char m_szAbbreviation[16];  // NUL-terminated
  int16_t m_nPageCount;       // at most kMaxPages
  MemHandle m_ahPage[kMaxPages];
};

struct ScorePage {
  uint8_t m_bFlags;  // bit 7 selected, bit 6 something below is selected
  uint8_t m_bKept;
  PageFormat m_PageFormat;
  char m_szImageFile[256];  // the scanned image's file name
  int16_t m_nImageNumber;   // the page's number within a multi-page image file
  int16_t m_nSystemCount;   // at most kMaxSystems
  MemHandle m_ahSystem[kMaxSystems];
};

struct ScoreSystem {
  uint8_t m_bFlags;  // bit 7 selected, bit 6 something below is selected
  uint8_t m_bKept;
  StaffList m_OwnList;  // in force when m_nSystemsPerPage is non-zero
  Rect16 m_rcSystem;
  int16_t m_nStaffCount;  // at most kMaxStaves
  MemHandle m_ahStaff[kMaxStaves];
};

// The score-wide playback fields, kept for the score-to-MIDI conversion (which defines them):
// the free-channel search under way, the solo pair, the locked voices of each port and
// channel, and the general volume of each port and general transposition.
struct ScorePlayback {
  uint8_t m_nSearchPort;
  uint8_t m_nSearchChannel;
  int16_t m_nSearchStep;  // +1 or -1; 0: no search under way
  uint8_t m_nSoloPort;    // 255: no solo
  uint8_t m_nSoloChannel;
  uint8_t m_aLockCount[32][16];  // [port][channel]
  uint8_t m_aPortVolume[32];
  uint8_t m_nGeneralTranspose;  // signed halftones
};

// The root of one score version.
// The measure-number offset of a score whose first measure is an upbeat: it is unnumbered and
// numbering starts at 0 after it; the score plays it with its own length.
constexpr int16_t kUpbeatMeasureOffset = -1;

struct ScoreHeader {
  StaveTemplateTable m_StaveTemplates;
  InstrumentTable m_Instruments;
  StoreCursor m_aRow[kCursorRows];
  PageFormat m_PageFormat;  // score-wide
  int16_t m_nPartCount;     // at most kMaxParts
  MemHandle m_ahPart[kMaxParts];
  char m_szTitle[48];  // NUL-terminated
  char m_szComposer[48];
  int16_t m_nTempo;          // beats per minute
  int16_t m_nMeasureOffset;  // added to stored measure numbers for display
  int16_t m_nTempoNote;      // note value of the tempo
  // The tempo-curve block of the graphical tempo controller: size in bytes, handle and
  // locked address (null when unlocked). Freed with the version that owns it.
  int16_t m_nTempoCurveSize;
  MemHandle m_hTempoCurve;
  void* m_pTempoCurve;
  ScorePlayback m_Playback;
  // The store that holds this version (or work copy); set when the header block is made and
  // kept by every copy of the header's fields. Null only for a header outside any store.
  CScoreStore* m_pStore;
};

// Three indices of a ring of saved things: the entries after m_nOldest up to m_nNewest are
// kept; m_nCurrent is the last one in effect.
struct RingIndices {
  int16_t m_nOldest;
  int16_t m_nCurrent;
  int16_t m_nNewest;
};

struct HeaderSlot {
  MemHandle m_hHeader;
  ScoreHeader* m_pHeader;  // locked while the version is kept
};

struct ScoreFileRing {
  RingIndices m_Ring;
  char m_aName[kScoreFileSlots][kPathChars];
};

struct CursorSetRing {
  RingIndices m_Ring;
};

struct SnapshotRing {
  RingIndices m_Ring;
  MemHandle m_ahCopy[kSnapshotSlots];   // saved staff-block copies
  int16_t m_anVersion[kSnapshotSlots];  // header version of each copy, -1 when unused
};

// The cursors the undo history keeps: the rows of each cursor set, and row 0 as it stood when
// each staff copy was taken. Nearly all of a store's size, so a store gets them only when its
// history first keeps one: a score that is read, written or recognised and never edited
// costs a few kilobytes.
struct UndoCursors {
  StoreCursor m_aSet[kCursorSetSlots][kCursorRows];
  StoreCursor m_aRow[kSnapshotSlots];
};

// Bits of CScoreStore::m_wStoreFlags.
constexpr uint16_t kStoreDroppedOldest = 0x0001;
constexpr uint16_t kStoreDroppedNewest = 0x0002;
constexpr uint16_t kStoreFreeingWorkCopy = 0x0010;
constexpr uint16_t kStoreDestroying = 0x0200;

// Undo entry kind of a score-header version (the base entry of a new store).
constexpr int16_t kUndoHeaderVersion = 16;

// The store of one score document: one block, locked for the document's life.
struct CScoreStore {
  MemHandle m_hSelf;
  int32_t m_bUndoEnabled;  // undo snapshots are taken only while both are set
  int32_t m_bUndoRecording;
  int16_t m_bCanUndo;
  int16_t m_bCanRedo;
  int16_t m_nUndoOldest;
  int16_t m_nUndoCurrent;
  int16_t m_nUndoNewest;
  int16_t m_aUndoKind[kUndoEntries];
  int16_t m_nHeaderBase;  // the version that a release frees
  int16_t m_nHeaderOldest;
  int16_t m_nHeaderCurrent;  // the live version
  int16_t m_nHeaderNewest;
  HeaderSlot m_aHeader[kHeaderSlots];  // 0-7 the version ring, 8 the work copy
  char m_aHeaderFile[kHeaderVersions][kPathChars];
  ScoreFileRing m_aScoreFile;
  CursorSetRing m_aCursorSet;
  SnapshotRing m_aSnapshot;
  UndoCursors* m_pUndoCursors;  // null until the history first keeps a cursor; freed with the store
  uint16_t m_wStoreFlags;
  // What the score's operations measure with: its units (the 300 dpi values until
  // recognition writes a page), the geometry of the page its rows last entered, and the last
  // of the 16-bit ids that link its records (beam groups, slurs, ties, arpeggios, repeats);
  // see NewSymbolId.
  StoreUnits m_Units;
  PageImageHeader m_PageImage;
  uint16_t m_wLastSymbolId;
  // The settings blocks the score is laid out and drawn with (vez_doc_settings.h).
  uint8_t m_aDocSettings[kVezDocSettingsBytes];
  uint8_t m_aViewSettings[kVezViewSettingsBytes];
  // Set while the score's sequence is not kept in step with its edits (a bulk change of this
  // score is under way); every other score keeps its own (see EnableMidiSync).
  uint8_t m_bMidiSyncOff;
  // The tempo events of the score's editor (the buffer of its tempo curve), which the score's
  // conversion to MIDI collects and reads; null while the score has no editor. The first
  // editor made on the score sets it for its life (the store never owns it).
  CGrCtTempoBuffer* m_pEditorTempo;
};

// Every open score and every score read by a tool has a store: it must stay cheap to make.
static_assert(sizeof(CScoreStore) < 16 * 1024);
static_assert(std::is_trivially_copyable_v<ScoreHeader> && std::is_trivially_copyable_v<ScorePart> &&
              std::is_trivially_copyable_v<ScorePage> && std::is_trivially_copyable_v<ScoreSystem> &&
              std::is_trivially_copyable_v<CScoreStore>);

}  // namespace vuvoze
