#pragma once
// Compact objects in the region above or below a staff that stand clear of it: words,
// dynamics, groups of notes far off the staff. A band of rows holding ink, well away from the
// staff and about as tall as a line of text, is cut into groups of columns; groups wider than
// the staff is high become rectangles of a sorted table, unless a group under twice that width
// is a note on ledger lines.
//
// Coordinates are page pixels (y down).

#include <cstdint>

#include "recognition/classifiers/staff_symbols.h"
#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

// The region is searched this share of a staff height away from the staff and from its far
// edge: below the staff half a staff height, above it a quarter.
constexpr int kBelowInsetQuarters = 2;
constexpr int kAboveInsetQuarters = 1;

// The blobs of one region of the current staff of context (below: regions.lower, else
// regions.upper) into table (a rectangle table of capacityWords words, sorted by
// InsertRectSorted). unit is the page unit; profile and work are scratch buffers as long as
// the page's larger side. The number of rectangles inserted.
int FindOuterBlobs(const CRecogPage& page, bool below, const MeasureBox& regions, const StaffContext& context, int unit,
                   int16_t* table, int capacityWords, int16_t* profile, int16_t* work);

}  // namespace vuvoze
