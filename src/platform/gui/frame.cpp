#include "platform/gui/frame.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "platform/core/document.h"
#include "platform/core/progress.h"
#include "platform/core/ui.h"
#include "platform/gui/bars.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/gui_resources.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

// The least size of a document window that is not maximised, in pixels.
constexpr int kMinChildWidth = 400;
constexpr int kMinChildHeight = 300;

// The text of the recent-file item while the list is empty.
const QString kRecentFilePlaceholder = "Recent File";

// The keyboard modifiers that accelerators distinguish.
constexpr uint32_t kAccelModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

void BuildMenu(CMDIFrameWnd& frame, QMenu* menu, std::span<const res::MenuItem> items, size_t& i, int depth) {
  while (i < items.size() && items[i].depth == depth) {
    const res::MenuItem& item = items[i++];
    bool popup = i < items.size() && items[i].depth > depth;
    if (popup) {
      QMenu* sub = menu->addMenu(QString::fromUtf8(item.text));
      QObject::connect(sub, &QMenu::aboutToShow, sub, [&frame, sub] { frame.UpdateMenu(sub); });
      BuildMenu(frame, sub, items, i, depth + 1);
    } else if (!item.text) {
      menu->addSeparator();
    } else {
      menu->addAction(frame.CreateCommandAction(item.id, QString::fromUtf8(item.text), menu));
    }
  }
}

bool RemoveFrom(QMenu* menu, uint32_t id) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) continue;
    if (!a->isSeparator() && a->data().toUInt() == id) {
      menu->removeAction(a);
      delete a;
      return true;
    }
  }
  return false;
}

QAction* FindIn(QMenu* menu, uint32_t id) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      if (QAction* found = FindIn(sub, id)) return found;
    } else if (!a->isSeparator() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

}  // namespace

int CountViews(const CDocumentBase& doc) {
  int n = 0;
  for (IDocumentObserver* o : doc.Views())
    if (dynamic_cast<CView*>(o)) ++n;
  return n;
}

bool IsTextEntryWidget(const QObject* object) {
  if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
      qobject_cast<const QPlainTextEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object))
    return true;
  if (auto* combo = qobject_cast<const QComboBox*>(object)) return combo->isEditable();
  return false;
}

// ---- CView ----

CView::CView(CDocTemplate& tmpl, CDocumentBase& doc) : m_template(tmpl), m_pDocument(&doc) {
  setFocusPolicy(Qt::StrongFocus);
  doc.AddView(this);
}

CView::~CView() {
  if (m_pDocument) {
    m_pDocument->RemoveView(this);
    // The document's windows may come from several templates (a sequence shows in the
    // frames of each of its view kinds): the one that owns it closes it with its last view.
    CDocTemplate* owner = m_template.OwnsDocument(m_pDocument) ? &m_template : OwnerTemplate(*m_pDocument);
    if (owner) owner->OnViewDestroyed(m_pDocument);
  }
}

void CView::OnDocumentGone() {
  m_pDocument = nullptr;
  if (CMDIChildWnd* frame = GetParentFrame()) {
    frame->hide();
    frame->deleteLater();
  }
}

uint32_t CView::KindBit() const { return m_template.GetMaskBit(); }

CMDIChildWnd* CView::GetParentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) return f;
  return nullptr;
}

void CView::OnUpdate(IDocumentObserver*, long, void*) { update(); }

intptr_t CView::OnMessage(uint32_t, uintptr_t, intptr_t) { return 0; }

bool CView::event(QEvent* e) { return DeliverMessage(this, e) || QWidget::event(e); }

// ---- CMDIChildWnd ----

namespace {
constexpr uint32_t ID_FILE_CLOSE = 57602;
constexpr uint32_t ID_FILE_SAVE = 57603;
constexpr uint32_t ID_FILE_SAVE_AS = 57604;
}  // namespace

struct ChildFrameCommands {
  static constexpr CommandEntry<CMDIChildWnd> kTable[] = {
      {ID_FILE_CLOSE, ID_FILE_CLOSE, &CMDIChildWnd::OnFileClose, nullptr},
      {ID_FILE_SAVE, ID_FILE_SAVE_AS, &CMDIChildWnd::OnFileSave, nullptr},
  };
};

bool CMDIChildWnd::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CMDIChildWnd>(this, ChildFrameCommands::kTable, id, ui);
}

void CMDIChildWnd::OnFileClose(uint32_t) { close(); }

void CMDIChildWnd::OnFileSave(uint32_t id) { SaveDocument(id == ID_FILE_SAVE_AS); }

