// Passes over every staff of a score (see score_passes.h).

#include "editor/score_passes.h"

#include <algorithm>
#include <utility>

#include "editor/chord_layout.h"
#include "editor/curve_layout.h"
#include "editor/score_selection.h"
#include "editor/stem_commands.h"
#include "editor/tie_insertion.h"
#include "platform/core/progress.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrProcessing = 268;  // "Processing.\nPlease wait..."
constexpr int kProgressLimit = 32767;     // the progress bar's range is 16 bits

constexpr uint8_t kWholeNote = 2;
constexpr uint8_t kVoiceBits = 0x3F;
constexpr int kNoteTieOffset = 11;
constexpr int kNoteAccidentalOffset = 12;
constexpr uint8_t kAccidentalBits = 0xFC;  // bits 2-7; bits 0-1 belong to the note
constexpr int kNoteAccidentalXOffset = 16;
constexpr int kCurveIdOffset = 16;
constexpr int kCurvePointsOffset = 22;  // four (x, y) pairs of 16 bits
constexpr int kCurvePoints = 4;
constexpr uint8_t kSystemHoldsSelection = 0x40;
// The slur's first control point lies right of the note it starts at: the note is looked
// for this far to its left (page units).
constexpr int kSlurStartToNote = 10;
// Two stems overlapping by less than two line spaces and this much are still two voices
// (page units).
constexpr int kJoinOverlapSlack = 3;

int StemNotes(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) >> 4; }
int StemDirection(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) & kStemDirections; }
Rect RectOf(const SymbolRecord* r) {
  Rect out;
  r->m_rcBounds.ToRect(&out);
  return out;
}
Rect Ordered(Rect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}
// The overlap of two rectangles; empty (false) when either is empty or they do not meet.
bool Intersect(const Rect& a, const Rect& b, Rect* out) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return false;
  if (out) *out = r;
  return true;
}
Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
// b with its left and right edges taken from a: do the two overlap vertically?
bool OverlapVertically(const Rect& a, Rect b, Rect* out) {
  b.left = a.left;
  b.right = a.right;
  return Intersect(a, b, out);
}
// Deletes the records at two offsets, the later one first so that the earlier stays put.
void DeleteRecordPair(CScoreContext* context, int row, int a, int b) {
  CSymbolCursor(context, row, std::max(a, b)).Delete();
  CSymbolCursor(context, row, std::min(a, b)).Delete();
}
// The tie's side for the editor's InsertTie: a stored curve side (0 above, 1 below).
int TieDirection(int side) { return side == 0 ? -1 : 1; }

}  // namespace

// ---- CScorePass -------------------------------------------------------------------------------

CScorePass::CScorePass(CScoreContext* context, int row) : m_pContext(context), m_nRow(row), m_Scanner(context, row) {}

int CScorePass::ProcessStaff() { return 1; }

SymbolRecord* CScorePass::Record(int offset) const {
  return RecordAt(RowStaffBlock(m_pContext->GetScore(), m_nRow), offset);
}

void CScorePass::KeepPrevious() {
  m_nPrevColumn = m_Scanner.m_nColumn;
  m_nPrevStem = m_Scanner.m_nStem;
  m_nPrevNote = m_Scanner.m_nNote;
  m_nPrevBar = m_Scanner.m_nBar;
}

int CScorePass::Run() {
  ScoreHeader* h = m_pContext->GetScore();
  const int staves = std::min(std::max(m_Scanner.CountScoreStaves(), 0), kProgressLimit);
  BeginProgress(kStrProcessing, false);
  SetProgressRange(0, staves);
  SetProgressStep(1);
  int result = 1;
  {
    CRowPosition keep(m_pContext, m_nRow, false);
    LeaveToHeader(h, m_nRow);
    const int parts = GetPartCount(h);
    for (int p = 0; result && p < parts; ++p) {
      LeaveToHeader(h, m_nRow);
      if (!GoToPart(h, m_nRow, p)) continue;
      const int pages = GetPageCount(h, m_nRow);
      for (int g = 0; result && g < pages; ++g) {
        LeavePage(h, m_nRow);
        if (!GoToPage(h, m_nRow, g)) continue;
        const int systems = GetSystemCount(h, m_nRow);
        for (int s = 0; result && s < systems; ++s) {
          LeaveSystem(h, m_nRow);
          if (!GoToSystem(h, m_nRow, s)) continue;
          const int count = GetStaffCount(h, m_nRow);
          for (int t = 0; result && t < count; ++t) {
            LeaveStaff(h, m_nRow);
            if (!GoToStaff(h, m_nRow, t)) continue;
            StepProgress();
            // Offsets name records of one staff only: what the scanner passed on the staff
            // before means nothing here.
            m_Scanner.m_nColumn = m_Scanner.m_nStem = m_Scanner.m_nNote = m_Scanner.m_nBar = -1;
            KeepPrevious();
            result = ProcessStaff();
          }
        }
      }
    }
  }
  EndProgress();
  return result;
}

