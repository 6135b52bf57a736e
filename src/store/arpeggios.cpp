// Arpeggios: the cursor, the two-staff links and the insertion over a selection.

#include "store/arpeggios.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "notation/symbol_tables.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/score_editor_bridge.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::NextOffset;
using detail::StaffPlace;

namespace {

// The arpeggio keeps between kNearest and kFarthest units of room to its column.
constexpr int kNearest = 5;
// Room is the gap from the arpeggio's right edge to the column's left edge; FitToStems leaves a
// gap of 5 to 20 as it is and moves the arpeggio otherwise.
constexpr int kFarthest = 20;

int ArpeggioWidth() { return GetSymbolExtentWidth(kArpeggioSymbol); }
int ArpeggioHalfHeight() { return GetSymbolExtentHeight(kArpeggioSymbol) / 2; }

// A record that ends the stems of an arpeggio's column.
bool EndsColumn(uint32_t tag) {
  // An arpeggio record is not among these tags, so a walk from one arpeggio passes over another in
  // the same column.
  return tag == kTagChordColumn || tag == kTagGraceColumn || tag == kTagBarline || tag == kTagStaffEnd;
}

// The mark is a bit in a byte of the stem record, so code that sets or clears it must keep the
// other bits.
bool IsMarked(const SymbolRecord* stem) { return RecU8(stem, kStemArpeggioOffset) & kStemArpeggioMark; }

// Calls f(stem offset) for each stem after the arpeggio at `at` up to the record that ends its
// column; false when the staff ends first.
template <typename F>
bool ForEachStemAfter(const StaffPlace& p, int at, F f) {
  // The walk starts behind `at`, so the record at `at` is not passed to f. f runs before it is
  // known whether the column ends properly: on a false result it may already have changed stems.
  for (int off = NextOffset(p, at); off >= 0; off = NextOffset(p, off)) {
    const uint32_t tag = p.TagAt(off);
    if (EndsColumn(tag)) return true;
    if (tag == kTagStem) f(off);
  }
  return p.TagAt(at) == kTagStaffEnd;
}

// The first record with that tag and id on the row's staff; -1.
int FindArpeggioWithId(const StaffPlace& p, uint16_t id, int mask) {
  // A mask of 0 accepts any link byte; otherwise all bits of the mask must be set in it. The
  // search covers the whole staff from offset 0, so the id alone picks the arpeggio, not its
  // position.
  for (int at = 0; at >= 0; at = NextOffset(p, at))
    if (p.TagAt(at) == kTagArpeggio && RecU16(p.At(at), kArpeggioIdOffset) == id &&
        (RecU8(p.At(at), kArpeggioLinkOffset) & mask) == mask)
      return at;
  return -1;
}

}  // namespace

uint32_t CArpgCursor::GetTag() const { return kTagArpeggio; }
int CArpgCursor::GetRecordLength() const { return kArpeggioBytes; }

// A failed allocation gives an empty pointer instead of an exception, so the caller has to test
// the result.
std::unique_ptr<CSymbolCursor> CArpgCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CArpgCursor);
}

// Overwrites this record with the source's, id and staff range included, but keeps its own top
// left corner and takes only the size from the source. The return value is the record length even
// when nothing was copied.
int CArpgCursor::CopyFrom(CSymbolCursor& source, const uint8_t* data) {
  SymbolRecord* to = GetRecord();
  const SymbolRecord* from = source.GetRecord();
  if (data && !IsDetached() && m_pContext && m_nRow != -1 && m_nOffset != -1 && to && from) {
    // Read before the memcpy, which overwrites the bounds.
    const int left = to->m_rcBounds.left, top = to->m_rcBounds.top;
    std::memcpy(to, from, kArpeggioBytes);
    to->m_rcBounds.Set(left, top, left + from->m_rcBounds.Width(), top + from->m_rcBounds.Height());
    to->m_nAnchorOffset = 0;
  }
  return kArpeggioBytes;
}

// The staff is held in one byte, so -1 cannot be a stored value and means that there is no record.
int CArpgCursor::FirstStaff() const {
  const SymbolRecord* r = GetRecord();
  return r ? RecU8(r, kArpeggioFirstStaffOffset) : -1;
}

int CArpgCursor::LastStaff() const {
  const SymbolRecord* r = GetRecord();
  return r ? RecU8(r, kArpeggioLastStaffOffset) : -1;
}

SymbolRecord* CArpgCursor::SetStyleField(int style) {
  SymbolRecord* r = GetRecord();
  if (r) SetRecU8(r, kArpeggioStyleOffset, uint8_t(style));
  return r;
}

