// Symbol groups, beam and tuplet groups, and spanner pairs.

#include "store/symbol_groups.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/chord_cursors.h"
#include "store/chord_internal.h"
#include "store/score_editor_bridge.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::NextOffset;
using detail::StaffPlace;

namespace {

// Gathers the records that make up one symbol in a staff so they can be handled as a unit. A
// constructor resolves the given record to its begin record, StartAt sizes m_aCursors, and
// CollectMembers walks the staff forward, matching continuations by tag and id; the other group
// methods then work through that array. CBeamGroup reuses this machinery by overriding the field
// offsets, count width and mark, while CSymbolPair links just two end records. StreamSnapshot
// stands apart: it saves a staff's used bytes and later writes them back. The cursors hold byte
// offsets, so a group has to be collected again once other edits move records.
constexpr uint32_t kFirstThreeChars = 0x00FFFFFF;
constexpr int kBeamContIdOffset = 8;
constexpr int kBeamContIndexOffset = 11;
constexpr int kCaretIdOffset = 10;

// A tag word keeps its first letter in the lowest byte and its fourth in the highest. Replacing
// the top byte therefore turns "pedd" into "ped^" or "beam" into "bea~" without a table of pairs.
uint32_t WithLast(uint32_t tag, char last) { return (tag & kFirstThreeChars) | uint32_t(uint8_t(last)) << 24; }
char LastOf(uint32_t tag) { return char(tag >> 24); }
bool SameStem(uint32_t a, uint32_t b) { return (a & kFirstThreeChars) == (b & kFirstThreeChars); }

// The staff of a cursor's row, for walking by offsets.
bool PlaceOf(const CSymbolCursor& c, StaffPlace* p) {
  return c.m_pContext && GetStaffPlace(c.m_pContext->GetScore(), c.m_nRow, p);
}

}  // namespace

// ---- CSymbolGroup -------------------------------------------------------------------------------

CSymbolGroup::CSymbolGroup(CStoreContext* context, int row, int offset, uint32_t beginTag) {
  CSymbolCursor at(context, row, offset);
  const SymbolRecord* r = at.GetRecord();
  StaffPlace p;
  if (!r || !PlaceOf(at, &p)) return;
  uint32_t tag = r->m_dwTag;
  // A continuation stores only the id of its group, so the begin record is looked for from the
  // start of the staff: same first three letters, another last letter, and at +16 the id the
  // continuation has at +10.
  if (LastOf(tag) == '^' && SameStem(tag, beginTag)) {
    const uint16_t id = RecU16(r, kCaretIdOffset);
    // The -1 serves both as the "not found" result and as the loop condition that ends the search
    // at the first match.
    offset = -1;
    for (int off = 0; off >= 0 && offset < 0; off = NextOffset(p, off))
      if (SameStem(p.TagAt(off), tag) && LastOf(p.TagAt(off)) != '^' && RecU16(p.At(off), kGroupIdOffset16) == id)
        offset = off;
    if (offset < 0) return;
    tag = p.TagAt(offset);
  }
  // Checked after the search, so a begin record reached through a continuation must carry beginTag
  // as well.
  if (tag != beginTag) return;
  StartAt(context, row, offset, RecU16(p.At(offset), kGroupCountOffset));
  // Virtual calls made in a base constructor reach the base versions, so this collects with the
  // "^" layout. CBeamGroup therefore starts from the default constructor and does its own lookup.
  CollectMembers();
}

// A stored count of 0 still gives one slot, because member 0 is attached unconditionally below.
// When memory runs out the group stays empty, which the other methods accept.
void CSymbolGroup::StartAt(CStoreContext* context, int row, int offset, int count) {
  try {
    m_aCursors.assign(size_t(std::max(count, 1)), CSymbolCursor());
  } catch (const std::bad_alloc&) {
    m_aCursors.clear();
    return;
  }
  m_aCursors[0].Attach(context, row, offset);
}

int CSymbolGroup::ContinuationIdOffset() const { return kCaretIdOffset; }
int CSymbolGroup::ContinuationIndexOffset() const { return kCaretIndexOffset; }
int CSymbolGroup::BeginCount(const SymbolRecord* begin) const { return RecU16(begin, kGroupCountOffset); }

