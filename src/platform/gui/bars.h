#pragma once
// Control bars of a frame: tool bars built from tool-bar resources, and the status bar with
// its panes. Each button is a QAction carrying its command id; a bar's buttons are its own
// actions (hiding a button on one bar leaves the menu item alone), updated at idle by the
// frame's update handlers.

#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

class CMDIFrameWnd;

// Size of one button image in a tool bar's picture strip.
constexpr int kButtonImageWidth = 16;
constexpr int kButtonImageHeight = 15;

class CToolBar : public QToolBar {
 public:
  // A bar with resource id `id`; its object name is derived from the id, so that saved
  // layouts find it again.
  CToolBar(uint32_t id, QWidget* parent);
  uint32_t GetBarId() const { return m_nBarId; }

  // Builds the buttons of tool-bar resource id on frame; false when there is none or its
  // picture cannot be loaded.
  virtual bool LoadToolBar(uint32_t id, CMDIFrameWnd& frame);
  // Reloads the picture strip as it is in the resources (undoing drawn changes).
  QImage LoadBitmap() const;
  // Shows image as the picture of the i-th image slot.
  void SetButtonImage(int imageIndex, const QImage& image);

  int GetButtonCount() const { return int(m_buttons.size()); }
  // Index of the button with command id, -1 when none.
  int CommandToIndex(uint32_t id) const;
  uint32_t GetItemID(int index) const;
  // The picture slot of button index, -1 for separators.
  int GetImageIndex(int index) const;
  QAction* ButtonAction(int index) const;
  bool IsSeparator(int index) const;
  // Hides or shows a button on this bar only.
  void HideButton(uint32_t id, bool hide = true);
  bool IsButtonHidden(int index) const;
  // Deletes button index from the bar.
  void DeleteButton(int index);
  // Puts control in the place of button index; the control carries command id, and the
  // command's update handler enables or disables it.
  void SetButtonControl(int index, uint32_t id, QWidget* control);
  // Geometry of button index on the bar (empty when not shown).
  QRect GetItemRect(int index) const;

  void SetFlat(bool flat) { m_bFlat = flat; }

  // Runs the frame's update handlers for every button.
  void UpdateCmdUI(CMDIFrameWnd& frame);

 private:
  struct Button {
    QAction* action;
    uint32_t id;
    int image;                   // -1 for separators and controls
    QWidget* control = nullptr;  // a control standing in the button's place
  };
  uint32_t m_nBarId;
  QString m_picture;
  std::vector<Button> m_buttons;
  bool m_bFlat = false;
};

class CStatusBar : public QStatusBar {
 public:
  explicit CStatusBar(QWidget* parent);
  // Creates one pane per id; id 0 is the message pane (it stretches). Each other pane is
  // sized by its initial text, the string of its id.
  void SetIndicators(const std::vector<uint32_t>& ids);
  int PaneCount() const { return int(m_panes.size()); }
  uint32_t GetItemID(int index) const { return m_panes[size_t(index)].id; }
  int CommandToIndex(uint32_t id) const;
  void SetPaneText(int index, const QString& text);
  // The text set for the pane (also while the pane is disabled and shows nothing).
  QString GetPaneText(int index) const;
  // What the pane shows: its text, or nothing while disabled.
  QString GetShownText(int index) const;
  bool IsPaneEnabled(int index) const;
  void SetPaneEnabled(int index, bool enabled);
  QRect GetItemRect(int index) const;
  // Runs the frame's update handlers for every pane but the message pane.
  void UpdateCmdUI(CMDIFrameWnd& frame);

 private:
  struct Pane {
    uint32_t id;
    QLabel* label;
    QString text;
    bool enabled;
  };
  std::vector<Pane> m_panes;
};

// Shows text in pane index of the status bar of the program's main frame; nothing while the
// program has no main frame or it has no status bar.
void SetMainStatusText(int index, const QString& text);

}  // namespace vuvoze
