// Stem-group layout, the layout of one stem with its heads, and the note lookups.

#include "store/stem_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "notation/symbol_tables.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/note_heads.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/score_editor_bridge.h"
#include "store/staff_frame.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// Stem byte 19 also carries bits above the voice, so PlaceAfter masks both bytes with this before
// it compares two voices.
constexpr int kVoiceBits = 0x3F;
// Stem lengths in percent of the staff height: a normal stem, a grace stem.
constexpr int kStemLengthPercent = 90;
constexpr int kGraceStemLengthPercent = 45;
// Flags of a thirty-second and shorter lengthen the stem by half a line space each.
constexpr int kLastPlainFlag = 15;
// A head two positions apart from another does not collide with it.
constexpr int kApart = 1;
constexpr int kRestAcrossMeasure = 128;
// Value codes are compared by order as well as by equality: LayoutAt gives a stem only to codes
// above this one, and PlaceAfter applies its whole-note rules to codes 1 and 2.
constexpr int kWholeValue = 2;
constexpr int kHalfValue = 3;
constexpr int kQuarterValue = 4;
// Head-to-head distances (positions) from which heads of opposite stems fit beside each other.
constexpr int kOppositeReach = 8;
// One position more is asked for when the chord beside has heads on both of its sides.
constexpr int kOppositeReachBoth = 9;
constexpr int kUndefined = -1;

int ValueOf(const SymbolRecord* stem) { return RecU8(stem, kStemValueOffset); }
bool Up(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) & kStemUp; }
bool Down(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) & kStemDown; }

// Head and flag symbols of a value code (-1: no flag).
void HeadSymbols(int value, bool grace, int* head, int* flag) {
  // The buffer has room for kMaxLookupColumns columns although only the first two are used here;
  // the zeros make the outputs defined before the lookup runs.
  int32_t out[kMaxLookupColumns] = {};
  LookupSymbolColumn(value, grace ? GraceGlyphLookup : NoteGlyphLookup, out);
  *head = out[0];
  *flag = out[1];
}

// How far a head drawn on a neighbouring staff of the system lies below this one: the next
// staff for placement 0x10, the previous one otherwise. Row 3 walks there unless it is the
// row itself; 0 when there is no such staff.
int CrossStaffShift(CStoreContext& context, int row, uint8_t placement) {
  // The neighbour's top minus the own top is the shift, so tops of 100 and 500 give 400. The own
  // top is copied as a number before the walk, because for row 3 the walk moves this very row; its
  // position is saved and put back for the same reason.
  ScoreHeader* h = context.GetScore();
  const Rect16* own = h ? GetStaffRect(h, row) : nullptr;
  if (!own) return 0;
  const int ownTop = own->top;
  StorePosition saved;
  SavePosition(h, row, &saved);
  int shift = 0;
  // Row 3 needs no copy of itself. Any other row must be copied to it down to the full staff
  // depth, or the step is not tried and the shift stays 0.
  if ((row == kWalkRow || context.CopyRowPosition(kWalkRow, row, kDepthStaff) == kDepthStaff) &&
      GoToStaff(h, kWalkRow, placement & kNoteOnStaffBelow ? kStepNext : -1))
    shift = GetStaffRect(h, kWalkRow)->top - ownTop;
  RestorePosition(h, row, &saved);
  return shift;
}

// The head rectangle of a note at stem x s, in staff coordinates.
Rect HeadRect(CStoreContext& context, int row, const SymbolRecord* note, int head, int s, const CStaffGeometry& g) {
  Rect r;
  r.left = s;
  CalcNoteHeadRect(note, head, &r, g);
  // Only the two staff-placement bits count here, not the side bits. The shift moves the head
  // vertically and leaves its x as computed.
  const uint8_t placement = RecU8(note, kNoteSideOffset) & (kNoteOnStaffAbove | kNoteOnStaffBelow);
  if (placement) {
    const int dy = CrossStaffShift(context, row, placement);
    r.top += dy;
    r.bottom += dy;
  }
  return r;
}

}  // namespace

