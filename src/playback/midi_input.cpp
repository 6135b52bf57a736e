#include "playback/midi_input.h"

#include "platform/core/ui.h"
#include "platform/timing/timing_library.h"

namespace vuvoze {
namespace {

// "Can't connect to MIDI device. ..."
constexpr uint32_t kIdsCannotConnect = 63006;

// Until the score bridge installs its own: input goes out as it came, to the synthesizer.
class CPlainThru final : public IMidiThruForwarder {
 public:
  void ForwardMidiInput(CTimingLibrary& timing, uint32_t message) override {
    timing.MidiMessage(Code(kCodeThru) | (message & 0xFFFFFF), 1);
  }
};

CPlainThru g_plainThru;
ServiceSlot<IMidiThruForwarder> g_MidiThru("IMidiThruForwarder", &g_plainThru);

}  // namespace

IMidiThruForwarder& MidiThruForwarder() { return g_MidiThru.Get(); }
IMidiThruForwarder* SetMidiThruForwarder(IMidiThruForwarder* forwarder) { return g_MidiThru.Exchange(forwarder); }

CMidiInputs::CMidiInputs(CTimingLibrary& timing) : m_timing(timing) { m_timing.SetInputHandler(this); }

CMidiInputs::~CMidiInputs() {
  CloseMidiInputs();
  m_timing.SetInputHandler(nullptr);
}

int CMidiInputs::CountDevices() const { return std::min(m_timing.CountInputDevices(), kMaxDevices); }

uint32_t CMidiInputs::OpenMidiInputs(uint32_t mask) {
  mask &= (1u << kMaxDevices) - 1;
  if (mask == m_dwOpen) return m_dwOpen;
  CloseMidiInputs();
  m_dwOpen = m_timing.OpenInputs(mask);
  // Each device that would not open is reported once and left out.
  for (int i = 0; i < kMaxDevices; ++i)
    if ((mask >> i & 1) && !(m_dwOpen >> i & 1)) MessageBoxId(kIdsCannotConnect, kMbOk | kMbIconStop);
  return m_dwOpen;
}

uint32_t CMidiInputs::CloseMidiInputs() {
  if (m_dwOpen) m_dwOpen = m_timing.OpenInputs(0);
  return m_dwOpen;
}

void CMidiInputs::SetMonitorOpen(bool open) {
  if (open) {
    MonitorInput stale;
    while (m_monitor.Pop(stale)) {
    }
  }
  m_bMonitor.store(open, std::memory_order_release);
}

void CMidiInputs::OnMidiInput(uint32_t message, uint32_t timestampMs, int) {
  if ((message & 0xFF) == 0xFE) return;  // active sensing is line traffic
  if (IsMidiThruOn()) MidiThruForwarder().ForwardMidiInput(m_timing, message);
  if (IsMonitorOpen()) m_monitor.Push(MonitorInput{message & 0xFFFFFF, timestampMs});
}

}  // namespace vuvoze
