// The application's own commands: opening files of every kind, a new sequence, and help.

#include <QApplication>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/about_dlg.h"
#include "app/app.h"
#include "app/dealers_dlg.h"
#include "app/mainframe.h"
#include "app/program_playback.h"
#include "app/score_view_services.h"
#include "app/settings.h"
#include "convert/score_midi_service.h"
#include "document/score_doc_services.h"
#include "imagewin/image_doc.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/doctemplate.h"
#include "platform/timing/clock.h"
#include "platform/timing/sound_player.h"
#include "platform/timing/timing_library.h"
#include "playback/current_sequence.h"
#include "playback/playback_system.h"
#include "playback/sequence_transport.h"
#include "sequencer/drum_pattern_dlg.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kIdsReload = 26;
constexpr uint32_t kIdsOnlyDocument = 27;
constexpr uint32_t kIdsCloseAll = 28;
constexpr uint32_t kIdsCannotOpen = 65281;
constexpr uint32_t kIdsNoPrinter = 65283;
constexpr uint32_t kIdsSelectFolder = 24621;  // "Select Folder"
constexpr uint32_t kIdsSaveImageEdits = 65350;  // "%1 has changes that are not saved. ... Save ...?"
constexpr const char* kMidiKind = "MIDI";
constexpr uint32_t ID_OPEN_SCORE = 32914, ID_OPEN_IMAGE = 32915;
constexpr uint32_t kZoom25Percent = 276;            // View > Zoom > 25%
constexpr uint32_t kUnifyAfterRecognition = 61473;  // the score may unify its signatures
constexpr uint32_t kSystemReport = 61479;           // then shows its System Report
// The Open dialog's filters, in the order of its filter index (1-based in the settings).
constexpr const char* kOpenFilters =
    "VEZ Files (*.vez);;MIDI Files (*.rmi *.mid);;Image Files (*.tif *.tiff *.pdf *.bmp);;All files (*)";
constexpr const char* kNiffFilters = "NIFF Files (*.nif)";
constexpr int kFilterScore = 1, kFilterMidi = 2, kFilterImage = 3;
constexpr const char* kHelpPage = "help/index.html";
// The installed manual, else the help page's section on the manual.
constexpr uint32_t ID_HELP_MANUAL_PRESENT = 330;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The first bytes of a file (fewer when it is shorter; none when it cannot be read).
std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string out(n, '\0');
  in.read(out.data(), std::streamsize(n));
  out.resize(size_t(in.gcount()));
  return out;
}

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return Lower(fs::absolute(a, ec).lexically_normal().string()) ==
         Lower(fs::absolute(b, ec).lexically_normal().string());
}

}  // namespace

bool CNoteweaveApp::IsNiffFile(const std::string& path) {
  const std::string head = Head(path, 12);
  if (head.size() >= 12 && (head.compare(0, 4, "RIFX") == 0 || head.compare(0, 4, "RIFF") == 0))
    return head.compare(8, 4, "NIFF") == 0;
  return Lower(fs::path(path).extension().string()) == ".nif";
}

uint32_t CNoteweaveApp::DocumentKindOfFile(const std::string& path) {
  const std::string head = Head(path, 12);
  auto starts = [&head](const char* magic, size_t at = 0) {
    const size_t n = std::strlen(magic);
    return head.size() >= at + n && head.compare(at, n, magic) == 0;
  };
  if (starts("MThd") || (starts("RIFF") && starts("RMID", 8))) return kMaskMidiOverview;
  if (starts("VEZ ") || starts("EMNF")) return kMaskScore;
  if (head.size() >= 4 &&
      (head.compare(0, 4, std::string("II*\0", 4)) == 0 || head.compare(0, 4, std::string("MM\0*", 4)) == 0))
    return kMaskImage;
  if (starts("BM") || starts("%PDF")) return kMaskImage;
  // Unknown content: the extension decides.
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                              ? std::string()
                              : Lower(path.substr(dot + 1));
  if (ext == "vez") return kMaskScore;
  if (ext == "rmi" || ext == "mid") return kMaskMidiOverview;
  return kMaskImage;
}

bool CNoteweaveApp::CloseDocumentsOf(uint32_t masks) {
  for (uint32_t bit = 1; bit <= kMaskImage; bit <<= 1) {
    if (!(masks & bit)) continue;
    CDocTemplate* t = GetDocTemplate(bit);
    if (!t || t->CountDocuments() == 0) continue;
    if (!t->SaveAllModified()) return false;
    t->CloseAllDocuments();
  }
  return true;
}

