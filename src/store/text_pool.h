#pragma once
// Text records and the text pool of a staff block.
//
// Free texts ("text" records) and the lyrics of chord columns keep their strings outside the
// record stream, in a pool at the end of their own staff block; a record holds only a 16-bit
// pool id. With C the block's capacity and P its pool size, the pool occupies [C - P, C):
//   - an entry's id X is its header's distance from the end of the block: the header at
//     C - X holds a 16-bit size S (the whole entry, string length + 5) and a 16-bit style
//     index; the string with its terminating zero lies just below, from C - X - S + 4;
//   - entries are stacked downwards in the order they were added (the first has id 4, the
//     next id 4 + S of the first...), with a 4-byte terminator of zeros at the bottom, C - P;
//   - an empty pool is the terminator alone (P = 4); adding takes S of the block's free
//     bytes, removing gives them back.
// Ids are positions, not handles: removing an entry lowers the ids of the entries added after
// it, and the records of the staff that hold them are renumbered with it. A record moved to
// another staff takes its string with it (CopyTo / CopyFrom). Ids of 0 or less mean no
// string.
//
// Strings are bytes in the Windows-1252 code page, as the score files hold them.

#include <cstdint>

#include "store/symbol_cursor.h"
#include "store/text_styles.h"

namespace vuvoze {

// Record fields that hold pool ids.
constexpr int kTextIdOffset = 16;       // "text": pool id
constexpr int kTextLayoutOffset = 18;   // "text": layout flags of the editor's measuring
constexpr int kColumnLyricOffset = 22;  // "vrte" and "grcn": the lyric's pool id
constexpr int kTextRecordBytes = 20;
constexpr int kPoolEntryHeaderBytes = 4;  // size and style index
constexpr int kPoolEntryOverhead = 5;     // header and terminating zero

// The pool of the row's current staff block (made on the stack).
class CTextPool {
 public:
  CTextPool(CStoreContext* context, int row) : m_pContext(context), m_nRow(row) {}

  // The row's current staff block; null without context, with a row outside 0-3 or above
  // staff depth.
  StaffBlock* GetStaffBlock() const;
  // The entry header of id (size at +0, style index at +2); null without a staff block or
  // for an id that names no whole entry inside the pool.
  uint8_t* GetEntry(int id) const;
  // The entry's NUL-terminated string; null when there is no such entry.
  const char* GetText(int id) const;
  // Adds an entry for the string (style index 0), growing the block while it has too few
  // free bytes. Its id; 0 when it does not fit (or for null).
  int Add(const char* text);
  // Replaces the string of entry id (null removes it): in place when the size is unchanged,
  // else removed and added again with its style index. The id the string now has; 0 after
  // removal or failure.
  int Set(int id, const char* text);
  // Removes the entry and renumbers the staff's ids after it. Its size; 0 when refused.
  int Remove(int id);
  // The entry's style index; with `check`, 0 when it is not below the number of styles.
  int GetStyleIndex(int id, bool check) const;
  // Stores the index when it is below the number of styles and returns it; 0 otherwise.
  int SetStyleIndex(int id, int index);
  // The entry's style in the context's library; null when out of range.
  const TextStyle* GetStyle(int id) const;
  // 4 when the pool holds an entry, else 0.
  int FirstId() const;
  // The entry at *id (null when *id is not below the pool size); *id moves to the next entry
  // or to 0 after the last.
  uint8_t* NextEntry(int* id) const;
  // Subtracts `size` from every column and text id of the staff that is greater than
  // `removed`; how many ids changed.
  int RenumberAfter(int removed, int size);

 private:
  CStoreContext* m_pContext;
  int m_nRow;
};

// The cursor of "text" records.
class CTextCursor : public CSymbolCursor {
 public:
  using CSymbolCursor::CSymbolCursor;

  uint32_t GetTag() const override;
  int GetRecordLength() const override;
  std::unique_ptr<CSymbolCursor> CreateNew() const override;
  // The serialised form: the 20-byte record, the 16-bit style index of its string and the
  // string with its zero (an empty string when there is none); 20 + 2 + length + 1.
  int CopyTo(uint8_t* buffer) override;
  // With data: 20 + 2 + the length of the string after the record and style + 1; without
  // data: 20.
  int GetCopySize(const uint8_t* data) const override;
  // From the serialised form: the record bytes (keeping this record's own pool id), then the
  // string and its style index; the record is measured by the editor, else takes the source's
  // width and height at its own place. 20 + length + 3; 20 (nothing done) without context,
  // row or data.
  int CopyFrom(CSymbolCursor& source, const uint8_t* data) override;

  // A text record with its string at the rectangle (page coordinates). A rectangle left of
  // the staff is inserted at staff x 1 and then stored back at its own left edge with the
  // anchor offset that keeps its anchor x at 1. The record's offset; -1 when x is beyond
  // the 16-bit range or the insertion fails. A string that does not fit leaves id 0.
  int Insert(const Rect& pageRect, const char* text);
  // Adds, replaces or (null) removes the current text record's string; the new id (0 after
  // removal). 0 for a detached cursor or another record.
  int SetText(const char* text);
  const char* GetText() const;
  uint8_t* GetTextEntry() const;
  int GetStyleIndex(bool check) const;
  // As CTextPool::SetStyleIndex; the argument unchanged when the record has no string.
  int SetStyleIndex(int index);
  const TextStyle* GetStyle() const;
  // Removes the string, then the record. Delete's result; 0 when the record is no "text".
  int DeleteText();
  // The text record at a page point deleted with its string; 0 when none.
  int DeleteAt(Point page);
  using CSymbolCursor::DeleteAt;

 private:
  int CurrentId() const;
};

}  // namespace vuvoze
