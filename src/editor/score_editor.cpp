#include "editor/score_editor.h"

#include "platform/gfx/draw_context.h"

#include <algorithm>

#include "editor/palette_state.h"
#include "editor/store_services.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/undo_history.h"

namespace vuvoze {

CScoreEditor::CScoreEditor(CScoreStore* store, ScoreHeader* header)
    : CScoreContext(store, header, &EditorStoreServices()) {
  // The template of the guitar-chord tool starts as an empty chord symbol.
  for (int i = 0; i < 4; ++i) m_guchTemplate[size_t(i)] = uint8_t(kTagGuitarChord >> (8 * i));
  m_guchTemplate[kRecordLengthOffset] = kGuchRecordBytes;
  // The score's conversion to MIDI collects its tempo events for this editor's tempo curve.
  // An editor made for a moment on a score that has one already (recognition writes its line
  // symbols through one) leaves the score's own editor its curve.
  if (store && !store->m_pEditorTempo) store->m_pEditorTempo = m_pTempoBuffer.get();
}

CScoreEditor::~CScoreEditor() {
  if (m_pStore && m_pStore->m_pEditorTempo == m_pTempoBuffer.get()) m_pStore->m_pEditorTempo = nullptr;
}

void CScoreEditor::EndUndo(bool commit) {
  if (IsOperationPending() || m_nUndoScope == 0) return;
  if (commit) {
    CScoreContext::EndUndo(true);
    return;
  }
  TakeBackUndoStep();
}

bool CScoreEditor::TakeBackUndoStep() {
  const int scope = m_nUndoScope;
  if (scope == 0) return false;
  m_nUndoScope = 0;
  CScoreStore* store = m_pStore;
  GetScore();
  // The step is closed as it stands, then undone: the scope gets back the copy its beginning
  // saved, and the redo entry that leaves is dropped.
  bool recorded;
  if (scope == kScopeScore) {
    recorded = RecordScoreFile(store);
  } else {
    SetUndoRecording(store, 1);
    recorded = scope == kScopeStaff ? RecordStaffAfter(store) : RecordScopeCopies(store, scope);
    SetUndoRecording(store, 0);
  }
  if (!recorded) {
    CancelUndoEntry(store);
    return false;
  }
  ScoreHeader* h = m_pHeader;
  if (!UndoStep(store, &h)) return false;
  m_pHeader = h;
  DropRedoEntries(store);
  return true;
}

void CScoreEditor::SetPalettes(IPaletteControl* palettes) {
  m_pPalettes = palettes;
  if (m_nShapeItem == -1) m_nShapeState = (GetPaletteMode() & kModeEditShape) ? kShapeArmed : kShapeOff;
}

uint32_t CScoreEditor::GetPaletteMode() const { return m_pPalettes ? m_pPalettes->GetMode() : kModeInsert; }

DrawEditState CScoreEditor::GetDrawEditState() const {
  DrawEditState state;
  state.paletteMode = m_pPalettes ? m_pPalettes->GetMode() : g_PaletteState.Get().GetMode();
  state.insertionItems = m_nShapeItem != -1 ? 1 : 0;
  state.traceSteps = m_dwEditState & kEditStateStepDrawing;
  state.follow = &m_followQueue;
  return state;
}

bool CScoreEditor::DrawPage(int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent) {
  DrawEditState state = GetDrawEditState();
  state.editState = &m_dwEditState;
  if (!dc.IsPrinting()) state.textEdit = &m_textEditor;  // a printed page shows no edit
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

bool CScoreEditor::IsAutoPlacing() const {
  return std::any_of(m_views.begin(), m_views.end(), [](const IEditorView* v) { return v->PlacesMarksAutomatically(); });
}

}  // namespace vuvoze
