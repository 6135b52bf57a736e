// Edit > Undo and Edit > Redo of the score document: one step of the score's undo history,
// a staff, a system or a whole score version.

#include "document/emf_doc.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/selection.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// Row 0 must stand on a staff: an undone structure edit may have taken away the part, page,
// system or staff it stood on; each missing level is entered at its first item.
void EnsureRowOnStaff(ScoreHeader* h, int row) {
  if (GetPartIndex(h, row) < 0) {
    LeaveToHeader(h, row);
    if (!GoToPart(h, row, 0)) return;
  }
  if (GetPageIndex(h, row) < 0 && !GoToPage(h, row, 0)) return;
  if (GetSystemIndex(h, row) < 0 && !GoToSystem(h, row, 0)) return;
  if (GetStaffIndex(h, row) < 0) GoToStaff(h, row, 0);
}

}  // namespace

bool CEMFDoc::CanEditUndo() const { return m_pStore && m_pEditor && CanUndo(m_pStore); }
bool CEMFDoc::CanEditRedo() const { return m_pStore && m_pEditor && CanRedo(m_pStore); }

bool CEMFDoc::OnEditUndo() { return StepHistory(true); }
bool CEMFDoc::OnEditRedo() { return StepHistory(false); }

bool CEMFDoc::StepHistory(bool undo) {
  if (!m_pStore || !m_pEditor) return false;
  // A text being typed is first written into the score and closes its own undo step, so
  // that this step takes back the typing as a whole.
  m_pEditor->CommitTextEdit();
  ScoreHeader* h = m_pEditor->m_pHeader;
  const int kind = undo ? UndoStep(m_pStore, &h) : RedoStep(m_pStore, &h);
  if (kind == 0) return false;
  m_pEditor->m_pHeader = h;
  if (undo) {
    EnsureRowOnStaff(h, kEditRow);
    // A staff brought back may hold beam groups numbered apart from the staff around it.
    if (ScoreMidi().RenumberBeamGroups(h, kEditRow)) ScoreMidi().RecomputeBeamedStems(h, kEditRow);
  }
  UpdateAllArpeggioLinks(m_pEditor.get(), kEditRow);
  m_pEditor->RefreshControllers(true);
  UpdateAllViews(nullptr, kHintRelayout);
  SetModifiedFlag(true);
  SetLevelSelection(h, kDepthPart, false);
  return true;
}

}  // namespace vuvoze
