#include "app/program_services.h"

#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/msgbox.h"
#include "app/program_sequencer.h"
#include "app/recognition_services.h"
#include "app/settings.h"
#include "convert/playback_tables.h"
#include "convert/score_midi_service.h"
#include "dialogs/guitar_chord_dlg.h"
#include "dialogs/note_props_dlg.h"
#include "dialogs/score_dialogs_qt.h"
#include "dialogs/step_drawing_dlg.h"
#include "dialogs/text_style_dlg.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "document/undo_temp_files.h"
#include "editor/guitar_chord.h"
#include "editor/palette_state.h"
#include "editor/store_services.h"
#include "imagewin/image_pane_doc.h"
#include "imagewin/page_scanner.h"
#include "imagewin/scan_dlg.h"
#include "imagewin/scan_source_dlgs.h"
#include "imagewin/threshold_dlg.h"
#include "platform/core/ui.h"
#include "platform/gui/doctemplate.h"
#include "platform/timing/timing_library.h"
#include "playback/current_sequence.h"
#include "playback/marking_playback_dlg.h"
#include "playback/midi_player.h"
#include "scorecontext/tempo_buffer.h"
#include "sequencer/controller_view.h"
#include "sequencer/mid_frames.h"
#include "sequencer/mid_view.h"
#include "sequencer/voice_selectors.h"
#include "store/program_options.h"
#include "store/score_controller_bridge.h"
#include "store/score_editor_bridge.h"
#include "store/undo_files.h"
#include "structure/score_dialogs.h"
#include "view/palette_dialogs.h"
#include "view/repeats_dlg.h"

namespace vuvoze {

namespace {

CQtRepeatsDialog g_QtRepeatsDialog;

// The symbol property dialogs of the Properties mode, each on a copy of the values that is
// handed back on OK. (Defaults that a dialog resets at once are shared through their pointer.)
class CQtPropertyDialogs final : public IPropertyDialogs {
 public:
  bool RunMarkingPlayback(MarkingPlaybackValues& values) override { return Run<CMarkingPlaybackDlg>(values); }
  bool RunArpeggio(ArpeggioPlaybackValues& values) override { return Run<CArpeggioPropDlg>(values); }
  bool RunTrill(TrillPlaybackValues& values) override { return Run<CTrillPropDlg>(values); }
  bool RunNoteProperties(CStemProperties& properties, uint8_t* defaults) override {
    CStemProperties copy = properties;
    CStemPropDlg dlg(copy, defaults);
    if (dlg.DoModal() != IDC_OK) return false;
    properties = copy;
    return true;
  }
  bool RunTempoMark(uint16_t* noteValue, int* beats) override {
    TempoData tempo;
    tempo.m_nNoteValue = *noteValue;
    tempo.m_nBeats = *beats;
    tempo.m_nVisibility = -1;  // a mark in the score is always shown
    if (!ScoreDialogs().RunTempo(tempo)) return false;
    *noteValue = tempo.m_nNoteValue;
    *beats = tempo.m_nBeats;
    return true;
  }
  bool RunRhythmicGroup(int* divisions, int* value) override {
    return RunRhythmicGroupsDialog(divisions, value, nullptr);
  }

