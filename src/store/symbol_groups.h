#pragma once
// Symbol groups: a symbol stored as several records of one staff, gathered so that it can be
// numbered, selected, hidden, copied and deleted as a whole.
//
// A group is a begin record with the symbol's rectangle, group id and member count, followed
// further on by continuation records that point back to it by the id:
//   "^" families (pedal lines "pedd"/"ped^", line spanners "cres"/"cre^", "acct"/"acc^",
//   "ritt"/"rit^", "all8"/"all^", "sfzd"/"sfz^"): begin +16 id, +18 member count (16 bits);
//   continuation +10 id, +12 member index (1 to count - 1).
//   "~" families (beams "beam"/"bea~", tuplets "tupl"/"tup~", CBeamGroup): begin +16 id, +18
//   count (8 bits); continuation +8 id, +11 index (8 bits).
// Spanners whose two ends are ordinary records with a shared id at +16 ("tieb"/"tie-",
// "slur"/"slu-", "dyna"/"dyn-", "tril"/"tri-") are handled as a pair by CSymbolPair.
//
// A group is a snapshot of member positions: edits of the staff outside the group's own
// operations make its offsets stale, and callers build it again (or Reattach). Only
// DeleteAll and DeleteAt remove records. Construction never fails: a record that does not
// match gives an empty group, which every operation treats as having nothing to do.

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

class CStoreContext;

constexpr int kGroupIdOffset16 = 16;   // begin records: group id
constexpr int kGroupCountOffset = 18;  // begin records: member count
constexpr int kCaretIndexOffset = 12;  // "^" continuations: member index

class CSymbolGroup {
 public:
  CSymbolGroup() = default;
  // The group of the record at `offset` (a begin record of beginTag, or a "^" continuation of
  // it, whose begin record is then found); empty when the record does not match.
  CSymbolGroup(CStoreContext* context, int row, int offset, uint32_t beginTag);
  virtual ~CSymbolGroup() = default;

  // Numbers the group: a begin id of 0 (and no detached first member) takes the context's
  // running id; the begin record gets the id and the member count, each continuation i the id
  // and i. The member count; 0 for an empty group.
  virtual int AssignGroupId();
  // From the begin record (member 0, attached, no continuation): the array sized to its member
  // count and filled with its continuations in store order. The number filled (member 0
  // included); 0 when member 0 is missing, detached or a continuation.
  virtual int CollectMembers();
  // The members' records back to back into buffer (null: only counts); the total size.
  virtual int CopyTo(uint8_t* buffer);
  // Re-creates a copied group in this group's staff; 0 here (a group that cannot be re-created).
  virtual int CopyFrom(const uint8_t* data);
  // With data (a whole serialised group): its size; without: the begin record's length.
  virtual int GetCopySize(const uint8_t* data) const;

  // Removes every member's record, last first; the array is emptied. 1 when all went.
  int DeleteAll();
  // The whole group of the record of `tag` at the page point; true when the group is empty
  // afterwards.
  bool DeleteAt(uint32_t tag, Point page);
  // Member 0 finds the record of `tag` at the page point; its offset, -1.
  int FindAt(Point page, uint32_t tag);
  // Member 0 moves to another begin record and the members are collected there; the offset,
  // -1 when it is not positive or nothing was collected.
  int Reattach(int offset);

  SymbolRecord* GetFirstRecord();
  // Member i's record for i in 1 .. count - 1; null otherwise.
  SymbolRecord* GetMemberRecord(int i);
  CSymbolCursor* GetMembers();
  int GetMemberOffset(int i) const;  // -1 outside the group
  int GetMemberLength(int i) const;  // 0 when none
  int GetCount() const { return int(m_aCursors.size()); }
  // Sets or clears the selected bit of every member's record; the member count.
  int SelectAll(bool select);
  // CSymbolCursor::SetHidden on every member; member 0's bit before, -1 for an empty group.
  int SetHidden(int mode);

  std::vector<CSymbolCursor> m_aCursors;

 protected:
  // Sizes the array to `count` members, member 0 on the record at `offset`.
  void StartAt(CStoreContext* context, int row, int offset, int count);
  // The id and index fields of the continuations.
  virtual int ContinuationIdOffset() const;
  virtual int ContinuationIndexOffset() const;
  virtual int BeginCount(const SymbolRecord* begin) const;
  virtual char ContinuationMark() const { return '^'; }
};

// Beams and tuplets of stems.
class CBeamGroup : public CSymbolGroup {
 public:
  CBeamGroup() = default;
  // The group of a stem's beam or tuplet (tag "beam" or "tupl"): from a stem the next record
  // of the group's kinds, from a continuation its begin record; empty otherwise.
  CBeamGroup(CStoreContext* context, int row, int offset, uint32_t tag);

  int AssignGroupId() override;
  int CollectMembers() override;
  // SetHiddenWithNotes on the stem of each member; the last result, -1 for an empty group.
  int SetStemsHidden(int mode);
  // Flips the stems of the members whose rectangles are empty and that have a direction; how
  // many were flipped.
  int FlipPointStems();
  // Lays out the chord column of each member with the editor's chord layout; how many
  // layouts succeeded.
  int LayoutChords(int mode);

 protected:
  int ContinuationIdOffset() const override;
  int ContinuationIndexOffset() const override;
  int BeginCount(const SymbolRecord* begin) const override;
  char ContinuationMark() const override { return '~'; }

 private:
  // The last stem (or column) before each member.
  int LastBefore(int member, uint32_t tag) const;
};

// The two ends of a spanner with a shared id at +16.
class CSymbolPair {
 public:
  // Member 0 on the record at `offset` when it carries `tag`; then its partner is searched.
  CSymbolPair(CStoreContext* context, int row, int offset, uint32_t tag);
  virtual ~CSymbolPair() = default;
  // Forward from member 0, the record of its tag with the fourth letter "-" and the same id;
  // the number of members (1 or 2); 0 when member 0 is detached or has no record.
  int FindPartner();
  // SetHidden on both; member 0's bit before.
  int SetHidden(int mode);

  CSymbolCursor m_aMember[2];
};

}  // namespace vuvoze
