/*
 * Finds the best reading of a word by deciding for its shapes, from left to right, whether each is
 * kept, cut into pieces or fused with its neighbours. BestHypo recurses over these choices and
 * ProbaWord scores each complete reading with the help of the dictionary. SplitHypotheses and Fuse
 * supply the alternatives and cache them by columns alone, so the caches must be cleared before
 * another word is searched. The best score, the reading count and the stop flag are shared by all
 * levels of the recursion. CutTouchingLetters is the simpler way without a dictionary: one pass
 * that accepts only sure cuts.
 */
#include "textocr/word_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "textocr/char_result.h"
#include "textocr/dictionary.h"
#include "textocr/text_reader.h"
#include "textocr/word_correction.h"

namespace vuvoze::textocr {
namespace {

// Splitting.
constexpr double kFixedSplitWidth = 1.25;  // pitches
constexpr double kWideSplit = 3.0, kWideSplitUnsure = 2.0, kSplitUnsure = 0.95;
constexpr double kNarrowSplitUnsure = 0.8, kNarrowerSplit = 0.8, kNarrowerSplitScore = 0.2;
constexpr int kMinCut = 2, kMaxCut = 4;
constexpr double kCostPenalty = 0.1, kSplitMPenalty = 0.75, kMinSplitFactor = 0.25;
constexpr int kLastChanceInk = 4, kLastChanceFallbackInk = 6;
constexpr int kKeptHypotheses = 4;
// Fusion.
constexpr double kFusionSure = 0.8, kFusionAccept = 0.75, kFusionTightAccept = 0.5;
constexpr double kFusionWidth = 2.5, kFixedFusionWidth = 1.5, kFixedFusionAccept = 0.25, kGapPenalty = 0.1;
// Keeping: too wide to be one character.
constexpr double kFixedTooWide = 1.5, kTooWide = 3.0, kTooWidePenalty = 0.1;
constexpr double kPruneMean = 0.25, kPruneLow = 0.02;
// Cutting without a dictionary: a shape reading below kSplitUnsureShape may be cut, and its
// pieces are kept when each reads at least kSurePiece (after the cut's penalty).
constexpr double kSplitUnsureShape = 0.8, kSurePiece = 0.5;
// Lines whose pitch or letters are this tall (pixels) are not searched for cuts: no text of a
// page is printed so large, while a staff system read as a line is.
constexpr double kSearchedLineSize = 300;
// Touching letters are at most kPairWidths wide and kPairHeights high, in the line's mean
// heights: wide pairs such as "mm" or "WA" reach about 2.5, a pair with an ascender and a
// descender ("fj") about 2. Music symbols on a line of their own (beams, slurs, a staff's run
// of lines) are wider or taller, and searching them for cuts is slow and useless.
constexpr double kPairWidths = 4.0, kPairHeights = 2.5;
// Cuts tried per word without a dictionary; a touching pair of 11 pt letters at 300 dpi needs
// about a hundred, so this leaves room for several pairs at twice the resolution.
constexpr int kMaxCutTries = 1000;

double Current(const Shape* s) {
  const CharResult* r = GetCharResult(s);
  return r ? r->currentScore : 0.0;
}
// A bracket or parenthesis the networks read surely: the case rules keep one that begins or
// ends a word at two thirds of its score, which leaves it below the cut's unsure level, and
// cut, an italic bracket's foot reads as a stop.
bool IsSureBracket(const Shape* s) {
  const CharResult* r = GetCharResult(s);
  // The test for character 0 is needed because strchr also finds the terminating zero of its
  // string.
  return r && r->character && std::strchr("()[]", r->character) && r->bestScore >= kSplitUnsureShape;
}
uint8_t Char(const Shape* s) {
  const CharResult* r = GetCharResult(s);
  return r ? r->character : 0;
}
// All class scores are scaled along with the current one, so a later change to another character
// of the same shape still carries the penalty.
void ScaleResult(Shape* s, double f) {
  CharResult* r = GetCharResult(s);
  if (!r) return;
  for (double& v : r->scores) v *= f;
  r->bestScore *= f;
  r->currentScore *= f;
}

// A new shape of the given points (page coordinates); null when out of memory.
Shape* ShapeOfPoints(const std::vector<ShapePoint>& pts) {
  Shape* s = NewShape();
  if (!s) return nullptr;
  if (AddPoint(s, int(pts.size())) != 0) {
    FreeShape(s);
    return nullptr;
  }
  for (const ShapePoint& p : pts) PushPoint(s, p.x, p.y);
  return s;
}

// The pieces as a list (page coordinates), left to right; null when fewer than two.
ShapeList* PiecesOf(std::vector<std::vector<ShapePoint>> groups) {
  // Empty groups must go first, since leftOf reads the first point of each group.
  groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g.empty(); }), groups.end());
  if (groups.size() < 2) return nullptr;
  auto leftOf = [](const std::vector<ShapePoint>& g) {
    int l = g[0].x;
    for (const ShapePoint& p : g) l = std::min(l, p.x);
    return l;
  };
  std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) { return leftOf(a) < leftOf(b); });
  ShapeList* list = NewShapeList();
  if (!list) return nullptr;
  for (const auto& g : groups) {
    Shape* s = ShapeOfPoints(g);
    if (!s || PushShape(list, s) != 0) {
      // A shape that could not be pushed is not yet in the list and has to be freed on its own.
      if (s) FreeShape(s);
      FreeShapeList(list);
      return nullptr;
    }
  }
  return list;
}

