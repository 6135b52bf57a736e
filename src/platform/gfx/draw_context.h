#pragma once
// CDrawContext: the device context that drawing code draws through, over a QPainter (a
// widget, a printer or a QImage in tests), and the scoped selectors of its pens and brushes.
//
// Index
//   ColorFromRef                      COLORREF values (0x00BBGGRR) of the settings as QColor
//   GlyphBox, GlyphMetrics, FitGlyphToBox   measuring music glyphs and fitting them to a box
//   CDrawContext                      text colour and alignment, the visible area, lines,
//                                     polygons, curves, filled and inverted rectangles, text,
//                                     music glyphs
//   CPenSelector, CBrushSelector      a pen or brush for one drawing step
//
// Coordinates are the painter's logical coordinates ("device units" of the drawing code: page
// units after the view's zoom). Rectangles are right- and bottom-exclusive. The context does
// not own its painter and leaves the painter's state as it found it, except for what its
// callers set through it.
//
// Music glyphs are drawn by design glyph number (music_glyphs.h) in the painter's current font,
// which must be the music font (CFontSelector index 0 or 5); text stand-ins of the glyph table
// are drawn in their own face at the music font's pixel size. A glyph's ink box is measured
// on its outline; it is drawn as a glyph run of the font at its scaled size (rasterised once
// and cached by the font engine), or as a filled outline when it is stretched unevenly. The
// context keeps the glyphs it has looked up for the font in the painter, so a paint measures
// each glyph once.
//
// Culling. RectVisible tells whether a rectangle meets the visible area: the painter's
// clip region (a paint event's update region) when it clips, else the whole device, in the
// painter's logical coordinates. The area is taken when it is first asked for.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <memory>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"
#include "platform/gfx/music_glyphs.h"
#include "platform/gfx/units.h"

class QPainter;

namespace vuvoze {

// A COLORREF (red in the low byte) as a QColor.
inline QColor ColorFromRef(ColorRef c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// The ink of a glyph in device units relative to its origin on the baseline (y downwards, so
// ink above the baseline has a negative top), and its advance.
struct GlyphBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double advance = 0;
};

// Glyph metrics in the manner of the platform the drawing code was designed for: the black box
// (blackBoxX x blackBoxY), its left edge relative to the origin (originX) and its top edge's
// height above the baseline (originY), and the advance. scaleX and scaleY are the factors the
// glyph is drawn with so that its ink lies in the black box.
struct GlyphMetrics {
  int blackBoxX = 0;
  int blackBoxY = 0;
  int originX = 0;
  int originY = 0;
  int cellIncX = 0;
  double scaleX = 1;
  double scaleY = 1;
};

// The metrics of a glyph drawn into a box of boxWidth x boxHeight device units: the black box
// is the box itself, and the glyph's ink lies centred in it, scaled down alike in both
// directions when it is larger (kScaleDown), scaled to fill it (kStretch) or scaled alike to
// the box's width (kTurnedSegment). A box or ink of zero size leaves the scale at 1 on that
// side. The origin values are rounded to whole units; cellIncX is the scaled advance.
GlyphMetrics FitGlyphToBox(const GlyphBox& ink, int boxWidth, int boxHeight, GlyphFit fit);

class CDrawContext {
 public:
  // painter must be active for the context's life; printing marks a printer's context.
  explicit CDrawContext(QPainter* painter, bool printing = false);
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  QPainter* Painter() const { return m_pPainter; }
  bool IsPrinting() const { return m_bPrinting; }

  // ---- state --------------------------------------------------------------------------------
  // Text colour and alignment of text output; each setter returns the previous value. The
  // start values are black and BaselineLeft.
  QColor SetTextColor(QColor colour);
  QColor GetTextColor() const { return m_textColour; }
  TextAlign SetTextAlign(TextAlign align);
  TextAlign GetTextAlign() const { return m_align; }

  // ---- the visible area ---------------------------------------------------------------------
  // True when the rectangle (right- and bottom-exclusive) is not empty and meets the visible
  // area.
  bool RectVisible(const Rect& r) const;

  // ---- lines and areas -----------------------------------------------------------------------
  // The current position, and a line from it to (x, y) with the painter's pen that becomes
  // the new current position.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  Point GetCurrentPosition() const { return m_current; }
  // Fills the rectangle in the colour (the painter's pen and brush are untouched).
  void FillSolidRect(const Rect& r, QColor colour);
  // Exclusive-ors the colour channels of the rectangle's pixels with the colour, so that doing
  // it twice restores them. Only devices with raster operations (images, widgets) do it;
  // elsewhere (printers) nothing is drawn.
  void InvertRect(const Rect& r, QColor colour);
  // The outline of the rectangle with the painter's pen: its left and top edges and the
  // columns and rows just inside its right and bottom.
  void FrameRect(const Rect& r);
  // A rectangle filled with the painter's brush and outlined with its pen, inside the right-
  // and bottom-exclusive edges.
  void Rectangle(const Rect& r);
  // An ellipse inside the rectangle, filled with the brush and outlined with the pen.
  void Ellipse(const Rect& r);
  // Connected lines through the points with the pen; a closed polygon filled with the brush
  // and outlined with the pen.
  void Polyline(const Point* points, int count);
  void Polygon(const Point* points, int count);
  // Cubic Bezier curves with the pen: points[0] is the start, each further three points are
  // two control points and an end (count = 1 + 3n).
  void PolyBezier(const Point* points, int count);
  // Whether drawing is smoothed (antialiased) for lines and curves; returns the old setting.
  bool SetSmoothing(bool on);

