/*
 * Draws a controller's values over time as a step curve or bars with a value axis, and lets the
 * user draw, scroll and zoom them with the mouse. Setters and LayoutPlot fix the plot rectangle
 * and the shown x and value spans, and PixelToValue and ValueToPixel convert through these. Mouse
 * presses and moves go through the current tool to a stroke, an axis drag or a zoom, which change
 * the points or spans and then call InvalidateImage. The next paint renders the image anew, and
 * other paints reuse it. Scale setters only store numbers, so a layout must follow them.
 */
#include "sequencer/controller_pane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <cmath>

#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

// Value-axis labels stand at least this many pixels apart.
constexpr int kMinLabelSpacing = 15;
// Must stay in ascending order, because AxisStep takes the first entry that is large enough.
constexpr int kAxisSteps[] = {1, 2, 5, 10, 20, 50, 100};
constexpr int kLargestStep = 100;
// The label box: from this far after the tick to this far before the plot, this half-height.
constexpr int kLabelGapAfterTick = 2;
constexpr int kLabelGapBeforePlot = 3;
constexpr int kLabelHalfHeight = 7;
// Pixels of the left margin kept free besides the longest label when DrawValueAxis works out where
// a tick ends.
constexpr int kTickClearance = 10;
constexpr int kLabelPointSize = 7;
// Markers and pens of a pane that sizes them itself: a tenth of its smaller side, 2 to 4.
constexpr int kAutoSizeDivisor = 10;
constexpr int kAutoSizeSmallest = 2;
constexpr int kAutoSizeLargest = 4;
// A bar wider than this many pixels is a filled rectangle, else a line.
constexpr int kBarLineWidth = 4;
// Scroll positions count tenths of a unit; a line step is a tenth of the shown span.
constexpr double kScrollUnitsPerUnit = 10;
constexpr double kLineStepOfSpan = 0.1;
// The view shows the whole range when it misses it by no more than this.
constexpr double kWholeRangeSlack = 0.001;
// Zoom: factors this close to 1 do nothing; spans and factors below these are refused; a value
// zoom never shows fewer units a step than kLeastUnitsPerStep.
constexpr double kZoomFactorSlack = 0.001;
constexpr double kLeastZoomSpan = 0.00001;
constexpr double kLeastZoomFactor = 0.001;
constexpr double kLeastUnitsPerStep = 0.01;
constexpr double kZoomInFactor = 2;
constexpr double kZoomOutFactor = 0.5;
// Size of the drawn tool cursors.
constexpr int kCursorSize = 24;

// Halves go up for negative numbers too: 2.5 gives 3 and -2.5 gives -2, so the rounding has no
// break at zero.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// Converts to tenths, so 12.34 becomes 123. The clamp runs on the double, since casting one that
// int cannot hold is undefined, and half the int range leaves room to add or subtract two results.
int ScrollUnits(double v) {
  return int(std::clamp(std::floor(v * kScrollUnitsPerUnit + 0.5), double(INT_MIN / 2), double(INT_MAX / 2)));
}

// The index of the first point at or after x (the points are sorted by x).
size_t FirstPointFrom(const std::vector<GrCtPoint>& points, double x) {
  // A binary search, so it relies on the sorted order. When all points lie before x it returns the
  // size, and the callers' loops end at once.
  return size_t(
      std::lower_bound(points.begin(), points.end(), x, [](const GrCtPoint& p, double v) { return p.x < v; }) -
      points.begin());
}

// The pencil of the draw tool: its tip is the hot spot, at the bottom left.
QCursor PencilCursor() {
  QPixmap pixmap(kCursorSize, kCursorSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPolygonF body({QPointF(4, 15), QPointF(15, 4), QPointF(20, 9), QPointF(9, 20)});
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(255, 220, 120));
  p.drawPolygon(body);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygonF({QPointF(1, 23), QPointF(4, 15), QPointF(9, 20)}));
  // Row kCursorSize - 1 is 23, where the black tip was drawn at (1, 23). The shape and the hot
  // spot must change together, or strokes would begin beside the tip.
  return QCursor(pixmap, 1, kCursorSize - 1);
}

// The zoom tool's cursor: the roll's magnifier with arrows along the value axis.
constexpr int kZoomCursorValueAxis = 2;
QCursor MagnifierCursor() { return ZoomModeCursor(kZoomCursorValueAxis); }

}  // namespace

CGrCtPaneWnd::CGrCtPaneWnd(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends moves only while a button is held, and the cursor and the value
  // readout could not follow a hovering mouse.
  setMouseTracking(true);
  // Qt no longer erases the background before a paint, so the rendered image has to cover the
  // whole client area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_Points.m_dTolerance = m_frame.tolerance;
  // The colours a pane starts with; each inactive colour from the axis on is its active one
  // at half strength.
  const auto half = [](QColor c) { return QColor(c.red() / 2, c.green() / 2, c.blue() / 2); };
  ControllerPaneColours active{QColor(200, 200, 200), QColor(0, 0, 180), Qt::black, Qt::white,
                               QColor(176, 176, 176), QColor(255, 0, 0)};
  // Index 1 holds the active colours and index 0 the inactive ones, the same numbering that
  // SetColors takes.
  m_colours[1] = active;
  m_colours[0] = {QColor(100, 100, 100),       QColor(0, 0, 90),   half(active.axisText), half(active.axisBackground),
                  half(active.plotBackground), half(active.marker)};
  SetFrame(m_frame);
}