 private:
  template <class Dialog, class Values>
  static bool Run(Values& values) {
    Values copy = values;
    Dialog dlg(copy);
    if (dlg.DoModal() != IDC_OK) return false;
    values = copy;
    return true;
  }
};
CQtPropertyDialogs g_QtPropertyDialogs;

constexpr uint32_t kIdsCloseOthers = 29;

// What a score document asks of the shell: the application's flags (where a new score comes
// from) and the folder of the score last opened, which the next Open dialog starts in.
class CAppScoreDocShell final : public IScoreDocShell {
 public:
  uint32_t GetAppFlags() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? app->m_dwFlags : 0;
  }
  void ClearAppFlags(uint32_t bits) override {
    if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->m_dwFlags &= ~bits;
  }
  void SetLastFolder(const std::string& folder) override {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (!f.empty()) g_strScoreFolder = f;
  }
  std::string TakeRecognitionFile() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? std::exchange(app->m_strScanFile, std::string()) : std::string();
  }
  std::string TakeImportFile() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? std::exchange(app->m_strImportFile, std::string()) : std::string();
  }
  INewScoreBuilder* GetScoreBuilder() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? app->m_pScoreBuilder : nullptr;
  }
  bool RunNewScore(INewScoreBuilder& builder, uint32_t sourceFlag) override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    if (!app) return false;
    app->NewScoreFromBuilder(builder, sourceFlag);
    return true;
  }
  bool CloseOtherScores(CEMFDoc& keep) override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    CDocTemplate* scores = app ? app->GetDocTemplate(kMaskScore) : nullptr;
    if (!scores) return true;
    std::vector<CDocumentBase*> others;
    for (const auto& d : scores->Documents())
      if (d.get() != &keep) others.push_back(d.get());
    if (others.empty()) return true;
    // "This will close the rest of VEZ windows. Do you want to continue ?"
    if (app->AskCloseDocuments(kIdsCloseOthers, "VEZ") != kIdOk) return false;
    for (CDocumentBase* d : others) {
      if (!SaveModified(*d)) return false;
      scores->CloseDocument(d);
    }
    return true;
  }
};

CAppScoreDocShell g_ScoreDocShell;

// The program-wide options as the libraries below the application read them: the blocks of
// the application's settings, loaded at start-up and saved at exit.
class CAppProgramOptions final : public IProgramOptions {
 public:
  uint32_t GetShowBits() override { return g_AppSettings.Dword(kAppShowBits); }
  void SetShowBits(uint32_t bits) override { g_AppSettings.SetDword(kAppShowBits, bits); }
  int GetGreyThreshold() override { return g_ScannerSettings.Byte(kScannerGreyThreshold); }
  const uint8_t* GetDrumMap() override { return g_DrumSetSettings.Data(); }
  void SetDrumMap(const uint8_t* map) override {
    for (int i = 0; i < kDrumMapPositions; ++i) g_DrumSetSettings.SetByte(size_t(i), map[i]);
  }
  uint8_t* GetVezDocSettings() override { return g_VezDocSettings.Data(); }
  uint8_t* GetVezViewSettings() override { return g_VezViewSettings.Data(); }
  uint8_t* GetTransposeSettings() override { return g_TransposeSettings.Data(); }
  std::string GetAutoSaveFilePattern() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? app->AutoSavePattern() : IProgramOptions::GetAutoSaveFilePattern();
  }
  void SetAutoSaveFilePattern(const std::string& pattern) override {
    if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->SetAutoSavePattern(pattern);
  }
  std::string GetAutoSaveFile() override { return g_strAutoSaveFile; }
};

CAppProgramOptions g_AppProgramOptions;

// What drawing reads of the palettes: their mode (Edit Shape, hidden symbols).
class CAppPaletteState final : public IPaletteState {
 public:
  uint32_t GetMode() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? app->ViewServices().Palettes().Mode() : 0;
  }
};

CAppPaletteState g_AppPaletteState;

// Scanning as the windows below the application reach it (the Begin Recognition dialog):
// the application's scanning commands and its Scanner settings.
class CAppPageScanner final : public IPageScanner {
 public:
  bool IsAvailable() override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app && (app->m_dwFlags & kFlagScanner);
  }
  bool Acquire(QWidget* parent) override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app && app->AcquirePages(parent, false, nullptr);
  }
  bool SelectSource(QWidget* parent) override {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app && SelectScanSource(parent, app->ScanManager(), &app->m_strScanDevice);
  }
  std::string AcquireForPageList(QWidget* parent) override {
    std::string file;
    if (CNoteweaveApp* app = CNoteweaveApp::Get(); app && IsAvailable()) app->AcquirePages(parent, true, &file);
    return file;
  }
  bool UsesScannerInterface() override { return g_ScannerSettings.Byte(kScannerFlags) & kScanOwnInterface; }
  void SetScannerInterface(bool scanners) override {
    const uint8_t flags = g_ScannerSettings.Byte(kScannerFlags);
    g_ScannerSettings.SetByte(kScannerFlags, scanners ? flags | kScanOwnInterface : flags & ~kScanOwnInterface);
  }
};

