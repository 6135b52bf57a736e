#pragma once
// The verses of a lyric or text string as drawing and layout read them: each verse's
// syllable and its format byte.

#include <string>
#include <vector>

#include "scorecontext/lyric_text.h"

namespace vuvoze {

struct Verse {
  std::string text;  // the syllable, Windows-1252 bytes
  uint8_t format = kSyllableWordEnd;
};

// The verses of a string (at most eight). A string without verse markers is one verse of
// defaultFormat, the default of the string's score (ScoreVerseFormat).
std::vector<Verse> ReadVerses(const char* text, uint8_t defaultFormat);
// The first verse's text (a text record shows only its first verse).
std::string FirstVerse(const char* text);

}  // namespace vuvoze
