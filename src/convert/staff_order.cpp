/*
 * Rearranges the staves and voices of a score-part, renames them, renumbers text styles, and takes
 * a staff over from another score. Staff order and voice numbers stand in two places that have to
 * agree: the part's PartStaves, reached through a cursor row that stands on the part, and the
 * systems, with their staff blocks and, where in use, their own staff lists. So an edit changes
 * the part's records and then walks pages and systems. Orders and voice maps are read as new place
 * to old; the records inside a staff block need the inverse, old to new.
 */
#include "convert/staff_order.h"

#include <algorithm>
#include <cstring>

#include "convert/record_walk.h"
#include "convert/saved_row.h"
#include "convert/voice_settings.h"
#include "platform/core/memory.h"
#include "store/copy_staves.h"
#include "store/selection_delete.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kVoices = 4;
// Set in a stem's voice byte whenever a voice number is written here; the number itself is read
// through kVoiceMask.
constexpr uint8_t kUserVoiceBit = 0x40;
constexpr uint8_t kVoiceMask = 0x3F;
// Group words of a staff-list entry (bits 0-2, 4-6, 8-10: member, first, last of a group).
constexpr uint16_t kGroupNewEntry = 0x0001;
constexpr uint16_t kGroupAlone = 0x0007;
constexpr uint16_t kGroupStarts = 0x0222;
constexpr uint16_t kGroupEnds = 0x0444;

// Tests against the capacity of the staff arrays, not against the number of staves in use.
bool ValidStaff(int staff) { return staff >= 0 && staff < kMaxStaffListEntries; }

bool ValidInstrument(const InstrumentTable* t, int index) { return t && index >= 0 && index < t->Count(); }

// Calls f(system) for every system of a score-part, each locked for the call.
template <typename F>
bool ForEachSystem(ScoreHeader* h, int part, F f) {
  // False comes back for a bad part, a page or system that cannot be locked, or as soon as f
  // answers false; the systems after that point are not visited.
  if (!h || part < 0 || part >= h->m_nPartCount || part >= kMaxParts) return false;
  MemLockGuard p(h->m_ahPart[part]);
  if (!p) return false;
  ScorePart* sp = p.as<ScorePart>();
  for (int g = 0; g < sp->m_nPageCount && g < kMaxPages; ++g) {
    MemLockGuard pg(sp->m_ahPage[g]);
    if (!pg) return false;
    ScorePage* page = pg.as<ScorePage>();
    for (int s = 0; s < page->m_nSystemCount && s < kMaxSystems; ++s) {
      MemLockGuard sy(page->m_ahSystem[s]);
      if (!sy || !f(*sy.as<ScoreSystem>(), *sp)) return false;
    }
  }
  return true;
}

// The number of entries of an order (up to kOrderEnd or the count).
int OrderLength(const int* order, int count) {
  int n = 0;
  while (n < count && order[n] != kOrderEnd) ++n;
  return n;
}

// Negative entries count as unchanged, so a map of {0, -1, 2} is still an identity.
bool IsIdentity(const int* map, int n) {
  for (int i = 0; i < n; ++i)
    if (map[i] >= 0 && map[i] != i) return false;
  return true;
}

// The inverse of a voice map (old voice to new); false when a voice is named twice or out of
// range.
bool InvertMap(const int* map, int* inverse) {
  // The map ends at its first negative entry, and voices it does not name keep -1. Example: {2, 0,
  // 1, -1} gives {1, 2, 0, -1}, since old voice 0 becomes voice 1, old 1 becomes 2 and old 2
  // becomes 0.
  std::fill(inverse, inverse + kVoices, -1);
  for (int i = 0; i < kVoices; ++i) {
    if (map[i] < 0) break;
    if (map[i] >= kVoices || inverse[map[i]] >= 0) return false;
    inverse[map[i]] = i;
  }
  return true;
}

