/*
 * Ties the application object to Qt's event loop and keeps its document templates and recent
 * files. Attach puts a filter on the QApplication that sees events before their receivers, asks
 * for idle work after those that may call for it, and lets PreTranslateMessage swallow them.
 * RequestIdle starts a timer whose timeout calls OnIdle until it returns false. A document opened
 * from a path moves that path to the front of the recent list, which ExitInstance writes to the
 * profile. Exceptions from the filter, idle work and event handlers end in OnMainLoopException.
 */
#include "platform/gui/winapp.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "platform/core/document.h"
#include "platform/core/profile.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "platform/gui/messages.h"

namespace vuvoze {
namespace {

// Live application objects, the newest last; any of them may go first.
std::vector<CWinApp*>& LiveApps() {
  // Made at first use, within the first CWinApp's constructor, so a CWinApp with static lifetime
  // finds it ready and it outlives that object.
  static std::vector<CWinApp*> apps;
  return apps;
}

// Idle processing follows what the user does and what windows tell each other; timers and
// paint events alone do not ask for it, or idle work would keep itself running.
bool AsksForIdle(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
      return true;
    default:
      return type == CMessageEvent::Type();
  }
}

constexpr const char* kRecentSection = "Recent File List";

}  // namespace

struct WinAppCommands {
  // One entry covers the whole id range; the handlers get the list position from id -
  // ID_FILE_MRU_FIRST.
  static constexpr CommandEntry<CWinApp> kTable[] = {
      {ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile, &CWinApp::OnUpdateRecentFile},
  };
};

class CWinApp::Filter final : public QObject {
 public:
  explicit Filter(CWinApp& app) : m_app(app) {}
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (AsksForIdle(event->type())) m_app.RequestIdle();
    if (event->type() == QEvent::Hide) m_app.KeyboardBackAfterHiding(receiver);
    // The fallback true means that an event whose pre-translation threw is swallowed and does not
    // reach its receiver.
    return m_app.Guarded([&] { return m_app.PreTranslateMessage(receiver, event); }, true);
  }

 private:
  CWinApp& m_app;
};

CWinApp::CWinApp() { LiveApps().push_back(this); }

CWinApp::~CWinApp() {
  Detach();
  std::erase(LiveApps(), this);
}

CWinApp* CWinApp::Current() { return LiveApps().empty() ? nullptr : LiveApps().back(); }

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return 0;
}

bool CWinApp::PreTranslateMessage(QObject*, QEvent*) { return false; }

bool CWinApp::OnIdle(long count) {
  if (count == 0 && m_pMainWnd) m_pMainWnd->OnIdleUpdateCmdUI();
  return false;
}

void CWinApp::OnMainLoopException(const char* what) { std::fprintf(stderr, "unhandled exception: %s\n", what); }

void CWinApp::Attach() {
  if (m_pFilter || !QCoreApplication::instance()) return;
  m_pFilter = std::make_unique<Filter>(*this);
  m_pIdleTimer = std::make_unique<QTimer>();
  m_pIdleTimer->setSingleShot(true);
  // Qt fires a zero-interval timer once the window system's pending events are handled, which is
  // what holds idle work back until the queue is empty.
  m_pIdleTimer->setInterval(0);
  QObject::connect(m_pIdleTimer.get(), &QTimer::timeout, [this] { RunIdle(); });
  QCoreApplication::instance()->installEventFilter(m_pFilter.get());
}

void CWinApp::Detach() {
  if (m_pFilter && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(m_pFilter.get());
  m_pFilter.reset();
  m_pIdleTimer.reset();
}

void CWinApp::KeyboardBackAfterHiding(QObject* hidden) {
  auto* w = qobject_cast<QWidget*>(hidden);
  if (!w || !w->isWindow() || !m_pMainWnd || w == m_pMainWnd) return;
  // Only a window that had the keyboard hands it on: the program never takes the keyboard
  // from another program.
  if (!w->windowHandle() || w->windowHandle() != QGuiApplication::focusWindow()) return;
  QPointer<QWidget> main = m_pMainWnd;
  // With main as the context object, Qt drops the call if the main window is destroyed before the
  // next turn.
  QTimer::singleShot(0, main, [main] {
    if (!main || !main->isVisible() || QApplication::activePopupWidget()) return;
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible()) return;
    // A dialog still open under the one that went keeps the keyboard, else the main window.
    QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main.data();
    target->activateWindow();
    if (QWidget* f = target->focusWidget()) f->setFocus(Qt::ActiveWindowFocusReason);
  });
}

