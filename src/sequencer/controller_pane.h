#pragma once
// The window of one graphical controller curve: a plot of a point list (a step curve, or bars
// for velocities) with a value axis in its left margin and optional scroll bars, drawn by hand
// with the mouse. (The score's staff panes keep their values in
// scorecontext/score_controllers.h.)
//
// Index
//   ControllerPaneStyle     how the curve is drawn and what a stroke does
//   ControllerPaneFrame     scroll bars, margins and tolerance (set before the pane is shown)
//   ControllerPaneColours   the colours of one state (inactive, or active while highlighting)
//   CGrCtPaneWnd            the pane: mappings, scales, scrolling, zoom, axis stretching,
//                           strokes, read-outs, linked panes
//
// Mouse tools: over the plot the pane draws (kToolDraw); over a line of the value axis a drag
// stretches the scale (kToolAxis); elsewhere nothing (kToolOutside). In zoom (kToolZoom, set
// by the owner) the left button zooms the value axis in by 2 around the clicked value, the
// right button out by 2.
//
// In point mode a stroke replaces the points under it by one point per pixel column where the
// value changes; in value mode it keeps the points and sets their values along the stroke.
// Shift inverts the pane's constraining (a constrained stroke keeps the value it began with).
// When a stroke ends, OnEditDone lets the owner store the points; the points the stroke drew
// stay marked (kPointMarked) until the next stroke begins.
//
// Scales: the plot shows value units per vertical step of pixels from a top value down, and
// x units per horizontal step from a left x on; a resize keeps the scales (the top value and
// the left x stay), so a taller pane shows more values. Scroll bars count tenths of a unit.
// The curve is drawn into an image of the pane that is made again only after something
// changed what it shows; every other paint copies it.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "scorecontext/controller_points.h"

class QScrollBar;

namespace vuvoze {

struct ControllerPaneStyle {
  bool bars = false;           // vertical bars instead of a step curve
  bool pointMode = true;       // strokes make points (else they set existing points' values)
  bool constrain = false;      // strokes keep their first value unless Shift is held
  bool showPoints = false;     // a marker on every point
  bool highlight = true;       // the active pane shows its active colours
  bool autoPointSize = false;  // marker radius and pen width follow the pane's size
  // Before the first point the list's default value holds (the step curve begins at the left
  // edge). Off, nothing is known there: the curve begins at the first point, and a stroke's
  // first point is made whatever its value.
  bool valueBeforeFirst = true;
};

struct ControllerPaneFrame {
  bool vScroll = true;
  bool hScroll = true;
  double tolerance = CGrCtPointList::kDefaultTolerance;  // x units two points may lie apart and be one
  int leftMargin = 30;                                   // pixels of the value axis
  int topMargin = 20;                                    // pixels above the plot
};

struct ControllerPaneColours {
  QColor background;  // the client area outside the plot and the axis
  QColor curve;
  QColor axisText;        // labels and ticks of the value axis
  QColor axisBackground;  // the value axis' margin
  QColor plotBackground;
  QColor marker;
};

class CGrCtPaneWnd : public QWidget {
 public:
  enum Tool { kToolDraw = 0, kToolOutside = 1, kToolAxis = 10, kToolZoom = 20 };

  explicit CGrCtPaneWnd(QWidget* parent = nullptr);
  // A pane leaves the panes it is linked with.
  ~CGrCtPaneWnd() override;

