// The symbol cursor base: addressing, attachment, record fields, walking, inserting and
// removing records.

#include "store/symbol_cursor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/row_guards.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

// A cursor keeps a context, a row and a byte offset and works out the record's address again on
// each access, so no pointer into a staff block is kept between calls. GetRecord is the shared
// gate: it answers with the detached record when one is set, else with the record at m_nOffset in
// the row's staff block. Walking moves m_nOffset along the chain of length bytes, and -1 means no
// record is current. Insertion first has a gap opened through the row, then adopts it from the
// row's slot in TakeNewRecord. Removal closes the gap itself and leaves both cursor and slot
// without a position.
constexpr int kAnchorOffset = 6;   // record: 16-bit anchor offset
constexpr int kQuarterShift = 2;   // a quarter of the staff height
constexpr int kStemNoteShift = 4;  // "stem" +18: note count in the high nibble

bool Contains(const Rect16& r, int x, int y, int dx, int dy, bool edges) {
  const int left = r.left - dx;
  const int right = r.right + dx;
  const int top = r.top - dy;
  const int bottom = r.bottom + dy;
  if (edges) return x >= left && x <= right && y >= top && y <= bottom;
  return x >= left && x < right && y >= top && y < bottom;
}

}  // namespace

// The fourth character of a tag is its high byte. Setters and getters of rectangles ask this
// first, because these records have no rectangle to read or overwrite.
bool IsContinuationTag(uint32_t tag) {
  const char last = char(tag >> 24);
  return last == '~' || last == '^';
}

int SetRecordSize(SymbolRecord* record, int width, int height) {
  if (!record) return 0;
  Rect16 r = record->m_rcBounds;
  r.Set(r.left, r.top, r.left + width, r.top + height);
  record->m_rcBounds = r;
  return 1;
}

// ---- construction and attachment --------------------------------------------------------

CSymbolCursor::CSymbolCursor(CStoreContext* context, int row, int offset) {
  // Refused arguments leave the defaults (null context, row -1), so GetStaffBlock and GetRecord
  // then answer null.
  if (context && row >= 0 && row < kCursorRows) {
    m_pContext = context;
    m_nRow = row;
    m_nOffset = offset;
  }
}

// The member defaults are in place before the assignment runs, so its ReleaseDetached finds
// nothing to free.
CSymbolCursor::CSymbolCursor(const CSymbolCursor& other) { *this = other; }

CSymbolCursor& CSymbolCursor::operator=(const CSymbolCursor& other) {
  // Without this test, self-assignment would free the owned record before copying it.
  if (this == &other) return *this;
  ReleaseDetached();
  m_nSaved = other.m_nSaved;
  m_pContext = other.m_pContext;
  m_nRow = other.m_nRow;
  m_nOffset = other.m_nOffset;
  if (other.m_pOwned) {
    // The copy owns a record of its own: each cursor frees exactly the record it made.
    m_pOwned.reset(new (std::nothrow) uint8_t[size_t(other.m_nDetachedLength)]);
    // When memory is exhausted the copy simply holds no detached record; it never shares the other
    // cursor's owned one.
    if (m_pOwned) {
      std::memcpy(m_pOwned.get(), other.m_pOwned.get(), size_t(other.m_nDetachedLength));
      m_pDetached = m_pOwned.get();
      m_nDetachedLength = other.m_nDetachedLength;
    }
  } else {
    // Both cursors now borrow the same bytes, so the buffer must outlive both of them.
    m_pDetached = other.m_pDetached;
  }
  return *this;
}

CSymbolCursor::~CSymbolCursor() = default;

// m_pDetached may point into m_pOwned, so the two are cleared together; otherwise GetRecord would
// return freed memory.
void CSymbolCursor::ReleaseDetached() {
  m_pOwned.reset();
  m_pDetached = nullptr;
  m_nDetachedLength = 0;
}

uint32_t CSymbolCursor::GetTag() const { return 0; }
int CSymbolCursor::GetRecordLength() const { return 0; }

