/*
 * Builds a palette's buttons from its stored layout and keeps them in a grid that is refilled
 * whenever visibility or row length changes. The buttons and their hidden flags are two parallel
 * vectors, so index i means the same button in both. A click only sends the command id to the
 * sink; the check mark changes through SetButtonState, which the owner calls with the tool state.
 */
#include "view/palette_bar.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include "view/palette_icons.h"
#include "view/palette_tools.h"

namespace vuvoze {
namespace {

// The button pictures at their design size: the palettes' stored places assume it.
constexpr int kPictureScale = 1;
constexpr int kBorder = 2;  // pixels around the buttons

}  // namespace

CPaletteBar::CPaletteBar(int index, QWidget* parent, CommandSink sink)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_nIndex(index),
      m_pGrid(new QGridLayout(this)),
      m_sink(std::move(sink)) {
  const PaletteLayout& layout = GetPaletteLayout(index);
  setObjectName(QString("palette%1").arg(layout.id));
  setWindowTitle(QString::fromUtf8(PaletteCaption(layout.id)));
  m_pGrid->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  m_pGrid->setSpacing(0);
  // The window takes the size the grid asks for and cannot be resized by hand.
  m_pGrid->setSizeConstraint(QLayout::SetFixedSize);
  const QSize picture(layout.imageWidth * kPictureScale, layout.imageHeight * kPictureScale);
  for (int i = 0; i < layout.count; ++i) {
    const int id = layout.buttons[i];
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIconSize(picture);
    QImage image = RenderToolPicture(id, picture);
    // An id without a picture still gets its button, with tool tip and command but no icon.
    if (!image.isNull()) b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setToolTip(QString::fromUtf8(ToolTipText(id)));
    b->setStatusTip(QString::fromUtf8(ToolStatusText(id)));
    b->setProperty("commandId", id);
    b->setFocusPolicy(Qt::NoFocus);
    // Qt has already toggled the checkable button when clicked arrives, so toggling it again
    // restores the state from before the click.
    QObject::connect(b, &QToolButton::clicked, this, [this, b, id] {
      // The tool state, not the click, decides the check mark.
      b->setChecked(!b->isChecked());
      if (m_sink) m_sink(id);
    });
    m_buttons.push_back(b);
    m_hidden.push_back(false);
  }
  Relayout();
  hide();
}

// An index out of range gives 0.
int CPaletteBar::ButtonId(int i) const {
  return i >= 0 && i < ButtonCount() ? m_buttons[size_t(i)]->property("commandId").toInt() : 0;
}

QToolButton* CPaletteBar::Button(int id) const {
  for (QToolButton* b : m_buttons)
    if (b->property("commandId").toInt() == id) return b;
  return nullptr;
}

void CPaletteBar::SetButtonHidden(int id, bool hidden) {
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (ButtonId(int(i)) == id) m_hidden[i] = hidden;
  Relayout();
}

// An id that is not on this palette counts as hidden.
bool CPaletteBar::IsButtonHidden(int id) const {
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (ButtonId(int(i)) == id) return m_hidden[i];
  return true;
}

int CPaletteBar::VisibleButtonCount() const { return int(std::count(m_hidden.begin(), m_hidden.end(), false)); }

void CPaletteBar::SetButtonsPerRow(int n) {
  m_nButtonsPerRow = std::max(1, n);
  Relayout();
}

// Rounds up: 7 visible buttons at 2 to a row make (7 + 1) / 2 = 4 rows.
int CPaletteBar::RowCount() const { return (VisibleButtonCount() + m_nButtonsPerRow - 1) / m_nButtonsPerRow; }

void CPaletteBar::SetButtonState(int id, bool checked, bool enabled) {
  if (QToolButton* b = Button(id)) {
    b->setChecked(checked);
    b->setEnabled(enabled);
  }
}

// The grid is emptied first so that no button keeps an old cell; removeWidget does not delete the
// buttons. The counter k advances for visible buttons only, so hidden ones leave no holes: with 2
// to a row and button 1 of 0 to 3 hidden, button 2 goes to row 0, column 1 and button 3 to row 1,
// column 0.
void CPaletteBar::Relayout() {
  for (QToolButton* b : m_buttons) m_pGrid->removeWidget(b);
  int k = 0;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    m_buttons[i]->setVisible(!m_hidden[i]);
    if (m_hidden[i]) continue;
    m_pGrid->addWidget(m_buttons[i], k / m_nButtonsPerRow, k % m_nButtonsPerRow);
    ++k;
  }
  adjustSize();
}

void CPaletteBar::contextMenuEvent(QContextMenuEvent* e) {
  if (m_onContextMenu) m_onContextMenu(this, e->globalPos());
  // Accepting the event keeps it from going on to the parent window.
  e->accept();
}

}  // namespace vuvoze