// A staff entry with its instrument record and voice records, inserted at `position`.
bool InsertPartStaff(PartStaves* staves, int position, const PartStaves* from, int sourceStaff) {
  // Read before the list grows, so it is the first free index of the parallel arrays below. When
  // the list refuses the entry, those arrays are left alone.
  const int count = staves->m_List.Count();
  if (count >= kMaxStaffListEntries || staves->m_List.Insert(position, &from->m_List, sourceStaff) < 0) return false;
  // Runs from the back so that no record is overwritten before it has moved: with 3 staves and
  // position 1, 2 goes to 3 and then 1 goes to 2.
  for (int i = count; i > position; --i) {
    staves->m_aStaff[i] = staves->m_aStaff[i - 1];
    std::memcpy(staves->m_aVoice[i], staves->m_aVoice[i - 1], sizeof staves->m_aVoice[i]);
  }
  staves->m_aStaff[position] = from->m_aStaff[sourceStaff];
  std::memcpy(staves->m_aVoice[position], from->m_aVoice[sourceStaff], sizeof staves->m_aVoice[position]);
  return true;
}

// The style index of a text record's string (its pool entry's second word); -1 without one.
uint8_t* TextPoolEntry(StaffBlock* sb, const SymbolRecord* r) {
  // The id is a distance back from the end of the block: with a capacity of 1000, id 40 is the
  // entry at byte 960. Null when the id is smaller than an entry header or reaches beyond the
  // pool.
  const int id = RecU16(r, kTextIdOffset);
  if (id < kPoolEntryHeaderBytes || id > sb->m_nPoolSize) return nullptr;
  return sb->Bytes() + sb->m_nCapacity - id;
}

}  // namespace

// ---- names --------------------------------------------------------------------------------

int GetTemplateStaffNames(int staff, const char** name, const char** shortName, const InstrumentTable* instruments,
                          const PartStaves* staves) {
  if (!staves || !ValidStaff(staff)) return 0;
  const StaffInstrument& s = staves->m_aStaff[staff];
  // Tested before the instrument index, because this value marks names kept in the staff record
  // itself and needs no table. The caller gets pointers, not copies, so they are good only while
  // the staff record or the table stays in place.
  if (s.m_nInstrument == kOwnStaffNames) {
    if (name) *name = s.m_szName;
    if (shortName) *shortName = s.m_szShortName;
    return 1;
  }
  if (!ValidInstrument(instruments, s.m_nInstrument)) return 0;
  const InstrumentEntry& e = instruments->m_aEntry[s.m_nInstrument];
  if (name) *name = e.m_szName;
  if (shortName) *shortName = e.m_szShortName;
  return 1;
}

// A staff's naming rule is the part's own (PartStaves::SetStaffNames), which names nothing
// without an instrument table; this answers whether there was a staff to name.
int SetTemplateStaffNames(int staff, const char* name, const char* shortName, const InstrumentTable* instruments,
                          PartStaves* staves) {
  if (!staves || !instruments || !ValidStaff(staff)) return 0;
  staves->SetStaffNames(staff, name, shortName, instruments);
  return 1;
}

int SetTemplateStaffInstrument(int staff, int index, const InstrumentTable* instruments, PartStaves* staves) {
  if (!staves || !ValidStaff(staff) || !ValidInstrument(instruments, index)) return 0;
  staves->SetStaffInstrument(staff, index, instruments);
  return 1;
}

int GetStaffNames(ScoreHeader* h, int row, int staff, const char** name, const char** shortName) {
  return GetTemplateStaffNames(staff, name, shortName, h ? &h->m_Instruments : nullptr, GetRowPartStaves(h, row));
}

int SetStaffNames(ScoreHeader* h, int row, int staff, const char* name, const char* shortName) {
  return SetTemplateStaffNames(staff, name, shortName, h ? &h->m_Instruments : nullptr, GetRowPartStaves(h, row));
}

int SetStaffInstrument(ScoreHeader* h, int row, int staff, int index) {
  return SetTemplateStaffInstrument(staff, index, h ? &h->m_Instruments : nullptr, GetRowPartStaves(h, row));
}

int SetStaffNameFromTrack(ScoreHeader* h, int row, int part, int staff, const char* name) {
  constexpr int kTrackNameChars = 128;
  if (!h || !name || row < 0 || row >= kCursorRows) return 0;
  // One character longer than the copy limit and zero-filled, so a name of 128 characters or more
  // is cut and still ends in a null.
  char text[kTrackNameChars + 1] = {};
  std::strncpy(text, name, kTrackNameChars);
  CSavedRow saved(h, row);
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part)) return 0;
  return SetStaffNames(h, row, staff, text, nullptr);
}

// ---- rearranging --------------------------------------------------------------------------

