#pragma once
// Guitar-chord diagrams above a staff: fretboard grids of vertical strings and horizontal fret
// lines, dots on the strings, open-string rings and muted-string crosses above the grid, and a
// barre bracket over it. Found string by string in the band above the staff, grouped into
// grids of the number of strings the recognition options ask for, and read one grid at a time.
//
// Sizes: U the page unit, G the staff's line spacing, SH the staff's height, p the distance
// between neighbouring strings of a grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"

namespace vuvoze {

class CRecogPage;

// The most strings (and fret lines) a grid is read with.
constexpr int kDiagramMaxLines = 16;

// String words of a diagram, as the "guch" record keeps them: 0x10 | f a dot on fret f, 0x10
// alone an open string, 0x20 a muted one; on the string a barre starts on also 0x80 and the
// index of its last string (from 0) in bits 12 to 15.
constexpr uint16_t kDiagramMarker = 0x10;
constexpr uint16_t kDiagramMuted = 0x20;
constexpr uint16_t kDiagramBarre = 0x80;
constexpr int kDiagramBarreEndShift = 12;

// The staff a diagram search runs above, in page pixels.
struct DiagramStaff {
  int left = 0, right = 0;         // the staff's ends
  int topLeft = 0, topRight = 0;   // its top line at both ends
  int secondLine = 0;              // its second line at its first sample
  int regionTop = 0;               // the previous staff's lower bottom line, 0 for the first
  int previousFourth = -1;         // the previous staff's fourth line (-1: first staff)
  int staffHeight = 0;             // SH
  int spacing = 0;                 // G
  int unit = 0;                    // U
  int strings = 0;                 // the Fretboard Strings choice: strings a grid must have
};

// One diagram read: its rectangle in page pixels (raised to the rings above it), its string
// and fret-line counts and a word per string.
struct ChordDiagramFind {
  Rect rect{};
  int strings = 0;
  int lines = 0;
  uint16_t words[kDiagramMaxLines]{};
};

// A string candidate: a column run of the band above the staff and its vertical extent.
struct StringCandidate {
  int x = 0, width = 0, top = 0, height = 0;
  bool discarded = false;
};

// The most frequent distance between the middles of neighbouring candidates from `first` on
// that share rows with it (the scan ends at a distance over 2G), when it is at least 2U and
// met at least twice; else 0.
int EstimateStringPitch(const std::vector<StringCandidate>& candidates, int spacing, int unit, size_t first);

// A line of a grid: its first row (column) and the row after its last.
struct GridLine {
  int start = 0, end = 0;
  int Middle() const { return (start + end) / 2; }
};

// Cleans a list of line positions: the commonest spacing (clustered within U) is found; a thin
// first line much closer to the next is dropped, lines crowded between two neighbours at about
// one spacing are dropped, and a gap of about two spacings receives a line in its middle.
void RegulariseLines(std::vector<GridLine>& lines, int unit);

// A barre bracket (a bar at least 7/8 p long whose both ends turn down into hooks) in the band
// above the rectangle's top: 1 with the bar's rectangle in *rect, else -1.
int FindBarreBracket(const CRecogPage& page, Rect* rect, int pitch, int unit);

// The black object (pixels joined side by side) whose lowest row holds (x, y), followed at most
// 2p rows upward inside `box`: its outer rectangle and the rectangle of the white enclosed by
// it (empty when none).
void TraceOpenStringRing(const CRecogPage& page, const Rect& box, int x, int y, int pitch, Rect* ring, Rect* hole);

// Reads the grid in *rect (page pixels): 0 when it is no diagram; otherwise fills *out, puts
// the diagram's rectangle into *rect and returns 1 when a barre bracket was found, -1 else.
int ReadChordDiagram(const CRecogPage& page, const DiagramStaff& staff, Rect* rect, int pitch,
                     ChordDiagramFind* out);

// The diagrams in the band above the staff, left to right.
std::vector<ChordDiagramFind> FindChordDiagrams(const CRecogPage& page, const DiagramStaff& staff);

}  // namespace vuvoze