// Linked panes hold plain pointers to each other, so a pane that goes away must leave the others'
// lists. Each UnlinkPane call also shortens m_Linked, which ends the loop.
CGrCtPaneWnd::~CGrCtPaneWnd() {
  while (!m_Linked.empty()) UnlinkPane(*m_Linked.back());
}

// ---- setup ----

void CGrCtPaneWnd::SetFrame(const ControllerPaneFrame& frame) {
  m_frame = frame;
  m_Points.m_dTolerance = frame.tolerance;
  // Brings one scroll bar in line with the frame. The pointer comes by reference because it must
  // be null once the bar is deleted: ClientArea and SetupScrollBars take a non-null pointer as a
  // bar that is there.
  auto make = [this](QScrollBar*& bar, bool wanted, Qt::Orientation o) {
    if (!wanted) {
      delete bar;
      bar = nullptr;
      return;
    }
    // An existing bar is kept, so its signal is not connected a second time.
    if (bar) return;
    bar = new QScrollBar(o, this);
    bar->setObjectName(o == Qt::Vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"));
    connect(bar, &QScrollBar::valueChanged, this,
            [this, o](int v) { o == Qt::Vertical ? OnVerticalScroll(v) : OnHorizontalScroll(v); });
  };
  make(m_pVBar, frame.vScroll, Qt::Vertical);
  make(m_pHBar, frame.hScroll, Qt::Horizontal);
  LayoutPlot();
}

void CGrCtPaneWnd::SetStyle(const ControllerPaneStyle& style) {
  m_style = style;
  InvalidateImage();
}

// The view and the scroll bars are not recomputed here. They take up the new limits at the next
// LayoutPlot, ResetValueView or SetValueView.
void CGrCtPaneWnd::SetRanges(double minX, double maxX, int32_t minValue, int32_t maxValue) {
  m_Points.SetRanges(minX, maxX, minValue, maxValue);
}

// The step is in pixels and unitsPerStep is the value span it covers. With a step of 0 LayoutPlot
// places the plot but leaves both shown spans alone. The top value counts at the first layout or a
// reset, as later ones keep the top shown.
void CGrCtPaneWnd::SetVerticalScale(int step, double unitsPerStep, double topValue) {
  m_nVStep = std::max(0, step);
  m_dVUnits = unitsPerStep;
  m_dTopValue = topValue;
}

// Takes effect at the next LayoutPlot. Unlike the top value, leftX is read at each layout, so
// scrolling and zooming have to keep m_dLeftX up to date.
void CGrCtPaneWnd::SetHorizontalScale(int step, double unitsPerStep, double leftX) {
  m_nHStep = std::max(0, step);
  m_dHUnits = unitsPerStep;
  m_dLeftX = leftX;
}

void CGrCtPaneWnd::SetColors(int state, const ControllerPaneColours& colours) {
  m_colours[state & 1] = colours;
  InvalidateImage();
}

// ---- layout and scales ----

QRect CGrCtPaneWnd::ClientArea() const {
  // A bar takes its room as long as it exists, even when disabled, so the plot does not change
  // size when the whole range comes into view.
  const int w = width() - (m_pVBar ? m_pVBar->sizeHint().width() : 0);
  const int h = height() - (m_pHBar ? m_pHBar->sizeHint().height() : 0);
  return QRect(0, 0, std::max(0, w), std::max(0, h));
}

void CGrCtPaneWnd::LayoutPlot() {
  const QRect client = ClientArea();
  const int bar = m_pVBar ? m_pVBar->sizeHint().width() : 0;
  const int barH = m_pHBar ? m_pHBar->sizeHint().height() : 0;
  if (m_pVBar) m_pVBar->setGeometry(client.width(), 0, bar, client.height());
  if (m_pHBar) m_pHBar->setGeometry(0, client.height(), client.width(), barH);
  // At least one pixel each way, so the divisions by width and height below are never by zero.
  QRect plot(m_frame.leftMargin, m_frame.topMargin, std::max(1, client.width() - m_frame.leftMargin),
             std::max(1, client.height() - m_frame.topMargin));
  if (m_nVStep > 0 && m_nHStep > 0) {
    // Cuts the height to whole steps: 103 pixels with a step of 10 become 100.
    plot.setHeight(std::max(1, plot.height() / m_nVStep * m_nVStep));
    const int w = plot.width();
    m_dXFrom = m_dLeftX;
    // Whole steps across the width give the span, which stops at the end of the range. A width of
    // 200 with steps of 10 pixels and 2 units shows 40 units, or 30 if only 30 remain.
    m_dXTo = std::min(m_dXFrom + double(w / m_nHStep) * m_dHUnits, m_Points.m_dMaxX);
    if (m_dXTo <= m_dXFrom) m_dXTo = m_dXFrom + m_Points.m_dTolerance;
    // Fits the scale to the span really shown: if those 40 units were cut to 30, a step now stands
    // for 30 / 200 * 10 = 1.5 units.
    m_dHUnits = (m_dXTo - m_dXFrom) / w * m_nHStep;
    const int h = plot.height();
    // The same count as PlotSteps, worked out from the local height because m_rcPlot still holds
    // the previous plot.
    const int steps = std::max(1, (m_nVStep / 2 + h) / m_nVStep);
    // The first layout puts the top value at the top; later ones keep the top shown. A reset
    // spreads the whole range over the plot.
    if (!m_bLaidOut || m_bResetValues) m_dValueTo = std::min<double>(m_dTopValue, m_Points.m_nMaxValue);
    if (m_bResetValues) m_dVUnits = (m_dValueTo - m_Points.m_nMinValue) / std::max(1, steps);

    // Counts down from the top value: 10 steps of 5 units below 127 give 77. With 20 units a step
    // the result would be -73, so it stops at a minimum of 0, and the next line stretches 127
    // units over the plot, 12.7 a step.
    m_dValueFrom = std::max<double>(m_dValueTo - double(steps) * m_dVUnits, m_Points.m_nMinValue);
    m_dVUnits = (m_dValueTo - m_dValueFrom) / h * m_nVStep;
  }
  m_rcPlot = plot;
  // A reset asked for before the pane has its size waits for it.
  if (m_bLaidOut) m_bResetValues = false;
  SetupScrollBars();
  InvalidateImage();
}

int CGrCtPaneWnd::PlotSteps() const {
  const int step = std::max(1, m_nVStep);
  // Rounds to the nearest step count: with a step of 10, 104 pixels give 10 steps and 106 give 11.
  // The result is at least 1, so callers can divide by it.
  return std::max(1, (step / 2 + m_rcPlot.height()) / step);
}

// Sets the time span from outside, leaving the value axis as it is. An unchanged window returns
// early and costs no new rendering.
void CGrCtPaneWnd::SetTimeWindow(int leftMargin, double fromX, double toX) {
  if (leftMargin == m_frame.leftMargin && fromX == m_dXFrom && toX == m_dXTo) return;
  m_frame.leftMargin = leftMargin;
  const QRect client = ClientArea();
  m_rcPlot.setLeft(leftMargin);
  // QRect's right edge is inclusive, so the last plot column is the client width less 1, as in
  // LayoutPlot.
  m_rcPlot.setRight(std::max(leftMargin, client.width() - 1));
  m_dXFrom = fromX;
  m_dXTo = toX > fromX ? toX : fromX + m_Points.m_dTolerance;
  // With one pixel a step m_dHUnits is units per pixel, so a later LayoutPlot at the same width
  // arrives at the same window again, unless the end of the range cuts it.
  m_nHStep = 1;
  m_dHUnits = (m_dXTo - m_dXFrom) / std::max(1, m_rcPlot.width());
  m_dLeftX = fromX;
  SetupScrollBars();
  InvalidateImage();
}

void CGrCtPaneWnd::ResetValueView() {
  m_dValueFrom = m_Points.m_nMinValue;
  m_dValueTo = m_Points.m_nMaxValue;
  m_dTopValue = m_dValueTo;
  // Makes LayoutPlot derive m_dVUnits from the whole range; without it the scale of the last zoom
  // would narrow the view again.
  m_bResetValues = true;
  LayoutPlot();
}

// Accepts the two values in either order and cuts them to the range. hi is kept from falling below
// lo because std::clamp needs ordered bounds.
void CGrCtPaneWnd::SetValueView(double from, double to) {
  const double lo = m_Points.m_nMinValue, hi = std::max<double>(lo, m_Points.m_nMaxValue);
  m_dValueFrom = std::clamp(std::min(from, to), lo, hi);
  m_dValueTo = std::clamp(std::max(from, to), m_dValueFrom, hi);
  // LayoutPlot rebuilds the lower value from the top and this scale, so it must match the new span
  // or the next resize would undo the view.
  m_dVUnits = (m_dValueTo - m_dValueFrom) / PlotSteps();
  SetupScrollBars();
  InvalidateImage();
}

void CGrCtPaneWnd::SetupScrollBars() {
  // setRange and setValue can emit valueChanged. The flag makes the scroll handlers ignore that,
  // since they would replace the exact view by the bar's tenths, 12.34 by 12.3.
  m_bSettingBars = true;
  if (m_pHBar) {
    const double span = m_dXTo - m_dXFrom;
    const bool whole = m_dXFrom <= m_Points.m_dMinX + kWholeRangeSlack && m_dXTo >= m_Points.m_dMaxX - kWholeRangeSlack;
    m_pHBar->setEnabled(!whole);
    if (!whole) {
      const int lo = ScrollUnits(m_Points.m_dMinX);
      // The bar's value is the left edge, so its end lies one span before the end of the range: 0
      // to 100 with 20 units shown gives 0 to 800.
      m_pHBar->setRange(lo, std::max(lo, ScrollUnits(m_Points.m_dMaxX) - ScrollUnits(span)));
      m_pHBar->setSingleStep(std::max(1, ScrollUnits(span * kLineStepOfSpan)));
      m_pHBar->setPageStep(std::max(1, ScrollUnits(span * (1 - kLineStepOfSpan))));
      m_pHBar->setValue(ScrollUnits(m_dXFrom));
    }
  }
  if (m_pVBar) {
    const double span = m_dValueTo - m_dValueFrom;
    const bool whole = m_dValueFrom <= m_Points.m_nMinValue + kWholeRangeSlack &&
                       m_dValueTo >= m_Points.m_nMaxValue - kWholeRangeSlack;
    m_pVBar->setEnabled(!whole);
    if (!whole) {
      const int lo = ScrollUnits(m_Points.m_nMinValue);
      const int hi = std::max(lo, ScrollUnits(m_Points.m_nMaxValue) - ScrollUnits(span));
      m_pVBar->setRange(lo, hi);
      m_pVBar->setSingleStep(std::max(1, ScrollUnits(span * kLineStepOfSpan)));
      m_pVBar->setPageStep(std::max(1, ScrollUnits(span * (1 - kLineStepOfSpan))));
      // The top of the bar shows the highest values.
      m_pVBar->setValue(lo + hi - ScrollUnits(m_dValueFrom));
    }
  }
  m_bSettingBars = false;
}

void CGrCtPaneWnd::OnVerticalScroll(int position) {
  if (m_bSettingBars || !m_pVBar) return;
  const double span = m_dValueTo - m_dValueFrom;
  // Undoes the mirroring of SetupScrollBars: with a bar from 0 to 1000, position 0 gives a lower
  // edge of 100.
  const double from = (m_pVBar->minimum() + m_pVBar->maximum() - position) / kScrollUnitsPerUnit;
  m_dValueFrom = std::clamp(from, double(m_Points.m_nMinValue),
                            std::max<double>(m_Points.m_nMinValue, m_Points.m_nMaxValue - span));
  m_dValueTo = m_dValueFrom + span;
  InvalidateImage();
}

void CGrCtPaneWnd::OnHorizontalScroll(int position) {
  if (m_bSettingBars || !m_pHBar) return;
  const double span = m_dXTo - m_dXFrom;
  m_dXFrom =
      std::clamp(position / kScrollUnitsPerUnit, m_Points.m_dMinX, std::max(m_Points.m_dMinX, m_Points.m_dMaxX - span));
  m_dXTo = m_dXFrom + span;
  // LayoutPlot starts from m_dLeftX, so without this the next resize would jump back to the old
  // left edge.
  m_dLeftX = m_dXFrom;
  InvalidateImage();
}

// Maps linearly between the first and last pixel, so the edge pixels give exactly the ends of the
// spans. In a plot from row 0 to 100 showing 0 to 127, row 50 gives 63.5 and so 64. Outside the
// plot it returns false and leaves the outputs unset.
bool CGrCtPaneWnd::PixelToValue(int px, int py, double* x, int32_t* value) const {
  const QRect plot = m_rcPlot;
  if (!plot.contains(px, py)) return false;
  const int right = plot.right(), bottom = plot.bottom();
  const double fx = right > plot.left()
                        ? m_dXFrom + (m_dXTo - m_dXFrom) * (px - plot.left()) / double(right - plot.left())
                        : m_dXFrom;
  const double fv = bottom > plot.top()
                        ? m_dValueFrom + (m_dValueTo - m_dValueFrom) * (bottom - py) / double(bottom - plot.top())
                        : m_dValueFrom;
  *x = std::clamp(fx, m_Points.m_dMinX, std::max(m_Points.m_dMinX, m_Points.m_dMaxX));
  *value =
      std::clamp(int32_t(RoundHalfUp(fv)), m_Points.m_nMinValue, std::max(m_Points.m_nMinValue, m_Points.m_nMaxValue));
  return true;
}

// The inverse of PixelToValue. It writes a pixel in either case, and the result tells whether the
// point lies in the shown spans.
bool CGrCtPaneWnd::ValueToPixel(double x, int32_t value, int* px, int* py) const {
  const QRect plot = m_rcPlot;
  const double xs = m_dXTo - m_dXFrom, vs = m_dValueTo - m_dValueFrom;
  *px = plot.left() + RoundHalfUp((x - m_dXFrom) * (plot.right() - plot.left()) / (xs ? xs : 1));
  *py = plot.bottom() - RoundHalfUp((value - m_dValueFrom) * (plot.bottom() - plot.top()) / (vs ? vs : 1));
  const bool inside = x >= m_dXFrom && x <= m_dXTo && value >= m_dValueFrom && value <= m_dValueTo;
  // A point out of view is held two pen widths beyond the edge. A line drawn there stays out of
  // sight, and its coordinates stay small.
  if (!inside) {
    *px = std::clamp(*px, plot.left() - 2 * m_nPenWidth, plot.right() + 2 * m_nPenWidth);
    *py = std::clamp(*py, plot.top() - 2 * m_nPenWidth, plot.bottom() + 2 * m_nPenWidth);
  }
  return inside;
}

int CGrCtPaneWnd::AxisStep(double span, int height) {
  if (height <= 0) return kLargestStep;
  // The fewest units that keep two labels the minimum distance apart. A span of 127 over 100
  // pixels gives 19.05, rounded up to 20, so the step is 20. If even 100 is too small it is used
  // all the same, and the labels stand closer.
  const double least = std::ceil(span / height * kMinLabelSpacing);
  for (int step : kAxisSteps)
    if (step >= least) return step;
  return kLargestStep;
}

void CGrCtPaneWnd::Zoom(double xFactor, double yFactor, double centreX, double centreValue) {
  // One axis: the new span is span / factor round the centre, kept inside the range.
  const auto zoom = [](double& from, double& to, double lo, double hi, double factor, double centre) {
    // In a range of 0 to 127, a span of 100 with factor 2 round centre 60 becomes 50, from 35 to
    // 85. Near an end the window is moved inside the range, so the centre then shifts.
    const double span = to - from;
    if (std::fabs(factor - 1) <= kZoomFactorSlack || span <= kLeastZoomSpan || factor <= kLeastZoomFactor) return false;
    const double next = std::min(span / factor, hi - lo);
    from = std::clamp(centre - next / 2, lo, std::max(lo, hi - next));
    to = from + next;
    return true;
  };
  bool changed = false;
  if (zoom(m_dXFrom, m_dXTo, m_Points.m_dMinX, m_Points.m_dMaxX, xFactor, centreX)) {
    // Keeps the start and scale that LayoutPlot works from in step with the zoomed view.
    m_dLeftX = m_dXFrom;
    if (m_nHStep > 0) m_dHUnits = (m_dXTo - m_dXFrom) / std::max(1, m_rcPlot.width()) * m_nHStep;
    changed = true;
  }
  // The value axis is zoomed on copies, because the result may still be refused below for showing
  // too few units a step.
  double from = m_dValueFrom, to = m_dValueTo;
  if (zoom(from, to, m_Points.m_nMinValue, m_Points.m_nMaxValue, yFactor, centreValue)) {
    const double units = (to - from) / PlotSteps();
    if (units >= kLeastUnitsPerStep) {
      m_dValueFrom = from;
      m_dValueTo = to;
      m_dVUnits = units;
      changed = true;
    }
  }
  if (!changed) return;
  SetupScrollBars();
  InvalidateImage();
}

void CGrCtPaneWnd::EndAxisDrag(int y) {
  m_bAxisDrag = false;
  const int bottom = m_rcPlot.bottom();
  // At least one pixel above the bottom, so the division below is never by zero.
  const int now = std::min(y, bottom - 1);
  // The plot's bottom stays where it is: the dragged line takes its value to where it let go.
  const double ratio = m_nDragStart == bottom ? 1.0 : double(bottom - m_nDragStart) / double(bottom - now);
  const int steps = PlotSteps();
  // With the bottom at 100, a line dragged from row 50 to row 25 gives 50 / 75. The span shrinks
  // to two thirds, and the line's value now stands 75 pixels up instead of 50.
  m_dVUnits *= ratio;
  double span = steps * m_dVUnits;
  const double whole = double(m_Points.m_nMaxValue - m_Points.m_nMinValue);
  if (span > whole) {
    span = whole;
    m_dVUnits = span / steps;
  }
  m_dValueTo = m_dValueFrom + span;
  // A span that passes the highest value is moved down as a whole, so in this case the value at
  // the bottom does change.
  if (m_dValueTo > m_Points.m_nMaxValue) {
    m_dValueTo = m_Points.m_nMaxValue;
    m_dValueFrom = std::max<double>(m_Points.m_nMinValue, m_dValueTo - span);
  }
  SetupScrollBars();
  InvalidateImage();
}

// ---- states ----

void CGrCtPaneWnd::Activate(bool redraw) {
  // OnActivated follows even if the pane was active already.
  SetActiveLook(true, redraw);
  OnActivated();
}

void CGrCtPaneWnd::SetActiveLook(bool active, bool redraw) {
  // Compares the state shown, not m_bActive, so a change that does not alter the look costs no
  // rendering.
  const int before = ShownState();
  m_bActive = active;
  if (redraw && ShownState() != before) InvalidateImage();
}

void CGrCtPaneWnd::SetDisplayMode(bool highlight) {
  if (m_style.highlight == highlight) return;
  m_style.highlight = highlight;
  if (m_bActive) {
    InvalidateImage();
    // Paints at once instead of waiting for the event loop. The image must be invalidated first,
    // or paintEvent would show the old one.
    repaint();
  }
}

void CGrCtPaneWnd::SetTool(int tool) {
  // While this flag is set PickTool leaves the tool alone. Otherwise m_nTool is just a start value
  // that changes as the mouse moves, and any number but kToolZoom counts as drawing.
  m_bZoomTool = tool == kToolZoom;
  m_nTool = m_bZoomTool ? kToolZoom : kToolDraw;
  if (m_bZoomTool) setCursor(MagnifierCursor());
}

// ---- strokes ----

QPoint CGrCtPaneWnd::ClampToPlot(QPoint p) const {
  return QPoint(std::clamp(p.x(), m_rcPlot.left(), m_rcPlot.right()),
                std::clamp(p.y(), m_rcPlot.top(), m_rcPlot.bottom()));
}

bool CGrCtPaneWnd::BeginStroke(QPoint p, bool shift) {
  // A press outside the plot draws nothing.
  if (!m_rcPlot.contains(p)) return false;
  m_bDrawing = true;
  m_bPointDrawn = false;
  // The marks of the points drawn by the stroke before go only now: they tell whoever stores
  // the points (perhaps after this stroke has ended) which points the user drew, so that a
  // point drawn onto the time of another takes over that one's value.
  for (GrCtPoint& point : m_Points.m_Points) point.flags &= uint8_t(~kPointMarked);
  m_last = p;
  // Start and end are the same point here, so a plain click already sets a value.
  DrawTo(p, shift);
  return true;
}

void CGrCtPaneWnd::ContinueStroke(QPoint p, bool shift) {
  if (m_bDrawing) DrawTo(p, shift);
}

void CGrCtPaneWnd::EndStroke(QPoint p, bool shift) {
  if (!m_bDrawing) return;
  DrawTo(p, shift);
  // Cleared before OnEditDone, so whatever that call does finds the stroke finished.
  m_bDrawing = false;
  if (m_Points.m_bModified) OnEditDone();
}

// Draws one piece of a stroke, from m_last to the target. In point mode it replaces the points
// between the two ends by new marked ones; otherwise it hands the range and its end values to
// SetValuesInRange.
void CGrCtPaneWnd::DrawTo(QPoint target, bool shift) {
  QPoint from = ClampToPlot(m_last);
  QPoint to = ClampToPlot(target);
  // Constrained strokes keep the value they began with; Shift inverts the setting.
  if (m_style.constrain != shift) to.setY(from.y());
  double x0, x1;
  int32_t v0, v1;
  if (!PixelToValue(from.x(), from.y(), &x0, &v0) || !PixelToValue(to.x(), to.y(), &x1, &v1)) return;
  if (m_style.pointMode) {
    x0 = TransformX(x0);
    x1 = TransformX(x1);
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(v0, v1);
      // The pixel ends are swapped along with the values, as the loop below walks the columns from
      // left to right starting at from.
      std::swap(from, to);
    }
    m_Points.RemoveRange(x0, x1);
    if (v0 != v1 && x0 != x1) {
      // Read after the old points of the range are gone, so the comparison is with the value that
      // now holds at x0.
      int32_t previous = ValueInForce(x0);
      const int columns = to.x() - from.x();
      for (int c = 0; c <= columns; ++c) {
        // Follows the straight line in pixels. From (10, 50) to (14, 48) the rows are 50, 49, 49,
        // 48, 48.
        const int py = from.y() + int(std::lround(double(to.y() - from.y()) * c / std::max(1, columns)));
        double x;
        int32_t value;
        if (!PixelToValue(from.x() + c, py, &x, &value)) continue;
        x = TransformX(x);
        // A value holds until the next point, so a point that repeats it would add nothing.
        if (value == previous) continue;
        m_Points.AddPoint(x, value, kPointMarked);
        m_bPointDrawn = true;
        m_dDrawnX = x;
        previous = value;
      }
    } else if (v0 != ValueInForce(x0)) {
      // A level piece needs one point at its left end, and none where that value is in force
      // already.
      m_Points.AddPoint(x0, v0, kPointMarked);
      m_bPointDrawn = true;
      m_dDrawnX = x0;
    }
  } else {
    // No pixel swap is needed in this branch, which goes on with the x and value ends alone.
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(v0, v1);
    }
    m_Points.SetValuesInRange(x0, x1, v0, v1);
  }
  m_last = ClampToPlot(target);
  // A constrained stroke goes on from the held row, so pressing or letting go of Shift midway does
  // not bring in the mouse's earlier height.
  if (m_style.constrain != shift) m_last.setY(to.y());
  InvalidateImage();
}