// Uses the same lookup as LayoutAt, so the width passed to a group matches the glyph that LayoutAt
// measures for the same value and grace flag.
int GetNoteHeadWidth(const CStaffGeometry& geometry, int value, bool grace) {
  int head = 0, flag = 0;
  HeadSymbols(value, grace, &head, &flag);
  CSymbolExtents metrics;
  metrics.Attach(&geometry);
  return metrics.GetWidth(head, 0);
}

bool IsOverlapNotesOn(const ScoreHeader* h) {
  return RecU16(ScoreDocSettings(h), kVezScoreOptions) & kScoreOptionOverlapNotes;
}

// ---- one stem -------------------------------------------------------------------------------

int CStemCursor::LayoutAt(int x, int mode, int column, int position) {
  // A column of -1 asks for the stem's own column to be searched. When the column, the stem record
  // or the staff block is missing, -1 is returned before anything is written; otherwise the bounds
  // and the anchor offset are stored and the stem's offset is returned.
  if (column == -1) column = FindOwnerColumn();
  SymbolRecord* stem = GetRecordOf(kTagStem, kStemRecordBytes);
  StaffBlock* sb = GetStaffBlock();
  if (column < 0 || !stem || !sb) return -1;
  const bool grace = RecU32(sb->RecordArea(), column) == kTagGraceColumn;
  CStaffGeometry g;
  FillStaffGeometry(*m_pContext, m_nRow, &g, nullptr);
  CSymbolExtents metrics;
  metrics.Attach(&g);
  const int value = ValueOf(stem);
  const int unit = g.m_nLogUnit;
  // The old bounds are the starting value because two cases still need them: the keep-height mode
  // reads the old top and bottom, and a rest reads its old top.
  Rect16 rect = stem->m_rcBounds;

  if (StemNoteCount(stem) > 0) {
    int head = 0, flag = 0;
    HeadSymbols(value, grace, &head, &flag);
    const Size size = metrics.GetSize(head);
    const int s = GetStemX(stem, x, size.cx);
    // Left and right become inverted extremes, so the old horizontal extent does not limit the new
    // one, while the old top and bottom stay in the rectangle. The stem length is then not added
    // again below, since the old height already holds it.
    if (mode == kChordLayoutKeepHeight) {
      rect.left = 0x7FFF;
      rect.right = -0x8000;
    } else {
      rect.SetEmpty();
    }
    int lastPosition = 0;
    // The offset is put back after the note walk, so that GetRecord and the return value refer to
    // the stem. lastPosition keeps the position of the last note walked, which the flag rule
    // compares with.
    const int offset = m_nOffset;
    for (SymbolRecord* note = StepNote(0); note; note = NextNote()) {
      rect.UnionRect(HeadRect(*m_pContext, m_nRow, note, head, s, g));
      lastPosition = RecU8(note, kNotePositionOffset);
    }
    m_nOffset = offset;
    stem = GetRecord();
    if (value > kWholeValue) {
      if (mode != kChordLayoutKeepHeight) {
        // The + 50 rounds the percentage. With a staff height of 320 and a head 80 high, a normal
        // stem gets (28800 + 50) / 100 - 40 = 248 and a grace stem (14400 + 50) / 100 - 40 = 104.
        int length =
            ((grace ? kGraceStemLengthPercent : kStemLengthPercent) * g.m_nLogHeight + 50) / 100 - (size.cy >> 1);
        // With a line spacing of 80, flag 17 adds 2 * 40 = 80. A missing flag is -1 and so never
        // passes this test.
        if (!grace && (RecU8(stem, kStemFlagsOffset) & 1) && flag > kLastPlainFlag)
          length += (flag - kLastPlainFlag) * (g.m_nLogSpacing >> 1);
        // Y grows downwards, so an up stem lowers the top and a down stem raises the bottom. With
        // neither bit set the bounds stay those of the heads.
        if (Up(stem))
          rect.top = int16_t(rect.top - length);
        else if (Down(stem))
          rect.bottom = int16_t(rect.bottom + length);
      }
      if (!(RecU8(stem, kStemFlagsOffset) & 1) || flag == kUndefined) {
        rect.right = int16_t(rect.right + unit);
      } else {
        // The room for the flag depends on how far the passed position lies from the last note.
        // With s = 100, a flag 60 wide and a unit of 10, a distance of 0 or -1 gives a right edge
        // of 110, a distance of 1 gives 140, and any other gives at least 170, or more when the
        // heads reach further right.
        const int k = position - lastPosition;
        const int flagWidth = metrics.GetWidth(flag, 0);
        if (k == 0 || k == -1)
          rect.right = int16_t(s + unit);
        else if (k == 1)
          rect.right = int16_t(s + flagWidth / 2 + unit);
        else
          rect.right = int16_t(std::max(int(rect.right), s + flagWidth) + unit);
      }
    }
  } else {
    int32_t out[kMaxLookupColumns] = {};
    // Every value with the kValueRest bit shares one lookup entry, whatever its other bits are.
    LookupSymbolColumn(value & kValueRest ? kRestAcrossMeasure : value, RestGlyphLookup, out);
    const Size size = metrics.GetSize(out[0]);
    const int staffHeight = g.m_nLogHeight, spacing = g.m_nLogSpacing;
    int y = rect.top;
    // A rest is moved to its standard height only if its old top places it at least partly on the
    // staff; one lying wholly above or below keeps its y. Here the top goes one line space down.
    if (value == kWholeValue && -size.cy < y && y < staffHeight) y = spacing;
    // The bottom of this rest is fixed, not its top: with a spacing of 80, a unit of 10 and a
    // glyph 50 high, y is 160 + 10 - 50 = 120 and the bottom 170.
    if (value == kHalfValue && -size.cy < y && y < staffHeight) y = 2 * spacing + unit - size.cy;
    // This overrides any y found above, and the bottom is replaced after Set as well, so neither
    // edge depends on the old bounds.
    if (value & kValueRest) y = -2 * spacing;
    rect.Set(x, y, x + size.cx, y + size.cy);
    if (value & kValueRest) rect.bottom = int16_t((size.cy + staffHeight) >> 1);
  }
  stem->m_rcBounds = rect;
  // Left plus anchor offset gives x back: x = 100 and a left edge of 80 store 20. NoteUnderPoint
  // rebuilds x from this sum, so both fields must be written together.
  stem->m_nAnchorOffset = int16_t(x - rect.left);
  return m_nOffset;
}

