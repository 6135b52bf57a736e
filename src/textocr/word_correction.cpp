/*
 * Rates other readings of a word against the class scores of its shapes and picks a replacement.
 * WordText gives the present reading, WordScore rates a string position by position, and the
 * correcting functions look for a string that beats `bestSoFar`. BestApprox takes the dictionary's
 * near words for longer lower-case readings and hands the rest to SubstituteOne, while
 * ShortWordMatch works from fixed lists. Outputs are written on success only. Text holds one byte
 * per character, so a string index is also a shape index.
 */
#include "textocr/word_correction.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "textocr/char_result.h"
#include "textocr/letter_case.h"

namespace vuvoze::textocr {
namespace {

bool In(uint8_t c, std::string_view set) { return set.find(char(c)) != std::string_view::npos; }

// The relation runs one way, from `read` to `candidates`: a read Z may become z, but no row offers
// Z for a read z.
struct LookAlike {
  const char* candidates;
  const char* read;
};
const LookAlike kLookAlikes[] = {
    {"!()1IT[]flt", "!()1IT[]filt\xEE\xEF"},
    {"$5S", "S$s"},
    {"8", "B8Ss"},
    {"9gqy", "9gqy"},
    {"AR", "AR"},
    {"B", "B8"},
    {"D", "O0o"},
    {"E", "F"},
    {"F", "PE"},
    {"G", "0GOQoC"},
    {"0O", "0GOQoD"},
    {"Kk", "Kk"},
    {"P", "Fp"},
    {"Q", "0OQoG"},
    {"Vv", "Vv"},
    {"Ww", "Ww"},
    {"Xx", "Xx"},
    {"Zz", "Z"},
    {"bh", "bh"},
    {"a", "es"},
    {"e", "ascoun"},
    {"cnu", "ecoun"},
    {"i\xEE\xEF", "()1I[]ijlt\xEE\xEF!"},
    {"j", "i"},
    {"o", "OcenouD"},
    {"p", "P"},
    {"s", "$Sas8"},
    {"\xE0\xE2", "\xE0\xE2"},
    {"\xE8\xE9\xEA\xEB", "\xE8\xE9\xEA\xEB"},
    {"\xF4\xF6", "\xF4\xF6"},
    {"\xF9\xFB\xFC", "\xF9\xFB\xFC"},
};

const char* const kTwoLetterEnglish[] = {"an", "am", "as", "at", "be", "do", "go", "if", "in", "is", "it",
                                         "of", "on", "or", "my", "me", "no", "so", "to", "up", "we"};
const char* const kTwoLetterDutch[] = {"al", "de", "en", "er", "in", "is", "ja", "je",
                                       "nu", "of", "om", "op", "te", "ze", "zo"};
// The first literal of "\xE7" "a" is split because a hex escape would otherwise take the following
// a as another digit.
const char* const kTwoLetterFrench[] = {"au", "ai", "an", "as", "\xE7" "a", "ce", "ci", "de", "du", "en", "es",
                                        "et", "il", "je", "l'", "la", "l\xE0", "le", "me", "ma", "ne", "ni",
                                        "on", "or", "ou", "o\xF9", "sa", "se", "si", "ta", "te", "tu", "un"};

// Punctuation belongs to the alphabets so that a misread letter can turn into a stop or bracket;
// SubstituteOne limits where each mark may stand.
const std::string kUpperAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ,.:;!?'-/()";
const std::string kLowerAlphabet = "abcdefghijklmnopqrstuvwxyz,.:;!?'-/()";
const std::string kAccentedAlphabet =
    "abcdefghijklmnopqrstuvwxyz\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xF4\xF6\xF9\xFB\xEE\xEF\x9C,.:;!?'-/()";

// Gives 0 for a shape without a result as well as for a character without a class, so callers need
// no separate check.
double ClassScore(const Shape* s, uint8_t c) {
  const CharResult* r = GetCharResult(s);
  const int k = CharClassIndex(c);
  return r && k >= 0 ? r->scores[k] : 0.0;
}

}  // namespace

bool IsLookAlike(uint8_t candidate, uint8_t read) {
  for (const LookAlike& l : kLookAlikes)
    if (In(candidate, l.candidates) && In(read, l.read)) return true;
  return false;
}

std::string WordText(const ShapeList* word) {
  std::string s;
  for (int i = 0; i < word->count; ++i) {
    const CharResult* r = GetCharResult(word->items[i]);
    // The '?' keeps the string as long as the word, so positions still match the shapes.
    s += char(r ? r->character : '?');
  }
  return s;
}

double WordScore(const std::string& s, const ShapeList* word) {
  // Surplus characters or shapes are ignored, so a caller that needs equal lengths must compare
  // them itself, as BestHypo does.
  const int n = std::min(int(s.size()), word->count);
  if (n == 0) return 0.0;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const CharResult* r = GetCharResult(word->items[i]);
    // A shape without a result adds nothing but still counts in the divisor.
    if (!r) continue;
    if (r->character == uint8_t(s[size_t(i)]))
      sum += r->currentScore;
    else
      sum += ClassScore(word->items[i], uint8_t(s[size_t(i)]));
  }
  return sum / n;
}

