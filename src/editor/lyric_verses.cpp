/*
 * Splits a lyric string into syllables and format bytes, with CLyricText finding where each verse
 * starts and ends; FirstVerse runs the same split and keeps the front entry.
 */
#include "editor/lyric_verses.h"

namespace vuvoze {

std::vector<Verse> ReadVerses(const char* text, uint8_t defaultFormat) {
  std::vector<Verse> verses;
  if (!text) return verses;
  const CLyricText lyric(text, defaultFormat);
  const std::string& s = lyric.GetText();
  if (s.empty()) return verses;
  // Without a later marker, find gives npos and substr takes the whole string.
  if (s[0] != kVerseMarker) {
    verses.push_back({s.substr(0, s.find(kVerseMarker)), defaultFormat});
    return verses;
  }
  for (int n = 0; n < kMaxVerses; ++n) {
    const size_t start = size_t(lyric.FindVerseStart(n));
    if (start >= s.size()) break;
    const size_t length = size_t(lyric.GetVerseLength(n));
    Verse v;
    v.format = uint8_t(s[start + 1 < s.size() ? start + 1 : start]);
    // A verse holding just its header is still pushed, with empty text, so later verses keep their
    // index.
    if (length > size_t(kVerseHeaderBytes)) v.text = s.substr(start + kVerseHeaderBytes, length - kVerseHeaderBytes);
    verses.push_back(v);
  }
  return verses;
}

std::string FirstVerse(const char* text) {
  // Only the text is read: the format of an unmarked string does not matter here.
  const std::vector<Verse> verses = ReadVerses(text, kSyllableWordEnd);
  return verses.empty() ? std::string() : verses.front().text;
}

}  // namespace vuvoze
