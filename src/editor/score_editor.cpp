#include "editor/score_editor.h"

#include "editor/palette_state.h"
#include "editor/store_services.h"

namespace vuvoze {

DrawEditState CScoreEditor::GetDrawEditState() const {
  DrawEditState state;
  state.paletteMode = g_PaletteState.Get().GetMode();
  state.insertionItems = m_nPendingItem != -1 ? 1 : 0;
  state.traceSteps = g_dwEditState & kEditStateStepDrawing;
  return state;
}

bool CScoreEditor::DrawPage(int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent) {
  CScoreDrawer drawer(*this, dc, GetDrawEditState());
  return drawer.DrawPage(row, zoom, highlightCurrent);
}

}  // namespace vuvoze
