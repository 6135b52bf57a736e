// Store blocks and levels: a store's life, its level blocks, staff-block initialisation and
// growth, and the accessors of a header and a row.
//
// Index
//   a score's units and page image
//   CreateScoreStore, InitScoreStore, DestroyScoreStore, header versions
//   CreateScoreBlock, LockScoreBlock
//   CountStaffBlockUsers, ReleaseUnreachableStaffBlock
//   InitStaffBlock, GrowStaffBlock, MoveTextPoolToEnd, CreateStaffBlocks
//   accessors

#include "store/store_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"
#include "store/record_stream.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/store_units.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"
#include "store/undo_internal.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

using detail::ClampCount;
using detail::Row;

namespace {

// Creates and frees score stores and their level blocks, sets up and enlarges staff blocks, and
// answers questions about a header or a row's place. A store keeps its header versions in a ring,
// and versions can share a staff block by its handle, so a replaced block is freed only once no
// kept version, work header or lock uses it. Rows hold pointers into the blocks, which is why rows
// are taken off a staff before its handle is exchanged. New staves are set up through row 0, while
// row 3 serves as a scratch row and is left at the header.
constexpr int16_t kFirstHeaderSlot = 1;  // a new store's live version
constexpr int16_t kUnusedVersion = -1;   // header-version index of an unused staff copy
constexpr int kStaffEndMargin = 1;       // the staff-end record spans the page's last pixel
constexpr int kStaffBeginUnits = 2;      // the staff-begin record ends two units left of the staff

// The ring slots of the kept header versions: those after oldest up to newest; when oldest
// equals newest, all eight if that slot holds a version, else none.
template <typename F>
void ForEachKeptVersion(CScoreStore* store, F f) {
  int oldest = store->m_nHeaderOldest;
  int newest = store->m_nHeaderNewest;
  // Indices outside the ring mean that nothing is visited.
  if (oldest < 0 || oldest >= kHeaderVersions || newest < 0 || newest >= kHeaderVersions) return;
  // With eight slots, oldest 6 and newest 1 give (1 - 6 + 8) % 8 = 3, so slots 7, 0 and 1 are
  // visited. The slot of oldest itself is visited just when the ring is full.
  int kept = (newest - oldest + kHeaderVersions) % kHeaderVersions;
  if (kept == 0 && store->m_aHeader[oldest].m_pHeader) kept = kHeaderVersions;
  for (int i = 1; i <= kept; ++i) {
    const HeaderSlot& slot = store->m_aHeader[(oldest + i) % kHeaderVersions];
    if (slot.m_pHeader) f(slot.m_pHeader);
  }
}

// Compares pointers over the store's header slots and does not read h, so it can also be asked
// about a header that was already freed.
bool HeaderInStore(const CScoreStore* store, const ScoreHeader* h) {
  for (const HeaderSlot& slot : store->m_aHeader)
    if (slot.m_pHeader == h) return true;
  return false;
}

// Counts places, not headers: a handle held twice in one header counts as two.
int CountHolders(const ScoreHeader* h, MemHandle staff) {
  int n = 0;
  detail::ForEachStaffHandle(h, [&](MemHandle s) { n += s == staff; });
  return n;
}

void ResetRowsToHeader(ScoreHeader* h) {
  for (int r = 0; r < kCursorRows; ++r) {
    StoreCursor& c = h->m_aRow[r];
    // The rows are zeroed before LeaveToHeader, so it starts from an empty row and not from old
    // level pointers.
    std::memset(&c, 0, sizeof c);
    LeaveToHeader(h, r);
  }
}

// The stave-template height of staff `staff` by the system's own list; 0 when none.
int OwnTemplateHeight(const ScoreHeader* h, const ScoreSystem* sys, int staff) {
  // Reads the system's own list even where GetStaffList would fall back to the part's; a staff
  // beyond that list gets height 0.
  if (staff >= sys->m_OwnList.Count()) return 0;
  return h->m_StaveTemplates.HeightOf(sys->m_OwnList.m_aEntry[staff].m_nTemplate);
}

// The lowest identity slot of page `page` of part `part` that no initialised staff uses,
// walking with row 3 (left at header depth); kMaxStaves when all are used.
int FreeIdentitySlot(ScoreHeader* h, int part, int page) {
  bool used[kMaxStaves] = {};
  LeaveToHeader(h, kWalkRow);
  if (GoToPart(h, kWalkRow, part) && GoToPage(h, kWalkRow, page)) {
    while (GoToSystem(h, kWalkRow, kStepNext)) {
      while (GoToStaff(h, kWalkRow, kStepNext)) {
        const StaffBlock* b = h->m_aRow[kWalkRow].m_pStaff;
        int slot = b->m_nIdBase / kStaffIdStep;
        // A last-record offset of 0 marks a staff that is not set up yet, as InitStaffBlock sets
        // it to the length of the staff-begin record. Without this test the new staff, already in
        // its system with identity 0, would block slot 0 for itself.
        if (b->m_nLastRecord != 0 && slot < kMaxStaves) used[slot] = true;
      }
    }
  }
  LeaveToHeader(h, kWalkRow);
  int s = 0;
  while (s < kMaxStaves && used[s]) ++s;
  return s;
}

void WriteFrameRecord(uint8_t* at, int kind, const Rect16& rect) {
  // The kind's entry goes in first and the rectangle after it, so the rectangle given here is the
  // one that stays.
  GetKindEntry(at, kind);
  reinterpret_cast<SymbolRecord*>(at)->m_rcBounds = rect;
}

// Links the staff-begin and staff-end records of row 0's new staff to the MIDI sequence.
void LinkFrameRecords(ScoreHeader* h, const StoreCursor& c, StaffBlock* sb) {
  CScoreStore* store = StoreOf(h);
  IScoreMidi& bridge = ScoreMidi();
  int staffNumber = GetStaffNumber(h, kEditRow);
  // The track of this staff number is ensured before any event is inserted.
  bridge.EnsureScoreVoiceTrack(store, h, c.m_nPart, staffNumber);
  // The staff-begin record lies at offset 0 and the staff-end record at m_nLastRecord, so that
  // field must be set before this runs.
  for (int offset : {0, int(sb->m_nLastRecord)}) {
    uint8_t* rec = sb->RecordArea() + offset;
    // A link word other than 0 means that the record already has its events, and a second
    // insertion would double them.
    if (RecU16(rec, kLinkWordOffset) != 0) continue;
    BarlineMidiEvent e;
    e.store = store;
    e.header = h;
    e.part = c.m_nPart;
    e.page = c.m_nPage;
    e.system = c.m_nSystem;
    e.offset = offset;
    e.staffNumber = staffNumber;
    e.staffIndex = c.m_nStaff;
    SetRecU16(rec, kLinkWordOffset, bridge.InsertNoteMidiEvents(e));
  }
  // Runs once, after both records have their link words.
  bridge.UpdateScoreMidiRepeats(store, h);
}

}  // namespace

