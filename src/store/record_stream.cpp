// Walking and changing the record stream of a row's current staff.

#include "store/record_stream.h"

#include <algorithm>
#include <cstring>

#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// A zero tag is refused before the kind lookup, so cleared bytes do not count as a record.
bool KnownTagAt(const StaffPlace& p, int off) {
  uint32_t tag = p.TagAt(off);
  return tag && KindOfTag(tag) >= 0;
}

// From record `from`, the offset of the next record `step` bytes on or (skipping bytes that
// hold no known tag) further; -1 when the staff-end record is reached first or passed.
int NextRecordOffset(const StaffPlace& p, int from, int step) {
  const int last = p.staff->m_nLastRecord;
  if (from >= last) return -1;
  step = std::max(step, 1);  // a zero length byte must not hold the walk in place
  // The expected place is tried first, then each following byte. From offset 100 with a length of
  // 20, offset 120 is tested, then 121 and so on, which lets the walk find its way again after a
  // wrong length byte.
  while (!KnownTagAt(p, from + step)) {
    if (from + step >= last) return -1;
    ++step;
  }
  return from + step;
}

// The length of the staff-begin record, before which nothing may be inserted or deleted.
int FirstRecordLength(const StaffPlace& p) { return RecU8(p.area, kRecordLengthOffset); }

}  // namespace

uint8_t* GetRecordArea(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) ? p.area : nullptr;
}

SymbolRecord* GetCurrentRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) ? p.slot->m_pCurrent : nullptr;
}

// Clears the whole slot, so the previous, column, stem and note offsets are lost. Callers that
// need one of them must read it first.
SymbolRecord* FirstRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return nullptr;
  *p.slot = {};
  p.SetCurrent(0);
  return p.slot->m_pCurrent;
}

SymbolRecord* NextRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return nullptr;
  const int current = p.slot->m_nCurrent;
  if (current < 0 || current >= p.staff->m_nLastRecord) return nullptr;
  // Set before the search, so when no next record is found the row keeps its current record but
  // m_nPrev already equals it. The column, stem and note offsets are not touched by this step.
  p.slot->m_nPrev = int16_t(current);
  int next = NextRecordOffset(p, current, RecU8(p.area, current + kRecordLengthOffset));
  if (next < 0) return nullptr;
  p.SetCurrent(next);
  return p.slot->m_pCurrent;
}

// Steps by the top-level length, where NextRecord uses the record's own length byte. The old
// column offset moves to m_nPrevTop and the new record becomes the column, whatever its kind,
// which is why GetColumnOffset checks the tag. Stem and note offsets are cleared, as they belonged
// to the record left behind.
SymbolRecord* NextTopRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return nullptr;
  const int current = p.slot->m_nCurrent;
  if (current < 0 || current >= p.staff->m_nLastRecord) return nullptr;
  p.slot->m_nPrev = int16_t(current);
  p.slot->m_nPrevTop = p.slot->m_nColumn;
  int next = NextRecordOffset(p, current, GetTopRecordLength(p.At(current), p.End()));
  if (next < 0) return nullptr;
  p.SetCurrent(next);
  p.slot->m_nColumn = int16_t(next);
  p.slot->m_nStem = p.slot->m_nNote = 0;
  return p.slot->m_pCurrent;
}

// As NextRecord, but at the end of the staff or on an unknown tag the row goes back to the
// staff-begin record. A loop must stop at -1, or it starts over.
int StepRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  if (KnownTagAt(p, p.slot->m_nCurrent) && NextRecord(h, row)) return p.slot->m_nCurrent;
  FirstRecord(h, row);
  return -1;
}

int SeekRecord(ScoreHeader* h, int row, int offset) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  // Only the tag at the offset is checked, not whether a walk from the start would arrive there.
  // m_nPrev is set to the offset itself, so after a seek it does not name the predecessor.
  if (p.slot->m_pCurrent && KnownTagAt(p, offset)) {
    p.slot->m_nPrev = int16_t(offset);
    p.SetCurrent(offset);
    return offset;
  }
  FirstRecord(h, row);
  return -1;
}

