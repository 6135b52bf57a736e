#pragma once
// Column candidates of a measure: the runs of columns where the ink of a search region stands
// out of its profile, the three regions' runs merged by x into one list, and that list
// refined against the measure into vertical strokes (the stems and bar-like strokes the later
// stages look at).
//
// Column tables are arrays of 16-bit words: word 0 the used length in words, entries of four
// words from word 4, {x, width, value, y}. Coordinates are page pixels.

#include <cstdint>

#include "recognition/classifiers/staff_symbols.h"
#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

constexpr int kColumnTableFirst = 4;
// A column table holds at most this many words; further entries are refused.
constexpr int kColumnTableWords = 1000;
// The end mark that stands for an exhausted input while merging.
constexpr int kColumnTableEnd = 0x7FFF;

// Appends {x, width, highest count, 0} for every maximal run of columns of r (profile[i] is
// the count of column r.left + i) whose count is at least threshold; the table's entry count.
int CollectProfileRuns(int threshold, const Rect16& r, const int16_t* profile, int16_t* table);

// Merges three tables sorted by x into out (emptied first), widening each entry by the unit
// and joining entries whose gap is at most the gap limit (see GapLimit); the entry count.
// Ties take b before c, c before a.
int MergeColumnCandidates(int16_t* out, const int16_t* a, const int16_t* b, const int16_t* c, int unit);
// Two candidates further apart than this (pixels) stay apart: 2 when the unit rounded down
// to even is below 3, else half the unit.
int ColumnGapLimit(int unit);

// When the rectangles intersect, subtracts other's column counts from region's over their
// common columns (otherProfile[i] is the count of column other.left + i) and returns 1; else 0.
int SubtractProfileOverlap(const Rect16& region, int16_t* regionProfile, const Rect16& other,
                           const int16_t* otherProfile);

// What RefineMeasureColumns reads and where it works.
struct ColumnRefineTables {
  int16_t* candidates = nullptr;  // the merged column table, refined in place
  // Rectangle tables whose columns do not count: the chord diagrams above the staff and the
  // areas below it (entries from their first index up to word 0).
  const int16_t* diagrams = nullptr;
  int diagramsFirst = kColumnTableFirst;
  const int16_t* lower = nullptr;
  int lowerFirst = kColumnTableFirst;
  // Scratch, each at least as long as the page's larger side.
  int16_t* profile = nullptr;
  int16_t* otherProfile = nullptr;
};

// The candidates of a measure narrowed to the columns where the regions above and below the
// staff (with the staff between them) hold more ink than the staff lines and a line spacing,
// touching ones joined, then each cut into the vertical stretches of ink it holds between the
// diagrams above and the areas below; stretches shorter than half a line spacing go. Only
// candidates inside the regions' columns are touched. The entry count.
int RefineMeasureColumns(const CRecogPage& page, const StaffContext& context, const ColumnRefineTables& tables,
                         const MeasureBox& regions);

}  // namespace vuvoze