  // ---- setup ----
  // Scroll bars, margins and tolerance; the plot is laid out again.
  void SetFrame(const ControllerPaneFrame& frame);
  const ControllerPaneFrame& Frame() const { return m_frame; }
  void SetStyle(const ControllerPaneStyle& style);
  const ControllerPaneStyle& Style() const { return m_style; }
  // The point list's ranges.
  void SetRanges(double minX, double maxX, int32_t minValue, int32_t maxValue);
  // unitsPerStep value units every step pixels, topValue at the plot's top; the initial scale
  // (1, 100, the largest value) shows every value.
  void SetVerticalScale(int step, double unitsPerStep, double topValue);
  // unitsPerStep x units every step pixels, leftX at the plot's left edge.
  void SetHorizontalScale(int step, double unitsPerStep, double leftX);
  // State 0 (inactive) or 1 (active while highlighting is on).
  void SetColors(int state, const ControllerPaneColours& colours);
  const ControllerPaneColours& Colors(int state) const { return m_colours[state & 1]; }
  // The colours drawn now.
  const ControllerPaneColours& ShownColors() const { return m_colours[ShownState()]; }
  int PointRadius() const { return m_nPointRadius; }
  int PenWidth() const { return m_nPenWidth; }

  // ---- runtime ----
  // The plot starts leftMargin pixels from the left and shows fromX..toX across the rest.
  void SetTimeWindow(int leftMargin, double fromX, double toX);
  QRect PlotRect() const { return m_rcPlot; }
  // The client area left of and above the scroll bars.
  QRect ClientArea() const;
  double XFrom() const { return m_dXFrom; }
  double XTo() const { return m_dXTo; }
  double ValueFrom() const { return m_dValueFrom; }
  double ValueTo() const { return m_dValueTo; }
  double VerticalUnitsPerStep() const { return m_dVUnits; }
  // The mappings; PixelToValue fails outside the plot, ValueToPixel outside the view (and then
  // gives a position just outside the plot, so that lines to it leave the plot there).
  bool PixelToValue(int px, int py, double* x, int32_t* value) const;
  bool ValueToPixel(double x, int32_t value, int* px, int* py) const;
  // The value axis' label step for a value span over a plot height (labels 15 pixels apart
  // at least).
  static int AxisStep(double span, int height);
  // The y of every value-axis line drawn last (the lines a drag stretches).
  const std::vector<int>& AxisLines() const { return m_AxisLines; }
  // Zooms each axis by its factor (2 in, 0.5 out) around a point; factors within 0.001 of 1
  // leave an axis as it is. A value zoom that would show less than 0.01 units a step is
  // refused.
  void Zoom(double xFactor, double yFactor, double centreX, double centreValue);
  // The value view becomes the point list's whole value range.
  void ResetValueView();
  // The value view becomes from..to (within the ranges), spread over the plot's height.
  void SetValueView(double from, double to);
  // The scroll bars (null when the pane has none).
  QScrollBar* VerticalBar() const { return m_pVBar; }
  QScrollBar* HorizontalBar() const { return m_pHBar; }

  // The active pane draws in its state 1 colours while highlighting is on. Activate makes
  // the pane active (OnActivated then lets its owner deactivate the pane active before);
  // a pane whose colours changed is drawn again when redraw.
  void Activate(bool redraw = true);
  void Deactivate(bool redraw = true) { SetActiveLook(false, redraw); }
  bool IsActive() const { return m_bActive; }
  // Highlighting on or off; the active pane is drawn again at once.
  void SetDisplayMode(bool highlight);
  // The mouse tool: kToolZoom, or kToolDraw (the pane then picks draw, outside or axis as the
  // mouse moves).
  void SetTool(int tool);
  int Tool() const { return m_nTool; }

  // A stroke, in client pixels (the mouse events call these).
  bool BeginStroke(QPoint p, bool shift = false);
  void ContinueStroke(QPoint p, bool shift = false);
  void EndStroke(QPoint p, bool shift = false);
  // The x of the last point the latest stroke put down (point mode); false when it put none.
  bool DrawnPointX(double* x) const {
    if (m_bPointDrawn) *x = m_dDrawnX;
    return m_bPointDrawn;
  }
  // Whether the curve has no point within a marker's radius of x, as the pane shows it.
  bool NoPointShownAt(double x) const;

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
  // What is drawn changed (points, scales): the pane's image is made again at the next paint.
  void InvalidateImage();
  // A fresh image of the pane's client area (without its scroll bars), as it paints.
  QImage RenderImage();