int NextTopRecordOffset(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || !p.slot->m_pCurrent) return -1;
  return NextTopRecord(h, row) ? p.slot->m_nCurrent : -1;
}

// Lengths lead only forward, so the predecessor is found by walking again from the start. The
// target is the column offset, not the current record: from a stem inside a column this goes to
// the record before that column.
SymbolRecord* PreviousTopRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.slot->m_nCurrent == 0 || p.slot->m_nColumn == 0) return nullptr;
  const int target = p.slot->m_nColumn;
  FirstRecord(h, row);
  for (;;) {
    int off = NextTopRecordOffset(h, row);
    if (off < 0) return nullptr;
    if (off >= target) break;
  }
  // With top-level records at 0, 40 and 70 and a target of 70, the last step sets m_nPrevTop to
  // 40, and the row is put there.
  const int previous = p.slot->m_nPrevTop;
  p.SetCurrent(previous);
  p.slot->m_nColumn = int16_t(previous);
  p.slot->m_nStem = p.slot->m_nNote = 0;
  return p.slot->m_pCurrent;
}

SymbolRecord* PreviousRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.slot->m_nCurrent <= 0) return nullptr;
  // The target must be read before FirstRecord clears the slot.
  const int target = p.slot->m_nCurrent;
  FirstRecord(h, row);
  for (;;) {
    int off = StepRecord(h, row);
    if (off < 0) return nullptr;
    // The walk must land exactly on the target. If it never does, StepRecord returns -1 at the end
    // and the row is left on the staff-begin record.
    if (off == target) break;
  }
  p.SetCurrent(p.slot->m_nPrev);
  return p.slot->m_pCurrent;
}

// Searches outward from the offset in both directions, the later byte first: with tags at 47 and
// 53, offset 50 gives 53. An offset outside the used bytes comes back unchanged, and 0 is returned
// once either side runs out.
int SnapToRecordStart(ScoreHeader* h, int row, int offset) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const int used = p.staff->m_nUsed;
  if (offset < 0 || offset >= used) return offset;
  for (int i = 0; offset - i >= 0 && offset + i < used; ++i) {
    if (KnownTagAt(p, offset + i)) return offset + i;
    if (KnownTagAt(p, offset - i)) return offset - i;
  }
  return 0;
}

int FindColumnOfStem(ScoreHeader* h, int row, int offset) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.TagAt(offset) != kTagStem) return -1;
  // Goes back byte by byte, since a stem holds no link to its column that is used here. Only the
  // chord column tag ends the search, so a grace column is passed over.
  for (int off = offset; off >= 0; --off)
    if (p.TagAt(off) == kTagChordColumn) return off;
  return -1;
}

// Takes three offsets from the start of the record area and checks only their tags, not that the
// stem and note lie in the column. The first wrong one is cleared with those below it. A result of
// 0 can therefore still leave a valid column, or column and stem, in the slot.
int SetChordPosition(ScoreHeader* h, int row, int column, int stem, int note) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || !p.slot->m_pCurrent) return -1;
  SeekRecord(h, row, column);
  StaffCursorSlot& slot = *p.slot;
  if (!IsColumnTag(p.TagAt(column))) {
    slot.m_nColumn = slot.m_nStem = slot.m_nNote = 0;
    return 0;
  }
  slot.m_nColumn = int16_t(column);
  if (p.TagAt(stem) != kTagStem) {
    slot.m_nStem = slot.m_nNote = 0;
    return 0;
  }
  slot.m_nStem = int16_t(stem);
  if (p.TagAt(note) != kTagNote) {
    slot.m_nNote = 0;
    return 0;
  }
  slot.m_nNote = int16_t(note);
  return column;
}

