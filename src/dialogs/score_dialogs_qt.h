#pragma once
// The score dialogs as the program shows them (Qt Widgets), installed at start-up.

#include "dialogs/drum_set_dlg.h"
#include "dialogs/system_manager_dlg.h"
#include "platform/gui/color_dlg.h"
#include "structure/score_dialogs.h"

class QWidget;

namespace vuvoze {

class CQtScoreDialogs : public IScoreDialogs {
 public:
  bool RunNewDocument(NewDocumentData& data) override;
  bool RunPageSetup(PageSetupData& data) override;
  bool RunTempo(TempoData& data) override;
  bool RunStartingMeasure(int& start) override;
  bool RunScoreHeader(ScoreHeaderData& data) override;
  bool RunGoTo(GoToData& data) override;
  bool RunMidiToScore(MidiToScoreOptions& options) override;
  bool RunUnifyScore(UnifyScoreData& data) override;
  bool RunBracketing(BracketingData& data) override;
  bool RunArrangeSystems(ArrangeSystemsData& data) override;
  bool RunJoinVoices(int& distance) override;
  bool RunPastePart(int& choice) override;
  bool RunAutoDrumTrack(DrumTrackList& list) override;
  bool RunTranspose(TransposeSheetData& data) override;
  bool RunAutoSave(AutoSaveOptionsData& data) override;
  bool RunDrumSet(uint8_t* map) override;
  bool RunStaveTemplates(StaveTemplateTable& templates) override;
  bool RunInstrumentTemplates(InstrumentTemplatesData& data) override;
  bool RunRelinkParts(CEMFDoc& doc) override;
  bool RunSystemManager(CEMFDoc& doc) override;
  bool RunVoiceColors(int dialogId, uint8_t* vezView) override;
  // The program's colour dialog, offering the shared custom colours.
  std::optional<uint32_t> ChooseColor(uint32_t start) override;

  // The custom colours every colour dialog offers (not owned; set once at start-up). Without
  // them each dialog starts from the initial list and forgets what it was given.
  void SetCustomColors(CCustomColors* colours) { m_pCustomColors = colours; }

  // How the Drum Set dialog sounds a drum (set once at start-up; none: it stays silent).
  void SetDrumPreview(DrumPreview preview) { m_drumPreview = std::move(preview); }

  // How the System Manager makes its program combo (set once at start-up; none: a plain one).
  void SetProgramComboMaker(ProgramComboMaker maker) { m_programCombo = std::move(maker); }

 private:
  ProgramComboMaker m_programCombo;
  DrumPreview m_drumPreview;
  CCustomColors* m_pCustomColors = nullptr;
};

// The window the score dialogs are shown over (the active window, else none).
QWidget* ScoreDialogParent();

}  // namespace vuvoze
