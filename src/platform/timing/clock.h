#pragma once
// The program's clock: milliseconds on a 64-bit monotonic count, so that running times and
// tick differences never wrap (a 32-bit millisecond count wraps after 49.7 days) and never
// jump when the wall clock is set.

#include <cstdint>

namespace vuvoze {

// Milliseconds since an arbitrary fixed start (the system's monotonic clock).
uint64_t TickCount64();

// Whole seconds between two tick counts (later minus earlier, truncated); 0 when `now` lies
// before `start`.
uint32_t ElapsedWholeSeconds(uint64_t start, uint64_t now);

}  // namespace vuvoze