int CSymbolGroup::AssignGroupId() {
  SymbolRecord* begin = GetFirstRecord();
  if (!begin) return 0;
  uint16_t id = RecU16(begin, kGroupIdOffset16);
  CSymbolCursor& first = m_aCursors[0];
  // An id that is already set is kept, so numbering a group again does not break its link to
  // records that carry the id. Only 0 asks for a new one.
  if (id == 0 && !first.IsDetached() && first.m_pContext) id = NewSymbolId(first.m_pContext->m_pStore);
  // The count is the size of the array, including slots for which CollectMembers found no record.
  const int count = GetCount();
  SetRecU16(begin, kGroupIdOffset16, id);
  if (ContinuationMark() == '^')
    SetRecU16(begin, kGroupCountOffset, uint16_t(count));
  else
    SetRecU8(begin, kGroupCountOffset, uint8_t(count));
  for (int i = 1; i < count; ++i) {
    SymbolRecord* r = m_aCursors[size_t(i)].GetRecord();
    if (!r) continue;
    SetRecU16(r, ContinuationIdOffset(), id);
    // The width matters: in a 12-byte "bea~" record the index at +11 is the last byte, and a
    // 16-bit write would spill into the record behind it.
    if (ContinuationMark() == '^')
      SetRecU16(r, ContinuationIndexOffset(), uint16_t(i));
    else
      SetRecU8(r, ContinuationIndexOffset(), uint8_t(i));
  }
  return count;
}

int CSymbolGroup::CollectMembers() {
  if (m_aCursors.empty()) return 0;
  // Copied out first, since resizing the array below overwrites every element, member 0 included.
  CSymbolCursor first = m_aCursors[0];
  const SymbolRecord* begin = first.GetRecord();
  StaffPlace p;
  if (!begin || first.IsDetached() || IsContinuationTag(begin->m_dwTag) || !PlaceOf(first, &p)) return 0;
  const int count = std::max(BeginCount(begin), 1);
  try {
    m_aCursors.assign(size_t(count), CSymbolCursor());
  } catch (const std::bad_alloc&) {
    // Falls back to the begin record alone. The array held at least one cursor on entry, so this
    // needs no new memory.
    m_aCursors.assign(1, first);
    return 1;
  }
  m_aCursors[0] = first;
  const uint32_t continuation = WithLast(begin->m_dwTag, ContinuationMark());
  const uint16_t id = RecU16(begin, kGroupIdOffset16);
  int filled = 1;
  // Only records behind the begin record are looked at, and the walk ends once the array is full.
  // With a stored count of 4 but two matching continuations, the result is 3 while GetCount stays
  // 4 and the last slot remains unattached.
  for (int off = NextOffset(p, first.m_nOffset); off >= 0 && filled < count; off = NextOffset(p, off))
    if (p.TagAt(off) == continuation && RecU16(p.At(off), ContinuationIdOffset()) == id)
      m_aCursors[size_t(filled++)].Attach(first.m_pContext, first.m_nRow, off);
  return filled;
}

// A call with null gives the size that the buffer must have, as nothing here checks its room.
// Members without a record are left out of both the copy and the total.
int CSymbolGroup::CopyTo(uint8_t* buffer) {
  int total = 0;
  for (CSymbolCursor& c : m_aCursors) {
    const SymbolRecord* r = c.GetRecord();
    if (!r) continue;
    if (buffer) std::memcpy(buffer + total, r, r->m_nLength);
    total += r->m_nLength;
  }
  return total;
}

int CSymbolGroup::CopyFrom(const uint8_t*) { return 0; }

int CSymbolGroup::GetCopySize(const uint8_t* data) const {
  if (!data) return m_aCursors.empty() ? 0 : GetMemberLength(0);
  const int begin = data[kRecordLengthOffset];
  const int count = RecU16(data, kGroupCountOffset);
  // With a count of 0 or 1 no continuation follows, so its length byte must not be read.
  if (count < 2) return begin;
  // All continuations are taken to be as long as the first. A begin record of 22 bytes with count
  // 3 and continuations of 16 gives 22 + 16 * 2 = 54.
  return begin + data[begin + kRecordLengthOffset] * (count - 1);
}

int CSymbolGroup::DeleteAll() {
  bool all = true;
  // Members lie in store order, so going backwards keeps the offsets of those still to be removed
  // valid. Delete stands before "&& all" so that one failure does not stop the remaining
  // deletions.
  for (size_t i = m_aCursors.size(); i-- > 0;)
    if (m_aCursors[i].GetRecord()) all = m_aCursors[i].Delete() && all;
  m_aCursors.clear();
  return all ? 1 : 0;
}

// FindAt settles only member 0, so the others are collected afresh before anything is removed. A
// group that was empty beforehand also returns true.
bool CSymbolGroup::DeleteAt(uint32_t tag, Point page) {
  if (FindAt(page, tag) >= 0 && CollectMembers() > 0) DeleteAll();
  return m_aCursors.empty();
}