void CWinApp::RequestIdle() {
  // Many events share one pending run, and events raised by the idle work itself do not ask for
  // another.
  if (!m_bInIdle && m_pIdleTimer && !m_pIdleTimer->isActive()) m_pIdleTimer->start();
}

void CWinApp::RunIdle() {
  if (m_bInIdle) return;
  m_bInIdle = true;
  // A handler that always asks for more would starve the queue; the bound is generous.
  constexpr long kMaxIdleCounts = 64;
  // An exception counts as "no more" and ends the passes, so m_bInIdle is still cleared below and
  // later idle runs are not blocked.
  for (long count = 0; count < kMaxIdleCounts; ++count)
    if (!Guarded([&] { return OnIdle(count); }, false)) break;
  m_bInIdle = false;
}

CDocTemplate* CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl) {
  // The bit comes from the count before the insertion: the first template gets 1, the second 2,
  // the third 4.
  tmpl->SetMaskBit(1u << m_templates.size());
  m_templates.push_back(std::move(tmpl));
  return m_templates.back().get();
}

void CWinApp::RemoveAllTemplates() { m_templates.clear(); }

CDocumentBase* CWinApp::OpenDocumentFile(const std::string& path) {
  if (m_templates.empty()) return nullptr;
  CDocTemplate* chosen = m_templates.front().get();
  for (auto& t : m_templates)
    if (t->MatchesFile(path)) {
      chosen = t.get();
      break;
    }
  CDocumentBase* doc = chosen->OpenDocumentFile(path);
  if (doc && !path.empty()) AddToRecentFileList(path);
  return doc;
}

void CWinApp::LoadStdProfileSettings(int maxMRU) {
  m_nMaxMRU = maxMRU;
  m_recentFiles.clear();
  for (int i = 1; i <= maxMRU; ++i) {
    std::string f = profile::GetString(kRecentSection, "File" + std::to_string(i), "");
    if (!f.empty()) m_recentFiles.push_back(f);
  }
}

void CWinApp::SaveStdProfileSettings() {
  // All slots are rewritten, so shortened lists leave no old entries behind: with a maximum of 4
  // and two files, File1 and File2 are written and File3 and File4 removed.
  for (int i = 1; i <= m_nMaxMRU; ++i) {
    std::string key = "File" + std::to_string(i);
    if (size_t(i) <= m_recentFiles.size())
      profile::WriteString(kRecentSection, key, m_recentFiles[size_t(i) - 1]);
    else
      profile::Remove(kRecentSection, key);
  }
}

void CWinApp::AddToRecentFileList(const std::string& path) {
  // The path is made absolute and "a/../b" becomes "b", so that one file reached by different
  // spellings is found by the erase below. This works on the text alone; symbolic links are not
  // resolved.
  std::string full = std::filesystem::absolute(path).lexically_normal().string();
  std::erase(m_recentFiles, full);
  m_recentFiles.insert(m_recentFiles.begin(), full);
  if (m_recentFiles.size() > size_t(m_nMaxMRU)) m_recentFiles.resize(size_t(m_nMaxMRU));
}

bool CWinApp::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CWinApp>(this, WinAppCommands::kTable, id, ui);
}

void CWinApp::OnOpenRecentFile(uint32_t id) {
  size_t index = id - ID_FILE_MRU_FIRST;
  if (index >= m_recentFiles.size()) return;
  // A copy, because opening the file reorders m_recentFiles and a reference into it would then
  // name another entry.
  std::string path = m_recentFiles[index];
  // A file that cannot be opened any more leaves the list (the document said why).
  if (!OpenDocumentFile(path)) std::erase(m_recentFiles, path);
}

void CWinApp::OnUpdateRecentFile(CCmdUI& ui) { ui.Enable(ui.m_nID - ID_FILE_MRU_FIRST < m_recentFiles.size()); }

bool CGuiApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (CWinApp* app = CWinApp::Current()) app->OnMainLoopException(e.what());
  } catch (...) {
    if (CWinApp* app = CWinApp::Current()) app->OnMainLoopException("unknown exception");
  }
  // After an exception the event counts as handled.
  return true;
}

}  // namespace vuvoze