// The shape's pixels as a grid (1 black), W x H from its box.
struct Grid {
  // Writing through Index is unchecked and relies on every point lying inside the shape's box.
  // Reading through At is checked, so neighbours beyond the edge count as white.
  int w, h, left, top;
  std::vector<uint8_t> px;
  explicit Grid(const Shape* s) : w(GetShapeWidth(s)), h(GetShapeHeight(s)), left(s->left), top(s->top) {
    px.assign(size_t(w) * size_t(h), 0);
    for (int i = 0; i < s->pointCount; ++i) px[Index(s->points[i].x - left, s->points[i].y - top)] = 1;
  }
  size_t Index(int x, int y) const { return size_t(y) * size_t(w) + size_t(x); }
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[Index(x, y)]; }
  // Whether a pixel of the column beside x (side -1 left, 1 right) touches row y.
  bool Touches(int x, int side, int y) const { return At(x + side, y - 1) || At(x + side, y) || At(x + side, y + 1); }
  bool ColumnWhite(int x) const {
    for (int y = 0; y < h; ++y)
      if (At(x, y)) return false;
    return true;
  }
  void ClearRun(int x, int y0, int len) {
    for (int y = y0; y < y0 + len; ++y) px[Index(x, y)] = 0;
  }
  // The points of `s` still black here, in two groups: up to column x, and right of it.
  std::vector<std::vector<ShapePoint>> PointsEitherSide(const Shape* s, int x) const {
    std::vector<std::vector<ShapePoint>> groups(2);
    for (int i = 0; i < s->pointCount; ++i) {
      const ShapePoint& pt = s->points[i];
      if (!At(pt.x - left, pt.y - top)) continue;  // the pixels cut away
      groups[pt.x - left <= x ? 0 : 1].push_back(pt);
    }
    return groups;
  }
  // 8-connected components of the black pixels, each in page coordinates.
  std::vector<std::vector<ShapePoint>> Components() const {
    // A pixel is labelled when it is pushed, not when it is popped, so it enters the stack only
    // once. Components come out in the order their first pixel is met row by row, which is why
    // PiecesOf sorts them by column afterwards.
    std::vector<int> label(px.size(), -1);
    std::vector<std::vector<ShapePoint>> out;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!At(x, y) || label[Index(x, y)] >= 0) continue;
        const int id = int(out.size());
        out.emplace_back();
        stack.push_back({x, y});
        label[Index(x, y)] = id;
        while (!stack.empty()) {
          auto [cx, cy] = stack.back();
          stack.pop_back();
          out[size_t(id)].push_back({cx + left, cy + top});
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = cx + dx, ny = cy + dy;
              if (At(nx, ny) && label[Index(nx, ny)] < 0) {
                label[Index(nx, ny)] = id;
                stack.push_back({nx, ny});
              }
            }
        }
      }
    return out;
  }
};

// The columns a group of points spans, first and last.
struct Span {
  int l, r;
};
// Needs at least one point.
Span XSpan(const std::vector<ShapePoint>& pts) {
  Span s{pts[0].x, pts[0].x};
  for (const ShapePoint& p : pts) s = {std::min(s.l, p.x), std::max(s.r, p.x)};
  return s;
}

}  // namespace

WordSearch::WordSearch(TextReader& reader, double pitch, double meanHeight, bool fixedPitch, int place)
    : m_reader(reader), m_pitch(pitch), m_height(meanHeight), m_fixed(fixedPitch), m_place(place) {
  m_rules.english = reader.English();
  m_rules.french = reader.French();
}

WordSearch::~WordSearch() { ClearCaches(); }

void WordSearch::ClearCaches() {
  // The split rows own their hypotheses, while fusion entries only point to shapes held by
  // `m_fusedKeep`; the entries and that list therefore have to go together.
  for (SplitRowData& r : m_splits)
    for (ShapeList* h : r.hypotheses) FreeShapeList(h);
  m_splits.clear();
  m_fusions2.clear();
  m_fusions3.clear();
  if (m_fusedKeep) FreeShapeList(m_fusedKeep);
  m_fusedKeep = nullptr;
}

void WordSearch::Classify(Shape* s, double* top, double* base) { m_reader.ClassifyShape(s, top, base, m_fixed, m_pitch); }

// Votes only while the class is still open. Once a class is settled it is passed down unchanged,
// so later cuts and fusions are re-voted under the same class.
int WordSearch::CaseOf(ShapeList* word, int caseClass) {
  if (caseClass != kCaseOther) return caseClass;
  const int k = VoteWordCase(word, m_rules);
  if (k != kCaseOther) RevoteWord(word, k, m_rules);
  return k;
}

