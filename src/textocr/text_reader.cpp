#include "textocr/text_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "textocr/char_classifier.h"
#include "textocr/char_grid.h"
#include "textocr/char_networks.h"
#include "textocr/char_result.h"
#include "textocr/dictionary.h"
#include "textocr/word_case.h"
#include "textocr/word_search.h"

namespace vuvoze::textocr {

double MeanScore(const ShapeList* word) {
  if (!word || word->count == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < word->count; ++i)
    if (const CharResult* r = GetCharResult(word->items[i])) sum += r->currentScore;
  return sum / word->count;
}

double MeanAbove25(const ShapeList* word) {
  if (!word || word->count == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < word->count; ++i)
    if (const CharResult* r = GetCharResult(word->items[i]); r && r->currentScore > kAbove25) sum += r->currentScore;
  return sum / word->count;
}

namespace {

int ShapeWidth(const Shape* s) { return s->right - s->left + 1; }
int ShapeHeight(const Shape* s) { return s->bottom - s->top + 1; }

// True when `upper` lies wholly above `lower` and, moved back along `slant` (pixels across per
// pixel up) by the distance of their middles, overlaps it by half the narrower one.
bool StackedAlongTheSlant(const Shape* upper, const Shape* lower, double slant) {
  if (upper->bottom >= lower->top) return false;
  const double dy = (lower->top + lower->bottom - upper->top - upper->bottom) / 2.0;
  const int shift = int(std::lround(slant * dy));
  const int overlap = std::min(upper->right - shift, lower->right) - std::max(upper->left - shift, lower->left) + 1;
  return 2 * overlap >= std::min(ShapeWidth(upper), ShapeWidth(lower));
}

}  // namespace

void TextReader::ReadUnreadableUpright(ShapeList* word, const WordRequest& request) {
  const int family = m_family;
  m_family = kNetFamilyUpright;
  for (int i = 0; i < word->count; ++i) {
    const CharResult* r = GetCharResult(word->items[i]);
    if (!r || r->currentScore >= kUnreadableItalic) continue;
    ShapePtr upright(CopyShape(word->items[i]));
    if (!upright) break;
    double top = r->topLine, base = r->baseLine;
    ClassifyShape(upright.get(), &top, &base, request.fixedPitch, request.pitch);
    const CharResult* u = GetCharResult(upright.get());
    if (u && u->currentScore >= kSureUpright) ReplaceShape(word, i, upright.release());
  }
  m_family = family;
}

void TextReader::JoinMarkPieces(ShapeList* word, const WordRequest& request, double slant) {
  for (int i = 0; i + 1 < word->count; ++i) {
    Shape* a = word->items[i];
    Shape* b = word->items[i + 1];
    const CharResult* ra = GetCharResult(a);
    const CharResult* rb = GetCharResult(b);
    if (!ra || !rb) continue;
    const double height = std::max(ra->baseLine - ra->topLine, rb->baseLine - rb->topLine);
    auto small = [&](const Shape* s) {
      return ShapeWidth(s) <= kMarkPieceShare * height && ShapeHeight(s) <= kMarkPieceShare * height;
    };
    if (!small(a) && !small(b)) continue;
    const bool aAbove = a->bottom < b->top;
    if (!StackedAlongTheSlant(aAbove ? a : b, aAbove ? b : a, slant)) continue;
    ShapePtr joined(AddShapes(a, b));
    if (!joined) return;
    // The pieces' reference lines are the line's where the lower one stands.
    const CharResult* lower = aAbove ? rb : ra;
    double top = lower->topLine, base = lower->baseLine;
    ClassifyShape(joined.get(), &top, &base, request.fixedPitch, request.pitch);
    const CharResult* r = GetCharResult(joined.get());
    // Only a character of two pieces is taken: a quote after a full stop leans the same way.
    if (!r || r->character == 0 || !std::strchr(kTwoPieceChars, r->character)) continue;
    ReplaceShape(word, i, joined.release());
    RemoveShape(word, i + 1);
  }
}

void RaiseRisenSmallLetters(ShapeList* word) {
  auto charOf = [&](int i) {
    const CharResult* r = GetCharResult(word->items[i]);
    return r ? char(r->character) : '\0';
  };
  // The median top of the word's letters of `references` but the i-th, or none when fewer
  // than `least`.
  auto medianTop = [&](int i, const char* references, int least) -> std::optional<int> {
    std::vector<int> tops;
    for (int j = 0; j < word->count; ++j)
      if (j != i && charOf(j) != 0 && std::strchr(references, charOf(j))) tops.push_back(word->items[j]->top);
    if (tops.empty() || int(tops.size()) < least) return std::nullopt;
    std::nth_element(tops.begin(), tops.begin() + std::ptrdiff_t(tops.size() / 2), tops.end());
    return tops[tops.size() / 2];
  };
  for (int i = 0; i < word->count; ++i) {
    CharResult* r = GetCharResult(word->items[i]);
    if (!r || r->character == 0 || !std::strchr(kXHeightLetters, r->character)) continue;
    const int top = word->items[i]->top;
    const double height = r->baseLine - r->topLine;
    const std::optional<int> xTop = medianTop(i, kXHeightReferences, 1);
    const std::optional<int> tallTop = medianTop(i, kTallReferences, 1);
    const bool aboveXHeight = xTop && *xTop - top > kRiseAboveXHeight * height;
    const bool levelWithTall = tallTop && std::abs(top - *tallTop) <= kLevelWithTall * height;
    // Two references of one kind, or one of each that the letter's top agrees with.
    const bool risen = (aboveXHeight && medianTop(i, kXHeightReferences, kRiseReferences)) ||
                       (levelWithTall && medianTop(i, kTallReferences, kRiseReferences)) ||
                       (aboveXHeight && levelWithTall);
    if (!risen) continue;
    const int small = CharClassIndex(r->character);
    if (std::strchr(kCaseTwins, r->character)) {
      const uint8_t capital = uint8_t(r->character - 'a' + 'A');
      const int k = CharClassIndex(capital);
      if (small < 0 || k < 0) continue;
      r->scores[k] = std::max(r->scores[k], r->scores[small]);
      r->character = capital;
      r->currentScore = r->scores[k];
    } else {
      if (small >= 0) r->scores[small] *= kRisenLetterFactor;
      r->currentScore *= kRisenLetterFactor;
    }
  }
}

bool TextReader::English() const { return m_dict && m_dict->GetLanguage() == Language::kEnglish; }
bool TextReader::French() const { return m_dict && m_dict->GetLanguage() == Language::kFrench; }

void TextReader::ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) {
  ClassifyShapeWith(shape, top, base, fixedPitch, pitch, m_family, English());
}

