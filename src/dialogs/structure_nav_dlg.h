#pragma once
// The base of the structure dialogs that step through the score while they stay open: the six
// navigation buttons (1029-1034) that move row 0 of the score by part, page or system, each
// move asking CanLeave first and telling OnPositionChanged afterwards.

#include <functional>

#include "platform/gui/dialog.h"

class QBoxLayout;

namespace vuvoze {

class CScoreContext;

class CStructureNavDlg : public CDialog {
 public:
  // context: the score whose row 0 the buttons move; null makes them do nothing. viewUpdate:
  // brings the score's views up to date after a move (may be empty).
  CStructureNavDlg(CScoreContext* context, std::function<void()> viewUpdate, QWidget* parent = nullptr);

  // A navigation button pressed (kNavPrevPart ... kNavNextPart).
  void OnNavigate(int button);
  // Enables the buttons that can move from row 0's position.
  void EnableNavButtons();

  CScoreContext* m_pContext;
  // Changes made for the current position and not yet applied.
  bool m_bChangesPending = false;

 protected:
  // The six buttons as a row of `layout`.
  void AddNavButtons(QBoxLayout* layout);
  virtual bool CanLeave() { return true; }
  virtual void OnPositionChanged() {}
  // A system button pressed: true when the dialog did its own work with the neighbouring
  // system instead of moving to it.
  virtual bool OnSystemButton(bool next) {
    (void)next;
    return false;
  }
  // Applies the pending changes before a move; false when they were not applied (the dialog
  // then stays where it is).
  virtual bool ApplyChanges() { return true; }
  // The Apply / Discard / Cancel question for pending changes (see structure_nav.h).
  bool ConfirmPendingChanges();

 private:
  std::function<void()> m_ViewUpdate;
};

}  // namespace vuvoze