int32_t CGrCtPaneWnd::ValueInForce(double x) const {
  // Before the first point the answer depends on the style: the default value, or kNoValue, with
  // which DrawCurve starts no line at the left edge.
  return m_Points.GetValueAt(x, m_style.valueBeforeFirst ? m_Points.m_nDefault : kNoValue);
}

bool CGrCtPaneWnd::NoPointShownAt(double x) const {
  const double span = m_dXTo - m_dXFrom;
  const int plotWidth = m_rcPlot.width();
  if (span <= 0 || plotWidth <= 0) return true;
  // The marker radius in x units: 4 pixels in a plot 400 wide showing 100 units are 1 unit. Points
  // with origin flags are passed over because DrawMarkers draws none for them.
  const double radius = m_nPointRadius * span / plotWidth;
  for (const GrCtPoint& p : m_Points.m_Points)
    if (!(p.flags & kPointOriginMask) && std::abs(p.x - x) <= radius) return false;
  return true;
}

// ---- linked panes ----

void CGrCtPaneWnd::LinkPane(CGrCtPaneWnd& other) {
  // Refuses a link to itself and a second link to the same pane. Links go both ways, so either
  // side can propagate or unlink.
  if (&other == this || std::find(m_Linked.begin(), m_Linked.end(), &other) != m_Linked.end()) return;
  m_Linked.push_back(&other);
  other.m_Linked.push_back(this);
}

