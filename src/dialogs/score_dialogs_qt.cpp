/*
 * Runs each score dialog modally and hands its result back to the caller through the parameters.
 * Many of the methods let the dialog edit a local copy and assign it back only after IDC_OK;
 * others take the result from the dialog's members, or let the dialog work on the document itself.
 * The return value tells the caller whether the dialog was accepted. The colour list, drum preview
 * and combo maker set from outside are shared by the calls that need them.
 */
#include "dialogs/score_dialogs_qt.h"

#include <QApplication>

#include "dialogs/arrange_systems_dlg.h"
#include "dialogs/auto_drum_track_dlg.h"
#include "dialogs/auto_save_dlg.h"
#include "dialogs/bracketing_dlg.h"
#include "dialogs/goto_dlg.h"
#include "dialogs/instrument_templates_dlg.h"
#include "dialogs/join_voices_dlg.h"
#include "dialogs/midi_to_vez_dlg.h"
#include "dialogs/new_document_dlg.h"
#include "dialogs/page_setup_dlg.h"
#include "dialogs/paste_part_dlg.h"
#include "dialogs/relink_parts_dlg.h"
#include "dialogs/score_header_dlg.h"
#include "dialogs/stave_templates_dlg.h"
#include "dialogs/system_manager_dlg.h"
#include "dialogs/tempo_dlg.h"
#include "dialogs/transpose_sheet.h"
#include "dialogs/unify_score_dlg.h"
#include "dialogs/voice_color_dlg.h"
#include "document/score_doc_services.h"
#include "midi/instrument_names.h"
#include "midi/midi_environment.h"

