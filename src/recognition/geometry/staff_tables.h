#pragma once
// The tables of staff detection: the long runs of a page, the staff candidates traced from
// them and the StavesTable that every later stage reads.
//
// Lengths are page pixels; rows count from the top of the page. Later stages read the
// StaveEntry fields directly, so their order and widths are a contract.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace vuvoze {

// ---- Long runs -------------------------------------------------------------------------
// A horizontal line piece crossing the middle of the page: a candidate staff line.
struct LongRun {
  int16_t leftX, leftRow;       // left end and the row where it was reached
  int16_t rightX, rightRow;     // right end (exclusive) and its row
  int16_t coreLeft, coreRight;  // the piece found inside the central window
  int16_t row;                  // the line's row
  int16_t row2;                 // the group's first row, later the middle of the end rows
  int16_t slope;                // rise per column x 1024, set by staff tracing
  int16_t work;
};
static_assert(sizeof(LongRun) == 20);

struct LongRunHeader {
  int16_t count;  // 1 + number of long runs; 0 when none
  int16_t mean;   // sum of the runs' lengths / count
  int16_t w2, w3;
  int16_t workCount;  // copy of count while detection runs
  int16_t spacing;    // line spacing of the grouping stage (most frequent cluster), 0 when none
  int16_t w6, w7;
  int16_t spacing2;      // the smaller of the grouping stage's two best spacings, 0 when none
  int16_t mergeSpacing;  // spacing threshold of the merging stage
};
static_assert(sizeof(LongRunHeader) == 20);

constexpr int kLongRunSlots = 200;               // the header slot included
constexpr int kMaxLongRuns = kLongRunSlots - 2;  // 198 runs fit; opening a 199th overflows

// Long runs are numbered 1 .. count - 1 from the top of the page down.
struct LongRunTable {
  LongRunHeader head;
  LongRun slot[kLongRunSlots - 1];
  LongRun& operator[](int i) { return slot[i - 1]; }
  const LongRun& operator[](int i) const { return slot[i - 1]; }
};
static_assert(sizeof(LongRunTable) == 4000);

// ---- Staff candidates ------------------------------------------------------------------
// 15 blocks of 40 words: block 0 the header, blocks 1-13 the line traces (top line lowest).
// A line block: word 0 index of its first point, 1 the index after its last point, 2 the long
// run it came from (0 when found otherwise), 3 slope x 1024; points (x, y) in words
// first .. end - 1, ordered by x, never before index 4 nor past index 40.
constexpr int kCandBlocks = 15;
constexpr int kCandWords = 40;
constexpr int kFirstLineBlock = 1;
constexpr int kLineBlockLimit = 14;   // blocks below this hold lines
constexpr int kTraceFirstIndex = 4;   // lowest index a trace may start at
constexpr int kTraceEndIndex = 40;    // a trace never ends beyond this
constexpr int kFreshTraceFirst = 18;  // a fresh trace holds four points in words 18-25
constexpr int kFreshTraceEnd = 26;
constexpr int kCoreRowWord = 21;  // y of the left core point of a fresh trace

// Header words.
enum : int {
  kHdrFirst = 0,    // first line block
  kHdrEnd = 1,      // the block after the last line block
  kHdrSpacing = 2,  // line spacing d
  kHdrLeftX = 4,    // left ends, extreme cluster: x, count, line block
  kHdrLeftCount = 5,
  kHdrLeftLine = 6,
  kHdrLeft2X = 8,  // left ends, second cluster
  kHdrLeft2Count = 9,
  kHdrLeft2Line = 10,
  kHdrRightX = 12,  // right ends, extreme cluster
  kHdrRightCount = 13,
  kHdrRightLine = 14,
  kHdrRight2X = 16,  // right ends, second cluster
  kHdrRight2Count = 17,
  kHdrRight2Line = 18,
};

