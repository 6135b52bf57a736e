#pragma once
// The symbol recognition of one page whose systems, empty staves and barlines are in the
// score: the clef, key and time signatures at every staff start and what changes after each
// bar, the measure walks that tell the classifiers where to look, the stems of every staff,
// the page passes and the writing of what was found into the score.
//
// The driver owns the page's working memory for one call (the measure slots and the work
// buffers), the order of the stages and the bookkeeping of what is in force after each bar.
// The classifiers (staff_symbols.h) and the page passes (page_passes.h) do the looking.

#include <cstdint>

#include "recognition/classifiers/staff_symbols.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

class CPageRecognizer;
class CRecogPage;
struct ScoreHeader;
struct RecognitionJob;

// Non-zero when the page was recognised; 0 when memory failed (one message) or the user
// cancelled. Writes the page's mean note-head width into the job and leaves the recognizer
// empty either way.
int RecognizeSigns(CPageRecognizer& page, ScoreHeader* header, RecognitionJob* job);

// Segment lists in the work buffers: word 0 the end index, word 1 the start index, entries of
// four words from kSegmentFirst (x, width, peak, middle y for the measure-start pass); writers
// stop before kSegmentLimit.
constexpr int kSegmentListBytes = 2008;
constexpr int kSegmentFirst = 4;
constexpr int kSegmentLimit = 1000;
// The chord-diagram area list (buffer 6) has a header of this many words: word 4 + s is the
// first entry of staff s.
constexpr int kChordAreaHeader = 40;
// Work buffers by index.
constexpr int kMergedSegments = 0;
constexpr int kUpperSegments = 1;
constexpr int kStaffSegments = 2;
constexpr int kLowerSegments = 3;
constexpr int kProfileBuffer = 4;
constexpr int kAreaProfileBuffer = 5;
constexpr int kChordAreas = 6;
constexpr int kLowerBandAreas = 7;
constexpr int kStaffBlocks = 8;
constexpr int kPageBlocks = 9;
constexpr int kCurrentStaffBlock = 10;
// The rectangles of the clef changes found on the page, a rectangle table sorted by left edge
// (kRectTableWords words).
constexpr int kClefChangeRects = 11;

// Empties segment list i of the buffers.
void ClearSegmentList(WorkBufferTable& buffers, int i);

// The columns at the start of a measure where something stands out of each band (above the
// staff, on it, below it), into lists 1, 2 and 3 and merged by x into list 0. Columns of the
// areas of chord diagrams (for the upper and staff band) and of buffer 7's areas (lower band)
// do not count. 0 when the staff band is empty.
int ProfileMeasureStart(const CRecogPage& page, const StaffContext& context, WorkBufferTable& buffers,
                        const MeasureBox& box);

}  // namespace vuvoze
