/*
 * Records each item's state in the base first, then applies it to the QAction, so the two agree.
 */
#include "platform/gui/command.h"

#include <QAction>

namespace vuvoze {

void CActionCmdUI::Enable(bool on) {
  CCmdUI::Enable(on);
  m_pAction->setEnabled(on);
}

void CActionCmdUI::SetCheck(int check) {
  CCmdUI::SetCheck(check);
  // Qt ignores setChecked on an action that is not checkable.
  m_pAction->setCheckable(true);
  m_pAction->setChecked(check != 0);
}

void CActionCmdUI::SetText(const QString& text) {
  CCmdUI::SetText(text);
  m_pAction->setText(text);
}

}  // namespace vuvoze