CDocumentBase* CNoteweaveApp::OpenDocumentFile(const std::string& path) {
  // A file that cannot be read is reported with its path, and nothing else happens.
  {
    std::error_code ec;
    std::string reason;
    if (!fs::exists(path, ec))
      reason = "The file does not exist.";
    else if (fs::is_directory(path, ec))
      reason = "It is a folder.";
    else if (!std::ifstream(path, std::ios::binary))
      reason = "The file cannot be read.";
    if (!reason.empty()) {
      MessageBoxId(kIdsCannotOpen, kMbOk | kMbIconWarning, 0, path, reason);
      return nullptr;
    }
  }
  // A NIFF file is not a document of its own: it is imported into a new score, as File >
  // Import does (a file named on the command line or dropped had opened as a page image).
  if (IsNiffFile(path)) return ImportNiffFile(path);
  const uint32_t mask = DocumentKindOfFile(path);
  CDocTemplate* tmpl = GetDocTemplate(mask);
  if (!tmpl) return nullptr;
  // A PDF's pages open as a TIFF file made of them; when no file can be made nothing closes.
  if (mask == kMaskImage && Lower(fs::path(path).extension().string()) == ".pdf") {
    const std::string tiff = CImageDoc::PdfPagesFile(path);
    return tiff.empty() ? nullptr : OpenDocumentFile(tiff);
  }
  // Open already: it comes forward, or is read again when it was changed and the user asks.
  CDocumentBase* reloaded = nullptr;
  for (const auto& d : tmpl->Documents()) {
    if (!SamePath(d->GetPathName(), path)) continue;
    if (d->IsModified() && MessageBoxId(kIdsReload, kMbYesNo | kMbIconQuestion, 0, d->GetTitle()) == kIdYes) {
      reloaded = d.get();
      break;
    }
    for (IDocumentObserver* o : d->Views())
      if (auto* v = dynamic_cast<CView*>(o); v && v->GetParentFrame() && m_pMainFrame) {
        m_pMainFrame->MdiArea()->setActiveSubWindow(v->GetParentFrame());
        break;
      }
    return d.get();
  }
  // The file is read whole before anything is asked or closed: a file that cannot open leaves
  // every window as it was (a document read again among them), and its message says why.
  std::unique_ptr<CDocumentBase> doc = tmpl->ReadDocument(path);
  if (!doc) return nullptr;
  if (reloaded) tmpl->CloseDocument(reloaded);
  CDocumentBase* shown = ShowAfterClosing(*tmpl, std::move(doc), [this, mask] {
    if (mask == kMaskMidiOverview) {
      // A sequence of its own is the only document.
      if (CountOpenDocuments(kMaskAny) == 0) return true;
      return AskCloseDocuments(kIdsOnlyDocument, kMidiKind) != kIdCancel && CloseDocumentsOf(kMaskAny);
    }
    // Scores and page images do not stay beside sequences of their own.
    return CloseSequencerWindows(mask == kMaskScore);
  });
  if (shown) AddToRecentFileList(path);
  return shown;
}

CDocumentBase* CNoteweaveApp::ShowAfterClosing(CDocTemplate& tmpl, std::unique_ptr<CDocumentBase> doc,
                                               const std::function<bool()>& closeOthers) {
  if (!doc) return nullptr;
  if (!closeOthers()) {
    CDocTemplate::DiscardDocument(std::move(doc));
    return GetActiveDocument();
  }
  return tmpl.ShowDocument(std::move(doc));
}

void CNoteweaveApp::OnFileOpen(uint32_t id) {
  int filter = g_AppSettings.Byte(kAppOpenFilter);
  if (id == ID_OPEN_SCORE || id == ID_OPEN_IMAGE) {
    filter = id == ID_OPEN_SCORE ? kFilterScore : kFilterImage;
  } else if (CView* v = GetActiveView()) {
    filter = (v->KindBit() & kMaskScore) ? kFilterScore : (v->KindBit() & kMaskImage) ? kFilterImage : kFilterMidi;
  }
  if (filter < 1 || filter > 4) filter = kFilterScore;
  // The folder of the active kind of document, else the score folder; documents by default.
  std::string folder = g_strScoreFolder;
  if (IsActiveViewOf(kMaskImage))
    folder = g_strImageFolder;
  else if (IsActiveViewOf(kMaskSequencer))
    folder = g_strMidiFolder;
  // Shift+Ctrl held: the user first picks the folder the dialog opens in.
  if (ShiftAndCtrlHeld()) {
    QApplication::beep();
    IUserInterface::FileRequest pick;
    pick.title = LoadString(kIdsSelectFolder);
    pick.folder = folder;
    if (std::string picked = Ui().AskFolder(pick); !picked.empty()) folder = picked;
  }
  if (folder.empty()) folder = GetDefaultFolder();
  IUserInterface::FileRequest request;
  request.title = "Open";
  request.folder = folder;
  request.filters = kOpenFilters;
  request.filterIndex = filter - 1;
  request.defaultSuffix = "vez";
  request.multiple = true;
  const std::vector<std::string> chosen = Ui().AskOpenFileNames(request);
  if (chosen.empty()) return;
  g_AppSettings.SetByte(kAppOpenFilter, uint8_t(request.filterIndex + 1));
  for (const std::string& f : chosen) OpenDocumentFile(f);
}

