#pragma once
// The recognition result that classification attaches to a shape (its result block), and the
// alphabet of the 99 character classes it scores.

#include <array>
#include <cstdint>

#include "textocr/shape.h"

namespace vuvoze::textocr {

constexpr int kCharClassCount = 99;
// The classes in order (Windows-1252): ! # $ % & ' ( ) * + , - . / 0-9 : ; < = > ? @ A-Z a-z,
// then the accented letters à â ç è é ê ë ô ö ù û î ï œ (kFirstAccentClass on), then the square
// brackets [ and ] (editorial marks and tempo words are printed in them: "[f]", "[Allegro]").
// The brackets come last so that every other class keeps its place.
constexpr int kFirstAccentClass = 83;
constexpr int kAccentClassCount = 14;
extern const std::array<uint8_t, kCharClassCount> g_CharClasses;
// The class of a character, or -1 when it is none.
int CharClassIndex(uint8_t character);

struct CharResult {
  uint8_t character = 0;  // Windows-1252
  double topLine = 0.0;   // the reference lines the shape was classified with
  double baseLine = 0.0;
  double bestScore = 0.0;     // the chosen class's score (penalties of later steps multiply it)
  double currentScore = 0.0;  // starts as bestScore; re-votes and corrections replace it
  double scores[kCharClassCount] = {};
};

// The shape's result, or null when it has none (or one too small to be a CharResult).
CharResult* GetCharResult(const Shape* shape);
// The shape's result, made (zeroed) when missing; null when memory runs out.
CharResult* EnsureCharResult(Shape* shape);

}  // namespace vuvoze::textocr
