// The text pool of a staff block and the cursor of text records.

#include "store/text_pool.h"

#include <algorithm>
#include <cstring>

#include "store/score_editor_bridge.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

// Keeps the strings of a staff in a pool that grows downwards from the end of its staff block, and
// gives text records a cursor that edits record and string together. CTextCursor reads the pool id
// from its record and passes it to a CTextPool made for the call, which looks up the staff block
// afresh. Since ids are positions, Remove shifts the later entries and has RenumberAfter correct
// the records that hold them. Adding can grow the block, so pointers to records or entries have to
// be fetched again afterwards, and the id returned by Add or Set must be written back to the
// record.
constexpr int kStyleIndexOffset = 2;    // entry header: 16-bit style index after the size
constexpr int kTextStyleWordBytes = 2;  // serialised text: the style index after the record

int Capacity(const StaffBlock* sb) { return sb->m_nCapacity; }

}  // namespace

// ---- the pool -------------------------------------------------------------------------

StaffBlock* CTextPool::GetStaffBlock() const {
  if (!m_pContext || m_nRow < 0 || m_nRow >= kCursorRows) return nullptr;
  ScoreHeader* h = m_pContext->GetScore();
  if (!h) return nullptr;
  const StoreCursor& c = h->m_aRow[m_nRow];
  // Above staff depth the row has no current staff, so m_pStaff is not handed out.
  return c.m_nDepth >= kDepthStaff ? c.m_pStaff : nullptr;
}

uint8_t* CTextPool::GetEntry(int id) const {
  StaffBlock* sb = GetStaffBlock();
  if (!sb || id < kEmptyPoolBytes || id > sb->m_nPoolSize - kEmptyPoolBytes) return nullptr;
  uint8_t* header = sb->Bytes() + Capacity(sb) - id;
  // The size is read from the pool itself, so it is tested before use: the entry's lowest byte
  // lies id + size - 4 from the block's end and must stay above the terminator. For a lone "abc"
  // (id 4, size 8, pool 12) that is 8 <= 8.
  const int size = RecU16(header, 0);
  // A whole entry inside the pool, above its terminator.
  if (size < kPoolEntryOverhead || id + size - kPoolEntryHeaderBytes > sb->m_nPoolSize - kEmptyPoolBytes)
    return nullptr;
  return header;
}

const char* CTextPool::GetText(int id) const {
  const uint8_t* header = GetEntry(id);
  // The byte just below the header is the string's terminating zero; without it a reader would run
  // on into the header.
  if (!header || header[-1] != 0) return nullptr;
  return reinterpret_cast<const char*>(header - RecU16(header, 0) + kPoolEntryHeaderBytes);
}

int CTextPool::Add(const char* text) {
  StaffBlock* sb = GetStaffBlock();
  if (!sb || !text) return 0;
  const size_t length = std::strlen(text);
  if (length + kPoolEntryOverhead > size_t(kMaxStaffBlockBytes)) return 0;
  const int size = int(length) + kPoolEntryOverhead;
  ScoreHeader* h = m_pContext->GetScore();
  while (size >= sb->m_nFree && GrowStaffBlock(h, m_nRow)) sb = GetStaffBlock();
  // The test is strict, so at least one free byte is left over after an entry has been added.
  if (size >= sb->m_nFree) return 0;
  uint8_t* bytes = sb->Bytes();
  const int c = Capacity(sb);
  // The new header takes the place of the old terminator, so the id is the old pool size. Adding
  // "abc" to an empty pool gives id 4: the terminator moves from C - 4 to C - 12, the string fills
  // C - 8 to C - 5, and the pool size becomes 12.
  const int id = sb->m_nPoolSize;
  std::memmove(bytes + c - id - size, bytes + c - id, kEmptyPoolBytes);
  SetRecU16(bytes, c - id, uint16_t(size));
  SetRecU16(bytes, c - id + kStyleIndexOffset, 0);
  std::memcpy(bytes + c - id - size + kPoolEntryHeaderBytes, text, length + 1);
  sb->m_nFree = int16_t(sb->m_nFree - size);
  sb->m_nPoolSize = int16_t(sb->m_nPoolSize + size);
  return id;
}