int GetRecordOffset(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) ? p.slot->m_nCurrent : -1;
}

// The tag is checked on reading, because a cleared offset of 0 points at the staff-begin record
// and must give -1. The stem and note getters work the same way.
int GetColumnOffset(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) && IsColumnTag(p.TagAt(p.slot->m_nColumn)) ? p.slot->m_nColumn : -1;
}

int GetStemOffset(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) && p.TagAt(p.slot->m_nStem) == kTagStem ? p.slot->m_nStem : -1;
}

int GetNoteOffset(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) && p.TagAt(p.slot->m_nNote) == kTagNote ? p.slot->m_nNote : -1;
}

uint8_t* InsertRecordSpace(ScoreHeader* h, int row, int n) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || n < 0) return nullptr;
  const int current = p.slot->m_nCurrent;
  // Space may open right before the staff-end record, but not before or inside the staff-begin
  // record.
  if (current < FirstRecordLength(p) || current > p.staff->m_nLastRecord) return nullptr;
  const int free = p.staff->m_nFree;
  const bool grow = free < kStaffBlockMinFree;
  // Room gained by growing counts only when the free bytes are below kStaffBlockMinFree. The test
  // comes before the growth, so a request that is too large leaves the block alone.
  if (n > free + (grow ? kStaffBlockGrowBytes : 0)) return nullptr;
  // The place is fetched again after growing, because pointers taken before it may no longer hold.
  if (grow && (!GrowStaffBlock(h, row) || !GetStaffPlace(h, row, &p))) return nullptr;

  StaffBlock* sb = p.staff;
  uint8_t* at = p.area + current;
  std::memmove(at + n, at, size_t(sb->m_nUsed - current));
  // The caller must write a tag and length into the zeroed gap; until then walks skip it as
  // unknown bytes.
  std::memset(at, 0, size_t(n));
  sb->m_nUsed = int16_t(sb->m_nUsed + n);
  // The staff-end record lies at or after the gap, so it moves by n in every case.
  sb->m_nLastRecord = int16_t(sb->m_nLastRecord + n);
  sb->m_nFree = int16_t(sb->m_nFree - n);
  p.SetCurrent(current);
  return at;
}

SymbolRecord* DeleteRecordBytes(ScoreHeader* h, int row, int n) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return nullptr;
  StaffBlock* sb = p.staff;
  const int current = p.slot->m_nCurrent;
  // The bytes removed must end at or before the staff-end record, so that record is kept. n may
  // cover several records but should end on a record boundary, as only the range is checked.
  if (n <= 0 || current < FirstRecordLength(p) || current + n > sb->m_nLastRecord) return nullptr;
  uint8_t* at = p.area + current;
  std::memmove(at, at + n, size_t(sb->m_nUsed - current - n));
  sb->m_nUsed = int16_t(sb->m_nUsed - n);
  sb->m_nLastRecord = int16_t(sb->m_nLastRecord - n);
  sb->m_nFree = int16_t(sb->m_nFree + n);
  // Clears the freed tail, so that no old tags are left behind the used bytes.
  std::memset(p.area + sb->m_nUsed, 0, size_t(n));
  p.SetCurrent(current);
  return p.slot->m_pCurrent;
}

SymbolRecord* InsertKindRecord(ScoreHeader* h, int row, int n, int kind) {
  if (kind < 0 || kind >= SK_KIND_COUNT || n < kKindEntryBytes || n > kMaxRecordBytes) return nullptr;
  uint8_t* at = InsertRecordSpace(h, row, n);
  if (!at) return nullptr;
  // Only the kind entry is written. The other bytes stay zero, so a kind with a rectangle still
  // needs its bounds and anchor offset from the caller, which CreateRecordAtX sets itself.
  WriteKindEntry(at, kind, n);
  return reinterpret_cast<SymbolRecord*>(at);
}

}  // namespace vuvoze
