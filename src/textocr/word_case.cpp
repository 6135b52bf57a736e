/*
 * Votes on whether a read word is lower case, upper case, an abbreviation or a number, and picks
 * again the characters that do not fit. VoteWordCase gives the class, and RevoteWord hands it to
 * RevoteChar shape by shape, which weighs the network's scores by how well each character suits
 * the class and its place. Only character and currentScore are changed; scores and bestScore stay
 * as they were for any further re-vote.
 */
#include "textocr/word_case.h"

#include <algorithm>
#include <cstring>

#include "textocr/char_result.h"

namespace vuvoze::textocr {
namespace {

// strchr would find the terminator for a zero character, which CharAt returns for a shape without
// a result, so zero is refused first.
bool In(uint8_t c, const char* set) { return c != 0 && std::strchr(set, char(c)) != nullptr; }
bool IsUpperLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
double Score(const CharResult* r, uint8_t c) {
  const int k = CharClassIndex(c);
  return k >= 0 ? r->scores[k] : 0.0;
}
uint8_t CharAt(const ShapeList* word, int i) {
  const CharResult* r = GetCharResult(word->items[i]);
  return r ? r->character : 0;
}
uint8_t CharOf(const Shape* s) {
  if (!s) return ' ';
  const CharResult* r = GetCharResult(s);
  return r ? r->character : ' ';
}

constexpr const char* kOneLike = "1l[]!I";
constexpr const char* kDigitLike = "1234567890Oo1l[]!I2zS$";
constexpr const char* kDigitLikeNotDigit = "Oo1l[]!I2zS$";

}  // namespace

bool IsLowerLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || In(c, "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB\xFC\xE6\x9C");
}

// Punctuation is neutral, a letter other than l, I, O and o refuses the word, and at least one
// digit or look-alike is required: "1-2" passes, "--" does not.
bool IsDigitLike(const ShapeList* word) {
  bool any = false;
  for (int i = 0; i < word->count; ++i) {
    const uint8_t c = CharAt(word, i);
    const bool look = In(c, "lIOo");
    if ((IsUpperLetter(c) || IsLowerLetter(c)) && !look) return false;
    any = any || look || IsDigit(c);
  }
  return any;
}

