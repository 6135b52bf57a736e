// The drum style file reader over arbitrary bytes: a file is either refused with a reason and
// leaves the style as it was, or read whole, and what was read writes back to bytes that read
// as the same style.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "midi/drum_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vuvoze::CDrumData style;
  std::string message;
  if (!style.Decode(bytes, true, &message)) {
    if (message.empty() || style.HasEvents() || style.m_nMeasures != 1 || style.m_nBeats != 1) std::abort();
    return 0;
  }
  if (style.m_nMeasures == 0 || style.m_nBeats == 0) std::abort();
  for (const vuvoze::DrumPatternEvent& e : style.m_Events) {
    if (e.nMeasure >= style.m_nMeasures || e.nBeat >= style.m_nBeats || e.nPosition >= 1000) std::abort();
    (void)e.GetOffset(384, 4);
    (void)e.GetDuration(384, 4);
  }
  vuvoze::CDrumData back;
  if (!back.Decode(style.Encode(), true) || back.m_Events != style.m_Events || back.m_nStyle != style.m_nStyle ||
      back.m_nMeasures != style.m_nMeasures || back.m_nBeats != style.m_nBeats)
    std::abort();
  // Generating from it walks every pattern measure.
  for (int m = 0; m < 4; ++m) {
    style.ResetPattern(m);
    while (style.NextPatternEvent()) {
    }
  }
  return 0;
}
