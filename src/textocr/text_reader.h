#pragma once
// The character reader of the text engine: shapes are classified by the character networks,
// and words are read from their classified shapes (italic trial, case vote and re-vote, and
// the search over splits, fusions and dictionary corrections of the word's shapes).
//
// One reader serves one engine run at a time: it keeps what passes from word to word (the
// network family, the previous word's slant, a word broken by a hyphen at a line's end).

#include <string>

#include "textocr/char_reader.h"

namespace vuvoze::textocr {

class Dictionary;

// Word scores.
double MeanScore(const ShapeList* word);
// The current scores above 0.25 summed and divided by the number of all characters.
double MeanAbove25(const ShapeList* word);
constexpr double kAbove25 = 0.25;
// After an italic word, the next word's italic reading is kept when it scores above this
// (MeanAbove25), whatever the upright reading scores.
constexpr double kItalicAfterItalic = 0.8;
// Words longer than this are not searched: they keep their classified characters.
constexpr int kMaxSearchedShapes = 26;
// The least score of a word that was read (0 would end its line).
constexpr double kMinReadingScore = 0.01;
// Italic print leans by about this much (pixels across per pixel up): the upper dot of an
// italic colon stands right of the lower one by the slant times their distance.
constexpr double kItalicSlant = 0.25;
// A piece of a mark is at most this share of the line height each way.
constexpr double kMarkPieceShare = 1.0 / 3.0;
// Small letters standing between the base line and the x-height; those of them whose capital
// has the same form; and the letters whose bodies reach the x-height too (the references).
constexpr const char* kXHeightLetters = "acemnorsuvwxz";
constexpr const char* kCaseTwins = "cosuvwxz";
constexpr const char* kXHeightReferences = "acemnorsuvwxzgpqy";
// A shape read as an x-height letter whose top stands above the median top of the word's other
// x-height letters by more than this share of the line's height rises to the capitals: a
// capital of the same form (S read as s), or touching letters (A and l read as m), whose score
// is multiplied by kRisenLetterFactor so that the search cuts it. At least kRiseReferences
// other letters give the word's x-height.
constexpr double kRiseAboveXHeight = 0.2;
constexpr double kRisenLetterFactor = 0.5;
constexpr int kRiseReferences = 2;
// In a word of capitals there is no x-height letter to compare with: there a letter read as an
// x-height letter rises to the capitals when its top stands level, within kLevelWithTall of the
// line's height, with the median top of at least kRiseReferences of the word's tall letters
// (capitals without a small twin of their form, and ascenders). Bold italic capitals are read
// small so ("VOICES" read "voIcEs"). One x-height letter and one tall letter suffice when the
// letter's top stands above the one and level with the other ("Smith" read "smith").
constexpr const char* kTallReferences = "bdhklABDEFGHIKLMNPRT";
constexpr double kLevelWithTall = 0.1;
// Applies the rules above to the letters of `word`.
void RaiseRisenSmallLetters(ShapeList* word);
// A shape of an italic word read below kUnreadableItalic by the italic networks takes the
// upright networks' reading when that scores at least kSureUpright.
constexpr double kUnreadableItalic = 0.1, kSureUpright = 0.5;
// Characters printed in two pieces, one above the other.
constexpr const char* kTwoPieceChars = ":;!?ij";

class TextReader final : public ICharReader {
 public:
  // `dictionary` (not owned, may be null) checks and corrects readings.
  explicit TextReader(const Dictionary* dictionary = nullptr) : m_dict(dictionary) {}

  void ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) override;
  double WordOcr(WordRequest& request) override;

  void SetNetFamily(int family) { m_family = family; }
  int GetNetFamily() const { return m_family; }
  const Dictionary* GetDictionary() const { return m_dict; }
  // English text: accented classes lowered, ordinals voted as digits. French text: elisions.
  bool English() const;
  bool French() const;

  // The hyphen carry-over: the characters of the last word of a line that ended with '-'.
  bool HyphenPending() const { return m_hyphenPending; }
  const std::string& HyphenWord() const { return m_hyphenWord; }

 private:
  friend class WordSearch;
  // Joins the pieces of marks printed in two (see kTwoPieceChars) that the zone's fusing left
  // apart in `word`: pieces stacked along `slant` (kItalicSlant for italic, 0 upright).
  void JoinMarkPieces(ShapeList* word, const WordRequest& request, double slant);
  // Reads again with the upright networks each shape of an italic word that the italic ones
  // could not read (score below kUnreadableItalic), keeping the upright reading when sure.
  void ReadUnreadableUpright(ShapeList* word, const WordRequest& request);
  const Dictionary* m_dict;
  int m_family = 0;
  bool m_prevItalic = false;
  bool m_hyphenPending = false;
  std::string m_hyphenWord;
};

}  // namespace vuvoze::textocr
