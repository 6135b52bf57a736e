#pragma once
// A short sound (mono, 16-bit samples) played on the system's default sound device on a
// thread of its own, for the program's own chimes. The device is opened without waiting: a
// device that is busy or absent makes Play fail at once instead of blocking the program.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vuvoze {

class CSoundPlayer {
 public:
  CSoundPlayer() = default;
  CSoundPlayer(const CSoundPlayer&) = delete;
  CSoundPlayer& operator=(const CSoundPlayer&) = delete;
  ~CSoundPlayer() { Stop(); }

  // Stops what plays and starts samples (at rate samples a second) from their beginning;
  // false when the device could not be opened or set up at once.
  bool Play(const std::vector<int16_t>& samples, unsigned rate);
  // Stops at once; nothing when nothing plays.
  void Stop();

 private:
  std::thread m_thread;
  std::atomic<bool> m_bStop{false};
};

// The About dialog's chime: two soft bell tones, about 0.7 s at rate samples a second.
std::vector<int16_t> AboutChimeSamples(unsigned rate);

}  // namespace vuvoze