bool CMDIChildWnd::SaveDocument(bool saveAs) {
  CDocumentBase* doc = m_pView ? m_pView->GetDocument() : nullptr;
  return doc && vuvoze::SaveDocument(*doc, saveAs);
}

CMDIChildWnd::CMDIChildWnd(CDocTemplate& tmpl) : m_template(tmpl) { setAttribute(Qt::WA_DeleteOnClose); }

CMDIChildWnd::~CMDIChildWnd() {
  // The MDI area activates the next window while the base classes of this one are being
  // destroyed; by then the frame must no longer take this window for its last active one
  // (its guarded pointer clears only at the very end, in the object base). A frame that is
  // itself going is no longer a CMDIFrameWnd here and has let go of its windows already.
  if (auto* frame = dynamic_cast<CMDIFrameWnd*>(window()); frame && frame->m_pLastActive == this)
    frame->m_pLastActive = nullptr;
}

void CMDIChildWnd::SetView(CView* view) {
  m_pView = view;
  if (!widget()) setWidget(view);
  if (CDocumentBase* doc = view->GetDocument()) {
    std::string title = doc->GetTitle().empty() ? m_template.GetDocString(CDocTemplate::docName) : doc->GetTitle();
    setWindowTitle(QString::fromStdString(title));
  }
}

void CMDIChildWnd::closeEvent(QCloseEvent* e) {
  CDocumentBase* doc = m_pView ? m_pView->GetDocument() : nullptr;
  // Closing the last view of a modified document asks to save it first.
  if (doc && CountViews(*doc) == 1 && !SaveModified(*doc)) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
}

// ---- CMDIFrameWnd ----

struct MdiFrameCommands {
  static constexpr CommandEntry<CMDIFrameWnd> kTable[] = {
      {ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnWindowArrange, &CMDIFrameWnd::OnUpdateWindowItem},
      {ID_WINDOW_FIRST_CHILD, ID_WINDOW_LAST_CHILD, &CMDIFrameWnd::OnWindowActivate, &CMDIFrameWnd::OnUpdateWindowItem},
  };
};

bool CMDIFrameWnd::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CMDIFrameWnd>(this, MdiFrameCommands::kTable, id, ui);
}

void CMDIFrameWnd::OnWindowArrange(uint32_t id) {
  if (id == ID_WINDOW_CASCADE)
    CascadeChildren();
  else
    m_pMdiArea->tileSubWindows();
}

void CMDIFrameWnd::CascadeChildren() {
  // Qt's own cascade shrinks the windows to their smallest size; here each window keeps three
  // quarters of the area at least and steps down by one title bar.
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
    if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
  if (windows.empty()) return;
  const QRect area = m_pMdiArea->viewport()->rect();
  const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()));
  const int n = int(windows.size());
  const int width = std::min(area.width(), std::max(area.width() * 3 / 4, area.width() - step * (n - 1)));
  const int height = std::min(area.height(), std::max(area.height() * 3 / 4, area.height() - step * (n - 1)));
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[size_t(i)];
    if (w->isMaximized()) w->showNormal();
    // Windows beyond what fits start again at the top-left corner.
    const int fits = std::max(1, std::min((area.width() - width) / step, (area.height() - height) / step) + 1);
    const int k = i % fits;
    w->setGeometry(area.left() + k * step, area.top() + k * step, width, height);
    w->raise();
  }
  m_pMdiArea->setActiveSubWindow(windows.back());
}

void CMDIFrameWnd::OnWindowActivate(uint32_t id) {
  std::vector<CMDIChildWnd*> children = ChildFrames();
  const size_t i = id - ID_WINDOW_FIRST_CHILD;
  if (i >= children.size()) return;
  if (children[i]->isMinimized()) children[i]->showNormal();
  m_pMdiArea->setActiveSubWindow(children[i]);
}

void CMDIFrameWnd::OnUpdateWindowItem(CCmdUI& ui) {
  const std::vector<CMDIChildWnd*> children = ChildFrames();
  if (ui.m_nID >= ID_WINDOW_FIRST_CHILD) {
    const size_t i = ui.m_nID - ID_WINDOW_FIRST_CHILD;
    ui.Enable(i < children.size());
    ui.SetCheck(i < children.size() && children[i] == MDIGetActive() ? 1 : 0);
    return;
  }
  ui.Enable(!children.empty());
}

