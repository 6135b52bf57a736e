#pragma once
// Whether an object outside a staff stands on ledger lines, and which vertical staff
// positions it then covers. The staff's five lines are positions 10 to 14; positions 0 to 9
// continue upwards and 15 to 24 downwards, one line space apart. Walking outwards from the
// staff, each position the object covers must hold a thin line across it, long enough to be
// a ledger line; a verified line corrects its position and those further out.
//
// Coordinates are page pixels (y down).

#include <cstdint>

#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

constexpr int kLedgerPositions = 25;
constexpr int kTopLinePosition = 10;
constexpr int kBottomLinePosition = 14;

struct LedgerPositions {
  int y[kLedgerPositions] = {};
  // The covered positions (first > last: none).
  int first = 0, last = -1;
};

// A ledger line is at least this many quarters of a line spacing long ...
constexpr int kLedgerLengthQuarters = 5;
// ... and at most this many page units thick where it stands clear of the head.
constexpr int kLedgerThicknessUnits = 2;

// The positions of staff at x: its lines at x, the others one space apart ((bottom - top + 2)
// / 4); the space.
int StaffPositionsAt(const StaveEntry& staff, int x, LedgerPositions& out);

// The ink around position `index` of the object: the box reaches one and three quarter spaces
// either side of the object's middle and half a space above and below the position (below
// the staff, three eighths of a space below it), narrowed to the columns of ink joined to the
// middle. Its longest row count, made negative (-(space + 2) / 4 - count) when it stands out
// of the box's mean row by more than half a space; 0 for an empty box. profile receives the
// box's row counts.
int MeasureLedgerRun(const CRecogPage& page, Rect16& box, const Rect16& object, int16_t* profile,
                     const LedgerPositions& positions, int index, int space);

// Whether the measured length is a ledger line at position `index`: its row (the one nearest
// the position with that count) holds one run at least the length test long, at most
// kLedgerThicknessUnits thick at both its ends, and clear of the next position's line. A
// verified line moves the position to its row and re-spaces the positions further out.
bool VerifyLedgerLine(const CRecogPage& page, LedgerPositions& positions, int index, int length, int G, int unit,
                      const int16_t* profile, const Rect16& box, int space);

// 1 when r (clipped to the page) is explained as an object on ledger lines of staff: at
// least one covered position remains after each side's walk stopped at its first failing
// position; positions then holds the corrected positions and the covered range. profile
// needs room for the page's larger side.
int FindLedgerLines(const CRecogPage& page, const StaveEntry& staff, const Rect16& r, int unit, int16_t* profile,
                    LedgerPositions& positions);

}  // namespace vuvoze