int ReorderStaffList(StaffList* list, const int* order) {
  if (!list || !order) return 0;
  // Entries are read from this copy because the list is overwritten place by place.
  // ReorderPartStaves checks the whole order before it comes here.
  const StaffList old = *list;
  const int count = old.Count();
  const int n = OrderLength(order, count);
  const int last = count - 1;
  for (int i = 0; i < n; ++i) {
    if (order[i] < 0 || order[i] >= count) return 0;
    StaffListEntry e = old.m_aEntry[order[i]];
    // The part-staff number belongs to the place, not to the entry that moves in; instruments and
    // group bits travel with the entry.
    e.m_nPartStaff = old.m_aEntry[i].m_nPartStaff;
    // The last place keeps its old spacing, and the entry that was last takes the spacing of the
    // place it moves to. Example: spacings {10, 20, 30} with order {2, 0, 1} become {10, 10, 30}.
    if (i == last)
      e.m_nSpacing = old.m_aEntry[last].m_nSpacing;
    else if (order[i] == last)
      e.m_nSpacing = old.m_aEntry[i].m_nSpacing;
    list->m_aEntry[i] = e;
  }
  return 1;
}

int ReorderPartStaves(ScoreHeader* h, int row, int part, const int* order) {
  if (!h || !order) return 0;
  int identity[kMaxStaffListEntries];
  for (int i = 0; i < kMaxStaffListEntries; ++i) identity[i] = i;
  const int given = OrderLength(order, kMaxStaffListEntries);
  // An order that changes nothing succeeds here, before the row is moved or any system is locked.
  if (std::equal(order, order + given, identity)) return 1;
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part)) return 0;
  PartStaves* staves = GetRowPartStaves(h, row);
  if (!staves) return 0;
  const int count = staves->m_List.Count();
  if (given != count) return 0;
  // The order must name each staff of the part exactly once. This is settled before the first
  // change, so a refused order leaves the staves as they were.
  bool seen[kMaxStaffListEntries] = {};
  for (int i = 0; i < count; ++i) {
    if (order[i] < 0 || order[i] >= count || seen[order[i]]) return 0;
    seen[order[i]] = true;
  }
  const PartStaves old = *staves;
  for (int i = 0; i < count; ++i) {
    staves->m_aStaff[i] = old.m_aStaff[order[i]];
    std::memcpy(staves->m_aVoice[i], old.m_aVoice[order[i]], sizeof staves->m_aVoice[i]);
  }
  ReorderStaffList(&staves->m_List, order);
  // Rows that stand on the part's staves would keep offsets of other blocks: they leave.
  for (int r = 0; r < kCursorRows; ++r)
    if (GetPartIndex(h, r) == part && GetCursorDepth(h, r) > kDepthPart) LeaveToHeader(h, r);
  ForEachSystem(h, part, [&](ScoreSystem& system, ScorePart&) {
    // Only the handles change places; the staff blocks stay where they are in memory. The order's
    // indices count the part's staves, so a system with another number of staves keeps its handles
    // as they are.
    if (system.m_nStaffCount == count) {
      MemHandle handles[kMaxStaves];
      std::copy(system.m_ahStaff, system.m_ahStaff + count, handles);
      for (int i = 0; i < count; ++i) system.m_ahStaff[i] = handles[order[i]];
    }
    // A nonzero m_nSystemsPerPage marks a system's own staff list as in use; otherwise the part's
    // list, reordered above, holds for the system.
    if (system.m_OwnList.m_nSystemsPerPage && system.m_OwnList.Count() == count)
      ReorderStaffList(&system.m_OwnList, order);
    return true;
  });
  if (GetCursorDepth(h, row) < kDepthPart) GoToPart(h, row, part);
  return 1;
}

int RemapStaffVoiceSettings(PartStaves* staves, int staff, const int* map) {
  if (!staves || !ValidStaff(staff) || !map) return 0;
  for (int i = 0; i < kVoices; ++i)
    if (map[i] >= kVoices) return 0;
  // A copy is needed because voices may trade places: with {1, 0, -1, -1} voice 1 must get the old
  // voice 0, which has been overwritten by then. A negative entry leaves its voice's settings
  // alone.
  const PartStaves old = *staves;
  for (int i = 0; i < kVoices; ++i) {
    if (map[i] < 0) continue;
    staves->m_aVoice[staff][i] = old.m_aVoice[staff][map[i]];
    staves->m_List.m_aEntry[staff].m_aInstrument[i] = old.m_List.m_aEntry[staff].m_aInstrument[map[i]];
  }
  return 1;
}

