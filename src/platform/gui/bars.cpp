/*
 * Runs a frame's tool bars and status bar from lists kept beside the Qt widgets: m_buttons and
 * m_panes hold the command ids and state, and callers address both by index. LoadToolBar and
 * SetIndicators fill the lists, and anything that later adds, replaces or removes a button must
 * change the Qt bar and the list together. In UpdateCmdUI each bar walks its list and has the
 * frame's handlers decide what is enabled, passing over entries with id 0.
 */
#include "platform/gui/bars.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QWidgetAction>

#include "platform/core/resources.h"
#include "platform/gui/command.h"
#include "platform/gui/frame.h"
#include "platform/gui/gui_resources.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

// The tool tip of a command: the second line of its string ("prompt\ntip"), else the
// prompt.
QString ToolTipFor(uint32_t id) {
  std::string s = LoadString(id);
  size_t nl = s.find('\n');
  // For "Open a file\nOpen" the tip is "Open" and PromptFor gives "Open a file"; a string without
  // a line break serves as both.
  return QString::fromStdString(nl == std::string::npos ? s : s.substr(nl + 1));
}

QString PromptFor(uint32_t id) {
  std::string s = LoadString(id);
  return QString::fromStdString(s.substr(0, s.find('\n')));
}

}  // namespace

CToolBar::CToolBar(uint32_t id, QWidget* parent) : QToolBar(parent), m_nBarId(id) {
  setObjectName(QString("bar%1").arg(id));
  setIconSize(QSize(kButtonImageWidth, kButtonImageHeight));
}

bool CToolBar::LoadToolBar(uint32_t id, CMDIFrameWnd& frame) {
  const res::ToolBarResource* bar = res::FindToolBar(id);
  if (!bar) return false;
  m_picture = QString::fromUtf8(bar->picture);
  // Loaded and checked before clear(), so a missing picture leaves the present buttons in place.
  QImage strip = LoadBitmap();
  if (strip.isNull()) return false;
  clear();
  m_buttons.clear();
  // Counts picture slots, not positions, because separators have no picture in the strip. Commands
  // A, 0, B give A slot 0 and B slot 1, cut from x = 16, although B is at index 2.
  int image = 0;
  for (uint32_t cmd : bar->buttons) {
    if (cmd == 0) {
      m_buttons.push_back({addSeparator(), 0, -1});
      continue;
    }
    QAction* a = frame.CreateCommandAction(cmd, PromptFor(cmd), this);
    a->setToolTip(ToolTipFor(cmd));
    a->setStatusTip(PromptFor(cmd));
    addAction(a);
    m_buttons.push_back({a, cmd, image});
    // Must follow the push_back: SetButtonImage finds its button by searching m_buttons for the
    // slot.
    SetButtonImage(image, strip.copy(image * kButtonImageWidth, 0, kButtonImageWidth, kButtonImageHeight));
    ++image;
  }
  return true;
}

QImage CToolBar::LoadBitmap() const { return m_picture.isEmpty() ? QImage() : QImage(m_picture); }

// Matches the stored slot, which stays with a button when others are deleted. After button 0 goes,
// the button with slot 1 is at index 0 and still answers to slot 1.
void CToolBar::SetButtonImage(int imageIndex, const QImage& image) {
  for (Button& b : m_buttons)
    if (b.image == imageIndex) b.action->setIcon(QIcon(QPixmap::fromImage(image)));
}

int CToolBar::CommandToIndex(uint32_t id) const {
  // Separators are stored with id 0, so a search for 0 is made to fail instead of finding the
  // first of them.
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i].id == id && id != 0) return int(i);
  return -1;
}

uint32_t CToolBar::GetItemID(int index) const {
  return index >= 0 && index < GetButtonCount() ? m_buttons[size_t(index)].id : 0;
}

int CToolBar::GetImageIndex(int index) const {
  return index >= 0 && index < GetButtonCount() ? m_buttons[size_t(index)].image : -1;
}

// Null for an index out of range, which the other methods here test for instead of checking the
// range themselves.
QAction* CToolBar::ButtonAction(int index) const {
  return index >= 0 && index < GetButtonCount() ? m_buttons[size_t(index)].action : nullptr;
}

bool CToolBar::IsSeparator(int index) const {
  QAction* a = ButtonAction(index);
  return a && a->isSeparator();
}

void CToolBar::HideButton(uint32_t id, bool hide) {
  int i = CommandToIndex(id);
  if (i >= 0) m_buttons[size_t(i)].action->setVisible(!hide);
}

bool CToolBar::IsButtonHidden(int index) const {
  QAction* a = ButtonAction(index);
  return a && !a->isVisible();
}

