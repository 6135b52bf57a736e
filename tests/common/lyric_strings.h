#pragma once
// Lyric and text strings as tests write them: "|" and two hex digits stand for a verse
// header (the marker byte 4 and the format byte), so "|0Dla|0Eli" is two verses.

#include <cstdio>
#include <string>

namespace vuvoze::test {

// The bytes of a readable lyric string.
inline std::string LyricBytes(const std::string& readable) {
  std::string out;
  for (size_t i = 0; i < readable.size(); ++i) {
    if (readable[i] == '|' && i + 2 < readable.size()) {
      out += char(4);
      out += char(std::stoi(readable.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += readable[i];
    }
  }
  return out;
}

// A lyric string's bytes written readably.
inline std::string ReadableLyric(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 4 && i + 1 < bytes.size()) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "|%02X", unsigned(uint8_t(bytes[i + 1])));
      out += hex;
      ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

}  // namespace vuvoze::test
