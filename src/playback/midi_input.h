#pragma once
// MIDI input outside recording: the selected input devices stay open so that incoming notes
// can be echoed to the outputs at once (MIDI thru) and shown in the input monitor. While
// recording, the timing library owns the inputs (the recorder closes them before and opens
// them again after).
//
// Input arrives on the timing thread. There, active sensing is dropped, thru hands the
// message to the thru forwarder (which may move it to the channel of the staff under the
// mouse) and a monitor, when one is open, gets a copy through a lock-free queue that the
// monitor window drains on the main thread. Nothing there takes a lock.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/core/service_slot.h"
#include "platform/timing/spsc_ring.h"
#include "platform/timing/timing_types.h"

namespace vuvoze {

class CTimingLibrary;

// Sends input on to the outputs for thru (the score bridge's forwarder replaces the channel
// by the one of the staff under the mouse). Called on the timing thread.
class IMidiThruForwarder {
 public:
  virtual ~IMidiThruForwarder() = default;
  virtual void ForwardMidiInput(CTimingLibrary& timing, uint32_t message) = 0;
};
// The installed forwarder; until one is, input goes out unchanged to the synthesizer.
IMidiThruForwarder& MidiThruForwarder();
IMidiThruForwarder* SetMidiThruForwarder(IMidiThruForwarder* forwarder);

// One received message, as the monitor shows it.
struct MonitorInput {
  uint32_t message = 0;
  uint32_t timestampMs = 0;
};

class CMidiInputs : public IMidiInputHandler {
 public:
  static constexpr int kMaxDevices = 16;
  static constexpr size_t kMonitorCapacity = 1024;

  explicit CMidiInputs(CTimingLibrary& timing);
  ~CMidiInputs() override;

  // Makes the open devices those of the mask: nothing when it equals the open mask, else the
  // open ones are closed and each of the mask opened; one that fails to open is reported and
  // left out. Returns the open mask.
  uint32_t OpenMidiInputs(uint32_t mask);
  // Closes every open device; returns the mask of those that stay open.
  uint32_t CloseMidiInputs();
  bool HasMidiInputs() const { return m_dwOpen != 0; }
  // The devices there are (0 without a sequencer).
  int CountDevices() const;

  void SetMidiThru(bool on) { m_bThru.store(on, std::memory_order_relaxed); }
  bool IsMidiThruOn() const { return m_bThru.load(std::memory_order_relaxed); }

  // The input monitor: while open, every input is queued for it; Drain takes what came.
  void SetMonitorOpen(bool open);
  bool IsMonitorOpen() const { return m_bMonitor.load(std::memory_order_acquire); }
  bool TakeMonitorInput(MonitorInput& input) { return m_monitor.Pop(input); }

  // IMidiInputHandler (the timing thread).
  void OnMidiInput(uint32_t message, uint32_t timestampMs, int device) override;

 private:
  CTimingLibrary& m_timing;
  uint32_t m_dwOpen = 0;
  std::atomic<bool> m_bThru{false};
  std::atomic<bool> m_bMonitor{false};
  CSpscRing<MonitorInput> m_monitor{kMonitorCapacity};
};

}  // namespace vuvoze