// ---- CJoinVoicesPass --------------------------------------------------------------------------

int CJoinVoicesPass::SetMaxDistance(int distance, int mode) {
  m_nMode = mode;
  return std::exchange(m_nMaxDistance, distance);
}

int CJoinVoicesPass::SetColumnWidth(int width) { return std::exchange(m_nColumnWidth, width); }

bool CJoinVoicesPass::IsJoinCandidate(const CStaffGeometry& geometry) {
  if (m_nPrevStem < 0 || m_nPrevColumn < 0 || m_Scanner.m_nColumn < 0 || m_Scanner.m_nStem < 0) return false;
  if (m_nPrevColumn >= m_Scanner.m_nColumn) return false;
  const SymbolRecord* p = Record(m_nPrevColumn);
  const SymbolRecord* c = Record(m_Scanner.m_nColumn);
  const SymbolRecord* ps = Record(m_nPrevStem);
  const SymbolRecord* cs = Record(m_Scanner.m_nStem);
  if (!p || !c || !ps || !cs) return false;
  if (ColumnStemCount(p) != 1 || ColumnStemCount(c) != 1) return false;
  if (!(m_nMode & kJoinByOverlap))
    return (RecU8(ps, kStemVoiceOffset) & kVoiceBits) != (RecU8(cs, kStemVoiceOffset) & kVoiceBits);
  // Two notes with stems the same way are two chords of one voice, unless one is a whole note
  // (its "stem" points nowhere).
  if (StemDirection(ps) == StemDirection(cs) && StemNotes(ps) != 0 && StemNotes(cs) != 0 &&
      RecU8(ps, kStemValueOffset) != kWholeNote && RecU8(cs, kStemValueOffset) != kWholeNote)
    return false;
  Rect overlap;
  if (!OverlapVertically(RectOf(ps), RectOf(cs), &overlap)) return true;
  return overlap.Height() < 2 * geometry.m_nLogSpacing + kJoinOverlapSlack;
}

int CJoinVoicesPass::ProcessStaff() {
  ScoreHeader* h = m_pContext->GetScore();
  CStaffGeometry geometry;
  m_pContext->GetStaffGeometry(m_nRow, &geometry);
  for (int s = m_Scanner.FindNext(0, kTagStem); s >= 0; s = m_Scanner.FindNext(s, kTagStem)) {
    if (IsJoinCandidate(geometry)) {
      SymbolRecord* records[] = {Record(m_nPrevColumn), Record(m_nPrevStem), Record(m_Scanner.m_nColumn),
                                 Record(m_Scanner.m_nStem)};
      const Rect ps = RectOf(records[1]), cs = RectOf(records[3]);
      const int l = m_nColumnWidth;
      const int gap = cs.left - ps.right;
      int distance = gap;
      if (l >= 1) {
        // Centre to centre less a head's width; a whole note's head is wider by a third.
        int t = (cs.left + cs.right) / 2 - (ps.left + ps.right) / 2 - l;
        if (RecU8(records[3], kStemValueOffset) == kWholeNote) t -= l / 3;
        if (RecU8(records[1], kStemValueOffset) == kWholeNote) t -= l / 3;
        distance = std::min(t, gap);
      }
      const bool taken =
          std::any_of(std::begin(records), std::end(records), [](SymbolRecord* r) { return r->m_bFlags & kRecordSelected; });
      if (distance <= m_nMaxDistance && !taken) {
        for (SymbolRecord* r : records) r->m_bFlags |= kRecordSelected;
        if (StaffBlock* block = RowStaffBlock(h, m_nRow)) block->m_bFlags |= kLevelSelected;
        if (ScoreSystem* system = m_pContext->GetSystemBlock(m_nRow)) system->m_bFlags |= kSystemHoldsSelection;
        if (ScorePage* page = m_pContext->GetPageBlock(m_nRow)) page->m_bFlags |= kSystemHoldsSelection;
      }
    }
    KeepPrevious();
  }
  return 1;
}

