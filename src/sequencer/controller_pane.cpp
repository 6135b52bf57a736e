#include "sequencer/controller_pane.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vuvoze {
namespace {

// Value-axis labels stand at least this many pixels apart.
constexpr int kMinLabelSpacing = 15;
constexpr int kAxisSteps[] = {1, 2, 5, 10, 20, 50, 100};
constexpr int kLargestStep = 100;
// The label box: from this far after the tick to this far before the plot, this half-height.
constexpr int kLabelGapAfterTick = 2;
constexpr int kLabelGapBeforePlot = 3;
constexpr int kLabelHalfHeight = 7;
constexpr int kTickClearance = 10;
constexpr int kPenWidth = 4;
constexpr int kPointRadius = 2;
// The smallest span a zoomed value axis shows.
constexpr double kMinValueSpan = 1.0;

}  // namespace

CGrCtPaneWnd::CGrCtPaneWnd(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_Points.m_dTolerance = CGrCtPointList::kDefaultTolerance;
}

CGrCtPaneWnd::~CGrCtPaneWnd() {
  while (!m_Linked.empty()) UnlinkPane(*m_Linked.back());
}

void CGrCtPaneWnd::LinkPane(CGrCtPaneWnd& other) {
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
    for (GrCtPoint& point : other->m_Points.m_Points) point.flags &= uint8_t(~kPointMarked);
    other->m_Points.m_bModified = false;
    other->update();
  }
}

void CGrCtPaneWnd::CopyFromLinked() {
  if (m_Linked.empty()) return;
  m_Points.CopyPoints(m_Linked.front()->m_Points);
  update();
}

void CGrCtPaneWnd::SetRanges(double minX, double maxX, int32_t minValue, int32_t maxValue) {
  m_Points.SetRanges(minX, maxX, minValue, maxValue);
}

void CGrCtPaneWnd::ResetValueView() {
  m_dValueFrom = m_Points.m_nMinValue;
  m_dValueTo = m_Points.m_nMaxValue;
  update();
}

void CGrCtPaneWnd::SetTimeWindow(int leftMargin, double fromX, double toX) {
  if (leftMargin == m_nLeftMargin && fromX == m_dXFrom && toX == m_dXTo) return;
  m_nLeftMargin = leftMargin;
  m_dXFrom = fromX;
  m_dXTo = toX > fromX ? toX : fromX + m_Points.m_dTolerance;
  update();
}

QRect CGrCtPaneWnd::PlotRect() const {
  return QRect(m_nLeftMargin, 0, std::max(1, width() - m_nLeftMargin), std::max(1, height()));
}

bool CGrCtPaneWnd::PixelToValue(int px, int py, double* x, int32_t* value) const {
  const QRect plot = PlotRect();
  if (!plot.contains(px, py)) return false;
  const int right = plot.right(), bottom = plot.bottom();
  const double fx =
      right > plot.left() ? m_dXFrom + (m_dXTo - m_dXFrom) * (px - plot.left()) / double(right - plot.left()) : m_dXFrom;
  const double fv = bottom > plot.top()
                        ? m_dValueFrom + (m_dValueTo - m_dValueFrom) * (bottom - py) / double(bottom - plot.top())
                        : m_dValueFrom;
  *x = std::clamp(fx, m_Points.m_dMinX, std::max(m_Points.m_dMinX, m_Points.m_dMaxX));
  *value = std::clamp(int32_t(std::floor(fv + 0.5)), m_Points.m_nMinValue,
                      std::max(m_Points.m_nMinValue, m_Points.m_nMaxValue));
  return true;
}