// The chord column record stands before its arpeggio on the staff, so the search runs backwards
// from the arpeggio.
int CArpgCursor::FindColumn() const {
  StaffPlace p;
  if (m_pDetached || !GetStaffPlace(Score(), m_nRow, &p)) return -1;
  return detail::LastTagBefore(p, m_nOffset, kTagChordColumn);
}

void CArpgCursor::AttachColumn(CSymbolCursor* out) const {
  if (out) out->Attach(m_pContext, m_nRow, FindColumn());
}

// Sets the height to the union of the marked stems and the place to the allowed distance from the
// column. It returns false when there is no record or staff, or when the staff ends before the
// column does. Without a marked stem or a column it returns true and leaves the rectangle alone.
bool CArpgCursor::FitToStems() {
  SymbolRecord* r = GetRecord();
  StaffPlace p;
  if (!r || m_pDetached || !GetStaffPlace(Score(), m_nRow, &p)) return false;
  m_nSaved = m_nOffset;
  Rect16 stems;
  stems.SetEmpty();
  bool any = false;
  const bool ended = ForEachStemAfter(p, m_nOffset, [&](int stem) {
    if (!IsMarked(p.At(stem))) return;
    Rect16 b = p.At(stem)->m_rcBounds;
    b.Normalize();
    stems.Union(b);
    any = true;
  });
  m_nOffset = m_nSaved;
  if (!ended) return false;
  if (!any) return true;
  const int column = FindColumn();
  if (column < 0) return true;
  const int L = p.At(column)->m_rcBounds.left, w = ArpeggioWidth();
  int left = r->m_rcBounds.left, right = r->m_rcBounds.right;
  const int gap = L - right;
  // With L = 100 and a width of 8, a right edge at 98 (gap 2) becomes 95 and the left edge 87; a
  // right edge at 70 (gap 30) becomes 80 and the left edge 72.
  if (gap < kNearest || gap > kFarthest) {
    right = L - (gap < kNearest ? kNearest : kFarthest);
    left = right - w;
  } else {
    // Inside the range the left edge stays and only the width is renewed from the symbol.
    right = left + w;
  }
  r->m_rcBounds.Set(left, stems.top, right, stems.bottom);
  // Left edge plus anchor offset gives the column's left edge again.
  r->m_nAnchorOffset = int16_t(L - left);
  return true;
}

// Gives both halves of a two-staff arpeggio the same rectangle. It works in page coordinates
// because the records' own bounds are relative to two different staves.
void CArpgCursor::UnionWith(CArpgCursor& partner) {
  Rect a, b;
  const int anchorA = GetRecordPageRect(&a), anchorB = partner.GetRecordPageRect(&b);
  SymbolRecord *ra = GetRecord(), *rb = partner.GetRecord();
  if (!ra || !rb) return;
  // The horizontal extent comes whole from the arpeggio that lies further left; only top and
  // bottom are merged.
  Rect u = a.left <= b.left ? a : b;
  u.top = std::min(a.top, b.top);
  u.bottom = std::max(a.bottom, b.bottom);
  const int half = ArpeggioHalfHeight();
  // The test keeps a zero half height out of the remainder.
  if (half > 0) u.bottom += (u.bottom - u.top) % half;
  // Each keeps its anchor x: a left edge that moves takes its anchor offset along.
  SetRecordPageRect(u, anchorA + (a.left - u.left));
  // With b.left = 50, u.left = 40 and an anchor offset of 12, the new offset is 22: the anchor
  // stays at 62.
  partner.SetRecordPageRect(u, anchorB + (b.left - u.left));
}

// Without a redraw rectangle nothing moves. The anchor offset is written back unchanged, so the
// anchor travels with the arpeggio.
void CArpgCursor::Move(int dx, int dy, Rect* redraw) {
  Rect before;
  if (!GetRecord() || !redraw) return;
  const int anchor = GetRecordPageRect(&before);
  const Rect after{before.left + dx, before.top + dy, before.right + dx, before.bottom + dy};
  SetRecordPageRect(after, anchor);
  // The old and the new place are added to what redraw already holds, so one rectangle can gather
  // several moves; an empty one is replaced, as its coordinates must not enter the union.
  for (const Rect& r : {before, after}) {
    if (redraw->IsEmpty()) {
      *redraw = r;
      continue;
    }
    redraw->left = std::min(redraw->left, r.left);
    redraw->top = std::min(redraw->top, r.top);
    redraw->right = std::max(redraw->right, r.right);
    redraw->bottom = std::max(redraw->bottom, r.bottom);
  }
}

