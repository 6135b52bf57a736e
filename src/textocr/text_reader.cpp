#include "textocr/text_reader.h"

#include <algorithm>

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

bool TextReader::English() const { return m_dict && m_dict->GetLanguage() == Language::kEnglish; }
bool TextReader::French() const { return m_dict && m_dict->GetLanguage() == Language::kFrench; }

void TextReader::ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) {
  ClassifyShapeWith(shape, top, base, fixedPitch, pitch, m_family, English());
}

double TextReader::WordOcr(WordRequest& request) {
  ShapeList* word = request.word;
  // Italic trial: a word that leans and reads poorly is read again with the italic networks.
  bool italic = false;
  const double c = m_prevItalic ? kNoItalicTrial : MeanAbove25(word);
  if ((m_prevItalic || c < kNoItalicTrial) && word->count > 0) {
    EngineImage* img = GetListImg(word);
    if (img && IsWordSlanted(img) != 0) {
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
        m_family = family;
        if (MeanAbove25(copy) > c) {
          FreeShapeList(word);
          word = request.word = copy;
          italic = true;
        } else {
          FreeShapeList(copy);
        }
      }
    }
  }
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
    // Without a dictionary every reading scores its plain mean, and cutting and fusing shapes
    // then only trades one unsure reading for another (on noisy pages it joins specks to
    // letters): the word keeps its classified shapes.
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
