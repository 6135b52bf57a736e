#pragma once
// The program's clocks.
//
// TickCount64: milliseconds on a 64-bit monotonic count, so that running times and tick
// differences never wrap (a 32-bit millisecond count wraps after 49.7 days) and never jump
// when the wall clock is set.
//
// ITimingClock: the clock the timing library plays and records on, in microseconds. The
// program uses the system's monotonic clock; tests and offline rendering use a manual clock
// that moves only when told, so that what they check never depends on the machine's speed.

#include <atomic>
#include <cstdint>

namespace vuvoze {

// Milliseconds since an arbitrary fixed start (the system's monotonic clock).
uint64_t TickCount64();

// Whole seconds between two tick counts (later minus earlier, truncated); 0 when `now` lies
// before `start`.
uint32_t ElapsedWholeSeconds(uint64_t start, uint64_t now);

class ITimingClock {
 public:
  virtual ~ITimingClock() = default;
  // Microseconds since the clock's origin; never decreases.
  virtual int64_t NowMicros() const = 0;
  // True when the clock moves only when told (SetMicros); the library then runs no thread.
  virtual bool IsManual() const = 0;
};

// CLOCK_MONOTONIC, counted from the moment the object was made.
class CMonotonicClock final : public ITimingClock {
 public:
  CMonotonicClock();
  int64_t NowMicros() const override;
  bool IsManual() const override { return false; }
  // The raw CLOCK_MONOTONIC reading of a NowMicros value (for absolute sleeps).
  int64_t ToSystemNanos(int64_t micros) const { return m_originNanos + micros * 1000; }

 private:
  int64_t m_originNanos;
};

class CManualClock final : public ITimingClock {
 public:
  int64_t NowMicros() const override { return m_now.load(std::memory_order_acquire); }
  bool IsManual() const override { return true; }
  // Moves the clock; a time before the present is ignored (the clock never goes back).
  void SetMicros(int64_t micros);

 private:
  std::atomic<int64_t> m_now{0};
};

}  // namespace vuvoze
