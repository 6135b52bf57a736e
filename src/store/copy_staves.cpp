/*
 * Builds a new score-part in a target score from chosen staves of a source part. Row 0 writes in
 * the target while the walk row reads the source, page by page and system by system. Each new
 * system first gets one block for every staff of the source part, so that staff numbers agree on
 * both sides during the copy; the unwanted blocks are then removed and the list entries
 * renumbered. Blocks that received content are marked selected, and that mark tells the
 * head-building step which staves to pass over. A closing pass over the whole part evens out
 * signatures and rests, unless the caller puts it off.
 */
#include "store/copy_staves.h"

#include <cstring>

#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/measure_numbers.h"
#include "store/row_guards.h"
#include "store/score_editor_bridge.h"
#include "store/selection_delete.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze {
namespace {

// The height of the staff blocks made for a new system before the source blocks are copied in.
constexpr int kNewStaffHeight = 70;
// Key-signature sign codes.
constexpr int kSignFlats = 1;
constexpr int kSignSharps = 16;

// Switches the store's score-MIDI synchronisation off for its life.
class MidiSyncOff {
 public:
  // The earlier setting is remembered instead of assumed on, so these objects can nest: the one in
  // FinishCopiedPart, run from inside CopyStavesToNewPart, puts back "off", and the outer one
  // restores the caller's setting on every return path.
  explicit MidiSyncOff(CScoreStore* store) : m_pStore(store), m_was(EnableMidiSync(store, false)) {}
  ~MidiSyncOff() { EnableMidiSync(m_pStore, m_was); }
  MidiSyncOff(const MidiSyncOff&) = delete;
  MidiSyncOff& operator=(const MidiSyncOff&) = delete;

