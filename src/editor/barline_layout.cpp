/*
 * Computes the rectangles of barlines and writes them into every staff of a system at once,
 * matching partners by key. LayoutBarline does the work: it takes position and type from one
 * barline of row 0's staff and applies them to the partners that the walk row finds. The staff,
 * score-part and whole-score functions only choose which barlines to hand to it, while the edge
 * functions enter new ones first. Signatures are laid out again by a similar walk, but with their
 * own key field and layout function.
 */
#include "editor/barline_layout.h"

#include <vector>

#include "editor/signature_layout.h"
#include "editor/system_walk.h"
#include "scorecontext/score_context.h"
#include "store/barlines.h"
#include "store/rect16.h"
#include "store/row_guards.h"
#include "store/staff_frame.h"
#include "store/staff_scanners.h"
#include "store/staff_signatures.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kBarlineKeyByte = 18;
constexpr int kBarlineTypeByte = 22;
constexpr int kSignatureKeyByte = 16;

// The extra width of each type from 129 on, in thickness units.
constexpr int kExtraUnits[kLastBarlineType - kFirstBarlineType + 1] = {
    1, 4, 4, 6, 6, 4, 4, 6, 6, 4, 4, 9, 0, 10, 10, 10, 10, 7,
};
constexpr int kBaseUnits = 4;
constexpr int kDotsUnits = 6;
constexpr int kAnchorUnits = 2;
// The 6 units of the dots plus the usual 2, so the line keeps the same distance from what stands
// left of it.
constexpr int kAnchorAfterDotsUnits = 8;
// A barline this many line spaces from the staff's end stands at the end.
constexpr int kEndSnapSpaces = 2;
// Scopes of LayoutBarlines: the whole score, and the system (above it: one staff).
constexpr int kLayoutWholeScore = 16;
constexpr int kLayoutSystemScope = 64;

SymbolRecord* RecordAt(CStoreContext& context, int row, int offset, uint32_t tag, int length) {
  if (offset < 0) return nullptr;
  return CSymbolCursor(&context, row, offset).GetRecordOf(tag, length);
}

// The offsets of the records of `tag` on the row's staff, in record order.
std::vector<int> RecordsOf(CStoreContext& context, int row, uint32_t tag) {
  std::vector<int> offsets;
  CStaffScanner scan(&context, row);
  // The search ends at the first result that is not above 0, so an offset of 0 is never listed.
  for (int at = scan.FindNext(0, tag); at > 0; at = scan.FindNext(at, tag)) offsets.push_back(at);
  return offsets;
}

// Lays out again, on every staff of row 0's system, the first signature of `tag` whose
// signature key equals that of the one at `offset`, with `layout`.
template <typename Layout>
int RelayoutSystemSignatures(CScoreContext& context, int offset, uint32_t tag, int length, Layout layout) {
  const SymbolRecord* own = RecordAt(context, kEditRow, offset, tag, length);
  if (!own) return -1;
  const uint16_t key = RecU16(own, kSignatureKeyByte);
  // Key and left edge are copied before the walk, because the walk also reaches this signature's
  // own staff and lays out the very record they come from.
  const int x = own->m_rcBounds.left;
  CSystemWalk walk(context);
  for (int i = 0; walk.Enter(i); ++i) {
    for (int at : RecordsOf(context, kWalkRow, tag)) {
      if (RecU16(RecordAt(context, kWalkRow, at, tag, length), kSignatureKeyByte) != key) continue;
      layout(context, at, x, kWalkRow);
      // One signature per staff is enough, and leaving here means that no offset listed before the
      // layout is used after it.
      break;
    }
  }
  return offset;
}

}  // namespace

// Everything scales with the unit. At unit 3, type 129 without dots has extra 3, width 12 + 3 = 15
// and anchor 6; dots before a line add 18 to the width and put the anchor at 24. A type outside
// the table gets no extra width.
BarlineShape BarlineShapeOf(int type, int unit) {
  BarlineShape s;
  const bool known = type >= kFirstBarlineType && type <= kLastBarlineType;
  s.extra = (known ? kExtraUnits[type - kFirstBarlineType] : 0) * unit;
  const bool after = BarlineDotsAfter(type), before = BarlineDotsBefore(type);
  s.width = kBaseUnits * unit + s.extra + (after ? kDotsUnits * unit : 0) + (before ? kDotsUnits * unit : 0);
  s.anchor = (before ? kAnchorAfterDotsUnits : kAnchorUnits) * unit;
  return s;
}

