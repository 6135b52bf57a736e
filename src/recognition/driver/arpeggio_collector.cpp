/*
 * Collects wavy-line pieces as page rectangles, then matches them with the chord columns of the
 * finished score and writes a record for each match. The Add calls for a page come first, since
 * they build the rectangles, staff ranges and width scale that Emit relies on. Emit walks systems
 * and staves in order, inserts records through the row's cursor, then corrects the ranges of
 * candidates that matched on one staff only. Inserting can move a staff block, so places are kept
 * as staff indices and record offsets and looked up again. JoinArpeggioPairs works on stored
 * records alone, pairing them by link id.
 */
#include "recognition/driver/arpeggio_collector.h"

#include <cstdlib>

#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/staff_tables.h"
#include "recognition/geometry/stave_params.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {


// The y of line `line` (1 top .. 5 bottom) of a staff at x.
int StaffLineAt(const StaveEntry& entry, int x, int line) {
  // x goes in through slot 0 and the lines are read from slots 1 to 5, so the line number is
  // itself the index.
  int32_t values[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(values, &entry);
  return values[line];
}

// The row's staff and current record, put back by Restore.
struct RowPlace {
  // Stays -1 when the row stood above staff depth; RestorePlace then only leaves the staff.
  int staff = -1;
  int record = -1;
};
RowPlace KeepPlace(ScoreHeader* header, int row) {
  RowPlace p;
  if (GetCursorDepth(header, row) == kDepthStaff) {
    p.staff = GetStaffIndex(header, row);
    p.record = GetRecordOffset(header, row);
  }
  return p;
}
void RestorePlace(ScoreHeader* header, int row, const RowPlace& p) {
  if (p.staff < 0) {
    LeaveStaff(header, row);
    return;
  }
  if (GoToStaff(header, row, p.staff)) SeekRecord(header, row, p.record);
}

// The offset of the first "arpg" record of link id `id` on the row's staff; -1.
int FindOnStaff(ScoreHeader* header, int row, uint16_t id) {
  // The walk moves the row's current record, so a caller that still needs its old place must
  // restore it.
  int at = -1;
  for (SymbolRecord* r = FirstRecord(header, row); r; r = NextRecord(header, row))
    if (r->m_dwTag == kTagArpeggio && RecU16(r, kArpeggioIdOffset) == id) {
      at = GetRecordOffset(header, row);
      break;
    }
  return at;
}

}  // namespace

int CArpeggioCollector::Clear() {
  m_nCount = 0;
  m_nGroupCount = 0;
  return 1;
}

// The scale is a running mean of twice the piece width, weighted by the number of candidates: a
// first piece 10 wide gives 20, a second 14 wide gives (20 + 28) / 2 = 24. With no candidates the
// old scale has weight zero, so a value left from before Clear has no effect.
int CArpeggioCollector::Add(int l, int t, int r, int b, int s) {
  const int n = m_nCount;
  const int w = r - l;
  m_dWidthScale = (n * m_dWidthScale + 2.0 * w) / (n + 1);
  for (int i = 0; i < n; ++i) {
    Rect16& c = m_Rects[size_t(i)];
    const bool aligned = std::abs(c.left - l) < m_dWidthScale;
    // The piece ends near the candidate's top, so it extends it upward. Only the top changes; left
    // and right stay those of the first piece.
    if (aligned && std::abs(c.top - b) < m_dWidthScale) {
      c.top = int16_t(t);
      SetStaffRange(s, i);
      return 1;
    }
    if (aligned && std::abs(c.bottom - t) < m_dWidthScale) {
      c.bottom = int16_t(b);
      SetStaffRange(s, i);
      return 1;
    }
  }
  // Tested after the joining loop, so a full table can still lengthen its candidates.
  if (n >= kMaxArpeggioCandidates) return 0;
  m_Rects[size_t(n)] = Rect16(l, t, r, b);
  SetStaffRange(s, n);
  m_Used[size_t(n)] = 0;
  m_nCount = int16_t(n + 1);
  return 1;
}

// y grows downward: a candidate with top 380 reaches the staff above when that staff's bottom line
// is at 400. The whole rectangle is measured again after each join, because a longer line may now
// touch a neighbour.
void CArpeggioCollector::SetStaffRange(int s, int i) {
  const Rect16& c = m_Rects[size_t(i)];
  const StavesTable* staves = m_ppStaves ? *m_ppStaves : nullptr;
  const int count = staves ? std::min(staves->staffCount, kMaxPageStaves) : 0;
  int first = s, last = s;
  if (s >= 1 && s - 1 < count && StaffLineAt(staves->entries[s - 1], c.left, 5) > c.top) first = s - 1;
  if (s >= 0 && s < count - 1 && StaffLineAt(staves->entries[s + 1], c.left, 1) < c.bottom) last = s + 1;
  m_FirstStaff[size_t(i)] = int16_t(first);
  m_LastStaff[size_t(i)] = int16_t(last);
}