CAppPageScanner g_AppPageScanner;

CQtScoreDialogs g_QtScoreDialogs;
CQtTextStyleDialog g_QtTextStyleDialog;
CStepDrawingDialogTrace g_DialogStepDrawingTrace;
CQtRecognitionDialogs g_QtRecognitionDialogs;

}  // namespace

CProgramServices::CProgramServices()
    : m_pSequencer(std::make_unique<CProgramSequencer>()), m_pThru(std::make_unique<CScoreThru>(1)) {}
CProgramServices::~CProgramServices() { Remove(); }

void CProgramServices::Install() {
  if (m_bInstalled) return;
  m_bInstalled = true;
  // Score documents read the application's flags and report the folder they came from.
  m_pPreviousShell = SetScoreDocShell(&g_ScoreDocShell);
  // The libraries below read the program's settings blocks (show bits, drum map, score and
  // view settings, grey threshold) through its options.
  m_pPreviousOptions = SetProgramOptions(&g_AppProgramOptions);
  // Drawing shows what the palettes' mode asks for.
  m_pPreviousPaletteState = g_PaletteState.Install(&g_AppPaletteState);
  // Grey pages loaded to be made black and white may ask the user for their threshold.
  m_previousThresholdAsker = SetThresholdAsker(ThresholdQuestion());
  // New scores, Page Setup and Tempo ask the user through the score dialogs.
  m_pPreviousScoreDialogs = SetScoreDialogs(&g_QtScoreDialogs);
  // Recognition asks for its pages, its options and implausible resolutions.
  m_pPreviousRecognitionDialogs = g_RecognitionDialogs.Install(&g_QtRecognitionDialogs);
  // Recognition finds ties and slurs and writes them as the notes at their ends decide.
  m_pLineSymbols = std::make_unique<CLineSymbolServices>();
  // Sequences reach the timing library through their playback, and the transport bar.
  m_pPreviousSequencerHooks = SetSequencerHooks(m_pSequencer.get());
  m_pPreviousSequencerUi = SetSequencerUi(m_pSequencer.get());
  // A piano roll's frame shows the graphical controllers of the roll's track below it.
  CMidiChildSplitterWnd::SetLowerPaneFactory([](CMidView& roll, QWidget* parent) -> QWidget* {
    CMidDoc* doc = roll.GetMidDoc();
    return doc ? new CGrCtView(roll, *doc, parent) : nullptr;
  });
  // The score-to-MIDI conversion keeps every score's sequence, for the store, the score
  // documents, the editor, the sequence model and recognition.
  // The conversion lays out the beamed stems it changes through the editor's services.
  m_pScoreMidi = std::make_unique<CScoreMidiService>(&EditorStoreServices());
  m_pPreviousScoreMidi = SetScoreMidi(m_pScoreMidi.get());
  // The tempo curves follow their measures when the store renumbers them.
  m_pPreviousControllers = SetScoreControllerBridge(&ScoreTempoRenumbering());
  // Texts take their style, and the score's styles are managed, in the Text style dialog.
  m_pPreviousTextStyleDialog = g_TextStyleDialog.Install(&g_QtTextStyleDialog);
  // Chord symbols are edited, inserted and looked up in the chord library through the Guitar
  // Chord dialog, which keeps the edit sheet's diagram clipboard for the run.
  m_pGuitarChordDialog = std::make_unique<CQtGuitarChordDialog>();
  m_pPreviousGuitarChordDialog = g_GuitarChordDialog.Install(m_pGuitarChordDialog.get());
  // The start of an alternative ending asks its passes in the Repeats dialog.
  m_pPreviousRepeatsDialog = g_RepeatsDialog.Install(&g_QtRepeatsDialog);
  // The Properties mode opens the playback dialogs of the symbols.
  m_pPreviousPropertyDialogs = g_PropertyDialogs.Install(&g_QtPropertyDialogs);
  // Step drawing stops at each record drawn and shows it.
  m_pPreviousStepDrawingTrace = g_StepDrawingTrace.Install(&g_DialogStepDrawingTrace);
  // MIDI thru plays on the channel of the staff under the mouse, to the profile's outputs
  // while no sequence is in use.
  m_pThru = std::make_unique<CScoreThru>(ReadOutputDeviceMask());
  m_pPreviousThru = SetMidiThruForwarder(m_pThru.get());
  // The Drum Set dialog sounds its drums where a preview of the sequence in use sounds.
  g_QtScoreDialogs.SetDrumPreview([this](int key, bool on) {
    constexpr uint8_t kDrumChannel = 9, kVelocity = 85;
    if (on)
      m_pThru->StartMidiNote(CTimingLibrary::Instance(), kDrumChannel, uint8_t(key), kVelocity);
    else
      m_pThru->StopMidiNote(CTimingLibrary::Instance(), kDrumChannel, uint8_t(key));
  });
  // The System Manager edits voice programs in the program combo of the score's pairing
  // with its sequence (the score's sequence when it has one).
  g_QtScoreDialogs.SetProgramComboMaker([](CEMFDoc& doc, QWidget* parent) -> QComboBox* {
    return CreateProgramCombo(ScoreMidi().GetScoreMidDoc(doc.GetScoreStore(), doc.GetEditorHeader(), false), parent);
  });
  // Every colour dialog offers the colours used so far in this run.
  g_QtScoreDialogs.SetCustomColors(&m_customColors);
  // Windows below the application scan pages through the application's scanning commands.
  m_pPreviousPageScanner = g_PageScanner.Install(&g_AppPageScanner);
  // A score window's image pane keeps the scanned pages it shows in an image document.
  m_pPaneImageDocs = std::make_unique<CImagePaneDocs>();
  m_pPreviousPaneImageDocs = g_PaneImageDocs.Install(m_pPaneImageDocs.get());
}