// ---- CChordRepairPass -------------------------------------------------------------------------

int CChordRepairPass::ProcessStaff() {
  ScoreHeader* h = m_pContext->GetScore();
  for (int s = m_Scanner.FindNext(0, kTagStem); s >= 0; s = m_Scanner.FindNext(s, kTagStem)) {
    const int column = m_Scanner.m_nColumn;
    const SymbolRecord* c = Record(column);
    const SymbolRecord* stem = Record(s);
    if (!c || !stem) continue;
    if (RectOf(c).IsEmpty() || RectOf(stem).IsEmpty()) {
      if (SetChordPosition(h, m_nRow, column, s, 0) >= 0) LayoutChord(*m_pContext, column, 1, m_nRow, 0);
    }
  }
  // Recognition leaves the staff-end record where the last symbol ended; it belongs past the
  // staff's right end.
  CStaffGeometry geometry;
  if (!m_pContext->GetStaffGeometry(m_nRow, &geometry)) return 1;
  const int end = m_Scanner.FindNext(0, kTagStaffEnd);
  if (SymbolRecord* r = Record(end); r && r->m_rcBounds.left < geometry.m_nLogWidth) {
    const int left = geometry.m_nLogWidth + geometry.m_nLogHeight;
    r->m_rcBounds = Rect16(left, r->m_rcBounds.top, left + 1, r->m_rcBounds.bottom);
  }
  return 1;
}

// ---- CSignatureClearPass ----------------------------------------------------------------------

int CSignatureClearPass::ProcessStaff() {
  CStaffGeometry geometry;
  if (!m_pContext->GetStaffGeometry(m_nRow, &geometry)) return 1;
  m_nStaffHeight = geometry.m_nLogHeight;
  if (CollectZones() == 0) return 1;
  for (int i = 0; i < kMaxDeletions; ++i)
    if (!DeleteOverlappingColumn()) break;
  return 1;
}

int CSignatureClearPass::CollectZones() {
  std::fill(std::begin(m_aZones), std::end(m_aZones), Rect{});
  m_nZones = 0;
  const int h = m_nStaffHeight;
  WalkRecords(RowStaffBlock(m_pContext->GetScore(), m_nRow), 0, [&](int, SymbolRecord* r) {
    const int kind = GetKindOfTag(r);
    if (kind != SK_CLEF && kind != SK_KEY_SIG && kind != SK_TIME_SIG) return true;
    Rect zone = Ordered(RectOf(r));
    if (zone.left < 2 * h) {
      // A signature at the start of the staff: any chord recognised on it from the staff's
      // left edge, a staff height above to two below, is a misreading.
      if (zone.left >= 0) zone.left = 0;
      if (zone.top >= -h) zone.top = -h;
      if (zone.bottom <= 2 * h) zone.bottom = 2 * h;
    }
    if (const int i = FindZone(zone); i >= 0)
      m_aZones[i] = Union(m_aZones[i], zone);
    else
      m_aZones[m_nZones++] = zone;
    return m_nZones < kMaxZones;
  });
  return m_nZones;
}

int CSignatureClearPass::FindZone(const Rect& rect) const {
  if (m_nZones >= kMaxZones) return -1;
  for (int i = 0; i < m_nZones; ++i)
    if (Intersect(m_aZones[i], rect, nullptr)) return i;
  return -1;
}

bool CSignatureClearPass::DeleteOverlappingColumn() {
  for (int s = m_Scanner.FindNext(0, kTagStem); s >= 0; s = m_Scanner.FindNext(s, kTagStem)) {
    const SymbolRecord* stem = Record(s);
    if (!stem || FindZone(Ordered(RectOf(stem))) < 0) continue;
    CVrteCursor column(m_pContext, m_nRow, m_Scanner.m_nColumn);
    if (m_Scanner.m_nColumn >= 0 && column.DeleteColumn()) return true;
  }
  return false;
}

// ---- CSystemEdgeSlurPass ----------------------------------------------------------------------

bool CSystemEdgeSlurPass::TieNote(int note, int side) {
  const CNoteLocator first(m_pContext, m_nRow, note);
  if (first.m_nNote != note) return false;
  CNoteLocator none;
  none.Reset();
  TieIds ids;
  return InsertTie(*m_pContext, first, none, TieDirection(side), &ids, false) != 0;
}

