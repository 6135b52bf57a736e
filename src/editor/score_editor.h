#pragma once
// CScoreEditor: the score editor of a score document, a score context with the editor's
// state.
//
// The editor engine (layout, drawing, symbol editing) builds on this class; what stands here
// is the part of the editor that the score document and the undo bracket rely on already:
// whether an operation is pending. While an insertion or change is begun and not finished,
// or the drag-move holds collected records, the undo bracket does nothing.

#include "document/score_context.h"
#include "editor/score_drawer.h"

namespace vuvoze {

class CScoreEditor : public CScoreContext {
 public:
  // Builds the editor on a score (the header may be null: the live version is set later).
  CScoreEditor(CScoreStore* store, ScoreHeader* header) : CScoreContext(store, header) {}

  bool IsOperationPending() const override { return m_nPendingItem != -1 || m_dragMove.HasRecords(); }

  // What drawing shows of this editor's state: the palettes' mode, the insertion in progress
  // and the step-drawing trace.
  DrawEditState GetDrawEditState() const;
  // The page the row stands on, drawn as the score views show it (score_drawer.h). True.
  bool DrawPage(int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent);

  // The records a drag-move has collected.
  struct DragMove {
    int m_nCollected = 0;
    bool HasRecords() const { return m_nCollected > 0; }
  };

  int m_nPendingItem = -1;  // the insertion or change begun and not finished, -1 when none
  DragMove m_dragMove;
};

}  // namespace vuvoze