bool ShortWordMatch(const ShapeList* word, const Dictionary& dict, double bestSoFar, std::string* out,
                    double* score) {
  std::vector<const char*> list;
  switch (dict.GetLanguage()) {
    case Language::kEnglish: list.assign(std::begin(kTwoLetterEnglish), std::end(kTwoLetterEnglish)); break;
    case Language::kDutch: list.assign(std::begin(kTwoLetterDutch), std::end(kTwoLetterDutch)); break;
    // Every language other than English and Dutch gets the French list.
    default: list.assign(std::begin(kTwoLetterFrench), std::end(kTwoLetterFrench)); break;
  }
  double best = -1;
  std::string bestWord;
  for (const char* w : list) {
    // For "de" the forms are "de", "De" and "DE"; on equal scores the earlier one stays.
    std::string forms[3] = {w, w, w};
    forms[1][0] = char(ToCapitalLetter(uint8_t(forms[1][0])));
    forms[2][0] = char(ToCapitalLetter(uint8_t(forms[2][0])));
    forms[2][1] = char(ToCapitalLetter(uint8_t(forms[2][1])));
    for (const std::string& f : forms) {
      const double sc = WordScore(f, word);
      if (sc > best) {
        best = sc;
        bestWord = f;
      }
    }
  }
  if (best <= bestSoFar) return false;
  *out = bestWord;
  *score = best;
  return true;
}

bool SubstituteOne(std::string* reading, const ShapeList* word, int alphabet, const Dictionary& dict,
                   double bestSoFar, double* score) {
  // `r` refers to `*reading` itself, so the winning change is only noted in the loop and written
  // after it.
  const std::string& r = *reading;
  const int n = std::min(int(r.size()), word->count);
  if (n == 0) return false;
  const std::string& chars =
      alphabet == 0 ? kUpperAlphabet : (dict.GetLanguage() == Language::kEnglish ? kLowerAlphabet : kAccentedAlphabet);
  const double m = WordScore(r, word);
  double best = bestSoFar;
  int bestPos = -1;
  char bestChar = 0;
  for (int i = 0; i < n; ++i) {
    const Shape* s = word->items[i];
    const CharResult* res = GetCharResult(s);
    if (!res) continue;
    const uint8_t read = uint8_t(r[size_t(i)]);
    for (char cc : chars) {
      const auto c = uint8_t(cc);
      const bool last = i == n - 1;
      // Closing marks may stand only at the end, a hyphen or slash only inside, and an opening
      // parenthesis only at the start.
      if (In(c, ".,:;!?)") && !last) continue;
      if (In(c, "-/") && (i == 0 || last)) continue;
      if (c == '(' && i != 0) continue;
      if (c == read) continue;
      // A candidate needs some support: a class score of its own, the score of its capital at the
      // start of a small-letter word, a shape that reads as nearly nothing, or a look-alike row.
      const bool likely = ClassScore(s, c) > 0.025 ||
                          (i == 0 && alphabet == 1 && ClassScore(s, ToCapitalLetter(c)) > 0.025) ||
                          res->bestScore < 0.05 || IsLookAlike(c, read);
      if (!likely) continue;
      // Exchanges one term of the mean instead of rescoring the word: with n 4, m 0.6, 0.3 for the
      // read character and 0.5 for the new one, (2.4 - 0.3 + 0.5) / 4 = 0.65.
      const double sc = (m * n - ClassScore(s, read) + ClassScore(s, c)) / n;
      if (sc <= best) continue;
      std::string cand = r;
      cand[size_t(i)] = char(c);
      // The lookup comes last, so only changes that would already win on score reach the
      // dictionary.
      if (!dict.IsInDict(cand, true)) continue;
      best = sc;
      bestPos = i;
      bestChar = char(c);
    }
  }
  if (bestPos < 0) return false;
  (*reading)[size_t(bestPos)] = bestChar;
  *score = best;
  return true;
}