void CGrCtPaneWnd::UnlinkPane(CGrCtPaneWnd& other) {
  std::erase(m_Linked, &other);
  std::erase(other.m_Linked, this);
}

void CGrCtPaneWnd::PropagateToLinked() {
  for (CGrCtPaneWnd* other : m_Linked) {
    other->m_Points.CopyPoints(m_Points);
    // The marks stand for what the user drew in this pane, and the copies were not drawn in the
    // other. Clearing m_bModified likewise keeps the end of a stroke there from reporting these
    // points as its own edit.
    for (GrCtPoint& point : other->m_Points.m_Points) point.flags &= uint8_t(~kPointMarked);
    other->m_Points.m_bModified = false;
    other->InvalidateImage();
  }
}

void CGrCtPaneWnd::CopyFromLinked() {
  if (m_Linked.empty()) return;
  m_Points.CopyPoints(m_Linked.front()->m_Points);
  InvalidateImage();
}

// ---- drawing ----

void CGrCtPaneWnd::InvalidateImage() {
  m_bImageValid = false;
  // Only schedules a paint, so several changes made in one event are rendered once.
  update();
}

void CGrCtPaneWnd::DrawBackground(QPainter& painter) {
  const ControllerPaneColours& c = ShownColors();
  const QRect client = ClientArea();
  painter.fillRect(client, c.background);
  if (m_frame.leftMargin > 0)
    painter.fillRect(QRect(0, m_rcPlot.top(), m_frame.leftMargin, m_rcPlot.height()), c.axisBackground);
  painter.fillRect(m_rcPlot, c.plotBackground);
}

