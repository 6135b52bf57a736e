#pragma once
// The play range of a score's sequence, set from measure numbers as the score counts them.

namespace vuvoze {

class CMidDoc;

// Measures are numbered from 1. The range starts at measure `first` (from the beginning when
// first < 2) and ends with measure `last` (to the end when last < first or last < 1); the
// measure map is extended to reach them. The views are told of each measure whose range mark
// comes or goes (hint kHintEventOrMeasure with the measure's index). True.
bool SetScorePlayMeasures(CMidDoc& doc, int first, int last);

}  // namespace vuvoze
