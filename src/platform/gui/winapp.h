#pragma once
// The application object of the GUI layer: document templates, the main window, the recent-
// file list, the key filter that applies accelerators, idle processing, and the guard that
// keeps an exception escaping an event handler from ending the program.
//
// There is one live CWinApp at a time (CWinApp::Current); it is an ordinary object, not the
// QApplication, so that tests can start and stop it several times in one process.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/command.h"

namespace vuvoze {

class CDocTemplate;
class CDocumentBase;
class CMDIFrameWnd;

class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The live application object (the most recently constructed one that still exists).
  static CWinApp* Current();

  // Start-up and shutdown of the run; InitInstance false ends the program.
  virtual bool InitInstance() { return true; }
  virtual int ExitInstance();
  // Every event of the program passes here before its receiver sees it; true swallows it.
  virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);
  // Called when the event queue has drained, with count 0, 1, 2 ... until it returns false.
  // The default updates the main frame's bars.
  virtual bool OnIdle(long count);
  // An exception escaped an event handler or idle processing. The default writes it to stderr.
  virtual void OnMainLoopException(const char* what);

  // Installs the key filter and the idle scheduler on the running QApplication; undone by
  // the destructor or Detach.
  void Attach();
  void Detach();
  // Asks for an idle pass once the queue is empty.
  void RequestIdle();
  // A window of the program that had the keyboard is hiding (a message box answered, a menu
  // closed): when no other visible window has taken the keyboard by the next turn of the
  // event loop, the main window (or the modal dialog still open) gets it back, so that the
  // shortcuts work at once, without a click in the window first.
  void KeyboardBackAfterHiding(QObject* hidden);
  // Runs the idle passes now (tests; the progress dialog's pump).
  void RunIdle();

  // Document templates, in registration order; template n has mask bit 1 << n.
  CDocTemplate* AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl);
  const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const { return m_templates; }
  void RemoveAllTemplates();
  // Opens path with the first template whose extension matches (else the first template);
  // null on failure (the document reports why).
  virtual CDocumentBase* OpenDocumentFile(const std::string& path);

  CMDIFrameWnd* m_pMainWnd = nullptr;

  // The recent-file list (most recent first) of at most m_nMaxMRU entries, kept in the
  // profile section "Recent File List".
  void LoadStdProfileSettings(int maxMRU);
  void SaveStdProfileSettings();
  void AddToRecentFileList(const std::string& path);
  const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

 protected:
  // Runs fn inside the guard: an exception becomes OnMainLoopException; returns fallback.
  template <class F, class R>
  R Guarded(F&& fn, R fallback) {
    try {
      return fn();
    } catch (const std::exception& e) {
      OnMainLoopException(e.what());
    } catch (...) {
      OnMainLoopException("unknown exception");
    }
    return fallback;
  }

 private:
  friend struct WinAppCommands;
  void OnOpenRecentFile(uint32_t id);
  void OnUpdateRecentFile(CCmdUI& ui);
  class Filter;
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  std::unique_ptr<Filter> m_pFilter;
  std::unique_ptr<QTimer> m_pIdleTimer;  // made by Attach (needs the QApplication)
  bool m_bInIdle = false;
  int m_nMaxMRU = 4;
  std::vector<std::string> m_recentFiles;
};

// The QApplication of the program: routes an exception that escapes any event handler to
// the current CWinApp instead of letting it end the process.
class CGuiApplication final : public QApplication {
 public:
  CGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vuvoze
