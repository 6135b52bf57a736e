// Whole rests in measures that hold nothing but their barlines and signatures.

#include <array>

#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/record_stream.h"
#include "store/score_editor_bridge.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr int kWholeValue = 2;  // the value code of a whole rest
constexpr int kWindow = 6;      // the current top-level record and the five before it
constexpr int kGapShift = 3;    // the rest stands an eighth of the gap left of its middle

// The top-level records R0 (current) ... R5 as offsets; all the staff-begin record at first.
using Window = std::array<int, kWindow>;

int KindAt(const StaffPlace& p, int at) { return GetKindOfTag(p.At(at)); }

bool RestDue(const StaffPlace& p, const Window& w) {
  if (KindAt(p, w[0]) != SK_BARLINE) return false;
  const int k1 = KindAt(p, w[1]);
  // A clef opens the measure after a barline, and also at the start of a system whose key has
  // no sign and whose time signature is not repeated: that first measure, left empty, would
  // otherwise take no time and pull every later measure forward by one.
  const int k2 = KindAt(p, w[2]);
  const bool closes = k1 == SK_BARLINE || k1 == SK_KEY_SIG || k1 == SK_TIME_SIG ||
                      (k1 == SK_CLEF && (k2 == SK_BARLINE || k2 == SK_STAFF_BEGIN));
  if (!closes) return false;
  if (p.At(w[0])->m_rcBounds.left - p.At(w[1])->m_rcBounds.right <= p.staff->m_rcStaff.Height()) return false;
  for (int i = 1; i < kWindow; ++i)
    if (KindAt(p, w[i]) == SK_BARLINE) return true;
  for (int i = 1; i < kWindow - 1; ++i)
    if (KindAt(p, w[i]) == SK_STAFF_BEGIN) return true;
  return false;
}

// One staff of the system: rests before every barline that ends an empty measure.
void FillStaff(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p) || !FirstRecord(h, kEditRow)) return;
  Window w{};
  for (SymbolRecord* r = NextTopRecord(h, kEditRow); r; r = NextTopRecord(h, kEditRow)) {
    GetStaffPlace(h, kEditRow, &p);
    for (int i = kWindow - 1; i > 0; --i) w[size_t(i)] = w[size_t(i - 1)];
    w[0] = p.slot->m_nCurrent;
    if (r->m_dwTag == kTagStaffEnd) return;
    if (!RestDue(p, w)) continue;
    const Rect16 staff = p.staff->m_rcStaff;
    const int left = p.At(w[0])->m_rcBounds.left, right = p.At(w[1])->m_rcBounds.right;
    const int gap = left - right;
    const Point at{((right + left) >> 1) - (gap >> kGapShift) + staff.left, (staff.top + staff.bottom) >> 1};
    const int used = p.staff->m_nUsed;
    const int column = InsertChord(context, at, kWholeValue, 0, 0, false, 0, kAnyVoice, false);
    if (column == kColumnFull) return;
    if (column <= 0) {
      SeekRecord(h, kEditRow, w[0]);
      continue;
    }
    context.Editor().LayoutChord(context, GetColumnOffset(h, kEditRow), kLayoutModeAuto, kEditRow, 0);
    // The rest stands before R0, which moved by what was inserted; the walk goes on from R0,
    // which now has the rest before it.
    GetStaffPlace(h, kEditRow, &p);
    w[0] += p.staff->m_nUsed - used;
    SeekRecord(h, kEditRow, w[0]);
    p.slot->m_nColumn = int16_t(w[0]);
    for (int i = kWindow - 1; i > 1; --i) w[size_t(i)] = w[size_t(i - 1)];
    w[1] = column;
  }
}

}  // namespace

int FillEmptyMeasures(CStoreContext& context, bool fromStart) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthPart) return -1;
  if (fromStart) {
    LeavePage(h, kEditRow);
    if (!GoToPage(h, kEditRow, 0) || !GoToSystem(h, kEditRow, 0)) return -1;
  } else if (c->m_nDepth < kDepthSystem) {
    return -1;
  }
  LeaveToHeader(h, kWalkRow);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  for (bool more = true; more;) {
    LeaveStaff(h, kEditRow);
    const int staves = GetStaffCount(h, kEditRow);
    for (int t = 0; t < staves; ++t)
      if (GoToStaff(h, kEditRow, t)) FillStaff(context);
    // The next system, or the first system of the next page.
    const int system = c->m_nSystem, page = c->m_nPage;
    LeaveStaff(h, kEditRow);
    if (system + 1 < GetSystemCount(h, kEditRow)) {
      more = GoToSystem(h, kEditRow, system + 1) != 0;
    } else {
      LeaveSystem(h, kEditRow);
      more = page + 1 < GetPageCount(h, kEditRow) && GoToPage(h, kEditRow, page + 1) && GoToSystem(h, kEditRow, 0);
      if (!more && c->m_nDepth < kDepthSystem) {
        // Row 0 stays on the last staff it visited.
        LeavePage(h, kEditRow);
        GoToPage(h, kEditRow, page);
        GoToSystem(h, kEditRow, system);
      }
    }
    if (!more) GoToStaff(h, kEditRow, std::max(staves - 1, 0));
  }
  return 0;
}

}  // namespace vuvoze
