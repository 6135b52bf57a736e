// Start-up and shutdown of the program: what the first start shows, the settings version
// rule, the start count, the checks that warn and go on, the undo files of an earlier run,
// the command line, and the guard of the message loop.

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/neighbours.h"
#include "app/settings.h"
#include "app/splash.h"
#include "app/startup_checks.h"
#include "common/killed_save.h"
#include "common/test_env.h"
#include "convert/score_midi_service.h"
#include "document/niff_writer.h"
#include "document/score_doc_services.h"
#include "document/undo_temp_files.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/gfx/units.h"
#include "platform/gui/doctemplate.h"
#include "platform/timing/clock.h"
#include "platform/timing/timing_library.h"

namespace vuvoze::test {
namespace {

constexpr const char* kCongratulations = "1000!\nCongratulations!";

// The stored Application block with a start count.
void StoreStartCount(int count) {
  uint8_t block[28];
  LoadSettingsDefault(10, block, sizeof block);
  block[6] = uint8_t(count);
  block[7] = uint8_t(count >> 8);
  profile::WriteBinary("Settings", "Application", std::vector<uint8_t>(block, block + sizeof block));
}

int StoredStartCount() {
  auto b = profile::GetBinary("Settings", "Application");
  return b && b->size() >= 8 ? (*b)[6] | ((*b)[7] << 8) : -1;
}

using StartupTest = AppTest;

TEST_F(StartupTest, FirstStartShowsTheFrameWithItsFirstBarsAndReady) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  ASSERT_TRUE(f.isVisible());
  QPixmap shot = f.grab();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), f.size());
  // For a look at the frame: VUVOZE_SAVE_SCREENSHOT=/path/frame.png.
  if (const char* path = std::getenv("VUVOZE_SAVE_SCREENSHOT")) shot.save(path);

  struct Case {
    uint32_t bar;
    bool shown;
  };
  const Case cases[] = {{IDR_NAVIGATOR, true},    {IDR_MAINFRAME, true},  {IDR_VEZ_BAR, true},
                        {IDR_MINI_CONSOLE, true}, {IDR_STATUS_BAR, true}, {IDR_TEXT_BAR, false},
                        {IDR_IMAGE_BAR, false},   {IDR_MIDI_BAR, false},  {IDR_PRINT_PREVIEW, false}};
  for (const Case& c : cases) {
    QWidget* bar = f.GetBar(c.bar);
    ASSERT_NE(bar, nullptr) << c.bar;
    EXPECT_EQ(bar->isVisible(), c.shown) << "bar " << c.bar;
  }
  EXPECT_EQ(f.GetBar(999), nullptr);
  EXPECT_EQ(f.MainStatusBar()->GetShownText(0).toStdString(), "Ready");
  // No view is active: the part, page, position, size and zoom panes stay empty.
  App().RunIdle();
  for (uint32_t pane : {21u, 22u, 17u, 18u, 16u}) {
    int i = f.MainStatusBar()->CommandToIndex(pane);
    ASSERT_GE(i, 0);
    EXPECT_FALSE(f.MainStatusBar()->IsPaneEnabled(i)) << pane;
    EXPECT_TRUE(f.MainStatusBar()->GetShownText(i).isEmpty()) << pane;
  }
  QStringList menus;
  for (QAction* a : f.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Realtime", "&Help"}));
  EXPECT_EQ(f.CurrentLayout(), kLayoutNoView);
  EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);
  // The first start is counted.
  Stop();
  EXPECT_EQ(StoredStartCount(), 1);
}

// The editor serves the store through each score's context (every score editor carries its
// services) and through the score-to-MIDI conversion the program installs, which lays out the
// beams it changes.
TEST_F(StartupTest, TheEditorServesTheStoreOnceStarted) {
  ASSERT_TRUE(Start());
  auto* midi = dynamic_cast<CScoreMidiService*>(&ScoreMidi());
  ASSERT_NE(midi, nullptr);
  EXPECT_EQ(midi->Conversion().m_pEditor, &EditorStoreServices());
}

TEST_F(StartupTest, ScoreDocumentsReadTheAppFlagsAndLeaveTheirFolder) {
  ASSERT_TRUE(Start());
  App().m_dwFlags = 0x2001;
  EXPECT_EQ(ScoreDocShell().GetAppFlags(), 0x2001u);
  ScoreDocShell().ClearAppFlags(0x2000);
  EXPECT_EQ(App().m_dwFlags, 0x1u);
  App().m_dwFlags = 0;

  auto file = MakeFile("first.vez");
  ASSERT_NE(App().OpenDocumentFile(file.string()), nullptr);
  EXPECT_EQ(g_strScoreFolder, file.parent_path().string()) << "the next Open starts where this score came from";
}