// ---- a score's units --------------------------------------------------------------------

void ReportStoreOutOfMemory() { MessageBoxId(kStrNoScoreMemory, kMbYesNo, kStrMessageCaption); }

// A header without a store gets the default units, so callers need no null test.
const StoreUnits& GetStoreUnits(const ScoreHeader* h) {
  const CScoreStore* store = StoreOf(h);
  return store ? store->m_Units : kDefaultStoreUnits;
}

// Returns whether sync was on before, so a caller can switch it off and later hand the old value
// back. The flag is stored inverted, so a zeroed store starts with sync on. A null store answers
// true and changes nothing.
bool EnableMidiSync(CScoreStore* store, bool on) {
  if (!store) return true;
  const bool was = !store->m_bMidiSyncOff;
  store->m_bMidiSyncOff = on ? 0 : 1;
  return was;
}

void SetStoreUnits(CScoreStore* store, const StoreUnits& units) {
  if (store) store->m_Units = units;
}

void SetUnitsFromPageFormat(ScoreHeader* h) {
  if (!StoreOf(h)) return;
  LeaveToHeader(h, kWalkRow);
  // If there is no part or page the row stays higher up, and GetPageFormat falls back to whatever
  // format that level offers.
  if (GoToPart(h, kWalkRow, 0)) GoToPage(h, kWalkRow, 0);
  const PageFormat* pf = GetPageFormat(h, kWalkRow);
  const int dpi = pf ? pf->m_nResolution : 0;
  LeaveToHeader(h, kWalkRow);
  // A missing format counts as 0 dpi; a resolution outside the limits leaves the units as they
  // were.
  if (dpi >= kMinUnitDpi && dpi <= kMaxUnitDpi) SetStoreUnits(StoreOf(h), UnitsOfDpi(dpi));
}