// Returns the mean score, lowered when the dictionary does not know the word. The unreduced mean
// goes out separately, so that BestHypo can judge whether a correction could still win.
double WordSearch::ProbaWord(const ShapeList* word, int k, int* status, double* mean, double* minimum) {
  const int n = word->count;
  double sum = 0, lo = n ? 1e9 : 0;
  for (int i = 0; i < n; ++i) {
    sum += Current(word->items[i]);
    lo = std::min(lo, Current(word->items[i]));
  }
  const double m = n ? sum / n : 0;
  *mean = m;
  *minimum = lo;
  *status = kStatusNotLookedUp;
  const Dictionary* dict = m_reader.GetDictionary();
  if (!dict || dict->LoadedLanguage() == Language::kNone) return m;
  if (k == kCaseDigits) {
    *status = kStatusUnknown;
    return m;
  }
  if (k == kCaseOther) return m * 0.5;
  // The factors below only lower the mean, so a reading already under the best cannot win and the
  // lookup is spared.
  if (m < m_best) return m;
  const std::string text = WordText(word);
  if (dict->IsInDict(text, m_place == kWordLast)) {
    *status = kStatusInDictionary;
    return m;
  }
  // The first word of a line may end a word hyphenated on the line before. It is joined to the
  // saved part both as it stands and without that part's last character, so "exam-" and "ple" can
  // match as "example".
  if (m_place == kWordFirst && m_reader.HyphenPending()) {
    const std::string& saved = m_reader.HyphenWord();
    if (dict->IsInDict(saved + text, false) ||
        (!saved.empty() && dict->IsInDict(saved.substr(0, saved.size() - 1) + text, false))) {
      *status = kStatusInDictionary;
      return m;
    }
  }
  *status = kStatusUnknown;
  const uint8_t c0 = uint8_t(text[0]);
  const bool upperStart = c0 >= 'A' && c0 <= 'Z' && c0 != 'I';
  const bool secondLower = n > 1 && IsLowerLetter(uint8_t(text[1]));
  // With a mean of 0.8 and a lowest score of 0.6, an unknown lower-case word gets 0.56, an
  // abbreviation 0.76, and a capitalised word with a small second letter 0.72. A shape at 0.5 or
  // below makes each factor harsher.
  if (k == kCaseLower && !upperStart) return m * (lo > 0.5 ? 0.7 : 0.5);
  if (k == kCaseAbbreviation) return m * (lo > 0.5 ? 0.95 : 0.9);
  if (lo > 0.5) return m * (secondLower ? 0.9 : 0.95);
  return m * (secondLower ? 0.75 : 0.8);
}