std::unique_ptr<CSymbolCursor> CSymbolCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CSymbolCursor);
}

// The length is that of this class, so source's record must hold at least that many bytes. It is
// returned even when nothing was copied. memmove allows the two records to overlap.
int CSymbolCursor::CopyFrom(CSymbolCursor& source, const uint8_t*) {
  const int length = GetRecordLength();
  SymbolRecord* to = GetRecord();
  const SymbolRecord* from = source.GetRecord();
  if (to && from && length > 0 && to != from) std::memmove(to, from, size_t(length));
  return length;
}

// The size is returned even when there is no current record and buffer was left unwritten.
int CSymbolCursor::CopyTo(uint8_t* buffer) {
  const int length = GetRecordLength();
  if (buffer && length > 0)
    if (const SymbolRecord* r = GetRecord()) std::memcpy(buffer, r, size_t(length));
  return length;
}

int CSymbolCursor::GetCopySize(const uint8_t*) const { return GetRecordLength(); }

int CSymbolCursor::Attach(CStoreContext* context, int row, int offset) {
  // This comes before the arguments are tested, so a refused Attach still drops the detached
  // record and falls back to the old position.
  ReleaseDetached();
  if (context && row >= 0 && row < kCursorRows) {
    m_pContext = context;
    m_nRow = row;
    m_nOffset = offset;
  }
  return m_nOffset;
}

int CSymbolCursor::CreateDetached(uint32_t tag, int length) {
  ReleaseDetached();
  if (length <= 0) return 0;
  // The trailing parentheses zero-fill the record. The tag written below takes four bytes, so
  // length must be at least 4.
  m_pOwned.reset(new (std::nothrow) uint8_t[size_t(length)]());
  if (!m_pOwned) return 0;
  m_pDetached = m_pOwned.get();
  m_nDetachedLength = length;
  m_pContext = nullptr;
  m_nRow = -1;
  m_nOffset = -1;
  SetRecU32(m_pDetached, 0, tag);
  if (length > kRecordLengthOffset) m_pDetached[kRecordLengthOffset] = uint8_t(length);
  return 1;
}

int CSymbolCursor::SetDetached(uint8_t* record) {
  // Null is refused before the release, so a detached record already set stays in use.
  if (!record) return 0;
  ReleaseDetached();
  m_pDetached = record;
  return 1;
}

bool CSymbolCursor::SwitchRow(int row, CRecordPosition* saved) {
  if (row == m_nRow || !m_pContext || row < 0 || row >= kCursorRows) return false;
  if (saved) saved->Save(m_pContext, m_nRow);
  // Both rows must end on the same staff, since m_nOffset is carried over unchanged and only means
  // something in that block's stream. By this point saved has been filled, even if the copy fails.
  if (m_pContext->CopyRowPosition(row, m_nRow, kDepthStaff) != kDepthStaff) return false;
  m_nRow = row;
  return true;
}

// ---- the record -------------------------------------------------------------------------

ScoreHeader* CSymbolCursor::Score() const { return m_pContext ? m_pContext->GetScore() : nullptr; }

StaffBlock* CSymbolCursor::GetStaffBlock() const {
  if (!m_pContext || m_nRow < 0 || m_nRow >= kCursorRows) return nullptr;
  ScoreHeader* h = Score();
  if (!h) return nullptr;
  const StoreCursor& c = h->m_aRow[m_nRow];
  // The row's staff pointer is used only at staff depth; at a higher level the row counts as
  // having no block.
  return c.m_nDepth == kDepthStaff ? c.m_pStaff : nullptr;
}

uint8_t* CSymbolCursor::Area() const {
  StaffBlock* sb = GetStaffBlock();
  return sb ? sb->RecordArea() : nullptr;
}

SymbolRecord* CSymbolCursor::GetRecord() const {
  if (m_pDetached) return reinterpret_cast<SymbolRecord*>(m_pDetached);
  StaffBlock* sb = GetStaffBlock();
  // m_nUsed is checked on each access, so an offset left beyond a stream that has shrunk gives
  // null.
  if (!sb || m_nOffset < 0 || m_nOffset >= sb->m_nUsed) return nullptr;
  return reinterpret_cast<SymbolRecord*>(sb->RecordArea() + m_nOffset);
}