const PageImageHeader& GetPageImage(const ScoreHeader* h) {
  static constexpr PageImageHeader kNoPage{};
  const CScoreStore* store = StoreOf(h);
  return store ? store->m_PageImage : kNoPage;
}

// ---- a store's life ---------------------------------------------------------------------

CScoreStore* CreateScoreStore() {
  // A few kilobytes: the undo history's cursors come when it first keeps one (undo_internal.h).
  MemHandle block = MemAlloc(kMemMovableZero, sizeof(CScoreStore));
  if (!block) {
    ReportStoreOutOfMemory();
    return nullptr;
  }
  auto* store = static_cast<CScoreStore*>(LockScoreBlock(block));
  if (!store) {
    MemFree(block);
    return nullptr;
  }
  // The store lives inside the block it describes, so it keeps its own handle; DestroyScoreStore
  // frees it by that.
  store->m_hSelf = block;
  store->m_bUndoEnabled = 0;
  store->m_bUndoRecording = 0;
  store->m_Units = kDefaultStoreUnits;
  store->m_PageImage = PageImageHeader{};
  store->m_wLastSymbolId = 0;
  store->m_bMidiSyncOff = 0;
  store->m_pEditorTempo = nullptr;
  InitScoreSettings(store);
  return store;
}

ScoreHeader* InitScoreStore(CScoreStore* store) {
  if (!store) return nullptr;
  // Slot 0 stays the empty oldest end of the ring and the first header goes into slot 1.
  // ForEachKeptVersion skips the oldest slot, so with oldest 0 and newest 1 it visits exactly the
  // live header.
  store->m_nHeaderBase = store->m_nHeaderOldest = store->m_nHeaderCurrent = store->m_nHeaderNewest = 0;
  MemHandle block = 0;
  ScoreHeader* h = detail::NewHeaderBlock(store, &block);
  if (!h) return nullptr;
  store->m_aHeader[kFirstHeaderSlot] = {block, h};

  // The undo cursor and the rings of the other histories start at the same slot as the live
  // header, so that they step together from there.
  store->m_nUndoCurrent = store->m_nUndoNewest = kFirstHeaderSlot;
  store->m_aUndoKind[kFirstHeaderSlot] = kUndoHeaderVersion;
  store->m_nHeaderCurrent = store->m_nHeaderNewest = kFirstHeaderSlot;
  store->m_aScoreFile.m_Ring = {0, kFirstHeaderSlot, kFirstHeaderSlot};
  store->m_aCursorSet.m_Ring.m_nCurrent = store->m_aCursorSet.m_Ring.m_nNewest = kFirstHeaderSlot;
  store->m_aSnapshot.m_Ring.m_nCurrent = store->m_aSnapshot.m_Ring.m_nNewest = kFirstHeaderSlot;
  store->m_aSnapshot.m_anVersion[kFirstHeaderSlot] = kUnusedVersion;

  h->m_nTempoCurveSize = 0;
  h->m_hTempoCurve = 0;
  h->m_pTempoCurve = nullptr;
  ScoreMidi().ResetVoicePlayback(h);
  ScoreMidi().ClearVoiceChannels(h);
  return h;
}

int DestroyScoreStore(CScoreStore* store) {
  if (!store) return 0;
  // The flag is raised before anything is released, so the calls below run with the store marked
  // as going away.
  store->m_wStoreFlags |= kStoreDestroying;
  // The history and its cursors go first, while the header slots still exist; then the work
  // header, then the ring.
  ClearUndoHistory(store);
  detail::FreeUndoCursors(store);
  detail::FreeHeaderSlot(store, kWorkHeaderSlot);
  for (int slot = 0; slot < kHeaderVersions; ++slot)
    if (store->m_aHeader[slot].m_hHeader) detail::FreeHeaderSlot(store, slot);
  store->m_wStoreFlags = 0;
  // The handle is copied out because it lies in the block that is about to be unlocked and freed.
  const MemHandle self = store->m_hSelf;
  // Drops each lock still held on the block, so that it is unlocked when it is freed.
  while (MemUnlock(self)) {
  }
  MemFree(self);
  return 1;
}