// Settles the shapes from `p` on; those before it are already decided. `*out` stays null when
// `word` itself is the answer, otherwise it is a new list that the caller must free. A score of
// exactly 0 makes the calling levels give up as well.
double WordSearch::BestHypo(ShapeList* word, ShapeList** out, bool* changed, int p, int k, int depth) {
  *out = nullptr;
  *changed = false;
  const int n = word->count;
  // The floor of 1e-6 keeps the depth limit from being taken for the 0 that abandons the whole
  // search.
  if (depth > kMaxSearchDepth) return std::max(1e-6, MeanScore(word) * kTooWidePenalty);
  if (p >= n) {
    // The reading that reaches the limit is still scored; the flag then lets the levels above
    // return early.
    if (m_readings++ == kMaxReadings) m_stop = true;
    int status;
    double mean, minimum;
    double s = ProbaWord(word, k, &status, &mean, &minimum);
    // Longer dictionary words are accepted as certain on weaker evidence: ten or more shapes need
    // a lowest score of 0.25, six to nine need 0.5, shorter words 0.75.
    if (status == kStatusInDictionary && ((n > 9 && minimum >= 0.25) || (n > 5 && minimum >= 0.5) || minimum >= 0.75))
      s = 1.0;
    if (s > m_best) {
      m_best = s;
      m_bestCase = k;
      m_bestStatus = status;
    }
    const Dictionary* dict = m_reader.GetDictionary();
    // A correction is tried only when the unreduced mean still beats the best score. The first
    // word after a pending hyphen is left out, because it is only part of a word and its own near
    // words would mislead.
    if (status == kStatusUnknown && dict && dict->LoadedLanguage() != Language::kNone && k != kCaseDigits &&
        !(k == kCaseOther && n > 4) && mean > m_best && n >= 2 &&
        !(m_place == kWordFirst && m_reader.HyphenPending())) {
      std::string reading = WordText(word);
      double candScore = 0;
      const bool found = n == 2 ? ShortWordMatch(word, *dict, m_best, &reading, &candScore)
                                : BestApprox(k, &reading, word, *dict, m_best, &candScore);
      // The lengths must agree, since each character of the new reading is assigned to one shape.
      if (found && candScore > s && int(reading.size()) == n) {
        ShapeList* copy = CopyShapeList(word);
        if (copy) {
          for (int i = 0; i < n; ++i) {
            const uint8_t c = uint8_t(reading[size_t(i)]);
            if (Char(word->items[i]) == c) continue;
            // The new character is written into a copy of the shape, because other branches go on
            // using `word`.
            Shape* cs = CopyShape(word->items[i]);
            if (!cs) continue;
            if (CharResult* r = GetCharResult(cs)) {
              r->character = c;
              const int x = CharClassIndex(c);
              r->currentScore = x >= 0 ? r->scores[x] : 0.0;
            }
            ReplaceShape(copy, i, cs);
          }
          s = candScore;
          *out = copy;
          *changed = true;
          if (s > m_best) {
            m_best = s;
            m_bestCase = k;
            m_bestStatus = kStatusInDictionary;
          }
        }
      }
    }
    if (s > kStopScore) m_stop = true;
    return s;
  }

  // Pruning once some reading has been scored.
  if (m_best >= 0) {
    double sum = 0;
    int low = 0;
    for (int i = 0; i < p; ++i) {
      sum += Current(word->items[i]);
      low += Current(word->items[i]) < kPruneLow;
    }
    // More than four settled shapes with a mean below 0.25, or two shapes below 0.02, end the
    // branch with a quarter of the word's mean as its score.
    if ((p > 4 && sum / p < kPruneMean) || low > 1) {
      double all = 0;
      for (int i = 0; i < n; ++i) all += Current(word->items[i]);
      return all / (4.0 * n);
    }
    // Credits the unsettled shapes with a full 1: with n 5, p 2 and a sum of 0.9 the bound is (0.9
    // + 3) / 5 = 0.78, and a better reading already found ends the branch.
    const double bound = (sum + n - p) / n;
    if (bound < m_best) return bound;
  }

  // Each candidate: its score and the word it reads (null: `word` itself unchanged).
  struct Candidate {
    double score = -1;
    ShapeList* word = nullptr;
    bool owned = false;  // word must be freed unless it wins
  };
  // Clearing the fields makes a repeated call on the same candidate do nothing.
  auto release = [](Candidate& c) {
    if (c.owned && c.word) FreeShapeList(c.word);
    c.word = nullptr;
    c.owned = false;
  };
  // Runs the search on `w` (owned when `own`) and makes a candidate of it.
  auto explore = [&](ShapeList* w, bool own, int kk, Candidate& c) {
    // Going on at p + 1 settles only the shape now at `p`. The later pieces of a cut are examined
    // in their turn and may be cut or fused again.
    ShapeList* o = nullptr;
    bool ch = false;
    c.score = BestHypo(w, &o, &ch, p + 1, kk, depth + 1);
    if (ch && o) {
      // The deeper search returned a list of its own, so the one passed in is no longer needed.
      if (own) FreeShapeList(w);
      c.word = o;
      c.owned = true;
    } else {
      c.word = own ? w : nullptr;
      c.owned = own;
    }
  };
  // Hands the candidate's list over to the caller, so a finished candidate must not be released
  // afterwards.
  auto finish = [&](Candidate& c) {
    if (c.word) {
      *out = c.word;
      *changed = true;
    }
    return c.score;
  };

  Shape* s = word->items[p];
  const int w = GetShapeWidth(s);
  // Such a shape is not searched as a single character. It stands at a tenth of the word's mean,
  // so that nearly any cut wins over it.
  const bool tooWide = m_fixed ? w > kFixedTooWide * m_pitch : w > kTooWide * m_pitch;
  Candidate keep, split, fuse3, fuse2;
  bool keepDone = false;
  if (tooWide) {
    keep.score = MeanScore(word) * kTooWidePenalty;
    keepDone = true;
  } else if (Current(s) >= kKeepThreshold) {
    // A well-read shape is tried as it is first: this often gives a high best score early, which
    // prunes the cuts and fusions that follow. A doubtful shape is kept only as the last attempt,
    // further down.
    explore(word, false, k, keep);
    keepDone = true;
    if (keep.score == 0) {
      release(keep);
      return 0;
    }
    if (m_stop) return finish(keep);
  }
  if (m_pitch < 300 && m_height < 300) {
    int row = -1;
    const int count = SplitHypotheses(word, p, k, &row);
    for (int j = 0; j < count; ++j) {
      ShapeList* w2 = GenereSplit(row, word, p, j);
      if (!w2) continue;
      Candidate c;
      explore(w2, true, CaseOf(w2, k), c);
      if (c.score == 0) {
        release(c);
        release(keep);
        release(split);
        return 0;
      }
      if (m_stop) {
        release(keep);
        release(split);
        return finish(c);
      }
      // Only the best cut survives; each loser is freed at once, so at most one split list is held
      // during the loop.
      if (c.score > split.score) {
        release(split);
        split = c;
      } else {
        release(c);
      }
    }
  }
  // False means a zero score, on which the level gives up. A fusion that is not possible counts as
  // true and leaves the candidate at -1.
  auto tryFusion = [&](ShapeList* fw, Candidate& c) {
    if (!fw) return true;
    explore(fw, true, CaseOf(fw, k), c);
    return c.score != 0;
  };
  if (n - p >= 3 && !tryFusion(TestFusion3(word, p, k), fuse3)) {
    release(keep), release(split), release(fuse3);
    return 0;
  }
  if (n - p >= 2 && !tryFusion(TestFusion2(word, p, k), fuse2)) {
    release(keep), release(split), release(fuse3), release(fuse2);
    return 0;
  }
  if (!keepDone) {
    explore(word, false, k, keep);
    if (keep.score == 0) {
      release(keep), release(split), release(fuse3), release(fuse2);
      return 0;
    }
  }
  // The comparison is strict, so on equal scores the unchanged word is preferred.
  Candidate* best = &keep;
  for (Candidate* c : {&split, &fuse3, &fuse2})
    if (c->score > best->score) best = c;
  for (Candidate* c : {&keep, &split, &fuse3, &fuse2})
    if (c != best) release(*c);
  return finish(*best);
}

bool WordSearch::WorthSplitting(const Shape* s, double score) const {
  const double w = GetShapeWidth(s), a = m_pitch;
  if (m_fixed) return w > kFixedSplitWidth * a;
  // The narrower the shape, the worse it must read. At a pitch of 20, one wider than 60 is always
  // searched, one over 40 when it scores below 0.95, one over 20 below 0.8, and one over 16 only
  // below 0.2.
  return w > kWideSplit * a || (w > kWideSplitUnsure * a && score < kSplitUnsure) ||
         (w > a && score < kNarrowSplitUnsure) || (w > kNarrowerSplit * a && score < kNarrowerSplitScore);
}

