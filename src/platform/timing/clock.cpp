/*
 * Reads the steady system clocks behind the millisecond tick count and the microsecond timing
 * clock, and moves the manual clock forward without a lock.
 */
#include "platform/timing/clock.h"

#include <time.h>

#include <chrono>

namespace vuvoze {
namespace {

int64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

uint64_t TickCount64() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t ElapsedWholeSeconds(uint64_t start, uint64_t now) {
  // Unsigned subtraction would otherwise wrap to a huge span.
  if (now <= start) return 0;
  uint64_t seconds = (now - start) / 1000;
  return seconds > UINT32_MAX ? UINT32_MAX : uint32_t(seconds);
}

CMonotonicClock::CMonotonicClock() : m_originNanos(MonotonicNanos()) {}

int64_t CMonotonicClock::NowMicros() const { return (MonotonicNanos() - m_originNanos) / 1000; }

void CManualClock::SetMicros(int64_t micros) {
  int64_t now = m_now.load(std::memory_order_relaxed);
  // A failed exchange reloads now, so the loop retries only while the new time is still ahead; of
  // two racing callers the later time wins.
  while (micros > now && !m_now.compare_exchange_weak(now, micros, std::memory_order_acq_rel)) {
  }
}

}  // namespace vuvoze
