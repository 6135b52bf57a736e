/*
 * Keeps the fixed tables of drawing fonts and papers and turns their entries into fonts and sizes.
 * A CFontSelector takes size and alignment from the table and the face from a string resource,
 * builds its QFont through CreateStyledPointFont, then saves the painter's state and installs its
 * own. Its destructor puts that state back, so the painter and any draw context must outlive it.
 * The music face is read from g_strMusicFace on each use, so a change affects only selectors built
 * later.
 */
#include "platform/gfx/units.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

#include "platform/core/resources.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/font_faces.h"

namespace vuvoze {

std::string g_strMusicFace;
namespace {

constexpr uint32_t kFontFaceBase = 48;  // strings 48..55: faces of the drawing fonts
// The face string that stands for the installed music font.
constexpr const char* kMusicFaceMarker = "Bravura";
constexpr int kMaxFaceLength = 31;
// The base size of the music font at its natural size (entry 0): one staff space per unit of
// scale, four to the em.
constexpr int kMusicNaturalBase = 116;
constexpr int kMusicEmSpaces = 4;

struct FontEntry {
  int baseSize;
  TextAlign align;
};
// Entry i belongs with the face string kFontFaceBase + i; the two must stay in the same order.
constexpr FontEntry kFonts[CFontSelector::kFontCount] = {{116, TextAlign::BaselineLeft}, {40, TextAlign::TopLeft},
                                                         {30, TextAlign::TopCenter},     {72, TextAlign::TopCenter},
                                                         {48, TextAlign::TopRight},      {72, TextAlign::TopCenter},
                                                         {30, TextAlign::TopLeft},       {32, TextAlign::BaselineLeft}};

struct Paper {
  double width;
  double height;
};
// Inches, in the order of the paper indices, which start at 1: index 2 reads the second entry.
constexpr Paper kPapers[] = {{8.5, 11.0}, {8.284, 11.716}, {8.5, 14.0}, {8.5, 11.0}};

const Paper* FindPaper(int index) { return index >= 1 && index <= 4 ? &kPapers[index - 1] : nullptr; }

}  // namespace

int CFontSelector::BaseSize(int index) { return index >= 0 && index < kFontCount ? kFonts[index].baseSize : 0; }

TextAlign CFontSelector::TableAlignment(int index) {
  return index >= 0 && index < kFontCount ? kFonts[index].align : TextAlign::TopLeft;
}

// Compares the resource string itself, not the result of Face(), so the answer stays the same once
// g_strMusicFace replaces the marker.
bool CFontSelector::IsMusicFont(int index) {
  return index >= 0 && index < kFontCount && LoadString(kFontFaceBase + uint32_t(index)) == kMusicFaceMarker;
}

// The index goes straight into the string id, so it must be in 0..7. While g_strMusicFace is
// empty, the marker itself is returned as the face.
std::string CFontSelector::Face(int index) {
  std::string face = LoadString(kFontFaceBase + uint32_t(index));
  if (face == kMusicFaceMarker && !g_strMusicFace.empty()) face = g_strMusicFace;
  return face;
}

CFontSelector::CFontSelector(QPainter* painter, int index, int scale, QColor color, Qt::BGMode bgMode)
    : m_pPainter(painter) {
  // Both early returns come before the painter is touched and leave m_bSelected false, so the
  // destructor then restores nothing.
  if (!painter || index < 0 || index >= kFontCount) return;
  const int baseSize = BaseSize(index);
  // Multiplied out before the division, which drops the fraction: scale 3 with base 72 gives 864 /
  // 10 = 86 tenths of a point.
  m_nSizeTenths = int32_t(scale * 4 * baseSize) / 10;
  if (!CreateStyledPointFont(m_font, m_nSizeTenths, Face(index), nullptr)) return;
  // Replaces the pixel size that CreateStyledPointFont set; m_nSizeTenths keeps the value from
  // above. With scale 10, entry 0 gets 40 pixels and entry 5 gets 2880 / 116 = 24. The lower limit
  // of 1 is there because Qt does not accept a pixel size of 0.
  if (IsMusicFont(index)) m_font.setPixelSize(std::max(1, scale * kMusicEmSpaces * baseSize / kMusicNaturalBase));
  m_align = TableAlignment(index);
  m_oldFont = painter->font();
  m_oldPen = painter->pen();
  m_oldBgMode = painter->backgroundMode();
  painter->setFont(m_font);
  painter->setBackgroundMode(bgMode);
  painter->setPen(color);
  m_bSelected = true;
}

CFontSelector::CFontSelector(CDrawContext& dc, int index, int scale, QColor color, Qt::BGMode bgMode)
    : CFontSelector(dc.Painter(), index, scale, color, bgMode) {
  // The delegated constructor has already handled a null painter or bad index. Returning here
  // leaves m_pContext null, so the context is neither changed nor restored.
  if (!m_bSelected) return;
  m_pContext = &dc;
  m_oldTextColor = dc.SetTextColor(color);
  m_oldAlign = dc.SetTextAlign(m_align);
}

// Selectors that overlap on one painter must end in reverse order of creation, as nested scopes
// do; otherwise an older state would overwrite a newer one.
CFontSelector::~CFontSelector() {
  if (!m_bSelected) return;
  if (m_pContext) {
    m_pContext->SetTextColor(m_oldTextColor);
    m_pContext->SetTextAlign(m_oldAlign);
  }
  m_pPainter->setPen(m_oldPen);
  m_pPainter->setBackgroundMode(m_oldBgMode);
  m_pPainter->setFont(m_oldFont);
}

bool CreateStyledPointFont(QFont& font, int sizeTenths, const std::string& face, const QPaintDevice* device) {
  if (face.empty() || sizeTenths <= 0) return false;
  size_t bold = face.find(" Bold");
  size_t italic = face.find(" Italic");
  // find gives npos, the largest value, for a missing style word, so the smaller position is where
  // the first style word starts. "Arial Bold Italic" gives 5 and 10, hence "Arial"; with neither
  // word the whole face is kept.
  std::string name = face.substr(0, std::min(bold, italic));
  if (name.size() > size_t(kMaxFaceLength)) name.resize(kMaxFaceLength);
  QFont f(MapFontFace(QString::fromStdString(name)));
  // Pixels of the point size at the reference resolution: drawing works in device units of
  // the page, so the text keeps its size relative to the staff on any device.
  f.setPixelSize(PointTenthsToPixels(sizeTenths));
  f.setBold(bold != std::string::npos);
  f.setItalic(italic != std::string::npos);
  (void)device;
  // Assigned only on success; after a false result the caller's font is unchanged.
  font = f;
  return true;
}

// The resolution is pixels per inch or per metre, depending on which unit is paired with pixels:
// 300 pixels at 150 per inch are 2 inches. A resolution of 0 gives 0 when converting from pixels,
// avoiding a division by zero.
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
// The fraction of a dot is dropped: A4 at 100 dots per inch is 828.4, so 828. An unknown paper
// index gives 0.
int GetPaperWidthDots(int index, int resolution) { return int(GetPaperWidth(index) * resolution); }
int GetPaperHeightDots(int index, int resolution) { return int(GetPaperHeight(index) * resolution); }

}  // namespace vuvoze