 private:
  CScoreStore* m_pStore;
  bool m_was;
};

// The score-wide values a fresh score takes from its source; the rows, part handles, store
// and tempo-curve block stay the target's own.
void CopyScoreValues(ScoreHeader* target, const ScoreHeader* source) {
  target->m_StaveTemplates = source->m_StaveTemplates;
  target->m_Instruments = source->m_Instruments;
  target->m_PageFormat = source->m_PageFormat;
  std::memcpy(target->m_szTitle, source->m_szTitle, sizeof target->m_szTitle);
  std::memcpy(target->m_szComposer, source->m_szComposer, sizeof target->m_szComposer);
  target->m_nTempo = source->m_nTempo;
  target->m_nMeasureOffset = source->m_nMeasureOffset;
  target->m_nTempoNote = source->m_nTempoNote;
  target->m_Playback = source->m_Playback;
}

// The chosen staves of the source part's staff data, renumbered, into the new part's.
void RebuildPartStaves(PartStaves& to, const PartStaves& from, const bool* chosen, int count, int* outMap) {
  // Everything is cleared first, so entries past the chosen staves stay zero.
  std::memset(&to, 0, sizeof to);
  to.m_List.m_nSystemsPerPage = from.m_List.m_nSystemsPerPage;
  to.m_List.m_nLeftIndent = from.m_List.m_nLeftIndent;
  to.m_List.m_nRightIndent = from.m_List.m_nRightIndent;
  int k = 0;
  // s walks the source staves and k the new ones. With staves 0 and 2 of three chosen, source
  // staff 2 lands in slot 1 and outMap begins 0, 2.
  for (int s = 0; s < count && s < from.m_List.Count(); ++s) {
    if (!chosen[s]) continue;
    to.m_List.m_aEntry[k] = from.m_List.m_aEntry[s];
    to.m_List.m_aEntry[k].m_nPartStaff = uint8_t(k);
    to.m_List.m_aEntry[k].m_nIndex = uint8_t(k);
    to.m_aStaff[k] = from.m_aStaff[s];
    std::memcpy(to.m_aVoice[k], from.m_aVoice[s], sizeof to.m_aVoice[k]);
    outMap[k++] = s;
  }
  to.m_List.m_nCount = int16_t(k);
}

// One system of the source (row 3 on it) rebuilt as the last system of the new part's page
// at row 0. partStaves: the source part's staff count.
bool CopySystem(CStoreContext& context, ScoreHeader* source, const bool* chosen, int partStaves,
                const int (*removeVoices)[4], const int* newIndex, bool first) {
  CScoreStore* store = context.m_pStore;
  ScoreHeader* target = context.GetScore();
  const ScorePart* sourcePart = GetStoreCursor(source, kWalkRow)->m_pPart;
  const ScoreSystem* from = GetStoreCursor(source, kWalkRow)->m_pSystem;
  const StaffList* fromList = GetStaffList(source, kWalkRow);
  const Rect16 rect = from->m_rcSystem;
  LeaveStaff(target, kEditRow);
  if (!InsertSystem(store, target, first ? 0 : 1, rect)) return false;
  ScoreSystem* to = GetStoreCursor(target, kEditRow)->m_pSystem;
  to->m_bFlags = from->m_bFlags;
  to->m_bKept = from->m_bKept;
  StaffList& list = to->m_OwnList;
  // A source list that holds zero here becomes 1 in the new system.
  list.m_nSystemsPerPage = fromList->m_nSystemsPerPage ? fromList->m_nSystemsPerPage : 1;
  list.m_nLeftIndent = fromList->m_nLeftIndent;
  list.m_nRightIndent = fromList->m_nRightIndent;
  list.m_nCount = 0;
  // One staff per source part staff, shown as the source system shows it or as its part does.
  for (int i = 0; i < partStaves; ++i) {
    if (!InsertStaffBlock(target, i == 0 ? 0 : 1, Rect16(rect.left, rect.top, rect.right, rect.top + kNewStaffHeight)))
      return false;
    // Looks up which slot of the source system shows part staff i; a negative result means the
    // system leaves it out, and the part's own entry stands in.
    const int at = fromList->FindPartStaff(i);
    list.m_aEntry[i] = at >= 0 ? fromList->m_aEntry[at] : sourcePart->m_Staves.m_List.m_aEntry[i];
    // For now both numbers are the source part's staff number. The new part's numbering is applied
    // only after the unwanted staves are gone.
    list.m_aEntry[i].m_nPartStaff = uint8_t(i);
    list.m_aEntry[i].m_nIndex = uint8_t(i);
  }
  list.m_nCount = int16_t(partStaves);
  // The staves the source system shows, block by block.
  const int staves = GetStaffCount(source, kWalkRow);
  for (int t = 0; t < staves; ++t) {
    if (!GoToStaff(source, kWalkRow, t)) return false;
    // Slot t of a system that hides staves is not part staff t: if the system shows part staves 0
    // and 2, slot 1 goes to target staff 2. Slots beyond the list count as their own number.
    const int number = t < fromList->Count() ? fromList->m_aEntry[t].m_nPartStaff : t;
    if (number >= partStaves || !GoToStaff(target, kEditRow, number)) return false;
    // The copy leaves row 0 at system depth, so the staff is entered again before voices are
    // deleted or the flag is set.
    if (!CopyStaffBlockContent(target, kEditRow, source, kWalkRow) || !GoToStaff(target, kEditRow, number))
      return false;
    if (removeVoices && chosen[number]) {
      bool any = false;
      // The deletion runs on the target's copy, and only when at least one of the four voices is
      // flagged.
      for (int v = 0; v < 4; ++v) any |= removeVoices[number][v] != 0;
      if (any) DeleteSelectedRecords(context, kDeleteVoices, removeVoices[number], nullptr);
    }
    // Marks the block as filled; InitNewPartStaffHeads skips marked blocks, so a copied staff does
    // not get a second clef and key.
    GetStoreCursor(target, kEditRow)->m_pStaff->m_bFlags |= kLevelSelected;
  }
  LeaveStaff(source, kWalkRow);
  LeaveStaff(target, kEditRow);
  UpdateBarlines(target, 128, true);
  if (first) {
    // The target still has a block for every source part staff at this point, so the map is one to
    // one.
    int identity[kMaxStaffListEntries];
    for (int i = 0; i < kMaxStaffListEntries; ++i) identity[i] = i;
    InitNewPartStaffHeads(context, kEditRow, source, kWalkRow, identity);
  }
  // Staves not chosen, and in later systems those the source system did not show, go. The
  // barline pass walked the staves with row 3: a row left on a staff would keep its block.
  LeaveStaff(target, kWalkRow);
  // Goes from the last staff to the first, so that removing block and entry i leaves the numbers
  // of the staves still to be visited unchanged.
  for (int i = partStaves - 1; i >= 0; --i) {
    if (!GoToStaff(target, kEditRow, i)) return false;
    const bool shown = fromList->FindPartStaff(i) >= 0;
    if (chosen[i] && (first || shown)) continue;
    if (!DetachStaffBlock(store, target)) return false;
    list.Remove(i);
  }
  // Only chosen staves are left, so newIndex gives no -1 here. With staves 0 and 2 chosen, an
  // entry numbered 2 becomes 1.
  for (int i = 0; i < list.Count(); ++i)
    list.m_aEntry[i].m_nPartStaff = uint8_t(newIndex[list.m_aEntry[i].m_nPartStaff]);
  LeaveStaff(target, kEditRow);
  return true;
}

}  // namespace

