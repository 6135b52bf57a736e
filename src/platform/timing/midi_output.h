#pragma once
// Where the timing thread sends MIDI: output devices (the software synthesizer, ALSA
// sequencer ports, a WAV renderer) and the log sink that records every message with its
// time.
//
// Outputs are called from the timing thread only; they must not block for long and should
// not allocate. A failing Send is counted by the caller and playback goes on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vuvoze {

class IMidiOutput {
 public:
  virtual ~IMidiOutput() = default;
  // A short channel or system message for an output port (0-127). False when the device
  // refused it.
  virtual bool Send(uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) = 0;
  virtual std::string Name() const = 0;
};

// One message as it left the timing thread.
struct LoggedMessage {
  int64_t micros = 0;  // the library's clock when it was sent
  int64_t due = 0;     // when it was due (equal to micros when it came on time)
  int32_t tick = 0;    // the play position it belongs to
  uint8_t port = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Records every message sent, in order, up to a capacity fixed at construction (no
// allocation while playing); later messages are counted as dropped.
//
// The timing thread appends; another thread may read the entries counted by Count() at any
// time (each is complete before it is counted). Clear only while nothing plays.
class CLogSink {
 public:
  explicit CLogSink(size_t capacity = 1 << 16);

  void Record(const LoggedMessage& message);
  size_t Count() const { return m_count.load(std::memory_order_acquire); }
  const LoggedMessage& At(size_t index) const { return m_entries[index]; }
  std::vector<LoggedMessage> Messages() const;
  uint64_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }
  void Clear();

  // The log as text: one line per message, "<ms>\t<tick>\t<port>\t<status hex>\t<data1>\t<data2>"
  // (milliseconds with three decimals).
  std::string ToTsv() const;

 private:
  std::unique_ptr<LoggedMessage[]> m_entries;
  size_t m_capacity;
  std::atomic<size_t> m_count{0};
  std::atomic<uint64_t> m_dropped{0};
};

}  // namespace vuvoze
