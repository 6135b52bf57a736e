#pragma once
// CSymbolCursor: how every part of the program reads and changes one symbol record.
//
// A cursor names a record by position, never by pointer: a context, one of the four rows of
// the context's header and a byte offset into the record stream of the row's current staff
// block. Staff blocks move when they grow, so every access makes the context's store current
// and derives the record from the block address the row holds. Moving the row to another
// staff moves every cursor that rides on it.
//
// A cursor can instead hold a detached record (a record being built, or one inside a
// clipboard or undo buffer); while it is set, it is the current record for every access and
// the store is not touched. A detached record is either owned (made by CreateDetached, freed
// by the cursor) or borrowed (SetDetached, never freed by the cursor). Copying a cursor that
// owns its detached record gives the copy its own copy of the record, so no record is ever
// freed twice.
//
// Index
//   construction, copying, Attach, CreateDetached, SetDetached, SwitchRow
//   GetStaffBlock, GetRecord, GetRecordOf, IsKind, InitRecord            the record
//   Set/GetRecordRect, Set/GetRecordPageRect, SetHidden, coordinates      its fields
//   ResetStaffSlot, Get/SetSlotRecordOffset, GetSlotColumnOffset          the row's slot
//   Next, FindNext, FindAt, HitTest, FindPrev, DeleteAt                   walking
//   InsertRecord, InsertBefore, RemoveRecord, Delete, PasteRecord         changing
//   FindOwnerColumn, IsSingleNoteStem                                     chords
//
// Rules of every operation:
//   1. Current record: the detached record when set; else, attached with the row at staff
//      depth and 0 <= m_nOffset < the stream's used bytes, the record at the record area +
//      m_nOffset; else none.
//   2. Record rectangles are staff coordinates (relative to the staff block's own Rect16);
//      page coordinates are absolute. Without a staff block points pass unchanged and
//      rectangle conversions do nothing.
//   3. The stream begins with its staff-begin record at offset 0 and ends with its staff-end
//      record at StaffBlock::m_nLastRecord; walking never passes the staff-end record.
// No operation raises or reports; failures are return values (null, 0, -1).

#include <cstdint>
#include <memory>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;
class CRecordPosition;

class CSymbolCursor {
 public:
  CSymbolCursor() = default;
  // Attached when context is not null and row is 0-3; else unattached.
  CSymbolCursor(CStoreContext* context, int row, int offset);
  // Copies the position; an owned detached record is copied, a borrowed one borrowed again.
  CSymbolCursor(const CSymbolCursor& other);
  CSymbolCursor& operator=(const CSymbolCursor& other);
  // Releases a detached record (an owned one is freed); an attached record is never touched.
  virtual ~CSymbolCursor();

  // ---- the kind of the class ------------------------------------------------------------
  // The kind's tag word; 0 in the base.
  virtual uint32_t GetTag() const;
  // The record length the class reads and writes; 0 in the base.
  virtual int GetRecordLength() const;
  // A new unattached cursor of the same class; null when memory is exhausted.
  virtual std::unique_ptr<CSymbolCursor> CreateNew() const;
  // Copies GetRecordLength() bytes from source's current record into this one when both
  // exist; the bytes of the serialised form consumed (GetRecordLength()). Classes whose
  // serialised form carries more than the record read it from `data`.
  virtual int CopyFrom(CSymbolCursor& source, const uint8_t* data);
  // Writes the serialised form of the current record into buffer (null: only counts); its
  // size.
  virtual int CopyTo(uint8_t* buffer);
  // The size of one serialised record of the class starting at `data` (which must hold a
  // whole one); GetRecordLength() in the base.
  virtual int GetCopySize(const uint8_t* data) const;

  // ---- attachment -------------------------------------------------------------------------
  // Releases a detached record, then attaches when context is not null and row is 0-3. The
  // new offset (the old one when the arguments were refused).
  int Attach(CStoreContext* context, int row, int offset);
  // An owned, zero-filled detached record with tag and length byte; the cursor detaches from
  // the store (context null, row and offset -1). 1; 0 when length <= 0 or memory is
  // exhausted.
  int CreateDetached(uint32_t tag, int length);
  // Borrows `record` as the detached record (never freed by the cursor); context, row and
  // offset are kept but ignored while it is set. 1; 0 for null.
  int SetDetached(uint8_t* record);
  bool IsDetached() const { return m_pDetached != nullptr; }
  bool OwnsDetached() const { return m_pOwned != nullptr; }
  // Moves the cursor to another row standing where its row stands (down to staff depth).
  // When `saved` is given the old row's full position is saved into it (not armed). False for
  // the same row or when the new row cannot get there (the cursor keeps its row).
  bool SwitchRow(int row, CRecordPosition* saved = nullptr);

