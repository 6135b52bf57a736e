#pragma once
// The score document's own commands (the second target of the routing order, after the
// view): the score-wide settings. The document is widget-free, so its views route these
// commands to it through this target.

#include "platform/gui/command.h"

namespace vuvoze {

class CEMFDoc;

class CEMFDocCommands : public CCmdTarget {
 public:
  explicit CEMFDocCommands(CEMFDoc& doc) : m_doc(doc) {}
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

  void OnTempo(uint32_t id);
  void OnFormatScore(uint32_t id);
  void OnPageSetup(uint32_t id);
  void OnNumberFirstMeasure(uint32_t id);
  void OnUpdateNumberFirstMeasure(CCmdUI& ui);
  void OnStartingMeasure(uint32_t id);
  void OnAutoDrumTrack(uint32_t);
  void OnDrumSet(uint32_t);
  void OnScoreHeader(uint32_t id);
  void OnUnifySignatures(uint32_t id);
  // Sent by the program once a recognised score shows (61473).
  void OnUnifyAfterRecognition(uint32_t id);
  void OnEditTranspose(uint32_t id);
  // View > New MIDI View (22411) and Window > Piano Roll, Event List, Overview, Karaoke View
  // (33131-33134): the score's sequence in a sequencer view.
  void OnMidiView(uint32_t id);
  void OnUpdateMidiView(CCmdUI& ui);
  void OnErrorCheck(uint32_t id);
  void OnAutoSaveOptions(uint32_t id);
  void OnJoinVoices(uint32_t id);
  // After a recognition, once the signatures are dealt with: the System Report and the step
  // it leads to (Save As, the page images in the image editor, or the System Manager on the
  // largest system and then Save As).
  void OnSystemReport(uint32_t id);
  void OnInsertPart(uint32_t id);
  // Edit > System, Edit > Staff (Insert Above, Insert Below, Remove), Edit > Score-Part >
  // Remove, Edit > Bracketing and Edit > Arrange Systems.
  void OnSystemCommand(uint32_t id);
  void OnUpdateSystemCommand(CCmdUI& ui);
  void OnInstrumentTemplates(uint32_t id);
  void OnPartLinking(uint32_t id);
  void OnSystemManager(uint32_t id);
  // The setting toggles and choices of the Options, View and Playback menus (Overlap modes,
  // Align Lyrics, Align Joined Voices, Melisma, Triplet Angle, Break Barlines, Cross-staff
  // voicing, where dynamics apply, Sound tone when inserting notes) and Options > Accidentals
  // Stacking Rule.
  void OnScoreOption(uint32_t id);
  void OnUpdateScoreOption(CCmdUI& ui);
  void OnStackingRule(uint32_t id);
  void OnUpdateStackingRule(CCmdUI& ui);
  void OnEditUndo(uint32_t id);
  void OnEditRedo(uint32_t id);
  void OnUpdateEditUndo(CCmdUI& ui);
  void OnUpdateFileSave(CCmdUI& ui);
  void OnUpdateFileRecognize(CCmdUI& ui);
  void OnUpdateEditRedo(CCmdUI& ui);
  // Edit > Special > Flip Stem, Beam Notes, Swap Stems, Split Voices, Vertical Alignment;
  // Edit > Default Voices.
  void OnStemCommand(uint32_t id);
  void OnUpdateFlipStem(CCmdUI& ui);
  // Playback > Graphical Controller: Reset Velocity (32991) and Normalize Velocity by 20%,
  // 40%, 60% and 80% (33140-33143), each one whole-score undo step.
  void OnVelocityCommand(uint32_t id);
  // Reset Tempo (32992) and Normalize Tempo by 20%, 40%, 60% and 80% (33144-33147): the tempo
  // curve drawn by the user, one structure edit.
  void OnTempoCurveCommand(uint32_t id);
  // Edit > Special > Delete Selected Articulations (key G): the selection loses its
  // articulations, trills and slurs; ties and dynamics stay.
  void OnDeleteSelectedArticulations(uint32_t id);
  void OnUpdateDeleteSelectedArticulations(CCmdUI& ui);
  // The voice buttons (300-304).
  void OnVoiceButton(uint32_t id);
  void OnUpdateVoiceButton(CCmdUI& ui);

 private:
  CEMFDoc& m_doc;
};

}  // namespace vuvoze
