#pragma once
// The application object: start-up, the guarded main loop and shutdown; the program-wide
// state no document owns (new-document source flags, the cursor bundle, the scanned file in
// hand, whether the manual is installed); the rules by which documents of different kinds
// may be open together; and the key routing of the program's modeless windows.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/image_services.h"
#include "app/program_playback.h"
#include "app/program_services.h"
#include "app/score_view_services.h"
#include "images/engine_image.h"
#include "platform/gui/winapp.h"
#include "platform/scan/scan_device.h"
#include "store/text_styles.h"

class QKeyEvent;
class QObject;

namespace vuvoze {

class CMainFrame;
class CEMFDoc;
class INewScoreBuilder;
class CMidDoc;
class CSplashDlg;
class CView;
class CDocTemplate;
class IUserInterface;
class IScoreUndoFiles;

// Makes the compiled-in pictures (tool bars, splash) available; start-up calls it.
void InitPictures();

// Template masks: bit n is the n-th registered template.
constexpr uint32_t kMaskScore = 1;
constexpr uint32_t kMaskMidiOverview = 2;
constexpr uint32_t kMaskPianoRoll = 4;
constexpr uint32_t kMaskEventList = 8;
constexpr uint32_t kMaskKaraoke = 16;
constexpr uint32_t kMaskImage = 32;
constexpr uint32_t kMaskSequencer = 30;
constexpr uint32_t kMaskScoreOrSequencer = 31;
constexpr uint32_t kMaskScoreOrImage = 33;
constexpr uint32_t kMaskAny = 63;

// m_dwFlags bits.
constexpr uint32_t kFlagRecognize = 0x1;
constexpr uint32_t kFlagFromMidi = 0x2;
constexpr uint32_t kFlagOpenFilter = 0x4;
constexpr uint32_t kFlagScanner = 0x1000;
constexpr uint32_t kFlagBuildingMask = 0xA033;

class CNoteweaveApp : public CWinApp {
 public:
  // What a start is given; tests vary it, the program takes the defaults.
  struct StartOptions {
    std::vector<std::string> args;  // the command line after the program name
    bool showSplash = true;
    // Whether Shift and Ctrl are both held (the settings reset at start-up, File > Open's
    // folder); null asks the keyboard.
    std::function<bool()> shiftCtrlHeld;
    // Folders searched for the music font, in order; empty: next to the build, then the
    // installed data folder.
    std::vector<std::string> fontFolders;
    // The cursor bundle's file; empty: beside the program, then the installed data folder.
    std::string cursorBundle;
    // The SANE library to try; empty: the system's.
    std::string saneLibrary;
    // The scanners the program scans from; null: those of the SANE library (tests put a
    // scanner of their own here).
    std::function<std::unique_ptr<scan::IScanManager>()> scanManager;
    // Install the Qt message boxes and progress dialog (unless a test installed its own).
    bool installUserInterface = true;
    // The user a running copy must run as to be handed this start's file; this user when
    // not given (tests stand in a copy of another user with it).
    std::optional<uint32_t> instanceOwner;
  };

  CNoteweaveApp();
  ~CNoteweaveApp() override;
  // The live application object.
  static CNoteweaveApp* Get();

  StartOptions m_options;
  uint32_t m_dwFlags = 0;
  uint64_t m_dwStartTicks;
  std::string m_strScanFile;
  // Pages just scanned and saved, which the next Begin Recognition dialog lists first.
  std::string m_strScannedForRecognition;
  std::string m_strImportFile;  // the NIFF file the next new score imports (File > Import)
  // What fills the next new score (Score Structure's build, the System Manager's Apply to
  // New); only while it is made.
  INewScoreBuilder* m_pScoreBuilder = nullptr;
  // File > New VEZ with `builder` filling the new score under the source flag.
  void NewScoreFromBuilder(INewScoreBuilder& builder, uint32_t sourceFlag);
  bool m_bManualPresent = false;
  // The file name of the manual installed beside the program (string id).
  static constexpr uint32_t kIdsManualFile = 1177;
  bool m_bCursorLib = false;  // the cursor bundle is loaded
  CMainFrame* m_pMainFrame = nullptr;