// Looks for columns where a thin bridge of at most `maxCut` pixels joins two parts. The returned
// pieces belong to the caller, and each cut records its cost in pixels and its column.
std::vector<WordSearch::Cut> WordSearch::FindSplit(const Shape* shape, int maxCut) const {
  std::vector<Cut> cuts;
  const Grid g(shape);
  const int W = g.w, a = int(m_pitch);
  int lo, hi;
  // Fixed pitch looks only near one pitch: with a pitch of 20 and a width of 42, columns 16 to 23.
  // Proportional text allows far more: at the same pitch and a width of 50, columns 5 to 44.
  if (m_fixed) {
    lo = std::max(a - a / 5, 1);
    hi = std::min(a + a / 5, W - a + a / 5);
  } else {
    lo = std::max(a / 4, 1);
    hi = std::min(5 * a / 2, W - std::max(a / 4, 2));
  }
  struct Run {
    int y0, len;
  };
  // Each try cuts a copy of the shape's grid; one copy is kept for all tries.
  Grid cut = g;
  auto tryCut = [&](int x, const std::vector<Run>& runs) -> bool {
    ++m_cutTries;
    std::copy(g.px.begin(), g.px.end(), cut.px.begin());
    int cost = 0;
    for (const Run& r : runs) {
      cut.ClearRun(x, r.y0, r.len);
      cost += r.len;
    }
    std::vector<std::vector<ShapePoint>> groups;
    // A white column parts the shape by position. If black remains there, the shape may still have
    // fallen apart into components, which are then used instead.
    if (cut.ColumnWhite(x)) {
      groups = cut.PointsEitherSide(shape, x);
    } else {
      groups = cut.Components();
      if (groups.size() < 2) return false;
      // Components lying over each other (an i's dot, an accent) stay one piece.
      for (bool merged = true; merged && groups.size() > 1;) {
        // Each merge restarts the comparison, because the erased group shifts the indexes and the
        // merged one spans more columns. A dot over columns 10 to 13 and a stem over 9 to 14 share
        // 4 columns, at least half of the narrower, and are joined.
        merged = false;
        for (size_t i = 0; i < groups.size() && !merged; ++i)
          for (size_t j = i + 1; j < groups.size() && !merged; ++j) {
            const Span si = XSpan(groups[i]), sj = XSpan(groups[j]);
            const int overlap = std::min(si.r, sj.r) - std::max(si.l, sj.l) + 1;
            const int narrower = std::min(si.r - si.l + 1, sj.r - sj.l + 1);
            if (2 * overlap >= narrower) {
              groups[i].insert(groups[i].end(), groups[j].begin(), groups[j].end());
              groups.erase(groups.begin() + std::ptrdiff_t(j));
              merged = true;
            }
          }
      }
    }
    ShapeList* pieces = PiecesOf(std::move(groups));
    if (!pieces) return false;
    cuts.push_back({pieces, cost, x});
    return true;
  };
  // The try counter is a member that runs on across shapes, so the limit bounds the work for a
  // whole word and not for one shape.
  for (int x = lo; x < hi && int(cuts.size()) < kMaxSplitHypotheses && m_cutTries < m_cutTryLimit; ++x) {
    std::vector<Run> candidates;
    for (int y = 0; y < g.h;) {
      if (!g.At(x, y)) {
        ++y;
        continue;
      }
      const int y0 = y;
      while (y < g.h && g.At(x, y)) ++y;
      const int len = y - y0;
      int leftCount = 0, rightCount = 0, leftAt = -1, rightAt = -1;
      for (int yy = y0; yy < y0 + len; ++yy) {
        if (g.Touches(x, -1, yy)) ++leftCount, leftAt = yy;
        if (g.Touches(x, 1, yy)) ++rightCount, rightAt = yy;
      }
      // A run with black on one side only does not join the two parts, so cutting it would not
      // help.
      if (!leftCount || !rightCount) continue;
      // A run over rows 10 to 14 that meets the left side only at row 10 costs one pixel instead
      // of five, and so passes a `maxCut` of 2.
      Run run{y0, len};
      // A bridge that meets one side at a single end pixel is cut there only.
      if (leftCount == 1 && (leftAt == y0 || leftAt == y0 + len - 1))
        run = {leftAt, 1};
      else if (rightCount == 1 && (rightAt == y0 || rightAt == y0 + len - 1))
        run = {rightAt, 1};
      if (run.len <= maxCut) candidates.push_back(run);
    }
    // Runs were collected by growing y, so the three with the greatest y remain; this also keeps
    // the number of pairs small.
    if (candidates.size() > 3) candidates.erase(candidates.begin(), candidates.end() - 3);
    bool done = false;
    // Single bridges come first as they remove less ink; pairs are tried only when none of them
    // parts the shape. Each column yields at most one cut.
    for (const Run& r : candidates)
      if ((done = tryCut(x, {r}))) break;
    for (size_t i = 0; i < candidates.size() && !done; ++i)
      for (size_t j = 0; j < candidates.size() && !done; ++j)
        if (i != j) done = tryCut(x, {candidates[i], candidates[j]});
  }
  return cuts;
}

// Cuts straight down through the ink when no thin bridge helped. Columns in `used` were tried
// before and are skipped.
std::vector<WordSearch::Cut> WordSearch::LastChanceSplit(const Shape* shape, const std::vector<int>& used) const {
  std::vector<Cut> cuts;
  const Grid g(shape);
  const int W = g.w, a = int(m_pitch);
  std::vector<int> ink(size_t(W), 0);
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < g.h; ++y) ink[size_t(x)] += g.At(x, y);
  int start, end, step = 1;
  if (m_fixed) {
    start = a - a / 5;
    end = std::min(a + a / 5, W + a / 5 - a);
  } else {
    start = a / 2;
    end = std::min(2 * a, W - a / 4);
    // Samples the range instead of visiting every column: with a pitch of 20 and a width of 60 the
    // range is 10 to 40 and the step 4, giving columns 10, 14 and so on up to 38.
    step = std::max((end - start + 4) / 7, 1);
  }
  auto at = [&](int x) {
    std::vector<std::vector<ShapePoint>> groups(2);
    // No pixel is removed; column x goes with the left piece, and its ink becomes the cost.
    for (int i = 0; i < shape->pointCount; ++i)
      groups[shape->points[i].x - g.left <= x ? 0 : 1].push_back(shape->points[i]);
    if (ShapeList* pieces = PiecesOf(std::move(groups))) cuts.push_back({pieces, ink[size_t(x)], x});
  };
  int smallest = -1;
  for (int x = std::max(start, 0); x <= end && x < W && int(cuts.size()) < kMaxSplitHypotheses; x += step) {
    if (std::find(used.begin(), used.end(), x) != used.end()) continue;
    if (smallest < 0 || ink[size_t(x)] < ink[size_t(smallest)]) smallest = x;
    if (ink[size_t(x)] <= kLastChanceInk) at(x);
  }
  // If no column was light enough, the one with the least ink is used: in fixed pitch whatever its
  // ink, otherwise only up to 6 pixels.
  if (cuts.empty() && smallest >= 0 && (m_fixed || ink[size_t(smallest)] <= kLastChanceFallbackInk)) at(smallest);
  return cuts;
}