// The staff is an index into the system's own list, not a part-staff number. Only the instruments
// are remapped, as the voice records are kept once for the part.
int RemapSystemStaffVoices(ScoreSystem* system, int staff, const int* map) {
  if (!system || !ValidStaff(staff) || !map) return 0;
  for (int i = 0; i < kVoices; ++i)
    if (map[i] >= kVoices) return 0;
  StaffListEntry& e = system->m_OwnList.m_aEntry[staff];
  const StaffListEntry old = e;
  for (int i = 0; i < kVoices; ++i)
    if (map[i] >= 0) e.m_aInstrument[i] = old.m_aInstrument[map[i]];
  return 1;
}

// Takes the inverse map, because a stem holds its old voice number and has to look up the new one.
int RemapStaffBlockVoices(StaffBlock* block, const int* inverse) {
  if (!block || !inverse) return 0;
  const int16_t old[kVoices] = {block->m_nVoiceStems0, block->m_nVoiceStems1, block->m_nVoiceStems2,
                                block->m_nVoiceStems3};
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    // A stem record too short to hold a voice byte is passed over; returning true keeps the walk
    // going.
    if (r->m_dwTag != kTagStem || r->m_nLength <= kStemVoiceOffset) return true;
    uint8_t* b = r->Bytes();
    const int v = b[kStemVoiceOffset] & kVoiceMask;
    // The whole byte is replaced: old voice 0 going to voice 1 is written as 0x41. Stems whose
    // voice is unmapped or keeps its number are not touched.
    if (v < kVoices && inverse[v] >= 0 && inverse[v] != v) b[kStemVoiceOffset] = uint8_t(inverse[v] | kUserVoiceBit);
    return true;
  });
  // The per-voice stem counters move with their voices, so voice-use tables stay true.
  int16_t now[kVoices] = {old[0], old[1], old[2], old[3]};
  // Example: counters {5, 2, 0, 0} with inverse {1, 0, -1, -1} become {2, 5, 0, 0}.
  for (int v = 0; v < kVoices; ++v)
    if (inverse[v] >= 0 && inverse[v] < kVoices && inverse[v] != v) now[inverse[v]] = old[v];
  block->m_nVoiceStems0 = now[0];
  block->m_nVoiceStems1 = now[1];
  block->m_nVoiceStems2 = now[2];
  block->m_nVoiceStems3 = now[3];
  return 1;
}

// Takes one map for each part-staff number, up to kMaxStaffListEntries of them, so the caller's
// array must have that many rows. A staff whose map is empty or an identity is left out of the
// work.
int RemapPartVoices(ScoreHeader* h, int row, int part, const int (*maps)[4]) {
  if (!h || !maps) return 0;
  bool work[kMaxStaffListEntries] = {};
  bool any = false;
  for (int s = 0; s < kMaxStaffListEntries; ++s) {
    int n = 0;
    while (n < kVoices && maps[s][n] >= 0) ++n;
    work[s] = !IsIdentity(maps[s], n);
    any = any || work[s];
  }
  if (!any) return 1;
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part)) return 0;
  PartStaves* staves = GetRowPartStaves(h, row);
  if (!staves) return 0;
  int inverse[kMaxStaffListEntries][kVoices];
  // All inverses are made before anything is written, so a map that names a voice twice is refused
  // with the part unchanged.
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    if (work[s] && !InvertMap(maps[s], inverse[s])) return 0;
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    if (work[s]) RemapStaffVoiceSettings(staves, s, maps[s]);
  bool ok = true;
  ForEachSystem(h, part, [&](ScoreSystem& system, ScorePart& sp) {
    // The maps go by part-staff number while blocks go by place in the system. In a system whose
    // own list shows part staves 0 and 2, the block at place 1 takes maps[2].
    const StaffList& list = system.m_OwnList.m_nSystemsPerPage ? system.m_OwnList : sp.m_Staves.m_List;
    for (int i = 0; i < system.m_nStaffCount && i < kMaxStaves; ++i) {
      const int number = i < list.Count() ? list.m_aEntry[i].m_nPartStaff : i;
      if (number >= kMaxStaffListEntries) {
        ok = false;
        return false;
      }
      if (!work[number]) continue;
      // The part's list was remapped above with the voice settings; a system's own list has its
      // own instruments and needs the same change.
      if (system.m_OwnList.m_nSystemsPerPage) RemapSystemStaffVoices(&system, i, maps[number]);
      MemLockGuard b(system.m_ahStaff[i]);
      if (b) RemapStaffBlockVoices(b.as<StaffBlock>(), inverse[number]);
    }
    return true;
  });
  return ok;
}