void CMDIFrameWnd::RefreshWindowItems(QMenu* menu) {
  bool hasCascade = false;
  for (QAction* a : menu->actions()) {
    const uint32_t id = a->data().toUInt();
    if (id == ID_WINDOW_CASCADE) hasCascade = true;
    if ((id >= ID_WINDOW_FIRST_CHILD && id <= ID_WINDOW_LAST_CHILD) || a->property("windowList").toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
  }
  if (!hasCascade) return;
  const std::vector<CMDIChildWnd*> children = ChildFrames();
  if (children.empty()) return;
  QAction* sep = menu->addSeparator();
  sep->setProperty("windowList", true);
  for (size_t i = 0; i < children.size() && ID_WINDOW_FIRST_CHILD + i <= ID_WINDOW_LAST_CHILD; ++i) {
    const QString text = QString("&%1 %2").arg(i + 1).arg(children[i]->windowTitle());
    menu->addAction(CreateCommandAction(ID_WINDOW_FIRST_CHILD + uint32_t(i), text, menu));
  }
}

CMDIFrameWnd::CMDIFrameWnd() : m_pMdiArea(new QMdiArea(this)) {
  setCentralWidget(m_pMdiArea);
  QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, this,
                   [this](QMdiSubWindow* w) { OnMdiChildActivated(dynamic_cast<CMDIChildWnd*>(w)); });
}

