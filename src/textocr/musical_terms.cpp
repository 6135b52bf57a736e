/*
 * Finds musical terms among the words read and cuts hyphenated words into syllables.
 * MatchMusicalTerm compares the word just read with the term table by ApproxStringDistance; unless
 * that is exact, a word resembling a phrase starter is joined with the words after it and the
 * phrase is searched too. The closer result wins, and the quality limits are applied to it last.
 * SplitSyllables is independent of this search and works on one word alone.
 */
#include "textocr/musical_terms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vuvoze::textocr {
namespace {

// `words` is the largest number of words to join, the starter included: three for "d.c. al coda",
// two for "To Coda".
struct Starter {
  const char* text;
  int words;
};
constexpr Starter kPhraseStarters[] = {{"d.c.", 3}, {"d.s.", 3}, {"To", 2}};

}  // namespace

// The order matters: a tie in distance goes to the earlier term, and TermMatch::term is an index
// into this list. Several spellings may share one symbol, as "Rit." and "Ritenuto" do.
const std::vector<MusicalTerm>& MusicalTerms() {
  static const std::vector<MusicalTerm> terms = {
      {"Lento", 16518, TermKind::kTempo, 1},          {"Largo", 16519, TermKind::kTempo, 2},
      {"Adagio", 16520, TermKind::kTempo, 3},         {"Andante", 16521, TermKind::kTempo, 4},
      {"Allegro", 16522, TermKind::kTempo, 5},        {"Allegretto", 16523, TermKind::kTempo, 6},
      {"Presto", 16524, TermKind::kTempo, 7},         {"Prestissimo", 16525, TermKind::kTempo, 8},
      {"pppp", 16554, TermKind::kDynamic, 0},         {"ppp", 16508, TermKind::kDynamic, 0},
      {"pp", 16509, TermKind::kDynamic, 0},           {"p", 16510, TermKind::kDynamic, 0},
      {"mf", 16512, TermKind::kDynamic, 0},           {"mp", 16511, TermKind::kDynamic, 0},
      {"f", 16513, TermKind::kDynamic, 0},            {"ff", 16514, TermKind::kDynamic, 0},
      {"fff", 16515, TermKind::kDynamic, 0},          {"ffff", 16555, TermKind::kDynamic, 0},
      {"Sf", 16516, TermKind::kDynamic, 0},           {"Sfp", 16516, TermKind::kDynamic, 0},
      {"Sfz", 16517, TermKind::kDynamic, 0},          {"d.c. al coda", 16462, TermKind::kRepeatMark, 1},
      {"d.s. al coda", 16464, TermKind::kRepeatMark, 2}, {"d.c. al fine", 16463, TermKind::kRepeatMark, 3},
      {"d.c. al segno", 16465, TermKind::kRepeatMark, 4}, {"Fine", 16466, TermKind::kRepeatMark, 5},
      {"d.s. al fine", 16470, TermKind::kRepeatMark, 7}, {"To Coda", 16472, TermKind::kRepeatMark, 9},
      {"Rit.", 16526, TermKind::kOther, 0},           {"Ritenuto", 16526, TermKind::kOther, 0},
      {"Accel.", 16527, TermKind::kOther, 0},         {"Accelerando", 16527, TermKind::kOther, 0},
      {"Decel.", 16552, TermKind::kOther, 0},         {"crescendo", 16506, TermKind::kOther, 0},
      {"decrescendo", 16507, TermKind::kOther, 0},
  };
  return terms;
}

int ApproxStringDistance(std::string_view word, std::string_view term, int limit) {
  const int d = std::abs(int(word.size()) - int(term.size()));
  // The distance can't be smaller than the difference in length, so such a pair is rejected
  // without filling the table.
  if (d > limit) return d;
  // Row and column 0 stand for the empty string, which leaves room for 15 characters.
  if (word.size() >= kMaxTermLength || term.size() >= kMaxTermLength) return limit + 1;
  int m[kMaxTermLength][kMaxTermLength] = {};
  for (size_t i = 1; i <= term.size(); ++i)
    for (size_t j = 1; j <= word.size(); ++j) {
      // A matching pair of letters adds one only where the cells above and to the left are equal;
      // otherwise the larger one is carried on. "Lemto" against "Lento" ends at 4, a distance of 5
      // - 4 = 1. The letters go to tolower as unsigned bytes because a negative char is not a
      // valid argument.
      const int up = m[i - 1][j], left = m[i][j - 1];
      if (up > left)
        m[i][j] = up;
      else if (left > up)
        m[i][j] = left;
      else
        m[i][j] = up + (std::tolower(uint8_t(word[j - 1])) == std::tolower(uint8_t(term[i - 1])) ? 1 : 0);
    }
  return int(std::max(word.size(), term.size())) - m[term.size()][word.size()];
}

