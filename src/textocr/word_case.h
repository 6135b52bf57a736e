#pragma once
// The case class of a word and the case-consistent re-vote of its characters. Networks
// confuse shapes that differ by case or look like digits (l I 1 !, O o 0, S s 5 $); the vote
// decides from all characters whether a word is lower case, upper case, digits or an
// abbreviation, and the re-vote re-chooses every character that does not fit, pulling up
// the look-alike classes and dividing the classes that do not fit.

#include "textocr/shape.h"

namespace vuvoze::textocr {

constexpr int kCaseUpper = 0;
constexpr int kCaseLower = 1;
constexpr int kCaseDigits = 2;
constexpr int kCaseAbbreviation = 3;
constexpr int kCaseOther = 4;  // no re-vote

// Language rules of the vote and re-vote: English ordinals, French two-letter words.
struct CaseRules {
  bool english = false;
  bool french = false;
};

int VoteWordCase(const ShapeList* word, const CaseRules& rules);
// Re-chooses one character; `prev` and `next` may be null (a blank).
void RevoteChar(Shape* shape, const Shape* next, int position, const Shape* prev, int caseClass, int length,
                const CaseRules& rules);
void RevoteWord(ShapeList* word, int caseClass, const CaseRules& rules);
// True when no character is a letter other than l, I, O and o, and one is a digit or one of those.
bool IsDigitLike(const ShapeList* word);
// Lower-case letters, the accented ones (à â ç è é ê ë î ï ô ö ù û ü æ œ) included.
bool IsLowerLetter(uint8_t c);

}  // namespace vuvoze::textocr
