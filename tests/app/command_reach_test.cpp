// No menu item is dead and no command is out of reach, and no bar a frame shows is out of the
// reach of that frame's menu once hidden. For every frame of the program (the
// frame without a document, a score, a page image, the piano roll, the event list, the overview
// and the karaoke view), with a fixture document open and taken through a few states (a
// selection, the clipboard, an undo step, playing, another page), every command of the frame's
// menu, of the tool bars and of the accelerator table has a handler whose update rule enables
// it in some state; and every command that a frame's view handles, or a document of its kind,
// is issued by a menu, a key, a tool bar, a palette or a menu of the view's own. The commands
// left out of either rule on purpose are named below, each with its reason.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "convert/piece.h"
#include "document/emf_doc.h"
#include "images/engine_image.h"
#include "images/image_files.h"
#include "imagewin/image_view.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "platform/gui/bars.h"
#include "platform/gui/gui_resources.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "sequencer/event_list.h"
#include "sequencer/mid_view.h"
#include "store/store_fixture.h"
#include "view/key_table.h"
#include "view/palette_bar.h"
#include "view/palette_set.h"

namespace vuvoze::test {
namespace {

// The commands the score view's Escape key and space bar give (the transport bar's Play posts
// the second to the score it drives).
constexpr uint32_t kEscapeCommand = 2;
constexpr uint32_t kSpaceBarCommand = 32922;

// A command left out of a rule on purpose, and why; frame null: in every frame.
struct Exception {
  const char* frame;
  uint32_t first;
  uint32_t last;
  const char* why;
};

// Commands a view or a document handles that nothing the user touches issues.
constexpr Exception kNotIssued[] = {
    {"image", 2, 2, "the page-image view's Escape key drops the floating selection through it"},
    {"score", 61473, 61473, "Unify Signatures after recognition: the program posts it when a recognition ends"},
    {"score", 61479, 61479, "the System Report: the program posts it when a recognition ends"},
    {nullptr, 22421, 22438,
     "the sequencer views' second forms of the realtime commands: sent to a view by the program, never by a "
     "menu, key or bar"},
    {nullptr, 32959, 32959, "the sequencer views' mapping diagnostics: a developer's aid without a menu item"},
    {nullptr, 57350, 57350, "the notes' overlap option of a sequence: kept in the settings, without a menu item"},
    {"score", 32772, 32780,
     "the accidentals' stacking rules: one handler takes the whole range; the menu offers the two rules there are "
     "(32775, 32776)"},
    {"score", 32785, 32786, "Dynamics apply to the system / to the staff line: a setting without a menu entry"},
};

// Commands of a menu, a bar or a key that no state of the fixtures enables.
constexpr Exception kNeverEnabled[] = {
    {nullptr, 22452, 22452, "Thru: enabled while a MIDI input device is open; the test machine has none"},
    {nullptr, 22450, 22451, "External timer, Synchro start: enabled in record mode, which needs a MIDI input device"},
    {nullptr, 22453, 22453, "Metronome: enabled in record mode, which needs a MIDI input device"},
    {nullptr, 58112, 58118,
     "the print preview bar: shown only in the print-preview layout of the frame, which the preview window "
     "(with its own bar) stands in for"},
};

// Whether an exception of the list covers the command in the frame; the exception is noted as
// one that still applies.
std::set<const Exception*> g_applied;
bool Listed(std::span<const Exception> list, const std::string& frame, uint32_t id) {
  for (const Exception& e : list)
    if (id >= e.first && id <= e.last && (!e.frame || frame.empty() || frame == e.frame)) {
      g_applied.insert(&e);
      return true;
    }
  return false;
}

std::set<uint32_t> MenuCommands(uint32_t menu) {
  std::set<uint32_t> ids;
  if (const res::MenuResource* m = res::FindMenu(menu))
    for (const res::MenuItem& item : m->items)
      if (item.id) ids.insert(item.id);
  return ids;
}

// The commands of a menu as the frame built it (the items its view leaves out are not there).
void CollectMenuCommands(const QMenu& menu, std::set<uint32_t>& ids) {
  for (QAction* a : menu.actions())
    if (a->menu())
      CollectMenuCommands(*a->menu(), ids);
    else if (const uint32_t id = a->data().toUInt(); id && !a->isSeparator())
      ids.insert(id);
}

std::set<uint32_t> BarAndAcceleratorCommands() {
  std::set<uint32_t> ids;
  for (const res::ToolBarResource& bar : res::ToolBars())
    for (uint32_t id : bar.buttons)
      if (id) ids.insert(id);
  for (const res::AcceleratorResource& table : res::Accelerators())
    for (const res::AccelEntry& a : table.entries) ids.insert(a.id);
  return ids;
}

// What the score view issues besides the menu: its single keys, Escape, the space bar, the palettes' buttons,
// the Voice Color button's voice menu and the Properties mode's context menu.
std::set<uint32_t> ScoreViewCommands(CPaletteSet& palettes) {
  std::set<uint32_t> ids;
  for (char k : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    for (bool shift : {false, true})
      for (bool ctrl : {false, true})
        if (const KeyCommand c = LookUpSingleKey(k, shift, ctrl); c.command) ids.insert(uint32_t(c.command));
  ids.insert(kEscapeCommand);
  ids.insert(kSpaceBarCommand);
  for (int i = 0; i < kPaletteCount; ++i)
    if (CPaletteBar* bar = palettes.Bar(i))
      for (int b = 0; b < bar->ButtonCount(); ++b) ids.insert(uint32_t(bar->ButtonId(b)));
  for (uint32_t voice = 300; voice <= 304; ++voice) ids.insert(voice);
  for (uint32_t id : MenuCommands(22502)) ids.insert(id);
  return ids;
}

// The sequencer views' keys: the step-time keypad and arrows.
std::set<uint32_t> SequenceViewCommands() {
  std::set<uint32_t> ids;
  for (int key = Qt::Key_Space; key <= Qt::Key_Z; ++key)
    for (bool keypad : {false, true})
      for (bool ctrl : {false, true})
        if (const int c = CMidView::StepCommandOfKey(key, keypad, ctrl)) ids.insert(uint32_t(c));
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete})
    for (bool ctrl : {false, true})
      if (const int c = CMidView::StepCommandOfKey(key, false, ctrl)) ids.insert(uint32_t(c));
  return ids;
}

class CommandReach : public AppTest {
 protected:
  // One frame's survey: the frame's commands in each state, enabled or not.
  struct Survey {
    std::string name;
    std::set<uint32_t> menu;
    std::set<uint32_t> own;      // what the view issues itself (keys, palettes, its menus)
    std::set<uint32_t> enabled;  // over the states
    std::set<uint32_t> byView;   // what the frame's view handles
    std::set<uint32_t> byDocument;
    std::set<uint32_t> barsShown;  // the View commands of the bars shown with the frame
  };

