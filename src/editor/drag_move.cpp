/*
 * Moves the selected chord columns of the edit row's system sideways as one drag, passing them one
 * at a time to the editor's shape-edit calls. Begin() opens an undo step and fills the entries,
 * Move() shifts them by one pointer step and takes that step back if a column refuses, and End()
 * or Cancel() closes the undo step. The rectangles in the entries are the shared state: they tell
 * PutBack() where a column stood at the press or at the step's start. These passes change the edit
 * row's current staff, so the home staff noted at the press is set again afterwards.
 */
#include "editor/drag_move.h"

#include <algorithm>
#include <climits>

#include "editor/page_rects.h"
#include "editor/score_editor.h"
#include "editor/shape_edit.h"
#include "store/chord_cursors.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

// Record rectangles are relative to their staff; adding the staff's corner gives page units.
// Without a block the rectangle comes back staff-relative.
Rect PageRect(StaffBlock* block, const Rect16& r) {
  const Rect out = WidenedRect(r);
  return block ? Offset(out, block->m_rcStaff.left, block->m_rcStaff.top) : out;
}

}  // namespace

// The staff limits start inverted so that the first entry sets both. The home staff and press
// point are left alone, and End() still reads the home staff after calling this.
void CSymbolDragMove::Reset() {
  m_aEntries.clear();
  m_aLinked.clear();
  m_aLeftward.clear();
  m_aRightward.clear();
  m_nMinStaff = INT_MAX;
  m_nMaxStaff = INT_MIN;
}

bool CSymbolDragMove::Begin(CScoreEditor& editor, int x, int y, Rect* redraw) {
  Reset();
  m_ptPress = m_ptLast = {x, y};
  ScoreHeader* h = editor.GetScore();
  m_nHomeStaff = GetStaffIndex(h, kEditRow);
  if (m_nHomeStaff < 0) return false;
  editor.BeginUndo(kScopeSystem);
  Rect area;
  const int staves = GetStaffCount(h, kEditRow);
  for (int t = 0; t < staves; ++t) {
    if (!GoToStaff(h, kEditRow, t)) continue;
    StaffBlock* block = editor.GetStaffBlock(kEditRow);
    std::vector<int> columns;
    // Offsets are gathered first and handled after the walk, because looking up linked columns
    // moves cursors and row positions of its own.
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagStaffEnd) return false;
      if (IsColumnTag(r->m_dwTag) && (r->m_bFlags & kRecordSelected)) columns.push_back(at);
      return true;
    });
    for (int at : columns) {
      // This column was already found as the partner of an earlier entry. A second entry would
      // move the pair twice.
      if (std::find(m_aLinked.begin(), m_aLinked.end(), std::pair{t, at}) != m_aLinked.end()) continue;
      Entry e;
      e.staff = t;
      e.offset = at;
      e.collected = RecordAt(editor.GetStaffBlock(kEditRow), at)->m_rcBounds;
      if (RecordAt(block, at)->m_dwTag == kTagChordColumn) {
        CRecordPosition keep(&editor, kWalkRow, true);
        CVrteCursor column(&editor, kEditRow, at), linked;
        if (column.FindLinkedColumn(&linked)) {
          // FindLinkedColumn() leaves the walk row on the partner's staff, so its index is read
          // here, before the guard restores that row. Without a partner linkedCollected stays all
          // zero, which later code takes as "no link".
          const int linkedStaff = GetStaffIndex(h, kWalkRow);
          m_aLinked.push_back({linkedStaff, linked.m_nOffset});
          if (const SymbolRecord* l = linked.GetRecord()) e.linkedCollected = l->m_rcBounds;
        }
      }
      area = Union(area, PageRect(block, e.collected));
      m_aEntries.push_back(e);
    }
  }
  GoToStaff(h, kEditRow, m_nHomeStaff);
  if (m_aEntries.empty()) {
    editor.EndUndo(false);
    return false;
  }
  for (const Entry& e : m_aEntries) {
    m_nMinStaff = std::min(m_nMinStaff, int(e.staff));
    m_nMaxStaff = std::max(m_nMaxStaff, int(e.staff));
  }
  BuildOrders();
  if (redraw) *redraw = area;
  return true;
}

