/*
 * Runs the application object inside a test and writes the small score, MIDI and image files that
 * tests open. SetUp points the settings at a new folder and installs the scripted user interface
 * before Start creates an application. Start and Stop share m_running, which tells TearDown
 * whether ExitInstance is still owed. The file makers write into the folder SetUp made, so they
 * work only after it.
 */
#include "app/app_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <fstream>

#include "app/mainframe.h"
#include "common/test_env.h"
#include "convert/piece.h"
#include "images/image_files.h"
#include "midi/drum_tracks.h"
#include "platform/core/profile.h"
#include "platform/timing/timing_library.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/store_fixture.h"

namespace vuvoze::test {

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    // A last call after the time is up, so a condition met during the final round of events still
    // counts.
    if (t.elapsed() > timeoutMs) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Windows closed with delete-on-close go only when deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(2);
  }
  return true;
}

void AppTest::SetUp() {
  m_dir = MakeTempDir("app");
  m_ini = m_dir / "Vuvoze.ini";
  profile::SetFilePath(m_ini.string());
  m_scope = std::make_unique<ScopedUserInterface>(m_ui);
}

void AppTest::TearDown() {
  if (m_running) Stop();
  // The application goes before the user interface scope that was installed ahead of it.
  m_app.reset();
  m_scope.reset();
  profile::SetFilePath("");
  CTimingLibrary::Instance().SetStandInInputs({});
}

void AppTest::StandInMidiInput() { CTimingLibrary::Instance().SetStandInInputs({"Test keyboard"}); }

CNoteweaveApp::StartOptions AppTest::DefaultOptions() {
  CNoteweaveApp::StartOptions o;
  o.showSplash = false;
  o.shiftCtrlHeld = [] { return false; };
  return o;
}

bool AppTest::Start(CNoteweaveApp::StartOptions options) {
  EXPECT_FALSE(m_running) << "the previous start was not stopped";
  // Assigning make_unique alone would construct the new application while the old one still
  // exists; the reset keeps it to one at a time.
  m_app.reset();
  m_app = std::make_unique<CNoteweaveApp>();
  m_app->m_options = std::move(options);
  m_running = true;
  bool ok = m_app->InitInstance();
  if (!ok) {
    // Stop returns early once m_running is false, so a failed start has to run ExitInstance here.
    m_app->ExitInstance();
    m_running = false;
  }
  return ok;
}

bool AppTest::Start() { return Start(DefaultOptions()); }

void AppTest::Stop() {
  if (!m_running) return;
  if (m_app->m_pMainFrame) m_app->m_pMainFrame->close();
  m_app->ExitInstance();
  m_running = false;
  // Deferred deletions of closed windows happen before the next start.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CMainFrame& AppTest::Frame() { return *m_app->m_pMainFrame; }

std::filesystem::path AppTest::MakeEightQuarters() {
  std::vector<unsigned char> track;
  // Each note starts at delta 0 and ends 0x60 = 96 ticks later, one quarter at the header's
  // division of 96.
  for (unsigned char key : {60, 62, 64, 65, 67, 69, 71, 72})
    track.insert(track.end(), {0, 0x90, key, 100, 0x60, 0x80, key, 0});
  track.insert(track.end(), {0, 0xFF, 0x2F, 0});
  std::vector<unsigned char> file = {
      'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
      1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<unsigned char>(track.size())};
  file.insert(file.end(), track.begin(), track.end());
  std::filesystem::path path = m_dir / "eight.mid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

std::filesystem::path AppTest::MakeFile(const std::string& name) {
  std::filesystem::path p = m_dir / name;
  if (p.extension() == ".vez") {
    TestScore score;
    CScoreContext context(score.store, score.header);
    std::string bytes;
    EncodeVEZ(context, DrumTrackList(), bytes);
    std::ofstream(p, std::ios::binary) << bytes;
  } else if (p.extension() == ".mid") {
    // The smallest Standard MIDI File: format 0, one track holding only its end.
    static const char kSmf[] = "MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0";
    // Leaves out the terminator the compiler adds; the zero written in the literal belongs to the
    // end-of-track event.
    std::ofstream(p, std::ios::binary).write(kSmf, sizeof kSmf - 1);
  } else if (p.extension() == ".tif") {
    // A white page of 60 x 40 pixels.
    ImagePtr page = CreateImage(40, 60);
    const EngineImage* pages[] = {page.get()};
    SaveImages(p, pages, kFormatTiffG4);
  } else {
    std::ofstream(p) << "content of " << name;
  }
  return p;
}

bool AppTest::RouteWithModal(uint32_t id, const std::function<bool(QWidget*)>& act) {
  bool seen = false;
  // The command blocks in the dialog's own event loop, and the timer fires from there.
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) seen = act(modal);
  });
  // route must come first, because act sets seen while it runs.
  return Frame().route(id) && seen;
}

std::filesystem::path AppTest::PieceScoreFile(const std::string& text, const std::string& name) {
  Piece piece;
  std::string error;
  EXPECT_TRUE(ParsePiece(text, &piece, &error)) << error;
  const std::filesystem::path p = m_dir / name;
  PieceScore score(piece);
  EXPECT_TRUE(score.ok()) << score.error();
  CScoreContext context(score.store(), score.header());
  std::string bytes;
  EXPECT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

}  // namespace vuvoze::test