TermMatch MatchMusicalTerm(CTextRecognizer& rec) {
  TermMatch best;
  auto& words = rec.Words();
  // At the first position there is no word before it, and std::prev would step out of the list.
  if (words.empty() || rec.CurrentPosition() == words.begin()) return best;
  const auto wordPos = std::prev(rec.CurrentPosition());
  const RecognizedWord& word = *wordPos;
  const std::vector<MusicalTerm>& terms = MusicalTerms();
  int bestDistance = 1 << 30;
  auto search = [&](const std::string& text) {
    // About one wrong letter in five is tolerated: none for 1 letter, one for 2 to 6, two for 7 to
    // 11. A lone "p" must therefore match exactly, apart from case.
    const int limit = int(text.size() + 3) / 5;
    int found = -1, distance = 1 << 30;
    for (size_t t = 0; t < terms.size(); ++t) {
      const int dd = ApproxStringDistance(text, terms[t].text, limit);
      if (dd <= limit && dd < distance) {
        found = int(t);
        distance = dd;
        if (dd == 0) break;
      }
    }
    return std::make_pair(found, distance);
  };
  const auto [term, distance] = search(word.text);
  best.term = term;
  bestDistance = distance;
  best.words = 1;
  best.quality = word.quality;
  best.box = word.box;
  if (bestDistance != 0) {
    for (const Starter& s : kPhraseStarters) {
      // One letter may be misread here too, so "d.c." also passes as "d.s."; both starters join
      // the same words, and the search of the whole phrase decides.
      if (ApproxStringDistance(word.text, s.text, 1) > 1) continue;
      std::string phrase = word.text;
      int n = 1, quality = word.quality;
      TextRect box = word.box;
      auto it = wordPos;
      // The phrase never runs past the end of its line, so it can hold fewer words than the
      // starter allows.
      while (n < s.words && !(it->lineFlags & kLastOfLine) && std::next(it) != words.end()) {
        ++it;
        phrase += ' ';
        phrase += it->text;
        quality += it->quality;
        box.right = it->box.right;
        box.bottom = it->box.bottom;
        ++n;
      }
      const auto [t, dd] = search(phrase);
      // The phrase must be strictly closer than the single word; on equal distance the single word
      // stays.
      if (t >= 0 && dd < bestDistance) {
        best = {t, false, n, quality / s.words, box};
        bestDistance = dd;
      }
      if (dd == 0 && t >= 0) break;
    }
  }
  best.exact = best.term >= 0 && bestDistance == 0;
  // "Lemto" stands for "Lento" at quality 80 but not at 95, where the reading is too sure to be a
  // misread term; at 30 even an exact match is dropped. Words, quality and box stay filled in when
  // the term is cleared.
  if (best.term >= 0 && ((best.quality > kInexactQuality && !best.exact) || best.quality < kMinTermQuality)) best.term = -1;
  if (best.term < 0) best.exact = false;
  return best;
}

std::vector<Syllable> SplitSyllables(const RecognizedWord& word) {
  std::vector<Syllable> out;
  const std::string& t = word.text;
  const int n = int(t.size());
  if (n == 0) return out;
  const int width = word.box.right - word.box.left;
  size_t i = 0;
  bool continues = false;
  // A word of nothing but hyphens ends here with no syllables.
  while (i < t.size() && t[i] == '-') {  // a word beginning with hyphens continues one
    ++i;
    continues = true;
  }
  while (i < t.size()) {
    const size_t hyphen = t.find('-', i);
    const size_t end = hyphen == std::string::npos ? t.size() : hyphen;
    Syllable s;
    s.text = t.substr(i, end - i);
    s.continues = continues;
    s.box = word.box;
    // Takes all characters as equally wide. "glo-ri-a" at 100..180 gives 100..140, 140..170 and
    // 170..180; each right edge takes in the hyphen, and the last syllable keeps the word's own.
    s.box.left = word.box.left + width * int(i) / n;
    if (hyphen != std::string::npos) {
      s.hyphenAfter = true;
      s.box.right = word.box.left + width * int(hyphen + 1) / n;
    }
    // A run of hyphens counts as one break, so "a--b" gives two syllables.
    size_t next = end;
    while (next < t.size() && t[next] == '-') ++next;
    if (!s.text.empty()) out.push_back(s);
    continues = true;
    i = next;
  }
  return out;
}

}  // namespace vuvoze::textocr
