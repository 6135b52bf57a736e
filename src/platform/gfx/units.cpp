#include "platform/gfx/units.h"

#include <QPaintDevice>
#include <QPainter>

#include "platform/core/resources.h"

namespace vuvoze {

std::string g_strMusicFace;
namespace {

constexpr uint32_t kFontFaceBase = 48;  // strings 48..55: faces of the drawing fonts
// The face string that stands for the installed music font.
constexpr const char* kMusicFaceMarker = "Bravura";
constexpr int kMaxFaceLength = 31;

struct FontEntry {
  int baseSize;
  TextAlign align;
};
constexpr FontEntry kFonts[CFontSelector::kFontCount] = {{116, TextAlign::BaselineLeft}, {40, TextAlign::TopLeft},
                                                         {30, TextAlign::TopCenter},     {72, TextAlign::TopCenter},
                                                         {48, TextAlign::TopRight},      {72, TextAlign::TopCenter},
                                                         {30, TextAlign::TopLeft},       {32, TextAlign::BaselineLeft}};

struct Paper {
  double width;
  double height;
};
constexpr Paper kPapers[] = {{8.5, 11.0}, {8.284, 11.716}, {8.5, 14.0}, {8.5, 11.0}};

const Paper* FindPaper(int index) { return index >= 1 && index <= 4 ? &kPapers[index - 1] : nullptr; }

// (v * mul + div / 2) / div in 32-bit arithmetic, the half an arithmetic shift.
int32_t Ratio(int32_t v, int32_t mul, int32_t div) {
  int32_t product = int32_t(uint32_t(v) * uint32_t(mul));
  return int32_t(uint32_t(product) + uint32_t(div >> 1)) / div;
}

}  // namespace

int32_t CZoomRatio::Scale(int32_t v) const { return Ratio(v, m_num, m_den); }
int32_t CZoomRatio::Unscale(int32_t v) const { return Ratio(v, m_den, m_num); }

// Corner as values, width and height separately, so a rectangle keeps its rounded size.
static Rect& ScaleRectBy(Rect& r, int32_t mul, int32_t div) {
  int32_t w = Ratio(r.right - r.left, mul, div), h = Ratio(r.bottom - r.top, mul, div);
  r.left = Ratio(r.left, mul, div);
  r.top = Ratio(r.top, mul, div);
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

Rect& CZoomRatio::ScaleRect(Rect& r) const { return ScaleRectBy(r, m_num, m_den); }
Rect& CZoomRatio::UnscaleRect(Rect& r) const { return ScaleRectBy(r, m_den, m_num); }

int CFontSelector::BaseSize(int index) { return index >= 0 && index < kFontCount ? kFonts[index].baseSize : 0; }

TextAlign CFontSelector::TableAlignment(int index) {
  return index >= 0 && index < kFontCount ? kFonts[index].align : TextAlign::TopLeft;
}

std::string CFontSelector::Face(int index) {
  std::string face = LoadString(kFontFaceBase + uint32_t(index));
  if (face == kMusicFaceMarker && !g_strMusicFace.empty()) face = g_strMusicFace;
  return face;
}

CFontSelector::CFontSelector(QPainter* painter, int index, int scale, QColor color, Qt::BGMode bgMode)
    : m_pPainter(painter) {
  if (!painter || index < 0 || index >= kFontCount) return;
  m_nSizeTenths = int32_t(scale * 4 * kFonts[index].baseSize) / 10;
  if (!CreateStyledPointFont(m_font, m_nSizeTenths, Face(index), nullptr)) return;
  m_align = kFonts[index].align;
  m_oldFont = painter->font();
  m_oldPen = painter->pen();
  m_oldBgMode = painter->backgroundMode();
  painter->setFont(m_font);
  painter->setBackgroundMode(bgMode);
  painter->setPen(color);
  m_bSelected = true;
}

CFontSelector::~CFontSelector() {
  if (!m_bSelected) return;
  m_pPainter->setPen(m_oldPen);
  m_pPainter->setBackgroundMode(m_oldBgMode);
  m_pPainter->setFont(m_oldFont);
}

bool CreateStyledPointFont(QFont& font, int sizeTenths, const std::string& face, const QPaintDevice* device) {
  if (face.empty() || sizeTenths <= 0) return false;
  size_t bold = face.find(" Bold");
  size_t italic = face.find(" Italic");
  std::string name = face.substr(0, std::min(bold, italic));
  if (name.size() > size_t(kMaxFaceLength)) name.resize(kMaxFaceLength);
  QFont f(QString::fromStdString(name));
  f.setPointSizeF(sizeTenths / 10.0);
  f.setBold(bold != std::string::npos);
  f.setItalic(italic != std::string::npos);
  // Point sizes are device independent in Qt; the device only matters for the pixel size
  // the font then takes, which QFont derives from the painter's device itself.
  (void)device;
  font = f;
  return true;
}

double ConvertUnits(double value, int from, int to, double resolution) {
  if (from == to) return value;
  if (from == kUnitPixels && (to == kUnitInches || to == kUnitMetres)) return resolution ? value / resolution : 0;
  if (from == kUnitInches && to == kUnitPixels) return value * resolution;
  if (from == kUnitInches && to == kUnitMetres) return value * 0.0254;
  if (from == kUnitMetres && to == kUnitPixels) return value * resolution;
  if (from == kUnitMetres && to == kUnitInches) return value * 39.37007874015748;
  return 0;
}

double GetPaperWidth(int index) { return FindPaper(index) ? FindPaper(index)->width : 0; }
double GetPaperHeight(int index) { return FindPaper(index) ? FindPaper(index)->height : 0; }
int GetPaperWidthDots(int index, int resolution) { return int(GetPaperWidth(index) * resolution); }
int GetPaperHeightDots(int index, int resolution) { return int(GetPaperHeight(index) * resolution); }

}  // namespace vuvoze
