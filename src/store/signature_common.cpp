// What the signature operations share: records of a kind at a point, the MIDI stretch of a
// symbol, the realignment rule and the key in force.

#include <algorithm>

#include "scoremidi/score_midi_api.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/signature_internal.h"
#include "store/signatures.h"
#include "store/staff_line.h"
#include "store/staff_signatures.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/system_spacing.h"
#include "store/voice_structure.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace detail {

void UpdateSymbolStretch(ScoreHeader* h, int kind, int offset, bool deleted) {
  StoreCursor& c = h->m_aRow[kEditRow];
  if (c.m_nDepth < kDepthStaff) return;
  SymbolMidiUpdate u;
  u.header = h;
  u.row = kEditRow;
  u.staff = c.m_nStaff;
  // A negative offset tells the MIDI update that the symbol was deleted.
  u.offset = deleted ? -offset : offset;
  u.system = c.m_nSystem;
  u.page = c.m_nPage;
  u.part = c.m_nPart;
  // The next symbol of the kind along the line; for a deletion the record now at the offset
  // is the first candidate.
  StaffLinePosition pos{offset, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart};
  // Searches with the walk row, so row 0 stays where it is. When no further symbol of the kind is
  // found, the end fields keep their initial values.
  if (FindNextOnStaffLine(h, kWalkRow, c.m_nPart, &pos, kind, deleted)) {
    u.endOffset = pos.offset;
    u.endStaff = pos.staff;
    u.endSystem = pos.system;
    u.endPage = pos.page;
    u.endPart = pos.part;
  }
  ScoreMidi().UpdateMidiForSymbol(u);
}

void RealignMeasures(CStoreContext& context, uint8_t mask) {
  ScoreHeader* h = context.GetScore();
  const StoreCursor& c = h->m_aRow[kEditRow];
  // The mask decides which switches count: a part with only kPartHoldAlignment (0x10) set is held
  // back by kPartNoRealign (0xD0) but not by kPartNoKeyRealign (0xC0).
  if (c.m_nDepth < kDepthStaff || (c.m_pPart->m_bSwitches & mask)) return;
  AlignSystemMeasures(context);
}

KeyValue KeyBefore(const StaffPlace& p, int place) {
  KeyValue inForce;
  ForEachTopOffset(p, [&](int at) {
    if (at >= place) return false;
    const SymbolRecord* r = p.At(at);
    if (GetKindOfTag(r) != SK_KEY_SIG) return true;
    const KeyValue k{RecU8(r, kKeySignOffset), RecU8(r, kKeyCountOffset)};
    // Naturals needed to cancel the old key. From 4 to 1 of the same sign takes 3; a change of
    // sign cancels all 4.
    const int naturals = k.sign == inForce.sign ? std::max(0, inForce.count - k.count) : inForce.count;
    // A key that shows nothing and cancels nothing, or repeats the one in force, is passed over.
    // After a count of 0, another count of 0 with the other sign therefore changes nothing.
    if (!(naturals == 0 && k.count == 0) && !(k == inForce)) inForce = k;
    return true;
  });
  return inForce;
}

bool KeySurvives(const StaffPlace& p, int place, KeyValue key) {
  // In such a part the preceding keys do not matter: any key with sharps or flats stays, and an
  // empty one does not, even if it would cancel something.
  if (p.row->m_pPart->m_bSwitches & kPartKeepKeys) return key.count != 0;
  const KeyValue before = KeyBefore(p, place);
  const int naturals = key.sign == before.sign ? std::max(0, before.count - key.count) : before.count;
  // The same test as in KeyBefore, and the two must agree. Going from 3 to 0 needs 3 naturals and
  // survives; going from 0 to 0 does not.
  return !(naturals == 0 && key.count == 0) && !(key == before);
}

// Unlike KeyBefore, this takes each key signature as it stands, including repeated and empty ones.
// It scans up to the staff end, and the last match in stream order wins.
KeyValue KeyAtX(const StaffPlace& p, int x) {
  KeyValue key;
  ForEachTopOffset(p, [&](int at) {
    const SymbolRecord* r = p.At(at);
    if (GetKindOfTag(r) == SK_STAFF_END) return false;
    if (GetKindOfTag(r) == SK_KEY_SIG && GetAnchorX(r) <= x)
      key = {RecU8(r, kKeySignOffset), RecU8(r, kKeyCountOffset)};
    return true;
  });
  return key;
}

}  // namespace detail