// Gives the number of ways to cut shape `k` and, through `row`, where they are cached. The pieces
// are classified, re-voted and penalised here once; later calls for the same columns reuse them.
int WordSearch::SplitHypotheses(const ShapeList* word, int k, int caseClass, int* row) {
  Shape* S = word->items[k];
  const CharResult* R = GetCharResult(S);
  if (!R) return 0;
  const double s = R->currentScore;
  if (!WorthSplitting(S, s) || !CouldBeTouchingLetters(S)) return 0;
  for (size_t i = 0; i < m_splits.size(); ++i)
    if (m_splits[i].left == S->left && m_splits[i].right == S->right) {
      *row = int(i);
      return int(m_splits[i].hypotheses.size());
    }
  if (int(m_splits.size()) >= kCacheRows) {
    std::fprintf(stderr, "too many split hypotheses in one word\n");
    return 0;
  }
  // The thickest bridge to cut grows with the line: a distance of 12 between top and base line
  // allows 3 pixels, and the limits are 2 and 4.
  const int P = std::clamp(int((R->baseLine - R->topLine) / 4), kMinCut, kMaxCut);
  // The row is added before the search, so a shape without usable cuts is remembered as empty and
  // not searched again.
  m_splits.push_back({S->left, S->right, {}});
  *row = int(m_splits.size() - 1);
  const int n = word->count;
  const double a = m_pitch;
  std::vector<Cut> cuts = FindSplit(S, P);
  bool lastChance = false;
  if (cuts.empty()) {
    // In proportional text a shape that reads at 0.5 or better is not cut by force.
    if (!m_fixed && s >= 0.5) return 0;
    cuts = LastChanceSplit(S, {});
    lastChance = true;
  }
  struct Kept {
    ShapeList* pieces;
    double t;
  };
  std::vector<Kept> kept;
  std::vector<int> tried;
  auto pairScore = [&](const ShapeList* h) {
    const double t1 = Current(h->items[0]);
    if (h->count < 2) return t1;
    const double t2 = Current(h->items[1]), w2 = GetShapeWidth(h->items[1]);
    if ((!m_fixed && w2 <= 2 * a && t2 > t1) || (m_fixed && w2 <= kFixedSplitWidth * a)) return (t1 + t2) / 2;
    return t1;
  };
  auto evaluate = [&](std::vector<Cut>& list) {
    for (Cut& c : list) {
      tried.push_back(c.column);
      ShapeList* h = c.pieces;
      const int m = h->count;
      double top = R->topLine, base = R->baseLine;
      // The outer pieces take their neighbours from the word, the inner ones from the other
      // pieces. With `alone` the next piece is treated as a blank, since it has not been
      // classified yet.
      auto revote = [&](int i, bool alone) {
        if (caseClass == kCaseOther) return;
        const Shape* prev = i == 0 ? (k > 0 ? word->items[k - 1] : nullptr) : h->items[i - 1];
        const Shape* next = alone ? nullptr : i == m - 1 ? (k + 1 < n ? word->items[k + 1] : nullptr) : h->items[i + 1];
        RevoteChar(h->items[i], next, k + i, prev, caseClass, n, m_rules);
      };
      auto classifyAll = [&] {
        for (int i = 0; i < m; ++i)
          if (!GetCharResult(h->items[i])) Classify(h->items[i], &top, &base);
      };
      // Classifying is put off as far as possible: the first piece alone decides whether a cut
      // looks promising, and the others follow only if their result is needed.
      if (!GetCharResult(h->items[0])) Classify(h->items[0], &top, &base);
      double t = GetCharResult(h->items[0]) ? GetCharResult(h->items[0])->bestScore : 0.0;
      const double w2 = GetShapeWidth(h->items[1]);
      if ((!m_fixed && w2 <= 2 * a && t > 0.1) || (m_fixed && w2 <= kFixedSplitWidth * a)) {
        classifyAll();
        for (int i = 0; i < m; ++i) revote(i, false);
        const double t2 = Current(h->items[1]);
        // In proportional text a second piece can only raise the score, as it may itself be cut
        // later; in fixed pitch it counts either way.
        if (m_fixed || t2 >= t) t = (t + t2) / 2;
      } else {
        revote(0, true);
      }
      // A proportional shape reading at 0.6 needs a cut that scores above 0.48, and never 0.25 or
      // less. In fixed pitch 0.1 suffices, and a last-chance cut is kept regardless.
      const bool keep = m_fixed ? (t > 0.1 || lastChance) : (t > 0.8 * s && t > 0.25);
      if (!keep) {
        FreeShapeList(h);
        continue;
      }
      classifyAll();
      for (int i = 0; i < m; ++i) revote(i, false);
      // Three pixels cut give a factor of 0.7, and 0.525 if the whole shape read as m, whose
      // arches part easily into other letters. Nine pixels would leave 0.1, so the floor of 0.25
      // applies.
      double f = 1.0 - kCostPenalty * c.cost;
      if (R->character == 'm') f *= kSplitMPenalty;
      f = std::max(f, kMinSplitFactor);
      for (int i = 0; i < m; ++i) ScaleResult(h->items[i], f);
      // Neighbouring columns often give the same two characters, so a cut is compared with the one
      // kept just before and only one of the two stays.
      if (!kept.empty()) {
        ShapeList* prev = kept.back().pieces;
        const bool sameFirst = Char(prev->items[0]) == Char(h->items[0]);
        const bool sameSecond = Char(prev->items[1]) == Char(h->items[1]) ||
                                (m_fixed && GetShapeWidth(prev->items[1]) > kFixedTooWide * a &&
                                 GetShapeWidth(h->items[1]) > kFixedTooWide * a);
        if (sameFirst && sameSecond) {
          if (t > pairScore(prev)) {
            FreeShapeList(prev);
            kept.back() = {h, t};
          } else {
            FreeShapeList(h);
          }
          continue;
        }
      }
      kept.push_back({h, t});
    }
    list.clear();
  };
  evaluate(cuts);
  // The bridge cuts gave nothing usable, so forced cuts get a turn, leaving out the columns
  // already tried.
  if (kept.empty() && !((!m_fixed && s >= 0.5) || lastChance)) {
    std::vector<Cut> more = LastChanceSplit(S, tried);
    lastChance = true;
    evaluate(more);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& x, const Kept& y) {
    return Current(x.pieces->items[0]) > Current(y.pieces->items[0]);
  });
  // More than four may remain: the weakest goes only while its first piece also scores below a
  // third of the best one's, such as below 0.3 against 0.9.
  while (int(kept.size()) > kKeptHypotheses &&
         Current(kept.back().pieces->items[0]) < Current(kept.front().pieces->items[0]) / 3) {
    FreeShapeList(kept.back().pieces);
    kept.pop_back();
  }
  // From here the cache owns the pieces, and ClearCaches frees them.
  for (const Kept& kk : kept) m_splits[size_t(*row)].hypotheses.push_back(kk.pieces);
  return int(kept.size());
}