int RemapPartTextStyles(ScoreHeader* h, int row, int part, const int* styleMap, int count) {
  if (!h || !styleMap || count <= 0) return 0;
  bool ok = true;
  ForEachSystem(h, part, [&](ScoreSystem& system, ScorePart&) {
    for (int i = 0; i < system.m_nStaffCount && i < kMaxStaves; ++i) {
      MemLockGuard b(system.m_ahStaff[i]);
      if (!b) {
        // The remaining staves are still done, and the result is 0.
        ok = false;
        continue;
      }
      StaffBlock* sb = b.as<StaffBlock>();
      WalkRecords(sb, 0, [&](int, SymbolRecord* r) {
        if (r->m_dwTag != kTagText) return true;
        uint8_t* entry = TextPoolEntry(sb, r);
        if (!entry) return true;
        const int style = RecU16(entry, 2);
        // Indexed by old style: with {0, 2, 1}, style 1 becomes 2. Styles at or beyond count stay
        // as they are.
        if (style < count && styleMap[style] != style) SetRecU16(entry, 2, uint16_t(styleMap[style]));
        return true;
      });
    }
    return true;
  });
  (void)row;
  return ok;
}

// Meant for an entry just inserted at index: its old group word is dropped and it joins the group
// it now borders on.
void FixStaffGroupBits(StaffList* list, int index) {
  if (!list || index < 0 || index >= list->Count()) return;
  StaffListEntry* e = list->m_aEntry;
  const int count = list->Count();
  e[index].m_wGroups = kGroupNewEntry;
  if (index > 0) {
    const uint16_t prev = e[index - 1].m_wGroups;
    // A group that ended at the staff before now ends at the new one: if that staff was a group
    // alone (0x0007), it becomes 0x0003 and the new staff 0x0005. Inside a group there is no end
    // bit to take over, and the new staff is a plain member.
    e[index].m_wGroups = uint16_t(e[index].m_wGroups | (prev & kGroupEnds));
    e[index - 1].m_wGroups = uint16_t(prev & ~kGroupEnds);
  } else if (count == 1) {
    e[index].m_wGroups = kGroupAlone;
  } else {
    const uint16_t next = e[1].m_wGroups;
    // At the top the new staff takes over the start instead: a next entry of 0x0003 becomes 0x0001
    // and the new one 0x0003.
    e[0].m_wGroups = uint16_t(e[0].m_wGroups | (next & kGroupStarts));
    e[1].m_wGroups = uint16_t(next & ~kGroupStarts);
  }
  if (index == count - 1 && index > 1) e[index].m_nSpacing = e[index - 1].m_nSpacing;
}

