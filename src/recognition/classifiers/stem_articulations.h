#pragma once
// Articulation marks at a stem: staccato dots and tenuto lines just below the note's far end
// or above it. The stem's rectangle includes its note heads; rectangles are left, top,
// right, bottom in page pixels. Each detector returns its flags and writes the rectangle of
// each mark it found.

namespace vuvoze {

class CRecogPage;

// Flags of the staccato detector: a dot above or below the stem.
constexpr int kStaccatoAbove = 0x0400;
constexpr int kStaccatoBelow = 0x0800;
// A dot is sought within one and a half line distances of the stem's ends; its size is
// (d + 4) / 8 (at least kMinStaccatoDot pixels for staves up to kSmallStaffDistance) to
// d - (d + 2) / 4.
constexpr int kMinStaccatoDot = 4;
constexpr int kSmallStaffDistance = 27;

// Looks below the stem (its rectangle with its heads), then above; the first region that
// holds a dot gives the result and its rectangle. d: the staff's line distance.
int DetectStaccato(const CRecogPage& page, const int stem[4], int d, int above[4], int below[4]);

// Flags of the tenuto detector.
constexpr int kTenutoAbove = 0x0100;
constexpr int kTenutoBelow = 0x0200;
// A tenuto line is sought within three line distances of the stem's ends, at most 2/3 of a
// line distance thick and at least two rows; its length lies between 3/4 of the mean note-head
// width and twice it, and it may stand out of the stem's columns by a third of that width.
constexpr int kTenutoReachDistances = 3;
constexpr int kTenutoMinRows = 2;

// Looks below the stem, then above, for a short thick horizontal line centred on it; w is
// the staff's mean note-head width, d its line distance. Both places are reported.
int DetectTenuto(const CRecogPage& page, const int stem[4], int d, int w, int above[4], int below[4]);

}  // namespace vuvoze