// Checking the length as well as the tag lets a caller read fields at fixed offsets without
// running into the next record.
SymbolRecord* CSymbolCursor::GetRecordOf(uint32_t tag, int length) const {
  SymbolRecord* r = GetRecord();
  return r && r->m_dwTag == tag && r->m_nLength == length ? r : nullptr;
}

bool CSymbolCursor::IsKind(int kind) const {
  const SymbolRecord* r = GetRecord();
  return r && kind >= 0 && kind < SK_KIND_COUNT && r->m_dwTag == TagOfKind(kind);
}

// The whole length is cleared from the current offset on, so the caller must already have a gap of
// that size; otherwise the following records are wiped.
int CSymbolCursor::InitRecord(uint32_t tag, int length) {
  SymbolRecord* r = GetRecord();
  if (!r || length <= 0) return 0;
  std::memset(r, 0, size_t(length));
  r->m_dwTag = tag;
  r->m_nLength = uint8_t(length);
  return 1;
}

int CSymbolCursor::SetRecordRect(const Rect& rect, int anchorOffset) {
  SymbolRecord* r = GetRecord();
  if (!r || IsContinuationTag(r->m_dwTag)) return 0;
  r->m_rcBounds = Rect16(rect);
  SetRecI16(r, kAnchorOffset, int16_t(anchorOffset));
  return 1;
}

int CSymbolCursor::SetRecordPageRect(const Rect& rect, int anchorOffset) {
  Rect staff = rect;
  PageToStaffRect(&staff);
  return SetRecordRect(staff, anchorOffset);
}

// A result of 0 is ambiguous: it means failure, but also a record whose anchor offset is 0, as
// non-empty rectangles get on insertion.
int CSymbolCursor::GetRecordRect(Rect* out) const {
  const SymbolRecord* r = GetRecord();
  if (!r || !out || IsContinuationTag(r->m_dwTag)) return 0;
  r->m_rcBounds.ToRect(out);
  return r->m_nAnchorOffset;
}

int CSymbolCursor::GetRecordPageRect(Rect* out) const {
  const int anchor = GetRecordRect(out);
  // The conversion runs even when no record was read, so the caller's own rectangle is then
  // shifted by the staff origin.
  if (out) StaffToPageRect(out);
  return anchor;
}

// The return value is the state before the change: mode 2 on a hidden record shows it and returns
// 1.
int CSymbolCursor::SetHidden(int mode) {
  SymbolRecord* r = GetRecord();
  if (!r) return -1;
  const int was = (r->m_bFlags & kRecordHidden) ? 1 : 0;
  if (mode == 0) r->m_bFlags = uint8_t(r->m_bFlags & ~kRecordHidden);
  if (mode == 1) r->m_bFlags = uint8_t(r->m_bFlags | kRecordHidden);
  if (mode == 2) r->m_bFlags = uint8_t(r->m_bFlags ^ kRecordHidden);
  return was;
}

Point* CSymbolCursor::PageToStaff(Point* out, int pageX, int pageY) const {
  if (!out) return out;
  *out = {pageX, pageY};
  // With the staff's corner at (100, 400), page point (150, 420) becomes (50, 20).
  if (const StaffBlock* sb = GetStaffBlock()) *out = {pageX - sb->m_rcStaff.left, pageY - sb->m_rcStaff.top};
  return out;
}

int CSymbolCursor::PageToStaffRect(Rect* rect) const {
  const StaffBlock* sb = GetStaffBlock();
  if (!sb || !rect) return 0;
  const Rect16 staff = sb->m_rcStaff;
  *rect = {rect->left - staff.left, rect->top - staff.top, rect->right - staff.left, rect->bottom - staff.top};
  // The insertion methods take a quarter of this height as the margin of an empty rectangle.
  return staff.Height();
}

