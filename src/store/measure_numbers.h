#pragma once
// Measure numbers of a score-part.
//
// Every barline carries at +20 the number of the measure that follows it (a negative value
// marks a barline that begins no numbered measure) and at +18 its own left edge when the
// first staff's rule wrote the number. The numbers are derived data: every edit that adds,
// removes or changes barlines, multi-measure rests or whole systems renumbers the part.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Barline fields used by the numbering.
constexpr int kBarlineEdgeOffset = 18;     // 16-bit: the barline's left edge when numbered
constexpr int kBarlineMeasureOffset = 20;  // 16-bit signed: the measure number
constexpr int kBarlineTypeOffset = 22;     // 8-bit: the barline type
// Barline types with repeat dots after the line; directly after a clef, key or time
// signature they begin no new measure.
constexpr uint8_t kBarlineRepeatStartA = 134;
constexpr uint8_t kBarlineRepeatStartB = 136;

// True for a barline of `type` directly after a record tagged `previousTag` that begins no new
// measure: a repeat start after a clef, key or time signature belongs to the measure they open.
bool RepeatStartAfterSignature(uint32_t previousTag, uint8_t type);

// Numbers the measures of score-part `part` of h (see measure_numbers.cpp for the rules),
// walking with row 3, which is left on the last staff of the last system walked. 1; -1
// (nothing changed) when row 3 cannot enter the part, its page 0 or that page's system 0.
// The tempo controller is told before and after (RenumberScoreTempoEvents).
int RenumberMeasures(ScoreHeader* h, int part);
// As RenumberMeasures, but the barlines of the part's systems up to system `system` of page
// `page` (indices in the part) keep the numbers they have; the count goes through them, and
// the systems after them are numbered. With a page of -1 every system is numbered.
int RenumberMeasuresAfter(ScoreHeader* h, int part, int page, int system);
// The measure count of the part up to and with system `system` of page `page` (indices in the
// part), counted by the same rules and writing nothing; the next system's first measure follows
// it. -1 when row 3 cannot enter the part or the system is not in it. Row 3 is left in the part.
int CountMeasuresThrough(ScoreHeader* h, int part, int page, int system);

// Puts a whole rest into every measure of h's score that holds nothing
// but its barlines and signatures: from row 0's system (with fromStart, from the first system
// of its score-part) to the end of the part, on every staff. A rest is due before a barline
// R0 when the record R1 before it is a barline, key or time signature (or a clef after a
// barline), the gap between them is wider than the staff height, and a barline (or the
// staff's start) lies among the few records before. Row 0 is left on the last staff visited.
// 0; -1 (nothing changed) when row 0 is not deep enough or cannot enter the first system.
int FillEmptyMeasures(CStoreContext& context, bool fromStart);

}  // namespace vuvoze
