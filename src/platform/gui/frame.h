#pragma once
// The MDI frame, its child frames and views.
//
// CMDIFrameWnd is the program's main window: a QMainWindow around a QMdiArea. It routes
// commands (route(id)), builds its menu bar from a menu resource, applies the accelerator
// table, and at idle runs the update handlers of its bars. CMDIChildWnd is one document
// window in the MDI area; it holds one CView, the window side of a widget-free document.

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/document.h"
#include "platform/gui/command.h"
#include "platform/gui/messages.h"

class QMdiArea;
class QMenu;
class QKeyEvent;
class QAction;

namespace vuvoze {

class CDocTemplate;
class CMDIChildWnd;
class CStatusBar;
class CToolBar;

// Window message numbers the layer itself uses.
constexpr uint32_t WM_COMMAND = 0x0111;
// Commands of the recent-file list: the menu item of the first stands for the whole list.
constexpr uint32_t ID_FILE_MRU_FIRST = 57616;
constexpr uint32_t ID_FILE_MRU_LAST = 57631;
// The Window menu: arranging the document windows, and one item per window (activating it).
constexpr uint32_t ID_WINDOW_ARRANGE = 57649;
constexpr uint32_t ID_WINDOW_CASCADE = 57650;
constexpr uint32_t ID_WINDOW_TILE_HORZ = 57651;
constexpr uint32_t ID_WINDOW_TILE_VERT = 57652;
constexpr uint32_t ID_WINDOW_FIRST_CHILD = 0xFF00;
constexpr uint32_t ID_WINDOW_LAST_CHILD = 0xFF1F;

class CView : public QWidget, public CCmdTarget, public IDocumentObserver, public CMessageTarget {
 public:
  CView(CDocTemplate& tmpl, CDocumentBase& doc);
  ~CView() override;

  CDocumentBase* GetDocument() const { return m_pDocument; }
  // The document is closing without this view (the template closes it as a whole).
  void DetachDocument() { m_pDocument = nullptr; }
  CDocTemplate& GetTemplate() const { return m_template; }
  // The kind of this view in template masks (its template's bit).
  uint32_t KindBit() const;
  // The command target of the document, when the document class is one.
  virtual CCmdTarget* GetDocumentTarget() const { return dynamic_cast<CCmdTarget*>(m_pDocument); }
  CMDIChildWnd* GetParentFrame() const;

  virtual void OnInitialUpdate() { update(); }
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  // The document went while the view showed it: the view's frame closes without it.
  void OnDocumentGone() override;
  // The child frame holding this view became active (true) or inactive.
  virtual void OnActivateView(bool active) { (void)active; }
  // While a view takes typed text of its own (a text edited on its page), the keys typed there
  // belong to it: the frame's accelerators see a key only when the view lets the command of
  // that accelerator through.
  virtual bool TakesTypedText() const { return false; }
  virtual bool LetsAcceleratorThrough(uint32_t id) const {
    (void)id;
    return true;
  }
  // The commands of the frame's menu that this view cannot carry out (frames of several view
  // kinds share one menu): the frame leaves their items out while the view is active.
  virtual std::span<const uint32_t> MenuCommandsLeftOut() const { return {}; }
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 protected:
  bool event(QEvent* e) override;

 private:
  CDocTemplate& m_template;
  CDocumentBase* m_pDocument;
};

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
 public:
  explicit CMDIChildWnd(CDocTemplate& tmpl);
  ~CMDIChildWnd() override;
  CView* GetActiveView() const { return m_pView; }
  // Shows view as the frame's content (a frame with panes puts it in its first pane).
  virtual void SetView(CView* view);
  CDocTemplate& GetTemplate() const { return m_template; }

  // File > Close, Save and Save As of the frame's document.
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  // Saves the document to its path, or asks for one (always with saveAs); false when it was
  // not saved.
  bool SaveDocument(bool saveAs);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  friend struct ChildFrameCommands;
  void OnFileClose(uint32_t id);
  void OnFileSave(uint32_t id);
  CDocTemplate& m_template;
  CView* m_pView = nullptr;
};

class CMDIFrameWnd : public QMainWindow, public CCmdTarget, public CMessageTarget {
 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;

  QMdiArea* MdiArea() const { return m_pMdiArea; }
  CMDIChildWnd* MDIGetActive() const;
  CView* GetActiveView() const;
  std::vector<CMDIChildWnd*> ChildFrames() const;
  void AddChildFrame(CMDIChildWnd* child);

