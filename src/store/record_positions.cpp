// Record positions by x and by point on a row's current staff.

#include "store/record_positions.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "store/record_stream.h"
#include "store/store_blocks.h"
#include "store/store_units.h"
#include "store/store_internal.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// The first character of a tag is its lowest byte, so the mask drops the fourth, the one in which
// begin and end records differ.
constexpr uint32_t kFirstThreeChars = 0x00FFFFFF;  // the part of a tag word that begin and end records share
constexpr int kQuarterShift = 2;                   // a quarter of the staff height
constexpr int kHeadBarlineShift = 1;               // a barline past half the staff height ends the head
constexpr int kClefSearchHeights = 4;              // the leading clef lies within four staff heights
constexpr int kHeadHeights = 2;                    // the head of a staff lies within two staff heights

char LastTagChar(uint32_t tag) { return char(tag >> 24); }
bool IsCaretTag(uint32_t tag) { return LastTagChar(tag) == '^'; }
// Records whose tag ends in "~" or "^" have no rectangle, so this must be asked before m_rcBounds
// is used.
bool HasRect(uint32_t tag) { return LastTagChar(tag) != '~' && LastTagChar(tag) != '^'; }
// The anchor x of the record at offset, "^" records included.
int AnchorAt(const StaffPlace& p, int off) {
  // A "^" record stores a signed distance from its begin record instead of a place of its own:
  // with the begin record's left edge at 200 and a distance of -12 the anchor is 188. Without a
  // begin record the result is -1.
  const SymbolRecord* rec = p.At(off);
  if (!IsCaretTag(rec->m_dwTag)) return GetAnchorX(rec);
  int begin = FindBeginAnchorX(p.staff, rec->m_dwTag, RecU16(rec, kCaretGroupIdOffset));
  return begin == -1 ? -1 : begin + RecI16(rec, kCaretDistanceOffset);
}

int CurrentAnchor(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) ? AnchorAt(p, p.slot->m_nCurrent) : -1;
}

int StaffBeginHeight(ScoreHeader* h, int row) {
  StaffPlace p;
  return GetStaffPlace(h, row, &p) ? p.At(0)->m_rcBounds.Height() : 0;
}

// Unlike FirstRecord, which clears the whole slot, this keeps the stem and note offsets.
void ResetWalkOffsets(StaffPlace& p) {
  p.slot->m_nPrevTop = p.slot->m_nColumn = p.slot->m_nPrev = 0;
  p.SetCurrent(0);
}

// The walk of SeekInsertPosition and SeekTopRecordAtX: the first top-level record (other
// than a continuation record) with x - tolerance <= its anchor x, or the staff-end record
// when x lies within one unit past it. A walk that runs past the staff-end record (a damaged
// stream) ends with reset(p).
SymbolRecord* SeekTopLevel(ScoreHeader* h, int row, int x, int tolerance, void (*reset)(ScoreHeader*, int)) {
  // FirstRecord restarts the walk, so the result does not depend on where the row stood. When x is
  // at or before the first anchor, the row stays on the staff-begin record.
  SymbolRecord* first = FirstRecord(h, row);
  if (!first || x <= GetAnchorX(first)) return nullptr;
  for (;;) {
    SymbolRecord* r = NextTopRecord(h, row);
    if (!r) {
      reset(h, row);
      return nullptr;
    }
    // The staff-end record ends the search either way. When x is too far right the result is null
    // and the row stays on the staff-end record, without reset.
    if (r->m_dwTag == kTagStaffEnd) return x <= GetAnchorX(r) + GetStoreUnits(h).m_nUnit ? r : nullptr;
    // The walk runs from the left, so the first match wins. With a tolerance of 10 and x 105, a
    // record anchored at 96 is taken even if another stands at 105.
    if (HasRect(r->m_dwTag) && x - tolerance <= GetAnchorX(r)) return r;
  }
}

bool IsAnyOf(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

int GetAnchorX(const SymbolRecord* record) {
  if (!record || !HasRect(record->m_dwTag)) return -1;
  return record->m_rcBounds.left + record->m_nAnchorOffset;
}

int FindBeginAnchorX(const StaffBlock* staff, uint32_t tag, uint16_t id) {
  if (!staff) return -1;
  const uint8_t* area = staff->RecordArea();
  const int used = staff->m_nUsed;
  // The bound keeps the group id word inside the used bytes. A length byte of zero counts as 1, so
  // that the loop still moves on.
  for (int off = 0; off + kGroupIdOffset + 2 <= used; off += std::max<int>(RecU8(area, off + kRecordLengthOffset), 1)) {
    const uint8_t* rec = area + off;
    if ((RecU32(rec, 0) & kFirstThreeChars) == (tag & kFirstThreeChars) && RecU16(rec, kGroupIdOffset) == id)
      return reinterpret_cast<const SymbolRecord*>(rec)->m_rcBounds.left;
  }
  return -1;
}

int GetRecordAnchorX(ScoreHeader* h, int row, int offset) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || offset < 0 || offset + kRecordHeaderBytes > p.staff->m_nUsed) return -1;
  return AnchorAt(p, offset);
}

