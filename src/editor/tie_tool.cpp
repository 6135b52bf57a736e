// The tie tools: "Tie" ties the note under the mouse to the next note of its pitch, "Multiple
// Tie" does it for every note of that note's stem. Delete by Group takes the ties away again.
// Each action is one undo step; a tie that arrives from the previous system is undone with
// that system's staff, where its first half lies.

#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "editor/tie_insertion.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kToolTie = 16414;
constexpr int kToolMultipleTie = 16415;
constexpr int kTieNibbles = 11;  // of a note: high nibble a tie starts there, low one ends there

// The notes of the stem at `stem` on the row's staff, counted from its first; the note
// locator of the n-th, or an empty locator.
CNoteLocator NthNoteOfStem(CStoreContext* context, int row, int stem, int n) {
  CNoteLocator loc(context, row, stem);
  for (int i = 0; i < n && loc.m_nStem == stem; ++i) loc.FindNextNote();
  if (loc.m_nStem != stem || loc.m_nNote < 0) return CNoteLocator();
  return loc;
}

}  // namespace

int CScoreEditor::ApplyTieTool(int toolId, Rect* rect, const CZoomRatio*) {
  if (toolId != kToolTie && toolId != kToolMultipleTie) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const int x = rect->left, y = rect->top;
  // The right button bends the tie the other way (the automatic side decides in the end).
  const int direction = (m_nPressButtons & kMouseRight) ? -1 : 1;

  if (editMode == kModeEditShape) {
    // The dragged control points stay as the gesture left them.
    BeginUndo(kScopeStaff);
    EndUndo(true);
    return kToolChangedStaff;
  }

  CNoteLocator note;
  if (!note.InitAtPoint(this, kEditRow, x, y) || note.m_nNote < 0) return kToolNothing;

  if (editMode == kModeInsert || editMode == kModeChange) {
    BeginUndo(kScopeSystemPair);
    if (toolId == kToolTie) {
      const int made = InsertTie(*this, note, CNoteLocator(), direction, nullptr, true);
      if (made != 1) {
        EndUndo(false);
        return kToolNothing;
      }
      if (mode & kModeHiddenSymbols) {
        const int begin = FindTieRecord(*this, kEditRow, note.m_nNote, true);
        if (SymbolRecord* r = begin > 0 ? RecordAt(GetStaffBlock(kEditRow), begin) : nullptr)
          r->m_bFlags |= kRecordHidden;
      }
      EndUndo(true);
      return kToolChangedAll;
    }
    // Every note of the stem, each to the next note of its own pitch. Ties inserted after a
    // note move the later notes, so each is located again from the stem.
    const int stem = note.m_nStem;
    int made = 0;
    for (int n = 0; n < kMaxStemNotes; ++n) {
      CNoteLocator each = NthNoteOfStem(this, kEditRow, stem, n);
      if (each.m_nNote < 0) break;
      if (InsertTie(*this, each, CNoteLocator(), direction, nullptr, true) == 1) {
        ++made;
        if (mode & kModeHiddenSymbols) {
          const int begin = FindTieRecord(*this, kEditRow, each.m_nNote, true);
          if (SymbolRecord* r = begin > 0 ? RecordAt(GetStaffBlock(kEditRow), begin) : nullptr)
            r->m_bFlags |= kRecordHidden;
        }
      }
    }
    EndUndo(made > 0);
    return made > 0 ? kToolChangedAll : kToolNothing;
  }

  if (editMode != kModeDeleteGroup) return kToolNothing;
  // A tie that arrives from the previous system began there: the step is that staff's and the
  // next system's.
  const SymbolRecord* head = RecordAt(GetStaffBlock(kEditRow), note.m_nNote);
  const bool arrives = head && (RecU8(head, kTieNibbles) & 0x0F);
  const ScorePos here = GetRowPosition(kEditRow);
  ScorePos previous = here;
  const bool onPrevious = arrives && GetPrevSystemStaff(here, &previous, true, -1) == 1;
  auto bracket = [&](auto&& step) {
    if (onPrevious) GoToPosition(previous, kEditRow);
    step();
    if (onPrevious) GoToPosition(here, kEditRow);
  };
  bracket([&] { BeginUndo(kScopeSystemPair); });
  int removed = 0;
  if (toolId == kToolTie) {
    removed = DeleteTieAtNote(*this, note.m_nNote) > 0;
  } else {
    const int stem = note.m_nStem;
    for (int n = 0; n < kMaxStemNotes; ++n) {
      CNoteLocator each = NthNoteOfStem(this, kEditRow, stem, n);
      if (each.m_nNote < 0) break;
      // A note may hold a tie at both ends: each deletion takes one.
      while (DeleteTieAtNote(*this, each.m_nNote) > 0) {
        ++removed;
        each = NthNoteOfStem(this, kEditRow, stem, n);
        if (each.m_nNote < 0) break;
      }
    }
  }
  bracket([&] { EndUndo(removed > 0); });
  return removed > 0 ? kToolChangedAll : kToolNothing;
}

}  // namespace vuvoze