ScoreHeader* GetCurrentScoreHeader(CScoreStore* store) {
  if (!store || store->m_nHeaderCurrent < 0 || store->m_nHeaderCurrent >= kHeaderVersions) return nullptr;
  return store->m_aHeader[store->m_nHeaderCurrent].m_pHeader;
}

ScoreHeader* GetPreviousScoreHeader(CScoreStore* store) {
  if (!store || store->m_nHeaderCurrent < 0 || store->m_nHeaderCurrent >= kHeaderVersions) return nullptr;
  // Adding kHeaderVersions - 1 steps back one slot without going negative: from slot 0 in a ring
  // of eight it gives 7. The result is null if that slot is empty.
  return store->m_aHeader[(store->m_nHeaderCurrent + kHeaderVersions - 1) % kHeaderVersions].m_pHeader;
}

ScoreHeader* GetWorkScoreHeader(CScoreStore* store) {
  return store ? store->m_aHeader[kWorkHeaderSlot].m_pHeader : nullptr;
}

// ---- blocks -----------------------------------------------------------------------------

MemHandle CreateScoreBlock(int depth) {
  size_t bytes = 0;
  switch (depth) {
    case kDepthHeader:
      bytes = sizeof(ScoreHeader);
      break;
    case kDepthPart:
      bytes = sizeof(ScorePart);
      break;
    case kDepthPage:
      bytes = sizeof(ScorePage);
      break;
    case kDepthSystem:
      bytes = sizeof(ScoreSystem);
      break;
    case kDepthStaff:
      bytes = kNewStaffBlockBytes;
      break;
    default:
      return 0;
  }
  MemHandle block = MemAlloc(kMemMovableZero, bytes);
  if (!block) ReportStoreOutOfMemory();
  return block;
}

// On success the header is locked, knows its store and has its rows at header depth. On failure
// *block is 0 and nothing is left to free, so a caller needs to test just the result.
ScoreHeader* detail::NewHeaderBlock(CScoreStore* store, MemHandle* block) {
  *block = CreateScoreBlock(kDepthHeader);
  auto* h = *block ? static_cast<ScoreHeader*>(LockScoreBlock(*block)) : nullptr;
  if (!h) {
    if (*block) MemFree(*block);
    *block = 0;
    return nullptr;
  }
  h->m_pStore = store;
  ResetRowsToHeader(h);
  return h;
}

void* LockScoreBlock(MemHandle block) {
  void* p = MemLock(block);
  if (!p) ReportStoreOutOfMemory();
  return p;
}

// Looks at the kept versions alone. The work header is outside that ring, so whoever frees a block
// must check it separately, as ReleaseUnreachableStaffBlock does.
int CountStaffBlockUsers(CScoreStore* store, MemHandle staff) {
  if (!store || !staff) return 0;
  int n = 0;
  ForEachKeptVersion(store, [&](const ScoreHeader* h) { n += CountHolders(h, staff); });
  return n;
}

void detail::ReleaseUnreachableStaffBlock(CScoreStore* store, const ScoreHeader* h, MemHandle block) {
  // An invalid handle or a header from another store ends the call: the user counts below would
  // say nothing about a block of a different store.
  if (!store || !h || !HeaderInStore(store, h) || !MemIsValid(block)) return;
  // A lock means that some row may still point into the block; a user count above 0 means that a
  // kept version would lose a staff on undo.
  if (MemLockCount(block) > 0 || CountStaffBlockUsers(store, block) > 0) return;
  if (const ScoreHeader* work = store->m_aHeader[kWorkHeaderSlot].m_pHeader; work && CountHolders(work, block) > 0)
    return;
  MemFree(block);
}

// ---- staff blocks -----------------------------------------------------------------------