// Finds the other half by its id on the neighbouring staff. It moves the walk row and attaches out
// to it, so out is usable only while that row stays there, and a caller that needs the row's old
// position must save it first.
bool CArpgCursor::FindPartner(CArpgCursor* out, int mask) {
  const SymbolRecord* r = GetRecord();
  ScoreHeader* h = Score();
  if (!r || !out || m_pDetached || !h || !SpansTwoStaves()) return false;
  const uint16_t id = RecU16(r, kArpeggioIdOffset);
  const int first = FirstStaff();
  if (m_nRow != kWalkRow && m_pContext->CopyRowPosition(kWalkRow, m_nRow, kDepthStaff) != kDepthStaff) return false;
  const int staff = GetStaffIndex(h, kWalkRow);
  // From the first staff of the range the partner is one step on; from the other staff the step is
  // -1.
  if (!GoToStaff(h, kWalkRow, staff == first ? kStepNext : -1)) return false;
  StaffPlace p;
  if (!GetStaffPlace(h, kWalkRow, &p)) return false;
  const int at = FindArpeggioWithId(p, id, mask);
  if (at < 0) return false;
  out->Attach(m_pContext, kWalkRow, at);
  return true;
}

// Returns the number of marks cleared, or -1 without a record or when the staff ends before the
// column. In the latter case the marks met on the way are cleared all the same.
int CArpgCursor::ClearStemMarks() {
  StaffPlace p;
  if (!GetRecord() || m_pDetached || !GetStaffPlace(Score(), m_nRow, &p)) return -1;
  int cleared = 0;
  const bool ended = ForEachStemAfter(p, m_nOffset, [&](int stem) {
    if (!IsMarked(p.At(stem))) return;
    SetRecU8(p.At(stem), kStemArpeggioOffset, RecU8(p.At(stem), kStemArpeggioOffset) & ~kStemArpeggioMark);
    ++cleared;
  });
  return ended ? cleared : -1;
}

bool CArpgCursor::Remove() {
  // Kept before the deletion; the MIDI update gets it negated here, while InsertOnSelection passes
  // the offsets of placed records as they are.
  const int offset = m_nOffset;
  if (!GetRecord() || m_pDetached || !Delete()) return false;
  ScoreMidi().UpdateMidiAtCursor(Score(), m_nRow, -offset);
  return true;
}

bool CArpgCursor::RemoveWithMarks() {
  // The marks go first because the stems are found by walking on from the arpeggio. After the
  // deletion the next record stands at its offset, and the walk would skip it.
  ClearStemMarks();
  return Remove();
}

// Returns the number of arpeggios removed, 1 or 2. A result of -1 does not prove that nothing
// changed: it also comes when the first half is gone but no partner with the same id is found
// under the point.
int CArpgCursor::DeleteAt(Point page) {
  ScoreHeader* h = Score();
  Point staff;
  PageToStaff(&staff, page.x, page.y);
  if (!h || FindAt(staff.x, staff.y, kTagArpeggio) < 0) return -1;
  if (!SpansTwoStaves()) return RemoveWithMarks() ? 1 : -1;
  // Id, staff and range are read now because the record is gone after the removal.
  const uint16_t id = RecU16(GetRecord(), kArpeggioIdOffset);
  const int own = GetStaffIndex(h, m_nRow), first = FirstStaff();
  RemoveWithMarks();
  if (!GoToStaff(h, m_nRow, own == first ? kStepNext : -1)) return -1;
  // The point is converted again because the row now stands on another staff.
  PageToStaff(&staff, page.x, page.y);
  if (FindAt(staff.x, staff.y, kTagArpeggio) < 0 || RecU16(GetRecord(), kArpeggioIdOffset) != id) return -1;
  const bool removed = RemoveWithMarks();
  GoToStaff(h, m_nRow, own);
  return removed ? 2 : 1;
}

// Finds the second half by id and not by a point, so it works wherever the partner lies. False can
// also mean that only this half was removed.
bool CArpgCursor::DeleteWithPartner() {
  ScoreHeader* h = Score();
  if (!h || !GetRecord()) return false;
  const bool two = SpansTwoStaves();
  const uint16_t id = RecU16(GetRecord(), kArpeggioIdOffset);
  const int own = GetStaffIndex(h, m_nRow), first = FirstStaff();
  if (!RemoveWithMarks()) return false;
  if (!two) return true;
  StaffPlace p;
  if (!GoToStaff(h, m_nRow, own == first ? kStepNext : -1) || !GetStaffPlace(h, m_nRow, &p)) return false;
  const int at = FindArpeggioWithId(p, id, 0);
  if (at < 0) return false;
  // RemoveWithMarks works on this cursor's row and offset, so the cursor itself is set on the
  // partner.
  m_nOffset = at;
  RemoveWithMarks();
  GoToStaff(h, m_nRow, own);
  return true;
}

