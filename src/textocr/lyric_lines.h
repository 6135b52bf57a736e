#pragma once
// The decisions of placing lyrics under a staff, on a model of the staff's chord columns:
// which column a syllable goes to, whether a line of words proved to be lyrics, and which
// verses are too thin to keep. The placement applies them to the score's columns.

#include <array>
#include <string>
#include <vector>

#include "textocr/text_recognizer.h"

namespace vuvoze::textocr {

constexpr int kMaxVerses = 8;
// Verse formats: a syllable ending its word, one followed by a hyphen, a column under an
// earlier syllable's extender line; plus kLeftAligned with "Align Lyrics to the Left".
constexpr uint8_t kVerseEndsWord = 0x0D;
constexpr uint8_t kVerseHyphen = 0x0E;
constexpr uint8_t kVerseExtension = 0x0F;
constexpr uint8_t kLeftAligned = 0x10;

struct LyricColumn {
  TextRect box;  // page pixels
  std::array<std::string, kMaxVerses> text;
  std::array<uint8_t, kMaxVerses> format{};
  // A syllable of its own in the verse (an extension of an earlier one is none).
  bool HasSyllable(int verse) const {
    return !text[size_t(verse)].empty() && (format[size_t(verse)] & 0x0F) != kVerseExtension;
  }
};

// The column a syllable goes to in `verse`, or -1. Among the columns overlapping the syllable
// horizontally the first is taken and each later one replaces it while it is closer (0 when
// it starts right of the syllable's left edge, else the larger difference of the left and
// of the right edges); the walk stops at a column not closer, or past the overlapping ones.
// A closer column is passed over when `nextWordKeeps` (the next word of the line overlaps it
// and the current word is more than hyphens); a column whose verse holds a syllable is passed
// over too.
int ChooseLyricColumn(const std::vector<LyricColumn>& columns, const TextRect& syllable, int verse,
                      const std::vector<bool>& nextWordOverlaps, bool currentHasText);

// Whether the words marked as placed make their lines lyrics: over the lines that hold a
// marked word, the words marked or shorter than 3 characters against the others; more than a
// third of them between staves, more than all of them under the last staff.
bool IsLyricLine(const CTextRecognizer::WordList& words, bool bottomBand);

// Deletes thin verses from every column (at most one column with two characters or more;
// then, with more than one verse left, those with text in fewer than a third of the columns
// of the fullest): the number of verses left.
int PruneVerses(std::vector<LyricColumn>& columns);

// A block of text: a word and the words after it on its line, joined with one blank while
// the gap to the next word is less than the block's height and its size stays within
// kBlockSizeSlack of the block's mean size (or is large print of the same style).
constexpr int kBlockSizeSlack = 3;
constexpr int kLargePrint = 21;
struct TextBlock {
  std::string text;
  TextRect box;
  int words = 0;
  int fontSize = 0;  // rounded means
  int quality = 0;
  uint16_t attributes = 0;  // the first word's
  int baseline = 0;         // the first word's
};
TextBlock GatherTextBlock(CTextRecognizer::WordList::const_iterator first, CTextRecognizer::WordList::const_iterator end);
// Blanks for what is not printable, and whether the block reads as text: (length - gaps) /
// (visible - gaps) below 2, gaps being the words less one, and quality at least 60.
constexpr int kMinBlockQuality = 60;
bool IsReadableBlock(TextBlock& block);
// A block of more than 20 characters or of 4 words or more is a paragraph.
bool IsParagraphBlock(const TextBlock& block);
// The font height of a block of `points` at 96 pixels per inch (negative: a character height).
int BlockFontHeight(int points);

}  // namespace vuvoze::textocr