int InitStaffBlock(ScoreHeader* h) {
  StoreCursor* c = Row(h, kEditRow);
  StaffCursorSlot* slot = detail::CurrentSlot(c);
  if (!slot) return 0;
  StaffBlock* sb = c->m_pStaff;
  // Offsets and sizes are stored in 16 bits, so the capacity is capped at kMaxStaffBlockBytes even
  // if the allocator returned a larger block.
  if (sb->m_nCapacity <= 0) sb->m_nCapacity = int16_t(std::min<size_t>(MemSize(c->m_hStaff), kMaxStaffBlockBytes));

  int s = FreeIdentitySlot(h, c->m_nPart, c->m_nPage);
  // Identities are spaced kStaffIdStep apart, one range for each slot of the page, so slot 3
  // starts at 3 * kStaffIdStep. When all slots are taken the base is 0.
  sb->m_nIdBase = sb->m_nIdCurrent = uint16_t(s < kMaxStaves ? s * kStaffIdStep : 0);

  int height = OwnTemplateHeight(h, c->m_pSystem, c->m_nStaff);
  const PageFormat& page = c->m_pPage->m_PageFormat;
  int unit = GetStoreUnits(h).m_nUnit;
  // Takes whichever lies further left, two units from the staff or a point near the page edge.
  // With unit 4 and margin 20 the right side is min(-8, -18) = -18 and the left min(-9, -19) =
  // -19; with margin 5 they are -8 and -9. The record is one wide either way.
  int beginRight = std::min(-kStaffBeginUnits * unit, 2 - page.m_nMarginLeft);
  int beginLeft = std::min(-kStaffBeginUnits * unit - 1, 1 - page.m_nMarginLeft);
  const int frameLength = g_SymbolKinds[SK_STAFF_BEGIN].m_nLength;
  uint8_t* area = sb->RecordArea();

  WriteFrameRecord(area, SK_STAFF_BEGIN, Rect16(beginLeft, 0, beginRight, height));
  slot->m_nCurrent = int16_t(slot->m_nCurrent + frameLength);
  // The end record directly follows the begin record, so its offset equals one frame length.
  sb->m_nLastRecord = int16_t(frameLength);
  WriteFrameRecord(area + frameLength, SK_STAFF_END, Rect16(page.m_nWidth - kStaffEndMargin, 0, page.m_nWidth, height));
  // After both steps the slot stands behind the end record, and the pointer below is made to match
  // this offset.
  slot->m_nCurrent = int16_t(slot->m_nCurrent + frameLength);
  slot->m_pCurrent = reinterpret_cast<SymbolRecord*>(area + slot->m_nCurrent);
  sb->m_nUsed = int16_t(2 * frameLength);
  sb->m_nPoolSize = kEmptyPoolBytes;
  // Keeps the rule that header, used stream, free space and text pool add up to the capacity.
  // GrowStaffBlock preserves it by adding the growth to the free space.
  sb->m_nFree = int16_t(sb->m_nCapacity - kStaffBlockHeaderBytes - sb->m_nUsed - sb->m_nPoolSize);
  // The text pool sits at the very end of the block and the records grow towards it from the
  // front.
  std::memset(sb->Bytes() + sb->m_nCapacity - kEmptyPoolBytes, 0, kEmptyPoolBytes);
  sb->m_nCrossDown = sb->m_nCrossUp = 0;

  // Comes last because it reads m_nLastRecord and the records just written.
  LinkFrameRecords(h, *c, sb);
  return 1;
}

// Expects m_nCapacity to hold the new size already, with the old one passed in. It returns without
// a change if the pool would overlap the records or the block has shrunk.
void MoveTextPoolToEnd(StaffBlock* block, int oldCapacity) {
  int pool = block->m_nPoolSize;
  int capacity = block->m_nCapacity;
  int streamEnd = kStaffBlockHeaderBytes + block->m_nUsed;
  if (pool < 0 || oldCapacity - pool < streamEnd || capacity < oldCapacity) return;
  uint8_t* bytes = block->Bytes();
  // With old capacity 1000, new capacity 1200 and a pool of 100, bytes 900 to 999 move to 1100.
  // The ranges overlap when the growth is smaller than the pool, hence memmove.
  std::memmove(bytes + capacity - pool, bytes + oldCapacity - pool, size_t(pool));
  // Clearing must follow the move, because the range from the stream end to the new pool includes
  // the pool's old place.
  std::memset(bytes + streamEnd, 0, size_t(capacity - pool - streamEnd));
}

