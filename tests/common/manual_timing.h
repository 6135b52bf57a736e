#pragma once
// A timing library on a manual clock, with no thread and no device, whose log sink records
// every message sent: open while the object lives. A test moves the clock with
// timing.RunUntil, which runs everything due on the way.

#include <cstddef>

#include "platform/timing/clock.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/timing_library.h"

namespace vuvoze::test {

inline TimingOptions ManualTimingOptions(CManualClock& clock, CLogSink& log) {
  TimingOptions options;
  options.clock = &clock;
  options.realDevices = false;
  options.log = &log;
  return options;
}

struct ManualTiming {
  explicit ManualTiming(size_t logCapacity = 1 << 12) : log(logCapacity), timing(ManualTimingOptions(clock, log)) {
    timing.Open();
  }
  ~ManualTiming() { timing.Close(); }
  ManualTiming(const ManualTiming&) = delete;
  ManualTiming& operator=(const ManualTiming&) = delete;

  CManualClock clock;
  CLogSink log;
  CTimingLibrary timing;
};

}  // namespace vuvoze::test