  // Runs command id through active view, its document, child frame, this frame and the
  // application; false when nobody has it, when its update handler disables it, or while
  // commands are held back (see CommandsHeld).
  bool route(uint32_t id);
  // Runs the update handlers for id; false (and ui disabled) when nobody has it.
  bool RouteUpdate(uint32_t id, CCmdUI& ui);
  // Updates one action (its data holds the command id).
  void UpdateAction(QAction* action);
  // Before a menu shows: its recent-file items follow the list, then every item's update
  // handler runs.
  void UpdateMenu(QMenu* menu);
  // Commands are held back while a long operation shows its progress dialog: a key or a
  // menu must not start a second operation inside the first.
  static bool CommandsHeld();
  // Queues command id as if a menu item had been chosen.
  void PostCommand(uint32_t id);

  // A QAction that carries command id and routes it when triggered.
  QAction* CreateCommandAction(uint32_t id, const QString& text, QObject* parent);
  // Builds the menu bar from menu resource id; false when there is none.
  bool LoadMenuResource(uint32_t id);
  // A fresh copy of the popup of menu resource menuId that holds command commandId (its
  // items updated as the menu bar's are when it shows); null when there is none.
  std::unique_ptr<QMenu> BuildPopupWithCommand(uint32_t menuId, uint32_t commandId);
  // The index-th top-level popup of a menu resource as a menu of its own (a context menu);
  // null when the resource or the popup is missing.
  std::unique_ptr<QMenu> BuildSubmenu(uint32_t menuId, int index);
  uint32_t CurrentMenuId() const { return m_nMenuId; }
  // Removes the first item with command id, searching the menu bar's popups from the last
  // to the first; true when one was removed.
  bool RemoveMenuCommand(uint32_t id);
  // The first menu action with command id, or null.
  QAction* FindMenuAction(uint32_t id) const;
  // Loads accelerator table id (replacing the current one).
  bool LoadAccelTable(uint32_t id);
  // Runs the accelerator for key, when the table has one and its command is enabled.
  bool TranslateAccelerator(const QKeyEvent* key);
  // The command id of the accelerator of a key; 0 when none.
  uint32_t FindAccelerator(const QKeyEvent* key) const;

  // Bars whose actions idle processing updates.
  void RegisterToolBar(CToolBar* bar);
  const std::vector<CToolBar*>& ToolBars() const { return m_toolBars; }
  void SetFrameStatusBar(CStatusBar* bar);
  CStatusBar* FrameStatusBar() const { return m_pStatusBar; }
  // Runs the update handlers of every tool bar button and status pane.
  virtual void OnIdleUpdateCmdUI();

  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // The Window menu's commands.
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

 protected:
  bool event(QEvent* e) override;
  // A child frame went away (called from the event loop once it is destroyed).
  virtual void OnMdiChildDestroyed() {}
  // A document of a child window took another name (Save As): the frame's own title follows.
  virtual void OnDocumentRetitled() {}
  virtual void OnMdiChildActivated(CMDIChildWnd* child);
  friend class CMDIChildWnd;
  friend bool SaveDocument(CDocumentBase& doc, bool saveAs);

 private:
  friend struct MdiFrameCommands;
  void RefreshRecentFileItems(QMenu* menu);
  // The window list at the end of the popup that holds Cascade.
  void RefreshWindowItems(QMenu* menu);
  void OnWindowArrange(uint32_t id);
  // Window > Cascade: the windows overlapping down and right by a title bar, each at least three
  // quarters of the area's size.
  void CascadeChildren();
  void OnWindowActivate(uint32_t id);
  void OnUpdateWindowItem(CCmdUI& ui);
  QMdiArea* m_pMdiArea;
  uint32_t m_nMenuId = 0;
  std::vector<CToolBar*> m_toolBars;
  CStatusBar* m_pStatusBar = nullptr;
  QPointer<CMDIChildWnd> m_pLastActive;
  struct Accel {
    uint32_t key;
    uint32_t modifiers;
    uint32_t id;
  };
  std::vector<Accel> m_accels;
};

// The windows showing doc (its observers that are views; others, such as the palettes that
// follow a score, do not keep a document open).
int CountViews(const CDocumentBase& doc);

// True for widgets that take typed text (line and text edits, spin boxes, editable combo
// boxes): keys typed there belong to them, never to accelerators.
bool IsTextEntryWidget(const QObject* object);

}  // namespace vuvoze
