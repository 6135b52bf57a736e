#pragma once
// Checks of a staff block image against the store's invariants, for the score files: a block
// read from a file is checked before the score is given to anyone, a block about to be
// written is checked so that no file is written that its reader would refuse.

#include <cstddef>
#include <cstdint>

namespace vuvoze {

// True when the text pool of a block of `capacity` bytes, its last `poolSize` bytes, is well
// formed: entries of at least five bytes tile it from the block's end down to four zero
// bytes, and each entry's string ends with its zero just below the entry's header.
bool CheckTextPoolImage(const uint8_t* block, int capacity, int poolSize);

// True when `block` (size bytes) holds a consistent staff block: its capacity lies between a
// new block's size and the largest block and within size; the record stream, free bytes and
// pool add up to the capacity; the records, each at least as long as its header, run from
// the staff-begin record at offset 0 to the staff-end record at m_nLastRecord, which ends
// exactly at m_nUsed; and the text pool is well formed.
bool CheckStaffBlockImage(const uint8_t* block, size_t size);

}  // namespace vuvoze
