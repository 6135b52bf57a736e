#pragma once
// CPaletteBar: one floating palette - a small tool window of picture buttons laid out a given
// number to a row. Its buttons carry command ids (tool ids, and Edit Shape on the Text and
// Tools palette); pressing one hands the id to the command sink (the main frame's routing).

#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;
class QToolButton;

namespace vuvoze {

class CPaletteBar : public QWidget {
 public:
  using CommandSink = std::function<void(int id)>;
  // Palette index (0..10) as a tool window of parent, hidden.
  CPaletteBar(int index, QWidget* parent, CommandSink sink);

  int Index() const { return m_nIndex; }
  int ButtonCount() const { return int(m_buttons.size()); }
  int ButtonId(int i) const;
  QToolButton* Button(int id) const;
  // Hides or shows the button of id and lays the buttons out again.
  void SetButtonHidden(int id, bool hidden);
  bool IsButtonHidden(int id) const;
  int VisibleButtonCount() const;
  // Buttons per row (at least 1); the bar lays itself out again.
  void SetButtonsPerRow(int n);
  int ButtonsPerRow() const { return m_nButtonsPerRow; }
  int RowCount() const;
  // The checked and enabled state of the button of id.
  void SetButtonState(int id, bool checked, bool enabled);
  // A right click asks for the palettes menu at a screen point; set by the frame.
  std::function<void(CPaletteBar*, QPoint)> m_onContextMenu;

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void Relayout();
  int m_nIndex;
  int m_nButtonsPerRow = 2;
  QGridLayout* m_pGrid;
  std::vector<QToolButton*> m_buttons;
  std::vector<bool> m_hidden;
  CommandSink m_sink;
};

}  // namespace vuvoze