int CSymbolGroup::FindAt(Point page, uint32_t tag) {
  if (m_aCursors.empty()) return -1;
  Point staff;
  m_aCursors[0].PageToStaff(&staff, page.x, page.y);
  return m_aCursors[0].FindAt(staff.x, staff.y, tag);
}

// Context and row stay those of member 0. The new offset is stored before it is checked, so after
// a failed collection member 0 still points at the new place.
int CSymbolGroup::Reattach(int offset) {
  if (offset <= 0 || m_aCursors.empty()) return -1;
  m_aCursors[0].m_nOffset = offset;
  return CollectMembers() > 0 ? offset : -1;
}

SymbolRecord* CSymbolGroup::GetFirstRecord() { return m_aCursors.empty() ? nullptr : m_aCursors[0].GetRecord(); }

// Index 0 gives null on purpose; the begin record comes from GetFirstRecord.
SymbolRecord* CSymbolGroup::GetMemberRecord(int i) {
  return i >= 1 && i < GetCount() ? m_aCursors[size_t(i)].GetRecord() : nullptr;
}

CSymbolCursor* CSymbolGroup::GetMembers() { return m_aCursors.empty() ? nullptr : m_aCursors.data(); }

int CSymbolGroup::GetMemberOffset(int i) const {
  return i >= 0 && i < GetCount() ? m_aCursors[size_t(i)].m_nOffset : -1;
}

int CSymbolGroup::GetMemberLength(int i) const {
  if (i < 0 || i >= GetCount()) return 0;
  const SymbolRecord* r = m_aCursors[size_t(i)].GetRecord();
  return r ? r->m_nLength : 0;
}

int CSymbolGroup::SelectAll(bool select) {
  for (CSymbolCursor& c : m_aCursors)
    if (SymbolRecord* r = c.GetRecord())
      r->m_bFlags = uint8_t(select ? r->m_bFlags | kRecordSelected : r->m_bFlags & ~kRecordSelected);
  return GetCount();
}

int CSymbolGroup::SetHidden(int mode) {
  if (m_aCursors.empty()) return -1;
  const int first = m_aCursors[0].SetHidden(mode);
  for (size_t i = 1; i < m_aCursors.size(); ++i) m_aCursors[i].SetHidden(mode);
  return first;
}

// ---- CBeamGroup ---------------------------------------------------------------------------------

CBeamGroup::CBeamGroup(CStoreContext* context, int row, int offset, uint32_t tag) {
  if (tag != kTagBeam && tag != kTagTuplet) return;
  CSymbolCursor at(context, row, offset);
  StaffPlace p;
  if (!at.GetRecord() || !PlaceOf(at, &p)) return;
  const uint32_t continuation = WithLast(tag, '~');
  // The walk takes the nearest beam or tuplet record of the wanted kind behind the stem, begin or
  // continuation, and does not stop at the next stem.
  if (p.TagAt(offset) == kTagStem) {
    int found = -1;
    for (int off = NextOffset(p, offset); off >= 0 && found < 0; off = NextOffset(p, off))
      if (p.TagAt(off) == tag || p.TagAt(off) == continuation) found = off;
    if (found < 0) return;
    offset = found;
  }
  // Handles a continuation given directly as well as one just reached from a stem. A "bea~" with
  // id 7 at +8 leads to the "beam" with id 7 at +16.
  if (p.TagAt(offset) == continuation) {
    const uint16_t id = RecU16(p.At(offset), kBeamContIdOffset);
    int found = -1;
    for (int off = 0; off >= 0 && found < 0; off = NextOffset(p, off))
      if (p.TagAt(off) == tag && RecU16(p.At(off), kGroupIdOffset16) == id) found = off;
    if (found < 0) return;
    offset = found;
  }
  // Unlike the "^" constructor, a begin record with count 0 gives an empty group here.
  if (p.TagAt(offset) != tag || BeginCount(p.At(offset)) == 0) return;
  StartAt(context, row, offset, BeginCount(p.At(offset)));
  CollectMembers();
}

int CBeamGroup::ContinuationIdOffset() const { return kBeamContIdOffset; }
int CBeamGroup::ContinuationIndexOffset() const { return kBeamContIndexOffset; }
int CBeamGroup::BeginCount(const SymbolRecord* begin) const { return RecU8(begin, kGroupCountOffset); }
int CBeamGroup::AssignGroupId() { return CSymbolGroup::AssignGroupId(); }
int CBeamGroup::CollectMembers() { return CSymbolGroup::CollectMembers(); }