void CToolBar::DeleteButton(int index) {
  if (index < 0 || index >= GetButtonCount()) return;
  QAction* a = m_buttons[size_t(index)].action;
  removeAction(a);
  // Deletion waits for the event loop, so a handler started by this very action can still finish.
  a->deleteLater();
  m_buttons.erase(m_buttons.begin() + index);
}

void CToolBar::SetButtonControl(int index, uint32_t id, QWidget* control) {
  if (index < 0 || index >= GetButtonCount()) return;
  QAction* old = m_buttons[size_t(index)].action;
  // Inserted in front of the old action before that is removed, so the control lands in the same
  // place. The tool bar takes ownership of the control.
  QAction* placed = insertWidget(old, control);
  removeAction(old);
  old->deleteLater();
  // Overwrites the entry in place, so the other indices hold. Slot -1 keeps SetButtonImage for
  // real slots away from it, and the control pointer selects the other branch in UpdateCmdUI.
  m_buttons[size_t(index)] = {placed, id, -1, control};
}

QRect CToolBar::GetItemRect(int index) const {
  QAction* a = ButtonAction(index);
  if (!a) return {};
  QWidget* w = widgetForAction(a);
  return w && w->isVisible() ? w->geometry() : actionGeometry(a);
}

void CToolBar::UpdateCmdUI(CMDIFrameWnd& frame) {
  for (const Button& b : m_buttons) {
    if (!b.id) continue;
    // A control has no command action for the frame to update, so its handler is asked through a
    // CCmdUI and only the enabled state is applied.
    if (b.control) {
      CCmdUI ui(b.id);
      frame.RouteUpdate(b.id, ui);
      b.control->setEnabled(ui.m_bEnabled);
    } else if (b.image >= 0) {
      frame.UpdateAction(b.action);
    }
  }
}

// ---- CStatusBar ----

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

void CStatusBar::SetIndicators(const std::vector<uint32_t>& ids) {
  // Drops the panes of an earlier call, so the set can be replaced at any time; indices from
  // before are then no longer valid.
  for (Pane& p : m_panes) {
    removeWidget(p.label);
    delete p.label;
  }
  m_panes.clear();
  for (uint32_t id : ids) {
    auto* label = new QLabel(this);
    label->setObjectName(QString("pane%1").arg(id));
    QString text = id ? QString::fromStdString(LoadString(id)) : QString();
    if (id) {
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setAlignment(Qt::AlignCenter);
      // A minimum width, so the pane does not shrink when disabling it blanks the label.
      label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
      addPermanentWidget(label);
    } else {
      addWidget(label, 1);
    }
    label->setText(text);
    m_panes.push_back({id, label, text, true});
  }
}

// Unlike the tool bar's search, id 0 is a valid target here and finds the message pane.
int CStatusBar::CommandToIndex(uint32_t id) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return int(i);
  return -1;
}

void CStatusBar::SetPaneText(int index, const QString& text) {
  if (index < 0 || index >= PaneCount()) return;
  Pane& p = m_panes[size_t(index)];
  // Stored even while the pane is disabled; SetPaneEnabled shows it when the pane is enabled
  // again.
  p.text = text;
  p.label->setText(p.enabled ? text : QString());
}

QString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < PaneCount() ? m_panes[size_t(index)].text : QString();
}

QString CStatusBar::GetShownText(int index) const {
  return index >= 0 && index < PaneCount() ? m_panes[size_t(index)].label->text() : QString();
}

bool CStatusBar::IsPaneEnabled(int index) const {
  return index >= 0 && index < PaneCount() && m_panes[size_t(index)].enabled;
}

void CStatusBar::SetPaneEnabled(int index, bool enabled) {
  if (index < 0 || index >= PaneCount()) return;
  Pane& p = m_panes[size_t(index)];
  if (p.enabled == enabled) return;
  p.enabled = enabled;
  p.label->setText(enabled ? p.text : QString());
}

QRect CStatusBar::GetItemRect(int index) const {
  return index >= 0 && index < PaneCount() ? m_panes[size_t(index)].label->geometry() : QRect();
}

void CStatusBar::UpdateCmdUI(CMDIFrameWnd& frame) {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    if (!m_panes[i].id) continue;
    CCmdUI ui(m_panes[i].id);
    frame.RouteUpdate(m_panes[i].id, ui);
    SetPaneEnabled(int(i), ui.m_bEnabled);
    // A null text means the handler set none and the pane keeps its own; an empty but non-null
    // text clears it.
    if (!ui.m_strText.isNull()) SetPaneText(int(i), ui.m_strText);
  }
}

void SetMainStatusText(int index, const QString& text) {
  CWinApp* app = CWinApp::Current();
  // Each step may be missing, and then the text is dropped without a report.
  CStatusBar* bar = app && app->m_pMainWnd ? app->m_pMainWnd->FrameStatusBar() : nullptr;
  if (bar) bar->SetPaneText(index, text);
}

}  // namespace vuvoze
