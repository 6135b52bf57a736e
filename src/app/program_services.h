#pragma once
// The services that modules provide to the modules below them (the editor's layout for the
// store, the shell's answers for score documents, this run's undo files, ...) are installed
// here and nowhere else, at start-up, and removed at shutdown. A service that no module
// provides yet stays inert; the program can list those (ListInertServices).

#include <memory>

#include "document/line_symbol_writer.h"
#include "images/image_files.h"
#include "platform/gui/color_dlg.h"

namespace vuvoze {

class CScoreMidiService;
class CScoreUndoTempFiles;
class IScoreControllerBridge;
class IScoreMidi;
class IScoreUndoFiles;
class IScoreDocShell;
class IProgramOptions;
class IPaletteState;
class IScoreDialogs;
class ITextStyleDialog;
class IGuitarChordDialog;
class IRepeatsDialog;
class IPropertyDialogs;
class CQtGuitarChordDialog;
class IStepDrawingTrace;
class IRecognitionDialogs;
class ISequencerHooks;
class ISequencerUi;
class CProgramSequencer;
class CScoreThru;
class IMidiThruForwarder;
class IPageScanner;
class CImagePaneDocs;
class IPaneImageDocs;

class CProgramServices {
 public:
  CProgramServices();
  ~CProgramServices();
  CProgramServices(const CProgramServices&) = delete;
  CProgramServices& operator=(const CProgramServices&) = delete;

  // The services every score needs, installed before the document templates exist.
  void Install();
  // This run's whole-score undo files, installed once the files of earlier runs are removed.
  void InstallUndoFiles();
  // Puts back what was installed before, in reverse order. Safe to call twice.
  void Remove();

  // What sequence documents are given: their messages, transport and transport bar.
  CProgramSequencer& Sequencer() { return *m_pSequencer; }
  // MIDI thru onto the channel of the staff under the mouse, and drum previews.
  CScoreThru& Thru() { return *m_pThru; }

 private:
  IScoreDocShell* m_pPreviousShell = nullptr;
  IProgramOptions* m_pPreviousOptions = nullptr;
  IPaletteState* m_pPreviousPaletteState = nullptr;
  ThresholdAsker m_previousThresholdAsker;
  IScoreDialogs* m_pPreviousScoreDialogs = nullptr;
  std::unique_ptr<CScoreMidiService> m_pScoreMidi;
  IScoreMidi* m_pPreviousScoreMidi = nullptr;
  IScoreControllerBridge* m_pPreviousControllers = nullptr;
  IRecognitionDialogs* m_pPreviousRecognitionDialogs = nullptr;
  std::unique_ptr<CLineSymbolServices> m_pLineSymbols;
  std::unique_ptr<CScoreUndoTempFiles> m_pUndoFiles;
  IScoreUndoFiles* m_pPreviousUndoFiles = nullptr;
  std::unique_ptr<CProgramSequencer> m_pSequencer;
  ISequencerHooks* m_pPreviousSequencerHooks = nullptr;
  ISequencerUi* m_pPreviousSequencerUi = nullptr;
  ITextStyleDialog* m_pPreviousTextStyleDialog = nullptr;
  std::unique_ptr<CQtGuitarChordDialog> m_pGuitarChordDialog;
  IGuitarChordDialog* m_pPreviousGuitarChordDialog = nullptr;
  IRepeatsDialog* m_pPreviousRepeatsDialog = nullptr;
  IPropertyDialogs* m_pPreviousPropertyDialogs = nullptr;
  IStepDrawingTrace* m_pPreviousStepDrawingTrace = nullptr;
  std::unique_ptr<CScoreThru> m_pThru;
  // The custom colours every colour dialog of the run offers.
  CCustomColors m_customColors;
  IMidiThruForwarder* m_pPreviousThru = nullptr;
  IPageScanner* m_pPreviousPageScanner = nullptr;
  std::unique_ptr<CImagePaneDocs> m_pPaneImageDocs;
  IPaneImageDocs* m_pPreviousPaneImageDocs = nullptr;
  bool m_bInstalled = false;
};

}  // namespace vuvoze
