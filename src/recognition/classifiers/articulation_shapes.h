#pragma once
// Articulation marks traced stroke by stroke around a stem: the fermata (an arc with a dot
// inside), the bowing marks (the up bow, a wedge with its tip down; the down bow, a bar with a
// leg hanging from each end), the accent (a wedge lying on its side, open to the left) and the
// soft accent (a wedge with a tip and two legs). Each detector looks in a region above and one
// below the stem, reports each with its flag and the mark's rectangle, and never changes the
// page.
//
// Rectangles are left, top, right, bottom in page pixels. The stem's rectangle includes its
// heads; d is the staff's line distance, w its mean note-head width, and top and bottom the
// rows of its top and bottom lines at the stem.

namespace vuvoze {

class CRecogPage;

constexpr int kBowingUp = 0x0001;
constexpr int kBowingDown = 0x0002;
constexpr int kFermataAbove = 0x0004;
constexpr int kFermataBelow = 0x0008;
constexpr int kAccentAbove = 0x0010;
constexpr int kAccentBelow = 0x0020;
constexpr int kSoftAccentAbove = 0x0040;
constexpr int kSoftAccentBelow = 0x0080;

// Marks are sought within this many line distances of the stem or of the staff's outer line.
constexpr int kMarkReachDistances = 6;

// The fermata above (first rectangle) and below (second).
int DetectFermata(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int above[4],
                  int below[4]);
// The down bow (first rectangle) and the up bow (second), both above the stem.
int DetectBowing(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int down[4], int up[4]);
// The accent above (first rectangle) and below (second).
int DetectAccent(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int above[4],
                 int below[4]);
// The soft accent above (first rectangle) and below (second).
int DetectSoftAccent(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int above[4],
                     int below[4]);

// Extremes of the runs through a fixed column or row, over a range of rows or columns; runs of
// `limit` pixels or longer are ignored. -1 when no run counts.
//
// The row in y0 .. y1 whose black row run through column c reaches farthest left (right) of
// c: the first such row in mode 0, the last in mode 1.
int RowOfWidestRunLeft(const CRecogPage& page, int y0, int y1, int c, int limit, int mode);
int RowOfWidestRunRight(const CRecogPage& page, int y0, int y1, int c, int limit, int mode);
// The column in x0 .. x1 whose black column run through row c reaches farthest below (above)
// c: mode -1 the first column of the maximum, +1 the last, 0 the first met searching from the
// middle column outward (middle - k, then middle + k, for k = 0, 1, ...).
int ColumnOfDeepestRunBelow(const CRecogPage& page, int x0, int x1, int c, int limit, int mode);
int ColumnOfDeepestRunAbove(const CRecogPage& page, int x0, int x1, int c, int limit, int mode);

}  // namespace vuvoze