CMDIFrameWnd::~CMDIFrameWnd() {
  // The base classes destroy the MDI area and its windows after this class is gone; their
  // signals must not reach this frame's handlers by then.
  QObject::disconnect(m_pMdiArea, nullptr, this, nullptr);
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) QObject::disconnect(w, nullptr, this, nullptr);
  if (CWinApp* app = CWinApp::Current(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
  QMdiSubWindow* w = m_pMdiArea->activeSubWindow();
  if (!w) w = m_pMdiArea->currentSubWindow();
  auto* child = dynamic_cast<CMDIChildWnd*>(w);
  // The window of a closed document goes at the next turn of the event loop; until then it
  // takes no command: its view would reach into the document that is gone.
  if (child)
    if (CView* view = child->GetActiveView(); view && !view->GetDocument()) return nullptr;
  return child;
}

CView* CMDIFrameWnd::GetActiveView() const {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::ChildFrames() const {
  std::vector<CMDIChildWnd*> out;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
    if (auto* c = dynamic_cast<CMDIChildWnd*>(w)) out.push_back(c);
  return out;
}

void CMDIFrameWnd::AddChildFrame(CMDIChildWnd* child) {
  // Alone, a document takes the whole area; beside others (unless they are maximised) two
  // thirds of it, so that the windows can be arranged.
  const bool alone = ChildFrames().empty();
  CMDIChildWnd* active = MDIGetActive();
  const bool maximised = alone || (active && active->isMaximized()) || child->property("openMaximized").toBool();
  m_pMdiArea->addSubWindow(child);
  QObject::connect(child, &QObject::destroyed, this,
                   [this] { QTimer::singleShot(0, this, [this] { OnMdiChildDestroyed(); }); });
  const QSize area = m_pMdiArea->viewport()->size();
  child->resize(std::max(kMinChildWidth, area.width() * 2 / 3), std::max(kMinChildHeight, area.height() * 2 / 3));
  if (maximised)
    child->showMaximized();
  else
    child->show();
  m_pMdiArea->setActiveSubWindow(child);
}

void CMDIFrameWnd::OnMdiChildActivated(CMDIChildWnd* child) {
  if (m_pLastActive && m_pLastActive != child && m_pLastActive->GetActiveView())
    m_pLastActive->GetActiveView()->OnActivateView(false);
  m_pLastActive = child;
  if (child && child->GetActiveView()) child->GetActiveView()->OnActivateView(true);
}

bool CMDIFrameWnd::CommandsHeld() { return IsProgressOpen(); }

bool CMDIFrameWnd::RouteUpdate(uint32_t id, CCmdUI& ui) {
  bool handled = false;
  if (CommandsHeld()) {
    ui.Enable(false);
    return false;
  }
  CView* view = GetActiveView();
  CMDIChildWnd* child = MDIGetActive();
  CWinApp* app = CWinApp::Current();
  if (view && view->OnCmdMsg(id, &ui))
    handled = true;
  else if (CCmdTarget* doc = view ? view->GetDocumentTarget() : nullptr; doc && doc->OnCmdMsg(id, &ui))
    handled = true;
  else if (child && child->OnCmdMsg(id, &ui))
    handled = true;
  else if (OnCmdMsg(id, &ui))
    handled = true;
  else if (app && app->OnCmdMsg(id, &ui))
    handled = true;
  // A handled command is enabled unless its update handler said otherwise: a bar button
  // disabled while no target had it (no score open) comes back when one has it.
  if (!handled || !ui.m_bEnableChanged) ui.Enable(handled);
  return handled;
}

bool CMDIFrameWnd::route(uint32_t id) {
  if (CommandsHeld()) return false;
  // A disabled command is not run, whoever asks (accelerator, posted command, menu).
  CCmdUI probe(id);
  if (!RouteUpdate(id, probe) || !probe.m_bEnabled) return false;
  CView* view = GetActiveView();
  CMDIChildWnd* child = MDIGetActive();
  if (view && view->OnCmdMsg(id, nullptr)) return true;
  if (CCmdTarget* doc = view ? view->GetDocumentTarget() : nullptr; doc && doc->OnCmdMsg(id, nullptr)) return true;
  if (child && child->OnCmdMsg(id, nullptr)) return true;
  if (OnCmdMsg(id, nullptr)) return true;
  if (CWinApp* app = CWinApp::Current(); app && app->OnCmdMsg(id, nullptr)) return true;
  return false;
}

void CMDIFrameWnd::UpdateAction(QAction* action) {
  uint32_t id = action->data().toUInt();
  if (!id) return;
  CActionCmdUI ui(id, action);
  RouteUpdate(id, ui);
}

void CMDIFrameWnd::UpdateMenu(QMenu* menu) {
  RefreshRecentFileItems(menu);
  RefreshWindowItems(menu);
  for (QAction* a : menu->actions())
    if (!a->menu() && !a->isSeparator()) UpdateAction(a);
}

void CMDIFrameWnd::RefreshRecentFileItems(QMenu* menu) {
  QAction* first = nullptr;
  for (QAction* a : menu->actions()) {
    uint32_t id = a->data().toUInt();
    if (id == ID_FILE_MRU_FIRST)
      first = a;
    else if (id > ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
      menu->removeAction(a);
      a->deleteLater();
    }
  }
  if (!first) return;
  CWinApp* app = CWinApp::Current();
  const std::vector<std::string> none;
  const std::vector<std::string>& files = app ? app->RecentFiles() : none;
  if (files.empty()) {
    first->setText(kRecentFilePlaceholder);
    return;
  }
  QAction* before = nullptr;  // the item after the list
  QList<QAction*> actions = menu->actions();
  int at = int(actions.indexOf(first));
  if (at + 1 < actions.size()) before = actions[at + 1];
  for (size_t i = 0; i < files.size() && ID_FILE_MRU_FIRST + i <= ID_FILE_MRU_LAST; ++i) {
    QString text = QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(files[i]));
    if (i == 0) {
      first->setText(text);
      continue;
    }
    menu->insertAction(before, CreateCommandAction(ID_FILE_MRU_FIRST + uint32_t(i), text, menu));
  }
}

void CMDIFrameWnd::PostCommand(uint32_t id) { PostMessage(this, WM_COMMAND, id, 0); }

QAction* CMDIFrameWnd::CreateCommandAction(uint32_t id, const QString& text, QObject* parent) {
  auto* action = new QAction(text, parent);
  action->setData(QVariant::fromValue(id));
  QObject::connect(action, &QAction::triggered, this, [this, id] { route(id); });
  return action;
}

bool CMDIFrameWnd::LoadMenuResource(uint32_t id) {
  const res::MenuResource* menu = res::FindMenu(id);
  if (!menu) return false;
  QMenuBar* bar = menuBar();
  bar->clear();
  size_t i = 0;
  while (i < menu->items.size()) {
    const res::MenuItem& top = menu->items[i++];
    QMenu* popup = bar->addMenu(QString::fromUtf8(top.text));
    QObject::connect(popup, &QMenu::aboutToShow, popup, [this, popup] { UpdateMenu(popup); });
    BuildMenu(*this, popup, menu->items, i, 1);
  }
  m_nMenuId = id;
  return true;
}

std::unique_ptr<QMenu> CMDIFrameWnd::BuildPopupWithCommand(uint32_t menuId, uint32_t commandId) {
  const res::MenuResource* menu = res::FindMenu(menuId);
  if (!menu || commandId == 0) return nullptr;
  const std::span<const res::MenuItem> items = menu->items;
  for (size_t at = 0; at < items.size(); ++at) {
    if (items[at].id != commandId) continue;
    // The popup is the nearest item above at a lower depth; its items follow it.
    const int depth = items[at].depth;
    size_t start = at;
    while (start > 0 && items[start - 1].depth >= depth) --start;
    if (start == 0 || items[start - 1].depth != depth - 1) return nullptr;
    auto popup = std::make_unique<QMenu>(QString::fromUtf8(items[start - 1].text), this);
    QMenu* raw = popup.get();
    QObject::connect(raw, &QMenu::aboutToShow, raw, [this, raw] { UpdateMenu(raw); });
    BuildMenu(*this, raw, items, start, depth);
    return popup;
  }
  return nullptr;
}

std::unique_ptr<QMenu> CMDIFrameWnd::BuildSubmenu(uint32_t menuId, int index) {
  const res::MenuResource* menu = res::FindMenu(menuId);
  if (!menu) return nullptr;
  const std::span<const res::MenuItem> items = menu->items;
  for (size_t at = 0, n = 0; at < items.size(); ++at) {
    if (items[at].depth != 0 || n++ != size_t(index)) continue;
    auto popup = std::make_unique<QMenu>(QString::fromUtf8(items[at].text), this);
    QMenu* raw = popup.get();
    QObject::connect(raw, &QMenu::aboutToShow, raw, [this, raw] { UpdateMenu(raw); });
    size_t i = at + 1;
    BuildMenu(*this, raw, items, i, 1);
    return popup;
  }
  return nullptr;
}

bool CMDIFrameWnd::RemoveMenuCommand(uint32_t id) {
  QList<QAction*> tops = menuBar()->actions();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    QMenu* popup = (*it)->menu();
    if (!popup) continue;
    if (RemoveFrom(popup, id)) return true;
    // Popups nested inside this one, last first; one left with no command goes too.
    QList<QAction*> subs = popup->actions();
    for (auto s = subs.rbegin(); s != subs.rend(); ++s) {
      QMenu* sub = (*s)->menu();
      if (!sub || !RemoveFrom(sub, id)) continue;
      const QList<QAction*> left = sub->actions();
      if (std::none_of(left.begin(), left.end(), [](QAction* a) { return !a->isSeparator(); })) {
        popup->removeAction(*s);
        sub->deleteLater();
      }
      return true;
    }
  }
  return false;
}

