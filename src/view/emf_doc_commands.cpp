#include "view/emf_doc_commands.h"

#include <QApplication>
#include <QMdiArea>
#include <utility>

#include "document/emf_doc.h"
#include "editor/articulation_eraser.h"
#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "editor/stem_commands.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"
#include "store/row_guards.h"
#include "store/selection.h"
#include "store/staff_block.h"
#include "store/store_blocks.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"
#include "view/error_check.h"
#include "view/error_check_dlg.h"

namespace vuvoze {
namespace {

constexpr uint32_t ID_EDIT_TEMPO = 32889;
constexpr uint32_t ID_FORMAT_SCORE = 32947;
constexpr uint32_t ID_FILE_PAGE_SETUP = 32818;
constexpr uint32_t ID_NUMBER_FIRST_MEASURE = 32795;
constexpr uint32_t ID_STARTING_MEASURE = 33170;
constexpr uint32_t ID_AUTO_DRUM_TRACK = 33174;
constexpr uint32_t ID_DRUM_SET = 32789;
constexpr uint32_t ID_SCORE_HEADER = 32888;
constexpr uint32_t ID_INSERT_PART_BEFORE = 32828;
constexpr uint32_t ID_INSERT_PART_AFTER = 32829;
constexpr uint32_t ID_PART_REMOVE = 32831;
constexpr uint32_t ID_BRACKETING = 32945;
constexpr uint32_t ID_ARRANGE_SYSTEMS = 63001;
constexpr uint32_t ID_SYSTEM_INSERT_ABOVE = 32827;
constexpr uint32_t ID_SYSTEM_INSERT_BELOW = 32830;
constexpr uint32_t ID_SYSTEM_REMOVE = 32833;
constexpr uint32_t ID_STAFF_INSERT_ABOVE = 32917;
constexpr uint32_t ID_STAFF_INSERT_BELOW = 32919;
constexpr uint32_t ID_STAFF_REMOVE = 32921;
constexpr uint32_t ID_INSTRUMENT_TEMPLATES = 32816;
constexpr uint32_t ID_SYSTEM_MANAGER = 32819;
constexpr uint32_t ID_PART_LINKING = 32939;
constexpr uint32_t ID_OVERLAP_NOTES = 32916;
constexpr uint32_t ID_OVERLAP_ACCIDENTALS = 33178;
// Options > Accidentals Stacking Rule: the setting holds the command id minus the first id.
constexpr uint32_t ID_STACKING_RULE_FIRST = 32772;
constexpr uint32_t ID_STACKING_RULE_LAST = 32780;

// The option commands of the Options, View and Playback menus that keep their state in a
// 16-bit word of the VEZDocument settings: a toggle (radio false) flips `mask`; a radio choice
// writes `value` under `mask` and is checked while the word holds it there. Views follow
// with `hint` (-1: none; the option takes effect at the next layout).
struct SettingOption {
  uint32_t id;
  size_t offset;
  uint16_t mask;
  uint16_t value;
  bool radio;
  long hint;
};
constexpr SettingOption kSettingOptions[] = {
    {ID_OVERLAP_NOTES, kVezScoreOptions, kScoreOptionOverlapNotes, 0, false, -1},
    {ID_OVERLAP_ACCIDENTALS, kVezScoreOptions, kScoreOptionOverlapAccidentals, 0, false, -1},
    {33130, kVezScoreOptions, 0x0020, 0, false, -1},                             // Align Lyrics to the Left
    {33177, kVezScoreOptions, 0x0010, 0, false, -1},                             // Align Joined Voices
    {32886, kVezScoreOptions, 0x0080, 0x0000, true, kHintRelayout},              // Melisma: Dash
    {32887, kVezScoreOptions, 0x0080, 0x0080, true, kHintRelayout},              // Melisma: Underline
    {32781, kVezDrawOptions, 0x0007, 0, true, kHintRepaint},                     // Triplet Angle: None
    {32782, kVezDrawOptions, 0x0007, 1, true, kHintRepaint},                     // Round
    {32783, kVezDrawOptions, 0x0007, 2, true, kHintRepaint},                     // Flat
    {32784, kVezDrawOptions, 0x0007, 4, true, kHintRepaint},                     // Beamed
    {32796, kVezDrawOptions, kDrawOptionBreakBarlines, 0, false, kHintRepaint},  // View > Break Barlines
    {32787, kVezDrawOptions, 0x0020, 0x0020, true, kHintRepaint},                // Cross-staff voicing: Solid line
    {32788, kVezDrawOptions, 0x0020, 0x0000, true, kHintRepaint},                // Dotted line
    {32785, kVezDrawOptions, 0x0010, 0x0010, true, -1},                          // Dynamics apply to the system
    {32786, kVezDrawOptions, 0x0010, 0x0000, true, -1},                          // to the staff line
    {32790, kVezDrawOptions, kDrawOptionSoundInsertedNotes, 0, false, -1},       // Sound tone when inserting notes
};

const SettingOption* FindSettingOption(uint32_t id) {
  for (const SettingOption& o : kSettingOptions)
    if (o.id == id) return &o;
  return nullptr;
}
constexpr uint32_t ID_EDIT_UNIFY_SIGNATURES = 32853;
constexpr uint32_t ID_UNIFY_AFTER_RECOGNITION = 61473;
// After a recognition, once the signatures are dealt with.
constexpr uint32_t ID_SYSTEM_REPORT = 61479;
constexpr uint32_t ID_FILE_SAVE_AS = 57604;
constexpr uint32_t ID_EDIT_TRANSPOSE = 32851;
constexpr uint32_t ID_EDIT_ERROR_CHECK = 57351;
constexpr uint32_t ID_OPTIONS_AUTO_SAVE = 32893;
constexpr uint32_t ID_EDIT_JOIN_VOICES = 32856;
constexpr uint32_t ID_EDIT_UNDO = 57643;
constexpr uint32_t ID_FILE_SAVE = 57603;
constexpr uint32_t ID_FILE_RECOGNIZE = 32863;
constexpr uint32_t ID_EDIT_REDO = 57644;
// The commands on the selected stems.
constexpr uint32_t ID_FLIP_STEM = 32837;
constexpr uint32_t ID_DEFAULT_VOICES = 32892;
constexpr uint32_t ID_BEAM_NOTES = 32895;
constexpr uint32_t ID_SPLIT_VOICES = 32936;
constexpr uint32_t ID_SWAP_STEMS = 61472;
constexpr uint32_t ID_VERTICAL_ALIGNMENT = 32901;
constexpr uint32_t ID_DELETE_SELECTED_ARTICULATIONS = 32900;
// Playback > Graphical Controller's velocity commands.
constexpr uint32_t ID_RESET_VELOCITY = 32991;
constexpr uint32_t ID_NORMALIZE_VELOCITY_FIRST = 33140;  // by 20%; 33141-33143 by 40%, 60%, 80%
constexpr uint32_t ID_NORMALIZE_VELOCITY_LAST = 33143;
// Its tempo commands.
constexpr uint32_t ID_RESET_TEMPO = 32992;
constexpr uint32_t ID_NORMALIZE_TEMPO_FIRST = 33144;  // by 20%; 33145-33147 by 40%, 60%, 80%
constexpr uint32_t ID_NORMALIZE_TEMPO_LAST = 33147;
// The graphical-controller state byte of the VEZView settings: low bits non-zero while one is
// shown, high bits 0x10 for the velocity controller.
constexpr size_t kVezControllerState = 104;
constexpr uint8_t kControllerVelocity = 0x10;
constexpr uint8_t kControllerTempo = 0x20;
// View > New MIDI View and Window > Piano Roll, Event List, Overview, Karaoke View (the view
// kind is the id less 33130).
constexpr uint32_t ID_NEW_MIDI_VIEW = 22411;
constexpr uint32_t ID_MIDI_WINDOW_FIRST = 33131;
constexpr uint32_t ID_MIDI_WINDOW_LAST = 33134;
// The voice buttons: voices 1 to 4, and the fifth (no voice / all voices).
constexpr uint32_t ID_VOICE_FIRST = 300;
constexpr uint32_t ID_VOICE_LAST = 304;

}  // namespace

struct EMFDocCommands {
  static constexpr CommandEntry<CEMFDocCommands> kTable[] = {
      {ID_EDIT_TEMPO, ID_EDIT_TEMPO, &CEMFDocCommands::OnTempo, nullptr},
      {ID_FORMAT_SCORE, ID_FORMAT_SCORE, &CEMFDocCommands::OnFormatScore, nullptr},
      {ID_FILE_PAGE_SETUP, ID_FILE_PAGE_SETUP, &CEMFDocCommands::OnPageSetup, nullptr},
      {ID_NUMBER_FIRST_MEASURE, ID_NUMBER_FIRST_MEASURE, &CEMFDocCommands::OnNumberFirstMeasure,
       &CEMFDocCommands::OnUpdateNumberFirstMeasure},
      {ID_STARTING_MEASURE, ID_STARTING_MEASURE, &CEMFDocCommands::OnStartingMeasure, nullptr},
      {ID_AUTO_DRUM_TRACK, ID_AUTO_DRUM_TRACK, &CEMFDocCommands::OnAutoDrumTrack, nullptr},
      {ID_DRUM_SET, ID_DRUM_SET, &CEMFDocCommands::OnDrumSet, nullptr},
      {ID_SCORE_HEADER, ID_SCORE_HEADER, &CEMFDocCommands::OnScoreHeader, nullptr},
      {ID_INSERT_PART_BEFORE, ID_INSERT_PART_AFTER, &CEMFDocCommands::OnInsertPart, nullptr},
      {ID_PART_REMOVE, ID_PART_REMOVE, &CEMFDocCommands::OnSystemCommand, &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_BRACKETING, ID_BRACKETING, &CEMFDocCommands::OnSystemCommand, &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_ARRANGE_SYSTEMS, ID_ARRANGE_SYSTEMS, &CEMFDocCommands::OnSystemCommand,
       &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_SYSTEM_INSERT_ABOVE, ID_SYSTEM_INSERT_ABOVE, &CEMFDocCommands::OnSystemCommand,
       &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_SYSTEM_INSERT_BELOW, ID_SYSTEM_INSERT_BELOW, &CEMFDocCommands::OnSystemCommand,
       &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_SYSTEM_REMOVE, ID_SYSTEM_REMOVE, &CEMFDocCommands::OnSystemCommand, &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_STAFF_INSERT_ABOVE, ID_STAFF_INSERT_ABOVE, &CEMFDocCommands::OnSystemCommand,
       &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_STAFF_INSERT_BELOW, ID_STAFF_INSERT_BELOW, &CEMFDocCommands::OnSystemCommand,
       &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_STAFF_REMOVE, ID_STAFF_REMOVE, &CEMFDocCommands::OnSystemCommand, &CEMFDocCommands::OnUpdateSystemCommand},
      {ID_INSTRUMENT_TEMPLATES, ID_INSTRUMENT_TEMPLATES, &CEMFDocCommands::OnInstrumentTemplates, nullptr},
      {ID_SYSTEM_MANAGER, ID_SYSTEM_MANAGER, &CEMFDocCommands::OnSystemManager, nullptr},
      {ID_PART_LINKING, ID_PART_LINKING, &CEMFDocCommands::OnPartLinking, nullptr},
      {ID_OVERLAP_NOTES, ID_OVERLAP_NOTES, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {ID_OVERLAP_ACCIDENTALS, ID_OVERLAP_ACCIDENTALS, &CEMFDocCommands::OnScoreOption,
       &CEMFDocCommands::OnUpdateScoreOption},
      {33130, 33130, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {33177, 33177, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {32886, 32887, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {32781, 32788, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {32790, 32790, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {32796, 32796, &CEMFDocCommands::OnScoreOption, &CEMFDocCommands::OnUpdateScoreOption},
      {ID_STACKING_RULE_FIRST, ID_STACKING_RULE_LAST, &CEMFDocCommands::OnStackingRule,
       &CEMFDocCommands::OnUpdateStackingRule},
      {ID_EDIT_UNIFY_SIGNATURES, ID_EDIT_UNIFY_SIGNATURES, &CEMFDocCommands::OnUnifySignatures, nullptr},
      {ID_UNIFY_AFTER_RECOGNITION, ID_UNIFY_AFTER_RECOGNITION, &CEMFDocCommands::OnUnifyAfterRecognition, nullptr},
      {ID_SYSTEM_REPORT, ID_SYSTEM_REPORT, &CEMFDocCommands::OnSystemReport, nullptr},
      {ID_EDIT_TRANSPOSE, ID_EDIT_TRANSPOSE, &CEMFDocCommands::OnEditTranspose, nullptr},
      {ID_EDIT_ERROR_CHECK, ID_EDIT_ERROR_CHECK, &CEMFDocCommands::OnErrorCheck, nullptr},
      {ID_OPTIONS_AUTO_SAVE, ID_OPTIONS_AUTO_SAVE, &CEMFDocCommands::OnAutoSaveOptions, nullptr},
      {ID_EDIT_JOIN_VOICES, ID_EDIT_JOIN_VOICES, &CEMFDocCommands::OnJoinVoices, nullptr},
      {ID_NEW_MIDI_VIEW, ID_NEW_MIDI_VIEW, &CEMFDocCommands::OnMidiView, &CEMFDocCommands::OnUpdateMidiView},
      {ID_MIDI_WINDOW_FIRST, ID_MIDI_WINDOW_LAST, &CEMFDocCommands::OnMidiView, &CEMFDocCommands::OnUpdateMidiView},
      // Saving and recognising themselves belong to the window and the program; the score
      // only says when they make sense.
      {ID_FILE_SAVE, ID_FILE_SAVE, nullptr, &CEMFDocCommands::OnUpdateFileSave},
      {ID_FILE_RECOGNIZE, ID_FILE_RECOGNIZE, nullptr, &CEMFDocCommands::OnUpdateFileRecognize},
      {ID_EDIT_UNDO, ID_EDIT_UNDO, &CEMFDocCommands::OnEditUndo, &CEMFDocCommands::OnUpdateEditUndo},
      {ID_EDIT_REDO, ID_EDIT_REDO, &CEMFDocCommands::OnEditRedo, &CEMFDocCommands::OnUpdateEditRedo},
      {ID_FLIP_STEM, ID_FLIP_STEM, &CEMFDocCommands::OnStemCommand, &CEMFDocCommands::OnUpdateFlipStem},
      {ID_DEFAULT_VOICES, ID_DEFAULT_VOICES, &CEMFDocCommands::OnStemCommand, nullptr},
      {ID_BEAM_NOTES, ID_BEAM_NOTES, &CEMFDocCommands::OnStemCommand, nullptr},
      {ID_SPLIT_VOICES, ID_SPLIT_VOICES, &CEMFDocCommands::OnStemCommand, nullptr},
      {ID_SWAP_STEMS, ID_SWAP_STEMS, &CEMFDocCommands::OnStemCommand, nullptr},
      {ID_VERTICAL_ALIGNMENT, ID_VERTICAL_ALIGNMENT, &CEMFDocCommands::OnStemCommand, nullptr},
      {ID_VOICE_FIRST, ID_VOICE_LAST, &CEMFDocCommands::OnVoiceButton, &CEMFDocCommands::OnUpdateVoiceButton},
      {ID_DELETE_SELECTED_ARTICULATIONS, ID_DELETE_SELECTED_ARTICULATIONS,
       &CEMFDocCommands::OnDeleteSelectedArticulations, &CEMFDocCommands::OnUpdateDeleteSelectedArticulations},
      {ID_RESET_VELOCITY, ID_RESET_VELOCITY, &CEMFDocCommands::OnVelocityCommand, nullptr},
      {ID_NORMALIZE_VELOCITY_FIRST, ID_NORMALIZE_VELOCITY_LAST, &CEMFDocCommands::OnVelocityCommand, nullptr},
      {ID_RESET_TEMPO, ID_RESET_TEMPO, &CEMFDocCommands::OnTempoCurveCommand, nullptr},
      {ID_NORMALIZE_TEMPO_FIRST, ID_NORMALIZE_TEMPO_LAST, &CEMFDocCommands::OnTempoCurveCommand, nullptr},
  };
};

bool CEMFDocCommands::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CEMFDocCommands>(this, EMFDocCommands::kTable, id, ui);
}

void CEMFDocCommands::OnTempo(uint32_t) { m_doc.OnTempo(); }
void CEMFDocCommands::OnFormatScore(uint32_t) { m_doc.OnFormatScore(); }
void CEMFDocCommands::OnPageSetup(uint32_t) { m_doc.OnPageSetup(); }
void CEMFDocCommands::OnNumberFirstMeasure(uint32_t) { m_doc.OnNumberFirstMeasure(); }
void CEMFDocCommands::OnStartingMeasure(uint32_t) { m_doc.OnStartingMeasure(); }
void CEMFDocCommands::OnAutoDrumTrack(uint32_t) { m_doc.OnAutoDrumTrack(); }
void CEMFDocCommands::OnDrumSet(uint32_t) { m_doc.OnDrumSet(); }
void CEMFDocCommands::OnScoreHeader(uint32_t) { m_doc.OnScoreHeader(); }
void CEMFDocCommands::OnUnifySignatures(uint32_t) { m_doc.OnUnifySignatures(); }
void CEMFDocCommands::OnUnifyAfterRecognition(uint32_t) { m_doc.OnUnifyAfterRecognition(); }

void CEMFDocCommands::OnSystemReport(uint32_t) {
  MeasureFaultCounts faults;
  if (CScoreEditor* editor = m_doc.GetScoreEditor()) faults = CountMeasureFaults(*editor);
  const CEMFDoc::ReportStep step = m_doc.OnSystemReport(faults.overfull, faults.shortMeasures);
  CWinApp* app = CWinApp::Current();
  if (!app || step == CEMFDoc::ReportStep::kNone) return;
  switch (step) {
    case CEMFDoc::ReportStep::kOpenImages:
      // The scanned pages in the image editor, where what split or joined systems is mended.
      for (const std::string& file : m_doc.PageImageFilesInOrder()) app->OpenDocumentFile(file);
      break;
    case CEMFDoc::ReportStep::kCheckMeasures:
      // Error Check from the score's start, once the score's window is up: it stops at the
      // first measure that does not match.
      if (CScoreEditor* editor = m_doc.GetScoreEditor()) ResetErrorCheck(*editor);
      if (app->m_pMainWnd) app->m_pMainWnd->PostCommand(ID_EDIT_ERROR_CHECK);
      break;
    case CEMFDoc::ReportStep::kSuperSystem:
      // The System Manager first; the score's Save As follows once it is closed (see
      // OnSystemManager), not beside it.
      if (app->m_pMainWnd) app->m_pMainWnd->PostCommand(ID_SYSTEM_MANAGER);
      break;
    default:
      // The recognised score is there to be looked at and corrected: its window comes forward.
      for (IDocumentObserver* o : m_doc.Views())
        if (auto* view = dynamic_cast<CView*>(o); view && view->GetParentFrame()) {
          CMDIChildWnd* frame = view->GetParentFrame();
          if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
          break;
        }
      break;
  }
}
void CEMFDocCommands::OnEditTranspose(uint32_t) { m_doc.OnEditTranspose(); }
void CEMFDocCommands::OnMidiView(uint32_t id) {
  if (id == ID_NEW_MIDI_VIEW)
    m_doc.OnNewMidiView();
  else
    m_doc.OnMidiWindow(int(id - ID_MIDI_WINDOW_FIRST) + 1);
}
void CEMFDocCommands::OnUpdateMidiView(CCmdUI& ui) { ui.Enable(m_doc.GetEditorHeader() != nullptr); }
void CEMFDocCommands::OnAutoSaveOptions(uint32_t) { m_doc.OnAutoSaveOptions(); }
void CEMFDocCommands::OnErrorCheck(uint32_t) {
  CWinApp* app = CWinApp::Current();
  CErrorCheckDlg::Start(&m_doc, app ? app->m_pMainWnd : nullptr);
}
void CEMFDocCommands::OnInstrumentTemplates(uint32_t) { m_doc.OnInstrumentTemplates(); }
void CEMFDocCommands::OnPartLinking(uint32_t) { m_doc.OnPartLinking(); }
// With Shift and Ctrl held the command opens the Stave Templates dialog instead.
void CEMFDocCommands::OnSystemManager(uint32_t) {
  if ((QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ==
      (Qt::ShiftModifier | Qt::ControlModifier)) {
    QApplication::beep();
    m_doc.OnStaveTemplates();
    return;
  }
  // Opened from the System Report's Open Super System, the new score is saved next.
  const bool fromReport = std::exchange(m_doc.m_bOpenSuperSystem, false);
  m_doc.OnSystemManager();
  CWinApp* app = CWinApp::Current();
  if (fromReport && app && app->m_pMainWnd) app->m_pMainWnd->PostCommand(ID_FILE_SAVE_AS);
}
void CEMFDocCommands::OnJoinVoices(uint32_t) { m_doc.OnJoinVoices(); }
void CEMFDocCommands::OnInsertPart(uint32_t id) { m_doc.OnInsertPart(id == ID_INSERT_PART_BEFORE); }

void CEMFDocCommands::OnSystemCommand(uint32_t id) {
  switch (id) {
    case ID_PART_REMOVE:
      m_doc.OnPartRemove();
      break;
    case ID_SYSTEM_INSERT_ABOVE:
    case ID_SYSTEM_INSERT_BELOW:
      // On scanned pages the user places the systems against the page images again.
      if (m_doc.OnSystemInsert(id == ID_SYSTEM_INSERT_ABOVE) && m_doc.PartHasPageImages())
        if (CWinApp* app = CWinApp::Current(); app && app->m_pMainWnd) app->m_pMainWnd->PostCommand(ID_ARRANGE_SYSTEMS);
      break;
    case ID_SYSTEM_REMOVE:
      m_doc.OnSystemRemove();
      break;
    case ID_STAFF_INSERT_ABOVE:
      m_doc.OnStaffInsert(true);
      break;
    case ID_STAFF_INSERT_BELOW:
      m_doc.OnStaffInsert(false);
      break;
    case ID_STAFF_REMOVE:
      m_doc.OnStaffRemove();
      break;
    case ID_BRACKETING:
      // With Shift and Ctrl held: a look at the system's own groups, nothing kept.
      if ((QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ==
          (Qt::ShiftModifier | Qt::ControlModifier)) {
        QApplication::beep();
        m_doc.ShowSystemBracketing();
      } else {
        m_doc.OnBracketing();
      }
      break;
    case ID_ARRANGE_SYSTEMS:
      m_doc.OnArrangeSystems();
      break;
    default:
      break;
  }
}

void CEMFDocCommands::OnUpdateSystemCommand(CCmdUI& ui) {
  switch (ui.m_nID) {
    case ID_PART_REMOVE:
      ui.Enable(m_doc.CanRemovePart());
      break;
    case ID_SYSTEM_REMOVE:
      ui.Enable(m_doc.CanRemoveSystem());
      break;
    case ID_STAFF_INSERT_ABOVE:
    case ID_STAFF_INSERT_BELOW:
      ui.Enable(m_doc.CanInsertStaff());
      break;
    case ID_STAFF_REMOVE:
      ui.Enable(m_doc.CanRemoveStaff());
      break;
    default:
      ui.Enable(m_doc.GetEditorHeader() != nullptr);
      break;
  }
}

// The layout options take effect at the next layout; what is laid out keeps its shape unless
// the option's hint has the views follow. They belong to the score of the window; scores made
// later start from the last choice.
void CEMFDocCommands::OnScoreOption(uint32_t id) {
  const SettingOption* o = FindSettingOption(id);
  const ScoreHeader* h = m_doc.GetEditorHeader();
  if (!o || !h) return;
  const uint16_t word = RecU16(ScoreDocSettings(h), int(o->offset));
  uint8_t bytes[2];
  SetRecU16(bytes, 0, o->radio ? uint16_t((word & ~o->mask) | o->value) : uint16_t(word ^ o->mask));
  SetScoreDocBytes(StoreOf(h), o->offset, bytes, sizeof bytes);
  if (o->hint >= 0) m_doc.UpdateAllViews(nullptr, o->hint);
}

void CEMFDocCommands::OnUpdateScoreOption(CCmdUI& ui) {
  const SettingOption* o = FindSettingOption(ui.m_nID);
  const ScoreHeader* h = m_doc.GetEditorHeader();
  if (!o) return;
  const uint16_t word = h ? RecU16(ScoreDocSettings(h), int(o->offset)) : 0;
  ui.SetCheck(h && (o->radio ? (word & o->mask) == o->value : (word & o->mask) != 0) ? 1 : 0);
}

void CEMFDocCommands::OnStackingRule(uint32_t id) {
  const ScoreHeader* h = m_doc.GetEditorHeader();
  if (!h) return;
  const uint8_t rule = uint8_t(id - ID_STACKING_RULE_FIRST);
  SetScoreDocBytes(StoreOf(h), kVezStackingRule, &rule, 1);
}

void CEMFDocCommands::OnUpdateStackingRule(CCmdUI& ui) {
  const ScoreHeader* h = m_doc.GetEditorHeader();
  ui.SetCheck(h && ScoreDocSettings(h)[kVezStackingRule] + ID_STACKING_RULE_FIRST == ui.m_nID ? 1 : 0);
}
void CEMFDocCommands::OnEditUndo(uint32_t) { m_doc.OnEditUndo(); }
void CEMFDocCommands::OnEditRedo(uint32_t) { m_doc.OnEditRedo(); }
void CEMFDocCommands::OnUpdateFileSave(CCmdUI& ui) { ui.Enable(m_doc.IsModified()); }
// A score whose pages are being recognised takes no further pages until that is done.
void CEMFDocCommands::OnUpdateFileRecognize(CCmdUI& ui) { ui.Enable(!m_doc.m_pRecogPages); }
void CEMFDocCommands::OnUpdateEditUndo(CCmdUI& ui) { ui.Enable(m_doc.CanEditUndo()); }
void CEMFDocCommands::OnUpdateEditRedo(CCmdUI& ui) { ui.Enable(m_doc.CanEditRedo()); }

// A command on the selected stems is one whole-score undo step, kept only when it changed
// something; the selection goes with it. Flip Stem with nothing selected turns the default
// direction of the notes entered from now on.
void CEMFDocCommands::OnStemCommand(uint32_t id) {
  CScoreEditor* ed = m_doc.GetScoreEditor();
  if (!ed) return;
  if (!HasSelectedChords(ed->GetScore())) {
    if (id == ID_FLIP_STEM && ed->Palettes())
      ed->Palettes()->SetMode(kModeFlipStems, (ed->Palettes()->GetMode() ^ kModeFlipStems) & kModeFlipStems);
    return;
  }
  ed->BeginUndo(kScopeScore);
  int result = 0;
  switch (id) {
    case ID_FLIP_STEM:
      result = FlipStems(*ed);
      break;
    case ID_BEAM_NOTES:
      result = BeamNotes(*ed);
      break;
    case ID_SPLIT_VOICES:
      result = SplitVoices(*ed);
      break;
    case ID_SWAP_STEMS:
      result = SwapStems(*ed);
      break;
    // Two or more selected columns are joined; a single one is split at its selected stems.
    case ID_VERTICAL_ALIGNMENT:
      result = AlignSelectedColumns(*ed, 0);
      break;
    default:
      result = ResetDefaultVoices(*ed);
      break;
  }
  // The selection goes inside the step, so that Redo gives back what the user saw.
  ClearSelection(*ed, kEditRow, nullptr);
  ed->EndUndo(result > 0);
  m_doc.UpdateAllViews(nullptr, kHintRelayout);
  if (result > 0) m_doc.SetModifiedFlag(true);
}

void CEMFDocCommands::OnDeleteSelectedArticulations(uint32_t) {
  CScoreEditor* ed = m_doc.GetScoreEditor();
  if (!ed || !ed->GetScore()) return;
  CArticulationEraser eraser(*ed, kEditRow);
  eraser.m_bFlags = CArticulationEraser::kKeepTies | CArticulationEraser::kKeepDynamics;
  if (!eraser.Run(nullptr)) return;
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, kHintRelayout);
}

void CEMFDocCommands::OnVelocityCommand(uint32_t id) {
  CScoreEditor* ed = m_doc.GetScoreEditor();
  if (!ed || !ed->GetScore()) return;
  bool changed = false;
  {
    CRowPosition keep(ed, kEditRow, true);
    ed->BeginUndo(kScopeScore);
    changed = id == ID_RESET_VELOCITY ? ed->ResetNoteVelocities()
                                      : ed->NormalizeNoteVelocities(0.2 * (id - ID_NORMALIZE_VELOCITY_FIRST + 1));
    const uint8_t state = ScoreViewSettings(ed->GetScore())[kVezControllerState];
    if (changed && (state & 0x0F) && (state & 0xF0) == kControllerVelocity) {
      ed->RefreshControllers(id != ID_RESET_VELOCITY);
      m_doc.UpdateAllViews(nullptr, 0);
    }
    ed->EndUndo(changed);
  }
  if (changed) m_doc.SetModifiedFlag(true);
}

void CEMFDocCommands::OnTempoCurveCommand(uint32_t id) {
  CScoreEditor* ed = m_doc.GetScoreEditor();
  if (!ed || !ed->GetScore()) return;
  const double fraction = id == ID_RESET_TEMPO ? 0.0 : 0.2 * (id - ID_NORMALIZE_TEMPO_FIRST + 1);
  if (!m_doc.ChangeTempoCurve(fraction)) return;
  const uint8_t state = ScoreViewSettings(ed->GetScore())[kVezControllerState];
  if ((state & 0x0F) && (state & 0xF0) == kControllerTempo) {
    ed->RefreshControllers(true);
    m_doc.UpdateAllViews(nullptr, 0);
  }
}

// There is something to strip while symbols, systems or the whole part are selected.
void CEMFDocCommands::OnUpdateDeleteSelectedArticulations(CCmdUI& ui) {
  CScoreEditor* ed = m_doc.GetScoreEditor();
  ui.Enable(ed && PeekSelectionKind(ed->GetScore()) != kSelectNothing);
}

// Flip Stem is checked while the notes entered from now on take the turned direction.
void CEMFDocCommands::OnUpdateFlipStem(CCmdUI& ui) {
  const CScoreEditor* ed = m_doc.GetScoreEditor();
  ui.SetCheck(ed && ed->Palettes() && (ed->Palettes()->GetMode() & 0x01) ? 1 : 0);
}

// A voice button with stems selected gives them that voice (the fifth does nothing then);
// without a selection it chooses the voice of the Voice Color clicks.
void CEMFDocCommands::OnVoiceButton(uint32_t id) {
  CScoreEditor* ed = m_doc.GetScoreEditor();
  if (!ed) return;
  const int index = int(id - ID_VOICE_FIRST);
  if (!HasSelectedChords(ed->GetScore())) {
    ed->m_nVoice = index + 1;
    return;
  }
  if (id == ID_VOICE_LAST) return;
  ed->BeginUndo(kScopeScore);
  const int result = SetVoiceOfSelection(*ed, index);
  ClearSelection(*ed, kEditRow, nullptr);
  ed->EndUndo(result > 0);
  m_doc.UpdateAllViews(nullptr, kHintRelayout);
  if (result > 0) m_doc.SetModifiedFlag(true);
}

void CEMFDocCommands::OnUpdateVoiceButton(CCmdUI& ui) {
  const CScoreEditor* ed = m_doc.GetScoreEditor();
  ui.SetCheck(ed && ed->m_nVoice == int(ui.m_nID - ID_VOICE_FIRST) + 1 ? 1 : 0);
}

void CEMFDocCommands::OnUpdateNumberFirstMeasure(CCmdUI& ui) {
  // A document without a score leaves the mark as it was.
  if (m_doc.GetEditorHeader()) ui.SetCheck(m_doc.IsFirstMeasureNumbered() ? 1 : 0);
}

}  // namespace vuvoze
