#pragma once
// Small value types and functions that drawing and layout share: the program's eight drawing
// fonts, fonts whose face names carry their style, length units and paper sizes; the zoom
// ratio between logical page units and device units comes with device_units.h.

#include <QColor>
#include <QFont>
#include <QPen>
#include <cstdint>
#include <string>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"

class QPainter;
class QPaintDevice;

namespace vuvoze {
class CDrawContext;
}

namespace vuvoze {

// The face of the music font found at start-up (empty until then).
extern std::string g_strMusicFace;

// Text alignment of a drawing font: where the drawing point sits on the text.
enum class TextAlign { BaselineLeft, TopLeft, TopCenter, TopRight };

// One of the eight drawing fonts put into a painter for one drawing step; the painter's
// font, pen and background mode come back when the selector goes.
//
// The music-font entries (0 and 5) are sized by the music font's own convention, one em being
// four staff spaces: scale is a staff space in device pixels, and the font gets a pixel size of
// 4 * scale * base / 116, so that entry 0 draws glyphs at the staff's size on any device.
class CFontSelector {
 public:
  static constexpr int kFontCount = 8;
  // index 0..7 of the font table; scale multiplies the font's base size (tenths of a point
  // = scale * 4 * base / 10).
  CFontSelector(QPainter* painter, int index, int scale, QColor color, Qt::BGMode bgMode);
  // The same on a drawing context, whose text colour and text alignment (the entry's) are
  // set too and come back with the rest.
  CFontSelector(CDrawContext& dc, int index, int scale, QColor color, Qt::BGMode bgMode);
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
  // True for the entries drawn in the music font.
  static bool IsMusicFont(int index);

 private:
  QPainter* m_pPainter;
  QFont m_font;
  TextAlign m_align = TextAlign::TopLeft;
  int m_nSizeTenths = 0;
  bool m_bSelected = false;
  QFont m_oldFont;
  QPen m_oldPen;
  Qt::BGMode m_oldBgMode = Qt::TransparentMode;
  CDrawContext* m_pContext = nullptr;
  QColor m_oldTextColor;
  TextAlign m_oldAlign = TextAlign::BaselineLeft;
};

// Makes font from a face name that may carry " Bold" and " Italic" ("Arial Bold Italic"),
// at sizeTenths tenths of a point read at the reference resolution (font_faces.h), so in
// pixels of whatever device draws; the face goes through MapFontFace. device is not needed
// and may be null. False when the face is empty or the size not positive.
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
