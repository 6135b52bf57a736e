/*
 * Converts between the logical units of the sequencer and pixels, and draws on a bound QPainter
 * through that conversion. Each axis has an origin and an extent on the window (logical) and the
 * viewport (pixel) side; a position has one origin taken off, is scaled by ScaleRounded and has
 * the other origin added, while a size is only scaled. The extents start at zero, so they have to
 * be set before conversions mean anything. Drawing calls convert first and hand the painter
 * pixels; without a painter they draw nothing.
 */
#include "sequencer/mapping_dc.h"

#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vuvoze {
namespace {

// Widened to 64 bits because the magnitude of INT32_MIN does not fit in 32.
int32_t Half(int32_t extent) { return int32_t(std::abs(int64_t(extent)) / 2); }

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Adding half before the truncating division rounds: 15 / 10 with half 5 gives 20 / 10 = 2. Below
// zero the bias is half - 1, so a tie goes upwards: -15 gives -19 / 10 = -1, and -16 gives -20 /
// 10 = -2. A zero div, an extent not yet set, yields 0.
int32_t ScaleRounded(int64_t v, int32_t mul, int32_t half, int32_t div) {
  if (div == 0) return 0;
  int64_t n = v * mul;
  n = n >= 0 ? n + half : n + 1 - half;
  return Clamp32(n / div);
}

// QRect's right and bottom are inclusive: edges 10 and 20 become right() 19, width 10.
QRect ToQRect(const MidiRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

MidiRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

MapPair CMappingDC::SetWindowOrg(int32_t x, int32_t y) {
  MapPair old{WindXOrg, WindYOrg};
  WindXOrg = x;
  WindYOrg = y;
  return old;
}

// The halves are the rounding terms of LPtoDP and must follow the extent, so writing WindXExt
// directly would leave a stale one.
MapPair CMappingDC::SetWindowExt(int32_t cx, int32_t cy) {
  MapPair old{WindXExt, WindYExt};
  WindXExt = cx;
  WindYExt = cy;
  HalfWindXExt = Half(cx);
  HalfWindYExt = Half(cy);
  return old;
}

void CMappingDC::SetViewportOrg(int32_t x, int32_t y) {
  ViewXOrg = x;
  ViewYOrg = y;
}

// These halves serve the opposite direction, DPtoLP, which divides by the viewport extent.
MapPair CMappingDC::SetViewportExt(int32_t cx, int32_t cy) {
  MapPair old{ViewXExt, ViewYExt};
  ViewXExt = cx;
  ViewYExt = cy;
  HalfViewXExt = Half(cx);
  HalfViewYExt = Half(cy);
  return old;
}

// Only RectangleLP applies the minimum; 0 switches it off for that axis.
MapPair CMappingDC::SetMinSize(int32_t cx, int32_t cy) {
  MapPair old{MinWidth, MinHeight};
  MinWidth = cx;
  MinHeight = cy;
  return old;
}

// With window extent 1920, viewport extent 100, window origin 0 and viewport origin 50, 480 maps
// to 48000 / 1920 = 25, plus 50 = 75. A zero window extent gives the viewport origin.
int32_t CMappingDC::LPtoDPX(int32_t v) const {
  return Clamp32(int64_t(ScaleRounded(int64_t(v) - WindXOrg, ViewXExt, HalfWindXExt, WindXExt)) + ViewXOrg);
}

int32_t CMappingDC::LPtoDPY(int32_t v) const {
  return Clamp32(int64_t(ScaleRounded(int64_t(v) - WindYOrg, ViewYExt, HalfWindYExt, WindYExt)) + ViewYOrg);
}

// A zero viewport extent returns plain 0 here, not the window origin.
int32_t CMappingDC::DPtoLPX(int32_t v) const {
  if (ViewXExt == 0) return 0;
  return Clamp32(int64_t(ScaleRounded(int64_t(v) - ViewXOrg, WindXExt, HalfViewXExt, ViewXExt)) + WindXOrg);
}

int32_t CMappingDC::DPtoLPY(int32_t v) const {
  if (ViewYExt == 0) return 0;
  return Clamp32(int64_t(ScaleRounded(int64_t(v) - ViewYOrg, WindYExt, HalfViewYExt, ViewYExt)) + WindYOrg);
}

void CMappingDC::LPtoDPX(const int32_t* in, int32_t* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = LPtoDPX(in[i]);
}
void CMappingDC::LPtoDPY(const int32_t* in, int32_t* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = LPtoDPY(in[i]);
}
void CMappingDC::DPtoLPX(const int32_t* in, int32_t* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = DPtoLPX(in[i]);
}
void CMappingDC::DPtoLPY(const int32_t* in, int32_t* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = DPtoLPY(in[i]);
}

// Each point is read whole before it is written, so in and out may be the same array.
void CMappingDC::LPtoDPPoints(const MapPair* in, MapPair* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = {LPtoDPX(in[i].x), LPtoDPY(in[i].y)};
}

void CMappingDC::DPtoLPPoints(const MapPair* in, MapPair* out, int count) const {
  for (int i = 0; i < count; ++i) out[i] = {DPtoLPX(in[i].x), DPtoLPY(in[i].y)};
}

MidiRect CMappingDC::LPtoDPRect(const MidiRect& r) const {
  return {LPtoDPX(r.left), LPtoDPY(r.top), LPtoDPX(r.right), LPtoDPY(r.bottom)};
}

MidiRect CMappingDC::DPtoLPRect(const MidiRect& r) const {
  return {DPtoLPX(r.left), DPtoLPY(r.top), DPtoLPX(r.right), DPtoLPY(r.bottom)};
}

// Sizes round on their own and can differ from the distance between converted edges: at 10 units
// to 5 pixels, positions 1 and 2 both land on pixel 1, yet size 1 gives 1.
int32_t CMappingDC::LPtoDPSizeX(int32_t v) const { return ScaleRounded(v, ViewXExt, HalfWindXExt, WindXExt); }

int32_t CMappingDC::LPtoDPSizeY(int32_t v) const { return ScaleRounded(v, ViewYExt, HalfWindYExt, WindYExt); }

int32_t CMappingDC::DPtoLPSizeX(int32_t v) const { return ScaleRounded(v, WindXExt, HalfViewXExt, ViewXExt); }

MapPair CMappingDC::DPtoLPSize(MapPair size) const {
  return {ScaleRounded(size.x, WindXExt, HalfViewXExt, ViewXExt), ScaleRounded(size.y, WindYExt, HalfViewYExt, ViewYExt)};
}

// Do not pass an empty accumulator: its reversed edges would be swapped into a rectangle of nearly
// the whole range.
void CMappingDC::NormalizeRectLP(MidiRect& r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.top < r.bottom) std::swap(r.top, r.bottom);
}

void CMappingDC::RectangleLP(const MidiRect& r, MidiRect* out) {
  MidiRect d = LPtoDPRect(r);
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  // Widening works from the left edge, not the middle: 10..11 with MinWidth 4 becomes 8..12.
  if (MinWidth != 0 && d.right - d.left < MinWidth) {
    d.left -= MinWidth / 2;
    d.right = d.left + MinWidth;
  }
  if (MinHeight != 0 && d.bottom - d.top < MinHeight) {
    d.top -= MinHeight / 2;
    d.bottom = d.top + MinHeight;
  }
  // Filled before the painter is tested, so a caller can get the pixels without drawing.
  if (out) *out = d;
  if (!m_pPainter) return;
  // A rectangle of the design covers right - left pixels with its outline inside; a QPainter
  // rectangle with a one-pixel pen covers one more, so the outline is drawn one pixel in.
  const int w = d.right - d.left, h = d.bottom - d.top;
  if (w <= 0 || h <= 0) return;
  if (m_pPainter->pen().style() == Qt::NoPen)
    m_pPainter->fillRect(QRect(d.left, d.top, w, h), m_pPainter->brush());
  else
    m_pPainter->drawRect(QRect(d.left, d.top, w - 1, h - 1));
}

// An empty extent counts as one pixel, since an empty QRectF intersects nothing. The test is
// against the clip's bounding box, so true can also mean a gap inside the clip.
bool CMappingDC::RectVisibleLP(const MidiRect& r) const {
  if (!m_pPainter || !m_pPainter->hasClipping()) return true;
  MidiRect d = LPtoDPRect(r);
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  return m_pPainter->clipBoundingRect().intersects(QRectF(d.left, d.top, std::max(1, d.right - d.left),
                                                         std::max(1, d.bottom - d.top)));
}

namespace {
QRect DeviceRect(const CMappingDC& dc, const MidiRect& r) {
  MidiRect d = dc.LPtoDPRect(r);
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  return ToQRect(d);
}
}  // namespace

// The first rectangle on an unclipped painter becomes the clip and narrows drawing; later ones
// widen it.
void CMappingDC::AddClipRectLP(const MidiRect& r) {
  if (!m_pPainter) return;
  QRect d = DeviceRect(*this, r);
  if (m_pPainter->hasClipping())
    m_pPainter->setClipRegion(m_pPainter->clipRegion().united(d));
  else
    m_pPainter->setClipRect(d);
}

void CMappingDC::ExcludeClipRectLP(const MidiRect& r) {
  if (!m_pPainter) return;
  QRect d = DeviceRect(*this, r);
  // Without a clip there is no region to subtract from, so the whole device stands in for it.
  QRegion base = m_pPainter->hasClipping() ? m_pPainter->clipRegion()
                                            : QRegion(QRect(0, 0, m_pPainter->device()->width(),
                                                            m_pPainter->device()->height()));
  m_pPainter->setClipRegion(base.subtracted(d));
}

// A given deviceBuffer needs room for count points and is filled even when no painter is bound.
bool CMappingDC::PolygonLP(const MapPair* points, int count, MapPair* deviceBuffer) {
  std::vector<MapPair> own;
  if (!deviceBuffer) {
    own.resize(size_t(std::max(count, 0)));
    deviceBuffer = own.data();
  }
  LPtoDPPoints(points, deviceBuffer, count);
  if (!m_pPainter || count <= 0) return true;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(deviceBuffer[i].x, deviceBuffer[i].y);
  m_pPainter->drawPolygon(poly);
  return true;
}

// The position is kept in pixels, so the returned one is rounded: at 10 units a pixel, moving to
// 14 stores pixel 1 and later returns 10.
MapPair CMappingDC::MoveToLP(int32_t x, int32_t y) {
  MapPair old{DPtoLPX(m_current.x), DPtoLPY(m_current.y)};
  m_current = {LPtoDPX(x), LPtoDPY(y)};
  return old;
}

void CMappingDC::LineToLP(int32_t x, int32_t y) {
  MapPair to{LPtoDPX(x), LPtoDPY(y)};
  if (m_pPainter) m_pPainter->drawLine(m_current.x, m_current.y, to.x, to.y);
  m_current = to;
}

// The point is the left end of the text's baseline, as QPainter takes it.
void CMappingDC::TextOutLP(int32_t x, int32_t y, const std::string& text) {
  if (m_pPainter) m_pPainter->drawText(QPoint(LPtoDPX(x), LPtoDPY(y)), QString::fromLatin1(text.data(), int(text.size())));
}

// Takes device pixels, so nothing is converted. With a black source the raster operation inverts
// the colours beneath, which is why a second call restores them.
void CMappingDC::DrawDragFrame(const MidiRect& r) {
  if (!m_pPainter) return;
  MidiRect d = r;
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  m_pPainter->save();
  m_pPainter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  // Each pixel of the outline once: a corner drawn twice would cancel itself.
  const int w = std::max(1, d.right - d.left), h = std::max(1, d.bottom - d.top);
  const QColor black(Qt::black);
  m_pPainter->fillRect(QRect(d.left, d.top, w, 1), black);
  if (h > 1) m_pPainter->fillRect(QRect(d.left, d.top + h - 1, w, 1), black);
  // The side columns skip the rows already drawn: with h = 5 they cover rows 1 to 3, with h = 2
  // none.
  if (h > 2) {
    m_pPainter->fillRect(QRect(d.left, d.top + 1, 1, h - 2), black);
    if (w > 1) m_pPainter->fillRect(QRect(d.left + w - 1, d.top + 1, 1, h - 2), black);
  }
  m_pPainter->restore();
}

}  // namespace vuvoze
