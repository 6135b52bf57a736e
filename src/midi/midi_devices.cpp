/*
 * Keeps the table of output ports so that looking up a bad port or bank number still lands on a
 * real entry. The constructor makes port 0, and neither SetDevices nor SetPorts can leave the
 * table empty, which is what lets the lookups fall back to index 0.
 */
#include "midi/midi_devices.h"

#include <algorithm>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrMidiMapper = 24704;  // "MIDI Mapper"

}  // namespace

CMidiDevices::CMidiDevices() : m_Ports(1) {
  m_Ports[0].strName = LoadString(kStrMidiMapper);
  m_Ports[0].bSideVolumes = true;
}

void CMidiDevices::SetDevices(const std::vector<std::string>& outputNames, int inputCount) {
  // The added one is port 0, so 40 names give 32 ports and only the first 31 names are used.
  size_t ports = std::min<size_t>(outputNames.size() + 1, kMaxMidiPorts);
  m_Ports.resize(ports);
  for (size_t i = 1; i < ports; ++i) m_Ports[i].strName = outputNames[i - 1];
  m_nInputDevices = std::clamp(inputCount, 0, kMaxMidiPorts);
}

OutputPort& CMidiDevices::Port(int port) {
  return port >= 0 && port < PortCount() ? m_Ports[size_t(port)] : m_Ports[0];
}

const OutputPort& CMidiDevices::Port(int port) const {
  return port >= 0 && port < PortCount() ? m_Ports[size_t(port)] : m_Ports[0];
}

const InstrumentBank& CMidiDevices::Bank(int port, int bank) const {
  static const InstrumentBank kDefaultBank;
  const OutputPort& p = Port(port);
  // Callers can empty Banks through the mutable Port; the static bank keeps the returned reference
  // valid.
  if (p.Banks.empty()) return kDefaultBank;
  return bank >= 0 && size_t(bank) < p.Banks.size() ? p.Banks[size_t(bank)] : p.Banks[0];
}

void CMidiDevices::SetAllInstrumentSets(int set) {
  for (OutputPort& port : m_Ports)
    for (InstrumentBank& bank : port.Banks) bank.wInstrumentSet = uint16_t(set);
}

void CMidiDevices::SetPorts(std::vector<OutputPort> ports) {
  if (ports.empty()) return;
  if (ports.size() > size_t(kMaxMidiPorts)) ports.resize(size_t(kMaxMidiPorts));
  for (OutputPort& port : ports)
    if (port.Banks.empty()) port.Banks.resize(1);
  m_Ports = std::move(ports);
}

}  // namespace vuvoze