// Entries are stored staff by staff, left to right. With entries 0 and 1 on one staff and 2 on the
// next, there are two rounds: leftward becomes 0, 2, 1 and rightward 2, 1, 0. Within a staff the
// column at the front of the movement goes first, which clears the way for the one behind it.
void CSymbolDragMove::BuildOrders() {
  m_aLeftward.clear();
  m_aRightward.clear();
  const int n = int(m_aEntries.size());
  if (m_nMinStaff == m_nMaxStaff) {
    for (int i = 0; i < n; ++i) m_aLeftward.push_back(i);
    for (int i = n - 1; i >= 0; --i) m_aRightward.push_back(i);
    return;
  }
  // Round by round: every staff's next chord from the left (leftward), from the right
  // (rightward).
  std::vector<std::vector<int>> perStaff(size_t(m_nMaxStaff - m_nMinStaff + 1));
  for (int i = 0; i < n; ++i) perStaff[size_t(m_aEntries[size_t(i)].staff - m_nMinStaff)].push_back(i);
  size_t rounds = 0;
  for (const auto& s : perStaff) rounds = std::max(rounds, s.size());
  for (size_t k = 0; k < rounds; ++k)
    for (const auto& s : perStaff)
      if (k < s.size()) m_aLeftward.push_back(s[k]);
  for (size_t k = 0; k < rounds; ++k)
    for (auto it = perStaff.rbegin(); it != perStaff.rend(); ++it)
      if (k < it->size()) m_aRightward.push_back((*it)[it->size() - 1 - k]);
}

// Chord columns are shifted by the difference of left edges, so target's other sides do not matter
// to them; a record of another kind takes the whole rectangle. The edit row must already be on the
// column's staff.
void CSymbolDragMove::MoveColumnTo(CScoreEditor& editor, int offset, const Rect16& target,
                                   const Rect16& linkedTarget, Rect* redraw) {
  CVrteCursor column(&editor, kEditRow, offset);
  const SymbolRecord* r = column.GetRecord();
  if (!r) return;
  if (!IsColumnTag(r->m_dwTag)) {
    column.GetRecord()->m_rcBounds = target;
    return;
  }
  OffsetChordColumn(column, target.left - r->m_rcBounds.left, 0, redraw);
  if (r->m_dwTag == kTagChordColumn && (linkedTarget.left || linkedTarget.right)) {
    CRecordPosition keep(&editor, kEditRow, true);
    CRecordPosition keepWalk(&editor, kWalkRow, true);
    CVrteCursor linked;
    if (column.FindLinkedColumn(&linked))
      if (const SymbolRecord* l = linked.GetRecord())
        OffsetChordColumn(linked, linkedTarget.left - l->m_rcBounds.left, 0, redraw);
  }
}

void CSymbolDragMove::PutBack(CScoreEditor& editor, bool toCollected, Rect* redraw) {
  ScoreHeader* h = editor.GetScore();
  for (const Entry& e : m_aEntries) {
    if (!GoToStaff(h, kEditRow, e.staff)) continue;
    MoveColumnTo(editor, e.offset, toCollected ? e.collected : e.stepStart,
                 toCollected ? e.linkedCollected : e.linkedStepStart, redraw);
  }
  GoToStaff(h, kEditRow, m_nHomeStaff);
}

// Leaves the edit row on the last staff visited; both callers bring it back to the home staff
// later.
void CSymbolDragMove::NoteStepStarts(CScoreEditor& editor) {
  ScoreHeader* h = editor.GetScore();
  for (Entry& e : m_aEntries) {
    if (!GoToStaff(h, kEditRow, e.staff)) continue;
    if (const SymbolRecord* r = RecordAt(editor.GetStaffBlock(kEditRow), e.offset)) e.stepStart = r->m_rcBounds;
    if (e.linkedCollected.left || e.linkedCollected.right) {
      CRecordPosition keep(&editor, kWalkRow, true);
      CVrteCursor column(&editor, kEditRow, e.offset), linked;
      if (column.FindLinkedColumn(&linked))
        if (const SymbolRecord* l = linked.GetRecord()) e.linkedStepStart = l->m_rcBounds;
    }
  }
}

bool CSymbolDragMove::Move(CScoreEditor& editor, int x, int y, const CStaffGeometry& geometry, Rect* redraw) {
  (void)y;
  if (m_aEntries.empty() || x == m_ptLast.x) return false;
  ScoreHeader* h = editor.GetScore();
  // Where every chord stands at the start of this step.
  NoteStepStarts(editor);
  Rect area;
  bool failed = false;
  // The direction is judged against the last accepted x, not the press, so turning back in the
  // middle of a drag switches the order.
  const std::vector<int>& order = x < m_ptLast.x ? m_aLeftward : m_aRightward;
  for (int i : order) {
    const Entry& e = m_aEntries[size_t(i)];
    if (!GoToStaff(h, kEditRow, e.staff)) continue;
    editor.m_nShapeState = kShapeDragWhole;
    editor.m_ptShapePress = m_ptLast;
    editor.m_nShapeItem = e.offset;
    editor.m_nShapeTool = e.tool;
    editor.m_rcShapeItem = e.collected;
    CRecordPosition keep(&editor, kEditRow, true);
    Rect r;
    uint8_t clipped = 0;
    const bool moved = editor.TrackInsertion(x, m_ptLast.y, &r, &geometry, &clipped);
    // The loop carries on after a refusal, since PutBack() below returns every entry to its step
    // start anyway. As m_ptLast.x then stays unchanged, the next step is measured from the last
    // place that was accepted.
    if (!moved || clipped) failed = true;
    if (moved) area = Union(area, r);
  }
  if (failed)
    PutBack(editor, false, &area);
  else
    m_ptLast.x = x;
  editor.m_nShapeItem = -1;
  editor.m_nShapeState = kShapeArmed;
  GoToStaff(h, kEditRow, m_nHomeStaff);
  if (redraw) *redraw = area;
  return !failed;
}

