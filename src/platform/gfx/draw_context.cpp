/*
 * Draws shapes, text and music glyphs through a borrowed QPainter, and measures glyphs so that
 * they can be fitted to boxes. Music glyphs pass through FindGlyphData, which resolves a number to
 * glyph indexes and an outline once per font and keeps the result. Measuring and drawing share
 * that entry, and drawing adds a ready glyph run for each even scale. Methods that change a pen,
 * brush, render hint or clip for their own use put it back afterwards, and the pen and brush
 * selectors do the same over a scope.
 */
#include "platform/gfx/draw_context.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/gfx/font_faces.h"

namespace vuvoze {

GlyphMetrics FitGlyphToBox(const GlyphBox& ink, int boxWidth, int boxHeight, GlyphFit fit) {
  double sx = 1, sy = 1;
  const bool hasWidth = ink.width > 0 && boxWidth > 0, hasHeight = ink.height > 0 && boxHeight > 0;
  if (fit == GlyphFit::kTurnedSegment) {
    // Only the width decides here, so the scaled ink may be taller than the box.
    if (hasWidth) sx = sy = boxWidth / ink.width;
  } else if (fit == GlyphFit::kStretch) {
    if (hasWidth) sx = boxWidth / ink.width;
    if (hasHeight) sy = boxHeight / ink.height;
  } else {
    // Starting from 1 means the glyph is never enlarged, and the tighter side wins: ink of 20 x 10
    // in a box of 10 x 10 gives ratios 0.5 and 1, so both scales become 0.5.
    double s = 1;
    if (hasWidth) s = std::min(s, boxWidth / ink.width);
    if (hasHeight) s = std::min(s, boxHeight / ink.height);
    sx = sy = s;
  }
  GlyphMetrics m;
  m.blackBoxX = boxWidth;
  m.blackBoxY = boxHeight;
  // The box's left edge lies half the slack left of the scaled ink; its top half the slack
  // above the scaled ink's top.
  m.originX = int(std::lround(sx * ink.left - (boxWidth - sx * ink.width) / 2));
  // Ink tops are negative above the baseline while originY counts upwards, hence the subtraction:
  // ink 8 high with top -6 in a box 12 high gives 2 + 6 = 8.
  m.originY = int(std::lround((boxHeight - sy * ink.height) / 2 - sy * ink.top));
  m.cellIncX = int(std::lround(sx * ink.advance));
  m.scaleX = sx;
  m.scaleY = sy;
  return m;
}

CDrawContext::CDrawContext(QPainter* painter, bool printing) : m_pPainter(painter), m_bPrinting(printing) {}

QColor CDrawContext::SetTextColor(QColor colour) {
  QColor old = m_textColour;
  m_textColour = colour;
  return old;
}

TextAlign CDrawContext::SetTextAlign(TextAlign align) {
  TextAlign old = m_align;
  m_align = align;
  return old;
}

void CDrawContext::MoveTo(int x, int y) { m_current = {x, y}; }

void CDrawContext::LineTo(int x, int y) {
  if (m_pPainter) m_pPainter->drawLine(QPoint(m_current.x, m_current.y), QPoint(x, y));
  // The position advances even without a painter, so a chain of LineTo calls keeps its track.
  m_current = {x, y};
}

void CDrawContext::FillSolidRect(const Rect& r, QColor colour) {
  if (!m_pPainter || r.IsEmpty()) return;
  m_pPainter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), colour);
}

void CDrawContext::InvertRect(const Rect& r, QColor colour) {
  if (!m_pPainter || r.IsEmpty()) return;
  QPaintEngine* engine = m_pPainter->paintEngine();
  if (!engine || !engine->hasFeature(QPaintEngine::RasterOpModes)) return;
  // Save and restore bracket the composition mode, because left in place it would combine all
  // later drawing with the pixels beneath it.
  m_pPainter->save();
  m_pPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // The raster operations of the raster engine change the colour channels and keep alpha.
  m_pPainter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), colour);
  m_pPainter->restore();
}