// ---- groups ---------------------------------------------------------------------------------

void StemGroup::Init(const CStemCursor& cursor, int headWidth) {
  m_pContext = cursor.m_pContext;
  m_nRow = cursor.m_nRow;
  m_nOffset = cursor.m_nOffset;
  // The pointer leads to the record itself, not to a copy, so PlaceAfter sees the bounds that
  // LayoutAt has written for the earlier groups. It must stay valid from Add to the end of Run.
  m_pStem = GetRecord();
  m_nHeadWidth = headWidth;
  m_nLow = m_nLowLeft = m_nLowRight = INT32_MAX;
  m_nHigh = m_nHighLeft = m_nHighRight = INT32_MIN;
  m_aLeft.clear();
  m_aRight.clear();
  // A rest leaves with both lists empty, so HasNotes is false and the head rules of PlaceAfter do
  // not apply to it.
  if (!m_pStem || StemNoteCount(m_pStem) == 0) return;
  for (SymbolRecord* note = StepNote(0); note; note = NextNote()) {
    const int position = RecU8(note, kNotePositionOffset);
    const bool right = (RecU8(note, kNoteSideOffset) & kNoteSideBits) == kNoteRightSide;
    (right ? m_aRight : m_aLeft).push_back(position);
    int32_t& low = right ? m_nLowRight : m_nLowLeft;
    int32_t& high = right ? m_nHighRight : m_nHighLeft;
    low = std::min(low, position);
    high = std::max(high, position);
    m_nLow = std::min(m_nLow, position);
    m_nHigh = std::max(m_nHigh, position);
  }
}

// With x = 100 and a head width of 30, a two-sided down chord is laid out at 130. Rests and chords
// with heads on one side keep x.
int StemGroup::AdjustForLeftHeads(int x) const {
  return HasBothSides() && (Down(m_pStem) || ValueOf(m_pStem) < kHalfValue) ? x + m_nHeadWidth : x;
}

