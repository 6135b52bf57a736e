#pragma once
// Free functions through which the sequence model reads and changes the current sequence
// document (g_pCurMidDoc): song length, snap grid, time base, grid rounding, and the
// conversion of times to and from text (ticks, measure:beat:tick). The undo groups are in
// undo_list.h.

#include <cstdint>
#include <string>

namespace vuvoze {

class IDocumentObserver;

// Time formats: ticks, measure:beat:tick, measure : beat.
constexpr int kTimeFormatTicks = 1;
constexpr int kTimeFormatMeasureBeatTick = 2;
constexpr int kTimeFormatMeasureBeat = 3;

int32_t GetSongLength();
// Stores a new song length. With update the measure map follows (extended when the song grew,
// rebuilt when it shrank); with notify the views get hint 17. Returns 1 when it changed.
int SetSongLength(int32_t length, bool update, bool notify, IDocumentObserver* view);
int32_t GetSnapTicks();
void SetSnapTicks(int32_t ticks);
uint8_t GetDefaultVelocity();
// Store the value as the file's and the current time base and tell the timing library.
void SetTicksPerSecond(uint32_t ticks);
void SetTicksPerWhole(uint32_t ticks);

// Nearest grid point counted from origin; the next grid point at or after time. A grid of 0
// means the document's grid, and then time is returned unchanged while snapping is off.
int32_t RoundToGrid(int32_t time, int32_t origin, int32_t grid);
int32_t RoundUpToGrid(int32_t time, int32_t origin, int32_t grid);

// The display's time format (initially measure:beat:tick).
int GetTimeFormat();
void SetTimeFormat(int format);
// Formats a time (format 0: the current one); measures and beats one-based unless zeroBased.
std::string FormatTime(int32_t time, int format = 0, bool zeroBased = false);
// Parses a time in the current format; kNoTime when the text is not one.
int32_t ParseTime(const std::string& text, bool zeroBased = false);

}  // namespace vuvoze
