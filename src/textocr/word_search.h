#pragma once
// The search for a word's best reading. Position by position the word's shapes are kept,
// split into pieces (touching letters) or fused with the next one or two (broken letters);
// every complete reading is scored against the dictionary and, when unknown, corrected.
// Cut and fused shapes are cached for the word, so the search classifies each only once.

#include <climits>
#include <string>
#include <vector>

#include "textocr/shape.h"
#include "textocr/word_case.h"

namespace vuvoze::textocr {

class TextReader;

// Dictionary status of a reading.
constexpr int kStatusUnknown = 0;
constexpr int kStatusInDictionary = 1;
constexpr int kStatusNotLookedUp = 2;

// Search limits.
constexpr int kMaxReadings = 100;        // complete readings scored before the search may stop
constexpr double kStopScore = 0.95;      // a reading this good ends the search
constexpr int kMaxSearchDepth = 40;      // positions (splits add shapes); deeper gives no reading
constexpr int kCacheRows = 100;          // split rows and fusions remembered per word
constexpr int kMaxSplitHypotheses = 20;  // from one search for cuts
constexpr double kKeepThreshold = 0.25;  // shapes scoring less are searched last

class WordSearch {
 public:
  WordSearch(TextReader& reader, double pitch, double meanHeight, bool fixedPitch, int place);
  ~WordSearch();
  WordSearch(const WordSearch&) = delete;
  WordSearch& operator=(const WordSearch&) = delete;

  // The best score reachable from `position`; a better word than `word` comes back through
  // `out` (owned by the caller) with changed = true.
  double BestHypo(ShapeList* word, ShapeList** out, bool* changed, int position, int caseClass, int depth = 0);
  // The score of a complete reading; its dictionary status, mean and minimum come back.
  double ProbaWord(const ShapeList* word, int caseClass, int* status, double* mean, double* minimum);

  int BestCaseClass() const { return m_bestCase; }
  int BestStatus() const { return m_bestStatus; }
  int Readings() const { return m_readings; }

  // Split hypotheses of the shape at k: the count and the cache row holding them. Only a shape
  // of touching letters' size is searched.
  int SplitHypotheses(const ShapeList* word, int k, int caseClass, int* row);
  const std::vector<ShapeList*>& SplitRow(int row) const { return m_splits[size_t(row)].hypotheses; }
  // A copy of `word` with the shape at k replaced by the pieces of hypothesis j of `row`.
  ShapeList* GenereSplit(int row, const ShapeList* word, int k, int j);
  // A copy of `word` with shapes k and k+1 (k+2) fused, or null when the fusion is refused.
  ShapeList* TestFusion2(const ShapeList* word, int k, int caseClass);
  ShapeList* TestFusion3(const ShapeList* word, int k, int caseClass);
  // The search without a dictionary, where no reading can be checked: only touching letters
  // are cut. Each shape worth splitting that reads worse than kSplitUnsureShape is replaced by
  // the pieces of its best split when every piece reads at least kSurePiece and the pieces
  // read better on average than the shape. Returns the new word (owned by the caller), or null
  // when no shape was cut. The cuts tried for one word are bounded, so a line of music
  // symbols costs little.
  ShapeList* CutTouchingLetters(const ShapeList* word, int caseClass);
  // Whether `s` has the size of touching letters of the line.
  bool CouldBeTouchingLetters(const Shape* s) const;
  // The cuts tried so far through this word's shapes.
  int CutTries() const { return m_cutTries; }
  // Empties the caches (after each word).
  void ClearCaches();

  // Cuts through the shape: hypotheses (two or more pieces, page coordinates) with their
  // costs and columns. `maxCut` is the longest run that may be cut.
  struct Cut {
    ShapeList* pieces;  // owned by the caller
    int cost;
    int column;
  };
  std::vector<Cut> FindSplit(const Shape* shape, int maxCut) const;
  std::vector<Cut> LastChanceSplit(const Shape* shape, const std::vector<int>& usedColumns) const;

 private:
  struct SplitRowData {
    int left, right;
    std::vector<ShapeList*> hypotheses;
  };
  struct FusionEntry {
    int left, right;
    bool accepted;
    Shape* fused;
  };
  void Classify(Shape* s, double* top, double* base);
  bool WorthSplitting(const Shape* s, double score) const;
  int CaseOf(ShapeList* word, int caseClass);
  ShapeList* Fuse(const ShapeList* word, int k, int count, int caseClass);

  TextReader& m_reader;
  CaseRules m_rules;
  double m_pitch, m_height;
  bool m_fixed;
  int m_place;
  double m_best = -1.0;  // no reading scored yet
  int m_bestCase = kCaseOther;
  int m_bestStatus = kStatusNotLookedUp;
  int m_readings = 1;
  bool m_stop = false;
  std::vector<SplitRowData> m_splits;
  std::vector<FusionEntry> m_fusions2, m_fusions3;
  ShapeList* m_fusedKeep = nullptr;  // holds a reference to every cached fused shape
  mutable int m_cutTries = 0;        // cuts tried by FindSplit
  int m_cutTryLimit = INT_MAX;       // FindSplit stops trying here
};

}  // namespace vuvoze::textocr