SymbolRecord* SeekInsertPosition(ScoreHeader* h, int row, int x) {
  // With a tolerance of 0, a record anchored exactly at x is found, so a new record goes before
  // those already at that x.
  return SeekTopLevel(h, row, x, 0, [](ScoreHeader* hh, int r) { FirstRecord(hh, r); });
}

SymbolRecord* SeekTopRecordAtX(ScoreHeader* h, int row, int x) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return nullptr;
  // The part's switch decides the tolerance: a staff height of 40 gives 40 >> 2 = 10 units, and
  // without the switch it is 0.
  const bool tolerant = p.row->m_pPart->m_bSwitches & kPartSeekTolerance;
  const int tolerance = tolerant ? p.staff->m_rcStaff.Height() >> kQuarterShift : 0;
  return SeekTopLevel(h, row, x, tolerance, [](ScoreHeader* hh, int r) {
    StaffPlace q;
    if (GetStaffPlace(hh, r, &q)) ResetWalkOffsets(q);
  });
}

// Walks the columns from left to right and remembers the last one that holds x, then puts the row
// back on it, because the walk has usually gone further by then. Both edges of the box count as
// inside.
SymbolRecord* SeekColumnAtX(ScoreHeader* h, int row, int x) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return nullptr;
  const Rect16 staff = p.staff->m_rcStaff;
  const int start = (staff.top + staff.bottom) / 2;  // "no column found yet"
  int best = start;
  int bestOffset = -1;
  int bestPrevious = 0;
  SymbolRecord* r = FirstRecord(h, row);
  if (!r || x < GetAnchorX(r)) return nullptr;
  while ((r = NextTopRecord(h, row)) != nullptr && r->m_dwTag != kTagStaffEnd) {
    if (r->m_dwTag != kTagChordColumn) continue;
    const Rect16 box = r->m_rcBounds;
    const int distance = std::abs(x - (box.left + box.right) / 2);
    // Once a column is found, the first one whose centre lies further from x ends the walk. For x
    // 110 and centres at 100 and 130 the distances are 10 and 20, so the second column stops it
    // and the first is kept.
    if (best < start && distance > best) break;
    if (box.left <= x && x <= box.right) {
      best = distance;
      bestOffset = p.slot->m_nCurrent;
      // The predecessor is saved together with the column, since later steps overwrite the slot's
      // m_nPrev.
      bestPrevious = p.slot->m_nPrev;
    }
  }
  // The walk ended without a staff-end record and without a column, so r is null and must not
  // reach the anchor test below.
  if (!r && bestOffset < 0) {
    ResetWalkOffsets(p);
    return nullptr;
  }
  // Rebuilds the slot for the column found: current and column offsets on it, both previous
  // offsets on its predecessor, no stem or note chosen.
  if (bestOffset >= 0) {
    p.SetCurrent(bestOffset);
    p.slot->m_nColumn = int16_t(bestOffset);
    p.slot->m_nPrev = p.slot->m_nPrevTop = int16_t(bestPrevious);
    p.slot->m_nStem = p.slot->m_nNote = 0;
    return p.slot->m_pCurrent;
  }
  // Here r is the staff-end record, because the early break needs a column already found.
  return x <= GetAnchorX(r) + GetStoreUnits(h).m_nUnit ? r : nullptr;
}

// The first step is taken without a test, so the record the row stands on is never returned. The
// skip relies on kind numbers from kFirstMarkingKind up being markings. A "~" marking has anchor
// -1 and is passed over for any x from 0 up.
SymbolRecord* SkipMarkingsBeforeX(ScoreHeader* h, int row, int x) {
  SymbolRecord* r = NextTopRecord(h, row);
  while (r && GetKindOfTag(r) >= kFirstMarkingKind && CurrentAnchor(h, row) < x) r = NextTopRecord(h, row);
  return r;
}

// Page x 350 on a staff whose left is 100 becomes staff x 250. The right edge is outside the
// column here, unlike in SeekColumnAtX. Offset 0 can stand for "none" because the staff-begin
// record lies there.
int FindColumnAtX(ScoreHeader* h, int row, int pageX) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  const int x = pageX - p.staff->m_rcStaff.left;
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextTopRecord(h, row))
    if (IsColumnTag(r->m_dwTag) && r->m_rcBounds.left <= x && x < r->m_rcBounds.right) return p.slot->m_nCurrent;
  return 0;
}

