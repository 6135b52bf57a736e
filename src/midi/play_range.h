#pragma once
// The play range of a sequence in whole measures: what the range covers as measure numbers,
// and a range set from them.

namespace vuvoze {

class CMidDoc;

// Measures are numbered from 1. The range starts at measure `first` (from the beginning when
// first < 2) and ends with measure `last` (to the end when last < first or last < 1); the
// measure map is extended to reach them. The views are told of each measure whose range mark
// comes or goes (hint kHintEventOrMeasure with the measure's index). True.
bool SetPlayMeasures(CMidDoc& doc, int first, int last);

// The measures the range covers now: *from the measure that starts at the range start, or the
// next one when the start lies inside a measure (1 with only an end, 0 with no range); *to the
// last measure that ends at or before the range end (0 without an end, or when the end does
// not lie after the start).
void GetPlayMeasures(const CMidDoc& doc, int* from, int* to);

}  // namespace vuvoze