// The metrics are attached to the address of the geometry member, so the geometry must live as
// long as they do and the object must not be copied.
CStemGroupLayout::CStemGroupLayout(CVrteCursor* column, bool grace, int mode, bool overlapNotes, int position)
    : m_pColumn(column), m_bGrace(grace), m_nMode(mode), m_bOverlapNotes(overlapNotes), m_nPosition(position) {
  FillStaffGeometry(*column->m_pContext, column->m_nRow, &m_Geometry, nullptr);
  m_Metrics.Attach(&m_Geometry);
}

// The list may move its groups when it grows, so a reference from GetGroup must not be kept across
// this call. Stems have to be added in column order, since Run places each one only against those
// before it.
void CStemGroupLayout::Add(const CStemCursor& stem, int headWidth) {
  m_aGroups.emplace_back();
  m_aGroups.back().Init(stem, headWidth);
}

// Works from left to right through the column. The test and placement for group i use the new
// bounds of the groups before it and the bounds that group i had before this pass.
void CStemGroupLayout::Run() {
  if (m_aGroups.empty()) return;
  // The start x is read before the first LayoutAt overwrites it. A group that overlaps none of the
  // earlier ones goes back to this x.
  const int x0 = m_aGroups[0].m_pStem->m_rcBounds.left;
  for (int i = 0; i < GetCount(); ++i) {
    bool placed = false;
    int x = x0;
    for (int j = 0; j < i; ++j) {
      if (!StemsOverlapVertically(i, j)) continue;
      const int after = PlaceAfter(i, j);
      // The first overlapping group replaces the start x even with a smaller one; after that the
      // largest wins. From a start of 100, a result of 90 alone gives 90, while 90 and then 140
      // give 140.
      x = placed ? std::max(x, after) : after;
      placed = true;
    }
    StemGroup& g = GetGroup(i);
    g.LayoutAt(g.AdjustForLeftHeads(x), m_nMode, m_pColumn->m_nOffset, m_nPosition);
  }
}

// True when an edge of i lies strictly inside j or i covers j entirely. Extents that only touch do
// not overlap: 100 to 200 beside 0 to 100 is false, whereas two equal extents are true by the last
// test.
bool CStemGroupLayout::StemsOverlapVertically(int i, int j) {
  const Rect16 a = GetGroup(i).m_pStem->m_rcBounds, b = GetGroup(j).m_pStem->m_rcBounds;
  return (b.top < a.top && a.top < b.bottom) || (b.top < a.bottom && a.bottom < b.bottom) ||
         (a.top <= b.top && a.bottom >= b.bottom);
}

// Codes 1 and 2 never pass, not even with each other, so such stems get no shared unison heads.
bool CStemGroupLayout::SameHeadShape(int i, int j) {
  const int vi = ValueOf(GetGroup(i).m_pStem), vj = ValueOf(GetGroup(j).m_pStem);
  return (vi >= kQuarterValue && vj >= kQuarterValue) || (vi == kHalfValue && vj == kHalfValue);
}

// Used only for PlaceAfter's fallback. With a right edge of 150 and a unit of 10, group i starts
// at 160, 150 or 140 depending on the sides. Rests and codes below 3 on either side give no shift.
int CStemGroupLayout::HeadSideShift(int i, int j) {
  const StemGroup &a = GetGroup(i), &b = GetGroup(j);
  if (!a.HasNotes() || !b.HasNotes() || ValueOf(a.m_pStem) < kHalfValue || ValueOf(b.m_pStem) < kHalfValue) return 0;
  const int unit = m_Geometry.m_nLogUnit;
  if (b.HasLeftOnly() && a.HasRightOnly()) return unit;
  if (b.HasLeftOnly() || a.HasRightOnly()) return 0;
  return -unit;
}

