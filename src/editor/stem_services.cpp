/*
 * Answers questions about stems and chords on one staff by scanning its records in order, and
 * decides the direction of an entered stem. Records are named by their offset, and -1 means none.
 * A page point is turned into staff coordinates before it is compared with record rectangles here.
 * The chord search goes from coarse to fine: it needs a chord column near the point before it
 * looks for a note or a stem.
 */
#include "editor/stem_services.h"

#include "notation/staff_geometry.h"
#include "store/chord_cursors.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store_limits.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kMiddleLineStep = 132;
constexpr unsigned kRightButton = 0x2;  // as the user interface reports it (kMouseRight)
constexpr uint32_t kPaletteFlipStem = 0x1;

// Calls f(offset) for every record of `tag` on the row's staff, in record order. f may change
// the records' bytes but not add or remove records.
template <typename F>
void ForEachRecord(CStoreContext& context, int row, uint32_t tag, F f) {
  CSymbolCursor cursor(&context, row, -1);
  for (int at = cursor.FindNext(tag); at >= 0; at = cursor.FindNext(tag)) f(at, cursor.GetRecord());
}

bool HoldsPoint(const Rect16& r, Point p, int tolerance) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top - tolerance && p.y <= r.bottom + tolerance;
}

}  // namespace

int UnlinkStem(CStoreContext& context, int row, int stem) {
  if (stem < 0) return 0;
  return CStemCursor(&context, row, stem).Unlink(true);
}

bool DefaultStemDown(const CStaffGeometry& geometry, int y, unsigned mouseButtons, uint32_t paletteMode) {
  const bool right = (mouseButtons & kRightButton) != 0;
  if (geometry.m_bEntryFlag) return right;
  const bool high = YToStep(geometry.m_nLogHeight, y - geometry.m_nLogTop) >= kMiddleLineStep;
  // Each != reverses the result once, so two reversals cancel. A high note with no button and no
  // flip gives true (down), with the right button false, and with the button and the flip true
  // again.
  return (high != right) != ((paletteMode & kPaletteFlipStem) != 0);
}

int FindStemAtPoint(CStoreContext& context, int row, Point page) {
  CSymbolCursor cursor(&context, row, -1);
  Point staff;
  cursor.PageToStaff(&staff, page.x, page.y);
  return cursor.FindAt(staff.x, staff.y, kTagStem);
}

int FindChordAtPoint(CStoreContext& context, Point page, bool wide) {
  // Both guards are declared before the cursors, so they are destroyed after them, on the early
  // returns too.
  CRecordPosition keepEdit(&context, kEditRow, true);
  CRecordPosition keepWalk(&context, kWalkRow, true);
  const StaffBlock* block = CSymbolCursor(&context, kEditRow, -1).GetStaffBlock();
  if (!block) return -1;
  const int height = block->m_rcStaff.bottom - block->m_rcStaff.top;
  // A staff height of 40 gives a tolerance of 40, or 60 with wide.
  const int tolerance = wide ? height + height / 2 : height;
  CSymbolCursor cursor(&context, kEditRow, -1);
  Point staff;
  cursor.PageToStaff(&staff, page.x, page.y);
  int column = -1;
  // Tag 0 does not select a kind of record, so the column test is made in the loop. After a match
  // the cursor steps once more before the loop ends, which is why the offset is kept in column.
  for (int at = cursor.FindNext(0); at >= 0 && column < 0; at = cursor.FindNext(0)) {
    const SymbolRecord* r = cursor.GetRecord();
    if (IsColumnTag(r->m_dwTag) && HoldsPoint(r->m_rcBounds, staff, tolerance)) column = at;
  }
  if (column < 0) return -1;
  CStemCursor stems(&context, kEditRow, column);
  if (const int note = stems.FindNoteAt(page.x, page.y); note >= 0) return note;
  if (const int stem = FindStemAtPoint(context, kEditRow, page); stem >= 0) return stem;
  return column;
}

int CountSelectedStems(CStoreContext& context) {
  int count = 0;
  ForEachRecord(context, kEditRow, kTagStem, [&](int, SymbolRecord* r) {
    if (r->m_bFlags & kRecordSelected) ++count;
  });
  return count;
}

int FindIdInList(uint16_t id, const uint16_t* list) {
  if (!list) return -1;
  // The 0 ends the list and so cannot be found as an id; in {5, 9, 0} the id 9 gives index 1.
  for (int i = 0; list[i] != 0; ++i)
    if (list[i] == id) return i;
  return -1;
}

bool IsTwoFourTime(uint16_t packed) { return (packed >> 8) == 4 && (packed & 0x0F) == 2; }

}  // namespace vuvoze
