// Staff voice structure: cross-staff counters, undo scopes of tied notes, stream selection,
// stepping systems across pages, instrument index repair.

#include "store/voice_structure.h"

#include <algorithm>
#include <cstring>

#include "store/record_stream.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"

namespace vuvoze {
namespace {

// Link bits of a note's byte +11: a link into the next system is 0x80 with 0x20 or 0x10;
// into the previous system 0x08 with 0x02 or 0x01.
constexpr uint8_t kLinkNextA = 0xA0;
constexpr uint8_t kLinkNextB = 0x90;
constexpr uint8_t kLinkPrevA = 0x0A;
constexpr uint8_t kLinkPrevB = 0x09;

// True only when all of the bits are set: 0x80 alone, without 0x20 or 0x10, is no link.
bool Has(uint8_t b, uint8_t bits) { return (b & bits) == bits; }

// Combines the scope r gathered so far with a note's scope x.
int Combine(int r, int x) {
  // The whole score cannot grow further, and a note that needs only its staff adds nothing to r.
  if (r == kScopeScore || x == kScopeStaff) return r;
  // No single scope covers both neighbouring systems, so 256 meeting -256 widens to the whole
  // score, while 256 meeting 256 stays 256.
  if (x == kScopeSystemPair) return r == kScopeSystemAndPrevious ? kScopeScore : kScopeSystemPair;
  if (x == kScopeSystemAndPrevious) return r == kScopeSystemPair ? kScopeScore : kScopeSystemAndPrevious;
  return kScopeScore;
}

// The row's staff slots, saved around walks over the staves of its system.
struct SavedSlots {
  explicit SavedSlots(StoreCursor* c) : row(c) { std::memcpy(slots, c->m_aSlot, sizeof slots); }
  // Puts the slots back once the row stands where it stood; its record address follows.
  void Restore() {
    std::memcpy(row->m_aSlot, slots, sizeof slots);
    // The address is worked out again from the saved offset and the row's present staff block, so
    // the row has to be back on its own staff before Restore is called.
    if (StaffCursorSlot* slot = detail::CurrentSlot(row))
      slot->m_pCurrent = reinterpret_cast<SymbolRecord*>(row->m_pStaff->RecordArea() + slot->m_nCurrent);
  }
  StoreCursor* row;
  StaffCursorSlot slots[kMaxStaves];
};

// Notes of staff i marked for the staff above (up) and below (down).
struct CrossCounts {
  int up = 0;
  int down = 0;
};

// Leaves the row on the counted staff, so callers have to move it back. A staff that cannot be
// entered counts as 0 and 0.
CrossCounts CountStaff(ScoreHeader* h, int row, int staff) {
  CrossCounts n;
  if (GoToStaff(h, row, staff)) CountCrossStaffNotes(h, row, &n.down, &n.up);
  return n;
}

StaffBlock* StaffAt(ScoreHeader* h, int row, int staff) {
  return GoToStaff(h, row, staff) ? h->m_aRow[row].m_pStaff : nullptr;
}

// Wraps an index into a table of n entries.
template <typename T>
void Wrap(T& index, int n) {
  // Indexes below n, negative ones included, stay as they are. With n = 5 an index of 7 becomes 2.
  if (index >= n) index = T(index % n);
}

// Voice bytes have no reserved value here: with 5 instruments a byte of 255 becomes 0.
void WrapVoiceBytes(StaffList& list, int n) {
  for (StaffListEntry& e : list.m_aEntry)
    for (uint8_t& voice : e.m_aInstrument) Wrap(voice, n);
}

}  // namespace

SymbolRecord* SetBlockRecordsSelected(StaffBlock* staff, bool select) {
  if (!staff) return nullptr;
  uint8_t* area = staff->RecordArea();
  SymbolRecord* last = nullptr;
  // The walk needs a whole record header inside the used bytes. The record of length 0 is still
  // marked before the loop ends, as stepping on by 0 would never finish.
  for (int off = 0; off <= staff->m_nLastRecord && off + kRecordHeaderBytes <= staff->m_nUsed;) {
    last = reinterpret_cast<SymbolRecord*>(area + off);
    last->m_bFlags = uint8_t(select ? last->m_bFlags | kRecordSelected : last->m_bFlags & ~kRecordSelected);
    if (last->m_nLength == 0) break;
    off += last->m_nLength;
  }
  return last;
}

int GetNoteUndoScope(const SymbolRecord* note) {
  if (!note || note->m_dwTag != kTagNote) return kScopeStaff;
  const uint8_t b = RecU8(note, kNoteLinksOffset);
  // The two halves of the byte are tested apart: 0xA0 links only forward and gives 256, 0x0A only
  // backward and gives -256, 0xAA both ways and gives 32.
  const bool next = Has(b, kLinkNextA) || Has(b, kLinkNextB);
  const bool prev = Has(b, kLinkPrevA) || Has(b, kLinkPrevB);
  if (next && prev) return kScopeScore;
  if (prev) return kScopeSystemAndPrevious;
  return next ? kScopeSystemPair : kScopeStaff;
}

int GetChordUndoScope(const SymbolRecord* stem) {
  if (!stem || stem->m_dwTag != kTagStem) return kScopeStaff;
  int scope = kScopeStaff;
  const uint8_t* at = stem->Bytes();
  // The first step skips the stem itself, so the first record examined is the one after it. The
  // next stem ends the chord like any other foreign kind. No used size is known here, so the
  // stream has to hold such a record or one of length 0 behind the chord.
  for (int length = stem->m_nLength; length > 0;) {
    at += length;
    const auto* r = reinterpret_cast<const SymbolRecord*>(at);
    const uint32_t tag = r->m_dwTag;
    if (tag == kTagNote)
      scope = Combine(scope, GetNoteUndoScope(r));
    else if (tag != kTagBeam && tag != kTagBeamCont && tag != kTagTuplet && tag != kTagTupletCont && tag != kTagTie &&
             tag != kTagTieEnd)
      break;
    length = r->m_nLength;
  }
  return scope;
}

int GetSelectionUndoScope(ScoreHeader* h, int row) {
  StoreCursor* c = GetStoreCursor(h, row);
  if (!c || c->m_nDepth < kDepthSystem) return 0;
  StorePosition pos;
  SavePosition(h, row, &pos);
  // Starting from the system scope means that a selection without linked notes still yields 128,
  // never the staff scope.
  int scope = kScopeSystem;
  if (GetStaffIndex(h, row) != 0 && !GoToStaff(h, row, 0)) return kScopeSystem;
  const int staves = GetStaffCount(h, row);
  for (int i = 0; i < staves && scope != kScopeScore; ++i) {
    if (!GoToStaff(h, row, i)) continue;
    const StaffBlock* sb = c->m_pStaff;
    const uint8_t* area = sb->RecordArea();
    // Reset for each staff, so that notes ahead of the first stem are not taken for part of a
    // chord selected on the staff before.
    bool selectedChord = false;
    for (int off = 0; off + kRecordHeaderBytes <= sb->m_nUsed && scope != kScopeScore;) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(area + off);
      // The stem's selected bit decides for the notes up to the next stem; the notes' own bits are
      // not looked at.
      if (r->m_dwTag == kTagStem) selectedChord = r->m_bFlags & kRecordSelected;
      if (r->m_dwTag == kTagNote && selectedChord) scope = Combine(scope, GetNoteUndoScope(r));
      if (r->m_nLength == 0) break;
      off += r->m_nLength;
    }
  }
  RestorePosition(h, row, &pos);
  return scope;
}