// Relies on both lists being in falling order of position. Up-stem left heads 12, 9, 7 and
// down-stem right heads 9, 7, 4 share: the first list is entered at 9, the second is left at 7,
// and both stretches hold the same two notes.
bool CStemGroupLayout::SharesUnisons(int up, int down) {
  const StemGroup &a = GetGroup(up), &b = GetGroup(down);
  // Also settles the case of an empty side, whose extreme bound makes this comparison true.
  if (b.m_nHighRight < a.m_nLowLeft) return false;
  // Skips up-stem heads more than one position above the highest down-stem head. One exactly a
  // position above stops the loop and fails the equality test, so neighbouring heads are never
  // taken as shared.
  size_t ia = 0;
  while (ia < a.m_aLeft.size() && int64_t(a.m_aLeft[ia]) > int64_t(b.m_nHighRight) + 1) ++ia;
  if (ia == a.m_aLeft.size() || a.m_aLeft[ia] != b.m_nHighRight) return false;
  int ib = -1;
  // Finds the last down-stem head not more than one position below the lowest up-stem head. As
  // before, a head exactly one position below stops the sharing.
  for (size_t k = 0; k < b.m_aRight.size(); ++k)
    if (int64_t(b.m_aRight[k]) >= int64_t(a.m_nLowLeft) - 1) ib = int(k);
  if (ib < 0 || b.m_aRight[size_t(ib)] != a.m_nLowLeft) return false;
  // The overlapping stretches must be of equal length; this also keeps the index in the loop below
  // within the up-stem list.
  if (a.m_aLeft.size() - ia != size_t(ib) + 1) return false;
  for (int k = 1; k <= ib; ++k)
    if (a.m_aLeft[ia + size_t(k)] != b.m_aRight[size_t(k)]) return false;
  return true;
}

// The first rule that matches decides, so the order of the blocks matters: shared unisons, then
// heads lying apart, then the whole-note rules, and last the fallback behind j's right edge. L is
// the left edge of j and W its head width.
int CStemGroupLayout::PlaceAfter(int i, int j) {
  const StemGroup &a = GetGroup(i), &b = GetGroup(j);
  const SymbolRecord *sa = a.m_pStem, *sb = b.m_pStem;
  const int64_t unit = m_Geometry.m_nLogUnit;
  const int64_t L = sb->m_rcBounds.left, W = b.m_nHeadWidth;
  const int va = ValueOf(sa), vb = ValueOf(sb);
  const bool upA = Up(sa), downA = Down(sa), upB = Up(sb), downB = Down(sb);
  // Bounds widened, so that the differences of empty bounds cannot overflow.
  const int64_t loA = a.m_nLow, hiA = a.m_nHigh, loLA = a.m_nLowLeft, hiLA = a.m_nHighLeft, loRA = a.m_nLowRight,
                hiRA = a.m_nHighRight;
  const int64_t loB = b.m_nLow, hiB = b.m_nHigh, loLB = b.m_nLowLeft, hiLB = b.m_nHighLeft, loRB = b.m_nLowRight,
                hiRB = b.m_nHighRight;

  // If either stem is a rest, all the rules are skipped and i goes directly to the right of j's
  // bounds.
  if (a.HasNotes() && b.HasNotes()) {
    // Unisons of opposite stems share their heads.
    if (m_bOverlapNotes && SameHeadShape(i, j)) {
      // The roles in SharesUnisons are up stem first and down stem second, so the indexes are
      // swapped in this branch.
      if (downA && upB) {
        if (a.HasRightOnly() && SharesUnisons(j, i)) return int(L + unit);
      } else if (upA && downB && SharesUnisons(i, j)) {
        // A two-sided down chord has its left heads in the first column, so the shared heads start
        // one head width further. With L = 100, W = 30 and a unit of 10 this gives 120, or 90
        // without left heads.
        return int(L - unit + (b.HasBothSides() ? W : 0));
      }
    }
    // Opposite stems whose heads lie apart.
    if (upA && downB) {
      // At least two positions must lie between the nearest heads: 12 above 10 passes, 11 above 10
      // does not.
      if (loA > hiB + kApart) return int(L);
      if (b.HasBothSides()) {
        // When both chords have heads on both sides, left is compared with left and right with
        // right only, as heads in different columns do not meet.
        if (a.HasBothSides() && hiLB < loLA - kApart && hiRB < loRA - kApart) return int(L);
        if (a.HasLeftOnly() && hiLB < loLA - kApart) return int(L);
      }
    }
    if (downA && upB) {
      if (hiA < loB - kApart) return int(L);
      if (b.HasBothSides()) {
        if (a.HasBothSides() && hiLA < loLB - kApart && hiRA < loRB - kApart) return int(L);
        // Group i has right-side heads only, so it starts at the second head column of j, clear of
        // j's left heads.
        if (a.HasRightOnly() && hiRA < loRB - kApart) return int(L + W);
      }
    }
    // Stems of one direction whose heads lie apart.
    if (vb <= kQuarterValue) {
      if (upB && upA && b.HasLeftOnly() && hiLA < loLB - kApart) return int(L + 2 * unit);
      if (downB && downA && a.HasRightOnly() && hiRA < loRB - kApart)
        return int(L + 2 * unit + (b.HasBothSides() ? W : 0));
    }
    // Both stems drawn: heads far enough apart on their sides.
    if (va > kWholeValue && vb > kWholeValue) {
      // In this branch and the next one it is the down stem whose code must be 4 or less. A
      // distance of exactly 8 is enough beside a one-sided chord: 20 - 12 fits, while a two-sided
      // j needs 9.
      if (va <= kQuarterValue && downA && upB) {
        if (a.HasRightOnly()) {
          if (b.HasLeftOnly() && loRA - hiLB >= kOppositeReach) return int(L);
          if (b.HasBothSides() && loRA - hiLB >= kOppositeReachBoth) return int(L);
        } else if (a.HasBothSides() && vb <= kQuarterValue && b.HasBothSides() && loLA - hiRB >= kOppositeReach) {
          return int(L + W);
        }
      }
      // The mirror case, with i up and j down. A two-sided j puts i one head width further right,
      // at its second head column.
      if (vb <= kQuarterValue && upA && downB) {
        if (b.HasRightOnly()) {
          if (a.HasLeftOnly() && loRB - hiLA >= kOppositeReach) return int(L);
          if (a.HasBothSides() && loRB - hiLA >= kOppositeReachBoth) return int(L);
        }
        if (b.HasBothSides()) {
          if (a.HasLeftOnly() && loRB - hiLA >= kOppositeReach) return int(L + W);
          if (a.HasBothSides() && loRB - hiLA >= kOppositeReachBoth) return int(L + W);
        }
      }
    }
    // Whole and double-whole notes of another voice beside a chord they do not meet.
    if ((RecU8(sa, kStemVoiceOffset) & kVoiceBits) != (RecU8(sb, kStemVoiceOffset) & kVoiceBits)) {
      // The other stem must not be down when the whole note has the lower positions, nor up when
      // it has the higher ones. A highest position of 5 beside a lowest of 7 passes, beside 6 it
      // does not.
      if (va == 1 || va == kWholeValue) {
        if (hiA + 1 < loB && !downB) return int(L);
        if (hiB < loA - 1 && !upB) return int(L);
      }
      if (vb == 1 || vb == kWholeValue) {
        if (hiB + 1 < loA && !downA) return int(L);
        if (hiA < loB - 1 && !upA) return int(L);
      }
    }
  }
  return sb->m_rcBounds.right + HeadSideShift(i, j);
}