bool CopyStaffBlockContent(ScoreHeader* target, int row, ScoreHeader* source, int sourceRow) {
  const StaffBlock* copy = GetStoreCursor(source, sourceRow)->m_pStaff;
  if (!copy || !GetStoreCursor(target, row)->m_pStaff) return false;
  // Growing moves the block: the row's staff is read again after each step.
  while (GetStoreCursor(target, row)->m_pStaff->m_nCapacity < copy->m_nCapacity)
    if (!GrowStaffBlock(target, row)) return false;
  StaffBlock* block = GetStoreCursor(target, row)->m_pStaff;
  // The target block may be larger than the source block, so its own capacity is kept across the
  // copy and put back afterwards.
  const int keep = block->m_nCapacity;
  std::memset(block->Bytes(), 0, size_t(keep));
  std::memcpy(block->Bytes(), copy->Bytes(), size_t(copy->m_nCapacity));
  // The extra room counts as free space: copying a block of capacity 2000 with 500 free into one
  // of 3000 gives 1500 free.
  block->m_nFree = int16_t(block->m_nFree + (keep - copy->m_nCapacity));
  block->m_nCapacity = int16_t(keep);
  // After the plain copy the text pool still ends at the source's capacity; it has to move to the
  // end of the larger block.
  MoveTextPoolToEnd(block, copy->m_nCapacity);
  // The record addresses the row keeps belong to the old content: start at the staff's top.
  LeaveStaff(target, row);
  return true;
}

int InitNewPartStaffHeads(CStoreContext& context, int row, ScoreHeader* source, int sourceRow, const int* map) {
  ScoreHeader* h = context.GetScore();
  // Only row 0 is accepted, because InsertClef and the layout call below work on that row.
  if (!h || !source || !map || row != kEditRow) return 0;
  const int staves = GetStaffCount(h, row);
  CStoreContext sourceContext(StoreOf(source), source);
  int made = 0;
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, row, i)) break;
    StaffBlock* block = GetStoreCursor(h, row)->m_pStaff;
    if (block->m_bFlags & kLevelSelected) continue;
    CStaffScanner scanner(&sourceContext, sourceRow);
    const int clef = scanner.GetFirstClef(map[i]);
    const int key = scanner.GetFirstKey(map[i]);
    const Rect16 staff = block->m_rcStaff;
    // The clef goes a quarter of the staff height in from the left edge: 17 for a staff 70 high.
    const int quarter = staff.Height() / 4;
    const int at = InsertClef(context, {staff.left + quarter, staff.top}, clef);
    // A staff whose clef is refused gets no key signature either and is not counted.
    if (at < 0) continue;
    context.Editor().LayoutClef(context, at, quarter, kEditRow);
    if (key != 0) {
      // The staff pointer is read again from the row instead of reusing block, since a block that
      // grows can move.
      const SymbolRecord* r = reinterpret_cast<const SymbolRecord*>(GetStoreCursor(h, row)->m_pStaff->RecordArea() + at);
      // The sign of key selects the kind and its size the count: -3 inserts three flats, 2 inserts
      // two sharps, and 0 inserts nothing.
      InsertKeySignatureRecord(context, r->m_rcBounds.left + quarter, key > 0 ? kSignSharps : kSignFlats,
                               key > 0 ? key : -key);
    }
    ++made;
  }
  LeaveStaff(h, row);
  return made;
}

