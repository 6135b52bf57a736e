/*
 * Reads and writes RIFF chunks in memory. The reader walks a byte block with one position: Descend
 * enters a chunk, Read takes its data, and Ascend moves past it, with each step held inside the
 * parent and the block. The writer puts down a header with a zero size, and its Ascend fills the
 * size in once the data is there. Nested chunks must be closed from the inside out, since a size
 * is measured up to the current position.
 */
#include "platform/core/riff.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vuvoze {
namespace {

uint32_t Decode32(const uint8_t* p, RiffByteOrder order) {
  if (order == RiffByteOrder::kBigEndian)
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Encode32(uint8_t* p, uint32_t v, RiffByteOrder order) {
  for (int i = 0; i < 4; ++i) {
    int shift = order == RiffByteOrder::kBigEndian ? 24 - 8 * i : 8 * i;
    p[i] = uint8_t(v >> shift);
  }
}

}  // namespace

bool CRiffReader::Seek(size_t offset) {
  if (offset > m_data.size()) return false;
  m_pos = offset;
  return true;
}

size_t CRiffReader::Remaining(size_t limit) const {
  size_t end = std::min(limit, m_data.size());
  return m_pos < end ? end - m_pos : 0;
}

// Copies as much as lies before limit and returns that count, so a short read shows as a smaller
// number and not as an error.
size_t CRiffReader::Read(void* dst, size_t count, size_t limit) {
  size_t n = std::min(count, Remaining(limit));
  if (n) std::memcpy(dst, m_data.data() + m_pos, n);
  m_pos += n;
  return n;
}

// Reads the header at the current position. With kNoChunk neither ck nor the position changes;
// with kSizePastEnd the chunk has been entered all the same, and ck holds the size as stored.
RiffResult CRiffReader::Descend(RiffChunkInfo& ck, const RiffChunkInfo* parent, RiffByteOrder order, bool formTypes) {
  size_t limit = parent ? ChunkEnd(*parent) : m_data.size();
  if (Remaining(limit) < kRiffHeaderBytes) return RiffResult::kNoChunk;
  const uint8_t* p = m_data.data() + m_pos;
  RiffChunkInfo found;
  // The id is decoded in the same order whatever the file's, so it compares with the FourCC
  // constants; only the size follows order.
  found.ckid = Decode32(p, RiffByteOrder::kLittleEndian);
  found.cksize = Decode32(p + 4, order);
  size_t dataOffset = m_pos + kRiffHeaderBytes;
  bool form = formTypes && (found.ckid == kFourCCRiff || found.ckid == kFourCCList);
  if (form) {
    if (Remaining(limit) < kRiffHeaderBytes + kRiffFormTypeBytes) return RiffResult::kNoChunk;
    found.fccType = Decode32(p + kRiffHeaderBytes, RiffByteOrder::kLittleEndian);
  }
  found.dwDataOffset = uint32_t(dataOffset);
  ck = found;
  // The form type belongs to the chunk's data: for a list at offset 0 the data offset is 8, but
  // reading goes on at 12.
  m_pos = dataOffset + (form ? kRiffFormTypeBytes : 0);
  // Summed in 64 bits, so that a size near the 32-bit limit does not wrap to a small end.
  return uint64_t(dataOffset) + found.cksize > limit ? RiffResult::kSizePastEnd : RiffResult::kOk;
}

// The end of the chunk's data without the pad byte, cut to the parent and the block, so a false
// size cannot lead past the bytes held.
size_t CRiffReader::ChunkEnd(const RiffChunkInfo& ck, const RiffChunkInfo* parent) const {
  uint64_t end = uint64_t(ck.dwDataOffset) + ck.cksize;
  uint64_t limit = parent ? ChunkEnd(*parent) : m_data.size();
  return size_t(std::min({end, limit, uint64_t(m_data.size())}));
}

void CRiffReader::Ascend(const RiffChunkInfo& ck, const RiffChunkInfo* parent, bool padded) {
  // An odd chunk is followed by a pad byte its size leaves out: with data at 20 and size 5, the
  // next chunk starts at 26.
  uint64_t end = uint64_t(ck.dwDataOffset) + ck.cksize + (padded ? (ck.cksize & 1) : 0);
  uint64_t limit = parent ? ChunkEnd(*parent) : m_data.size();
  m_pos = size_t(std::min({end, limit, uint64_t(m_data.size())}));
}

bool CRiffWriter::Write(const void* src, size_t count) {
  try {
    // The block grows only when the write passes its end, so Patch32 can overwrite earlier bytes
    // without changing the length.
    if (m_pos + count > m_bytes.size()) m_bytes.resize(m_pos + count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (count) std::memcpy(m_bytes.data() + m_pos, src, count);
  m_pos += count;
  return true;
}

bool CRiffWriter::Patch32(size_t offset, uint32_t value, RiffByteOrder order) {
  uint8_t b[4];
  Encode32(b, value, order);
  size_t saved = m_pos;
  m_pos = offset;
  bool ok = Write(b, 4);
  // Restored even after a failed write, so appending goes on where it stood.
  m_pos = saved;
  return ok;
}

bool CRiffWriter::CreateChunk(RiffChunkInfo& ck, bool form) {
  uint8_t header[kRiffHeaderBytes + kRiffFormTypeBytes];
  Encode32(header, ck.ckid, RiffByteOrder::kLittleEndian);
  // The size is not known yet; Ascend patches it.
  Encode32(header + 4, 0, RiffByteOrder::kLittleEndian);
  Encode32(header + 8, ck.fccType, RiffByteOrder::kLittleEndian);
  size_t start = m_pos;
  if (!Write(header, form ? sizeof header : kRiffHeaderBytes)) return false;
  ck.dwDataOffset = uint32_t(start + kRiffHeaderBytes);
  ck.cksize = 0;
  ck.dwFlags |= kRiffChunkOpen;
  return true;
}

bool CRiffWriter::Ascend(RiffChunkInfo& ck, bool padded) {
  size_t end = m_pos;
  // Taken from the data offset, so a form type counts. With data at 8 and the position at 19, the
  // size is 11, stored at offset 4, and a pad byte brings the position to 20.
  ck.cksize = uint32_t(end - ck.dwDataOffset);
  if (!Patch32(ck.dwDataOffset - 4, ck.cksize, RiffByteOrder::kLittleEndian)) return false;
  // The pad goes in after the size is fixed, so it is not counted in this chunk, though it is in
  // the enclosing one.
  if (padded && (ck.cksize & 1)) {
    uint8_t pad = 0;
    if (!Write(&pad, 1)) return false;
  }
  ck.dwFlags &= ~kRiffChunkOpen;
  return true;
}

}  // namespace vuvoze