bool CGrCtPaneWnd::ValueToPixel(double x, int32_t value, int* px, int* py) const {
  const QRect plot = PlotRect();
  const double xs = m_dXTo - m_dXFrom, vs = m_dValueTo - m_dValueFrom;
  *px = plot.left() + int(std::floor((x - m_dXFrom) * (plot.right() - plot.left()) / (xs ? xs : 1) + 0.5));
  *py = plot.bottom() - int(std::floor((value - m_dValueFrom) * (plot.bottom() - plot.top()) / (vs ? vs : 1) + 0.5));
  const bool inside = x >= m_dXFrom && x <= m_dXTo && value >= m_dValueFrom && value <= m_dValueTo;
  if (!inside) {
    // Just outside the plot, so that lines to it leave the plot there.
    *px = std::clamp(*px, plot.left() - 2 * kPenWidth, plot.right() + 2 * kPenWidth);
    *py = std::clamp(*py, plot.top() - 2 * kPenWidth, plot.bottom() + 2 * kPenWidth);
  }
  return inside;
}

int CGrCtPaneWnd::AxisStep(double span, int height) {
  if (height <= 0) return kLargestStep;
  const double least = std::ceil(span / height * kMinLabelSpacing);
  for (int step : kAxisSteps)
    if (step >= least) return step;
  return kLargestStep;
}

void CGrCtPaneWnd::ZoomValues(double factor, double centre) {
  if (std::fabs(factor - 1) <= 0.001 || factor <= 0.001) return;
  const double span = m_dValueTo - m_dValueFrom;
  const double whole = double(m_Points.m_nMaxValue - m_Points.m_nMinValue);
  const double next = std::clamp(span / factor, kMinValueSpan, std::max(kMinValueSpan, whole));
  double from = centre - next / 2;
  from = std::clamp(from, double(m_Points.m_nMinValue), std::max(double(m_Points.m_nMinValue), m_Points.m_nMaxValue - next));
  m_dValueFrom = from;
  m_dValueTo = from + next;
  update();
}

QPoint CGrCtPaneWnd::ClampToPlot(QPoint p) const {
  const QRect plot = PlotRect();
  return QPoint(std::clamp(p.x(), plot.left(), plot.right()), std::clamp(p.y(), plot.top(), plot.bottom()));
}

bool CGrCtPaneWnd::BeginStroke(QPoint p, bool shift) {
  // A press outside the plot draws nothing.
  if (!PlotRect().contains(p)) return false;
  m_bDrawing = true;
  m_bPointDrawn = false;
  // The marks of the points drawn by the stroke before go only now: they tell whoever stores
  // the points (perhaps after this stroke has ended) which points the user drew, so that a
  // point drawn onto the time of another takes over that one's value.
  for (GrCtPoint& point : m_Points.m_Points) point.flags &= uint8_t(~kPointMarked);
  m_last = p;
  DrawTo(p, shift);
  return true;
}

void CGrCtPaneWnd::ContinueStroke(QPoint p, bool shift) {
  if (m_bDrawing) DrawTo(p, shift);
}

void CGrCtPaneWnd::EndStroke(QPoint p, bool shift) {
  if (!m_bDrawing) return;
  DrawTo(p, shift);
  m_bDrawing = false;
  if (m_Points.m_bModified) OnEditDone();
}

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
      std::swap(from, to);
    }
    m_Points.RemoveRange(x0, x1);
    const int32_t fallback = m_Points.m_nDefault;
    if (v0 != v1 && x0 != x1) {
      int32_t previous = m_Points.GetValueAt(x0, fallback);
      const int columns = to.x() - from.x();
      for (int c = 0; c <= columns; ++c) {
        const int py = from.y() + int(std::lround(double(to.y() - from.y()) * c / std::max(1, columns)));
        double x;
        int32_t value;
        if (!PixelToValue(from.x() + c, py, &x, &value)) continue;
        x = TransformX(x);
        if (value == previous) continue;
        m_Points.AddPoint(x, value, kPointMarked);
        m_bPointDrawn = true;
        m_dDrawnX = x;
        previous = value;
      }
    } else if (v0 != m_Points.GetValueAt(x0, fallback)) {
      m_Points.AddPoint(x0, v0, kPointMarked);
      m_bPointDrawn = true;
      m_dDrawnX = x0;
    }
  } else {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(v0, v1);
    }
    m_Points.SetValuesInRange(x0, x1, v0, v1);
  }
  m_last = to;
  update();
}