TEST_F(StartupTest, MidiFilesOpenAsSequences) {
  ASSERT_TRUE(Start());
  CDocumentBase* doc = App().OpenDocumentFile(MakeFile("song.mid").string());
  ASSERT_NE(doc, nullptr);
  auto* sequence = dynamic_cast<CMidDoc*>(doc);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->m_Song.GetTrackCount(), 1);
  EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 1);
}

// Bit 0x800 of the stored program options is the Overlap Notes option that new sequences
// start with; it used to be read at start-up into a variable nothing looked at.
TEST_F(StartupTest, TheStoredSequenceOptionIsTheOverlapNotesOfNewSequences) {
  for (const bool on : {true, false}) {
    uint8_t block[28];
    LoadSettingsDefault(10, block, sizeof block);
    uint32_t bits = block[0] | (block[1] << 8) | (block[2] << 16) | (uint32_t(block[3]) << 24);
    bits = on ? bits | kAppSequenceOption : bits & ~kAppSequenceOption;
    for (int i = 0; i < 4; ++i) block[i] = uint8_t(bits >> (8 * i));
    profile::WriteBinary("Settings", "Application", std::vector<uint8_t>(block, block + sizeof block));
    ASSERT_TRUE(Start());
    auto* sequence = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeFile(on ? "on.mid" : "off.mid").string()));
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->m_bAllowOverlap, on);
    Stop();
  }
  CMidiEnvironment::Program().bAllowOverlapDefault = false;
}

TEST_F(StartupTest, SplashIsGoneOnceTheFrameIsUp) {
  auto options = DefaultOptions();
  options.showSplash = true;
  ASSERT_TRUE(Start(options));
  int splashes = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<CSplashDlg*>(w)) {
      ++splashes;
      EXPECT_FALSE(w->isVisible());
    }
  EXPECT_EQ(splashes, 1);
  EXPECT_TRUE(Frame().isVisible());

  // On its own the splash shows its picture until closed (by start-up or its timer).
  CSplashDlg splash;
  ASSERT_TRUE(splash.Create());
  EXPECT_TRUE(splash.isVisible());
  EXPECT_FALSE(splash.Item<QLabel>(290)->pixmap().isNull());
  splash.CloseSplash();
  EXPECT_FALSE(splash.isVisible());
  splash.CloseSplash();  // a second close does nothing
}

TEST_F(StartupTest, SettingsVersionDecidesWhetherStoredSettingsAreKept) {
  struct Case {
    const char* name;
    int storedVersion;  // -1: none stored
    bool kept;
  };
  const Case cases[] = {{"never written", 0, true}, {"current", 93, true}, {"older", 42, false}, {"newer", 94, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(IniPath());
    profile::SetFilePath(IniPath().string());
    StoreStartCount(500);
    profile::WriteString("Settings", "DirSaveMIDI", "/music/midi");
    profile::WriteInt("Settings", "INIVersion", c.storedVersion);
    profile::Flush();
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_strMidiFolder == "/music/midi", c.kept);
    Stop();
    EXPECT_EQ(profile::GetInt("Settings", "INIVersion", -1), 93);
    EXPECT_EQ(StoredStartCount(), c.kept ? 501 : 1);
  }
}

TEST_F(StartupTest, ShiftAndCtrlHeldResetTheSettings) {
  StoreStartCount(7);
  profile::WriteInt("Settings", "INIVersion", 93);
  profile::Flush();
  auto options = DefaultOptions();
  options.shiftCtrlHeld = [] { return true; };
  ASSERT_TRUE(Start(options));
  Stop();
  EXPECT_EQ(StoredStartCount(), 1);
}

TEST_F(StartupTest, EveryThousandthStartCongratulatesOnce) {
  struct Case {
    int storedCount;
    bool shown;
    std::string text;
  };
  const Case cases[] = {
      {998, false, {}}, {999, true, kCongratulations}, {1999, true, "2000!\nCongratulations!"}, {1000, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedCount);
    StoreStartCount(c.storedCount);
    profile::WriteInt("Settings", "INIVersion", 93);
    profile::Flush();
    m_ui.Clear();
    m_ui.Answer(kIdOk);
    ASSERT_TRUE(Start());
    std::vector<std::string> texts = Texts();
    bool found = std::find(texts.begin(), texts.end(), c.text) != texts.end();
    EXPECT_EQ(found, c.shown);
    if (c.shown) {
      auto it = std::find_if(m_ui.Messages().begin(), m_ui.Messages().end(),
                             [&](const ScriptedUi::Shown& s) { return s.text == c.text; });
      EXPECT_EQ(it->style & kMbIconMask, kMbIconInformation);
      EXPECT_EQ(it->caption, "Vuvoze");
    }
    Stop();
    EXPECT_EQ(StoredStartCount(), c.storedCount + 1);
  }
}

