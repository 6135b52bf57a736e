#pragma once
// Capital and small letters of the text that the reader produces (Windows-1252 bytes): A-Z
// and a-z, the accented Latin-1 letters and the ligature OE/oe, which the French alphabet of
// the character classes holds. The dictionary's lookups and the correction of a reading
// change case by these same rules, so that a word found in one is found in the other.

#include <cstdint>

namespace vuvoze::textocr {

constexpr uint8_t kCapitalOE = 0x8C;
constexpr uint8_t kSmallOE = 0x9C;

// A capital letter: A-Z, the accented capitals (0xC0-0xDE but the multiplication sign) and OE.
constexpr bool IsCapitalLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == kCapitalOE;
}

// The small letter of a capital; any other byte as it is.
constexpr uint8_t ToSmallLetter(uint8_t c) {
  if (c == kCapitalOE) return kSmallOE;
  return IsCapitalLetter(c) ? uint8_t(c + 0x20) : c;
}

// The capital of a small letter (a-z, 0xE0-0xFE but the division sign, oe); any other byte as
// it is.
constexpr uint8_t ToCapitalLetter(uint8_t c) {
  if (c == kSmallOE) return kCapitalOE;
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return uint8_t(c - 0x20);
  return c;
}

}  // namespace vuvoze::textocr