double TextReader::WordOcr(WordRequest& request) {
  ShapeList* word = request.word;
  // Italic trial: a word that leans is read again with the italic networks, and the italic
  // reading kept when it scores better than the upright one (after an italic word: better
  // than kItalicAfterItalic). On a line that leans, the line decides for the words that lean
  // too: upright networks read many italic letters confidently and wrongly (i and l as '/', w
  // as m), so their score is a poor reason to leave such a word upright. A word standing
  // upright on that line (a title or a name set upright in italic text) keeps the upright
  // reading when it scores better than the italic one, after an italic word too.
  bool italic = false;
  double c = m_prevItalic ? kItalicAfterItalic : MeanAbove25(word);
  if (word->count > 0) {
    EngineImage* img = GetListImg(word);
    const int wordSlant = img ? IsWordSlanted(img) : 0;
    const bool lineDecides = request.lineSlanted && wordSlant != 0;
    if (request.lineSlanted && !lineDecides) c = MeanAbove25(word);
    if (img && (request.lineSlanted || wordSlant != 0)) {
      ShapeList* copy = DuplicateShapeList(word);
      if (copy) {
        const int family = m_family;
        m_family = kNetFamilyItalic;
        for (int i = 0; i < copy->count; ++i) {
          Shape* s = copy->items[i];
          const CharResult* r = GetCharResult(s);
          double top = r ? r->topLine : 0.0, base = r ? r->baseLine : 0.0;
          ClassifyShape(s, &top, &base, request.fixedPitch, request.pitch);
        }
        JoinMarkPieces(copy, request, kItalicSlant);
        m_family = family;
        if (lineDecides || MeanAbove25(copy) > c) {
          FreeShapeList(word);
          word = request.word = copy;
          italic = true;
        } else {
          FreeShapeList(copy);
        }
      }
    }
  }
  if (italic) ReadUnreadableUpright(word, request);
  // Upright marks too: the zone's fusing leaves the dot of a semicolon apart from its comma
  // when they stand far apart for the line's height.
  if (!italic) JoinMarkPieces(word, request, 0.0);
  RaiseRisenSmallLetters(word);
  m_prevItalic = italic;
  request.italic = italic;
  const int family = m_family;
  if (italic) m_family = kNetFamilyItalic;  // splits and fusions of an italic word read italic
  CaseRules rules;
  rules.english = English();
  rules.french = French();
  const int k = VoteWordCase(word, rules);
  if (k != kCaseOther) RevoteWord(word, k, rules);
  double score;
  if (word->count > kMaxSearchedShapes || !m_dict || m_dict->LoadedLanguage() == Language::kNone) {
    // Without a dictionary every reading scores its plain mean, and fusing shapes then only
    // trades one unsure reading for another (on noisy pages it joins specks to letters). Only
    // an unsure wide shape whose pieces each read surely is cut: touching pairs such as "fl",
    // "ry" or "AL" are read as one poor letter otherwise.
    if (word->count <= kMaxSearchedShapes) {
      WordSearch search(*this, request.pitch, request.meanHeight, request.fixedPitch, request.place);
      if (ShapeList* cut = search.CutTouchingLetters(word, k)) {
        FreeShapeList(word);
        word = request.word = cut;
      }
      search.ClearCaches();
    }
    score = std::max(MeanScore(word), kMinReadingScore);
    request.unknown = true;
  } else {
    WordSearch search(*this, request.pitch, request.meanHeight, request.fixedPitch, request.place);
    ShapeList* better = nullptr;
    bool changed = false;
    score = search.BestHypo(word, &better, &changed, 0, k);
    search.ClearCaches();
    // A reading scoring 0 (a speck no class fits) is a poor word, not the end of the line:
    // the caller stops reading the line at 0, and would lose the words after it.
    score = std::max(score, kMinReadingScore);
    if (changed && better) {
      FreeShapeList(word);
      word = request.word = better;
    }
    request.unknown = !(search.BestCaseClass() == kCaseDigits || search.BestStatus() == kStatusInDictionary);
  }
  m_family = family;
  // Hyphen carry-over for the next line's first word.
  m_hyphenPending = false;
  if (request.place == kWordLast && word->count > 0 && word->count <= kMaxSearchedShapes) {
    const CharResult* r = GetCharResult(word->items[word->count - 1]);
    if (r && r->character == '-') {
      m_hyphenPending = true;
      m_hyphenWord.clear();
      for (int i = 0; i < word->count; ++i)
        if (const CharResult* ri = GetCharResult(word->items[i])) m_hyphenWord += char(ri->character);
    }
  }
  return score;
}

}  // namespace vuvoze::textocr
