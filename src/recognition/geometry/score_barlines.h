#pragma once
// The barlines of a page into the score, system by system: the bars of a system's staves
// made to agree, close bars merged into double barlines and repeat signs with their type
// codes, one barline record per staff and bar, lined up across the system and registered with
// the score's MIDI sequence; then the barline table rewritten to hold exactly what was
// written (the measure boundaries of the symbol recognition).
//
// Type codes written: 128 single bar of uncertain weight, 129 single bar (and the system
// start and end), 131 double barline, 132 final barline, 136 repeat start, 137 repeat end,
// 139 two thin bars with dots on both sides, 140 repeat end and start (thin, thick, thin),
// 143 / 144 / 145 two thick bars with dots after / before / on both sides.

#include <cstdint>

#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/staff_tables.h"
#include "store/barlines.h"

namespace vuvoze {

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

// Writes the barlines of every system of row 0's page (systems and staves written, in the
// order of the page's staff table) and rewrites the page's barline table. 1; 0 when a barline
// record cannot be inserted (the store is out of memory; records written so far stay for the
// caller to remove).
int AssembleSystemBarlines(ScoreHeader* header, CRecogPage& page, int rowAssemblyFlag);
// Lines up the barline records at row's current record on every staff of its current system;
// 0 when some staff's current record is not a barline. lastFlag moves them one pixel left.
int AlignBarlineRecords(ScoreHeader* header, int row, int lastFlag);
// After assembly: a staff whose first bar lies more than a sixth of an inch right of its
// block's left gets a bar at its start; a first bar right before the second is dropped.
void FinishBarlineTable(ScoreHeader* header, CRecogPage& page);

}  // namespace vuvoze