bool CSymbolDragMove::End(CScoreEditor& editor, int x, int y, Rect* redraw, const CZoomRatio* zoom) {
  (void)y;
  if (m_aEntries.empty()) return false;
  ScoreHeader* h = editor.GetScore();
  Rect area;
  // Where the drag left each chord; then every chord back at the press, so that each one is
  // placed from its old place in order.
  NoteStepStarts(editor);
  PutBack(editor, true, &area);
  // Here the whole drag counts, from press to release, because the columns have just been put back
  // to their places at the press.
  const bool leftward = x < m_ptPress.x;
  const std::vector<int>& order = leftward ? m_aLeftward : m_aRightward;
  // Each staff has a counter giving the rank of the column to place next. With three selected
  // columns it runs 1, 2, 3 when moving left and 3, 2, 1 when moving right, matching the entry
  // order within the staff.
  std::vector<int> counter(size_t(m_nMaxStaff - m_nMinStaff + 1), 1);
  if (!leftward) {
    std::fill(counter.begin(), counter.end(), 0);
    for (const Entry& e : m_aEntries) ++counter[size_t(e.staff - m_nMinStaff)];
  }
  for (int i : order) {
    const Entry& e = m_aEntries[size_t(i)];
    if (!GoToStaff(h, kEditRow, e.staff)) continue;
    StaffBlock* block = editor.GetStaffBlock(kEditRow);
    int& k = counter[size_t(e.staff - m_nMinStaff)];
    // The k-th selected chord column of the staff that is not moved with a partner.
    int nth = 0, pending = -1;
    // The column is found again by its rank among the staff's selected columns instead of by the
    // entry's offset, as placing earlier columns may have changed the records.
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagStaffEnd) return false;
      if (!IsColumnTag(r->m_dwTag) || !(r->m_bFlags & kRecordSelected)) return true;
      if (std::find(m_aLinked.begin(), m_aLinked.end(), std::pair{int(e.staff), at}) != m_aLinked.end()) return true;
      if (++nth == k) {
        pending = at;
        return false;
      }
      return true;
    });
    k += leftward ? 1 : -1;
    if (pending < 0) continue;
    if (const SymbolRecord* r = RecordAt(block, pending)) area = Union(area, PageRect(block, r->m_rcBounds));
    // Puts the column where the drag had shown it, so that FinishInsertion() works from the
    // released position.
    MoveColumnTo(editor, pending, e.stepStart, e.linkedStepStart, &area);
    editor.m_nShapeState = kShapeDragWhole;
    editor.m_nShapeTool = e.tool;
    editor.m_nShapeItem = pending;
    editor.m_rcShapeItem = e.collected;
    CRecordPosition keep(&editor, kEditRow, true);
    Rect r;
    if (editor.FinishInsertion(&r, true, zoom)) area = Union(area, r);
  }
  editor.m_nShapeItem = -1;
  editor.m_nShapeState = kShapeArmed;
  Reset();
  editor.EndUndo(true);
  GoToStaff(h, kEditRow, m_nHomeStaff);
  if (redraw) *redraw = area;
  return true;
}

bool CSymbolDragMove::Cancel(CScoreEditor& editor, Rect* redraw) {
  if (m_aEntries.empty()) return false;
  Rect area;
  // This must come before Reset(), which drops the entries it walks. It also gathers the area the
  // columns covered.
  PutBack(editor, true, &area);
  Reset();
  editor.m_nShapeItem = -1;
  editor.m_nShapeState = kShapeArmed;
  // The step's copy gives back every byte the move touched.
  editor.TakeBackUndoStep();
  Rect system;
  editor.GetSystemRect(kEditRow, &system);
  if (redraw) *redraw = Union(area, system);
  return true;
}

}  // namespace vuvoze