TEST_F(StartupTest, MissingMusicFontAndCursorBundleWarnAndStartGoesOn) {
  auto options = DefaultOptions();
  options.fontFolders = {MakeTempDir("nofont").string()};
  options.cursorBundle = (m_dir / "missing.rcc").string();
  ASSERT_TRUE(Start(options));
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Incorrect Bravura font version is installed.", 0), 0u);
  EXPECT_EQ(texts[1], "Can't load PenShapes.rcc. VEZ cursors will not be display.");
  EXPECT_FALSE(App().m_bCursorLib);
  EXPECT_TRUE(Frame().isVisible());
}

TEST_F(StartupTest, ProjectFontAndCursorBundleAreFoundWithoutWarnings) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Texts().empty()) << Texts().front();
  EXPECT_EQ(g_strMusicFace, "Bravura");
  EXPECT_TRUE(App().m_bCursorLib);
}

TEST_F(StartupTest, ToolCursorsComeFromTheLoadedBundleOnly) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(IsCursorBundleLoaded());
  // The bundle holds pictures 1 and 2; a tool without a picture falls back to its caller's shape.
  std::optional<QCursor> pen = LoadToolCursor(2);
  ASSERT_TRUE(pen.has_value());
  EXPECT_EQ(pen->shape(), Qt::BitmapCursor);
  EXPECT_FALSE(pen->pixmap().isNull());
  EXPECT_FALSE(LoadToolCursor(305).has_value());
  UnloadCursorBundle();
  EXPECT_FALSE(LoadToolCursor(2).has_value());
}

TEST_F(StartupTest, UndoFilesOfAnEarlierRunAreRemovedAndMoreThanSixteenReported) {
  // Files that an earlier run left in its instance folder (its lock free) go; files of the
  // same name pattern elsewhere in the temporary folder belong to another program and stay.
  for (int count : {16, 17}) {
    SCOPED_TRACE(count);
    m_ui.Clear();
    const std::filesystem::path run = UndoFilesRoot() / "run-earlier";
    std::filesystem::create_directories(run);
    std::ofstream(run / "lock") << "";
    for (int i = 0; i < count; ++i) std::ofstream(run / ("NWU" + std::to_string(i) + ".TMP")) << "undo";
    // A folder whose making a crash cut short.
    const std::filesystem::path made = UndoFilesRoot() / "new-earlier";
    std::filesystem::create_directories(made);
    std::ofstream(files::TempFolder() / "NWU0001.TMP") << "another program's";
    ASSERT_TRUE(Start());
    std::vector<std::string> texts = Texts();
    bool reported = std::find(texts.begin(), texts.end(),
                              "Previous session Undo Files has been detected and removed") != texts.end();
    EXPECT_EQ(reported, count > 16);
    EXPECT_FALSE(std::filesystem::exists(run));
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::exists(files::TempFolder() / "NWU0001.TMP"));
    Stop();
  }
}

TEST_F(StartupTest, TemporaryFilesOfASaveKilledBeforeItsRenameAreRemoved) {
  // Killed between naming its temporary file and renaming it: a hidden copy beside the
  // score, which the next start removes; the score stays the old one.
  const std::filesystem::path score = MakeFile("killed.vez");
  std::string before;
  std::error_code ec;
  ASSERT_TRUE(files::ReadWholeFile(score, before, ec));
  ASSERT_TRUE(SaveKilledAt(score, "new bytes", files::SaveStage::kNamed));
  const auto beside = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
      n += e.path().filename().string().rfind(".killed.vez.", 0) == 0;
    return n;
  };
  ASSERT_EQ(beside(), 1);
  ASSERT_TRUE(Start());
  EXPECT_EQ(beside(), 0);
  std::string after;
  ASSERT_TRUE(files::ReadWholeFile(score, after, ec));
  EXPECT_TRUE(after == before);
}

TEST_F(StartupTest, ScoresOfTheRunKeepTheirUndoFilesInTheRunsOwnFolder) {
  ASSERT_TRUE(Start());
  IScoreUndoFiles& files = ScoreUndoFiles();
  auto* own = dynamic_cast<CScoreUndoTempFiles*>(&files);
  ASSERT_NE(own, nullptr) << "the start installs the undo files of this run";
  ASSERT_NE(App().OpenDocumentFile(MakeFile("undo.vez").string()), nullptr);
  const std::filesystem::path folder = own->InstanceFolder();
  EXPECT_EQ(folder.parent_path(), UndoFilesRoot()) << "the opened score's history wrote its base";
  Stop();
  EXPECT_NE(&ScoreUndoFiles(), &files);
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the run's folder goes at exit";
}

