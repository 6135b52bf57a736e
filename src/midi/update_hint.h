#pragma once
// The record that travels with a view-update hint of a sequence document (CMidDoc::UpdateViews).

#include <cstdint>
#include <vector>

#include "midi/midi_types.h"

namespace vuvoze {

struct CMidUpdateHint {
  uint8_t m_nTrack = kNoTrack;  // 127 = several or none
  std::vector<CMidiEvent*> m_Events;
  std::vector<MidiRect> m_Rects;
  int m_nData = 0;
  // Song length changes (hint 17): old and new length, the document's new end time.
  int32_t m_nOldLength = 0;
  int32_t m_nNewLength = 0;
  int32_t m_nEndTime = 0;
};

// The full pitch extent of a rectangle that covers every key.
constexpr int32_t kFullPitchTop = 6144;
constexpr int32_t kFullPitchBottom = -6144;

}  // namespace vuvoze
