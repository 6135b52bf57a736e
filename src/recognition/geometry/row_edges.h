#pragma once
// The places where a row of a one-bit page changes colour, found a word of pixels at a time:
// the run builders and the speck filter read rows this way.

#include <algorithm>
#include <cstdint>

namespace vuvoze {

inline constexpr uint64_t kTopPixelBit = uint64_t(1) << 63;

// The top 8 x `bytes` bits of a word (1 to 8 bytes).
inline uint64_t PresentBits(int bytes) { return ~uint64_t(0) << (64 - 8 * bytes); }

// Calls edge(x) for every x of a row of `rowBytes` bytes where a pixel's colour differs from the
// pixel before it (white before the row), in order. inkWord(i, bytes) gives bytes i .. i+bytes-1
// (1 to 8) as the top of a word, the first pixel in the top bit, a set bit black. A change just
// past a row's short last word is not reported: a run still open at the end closes there.
template <typename InkWord, typename Edge>
[[gnu::always_inline]] inline void ForEachRowEdge(int rowBytes, InkWord&& inkWord, Edge&& edge) {
  uint64_t before = 0;  // the colour of the pixel before the word, in the top bit
  for (int i = 0; i < rowBytes; i += 8) {
    const int bytes = std::min(8, rowBytes - i);
    const uint64_t v = inkWord(i, bytes);
    for (uint64_t changes = (v ^ ((v >> 1) | before)) & PresentBits(bytes); changes;) {
      const int bit = __builtin_clzll(changes);
      edge(i * 8 + bit);
      changes &= ~(kTopPixelBit >> bit);
    }
    before = v << 63;
  }
}

}  // namespace vuvoze
