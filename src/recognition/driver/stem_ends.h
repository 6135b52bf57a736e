#pragma once
// The beams at the two ends of a stem: a straight black band leaving the stem sideways near
// its top (end 0) or bottom (end 1). The fit finds one segment per end from both sides of the
// stem; once the beam list has let an end take its beam, the end's parallel lines are counted
// on each side (their number gives the note value), looked for further out, recounted,
// measured and forgotten on the beam list's request.
//
// Page pixels, y downwards; rectangles right- and bottom-exclusive; divisions truncate toward
// zero and a line's rows round with RoundUp (beam_segment.h). The staff's measures come from
// its stave parameters: referenceHeight H, the filled-head width, the beam thickness, and its
// staff entry's column level and line spacing.

#include <vector>

#include "recognition/driver/beam_segment.h"

namespace vuvoze {

class CRecogPage;
class CStaveParams;
class CStemRecord;

// Stem ends.
constexpr int kUpperEnd = 0;
constexpr int kLowerEnd = 1;

// A gap across the stem below (above) a beam is a gap in the stem, not the beam's end, when it
// lies more than this many rows inside the stem and less than a third of the stem's length.
constexpr int kStemGapMinRows = 3;
// The slope fit needs more samples than this, and takes windows of this many samples.
constexpr int kSlopeFitMinSamples = 17;
constexpr int kSlopeWindow = 5;
// Windows whose slope strays this far (rows a column) from the others are misses; the third
// miss in a row ends the fit.
constexpr double kSlopeWindowTolerance = 1.0;
constexpr int kSlopeMissesToStop = 3;
// Bad columns in a row that end a band's line measurement, and columns that count a line.
constexpr int kBadColumnsToStop = 3;
constexpr int kMinLineColumns = 5;
// Lines a band may hold.
constexpr int kMaxBeamLines = 4;
// A white gap of at most this many rows inside a thin run is bridged when measuring lines.
constexpr int kBridgedGapRows = 2;
// Bands of a band search, and lines an end may carry before the search further out stops.
constexpr int kBandSearchSteps = 20;
constexpr int kMaxRecheckedLines = 3;
// Lines counted beside one end at most (a band that does not move on must not loop).
constexpr int kMaxCountedLines = 8;

// Fits segments[0] and segments[1] of the stem from both of its sides (the stem's top or bottom
// moves past a gap in it when the fit succeeds there). 1 when either end has a segment.
int AnalyseEnds(CStemRecord& stem, CStaveParams& params);

// One side's fit of a band leaving the stem at (xFrom, yFrom) toward column xTo; yFrom < yTo
// searches the band's top edge downward, else its bottom edge upward (the thickness is then
// negative). Sets seg and returns seg.found.
int FitBeamSegment(BeamSegment& seg, int xFrom, int yFrom, int xTo, int yTo, CStaveParams& params);
// The band's edge followed column by column from (x, y) in steps dx; the samples (rows).
std::vector<int> TraceBeamEdge(int x, int y, int dx, bool down, const CStaveParams& params);
// Thickness and line count of seg from the samples (n may shorten); false when the columns do
// not show a band.
bool MeasureBeamLines(BeamSegment& seg, int x, int dx, const std::vector<int>& samples, int& n,
                      const CStaveParams& params);
// Slope and intercept of seg from windows of the samples, and n trimmed where the band leaves
// the line; keeps seg's line with fewer than kSlopeFitMinSamples samples.
bool FitSegmentSlope(BeamSegment& seg, int x, int dx, const std::vector<int>& samples, int& n,
                     const CStaveParams& params);
// The end's segment from the left and right fits. Sets out and returns out.found.
int CombineEndSegments(BeamSegment& out, BeamSegment left, const BeamSegment& right);

// A gap across the stem's columns left .. right - 1, walked from yFrom to yTo (both exclusive):
// at least two gap rows with a non-gap row before and after them. Mode 0 also counts rows
// where the stem narrows past its centre. first and last are the gap's rows in walking order
// (-1, -1 when none).
bool FindStemGap(const CRecogPage& page, int mode, int yFrom, int yTo, int left, int right, int* first, int* last);

// segments[end] when it was found; CLocExc_NotRecognizedBeam otherwise.
BeamSegment& GetEndSegment(CStemRecord& stem, int end);

// Beam lines of an end (ends[end]) once it has taken its beam.
//
// Counts the lines of the end on each side, starting again from one line.
void CountEndBeams(CStemRecord& stem, int end, const CStaveParams& params);
// Looks beyond the outermost line for further lines (up to kMaxRecheckedLines a side).
void RecheckEndLines(CStemRecord& stem, int end, const CStaveParams& params);
// Recounts the lines of the end's segment against the staff's mean beam thickness.
void RecountSegmentLines(CStemRecord& stem, const CStaveParams& params, int end);
// The end takes a beam whose outer edge crosses the stem at row y (upper end) or whose inner
// edge does (lower end; the outer edge is y + d), reaching x0 .. x1, d thick, with the slope.
// 0 when the beam reaches no side by 1.5 thicknesses (nothing changes), else 1: the stem end
// moves to the beam's outer edge.
int TakeBeam(CStemRecord& stem, int y, int x0, int x1, int d, double slope, int end);
void ClearEndLines(CStemRecord& stem, int end);
// The rows the lines of one side (0 left, 1 right) cover at the stem's edge column x, yA <=
// yB; false when that side has none.
bool EndLineExtent(const CStemRecord& stem, int end, int side, int* x, int* yA, int* yB);

// A band of lines near rows yA .. yB beside the stem: searched over the columns between xStem
// and xEnd along the slope and verified over twice as many. On success yA and yB are the
// found band's edges (yA its inner edge, the stem's side of the search) and far the edge
// where its dark rows end.
bool FindBeamBand(int* yA, int* yB, int* far, int xStem, int xEnd, double slope, const CStaveParams& params);
// Black pixels of each column x0 .. x0 + width - 1 (clipped to the page) in the h rows from
// y0 + RoundUp(i * slope); values receives them; min, max and rounded mean.
void MeasureBand(const CRecogPage& page, int x0, int y0, int width, int h, double slope, int* values, int* min,
                 int* max, int* mean);
// How many columns a band h thick continues from x in direction dir along the slope through
// row y.
int RunAlongSlope(const CRecogPage& page, int x, int y, int h, double slope, int dir);

}  // namespace vuvoze