int CSymbolCursor::StaffToPageRect(Rect* rect) const {
  const StaffBlock* sb = GetStaffBlock();
  if (!sb || !rect) return 0;
  const Rect16 staff = sb->m_rcStaff;
  *rect = {rect->left + staff.left, rect->top + staff.top, rect->right + staff.left, rect->bottom + staff.top};
  return staff.Height();
}

// ---- the row's slot ---------------------------------------------------------------------

void CSymbolCursor::ResetStaffSlot() {
  StaffBlock* sb = GetStaffBlock();
  if (!sb) return;
  StaffCursorSlot& slot = Score()->m_aRow[m_nRow].m_aSlot[Score()->m_aRow[m_nRow].m_nStaff];
  // The whole slot is cleared, the column offset included, and then pointed at the start of the
  // stream.
  slot = {};
  slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(sb->RecordArea());
}

int CSymbolCursor::GetSlotRecordOffset() const {
  if (!GetStaffBlock()) return -1;
  const StoreCursor& c = Score()->m_aRow[m_nRow];
  return c.m_aSlot[c.m_nStaff].m_nCurrent;
}

void CSymbolCursor::SetSlotRecordOffset(int offset) {
  StaffBlock* sb = GetStaffBlock();
  if (!sb) return;
  StoreCursor& c = Score()->m_aRow[m_nRow];
  c.m_aSlot[c.m_nStaff].m_nCurrent = int16_t(offset);
  // The pointer is kept in step with the offset. For -1 the offset stays negative while the
  // pointer goes to the start of the area, never in front of it.
  c.m_aSlot[c.m_nStaff].m_pCurrent = reinterpret_cast<SymbolRecord*>(sb->RecordArea() + std::max(offset, 0));
}

int CSymbolCursor::GetSlotColumnOffset() const {
  if (!GetStaffBlock()) return 0;
  const StoreCursor& c = Score()->m_aRow[m_nRow];
  return c.m_aSlot[c.m_nStaff].m_nColumn;
}

// ---- walking ----------------------------------------------------------------------------

int CSymbolCursor::Next() {
  if (m_pDetached) return -1;
  const StaffBlock* sb = GetStaffBlock();
  if (!sb) return m_nOffset = -1;
  const SymbolRecord* r = GetRecord();
  // No current record means "before the first", so calling Next again after it returned -1 starts
  // over at 0. Loops must stop at the first -1.
  if (!r) return m_nOffset = 0;
  // m_nLastRecord is the offset of the staff-end record, which is itself visited; only the step
  // after it ends the walk.
  if (m_nOffset >= sb->m_nLastRecord || r->m_nLength == 0) return m_nOffset = -1;
  const int next = m_nOffset + r->m_nLength;
  // A zero length byte marks bytes that hold no record. Stopping here also keeps a walk from
  // standing still.
  if (next >= sb->m_nUsed || RecU8(sb->RecordArea() + next, kRecordLengthOffset) == 0) return m_nOffset = -1;
  return m_nOffset = next;
}

int CSymbolCursor::FindNext(uint32_t tag) {
  if (m_pDetached) {
    const uint32_t own = RecU32(m_pDetached, 0);
    return tag == 0 || own == tag ? 0 : -1;
  }
  for (int off = Next(); off >= 0; off = Next())
    if (tag == 0 || GetRecord()->m_dwTag == tag) return off;
  return -1;
}

int CSymbolCursor::FindHit(int x, int y, uint32_t tag, int dx, int dy, bool edges) {
  auto hit = [&](const SymbolRecord* r) {
    return !IsContinuationTag(r->m_dwTag) && Contains(r->m_rcBounds, x, y, dx, dy, edges);
  };
  if (m_pDetached) return FindNext(tag) == 0 && hit(GetRecord()) ? 0 : -1;
  // Starting from no record makes the search cover the stream from offset 0, wherever the cursor
  // stood.
  m_nOffset = -1;
  for (int off = FindNext(tag); off >= 0; off = FindNext(tag))
    if (hit(GetRecord())) return off;
  return -1;
}

