#pragma once
// Commands and their routing.
//
// Every menu item, tool button and accelerator carries a numeric command id. A command target
// declares its commands in one table: an id (or a range of ids), the member that runs the
// command and, optionally, an update handler that enables, checks or relabels the user-
// interface item. The main frame routes an id through active view, its document, child
// frame, main frame and application, and the first target whose table has the id takes it.
// An id that no target has is disabled.

#include <QString>
#include <cstdint>
#include <span>

class QAction;

namespace vuvoze {

// The state an update handler sets for one item. The base keeps the state only (tests and
// status panes read it); CActionCmdUI applies it to a QAction as well.
class CCmdUI {
 public:
  explicit CCmdUI(uint32_t id) : m_nID(id) {}
  virtual ~CCmdUI() = default;
  virtual void Enable(bool on = true) {
    m_bEnabled = on;
    m_bEnableChanged = true;
  }
  // 0 clear, 1 checked (2, indeterminate, is shown as checked).
  virtual void SetCheck(int check = 1) { m_nCheck = check; }
  virtual void SetText(const QString& text) { m_strText = text; }

  uint32_t m_nID;
  bool m_bEnabled = true;
  // Whether an update handler said enabled or not; one that only checks or relabels leaves
  // the item enabled (its command has a handler), whatever state it showed before.
  bool m_bEnableChanged = false;
  int m_nCheck = 0;
  QString m_strText;
};

class CActionCmdUI final : public CCmdUI {
 public:
  CActionCmdUI(uint32_t id, QAction* action) : CCmdUI(id), m_pAction(action) {}
  void Enable(bool on = true) override;
  void SetCheck(int check = 1) override;
  void SetText(const QString& text) override;

 private:
  QAction* m_pAction;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // With ui null, runs command id; with ui, runs its update handler (or enables the item
  // when the command has no update handler). True when this target has the id.
  virtual bool OnCmdMsg(uint32_t id, CCmdUI* ui) {
    (void)id;
    (void)ui;
    return false;
  }
};

// One row of a command table of class T.
template <class T>
struct CommandEntry {
  uint32_t first;
  uint32_t last;                      // == first for a single id
  void (T::*onCommand)(uint32_t id);  // may be null: the update handler alone claims the id
  void (T::*onUpdate)(CCmdUI& ui);    // may be null: the item is enabled
};

// Looks id up in table and runs the command or its update handler on self.
template <class T>
bool DispatchCommand(T* self, std::span<const CommandEntry<T>> table, uint32_t id, CCmdUI* ui) {
  for (const CommandEntry<T>& e : table) {
    if (id < e.first || id > e.last) continue;
    if (ui) {
      if (e.onUpdate)
        (self->*e.onUpdate)(*ui);
      else if (e.onCommand)
        ui->Enable(true);
      else
        continue;
      return true;
    }
    if (!e.onCommand) continue;
    (self->*e.onCommand)(id);
    return true;
  }
  return false;
}

}  // namespace vuvoze
