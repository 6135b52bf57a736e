/*
 * Turns shape measurements into a fuzzy score, and reads the page's row runs and staff-line rows.
 */
#include "recognition/classifiers/clef_shape.h"

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

double ScoreClefItems(const ClefItem* items, const double* values, int n) {
  std::vector<FuzzyCriterion> c(size_t(n) + 1);
  for (int i = 0; i < n; ++i)
    c[size_t(i)] = FuzzyCriterion{items[i].weight, items[i].lo, items[i].hi, items[i].p1, items[i].p2, values[i], 0};
  // The value 0 lies on this item's 0 .. 1 plateau, so FuzzyScore gets one fully met criterion of
  // weight 1 even when n is 0.
  c[size_t(n)] = FuzzyCriterion{1, 0, 1, 0, 1, 0, 0};
  return FuzzyScore(c.data(), n + 1);
}

PageRun RunAt(const CRecogPage& page, int x, int y) {
  PageRun r;
  if (y < 0 || y >= page.Height() || x < 0 || x >= page.Width()) {
    // An empty run: end does not pass x, so a loop stepping to end must check for progress.
    r.start = r.end = x;
    return r;
  }
  int16_t s = int16_t(x), e = 0;
  r.black = GetRowRun(page, &s, &e, y) == 0;
  r.start = s;
  r.end = e;
  return r;
}

std::vector<char> MarkStaffLineRows(const std::vector<int>& counts, int full) {
  const size_t n = counts.size();
  std::vector<char> line(n, 0), after(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (counts[i] < full) continue;
    line[i] = 1;
    // With full 10, counts 0, 3, 12, 0, 5 mark rows 1 to 3, the empty row 3 included.
    if (i + 1 < n) line[i + 1] = after[i + 1] = 1;
    if (i > 0 && counts[i - 1] > 0 && !after[i - 1]) line[i - 1] = 1;
  }
  return line;
}

}  // namespace vuvoze
