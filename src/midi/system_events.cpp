/*
 * Reads and writes system messages in a MIDI file. Each system common class hands a lambda for its
 * own data bytes to a shared helper, which runs the base class's method first, then the lambda,
 * and turns a CmmioError from either into a result of 0. The data-free system messages only check
 * their status before going to the base class.
 */
#include "midi/system_events.h"

#include "midi/midi_file.h"

namespace vuvoze {
namespace {

constexpr uint8_t kFirstOtherSystem = 0xF6;
constexpr uint8_t kLastOtherSystem = 0xFE;
constexpr uint8_t kNibble = 0x0F;

// Reads the data bytes of a system common message; 0 when the status is not its own or a
// byte is damaged.
template <class Read>
int ReadCommon(CMidiEvent& event, CMidiFile& file, uint8_t status, uint32_t delta, Read read) {
  if (status != event.m_bStatus) return 0;
  try {
    // The qualified name bypasses virtual dispatch; a plain call would land in the derived
    // override again and recurse without end.
    if (!event.CMidiEvent::ReadFromFile(file, status, delta)) return 0;
    read();
  } catch (const CMidiObject::CmmioError&) {
    // Fields set before the error keep their new values, so a song pointer that fails on its
    // second byte has a new m_nLow and the old m_nHigh.
    return 0;
  }
  return 1;
}

// The pass number is fixed at 0 here, whatever the overrides were given.
template <class Write>
int WriteCommon(CMidiEvent& event, CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset,
                Write write) {
  try {
    if (!event.CMidiEvent::WriteToFile(file, runningStatus, lastTime, offset, 0)) return 0;
    write();
  } catch (const CMidiObject::CmmioError&) {
    return 0;
  }
  return 1;
}

}  // namespace

int CMidiQuarterFrame::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  return ReadCommon(*this, file, status, delta, [&] {
    uint8_t b = file.ReadDataByte();
    // The byte 0x35 splits into type 3 and value 5.
    m_nMessageType = b >> 4;
    m_nValue = b & kNibble;
  });
}

int CMidiQuarterFrame::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int) {
  // The masks keep the top bit clear, as a MIDI data byte requires.
  return WriteCommon(*this, file, runningStatus, lastTime, offset,
                     [&] { file.WriteMidiByte(uint8_t((m_nMessageType & 0x07) << 4 | (m_nValue & kNibble))); });
}

int CMidiSongPointer::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  return ReadCommon(*this, file, status, delta, [&] {
    m_nLow = file.ReadDataByte();
    m_nHigh = file.ReadDataByte();
  });
}

int CMidiSongPointer::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int) {
  return WriteCommon(*this, file, runningStatus, lastTime, offset, [&] {
    file.WriteMidiByte(m_nLow & 0x7F);
    file.WriteMidiByte(m_nHigh & 0x7F);
  });
}

int CMidiSongSelect::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  return ReadCommon(*this, file, status, delta, [&] { m_nSong = file.ReadDataByte(); });
}

int CMidiSongSelect::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int) {
  return WriteCommon(*this, file, runningStatus, lastTime, offset, [&] { file.WriteMidiByte(m_nSong & 0x7F); });
}

int CMidiSystemEvent::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  // 0xF5 falls below the range and 0xFF above it; the escape status is refused by name.
  if (status < kFirstOtherSystem || status > kLastOtherSystem || status == kStatusEscape) return 0;
  return CMidiEvent::ReadFromFile(file, status, delta);
}

}  // namespace vuvoze
