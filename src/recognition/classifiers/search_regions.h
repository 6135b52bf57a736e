#pragma once
// Where the symbols of a staff are sought: the region above it, its own band and the region
// below it, over the whole staff or over one measure; and the sorted rectangle tables the
// stages that search them fill.
//
// Coordinates are page pixels, x to the right, y downwards; right and bottom exclusive.

#include <cstdint>

#include "recognition/classifiers/staff_symbols.h"
#include "recognition/geometry/page_buffers.h"
#include "store/rect16.h"

namespace vuvoze {

// The regions of one call are a measure box: the rectangle the driver leads a measure with
// (only its right edge is read, the earliest start of a measure), then the regions above the
// staff, the staff band and the region below it.
using SearchRegions = MeasureBox;

// The staff band reaches at most this share of the way to a neighbouring staff; the regions
// above and below stop this share of the staff height short of it.
constexpr int kBandReachQuarters = 3;
constexpr int kRegionGapQuarters = 1;
// The regions above and below reach this many staff heights from the staff.
constexpr int kOuterRegionStaffHeights = 2;

// The three regions of context.current between x0 and x1 (its neighbours on the page limit
// them), on a page `pageHeight` high.
void MakeSearchRegionsBetween(const StaffContext& context, int x0, int x1, int pageHeight, SearchRegions& out);
// Over the whole staff; 1.
int MakeStaffSearchRegions(const StaffContext& context, int pageHeight, SearchRegions& out);
// Over measure a of the staff's barline block (records 1 .. count - 1 are its bars; measure 1
// starts at the staff's left end, measure count ends at its right end), `unit` pixels inside
// the bars; 0 (nothing made) when the measure would start within a line spacing of the staff's
// right end or is past the last bar. A staff without bars (count at most 1) may close a
// second measure, from its start, at a bar appended as record 2.
int MakeMeasureSearchRegions(int a, const StaffContext& context, int unit, int pageHeight, const BarlineBlock& bars,
                             SearchRegions& out);

class CRecogPage;

// r clipped to the page image (empty when nothing of it lies on the page).
Rect16 ClipToPage(const CRecogPage& page, const Rect16& r);

// Rectangle tables: word 0 the used length in words, entries of four words {left, top, right,
// bottom} from word 4; word 1 the index of the entry inserted last.
constexpr int kRectTableFirst = 4;
constexpr int kRectTableWords = 3000;
// Inserts r ordered by left edge, then top edge (after the entries of an equal left and a
// smaller or equal top) into a table of capacityWords words; word 1 then holds the new
// entry's index. 0 (nothing changed) when the table is full, else 1.
int InsertRectSorted(const Rect16& r, int16_t* table, int capacityWords = kRectTableWords);

}  // namespace vuvoze