  bool InitInstance() override;
  int ExitInstance() override;
  // The program's text-style library, made again when it is missing (after a failure in the
  // message loop dropped it), so no caller ever meets a dropped one. std::bad_alloc when it
  // cannot be made.
  CTextStyleLib& TextStyles();
  bool PreTranslateMessage(QObject* receiver, QEvent* event) override;
  bool OnIdle(long count) override;
  void OnMainLoopException(const char* what) override;
  // Opens path with the template of its kind: by the file's content where it is known
  // (Standard MIDI, RIFF MIDI, VEZ, TIFF, BMP, PDF), else by its extension. A file already
  // open comes forward (a modified one is read again when the user says so). A file that
  // cannot be opened is reported with its path; null then.
  CDocumentBase* OpenDocumentFile(const std::string& path) override;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  // The score window's commands whose ids the sequence windows use too (Rewind, Midi
  // Devices): the main frame asks here first, and they act only while a score is active.
  bool OnScoreSequenceCmdMsg(uint32_t id, CCmdUI* ui);
  // Runs the Midi devices dialog for a sequence and applies the choice; false when cancelled.
  bool ChooseMidiDevices(CMidDoc& doc);
  // The first and last measure (from 1) of a sequence's play range; 0 for an open end.
  static void PlayMeasuresOf(const CMidDoc& doc, int* first, int* last);
  // The template mask for a file: 1 score, 2 sequence, 32 page image.
  static uint32_t DocumentKindOfFile(const std::string& path);
  // A NIFF file by its form (RIFX or RIFF of type NIFF) or, when the content says nothing, its
  // extension: it is imported into a new score rather than opened.
  static bool IsNiffFile(const std::string& path);
  // The score imported (null when the file was refused or the user cancelled).
  CDocumentBase* ImportNiffFile(const std::string& file);
  // The program's help page (a file shipped with the program); empty when missing.
  std::string HelpFile() const;
  // What the help is asked for (kHelpContext, kHelpIndex, kHelpOnHelp, kHelpFinder): the help
  // page opens in the desktop's browser; help on help first shows how to use it. data: the
  // context's topic, which the one help page does not divide by.
  static constexpr unsigned kHelpContext = 1, kHelpIndex = 3, kHelpOnHelp = 4, kHelpFinder = 11;
  void WinHelp(uint32_t data, unsigned command);
  // The score views' palettes, settings and document observer.
  // Made on first use: the application object exists before Qt does.
  CScoreViewServices& ViewServices();

  // Settings (loaded at start-up, written at exit).
  bool LoadSettings();
  void SaveSettings();
  // The folder of the most recent file, else the program folder.
  std::string GetDefaultFolder() const;
  std::string GetProgramFolder() const;
  // Whether Shift and Ctrl are both held now.
  bool ShiftAndCtrlHeld() const;
  // Finds the music font; sets the face and warns (105) when it is missing.
  void CheckMusicFont();

  int CountOpenDocuments(uint32_t mask) const;
  // The auto-save file's name pattern as stored; setting it names the file anew.
  const std::string& AutoSavePattern() const { return m_strAutoSavePattern; }
  void SetAutoSavePattern(const std::string& pattern);
  // Every open score saves itself automatically when its rule says so (a timer asks).
  void CheckAutoSaves();
  CDocTemplate* GetDocTemplate(uint32_t mask) const;
  // The mask bit of the active view's kind AND-ed with mask; 0 without one.
  uint32_t IsActiveViewOf(uint32_t mask) const;
  CView* GetActiveView() const;
  CDocumentBase* GetActiveDocument() const;
  QWidget* GetBar(uint32_t id) const;
  void UpdateFrameMenu(uint32_t kind);

  // The graphical controllers' display (0-15) in the low four bits of byte 104 of the VEZView
  // block and of every open score's, the kind kept; Filled and Line View (2, 3) suspend
  // editing until another display is chosen (view/controller_display.h).
  void SetViewColorMode(int mode);
  // The open scores, in the order they were opened.
  std::vector<CEMFDoc*> OpenScores() const;
  // The windows open on the sequences of the open scores (of score only, when given).
  int CountLinkedMidiViews(CEMFDoc* score) const;
  // Before a score is made or opened: the sequencer's documents and, with linkedToo, the
  // windows of the open scores' sequences are closed after asking (message 28); false when
  // the user cancelled the question or a save.
  bool CloseSequencerWindows(bool linkedToo);
  // File > New > New VEZ: a new score from the source m_dwFlags names; null when none was made.
  CDocumentBase* NewScoreDocument();
  // With a score window in front whose sequence the mini console does not drive (yet), the
  // console's Rewind, Stop and Play are the score's Playback commands: the one a button stands
  // for; 0 otherwise (the console drives its own sequence).
  uint32_t ScoreCommandForTransport(uint32_t button);

  // The document-kind rules.
  // Shows a document already read (null: it refused, and nothing happens) after closeOthers
  // has asked about and closed the windows it replaces; when it returns false (the user
  // cancelled) the document is dropped and the active document stays. The one shown.
  CDocumentBase* ShowAfterClosing(CDocTemplate& tmpl, std::unique_ptr<CDocumentBase> doc,
                                  const std::function<bool()>& closeOthers);
  int AskCloseDocuments(uint32_t messageId, const std::string& kindText);
  int CloseScoreAndMidiDocuments();

