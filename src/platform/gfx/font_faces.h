#pragma once
// Text fonts as score files and text styles describe them: a face name of the platform the
// files were made on, and a LOGFONT record of 60 bytes.
//
// Stored scores and the built-in text styles name Windows faces that Linux does not have.
// The three of them that score files use (Times New Roman, Arial, Courier New) are mapped
// explicitly to their metric-compatible Liberation families (fonts-liberation2, installed by
// scripts/setup), so that a text measures the same on every machine. Any other face is asked
// for by its own name, and fontconfig chooses an installed face for it; Qt's font merging
// then takes characters the chosen face lacks from another face, so text is never drawn as
// boxes.
//
// Sizes. Drawing code works in device units (page units after the view's zoom), so fonts are
// made in pixels of that space. A point size is read at the screen's reference resolution
// (kReferenceDpi): the same text then keeps its size relative to the staff on a screen, in an
// image and on a printer.

#include <QFont>
#include <QString>
#include <cstdint>
#include <string>

namespace vuvoze {

constexpr int kReferenceDpi = 96;  // pixels per inch of a point size
constexpr int kLogFontBytes = 60;
constexpr int kLogFontFaceBytes = 32;

// The installed family for a face name: "Liberation Serif", "Liberation Sans" or
// "Liberation Mono" for Times New Roman, Arial and Courier New (any letter case), the name
// itself otherwise.
QString MapFontFace(const QString& face);

// Pixels of a size in tenths of a point at the reference resolution, at least 1.
int PointTenthsToPixels(int tenths);

// The fields of a LOGFONT, read from and written to its stored 60 bytes (little-endian:
// five signed 32-bit values, eight bytes, a face of 32 Windows-1252 bytes).
struct LogFont {
  int32_t m_nHeight = 0;  // < 0: character (em) height; > 0: cell height; 0: a default size
  int32_t m_nWidth = 0;   // average character width; 0: the face's own
  int32_t m_nEscapement = 0;
  int32_t m_nOrientation = 0;
  int32_t m_nWeight = 0;  // 0 or 100-900 (400 normal, 700 bold)
  uint8_t m_bItalic = 0;
  uint8_t m_bUnderline = 0;
  uint8_t m_bStrikeOut = 0;
  uint8_t m_nCharSet = 0;
  uint8_t m_nOutPrecision = 0;
  uint8_t m_nClipPrecision = 0;
  uint8_t m_nQuality = 0;
  uint8_t m_nPitchAndFamily = 0;
  char m_szFaceName[kLogFontFaceBytes] = {};
};
LogFont ReadLogFont(const uint8_t* bytes);
void WriteLogFont(const LogFont& font, uint8_t* bytes);
// The face name, up to its zero byte (at most 31 bytes), decoded from Windows-1252.
QString LogFontFace(const LogFont& font);
// A LOGFONT of a face (cut to 31 bytes), a height, a weight and a slant; every other field 0
// but the character set, 1 (the default set).
LogFont MakeLogFont(const char* face, int height, int weight, bool italic);

// The font a LOGFONT describes, its height and width taken as pixels of the device the font
// draws on: the mapped face, the em or cell height, the average character width as a
// horizontal stretch, weight, slant, underline and strike-out. A height of 0 gives the
// default size, 16 pixels.
QFont MakeFont(const LogFont& font);

}  // namespace vuvoze
