#pragma once
// Writing an aligned measure into the sequence (WriteMeasure), with the marks of its events:
// dynamics, hairpins, crescendo and decrescendo words, pedal marks; and the tempo changes
// that the score's tempo curve holds for the measure (ApplyMeasureTempo).

#include <cstdint>

#include "convert/measure_table.h"

namespace vuvoze {

class CConversion;

// Clears the measure's old events, settles its length, writes every event's notes, marks and
// lyrics and keeps the event times in the score. 1 when written; -1 when the staff's records
// changed (beam records rewritten) and the measure must be read and written again; 0 on
// failure. `next`: the following measure's table, whose leading grace notes sound at the end
// of this one (grace notes before the beat).
int WriteMeasure(CConversion& cv, ScoreSeq& seq, ScoreHeader* h, int row, MeasureTable& table, MeasureTable* next);

// The writers of one mark at a fine time from the measure start; 1 when they wrote something.
int WriteDynamicsMark(ScoreSeq& seq, const MeasureTable& table, StaffBlock* staff, int offset, int32_t time);
int WritePedalMark(ScoreSeq& seq, const MeasureTable& table, StaffBlock* staff, int offset, int32_t time);
int WriteHairpinMark(ScoreSeq& seq, const MeasureTable& table, StaffBlock* staff, int offset, int voice, int32_t time);
int WriteDynamicsWord(ScoreSeq& seq, const MeasureTable& table, StaffBlock* staff, int offset, int32_t measureEnd,
                      int32_t time);

// The fine time of the place a mark of the measure's staff is drawn at: a dynamic or pedal sign
// whose glyph's left half meets an event's column is heard with that event; a mark between two
// columns, or between a boundary and a column, at the time between theirs in proportion to its
// place (a line's begin, notch or end at the point its record marks). `fallback` when the
// record or the measure's boundaries have no place. The table must have been aligned (its rows
// timed).
int32_t MarkTimeInMeasure(ScoreHeader* h, int row, const MeasureTable& table, int offset, int32_t measureLength,
                          int32_t fallback);

// The tempo changes of the score's tempo curve that fall in the measure (the first measure's
// tempo becomes the sequence's start tempo).
void ApplyMeasureTempo(ScoreSeq& seq, ScoreHeader* h, const MeasureTable& table);

}  // namespace vuvoze