// Refits the arpeggio and its partner; a style of -1 changes only the geometry. The result packs
// the partner's offset into the high 16 bits and the own one into the low: 0x0120 and 0x0040 give
// 0x01200040. Without a partner the high half is 0xFFFF, which makes the int negative, so failure
// must be tested as == -1 and not as < 0.
int CArpgCursor::SetStyle(int style) {
  ScoreHeader* h = Score();
  if (!h) return -1;
  // FindPartner moves the walk row; this puts it back on return.
  CRecordPosition walkRow(m_pContext, kWalkRow, true);
  if (!FitToStems()) return -1;
  if (style != -1) SetStyleField(style);
  uint32_t partnerOffset = 0xFFFF;
  if (SpansTwoStaves()) {
    CArpgCursor partner;
    const int own = GetStaffIndex(h, m_nRow);
    if (FindPartner(&partner, 0)) {
      partnerOffset = uint32_t(partner.m_nOffset);
      // The partner is fitted to its own stems before the union, so that the common rectangle is
      // built from two current ones.
      if (partner.FitToStems()) {
        UnionWith(partner);
        if (style != -1) partner.SetStyleField(style);
      }
    } else {
      // A range of two staves without a partner shrinks to the staff the arpeggio stands on.
      SetRecU8(GetRecord(), kArpeggioFirstStaffOffset, uint8_t(own));
      SetRecU8(GetRecord(), kArpeggioLastStaffOffset, uint8_t(own));
    }
  }
  return int(partnerOffset << 16 | uint32_t(m_nOffset & 0xFFFF));
}

int CArpgCursor::ChangeAt(Point page, int style) {
  Point staff;
  PageToStaff(&staff, page.x, page.y);
  if (FindAt(staff.x, staff.y, kTagArpeggio) < 0) return -1;
  return SetStyle(style);
}

// Turns a linked pair into two one-staff arpeggios with new ids; the partner takes over style and
// playback from this one. The result is that of the final fit, so false can come after the link is
// already cut.
bool CArpgCursor::Unlink() {
  ScoreHeader* h = Score();
  SymbolRecord* r = GetRecord();
  if (!h || !r || !SpansTwoStaves()) return false;
  const int own = GetStaffIndex(h, m_nRow);
  if (own < 0) return false;
  // For a range of 2 to 3 and an own staff of 2, the other is 3.
  const int other = own == FirstStaff() ? LastStaff() : FirstStaff();
  CArpgCursor partner;
  if (!FindPartner(&partner, 0)) return false;
  SymbolRecord* pr = partner.GetRecord();
  SetRecU8(pr, kArpeggioFirstStaffOffset, uint8_t(other));
  SetRecU8(pr, kArpeggioLastStaffOffset, uint8_t(other));
  SetRecU16(pr, kArpeggioIdOffset, NewSymbolId(h));
  SetRecU8(pr, kArpeggioStyleOffset, RecU8(r, kArpeggioStyleOffset));
  SetRecU8(pr, kArpeggioPlaybackOffset, RecU8(r, kArpeggioPlaybackOffset));
  const int column = partner.FindColumn();
  // The chord is laid out through the edit row, which visits the partner's staff for the call and
  // then returns.
  const int editStaff = GetStaffIndex(h, kEditRow);
  if (column >= 0 && editStaff >= 0 && GoToStaff(h, kEditRow, other)) {
    m_pContext->Editor().LayoutChord(*m_pContext, column, 0, kEditRow, 0);
    GoToStaff(h, kEditRow, editStaff);
  }
  // Fetched again because the layout ran in between; the earlier pointer is not relied on.
  r = GetRecord();
  SetRecU16(r, kArpeggioIdOffset, NewSymbolId(h));
  SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(own));
  SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(own));
  return FitToStems();
}

// False only for a one-staff arpeggio with a single marked stem of a single note. One stem with
// three notes keeps it, and so do two stems with one note each. UpdateArpeggioLinks removes the
// arpeggios for which this is false.
bool CArpgCursor::IsNeeded() {
  StaffPlace p;
  if (!GetRecord() || m_pDetached || !GetStaffPlace(Score(), m_nRow, &p)) return false;
  if (SpansTwoStaves()) return true;
  int marked = 0, notes = 0;
  ForEachStemAfter(p, m_nOffset, [&](int stem) {
    if (!IsMarked(p.At(stem))) return;
    ++marked;
    // Holds the count of the last marked stem, which matters only when there is just one.
    notes = StemNoteCount(p.At(stem));
  });
  return !(marked == 1 && notes == 1);
}