int CSymbolCursor::FindAt(int x, int y, uint32_t tag) { return FindHit(x, y, tag, 0, 0, true); }

int CSymbolCursor::HitTest(int x, int y, uint32_t tag, int dx, int dy) { return FindHit(x, y, tag, dx, dy, false); }

// The search starts after the current record, or at the first when there is none. With matches at
// 28, 84 and 140 and limit 100, the loop runs on to 140 and the offset is then set back to 84.
int CSymbolCursor::FindPrev(int limit, uint32_t tag) {
  int found = -1;
  for (int off = FindNext(tag); off >= 0 && off < limit; off = FindNext(tag)) found = off;
  return m_nOffset = found;
}

int CSymbolCursor::DeleteAt(Point page, uint32_t tag) {
  Point staff;
  PageToStaff(&staff, page.x, page.y);
  // FindAt leaves the record it hit current, which is the one Delete then removes.
  return FindAt(staff.x, staff.y, tag) >= 0 ? Delete() : 0;
}

// ---- changing ---------------------------------------------------------------------------

namespace {

// Stores the rectangle of a new record: an empty one grown by q on every side with anchor
// offset q (its anchor x is then the given x), any other as it is.
void PlaceNewRecord(CSymbolCursor& cursor, Rect r, int q) {
  if (r.IsEmpty()) {
    // With a staff height of 64, q is 16: an empty rectangle at (50, 20) is stored as (34, 4, 66,
    // 36), and 34 + 16 gives back anchor x 50.
    cursor.SetRecordRect({r.left - q, r.top - q, r.right + q, r.bottom + q}, q);
  } else {
    cursor.SetRecordRect(r, 0);
  }
}

}  // namespace

int CSymbolCursor::InsertRecord(const Rect& pageRect, uint32_t tag, int length) {
  if (m_pDetached || !GetStaffBlock()) return m_nOffset;
  Rect r = pageRect;
  // The conversion must come first: it yields both the height for q and the staff-relative left
  // edge that picks the place.
  const int q = PageToStaffRect(&r) >> kQuarterShift;
  if (!InsertSpaceAtX(Score(), m_nRow, r.left, length)) return m_nOffset = -1;
  return TakeNewRecord(r, q, tag, length);
}

int CSymbolCursor::InsertBefore(const Rect& pageRect, uint32_t tag, int length, int kind) {
  if (m_pDetached || m_nOffset < 0 || !GetRecord()) return -1;
  Rect r = pageRect;
  const int q = PageToStaffRect(&r) >> kQuarterShift;
  ScoreHeader* h = Score();
  // The gap opens at the row's current record, not at the cursor's offset, so the row is first
  // moved to the cursor's record. If that fails the offset is kept; a failed insertion clears it.
  if (SeekRecord(h, m_nRow, m_nOffset) < 0) return -1;
  if (!InsertKindRecord(h, m_nRow, length, kind)) return m_nOffset = -1;
  return TakeNewRecord(r, q, tag, length);
}

int CSymbolCursor::TakeNewRecord(const Rect& staffRect, int q, uint32_t tag, int length) {
  // The slot's offset names the gap and must be read before ResetStaffSlot wipes it.
  m_nOffset = GetSlotRecordOffset();
  if (m_nOffset < 0) return m_nOffset;
  const int offset = m_nOffset;
  ResetStaffSlot();
  SetSlotRecordOffset(offset);
  // This must precede the placing: it clears the rectangle bytes, and SetRecordRect looks at the
  // tag to leave continuation records alone.
  InitRecord(tag, length);
  PlaceNewRecord(*this, staffRect, q);
  return m_nOffset;
}

