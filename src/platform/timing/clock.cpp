#include "platform/timing/clock.h"

#include <chrono>

namespace vuvoze {

uint64_t TickCount64() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t ElapsedWholeSeconds(uint64_t start, uint64_t now) {
  if (now <= start) return 0;
  uint64_t seconds = (now - start) / 1000;
  return seconds > UINT32_MAX ? UINT32_MAX : uint32_t(seconds);
}

}  // namespace vuvoze
