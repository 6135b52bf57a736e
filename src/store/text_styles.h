#pragma once
// The text styles of a score: the least the store needs of the text-style library (how many
// styles there are, what each is called, its font and colour). The score-structure subsystem
// owns the library and adds editing and files; a new library holds the five built-in styles
// with their fonts: " Default" (Times New Roman, height -16), " Lyric" (-13, blue), " Title
// (header)" (-29, bold), " Composer name (header)" (Arial, -21, italic) and " Instrument name"
// (-14, bold italic).
//
// A text or lyric in a staff's text pool names its style by index into its score's library;
// an index at or above Count() names no style.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

constexpr int kTextStyleFontBytes = 60;  // a font description in its stored 60-byte layout
// A style as score files and the style library file store it: the zero-terminated name, the
// font, the colour and the further word (little-endian).
constexpr int kTextStyleNameBytes = 64;
constexpr int kTextStyleRecordBytes = kTextStyleNameBytes + kTextStyleFontBytes + 8;

struct TextStyle {
  std::string m_strName;
  uint32_t m_dwColor = 0;  // RGB, red in the low byte
  // The font as score files keep it, and a further 32-bit value stored with the style; both
  // are kept byte for byte until the text-style library gives them meaning.
  std::array<uint8_t, kTextStyleFontBytes> m_aFont{};
  uint32_t m_dwExtra = 0;
};

// Indices of the built-in styles.
constexpr int kStyleDefault = 0;
constexpr int kStyleLyric = 1;
constexpr int kStyleTitle = 2;
constexpr int kStyleComposer = 3;
constexpr int kStyleInstrument = 4;

class CTextStyleLib {
 public:
  // The five built-in styles.
  CTextStyleLib();
  int Count() const { return int(m_styles.size()); }
  // Style i; null when i is not below Count().
  const TextStyle* Get(int i) const;
  // Appends a style; its index.
  int Add(const TextStyle& style);
  // Keeps the first n styles (n not above Count()).
  void Truncate(int n);
  // Removes style i, moving the later ones down; false (nothing changed) when i is not below
  // Count().
  bool Remove(int i);
  // Replaces style i; false (nothing changed) when i is not below Count().
  bool Set(int i, const TextStyle& style);
  // The first style named exactly `name` (byte for byte); -1 when none.
  int FindByName(const std::string& name) const;
  // The first style that TextStylesEqual holds the same as `style`; -1 when none.
  int FindEqual(const TextStyle& style) const;

 private:
  std::vector<TextStyle> m_styles;
};

// Whether two styles are the same style for merging libraries: same name, face, colour,
// further word, height, width, slant and underline. The weight and the other font fields do
// not count, so two styles that differ only in weight are one style.
bool TextStylesEqual(const TextStyle& a, const TextStyle& b);

// One style's stored record, kTextStyleRecordBytes long. Reading fails on a name without its
// zero byte; writing fails on a name of kTextStyleNameBytes or more.
bool ReadTextStyleRecord(const uint8_t* bytes, TextStyle* out);
bool WriteTextStyleRecord(const TextStyle& style, uint8_t* bytes);

}  // namespace vuvoze
