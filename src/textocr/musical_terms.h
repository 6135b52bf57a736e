#pragma once
// Words of a page that are musical terms (tempo words, dynamics, repeat and jump marks,
// other directions), found in the recognizer's word list with some tolerance for misread
// letters, and words of lyrics cut into their syllables. The placement of recognised text
// into the score uses them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textocr/text_recognizer.h"

namespace vuvoze::textocr {

enum class TermKind { kTempo = 1, kDynamic = 2, kRepeatMark = 3, kOther = 4 };

struct MusicalTerm {
  const char* text;
  int symbolId;  // the palette symbol the term stands for
  TermKind kind;
  // The score's code of the symbol a tempo word or a repeat or jump mark is written as (the
  // subtype of its record); 0 for the terms that are not written.
  int storeCode;
};
// The terms in the order they are searched.
const std::vector<MusicalTerm>& MusicalTerms();

// Strings of fewer than 16 characters: the longer length minus their common letters (case
// ignored), or a value above `limit` when the lengths differ by more or either is too long.
constexpr size_t kMaxTermLength = 16;
int ApproxStringDistance(std::string_view word, std::string_view term, int limit);

// Matches below this quality, and inexact matches above kInexactQuality, are no terms.
constexpr int kMinTermQuality = 40;
constexpr int kInexactQuality = 90;

struct TermMatch {
  int term = -1;       // index into MusicalTerms(), -1 when none
  bool exact = false;
  int words = 0;       // the words of the phrase (1 for a single word)
  int quality = 0;
  TextRect box;        // the word's box, or the phrase's to its last word's right and bottom
};
// Matches the word before the recognizer's position (the word just read) and, through the
// phrase starters "d.c.", "d.s." and "To", the words after it on its line.
TermMatch MatchMusicalTerm(CTextRecognizer& recognizer);

// A syllable of a lyric word: its text, its box (the word's box narrowed in proportion to the
// characters), whether a hyphen follows it, and whether it continues a word begun before
// (a later syllable of a word split at hyphens, or a word that begins with one).
struct Syllable {
  std::string text;
  TextRect box;
  bool hyphenAfter = false;
  bool continues = false;
};
std::vector<Syllable> SplitSyllables(const RecognizedWord& word);

}  // namespace vuvoze::textocr
