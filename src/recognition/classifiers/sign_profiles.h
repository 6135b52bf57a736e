#pragma once
// Profiles and run measurements of the bilevel page that the accidental, key-signature and
// time-signature tests share, and the small scans they make over a profile.
//
// A profile counts the black pixels of every column (or row) of a box. Boxes that reach
// beyond the page count nothing there, so a search window near the page's edge is measured
// as it stands instead of failing. Every function here reads the run stores only; the caller
// passes the one work buffer they write into.

#include <cstdint>

#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;
struct StaveEntry;

// A profile with its minimum, maximum and rounded mean. n == 0 for an empty box (all 0).
struct SignProfile {
  const int16_t* v = nullptr;
  int n = 0;
  int min = 0, max = 0, mean = 0;
  int operator[](int i) const { return v[i]; }
  // The minimum is below the mean by more than `d` and the maximum above it by more than d.
  bool Varies(int d) const { return min < mean - d && mean + d < max; }
};

// The page, the staff searched and the work buffer of a sign search. The buffer holds at
// least SignWorkWords(page) words: kSignWorkSlots profiles as long as the page's larger side.
struct SignProbe {
  const CRecogPage& page;
  const StaveEntry& staff;
  int16_t* work;
  // Profile slot k of the work buffer.
  int16_t* Slot(int k) const;
};
constexpr int kSignWorkSlots = 10;
int SignWorkWords(const CRecogPage& page);

// Column (row) counts of box into buf (box width (height) entries).
SignProfile ColumnProfileOf(const CRecogPage& page, const Rect16& box, int16_t* buf);
SignProfile RowProfileOf(const CRecogPage& page, const Rect16& box, int16_t* buf);

// The five line heights of the staff at x (top line first); the staff's end samples beyond
// its ends.
void StaffLinesAt(const StaveEntry& staff, int x, int lines[5]);

// The thickness of the staff's lines, in pixels: the middle of the black vertical runs
// through its five lines at its sample points, leaving out runs longer than half a space (a
// symbol on a line, the system's bracket or a barline at a sample point lengthens them); 0
// when none is left. Print weight shows in it: heavy print thickens every stroke
// as it thickens the lines, light print thins them alike.
int StaffLineThickness(const CRecogPage& page, const StaveEntry& staff);

// Staff position codes: 0x80 + half line spaces upward from the bottom line (0x80 the bottom
// line, 0x88 the top line); codes down to 0x7F and up to 0x89 reach the spaces just outside.
constexpr int kBottomLineCode = 0x80;
constexpr int kTopLineCode = 0x88;
// The y of a staff position, from the five line heights at its column.
int StaffPositionY(int code, const int lines[5]);

// The first index of v[0 .. n-1] whose value equals max; but when a run of values above
// max - tol has begun before it and a later value falls below both that run's highest value
// and max - tol, the index of the run's highest value (the first of equals). n when neither.
int FindFirstPeak(const int16_t* v, int n, int max, int tol);
// The same scan from index `last` down to 0; -1 when neither.
int FindLastPeak(const int16_t* v, int last, int max, int tol);
// The smallest value of v[a .. b-1]; v[a] when a >= b.
int MinInRange(const int16_t* v, int a, int b);
// At most one descent (a strict fall and the values after it that do not rise) in
// v[0 .. count-1]; true for count <= 1.
bool HasAtMostOneDescent(const int16_t* v, int count);
// Zero entries among the first (box height) entries of v.
int CountEmptyRows(const Rect16& box, const int16_t* v);

struct RunStats {
  int max = 0;
  int min = 4095;
};
// For every column x0 .. x1-1, the length of the black vertical run through row y (0 where the
// pixel is white) into out; their largest and smallest.
RunStats MeasureVerticalRuns(const CRecogPage& page, int x0, int x1, int y, int16_t* out);
// The same, but the run through y, black or white, is bridged: when it starts less than
// `limit` above y, the black run holding the row `gap` above its start is added, and when it
// ends less than `limit` below y, the black run holding the row `gap` below its end. A short
// white gap at y thus yields the strokes above and below it.
RunStats MeasureVerticalRunsBridged(const CRecogPage& page, int x0, int x1, int y, int16_t* out, int gap, int limit);

}  // namespace vuvoze