// The caller presets limits, and they stay untouched when this returns false. For a linked pair
// the partner's surroundings count too, as both halves share one horizontal place.
bool CArpgCursor::GetFreeSpan(int limits[2]) {
  const int column = FindColumn();
  StaffPlace p;
  if (column < 0 || !GetStaffPlace(Score(), m_nRow, &p)) return false;
  CVrteCursor own(m_pContext, m_nRow, column);
  own.GetNeighbourLimits(limits);
  int right = p.At(column)->m_rcBounds.left;
  if (SpansTwoStaves()) {
    CRecordPosition walkRow(m_pContext, kWalkRow, true);
    CArpgCursor partner;
    if (FindPartner(&partner, 0)) {
      const int other = partner.FindColumn();
      StaffPlace q;
      if (other >= 0 && GetStaffPlace(Score(), kWalkRow, &q)) {
        CVrteCursor theirs(m_pContext, kWalkRow, other);
        theirs.GetNeighbourLimits(limits);
        right = std::min(right, int(q.At(other)->m_rcBounds.left));
      }
    }
  }
  // The right limit is the left edge of the column, or of the partner's column if that lies
  // further left, whatever the neighbours gave.
  limits[1] = right;
  const int w = ArpeggioWidth();
  // With a width of 8 and limits 0 to 100, 28 is less than 100 and the left limit rises to 72. The
  // 64-bit sums matter because CheckMove presets INT_MIN and INT_MAX, whose difference overflows
  // an int.
  if (int64_t(w) + kFarthest < int64_t(limits[1]) - limits[0]) limits[0] = limits[1] - w - kFarthest;
  return true;
}

bool CArpgCursor::CheckMove(const Rect16& proposed, int* shift) {
  const SymbolRecord* r = GetRecord();
  if (!r) return false;
  int limits[2] = {INT_MIN, INT_MAX};
  // If no span is found the presets remain, and the arpeggio counts as fitting.
  GetFreeSpan(limits);
  const int left = r->m_rcBounds.left, right = r->m_rcBounds.right;
  int move = 0;
  bool fits = false;
  // The test is on the record's present bounds, which must lie strictly inside the limits;
  // proposed only helps to choose the shift. shift is written only when the result is false.
  if (limits[0] < left) {
    fits = right < limits[1];
    // With a right limit of 100, a right edge at 104 and a proposed one at 90, the shift is -5 and
    // the edge lands on 99.
    if (!fits) move = proposed.right < limits[1] ? limits[1] - right - 1 : proposed.right - right;
  } else {
    // With a left limit of 72, a left edge at 70 and a proposed one at 80, the shift is 3 and the
    // edge lands on 73.
    move = limits[0] < proposed.left ? limits[0] - left + 1 : proposed.left - left;
  }
  if (shift && !fits) *shift = move;
  return fits;
}

// ---- insertion over a selection ---------------------------------------------------------------