// Adding ox turns the record's x into page pixels, while subtracting oy takes the candidate's y
// into staff coordinates. With a scale of 20 the reach is 30: for a candidate ending at 500 and ox
// 100, a record with left 415 lies 15 away and fits, if its right edge is beyond 500 and the
// heights overlap.
int CArpeggioCollector::FindCandidate(const SymbolRecord* rec, int k, int ox, int oy) const {
  const Rect16 r = rec->m_rcBounds;
  const double reach = kArpeggioReachScales * m_dWidthScale;
  for (int c = 0; c < m_nCount; ++c) {
    const Rect16& a = m_Rects[size_t(c)];
    if (m_Used[size_t(c)] || (m_FirstStaff[size_t(c)] != k && m_LastStaff[size_t(c)] != k)) continue;
    if (std::abs(ox + r.left - a.right) < reach && ox + r.right - a.right > 0 && r.top <= a.bottom - oy &&
        r.bottom >= a.top - oy)
      return c;
  }
  return -1;
}

int CArpeggioCollector::InsertArpeggio(ScoreHeader* header, int row, int c, int base, int k, int ox, int oy) {
  const int at = GetRecordOffset(header, row);
  const StaffBlock* sb = GetStoreCursor(header, row)->m_pStaff;
  const uint8_t* end = GetRecordArea(header, row) + sb->m_nUsed;
  const SymbolRecord* column = RecordAt(RowStaffBlock(header, row), at);
  if (!column) return 0;
  const int length = GetTopRecordLength(column, end);
  const Rect16& a = m_Rects[size_t(c)];

  // The stems of the column that the line stands in front of carry its mark.
  bool marked = false;
  for (int off = at; off < at + length;) {
    SymbolRecord* r = RecordAt(RowStaffBlock(header, row), off);
    const int n = r ? GetRecordLength(r) : 0;
    // A length of zero would keep the walk on the same offset for ever.
    if (n <= 0) break;
    if (r->m_dwTag == kTagStem && r->m_rcBounds.top <= a.bottom - oy && r->m_rcBounds.bottom >= a.top - oy &&
        r->m_rcBounds.left > a.right - ox) {
      SetRecU8(r, kStemArpeggioOffset, kStemArpeggioMark);
      marked = true;
    }
    off += n;
  }
  // A column without a stem to the right of the line takes no record, and the candidate stays free
  // for a later column.
  if (!marked) return 0;

  // The record stands right behind the column record, ahead of the column's first stem.
  const int columnLength = GetRecordLength(column);
  // Read before the insertion, which may move the block and leave `column` dangling.
  const int16_t anchorX = int16_t(column->m_rcBounds.left + column->m_nAnchorOffset);
  if (SeekRecord(header, row, at + columnLength) < 0) return 0;
  SymbolRecord* r = InsertKindRecord(header, row, kArpeggioBytes, SK_ARPEGGIO);
  if (!r) {
    SeekRecord(header, row, at);
    return 0;
  }
  r->m_rcBounds = Rect16(a.left - ox, a.top - oy, a.right - ox, a.bottom - oy);
  const uint16_t id = m_Ids[size_t(c)];
  // Page staves become system staves: with base 2, page staff 3 is stored as 1.
  const int first = m_FirstStaff[size_t(c)] - base, last = m_LastStaff[size_t(c)] - base;
  SetRecU16(r, kArpeggioIdOffset, id);
  SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(first));
  SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(last));
  SetRecU8(r, kArpeggioStyleOffset, 0);
  SetRecU8(r, kArpeggioPlaybackOffset, GetVezDocSettings()[kArpeggioPlaybackSetting]);
  // Keeps the record on the column's anchor: column left 60 with offset 5 gives 65, so a record
  // with left 40 gets offset 25.
  r->m_nAnchorOffset = int16_t(anchorX - r->m_rcBounds.left);
  m_Used[size_t(c)] = 1;

  // Only candidates spanning staves are counted, as only their range may need narrowing later.
  if (first < last) {
    int g = 0;
    while (g < m_nGroupCount && m_Groups[size_t(g)].id != id) ++g;
    if (g < m_nGroupCount) {
      ++m_Groups[size_t(g)].records;
    } else if (m_nGroupCount < kMaxArpeggioCandidates) {
      m_Groups[size_t(m_nGroupCount++)] = {id, 1, int16_t(k - base), int16_t(k)};
    }
  }
  // Back on the column record, from which Emit's walk steps on.
  SeekRecord(header, row, at);
  return 1;
}

void CArpeggioCollector::NarrowSingleRecords(ScoreHeader* header, int row) {
  for (int g = 0; g < m_nGroupCount; ++g) {
    const Group& group = m_Groups[size_t(g)];
    if (group.records != 1 || !SeekStaffOnPage(header, row, group.pageStaff)) continue;
    const int at = FindOnStaff(header, row, group.id);
    if (at < 0) continue;
    SymbolRecord* r = RecordAt(RowStaffBlock(header, row), at);
    if (!r) continue;
    // A range of 0 to 1 becomes 0 to 0 if the record stands on staff 0, and 1 to 1 if it stands on
    // staff 1.
    if (RecU8(r, kArpeggioFirstStaffOffset) == group.staff)
      SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(group.staff));
    else
      SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(group.staff));
  }
}