// ---- the column's entry points ----------------------------------------------------------------

bool CVrteCursor::LayoutStems(int mode, int position) {
  // Returns false without touching a stem when there is no column record or the cursor is
  // detached.
  const SymbolRecord* column = GetColumnRecord();
  if (!column || m_pDetached) return false;
  const bool grace = column->m_dwTag == kTagGraceColumn;
  CStemGroupLayout layout(this, grace, mode, IsOverlapNotesOn(m_pContext->GetScore()), position);
  for (int s = StepStem(0); s >= 0; s = NextStem()) {
    CStemCursor stem(m_pContext, m_nRow, s);
    const SymbolRecord* r = stem.GetRecord();
    // A rest has no head, so the width of its present bounds stands in. All stems are entered
    // before Run moves the first of them.
    const int width =
        StemNoteCount(r) == 0 ? r->m_rcBounds.Width() : GetNoteHeadWidth(layout.m_Geometry, ValueOf(r), grace);
    layout.Add(stem, width);
  }
  layout.Run();
  return true;
}

// Looks for a chord column that a new note at the page point would join. On success the column's
// offset is put into the cursor; on failure the cursor's offset is unchanged.
bool CVrteCursor::FindColumnForNote(int pageX, int pageY) {
  ScoreHeader* h = Score();
  if (!h || m_pDetached) return false;
  CRecordPosition saved(m_pContext, m_nRow, true);
  const Rect16* system = GetSystemRect(h, m_nRow);
  if (!system || !InRange16(pageX, system->left, system->right)) return false;
  const Point page{pageX, pageY};
  if (CheckRestAtX(h, page) < 0 || CheckMeasureRepeatAtX(h, page) < 0) return false;
  StaffPlace p;
  if (!GetStaffPlace(h, m_nRow, &p)) return false;
  const Rect16 staff = p.staff->m_rcStaff;
  const SymbolRecord* found = SeekTopRecordAtX(h, m_nRow, pageX - staff.left);
  if (!found || GetKindOfTag(found) < 0) return false;
  // The seek has moved the row's position, so the place is fetched again before its slot is read.
  GetStaffPlace(h, m_nRow, &p);
  const Rect16 box = detail::JoinBox(h, staff, page);
  // The record found at x is tried first, then the top-level record before it. The second counts
  // only if it is a different record, has a rectangle and reaches at least to the point's x.
  const int candidates[] = {p.slot->m_nCurrent, p.slot->m_nPrevTop};
  for (int c = 0; c < 2; ++c) {
    const int column = candidates[c];
    if (c == 1) {
      const SymbolRecord* previous = p.At(column);
      if (column == candidates[0] || !KindHasRect(GetKindOfTag(previous)) ||
          previous->m_rcBounds.right < pageX - staff.left)
        return false;
    }
    if (!detail::JoinsColumn(h, m_nRow, column, box)) continue;
    // A joining record that is not a chord column, a grace column for example, ends the search
    // instead of leading on to the second candidate.
    if (p.TagAt(column) != kTagChordColumn) return false;
    // Must be set before the count, because StepChordStem walks the stems of the slot's current
    // column.
    p.slot->m_nColumn = int16_t(column);
    int stems = 0;
    for (int s = StepChordStem(h, m_nRow, 0); s >= 0; s = StepChordStem(h, m_nRow, kStepNext)) ++stems;
    // A column with no stems, one already at the fixed maximum and one at the limit of its part
    // are all refused.
    if (stems == 0 || stems >= kMaxColumnStems || detail::StemLimitReached(p.row->m_pPart, stems)) return false;
    m_nOffset = column;
    return true;
  }
  return false;
}