bool CGrCtPaneWnd::NoPointShownAt(double x) const {
  const double span = m_dXTo - m_dXFrom;
  const int plotWidth = PlotRect().width();
  if (span <= 0 || plotWidth <= 0) return true;
  const double radius = kPointRadius * span / plotWidth;
  for (const GrCtPoint& p : m_Points.m_Points)
    if (!(p.flags & kPointOriginMask) && std::abs(p.x - x) <= radius) return false;
  return true;
}

void CGrCtPaneWnd::DrawBackground(QPainter& painter) {
  painter.fillRect(rect(), m_axisBackground);
  painter.fillRect(PlotRect(), m_plotBackground);
}

void CGrCtPaneWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBackground(painter);
  const QRect plot = PlotRect();
  painter.save();
  painter.setClipRect(plot.adjusted(0, 0, 1, 1));
  QPen pen(m_curve, m_style.bars ? kPenWidth / 2 + 1 : kPenWidth);
  painter.setPen(pen);
  if (m_style.bars) {
    for (const GrCtPoint& p : m_Points.m_Points) {
      if (p.flags & kPointOriginMask) continue;
      int px, py;
      if (!ValueToPixel(p.x, p.value, &px, &py)) continue;
      painter.drawLine(px, plot.bottom(), px, py);
    }
  } else {
    int px, py;
    int32_t value = m_Points.GetValueAt(m_dXFrom, m_Points.m_nDefault);
    ValueToPixel(m_dXFrom, value, &px, &py);
    QPoint at(plot.left(), py);
    for (const GrCtPoint& p : m_Points.m_Points) {
      if (p.x < m_dXFrom || p.x > m_dXTo) continue;
      int qx, qy;
      ValueToPixel(p.x, p.value, &qx, &qy);
      painter.drawLine(at, QPoint(qx, at.y()));
      painter.drawLine(QPoint(qx, at.y()), QPoint(qx, qy));
      at = QPoint(qx, qy);
    }
    painter.drawLine(at, QPoint(plot.right(), at.y()));
  }
  if (m_style.showPoints) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    for (const GrCtPoint& p : m_Points.m_Points) {
      int px, py;
      if (!(p.flags & kPointOriginMask) && ValueToPixel(p.x, p.value, &px, &py))
        painter.drawEllipse(QPoint(px, py), kPointRadius, kPointRadius);
    }
  }
  painter.restore();
  if (m_nLeftMargin <= 0) return;
  // The value axis in the left margin.
  QFont f = font();
  f.setPointSize(7);
  painter.setFont(f);
  painter.setPen(Qt::black);
  const QFontMetrics fm(f);
  const int longest = fm.horizontalAdvance(QString::number(m_Points.m_nMaxValue));
  const int tickEnd = std::max(0, m_nLeftMargin - longest - kTickClearance);
  const int step = AxisStep(m_dValueTo - m_dValueFrom, plot.height());
  for (int v = int(std::ceil(m_dValueFrom / step)) * step; v < m_dValueTo; v += step) {
    int px, py;
    ValueToPixel(m_dXFrom, v, &px, &py);
    painter.drawLine(0, py, tickEnd, py);
    painter.drawText(QRect(tickEnd + kLabelGapAfterTick, py - kLabelHalfHeight,
                           std::max(1, m_nLeftMargin - kLabelGapBeforePlot - tickEnd - kLabelGapAfterTick),
                           2 * kLabelHalfHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%d", v));
  }
}

void CGrCtPaneWnd::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  if (e->button() == Qt::LeftButton) BeginStroke(p, shift);
}

void CGrCtPaneWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (m_bDrawing && (e->buttons() & Qt::LeftButton)) ContinueStroke(p, e->modifiers() & Qt::ShiftModifier);
  if (onShowValue) {
    const QRect plot = PlotRect();
    double x;
    int32_t value;
    const QPoint c = ClampToPlot(p);
    PixelToValue(c.x(), c.y(), &x, &value);
    onShowValue(p.x() >= plot.left() && p.x() <= plot.right(), x, p.y() >= plot.top() && p.y() <= plot.bottom(),
                value);
  }
}

void CGrCtPaneWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) EndStroke(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
}

}  // namespace vuvoze
