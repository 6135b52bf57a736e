#include "app/app.h"
#include "platform/gfx/units.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QStandardPaths>
#include <filesystem>
#include <future>
#include <new>

#include "app/mainframe.h"
#include "app/msgbox.h"
#include "app/neighbours.h"
#include "app/placeholder_docs.h"
#include "app/program_sequencer.h"
#include "app/progress_dlg.h"
#include "app/settings.h"
#include "app/shell_registration.h"
#include "app/splash.h"
#include "app/startup_checks.h"
#include "app/transport_bar.h"
#include "convert/playback_tables.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "document/undo_temp_files.h"
#include "editor/store_services.h"
#include "editor/view_settings.h"
#include "midi/mid_doc.h"
#include "midi/sequence_views.h"
#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/doctemplate.h"
#include "platform/scan/scanner_check.h"
#include "platform/timing/clock.h"
#include "platform/timing/timing_library.h"
#include "playback/drum_kit.h"
#include "playback/midi_recorder.h"
#include "playback/sequence_playback.h"
#include "scoremidi/score_midi_api.h"
#include "sequencer/event_list.h"
#include "sequencer/mid_frames.h"
#include "sequencer/mid_view.h"
#include "store/program_options.h"
#include "store/vez_doc_settings.h"
#include "structure/transpose_options.h"
#include "view/controller_display.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"