SymbolRecord* FindRecordAtPoint(ScoreHeader* h, int row, Point16 point) {
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextRecord(h, row))
    if (HasRect(r->m_dwTag) && PtInRect16(r->m_rcBounds, point)) return r;
  return nullptr;
}

SymbolRecord* FindKindAtPoint(ScoreHeader* h, int row, Point16 point, int kind) {
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextTopRecord(h, row)) {
    const bool inside = HasRect(r->m_dwTag) && PtInRect16(r->m_rcBounds, point);
    // The test for the staff end comes before the kind test, so this record is returned or ends
    // the search whatever kind was asked for.
    if (r->m_dwTag == kTagStaffEnd) return inside ? r : nullptr;
    if (inside && (kind >= SK_KIND_COUNT || GetKindOfTag(r) == kind)) return r;
  }
  return nullptr;
}

uint8_t* InsertSpaceAtX(ScoreHeader* h, int row, int x, int n) {
  // The seek leaves the row on the record that must follow the new one, and InsertRecordSpace
  // opens the gap at the row's current record. The order matters.
  return SeekInsertPosition(h, row, x) ? InsertRecordSpace(h, row, n) : nullptr;
}

SymbolRecord* CreateRecordAtX(ScoreHeader* h, int row, int x, int n, int kind) {
  if (kind < 0 || kind >= SK_KIND_COUNT) return nullptr;
  const bool rect = KindHasRect(kind);
  // Size and kind are checked before any room is made, so a refused call leaves the stream as it
  // was.
  if (n < (rect ? kRecordHeaderBytes : kKindEntryBytes) || n > kMaxRecordBytes) return nullptr;
  uint8_t* at = InsertSpaceAtX(h, row, x, n);
  if (!at) return nullptr;
  WriteKindEntry(at, kind, n);
  auto* rec = reinterpret_cast<SymbolRecord*>(at);
  if (rect) {
    const int unit = GetStoreUnits(h).m_nUnit;
    // With x 100 and a unit of 6 the box runs from 94 to 106, and 94 + 6 gives the anchor 100
    // again. The staff is read through the row after the insertion, which may have grown the
    // block.
    rec->m_rcBounds.Set(x - unit, 0, x + unit, h->m_aRow[row].m_pStaff->m_rcStaff.Height());
    rec->m_nAnchorOffset = int16_t(unit);
  }
  return rec;
}

int GetLeadingClefType(ScoreHeader* h, int row) {
  const int height = StaffBeginHeight(h, row);
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextRecord(h, row)) {
    const int kind = GetKindOfTag(r);
    // The kind is tested before the position, so a clef is accepted wherever the walk meets it;
    // the limits below only stop the walk on other records.
    if (IsAnyOf(kind, {SK_CLEF, SK_KEY_SIG, SK_GRACE_COLUMN, SK_CHORD_COLUMN, SK_TRILL}))
      return kind == SK_CLEF ? RecU8(r, kClefTypeOffset) : 0;
    const int anchor = CurrentAnchor(h, row);
    // For a staff height of 40, a barline anchored past 20 or another record past 160 ends the
    // search. A barline at the very start of the staff is passed over.
    if ((kind == SK_BARLINE && anchor > height >> kHeadBarlineShift) || anchor > kClefSearchHeights * height) return 0;
  }
  return 0;
}

int GetStaffHeadLength(ScoreHeader* h, int row) {
  const int height = StaffBeginHeight(h, row);
  if (!FirstRecord(h, row)) return 0;
  int sum = 0;
  int signatures = 0;
  for (SymbolRecord* r = NextRecord(h, row); r; r = NextRecord(h, row)) {
    const int kind = GetKindOfTag(r);
    const int anchor = CurrentAnchor(h, row);
    // The head ends at the first column or trill, at a barline past half the staff height, or at a
    // record two staff heights in. For a height of 40 these limits are 20 and 80.
    if (IsAnyOf(kind, {SK_GRACE_COLUMN, SK_CHORD_COLUMN, SK_TRILL}) ||
        (kind == SK_BARLINE && anchor > height >> kHeadBarlineShift) || anchor >= kHeadHeights * height)
      break;
    sum += r->m_nLength;
    signatures += IsAnyOf(kind, {SK_CLEF, SK_KEY_SIG, SK_TIME_SIG});
  }
  // Without a signature the row stays where the first walk stopped, and the length summed so far
  // is dropped.
  if (signatures == 0) return 0;
  // A second walk is needed because the first went past the signatures; it leaves the row on the
  // first of them.
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextRecord(h, row))
    if (IsAnyOf(GetKindOfTag(r), {SK_CLEF, SK_KEY_SIG, SK_TIME_SIG})) break;
  return sum;
}

}  // namespace vuvoze
