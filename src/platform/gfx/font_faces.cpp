/*
 * Converts a font between its stored record, its LogFont fields and a QFont ready to draw with. A
 * LogFont from ReadLogFont or MakeLogFont goes to MakeFont, which decodes the face name, maps it
 * to an installed family and derives pixel size and stretch from the font's own metrics. The
 * functions share only constants, so no call depends on an earlier one.
 */
#include "platform/gfx/font_faces.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

struct FaceMapping {
  const char* windows;
  const char* installed;
};
constexpr FaceMapping kFaceMappings[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
};

constexpr int kPointsPerInch = 72;
constexpr int kDefaultPixelHeight = 16;  // the size of a LOGFONT of height 0
constexpr int kMaxStretch = 4000;        // QFont's limit of a horizontal stretch, percent
// Heights are measured on a font of this pixel size when a cell height or a width must be
// turned into the size Qt asks for.
constexpr double kMeasureSize = 1000;

int32_t ReadI32(const uint8_t* p) {
  // memcpy reads the value at any alignment, in the host's byte order.
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return int32_t(v);
}
void WriteI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

QString MapFontFace(const QString& face) {
  const QString trimmed = face.trimmed();
  // Only a whole name matches: "arial" is mapped, "Arial Narrow" passes through trimmed.
  for (const FaceMapping& m : kFaceMappings)
    if (trimmed.compare(QLatin1String(m.windows), Qt::CaseInsensitive) == 0) return QString::fromLatin1(m.installed);
  return trimmed;
}

int PointTenthsToPixels(int tenths) {
  // 12 points arrive as 120: 120 * 96 / 720 = 16 pixels.
  return std::max(1, int(std::lround(tenths * double(kReferenceDpi) / (10.0 * kPointsPerInch))));
}

// The caller must supply 60 readable bytes: the face starts at 28 and takes 32.
LogFont ReadLogFont(const uint8_t* b) {
  LogFont f;
  f.m_nHeight = ReadI32(b);
  f.m_nWidth = ReadI32(b + 4);
  f.m_nEscapement = ReadI32(b + 8);
  f.m_nOrientation = ReadI32(b + 12);
  f.m_nWeight = ReadI32(b + 16);
  f.m_bItalic = b[20];
  f.m_bUnderline = b[21];
  f.m_bStrikeOut = b[22];
  f.m_nCharSet = b[23];
  f.m_nOutPrecision = b[24];
  f.m_nClipPrecision = b[25];
  f.m_nQuality = b[26];
  f.m_nPitchAndFamily = b[27];
  std::memcpy(f.m_szFaceName, b + 28, kLogFontFaceBytes);
  return f;
}

void WriteLogFont(const LogFont& f, uint8_t* b) {
  WriteI32(b, f.m_nHeight);
  WriteI32(b + 4, f.m_nWidth);
  WriteI32(b + 8, f.m_nEscapement);
  WriteI32(b + 12, f.m_nOrientation);
  WriteI32(b + 16, f.m_nWeight);
  b[20] = f.m_bItalic;
  b[21] = f.m_bUnderline;
  b[22] = f.m_bStrikeOut;
  b[23] = f.m_nCharSet;
  b[24] = f.m_nOutPrecision;
  b[25] = f.m_nClipPrecision;
  b[26] = f.m_nQuality;
  b[27] = f.m_nPitchAndFamily;
  std::memcpy(b + 28, f.m_szFaceName, kLogFontFaceBytes);
}

// A stored face may fill all 32 bytes with no zero, so the decoding is bounded here.
QString LogFontFace(const LogFont& font) { return FromWindows1252Z(font.m_szFaceName, kLogFontFaceBytes - 1); }

LogFont MakeLogFont(const char* face, int height, int weight, bool italic) {
  LogFont f;
  f.m_nHeight = height;
  f.m_nWeight = weight;
  f.m_bItalic = italic ? 1 : 0;
  f.m_nCharSet = 1;
  // LogFont starts zeroed and at most 31 bytes are copied, so the last byte stays zero.
  if (face) std::strncpy(f.m_szFaceName, face, kLogFontFaceBytes - 1);
  return f;
}

QFont MakeFont(const LogFont& lf) {
  QFont font(MapFontFace(LogFontFace(lf)));
  // Weight 0 leaves the QFont's own weight in place.
  if (lf.m_nWeight > 0) font.setWeight(QFont::Weight(std::clamp(int(lf.m_nWeight), 1, 1000)));
  font.setItalic(lf.m_bItalic != 0);
  font.setUnderline(lf.m_bUnderline != 0);
  font.setStrikeOut(lf.m_bStrikeOut != 0);
  if (lf.m_nHeight == 0) {
    font.setPixelSize(kDefaultPixelHeight);
  } else if (lf.m_nHeight < 0) {
    font.setPixelSize(std::max(1, -lf.m_nHeight));
  } else {
    // A cell height is ascent plus descent: find the em size that gives it.
    QFont probe = font;
    // The probe already has the weight and slant. If its cell measures 1150, a height of 23 gives
    // 23 * 1000 / 1150 = 20 pixels.
    probe.setPixelSize(int(kMeasureSize));
    const double cell = QFontMetricsF(probe).ascent() + QFontMetricsF(probe).descent();
    font.setPixelSize(std::max(1, int(std::lround(lf.m_nHeight * kMeasureSize / (cell > 0 ? cell : kMeasureSize)))));
  }
  if (lf.m_nWidth > 0) {
    // Measured after the pixel size is set, since the ratio depends on it: width 6 against a
    // natural 8 gives a stretch of 75.
    const double natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0) font.setStretch(std::clamp(int(std::lround(100.0 * lf.m_nWidth / natural)), 1, kMaxStretch));
  }
  return font;
}

}  // namespace vuvoze