int CSystemEdgeSlurPass::TieOtherNotes(int stem) {
  const SymbolRecord* s = Record(stem);
  if (!s) return -1;
  int n = StemNotes(s);
  int dir = -1;
  int remembered = -1;
  StaffBlock* block = RowStaffBlock(m_pContext->GetScore(), m_nRow);
  int at = NextRecordOffset(block, stem);
  while (at >= 0) {
    block = RowStaffBlock(m_pContext->GetScore(), m_nRow);
    const SymbolRecord* r = RecordAt(block, at);
    if (!r) return -1;
    if (n <= 0 && r->m_dwTag != kTagTie) return at;
    if (r->m_dwTag == kTagNote) {
      --n;
      if (RecU8(r, kNoteTieOffset) == 0) {
        // The last note bends below, the first untied one above; the ones between follow the
        // side of the tie met after them.
        if (n == 0) {
          TieNote(at, 1);
        } else if (dir == -1) {
          TieNote(at, 0);
        } else {
          remembered = at;
        }
      }
    } else if (r->m_dwTag == kTagTie) {
      const int side = IsTieOrSlurRecord(*m_pContext, m_nRow, at);
      if (remembered >= 0) {
        if (side == dir && TieNote(remembered, dir)) at = remembered;
        remembered = -1;
      } else {
        dir = side;
      }
    }
    at = NextRecordOffset(RowStaffBlock(m_pContext->GetScore(), m_nRow), at);
  }
  return -1;
}

int CSystemEdgeSlurPass::ProcessStaff() {
  ScoreHeader* h = m_pContext->GetScore();
  const bool lastPage = GetPageIndex(h, m_nRow) == GetPageCount(h, m_nRow) - 1;
  const int system = GetSystemIndex(h, m_nRow);
  const bool lastSystem = system == GetSystemCount(h, m_nRow) - 1;
  if (system != 0 && !lastSystem && !lastPage) return 1;
  // Only the start of a system that does not end its page can hold the end of a tie across
  // the break; its end is looked at only on a page's last system.
  const bool startOnly = !lastSystem;

  int open = -1, end = -1, j = 0, i = 0, resume = -1;
  bool second = false, stop = false;
  for (int at = 0; at >= 0 && !stop;) {
    const SymbolRecord* r = Record(at);
    if (!r) break;
    const uint32_t tag = r->m_dwTag;
    if (tag == kTagChordColumn) {
      ++j;
      if (open >= 0) {
        if (++i > 1) {  // the slur spans more than one chord: a real slur
          open = end = -1;
          i = 0;
          second = false;
        }
      } else {
        resume = at;
      }
      stop = startOnly && j >= 2;
    } else if (tag == kTagSlur) {
      if (open < 0)
        open = at;
      else
        second = true;
    } else if (tag == kTagSlurEnd && open >= 0) {
      const SymbolRecord* o = Record(open);
      if (o && RecU16(r, kCurveIdOffset) == RecU16(o, kCurveIdOffset)) end = at;
      if (end >= 0 && j == 1) {
        // Over the staff's first chord alone: the end of a tie from the system before,
        // which that system's tie already stands for.
        DeleteRecordPair(m_pContext, m_nRow, open, end);
        i = j = 0;
        end = open = -1;
        stop = false;
        if (second || resume < 0) {
          second = false;
          at = 0;
          resume = -1;
        } else {
          at = resume;
        }
        continue;
      }
    } else if (tag == kTagStaffEnd && open >= 0 && end >= 0 && i == 1) {
      // Over the staff's last chord alone: the start of a tie into the next system.
      const SymbolRecord* slur = Record(open);
      const int side = IsTieOrSlurRecord(*m_pContext, m_nRow, open);
      int origin[2];
      m_pContext->GetStaffOrigin(origin, m_nRow);
      const int x = origin[0] + RecI16(slur, kCurvePointsOffset) - kSlurStartToNote;
      const int y = origin[1] + RecI16(slur, kCurvePointsOffset + 2);
      DeleteRecordPair(m_pContext, m_nRow, open, end);
      end = -1;
      i = 0;
      open = -1;
      CNoteLocator note;
      if (side >= 0 && note.InitAtPoint(m_pContext, m_nRow, x, y) && note.m_nNote >= 0 && TieNote(note.m_nNote, side)) {
        if (second) {
          if (resume >= 0) {
            second = false;
            at = resume;
            continue;
          }
        } else if (note.m_nStem > 0) {
          at = TieOtherNotes(note.m_nStem);
          continue;
        }
      }
      break;  // the staff-end record was the last
    }
    at = NextRecordOffset(RowStaffBlock(h, m_nRow), at);
  }
  return 1;
}

