#pragma once
// The main frame's bars with classes of their own: the VEZ tool bar (voice buttons drawn
// with the current voice's colour), the Image tool bar with its line-width box and pen
// colour button, and the status bar whose panes open commands when clicked.

#include <QColor>
#include <QComboBox>
#include <QPointer>
#include <cstdint>

#include "platform/gui/bars.h"

class QMenu;
class QPainter;

namespace vuvoze {

// Command ids of the buttons the bars draw on.
constexpr uint32_t ID_VOICE_COLOR = 32839;
constexpr uint32_t ID_VOICE_VISIBILITY = 33189;
constexpr uint32_t ID_PEN_SWITCH = 33173;
constexpr uint32_t ID_LINE_WIDTH = 19;

class CMainToolBar : public CToolBar {
 public:
  using CToolBar::CToolBar;
  // Draws the Voice Color and Voice Visibility buttons of bar (voice 1-4, 5 = all) from a
  // fresh copy of the bar's picture; a bar without both buttons is left as it is.
  static void ShowVoiceState(CToolBar& bar, int voice, bool othersVisible);
  // Draws the pen colour (a COLORREF) on the pen switch button of bar.
  static void ShowPenColor(CToolBar& bar, uint32_t colorRef);
  // The picture of image slot i as it is now drawn (tests, and bars that copy it).
  static QImage ButtonImage(const CToolBar& bar, uint32_t id);
};

class CLineWidthCombo : public QComboBox {
 public:
  static constexpr int kItemHeight = 16;
  explicit CLineWidthCombo(QWidget* parent = nullptr);
  // The width of item index (its item data).
  int WidthAt(int index) const;
  // Paints one item: focus frame, background, a black sample bar min(n, 10) pixels thick
  // and the number n.
  static void DrawItem(QPainter& painter, const QRect& rect, int width, bool selected, bool focus);

 protected:
  // The closed box shows its current width the way the list draws it.
  void paintEvent(QPaintEvent* e) override;
};

class CImageToolBar : public CToolBar {
 public:
  using CToolBar::CToolBar;
  // Puts the line-width box in place of button 12; false when the bar has no such button.
  bool CreateWidthBox();
  CLineWidthCombo* WidthBox() const { return m_wndWidth; }

 private:
  QPointer<CLineWidthCombo> m_wndWidth;
};

class CMainStatusBar : public CStatusBar {
 public:
  explicit CMainStatusBar(QWidget* parent) : CStatusBar(parent) {}
  // A click at point (status-bar coordinates).
  void OnLButtonDown(const QPoint& point);
  // The zoom menu the last click on the zoom pane opened (null before).
  QMenu* ZoomMenu() const { return m_pZoomMenu; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QMenu* m_pZoomMenu = nullptr;
};

}  // namespace vuvoze