 protected:
  // The horizontal position a stroke writes at (the MIDI pane snaps times).
  virtual double TransformX(double x) const { return x; }
  // A stroke ended having changed the points.
  virtual void OnEditDone() {}
  // What lies under the curve: the client area in the background colour, the axis margin in
  // its colour and the plot in the plot colour.
  virtual void DrawBackground(QPainter& painter);
  // Where the mouse is (the point clamped into the plot first): whether it lies inside the
  // plot horizontally, x, whether inside vertically, the value. The base answers false when
  // x and the value are the ones shown last, else remembers them and answers true (derived
  // panes then show them).
  virtual bool ShowValueAt(bool insideX, double x, bool insideY, int32_t value);
  // The pane became active (Activate): the owner deactivates the pane active before.
  virtual void OnActivated() {}
  // Active or not, without telling the owner (the owner's own bookkeeping calls this).
  void SetActiveLook(bool active, bool redraw);
  // The pane changed size (after the plot and the scroll bars followed).
  virtual void OnResized() {}
  // The plot follows the client size: its height cut to whole vertical steps, the x view
  // from the left x over whole horizontal steps, the values from the top value (the first
  // time) or the shown top down over whole steps.
  void LayoutPlot();

  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int ShownState() const { return m_bActive && m_style.highlight ? 1 : 0; }
  // The vertical steps the plot's height holds (at least 1).
  int PlotSteps() const;
  void Render(QPainter& painter);
  void DrawCurve(QPainter& painter);
  void DrawMarkers(QPainter& painter);
  void DrawValueAxis(QPainter& painter);
  void DrawTo(QPoint p, bool shift);
  // The value in force at x: the last point's at or before it, before the first point the
  // default, or kNoValue where the style knows no value there.
  static constexpr int32_t kNoValue = INT32_MIN;
  int32_t ValueInForce(double x) const;
  QPoint ClampToPlot(QPoint p) const;
  void SetupScrollBars();
  void OnVerticalScroll(int position);
  void OnHorizontalScroll(int position);
  // The tool the mouse at p picks (draw, outside or axis), unless the tool is zoom.
  void PickTool(QPoint p, bool buttonDown);
  void ShowToolCursor(QPoint p);
  void EndAxisDrag(int y);

  CGrCtPointList m_Points;
  ControllerPaneStyle m_style;
  ControllerPaneFrame m_frame;
  ControllerPaneColours m_colours[2];
  int m_nPointRadius = 2;
  int m_nPenWidth = 4;
  // The view.
  double m_dXFrom = 0, m_dXTo = 1;
  double m_dValueFrom = 0, m_dValueTo = 127;
  QRect m_rcPlot;
  // Scales: pixels a step, units a step, the top value / left x.
  int m_nVStep = 1;
  double m_dVUnits = 100;
  double m_dTopValue = 1e300;
  int m_nHStep = 1;
  double m_dHUnits = 100;
  double m_dLeftX = 0;
  bool m_bLaidOut = false;
  bool m_bResetValues = false;
  // Scroll bars.
  QScrollBar* m_pVBar = nullptr;
  QScrollBar* m_pHBar = nullptr;
  bool m_bSettingBars = false;
  // The value axis' lines and the drag of one of them.
  std::vector<int> m_AxisLines;
  bool m_bAxisDrag = false;
  int m_nDragStart = 0;
  int m_nDragNow = 0;
  static constexpr int kAxisLineTolerance = 1;
  // State.
  int m_nTool = kToolDraw;
  bool m_bZoomTool = false;
  bool m_bActive = false;
  bool m_bDrawing = false;
  bool m_bPointDrawn = false;
  double m_dDrawnX = 0;
  bool m_bShown = false;
  double m_dShownX = 0;
  int32_t m_nShownValue = 0;
  QPoint m_last;
  QImage m_image;
  bool m_bImageValid = false;
  std::vector<CGrCtPaneWnd*> m_Linked;
};

}  // namespace vuvoze
