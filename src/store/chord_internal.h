#pragma once
// Helpers shared by the chord, group and layout sources of the store; not part of its
// interface. They read a staff's record stream by offsets through a StaffPlace (the row's
// staff), never past the staff-end record.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/symbol_kinds.h"

namespace vuvoze::detail {

// The record after `off` by its length byte; -1 at or after the staff-end record, for a
// length of 0, or when the step would pass the staff-end record.
inline int NextOffset(const StaffPlace& p, int off) {
  const int last = p.staff->m_nLastRecord;
  if (off < 0 || off >= last) return -1;
  const int length = RecU8(p.area, off + kRecordLengthOffset);
  if (length == 0 || off + length > last) return -1;
  return off + length;
}

// The length of the stem at `stem` with its group, tie and note records.
inline int StemSpanAt(const StaffPlace& p, int stem) { return StemSpanLength(p.At(stem), p.End()); }

// The first stem of the column at `column`: -1 when its stem count is 0 or no "stem" follows
// before the staff ends.
inline int FirstStemOf(const StaffPlace& p, int column) {
  if (!IsColumnTag(p.TagAt(column)) || ColumnStemCount(p.At(column)) == 0) return -1;
  for (int at = NextOffset(p, column); at >= 0; at = NextOffset(p, at))
    if (p.TagAt(at) == kTagStem) return at;
  return -1;
}

// The stem after the stem at `stem` in the same column; -1 after the last one.
inline int NextStemOf(const StaffPlace& p, int stem) {
  const int span = StemSpanAt(p, stem);
  if (span <= 0) return -1;
  return p.TagAt(stem + span) == kTagStem ? stem + span : -1;
}

// Calls f(stem offset) for each stem of the column, in order, while f returns true.
template <typename F>
void ForEachColumnStem(const StaffPlace& p, int column, F f) {
  for (int at = FirstStemOf(p, column); at >= 0; at = NextStemOf(p, at))
    if (!f(at)) return;
}

// Calls f(note offset) for each note of the stem at `stem`, in order, while f returns true.
template <typename F>
void ForEachStemNote(const StaffPlace& p, int stem, F f) {
  int count = StemNoteCount(p.At(stem));
  if (count == 0) return;
  int at = NextOffset(p, stem);
  while (at >= 0 && p.TagAt(at) != kTagNote) at = NextOffset(p, at);
  for (; at >= 0 && p.TagAt(at) == kTagNote && count > 0; --count) {
    if (!f(at)) return;
    const int span = NoteSpanLength(p.At(at), p.End());
    if (span <= 0) return;
    at += span;
  }
}

// The last record before `off` with that tag (walking from the first record); -1.
inline int LastTagBefore(const StaffPlace& p, int off, uint32_t tag) {
  int found = -1;
  for (int at = 0; at >= 0 && at < off; at = NextOffset(p, at))
    if (p.TagAt(at) == tag) found = at;
  return found;
}

// The record that holds the offsets of every row standing on `staff`: for each such row its
// slot of the current staff.
template <typename F>
void ForEachRowOnStaff(ScoreHeader* h, const StaffBlock* staff, F f) {
  for (int r = 0; r < kCursorRows; ++r) {
    StoreCursor& c = h->m_aRow[r];
    if (StaffCursorSlot* slot = CurrentSlot(&c); slot && c.m_pStaff == staff) f(c, *slot);
  }
}

// The stem's record of `tag` ("beam" or "tupl") or of its continuation, among the records
// that follow the stem up to the next stem; for a continuation (unless noHead) the head of
// its group, searched from the staff's first record among the records of `tag` before it
// (with headOnly: -1 when no such head is found). -1 when the stem has neither.
int FindGroupRecordAt(const StaffPlace& p, int stem, uint32_t tag, bool noHead, bool headOnly);

// The box around a page point within which a column is joined: the point inflated on the page
// (clipped to the score's page image), in the coordinates of the staff whose rectangle is given.
Rect16 JoinBox(const ScoreHeader* h, const Rect16& staff, Point page);
// Makes `column` the row's slot column and tests it: a column with a stem whose note-head zone
// (from two staff heights above the staff to two below it) overlaps the box horizontally.
bool JoinsColumn(ScoreHeader* h, int row, int column, const Rect16& box);
// The recognition stem limit of a score-part: true (and the part's refusal flag set) when the
// part is one that batch recognition fills and a column of `stems` stems is at its limit.
bool StemLimitReached(ScorePart* part, int stems);
// The note-head zone of the row's slot column (GetColumnJoinZone on any row).
int ColumnJoinZone(ScoreHeader* h, int row, Rect16* rect);

// Inserts a new stem at the row's current place in the column at `column`: its value, dots,
// flags (the low nibble) and, when beamed, its beam code; the column's stem count grows and
// the stem counts in voice 0. Its offset, made the slot's stem; -1 when no room is left.
int InsertNewStem(ScoreHeader* h, int row, int column, int value, int dots, int flags, int beamCode);
// Inserts a note of the stem at `stem` at the row's current place: its position and the
// default playback values, and the sound bit when `sound`; the stem's note count grows. Its
// offset, made the slot's note; -1 when no room is left.
int InsertStemNote(ScoreHeader* h, int row, int stem, int position, bool sound);
// The note of a point entered with its stem: the slot on the column and stem, the note at the
// position of staff y placed among the stem's notes (InsertStemNote). Its offset; -1.
int EnterStemNote(ScoreHeader* h, int row, int column, int stem, int y, bool sound);
// The same with the note's position given.
int EnterStemNoteAt(ScoreHeader* h, int row, int column, int stem, int position, bool sound);

// The offsets of a slot follow `length` bytes taken out of the stream at `at`: offsets
// inside the removed bytes move to `at`, those after it move down.
inline void FollowRemoval(StaffCursorSlot& slot, int at, int length) {
  for (int16_t* o : {&slot.m_nPrevTop, &slot.m_nColumn, &slot.m_nStem, &slot.m_nNote, &slot.m_nPrev, &slot.m_nCurrent})
    if (*o > at) *o = int16_t(std::max(at, *o - length));
}

// Removes `length` bytes at `at` of row 0's staff; every row on the staff keeps naming the
// same records. False (nothing changed) when refused.
bool RemoveStaffBytes(ScoreHeader* h, int at, int length);
// Makes the record at `off` the slot's current and previous record.
inline void MakeCurrent(StaffPlace& p, int off) {
  p.slot->m_nPrev = int16_t(off);
  p.SetCurrent(off);
}

// Grows the row's staff block until `bytes` can be inserted without the block growing again
// on the way (more than kStaffBlockMinFree stay free after them), so that an operation that
// writes several records checks for room once, before it writes any. The row keeps its
// record position. False (the block as it was) when the block cannot grow.
inline bool EnsureStaffRoom(ScoreHeader* h, int row, int bytes) {
  StaffPlace p;
  while (GetStaffPlace(h, row, &p) && p.staff->m_nFree < kStaffBlockMinFree + bytes)
    if (!GrowStaffBlock(h, row)) return false;
  return GetStaffPlace(h, row, &p);
}

// A copy of the record stream of a row's staff, to put back when an operation that removes
// and inserts again fails halfway. The text pool is not copied: record operations do not
// touch it.
class StreamSnapshot {
 public:
  // Copies the stream; false without a staff or memory.
  bool Take(ScoreHeader* h, int row);
  // Puts the stream back into the row's staff block (which may have grown since) and restarts
  // the row's slot at the first record.
  void Restore(ScoreHeader* h, int row) const;

 private:
  std::vector<uint8_t> m_Bytes;
  int16_t m_nLastRecord = 0;
};

}  // namespace vuvoze::detail