  // ---- text ------------------------------------------------------------------------------------
  // The background behind text: transparent by default; opaque fills the box of the text's
  // ink with the background colour first.
  void SetBackground(bool opaque, QColor colour);
  // Draws text in the painter's font and the text colour, (x, y) placed by the alignment.
  void TextOut(int x, int y, const QString& text);
  // Draws one line of text centred horizontally in the rectangle with its cell's bottom on
  // the rectangle's bottom, not clipped.
  void DrawTextCenteredBottom(const Rect& r, const QString& text);
  // The width of the text and the height of its font's line; (0, 0) without a painter.
  Size GetTextExtent(const QString& text) const;

  // ---- music glyphs by design glyph number ------------------------------------------------
  // The glyph's ink box in the current music font; false for a number outside the table or
  // a glyph that the font does not have.
  bool GetMusicGlyphBox(int number, GlyphBox* out) const;
  // Draws the glyph with its origin at (x, y), scaled by (scaleX, scaleY) about the origin,
  // in the text colour, clipped to clip when given. False when it could not be drawn.
  bool DrawMusicGlyph(int number, double x, double y, double scaleX, double scaleY, const Rect* clip = nullptr);
  // Draws a character of the music font by its code point, its ink stretched to fill r, in
  // the colour. False when the painter's font does not have it.
  bool DrawMusicCodePointInRect(char32_t codePoint, const Rect& r, QColor colour);

 private:
  // A glyph number in the music font of the painter: the raw font that draws it (the music
  // font, or the stand-in face at its size), its glyph indexes and their origins, its outline
  // and advance. The glyph run of each scale drawn is kept ready by its scale.
  struct MusicGlyphData {
    bool valid = false;
    QRawFont font;
    QList<quint32> indexes;
    QList<QPointF> positions;
    QPainterPath outline;
    double advance = 0;
    bool turned = false;  // drawn from its turned outline
    QHash<qint64, QGlyphRun> scaled;
  };
  // The glyph's data for the painter's current font; null when it cannot be drawn.
  MusicGlyphData* FindGlyphData(int number) const;
  const QRawFont& MusicRawFont() const;
  void TakeVisibleArea() const;

  QPainter* m_pPainter;
  bool m_bPrinting;
  QColor m_textColour = Qt::black;
  TextAlign m_align = TextAlign::BaselineLeft;
  Point m_current;
  bool m_bOpaque = false;
  QColor m_background = Qt::white;
  // The visible area in logical coordinates, taken on first use.
  mutable QRect m_visible;
  mutable bool m_bVisibleTaken = false;
  // The music font as raw glyphs, and the glyphs looked up in it; both remade when the
  // painter's font changes.
  mutable QFont m_rawFontKey;
  mutable QRawFont m_rawFont;
  mutable bool m_bRawFontMade = false;
  mutable QHash<int, std::shared_ptr<MusicGlyphData>> m_glyphs;
};

// The metrics of a character in the painter's current font (text or music), as it is drawn
// by TextOut with its origin on the baseline: its ink box (blackBoxX x blackBoxY), the ink's
// left edge from the origin (originX), the ink's top above the baseline (originY) and the
// advance; scale 1. False without a painter or when the font has no glyph for it.
bool GetGlyphMetrics(CDrawContext& dc, char32_t character, GlyphMetrics* out);

// Puts a pen (style, width, colour) into the context's painter until destroyed.
class CPenSelector {
 public:
  CPenSelector(CDrawContext& dc, Qt::PenStyle style, int width, QColor colour);
  ~CPenSelector();
  CPenSelector(const CPenSelector&) = delete;
  CPenSelector& operator=(const CPenSelector&) = delete;

 private:
  QPainter* m_pPainter;
  QPen m_oldPen;
};

// Puts a solid brush into the context's painter until destroyed.
class CBrushSelector {
 public:
  CBrushSelector(CDrawContext& dc, QColor colour);
  ~CBrushSelector();
  CBrushSelector(const CBrushSelector&) = delete;
  CBrushSelector& operator=(const CBrushSelector&) = delete;

 private:
  QPainter* m_pPainter;
  QBrush m_oldBrush;
};

}  // namespace vuvoze
