// The score document's template and linking commands: the staff shapes and the instrument
// templates of the score in their dialogs, each taken over as one structure edit, the
// choice of the part staves a system shows, and the bracket groups of a part.

#include "document/emf_doc.h"
#include "editor/score_selection.h"
#include "scorecontext/staff_groups.h"
#include "scoremidi/score_midi_api.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "store/voice_structure.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

bool CEMFDoc::OnInstrumentTemplates() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  ClearSelection(*m_pEditor, kEditRow, nullptr);
  InstrumentTemplatesData data;
  data.m_Table = h->m_Instruments;
  // The template of the current staff's first voice is shown first.
  const StaffList* list = GetStaffList(h, kEditRow);
  const int staff = GetStaffIndex(h, kEditRow);
  if (list && staff >= 0 && staff < list->Count()) data.m_nInitialRow = list->m_aEntry[staff].m_aInstrument[0];
  data.m_fnInstrumentSettings = [this, h] { ScoreMidi().EditScoreInstrumentSettings(m_pStore, h); };
  if (!ScoreDialogs().RunInstrumentTemplates(data)) return false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    work.GetScore()->m_Instruments = data.m_Table;
    FixInstrumentIndexes(work.GetScore());
    EndStructureEdit(work, true, nullptr);
  }
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kEditRow, kWholeScoreProgress);
  return true;
}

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

bool CEMFDoc::OnSystemManager() {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !GetStaffList(h, kEditRow)) return false;
  m_pEditor->RefreshControllers(false);
  ClearSelection(*m_pEditor, kEditRow, nullptr);
  const bool ok = ScoreDialogs().RunSystemManager(*this);
  UpdateAllViews(nullptr, 0);
  return ok;
}

bool CEMFDoc::OnPartLinking() {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !GetStaffList(h, kEditRow)) return false;
  const bool ok = ScoreDialogs().RunRelinkParts(*this);
  if (ok) {
    if (PartStaves* staves = m_pEditor->GetPartStaves(kEditRow)) UpdateBracketMarks(staves->m_List);
    ApplyBracketsToSystems(*m_pEditor, kEditRow);
    EnableMidiSync(m_pStore, true);
    ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kEditRow, kWholeScoreProgress);
  }
  UpdateAllViews(nullptr, 0);
  return ok;
}

void CEMFDoc::ShowSystemBracketing() {
  ScoreHeader* h = GetEditorHeader();
  const PartStaves* part = h ? m_pEditor->GetPartStaves(kEditRow) : nullptr;
  if (!part) return;
  BracketingData data;
  data.m_Staves = *part;
  if (const StaffList* system = GetStaffList(h, kEditRow)) data.m_Staves.m_List = *system;
  data.m_pInstruments = &h->m_Instruments;
  ScoreDialogs().RunBracketing(data);
}

bool CEMFDoc::OnBracketing() {
  ScoreHeader* h = GetEditorHeader();
  const PartStaves* part = h ? m_pEditor->GetPartStaves(kEditRow) : nullptr;
  if (!part) return false;
  ClearSelection(*m_pEditor, kEditRow, nullptr);
  BracketingData data;
  data.m_Staves = *part;
  data.m_pInstruments = &h->m_Instruments;
  if (!ScoreDialogs().RunBracketing(data)) return false;
  // The groups are the part's; its systems take them as the staves they show. As one score
  // version, Undo takes the change back whole.
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    if (PartStaves* target = work.GetPartStaves(kEditRow)) *target = data.m_Staves;
    ApplyBracketsToSystems(work, kEditRow);
    EndStructureEditAsLaidOut(work, true);
  }
  h = GetEditorHeader();
  if (data.m_bBreakByBrackets && h) {
    // View > Break Barlines is switched on, never off.
    uint8_t bytes[2];
    SetRecU16(bytes, 0, uint16_t(RecU16(ScoreDocSettings(h), int(kVezDrawOptions)) | kDrawOptionBreakBarlines));
    SetScoreDocBytes(StoreOf(h), kVezDrawOptions, bytes, sizeof bytes);
  }
  UpdateAllViews(nullptr, 0);
  return !m_bStructureEditFailed;
}

}  // namespace vuvoze
