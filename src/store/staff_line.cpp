// Positions along a staff and along a staff line.

#include "store/staff_line.h"

#include "scoremidi/score_midi_api.h"
#include "store/record_walk.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

bool IsBoundaryKind(int kind) {
  return kind == SK_BARLINE || kind == SK_STAFF_BEGIN || kind == SK_STAFF_END || kind == SK_ARPEGGIO;
}

bool IsMeasureStartKind(int kind) { return kind == SK_BARLINE || kind == SK_STAFF_BEGIN || kind == SK_STAFF_END; }

// The offset of the record after the one at `offset`; -1 at the staff-end record, for a
// length of 0 or a step that would pass the staff-end record.
int NextOffsetIn(const StaffBlock* block, int offset) {
  const int last = block->m_nLastRecord;
  if (offset < 0 || offset >= last) return -1;
  const int length = RecU8(block->RecordArea(), offset + kRecordLengthOffset);
  return length > 0 && offset + length <= last ? offset + length : -1;
}

// Enters index n of a level unless the row stands there already; false when it cannot.
bool EnterLevel(ScoreHeader* h, int row, int depth, int current, int n, int (*go)(ScoreHeader*, int, int),
                int (*leave)(ScoreHeader*, int)) {
  if (n < 0) return false;
  if (GetCursorDepth(h, row) >= depth && current == n) return true;
  if (GetCursorDepth(h, row) >= depth) leave(h, row);
  return go(h, row, n) != 0;
}

bool AtPosition(ScoreHeader* h, int row, const StaffLinePosition& pos) {
  return GetCursorDepth(h, row) >= kDepthStaff && GetPartIndex(h, row) == pos.part &&
         GetPageIndex(h, row) == pos.page && GetSystemIndex(h, row) == pos.system && GetStaffIndex(h, row) == pos.staff;
}

// The row moves on to the first system after its own that shows part-staff `number` (the
// next system of the page, the first system of the next page, and for anyPart the first
// page of the next score-part) and enters that staff; false at the end.
bool NextSystemOfLine(ScoreHeader* h, int row, int number, bool anyPart) {
  for (;;) {
    LeaveStaff(h, row);
    bool moved = GoToSystem(h, row, kStepNext) != 0 && GetSystemIndex(h, row) >= 0;
    if (!moved) {
      // The last system of the page: the next page, else (anyPart) the next part.
      const int page = GetPageIndex(h, row);
      LeaveSystem(h, row);
      if (GoToPage(h, row, page + 1)) {
        moved = GoToSystem(h, row, 0) != 0;
      } else if (anyPart) {
        const int part = GetPartIndex(h, row);
        LeavePart(h, row);
        moved = GoToPart(h, row, part + 1) && GoToPage(h, row, 0) && GoToSystem(h, row, 0);
      }
      if (!moved) return false;
    }
    const int staff = FindStaffByNumber(h, row, number);
    if (staff >= 0 && GoToStaff(h, row, staff)) return true;
  }
}

void ReadPosition(ScoreHeader* h, int row, int offset, StaffLinePosition* pos) {
  pos->offset = offset;
  pos->staff = GetStaffIndex(h, row);
  pos->system = GetSystemIndex(h, row);
  pos->page = GetPageIndex(h, row);
  pos->part = GetPartIndex(h, row);
}

}  // namespace

SymbolRecord* StepRecordInBlock(StaffBlock* block, int* offset) {
  if (!block || !offset) return nullptr;
  if (*offset > block->m_nLastRecord || *offset < 0) {
    *offset = 0;
    return RecordAt(block, 0);
  }
  const int next = NextOffsetIn(block, *offset);
  if (next < 0) return nullptr;
  *offset = next;
  return RecordAt(block, next);
}

SymbolRecord* NextMeasureBoundary(StaffBlock* block, int* offset) {
  if (!block || !offset) return nullptr;
  int at = *offset > block->m_nLastRecord || *offset < 0 ? 0 : *offset;
  for (int next = NextOffsetIn(block, at); next >= 0; next = NextOffsetIn(block, at)) {
    at = next;
    if (IsBoundaryKind(GetKindOfTag(RecordAt(block, at)))) {
      *offset = at;
      return RecordAt(block, at);
    }
  }
  *offset = block->m_nLastRecord;
  return nullptr;
}