bool WordSearch::CouldBeTouchingLetters(const Shape* s) const {
  if (m_pitch >= kSearchedLineSize || m_height >= kSearchedLineSize) return false;
  // With a mean height of 20, shapes up to 80 wide and 50 high pass.
  return GetShapeWidth(s) <= kPairWidths * m_height && GetShapeHeight(s) <= kPairHeights * m_height;
}

// Returns a new word that the caller must free, or null when nothing was cut. The word passed in
// is left as it is.
ShapeList* WordSearch::CutTouchingLetters(const ShapeList* word, int caseClass) {
  ShapeList* out = nullptr;
  const ShapeList* w = word;
  // The counter is never reset here, so the limit is set relative to its present value.
  m_cutTryLimit = m_cutTries + kMaxCutTries;
  for (int p = 0; p < w->count && w->count < kMaxSearchDepth && m_cutTries < m_cutTryLimit; ++p) {
    const double cur = Current(w->items[p]);
    if (cur >= kSplitUnsureShape || IsSureBracket(w->items[p])) continue;
    int row = -1;
    const int count = SplitHypotheses(w, p, caseClass, &row);
    int best = -1;
    double bestMean = cur;
    for (int j = 0; j < count; ++j) {
      const ShapeList* h = SplitRow(row)[size_t(j)];
      double sum = 0, lo = 1;
      for (int i = 0; i < h->count; ++i) {
        sum += Current(h->items[i]);
        lo = std::min(lo, Current(h->items[i]));
      }
      // Every piece must read well, not just their mean: for a shape at 0.6, pieces of 0.7 and
      // 0.55 win with 0.625, while 0.9 and 0.45 are refused despite a mean of 0.675.
      if (lo >= kSurePiece && sum / h->count > bestMean) {
        best = j;
        bestMean = sum / h->count;
      }
    }
    if (best < 0) continue;
    ShapeList* cut = GenereSplit(row, w, p, best);
    if (!cut) break;
    // Steps over the new pieces, so that they are not cut again in this pass.
    p += SplitRow(row)[size_t(best)]->count - 1;
    // The earlier list may be freed only now, because GenereSplit was still reading it through
    // `w`.
    if (out) FreeShapeList(out);
    w = out = cut;
  }
  return out;
}

// Builds a copy of the word in which shape `k` is replaced by the pieces of hypothesis `j`. The
// caller owns it; null means that memory ran out.
ShapeList* WordSearch::GenereSplit(int row, const ShapeList* word, int k, int j) {
  ShapeList* copy = CopyShapeList(word);
  if (!copy) return nullptr;
  const ShapeList* h = m_splits[size_t(row)].hypotheses[size_t(j)];
  RemoveShape(copy, k);
  for (int i = 0; i < h->count; ++i) {
    // The pieces are shared with the cache; each word gets its own copy, since re-votes and
    // corrections write into a shape's result.
    Shape* piece = CopyShape(h->items[i]);
    if (!piece || InsertShape(copy, k + i, piece) != 0) {
      if (piece) FreeShape(piece);
      FreeShapeList(copy);
      return nullptr;
    }
  }
  return copy;
}

