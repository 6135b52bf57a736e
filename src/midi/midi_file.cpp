/*
 * Turns raw file bytes into MIDI primitives and back, using one reader bounded by the read limit
 * and one writer. Words are built on the block calls, and status, data and variable-length reads
 * on the byte read. One held-back byte links a status read to what follows: under running status
 * the first data byte waits there, and a data or variable-length read has to take it before the
 * next status is read.
 */
#include "midi/midi_file.h"

#include <algorithm>

namespace vuvoze {
namespace {

constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kFirstSystemStatus = 0xF0;

}  // namespace

uint8_t CMidiFile::ReadMidiByte() {
  uint8_t b;
  if (!m_reader.ReadByte(&b, m_nLimit)) throw CMidiObject::CmmioError_NotRead();
  return b;
}

size_t CMidiFile::ReadMidiBlock(void* buffer, size_t count) {
  if (count > BytesLeft()) {
    // The smaller of limit and file size is used, so a limit set beyond the data still leaves the
    // position at the real end.
    m_reader.Seek(std::min(m_nLimit, m_reader.Size()));
    throw CMidiObject::CmmioError_NotRead();
  }
  return m_reader.Read(buffer, count, m_nLimit);
}

void CMidiFile::SkipMidiBlock(size_t count) {
  if (count > BytesLeft()) {
    m_reader.Seek(std::min(m_nLimit, m_reader.Size()));
    throw CMidiObject::CmmioError_NotRead();
  }
  m_reader.Seek(m_reader.Tell() + count);
}

uint16_t CMidiFile::ReadMidiWord() {
  uint8_t b[2];
  ReadMidiBlock(b, 2);
  return uint16_t(b[0] << 8 | b[1]);
}

uint8_t CMidiFile::ReadDataByte() {
  uint8_t b;
  if (m_bHasPending) {
    m_bHasPending = false;
    b = m_bPending;
  } else {
    b = ReadMidiByte();
  }
  if (b & kStatusBit) throw CMidiObject::CmmioError_BadData();
  return b;
}

uint8_t CMidiFile::ReadStatusByte() {
  if (m_bHasPending) throw CMidiObject::CmmioError_BadData();
  uint8_t b = ReadMidiByte();
  if (b & kStatusBit) {
    if (b < kFirstSystemStatus) m_nRunningStatus = b;
    return b;
  }
  m_bPending = b;
  // The byte is already held when CmmioError_BadStat is thrown, so it stays pending until it is
  // read or ResetReadState clears it.
  m_bHasPending = true;
  if (!(m_nRunningStatus & kStatusBit)) throw CMidiObject::CmmioError_BadStat();
  return m_nRunningStatus;
}

uint32_t CMidiFile::ReadVarLen() {
  uint32_t value = 0;
  for (int i = 0; i < kMaxVarLenBytes; ++i) {
    uint8_t b;
    // Only the first byte can be the held one. Its bit 7 is clear, so it is a complete number by
    // itself. Otherwise 0x81 0x48 gives 1 << 7 | 0x48 = 200.
    if (i == 0 && m_bHasPending) {
      m_bHasPending = false;
      b = m_bPending;
    } else {
      b = ReadMidiByte();
    }
    value = value << 7 | (b & 0x7F);
    if (!(b & kStatusBit)) return value;
  }
  throw CMidiObject::CmmioError_BadData();
}

int CMidiFile::WriteMidiByte(uint8_t value) {
  if (!m_writer.Write(&value, 1)) throw CMidiObject::CmmioError_NotWrit();
  return 1;
}

size_t CMidiFile::WriteMidiBlock(const void* buffer, size_t count) {
  if (!m_writer.Write(buffer, count)) throw CMidiObject::CmmioError_NotWrit();
  return count;
}

int CMidiFile::WriteMidiWord(uint16_t value) {
  uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
  WriteMidiBlock(b, 2);
  return 2;
}

int CMidiFile::WriteVarLen(uint32_t value) {
  value = std::min(value, kMaxVarLen);
  uint8_t b[kMaxVarLenBytes];
  int n = 0;
  // Groups of seven bits are collected lowest first and then reversed. 200 gives 0x48, 0x81 and is
  // written as 0x81 0x48; the lowest group alone has no continuation bit.
  b[n++] = uint8_t(value & 0x7F);
  while (value >>= 7) b[n++] = uint8_t((value & 0x7F) | kStatusBit);
  std::reverse(b, b + n);
  WriteMidiBlock(b, size_t(n));
  return 1;
}

int CMidiFile::AscendChunk(RiffChunkInfo& chunk) {
  if (!m_writer.Ascend(chunk, false)) return 1;
  // The size field is the four bytes just before the data, and it is overwritten here in
  // big-endian order.
  if (!m_writer.Patch32(chunk.dwDataOffset - 4, chunk.cksize, RiffByteOrder::kBigEndian)) return 1;
  m_writer.Seek(size_t(chunk.dwDataOffset) + chunk.cksize);
  return 0;
}

void CMidiFile::ResetReadState() {
  m_nRunningTime = 0;
  m_nRunningStatus = 0;
  m_bPending = 0;
  m_bHasPending = false;
}

void CMidiFile::AddDeltaTime(uint32_t delta) {
  int64_t t = int64_t(m_nRunningTime) + delta;
  m_nRunningTime = int32_t(std::min<int64_t>(t, kMaxEventTime));
}

}  // namespace vuvoze
