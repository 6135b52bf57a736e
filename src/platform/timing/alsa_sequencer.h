#pragma once
// MIDI ports of the ALSA sequencer: the other clients' writable ports are output devices of
// the timing library (devices 1.. after the synthesizer), their readable ports its input
// devices. A machine without a sequencer simply has none (Open gives null).
//
// Used from the timing thread once open (sending, connecting inputs, reading input); the
// lists of ports are read when the sequencer opens.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/timing/midi_output.h"

namespace vuvoze {

class CTimerCore;

class CAlsaSequencer {
 public:
  // Most ports taken on each side (device masks are 32 bits; inputs use 16).
  static constexpr int kMaxOutputs = 31;
  static constexpr int kMaxInputs = 16;

  // Null when the machine has no sequencer.
  static std::unique_ptr<CAlsaSequencer> Open();
  ~CAlsaSequencer();
  CAlsaSequencer(const CAlsaSequencer&) = delete;
  CAlsaSequencer& operator=(const CAlsaSequencer&) = delete;

  int OutputCount() const { return int(m_outputs.size()); }
  std::string OutputName(int index) const { return m_outputs[size_t(index)]->Name(); }
  IMidiOutput* Output(int index) const { return m_outputs[size_t(index)].get(); }
  int InputCount() const { return int(m_inputs.size()); }
  std::string InputName(int index) const { return m_inputs[size_t(index)].name; }

  // Subscribes the inputs of the mask and unsubscribes the others; the mask of those
  // connected.
  uint32_t ConnectInputs(uint32_t mask);
  // Readable when input waits.
  int PollFd() const { return m_pollFd; }
  // Hands every waiting input message to the core, stamped now.
  void ReadInput(CTimerCore& core, int64_t now);

 private:
  struct Port {
    int client = 0;
    int port = 0;
    std::string name;
    bool connected = false;
  };
  class PortOutput;
  CAlsaSequencer() = default;

  void* m_pSeq = nullptr;  // snd_seq_t
  int m_nOutPort = -1;
  int m_nInPort = -1;
  int m_pollFd = -1;
  std::vector<std::unique_ptr<IMidiOutput>> m_outputs;
  std::vector<Port> m_inputs;
};

}  // namespace vuvoze
