#pragma once
// The display's time format, an application-wide setting of the sequencer views. The
// services that read or change one sequence (song length, snap grid, time base, grid
// rounding, times as text) are members of its document, CMidDoc.

#include <cstdint>

namespace vuvoze {

// Time formats: ticks, measure:beat:tick, measure : beat.
constexpr int kTimeFormatTicks = 1;
constexpr int kTimeFormatMeasureBeatTick = 2;
constexpr int kTimeFormatMeasureBeat = 3;

// The display's time format (initially measure:beat:tick).
int GetTimeFormat();
void SetTimeFormat(int format);

}  // namespace vuvoze