// The order sets what covers what: markers lie over the curve, and the axis comes last, unclipped,
// in the left margin.
void CGrCtPaneWnd::Render(QPainter& painter) {
  DrawBackground(painter);
  if (m_rcPlot.isEmpty()) return;
  DrawCurve(painter);
  if (m_style.showPoints) DrawMarkers(painter);
  if (m_frame.leftMargin > 0) DrawValueAxis(painter);
}

void CGrCtPaneWnd::DrawCurve(QPainter& painter) {
  const QRect plot = m_rcPlot;
  painter.save();
  painter.setClipRect(plot.adjusted(0, 0, 1, 1));
  const QColor colour = ShownColors().curve;
  const auto& points = m_Points.m_Points;
  const size_t first = FirstPointFrom(points, m_dXFrom);
  if (m_style.bars) {
    // A pen of 4 gives bars 3 pixels wide; filled rectangles begin at a pen of 8, which gives 5.
    const int width = m_nPenWidth / 2 + 1;
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    for (size_t i = first; i < points.size() && points[i].x <= m_dXTo; ++i) {
      const GrCtPoint& p = points[i];
      int px, py;
      if ((p.flags & kPointOriginMask) || !ValueToPixel(p.x, p.value, &px, &py)) continue;
      if (width > kBarLineWidth)
        painter.fillRect(QRect(px - width / 2, py, width, plot.bottom() - py + 1), colour);
      else
        painter.drawLine(px, plot.bottom(), px, py);
    }
  } else {
    painter.setPen(QPen(colour, m_nPenWidth));
    // The value in force at the left edge holds until the first point in view; where no value
    // is known the curve begins at its first point.
    const int32_t atLeft = ValueInForce(m_dXFrom);
    bool begun = atLeft != kNoValue;
    QPoint at;
    if (begun) {
      int px, py;
      ValueToPixel(m_dXFrom, atLeft, &px, &py);
      at = QPoint(plot.left(), py);
    }
    for (size_t i = first; i < points.size() && points[i].x <= m_dXTo; ++i) {
      int qx, qy;
      // The result is ignored on purpose: a value outside the shown span still bends the curve, at
      // its clamped row. Points with origin flags count here too, though bars and markers leave
      // them out.
      ValueToPixel(points[i].x, points[i].value, &qx, &qy);
      if (begun) {
        // Goes level to the new point's column, then straight up or down, since a value holds
        // until the next point.
        painter.drawLine(at, QPoint(qx, at.y()));
        painter.drawLine(QPoint(qx, at.y()), QPoint(qx, qy));
      }
      at = QPoint(qx, qy);
      begun = true;
    }
    if (begun) painter.drawLine(at, QPoint(plot.right(), at.y()));
  }
  painter.restore();
}