int CArpeggioCollector::Emit(ScoreHeader* header, int row) {
  LeaveSystem(header, row);
  const int systems = GetSystemCount(header, row);
  if (systems < 1) return 0;
  // k counts staves over the page; base is the page staff at which the current system begins.
  int k = 0, base = 0;
  for (int s = 0; s < systems; ++s) {
    LeaveSystem(header, row);
    if (!GoToSystem(header, row, s)) return 0;
    const int staves = GetStaffCount(header, row);
    if (staves < 1) return 0;
    for (int j = 0; j < staves; ++j, ++k) {
      if (!GoToStaff(header, row, j)) return 0;
      const Rect16 staff = GetStoreCursor(header, row)->m_pStaff->m_rcStaff;
      const int ox = staff.left, oy = staff.top;
      for (SymbolRecord* r = FirstRecord(header, row); r; r = NextTopRecord(header, row)) {
        const int c = FindCandidate(r, k, ox, oy);
        if (c < 0) continue;
        // Drawn once per slot, so the record on the next staff carries the same id and the two can
        // be paired.
        if (m_Ids[size_t(c)] == 0) m_Ids[size_t(c)] = NewSymbolId(header);
        InsertArpeggio(header, row, c, base, k, ox, oy);
      }
      // Cleared after each staff: a candidate writes at most one record per staff but is free
      // again for the next one.
      m_Used.fill(0);
    }
    base += staves;
  }
  // Has to wait until the last staff is done, when the record counts are final.
  NarrowSingleRecords(header, row);
  LeaveSystem(header, row);
  m_nCount = 0;
  m_nGroupCount = 0;
  return 1;
}

int FindArpeggioById(ScoreHeader* header, int row, uint16_t id, int staff) {
  const int staves = GetStaffCount(header, row);
  if (staff < 0 || staff >= staves) return -1;
  const RowPlace kept = KeepPlace(header, row);
  int at = -1;
  if (GoToStaff(header, row, staff)) at = FindOnStaff(header, row, id);
  RestorePlace(header, row, kept);
  return at;
}

int JoinArpeggioPairs(ScoreHeader* header, int row) {
  const int staves = GetStaffCount(header, row);
  if (staves <= 1) return 1;
  const RowPlace kept = KeepPlace(header, row);
  if (!GoToStaff(header, row, 0)) return 1;
  int aboveTop = GetStoreCursor(header, row)->m_pStaff->m_rcStaff.top;
  for (int e = 1; e < staves; ++e) {
    if (!GoToStaff(header, row, e)) break;
    const int top = GetStoreCursor(header, row)->m_pStaff->m_rcStaff.top;
    for (SymbolRecord* r = FirstRecord(header, row); r; r = NextRecord(header, row)) {
      if (r->m_dwTag != kTagArpeggio) continue;
      const int rAt = GetRecordOffset(header, row);
      const int qAt = FindArpeggioById(header, row, RecU16(r, kArpeggioIdOffset), e - 1);
      if (qAt < 0) continue;
      // The partner lies in another staff block: both are reached through the row anew, the
      // partner's block by stepping to its staff.
      GoToStaff(header, row, e - 1);
      SymbolRecord* q = RecordAt(RowStaffBlock(header, row), qAt);
      if (!q) break;
      Rect16 qr = q->m_rcBounds;
      GoToStaff(header, row, e);
      SeekRecord(header, row, rAt);
      r = RecordAt(RowStaffBlock(header, row), rAt);
      if (!r) break;
      Rect16 rr = r->m_rcBounds;
      const int16_t left = int16_t((rr.left + qr.left) / 2), right = int16_t((rr.right + qr.right) / 2);
      // Each rectangle is relative to its own staff's top. With tops 100 and 300, a lower end at
      // 40 becomes 240 for the upper record, and an upper end at 10 becomes -190 for the lower
      // one.
      const int16_t qBottom = int16_t(rr.bottom + top - aboveTop);
      const int16_t rTop = int16_t(qr.top + aboveTop - top);
      r->m_rcBounds = Rect16(left, rTop, right, rr.bottom);
      SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(e - 1));
      SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(e));
      GoToStaff(header, row, e - 1);
      if ((q = RecordAt(RowStaffBlock(header, row), qAt)) != nullptr) {
        q->m_rcBounds = Rect16(left, qr.top, right, qBottom);
        SetRecU8(q, kArpeggioFirstStaffOffset, uint8_t(e - 1));
        SetRecU8(q, kArpeggioLastStaffOffset, uint8_t(e));
      }
      // The row returns to the lower record so that NextRecord continues from it.
      GoToStaff(header, row, e);
      SeekRecord(header, row, rAt);
      r = RecordAt(RowStaffBlock(header, row), rAt);
      if (!r) break;
    }
    aboveTop = top;
  }
  RestorePlace(header, row, kept);
  return 1;
}

}  // namespace vuvoze