int CArpgCursor::InsertOnSelection(int style, bool hidden) {
  // Works in three passes: survey the selected columns without writing, check them and make room,
  // then place or reuse one arpeggio per column. Staff room is secured before the first record is
  // written, so a refused selection leaves no half-made arpeggio. The result is packed as in
  // SetStyle.
  ScoreHeader* h = Score();
  if (!h || m_pDetached || GetCursorDepth(h, m_nRow) < kDepthPart) return -1;
  const int row = m_nRow;
  // Brings the row back on the early returns; the successful end switches this off.
  CRecordPosition saved(m_pContext, row, true);
  const bool partSelected = h->m_aRow[row].m_pPart->m_bFlags & kLevelSelected;
  const int w = ArpeggioWidth();

  // The survey: the considered columns of the first system that has any.
  struct Found {
    int staff;
    int column;
    int firstStem;
    int arpeggio;
    std::vector<int> stems;
  };
  std::vector<Found> found;
  int stems = 0, single = 0, marked = 0;
  bool existing = false, existingTwo = false;
  int existingStyle = -1, existingFirst = -1, existingLast = -1;
  uint16_t existingId = 0;
  int firstStemLeft = 0, firstStemWidth = 0;
  Rect place{};
  const int part = GetPartIndex(h, row);
  LeaveToHeader(h, row);
  GoToPart(h, row, part);
  // The walk stops on the system where columns were found, so that the placement finds its
  // staves there.
  bool done = false;
  while (!done && GoToPage(h, row, kStepNext)) {
    while (!done && GoToSystem(h, row, kStepNext)) {
      for (bool staff = GoToStaff(h, row, kStepNext); staff; staff = GoToStaff(h, row, kStepNext)) {
        StaffPlace p;
        GetStaffPlace(h, row, &p);
        // The selected chord columns; every column of a selected part, or of a staff whose bit
        // is set while none of its columns is (a rubber band sets the bit on every staff it
        // selects something in, so the bit alone does not mean the whole staff).
        bool anyColumnSelected = false;
        for (int at = 0; at >= 0 && !anyColumnSelected; at = NextOffset(p, at))
          anyColumnSelected = p.TagAt(at) == kTagChordColumn && (p.At(at)->m_bFlags & kRecordSelected);
        const bool allColumns = partSelected || ((p.staff->m_bFlags & kLevelSelected) && !anyColumnSelected);
        for (int at = 0; at >= 0; at = NextOffset(p, at)) {
          const SymbolRecord* c = p.At(at);
          if (c->m_dwTag != kTagChordColumn || !(allColumns || (c->m_bFlags & kRecordSelected))) continue;
          Found f{GetStaffIndex(h, row), at, -1, -1, {}};
          // An arpeggio stands between its column record and the first stem, so the search can
          // stop there.
          for (int off = NextOffset(p, at); off >= 0 && p.TagAt(off) != kTagStem; off = NextOffset(p, off))
            if (p.TagAt(off) == kTagArpeggio) {
              f.arpeggio = off;
              break;
            }
          if (f.arpeggio >= 0) {
            const SymbolRecord* a = p.At(f.arpeggio);
            existing = true;
            existingStyle = RecU8(a, kArpeggioStyleOffset);
            if (RecU8(a, kArpeggioFirstStaffOffset) != RecU8(a, kArpeggioLastStaffOffset)) {
              existingTwo = true;
              existingFirst = RecU8(a, kArpeggioFirstStaffOffset);
              existingLast = RecU8(a, kArpeggioLastStaffOffset);
              existingId = RecU16(a, kArpeggioIdOffset);
            }
          }
          bool anySelected = false;
          // If any stem of the column is selected, only the selected ones get the arpeggio;
          // otherwise the whole column does.
          detail::ForEachColumnStem(p, at, [&](int s) {
            anySelected = anySelected || (p.At(s)->m_bFlags & kRecordSelected);
            return true;
          });
          detail::ForEachColumnStem(p, at, [&](int s) {
            if (!anySelected || (p.At(s)->m_bFlags & kRecordSelected)) f.stems.push_back(s);
            return true;
          });
          if (f.stems.empty()) continue;
          for (int s : f.stems) {
            const SymbolRecord* stem = p.At(s);
            if (StemNoteCount(stem) == 0) return -1;  // a rest takes no arpeggio
            single += StemNoteCount(stem) == 1;
            marked += IsMarked(stem);
            ++stems;
          }
          f.firstStem = f.stems.front();
          const Rect16 b = p.At(f.firstStem)->m_rcBounds;
          // Converted to a page coordinate so that columns on different staves can be compared.
          const int stemLeft = p.staff->m_rcStaff.left + b.left;
          if (found.empty()) {
            firstStemLeft = stemLeft;
            firstStemWidth = b.Width();
            // With a stem at 200 and a width of 10 the arpeggio spans 185 to 195. This place is
            // provisional: the SetStyle call at the end fits it to the marked stems.
            place.right = stemLeft - w / 2;
            place.left = place.right - w;
            place.top = p.staff->m_rcStaff.top + b.top;
            place.bottom = p.staff->m_rcStaff.top + b.bottom;
          } else if (std::abs(stemLeft - firstStemLeft) > firstStemWidth) {
            // The columns must stand practically above each other: with the first stem at 200 and
            // 12 wide, a stem at 212 is accepted and one at 213 refuses the whole selection.
            return -1;
          }
          found.push_back(std::move(f));
        }
      }
      done = !found.empty();
    }
  }

  // The checks.
  if (found.empty()) return -1;
  int first = INT_MAX, last = INT_MIN;
  for (const Found& f : found) {
    first = std::min(first, f.staff);
    last = std::max(last, f.staff);
  }
  // The arpeggio can span two adjacent staves at most, and a lone stem with one note has nothing
  // to roll.
  if (last - first > 1 || (stems == 1 && single == 1)) return -1;
  // Nothing would change: the stems are marked already and their one-staff arpeggio has this
  // style.
  if (marked == stems && first == last && existing && !existingTwo && existingStyle == style) return -1;
  // The column has an arpeggio, but it belongs to stems other than the chosen ones.
  if (existing && marked == 0) return -1;
  bool reuse = false;
  // Only one staff of a linked pair is selected. Range and id are kept so that the partner is
  // still found: for a pair on staves 1 and 2 with staff 2 selected, first becomes 1 and last 2.
  if (existingTwo && first == last) {
    if (first != existingFirst && first != existingLast) return -1;
    first = existingFirst;
    last = existingLast;
    reuse = true;
  }
  // Room on every staff before anything is written.
  for (const Found& f : found)
    if (!GoToStaff(h, row, f.staff) || !detail::EnsureStaffRoom(h, row, kArpeggioBytes * int(found.size()))) return -1;

  // The placement.
  const uint16_t id = reuse ? existingId : NewSymbolId(h);
  const uint8_t playback = GetVezDocSettings()[kArpeggioPlaybackSetting];
  int results[2] = {-1, -1};
  int resultStaff[2] = {-1, -1};
  for (size_t i = 0; i < found.size(); ++i) {
    Found& f = found[i];
    GoToStaff(h, row, f.staff);
    CArpgCursor a(m_pContext, row, f.arpeggio);
    if (f.arpeggio < 0) {
      // Placing the record before the first stem puts it where the survey and HasLinkedArpeggio
      // look for it.
      a.m_nOffset = f.firstStem;
      if (a.InsertBefore(place, kTagArpeggio, kArpeggioBytes, SK_ARPEGGIO) < 0) return -1;
      // Later records of the same staff moved on.
      for (size_t j = i + 1; j < found.size(); ++j) {
        if (found[j].staff != f.staff) continue;
        // A missing arpeggio stays -1, since the insertion offset is not negative.
        for (int* off : {&found[j].column, &found[j].firstStem, &found[j].arpeggio})
          if (*off >= a.m_nOffset) *off += kArpeggioBytes;
        for (int& s : found[j].stems) s += kArpeggioBytes;
      }
      // The column's own stems stood behind the insertion point; its column record stands before
      // it and keeps its offset.
      for (int& s : f.stems) s += kArpeggioBytes;
    } else {
      a.SetRecordPageRect(place, 0);
    }
    // Fetched after the insertion, so that the offsets are resolved in the staff as it is now.
    StaffPlace p;
    GetStaffPlace(h, row, &p);
    SymbolRecord* r = a.GetRecord();
    SetRecU16(r, kArpeggioIdOffset, id);
    SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(first));
    SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(last));
    SetRecU8(r, kArpeggioStyleOffset, uint8_t(style));
    SetRecU8(r, kArpeggioPlaybackOffset, playback);
    const SymbolRecord* column = p.At(f.column);
    // The arpeggio takes the column's anchor: with the column at 100, its anchor offset 6 and the
    // arpeggio at 80, the offset is 26.
    r->m_nAnchorOffset = int16_t(column->m_rcBounds.left + column->m_nAnchorOffset - r->m_rcBounds.left);
    if (hidden) r->m_bFlags = uint8_t(r->m_bFlags | kRecordHidden);
    for (int s : f.stems)
      SetRecU8(p.At(s), kStemArpeggioOffset, RecU8(p.At(s), kStemArpeggioOffset) | kStemArpeggioMark);
    const int slot = results[0] < 0 ? 0 : 1;
    if (results[slot] < 0) {
      results[slot] = a.m_nOffset;
      resultStaff[slot] = f.staff;
    }
  }
  for (int k = 0; k < 2; ++k)
    if (results[k] >= 0 && GoToStaff(h, row, resultStaff[k])) ScoreMidi().UpdateMidiAtCursor(h, row, results[k]);

  // From here the row is meant to stay on the staff of the first arpeggio, with this cursor on its
  // record.
  saved.m_bRestore = false;
  GoToStaff(h, row, resultStaff[0]);
  m_nOffset = results[0];
  SetStyle(style);
  const uint32_t second = results[1] < 0 ? 0xFFFF : uint32_t(results[1]);
  return int(second << 16 | uint32_t(results[0]));
}