  // ---- the record ------------------------------------------------------------------------
  // The row's current staff block; null without context, with a row outside 0-3 or above
  // staff depth.
  StaffBlock* GetStaffBlock() const;
  SymbolRecord* GetRecord() const;
  // The current record when its tag and length byte are both the given ones; else null.
  SymbolRecord* GetRecordOf(uint32_t tag, int length) const;
  bool IsKind(int kind) const;
  // Clears `length` bytes of the current record and writes tag and length byte. 1, or 0.
  int InitRecord(uint32_t tag, int length);
  // Stores the rectangle (staff coordinates, edges as 16-bit values) and anchor offset. 1; 0
  // without a record or for a continuation kind.
  int SetRecordRect(const Rect& rect, int anchorOffset);
  int SetRecordPageRect(const Rect& rect, int anchorOffset);
  // Fills *out from the record's edges and returns the anchor offset; 0 (out untouched)
  // without a record or for a continuation kind.
  int GetRecordRect(Rect* out) const;
  // GetRecordRect, then *out converted to page coordinates in any case.
  int GetRecordPageRect(Rect* out) const;
  // Mode: negative asks, 0 shows, 1 hides, 2 toggles (others change nothing). The hidden
  // bit as it was; -1 without a record.
  int SetHidden(int mode);
  // Page to staff coordinates of a point (unchanged without a staff block); returns out.
  Point* PageToStaff(Point* out, int pageX, int pageY) const;
  // Moves a rectangle into staff / page coordinates; the staff's height, or 0 (nothing
  // changed) without a staff block.
  int PageToStaffRect(Rect* rect) const;
  int StaffToPageRect(Rect* rect) const;

  // ---- the row's slot of its current staff -----------------------------------------------
  void ResetStaffSlot();
  int GetSlotRecordOffset() const;  // -1 without a staff block
  void SetSlotRecordOffset(int offset);
  int GetSlotColumnOffset() const;  // 0 without a staff block

  // ---- walking (each returns the new m_nOffset, -1 when nothing is found) -----------------
  // No current record: the first record (0). Else the record after the current one; -1 (no
  // current record left) at the staff-end record, without a staff block, or when the length
  // byte met is 0. A detached cursor does not walk (-1).
  int Next();
  // Steps as Next until a record with the tag (0: any) is current; with no current record the
  // first record is tested too. A detached record is tested alone (0 when it matches, -1
  // else; the offset is unchanged).
  int FindNext(uint32_t tag);
  // From the first record, the first record of the tag whose rectangle holds the staff point,
  // edges included on all four sides; continuation records are passed over.
  int FindAt(int x, int y, uint32_t tag);
  // FindAt with each rectangle grown by dx and dy, right and bottom edges excluded.
  int HitTest(int x, int y, uint32_t tag, int dx, int dy);
  // Forward from the current record, the last record of the tag whose offset is below limit.
  int FindPrev(int limit, uint32_t tag);
  // The record of the tag at a page point (FindAt) deleted; 1, or 0.
  int DeleteAt(Point page, uint32_t tag);

  // ---- changing --------------------------------------------------------------------------
  // A new zero-filled record of tag and length where the rectangle's left edge (page
  // coordinates) belongs by anchor x; it becomes current and the row's slot restarts there.
  // An empty rectangle is grown by a quarter q of the staff height on every side and stored
  // with anchor offset q; any other is stored with anchor offset 0; continuation kinds keep
  // none. Its offset; -1 when no room or place is found; the offset unchanged without a staff.
  int InsertRecord(const Rect& pageRect, uint32_t tag, int length);
  // As InsertRecord, but in front of the current record whatever its x (kind gives the gap's
  // default contents). -1 without a current record or when the insertion fails.
  int InsertBefore(const Rect& pageRect, uint32_t tag, int length, int kind);
  // Removes n bytes (-1: the record's length) at the current offset of an attached record;
  // the bytes after move down, the freed tail is zeroed. Refused (0) with a detached record,
  // without a current record, for n <= 0, and for bytes of the staff-begin or staff-end
  // record or past the stream. On success no record is current and the slot restarts. 1.
  int RemoveRecord(int n);
  // A detached record is released (an owned one freed) and forgotten: 1. Else the current
  // record is removed (RemoveRecord(-1)). 0 without a current record.
  int Delete();
  // Inserts a copy of the serialised record `data` of this cursor's class at its own
  // rectangle; its offset into *offset (when given). The bytes consumed; -1 for null data,
  // a tag that is not the class's (the base class pastes nothing) or a failed insertion.
  int PasteRecord(const uint8_t* data, int* offset);

  // ---- chords ------------------------------------------------------------------------------
  // The offset of the last "vrte" or "grcn" below the current offset (the column that owns
  // the current stem or note); -1 when none. The offset is unchanged.
  int FindOwnerColumn() const;
  // True when the current stem has exactly one note and its owning column is a "vrte".
  bool IsSingleNoteStem() const;

  int32_t m_nSaved = -1;  // scratch: subclasses save m_nOffset here around a search
  CStoreContext* m_pContext = nullptr;
  int32_t m_nRow = -1;
  int32_t m_nOffset = -1;

 protected:
  // The store's header through the context (store made current); null without context.
  ScoreHeader* Score() const;
  // The record area of the staff block; null without one.
  uint8_t* Area() const;
  // Releases the detached record.
  void ReleaseDetached();
  // After a gap was opened at the row's current record: it becomes the cursor's record (the
  // row's slot restarts there), initialised with tag and length and given its rectangle.
  int TakeNewRecord(const Rect& staffRect, int q, uint32_t tag, int length);
  // FindAt and HitTest: the rectangle grown by dx and dy, edges included or not.
  int FindHit(int x, int y, uint32_t tag, int dx, int dy, bool edges);

  uint8_t* m_pDetached = nullptr;
  int m_nDetachedLength = 0;            // bytes of an owned detached record
  std::unique_ptr<uint8_t[]> m_pOwned;  // the owned detached record, when owned
};

// right = left + width, bottom = top + height. 1; 0 for null.
int SetRecordSize(SymbolRecord* record, int width, int height);
// True for tags ending in "~" or "^": records without a rectangle.
bool IsContinuationTag(uint32_t tag);

}  // namespace vuvoze
