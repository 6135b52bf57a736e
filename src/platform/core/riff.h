#pragma once
// RIFF chunk input and output over bytes held in memory.
//
// A chunk is a four-character identifier, a 32-bit size of the data that follows, then the
// data. In RIFF files the size is little-endian and a chunk of odd size is followed by one pad
// byte that the size does not count; "RIFF" and "LIST" chunks begin their data with a
// four-character form type and hold further chunks. Standard MIDI Files use the same layout
// with big-endian sizes and no pad bytes, so the byte order of a size is chosen per descent.
//
// Reading never trusts a size from the file: a chunk header must fit inside the data (and
// inside the parent chunk when one is given), and ChunkEnd clamps the end of a chunk to what
// really exists, so a caller bounds its reads by it. Writing goes to a growing buffer; a
// created chunk is closed by Ascend, which stores its size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vuvoze {

using FourCC = uint32_t;

// The identifier as the four bytes stand in the file ("MThd" -> 'M' first).
constexpr FourCC MakeFourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

constexpr FourCC kFourCCRiff = MakeFourCC("RIFF");
constexpr FourCC kFourCCList = MakeFourCC("LIST");

// Size of a chunk header: identifier and size.
constexpr size_t kRiffHeaderBytes = 8;
// Size of the form type that starts the data of "RIFF" and "LIST" chunks.
constexpr size_t kRiffFormTypeBytes = 4;

// Set in RiffChunkInfo::dwFlags while a created chunk is open.
constexpr uint32_t kRiffChunkOpen = 0x10;

enum class RiffByteOrder { kLittleEndian, kBigEndian };

// One chunk as a descent or a creation found it (the five values of the classic chunk record).
struct RiffChunkInfo {
  FourCC ckid = 0;            // identifier
  uint32_t cksize = 0;        // size of the data, decoded in the byte order of the descent
  FourCC fccType = 0;         // form type of a "RIFF" or "LIST" chunk, else 0
  uint32_t dwDataOffset = 0;  // file offset of the data (of the form type for "RIFF" and "LIST")
  uint32_t dwFlags = 0;       // kRiffChunkOpen while a created chunk is open

  bool IsEmpty() const { return ckid == 0 && cksize == 0 && dwDataOffset == 0; }
};

enum class RiffResult {
  kOk,
  kNoChunk,      // no complete chunk header before the end of the data or of the parent
  kSizePastEnd,  // entered, but the stored size runs past the parent or the data
};

class CRiffReader {
 public:
  explicit CRiffReader(std::span<const uint8_t> data) : m_data(data) {}

  size_t Size() const { return m_data.size(); }
  std::span<const uint8_t> Bytes() const { return m_data; }
  size_t Tell() const { return m_pos; }
  // Moves to offset; false (position unchanged) when offset lies beyond the end.
  bool Seek(size_t offset);
  // Copies up to count bytes from the position, never reading at or after `limit` (clamped to
  // the data); returns the number copied and advances by it.
  size_t Read(void* dst, size_t count, size_t limit);
  // Bytes left before `limit` (clamped to the data).
  size_t Remaining(size_t limit) const;
  // One byte before `limit`; false at the limit or the end of the data.
  bool ReadByte(uint8_t* byte, size_t limit) {
    if (m_pos >= limit || m_pos >= m_data.size()) return false;
    *byte = m_data[m_pos++];
    return true;
  }

  // Enters the chunk whose header stands at the position: fills ck (the size decoded in
  // `order`), reads the form type of "RIFF" and "LIST" chunks when `formTypes` is set, and
  // leaves the position at the start of the data (after the form type). kNoChunk leaves the
  // position unchanged. The header must end inside the parent when one is given.
  RiffResult Descend(RiffChunkInfo& ck, const RiffChunkInfo* parent, RiffByteOrder order = RiffByteOrder::kLittleEndian,
                     bool formTypes = true);
  // The offset just after the chunk's data, clamped to the parent's end and to the data.
  size_t ChunkEnd(const RiffChunkInfo& ck, const RiffChunkInfo* parent = nullptr) const;
  // Leaves the chunk: the position moves after its data and, when `padded`, after the pad byte
  // of an odd size (clamped as ChunkEnd is).
  void Ascend(const RiffChunkInfo& ck, const RiffChunkInfo* parent = nullptr, bool padded = true);

 private:
  std::span<const uint8_t> m_data;
  size_t m_pos = 0;
};

class CRiffWriter {
 public:
  size_t Tell() const { return m_pos; }
  // Moves to offset; the file grows (zero-filled) when bytes are written beyond its end.
  void Seek(size_t offset) { m_pos = offset; }
  // Writes at the position, overwriting or growing the file; false when memory is exhausted.
  bool Write(const void* src, size_t count);
  // Writes a 32-bit value at offset without moving the position.
  bool Patch32(size_t offset, uint32_t value, RiffByteOrder order);

  // Writes a chunk header at the position with a size of 0, and the form type when `form` is
  // set (for "RIFF" and "LIST"); ck receives the identifier, the data offset and the open flag.
  bool CreateChunk(RiffChunkInfo& ck, bool form);
  // Closes a created chunk: its size is the position minus its data offset, stored
  // little-endian; with `padded`, an odd size gets one pad byte 0 (not counted in the size)
  // and the position moves after it.
  bool Ascend(RiffChunkInfo& ck, bool padded = true);

  // The file so far: every byte ever written, up to the furthest one.
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
};

}  // namespace vuvoze
