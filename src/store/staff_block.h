#pragma once
// The fixed byte layouts of a staff: the StaffBlock (a 44-byte header, the record stream and
// a text pool at the block's end) and the SymbolRecord header that starts every record.
//
// Both are copied byte for byte into undo copies, undo files and the clipboard. They are
// little-endian packed records of alignment 1, so a record at any byte offset is read
// without undefined behaviour. Never take the address of a packed member as a plain
// int16_t*: read members by value, and read a kind's own fields with RecU16 / SetRecU16.
//
// Layout of a staff block:
//   [0, 44)                            header (StaffBlock)
//   [44, 44 + m_nUsed)                 record stream: "sbeg" first, "send" last
//   ... m_nFree zero bytes ...
//   [m_nCapacity - m_nPoolSize, m_nCapacity)  text pool (4 bytes, two zero words, when empty)
// with m_nFree = m_nCapacity - 44 - m_nUsed - m_nPoolSize. Offsets of records are counted
// from the start of the record stream (byte 44 of the block).

#include <bit>
#include <cstdint>
#include <cstring>

#include "store/rect16.h"
#include "store/store_limits.h"

namespace vuvoze {

static_assert(std::endian::native == std::endian::little, "store layouts are little-endian");

// Flag bit of a staff block, score-part, page or system: selected as a whole.
constexpr uint8_t kLevelSelected = 0x80;

struct __attribute__((packed)) StaffBlock {
  uint8_t m_bFlags;    // bit 7: the staff is selected
  uint8_t m_bKept;     // kept with the flags (stored in score files)
  int16_t m_nLayout0;  // three layout values kept by the score editor
  int16_t m_nLayout1;
  int16_t m_nLayout2;
  Rect16 m_rcStaff;        // the staff's rectangle on the page
  int16_t m_nFileValue;    // stored in score files
  uint16_t m_nIdCurrent;   // equal to m_nIdBase at creation
  uint16_t m_nIdBase;      // identity on its page: slot (0-35) x 1,024 (up to 35,840)
  int16_t m_nVoiceStems0;  // stems of voice 0-3 on the staff
  int16_t m_nVoiceStems1;
  int16_t m_nVoiceStems2;
  int16_t m_nVoiceStems3;
  int16_t m_nCrossDown;   // notes of the staff above marked to cross down to this staff
  int16_t m_nCrossUp;     // notes of the staff below marked to cross up to this staff
  int16_t m_nCapacity;    // block size in bytes
  int16_t m_nFree;        // zero bytes between the stream and the pool
  int16_t m_nUsed;        // bytes of the record stream
  int16_t m_nLastRecord;  // offset of the staff-end record
  int16_t m_nPoolSize;    // bytes of the text pool, 4 when empty

  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  uint8_t* RecordArea() { return Bytes() + kStaffBlockHeaderBytes; }
  const uint8_t* RecordArea() const { return Bytes() + kStaffBlockHeaderBytes; }
};
static_assert(sizeof(StaffBlock) == kStaffBlockHeaderBytes && alignof(StaffBlock) == 1);

// Flag bits of a symbol record.
constexpr uint8_t kRecordSelected = 0x01;
constexpr uint8_t kRecordHidden = 0x02;

// The header of every symbol record. Continuation records (tags ending in "~" or "^") have
// no rectangle: a "~" record belongs to the record before it; a "^" record keeps at offset 8
// a signed x distance from its begin record and at offset 10 the begin record's group id.
struct __attribute__((packed)) SymbolRecord {
  uint32_t m_dwTag;         // four ASCII characters compared as one little-endian word
  uint8_t m_nLength;        // the whole record's length in bytes
  uint8_t m_bFlags;         // kRecordSelected, kRecordHidden
  int16_t m_nAnchorOffset;  // signed distance from the left edge to the anchor x
  Rect16 m_rcBounds;        // staff coordinates (not for continuation kinds)

  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
static_assert(sizeof(SymbolRecord) == kRecordHeaderBytes && alignof(SymbolRecord) == 1);

// Offsets inside records used by the store itself.
constexpr int kRecordLengthOffset = 4;   // every record: its length byte
constexpr int kCaretDistanceOffset = 8;  // "^" record: signed x distance from its begin record
constexpr int kCaretGroupIdOffset = 10;  // "^" record: group id of its begin record
constexpr int kGroupIdOffset = 16;       // begin records of line groups: their group id
constexpr int kLinkWordOffset = 16;      // staff-begin, staff-end, barline: MIDI link word
constexpr int kStemNotesOffset = 18;     // stem: high nibble = note count
constexpr int kClefTypeOffset = 16;      // clef: type byte

// A four-character tag as the 32-bit word it is compared as.
constexpr uint32_t MakeTag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Little-endian fields of a record (or any byte layout) at a byte offset.
inline uint8_t RecU8(const void* rec, int off) { return static_cast<const uint8_t*>(rec)[off]; }
inline uint16_t RecU16(const void* rec, int off) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(rec) + off, sizeof v);
  return v;
}
inline int16_t RecI16(const void* rec, int off) { return static_cast<int16_t>(RecU16(rec, off)); }
inline uint32_t RecU32(const void* rec, int off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(rec) + off, sizeof v);
  return v;
}
inline void SetRecU8(void* rec, int off, uint8_t v) { static_cast<uint8_t*>(rec)[off] = v; }
inline void SetRecU16(void* rec, int off, uint16_t v) { std::memcpy(static_cast<uint8_t*>(rec) + off, &v, sizeof v); }
inline void SetRecI16(void* rec, int off, int16_t v) { SetRecU16(rec, off, static_cast<uint16_t>(v)); }
inline void SetRecU32(void* rec, int off, uint32_t v) { std::memcpy(static_cast<uint8_t*>(rec) + off, &v, sizeof v); }

}  // namespace vuvoze
