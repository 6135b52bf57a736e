/*
 * Reads advance a single cursor, m_nPos, over the viewed bytes, while writes append to the
 * separate m_out and leave that cursor alone. Multi-byte values are built byte by byte with
 * shifts, so the host's byte order does not matter.
 */
#include "scorefile/buffered_file.h"

#include <cstring>

#include "platform/core/files.h"

namespace vuvoze {

bool CBufferedFile::LoadWhole(const std::string& path, std::string& out, std::error_code& ec) {
  return files::ReadRegularFile(path, kMaxScoreFileBytes, out, ec);
}

void CBufferedFile::Need(size_t n) const {
  // Comparing with the bytes left, instead of adding n to the position, cannot overflow for a huge
  // n.
  if (n > Remaining()) throw CFileException{m_strPath};
}

uint8_t CBufferedFile::ReadByte() {
  Need(1);
  return uint8_t(m_data[m_nPos++]);
}

uint32_t CBufferedFile::ReadTag() {
  Need(4);
  uint32_t tag = 0;
  for (int i = 0; i < 4; ++i) tag |= uint32_t(uint8_t(m_data[m_nPos++])) << (8 * i);
  return tag;
}

uint16_t CBufferedFile::ReadBE16() {
  Need(2);
  const auto hi = uint8_t(m_data[m_nPos]);
  const auto lo = uint8_t(m_data[m_nPos + 1]);
  m_nPos += 2;
  return uint16_t(hi << 8 | lo);
}

uint32_t CBufferedFile::ReadBE32() {
  // The high half is read in its own statement because the operands of | have no fixed evaluation
  // order.
  const uint32_t hi = ReadBE16();
  return hi << 16 | ReadBE16();
}

void CBufferedFile::ReadBytes(void* out, size_t n) {
  Need(n);
  if (n) std::memcpy(out, m_data.data() + m_nPos, n);
  m_nPos += n;
}

void CBufferedFile::Skip(size_t n) {
  Need(n);
  m_nPos += n;
}

void CBufferedFile::WriteTag(uint32_t tag) {
  for (int i = 0; i < 4; ++i) WriteByte(uint8_t(tag >> (8 * i)));
}

void CBufferedFile::WriteBE16(uint16_t v) {
  WriteByte(uint8_t(v >> 8));
  WriteByte(uint8_t(v));
}

void CBufferedFile::WriteBE32(uint32_t v) {
  WriteBE16(uint16_t(v >> 16));
  WriteBE16(uint16_t(v));
}

}  // namespace vuvoze
