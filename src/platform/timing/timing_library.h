#pragma once
// The timing library: the program's clock for playback and recording, the place where MIDI
// output goes, and the list of MIDI input devices.
//
// It starts on any machine: with no sound device and no MIDI port at all, output goes to a
// logging sink that keeps the last messages sent (useful for tests and for seeing what would
// have played). Real devices are opened only when a caller asks for one; nothing is opened
// at start-up. Main thread only for now; playback later adds its own timing thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vuvoze {

// One short MIDI message (status and up to two data bytes) as it reached an output.
struct MidiShortMessage {
  uint64_t tick = 0;  // TickCount64() when it was sent
  uint8_t port = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Where output goes when no device is open: keeps the last kLogLimit messages.
class CLoggingSink {
 public:
  static constexpr size_t kLogLimit = 4096;
  void Send(const MidiShortMessage& m);
  const std::deque<MidiShortMessage>& Messages() const { return m_messages; }
  void Clear() { m_messages.clear(); }

 private:
  std::deque<MidiShortMessage> m_messages;
};

class CTimingLibrary {
 public:
  // The program's one library.
  static CTimingLibrary& Instance();

  // Initialises the library (clock origin, logging sink, empty device masks). True on
  // success; a second call while open does nothing and returns true.
  bool Open();
  // Stops what plays or records and releases every device; safe when not open.
  void Close();
  bool IsOpen() const { return m_bOpen; }

  // Milliseconds since Open (0 when closed), on the 64-bit monotonic clock.
  uint64_t Now() const;

  // Number of MIDI input devices of the system. The device layer is not wired yet, so this
  // is 0 everywhere; callers treat 0 as "no MIDI input".
  int CountInputDevices() const;

  // Output devices in use, one bit each; 0 means everything goes to the logging sink.
  uint32_t OutputMask() const { return m_outputMask; }
  // The library's private message: 0x99000000 with 0 releases every output device.
  void MidiMessage(uint32_t message, uint32_t param);

  // Sends a message to an output port: with no device open, to the logging sink. False when
  // the library is not open.
  bool SendShort(uint8_t port, uint8_t status, uint8_t data1, uint8_t data2);
  CLoggingSink& Sink() { return m_sink; }

  // How many times the library was opened in this process (tests and diagnostics).
  int OpenCount() const { return m_nOpenCount; }

 private:
  bool m_bOpen = false;
  uint64_t m_origin = 0;
  uint32_t m_outputMask = 0;
  int m_nOpenCount = 0;
  CLoggingSink m_sink;
};

// The entry points the shell calls at start-up, at exit and after a fatal error in the
// message loop. LoadMidiTimerDll reports its own failure (string 1002) and returns false.
bool LoadMidiTimerDll();
void UnloadMidiTimerDll();
bool IsMidiTimerLoaded();

}  // namespace vuvoze