int LayoutBarline(CScoreContext& context, int offset) {
  // Called for its effect, not its result: it makes the context's store current before records are
  // looked up.
  context.GetScore();
  const SymbolRecord* own = RecordAt(context, kEditRow, offset, kTagBarline, kBarlineBytes);
  CStaffGeometry g;
  if (!own || !FillStaffGeometry(context, kEditRow, &g, nullptr)) return -1;
  const BarlineShape shape = BarlineShapeOf(RecU8(own, kBarlineTypeByte), g.m_nLogUnit);
  const int key = RecI16(own, kBarlineKeyByte);
  // The line's own x, taken with the anchor stored at the last layout. After a change of type the
  // line therefore stays put and only the box moves: left 100 with anchor 4 gives 104, and a new
  // anchor of 16 then gives left 88.
  int x = own->m_rcBounds.left + own->m_nAnchorOffset;
  // With staff width 1000 and spacing 10, a line at 985 is 15 from the end, less than 20, and
  // moves to 1000 less the extra width. A line beyond the end gives a negative distance and is
  // pulled back too.
  if (g.m_nLogWidth - x < kEndSnapSpaces * g.m_nLogSpacing) x = g.m_nLogWidth - shape.extra;
  CSystemWalk walk(context);
  const int staves = walk.Staves();
  int last = -1;
  for (int i = 0; walk.Enter(i); ++i) {
    const int at = CStaffScanner(&context, kWalkRow).FindBarline(key);
    if (at < 0) continue;
    Rect staff, band;
    if (!context.GetStaffBand(kWalkRow, &staff, &band)) continue;
    // Barlines of a system join across the gaps between its staves.
    int top = (i == 0 ? staff.top : band.top) - staff.top;
    const int bottom = (i == staves - 1 ? staff.bottom : band.bottom) - staff.top;
    // Heights are relative to each staff's own top line, so the first staff always starts at 0
    // here and is raised by half its height: a staff 40 high gets -20. A later staff whose band
    // begins above it has a negative top already and keeps it.
    if (top >= 0) top -= (staff.bottom - staff.top) / 2;
    SymbolRecord* r = RecordAt(context, kWalkRow, at, kTagBarline, kBarlineBytes);
    const int left = x - shape.anchor;
    // Width and anchor come from the barline of row 0's staff, whatever type a partner holds, so
    // that all the boxes line up.
    r->m_rcBounds = Rect16(left, top, left + shape.width, bottom);
    r->m_nAnchorOffset = int16_t(shape.anchor);
    last = at;
  }
  // This offset belongs to the lowest staff that was laid out, which need not be row 0's staff.
  return last;
}

int LayoutStaffBarlines(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  if (GetCursorDepth(h, kEditRow) < kDepthStaff) return 0;
  // Laying a barline out changes no record's size, so the offsets found first stay valid.
  for (int at : RecordsOf(context, kEditRow, kTagBarline)) LayoutBarline(context, at);
  return 1;
}

int LayoutBarlines(CScoreContext& context, int scope) {
  ScoreHeader* h = context.GetScore();
  if (scope > kLayoutSystemScope) {
    LayoutStaffBarlines(context);
    return 1;
  }
  CRowPosition keep(&context, kEditRow, true);
  const int own = GetPartIndex(h, kEditRow);
  const bool all = scope == kLayoutWholeScore;
  // Only the whole-score scope can do without a score-part under row 0.
  if (!all && own < 0) return 1;
  const int parts = GetPartCount(h);
  // Either all parts from 0 on, or the single pass from own to own + 1.
  for (int part = all ? 0 : own; part < (all ? parts : own + 1); ++part)
    ForEachStaffOfPart(context, kEditRow, part, [&] { LayoutStaffBarlines(context); });
  return 1;
}

int LayoutEdgeBarlines(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  CStaffGeometry g;
  if (!FillStaffGeometry(context, kEditRow, &g, nullptr)) return 0;
  const int middle = g.m_nLogTop + g.m_nLogHeight / 2;
  const int home = GetStaffIndex(h, kEditRow);
  // The right barline is aimed one unit inside the end: left 100, width 1000 and unit 2 give 100
  // and 1098.
  for (int x : {g.m_nLogLeft, g.m_nLogLeft + g.m_nLogWidth - g.m_nLogUnit}) {
    const int at = InsertBarline(h, {x, middle}, kBarlineSingle);
    // If the right barline cannot be entered, the left one stays.
    if (at < 0) return 0;
    LayoutBarline(context, at);
    // Row 0 returns to its starting staff before the next barline is entered.
    GoToStaff(h, kEditRow, home);
  }
  return 1;
}

int LayoutPageEdgeBarlines(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  CRowPosition keep(&context, kEditRow, true);
  const int part = GetPartIndex(h, kEditRow);
  if (part < 0) return 0;
  int result = 1;
  ForEachSystemOfPart(context, kEditRow, part, [&] {
    // The first staff stands for the system, since each barline is entered on all its staves. One
    // failure makes the result 0 but the remaining systems are still handled; a system whose first
    // staff cannot be reached is skipped without counting as a failure.
    if (GoToStaff(h, kEditRow, 0) && !LayoutEdgeBarlines(context)) result = 0;
  });
  return result;
}

int RelayoutSystemKeySignatures(CScoreContext& context, int offset) {
  return RelayoutSystemSignatures(context, offset, kTagKeySig, kKeySigRecordBytes, LayoutKeySignature);
}

int RelayoutSystemTimeSignatures(CScoreContext& context, int offset) {
  return RelayoutSystemSignatures(context, offset, kTagTimeSig, kTimeSigRecordBytes, LayoutTimeSignature);
}

}  // namespace vuvoze
