#pragma once
// What the barline stages of one page work on: the staff table and the two barline tables,
// the page's units and size, and the work storage they share, all in one object that the
// barline pass makes and hands from stage to stage (nothing of it is process-wide).
//
// Also the measurements every stage takes on the run-length form: column and row profiles of
// rectangles (with their minimum, maximum and mean) and the runs of a profile.
//
// Conventions of the stages: rectangles are left, top, right, bottom with right and bottom
// exclusive; every rectangle is clipped to the page unless a stage says it is measured as it
// stands, and a rectangle that is empty or leaves the page measures as zeros. Work buffers
// have fixed sizes; a profile that would not fit its buffer is not taken (see ColumnProfile).

#include <cstdint>
#include <functional>
#include <string>

#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"

namespace vuvoze {

struct ScoreHeader;
class CRecogPage;

// The profile run list: word 0 holds 2n for n runs, word 1 is 0, run k (1 .. n) is the pair
// (x, width) in words 2k and 2k + 1. A run is named by its pair index i = 2k.
constexpr int kRunListWords = 200;
constexpr int kMaxProfileRuns = 99;
// The profile buffers of the candidate tests and of the height profiles (words).
constexpr int kProfileWords = 2000;
// Barline flags: the class in the low bits, marks above.
constexpr int kBarUncertain = 1;
constexpr int kBarThin = 2;
constexpr int kBarThick = 4;
constexpr int kBarSystemStart = 8;
constexpr int kBarRepeatDots = 0x10;
constexpr int kBarLeftOfStaff = 0x20;  // space-barline table: a bracket or brace stroke
constexpr int kBarClassBits = 0x3F;
constexpr int kBarWeightBits = kBarThin | kBarThick;
// The last record a staff block can hold (record 0 is its header).
constexpr int kLastBarlineRecord = kBarlinesPerStaff - 1;

// Bits of StaveEntry::barlineMarks (word 1) read here.
constexpr int32_t kGapEndStroke = 2;      // the stroke at the right end passed the isolation test
constexpr int32_t kGapBelow = 4;          // the gap below may hold connecting barlines
constexpr int32_t kGapAbove = 8;          // the gap above may
constexpr int32_t kGapSystemRows = 0x10;  // widens the builder's tolerance
// Bits of StaveEntry::connectMarks (word 2).
constexpr int32_t kJoinBuilt = 2;  // the staff's barlines are built already
constexpr int32_t kJoinBelow = 4;  // joined by barlines to the staff below
constexpr int32_t kJoinAbove = 8;  // to the staff above
// Bits of the bracket and brace flags (words 3 and 5).
constexpr int32_t kGroupWithBelow = 4;
constexpr int32_t kGroupWithAbove = 8;
// Alignment modes of a system (word 14 of its first staff).
constexpr int32_t kAlignBySlope = 1;
constexpr int32_t kAlignByOffsets = 2;
// Drift word of a staff whose top line does not rise or fall.
constexpr int32_t kLevelDrift = 0x7FFF;

// Resolutions (dpi) up to this take the low-resolution rules of the barline tests: fewer
// checks, and thresholds that do not assume lines several pixels thick.
constexpr int kLowResolutionDpi = 192;

// A staff's line spacing as the barline stages compare it (its low 16 bits).
inline int StaffSpacing(const StaveEntry& e) { return int16_t(e.spacing); }

// Minimum, maximum and rounded mean of a profile.
struct ProfileStats {
  int min = 0, max = 0, mean = 0;
};

// A rectangle of ints (the stages compute in ints and store 16-bit values).
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

class BarlineContext {
 public:
  // The page's size, units and run stores with the tables given, or with the page's own tables.
  BarlineContext(const CRecogPage& page, StavesTable* staves, BarlineTable* bars, BarlineTable* spaces,
                 ScoreHeader* header);
  BarlineContext(CRecogPage& page, ScoreHeader* header);
  BarlineContext(const BarlineContext&) = delete;
  BarlineContext& operator=(const BarlineContext&) = delete;

  const CRecogPage& recogPage;
  StavesTable* staves;
  BarlineTable* bars;
  BarlineTable* spaces;
  ScoreHeader* header;  // the score being written (may be null while only detecting)
  int u, dpi, W, H;
  int page = 1;  // the page's number, for the log

  // The band profile buffer (at least one word per page column), held by the pass.
  int16_t* band = nullptr;
  int bandWords = 0;
  int16_t runList[kRunListWords] = {};
  int16_t profile[kProfileWords] = {};    // candidate tests and strips
  int16_t heights[kProfileWords] = {};    // height profiles of strokes
  int16_t histogram[kProfileWords] = {};  // the level estimate

  // Why candidates lost: when set, the stages say so here (one line each, naming the page,
  // system and staff).
  std::function<void(const std::string&)> log;
  void Log(int staff, const std::string& what) const;
  // The reason the last candidate test rejected its candidate (a static text).
  const char* why = "";

  // Makes staff s the table's current staff and returns it.
  StaveEntry& Select(int s);
  StaveEntry& Cur() const { return *staves->pCurrent; }
  int CurIndex() const { return staves->current; }
  BarlineBlock& CurBars() const { return bars->staff[staves->current]; }
  // The system a staff belongs to (counted from 1 on the page) for the log.
  int SystemOf(int staff) const;

  // Runs of the run list.
  int RunEnd() const { return runList[0]; }  // pair index of the last run (2n)
  int RunX(int i) const { return runList[i]; }
  int RunW(int i) const { return runList[i + 1]; }

  Box Clip(Box b) const;
  // Column (row) profile statistics of a rectangle, clipped first unless `clip` is false.
  ProfileStats Columns(Box b, bool clip = true) const;
  ProfileStats Rows(Box b, bool clip = true) const;
  // The column profile of the clipped rectangle into buf (capacity words). Returns the number
  // of columns written; 0 when the rectangle is empty, off the page, or wider than the buffer
  // (then nothing is written and *st is zeros). *used receives the clipped rectangle.
  int ColumnProfile(Box b, int16_t* buf, int capacity, ProfileStats* st, Box* used) const;
};

// The y of the five lines of a staff at column x (y[0] top line .. y[4] bottom line).
struct StaffLines {
  int y[5];
  int top() const { return y[0]; }
  int bottom() const { return y[4]; }
  int mid() const { return (y[0] + y[4]) >> 1; }
};
StaffLines LinesAt(const StaveEntry& staff, int x);

// The runs of consecutive columns of rect whose profile value is at least threshold, as
// (x, width) pairs with x = rect.left + column, into runList; at most 99 runs are written.
// Returns 2n.
int16_t FindProfileRuns(int threshold, const Box& rect, const int16_t* profile, int16_t* runList);

}  // namespace vuvoze
