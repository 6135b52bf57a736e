#pragma once
// The symbol recognition of one page whose systems, staves and barlines are planned: the
// clef, key and time signatures at every staff start and what changes after each bar, the
// measure walks that tell the classifiers where to look, and the stems of every staff. Each
// part is a step of the page phase (recognition_steps.h).
//
// The steps keep the page's working memory for the symbol recognition (the measure slots and
// the work buffers) in the page (CSignsWork), from the step that sets it up until the page is
// cleared, with the bookkeeping of what is in force after each bar. The classifiers
// (staff_symbols.h) do the looking.

#include <cstdint>
#include <memory>

#include "recognition/classifiers/staff_symbols.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

class CPageRecognizer;
class CRecogPage;
struct ScoreHeader;
struct RecognitionJob;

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

// The working memory of one page's symbol recognition and what is in force after each bar
// (recognize_signs.cpp), held by the page.
class CSignsWork;
struct SignsWorkDeleter {
  void operator()(CSignsWork* work) const;
};
using SignsWorkPtr = std::unique_ptr<CSignsWork, SignsWorkDeleter>;

// The steps, in the order the table runs them. Each works on the page's CSignsWork, which the
// first makes: false when its memory cannot be had (one message naming the stage).
bool StepSignsMemory(CPageRecognizer& page);
// The clef, key and time signature at every staff start; every staff's first measure starts
// after its system's widest start symbols.
bool StepStartSymbols(CPageRecognizer& page);
// The first walk of each staff: what stands at each measure's start, then the clef, key and
// time changes after each of its bars.
bool StepMeasureStarts(CPageRecognizer& page);
// The time signatures after each bar of the systems.
bool StepTimeChanges(CPageRecognizer& page);
// The chord diagrams above each system.
bool StepChordDiagrams(CPageRecognizer& page);
// The rest of the page cut into blobs (rests, arpeggios, stemless heads, dynamics, pedal
// marks); false when the user cancelled before it.
bool StepSegmentation(CPageRecognizer& page);
// The measures of every staff analysed and its stems built.
bool StepStaffStems(CPageRecognizer& page);
// The work buffers of the page's symbol recognition (null before its memory is set up).
WorkBufferTable* SignsBuffers(CPageRecognizer& page);

// Empties segment list i of the buffers.
void ClearSegmentList(WorkBufferTable& buffers, int i);

// The columns at the start of a measure where something stands out of each band (above the
// staff, on it, below it), into lists 1, 2 and 3 and merged by x into list 0. Columns of the
// areas of chord diagrams (for the upper and staff band) and of buffer 7's areas (lower band)
// do not count. 0 when the staff band is empty.
int ProfileMeasureStart(const CRecogPage& page, const StaffContext& context, WorkBufferTable& buffers,
                        const MeasureBox& box);

}  // namespace vuvoze