void CDrawContext::FrameRect(const Rect& r) {
  if (!m_pPainter || r.IsEmpty()) return;
  QBrush old = m_pPainter->brush();
  m_pPainter->setBrush(Qt::NoBrush);
  // A one-unit pen on a QRect draws one column and row beyond its width and height. For a
  // rectangle from 0 to 10 the size passed is 9, which puts the edges on columns 0 and 9, inside
  // the exclusive right edge.
  m_pPainter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  m_pPainter->setBrush(old);
}

// Works once per context, so the transform and clip must be set before the first RectVisible call;
// later changes are not noticed. Without a painter or device the area stays empty and nothing
// counts as visible.
void CDrawContext::TakeVisibleArea() const {
  if (m_bVisibleTaken) return;
  m_bVisibleTaken = true;
  if (!m_pPainter || !m_pPainter->device()) return;
  const QPaintDevice* device = m_pPainter->device();
  bool invertible = false;
  // The painter's own transform: a widget painted inside its window (a score window that is
  // not maximised) has the window's offset in the device transform, which the device's size
  // does not include.
  const QTransform toLogical = m_pPainter->combinedTransform().inverted(&invertible);
  // Mapping the device back through the inverse gives logical units: 800 device pixels at a zoom
  // of 2 cover 400 units. A transform without an inverse yields an empty area.
  QRect area = invertible ? toLogical.mapRect(QRect(0, 0, device->width(), device->height())) : QRect();
  // The clip bounds are already logical. Rounding them outwards keeps partly covered units
  // visible.
  if (m_pPainter->hasClipping()) area &= m_pPainter->clipBoundingRect().toAlignedRect();
  m_visible = area;
}

bool CDrawContext::RectVisible(const Rect& r) const {
  if (r.IsEmpty()) return false;
  TakeVisibleArea();
  return m_visible.intersects(QRect(r.left, r.top, r.Width(), r.Height()));
}

void CDrawContext::Rectangle(const Rect& r) {
  if (!m_pPainter || r.IsEmpty()) return;
  const QPen pen = m_pPainter->pen();
  if (pen.style() == Qt::NoPen) {
    // Without a pen there is no outline to cover the last column and row, so the fill takes the
    // full width and height instead of one less.
    m_pPainter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), m_pPainter->brush());
    return;
  }
  m_pPainter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void CDrawContext::Ellipse(const Rect& r) {
  if (!m_pPainter || r.IsEmpty()) return;
  const bool smooth = m_pPainter->testRenderHint(QPainter::Antialiasing);
  // Ellipses are smoothed whatever SetSmoothing chose, and the caller's setting is put back after
  // the drawing.
  m_pPainter->setRenderHint(QPainter::Antialiasing, true);
  m_pPainter->drawEllipse(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1));
  m_pPainter->setRenderHint(QPainter::Antialiasing, smooth);
}

namespace {
QPolygon ToPolygon(const Point* points, int count) {
  QPolygon polygon(count);
  for (int i = 0; i < count; ++i) polygon[i] = QPoint(points[i].x, points[i].y);
  return polygon;
}
}  // namespace

void CDrawContext::Polyline(const Point* points, int count) {
  if (!m_pPainter || !points || count < 2) return;
  m_pPainter->drawPolyline(ToPolygon(points, count));
  m_current = points[count - 1];
}

void CDrawContext::Polygon(const Point* points, int count) {
  if (!m_pPainter || !points || count < 3) return;
  m_pPainter->drawPolygon(ToPolygon(points, count));
}

void CDrawContext::PolyBezier(const Point* points, int count) {
  if (!m_pPainter || !points || count < 4) return;
  QPainterPath path(QPointF(points[0].x, points[0].y));
  // Each pass consumes two control points and an end point: with 7 points i takes the values 1 and
  // 4, giving two joined curves.
  for (int i = 1; i + 2 < count; i += 3)
    path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                 QPointF(points[i + 2].x, points[i + 2].y));
  const QBrush brush = m_pPainter->brush();
  // Drawing a path would also fill it with the current brush, so the brush is taken out for the
  // stroke.
  m_pPainter->setBrush(Qt::NoBrush);
  m_pPainter->drawPath(path);
  m_pPainter->setBrush(brush);
  m_current = points[count - 1];
}