// The member index is not checked, so callers keep it within 0 to GetCount() - 1. A slot without a
// record gives -1, which the loops below skip.
int CBeamGroup::LastBefore(int member, uint32_t tag) const {
  const CSymbolCursor& c = m_aCursors[size_t(member)];
  StaffPlace p;
  if (!c.GetRecord() || !PlaceOf(c, &p)) return -1;
  return detail::LastTagBefore(p, c.m_nOffset, tag);
}

int CBeamGroup::SetStemsHidden(int mode) {
  int result = -1;
  for (int i = 0; i < GetCount(); ++i) {
    const int stem = LastBefore(i, kTagStem);
    if (stem < 0) continue;
    CStemCursor cursor(m_aCursors[size_t(i)].m_pContext, m_aCursors[size_t(i)].m_nRow, stem);
    result = cursor.SetHiddenWithNotes(mode);
  }
  return result;
}

int CBeamGroup::FlipPointStems() {
  int flipped = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const int stem = LastBefore(i, kTagStem);
    if (stem < 0) continue;
    CStemCursor cursor(m_aCursors[size_t(i)].m_pContext, m_aCursors[size_t(i)].m_nRow, stem);
    // Both tests below read the stem's own record, not the beam or tuplet record of the member.
    const SymbolRecord* r = cursor.GetRecord();
    if (r && IsRectEmpty16(r->m_rcBounds) && (RecU8(r, kStemFlagsOffset) & kStemDirections))
      flipped += cursor.Flip(true);
  }
  return flipped;
}

int CBeamGroup::LayoutChords(int mode) {
  int done = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const int column = LastBefore(i, kTagChordColumn);
    CSymbolCursor& c = m_aCursors[size_t(i)];
    if (column >= 0 && c.m_pContext &&
        c.m_pContext->Editor().LayoutChord(*c.m_pContext, column, mode, c.m_nRow, 0) >= 0)
      ++done;
  }
  return done;
}

// ---- CSymbolPair --------------------------------------------------------------------------------

CSymbolPair::CSymbolPair(CStoreContext* context, int row, int offset, uint32_t tag) {
  CSymbolCursor at(context, row, offset);
  const SymbolRecord* r = at.GetRecord();
  if (!r || r->m_dwTag != tag) return;
  m_aMember[0] = at;
  FindPartner();
}

int CSymbolPair::FindPartner() {
  const SymbolRecord* r = m_aMember[0].GetRecord();
  if (!r || m_aMember[0].IsDetached()) return 0;
  // Turns "tieb" into "tie-", for example. Unlike the continuations of a group, the partner keeps
  // its id at +16 too.
  const uint32_t partner = WithLast(r->m_dwTag, '-');
  const uint16_t id = RecU16(r, kGroupIdOffset16);
  // The search moves a copy, so member 0 stays on its record.
  CSymbolCursor walk = m_aMember[0];
  for (int off = walk.FindNext(partner); off >= 0; off = walk.FindNext(partner))
    if (RecU16(walk.GetRecord(), kGroupIdOffset16) == id) {
      m_aMember[1] = walk;
      return 2;
    }
  return 1;
}

int CSymbolPair::SetHidden(int mode) {
  const int first = m_aMember[0].SetHidden(mode);
  m_aMember[1].SetHidden(mode);
  return first;
}

// ---- stream snapshots ---------------------------------------------------------------------------

bool detail::StreamSnapshot::Take(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return false;
  try {
    m_Bytes.assign(p.area, p.area + p.staff->m_nUsed);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_nLastRecord = p.staff->m_nLastRecord;
  return true;
}

void detail::StreamSnapshot::Restore(ScoreHeader* h, int row) const {
  StaffPlace p;
  // A snapshot without bytes, as after a failed Take, changes nothing.
  if (!GetStaffPlace(h, row, &p) || m_Bytes.empty()) return;
  StaffBlock* sb = p.staff;
  const int used = int(m_Bytes.size());
  // The room is worked out from the present pool size, which may differ from that at the time of
  // Take. If the saved bytes no longer fit, the staff is left untouched.
  const int room = sb->m_nCapacity - kStaffBlockHeaderBytes - sb->m_nPoolSize;
  if (used > room) return;
  std::memcpy(p.area, m_Bytes.data(), size_t(used));
  // Clears what the longer stream leaves behind: with 340 bytes used now and 300 restored, the
  // last 40 are zeroed.
  if (sb->m_nUsed > used) std::memset(p.area + used, 0, size_t(sb->m_nUsed - used));
  sb->m_nUsed = int16_t(used);
  sb->m_nLastRecord = m_nLastRecord;
  sb->m_nFree = int16_t(room - used);
  *p.slot = {};
  // The former current offset may not fall on a record of the restored stream, so it goes back to
  // the start.
  p.SetCurrent(0);
}

}  // namespace vuvoze