// ---- SymbolRectList and CSlurBeamPass ----------------------------------------------------------

void SymbolRectList::Add(const Rect& rect, int offset, int anchor) {
  m_aEntries[m_nNext] = {rect, offset, anchor};
  m_nNext ^= 1;
  m_nCount = std::min(m_nCount + 1, 2);
}

int SymbolRectList::FindIntersectingPair(const SymbolRectList& other, int* otherIndex) const {
  for (int a = 0; a < m_nCount; ++a)
    for (int b = 0; b < other.m_nCount; ++b)
      if (Intersect(m_aEntries[a].rect, other.m_aEntries[b].rect, nullptr)) {
        if (otherIndex) *otherIndex = b;
        return a;
      }
  if (otherIndex) *otherIndex = -1;
  return -1;
}

int CSlurBeamPass::ProcessStaff() {
  SymbolRectList slurs, beams;
  StaffBlock* block = RowStaffBlock(m_pContext->GetScore(), m_nRow);
  for (int at = 0; at >= 0; at = NextRecordOffset(block, at)) {
    SymbolRecord* r = RecordAt(block, at);
    if (!r) break;
    if (r->m_dwTag == kTagSlur)
      slurs.Add(RectOf(r), at, r->m_nAnchorOffset);
    else if (r->m_dwTag == kTagBeam)
      beams.Add(RectOf(r), at, r->m_nAnchorOffset);
    else
      continue;
    if (slurs.m_nCount == 0 || beams.m_nCount == 0) continue;
    int s = -1;
    const int b = beams.FindIntersectingPair(slurs, &s);
    if (b < 0) continue;
    SymbolRectList::Entry& slur = slurs.m_aEntries[s];
    const Rect beam = beams.m_aEntries[b].rect;
    SymbolRecord* rec = RecordAt(block, slur.offset);
    const int side = IsTieOrSlurRecord(*m_pContext, m_nRow, slur.offset);
    if (!rec || side < 0) continue;
    // A slur above its notes whose curve dips under the top of a beam it crosses rises
    // until every control point over the beam clears it.
    int shift = 0;
    if (side == 0)
      for (int k = 0; k < kCurvePoints; ++k) {
        const int x = RecI16(rec, kCurvePointsOffset + 4 * k), y = RecI16(rec, kCurvePointsOffset + 4 * k + 2);
        if (x >= beam.left && x <= beam.right) shift = std::min(shift, beam.top - y);
      }
    slur.rect.top += shift;
    slur.rect.bottom += shift;
    auto lift = [&](SymbolRecord* curve, int offset) {
      CSymbolCursor(m_pContext, m_nRow, offset).SetRecordRect(slur.rect, slur.anchor);
      for (int k = 0; k < kCurvePoints; ++k) {
        const int y = kCurvePointsOffset + 4 * k + 2;
        SetRecI16(curve, y, int16_t(RecI16(curve, y) + shift));
      }
    };
    lift(rec, slur.offset);
    const uint16_t id = RecU16(rec, kCurveIdOffset);
    WalkRecords(block, slur.offset, [&](int e, SymbolRecord* end) {
      if (end->m_dwTag != kTagSlurEnd || RecU16(end, kCurveIdOffset) != id) return true;
      lift(end, e);
      return false;
    });
  }
  return 1;
}

// ---- CUnisonAccidentalPass --------------------------------------------------------------------

bool CUnisonAccidentalPass::IsOpposedStemPair() {
  if (m_nPrevStem < 0 || m_nPrevColumn < 0 || m_Scanner.m_nColumn < 0) return false;
  if (m_Scanner.m_nColumn != m_nPrevColumn) return false;
  const SymbolRecord* ps = Record(m_nPrevStem);
  const SymbolRecord* cs = Record(m_Scanner.m_nStem);
  if (!ps || !cs || StemDirection(ps) == StemDirection(cs)) return false;
  return OverlapVertically(RectOf(ps), RectOf(cs), nullptr);
}