// Returns the new size, or 0 if the block is at its limit or memory ran out; the staff then keeps
// its old block. After success, pointers into the old block must be fetched again.
int GrowStaffBlock(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  if (!detail::CurrentSlot(c)) return 0;
  const int staff = c->m_nStaff;
  MemHandle old = c->m_pSystem->m_ahStaff[staff];
  const int oldCapacity = c->m_pStaff->m_nCapacity;
  const size_t newSize = MemSize(old) + kStaffBlockGrowBytes;
  if (newSize > size_t(kMaxStaffBlockBytes)) return 0;

  // Each row on this staff, the caller's included, must let go of the block before its handle is
  // replaced. The flags remember which rows to bring back.
  bool standing[kCursorRows] = {};
  for (int r = 0; r < kCursorRows; ++r) {
    const StoreCursor& o = h->m_aRow[r];
    standing[r] = o.m_nDepth >= kDepthStaff && o.m_nPart == c->m_nPart && o.m_nPage == c->m_nPage &&
                  o.m_nSystem == c->m_nSystem && o.m_nStaff == staff;
    if (standing[r]) LeaveStaff(h, r);
  }
  MemHandle grown = ReallocGlobalBlock(old, newSize, kMemMovableZero);
  if (grown)
    c->m_pSystem->m_ahStaff[staff] = grown;
  else
    ReportStoreOutOfMemory();
  // The rows return before the failure test, so they stand on the staff again in both cases: on
  // the new block, or on the old one if nothing was allocated.
  for (int r = 0; r < kCursorRows; ++r)
    if (standing[r]) GoToStaff(h, r, staff);
  if (!grown) return 0;

  // Read through the row again, since the pointer from before the exchange belonged to the old
  // block.
  StaffBlock* sb = c->m_pStaff;
  // Uses oldCapacity, so capacity 1000 with 200 free and a new size of 1500 gives 700 free.
  sb->m_nFree = int16_t(sb->m_nFree + int(newSize) - oldCapacity);
  sb->m_nCapacity = int16_t(newSize);
  MoveTextPoolToEnd(sb, oldCapacity);
  // Runs after the system holds the new handle; before that, this header itself would still count
  // as a user of the old block.
  detail::ReleaseUnreachableStaffBlock(StoreOf(h), h, old);
  return int(newSize);
}

int CreateStaffBlocks(ScoreHeader* h) {
  StoreCursor* c = Row(h, kEditRow);
  StaffList* list = GetStaffList(h, kEditRow);
  if (!c || c->m_nDepth < kDepthSystem || !list) return 0;
  const int n = list->Count();
  const int existing = ClampCount(c->m_pSystem->m_nStaffCount, kMaxStaves);
  // Refuses when the staves would exceed kMaxStaves. With row 0 at system depth it also refuses a
  // system that already has staves, as there is then no current staff to insert after.
  if (existing + n > kMaxStaves || (c->m_nDepth == kDepthSystem && existing > 0 && n > 0)) return 0;
  int y = 0;
  for (int i = 0; i < n; ++i) {
    StaffListEntry& e = list->m_aEntry[i];
    // y runs down the system: each staff adds its height before it is inserted and its spacing
    // afterwards. Two staves of height 40 with spacing 60 are inserted with y 40 and 140. If an
    // insertion fails, the staves already made remain.
    y += h->m_StaveTemplates.HeightOf(e.m_nTemplate);
    if (!InsertStaffBlock(h, kStepNext, Rect16(0, 0, 0, y))) return 0;
    y += e.m_nSpacing;
    e.m_nIndex = uint8_t(i);
  }
  return 1;
}

// ---- accessors --------------------------------------------------------------------------

InstrumentTable* GetInstrumentTable(ScoreHeader* h) { return h ? &h->m_Instruments : nullptr; }

StaveTemplateTable* GetStaveTemplates(ScoreHeader* h) { return h ? &h->m_StaveTemplates : nullptr; }

// Gives the format stored at the row's own level, defined or not, which suits writing. To read the
// format in force, use GetPageFormat.
PageFormat* GetLevelPageFormat(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  if (!c) return nullptr;
  if (c->m_nDepth >= kDepthPage) return &c->m_pPage->m_PageFormat;
  if (c->m_nDepth == kDepthPart) return &c->m_pPart->m_PageFormat;
  if (c->m_nDepth == kDepthHeader) return &h->m_PageFormat;
  return nullptr;
}

// The nearest defined format wins: page, then part, then header. Null when none of them is
// defined, so callers must test the result.
PageFormat* GetPageFormat(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  if (!c) return nullptr;
  if (c->m_nDepth >= kDepthPage && c->m_pPage->m_PageFormat.m_nDefined) return &c->m_pPage->m_PageFormat;
  if (c->m_nDepth >= kDepthPart && c->m_pPart->m_PageFormat.m_nDefined) return &c->m_pPart->m_PageFormat;
  if (h->m_PageFormat.m_nDefined) return &h->m_PageFormat;
  return nullptr;
}