// ---- links --------------------------------------------------------------------------------------

int UnlinkArpeggioAtCursor(CStoreContext& context, int row) {
  // Acts on the row's current record and returns 0 unless that is an arpeggio over two staves.
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  CArpgCursor a(&context, row, p.slot->m_nCurrent);
  const SymbolRecord* r = a.GetRecordOf(kTagArpeggio, kArpeggioBytes);
  if (!r || RecU8(r, kArpeggioFirstStaffOffset) == RecU8(r, kArpeggioLastStaffOffset)) return 0;
  return a.Unlink();
}

// Looks only between the chord column at offset and its first stem; any other record at offset
// gives 0.
int HasLinkedArpeggio(ScoreHeader* h, int row, int offset) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.TagAt(offset) != kTagChordColumn) return 0;
  for (int at = NextOffset(p, offset); at >= 0 && p.TagAt(at) != kTagStem && !EndsColumn(p.TagAt(at));
       at = NextOffset(p, at))
    if (p.TagAt(at) == kTagArpeggio)
      return RecU8(p.At(at), kArpeggioFirstStaffOffset) != RecU8(p.At(at), kArpeggioLastStaffOffset);
  return 0;
}

// Rebuilds the links of one system from the ids. Staves are taken from the top down: an arpeggio
// looks for its id on the next staff, and a match makes them a pair with that staff range. Without
// a match it becomes a one-staff arpeggio, or is removed when it is no longer needed.
void UpdateArpeggioLinks(CStoreContext* context, int row) {
  ScoreHeader* h = context ? context->GetScore() : nullptr;
  if (!h || row < 0 || row >= kCursorRows || GetCursorDepth(h, row) < kDepthSystem) return;
  const int staves = GetStaffCount(h, row);
  if (staves <= 0) return;
  CRecordPosition saved(context, row, true);
  for (int i = 0; i < staves; ++i) {
    StaffPlace p;
    if (!GoToStaff(h, row, i) || !GetStaffPlace(h, row, &p)) continue;
    // The loop has no step of its own because a removal must leave `at` where it is.
    for (int at = 0; at >= 0;) {
      if (p.TagAt(at) != kTagArpeggio) {
        at = NextOffset(p, at);
        continue;
      }
      SymbolRecord* r = p.At(at);
      if (RecU8(r, kArpeggioLinkOffset) & kArpeggioLinkMark) {
        // Linked from the staff above already.
        SetRecU8(r, kArpeggioLinkOffset, RecU8(r, kArpeggioLinkOffset) & ~kArpeggioLinkMark);
        at = NextOffset(p, at);
        continue;
      }
      const uint16_t oldId = RecU16(r, kArpeggioIdOffset);
      int partner = -1;
      StaffPlace q;
      if (i + 1 < staves && context->CopyRowPosition(kWalkRow, row, kDepthStaff) == kDepthStaff &&
          GoToStaff(h, kWalkRow, i + 1) && GetStaffPlace(h, kWalkRow, &q))
        partner = FindArpeggioWithId(q, oldId, 0);
      CArpgCursor a(context, row, at);
      // An arpeggio that already carries the staff range it is given keeps its id, so that
      // linking an unchanged system again (after every Undo and Redo) leaves its bytes alone.
      auto spans = [](const SymbolRecord* x, int first, int last) {
        return RecU8(x, kArpeggioFirstStaffOffset) == first && RecU8(x, kArpeggioLastStaffOffset) == last;
      };
      if (partner >= 0) {
        const bool keep = spans(r, i, i + 1) && spans(q.At(partner), i, i + 1);
        const uint16_t id = keep ? oldId : NewSymbolId(h);
        for (SymbolRecord* x : {r, q.At(partner)}) {
          SetRecU16(x, kArpeggioIdOffset, id);
          SetRecU8(x, kArpeggioFirstStaffOffset, uint8_t(i));
          SetRecU8(x, kArpeggioLastStaffOffset, uint8_t(i + 1));
        }
        // The mark tells the pass over the next staff that this arpeggio has its partner above;
        // without it, that pass would look for a partner further down and could undo the pair.
        SetRecU8(q.At(partner), kArpeggioLinkOffset, RecU8(q.At(partner), kArpeggioLinkOffset) | kArpeggioLinkMark);
        a.SetStyle(-1);
      } else {
        const bool keep = spans(r, i, i);
        SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(i));
        SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(i));
        // The new id keeps it from matching an arpeggio that still carries the old one.
        if (!keep) SetRecU16(r, kArpeggioIdOffset, NewSymbolId(h));
        if (!a.IsNeeded()) {
          a.RemoveWithMarks();
          // The staff is read again because the removal changed its records.
          GetStaffPlace(h, row, &p);
          continue;  // the record after it now stands at `at`
        }
        a.SetStyle(-1);
      }
      GetStaffPlace(h, row, &p);
      at = NextOffset(p, at);
    }
  }
}

// Steps through the parts, pages and systems from the score header, and puts the row back
// afterwards.
void UpdateAllArpeggioLinks(CStoreContext* context, int row) {
  ScoreHeader* h = context ? context->GetScore() : nullptr;
  if (!h || row < 0 || row >= kCursorRows) return;
  CRecordPosition saved(context, row, true);
  LeaveToHeader(h, row);
  while (GoToPart(h, row, kStepNext)) {
    while (GoToPage(h, row, kStepNext))
      while (GoToSystem(h, row, kStepNext)) UpdateArpeggioLinks(context, row);
  }
}

}  // namespace vuvoze
