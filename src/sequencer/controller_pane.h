#pragma once
// The window of one graphical controller curve: a plot of a point list (a step curve, or bars
// for velocities) with a value axis in its left margin, drawn by hand with the mouse. (The
// score's staff panes keep their values in scorecontext/score_controllers.h.)
//
// In point mode a stroke replaces the points under it by one point per pixel column where the
// value changes; in value mode it keeps the points and sets their values along the stroke.
// Shift inverts the pane's constraining (a constrained stroke keeps the value it began with).
// When a stroke ends, OnEditDone lets the owner store the points; the points the stroke drew
// stay marked (kPointMarked) until the next stroke begins.

#include <QWidget>
#include <functional>
#include <vector>

#include "scorecontext/controller_points.h"

namespace vuvoze {

struct ControllerPaneStyle {
  bool bars = false;       // vertical bars instead of a step curve
  bool pointMode = true;   // strokes make points (else they set existing points' values)
  bool constrain = false;  // strokes keep their first value unless Shift is held
  bool showPoints = false;
};

class CGrCtPaneWnd : public QWidget {
 public:
  explicit CGrCtPaneWnd(QWidget* parent = nullptr);
  // A pane leaves the panes it is linked with.
  ~CGrCtPaneWnd() override;

  // Panes showing the same curve (one staff in two windows) are linked: what a stroke drew in
  // one is copied into the others when it ends. LinkPane links both ways, once; UnlinkPane
  // undoes it both ways.
  void LinkPane(CGrCtPaneWnd& other);
  void UnlinkPane(CGrCtPaneWnd& other);
  const std::vector<CGrCtPaneWnd*>& LinkedPanes() const { return m_Linked; }
  // This pane's points into every linked pane (unmarked and unmodified there: the stroke and
  // its storing are this pane's), each drawn again.
  void PropagateToLinked();
  // The points of the first linked pane; nothing without one.
  void CopyFromLinked();

  CGrCtPointList& Points() { return m_Points; }
  const CGrCtPointList& Points() const { return m_Points; }
  void SetStyle(const ControllerPaneStyle& style) { m_style = style; }
  const ControllerPaneStyle& Style() const { return m_style; }
  // The point list's ranges.
  void SetRanges(double minX, double maxX, int32_t minValue, int32_t maxValue);
  // The value view: the whole value range.
  void ResetValueView();
  // The plot starts leftMargin pixels from the left and shows fromX..toX across the rest.
  void SetTimeWindow(int leftMargin, double fromX, double toX);
  QRect PlotRect() const;
  double XFrom() const { return m_dXFrom; }
  double XTo() const { return m_dXTo; }
  double ValueFrom() const { return m_dValueFrom; }
  double ValueTo() const { return m_dValueTo; }
  // The mappings; PixelToValue fails outside the plot, ValueToPixel outside the view.
  bool PixelToValue(int px, int py, double* x, int32_t* value) const;
  bool ValueToPixel(double x, int32_t value, int* px, int* py) const;
  // The value axis' label step for a value span over a plot height (labels 15 pixels apart
  // at least).
  static int AxisStep(double span, int height);
  // Zooms the value axis by factor around a value (2 in, 0.5 out).
  void ZoomValues(double factor, double centre);

  // A stroke, in client pixels (tests call these as the mouse would).
  bool BeginStroke(QPoint p, bool shift = false);
  void ContinueStroke(QPoint p, bool shift = false);
  void EndStroke(QPoint p, bool shift = false);
  bool IsDrawing() const { return m_bDrawing; }
  // The x of the last point the latest stroke put down (point mode); false when it put none.
  bool DrawnPointX(double* x) const {
    if (m_bPointDrawn) *x = m_dDrawnX;
    return m_bPointDrawn;
  }
  // Whether the curve has no point within a marker's radius of x, as the pane shows it.
  bool NoPointShownAt(double x) const;

  // Where the mouse is: whether inside horizontally, x, inside vertically, value.
  std::function<void(bool, double, bool, int32_t)> onShowValue;

 protected:
  // The horizontal position a stroke writes at (the MIDI pane snaps times).
  virtual double TransformX(double x) const { return x; }
  // A stroke ended having changed the points.
  virtual void OnEditDone() {}
  // What lies under the curve (the base fills the plot).
  virtual void DrawBackground(QPainter& painter);

  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  QColor m_plotBackground{176, 176, 176};
  QColor m_curve{0, 0, 180};
  QColor m_axisBackground{Qt::white};

 private:
  void DrawTo(QPoint p, bool shift);
  QPoint ClampToPlot(QPoint p) const;

  CGrCtPointList m_Points;
  ControllerPaneStyle m_style;
  int m_nLeftMargin = 30;
  double m_dXFrom = 0, m_dXTo = 1;
  double m_dValueFrom = 0, m_dValueTo = 127;
  bool m_bDrawing = false;
  bool m_bPointDrawn = false;
  double m_dDrawnX = 0;
  QPoint m_last;
  std::vector<CGrCtPaneWnd*> m_Linked;
};

}  // namespace vuvoze