bool CDrawContext::SetSmoothing(bool on) {
  if (!m_pPainter) return false;
  const bool old = m_pPainter->testRenderHint(QPainter::Antialiasing);
  m_pPainter->setRenderHint(QPainter::Antialiasing, on);
  return old;
}

void CDrawContext::SetBackground(bool opaque, QColor colour) {
  m_bOpaque = opaque;
  m_background = colour;
}

void CDrawContext::DrawTextCenteredBottom(const Rect& r, const QString& text) {
  if (!m_pPainter || text.isEmpty()) return;
  QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
  const int width = fm.horizontalAdvance(text);
  const int left = (r.left + r.right - width) / 2;
  // TextOut must read the y passed to it as a baseline, whatever alignment the caller has set. The
  // baseline sits one descent above the rectangle's bottom, and the caller's alignment returns
  // afterwards.
  const TextAlign old = SetTextAlign(TextAlign::BaselineLeft);
  TextOut(left, r.bottom - fm.descent(), text);
  SetTextAlign(old);
}

void CDrawContext::TextOut(int x, int y, const QString& text) {
  if (!m_pPainter || text.isEmpty()) return;
  QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
  int width = fm.horizontalAdvance(text);
  // Qt draws from the baseline, so for the other alignments, where y is the top of the line, the
  // ascent is added to reach it.
  int baseline = m_align == TextAlign::BaselineLeft ? y : y + fm.ascent();
  int left = x;
  if (m_align == TextAlign::TopCenter) left = x - width / 2;
  if (m_align == TextAlign::TopRight) left = x - width;
  // An opaque background covers the text's ink, not its font's whole line: a music font's
  // line is many staff spaces high.
  if (m_bOpaque) m_pPainter->fillRect(fm.tightBoundingRect(text).translated(left, baseline), m_background);
  QPen old = m_pPainter->pen();
  m_pPainter->setPen(m_textColour);
  m_pPainter->drawText(QPoint(left, baseline), text);
  m_pPainter->setPen(old);
}

Size CDrawContext::GetTextExtent(const QString& text) const {
  if (!m_pPainter) return {};
  QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
  return {fm.horizontalAdvance(text), fm.height()};
}

// Rebuilds the raw font when the painter's font differs from the one last seen. The glyph entries
// are dropped with it, since their indexes, outlines and runs belong to the old font. The painter
// must not be null.
const QRawFont& CDrawContext::MusicRawFont() const {
  const QFont& font = m_pPainter->font();
  if (!m_bRawFontMade || font != m_rawFontKey) {
    m_rawFontKey = font;
    m_rawFont = QRawFont::fromFont(font);
    m_bRawFontMade = true;
    m_glyphs.clear();
  }
  return m_rawFont;
}

