/*
 * Makes the decisions of lyric placement on plain data and gathers the words of a line into text
 * blocks. ChooseLyricColumn picks a column for one syllable, IsLyricLine judges lines from the
 * marks on their words, and PruneVerses drops thin verses from the filled columns. For blocks,
 * GatherTextBlock joins neighbouring words and the functions after it classify the result. No
 * state is kept between calls; PruneVerses and IsReadableBlock change their argument in place.
 */
#include "textocr/lyric_lines.h"

#include <algorithm>
#include <cstdlib>

namespace vuvoze::textocr {

int ChooseLyricColumn(const std::vector<LyricColumn>& columns, const TextRect& syl, int verse,
                      const std::vector<bool>& nextWordOverlaps, bool currentHasText) {
  int best = -1, bestDistance = 0;
  bool seenOverlap = false;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TextRect& c = columns[i].box;
    const bool overlaps = c.left < syl.right && syl.left < c.right;
    if (!overlaps) {
      // The columns must be ordered from left to right: the first one that misses the syllable
      // after an overlap ends the walk. Boxes that merely touch do not overlap.
      if (seenOverlap) break;
      continue;
    }
    seenOverlap = true;
    if (columns[i].HasSyllable(verse)) continue;  // a syllable of this verse is there already
    // For a syllable at 100..140, a column at 90..130 has distance 10 and one at 120..160 has 0,
    // so the second replaces the first unless the next word keeps it.
    const int distance = c.left > syl.left ? 0 : std::max(std::abs(c.left - syl.left), std::abs(c.right - syl.right));
    if (best < 0) {
      best = int(i);
      bestDistance = distance;
      continue;
    }
    // A column no closer ends the walk, while one kept for the next word is only skipped, so a
    // column after it can still win.
    if (distance >= bestDistance) break;
    // The next word of the line keeps a column it overlaps.
    if (i < nextWordOverlaps.size() && nextWordOverlaps[i] && currentHasText) continue;
    best = int(i);
    bestDistance = distance;
  }
  return best;
}

bool IsLyricLine(const CTextRecognizer::WordList& words, bool bottomBand) {
  int markedOrShort = 0, unmarkedLong = 0;
  int a = 0, b = 0;
  for (const RecognizedWord& w : words) {
    if (w.mark || w.text.size() < 3)
      ++a;
    else
      ++b;
    // The counts of a line reach the totals only at its kLastOfLine word, so the last word of a
    // list needs that flag for its line to count.
    if (w.lineFlags & kLastOfLine) {
      if (a > 0) {
        unmarkedLong += b;
        markedOrShort += a;
      }
      a = b = 0;
    }
  }
  // With 3 marked or short words against 8 others, a line between staves passes (9 > 8) and one
  // under the last staff fails. An empty list is never lyrics.
  return bottomBand ? markedOrShort > unmarkedLong : 3 * markedOrShort > unmarkedLong;
}

int PruneVerses(std::vector<LyricColumn>& columns) {
  // Returns the highest verse with text plus one, so an empty verse below it is included in the
  // number.
  auto counts = [&](std::array<int, kMaxVerses>& withText, std::array<int, kMaxVerses>& withTwo) {
    withText.fill(0);
    withTwo.fill(0);
    int verses = 0;
    for (const LyricColumn& c : columns)
      for (int v = 0; v < kMaxVerses; ++v) {
        if (c.text[size_t(v)].empty()) continue;
        ++withText[size_t(v)];
        if (c.text[size_t(v)].size() >= 2) ++withTwo[size_t(v)];
        verses = std::max(verses, v + 1);
      }
    return verses;
  };
  auto remove = [&](int v) {
    for (LyricColumn& c : columns) {
      // Later verses move down one place with their formats, and the last place is cleared because
      // nothing moves into it.
      for (int k = v; k + 1 < kMaxVerses; ++k) {
        c.text[size_t(k)] = c.text[size_t(k + 1)];
        c.format[size_t(k)] = c.format[size_t(k + 1)];
      }
      c.text[kMaxVerses - 1].clear();
      c.format[kMaxVerses - 1] = 0;
    }
  };
  std::array<int, kMaxVerses> withText{}, withTwo{};
  int verses = counts(withText, withTwo);
  // Runs from the last verse down: a removal shifts only verses already judged, so the counts
  // taken beforehand still fit the indexes to come.
  for (int v = verses - 1; v >= 0; --v)
    if (withTwo[size_t(v)] <= 1) remove(v);
  verses = counts(withText, withTwo);
  if (verses > 1) {
    const int most = *std::max_element(withText.begin(), withText.end());
    // If the fullest verse has text in 12 columns, one with 3 goes (9 < 12) and one with 4 stays.
    for (int v = verses - 1; v >= 0; --v)
      if (3 * withText[size_t(v)] < most) remove(v);
    verses = counts(withText, withTwo);
  }
  return verses;
}

