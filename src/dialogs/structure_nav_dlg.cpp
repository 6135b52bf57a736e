/*
 * Steps a dialog through the score by part, page or system while it stays open. A press reaches
 * OnNavigate, which asks CanLeave, offers a system step to OnSystemButton, and otherwise moves
 * with NavMove. The views and the derived dialog are told afterwards, and the buttons are enabled
 * again from the new position.
 */
#include "dialogs/structure_nav_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "scorecontext/score_context.h"
#include "scorestructure/structure_nav.h"

namespace vuvoze {

CStructureNavDlg::CStructureNavDlg(CScoreContext* context, std::function<void()> viewUpdate, QWidget* parent)
    : CDialog(parent), m_pContext(context), m_ViewUpdate(std::move(viewUpdate)) {}

void CStructureNavDlg::AddNavButtons(QBoxLayout* layout) {
  static const struct {
    int id;
    const char* text;
  } buttons[] = {{kNavPrevPart, "<< Prev Pa&rt"},    {kNavPrevPage, "<< Prev Pag&e"}, {kNavPrevSystem, "<< Prev S&ystem"},
                 {kNavNextSystem, "Next &System >>"}, {kNavNextPage, "Next Pa&ge >>"}, {kNavNextPart, "Next &Part >>"}};
  auto* row = new QHBoxLayout;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.text, this);
    // An auto-default button would take Enter when it has the focus; Enter is left to the dialog's
    // own default button.
    button->setAutoDefault(false);
    AddItem(b.id, button);
    row->addWidget(button);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { OnNavigate(id); });
  }
  layout->addLayout(row);
}

void CStructureNavDlg::EnableNavButtons() {
  const unsigned mask = NavButtonsEnabled(m_pContext);
  for (int id = kNavPrevPart; id <= kNavNextPart; ++id)
    if (QWidget* button = item(id)) button->setEnabled(mask & NavBit(id));
}

void CStructureNavDlg::OnNavigate(int button) {
  if (!CanLeave()) return;
  if (m_pContext) {
    const bool systemButton = button == kNavPrevSystem || button == kNavNextSystem;
    const bool handled = systemButton && OnSystemButton(button == kNavNextSystem);
    const bool moved = !handled && NavMove(*m_pContext, button);
    // A system button refreshes the views even when nothing moved, because OnSystemButton may have
    // done its own work on the score.
    if (moved || systemButton) {
      if (m_ViewUpdate) m_ViewUpdate();
      OnPositionChanged();
    }
  }
  EnableNavButtons();
}

bool CStructureNavDlg::ConfirmPendingChanges() {
  return vuvoze::ConfirmPendingChanges(m_bChangesPending, [this] { return ApplyChanges(); });
}

}  // namespace vuvoze