bool CNoteweaveApp::CloseSequencerWindows(bool linkedToo) {
  const bool linked = linkedToo && CountLinkedMidiViews(nullptr) > 0;
  if (CountOpenDocuments(kMaskSequencer) == 0 && !linked) return true;
  if (AskCloseDocuments(kIdsCloseAll, kMidiKind) == kIdCancel) return false;
  if (!CloseDocumentsOf(kMaskSequencer)) return false;
  if (linked)
    for (CEMFDoc* score : OpenScores())
      if (CMidDoc* seq = ScoreSequenceOf(*score)) seq->CloseAllFrames();
  return true;
}

void CNoteweaveApp::OnFileNewVez(uint32_t) { NewScoreDocument(); }

CDocumentBase* CNoteweaveApp::NewScoreDocument() {
  CDocTemplate* t = GetDocTemplate(kMaskScore);
  if (!t) return nullptr;
  // A new score takes the sequencer's place: its views, and those of the open scores'
  // sequences, are closed (after asking). An imported file is read first, so that one that
  // cannot be imported closes nothing; the other sources are asked about after the question.
  if (m_dwFlags & kSourceNiff) {
    std::unique_ptr<CDocumentBase> doc = t->ReadDocument("");
    return doc ? ShowAfterClosing(*t, std::move(doc), [this] { return CloseSequencerWindows(true); }) : nullptr;
  }
  if (!CloseSequencerWindows(true)) return nullptr;
  // The score's new-document step builds the score from the source the flags name (the New
  // Document dialog when none).
  return t->OpenDocumentFile("");
}

void CNoteweaveApp::OnConvertMidiToVez(uint32_t) {
  auto* source = dynamic_cast<CMidDoc*>(GetActiveDocument());
  auto* service = dynamic_cast<CScoreMidiService*>(&ScoreMidi());
  if (!source || !service) return;
  // The score is made of the sequence as it was saved, so a changed one is offered a save.
  if (source->IsModified() && !SaveModified(*source)) return;
  // The dialog offers the maximum of voices chosen in the last conversion of this run.
  service->SetMidiToScoreSource(
      source,
      [this](MidiToScoreOptions& o) {
        o.maxVoicesIndex = m_nMidiMaxVoicesIndex;
        if (!ScoreDialogs().RunMidiToScore(o)) return false;
        m_nMidiMaxVoicesIndex = o.maxVoicesIndex;
        return true;
      },
      [](CMidDoc& playing) { StopSequenceEngines(playing); },
      [](CMidDoc& drums) {
        CDrumPatternDlg dlg(drums);
        return dlg.DoModal() == kIdOk;
      });
  m_dwFlags |= kFlagFromMidi;
  CDocTemplate* t = GetDocTemplate(kMaskScore);
  CDocumentBase* score = t ? t->OpenDocumentFile("") : nullptr;
  m_dwFlags &= ~kFlagFromMidi;
  service->SetMidiToScoreSource(nullptr);
  // A sequence opened on its own has become the score's (saved before it was read): its
  // windows close, and the score's own sequence plays from now on.
  if (!score || source->m_pLinkedScore) return;
  for (uint32_t bit = 1; bit <= kMaskImage; bit <<= 1) {
    CDocTemplate* owner = (bit & kMaskSequencer) ? GetDocTemplate(bit) : nullptr;
    if (owner && owner->OwnsDocument(source)) {
      owner->CloseDocument(source);
      break;
    }
  }
}

void CNoteweaveApp::OnUpdateConvertMidiToVez(CCmdUI& ui) {
  ui.Enable(dynamic_cast<CMidDoc*>(GetActiveDocument()) != nullptr);
}