int CTextPool::Remove(int id) {
  if (id < 1 || !m_pContext || m_nRow > 3) return 0;
  uint8_t* header = GetEntry(id);
  if (!header) return 0;
  StaffBlock* sb = GetStaffBlock();
  uint8_t* bytes = sb->Bytes();
  const int c = Capacity(sb);
  const int size = RecU16(header, 0);
  const int pool = sb->m_nPoolSize;
  const int first = c - id - size + kPoolEntryHeaderBytes;  // the entry's lowest byte
  // Moves the terminator and the entries added later up over the gap; the ranges can overlap,
  // hence memmove. With "abc" (id 4, size 8) and "de" (id 12, size 7), removing id 4 leaves "de"
  // at id 4 and a pool of 11.
  std::memmove(bytes + c - pool + size, bytes + c - pool, size_t(first - (c - pool)));
  std::memset(bytes + c - pool, 0, size_t(size));
  sb->m_nFree = int16_t(sb->m_nFree + size);
  sb->m_nPoolSize = int16_t(pool - size);
  // The removed id itself is left as it is in its record, where it may now name the next entry, so
  // the caller has to overwrite that field or delete the record.
  RenumberAfter(id, size);
  return size;
}

int CTextPool::Set(int id, const char* text) {
  if (id < 1 || !m_pContext || m_nRow > 3) return 0;
  if (!text) {
    Remove(id);
    return 0;
  }
  uint8_t* header = GetEntry(id);
  if (!header) return 0;
  const int size = RecU16(header, 0);
  const size_t length = std::strlen(text);
  // An equal size keeps the entry where it is, so no id changes and the style index in the header
  // survives.
  if (length + kPoolEntryOverhead == size_t(size)) {
    std::memcpy(header - size + kPoolEntryHeaderBytes, text, length + 1);
    return id;
  }
  // Read before Remove, because Add starts the new entry with style 0. The index is taken
  // unchecked, so it is carried over as stored.
  const int style = GetStyleIndex(id, false);
  if (!Remove(id)) return 0;
  const int added = Add(text);
  if (added) SetRecU16(GetEntry(added), kStyleIndexOffset, uint16_t(style));
  // The entry is now the last one added, so its id usually differs from the one passed in. On 0
  // the old string is already gone.
  return added;
}

int CTextPool::GetStyleIndex(int id, bool check) const {
  const uint8_t* header = GetEntry(id);
  if (!header) return 0;
  const int index = RecU16(header, kStyleIndexOffset);
  if (check && index >= m_pContext->m_TextStyles.Count()) return 0;
  return index;
}

int CTextPool::SetStyleIndex(int id, int index) {
  uint8_t* header = GetEntry(id);
  if (!header || index < 0 || index >= m_pContext->m_TextStyles.Count()) return 0;
  SetRecU16(header, kStyleIndexOffset, uint16_t(index));
  // A result of 0 means either that style 0 was stored or that the index was refused.
  return index;
}

const TextStyle* CTextPool::GetStyle(int id) const {
  const uint8_t* header = GetEntry(id);
  return header ? m_pContext->m_TextStyles.Get(RecU16(header, kStyleIndexOffset)) : nullptr;
}

int CTextPool::FirstId() const {
  const StaffBlock* sb = GetStaffBlock();
  return sb && sb->m_nPoolSize > kEmptyPoolBytes ? kEmptyPoolBytes : 0;
}

// Start with FirstId and go on until *id is 0; the last entry is returned in the same call that
// sets *id to 0. With entries at 4 (size 8) and 12 (size 7) in a pool of 19, *id runs 4, 12, 0.
// Removing the returned entry during the walk makes the id already advanced to stale.
uint8_t* CTextPool::NextEntry(int* id) const {
  if (!id) return nullptr;
  const StaffBlock* sb = GetStaffBlock();
  uint8_t* header = sb && *id < sb->m_nPoolSize ? GetEntry(*id) : nullptr;
  if (!header) {
    *id = 0;
    return nullptr;
  }
  const int next = *id + RecU16(header, 0);
  *id = next < sb->m_nPoolSize && GetEntry(next) ? next : 0;
  return header;
}

