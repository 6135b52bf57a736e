#pragma once
// The display formats of times and velocities, settings of the program that every sequence
// shows its times and velocities in (CMidiEnvironment keeps them). The services that read or
// change one sequence (song length, snap grid, time base, grid rounding, times as text) are
// members of its document, CMidDoc.

#include <cstdint>

namespace vuvoze {

// Time formats: ticks, measure:beat:tick, measure : beat.
constexpr int kTimeFormatTicks = 1;
constexpr int kTimeFormatMeasureBeatTick = 2;
constexpr int kTimeFormatMeasureBeat = 3;

// Velocity formats: the value 0-127, percent.
constexpr int kVelocityFormatValue = 0;
constexpr int kVelocityFormatPercent = 1;

}  // namespace vuvoze