struct StaffCandidate {
  int16_t b[kCandBlocks][kCandWords];
  int16_t& hdr(int word) { return b[0][word]; }
  int16_t hdr(int word) const { return b[0][word]; }
  int first() const { return b[0][kHdrFirst]; }
  int end() const { return b[0][kHdrEnd]; }
  int lines() const { return end() - first(); }
  // Points of line block l.
  int16_t& x(int l, int index) { return b[l][index]; }
  int16_t& y(int l, int index) { return b[l][index + 1]; }
  int16_t x(int l, int index) const { return b[l][index]; }
  int16_t y(int l, int index) const { return b[l][index + 1]; }
  int16_t& traceFirst(int l) { return b[l][0]; }
  int16_t& traceEnd(int l) { return b[l][1]; }
  int traceFirst(int l) const { return b[l][0]; }
  int traceEnd(int l) const { return b[l][1]; }
  int coreRow(int l) const { return b[l][kCoreRowWord]; }
};
static_assert(sizeof(StaffCandidate) == 1200);

constexpr int kWorkSlots = 37;  // the staff work table: one slot per staff number 1..36
struct StaffWorkTable {
  StaffCandidate slot[kWorkSlots];
};
static_assert(sizeof(StaffWorkTable) == 44400);

// ---- The staves of the page ------------------------------------------------------------
constexpr int kMaxPageStaves = 36;
constexpr int kMaxSamples = 9;

// Bits of StaveEntry::systemFlags.
constexpr int32_t kStaffTallObject = 2;  // a tall object stands at the staff's left end
constexpr int32_t kStaffJoinedNext = 4;  // joined to the next staff in one system
constexpr int32_t kStaffJoinedPrev = 8;  // joined to the previous staff

struct StaveSample {
  int32_t x;
  int32_t y[5];  // lines 1 (top) to 5
};

struct StaveEntry {
  int32_t systemFlags;   // 0: kStaffTallObject, kStaffJoinedNext, kStaffJoinedPrev
  int32_t barlineMarks;  // 1: where barline detection should look (right end, gaps)
  int32_t connectMarks;  // 2: barline connections of barline detection
  int32_t bracketFlags;  // 3
  int32_t bracketMarks;  // 4: the system's connecting stroke stands in front (4 lower, 8 upper)
  int32_t braceFlags;    // 5
  int32_t word6;         // 6
  int32_t level;         // 7: column level, set by barline detection
  int32_t spacing;       // 8: line spacing
  int32_t drift;         // 9: y of line 1 at sample n minus at sample 1
  int32_t left;          // 10: left x (the system's start when joined)
  int32_t right;         // 11: right x
  int32_t leftOffset;    // 12-14: written by the space-barline merge
  int32_t rightOffset;
  int32_t alignMode;
  int32_t endWord15;  // 15, 16: cleared by the end confirmation
  int32_t endWord16;
  int32_t endStrokeX;   // 17: where an end stroke was found, 0 when none
  int32_t endRight;     // 18: the right end as the end confirmation found it
  int32_t sampleCount;  // 19: 3 to 9
  int32_t word20, word21;
  StaveSample sample[kMaxSamples];  // samples 1..n in sample[0 .. n-1], x strictly increasing
};
static_assert(sizeof(StaveEntry) == 76 * 4);

struct StavesTable {
  int32_t staffCount;  // 0..36
  int32_t current;     // the staff a stage works on
  int32_t drift;       // columns per row of drift of the top lines, signed; 0 when level
  int32_t reserved;
  StaveEntry* pCurrent;
  StaveEntry entries[kMaxPageStaves];
};

// The page's systems as the score holds them, top to bottom: per group of staves joined by
// kStaffJoinedNext, its first staff and its staff count.
inline std::vector<std::pair<int, int>> JoinedSystems(const StavesTable& table) {
  std::vector<std::pair<int, int>> systems;
  const int n = std::clamp(table.staffCount, 0, kMaxPageStaves);
  for (int first = 0; first < n;) {
    int end = first + 1;
    while (end < n && (table.entries[end - 1].systemFlags & kStaffJoinedNext)) ++end;
    systems.emplace_back(first, end - first);
    first = end;
  }
  return systems;
}

}  // namespace vuvoze