int CTextPool::RenumberAfter(int removed, int size) {
  StaffBlock* sb = GetStaffBlock();
  if (!sb) return 0;
  uint8_t* area = sb->RecordArea();
  int changed = 0;
  for (int off = 0; off + kRecordHeaderBytes <= sb->m_nUsed;) {
    uint8_t* r = area + off;
    const uint32_t tag = RecU32(r, 0);
    const int length = RecU8(r, kRecordLengthOffset);
    const int field = IsColumnTag(tag) ? kColumnLyricOffset : tag == kTagText ? kTextIdOffset : -1;
    // A record too short to contain the whole 16-bit id is passed over, so bytes of the following
    // record are never changed.
    if (field >= 0 && field + 2 <= length) {
      const int id = RecI16(r, field);
      // Ids are read as signed, so records without a string (0 or less) stay untouched, as does
      // the removed id.
      if (id > removed) {
        SetRecI16(r, field, int16_t(id - size));
        ++changed;
      }
    }
    // A zero length would keep the walk on the same record for ever.
    if (length == 0) break;
    off += length;
  }
  return changed;
}

// ---- the text cursor --------------------------------------------------------------------

uint32_t CTextCursor::GetTag() const { return kTagText; }
int CTextCursor::GetRecordLength() const { return kTextRecordBytes; }

std::unique_ptr<CSymbolCursor> CTextCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CTextCursor);
}

int CTextCursor::CurrentId() const {
  // A detached record counts as having no string, so the methods built on this leave the staff's
  // pool alone.
  const SymbolRecord* r = m_pDetached ? nullptr : GetRecordOf(kTagText, kTextRecordBytes);
  return r ? RecI16(r, kTextIdOffset) : 0;
}

int CTextCursor::CopyTo(uint8_t* buffer) {
  const char* text = GetText();
  if (!text) text = "";
  const size_t length = std::strlen(text);
  // Without a buffer just the size is worked out, so a caller can ask for it before allocating;
  // "abc" needs 20 + 2 + 3 + 1 = 26 bytes.
  if (buffer) {
    CSymbolCursor::CopyTo(buffer);
    SetRecU16(buffer, kTextRecordBytes, uint16_t(GetStyleIndex(false)));
    std::memcpy(buffer + kTextRecordBytes + kTextStyleWordBytes, text, length + 1);
  }
  return kTextRecordBytes + kTextStyleWordBytes + int(length) + 1;
}

int CTextCursor::GetCopySize(const uint8_t* data) const {
  if (!data) return kTextRecordBytes;
  return kTextRecordBytes + kTextStyleWordBytes +
         int(std::strlen(reinterpret_cast<const char*>(data) + kTextRecordBytes + kTextStyleWordBytes)) + 1;
}

int CTextCursor::CopyFrom(CSymbolCursor& source, const uint8_t* data) {
  if (!m_pContext || m_nRow < 0 || !data) return kTextRecordBytes;
  const char* text = reinterpret_cast<const char*>(data) + kTextRecordBytes + kTextStyleWordBytes;
  if (SymbolRecord* r = GetRecord()) {
    // Saved before the base copy, which brings in the source's id; that id is a position in the
    // source's pool and would name a wrong entry or none here.
    const int16_t ownId = RecI16(r, kTextIdOffset);
    Rect own{};
    GetRecordRect(&own);
    CSymbolCursor::CopyFrom(source, data);
    SetRecI16(GetRecord(), kTextIdOffset, ownId);
    SetText(text);
    // Has to follow SetText, since the style index is kept in the pool entry and a newly added
    // entry starts with style 0.
    SetStyleIndex(RecU16(data, kTextRecordBytes));
    if (m_pContext->Editor().MeasureTextObject(*m_pContext, m_nRow, m_nOffset) < 0) {
      Rect from{};
      source.GetRecordRect(&from);
      // Fetched anew, because SetText may have grown the block and moved the record.
      SymbolRecord* rec = GetRecord();
      Rect16 bounds = rec->m_rcBounds;
      bounds.Set(own.left, own.top, own.left + from.Width(), own.top + from.Height());
      rec->m_rcBounds = bounds;
    }
  }
  return kTextRecordBytes + int(std::strlen(text)) + 3;
}