namespace vuvoze {

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* ScoreDialogParent() { return QApplication::activeWindow(); }

bool CQtScoreDialogs::RunNewDocument(NewDocumentData& data) {
  NewDocumentData edited = data;
  CNewDocumentDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunPageSetup(PageSetupData& data) {
  // The dialog keeps a reference to the copy, so the copy is declared first and outlives it.
  PageSetupData edited = data;
  CPageSetupDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunTempo(TempoData& data) {
  TempoData edited = data;
  CTempoDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunMidiToScore(MidiToScoreOptions& options) {
  // Cancel leaves the caller's options as they were.
  MidiToScoreOptions edited = options;
  CMidiToVezDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  options = edited;
  return true;
}

bool CQtScoreDialogs::RunStartingMeasure(int& start) {
  CStartingMeasureDlg dlg(start, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  // The dialog gets the start by value or reference alike, but its answer is read from m_nStart,
  // and only after OK.
  start = dlg.m_nStart;
  return true;
}

bool CQtScoreDialogs::RunScoreHeader(ScoreHeaderData& data) {
  ScoreHeaderData edited = data;
  CScoreHeaderDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunGoTo(GoToData& data) {
  GoToData edited = data;
  CGoToDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunStaveTemplates(StaveTemplateTable& templates) {
  // The edited table lives in the dialog's m_Templates, so no copy is needed here.
  CStaveTemplatesDlg dlg(templates, nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  templates = dlg.m_Templates;
  return true;
}

bool CQtScoreDialogs::RunSystemManager(CEMFDoc& doc) {
  CSystemManagerDlg dlg(doc, nullptr, m_programCombo);
  const int result = dlg.DoModal();
  // Besides OK and Cancel the manager can end with kSysManResultNew. The new score belongs to the
  // dialog's state, so RunNewScore is called while dlg is still in scope. False is returned since
  // this document takes no change from that path.
  if (result == kSysManResultNew && dlg.m_pNewScore) {
    // File > New VEZ makes the new score of this one's chosen staves; this one stays as it is.
    CSystemsBuilder builder(doc, *dlg.m_pNewScore);
    ScoreDocShell().RunNewScore(builder, kSourceSystems);
    return false;
  }
  return result == IDC_OK;
}

// There is no copy to discard: the dialog writes to the document when Apply is pressed or systems
// are merged. False therefore means only that it was not closed with OK, and earlier changes may
// already be in the document.
bool CQtScoreDialogs::RunRelinkParts(CEMFDoc& doc) {
  CRelinkPartsDlg dlg(doc, nullptr);
  return dlg.DoModal() == IDC_OK;
}

bool CQtScoreDialogs::RunInstrumentTemplates(InstrumentTemplatesData& data) {
  // Templates are named in the General MIDI tables of the string table.
  const CInstrumentNames names;
  CInstrumentTemplatesDlg dlg(data.m_Table, names, nullptr);
  // These must be set before DoModal. On OK the table, the selection flag and the selected name
  // come back; the callback and the starting row only go in.
  dlg.m_nInitialRow = data.m_nInitialRow;
  dlg.m_bAddAtStart = data.m_bAddAtStart;
  dlg.m_fnInstrumentSettings = data.m_fnInstrumentSettings;
  if (dlg.DoModal() != IDC_OK) return false;
  data.m_Table = dlg.m_Table;
  data.m_bHasSelection = dlg.m_bHasSelection;
  data.m_strSelectedName = dlg.m_strSelectedName;
  return true;
}

bool CQtScoreDialogs::RunPastePart(int& choice) {
  const int result = RunPastePartDialog();
  // The test is against IDC_CANCEL and not against 0, because 0 is a valid choice: Above with Add.
  if (result == IDC_CANCEL) return false;
  choice = result;
  return true;
}

bool CQtScoreDialogs::RunAutoDrumTrack(DrumTrackList& list) {
  CAutoDrumTrackDlg dlg(list, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  list = dlg.List();
  return true;
}

bool CQtScoreDialogs::RunTranspose(TransposeSheetData& data) {
  TransposeSheetData edited = data;
  CTransposeSheet sheet(edited, ScoreDialogParent());
  if (sheet.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

// The map serves as input and output. No length is passed, so the caller's buffer must hold as
// many bytes as GetDrumMap writes; it is written here only after OK.
bool CQtScoreDialogs::RunDrumSet(uint8_t* map) {
  CDrumSetDlg dlg(map, CMidiEnvironment::Program().Names, m_drumPreview, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  dlg.GetDrumMap(map);
  return true;
}

bool CQtScoreDialogs::RunAutoSave(AutoSaveOptionsData& data) {
  AutoSaveOptionsData edited = data;
  CAutoSaveDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunJoinVoices(int& distance) {
  CJoinVoicesDlg dlg(ScoreDialogParent());
  // The constructor takes no distance, so it has to be set before DoModal.
  dlg.m_nDistance = distance;
  if (dlg.DoModal() != IDC_OK) return false;
  distance = dlg.m_nDistance;
  return true;
}

bool CQtScoreDialogs::RunBracketing(BracketingData& data) {
  CBracketingDlg dlg(data.m_Staves, data.m_pInstruments, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data.m_Staves = dlg.m_Staves;
  // The break flag only comes out of the dialog; its value on entry is not passed in.
  data.m_bBreakByBrackets = dlg.m_bBreakByBrackets;
  return true;
}

bool CQtScoreDialogs::RunArrangeSystems(ArrangeSystemsData& data) {
  ArrangeSystemsData edited = data;
  CArrangeSystemsDlg dlg(edited, ScoreDialogParent());
  const int result = dlg.DoModal();
  // Acceptance has two codes here, one for each way of arranging. Any other result counts as a
  // cancel and leaves data as it was.
  if (result != kArrangeFixedSpacing && result != kArrangeSystemsPerPage) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunUnifyScore(UnifyScoreData& data) {
  UnifyScoreData edited = data;
  CUnifyScoreDlg dlg(edited, ScoreDialogParent());
  if (dlg.DoModal() != IDC_OK) return false;
  data = edited;
  return true;
}

bool CQtScoreDialogs::RunVoiceColors(int dialogId, uint8_t* vezView) {
  // The view bytes go to the dialog without a copy. Its colour requests come back to ChooseColor,
  // so they use the same custom colours as the other callers.
  CVoiceColorDlg dlg(dialogId, vezView, [this](uint32_t start) { return ChooseColor(start); }, ScoreDialogParent());
  return dlg.DoModal() == IDC_OK;
}

std::optional<uint32_t> CQtScoreDialogs::ChooseColor(uint32_t start) {
  // The fallback list lives for this call only. The conditional below selects one of two existing
  // objects and copies neither, so the dialog is given the shared list itself when there is one.
  CCustomColors once;
  CNWColorDlg dlg(start, m_pCustomColors ? *m_pCustomColors : once, ScoreDialogParent());
  // This dialog's result is tested as true or false, not compared with IDC_OK.
  if (!dlg.DoModal()) return std::nullopt;
  return dlg.GetColor();
}

}  // namespace vuvoze