// The returned pointer belongs to the cache and holds until a lookup under a different font clears
// it, so it should be used at once and not stored.
CDrawContext::MusicGlyphData* CDrawContext::FindGlyphData(int number) const {
  const MusicGlyph* glyph = FindMusicGlyph(number);
  if (!glyph || !m_pPainter) return nullptr;
  // This call has to precede the search in m_glyphs, because it empties the cache after a font
  // change; searching first could return a glyph of the previous font.
  const QRawFont& music = MusicRawFont();
  auto found = m_glyphs.find(number);
  if (found != m_glyphs.end()) return found.value()->valid ? found.value().get() : nullptr;
  auto data = std::make_shared<MusicGlyphData>();
  // The entry goes in while still marked invalid, so each failing return below leaves a remembered
  // failure and the next request for that number ends at the lookup above.
  m_glyphs.insert(number, data);
  if (!music.isValid()) return nullptr;
  QRawFont font = music;
  QString text;
  if (glyph->codePoint) {
    if (!music.supportsCharacter(glyph->codePoint)) return nullptr;
    text = QString::fromUcs4(&glyph->codePoint, 1);
  } else {
    // A text stand-in: the same pixel size as the music font, so it scales with the staff.
    QFont face(MapFontFace(QString::fromLatin1(kFallbackTextFace)));
    face.setBold(true);
    face.setPixelSize(std::max(1, int(std::lround(music.pixelSize()))));
    font = QRawFont::fromFont(face);
    text = QString::fromLatin1(glyph->fallbackText);
    if (!font.isValid()) return nullptr;
  }
  QList<quint32> indexes = font.glyphIndexesForString(text);
  // Index 0 is the font's missing-glyph shape; a text with even one such character is treated as
  // not drawable.
  if (indexes.isEmpty() || indexes.contains(0u)) return nullptr;
  QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
  double x = 0;
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    data->positions.append(QPointF(x, 0));
    data->outline.addPath(font.pathForGlyph(indexes[i]).translated(x, 0));
    x += advances[i].x();
  }
  if (glyph->fit == GlyphFit::kTurnedSegment) {
    // A quarter turn counter-clockwise, drawn from its outline; its advance stays the period
    // along its run.
    data->outline = QTransform().rotate(-90).map(data->outline);
    data->turned = true;
  }
  data->font = font;
  data->indexes = indexes;
  data->advance = x;
  data->valid = true;
  return data.get();
}

bool CDrawContext::GetMusicGlyphBox(int number, GlyphBox* out) const {
  const MusicGlyphData* data = FindGlyphData(number);
  if (!data) return false;
  // The box is in the font's own size, before any scale that DrawMusicGlyph applies.
  QRectF ink = data->outline.boundingRect();
  *out = {ink.left(), ink.top(), ink.width(), ink.height(), data->advance};
  return true;
}

bool CDrawContext::DrawMusicGlyph(int number, double x, double y, double scaleX, double scaleY, const Rect* clip) {
  MusicGlyphData* data = FindGlyphData(number);
  if (!data) return false;
  const bool clipped = clip != nullptr;
  if (clipped) {
    m_pPainter->save();
    // Intersecting keeps a clip already set on the painter, such as a paint region, in force.
    m_pPainter->setClipRect(QRect(clip->left, clip->top, clip->Width(), clip->Height()), Qt::IntersectClip);
  }
  constexpr double kSameScale = 1e-9;
  // Turned glyphs exist only as a mapped outline, and uneven or non-positive scales cannot be
  // expressed by a font size, so those cases go to the path fill below.
  if (!data->turned && std::abs(scaleX - scaleY) < kSameScale && scaleX > 0) {
    // An even scale: the font at the scaled size draws the glyph, from the engine's cache of
    // rasterised glyphs.
    const qint64 key = qint64(std::llround(scaleX * 1e6));
    auto it = data->scaled.find(key);
    if (it == data->scaled.end()) {
      QRawFont font = data->font;
      if (key != 1000000) font.setPixelSize(data->font.pixelSize() * scaleX);
      QGlyphRun run;
      run.setRawFont(font);
      run.setGlyphIndexes(data->indexes);
      QList<QPointF> positions = data->positions;
      for (QPointF& p : positions) p *= scaleX;
      run.setPositions(positions);
      it = data->scaled.insert(key, run);
    }
    // The pen gives the glyph its colour; most glyphs of a paint come in the pen's colour.
    const QPen& pen = m_pPainter->pen();
    const bool recolour =
        pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != m_textColour;
    QPen old;
    if (recolour) {
      // The pen reference points at the painter's own pen, so a copy is needed before setPen
      // replaces it.
      old = pen;
      m_pPainter->setPen(m_textColour);
    }
    m_pPainter->drawGlyphRun(QPointF(x, y), it.value());
    if (recolour) m_pPainter->setPen(old);
  } else {
    const bool smooth = m_pPainter->testRenderHint(QPainter::Antialiasing);
    m_pPainter->setRenderHint(QPainter::Antialiasing, true);
    // The outline is scaled about its origin first and then moved to (x, y), so the position
    // itself is not scaled.
    m_pPainter->fillPath(QTransform(scaleX, 0, 0, scaleY, x, y).map(data->outline), m_textColour);
    m_pPainter->setRenderHint(QPainter::Antialiasing, smooth);
  }
  if (clipped) m_pPainter->restore();
  return true;
}

