#pragma once
// Dictionary correction of a word's reading: a reading the dictionary does not know is
// replaced by a dictionary word that the same shapes could also be read as, scored against
// the shapes' class scores. Two-letter readings are matched against the language's common
// two-letter words, longer lower-case readings against the dictionary's near words, others
// by changing one character.

#include <string>

#include "textocr/dictionary.h"
#include "textocr/shape.h"

namespace vuvoze::textocr {

// The mean over the shapes of the score of the string's character there: the shape's
// current score when it reads that character, its class score otherwise (0 for a character
// that is no class).
double WordScore(const std::string& s, const ShapeList* word);
// The reading of a word: its shapes' characters.
std::string WordText(const ShapeList* word);

// True with the best two-letter word (as written, capitalised or in capitals) when its score
// exceeds `bestSoFar`.
bool ShortWordMatch(const ShapeList* word, const Dictionary& dict, double bestSoFar, std::string* out,
                    double* score);
// Corrects a reading of case class `caseClass`; true when `reading` was replaced.
bool BestApprox(int caseClass, std::string* reading, const ShapeList* word, const Dictionary& dict,
                double bestSoFar, double* score);
// One character changed (alphabet 0: capitals, else small letters): true when a change that
// the dictionary accepts scores better.
bool SubstituteOne(std::string* reading, const ShapeList* word, int alphabet, const Dictionary& dict,
                   double bestSoFar, double* score);
// True when the candidate character may stand where `read` was read (look-alikes).
bool IsLookAlike(uint8_t candidate, uint8_t read);

}  // namespace vuvoze::textocr