int VoteWordCase(const ShapeList* word, const CaseRules& rules) {
  const int n = word->count;
  if (n <= 1) return kCaseOther;
  double total = 0, upper = 0, lower = 0, digit = 0, other = 0;
  int periods = 0;
  auto best = [&](int i) {
    const CharResult* r = GetCharResult(word->items[i]);
    return r ? r->bestScore : 0.0;
  };
  // English ordinals: 1st, 2nd, 3rd, 4th (a final punctuation mark aside).
  if (rules.english && n >= 3) {
    int last = n - 1;
    if (In(CharAt(word, last), ".,?!;:") && n > 3) --last;
    const uint8_t c1 = CharAt(word, last - 2), c2 = CharAt(word, last - 1), c3 = CharAt(word, last);
    if ((In(c1, kOneLike) && c2 == 's' && c3 == 't') || (In(c1, "2Zz") && c2 == 'n' && c3 == 'd') ||
        (c1 == '3' && c2 == 'r' && c3 == 'd') || (In(c1, kDigitLike) && c2 == 't' && c3 == 'h')) {
      // Only the characters before the suffix are weighed. In "21st," the comma is stepped over,
      // last becomes 3, and the loop covers the 2 and the 1, both counted as digits.
      for (int i = 0; i < last - 1; ++i) {
        total += best(i);
        if (IsDigit(CharAt(word, i)) || In(CharAt(word, i), kDigitLikeNotDigit)) digit += best(i);
      }
      if (digit >= total / 2) return kCaseDigits;
    }
  }
  // French two-letter words of i, l and their look-alikes: il, or 11?
  if (rules.french && n == 2 && In(CharAt(word, 0), "iI1![]l") && In(CharAt(word, 1), "iI1![]l")) {
    const CharResult* a = GetCharResult(word->items[0]);
    const CharResult* b = GetCharResult(word->items[1]);
    if (a && b) {
      const double il = std::max(Score(a, 'i'), Score(a, 'I')) + Score(b, 'l');
      return il <= Score(a, '1') + Score(b, '1') ? kCaseDigits : kCaseLower;
    }
  }
  for (int i = 0; i < n; ++i) {
    const uint8_t c = CharAt(word, i);
    const double e = best(i);
    const bool first = i == 0, last = i == n - 1;
    total += e;
    // A character's best score is spread over the four classes, so surely read characters weigh
    // more and look-alikes vote for several classes at once.
    auto share = [&](double u, double l, double d, double o) {
      upper += u * e;
      lower += l * e;
      digit += d * e;
      other += o * e;
    };
    if (c == '0') {
      share(0.4, 0.1, 0.5, 0);
    } else if (c == '1') {
      share(0.3, 0.35, 0.35, 0);
    } else if (c == 'I') {
      share(0.5, 0.35, 0.15, 0);
    } else if (c == 'O') {
      share(0.5, 0.1, 0.4, 0);
    } else if (c == 'l') {
      share(0.2, 0.45, 0.35, 0);
    } else if (IsDigit(c)) {
      share(0, 0, 1, 0);
    } else if (IsUpperLetter(c)) {
      // A first capital is split because it opens lower-case words too: with equal scores "The"
      // reaches 2.5 / 3 = 0.83 lower, and "THE" the same upper.
      if (first)
        share(0.5, 0.5, 0, 0);
      else
        share(1, 0, 0, 0);
    } else if (IsLowerLetter(c)) {
      share(0, 1, 0, 0);
    } else if (In(c, "![]")) {
      share(0.25, 0.25, 0.25, 0.25);
    } else if ((c == '$' && first) || (c == '%' && last)) {
      share(0, 0, 1, 0);
    } else if (c == '$' || c == '%') {
      share(0, 0, 0, 1);
    } else if (c == '\'') {
      if (i >= 2 && i <= n - 3)
        share(0, 0, 0, 1);
      else
        share(1.0 / 3, 1.0 / 3, 0, 1.0 / 3);
    } else if (c == '-' || c == '/') {
      if (first || last)
        share(0, 0, 0, 0.25);
      else
        share(0.25, 0.25, 0.25, 0.25);
    } else if (c == ',' || c == '.') {
      if (last)
        share(1.0 / 3, 1.0 / 3, 0, 1.0 / 3);
      else if (first)
        share(0, 0, 0, 1);
      else
        share(0, 0, 0.5, 0.5);
    } else if (c == ';' || c == '?') {
      if (last)
        share(1.0 / 3, 1.0 / 3, 0, 1.0 / 3);
      else
        share(0, 0, 0, 1);
    } else {
      share(0, 0, 0, 1);
    }
    if (c == '.') ++periods;
  }
  if (total != 0) {
    upper /= total;
    lower /= total;
    digit /= total;
  }
  if (lower > 0.5) return kCaseLower;
  // Inner stops thin out the capitals' share: "U.S.A." with equal scores has 3 stops in 6
  // characters and an upper share of 0.47, too little for the upper-case test below.
  if (periods > 1 && double(periods) / n > 0.3 && upper > 0.3) return kCaseAbbreviation;
  if (upper > 0.5) return kCaseUpper;
  if (digit > 0.5) return kCaseDigits;
  // Look-alikes alone may give no majority: "lO" with equal scores comes to 0.35 upper, 0.275
  // lower and 0.375 digits, and is settled as a number here.
  if (IsDigitLike(word)) return kCaseDigits;
  return kCaseOther;
}

