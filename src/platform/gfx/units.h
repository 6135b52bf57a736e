#pragma once
// Small value types and functions that drawing and layout share: the zoom ratio between
// logical page units and device units, the program's eight drawing fonts, fonts whose face
// names carry their style, length units and paper sizes.

#include <QColor>
#include <QFont>
#include <QPen>
#include <cstdint>
#include <string>

#include "platform/core/geometry.h"

class QPainter;
class QPaintDevice;

namespace vuvoze {

// The face of the music font found at start-up (empty until then).
extern std::string g_strMusicFace;

// An integer ratio numerator/denominator (neither 0). Scale(v) = (v * num + den / 2) / den
// in 32-bit integers, the division truncating toward zero (so 1/2 of -3 is -1).
class CZoomRatio {
 public:
  CZoomRatio(int32_t numerator = 1, int32_t denominator = 1) : m_num(numerator), m_den(denominator) {}
  int32_t Numerator() const { return m_num; }
  int32_t Denominator() const { return m_den; }
  int32_t Scale(int32_t v) const;
  int32_t Unscale(int32_t v) const;
  Point ScalePoint(Point p) const { return {Scale(p.x), Scale(p.y)}; }
  Point UnscalePoint(Point p) const { return {Unscale(p.x), Unscale(p.y)}; }
  // Left and top are scaled as values; width and height separately, then added back.
  Rect& ScaleRect(Rect& r) const;
  Rect& UnscaleRect(Rect& r) const;

 private:
  int32_t m_num;
  int32_t m_den;
};

// Text alignment of a drawing font: where the drawing point sits on the text.
enum class TextAlign { BaselineLeft, TopLeft, TopCenter, TopRight };

// One of the eight drawing fonts put into a painter for one drawing step; the painter's
// font, pen and background mode come back when the selector goes.
class CFontSelector {
 public:
  static constexpr int kFontCount = 8;
  // index 0..7 of the font table; scale multiplies the font's base size (tenths of a point
  // = scale * 4 * base / 10).
  CFontSelector(QPainter* painter, int index, int scale, QColor color, Qt::BGMode bgMode);
  ~CFontSelector();
  CFontSelector(const CFontSelector&) = delete;
  CFontSelector& operator=(const CFontSelector&) = delete;

  bool IsSelected() const { return m_bSelected; }
  const QFont& Font() const { return m_font; }
  TextAlign Alignment() const { return m_align; }
  // The size asked for, in tenths of a point.
  int SizeTenths() const { return m_nSizeTenths; }

  // The table: base size and alignment of font index.
  static int BaseSize(int index);
  static TextAlign TableAlignment(int index);
  // The face of font index (the music font's face for the music entries).
  static std::string Face(int index);

 private:
  QPainter* m_pPainter;
  QFont m_font;
  TextAlign m_align = TextAlign::TopLeft;
  int m_nSizeTenths = 0;
  bool m_bSelected = false;
  QFont m_oldFont;
  QPen m_oldPen;
  Qt::BGMode m_oldBgMode = Qt::TransparentMode;
};

// Makes font from a face name that may carry " Bold" and " Italic" ("Arial Bold Italic"),
// at sizeTenths tenths of a point, for device (null: the screen). False when the face is
// empty or the size not positive.
bool CreateStyledPointFont(QFont& font, int sizeTenths, const std::string& face, const QPaintDevice* device);

enum Unit { kUnitPixels = 0, kUnitInches = 1, kUnitMetres = 2 };
// Converts value between units; resolution is pixels per unit of the other side. Pairs
// that make no sense give 0.
double ConvertUnits(double value, int from, int to, double resolution);

// Paper sizes, index 1 Letter, 2 A4, 3 Legal, 4 (custom, Letter-sized); 0 for others.
double GetPaperWidth(int index);
double GetPaperHeight(int index);
int GetPaperWidthDots(int index, int resolution);
int GetPaperHeightDots(int index, int resolution);

}  // namespace vuvoze