bool BestApprox(int caseClass, std::string* reading, const ShapeList* word, const Dictionary& dict,
                double bestSoFar, double* score) {
  const std::string r = *reading;
  const size_t n = r.size();
  // Near words are asked for only for lower-case readings of five or more characters without
  // hyphen, slash or opening parenthesis.
  if (caseClass != 1 || n <= 4 || r.find_first_of("-/(") != std::string::npos)
    return SubstituteOne(reading, word, caseClass == 0 ? 0 : 1, dict, bestSoFar, score);
  std::string lowered = r;
  bool capitalised = false;
  if (IsCapitalLetter(uint8_t(lowered[0]))) {
    lowered[0] = char(ToSmallLetter(uint8_t(lowered[0])));
    capitalised = true;
  }
  const bool french = dict.GetLanguage() == Language::kFrench;
  const bool english = dict.GetLanguage() == Language::kEnglish;
  std::string prefix;
  // An elided French word is set aside so that only the rest is looked up: "l'homme" gives the
  // prefix "l'" and the core "homme".
  if (french) {
    auto starts = [&](const char* p) { return lowered.rfind(p, 0) == 0; };
    if (n >= 8 && starts("lorsqu'")) prefix = "lorsqu'";
    else if (n >= 8 && starts("jusqu'")) prefix = "jusqu'";
    else if (starts("qu'")) prefix = "qu'";
    else if (n > 2)
      for (const char* p : {"l'", "j'", "s'", "d'", "c'", "t'"})
        if (starts(p)) {
          prefix = p;
          break;
        }
  }
  // The suffix is set aside in the same way and put back later: English "house's." gives "'s." and
  // the core "house".
  std::string suffix;
  const std::string_view tail(lowered);
  if (english && n >= 2 && tail.substr(n - 2) == "'s") {
    suffix = "'s";
  } else if (english && n >= 3 && tail.substr(n - 3, 2) == "'s" && In(uint8_t(tail[n - 1]), ".,?!;:")) {
    suffix = std::string(tail.substr(n - 3));
  } else if (In(uint8_t(tail[n - 1]), ".,?!;:)")) {
    suffix = std::string(1, tail[n - 1]);
  }
  if (prefix.size() + suffix.size() >= n) return false;
  const std::string core = lowered.substr(prefix.size(), n - prefix.size() - suffix.size());
  for (char c : core)
    if (IsCapitalLetter(uint8_t(c)) || In(uint8_t(c), "!',-.:;?"))
      return SubstituteOne(reading, word, 1, dict, bestSoFar, score);

  double best = -1;
  std::string bestWord;
  // Keeps the best rebuilt word in `best` and `bestWord`. A leading capital is restored when the
  // suggestion keeps the query's first letter; a small-letter reading whose first letter changes
  // is tried in both forms.
  auto tryCore = [&](const std::string& query, const std::string& suf) {
    for (const std::string& sug : dict.SuggestApprox(query)) {
      std::string cand = prefix + sug + suf;
      if (cand.empty()) continue;
      const bool sameFirst = !sug.empty() && sug[0] == query[0];
      if (capitalised && sameFirst) cand[0] = char(ToCapitalLetter(uint8_t(cand[0])));
      double sc = WordScore(cand, word);
      if (sc > best) {
        best = sc;
        bestWord = cand;
      }
      if (!capitalised && !sameFirst) {
        std::string up = cand;
        up[0] = char(ToCapitalLetter(uint8_t(up[0])));
        sc = WordScore(up, word);
        if (sc > best) {
          best = sc;
          bestWord = up;
        }
      }
    }
  };
  tryCore(core, suffix);
  bool replaced = false;
  if (!bestWord.empty() && best > bestSoFar) {
    *reading = bestWord;
    *score = best;
    replaced = true;
  }
  // A final '!' may be a final l.
  if (suffix == "!") {
    // The second attempt has to beat the first replacement, if there was one: "usefu!" is now
    // looked up as "useful", without a suffix.
    const double before = replaced ? best : bestSoFar;
    best = -1;
    bestWord.clear();
    tryCore(core + "l", "");
    if (!bestWord.empty() && best > before) {
      *reading = bestWord;
      *score = best;
      replaced = true;
    }
  }
  return replaced;
}

}  // namespace vuvoze::textocr