int StepSystemInPart(ScoreHeader* h, int row, int direction) {
  StoreCursor* c = GetStoreCursor(h, row);
  if (direction == 0) {
    if (!c || c->m_nDepth < kDepthPart) return 0;
    LeavePage(h, row);
    return GoToPage(h, row, 0) ? GoToSystem(h, row, 0) : 0;
  }
  if (!c || c->m_nDepth < kDepthSystem || (direction != -1 && direction != kStepNext)) return 0;
  // Both indexes are read before any move, because the steps below change the cursor they come
  // from.
  const int system = c->m_nSystem;
  const int page = c->m_nPage;
  if (direction == kStepNext) {
    if (system + 1 < GetSystemCount(h, row)) return GoToSystem(h, row, system + 1);
    return page + 1 < GetPageCount(h, row) && GoToPage(h, row, page + 1) ? GoToSystem(h, row, 0) : 0;
  }
  if (system > 0) return GoToSystem(h, row, system - 1);
  // The page move is evaluated first, so GetSystemCount counts the systems of the page just
  // entered, and count - 1 is its last one.
  return page > 0 && GoToPage(h, row, page - 1) ? GoToSystem(h, row, GetSystemCount(h, row) - 1) : 0;
}

int StepSystemAcrossPages(ScoreHeader* h, int row, int direction) {
  StoreCursor* c = GetStoreCursor(h, row);
  if (!c || c->m_nDepth < kDepthSystem || (direction != -1 && direction != kStepNext)) return 0;
  const int moved = StepSystemInPart(h, row, direction);
  // A failed step can leave the row on a page without a system chosen. The levels are filled from
  // the top down, since each one is entered from the level above it.
  if (c->m_nDepth < kDepthPage) GoToPage(h, row, 0);
  if (c->m_nDepth < kDepthSystem) GoToSystem(h, row, 0);
  if (c->m_nDepth < kDepthStaff) GoToStaff(h, row, 0);
  return moved ? 1 : 0;
}

void CountCrossStaffNotes(ScoreHeader* h, int row, int* toNext, int* toPrevious) {
  int next = 0;
  int previous = 0;
  if (const uint8_t* area = GetRecordArea(h, row)) {
    const StaffBlock* sb = h->m_aRow[row].m_pStaff;
    for (int off = 0; off + kRecordHeaderBytes <= sb->m_nUsed;) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(area + off);
      if (r->m_dwTag == kTagNote) {
        const uint8_t flags = RecU8(r, kNoteFlagsOffset);
        // A note with both bits set counts for the previous staff only.
        if (flags & kNoteToPrevStaff)
          ++previous;
        else if (flags & kNoteToNextStaff)
          ++next;
      }
      if (r->m_nLength == 0) break;
      off += r->m_nLength;
    }
  }
  if (toNext) *toNext = next;
  if (toPrevious) *toPrevious = previous;
}

