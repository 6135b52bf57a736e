#pragma once
// What the program gives its sequence documents until the sequencer's own windows exist:
// their messages reach the timing library through their own playback, their transport
// notifications reach the main frame's transport bar, and the bar drives the sequence that
// asked to be shown on it (or the active one).
//
// Sequences open in the shell's plain view, which shows the whole song; a further plain view
// can show one track (chosen in the New View dialog, for recording into it). No piano roll or
// console is made here, and a sequence asks for no views of its own when it opens, so
// MakesViews stays false.

#include <QPointer>
#include <cstdint>
#include <string>

#include "midi/sequence_views.h"
#include "midi/sequencer_hooks.h"

class QWidget;

namespace vuvoze {

class CSequencePlayback;
class CPlaybackConsoleDlg;

class CProgramSequencer final : public ISequencerHooks, public ISequencerUi {
 public:
  // ---- ISequencerHooks ----
  void MidiMessage(CMidDoc& doc, uint32_t message, uint32_t value) override;
  void NotifyTransport(CMidDoc& doc, int code, uint32_t value) override;
  void NotifyTrackStrips(CMidDoc& doc, int code, int track, int channel) override;
  void RefreshTrackStrips(CMidDoc& doc, uint16_t key, int firstKind, int lastKind) override;
  void RefreshConsoleTempo(CMidDoc& doc) override;
  void UpdateConsolePosition(CMidDoc& doc) override;
  int ScoreColorMode() override;
  std::optional<uint32_t> ChooseColor(uint32_t start) override;
  void StopEngines(CMidDoc& doc) override;
  void PrepareSongStart(CMidDoc& doc) override;
  void AuditionNote(CMidDoc& doc, const CMidiNote& on) override;
  bool IsStepRecording(CMidDoc& doc) override;
  void SetStepPosition(CMidDoc& doc, int32_t time) override;
  int CountOpenDocuments(uint32_t mask) override;
  // The open score window's document whose store the sequence is paired with.
  CDocumentBase* GetScoreDocument(CMidDoc& doc) override;

  // ---- ISequencerUi ----
  bool RunPasteSpecialDialog(CMidDoc& doc, PasteSpecialValues& values) override;
  bool RunSelectDialog(CMidDoc& doc, SelectValues& values) override;
  bool RunVelocityDurationDialog(CMidDoc& doc, VelocityDurationValues& values) override;
  bool RunTrackPropertiesDialog(CMidDoc& doc, TrackPropertiesValues& values) override;
  bool RunInstrumentSettingsDialog(CMidDoc& doc, InstrumentSettingsValues& values) override;
  bool RunMeasureSettingsDialog(CMidDoc& doc, MeasureSettingsValues& values) override;
  bool RunPlayRangeDialog(CMidDoc& doc, PlayRangeValues& values) override;
  ISequenceView* CreateView(CMidDoc& doc, int kind, bool visible) override;
  bool RunNewViewDialog(CMidDoc& doc, NewViewChoice& choice) override;
  ISequenceView* GetActiveMidiView(CMidDoc& doc) override;
  void ShowPlaybackConsole(CMidDoc& doc, int kind, bool show, bool enable, bool convertOnClose) override;
  void PostScoreCommand(CDocumentBase& score, uint32_t command) override;
  bool RunFileSettingsDialog(CMidDoc& doc, FileSettingsValues& values) override;
  bool RunProgramChangeDialog(CMidDoc& doc, ProgramChangeValues& values) override;
  // File > Save As of the sequence: a MIDI file under a name the user gives.
  bool SaveSequenceAs(CMidDoc& doc) override;

  // The sequence the transport bar drives: the active document when it is a sequence, else
  // the one that last showed the bar, while it is open; null when none.
  CMidDoc* TransportDocument() const;
  // The looks of the transport bar's buttons for the document's engines (code 12).
  void ShowTransportState(CMidDoc& doc);
  // The playback console, while one is open (at most one, of one sequence).
  CPlaybackConsoleDlg* Console() const;
  // The console of doc, when it is open.
  CPlaybackConsoleDlg* ConsoleOf(const CMidDoc& doc) const;
  // Whether window is the open playback console.
  bool IsConsoleWindow(const QWidget* window) const;

 private:
  // Whether doc is one of the program's open documents.
  static bool IsOpen(const CMidDoc* doc);

  // Opens the console of doc (closing one of another sequence), or closes it.
  void ShowConsole(CMidDoc& doc, bool show, bool enable, bool convertOnClose);
  void CloseConsole(bool convertOnClose);

  const CMidDoc* m_pTransportDoc = nullptr;
  QPointer<CPlaybackConsoleDlg> m_pConsole;
};

}  // namespace vuvoze
