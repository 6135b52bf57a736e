#include "editor/score_editor.h"

#include <algorithm>

#include "editor/palette_state.h"
#include "editor/store_services.h"

namespace vuvoze {

DrawEditState CScoreEditor::GetDrawEditState() const {
  DrawEditState state;
  state.paletteMode = g_PaletteState.Get().GetMode();
  state.insertionItems = m_nPendingItem != -1 ? 1 : 0;
  state.traceSteps = m_dwEditState & kEditStateStepDrawing;
  return state;
}

bool CScoreEditor::DrawPage(int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent) {
  DrawEditState state = GetDrawEditState();
  state.editState = &m_dwEditState;
  CScoreDrawer drawer(*this, dc, state);
  return drawer.DrawPage(row, zoom, highlightCurrent);
}

void CScoreEditor::AttachView(IEditorView* view) {
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CScoreEditor::DetachView(IEditorView* view) { std::erase(m_views, view); }

bool CScoreEditor::IsViewDragging() const {
  return std::any_of(m_views.begin(), m_views.end(), [](const IEditorView* v) { return v->IsDragging(); });
}

}  // namespace vuvoze