TextBlock GatherTextBlock(CTextRecognizer::WordList::const_iterator it, CTextRecognizer::WordList::const_iterator end) {
  TextBlock b;
  if (it == end) return b;
  b.text = it->text;
  b.box = it->box;
  b.words = 1;
  b.attributes = it->attributes;
  b.baseline = it->baseline;
  int sizeSum = it->fontSize, qualitySum = it->quality;
  while (!(it->lineFlags & kLastOfLine)) {
    const auto next = std::next(it);
    if (next == end) break;
    const int height = b.box.bottom - b.box.top;
    // Sizes 10 and 11 give (42 + 2) / 4 = 11, the mean 10.5 rounded up.
    const int meanSize = (2 * sizeSum + b.words) / (2 * b.words);  // rounded
    const bool sameSize = std::abs(next->fontSize - meanSize) <= kBlockSizeSlack ||
                          (next->fontSize >= kLargePrint && next->attributes == b.attributes);
    // Overlapping boxes give a negative gap and so pass the test. The block's height grows with
    // the words joined, which widens the gap allowed for the next one.
    if (next->box.left - b.box.right >= height || !sameSize) break;
    it = next;
    b.text += ' ';
    b.text += it->text;
    b.box = {std::min(b.box.left, it->box.left), std::min(b.box.top, it->box.top), std::max(b.box.right, it->box.right),
             std::max(b.box.bottom, it->box.bottom)};
    sizeSum += it->fontSize;
    qualitySum += it->quality;
    ++b.words;
  }
  b.fontSize = (2 * sizeSum + b.words) / (2 * b.words);
  b.quality = (2 * qualitySum + b.words) / (2 * b.words);
  return b;
}

bool IsReadableBlock(TextBlock& b) {
  int visible = 0;
  for (char& c : b.text) {
    const auto u = uint8_t(c);
    // The test needs the unsigned value, since char may be signed. 0x8C and 0x9C are the OE
    // ligatures, letters among bytes that are otherwise blanked.
    if (u <= ' ' || u == 0x7F || (u >= 0x80 && u < 0xA0 && u != 0x8C && u != 0x9C))
      c = ' ';
    else
      ++visible;
  }
  const int gaps = b.words - 1;
  // Also keeps the division below from a zero or negative divisor.
  if (visible - gaps <= 0) return false;
  // The division drops the fraction. "ab cd" gives (5 - 1) / (4 - 1) = 1 and passes; "a b" gives
  // (3 - 1) / (2 - 1) = 2 and fails whatever its quality.
  return (int(b.text.size()) - gaps) / (visible - gaps) < 2 && b.quality >= kMinBlockQuality;
}

bool IsParagraphBlock(const TextBlock& b) { return b.text.size() > 20 || b.words >= 4; }

// Adding 36, half the divisor, rounds to the nearest pixel: 10 points give 996 / 72 = 13, returned
// as -13. The product is formed in 64 bits so that it can't overflow.
int BlockFontHeight(int points) { return -int((int64_t(points) * 96 + 36) / 72); }

}  // namespace vuvoze::textocr