void CGrCtPaneWnd::DrawMarkers(QPainter& painter) {
  painter.save();
  painter.setClipRect(m_rcPlot.adjusted(0, 0, 1, 1));
  painter.setPen(Qt::NoPen);
  painter.setBrush(ShownColors().marker);
  auto& points = m_Points.m_Points;
  for (size_t i = FirstPointFrom(points, m_dXFrom); i < points.size() && points[i].x <= m_dXTo; ++i) {
    GrCtPoint& p = points[i];
    int px, py;
    if ((p.flags & kPointOriginMask) || !ValueToPixel(p.x, p.value, &px, &py)) continue;
    painter.drawEllipse(QPoint(px, py), m_nPointRadius, m_nPointRadius);
    // Stores the position in the point itself, which is why the list is not const. Points that are
    // not drawn keep whatever pixels they had.
    p.xPixel = px;
    p.yPixel = py;
  }
  painter.restore();
}

void CGrCtPaneWnd::DrawValueAxis(QPainter& painter) {
  const int margin = m_frame.leftMargin;
  QFont f = font();
  f.setPointSize(kLabelPointSize);
  painter.setFont(f);
  painter.setPen(ShownColors().axisText);
  const QFontMetrics fm(f);
  const int longest = fm.horizontalAdvance(QString::number(m_Points.m_nMaxValue));
  // With a margin of 50 and a longest label of 21 pixels the tick ends at 19. A narrow margin
  // leaves no tick rather than a negative length.
  const int tickEnd = std::max(0, margin - longest - kTickClearance);
  const int step = AxisStep(m_dValueTo - m_dValueFrom, m_rcPlot.height());
  m_AxisLines.clear();
  // Starts at the first multiple of the step in view: from 13 with a step of 20 the first label is
  // 20, and from -13 it is 0. The top value itself gets no label.
  for (int v = int(std::ceil(m_dValueFrom / step)) * step; v < m_dValueTo; v += step) {
    int px, py;
    ValueToPixel(m_dXFrom, v, &px, &py);
    // PickTool and mousePressEvent find the lines to drag in this list, so an axis line can be
    // grabbed once it has been rendered.
    m_AxisLines.push_back(py);
    painter.drawLine(0, py, tickEnd, py);
    painter.drawText(
        QRect(tickEnd + kLabelGapAfterTick, py - kLabelHalfHeight,
              std::max(1, margin - kLabelGapBeforePlot - tickEnd - kLabelGapAfterTick), 2 * kLabelHalfHeight),
        Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%d", v));
  }
}

QImage CGrCtPaneWnd::RenderImage() {
  // At least one pixel, because an image without size is null and cannot be painted on.
  QImage image(ClientArea().size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Render(painter);
  return image;
}

void CGrCtPaneWnd::paintEvent(QPaintEvent*) {
  // The curve is drawn only after something changed what the pane shows; every other paint
  // shows the image drawn then.
  if (!m_bImageValid || m_image.size() != ClientArea().size()) {
    m_image = RenderImage();
    m_bImageValid = true;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, m_image);
  if (m_bAxisDrag) {
    // The line being dragged, inverted over what it crosses.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    // With a black pen this mode flips the colour bits beneath, so the line shows on light and
    // dark alike. It is drawn over the finished image, so dragging does not render the curve
    // again.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, m_nDragNow, m_rcPlot.right(), m_nDragNow);
  }
}

void CGrCtPaneWnd::resizeEvent(QResizeEvent*) {
  LayoutPlot();
  if (m_style.autoPointSize) {
    const QRect client = ClientArea();
    const int size = std::min(client.width(), client.height()) / kAutoSizeDivisor;
    // A smaller side of 15 pixels gives 2, one of 35 gives 3 and one of 200 gives 4.
    const int r = size < 3 ? kAutoSizeSmallest : std::min(size, kAutoSizeLargest);
    m_nPointRadius = m_nPenWidth = r;
  }
  // Set after LayoutPlot, so that the first sized layout still starts from m_dTopValue, and a
  // reset asked for earlier is carried out before its flag is cleared.
  m_bLaidOut = true;
  m_bResetValues = false;
  OnResized();
}

// ---- the mouse ----

bool CGrCtPaneWnd::ShowValueAt(bool, double x, bool, int32_t value) {
  // Returns true when x or the value differs from what was shown last, so an override can skip
  // needless updates. The two unnamed flags, which tell whether the mouse is within the plot each
  // way, are not used here.
  if (m_bShown && x == m_dShownX && value == m_nShownValue) return false;
  m_bShown = true;
  m_dShownX = x;
  m_nShownValue = value;
  return true;
}

void CGrCtPaneWnd::PickTool(QPoint p, bool buttonDown) {
  if (m_bZoomTool) return;
  if (m_rcPlot.contains(p)) {
    m_nTool = kToolDraw;
    return;
  }
  // With the button held outside the plot the tool stays as it was, so it does not change in the
  // middle of a drag.
  if (buttonDown) return;
  m_nTool = kToolOutside;
  if (p.x() < m_rcPlot.left() && p.y() >= m_rcPlot.top() && p.y() <= m_rcPlot.bottom())
    for (int y : m_AxisLines)
      if (std::abs(p.y() - y) <= kAxisLineTolerance) m_nTool = kToolAxis;
}

void CGrCtPaneWnd::ShowToolCursor(QPoint p) {
  const bool inPlot = m_rcPlot.contains(p);
  if (m_nTool == kToolZoom)
    setCursor(MagnifierCursor());
  else if (m_nTool == kToolAxis || m_bAxisDrag)
    setCursor(Qt::SizeVerCursor);
  else if (m_nTool == kToolDraw && inPlot)
    setCursor(PencilCursor());
  else
    setCursor(Qt::ArrowCursor);
}

void CGrCtPaneWnd::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  if (m_nTool == kToolZoom) {
    double x;
    int32_t value;
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    if (!PixelToValue(ClampToPlot(p).x(), ClampToPlot(p).y(), &x, &value)) return;
    // An x factor of 1 leaves time alone, as Zoom ignores factors that close to 1. A press beside
    // the plot zooms round the nearest point in it.
    Zoom(1, e->button() == Qt::LeftButton ? kZoomInFactor : kZoomOutFactor, x, value);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // Passes false although the button is down, so that a press outside the plot is judged afresh
  // and can pick up an axis line.
  PickTool(p, false);
  if (m_nTool == kToolAxis) {
    m_bAxisDrag = true;
    for (int y : m_AxisLines)
      if (std::abs(p.y() - y) <= kAxisLineTolerance) m_nDragStart = y;
    // The drag begins on the line's own row, not the mouse's, so the few pixels of tolerance do
    // not enter the ratio in EndAxisDrag.
    m_nDragNow = m_nDragStart;
    update();
    return;
  }
  if (m_nTool == kToolDraw && m_rcPlot.contains(p)) {
    Activate();
    BeginStroke(p, shift);
  }
}

void CGrCtPaneWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const bool down = e->buttons() & Qt::LeftButton;
  if (m_bAxisDrag) {
    // Held inside the plot, so the dragged line stays visible and agrees with the row that the
    // release will use.
    m_nDragNow = std::clamp(p.y(), m_rcPlot.top(), m_rcPlot.bottom());
    update();
  } else {
    if (m_bDrawing && down) ContinueStroke(p, e->modifiers() & Qt::ShiftModifier);
    if (!m_bDrawing) PickTool(p, down);
  }
  ShowToolCursor(p);
  // Beside the plot the readout shows the value of the nearest edge, and the flags passed on tell
  // that the mouse is outside.
  const QPoint c = ClampToPlot(p);
  double x;
  int32_t value;
  if (PixelToValue(c.x(), c.y(), &x, &value))
    ShowValueAt(p.x() >= m_rcPlot.left() && p.x() <= m_rcPlot.right(), x,
                p.y() >= m_rcPlot.top() && p.y() <= m_rcPlot.bottom(), value);
}

void CGrCtPaneWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  if (m_bAxisDrag) {
    EndAxisDrag(std::clamp(p.y(), m_rcPlot.top(), m_rcPlot.bottom()));
    // EndAxisDrag has cleared the drag flag by now, so the tool and the cursor can follow the
    // place where the mouse let go.
    PickTool(p, false);
    ShowToolCursor(p);
    return;
  }
  // Does nothing unless a stroke is under way, so releases that end some other press are harmless.
  EndStroke(p, e->modifiers() & Qt::ShiftModifier);
}

}  // namespace vuvoze