TEST_F(StartupTest, CommandLineOpensTheNamedFileAndAMissingFileIsReportedWithItsPath) {
  auto file = MakeFile("song.vez");
  auto options = DefaultOptions();
  options.args = {file.string()};
  ASSERT_TRUE(Start(options));
  ASSERT_EQ(App().CountOpenDocuments(kMaskScore), 1);
  EXPECT_EQ(App().GetDocTemplate(kMaskScore)->Documents().front()->GetPathName(), file.string());
  Stop();

  // The program goes on without the file, having said which file it was.
  const std::string missing = (m_dir / "missing.vez").string();
  options.args = {missing};
  m_ui.Clear();
  ASSERT_TRUE(Start(options));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot open " + missing + ":\nThe file does not exist."});
  EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);
  EXPECT_NE(App().m_pMainFrame, nullptr);
}

TEST_F(StartupTest, FilesThatAreNotPageImagesAreRefusedByTheImageWindowWhateverTheyAreCalled) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* name;
    const char* content;  // null: an empty file
    const char* why;      // what the message says is wrong
  };
  const Case cases[] = {
      {"empty.tif", nullptr, "The file is empty."},
      {"notes.tif", "These are not the pages.\n", "It is not a BMP or TIFF image file."},
      {"page.png", "II", "It is not a BMP or TIFF image file."},  // shorter than any image header
      {"scan", "%PD", "It is not a BMP or TIFF image file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path p = m_dir / c.name;
    {
      std::ofstream out(p, std::ios::binary);
      if (c.content) out << c.content;
    }
    m_ui.Clear();
    EXPECT_EQ(App().OpenDocumentFile(p.string()), nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot open " + p.string() + ":\n" + c.why});
    EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);
  }
}

TEST_F(StartupTest, NiffFilesNamedOnTheCommandLineAreImportedIntoANewScore) {
  // One staff of one part with a clef, a quarter note and a barline.
  niff::NiffBuilder b;
  b.AddPart("Flute", "Fl.");
  b.Page();
  b.System();
  b.Staff(300, 400, 2000, 100);
  for (const niff::Object& o :
       {niff::MeasureStart(0), niff::Clef(1, 2), niff::Event(200), niff::Stem(), niff::Note(4, 4), niff::Barline()})
    b.Add(o);
  struct Case {
    const char* name;
    bool niff;  // the NIFF form, else the content of a page image file
  };
  for (const Case& c : {Case{"song.nif", true}, Case{"song.dat", true}, Case{"page.nif", false}}) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path p = m_dir / c.name;
    {
      const niff::Bytes bytes = b.File();
      std::ofstream out(p, std::ios::binary);
      if (c.niff)
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      else
        out << "These are not the pages.\n";
    }
    auto options = DefaultOptions();
    options.args = {p.string()};
    m_ui.Clear();
    ASSERT_TRUE(Start(options));
    EXPECT_EQ(App().CountOpenDocuments(kMaskImage), 0) << "a NIFF file is no page image";
    if (c.niff) {
      EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 1);
      EXPECT_TRUE(Texts().empty()) << Texts().front();
    } else {
      // Named like one but not one: the import says why, and no score stays.
      EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 0);
      EXPECT_FALSE(Texts().empty());
    }
    Stop();
  }
}

TEST_F(StartupTest, NoCommandLineOpensNoDocument) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);
}

TEST_F(StartupTest, RunningTimeGrowsByWholeSecondsOfTheRun) {
  uint8_t block[28];
  LoadSettingsDefault(10, block, sizeof block);
  block[8] = 100;  // 100 seconds so far
  profile::WriteBinary("Settings", "Application", std::vector<uint8_t>(block, block + sizeof block));
  profile::Flush();
  // The run's real length is whatever the machine takes; it is measured around the run so
  // that a slow machine does not fail the count.
  const uint64_t before = TickCount64();
  ASSERT_TRUE(Start());
  App().m_dwStartTicks -= 2500;  // the run lasted 2.5 s more than it did
  Stop();
  const uint64_t longest = TickCount64() - before + 2500;
  auto b = profile::GetBinary("Settings", "Application");
  ASSERT_TRUE(b);
  uint32_t total = (*b)[8] | (*b)[9] << 8 | (*b)[10] << 16 | uint32_t((*b)[11]) << 24;
  EXPECT_GE(total, 102u);
  EXPECT_LE(total, 100u + uint32_t(longest / 1000));
}