void CNoteweaveApp::ShowRecognizedScore() {
  if (!m_pMainWnd) return;
  // Seen whole first: a page at 25%; then it may unify its signatures and shows its report.
  m_pMainWnd->route(kZoom25Percent);
  m_pMainWnd->route(kUnifyAfterRecognition);
  m_pMainWnd->route(kSystemReport);
}

bool CNoteweaveApp::SaveImageEditsBeforeRecognition() {
  CDocTemplate* images = GetDocTemplate(kMaskImage);
  if (!images) return true;
  std::vector<CImageDoc*> edited;
  for (const auto& d : images->Documents())
    if (auto* doc = dynamic_cast<CImageDoc*>(d.get()); doc && doc->IsModified()) edited.push_back(doc);
  for (CImageDoc* doc : edited) {
    const int answer = MessageBoxId(kIdsSaveImageEdits, kMbYesNoCancel | kMbIconQuestion, 0, doc->GetTitle());
    if (answer == kIdCancel) return false;
    // Saved under its own name, or under one the user gives a page that has none yet; a save
    // the user cancels or that fails ends the command.
    if (answer == kIdYes && !doc->DoSave(doc->GetPathName(), true)) return false;
  }
  return true;
}

void CNoteweaveApp::OnFileRecognize(uint32_t) {
  // Recognition reads page files: pages prepared in the image window (a system whitened, a
  // page turned or cut) are saved first, or the user chooses the file as it is.
  if (!SaveImageEditsBeforeRecognition()) return;
  if (!CloseScoreAndMidiDocuments()) return;
  m_dwFlags |= kFlagRecognize;
  CDocTemplate* t = GetDocTemplate(kMaskScore);
  CDocumentBase* doc = t ? t->OpenDocumentFile("") : nullptr;
  m_dwFlags &= ~kFlagRecognize;
  if (doc) ShowRecognizedScore();
}

void CNoteweaveApp::OnFileImport(uint32_t) {
  IUserInterface::FileRequest request;
  request.title = "Import";
  request.folder = g_strScoreFolder.empty() ? GetDefaultFolder() : g_strScoreFolder;
  request.filters = kNiffFilters;
  request.defaultSuffix = "nif";
  request.multiple = true;
  const std::vector<std::string> chosen = Ui().AskOpenFileNames(request);
  for (const std::string& file : chosen) ImportNiffFile(file);
}

CDocumentBase* CNoteweaveApp::ImportNiffFile(const std::string& file) {
  // The new score's new-document step takes the file and imports it.
  m_strImportFile = file;
  m_dwFlags |= kSourceNiff;
  CDocumentBase* score = NewScoreDocument();
  m_dwFlags &= ~kSourceNiff;
  m_strImportFile.clear();
  return score;
}

void CNoteweaveApp::OnFileNewMidi(uint32_t) {
  if (CountOpenDocuments(kMaskAny) > 0) {
    if (AskCloseDocuments(kIdsOnlyDocument, kMidiKind) == kIdCancel) return;
    if (!CloseDocumentsOf(kMaskAny)) return;
  }
  if (CDocTemplate* t = GetDocTemplate(kMaskMidiOverview)) t->OpenDocumentFile("");
}

std::string CNoteweaveApp::HelpFile() const {
  std::vector<fs::path> candidates = {fs::path(GetProgramFolder()) / kHelpPage};
#ifdef VUVOZE_SOURCE_HELP_DIR
  candidates.push_back(fs::path(VUVOZE_SOURCE_HELP_DIR) / "index.html");
#endif
#ifdef VUVOZE_INSTALL_DATA_DIR
  candidates.push_back(fs::path(VUVOZE_INSTALL_DATA_DIR) / kHelpPage);
#endif
  std::error_code ec;
  for (const fs::path& p : candidates)
    if (fs::is_regular_file(p, ec)) return p.string();
  return {};
}

