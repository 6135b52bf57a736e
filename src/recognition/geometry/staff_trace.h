#pragma once
// Staff tracing: long runs that keep a common spacing and slope become the lines of a staff
// candidate; missing lines are sought with the row-group test; every line is followed
// outwards as a trace of points. Also the end clusters of a side and the trimming to five
// lines. The end search with profiles is in staff_ends.h.

#include <cstdint>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// Builds a candidate whose top line is long run `index`: the number of lines taken from long
// runs (3 or more), 0 when no staff starts there.
int16_t BuildStaff(const CRecogPage& page, int index, StaffCandidate* cand, LongRunTable* table);
// A fresh four-point trace in line block `block` from a long run.
void StartTrace(StaffCandidate* cand, int block, const LongRun& run, int s);
// Looks for a line with the row-group test from `row` over `rows` rows (window x0 .. x0 + 2s);
// the rows looked at before a line opened (rows or more when none); the line in *found.
int16_t RowGroupSearch(const CRecogPage& page, int row, int rows, int s, int x0, LongRun* found);
// The end clusters of one side (0 left, 1 right) into the header.
void EndStats(const CRecogPage& page, StaffCandidate* cand, int side);
// Trims to at most five lines; with addLines first adds lines one spacing away. The line count.
int16_t TrimLines(const CRecogPage& page, StaffCandidate* cand, bool addLines);
// Gives an inner line that light print erased (traced over less than half of both its
// neighbours' spans) the course of its longer neighbour, one core-row distance away, so that
// the staff's ends are taken from the lines that have ink.
void FillVanishedLines(StaffCandidate* cand);
// Follows the ends of all lines on one side with up to kTraceStepsPerCall steps each.
void TraceLineEnds(const CRecogPage& page, StaffCandidate* cand, int side);

// One end of a line as TraceStep sees it: the end point and its neighbour on the trace.
struct TraceEnd {
  int16_t x, y;    // the end point, moved on success
  int16_t nx, ny;  // the next point inwards
};
// One step of one line end (side 0 left, 1 right): true when the end moved.
bool TraceStep(const CRecogPage& page, TraceEnd* end, int side);

// The slope of the segment from (x0, y0) to (x1, y1), x 1024; `vertical` when x1 == x0.
int SegmentSlope(int x0, int y0, int x1, int y1, int vertical);

}  // namespace vuvoze