// ---- hit tests ----------------------------------------------------------------------------------

namespace {

// The note of the column at `column` whose head holds the staff point; its offset and stem.
int NoteUnderPoint(CStoreContext& context, int row, int column, Point16 at, int* stemOut) {
  // Stems and notes are tried in stored order and the first head that holds the point wins, so of
  // two overlapping heads the earlier one is returned.
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const bool grace = p.TagAt(column) == kTagGraceColumn;
  CStaffGeometry g;
  FillStaffGeometry(context, row, &g, nullptr);
  CSymbolExtents metrics;
  metrics.Attach(&g);
  CVrteCursor walk(&context, row, column);
  for (int s = walk.StepStem(0); s >= 0; s = walk.NextStem()) {
    CStemCursor stem(&context, row, s);
    const SymbolRecord* r = stem.GetRecord();
    int head = 0, flag = 0;
    HeadSymbols(ValueOf(r), grace, &head, &flag);
    // This is the x that LayoutAt was given, so the head rectangles come out where the layout put
    // them.
    const int x = GetStemX(r, r->m_rcBounds.left + r->m_nAnchorOffset, metrics.GetWidth(head, 0));
    int count = StemNoteCount(r);
    // The note count of the stem record limits the walk in addition to the end reported by
    // NextNote.
    for (SymbolRecord* note = stem.StepNote(0); note && count > 0; note = stem.NextNote(), --count) {
      const Rect rect = HeadRect(context, row, note, head, x, g);
      if (rect.Contains({at.x, at.y})) {
        *stemOut = s;
        return stem.m_nNote;
      }
    }
  }
  return -1;
}

// The first record whose rectangle holds the page point on the cursor's staff (*staff: the
// point in staff coordinates); -1 when none or for a detached cursor.
int RecordUnderPoint(const CStemCursor& cursor, int pageX, int pageY, Point* staff) {
  // On this early exit *staff is not written, so callers must test the result before they use the
  // point.
  if (cursor.IsDetached() || !cursor.GetStaffBlock()) return -1;
  cursor.PageToStaff(staff, pageX, pageY);
  CSymbolCursor any(cursor.m_pContext, cursor.m_nRow, -1);
  return any.FindAt(staff->x, staff->y, 0);
}

}  // namespace

