#pragma once
// The error check: a walk over a score, staff by staff and measure by measure, that adds up
// the durations of each voice's stems in each measure and stops at the first measure where a
// voice holds more or fewer beats than the time signature in force.
//
// Where the check stands lives in the score's context (CScoreContext::m_ErrorMark: score-part,
// page, system, staff, the measure index within the staff, and the highlighted measure), so
// that a check resumed after the user corrected the score goes on from there. The walk uses
// row 3 and leaves row 0 alone.

#include <cstdint>
#include <string>

namespace vuvoze {

class CScoreContext;
struct StaffBlock;
struct Fraction;

constexpr uint32_t kStrVoicesExceed = 57352;  // "One or more voicelines exceed number of beats ..."
constexpr uint32_t kStrIncompleteMeasure = 57353;
constexpr uint32_t kStrErrorCheckFinished = 57354;

// What the check reports of the measure it stopped at.
struct ErrorCheckReport {
  int part = 0;        // score-part number (from 1)
  int staff = 0;       // staff number in its system (from 1)
  int measure = 0;     // display number; 0 when the measure has no numbered barline near it
  std::string voices;  // "1, 3"
  uint32_t messageId = 0;
};

enum class ErrorCheckResult { kFinished, kStopped };

// The duration of the stem at `offset` of the block as a fraction of a whole note, in a
// measure of numerator / denominator: a multiple-measure rest lasts its count of measures, a
// whole rest one measure; otherwise value code 1 is 2/1 and code k from 2 up 1/2^(k-2), each
// dot adds half the amount added before, and the tuplet records right after the stem (beam
// records passed over) scale it by their ratio.
Fraction StemDuration(const StaffBlock* block, int offset, int numerator, int denominator);

// Runs the check from the context's position. Stopped: the report is filled and the position
// holds the failing measure, highlighted. Finished: every staff passed from the position on.
ErrorCheckResult RunErrorCheck(CScoreContext& context, ErrorCheckReport* report);
// "Ignore": the next run starts after the measure it stopped at.
void SkipErrorMeasure(CScoreContext& context);
// Back to the start of the score, nothing highlighted.
void ResetErrorCheck(CScoreContext& context);

// How many measures of the whole score (a measure of each staff counted once) hold a voice with
// more beats than their time signature (overfull), and how many, with none too full, a voice
// with fewer (short): the measures the check would stop at. Where the check stands is left
// as it is.
struct MeasureFaultCounts {
  int32_t overfull = 0;
  int32_t shortMeasures = 0;
};
MeasureFaultCounts CountMeasureFaults(CScoreContext& context);

}  // namespace vuvoze