SymbolRecord* FindMeasureStart(StaffBlock* block, int* offset) {
  if (!block || !offset) return nullptr;
  int found = -1;
  for (int at = 0; at >= 0 && at < *offset; at = NextOffsetIn(block, at))
    if (IsMeasureStartKind(GetKindOfTag(RecordAt(block, at)))) found = at;
  *offset = found;
  return found >= 0 ? RecordAt(block, found) : nullptr;
}

SymbolRecord* SeekScorePosition(ScoreHeader* h, int row, int part, int page, int system, int staff, int offset,
                                bool mapStaff) {
  if (GetCursorDepth(h, row) < kDepthHeader) return nullptr;
  if (!EnterLevel(h, row, kDepthPart, GetPartIndex(h, row), part, GoToPart, LeavePart)) return nullptr;
  if (!EnterLevel(h, row, kDepthPage, GetPageIndex(h, row), page, GoToPage, LeavePage)) return nullptr;
  if (!EnterLevel(h, row, kDepthSystem, GetSystemIndex(h, row), system, GoToSystem, LeaveSystem)) return nullptr;
  if (mapStaff) staff = FindStaffByNumber(h, row, staff);
  if (!EnterLevel(h, row, kDepthStaff, GetStaffIndex(h, row), staff, GoToStaff, LeaveStaff)) return nullptr;
  StaffBlock* block = h->m_aRow[row].m_pStaff;
  if (offset < 0 || offset > block->m_nLastRecord) return nullptr;
  return RecordAt(block, offset);
}

SymbolRecord* NextRecordOnStaffLine(ScoreHeader* h, int row, int part, StaffLinePosition* pos) {
  if (!pos || GetCursorDepth(h, row) < kDepthHeader) return nullptr;
  if (pos->page < 0) {
    // The line starts at the first record of the part's first system.
    LeaveToHeader(h, row);
    if (!GoToPart(h, row, part < 0 ? 0 : part) || !GoToPage(h, row, 0) || !GoToSystem(h, row, 0) ||
        !GoToStaff(h, row, pos->staff < 0 ? 0 : pos->staff))
      return nullptr;
    ReadPosition(h, row, 0, pos);
    return RecordAt(h->m_aRow[row].m_pStaff, 0);
  }
  if (!AtPosition(h, row, *pos) && !SeekScorePosition(h, row, pos->part, pos->page, pos->system, pos->staff, 0, false))
    return nullptr;
  int offset = pos->offset;
  if (SymbolRecord* next = StepRecordInBlock(h->m_aRow[row].m_pStaff, &offset)) {
    pos->offset = offset;
    return next;
  }
  const int number = GetStaffNumber(h, row);
  StorePosition before{};
  SavePosition(h, row, &before);
  if (!NextSystemOfLine(h, row, number, part < 0) || (part >= 0 && GetPartIndex(h, row) != part)) {
    RestorePosition(h, row, &before);
    return nullptr;
  }
  ReadPosition(h, row, 0, pos);
  return RecordAt(h->m_aRow[row].m_pStaff, 0);
}

SymbolRecord* FindNextOnStaffLine(ScoreHeader* h, int row, int part, StaffLinePosition* pos, int kind,
                                  bool skipFirstStep) {
  if (!pos) return nullptr;
  const StaffLinePosition start = *pos;
  SymbolRecord* r = SeekScorePosition(h, row, pos->part, pos->page, pos->system, pos->staff, pos->offset, false);
  if (!r) return nullptr;
  if (!skipFirstStep) r = NextRecordOnStaffLine(h, row, part, pos);
  for (; r; r = NextRecordOnStaffLine(h, row, part, pos))
    if (GetKindOfTag(r) == kind) return r;
  *pos = start;
  return nullptr;
}

}  // namespace vuvoze