  // ---- scanning (scan_commands.cpp) ----
  // File > Scan Music > Acquire, owned by parent: pages are scanned with the Scan dialog, or
  // the scanner's own interface, and saved and recognised, opened in the image editor, or
  // dropped. From a score's window they are recognised into that score; from any other the
  // open scores and sequences are closed first (after asking) for a new one. forPageList:
  // for the list of a recognition being set up (no document is closed, and the pages saved
  // are handed back in *file instead of being recognised). False when nothing was scanned.
  bool AcquirePages(QWidget* parent, bool forPageList, std::string* file);
  // The scanning loop through the scanner's own interface.
  bool ScanWithScannerInterface(QWidget* parent, bool forPageList, std::string* file);
  // What becomes of a batch of scanned pages (page images); each takes the pages over.
  // SaveScannedPages asks for a file, writes every page into it as one multi-page TIFF and,
  // with recognize, recognises it (into the active score, else into a new one); 1 when
  // saved (the path in *saved), 0 when there were no pages, the user cancelled (the pages
  // stay) or the file could not be written (the pages stay, after a message).
  int SaveScannedPages(std::vector<ImagePtr>& pages, bool recognize, std::string* saved = nullptr);
  // A new page-image document with the pages (at most 32; the others are dropped).
  void OpenScannedPages(std::vector<ImagePtr>& pages);
  int DiscardScannedPages(std::vector<ImagePtr>& pages);
  // The scanners, and the one the user chose (empty: the first attached).
  scan::IScanManager& ScanManager();
  std::string m_strScanDevice;

  // Key routing for the program's modeless windows; true when the key was taken.
  bool TranslateDialogKey(QObject* receiver, QKeyEvent* key);

  // The text of the "running time" total this run adds at exit (whole seconds).
  uint32_t RunningSeconds(uint64_t now) const;

  // Did the last start end early because another copy took its command line?
  bool HandedOver() const { return m_bHandedOver; }
  // The program's playback (null before the timing library is loaded).
  CProgramPlayback* Playback() const { return m_pPlayback.get(); }
  // The services installed for the modules (the sequences' transport among them).
  CProgramServices& Services() { return m_services; }

