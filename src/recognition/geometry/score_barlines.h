#pragma once
// The barlines of a page into the score, system by system: the bars of a system's staves
// made to agree, close bars merged into double barlines and repeat signs with their type
// codes, and the barline table rewritten to hold exactly what is to be written (the measure
// boundaries of the symbol recognition) -- all planned on the page alone, so that pages are
// planned on threads of their own; then, page by page, one barline record per staff and bar
// written, lined up across the system and registered with the score's MIDI sequence.
//
// Type codes written: 128 single bar of uncertain weight, 129 single bar (and the system
// start and end), 131 double barline, 132 final barline, 136 repeat start, 137 repeat end,
// 139 two thin bars with dots on both sides, 140 repeat end and start (thin, thick, thin),
// 143 / 144 / 145 two thick bars with dots after / before / on both sides.

#include <cstdint>
#include <vector>

#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/staff_tables.h"
#include "store/barlines.h"

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;
class CRecogPage;

// Type codes that recognition writes besides the store's (store/barlines.h: single, double,
// ending, left, right and double repeat).
constexpr uint8_t kBarlineUncertain = 128;
constexpr uint8_t kBarlineThinRepeatBoth = 139;
constexpr uint8_t kBarlineThickRepeatStart = 143;
constexpr uint8_t kBarlineThickRepeatEnd = 144;
constexpr uint8_t kBarlineThickRepeatBoth = 145;

// Makes the bars of the staves first .. end - 1 agree: bars found on too few staves of the
// system are dropped, the counts become the system's smallest and each bar takes the
// weight most staves give it. u is the recognition unit.
void AlignSystemBarlineBlocks(StavesTable* staves, BarlineTable* bars, int first, int end, int u);
// The same for every system of the page: the store's systems of row 0's page when the
// header has them, else the groups of joined staves of the table. 1.
int AlignSystemBarlines(ScoreHeader* header, StavesTable* staves, BarlineTable* bars, int u);

// One barline as it is to be written: on staff `staff` of its system, page x left to right,
// from page y top to bottom (the staff's first line or the gap above it, to its last line or
// the gap below), with its type code.
struct PlannedBarline {
  int staff;
  int left, right, top, bottom;
  uint8_t code;
};
// The barlines of one bar of a system across its staves, lined up after they are written
// (alignFlag: AlignBarlineRecords' lastFlag).
struct BarlineColumn {
  std::vector<PlannedBarline> bars;
  int alignFlag = 0;
};
// The columns of each system of the page, in order (none for a system too narrow to hold
// barlines worth writing).
struct SystemBarlinePlan {
  std::vector<BarlineColumn> columns;
};
struct BarlinePlan {
  std::vector<SystemBarlinePlan> systems;
};

// Plans the barlines of every system of the page (its groups of joined staves, as
// WritePageLayout writes them) on the page alone, and rewrites the page's barline table to
// hold exactly what is to be written: the measure boundaries of the symbol recognition. 1; 0
// without tables.
int PlanSystemBarlines(CRecogPage& page, BarlinePlan* plan);
// Writes the planned barlines into row 0's page, whose systems and staves are written, and
// registers them with the score's MIDI sequence. 1; 0 when a barline record cannot be
// inserted (the store is out of memory; records written so far stay for the caller to remove).
int WriteSystemBarlines(CScoreStore* store, ScoreHeader* header, const BarlinePlan& plan);
// Both at once.
int AssembleSystemBarlines(CScoreStore* store, ScoreHeader* header, CRecogPage& page, int rowAssemblyFlag);
// Lines up the barline records at row's current record on every staff of its current system;
// 0 when some staff's current record is not a barline. lastFlag moves them one pixel left.
int AlignBarlineRecords(ScoreHeader* header, int row, int lastFlag);
// After planning: a staff whose first bar lies more than a sixth of an inch right of its staff
// block's left (blockLeft, per page staff) gets a bar at its start; a first bar right before
// the second is dropped.
void FinishBarlineTable(CRecogPage& page, const std::vector<int>& blockLeft);

}  // namespace vuvoze
