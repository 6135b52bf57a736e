/*
 * Declares event classes that each fix their status byte in the constructor and keep their data
 * bytes as plain public fields. A reader fills those fields from the file and a writer masks them
 * back into valid data bytes, so code that sets them directly gets no range check until then.
 */
#pragma once
// System common messages (quarter frame, song position, song select) and the other system
// messages 0xF6-0xFE, which carry no data. None of them has a channel.

#include "midi/midi_event.h"

namespace vuvoze {

class CMidiQuarterFrame : public CMidiEvent {
 public:
  CMidiQuarterFrame() : CMidiEvent(kStatusQuarterFrame) {}
  VUVOZE_MIDI_COPYABLE(CMidiQuarterFrame)
  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  // The short message interface is switched off for these events: reading gives 0 and setting is
  // refused with 0, so the data has to be reached through the fields.
  uint32_t GetShortMessage(int) const override { return 0; }
  int SetShortMessage(uint32_t) override { return 0; }

  std::string GetTypeName() const override;
  std::string GetP1Text() const override;
  std::string GetP2Text() const override;
  uint8_t m_nMessageType = 0;  // 0-15
  uint8_t m_nValue = 0;        // 0-15
};

class CMidiSongPointer : public CMidiEvent {
 public:
  CMidiSongPointer() : CMidiEvent(kStatusSongPointer) {}
  VUVOZE_MIDI_COPYABLE(CMidiSongPointer)
  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  uint32_t GetShortMessage(int) const override { return 0; }
  int SetShortMessage(uint32_t) override { return 0; }

  std::string GetTypeName() const override;
  // Two 7-bit halves, low one first in the file: 0x10 and 0x02 make 2 * 128 + 16 = 272.
  uint8_t m_nLow = 0;
  uint8_t m_nHigh = 0;
};

class CMidiSongSelect : public CMidiEvent {
 public:
  CMidiSongSelect() : CMidiEvent(kStatusSongSelect) {}
  VUVOZE_MIDI_COPYABLE(CMidiSongSelect)
  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  uint32_t GetShortMessage(int) const override { return 0; }
  int SetShortMessage(uint32_t) override { return 0; }

  std::string GetTypeName() const override;
  uint8_t m_nSong = 0;
};

// 0xF6 and the real-time messages 0xF8-0xFE (0xF4 and 0xF5 are undefined and refused).
class CMidiSystemEvent : public CMidiEvent {
 public:
  // The constructor takes any status unchecked; ReadFromFile is where the range is enforced.
  // Writing has no override because there are no data bytes to add.
  explicit CMidiSystemEvent(uint8_t status = 0xF8) : CMidiEvent(status) {}
  VUVOZE_MIDI_COPYABLE(CMidiSystemEvent)
  std::string GetTypeName() const override;
  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  uint32_t GetShortMessage(int) const override { return 0; }
  int SetShortMessage(uint32_t) override { return 0; }
};

}  // namespace vuvoze