int SetPageFormat(ScoreHeader* h, int row, const PageFormat* pf) {
  StoreCursor* c = Row(h, row);
  // Accepts the header, part and page levels; a row inside a system is refused.
  if (!c || !pf || c->m_nDepth < kDepthHeader || c->m_nDepth >= kDepthSystem) return 0;
  const PageFormat format = *pf;  // pf may lie in a block written below
  *GetLevelPageFormat(h, row) = format;
  switch (c->m_nDepth) {
    case kDepthHeader:
      // The format is written into all parts and pages below, so formats they had of their own are
      // lost.
      while (GoToPart(h, row, kStepNext)) {
        c->m_pPart->m_PageFormat = format;
        while (GoToPage(h, row, kStepNext)) c->m_pPage->m_PageFormat = format;
      }
      // The row ends on the first part, or on the first page in the case below. With no such level
      // the result may be 0 although the format has been stored.
      return GoToPart(h, row, 0);
    case kDepthPart:
      while (GoToPage(h, row, kStepNext)) c->m_pPage->m_PageFormat = format;
      return GoToPage(h, row, 0);
    default:
      return 1;
  }
}

// A system's own list counts once its m_nSystemsPerPage is not 0; otherwise the part's list
// applies. At header depth there is none.
StaffList* GetStaffList(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  if (!c) return nullptr;
  if (c->m_nDepth >= kDepthSystem && c->m_pSystem->m_OwnList.m_nSystemsPerPage) return &c->m_pSystem->m_OwnList;
  if (c->m_nDepth >= kDepthPart) return &c->m_pPart->m_Staves.m_List;
  return nullptr;
}

StaffList* GetOwnStaffList(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  if (!c || c->m_nDepth < kDepthPart) return nullptr;
  // At exactly system depth this returns the system's list even if it is still unset, so that it
  // can be filled. At other depths from the part down it is the part's list.
  if (c->m_nDepth == kDepthSystem) return &c->m_pSystem->m_OwnList;
  return &c->m_pPart->m_Staves.m_List;
}

namespace {

// The part-staff number of staff `index` under `list` (the staff index itself where the list
// has no such entry or the entry's number is no staff number).
int NumberOfStaff(const StaffList* list, int index) {
  if (!list || index >= list->Count()) return index;
  const int number = list->m_aEntry[index].m_nPartStaff;
  // If entry 1 carries part staff 2, staff index 1 has number 2. This is how a staff keeps its
  // number in systems that leave out other staves.
  return number > kPartStaffNumberLimit ? index : number;
}

}  // namespace

int GetStaffNumber(ScoreHeader* h, int row) {
  StoreCursor* c = detail::Row(h, row);
  if (!detail::CurrentSlot(c)) return -1;
  return NumberOfStaff(GetStaffList(h, row), c->m_nStaff);
}

// Uses the same numbering as GetStaffNumber, so a number taken from one system can be looked up in
// another. The first match wins; -1 means that this system does not show the staff.
int FindStaffByNumber(ScoreHeader* h, int row, int number) {
  const int staves = GetStaffCount(h, row);
  const StaffList* list = GetStaffList(h, row);
  for (int i = 0; i < staves; ++i)
    if (NumberOfStaff(list, i) == number) return i;
  return -1;
}

uint8_t* GetStaffBlockInfo(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  // Points into the staff block itself, as GetStaffRect does, so the pointer must not be kept
  // across GrowStaffBlock.
  return detail::CurrentSlot(c) ? c->m_pStaff->Bytes() + 2 : nullptr;
}

Rect16* GetSystemRect(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  return c && c->m_nDepth >= kDepthSystem ? &c->m_pSystem->m_rcSystem : nullptr;
}

Rect16* GetStaffRect(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  return detail::CurrentSlot(c) ? &c->m_pStaff->m_rcStaff : nullptr;
}

char* GetPartName(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  return c && c->m_nDepth >= kDepthPart ? c->m_pPart->m_szName : nullptr;
}

char* GetPartAbbreviation(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  return c && c->m_nDepth >= kDepthPart ? c->m_pPart->m_szAbbreviation : nullptr;
}

}  // namespace vuvoze
