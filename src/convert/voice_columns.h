#pragma once
// Voice columns, event times, grace notes and swing of one measure.
//
// After ReadMeasure every stem of every event sits in some cell of its row, in reading order.
// AlignMeasure moves each stem into the voice column that continues the right earlier stem, so
// that column k of every row is one voice's timeline; computes every event's start from the
// lengths of the notes before it (an event starts when the voices it continues have finished);
// places grace notes on the beat; and fixes the measure's length word. Before the beat, grace
// notes are placed by the note writer (PlaceGracesBeforeBeat). With Swing on, pairs of beamed
// eighths play long-short (ApplySwing).

#include <cstdint>

#include "convert/measure_table.h"

namespace vuvoze {

class CConversion;

// Aligns every row, places grace notes on the beat (unless they are played before it) and sets
// the measure length word. 1, or 0 when a row cannot be aligned.
int AlignMeasure(CConversion& cv, MeasureTable& table, ScoreHeader* h, int row);
// The start (when asked) and column ends of row r.
void ComputeEventTimes(int r, MeasureTable& table, bool computeStart, bool computeEnds, bool skipGraceRows);
// The staff position of a stem's end note: the lowest of its notes for a stem up, the
// highest for a stem down; 127 for a record that is no stem.
int GetStemEndPosition(StaffBlock* staff, int stemOffset);
// The column of row r whose stem end is nearest to that of the cell (the first of equal
// distances); -1 when the row has none.
int FindNearestColumn(StaffBlock* staff, const EventRow& row, const VoiceCell& cell);
// Grace groups played in the time just before their main event (the first group of a measure
// that is not the first one sounds at the end of the measure before). `next`: the following
// measure's table, whose leading grace rows are appended to this measure; `mark` flags the
// measure events for the conversion of the neighbouring measures.
void PlaceGracesBeforeBeat(ScoreSeq& seq, MeasureTable& table, StaffBlock* staff, MeasureTable* next, bool mark);
// Counts and times the leading grace rows of a measure read on its own (the following
// measure of a measure whose closing event says that it starts with grace notes).
void TimeLeadingGraces(MeasureTable& table, StaffBlock* staff);
// Swing: pairs of eighths of one beam group (or a dotted eighth and a 16th) play three to one.
void ApplySwing(StaffBlock* staff, MeasureTable& table);

}  // namespace vuvoze
