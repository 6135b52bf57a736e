#pragma once
// The MIDI devices a sequence plays through, as the sequence documents see them: the output
// ports (port 0 the "MIDI Mapper", port n output device n - 1), each with its master levels
// and its banks (which name sets name its programs and drum notes, which channels are drum
// channels), the number of input devices, and the masks of the devices the user selected.
//
// The table describes the machine and the user's choices, not one sequence: the program
// fills it from the timing library at start-up and every sequence document reads it. Only
// ports 0 to 7 of the masks take part in solo and master levels (their low eight bits).

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

// Name sets (instrument_names.h): General MIDI, and General MIDI drums.
constexpr int kNameSetGeneralMidi = 0;
constexpr int kNameSetGeneralMidiDrums = 7;
// The channels whose notes are drums by default: MIDI channel 10.
constexpr uint16_t kDefaultDrumChannels = 0x0200;
constexpr uint8_t kDefaultMasterLevel = 80;
// Most output ports and input devices.
constexpr int kMaxMidiPorts = 32;

struct InstrumentBank {
  uint16_t wInstrumentSet = kNameSetGeneralMidi;
  uint16_t wDrumSet = kNameSetGeneralMidiDrums;
  uint16_t wDrumChannels = kDefaultDrumChannels;  // bit n: MIDI channel n + 1 plays drums
  bool operator==(const InstrumentBank&) const = default;
};

struct OutputPort {
  std::string strName;
  uint8_t aLevels[2] = {kDefaultMasterLevel, kDefaultMasterLevel};
  std::vector<InstrumentBank> Banks = std::vector<InstrumentBank>(1);  // bank 0 always exists
  // The device sets a left and a right volume of its own (the program's own synthesizer, port
  // 0); a port to another device has only the master volume.
  bool bSideVolumes = false;

  // The port's master level: the larger of its two levels.
  uint8_t Level() const { return aLevels[0] > aLevels[1] ? aLevels[0] : aLevels[1]; }
};

class CMidiDevices {
 public:
  // One port, the "MIDI Mapper"; one input device mask and one output device mask of 1.
  CMidiDevices();

  // Sets the output devices (the ports after the mapper, at most 31 of them kept) and the
  // number of input devices (at most 32); ports already set up keep their banks and levels.
  void SetDevices(const std::vector<std::string>& outputNames, int inputCount);

  int PortCount() const { return int(m_Ports.size()); }
  // The port; a number at or beyond the port count means port 0.
  OutputPort& Port(int port);
  const OutputPort& Port(int port) const;
  // The bank of a port; a bank number at or beyond the port's bank count means bank 0.
  const InstrumentBank& Bank(int port, int bank) const;

  int GetPortInstrumentSet(int port, int bank) const { return Bank(port, bank).wInstrumentSet; }
  int GetPortDrumSet(int port, int bank) const { return Bank(port, bank).wDrumSet; }
  // Gives every bank of every port this instrument set.
  void SetAllInstrumentSets(int set);
  // Every port, and a new table of ports (Instrument Settings; the mapper stays when the
  // table is empty, and every port keeps bank 0).
  const std::vector<OutputPort>& Ports() const { return m_Ports; }
  void SetPorts(std::vector<OutputPort> ports);

  // The output ports the user selected, one bit each (bit 0 the mapper); and the input
  // devices. The global copies that solo and master levels read keep the low eight bits.
  uint32_t m_dwOutputDevs = 1;
  uint32_t m_dwInputDevs = 1;
  uint8_t SelectedOutputPorts() const { return uint8_t(m_dwOutputDevs & 0xFF); }

 private:
  std::vector<OutputPort> m_Ports;
  int m_nInputDevices = 0;
};

}  // namespace vuvoze
