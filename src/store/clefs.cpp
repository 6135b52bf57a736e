// Clefs: inserting, changing and deleting the clef of one staff.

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

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr int kClefZoneHeights = 4;  // a leading clef lies within four staff-begin heights

bool IsPercussion(int type) { return (type & kClefPercussion) == kClefPercussion; }

// Whether a clef entered at staff x would be the staff's leading clef: no clef before it and
// within four staff-begin heights of the staff's start.
bool WouldLead(const StaffPlace& p, int x) {
  if (x > kClefZoneHeights * p.At(0)->m_rcBounds.Height()) return false;
  bool lead = true;
  detail::ForEachTopOffset(p, [&](int at) {
    const SymbolRecord* r = p.At(at);
    if (GetKindOfTag(r) == SK_STAFF_END || GetAnchorX(r) >= x) return false;
    if (GetKindOfTag(r) == SK_CLEF) lead = false;
    return lead;
  });
  return lead;
}

// What follows every clef change once the staff is normalised: the sequence updated from the
// clef to the next one of the line and on the neighbouring staves that borrow notes, the
// measures realigned.
void AfterClefChange(CStoreContext& context, int offset, bool deleted) {
  ScoreHeader* h = context.GetScore();
  detail::UpdateSymbolStretch(h, SK_CLEF, offset, deleted);
  StoreCursor& c = h->m_aRow[kEditRow];
  const StaffBlock* sb = c.m_pStaff;
  if (sb->m_nCrossDown && c.m_nStaff > 0)
    ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff - 1, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
  if (sb->m_nCrossUp && c.m_nStaff + 1 < GetStaffCount(h, kEditRow))
    ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff + 1, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
  // The next clef of the line bounds the systems whose neighbours are converted again.
  StaffLinePosition next{offset, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart};
  const bool found = FindNextOnStaffLine(h, kWalkRow, c.m_nPart, &next, SK_CLEF, deleted) != nullptr;
  const int pages = GetPageCount(h, kEditRow);
  UpdateCrossStaffNeighbours(h, kEditRow, found ? next.system : kMaxSystems, found ? next.page : pages - 1, c.m_nPart,
                             GetStaffNumber(h, kEditRow));
  detail::RealignMeasures(context, kPartNoRealign);
  SeekRecord(h, kEditRow, offset);
}

}  // namespace

int InsertClef(CStoreContext& context, Point page, int type) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const Rect16 staff = p.staff->m_rcStaff;
  if (page.x < staff.left || page.x > staff.right) return -1;
  const int x = page.x - staff.left;
  // A percussion clef stands only at the start of a staff: refused before anything changes.
  if (IsPercussion(type) && !WouldLead(p, x)) return -1;
  SymbolRecord* r = CreateRecordAtX(h, kEditRow, x, kClefRecordBytes, SK_CLEF);
  if (!r) return -1;
  SetRecU8(r, kClefTypeOffset, uint8_t(type));
  // The normalisation may take out a key signature before the clef; row 0 follows it.
  NormalizeStaffSignatures(context, kEditRow);
  const int offset = GetRecordOffset(h, kEditRow);
  AfterClefChange(context, offset, false);
  return offset;
}

int ChangeClef(CStoreContext& context, Point page, int type) {
  ScoreHeader* h = context.GetScore();
  SymbolRecord* r = FindKindAt(h, SK_CLEF, page);
  if (!r) return -1;
  SetRecU8(r, kClefTypeOffset, uint8_t(type));
  NormalizeStaffSignatures(context, kEditRow);
  const int offset = GetRecordOffset(h, kEditRow);
  AfterClefChange(context, offset, false);
  return offset;
}

int DeleteClef(CStoreContext& context, Point page) {
  ScoreHeader* h = context.GetScore();
  const int was = EnableMidiSync(StoreOf(h), false);
  const int offset = DeleteKindAt(h, SK_CLEF, page);
  EnableMidiSync(StoreOf(h), was);
  if (offset < 0) return -1;
  NormalizeStaffSignatures(context, kEditRow);
  AfterClefChange(context, GetRecordOffset(h, kEditRow), true);
  return offset;
}

}  // namespace vuvoze