int CTextCursor::Insert(const Rect& pageRect, const char* text) {
  const StaffBlock* sb = GetStaffBlock();
  if (!sb) return -1;
  const int x = pageRect.left - sb->m_rcStaff.left;
  if (1 - x > 0x7FFF) return -1;
  // At staff x -40 the shift is 41, which puts the left edge at 1 for the insertion.
  const int shift = x < 0 ? 1 - x : 0;  // a text left of the staff sorts at staff x 1
  Rect r = pageRect;
  r.left += shift;
  r.right += shift;
  if (InsertRecord(r, kTagText, kTextRecordBytes) <= 0) return m_nOffset;
  const int moved = m_pContext->Editor().SortRecordIntoPlace(*m_pContext, m_nRow, m_nOffset, -1, 0);
  // A target behind the record still counts the record's own 20 bytes, so they are taken off: from
  // offset 100, a result of 160 means the record now starts at 140.
  if (moved > 0) m_nOffset = moved > m_nOffset ? moved - kTextRecordBytes : moved;
  const int id = CTextPool(m_pContext, m_nRow).Add(text);
  // Fetched after Add, which may have grown the block.
  SymbolRecord* rec = GetRecord();
  SetRecI16(rec, kTextIdOffset, int16_t(id));
  SetRecU16(rec, kTextLayoutOffset, 0);
  if (shift) {
    Rect stored{};
    GetRecordRect(&stored);
    // Moves both edges back by the shift and stores the shift as the anchor offset: -40 + 41 keeps
    // the anchor at 1, where the record was sorted.
    SetRecordRect({stored.left - shift, stored.top, stored.right - shift, stored.bottom}, shift);
  }
  return m_nOffset;
}

int CTextCursor::SetText(const char* text) {
  if (m_pDetached || !GetRecordOf(kTagText, kTextRecordBytes)) return 0;
  CTextPool pool(m_pContext, m_nRow);
  const int id = CurrentId();
  const int now = id > 0 ? pool.Set(id, text) : text ? pool.Add(text) : 0;
  // Written even when a string was replaced, as Set may return a new id and renumbering skips this
  // record's old one. GetRecord is called again because the block may have grown.
  SetRecI16(GetRecord(), kTextIdOffset, int16_t(now));
  return now;
}

const char* CTextCursor::GetText() const {
  const int id = CurrentId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetText(id) : nullptr;
}

uint8_t* CTextCursor::GetTextEntry() const {
  const int id = CurrentId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetEntry(id) : nullptr;
}

int CTextCursor::GetStyleIndex(bool check) const {
  const int id = CurrentId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetStyleIndex(id, check) : 0;
}

int CTextCursor::SetStyleIndex(int index) {
  const int id = CurrentId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).SetStyleIndex(id, index) : index;
}

const TextStyle* CTextCursor::GetStyle() const {
  const int id = CurrentId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetStyle(id) : nullptr;
}

int CTextCursor::DeleteText() {
  if (!GetRecordOf(kTagText, kTextRecordBytes)) return 0;
  if (m_pDetached) return Delete();
  const int id = CurrentId();
  // The string goes first, while the record that holds its id still exists.
  if (id > 0) CTextPool(m_pContext, m_nRow).Remove(id);
  return Delete();
}

int CTextCursor::DeleteAt(Point page) {
  Point staff;
  PageToStaff(&staff, page.x, page.y);
  // DeleteText works on the cursor's current record, so it runs only after FindAt has found a text
  // there.
  return FindAt(staff.x, staff.y, kTagText) >= 0 ? DeleteText() : 0;
}

}  // namespace vuvoze