bool CDrawContext::DrawMusicCodePointInRect(char32_t codePoint, const Rect& r, QColor colour) {
  if (!m_pPainter || r.IsEmpty()) return false;
  QFont font = m_pPainter->font();
  // A font sized in points reports no pixel size, so one is set from the rectangle; the exact
  // value matters little, as the outline is stretched afterwards.
  if (font.pixelSize() <= 0) font.setPixelSize(std::max(1, r.Height()));
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid() || !raw.supportsCharacter(codePoint)) return false;
  const QList<quint32> indexes = raw.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
  if (indexes.size() != 1 || indexes[0] == 0) return false;
  const QPainterPath path = raw.pathForGlyph(indexes[0]);
  const QRectF ink = path.boundingRect();
  // Blank characters such as a space have no ink, and the scale below would divide by zero.
  if (ink.width() <= 0 || ink.height() <= 0) return false;
  // The factors apply from left to right: move the ink to the origin, scale it, move it to the
  // rectangle. Ink from 2 to 6 in a rectangle from 10 to 30 first becomes 0 to 4, then 0 to 20,
  // then 10 to 30.
  const QTransform fit = QTransform::fromTranslate(-ink.left(), -ink.top()) *
                         QTransform::fromScale(r.Width() / ink.width(), r.Height() / ink.height()) *
                         QTransform::fromTranslate(r.left, r.top);
  const bool smooth = m_pPainter->testRenderHint(QPainter::Antialiasing);
  m_pPainter->setRenderHint(QPainter::Antialiasing, true);
  m_pPainter->fillPath(fit.map(path), colour);
  m_pPainter->setRenderHint(QPainter::Antialiasing, smooth);
  return true;
}

// Measures at the font's own size, without the painter's transform. On failure the output is left
// untouched.
bool GetGlyphMetrics(CDrawContext& dc, char32_t character, GlyphMetrics* out) {
  QPainter* painter = dc.Painter();
  if (!painter || !out) return false;
  const QRawFont font = QRawFont::fromFont(painter->font());
  if (!font.isValid() || !font.supportsCharacter(character)) return false;
  const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&character, 1));
  if (indexes.size() != 1 || indexes[0] == 0) return false;
  const QRectF ink = font.pathForGlyph(indexes[0]).boundingRect();
  const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
  *out = {};
  out->blackBoxX = int(std::lround(ink.width()));
  out->blackBoxY = int(std::lround(ink.height()));
  out->originX = int(std::lround(ink.left()));
  // Ink above the baseline has a negative top, so the sign is turned: a top of -7.4 gives 7.
  out->originY = int(std::lround(-ink.top()));
  out->cellIncX = advances.isEmpty() ? 0 : int(std::lround(advances[0].x()));
  return true;
}

// The old pen is kept by value and returned by the destructor, so nested selectors unwind in
// reverse order. The painter must still exist when the selector goes out of scope.
CPenSelector::CPenSelector(CDrawContext& dc, Qt::PenStyle style, int width, QColor colour) : m_pPainter(dc.Painter()) {
  if (!m_pPainter) return;
  m_oldPen = m_pPainter->pen();
  m_pPainter->setPen(QPen(colour, width, style));
}

CPenSelector::~CPenSelector() {
  if (m_pPainter) m_pPainter->setPen(m_oldPen);
}

// Follows the same scheme as the pen selector, and does nothing at either end when the context has
// no painter.
CBrushSelector::CBrushSelector(CDrawContext& dc, QColor colour) : m_pPainter(dc.Painter()) {
  if (!m_pPainter) return;
  m_oldBrush = m_pPainter->brush();
  m_pPainter->setBrush(colour);
}

CBrushSelector::~CBrushSelector() {
  if (m_pPainter) m_pPainter->setBrush(m_oldBrush);
}

}  // namespace vuvoze
