/*
 * Validates a staff block image without changing it, and the first contradiction ends the check.
 * The header words come first because the walks index by them. Records are then followed forward
 * by their length bytes, and reaching the staff-end record starts the second walk, over the text
 * pool from the block's end downward.
 */
#include "scorefile/staff_block_check.h"

#include "store/staff_block.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

constexpr int kContinuationHeaderBytes = 8;  // tag, length, flags, anchor: no rectangle

int HeaderBytesOf(uint32_t tag) {
  const char last = char(tag >> 24);
  return last == '~' || last == '^' ? kContinuationHeaderBytes : kRecordHeaderBytes;
}

}  // namespace

bool CheckTextPoolImage(const uint8_t* block, int capacity, int poolSize) {
  if (poolSize < kEmptyPoolBytes || poolSize > capacity - kStaffBlockHeaderBytes) return false;
  const int bottom = capacity - poolSize;  // the terminator's four zero bytes
  for (int i = 0; i < kEmptyPoolBytes; ++i)
    if (block[bottom + i] != 0) return false;
  int id = kEmptyPoolBytes;
  while (id < poolSize) {
    // An id is the header's distance from the block's end: with capacity 1000 and id 4, the size
    // word is at 996 and the string's zero at 995.
    const int size = RecU16(block, capacity - id);
    if (size < 5 || id + size > poolSize) return false;
    if (block[capacity - id - 1] != 0) return false;  // the string's terminating zero
    id += size;
  }
  return id == poolSize;
}

bool CheckStaffBlockImage(const uint8_t* block, size_t size) {
  if (size < size_t(kStaffBlockHeaderBytes)) return false;
  const auto* sb = reinterpret_cast<const StaffBlock*>(block);
  const int capacity = sb->m_nCapacity;
  const int used = sb->m_nUsed;
  const int last = sb->m_nLastRecord;
  if (capacity < kNewStaffBlockBytes || capacity > kMaxStaffBlockBytes || size_t(capacity) > size) return false;
  if (used <= 0 || sb->m_nFree < 0 || last < 0 || last >= used) return false;
  if (kStaffBlockHeaderBytes + used + sb->m_nFree + sb->m_nPoolSize != capacity) return false;
  const uint8_t* area = sb->RecordArea();
  int off = 0;
  while (off + kRecordLengthOffset < used) {
    const uint32_t tag = RecU32(area, off);
    const int length = area[off + kRecordLengthOffset];
    if (off == 0 && tag != kTagStaffBegin) return false;
    // The minimum length also keeps the walk moving; a zero length byte would otherwise repeat the
    // same record forever.
    if (length < HeaderBytesOf(tag) || off + length > used) return false;
    if (tag == kTagStaffEnd)
      return off == last && off + length == used && CheckTextPoolImage(block, capacity, sb->m_nPoolSize);
    off += length;
  }
  return false;  // no staff-end record
}

}  // namespace vuvoze
