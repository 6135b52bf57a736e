#pragma once
// What the program and the tools that recognise pages set up in the C library's allocator at
// their start.

namespace vuvoze {

// Called once at the start of the program and of each tool that recognises pages, before
// any thread is started. A page being recognised allocates and frees buffers of several
// megabytes (run stores, bitmaps, candidate lists), and recognising pages on every core does
// so in one allocator arena a thread. By default the C library maps each such buffer afresh
// and unmaps it when freed, and gives freed heap memory back soon: every page then pays page
// faults and zero-filling for all of its buffers again, on every thread at once. Raising the
// size from which buffers are mapped (kMmapThresholdBytes) and the free memory kept before
// it is given back (kTrimThresholdBytes) lets each thread reuse its buffers from page to
// page. True when the allocator took both settings (false on a C library without them).
bool KeepLargeBuffersForReuse();

// The thresholds KeepLargeBuffersForReuse sets: blocks up to 32 MiB (the most the C library
// accepts on 64-bit machines) come from the heap; up to 1 GiB of freed memory is kept.
constexpr int kMmapThresholdBytes = 32 << 20;
constexpr int kTrimThresholdBytes = 1 << 30;

}  // namespace vuvoze
