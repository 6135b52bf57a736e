#include "platform/gfx/draw_context.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vuvoze {

GlyphMetrics FitGlyphToBox(const GlyphBox& ink, int boxWidth, int boxHeight, GlyphFit fit) {
  double sx = 1, sy = 1;
  const bool hasWidth = ink.width > 0 && boxWidth > 0, hasHeight = ink.height > 0 && boxHeight > 0;
  if (fit == GlyphFit::kStretch) {
    if (hasWidth) sx = boxWidth / ink.width;
    if (hasHeight) sy = boxHeight / ink.height;
  } else {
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
  m_pPainter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  m_pPainter->setBrush(old);
}

void CDrawContext::TextOut(int x, int y, const QString& text) {
  if (!m_pPainter || text.isEmpty()) return;
  QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
  int width = fm.horizontalAdvance(text);
  int baseline = m_align == TextAlign::BaselineLeft ? y : y + fm.ascent();
  int left = x;
  if (m_align == TextAlign::TopCenter) left = x - width / 2;
  if (m_align == TextAlign::TopRight) left = x - width;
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

const QRawFont& CDrawContext::MusicRawFont() const {
  QFont font = m_pPainter->font();
  if (!m_bRawFontMade || font != m_rawFontKey) {
    m_rawFontKey = font;
    m_rawFont = QRawFont::fromFont(font);
    m_bRawFontMade = true;
  }
  return m_rawFont;
}

bool CDrawContext::GlyphOutline(int number, QPainterPath* path, double* advance) const {
  const MusicGlyph* glyph = FindMusicGlyph(number);
  if (!glyph || !m_pPainter) return false;
  const QRawFont& music = MusicRawFont();
  if (!music.isValid()) return false;
  QRawFont font = music;
  QString text;
  if (glyph->codePoint) {
    if (!music.supportsCharacter(glyph->codePoint)) return false;
    text = QString::fromUcs4(&glyph->codePoint, 1);
  } else {
    // A text stand-in: the same pixel size as the music font, so it scales with the staff.
    QFont face(QString::fromLatin1(kFallbackTextFace));
    face.setBold(true);
    face.setPixelSize(std::max(1, int(std::lround(music.pixelSize()))));
    font = QRawFont::fromFont(face);
    text = QString::fromLatin1(glyph->fallbackText);
    if (!font.isValid()) return false;
  }
  QList<quint32> indexes = font.glyphIndexesForString(text);
  if (indexes.isEmpty() || indexes.contains(0u)) return false;
  QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
  double x = 0;
  *path = QPainterPath();
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    path->addPath(font.pathForGlyph(indexes[i]).translated(x, 0));
    x += advances[i].x();
  }
  *advance = x;
  return true;
}

bool CDrawContext::GetMusicGlyphBox(int number, GlyphBox* out) const {
  QPainterPath path;
  double advance = 0;
  if (!GlyphOutline(number, &path, &advance)) return false;
  QRectF ink = path.boundingRect();
  *out = {ink.left(), ink.top(), ink.width(), ink.height(), advance};
  return true;
}

bool CDrawContext::DrawMusicGlyph(int number, double x, double y, double scaleX, double scaleY, const Rect* clip) {
  QPainterPath path;
  double advance = 0;
  if (!GlyphOutline(number, &path, &advance)) return false;
  m_pPainter->save();
  if (clip) m_pPainter->setClipRect(QRect(clip->left, clip->top, clip->Width(), clip->Height()), Qt::IntersectClip);
  m_pPainter->setRenderHint(QPainter::Antialiasing, true);
  m_pPainter->fillPath(QTransform(scaleX, 0, 0, scaleY, x, y).map(path), m_textColour);
  m_pPainter->restore();
  return true;
}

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
  out->originY = int(std::lround(-ink.top()));
  out->cellIncX = advances.isEmpty() ? 0 : int(std::lround(advances[0].x()));
  return true;
}

CPenSelector::CPenSelector(CDrawContext& dc, Qt::PenStyle style, int width, QColor colour) : m_pPainter(dc.Painter()) {
  if (!m_pPainter) return;
  m_oldPen = m_pPainter->pen();
  m_pPainter->setPen(QPen(colour, width, style));
}

CPenSelector::~CPenSelector() {
  if (m_pPainter) m_pPainter->setPen(m_oldPen);
}

CBrushSelector::CBrushSelector(CDrawContext& dc, QColor colour) : m_pPainter(dc.Painter()) {
  if (!m_pPainter) return;
  m_oldBrush = m_pPainter->brush();
  m_pPainter->setBrush(colour);
}

CBrushSelector::~CBrushSelector() {
  if (m_pPainter) m_pPainter->setBrush(m_oldBrush);
}

}  // namespace vuvoze