// The source score's edit row must stand on the part the staff comes from. Systems are paired by
// their sequence in the two scores, whatever page they are on, and the walk ends when either score
// runs out of them.
int InsertStaffFromScore(CStoreContext& context, int row, int part, int position, ScoreHeader* source, int sourceStaff,
                         const int* selection, const int* voiceMap) {
  ScoreHeader* h = context.GetScore();
  if (!h || !source || !selection || !voiceMap || row != kEditRow) return 0;
  // The voices the selection leaves out are taken from every copied block.
  int dropped[kVoices];
  bool thin = false;
  // Assigns and tests in one step: selection {1, 0, 1, 1} gives dropped {0, 1, 0, 0} and sets
  // thin.
  for (int v = 0; v < kVoices; ++v) thin |= (dropped[v] = selection[v] == 0) != 0;
  // A map that simply counts up, such as {0, 1, 2, 3}, needs no renumbering; {1, 0, 2, 3} does.
  bool mapCounts = false;
  for (int i = 1; i < kVoices; ++i)
    if (voiceMap[i] != voiceMap[i - 1] + 1) mapCounts = true;
  int inverse[kVoices];
  if (mapCounts && !InvertMap(voiceMap, inverse)) return 0;

  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part)) return 0;
  PartStaves* staves = GetRowPartStaves(h, row);
  PartStaves* from = GetRowPartStaves(source, kEditRow);
  if (!staves || !from) return 0;
  const int count = staves->m_List.Count();
  if (position > count || position >= kMaxStaffListEntries || sourceStaff < 0 || sourceStaff >= from->m_List.Count())
    return 0;
  if (!InsertPartStaff(staves, position, from, sourceStaff)) return 0;
  FixStaffGroupBits(&staves->m_List, position);
  // The part's staves are numbered by their places again.
  for (int i = 0; i < staves->m_List.Count(); ++i) staves->m_List.m_aEntry[i].m_nPartStaff = uint8_t(i);

  // The source is walked on kWalkRow, so its edit row, which names the part, stays where it is.
  const int sourcePart = GetPartIndex(source, kEditRow);
  CSavedRow savedSource(source, kWalkRow);
  if (!LeaveToHeader(source, kWalkRow) || !GoToPart(source, kWalkRow, sourcePart)) return 0;
  // Both scores' systems in step: the first system of the first page, then the next across
  // pages.
  auto firstSystem = [](ScoreHeader* x, int r) { return GoToPage(x, r, 0) && GoToSystem(x, r, 0); };
  // When the page has no further system, the row has to leave the system level before it can step
  // to the next page.
  auto nextSystem = [](ScoreHeader* x, int r) {
    if (GoToSystem(x, r, kStepNext)) return true;
    LeaveSystem(x, r);
    return GoToPage(x, r, kStepNext) && GoToSystem(x, r, 0);
  };
  bool a = firstSystem(h, row), b = firstSystem(source, kWalkRow);
  while (a && b) {
    ScoreSystem* sys = GetStoreCursor(h, row)->m_pSystem;
    const StaffList* srcList = GetStaffList(source, kWalkRow);
    // -1 when this source system does not show the staff. The new staff block is then still
    // inserted, with a zero rectangle and nothing copied, so that the system gets its staff.
    const int srcIndex = srcList ? srcList->FindPartStaff(sourceStaff) : -1;
    Rect16 rect{};
    if (srcIndex >= 0) {
      if (!GoToStaff(source, kWalkRow, srcIndex)) return 0;
      rect = GetStoreCursor(source, kWalkRow)->m_pStaff->m_rcStaff;
    }
    // The new staff goes before the system's first staff showing a later part staff; staff
    // blocks are inserted at row 0: as the first staff, or after the one before.
    int at = std::min<int>(position, sys->m_nStaffCount);
    // Example: with part staves 0, 2 and 3 on show and position 2, one entry comes before, so at
    // is 1.
    if (sys->m_OwnList.m_nSystemsPerPage) {
      at = 0;
      while (at < sys->m_OwnList.Count() && sys->m_OwnList.m_aEntry[at].m_nPartStaff < position) ++at;
      sys->m_OwnList.ShiftPartNumbers(position, true);
    }
    if (at > 0 && !GoToStaff(h, row, at - 1)) return 0;
    if (!InsertStaffBlock(h, at == 0 ? 0 : 1, rect)) return 0;
    // The system's own list needs an entry for the new block too; where the source staff is not
    // shown, the source list's first entry serves as the pattern.
    if (sys->m_OwnList.m_nSystemsPerPage && srcList) {
      sys->m_OwnList.Insert(at, srcList, srcIndex < 0 ? 0 : srcIndex);
      sys->m_OwnList.m_aEntry[at].m_nPartStaff = uint8_t(position);
      FixStaffGroupBits(&sys->m_OwnList, at);
    }
    if (srcIndex >= 0) {
      if (!CopyStaffBlockContent(h, row, source, kWalkRow) || !GoToStaff(h, row, at)) return 0;
      // Comes before the renumbering, because dropped is indexed by the source's voice numbers.
      if (thin) DeleteSelectedRecords(context, kDeleteVoices, dropped, nullptr);
      if (mapCounts) RemapStaffBlockVoices(GetStoreCursor(h, row)->m_pStaff, inverse);
      LeaveStaff(source, kWalkRow);
    }
    if (mapCounts && sys->m_OwnList.m_nSystemsPerPage) RemapSystemStaffVoices(sys, at, voiceMap);
    // Both rows must be back at system level here, since nextSystem steps from system to system.
    LeaveStaff(h, row);
    a = nextSystem(h, row);
    b = nextSystem(source, kWalkRow);
  }
  // The part's own settings are remapped once, after the walk; the loop handles only blocks and
  // the systems' own lists.
  if (mapCounts) RemapStaffVoiceSettings(GetRowPartStaves(h, row), position, voiceMap);
  return 1;
}

}  // namespace vuvoze