// k is the word's class. Look-alikes that suit it are raised toward the best score, then each
// class score is divided by a penalty and the highest wins. For a 0 scoring 0.9 in a word of
// capitals with O at 0.5, O rises to 0.7 while 0 falls to 0.9 / 20 = 0.045, so O is chosen.
void RevoteChar(Shape* shape, const Shape* nextShape, int i, const Shape* prevShape, int k, int n,
                const CaseRules& rules) {
  CharResult* r = GetCharResult(shape);
  if (!r || k == kCaseOther) return;
  const uint8_t ch = r->character;
  const uint8_t prev = CharOf(prevShape), next = CharOf(nextShape);
  const bool upperCase = k == kCaseUpper || k == kCaseAbbreviation;
  // Characters that fit stay.
  if ((upperCase && IsUpperLetter(ch)) || (k == kCaseLower && IsLowerLetter(ch)) ||
      (k == kCaseDigits && (IsDigit(ch) || In(ch, ".,$%"))))
    return;
  const double best = r->bestScore;
  double s[kCharClassCount];
  std::copy(r->scores, r->scores + kCharClassCount, s);
  double none = 0;  // characters that are no class (braces) score nothing
  auto at = [&](uint8_t c) -> double& {
    const int x = CharClassIndex(c);
    none = 0;
    return x >= 0 ? s[x] : none;
  };
  auto pull = [&](uint8_t c) { at(c) = (best + at(c)) / 2; };
  if (upperCase) {
    if (In(ch, "!()1]l{}")) pull('I');
    else if (In(ch, "$5s")) pull('S');
    else if (In(ch, "0o")) pull('O');
    else if (In(ch, "2z")) pull('Z');
    else if (ch == '[') {
      pull('I');
      // E is raised further than I: with a best score of 0.9 and both at 0.3, E reaches 0.7 and I
      // 0.6.
      at('E') = (2 * best + at('E')) / 3;
    } else if (In(ch, "cpuvx")) pull(uint8_t(ch - 0x20));
  } else if (k == kCaseLower) {
    if (In(ch, "!)1I]}")) {
      pull('l');
      at('t') = (3 * at('t') + best) / 4;
    } else if (In(ch, "([{")) {
      pull('l');
      pull('t');
    } else if (ch == '$') {
      pull('s');
      if (i == 0) pull('S');
    } else if (In(ch, "0OQ")) pull('o');
    else if (In(ch, "2Z")) pull('z');
    else if (In(ch, "5S")) pull('s');
    else if (ch == '9') pull('g');
    else if (ch == ';') at('i') = (2 * at('i') + best) / 3;
    else if (In(ch, "CPUVX")) pull(uint8_t(ch + 0x20));
    else if (ch == 'J') at('l') = (3 * at('l') + best) / 4;
  } else if (k == kCaseDigits) {
    if (ch == 'B') pull('8');
    else if (In(ch, "I]il")) pull('1');
    else if (In(ch, "Oo")) pull('0');
    else if (ch == 'S') pull('5');
  }
  const bool last = i == n - 1;
  // Divisors of the punctuation shared by the letter case classes.
  auto punctuation = [&](uint8_t c, bool abbreviation, double* d) {
    if (In(c, "!,:;?")) {
      *d = last ? 1 : 20;
      return true;
    }
    // An apostrophe passes in the first two or last two places, as in "l'eau" and "don't", and for
    // French also in the third, as in "qu'il".
    if (c == '\'') {
      *d = (i <= 1 || (i == 2 && rules.french) || i >= n - 2) ? 1 : 20;
      return true;
    }
    if (c == '(' || c == '[') {
      *d = i == 0 ? 1.5 : 20;
      return true;
    }
    if (c == ')' || c == ']') {
      *d = (last || (i == n - 2 && In(next, ".,?!;:"))) ? 1.5 : 20;
      return true;
    }
    if (c == '-' || c == '/') {
      *d = i == 0 ? 20 : 1.1;
      return true;
    }
    // The stops of a closing ellipsis pass too: in "wait..." n is 7, so those at 4 and 5 are
    // divided by 1.2 and the last by 1.
    if (c == '.') {
      *d = (abbreviation || last) ? 1 : (i >= n - 3 && next == '.') ? 1.2 : 20;
      return true;
    }
    return false;
  };
  auto divisor = [&](uint8_t c) -> double {
    double d = 20;
    if (upperCase) {
      if (IsUpperLetter(c)) return 1;
      if (punctuation(c, k == kCaseAbbreviation, &d)) return d;
      return 20;
    }
    if (k == kCaseLower) {
      if (IsLowerLetter(c)) return 1;
      // A capital inside the word is divided by 5 rather than 20, so a clear one can survive. It
      // goes free at the start and in places like those in "(The" and "l'Est".
      if (IsUpperLetter(c))
        return (i == 0 || (i == 1 && In(prev, "(['")) || (i == 2 && prev == '\'')) ? 1 : 5;
      if (punctuation(c, false, &d)) return d;
      return 20;
    }
    // Digits.
    if (IsDigit(c)) return 1;
    if (c == '$' || c == '(' || c == '[') return i == 0 ? 1.1 : 20;
    // A number closed by a bracket or a percent sign may end a clause: "(1887);" keeps its
    // bracket and its semicolon (divided by 20, the bracket read so poorly that the word
    // search cut it into a stop and a bracket).
    if (c == '%' || c == ')' || c == ']') return (last || (i == n - 2 && In(next, ".,?!;:"))) ? 1.1 : 20;
    if (c == ';') return last ? 1.1 : 20;
    if (In(c, "*+,-./:")) return 1.1;
    if (c == 'F') return last && rules.french ? 1.1 : 20;
    if (rules.english) {
      // end1 is for the suffix's second letter and end2 for its first, each allowing one character
      // after the suffix. In "1st," n is 4, s stands at n - 3 and t at n - 2, so neither is
      // penalised.
      const bool end1 = i == n - 1 || i == n - 2, end2 = i == n - 2 || i == n - 3;
      switch (c) {
        case 'D': return (In(prev, "ND") && end1) ? 1 : 20;
        case 'H': return (prev == 'T' && end1) ? 1 : 20;
        case 'd': return (In(prev, "nr") && end1) ? 1 : 20;
        case 'h': return (prev == 't' && end1) ? 1 : 20;
        case 'N': return (next == 'D' && end2) ? 1 : 20;
        case 'S': return (next == 'T' && end2) ? 1 : 20;
        case 'n': return (next == 'd' && end2) ? 1 : 20;
        case 's': return (next == 't' && end2) ? 1 : 20;
        case 'T': return ((end2 && next == 'H') || (end1 && prev == 'S')) ? 1 : 20;
        case 't': return ((end2 && next == 'h') || (end1 && prev == 's')) ? 1 : 20;
        default: break;
      }
    }
    return 20;
  };
  int chosen = 0;
  // Starting below 0 lets a class win even when the scores are all 0; ties keep the earlier class.
  double top = -1;
  for (int c = 0; c < kCharClassCount; ++c) {
    const double v = s[c] / divisor(g_CharClasses[size_t(c)]);
    if (v > top) {
      top = v;
      chosen = c;
    }
  }
  r->character = g_CharClasses[size_t(chosen)];
  // The stored score includes the penalty, so a character that suits its place badly also weakens
  // the word's score.
  r->currentScore = top;
}

// Going left to right, a shape sees its left neighbour already re-voted and its right one still as
// read, so the order affects the rules that look at neighbours.
void RevoteWord(ShapeList* word, int caseClass, const CaseRules& rules) {
  const int n = word->count;
  for (int i = 0; i < n; ++i)
    RevoteChar(word->items[i], i + 1 < n ? word->items[i + 1] : nullptr, i, i > 0 ? word->items[i - 1] : nullptr,
               caseClass, n, rules);
  if (rules.french && caseClass == kCaseLower && n > 2 && CharAt(word, 1) == '\'' && In(CharAt(word, 0), "I1i!")) {
    if (CharResult* r = GetCharResult(word->items[0])) r->character = 'l';
  }
}

}  // namespace vuvoze::textocr
