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
  // A curve written into a track (hint 29): for a controller, one flag per event (0 removed,
  // 1 inserted); the controller (255 the velocities), the channel slot and the curve shown.
  std::vector<uint8_t> m_Flags;
  int m_nController = 0;
  int m_nSlot = 0;
  const void* m_pCurve = nullptr;
};

// The full pitch extent of a rectangle that covers every key.
constexpr int32_t kFullPitchTop = 6144;
constexpr int32_t kFullPitchBottom = -6144;

}  // namespace vuvoze