namespace {

// Opens the help page at a section (none: its top) in the desktop's browser; reports a
// missing page.
void OpenHelpPage(const std::string& file, const char* section) {
  if (file.empty()) {
    MessageBoxId(kIdsCannotOpen, kMbOk | kMbIconWarning, 0, kHelpPage, "The help page is not installed.");
    return;
  }
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  if (*section) url.setFragment(QString::fromLatin1(section));
  Ui().OpenAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace

// Opens a file of the computer with the desktop's program for it, under the wait cursor.
void OpenFileInShell(const std::string& path) {
  Ui().WaitCursor(true);
  Ui().OpenAddress(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString());
  Ui().WaitCursor(false);
}

void CNoteweaveApp::OnHelp(uint32_t id) {
  // The manual installed beside the program, when there is one.
  if (id == ID_HELP_MANUAL_PRESENT && m_bManualPresent) {
    OpenFileInShell((fs::path(GetProgramFolder()) / LoadString(kIdsManualFile)).string());
    return;
  }
  // Every other help command opens the program's own help page, at its section.
  const char* section = id == 336                               ? "updates"
                        : id == 332                             ? "utilities"
                        : (id == 334 || id == 335 || id == 330) ? "manual"
                                                                : "";
  OpenHelpPage(HelpFile(), section);
}

void CNoteweaveApp::WinHelp(uint32_t data, unsigned command) {
  (void)data;
  switch (command) {
    case kHelpContext:
    case kHelpIndex:
    case kHelpFinder:
      OpenHelpPage(HelpFile(), "");
      break;
    case kHelpOnHelp: {
      CAboutHelpDlg notice(m_pMainFrame);
      notice.DoModal();
      OpenHelpPage(HelpFile(), "using-help");
      break;
    }
    default:
      break;
  }
}

void CNoteweaveApp::OnHelpUsing(uint32_t) { WinHelp(0, kHelpOnHelp); }

void CNoteweaveApp::OnManualOnComputer(uint32_t) {
  const fs::path installed = fs::path(GetProgramFolder()) / LoadString(kIdsManualFile);
  std::error_code ec;
  if (fs::is_regular_file(installed, ec)) {
    OpenFileInShell(installed.string());
    return;
  }
  // Not installed: the user shows where the manual is; the place is kept for next time.
  IUserInterface::FileRequest request;
  request.filters = "PDF (*.pdf)";
  request.defaultSuffix = "pdf";
  if (!g_strManualPath.empty()) {
    request.folder = fs::path(g_strManualPath).parent_path().string();
    request.fileName = fs::path(g_strManualPath).filename().string();
  } else {
    request.folder = GetProgramFolder();
    request.fileName = "*.pdf";
  }
  const std::vector<std::string> chosen = Ui().AskOpenFileNames(request);
  if (chosen.empty() || chosen.front().empty()) return;
  g_strManualPath = chosen.front();
  OpenFileInShell(g_strManualPath);
}

void CNoteweaveApp::OnFilePrintSetup(uint32_t) {
  // The page of a printer is set up in the system's dialog, which has nothing to show without
  // one; a PDF file takes its page size from the score.
  QPrinter& printer = ViewServices().Printer();
  if (printer.outputFormat() != QPrinter::NativeFormat) {
    MessageBoxId(kIdsNoPrinter, kMbOk | kMbIconInformation);
    return;
  }
  QPageSetupDialog dialog(&printer, m_pMainFrame);
  dialog.exec();
}

namespace {

// The About dialog's chime on the sound device, pausing the current sequence and letting its
// outputs go when the device is taken.
class CAboutChime final : public IAboutSound {
 public:
  explicit CAboutChime(CPlaybackSystem* system) : m_pSystem(system) {}
  bool Play() override { return m_player.Play(m_samples, kRate); }
  void Stop() override { m_player.Stop(); }
  bool PauseMidi() override { return m_pSystem && PauseCurrentMidi(*m_pSystem); }
  void ReleaseMidiOutputs() override {
    if (m_pSystem) m_pSystem->Timing().MidiMessage(Code(kCodeOutputDevices), 0);
  }
  void ResumeMidi() override {
    if (m_pSystem) ResumeCurrentMidi(*m_pSystem);
  }

 private:
  static constexpr unsigned kRate = 22050;
  CPlaybackSystem* m_pSystem;
  CSoundPlayer m_player;
  std::vector<int16_t> m_samples = AboutChimeSamples(kRate);
};

}  // namespace

void CNoteweaveApp::OnAppAbout(uint32_t) {
  AboutFacts facts;
  facts.version = QString::fromLatin1(VUVOZE_VERSION);
  facts.settingsVersion = kSettingsVersion;
  facts.startCount = g_AppSettings.Word(kAppStartCount);
  facts.totalSeconds = g_AppSettings.Dword(kAppRunningTime) + RunningSeconds(TickCount64());
  facts.buildDate = QString::fromLatin1(__DATE__);
  CAboutChime chime(m_pPlayback ? &m_pPlayback->System() : nullptr);
  CAboutDlg dialog(std::move(facts), m_pMainFrame, &chime);
  dialog.DoModal();
}

void CNoteweaveApp::OnHelpDealers(uint32_t) {
  CDealersDlg dialog(m_pMainFrame);
  dialog.DoModal();
}

}  // namespace vuvoze
