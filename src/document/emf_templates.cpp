// The score document's template commands: the staff shapes of the score in the Stave
// Templates dialog, taken over as one structure edit.

#include "convert/score_midi_api.h"
#include "document/emf_doc.h"
#include "editor/score_selection.h"
#include "store/store.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

bool CEMFDoc::OnStaveTemplates() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  m_pEditor->RefreshControllers(false);
  ClearSelection(*m_pEditor, kEditRow, nullptr);
  StaveTemplateTable templates = h->m_StaveTemplates;
  if (!ScoreDialogs().RunStaveTemplates(templates)) return false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    work.GetScore()->m_StaveTemplates = templates;
    EndStructureEdit(work, true, nullptr);
  }
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kEditRow, kWholeScoreProgress);
  return true;
}

}  // namespace vuvoze
