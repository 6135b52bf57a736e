#pragma once
// The text styles of a score: the least the store needs of the text-style library (how many
// styles there are and what each is called). The score-structure subsystem owns the library
// and adds fonts, colours, editing and files; a new library holds the five built-in styles.
//
// A text or lyric in a staff's text pool names its style by index into its score's library;
// an index at or above Count() names no style.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

struct TextStyle {
  std::string m_strName;
  uint32_t m_dwColor = 0;  // RGB, red in the low byte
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

 private:
  std::vector<TextStyle> m_styles;
};

// The application-wide library (null until CreateTextStyleLib, and when memory ran out).
extern CTextStyleLib* g_pTextStyleLib;
// Creates it once at start-up; a second call keeps the existing one.
void CreateTextStyleLib();
// Deletes it and sets g_pTextStyleLib to null (at exit and after a fatal error).
void DestroyTextStyleLib();

}  // namespace vuvoze