void UpdateStaffVoiceLinks(ScoreHeader* h, int row) {
  StoreCursor* c = GetStoreCursor(h, row);
  if (!c || c->m_nDepth < kDepthSystem) return;
  const int staves = GetStaffCount(h, row);
  if (staves < 2) return;
  const int staff = GetStaffIndex(h, row);
  SavedSlots saved(c);
  CrossCounts counts[kMaxStaves];
  // All staves are counted before any counter is written, as each staff's counters come from its
  // neighbours' notes and not its own. If staff 0 marks two notes for the staff below, staff 1
  // gets m_nCrossDown = 2.
  for (int i = 0; i < staves; ++i) counts[i] = CountStaff(h, row, i);
  for (int j = 0; j < staves; ++j) {
    if (StaffBlock* sb = StaffAt(h, row, j)) {
      // The top staff has no staff above to lend to it and the bottom staff none below, so these
      // counters become 0.
      sb->m_nCrossDown = int16_t(j > 0 ? counts[j - 1].down : 0);
      sb->m_nCrossUp = int16_t(j + 1 < staves ? counts[j + 1].up : 0);
    }
  }
  // The row may have stood at system depth without a staff; it then has to leave the last staff
  // visited. Either way this comes before Restore, which works on the row's current slot.
  if (staff >= 0)
    GoToStaff(h, row, staff);
  else
    LeaveStaff(h, row);
  saved.Restore();
}

void UpdateNeighbourVoiceLinks(ScoreHeader* h, int row) {
  StoreCursor* c = GetStoreCursor(h, row);
  if (!c || c->m_nDepth < kDepthStaff) return;
  const int staves = GetStaffCount(h, row);
  if (staves < 2) return;
  const int d = c->m_nStaff;
  SavedSlots saved(c);
  const CrossCounts counts = CountStaff(h, row, d);
  // Only the counters fed by this staff are rewritten: its upward notes in the staff above, its
  // downward notes in the staff below. Its own counters depend on the neighbours' notes and stay
  // untouched.
  if (StaffBlock* above = d > 0 ? StaffAt(h, row, d - 1) : nullptr) above->m_nCrossUp = int16_t(counts.up);
  if (StaffBlock* below = d + 1 < staves ? StaffAt(h, row, d + 1) : nullptr) below->m_nCrossDown = int16_t(counts.down);
  GoToStaff(h, row, d);
  saved.Restore();
}

void AdjustVoiceLinks(ScoreHeader* h, int row, int oldFlags, int newFlags) {
  StoreCursor* c = GetStoreCursor(h, row);
  const int changed = oldFlags ^ newFlags;
  if (!c || c->m_nDepth < kDepthStaff || !(changed & (kNoteToNextStaff | kNoteToPrevStaff))) return;
  const int d = c->m_nStaff;
  SavedSlots saved(c);
  if (changed & kNoteToNextStaff) {
    // A bit that was set in oldFlags has been cleared, so the count drops by one; otherwise it has
    // just been set and the count rises. Going from 0x10 to 0 gives -1 for the staff below.
    if (StaffBlock* below = d + 1 < GetStaffCount(h, row) ? StaffAt(h, row, d + 1) : nullptr)
      below->m_nCrossDown = int16_t(below->m_nCrossDown + (oldFlags & kNoteToNextStaff ? -1 : 1));
  } else if (StaffBlock* above = d > 0 ? StaffAt(h, row, d - 1) : nullptr) {
    above->m_nCrossUp = int16_t(above->m_nCrossUp + (oldFlags & kNoteToPrevStaff ? -1 : 1));
  }
  GoToStaff(h, row, d);
  saved.Restore();
}

void FixInstrumentIndexes(ScoreHeader* h) {
  if (!h) return;
  const int n = h->m_Instruments.Count();
  // An empty table has to stop here, because Wrap would divide by 0.
  if (n <= 0) return;
  // A reference to the walk row itself, so m_pPart and m_pSystem below follow each GoTo call.
  StoreCursor& c = h->m_aRow[kWalkRow];
  LeaveToHeader(h, kWalkRow);
  while (GoToPart(h, kWalkRow, kStepNext)) {
    PartStaves& staves = c.m_pPart->m_Staves;
    for (StaffInstrument& staff : staves.m_aStaff) {
      int16_t index = staff.m_nInstrument;
      // The index -1 is kept as it is and not mapped to an instrument.
      if (index != -1) Wrap(index, n);
      staff.m_nInstrument = index;
    }
    WrapVoiceBytes(staves.m_List, n);
    while (GoToPage(h, kWalkRow, kStepNext))
      while (GoToSystem(h, kWalkRow, kStepNext)) WrapVoiceBytes(c.m_pSystem->m_OwnList, n);
  }
  LeaveToHeader(h, kWalkRow);
}

}  // namespace vuvoze