int CStemCursor::FindNoteAt(int pageX, int pageY) {
  ScoreHeader* h = Score();
  StaffPlace p;
  Point staff;
  const int under = RecordUnderPoint(*this, pageX, pageY, &staff);
  if (under < 0 || !GetStaffPlace(h, m_nRow, &p)) return -1;
  const uint32_t tag = p.TagAt(under);
  int column = -1;
  if (IsColumnTag(tag)) {
    column = under;
  } else if (tag == kTagTie || tag == kTagTieEnd || tag == kTagSlur || tag == kTagSlurEnd || tag == kTagBeam) {
    // A tie, slur or beam may cover a head, so the search goes on in the slot's current column, or
    // in the next chord column if that one ends left of the point. The edges of the column's
    // rectangle count as inside.
    column = p.slot->m_nColumn;
    if (!IsColumnTag(p.TagAt(column))) return -1;
    if (p.At(column)->m_rcBounds.right < staff.x) {
      int next = -1;
      for (int at = detail::NextOffset(p, column); at >= 0 && next < 0; at = detail::NextOffset(p, at))
        if (p.TagAt(at) == kTagChordColumn) next = at;
      if (next < 0) return -1;
      column = next;
    }
    const Rect16 r = p.At(column)->m_rcBounds;
    if (staff.x < r.left || staff.x > r.right || staff.y < r.top || staff.y > r.bottom) return -1;
  } else {
    return -1;
  }
  int stem = -1;
  const int note = NoteUnderPoint(*m_pContext, m_nRow, column, {int16_t(staff.x), int16_t(staff.y)}, &stem);
  if (note < 0) return -1;
  // The place is fetched again after the head search, and the slot is then filled with column,
  // stem and note, so the row's position stands on the note found.
  GetStaffPlace(h, m_nRow, &p);
  *p.slot = {0, int16_t(column), int16_t(stem), int16_t(note), 0, int16_t(note), p.At(note)};
  return note;
}

int CStemCursor::FindNotePositionAt(int pageX, int pageY) {
  StaffPlace p;
  Point staff;
  const int under = RecordUnderPoint(*this, pageX, pageY, &staff);
  // Unlike FindNoteAt, this accepts only a column directly under the point and does not write the
  // slot itself.
  if (under < 0 || !GetStaffPlace(Score(), m_nRow, &p) || !IsColumnTag(p.TagAt(under))) return -1;
  int stem = -1;
  const int note = NoteUnderPoint(*m_pContext, m_nRow, under, {int16_t(staff.x), int16_t(staff.y)}, &stem);
  return note < 0 ? -1 : RecU8(p.At(note), kNotePositionOffset);
}

int CStemCursor::FindGroupRecord(uint32_t tag, bool noHead, bool headOnly) {
  ScoreHeader* h = Score();
  StaffPlace p;
  // The search starts from the stem, so a cursor on any other kind of record gets -1.
  if (!h || m_pDetached || !GetStaffPlace(h, m_nRow, &p) || p.TagAt(m_nOffset) != kTagStem) return -1;
  return detail::FindGroupRecordAt(p, m_nOffset, tag, noHead, headOnly);
}

int FindNoteAtPoint(CStoreContext& context, int row, int16_t x, int16_t y) {
  if (!context.GetScore()) return -1;
  CStemCursor cursor(&context, row, -1);
  return int16_t(cursor.FindNoteAt(x, y));
}

const char* GetColumnLyricAt(ScoreHeader* h, int row, int offset) {
  // The row is checked first because it selects a cursor position, of which there are only
  // kCursorRows.
  if (!h || row < 0 || row >= kCursorRows) return nullptr;
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.TagAt(offset) != kTagChordColumn) return nullptr;
  // The text lies in the staff block, so the score's own store reads it whether or not an
  // editor works on the score (the command-line tools and batch runs have none).
  CStoreContext own(StoreOf(h), h);
  CVrteCursor column(&own, row, offset);
  return column.GetLyric();
}

}  // namespace vuvoze