// The stream is closed up in place. With 200 bytes used, the staff-end record at 180 and 28 bytes
// removed at 60, 112 bytes move down from 88; used becomes 172, the last record 152, and bytes 172
// to 199 are zeroed. An explicit n must cover whole records, or the next length byte is read from
// the middle of one.
int CSymbolCursor::RemoveRecord(int n) {
  if (m_pDetached) return 0;
  StaffBlock* sb = GetStaffBlock();
  const SymbolRecord* r = GetRecord();
  if (!sb || !r) return 0;
  if (n == -1) n = r->m_nLength;
  if (n <= 0) return 0;
  uint8_t* area = sb->RecordArea();
  // Never the staff-begin or staff-end record, never bytes past the stream.
  const int first = RecU8(area, kRecordLengthOffset);
  if (m_nOffset < first || m_nOffset + n > sb->m_nLastRecord) return 0;
  std::memmove(area + m_nOffset, area + m_nOffset + n, size_t(sb->m_nUsed - m_nOffset - n));
  sb->m_nUsed = int16_t(sb->m_nUsed - n);
  sb->m_nLastRecord = int16_t(sb->m_nLastRecord - n);
  // Used and free bytes change by the same amount, so their sum stays constant.
  sb->m_nFree = int16_t(sb->m_nFree + n);
  std::memset(area + sb->m_nUsed, 0, size_t(n));
  m_nOffset = -1;
  ResetStaffSlot();
  return 1;
}

int CSymbolCursor::Delete() {
  if (m_pDetached) {
    ReleaseDetached();
    return 1;
  }
  return GetRecord() ? RemoveRecord(-1) : 0;
}

int CSymbolCursor::PasteRecord(const uint8_t* data, int* offset) {
  if (!data) return -1;
  std::unique_ptr<CSymbolCursor> source = CreateNew();
  if (!source) return -1;
  source->SetDetached(const_cast<uint8_t*>(data));  // borrowed: read only
  const uint32_t tag = RecU32(data, 0);
  // The base class has tag 0, which is refused here, so only a class with its own tag can paste.
  if (tag == 0 || tag != source->GetTag() || tag != GetTag()) return -1;
  Rect r{};
  source->GetRecordRect(&r);
  // The stored rectangle is relative to a staff, while InsertRecord expects page coordinates.
  // Converting with this cursor's staff, which InsertRecord undoes, puts the copy at the same
  // place within the current staff.
  StaffToPageRect(&r);
  const int at = InsertRecord(r, GetTag(), GetRecordLength());
  if (offset) *offset = at;
  if (at < 0) return -1;
  // In the base, this overwrites the freshly initialised record whole, so the source's own
  // rectangle and anchor offset replace those set by the insertion.
  return CopyFrom(*source, data);
}

// ---- chords -----------------------------------------------------------------------------

int CSymbolCursor::FindOwnerColumn() const {
  const StaffBlock* sb = GetStaffBlock();
  if (!sb || m_pDetached) return -1;
  const uint8_t* area = sb->RecordArea();
  int column = -1;
  // Length bytes lead only forwards, so the owner is found by walking from the start and keeping
  // the last column met. With columns at 28 and 120 and the cursor at 150, the result is 120. A
  // column at the cursor itself is not counted.
  for (int off = 0; off < m_nOffset && off + kRecordHeaderBytes <= sb->m_nUsed;) {
    const uint32_t tag = RecU32(area, off);
    if (IsColumnTag(tag)) column = off;
    const int length = RecU8(area, off + kRecordLengthOffset);
    // A zero length would repeat this offset for ever.
    if (length == 0) break;
    off += length;
  }
  return column;
}

bool CSymbolCursor::IsSingleNoteStem() const {
  const SymbolRecord* stem = GetRecordOf(kTagStem, g_SymbolKinds[SK_STEM].m_nLength);
  // The note count is the high nibble: 0x13 gives 1 and passes, 0x23 gives 2 and fails.
  if (!stem || (RecU8(stem, kStemNotesOffset) >> kStemNoteShift) != 1) return false;
  const int column = FindOwnerColumn();
  // A detached stem has no owner column, so the answer for it is false.
  return column >= 0 && RecU32(Area(), column) == kTagChordColumn;
}

}  // namespace vuvoze
