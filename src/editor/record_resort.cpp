/*
 * Puts one record of a staff block back into horizontal order by shifting bytes in place.
 * ResortRecord takes a key from the moved record, walks the stream from the staff head to find the
 * offset to insert before, and hands both offsets to MoveRecordBytes. That checks them and turns
 * the move into a rotation of two neighbouring byte runs. Record offsets held from before a move
 * may no longer be record starts within the rotated span.
 */
#include "editor/record_resort.h"

#include <algorithm>
#include <numeric>

#include "scoremidi/score_midi_api.h"
#include "store/record_positions.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze {

namespace {

char LastLetter(uint32_t tag) { return char(tag >> 24); }

// The records that belong to the chord column before them.
bool IsColumnMember(uint32_t tag) {
  return tag == kTagStem || tag == kTagNote || tag == kTagBeam || tag == kTagBeamCont || tag == kTagTuplet ||
         tag == kTagTupletCont || tag == kTagArpeggio || tag == kTagTie || tag == kTagTieEnd;
}

int KeyOf(const SymbolRecord* r) {
  if (LastLetter(r->m_dwTag) == '-' && r->m_dwTag != kTagSlurEnd) return r->m_rcBounds.right;
  return r->m_rcBounds.left + r->m_nAnchorOffset;
}

// The offset after the record at `at` and, for a chord column, its members; -1 at the end.
int AfterGroup(StaffBlock* block, int at) {
  // The members carry no weight of their own in the search: skipping them keeps a record from
  // being inserted between a column and its stems or notes.
  const SymbolRecord* r = RecordAt(block, at);
  int next = NextRecordOffset(block, at);
  if (!r || !IsColumnTag(r->m_dwTag)) return next;
  while (next >= 0) {
    const SymbolRecord* m = RecordAt(block, next);
    if (!m || !IsColumnMember(m->m_dwTag)) break;
    next = NextRecordOffset(block, next);
  }
  return next;
}

}  // namespace

bool RotateBytes(uint8_t* p, int n, int m) {
  if (n <= 0 || m <= 0) return false;
  // Rotating the n + m bytes left by n: the byte at i takes the byte at (i + n) mod total,
  // along gcd(n, total) cycles.
  const int total = n + m;
  // With n = 2 and m = 4 there are gcd(2, 6) = 2 cycles, and the first copies 2 to 0, 4 to 2, then
  // the saved byte 0 to 4.
  const int cycles = std::gcd(n, total);
  for (int start = 0; start < cycles; ++start) {
    const uint8_t first = p[start];
    int i = start;
    for (;;) {
      int from = i + n;
      if (from >= total) from -= total;
      if (from == start) break;
      p[i] = p[from];
      i = from;
    }
    p[i] = first;
  }
  return true;
}

bool MoveRecordBytes(CStoreContext& context, int row, int from, int to, int count) {
  if (count <= 0 || from <= 0 || to <= 0) return false;
  StaffBlock* block = RowStaffBlock(context.GetScore(), row);
  if (!block) return false;
  // Both must be record starts: walk the stream once.
  bool fromIsStart = false, toIsStart = false;
  WalkRecords(block, 0, [&](int at, SymbolRecord*) {
    fromIsStart |= at == from;
    toIsStart |= at == to;
    return true;
  });
  if (!fromIsStart || !toIsStart) return false;
  int end = from;
  for (int i = 0; i < count; ++i) {
    const SymbolRecord* r = RecordAt(block, end);
    if (!r) return false;
    end += r->m_nLength;
  }
  uint8_t* area = block->RecordArea();
  if (to < from) return RotateBytes(area + to, from - to, end - from);
  if (to < end) return false;
  // When to equals end the run already stands there; the second length is 0 and RotateBytes
  // returns false.
  return RotateBytes(area + from, end - from, to - end);
}

int ResortRecord(CStoreContext& context, int row, int offset, int pedalOffset, bool updateMidi) {
  if (offset == -1) return -1;
  StaffBlock* block = RowStaffBlock(context.GetScore(), row);
  const SymbolRecord* moved = RecordAt(block, offset);
  if (!block || !moved) return -1;
  const uint32_t tag = moved->m_dwTag;
  if (tag == kTagArpeggio) return -1;
  int key;
  if (IsContinuationTag(tag)) {
    const SymbolRecord* pedal = RecordAt(block, pedalOffset);
    if (tag != kTagPedalLineEnd || pedalOffset < 0 || !pedal) return -1;
    // The mark's own field is a distance from the pedal record: 60 with a pedal left edge of 200
    // gives key 260.
    key = RecI16(moved, kCaretDistanceOffset) + pedal->m_rcBounds.left;
  } else {
    key = KeyOf(moved);
  }
  const bool slur = tag == kTagSlur;
  const SymbolRecord* first = RecordAt(block, 0);
  if (!first || first->m_dwTag != kTagStaffBegin) return 0;
  // The staff head: a barline at the very start, then a clef, a key and a time signature.
  static constexpr uint32_t kHead[] = {kTagBarline, kTagClef, kTagKeySig, kTagTimeSig};
  // Index of the next head tag still allowed. A clef sets it to 2 and a time signature then to 4,
  // so a second clef ends the head and is compared by x.
  size_t head = 0;
  bool inHead = true;
  int place = -1;
  ScoreHeader* h = context.GetScore();
  for (int at = first->m_nLength; at >= 0;) {
    const SymbolRecord* r = RecordAt(block, at);
    if (!r || r->m_dwTag == kTagStaffEnd) break;
    const uint32_t t = r->m_dwTag;
    if (inHead && at != offset) {
      // A barline belongs to the head only as its first record.
      size_t j = head == 0 && t == kTagBarline ? 0 : std::max<size_t>(head, 1);
      while (j < std::size(kHead) && kHead[j] != t) ++j;
      if (j < std::size(kHead) && (j > 0 || head == 0)) {
        head = j + 1;
        at = NextRecordOffset(block, at);
        continue;
      }
      inHead = false;
    }
    if (at == offset || LastLetter(t) == '~' || t == kTagStaffBegin) {
      at = NextRecordOffset(block, at);
      continue;
    }
    // A moved slur is measured against a column's right edge. With left 100, anchor 4 and right
    // 112, a slur at 108 goes before the column, other records at 108 after it.
    int k;
    if (LastLetter(t) == '^')
      k = GetRecordAnchorX(h, row, at);
    else if (slur && IsColumnTag(t))
      k = r->m_rcBounds.right;
    else
      k = KeyOf(r);
    if (key < k) {
      place = at;
      break;
    }
    const int next = AfterGroup(block, at);
    // Smaller keys ahead of the old offset need no move, so only those behind it push the place
    // onwards.
    if (at > offset && k < key) place = next >= 0 ? next : block->m_nLastRecord;
    if (next < 0) break;
    at = next;
  }
  if (place < 0) return 0;
  if (MoveRecordBytes(context, row, offset, place, 1) && updateMidi) {
    ScoreMidi().UpdateMidiForStaff(h, row, GetStaffIndex(h, row), GetSystemIndex(h, row), GetPageIndex(h, row),
                                   GetPartIndex(h, row), 0);
  }
  // After a move towards the end this is where the following record starts: offset 100, length 40
  // and place 200 leave the record at 160.
  return place;
}

}  // namespace vuvoze
