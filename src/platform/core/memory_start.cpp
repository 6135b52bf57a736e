#include "platform/core/memory_start.h"

// Any C library header defines __GLIBC__; without one before the test below the setting
// compiled to nothing.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vuvoze {

bool KeepLargeBuffersForReuse() {
#if defined(__GLIBC__)
  // Each call answers 1 when the value is accepted; a threshold set by hand also stops the
  // library from moving the mmap threshold by itself.
  const bool mapped = mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes) == 1;
  const bool trimmed = mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes) == 1;
  return mapped && trimmed;
#else
  return false;
#endif
}

}  // namespace vuvoze