QAction* CMDIFrameWnd::FindMenuAction(uint32_t id) const {
  for (QAction* top : menuBar()->actions())
    if (QMenu* popup = top->menu())
      if (QAction* a = FindIn(popup, id)) return a;
  return nullptr;
}

bool CMDIFrameWnd::LoadAccelTable(uint32_t id) {
  const res::AcceleratorResource* table = res::FindAccelerators(id);
  if (!table) return false;
  m_accels.clear();
  for (const res::AccelEntry& e : table->entries) m_accels.push_back({e.key, e.modifiers & kAccelModifiers, e.id});
  return true;
}

uint32_t CMDIFrameWnd::FindAccelerator(const QKeyEvent* key) const {
  const uint32_t code = uint32_t(key->key());
  const uint32_t mods = uint32_t(key->modifiers()) & kAccelModifiers;
  for (const Accel& a : m_accels)
    if (a.key == code && a.modifiers == mods) return a.id;
  return 0;
}

bool CMDIFrameWnd::TranslateAccelerator(const QKeyEvent* key) {
  const uint32_t id = FindAccelerator(key);
  if (!id) return false;
  // A view typing text keeps every key whose command it does not let through.
  for (QObject* o = QApplication::focusWidget(); o; o = o->parent()) {
    if (auto* view = dynamic_cast<CView*>(o)) {
      if (view->TakesTypedText() && !view->LetsAcceleratorThrough(id)) return false;
      break;
    }
  }
  route(id);
  // A known accelerator is consumed even when its command is disabled, as a menu shortcut
  // would be.
  return true;
}

void CMDIFrameWnd::RegisterToolBar(CToolBar* bar) { m_toolBars.push_back(bar); }

void CMDIFrameWnd::SetFrameStatusBar(CStatusBar* bar) {
  m_pStatusBar = bar;
  setStatusBar(bar);
}

void CMDIFrameWnd::OnIdleUpdateCmdUI() {
  for (CToolBar* bar : m_toolBars)
    if (bar->isVisible()) bar->UpdateCmdUI(*this);
  if (m_pStatusBar) m_pStatusBar->UpdateCmdUI(*this);
}

intptr_t CMDIFrameWnd::OnMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == WM_COMMAND) return route(uint32_t(wParam)) ? 1 : 0;
  return 0;
}

bool CMDIFrameWnd::event(QEvent* e) { return DeliverMessage(this, e) || QMainWindow::event(e); }

}  // namespace vuvoze