// Outside any namespace, as the resource macro needs.
static void InitPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace vuvoze {

void InitPictures() { InitPictureResources(); }

namespace {

namespace fs = std::filesystem;

// How often the open scores are asked whether their automatic save is due.
constexpr int kAutoSaveTickMs = 10000;

constexpr uint32_t kIdsMaker = 1;
constexpr uint32_t kIdsAppName = 12;
constexpr uint32_t kIdsFontWarning = 105;
constexpr uint32_t kIdsCursorWarning = 166;
constexpr uint32_t kIdsUndoFilesRemoved = 60;
constexpr uint32_t kIdsCongratulations = 57349;
constexpr uint32_t kIdsCriticalError = 1176;
constexpr uint32_t kIdsDoNotDisplay = 30;
constexpr uint32_t kIdsVezAndMidi = 24703;
constexpr uint32_t kIdsCloseAll = 28;
constexpr uint32_t kMachineKey = 75;

constexpr const char* kFallbackIconTheme = "Tango";

// Undo files an earlier run may leave without a word; more are reported.
constexpr int kQuietUndoFiles = 16;
// Every this many starts the user is congratulated.
constexpr int kStartsPerCongratulation = 1000;
constexpr int kRecentFiles = 4;
// The score view block's colours of the controller panes: plot of window panes in state 0,
// graph of velocity window panes.
constexpr size_t kVezViewControllerPlot = 24;
constexpr size_t kVezViewControllerCurve = 48;

constexpr uint32_t ID_VIEW_RESET_WARNINGS = 32926;
constexpr uint32_t ID_APP_EXIT = 57665;
constexpr uint32_t ID_HELP_USING = 57668;

// Byte of the VEZView block whose low four bits are the display colour mode.

bool ShiftCtrlHeld() {
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  return (m & Qt::ShiftModifier) && (m & Qt::ControlModifier);
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

struct AppCommands {
  static constexpr CommandEntry<CNoteweaveApp> kTable[] = {
      {ID_VIEW_RESET_WARNINGS, ID_VIEW_RESET_WARNINGS, &CNoteweaveApp::OnResetWarnings, nullptr},
      {ID_APP_EXIT, ID_APP_EXIT, &CNoteweaveApp::OnAppExit, nullptr},
      {57601, 57601, &CNoteweaveApp::OnFileOpen, nullptr},
      {32914, 32915, &CNoteweaveApp::OnFileOpen, nullptr},
      {57600, 57600, &CNoteweaveApp::OnFileNewVez, nullptr},
      {32820, 32820, &CNoteweaveApp::OnScoreStructure, &CNoteweaveApp::OnUpdateScoreStructure},
      {32923, 32923, &CNoteweaveApp::OnFileNewMidi, nullptr},
      {32890, 32890, &CNoteweaveApp::OnConvertMidiToVez, &CNoteweaveApp::OnUpdateConvertMidiToVez},
      {32863, 32863, &CNoteweaveApp::OnFileRecognize, nullptr},
      {57367, 57367, &CNoteweaveApp::OnFileImport, nullptr},
      {330, 334, &CNoteweaveApp::OnHelp, nullptr},
      {335, 335, &CNoteweaveApp::OnManualOnComputer, nullptr},
      {336, 336, &CNoteweaveApp::OnHelp, nullptr},
      {ID_HELP_USING, ID_HELP_USING, &CNoteweaveApp::OnHelpUsing, nullptr},
      {57606, 57606, &CNoteweaveApp::OnFilePrintSetup, nullptr},
      {57664, 57664, &CNoteweaveApp::OnAppAbout, nullptr},
      {32948, 32948, &CNoteweaveApp::OnHelpDealers, nullptr},
      {32867, 32868, &CNoteweaveApp::OnScan, &CNoteweaveApp::OnUpdateScan},
      {32949, 32950, &CNoteweaveApp::OnChooseScanInterface, &CNoteweaveApp::OnUpdateChooseScanInterface},
      {32869, 32869, &CNoteweaveApp::OnScorePlayPause, &CNoteweaveApp::OnUpdateScorePlayPause},
      {32870, 32870, &CNoteweaveApp::OnScoreStop, &CNoteweaveApp::OnUpdateScoreStop},
      {32937, 32937, &CNoteweaveApp::OnScoreRefreshMidi, &CNoteweaveApp::OnUpdateScoreCommand},
      {32954, 32956, &CNoteweaveApp::OnScorePlaybackOption, &CNoteweaveApp::OnUpdateScorePlaybackOption},
      {32794, 32794, &CNoteweaveApp::OnScorePlaybackOption, &CNoteweaveApp::OnUpdateScorePlaybackOption},
      {32791, 32792, &CNoteweaveApp::OnScorePlaybackOption, &CNoteweaveApp::OnUpdateScorePlaybackOption},
      {33132, 33134, &CNoteweaveApp::OnMidiWindow, &CNoteweaveApp::OnUpdateMidiWindow},
      {32881, 32881, &CNoteweaveApp::OnScorePlayRange, &CNoteweaveApp::OnUpdateScoreCommand},
      {32872, 32872, &CNoteweaveApp::OnScoreConsole, &CNoteweaveApp::OnUpdateScoreConsole},
      {32873, 32873, &CNoteweaveApp::OnScoreMiniConsole, &CNoteweaveApp::OnUpdateScoreMiniConsole},
  };
};

CNoteweaveApp::CNoteweaveApp() : m_dwStartTicks(TickCount64()) {}

CNoteweaveApp::~CNoteweaveApp() {
  if (m_pUi) SetUserInterface(m_pPreviousUi);
}

CNoteweaveApp* CNoteweaveApp::Get() { return dynamic_cast<CNoteweaveApp*>(CWinApp::Current()); }

CScoreViewServices& CNoteweaveApp::ViewServices() {
  if (!m_pViewServices) m_pViewServices = std::make_unique<CScoreViewServices>();
  return *m_pViewServices;
}

bool CNoteweaveApp::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CNoteweaveApp>(this, AppCommands::kTable, id, ui) || CWinApp::OnCmdMsg(id, ui);
}

bool CNoteweaveApp::InitInstance() {
  InitPictures();
  // Standard actions take the desktop's icon theme; where it has none (or no desktop runs),
  // the free theme that the setup installs.
  QIcon::setFallbackThemeName(kFallbackIconTheme);
  Attach();
  if (m_options.installUserInterface) {
    m_pUi = std::make_unique<CQtUserInterface>();
    m_pPreviousUi = SetUserInterface(m_pUi.get());
    if (m_pPreviousUi) {  // a user interface is in place already (a test's): keep it
      SetUserInterface(m_pPreviousUi);
      m_pUi.reset();
      m_pPreviousUi = nullptr;
    }
  }

  // Whether scanning can be offered (step 12) is asked of SANE beside the steps before it:
  // loading SANE and its backends, which may look for devices, need not hold up the frame.
  std::future<scan::SaneStatus> sane =
      std::async(std::launch::async, [library = m_options.saneLibrary] { return scan::CheckSane(library); });

  // 1. The splash window.
  if (m_options.showSplash) {
    m_pSplash = std::make_unique<CSplashDlg>();
    m_pSplash->Create();
  }
  // 2. The profile belongs to the maker and the program.
  QCoreApplication::setOrganizationName(QString::fromStdString(LoadString(kIdsMaker)));
  QCoreApplication::setApplicationName(QString::fromStdString(LoadString(kIdsAppName)));

  // 3. Settings of another version (or Shift+Ctrl held) start over from the defaults.
  int version = GetSettingInt(kSetIniVersion);
  bool keysHeld = ShiftAndCtrlHeld();
  if ((version != 0 && version != kSettingsVersion) || keysHeld) {
    if (keysHeld) QApplication::beep();
    DeleteSettings();
  }

  // 4. The music font.
  CheckMusicFont();
  // 5, 6. Recent files and settings.
  LoadStdProfileSettings(kRecentFiles);
  if (!LoadSettings()) return false;
  // 7. The timing library, and the playback over it.
  if (!LoadMidiTimerDll()) return false;
  m_pPlayback = std::make_unique<CProgramPlayback>(CTimingLibrary::Instance());
  InstallScoreFollow();
  // 8. The cursor bundle.
  m_bCursorLib =
      LoadCursorBundle(m_options.cursorBundle.empty() ? DefaultCursorBundles() : std::vector{m_options.cursorBundle});
  if (!m_bCursorLib) MessageBoxId(kIdsCursorWarning, kMbOk | kMbIconWarning);

  // 9. Playback defaults (the conversion reads the four options from the VEZDocument block),
  // instrument names, the text-style library.
  SetScoreMidiOption(g_AppSettings.Dword(kAppShowBits) & kAppSequenceOption);
  InitInstrumentNames(g_strInstrNamesFile);
  MakeTextStyles();

  // The services modules provide to the modules below them.
  m_services.Install();

  // 10. Document templates.
  RegisterTemplates();

  // 11. The main frame, unless another copy runs: then this start hands over and ends.
  std::string handOver = m_options.args.empty() ? std::string() : Absolute(m_options.args.front());
  auto frame = std::make_unique<CMainFrame>();
  m_pMainWnd = frame.get();
  m_pMainFrame = frame.get();
  if (!frame->LoadFrame(IDR_MAINFRAME, handOver, m_options.instanceOwner)) {
    m_bHandedOver = frame->HandedOver();
    m_pMainWnd = nullptr;
    m_pMainFrame = nullptr;
    if (m_pSplash) m_pSplash->CloseSplash();
    return false;
  }
  frame.release();
  m_pPlayback->SetFrame(m_pMainFrame);
  m_imageServices.SetFrame(m_pMainFrame);

  // 12. Scanning needs SANE.
  if (sane.get().available) m_dwFlags |= kFlagScanner;
  // 13. Undo files of an earlier run; this run's own from here on. Temporary files that
  // saves killed midway left beside their targets go too.
  if (RemoveUndoFiles() > kQuietUndoFiles) MessageBoxId(kIdsUndoFilesRemoved, kMbOk | kMbIconInformation);
  files::RemoveLeftOverSaves();
  m_services.InstallUndoFiles();
  // 14. MIDI input.
  if (CTimingLibrary::Instance().CountInputDevices() > 0)
    OpenMidiInputs(GetMidiInputMask());
  else
    g_AppSettings.SetDword(kAppNoMidiInputs, 0);
  // 15. The command line.
  if (!m_options.args.empty() && !ProcessCommandLine()) return false;
  // 16. The manual.
  std::error_code ec;
  m_bManualPresent = fs::exists(fs::path(GetProgramFolder()) / LoadString(kIdsManualFile), ec);
  // 17, 18. Splash away, frame up.
  if (m_pSplash) m_pSplash->CloseSplash();
  m_pMainFrame->show();
  m_pMainFrame->raise();
  // 19. One more start.
  uint16_t starts = uint16_t(g_AppSettings.Word(kAppStartCount) + 1);
  g_AppSettings.SetWord(kAppStartCount, starts);
  if (starts != 0 && starts % kStartsPerCongratulation == 0)
    MessageBoxId(kIdsCongratulations, kMbOk | kMbIconInformation, 0, std::to_string(starts));
  m_bStarted = true;
  return true;
}

void CNoteweaveApp::RegisterTemplates() {
  RemoveAllTemplates();
  // Scores, the four sequencer views, page images: the order gives each its mask bit.
  AddDocTemplate(std::make_unique<CDocTemplate>(
      129,
      [this] {
        std::unique_ptr<CEMFDoc> doc = CEMFDoc::CreateObject();
        if (doc) ViewServices().Attach(*doc);
        return std::unique_ptr<CDocumentBase>(std::move(doc));
      },
      [](CDocTemplate& t, CDocumentBase&) -> CMDIChildWnd* {
        auto* frame = new CEMFFrame(t);
        // Score windows open maximised when the view option says so.
        constexpr uint8_t kMaximiseScoreWindows = 0x20;
        if (g_VezViewSettings.Byte(0) & kMaximiseScoreWindows) frame->setProperty("openMaximized", true);
        return frame;
      },
      [this](CDocTemplate& t, CDocumentBase& d) -> CView* {
        return new CEMFView(t, static_cast<CEMFDoc&>(d), ViewServices().Environment());
      }));
  RegisterShellFileType(129, 1, nullptr, QCoreApplication::applicationFilePath().toStdString());
  // The four sequencer templates hold real sequences. A MIDI file opens in the piano roll of
  // its first track with notes (the sequence template's own frame), whose frame holds the
  // graphical controllers' pane under it; Window > Overview shows all tracks.
  for (uint32_t id : {20753u, 20483u, 20752u, 266u})
    AddDocTemplate(std::make_unique<CDocTemplate>(
        id,
        [this] {
          auto doc = std::make_unique<CMidDoc>();
          if (m_pPlayback) m_pPlayback->AttachTo(*doc);
          return std::unique_ptr<CDocumentBase>(std::move(doc));
        },
        id == kTemplatePianoRoll || id == kTemplateOverview
            ? CDocTemplate::FrameFactory(
                  [](CDocTemplate& t, CDocumentBase&) -> CMDIChildWnd* { return new CMidiChildSplitterWnd(t); })
            : CDocTemplate::FrameFactory(),
        [id](CDocTemplate& t, CDocumentBase& d) -> CView* {
          const int kind = id == kTemplateOverview ? kViewPianoRoll : ViewKindOfTemplate(id);
          if (CView* view = CreateSequencerView(t, d, kind)) return view;
          return new CPlaceholderView(t, d, kind);
        }));
  AddDocTemplate(m_imageServices.MakeTemplate());
}

bool CNoteweaveApp::ProcessCommandLine() {
  const std::vector<std::string>& args = m_options.args;
  bool print = args.size() >= 2 && (args[0] == "-p" || args[0] == "--print" || args[0] == "/p");
  const std::string& file = print ? args[1] : args[0];
  // A file that cannot be opened has been reported; the program goes on without it.
  CDocumentBase* doc = OpenDocumentFile(Absolute(file));
  if (doc && print && m_pMainFrame) m_pMainFrame->route(ID_FILE_PRINT);
  return true;
}

int CNoteweaveApp::ExitInstance() {
  UnloadCursorBundle();
  m_bCursorLib = false;
  UnloadMidiTimerDll();
  m_pTextStyles.reset();
  CloseMidiInputs();
  // A start that only handed its file to the running copy writes nothing: the running copy
  // owns the settings.
  if (m_bSettingsLoaded && !m_bHandedOver) {
    SaveSettings();
    SaveStdProfileSettings();
    profile::Flush();
  }
  RemoveAllTemplates();
  m_imageServices.SetFrame(nullptr);
  if (m_pPlayback) m_pPlayback->SetFrame(nullptr);
  m_pPlayback.reset();
  // The scores are closed: their undo files are gone, and this run's folder goes now.
  m_services.Remove();
  delete m_pMainFrame;
  m_pMainFrame = nullptr;
  m_pMainWnd = nullptr;
  m_pSplash.reset();
  if (m_pUi) {
    SetUserInterface(m_pPreviousUi);
    m_pUi.reset();
  }
  Detach();
  return 0;
}

bool CNoteweaveApp::PreTranslateMessage(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !m_pMainFrame) return false;
  auto* w = qobject_cast<QWidget*>(receiver);
  if (!w) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // An armed drum kit (of the sequence the transport drives, the active one, or the active
  // score's) has the keyboard of every window but a modal dialog (the playback console that
  // arming opens may well have the focus): every key plays or is swallowed, and no accelerator
  // runs.
  if (!QApplication::activeModalWidget())
    for (CMidDoc* doc : {Services().Sequencer().TransportDocument(), dynamic_cast<CMidDoc*>(GetActiveDocument()),
                         ActiveScoreSequence(false)})
      if (CSequencePlayback* seq = doc ? CSequencePlayback::Of(*doc) : nullptr)
        if (DrumKitKey(*seq, type == QEvent::KeyPress, key->key(), key->modifiers() & Qt::ShiftModifier,
                       key->modifiers() & Qt::ControlModifier, key->isAutoRepeat()))
          return true;
  // The playback console is modeless: its keys go where the program's keys go (the space bar
  // plays the sequence, ',' rewinds it, others reach the score window).
  if (Services().Sequencer().IsConsoleWindow(w->window()) && !QApplication::activeModalWidget())
    return TranslateDialogKey(w, key);
  if (type != QEvent::KeyPress || w->window() != m_pMainFrame || IsTextEntryWidget(w)) return false;
  return m_pMainFrame->TranslateAccelerator(key);
}

bool CNoteweaveApp::OnIdle(long count) { return CWinApp::OnIdle(count); }

void CNoteweaveApp::MakeTextStyles() {
  if (!m_pTextStyles) m_pTextStyles.reset(new (std::nothrow) CTextStyleLib);
}

CTextStyleLib& CNoteweaveApp::TextStyles() {
  MakeTextStyles();
  if (!m_pTextStyles) throw std::bad_alloc();
  return *m_pTextStyles;
}

void CNoteweaveApp::OnMainLoopException(const char* what) {
  CWinApp::OnMainLoopException(what);
  // Whatever was playing stops and the shared objects are dropped, since the failure may
  // have left them half-changed; they are made afresh at once so that the rest of the run
  // never meets a freed object (and playback works again without a restart).
  UnloadMidiTimerDll();
  m_pTextStyles.reset();
  CloseMidiInputs();
  MessageBoxId(kIdsCriticalError, kMbOk | kMbIconStop);
  LoadMidiTimerDll();
  MakeTextStyles();
  if (CTimingLibrary::Instance().CountInputDevices() > 0) OpenMidiInputs(GetMidiInputMask());
}

// ---- settings ----

bool CNoteweaveApp::LoadSettings() {
  g_AppSettings.Load();
  g_ImageDocSettings.Load();
  g_ImageViewSettings.Load();
  g_VezDocSettings.Load();
  g_VezViewSettings.Load();
  // The record-rectangle drawing aid never survives a restart.
  g_VezViewSettings.SetByte(1, g_VezViewSettings.Byte(1) & ~0x20);
  g_MidiViewSettings.Load();
  // The karaoke view's "Show dashes and underlines" is the block's second byte.
  CMidiEnvironment::Program().bShowLyricDashes = g_MidiViewSettings.Byte(1) != 0;
  // Its first byte is the graphical controller view's choice; the view's colours are those of
  // the score's controller panes (plot of state 0, velocity graph).
  CMidiEnvironment::Program().nControllerSelection = g_MidiViewSettings.Byte(0);
  CMidiEnvironment::Program().crControllerPlot = g_VezViewSettings.Dword(kVezViewControllerPlot);
  CMidiEnvironment::Program().crControllerCurve = g_VezViewSettings.Dword(kVezViewControllerCurve);
  g_VdkSettings.Load();
  if (g_VdkSettings.Word(0) == 0xFFFF) ResetDrumKeyMapDefaults();
  g_DrumSetSettings.Load();
  if (g_DrumSetSettings.Byte(0) == 0xFF) InitDefaultDrumMap(g_DrumSetSettings.Data());
  g_TransposeSettings.Load();
  FillDefaultTransposeSettings(g_TransposeSettings.Data());

  m_strAutoSavePattern = GetSettingString(kSetAutoSaveFile);
  g_strAutoSaveFile = ExpandAutoSavePattern(m_strAutoSavePattern);
  g_ScannerSettings.Load();
  g_ScannerSettings.SetWord(4, uint16_t(int16_t(-10)));
  g_nInstallation = std::atoi(GetMachineSetting(kMachineKey, kSetInstallation).c_str());

  g_strInstrNamesFile = GetSettingString(kSetInstrNames);
  g_strScoreFolder = GetSettingString(kSetScoreFolder);
  g_strMidiFolder = GetSettingString(kSetMidiFolder);
  g_strImageFolder = GetSettingString(kSetImageFolder);
  g_strRecogFolder = GetSettingString(kSetRecogFolder);
  m_strScanDevice = GetSettingString(kSetScanDevice);
  g_strManualPath = GetSettingString(kSetManualPath);
  std::string folder = GetProgramFolder();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  g_strProgramFolder = folder;
  for (std::string* f : {&g_strScoreFolder, &g_strMidiFolder, &g_strImageFolder, &g_strRecogFolder})
    if (f->empty()) *f = GetDefaultFolder();
  m_bSettingsLoaded = true;
  if (!m_pAutoSaveTimer) {
    m_pAutoSaveTimer = std::make_unique<QTimer>();
    QObject::connect(m_pAutoSaveTimer.get(), &QTimer::timeout, [this] { CheckAutoSaves(); });
    m_pAutoSaveTimer->start(kAutoSaveTickMs);
  }
  return true;
}

void CNoteweaveApp::SetAutoSavePattern(const std::string& pattern) {
  m_strAutoSavePattern = pattern;
  g_strAutoSaveFile = ExpandAutoSavePattern(pattern);
}

void CNoteweaveApp::CheckAutoSaves() {
  const AutoSaveRule rule = AutoSaveRule::FromSettings(g_VezDocSettings.Data(), g_strAutoSaveFile);
  for (const auto& t : Templates()) {
    if (!(t->GetMaskBit() & kMaskScore)) continue;
    for (const auto& doc : t->Documents())
      if (auto* score = dynamic_cast<CEMFDoc*>(doc.get())) score->CheckAutoSave(rule);
  }
}

uint32_t CNoteweaveApp::RunningSeconds(uint64_t now) const { return ElapsedWholeSeconds(m_dwStartTicks, now); }

void CNoteweaveApp::SaveSettings() {
  g_AppSettings.SetDword(kAppRunningTime, g_AppSettings.Dword(kAppRunningTime) + RunningSeconds(TickCount64()));
  g_AppSettings.Save();
  g_ImageDocSettings.Save();
  g_ImageViewSettings.Save();
  // The pattern stays a pattern: its folder is found again at each start.
  WriteSettingString(kSetAutoSaveFile, g_strAutoSaveFile == ExpandAutoSavePattern(m_strAutoSavePattern)
                                           ? m_strAutoSavePattern
                                           : g_strAutoSaveFile);
  g_VezDocSettings.Save();
  g_VezViewSettings.Save();
  g_ScannerSettings.Save();
  g_MidiViewSettings.SetByte(0, CMidiEnvironment::Program().nControllerSelection);
  g_MidiViewSettings.SetByte(1, CMidiEnvironment::Program().bShowLyricDashes ? 1 : 0);
  g_MidiViewSettings.Save();
  g_VdkSettings.Save();
  g_DrumSetSettings.Save();
  g_TransposeSettings.Save();
  WriteSettingInt(kSetIniVersion, kSettingsVersion);
  // The custom instrument-name file last loaded or saved is the one of the next start.
  if (!InstrumentNamesFile().empty()) g_strInstrNamesFile = InstrumentNamesFile();
  WriteSettingString(kSetInstrNames, g_strInstrNamesFile);
  WriteSettingString(kSetManualPath, g_strManualPath);
  WriteSettingString(kSetScoreFolder, g_strScoreFolder);
  WriteSettingString(kSetMidiFolder, g_strMidiFolder);
  WriteSettingString(kSetImageFolder, g_strImageFolder);
  WriteSettingString(kSetRecogFolder, g_strRecogFolder);
  WriteSettingString(kSetScanDevice, m_strScanDevice);
}

bool CNoteweaveApp::ShiftAndCtrlHeld() const {
  return m_options.shiftCtrlHeld ? m_options.shiftCtrlHeld() : ShiftCtrlHeld();
}

std::string CNoteweaveApp::GetProgramFolder() const {
  std::string dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath().toStdString() : ".";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string CNoteweaveApp::GetDefaultFolder() const {
  if (!RecentFiles().empty()) {
    const std::string& recent = RecentFiles().front();
    size_t slash = recent.find_last_of('/');
    return slash == std::string::npos ? recent : recent.substr(0, slash);
  }
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

void CNoteweaveApp::CheckMusicFont() {
  std::string face = FindMusicFont(m_options.fontFolders.empty() ? DefaultFontFolders() : m_options.fontFolders);
  if (!face.empty()) {
    g_strMusicFace = face;
    return;
  }
  // The drawing still asks for the face by name; the font system picks a stand-in.
  g_strMusicFace = LoadString(48);
  MessageBoxId(kIdsFontWarning, kMbOk | kMbIconWarning);
}

// ---- documents and views ----

int CNoteweaveApp::CountOpenDocuments(uint32_t mask) const {
  int n = 0;
  for (const auto& t : Templates())
    if (t->GetMaskBit() & mask) n += t->CountDocuments();
  return n;
}

CDocTemplate* CNoteweaveApp::GetDocTemplate(uint32_t mask) const {
  for (const auto& t : Templates())
    if (t->GetMaskBit() & mask) return t.get();
  return nullptr;
}

CView* CNoteweaveApp::GetActiveView() const { return m_pMainFrame ? m_pMainFrame->GetActiveView() : nullptr; }

CDocumentBase* CNoteweaveApp::GetActiveDocument() const {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

uint32_t CNoteweaveApp::IsActiveViewOf(uint32_t mask) const {
  CView* v = GetActiveView();
  return v ? v->KindBit() & mask : 0;
}

QWidget* CNoteweaveApp::GetBar(uint32_t id) const { return m_pMainFrame ? m_pMainFrame->GetBar(id) : nullptr; }

void CNoteweaveApp::UpdateFrameMenu(uint32_t kind) {
  if (m_pMainFrame) m_pMainFrame->TrimMenu(kind);
}

int CNoteweaveApp::AskCloseDocuments(uint32_t messageId, const std::string& kindText) {
  const int answer =
      ShowOnceMessageBox(ProgramOptions(), kAppAskCloseDocuments,
                         {FormatString(messageId, {kindText}), LoadString(kIdsDoNotDisplay), kMbOkCancel});
  return answer ? answer : kIdOk;
}

int CNoteweaveApp::CloseScoreAndMidiDocuments() {
  if (CountOpenDocuments(kMaskScoreOrSequencer) > 0 &&
      AskCloseDocuments(kIdsCloseAll, LoadString(kIdsVezAndMidi)) == kIdCancel)
    return 0;
  for (uint32_t mask : {kMaskScore, kMaskMidiOverview, kMaskPianoRoll, kMaskEventList, kMaskKaraoke}) {
    CDocTemplate* t = GetDocTemplate(mask);
    if (!t || t->CountDocuments() == 0) continue;
    if (!t->SaveAllModified()) return 0;
    t->CloseAllDocuments();
  }
  return 1;
}

bool CNoteweaveApp::TranslateDialogKey(QObject* receiver, QKeyEvent* key) {
  // Keys typed into a text field of a modeless window belong to that field: they are never
  // turned into commands or sent on to the score.
  if (IsTextEntryWidget(receiver)) return false;
  if (key->type() == QEvent::KeyPress && m_pMainFrame && m_pMainFrame->TranslateAccelerator(key)) return true;
  CMidDoc* doc = m_pMainFrame ? Services().Sequencer().TransportDocument() : nullptr;
  if (CSequencePlayback* seq = doc ? CSequencePlayback::Of(*doc) : nullptr) {
    // The keys of the step-time keypad go to the view that a step-time recording writes
    // into, wherever they were typed.
    const CMidiRecorder& recorder = seq->m_Recorder;
    const bool stepKey = (key->type() == QEvent::KeyPress || key->type() == QEvent::KeyRelease) &&
                         CMidView::StepCommandOfKey(key->key(), key->modifiers() & Qt::KeypadModifier,
                                                    key->modifiers() & Qt::ControlModifier) != 0;
    if (stepKey && recorder.m_bStepTime && recorder.m_bHasTarget)
      if (auto* view = dynamic_cast<QWidget*>(recorder.m_Target.view)) {
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       ushort(key->count()));
        QCoreApplication::sendEvent(view, &copy);
        return true;
      }
    // The sequence's own keys: ',' rewinds it, the space bar plays and pauses it.
    if (key->type() == QEvent::KeyPress && key->text() == ",") return m_pMainFrame->route(ID_TRANSPORT_REWIND);
    if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Space) return m_pMainFrame->route(ID_TRANSPORT_PLAY);
  }
  if (key->type() == QEvent::KeyPress) {
    CView* view = GetActiveView();
    if (view && (view->KindBit() & kMaskScore)) {
      QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
      QCoreApplication::sendEvent(view, &copy);
      return true;
    }
  }
  return false;
}

void CNoteweaveApp::SetViewColorMode(int mode) {
  vuvoze::SetViewColorMode(ViewServices().Environment(), OpenScores(), mode);
}

std::vector<CEMFDoc*> CNoteweaveApp::OpenScores() const {
  std::vector<CEMFDoc*> scores;
  if (CDocTemplate* t = GetDocTemplate(kMaskScore))
    for (const auto& d : t->Documents())
      if (auto* score = dynamic_cast<CEMFDoc*>(d.get())) scores.push_back(score);
  return scores;
}

int CNoteweaveApp::CountLinkedMidiViews(CEMFDoc* score) const {
  int views = 0;
  for (CEMFDoc* doc : score ? std::vector<CEMFDoc*>{score} : OpenScores()) {
    if (!doc->GetScoreStore() || !doc->GetEditorHeader()) continue;
    const CMidDoc* seq = ScoreMidi().GetScoreMidDoc(doc->GetScoreStore(), doc->GetEditorHeader(), false);
    if (!seq) continue;
    for (IDocumentObserver* o : seq->Views()) views += dynamic_cast<ISequenceView*>(o) != nullptr;
  }
  return views;
}

// ---- commands ----

void CNoteweaveApp::OnResetWarnings(uint32_t) {
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | kResetWarningsMask);
}

void CNoteweaveApp::OnAppExit(uint32_t) {
  if (m_pMainFrame) m_pMainFrame->close();
}

}  // namespace vuvoze