// Gives a new word in which `count` shapes from `k` on are joined into one, or null when they
// should stay apart. The caller must make sure that this many shapes are left, as BestHypo does.
ShapeList* WordSearch::Fuse(const ShapeList* word, int k, int count, int caseClass) {
  const int n = word->count;
  const Shape* L = word->items[k];
  const Shape* Rt = word->items[k + count - 1];
  // The gap counts the white columns between two boxes: a right edge at 20 and a left edge at 23
  // give 2, and overlapping boxes give a negative number.
  int g[2] = {word->items[k + 1]->left - L->right - 1, count == 3 ? Rt->left - word->items[k + 1]->right - 1 : 0};
  int left = L->left, right = L->right;
  double mean = 0;
  for (int i = 0; i < count; ++i) {
    left = std::min(left, word->items[k + i]->left);
    right = std::max(right, word->items[k + i]->right);
    mean += Current(word->items[k + i]);
  }
  mean /= count;
  const int width = right - left + 1;
  // At most two pixels, and less on small lines: a mean height of 15 gives 1.5, so a gap of 1
  // passes and a gap of 2 does not.
  const double a = m_pitch, maxGap = std::min(m_height / 10, 2.0);
  if (m_fixed) {
    if (width > kFixedFusionWidth * a) return nullptr;
  } else {
    if (count == 2) {
      const uint8_t c1 = Char(L), c2 = Char(Rt);
      // These pairs can read surely and still be one broken letter, as "cl" for d or "rn" for m,
      // so they are exempt from the refusal of well-read, separate shapes.
      const bool pair = (c1 == 'c' && c2 == 'l') || (c1 == 'l' && c2 == 'i') || (c1 == 'r' && c2 == 'n');
      if (mean >= kFusionSure && g[0] > 0 && !pair) return nullptr;
      if (g[0] > maxGap) return nullptr;
    } else {
      if (mean >= kFusionSure || g[0] > maxGap || g[1] > maxGap) return nullptr;
    }
    if (width >= kFusionWidth * a) return nullptr;
  }
  std::vector<FusionEntry>& cache = count == 2 ? m_fusions2 : m_fusions3;
  Shape* fused = nullptr;
  for (const FusionEntry& e : cache)
    if (e.left == L->left && e.right == Rt->right) {
      // Refusals are cached too, which saves classifying the same union again in another branch.
      if (!e.accepted) return nullptr;
      fused = e.fused;
    }
  if (!fused) {
    Shape* f = AddShapes(L, word->items[k + 1]);
    if (f && count == 3) {
      Shape* f3 = AddShapes(f, Rt);
      // The union of the first two shapes was only a step towards the triple and is not kept.
      FreeShape(f);
      f = f3;
    }
    if (!f) return nullptr;
    const CharResult* lr = GetCharResult(L);
    double top = lr ? lr->topLine : 0, base = lr ? lr->baseLine : 0;
    Classify(f, &top, &base);
    if (caseClass != kCaseOther)
      RevoteChar(f, k + count < n ? word->items[k + count] : nullptr, k, k > 0 ? word->items[k - 1] : nullptr,
                 caseClass, n - (count - 1), m_rules);
    const double cur = Current(f);
    bool accept;
    if (m_fixed) {
      accept = cur > kFixedFusionAccept;
    } else if (count == 2) {
      // A union is accepted if it reads better than its parts on average or reaches 0.75; parts
      // without a white column between them need only 0.5.
      accept = cur > mean || cur >= kFusionAccept || (g[0] < 1 && cur >= kFusionTightAccept);
      // A gap of 2 columns multiplies the scores by 1 / 1.2, about 0.83; touching or overlapping
      // parts lose nothing.
      if (accept) ScaleResult(f, 1.0 / (1.0 + kGapPenalty * std::max(g[0], 0)));
    } else {
      accept = cur > mean || cur >= kFusionAccept;
      if (accept) ScaleResult(f, 1.0 / (1.0 + kGapPenalty * std::max((g[0] + g[1]) / 2, 0)));
    }
    if (int(cache.size()) < kCacheRows) {
      if (accept) {
        if (!m_fusedKeep) m_fusedKeep = NewShapeList();
        // The list keeps the fused shape alive for as long as the cache entry points to it.
        if (m_fusedKeep && PushShape(m_fusedKeep, f) == 0) {
          cache.push_back({L->left, Rt->right, true, f});
        }
      } else {
        cache.push_back({L->left, Rt->right, false, nullptr});
      }
    } else {
      std::fprintf(stderr, "too many fusion hypotheses in one word\n");
    }
    if (!accept) {
      // A count of 0 means that no list holds the shape, so it has to be freed here.
      if (f->refCount == 0) FreeShape(f);
      return nullptr;
    }
    fused = f;
  }
  ShapeList* copy = CopyShapeList(word);
  // The word gets its own copy, so that later re-votes and corrections do not change the cached
  // shape.
  Shape* mine = CopyShape(fused);
  if (!copy || !mine) {
    if (copy) FreeShapeList(copy);
    if (mine) FreeShape(mine);
    if (fused->refCount == 0) FreeShape(fused);
    return nullptr;
  }
  if (fused->refCount == 0) FreeShape(fused);  // not cached (the cache was full)
  // Removing at `k` each time is right because the following shapes move up by one.
  for (int i = 0; i < count; ++i) RemoveShape(copy, k);
  if (InsertShape(copy, k, mine) != 0) {
    FreeShape(mine);
    FreeShapeList(copy);
    return nullptr;
  }
  return copy;
}

ShapeList* WordSearch::TestFusion2(const ShapeList* word, int k, int caseClass) { return Fuse(word, k, 2, caseClass); }
ShapeList* WordSearch::TestFusion3(const ShapeList* word, int k, int caseClass) { return Fuse(word, k, 3, caseClass); }

}  // namespace vuvoze::textocr
