#pragma once
// Measurements the three clef scorers share: fuzzy items from a table, rows of the page's
// runs, and the rows of a row profile that belong to a staff line rather than the symbol.

#include <vector>

#include "recognition/geometry/stave_params.h"

namespace vuvoze {

class CRecogPage;

// A fuzzy item of a scorer's table: weight, then the trapezoid as lo, p1, p2, hi (0 outside
// lo .. hi, 1 on p1 .. p2).
struct ClefItem {
  double weight, lo, p1, p2, hi;
};

// Scores values[i] against items[i] (n items) with FuzzyScore.
double ScoreClefItems(const ClefItem* items, const double* values, int n);

// The run of row y holding column x: black or white, its first column and the column after it.
// Outside the page a white run.
struct PageRun {
  bool black = false;
  int start = 0, end = 0;
};
PageRun RunAt(const CRecogPage& page, int x, int y);

// The rounded mean of `sum` over n rows; 0 for no rows.
inline int RoundedMean(long sum, int n) { return n > 0 ? int((sum + n / 2) / n) : 0; }

// Marks the staff-line rows of a profile of row counts: a row reaching `full` marks itself and
// the row after it, and the row before it when that row holds ink and is not itself the row
// after an earlier line.
std::vector<char> MarkStaffLineRows(const std::vector<int>& counts, int full);

}  // namespace vuvoze
