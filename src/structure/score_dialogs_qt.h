#pragma once
// The score dialogs as the program shows them (Qt Widgets), installed at start-up.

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
  bool RunPastePart(int& choice) override;
  bool RunAutoDrumTrack(DrumTrackList& list) override;
  bool RunTranspose(TransposeSheetData& data) override;
};

// The window the score dialogs are shown over (the active window, else none).
QWidget* ScoreDialogParent();

}  // namespace vuvoze