int CUnisonAccidentalPass::ProcessStaff() {
  StaffBlock* block = RowStaffBlock(m_pContext->GetScore(), m_nRow);
  for (int d = m_Scanner.FindNext(0, kTagStem); d >= 0; d = m_Scanner.FindNext(d, kTagStem)) {
    const bool opposed = IsOpposedStemPair();
    const int first = m_nPrevStem;
    KeepPrevious();
    if (!opposed) continue;
    // The notes of each stem: those up to the next stem (or the staff's end).
    int e = -1;
    WalkRecords(block, NextRecordOffset(block, d), [&](int at, SymbolRecord* r) {
      if (r->m_dwTag != kTagStem) return true;
      e = at;
      return false;
    });
    for (int a = NextRecordOffset(block, first); a >= 0 && a < d; a = NextRecordOffset(block, a)) {
      SymbolRecord* na = RecordAt(block, a);
      if (!na || na->m_dwTag != kTagNote) continue;
      for (int b = NextRecordOffset(block, d); b >= 0 && (e < 0 || b < e); b = NextRecordOffset(block, b)) {
        SymbolRecord* nb = RecordAt(block, b);
        if (!nb || nb->m_dwTag != kTagNote) continue;
        const uint8_t accA = RecU8(na, kNoteAccidentalOffset), accB = RecU8(nb, kNoteAccidentalOffset);
        if (RecU8(na, kNotePositionOffset) != RecU8(nb, kNotePositionOffset)) continue;
        if ((accA & kAccidentalBits) != 0 || (accB & kAccidentalBits) == (accA & kAccidentalBits)) continue;
        SetRecU8(na, kNoteAccidentalOffset, uint8_t((accA & ~kAccidentalBits) | (accB & kAccidentalBits)));
        SetRecU8(nb, kNoteAccidentalOffset, uint8_t(accB & ~kAccidentalBits));
        SetRecI16(na, kNoteAccidentalXOffset, RecI16(nb, kNoteAccidentalXOffset));
        SetRecI16(nb, kNoteAccidentalXOffset, 0);
      }
    }
  }
  return 1;
}

// ---- CTieRepairPass ---------------------------------------------------------------------------

int CTieRepairPass::FindTieId(int id) const {
  for (int k = 1; k < kRingSize; ++k) {
    const int slot = (m_nTieNext - k + kRingSize) % kRingSize;
    if (m_aTieIds[slot] == id) return slot;
  }
  return -1;
}

int CTieRepairPass::ProcessStaff() {
  ScoreHeader* h = m_pContext->GetScore();
  int deletions = 0;
  for (int at = m_Scanner.FindNextPrefix(0, kTagTiePrefix); at >= 0;) {
    const SymbolRecord* r = Record(at);
    if (!r) break;
    const int16_t id = RecI16(r, kCurveIdOffset);
    if (r->m_dwTag == kTagTie) {
      if (FindTieId(id) < 0) {
        m_aTieIds[m_nTieNext] = id;
        m_nTieNext = (m_nTieNext + 1) % kRingSize;
      }
    } else if (r->m_dwTag == kTagTieEnd) {
      if (const int slot = FindTieId(id); slot >= 0) {
        m_aTieIds[slot] = 0;
        if (slot == (m_nTieNext + kRingSize - 1) % kRingSize) m_nTieNext = slot;
      } else if (deletions < kMaxDeletions) {
        // An end without its begin: the whole tie goes, and the staff is read again.
        DeleteTie(h, uint16_t(id));
        ++deletions;
        at = m_Scanner.FindNextPrefix(0, kTagTiePrefix);
        continue;
      }
    }
    at = m_Scanner.FindNextPrefix(at, kTagTiePrefix);
  }
  return 1;
}

// ---- joining offset voices --------------------------------------------------------------------

int JoinOffsetVoices(CScoreContext& context, int maxDistance, int mode, int columnWidth, int alignDistance) {
  CJoinVoicesPass pass(&context, kEditRow);
  pass.SetMaxDistance(maxDistance, mode);
  pass.SetColumnWidth(columnWidth);
  pass.Run();
  ScoreHeader* h = context.GetScore();
  CRowPosition keep(&context, kEditRow, true);
  int joins = 0;
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kEditRow);
    if (!GoToPart(h, kEditRow, p) || !GoToPage(h, kEditRow, 0) || !GoToSystem(h, kEditRow, 0) ||
        !GoToStaff(h, kEditRow, 0))
      continue;
    joins += std::max(AlignSelectedColumns(context, std::max(alignDistance, 0)), 0);
    ClearSelection(context, kEditRow, nullptr);
  }
  return joins;
}

}  // namespace vuvoze