TEST_F(StartupTest, AutoSaveLivesInTheUsersPrivateFolderAndFoldersDefaultToDocuments) {
  ASSERT_TRUE(Start());
  // The auto-save file is in a folder of this user's own that nobody else may enter, never a
  // fixed name in the shared temporary folder.
  const std::filesystem::path autoSave = g_strAutoSaveFile;
  EXPECT_EQ(autoSave.filename(), "AutoSave.VEZ");
  EXPECT_NE(autoSave.parent_path(), files::TempFolder());
  struct stat st {};
  ASSERT_EQ(::stat(autoSave.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  Stop();
  // The setting keeps its pattern; the folder is found again at the next start.
  EXPECT_EQ(profile::GetString("Settings", "AutoSaveFile", ""), "%sAutoSave.VEZ");
  EXPECT_EQ(profile::GetString("Settings", "DirSaveMIDI", ""),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
  // The scanner's word at offset 4 is always -10 after loading.
  auto scanner = profile::GetBinary("Settings", "Scanner");
  ASSERT_TRUE(scanner);
  EXPECT_EQ(int16_t((*scanner)[4] | ((*scanner)[5] << 8)), -10);
}

// An application whose idle processing or key filter fails once, as a fault would.
class FailingApp : public CNoteweaveApp {
 public:
  bool failIdle = false;
  bool PreTranslateMessage(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::User) throw std::logic_error("key filter failed");
    return CNoteweaveApp::PreTranslateMessage(receiver, event);
  }
  bool OnIdle(long count) override {
    if (failIdle) {
      failIdle = false;
      throw std::runtime_error("idle failed");
    }
    return CNoteweaveApp::OnIdle(count);
  }
};

// The text-style library is the application's own: made at start-up with the five built-in
// styles, the same one for every caller while the program runs.
TEST_F(StartupTest, TheApplicationMakesItsTextStyleLibraryAtStart) {
  FailingApp app;
  app.m_options = DefaultOptions();
  ASSERT_TRUE(app.InitInstance());
  CTextStyleLib& styles = app.TextStyles();
  EXPECT_EQ(styles.Count(), 5);
  styles.Add(TextStyle{"Marker"});
  EXPECT_EQ(&app.TextStyles(), &styles) << "one library for the run";
  EXPECT_EQ(app.TextStyles().Count(), 6);
  app.ExitInstance();
}

TEST_F(StartupTest, ExceptionInTheMessageLoopIsReportedAndSharedObjectsStayUsable) {
  // This test drives its own application object.
  FailingApp app;
  app.m_options = DefaultOptions();
  ASSERT_TRUE(app.InitInstance());
  // A style of this run marks the library in use.
  app.TextStyles().Add(TextStyle{"Marker"});
  m_ui.Clear();
  app.failIdle = true;
  app.RunIdle();
  ASSERT_EQ(m_ui.Messages().size(), 1u);
  EXPECT_EQ(m_ui.Messages()[0].text.rfind("A critical error has occurred", 0), 0u);
  EXPECT_EQ(m_ui.Messages()[0].style & kMbIconMask, kMbIconStop);
  // The library was freed and made afresh (the five built-in styles only); the timing
  // library plays again.
  EXPECT_EQ(app.TextStyles().Count(), 5);
  EXPECT_TRUE(IsMidiTimerLoaded());
  CTimingLibrary::Instance().GoToTime(42, nullptr, 0, 1);
  EXPECT_EQ(CTimingLibrary::Instance().PlayPosition(), 42);
  // The program goes on: idle processing runs normally again.
  app.RunIdle();
  EXPECT_EQ(m_ui.Messages().size(), 1u);

  // A failure while an event is pre-translated: reported the same way, and the event counts
  // as handled (its receiver never sees it).
  struct Seen : QObject {
    bool seen = false;
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) seen = true;
      return QObject::event(e);
    }
  } receiver;
  QEvent user(QEvent::User);
  QCoreApplication::sendEvent(&receiver, &user);
  EXPECT_FALSE(receiver.seen);
  ASSERT_EQ(m_ui.Messages().size(), 2u);
  EXPECT_EQ(m_ui.Messages()[1].text, m_ui.Messages()[0].text);
  EXPECT_TRUE(IsMidiTimerLoaded());
  app.m_pMainFrame->close();
  app.ExitInstance();
}

}  // namespace
}  // namespace vuvoze::test