int CopyStavesToNewPart(CStoreContext& context, ScoreHeader* source, const bool* chosen, int count,
                        const int (*removeVoices)[4], int* outMap, bool fresh, bool finish) {
  CScoreStore* store = context.m_pStore;
  ScoreHeader* target = context.GetScore();
  if (!store || !target || !source || !chosen || !outMap) return -1;
  if (GetPartIndex(source, kEditRow) < 0) return -1;
  CStoreContext sourceContext(StoreOf(source), source);
  CRecordPosition keepWalk(&sourceContext, kWalkRow, true);
  // The index is saved because the walk row is brought back to this part for every page.
  const int sourcePartIndex = GetPartIndex(source, kEditRow);
  if (!LeaveToHeader(source, kWalkRow) || !GoToPart(source, kWalkRow, sourcePartIndex)) return -1;
  const ScorePart* from = GetStoreCursor(source, kWalkRow)->m_pPart;
  const int partStaves = from->m_Staves.m_List.Count();
  if (count > partStaves) count = partStaves;

  for (int k = 0; k < kMaxStaffListEntries; ++k) outMap[k] = -1;
  int newIndex[kMaxStaffListEntries];
  int chosenCount = 0;
  bool chosenAll[kMaxStaffListEntries] = {};
  // Flags are widened to all staves of the part, those past count being unchosen, so CopySystem
  // can index them by any part staff. Choosing 0 and 2 of three gives newIndex 0, -1, 1.
  for (int s = 0; s < partStaves; ++s) {
    chosenAll[s] = s < count && chosen[s];
    newIndex[s] = chosenAll[s] ? chosenCount++ : -1;
  }
  // Returns before the target is touched, with outMap all -1.
  if (chosenCount == 0) return 0;

  MidiSyncOff sync(store);
  LeaveToHeader(target, kEditRow);
  if (fresh) CopyScoreValues(target, source);
  const int parts = GetPartCount(target);
  // Row 0 must stand on the last part for the new one to be inserted after it.
  if (parts > 0 && !GoToPart(target, kEditRow, parts - 1)) return -1;
  if (!InsertPart(store, target, parts > 0 ? 1 : 0, from->m_szName, from->m_szAbbreviation)) return -1;
  ScorePart* part = GetStoreCursor(target, kEditRow)->m_pPart;
  // Bit 0x08 is the one part flag that is not carried over.
  part->m_bFlags = uint8_t(from->m_bFlags & ~0x08);
  part->m_bKept1 = from->m_bKept1;
  part->m_bKept2 = from->m_bKept2;
  part->m_bSwitches = from->m_bSwitches;
  part->m_PageFormat = from->m_PageFormat;
  part->m_nSetting = from->m_nSetting;
  std::memcpy(part->m_aSettingBytes, from->m_aSettingBytes, sizeof part->m_aSettingBytes);
  RebuildPartStaves(part->m_Staves, from->m_Staves, chosenAll, partStaves, outMap);

  const int pages = from->m_nPageCount;
  for (int g = 0; g < pages; ++g) {
    LeaveToHeader(source, kWalkRow);
    if (!GoToPart(source, kWalkRow, sourcePartIndex) || !GoToPage(source, kWalkRow, g)) return -1;
    // Row 0 climbs out of the system just filled, so that the next page is inserted at page level.
    LeaveSystem(target, kEditRow);
    if (!InsertPage(store, target, g == 0 ? 0 : 1)) return -1;
    const ScorePage* fromPage = GetStoreCursor(source, kWalkRow)->m_pPage;
    ScorePage* page = GetStoreCursor(target, kEditRow)->m_pPage;
    page->m_bFlags = fromPage->m_bFlags;
    page->m_bKept = fromPage->m_bKept;
    page->m_PageFormat = fromPage->m_PageFormat;
    // A copied page shows no scanned image: the image belongs to the source's page.
    std::memset(page->m_szImageFile, 0, sizeof page->m_szImageFile);
    page->m_nImageNumber = 0;
    const int systems = fromPage->m_nSystemCount;
    for (int y = 0; y < systems; ++y) {
      if (!GoToSystem(source, kWalkRow, y)) return -1;
      // Only the very first system of the part keeps all chosen staves. A failure here leaves the
      // partly built part in the target for the caller to discard.
      if (!CopySystem(context, source, chosenAll, partStaves, removeVoices, newIndex, g == 0 && y == 0)) return -1;
    }
  }
  // The new part was appended, so it is the last one.
  const int newPart = GetPartCount(target) - 1;
  if (finish) {
    FinishCopiedPart(context, newPart);
  } else {
    LeaveToHeader(target, kEditRow);
    if (GoToPart(target, kEditRow, newPart) && GoToPage(target, kEditRow, 0) && GoToSystem(target, kEditRow, 0))
      GoToStaff(target, kEditRow, 0);
  }
  return 1;
}

void FinishCopiedPart(CStoreContext& context, int part) {
  ScoreHeader* target = context.GetScore();
  if (!target) return;
  MidiSyncOff sync(context.m_pStore);
  // Signatures and rests consistent over the part, from its first system.
  LeaveToHeader(target, kEditRow);
  // If the part has no first staff to stand on, the three passes are skipped.
  if (GoToPart(target, kEditRow, part) && GoToPage(target, kEditRow, 0) && GoToSystem(target, kEditRow, 0) &&
      GoToStaff(target, kEditRow, 0)) {
    UnifyKeySignatures(context, true);
    UnifyTimeSignatures(context, true);
    FillEmptyMeasures(context, true);
  }
  // The passes work through row 0, so it is taken back to the part's first staff from the top.
  LeaveToHeader(target, kEditRow);
  if (GoToPart(target, kEditRow, part) && GoToPage(target, kEditRow, 0) && GoToSystem(target, kEditRow, 0))
    GoToStaff(target, kEditRow, 0);
}

}  // namespace vuvoze