void CProgramServices::InstallUndoFiles() {
  if (m_pUndoFiles) return;
  m_pUndoFiles = std::make_unique<CScoreUndoTempFiles>();
  m_pPreviousUndoFiles = SetScoreUndoFiles(m_pUndoFiles.get());
}

void CProgramServices::Remove() {
  if (m_pUndoFiles) {
    SetScoreUndoFiles(m_pPreviousUndoFiles);
    m_pUndoFiles.reset();
  }
  if (!m_bInstalled) return;
  m_bInstalled = false;
  g_PaneImageDocs.Install(m_pPreviousPaneImageDocs);
  m_pPaneImageDocs.reset();
  g_PageScanner.Install(m_pPreviousPageScanner);
  g_StepDrawingTrace.Install(m_pPreviousStepDrawingTrace);
  SetMidiThruForwarder(m_pPreviousThru);
  g_TextStyleDialog.Install(m_pPreviousTextStyleDialog);
  g_GuitarChordDialog.Install(m_pPreviousGuitarChordDialog);
  m_pGuitarChordDialog.reset();
  g_RepeatsDialog.Install(m_pPreviousRepeatsDialog);
  g_PropertyDialogs.Install(m_pPreviousPropertyDialogs);
  SetScoreControllerBridge(m_pPreviousControllers);
  SetScoreMidi(m_pPreviousScoreMidi);
  m_pScoreMidi.reset();
  CMidiChildSplitterWnd::SetLowerPaneFactory(nullptr);
  SetSequencerUi(m_pPreviousSequencerUi);
  SetSequencerHooks(m_pPreviousSequencerHooks);
  SetProgramOptions(m_pPreviousOptions);
  SetScoreDocShell(m_pPreviousShell);
  g_PaletteState.Install(m_pPreviousPaletteState);
  SetThresholdAsker(std::move(m_previousThresholdAsker));
  SetScoreDialogs(m_pPreviousScoreDialogs);
  g_QtScoreDialogs.SetDrumPreview({});
  g_QtScoreDialogs.SetProgramComboMaker({});
  g_QtScoreDialogs.SetCustomColors(nullptr);
  g_RecognitionDialogs.Install(m_pPreviousRecognitionDialogs);
  m_pLineSymbols.reset();
}

}  // namespace vuvoze