  // The frame's menu bar as it stands: the menu of the active window's kind, without the items
  // its view leaves out.
  std::set<uint32_t> FrameMenu() {
    std::set<uint32_t> ids;
    for (QAction* top : Frame().menuBar()->actions())
      if (top->menu()) CollectMenuCommands(*top->menu(), ids);
    return ids;
  }
  void Begin(const std::string& name, uint32_t menu, std::set<uint32_t> own = {}) {
    QApplication::processEvents();
    const std::set<uint32_t> shown = FrameMenu(), resource = MenuCommands(menu);
    for (uint32_t id : shown) EXPECT_TRUE(resource.count(id)) << name << ": " << id << " is not of menu " << menu;
    // The status bar's panes, and the push buttons of the view that carry their command.
    if (CStatusBar* bar = Frame().FrameStatusBar())
      for (int i = 0; i < bar->PaneCount(); ++i) own.insert(bar->GetItemID(i));
    if (CView* view = Frame().GetActiveView())
      for (QPushButton* b : view->findChildren<QPushButton*>())
        if (const uint32_t id = b->objectName().toUInt()) own.insert(id);
    m_step = "the survey of a frame";
    m_surveys.push_back({name, FrameMenu(), std::move(own), {}, {}, {}, {}});
    for (const CMainFrame::BarCommand& b : CMainFrame::BarCommands())
      if (const QWidget* bar = Frame().GetBar(b.bar); bar && !bar->isHidden())
        m_surveys.back().barsShown.insert(b.command);
    ProbeHandlers();
    Look();
  }
  // Every command of the frame's menu, the bars, the keys and the view's own, as they stand.
  void Look() {
    QApplication::processEvents();
    Survey& s = m_surveys.back();
    std::set<uint32_t> all = s.menu;
    all.insert(m_barsAndKeys.begin(), m_barsAndKeys.end());
    all.insert(s.own.begin(), s.own.end());
    for (uint32_t id : all) {
      CCmdUI ui(id);
      if (Frame().RouteUpdate(id, ui) && ui.m_bEnabled) {
        s.enabled.insert(id);
        m_enabledAnywhere.insert(id);
      }
    }
  }
  // What the active view and its document claim, over every command id.
  void ProbeHandlers() {
    Survey& s = m_surveys.back();
    CView* view = Frame().GetActiveView();
    if (!view) return;
    CCmdTarget* doc = view->GetDocumentTarget();
    for (uint32_t id = 1; id <= 0xFFFF; ++id) {
      CCmdUI a(id), b(id);
      if (view->OnCmdMsg(id, &a)) s.byView.insert(id);
      if (doc && doc->OnCmdMsg(id, &b)) s.byDocument.insert(id);
    }
  }
  // While the walk runs, whatever waits for a user is answered at once: a dialog (OK while
  // `m_accept`, else Cancel), a message box, a menu that pops up; and should a step still wait
  // (a loop that waits on something else), the watchdog ends the run with the step's name
  // instead of leaving it hanging.
  void SetUp() override {
    AppTest::SetUp();
    QObject::connect(&m_answer, &QTimer::timeout, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          m_accept ? dialog->accept() : dialog->reject();
        else
          modal->close();
      }
    });
    m_answer.start(20);
    m_watchdog = std::thread([this] {
      std::unique_lock lock(m_watchdogMutex);
      if (!m_watchdogDone.wait_for(lock, kWatchdog, [this] { return m_finished; })) {
        std::fprintf(stderr, "the walk of the commands waits at %s (command %u): stopped after %d s\n", m_step.load(),
                     m_command.load(), int(kWatchdog.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
      }
    });
  }
  void TearDown() override {
    m_answer.stop();
    {
      std::lock_guard lock(m_watchdogMutex);
      m_finished = true;
    }
    m_watchdogDone.notify_all();
    m_watchdog.join();
    AppTest::TearDown();
  }
  // Runs a command as a menu item would; a dialog it opens is answered at once (OK when
  // accept, else Cancel), so that no command of the walk waits for a user.
  bool Route(uint32_t id, bool accept = false) {
    m_step = "a command";
    m_command = id;
    m_accept = accept;
    const bool ran = Frame().route(id);
    m_accept = false;
    QApplication::processEvents();
    return ran;
  }
  void CloseAll() {
    m_step = "closing the windows";
    Frame().MdiArea()->closeAllSubWindows();
    WaitFor([&] { return Frame().GetActiveView() == nullptr; });
  }
  // The report of every command that breaks a rule; empty when none does.
  std::string Report() {
    std::ostringstream out;
    for (const Survey& s : m_surveys)
      for (uint32_t id : s.menu)
        if (!s.enabled.count(id) && !Listed(kNeverEnabled, s.name, id))
          out << s.name << ": menu item " << id << " is never enabled\n";
    // A bar the user hid (its close button, the bars' context menu) is shown again from the
    // View menu of the frame it belongs with.
    for (const Survey& s : m_surveys)
      for (uint32_t id : s.barsShown)
        if (!s.menu.count(id))
          out << s.name << ": the bar of " << id << " is shown but its menu cannot show it again\n";
    for (uint32_t id : m_barsAndKeys)
      if (!m_enabledAnywhere.count(id) && !Listed(kNeverEnabled, "", id))
        out << "tool bar button or key " << id << " is never enabled\n";
    // A view's command is issued in its frame; a document's in some frame of its kind.
    for (const Survey& s : m_surveys) {
      auto issued = [&](const Survey& t, uint32_t id) {
        return t.menu.count(id) || t.own.count(id) || m_barsAndKeys.count(id);
      };
      for (uint32_t id : s.byView)
        if (!issued(s, id) && !Listed(kNotIssued, s.name, id))
          out << s.name << ": its view's " << id << " is never issued\n";
      for (uint32_t id : s.byDocument) {
        bool any = false;
        for (const Survey& t : m_surveys)
          if (t.byDocument.count(id) && issued(t, id)) any = true;
        if (!any && !Listed(kNotIssued, s.name, id)) out << s.name << ": its document's " << id << " is never issued\n";
      }
    }
    // An exception that no command needs any more goes from the list.
    for (std::span<const Exception> list :
         {std::span<const Exception>(kNotIssued), std::span<const Exception>(kNeverEnabled)})
      for (const Exception& e : list)
        if (!g_applied.count(&e)) out << "the exception of " << e.first << "-" << e.last << " is no longer needed\n";
    return out.str();
  }

  std::filesystem::path PieceFile(const std::string& text, int systemsPerPage, const std::string& name) {
    Piece piece;
    std::string error;
    EXPECT_TRUE(ParsePiece(text, &piece, &error)) << error;
    piece.systemsPerPage = systemsPerPage;
    PieceScore score(piece);
    EXPECT_TRUE(score.ok()) << score.error();
    CScoreContext context(score.store(), score.header());
    std::string bytes;
    EXPECT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
    const std::filesystem::path p = m_dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // A page image file of `count` white pages.
  std::filesystem::path PagesFile(int count, const std::string& name) {
    std::vector<ImagePtr> pages;
    std::vector<const EngineImage*> raw;
    for (int i = 0; i < count; ++i) {
      pages.push_back(CreateImage(60, 40));
      raw.push_back(pages.back().get());
    }
    const std::filesystem::path p = m_dir / name;
    EXPECT_EQ(SaveImages(p, raw, kFormatTiffG4), kImgOk);
    return p;
  }
  // A Standard MIDI File of format 1: a conductor track with the tempo, and eight quarters.
  std::filesystem::path TwoTrackFile(const std::string& name) {
    std::vector<unsigned char> notes;
    for (unsigned char key : {60, 62, 64, 65, 67, 69, 71, 72})
      notes.insert(notes.end(), {0, 0x90, key, 100, 0x60, 0x80, key, 0});
    notes.insert(notes.end(), {0, 0xFF, 0x2F, 0});
    const std::vector<unsigned char> tempo = {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0};
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    const std::vector<unsigned char>* tracks[] = {&tempo, &notes};
    for (const std::vector<unsigned char>* track : tracks) {
      file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<unsigned char>(track->size())});
      file.insert(file.end(), track->begin(), track->end());
    }
    const std::filesystem::path p = m_dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return p;
  }
  std::filesystem::path ShapeFile(const ScoreShape& shape, const std::string& name) {
    TestScore score(shape);
    EXPECT_TRUE(score.ok());
    // The first page names its scanned image.
    EnterStaff(score.header, 3, 0, 0, 0, 0);
    std::strcpy(GetPageImageName(score.header, 3), "page.tif");
    LeaveToHeader(score.header, 3);
    CScoreContext context(score.store, score.header);
    std::string bytes;
    EXPECT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
    const std::filesystem::path p = m_dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // The whole walk takes about a second; under a loaded machine many times that.
  static constexpr std::chrono::seconds kWatchdog{150};
  QTimer m_answer;
  bool m_accept = false;
  std::atomic<const char*> m_step{"the start"};
  std::atomic<uint32_t> m_command{0};
  std::thread m_watchdog;
  std::mutex m_watchdogMutex;
  std::condition_variable m_watchdogDone;
  bool m_finished = false;

  std::vector<Survey> m_surveys;
  std::set<uint32_t> m_barsAndKeys = BarAndAcceleratorCommands();
  std::set<uint32_t> m_enabledAnywhere;
};

constexpr const char* kPiece =
    "staff treble time=4/4\n"
    "v1: c'4-. d'4 e'4 f'4 | \\break g'1 | \\break a'1 | \\break b'1 |.\n"
    "staff bass time=4/4\n"
    "v1: c4 d4 e4 f4 | g1 | a1 | b1 |.\n";

TEST_F(CommandReach, EveryMenuItemWorksSomewhereAndEveryHandledCommandIsIssued) {
  ASSERT_TRUE(Start());

  // A score of two staves over two pages, with a staccato.
  ASSERT_NE(App().OpenDocumentFile(PieceFile(kPiece, 2, "piece.vez").string()), nullptr);
  Begin("score", 129, ScoreViewCommands(App().ViewServices().Palettes()));
  Route(116);  // colour mode Voice
  Look();
  Route(115);
  Route(57642);  // Select All
  Look();
  Route(57634);  // Copy
  Look();
  Route(32833);  // System > Remove, one undo step
  Look();
  Route(57643);  // Undo
  Look();
  Route(32808);  // Next Page
  Look();
  Route(32869);  // Play
  Look();
  Route(32870);  // Stop
  Route(32988);  // the velocity controller over the staves, at its greatest height
  Look();
  Route(32969);  // Decrease Height: now it can grow again
  Look();
  Route(32989);  // the tempo controller ...
  Route(32981);  // ... behind the staves, which the score may have left behind
  Look();
  Route(32980);
  CloseAll();
  // Two score-parts of two pages of two systems of two staves.
  ASSERT_NE(App().OpenDocumentFile(ShapeFile({2, 2, 2, 2}, "parts.vez").string()), nullptr);
  Look();
  CloseAll();

  // A page image of three pages, and a grey one.
  ASSERT_NE(App().OpenDocumentFile(PagesFile(3, "pages.tif").string()), nullptr);
  Begin("image", 130);
  Route(32808);  // Next Page
  Look();
  Route(32771);  // Invert
  Look();
  Route(57643);  // Undo
  Look();
  Route(97);  // the Selection tool, and a rectangle chosen with it
  if (auto* image = dynamic_cast<CImageView*>(Frame().GetActiveView())) image->m_tracker.m_rect = {2, 2, 20, 20};
  Look();
  QApplication::clipboard()->setImage(QImage(8, 8, QImage::Format_RGB32));
  Look();
  CloseAll();
  QImage grey(40, 60, QImage::Format_Grayscale8);
  grey.fill(128);
  ASSERT_TRUE(grey.save(QString::fromStdString((m_dir / "grey.bmp").string())));
  ASSERT_NE(App().OpenDocumentFile((m_dir / "grey.bmp").string()), nullptr);
  Look();
  CloseAll();

  // A sequence of a conductor track and a track of eight quarters.
  ASSERT_NE(App().OpenDocumentFile(TwoTrackFile("two tracks.mid").string()), nullptr);
  Begin("piano roll", 20483, SequenceViewCommands());
  // A third track, empty, so that the roll can step from track to track both ways (View >
  // Previous Page / Next Page).
  if (auto* sequence = dynamic_cast<CMidDoc*>(Frame().GetActiveView()->GetDocument()))
    sequence->m_Song.AddTrack(true, kNoTrack, true, true);
  Look();
  Route(32808);  // Next Track
  Look();
  Route(57642);  // Select All
  Look();
  Route(57634);  // Copy
  Look();
  Route(57632);  // Delete
  Look();
  Route(57643);  // Undo
  Look();
  Route(22439);  // Play
  Look();
  Route(22440);  // Stop
  ASSERT_TRUE(Route(33132, true));
  Begin("event list", 20752);
  Route(57642);
  Look();
  Route(57632);
  Look();
  Route(57643);  // the events back, for the overview
  Look();
  ASSERT_TRUE(Route(33133, true));
  Begin("overview", 20753, SequenceViewCommands());
  Route(57642);
  Look();
  Route(57632);
  Look();
  Route(57643);
  Look();
  // No event selected, and the track of notes picked by its label: Delete Track takes it.
  auto* doc = dynamic_cast<CMidDoc*>(Frame().GetActiveView()->GetDocument());
  ASSERT_NE(doc, nullptr);
  doc->m_Song.DeselectAll(nullptr);
  ASSERT_EQ(doc->m_Song.ClickTrackLabel(FirstTrackWithNotes(*doc), 0), 1);
  Look();
  ASSERT_TRUE(Route(33134, true));
  Begin("karaoke", 266);
  CloseAll();

  // Last, the frame without a document, with files in its recent-file list.
  Begin("main", 128);
  EXPECT_EQ(Report(), "");
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
