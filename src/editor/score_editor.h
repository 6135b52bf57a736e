#pragma once
// CScoreEditor: the score editor of a score document, a score context with the editor's
// state.
//
// The editor engine (layout, drawing, symbol editing) builds on this class; what stands here
// is the part of the editor that the score document and the undo bracket rely on already:
// whether an operation is pending. While an insertion or change is begun and not finished,
// or the drag-move holds collected records, the undo bracket does nothing.

#include <vector>

#include "document/score_context.h"
#include "editor/score_drawer.h"

namespace vuvoze {

// What a caller may hand to the re-pagination: with one, a system may reach into the bottom
// margin of its page; with the count flag set, the score-parts and the systems of the current
// part are counted in the first two fields. The other fields are the callers'.
struct RepaginationInfo {
  explicit RepaginationInfo(bool countFlag) : m_nCountFlag(countFlag ? 1 : 0) {}
  int32_t m_nParts = -1;
  int32_t m_nSystems = -1;
  int32_t m_nValue2 = -1;
  int32_t m_nValue3 = -1;
  int32_t m_nValue4 = -1;
  int32_t m_nCountFlag;
};

// Message 119: a system is higher than page `pageNumber`; true when the user lets the page
// grow (OK).
bool WarnSystemTooHigh(int pageNumber);

// What the editor reads of a score view that shows its score.
class IEditorView {
 public:
  virtual ~IEditorView() = default;
  // Whether the user is dragging with the mouse in the view (a button pressed in the score
  // and not yet released).
  virtual bool IsDragging() const = 0;
};

class CScoreEditor : public CScoreContext {
 public:
  // Builds the editor on a score (the header may be null: the live version is set later).
  CScoreEditor(CScoreStore* store, ScoreHeader* header) : CScoreContext(store, header) {}

  bool IsOperationPending() const override { return m_nPendingItem != -1 || m_dragMove.HasRecords(); }

  // The score views showing this editor's score tell it they exist, and that they are gone.
  void AttachView(IEditorView* view);
  void DetachView(IEditorView* view);
  // Whether a drag is in progress in one of the editor's score views; false without a view.
  bool IsViewDragging() const;

  // What drawing shows of this editor's state: the palettes' mode, the insertion in progress
  // and the step-drawing trace.
  DrawEditState GetDrawEditState() const;
  // The page the row stands on, drawn as the score views show it (score_drawer.h). True.
  bool DrawPage(int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent);

  // Pours the systems of source (a structure edit's work copy, walked with its row 3) part
  // by part into this editor's score, a new and empty header version: systems are stacked
  // from each page's top margin, a system that does not fit opens a new page, and every
  // system and staff gets its rectangle from the page format, its staff list and the stave
  // templates. A system higher than a page enlarges the page after asking (message 119).
  // False when the user cancelled that question, or when a copy failed at a limit of the
  // store (reported with message 24735): the caller then takes the whole edit back.
  bool Repaginate(CScoreContext& source, RepaginationInfo* info);

  // The records a drag-move has collected.
  struct DragMove {
    int m_nCollected = 0;
    bool HasRecords() const { return m_nCollected > 0; }
  };

  int m_nPendingItem = -1;  // the insertion or change begun and not finished, -1 when none
  uint32_t m_dwEditState = 0;  // kEditState... flags (editor/store_services.h)
  DragMove m_dragMove;

 private:
  std::vector<IEditorView*> m_views;
};

}  // namespace vuvoze