 private:
  void RegisterTemplates();
  bool ProcessCommandLine();
  void OnResetWarnings(uint32_t id);
  void OnAppExit(uint32_t id);
  // Application commands (app_commands.cpp).
  void OnFileOpen(uint32_t id);
  void OnFileNewVez(uint32_t id);
  // Edit > Score Structure (structure_commands.cpp): new scores put together from the parts,
  // staves and voices of the open scores, one for each document of the accepted structure.
  void OnScoreStructure(uint32_t id);
  void OnUpdateScoreStructure(CCmdUI& ui);
  // File > Recognize: page images with changes not saved are saved when the user says so,
  // the open scores and sequences are closed (after asking), then a new score is recognised
  // from the pages the user chooses, shown at 25%.
  void OnFileRecognize(uint32_t id);
  // Asks, for each page-image document with changes not saved, whether to save it before
  // recognition reads the files (Yes saves, No goes on with the file as saved); false when
  // the user cancelled, or a save was cancelled or failed.
  bool SaveImageEditsBeforeRecognition();
  // A score fresh from recognition (File > Recognize, or pages just scanned) is shown whole
  // at 25%; then the score is asked to offer the unification of its signatures and to show
  // its System Report.
  void ShowRecognizedScore();
  // File > Import: each NIFF file chosen becomes a new score.
  void OnFileImport(uint32_t id);
  void OnFileNewMidi(uint32_t id);
  // View > Convert MIDI to VEZ: a new score made of the active sequence.
  void OnConvertMidiToVez(uint32_t id);
  void OnUpdateConvertMidiToVez(CCmdUI& ui);
  void OnHelp(uint32_t id);
  // Help > Manual (pdf) > On My Computer: the manual installed beside the program, else the
  // PDF the user picks (the place is kept).
  void OnManualOnComputer(uint32_t id);
  // Help on help: the notice of how the help is used, then the help page's section on it.
  void OnHelpUsing(uint32_t id);
  void OnFilePrintSetup(uint32_t id);
  void OnAppAbout(uint32_t id);
  void OnHelpDealers(uint32_t id);
  // File > Scan Music > Acquire and Select Scanner; enabled when SANE was found at start-up.
  void OnScan(uint32_t id);
  void OnUpdateScan(CCmdUI& ui);
  // File > Scan Music > Choose Interface: the program's Scan dialog or the scanner's own.
  void OnChooseScanInterface(uint32_t id);
  void OnUpdateChooseScanInterface(CCmdUI& ui);
  // Playback of the active score's sequence (score_play_commands.cpp).
  void OnScorePlayPause(uint32_t id);
  void OnUpdateScorePlayPause(CCmdUI& ui);
  void OnScoreStop(uint32_t id);
  void OnUpdateScoreStop(CCmdUI& ui);
  // Playback > Refresh MIDI: the active score's sequence is made again from the score.
  void OnScoreRefreshMidi(uint32_t id);
  // Enabled while a score window is active.
  void OnUpdateScoreCommand(CCmdUI& ui);
  // Playback > Lock to Time Signature, Sound Grace Notes, Swing and Trills.
  void OnScorePlaybackOption(uint32_t id);
  void OnUpdateScorePlaybackOption(CCmdUI& ui);
  // Window > Event List, Overview and Karaoke View (33132-33134) of a sequence: the event
  // list on the track of the active sequencer view, else the first track of notes. (A score
  // window's own document opens its sequence's views.)
  void OnMidiWindow(uint32_t id);
  void OnUpdateMidiWindow(CCmdUI& ui);
  // Playback > Rewind: the score's sequence back to the start of its play range.
  void OnScoreRewind(uint32_t id);
  // Enabled while the active score has a sequence.
  void OnUpdateScoreHasSequence(CCmdUI& ui);
  void OnScoreStepTimeRecord(uint32_t id);
  void OnUpdateScoreStepTimeRecord(CCmdUI& ui);
  // Playback > Set Play Range...: the measures played and whether they loop.
  void OnScorePlayRange(uint32_t id);
  // Playback > Console...: the playback console of the score's sequence, shown or closed.
  void OnScoreConsole(uint32_t id);
  void OnUpdateScoreConsole(CCmdUI& ui);
  // Playback > Mini Console: the transport bar drives the score's sequence, or is hidden.
  void OnScoreMiniConsole(uint32_t id);
  void OnUpdateScoreMiniConsole(CCmdUI& ui);
  // Whether the mini console can be seen (View > Mini Console's check too).
  bool MiniConsoleShown() const;
  // Playback > Midi Devices...: the outputs and inputs of the score's sequence.
  void OnScoreMidiDevices(uint32_t id);
  // Options > Virtual Drum Kit and Virtual Drum Kit Definition... of a score window: the
  // kit of the score's sequence.
  void OnScoreDrumKit(uint32_t id);
  void OnUpdateScoreDrumKit(CCmdUI& ui);
  void OnScoreDrumKitDefinition(uint32_t id);
  void OnUpdateScoreMidiDevices(CCmdUI& ui);
  // The active document when it is a score with its store and header; else null.
  CEMFDoc* ActiveScore() const;
  // Gives the score views what the follow display and their activation ask of a score's
  // sequence (acknowledgements, the idle test, the hand-over of the follow window).
  void InstallScoreFollow();
  // The score's sequence when it has one (none is made).
  CMidDoc* ScoreSequenceOf(CEMFDoc& score);
  // A score view became active: another sequence that plays or records stops, the score's
  // sequence posts its follow messages to the view, and an open console turns to it.
  void OnScoreViewActivated(CEMFDoc& score, QObject* view);
  // The sequence of the active score, built and given its playback (null: no score is
  // active, or its sequence cannot be made).
  CMidDoc* ActiveScoreSequence(bool make);
  // Closes the open documents of the masks, saving modified ones; false when the user
  // cancelled a save.
  bool CloseDocumentsOf(uint32_t masks);
  // Makes the text-style library unless there is one (none when memory ran out).
  void MakeTextStyles();
  friend struct AppCommands;
  friend struct ScoreSequenceCommands;

  std::unique_ptr<CSplashDlg> m_pSplash;
  std::unique_ptr<IUserInterface> m_pUi;
  IUserInterface* m_pPreviousUi = nullptr;
  // The services installed for the modules while the program runs.
  CProgramServices m_services;
  std::unique_ptr<CProgramPlayback> m_pPlayback;
  std::unique_ptr<CScoreViewServices> m_pViewServices;
  // The image documents' settings and tool bar.
  CImageServices m_imageServices;
  std::unique_ptr<scan::IScanManager> m_pScanManager;
  // The stored auto-save setting, written back as it was read.
  std::string m_strAutoSavePattern;
  bool m_bHandedOver = false;
  bool m_bStarted = false;
  bool m_bSettingsLoaded = false;
  std::unique_ptr<QTimer> m_pAutoSaveTimer;
  // The program's text-style library, made at start-up, dropped at exit and made afresh
  // after a failure in the message loop.
  std::unique_ptr<CTextStyleLib> m_pTextStyles;
  // The "Maximum voices" index chosen in the last MIDI to VEZ conversion of this run, offered
  // by the next one.
  int m_nMidiMaxVoicesIndex = 1;
};

}  // namespace vuvoze
