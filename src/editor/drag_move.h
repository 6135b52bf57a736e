#pragma once
// CSymbolDragMove: in Edit Shape mode, when row 0's system holds a selection, a press and a
// sideways drag move every selected chord column of the system, in all its staves at once;
// the release places each one at its new time and commits the whole move as one undo step.
//
// Each chord is moved by the editor's Edit Shape machinery (TrackInsertion with the column
// as the caught item, FinishInsertion at the release), which keeps its stems, notes and
// beams together and refuses a move past a neighbour. Moving right walks every staff's
// rightmost chord first, moving left its leftmost, so that no chord passes another of its
// staff. A chord joined to a chord of another staff (a cross-staff arpeggio) moves once,
// both columns together.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/geometry.h"
#include "store/rect16.h"

namespace vuvoze {

class CScoreEditor;
class CStaffGeometry;
class CZoomRatio;

class CSymbolDragMove {
 public:
  struct Entry {
    int32_t staff = 0;
    int32_t offset = 0;  // the chord column in its staff block
    Rect16 collected{0, 0, 0, 0};       // the column's rectangle at the press
    Rect16 linkedCollected{0, 0, 0, 0};  // the linked column's, when there is one
    Rect16 stepStart{0, 0, 0, 0};       // the column's rectangle at the start of the step
    Rect16 linkedStepStart{0, 0, 0, 0};
    int32_t tool = 16400;
  };

  // The press at page point (x, y): an undo step of the system opens and every selected
  // chord column of row 0's system is collected; *redraw the union of their page
  // rectangles. True when any was collected (otherwise the undo step closes uncommitted).
  bool Begin(CScoreEditor& editor, int x, int y, Rect* redraw);
  // Shows the chords at page x; *redraw what to repaint. False when x did not change. A move
  // that any chord refuses puts every chord back where the previous step left it.
  bool Move(CScoreEditor& editor, int x, int y, const CStaffGeometry& geometry, Rect* redraw);
  // The release at x: each chord goes to its new time, and the move is committed as one
  // undo step. False when nothing was held.
  bool End(CScoreEditor& editor, int x, int y, Rect* redraw, const CZoomRatio* zoom);
  // Escape, or a release outside the window: every chord goes back to where the press found
  // it and the move leaves no undo step. False when nothing was held.
  bool Cancel(CScoreEditor& editor, Rect* redraw);
  bool IsActive() const { return !m_aEntries.empty(); }

  const std::vector<Entry>& Entries() const { return m_aEntries; }

  // The tests and the undo bracket's tests hold entries without a press.
  std::vector<Entry> m_aEntries;

 private:
  void BuildOrders();
  // Records where every chord (and its linked chord) stands now, as the start of a step.
  void NoteStepStarts(CScoreEditor& editor);
  // Puts each chord (and its linked chord) at the stored rectangle: the step's start or the
  // press's.
  void PutBack(CScoreEditor& editor, bool toCollected, Rect* redraw);
  // Moves the column at offset of row 0's staff (and its linked column) so that its left
  // edge is target's.
  void MoveColumnTo(CScoreEditor& editor, int offset, const Rect16& target, const Rect16& linkedTarget,
                    Rect* redraw);
  void Reset();

  std::vector<std::pair<int, int>> m_aLinked;  // (staff, offset) of columns moved with a partner
  int m_nMinStaff = 0;
  int m_nMaxStaff = 0;
  Point m_ptLast;
  Point m_ptPress;
  std::vector<int> m_aLeftward;
  std::vector<int> m_aRightward;
  int m_nHomeStaff = 0;  // row 0's staff at the press
};

}  // namespace vuvoze