SymbolRecord* FindKindAt(ScoreHeader* h, int kind, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return nullptr;
  const Rect16 staff = p.staff->m_rcStaff;
  // The search expects staff coordinates, so the staff's top left corner is subtracted from the
  // page point.
  SymbolRecord* r = FindKindAtPoint(h, kEditRow, {int16_t(page.x - staff.left), int16_t(page.y - staff.top)}, kind);
  return r && GetKindOfTag(r) == kind ? r : nullptr;
}

int DeleteKindAt(ScoreHeader* h, int kind, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  SymbolRecord* r = nullptr;
  // With x at -1, y is a record offset rather than a coordinate; with both at -1, the point is
  // searched for as usual.
  if (page.x == -1 && page.y != -1) {
    if (SeekRecord(h, kEditRow, page.y) >= 0) r = GetCurrentRecord(h, kEditRow);
  } else {
    r = FindKindAt(h, kind, page);
  }
  if (!r || GetKindOfTag(r) != kind) return -1;
  // Read before the bytes go, from row 0's cursor, which the lookup above has to leave on the
  // found record.
  const int offset = GetRecordOffset(h, kEditRow);
  if (!DeleteRecordBytes(h, kEditRow, r->m_nLength)) return -1;
  const StoreCursor& c = h->m_aRow[kEditRow];
  // A repeat mark has the whole staff converted again; other kinds are updated from the cursor,
  // with the negated offset for a deletion.
  if (kind == SK_REPEAT_MARK)
    ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
  else
    ScoreMidi().UpdateMidiAtCursor(h, kEditRow, -offset);
  return offset;
}

// Kinds from kFirstMarkingKind upwards are markings. The row itself moves and stays on the record
// returned.
SymbolRecord* PreviousTopNonMarking(ScoreHeader* h, int row) {
  SymbolRecord* r = PreviousTopRecord(h, row);
  while (r && GetKindOfTag(r) >= kFirstMarkingKind) r = PreviousTopRecord(h, row);
  return r;
}

void UpdateCrossStaffNeighbours(ScoreHeader* h, int row, int stopSystem, int stopPage, int part, int partStaff) {
  if (GetCursorDepth(h, row) < kDepthSystem) return;
  StorePosition saved{};
  SavePosition(h, row, &saved);
  // Steps before it looks, so the row's own system is not updated, only those after it.
  while (StepSystemInPart(h, row, kStepNext)) {
    const int system = GetSystemIndex(h, row), page = GetPageIndex(h, row);
    // Pages are compared before systems. With a stop at page 3, system 1, system 5 of page 2 is
    // still handled, while system 2 of page 3 ends the loop.
    if (GetPartIndex(h, row) != part || page > stopPage || (page == stopPage && system > stopSystem)) break;
    // Looked up in each system, because the same part-staff can have a different index from one
    // system to the next.
    const int staff = FindStaffByNumber(h, row, partStaff);
    if (staff >= 0 && GoToStaff(h, row, staff)) {
      const StaffBlock* sb = h->m_aRow[row].m_pStaff;
      const int staves = GetStaffCount(h, row);
      // Crossing notes belong to the neighbour's stream: those crossing down come from the staff
      // above (staff - 1), those crossing up from the staff below (staff + 1). That neighbour is
      // the one converted again.
      if (sb->m_nCrossDown && staff > 0) ScoreMidi().UpdateMidiForStaff(h, row, staff - 1, system, page, part, 0);
      if (sb->m_nCrossUp && staff + 1 < staves)
        ScoreMidi().UpdateMidiForStaff(h, row, staff + 1, system, page, part, 0);
      LeaveStaff(h, row);
    }
    if (page == stopPage && system == stopSystem) break;
  }
  RestorePosition(h, row, &saved);
}

}  // namespace vuvoze
