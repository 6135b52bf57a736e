// Staff lists: the staves of a system or score-part, in part-staff order.

#include <algorithm>
#include <cstring>

#include "store/score_tables.h"

namespace vuvoze {
namespace {

// Keeps a fixed-capacity, ordered list of staves, each entry holding its template, spacing, group
// bits and part-staff number. The inserting methods refuse a full list, open a slot by shifting
// the later entries, then repair what the neighbours share: group start and end bits, spacing or
// part-staff numbers. Lookup returns the first entry with a given part-staff number, and the
// height sum reads the entries without changing them.
constexpr int16_t kFirstStaffSpacing = 100;  // pixels from a new first staff to the next

// The ranges overlap when entries shift by one, hence memmove. The caller must check the capacity
// and update m_nCount itself.
void MoveEntries(StaffList& list, int from, int to, int count) {
  std::memmove(&list.m_aEntry[to], &list.m_aEntry[from], sizeof(StaffListEntry) * size_t(count));
}

}  // namespace

// A stored count outside 0 to kMaxStaffListEntries is clamped, so loops bounded by Count() stay
// inside m_aEntry.
int StaffList::Count() const { return std::clamp<int>(m_nCount, 0, kMaxStaffListEntries); }

int StaffList::Append(int ownIndex, bool copySpacing) {
  const int n = Count();
  if (n >= kMaxStaffListEntries) return -1;
  StaffListEntry& e = m_aEntry[n];
  if (n == 0) {
    e.m_bKind = 0;
    std::memset(e.m_aInstrument, 0, sizeof e.m_aInstrument);
    e.m_nTemplate = 0;
    e.m_nSpacing = kFirstStaffSpacing;
    e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupBits);
  } else {
    // The new entry starts as a copy of the last one. Clearing the end bits of the old and the
    // start bits of the new makes a group that ended here take in the new staff.
    StaffListEntry& last = m_aEntry[n - 1];
    e = last;
    last.m_wGroups = uint16_t(last.m_wGroups & ~kGroupLastBits);
    e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupFirstBits);
    // The copy already holds the old last spacing, so the old last entry takes the one before it:
    // spacings 100, 140 become 100, 100, 140.
    if (n > 1 && copySpacing) last.m_nSpacing = m_aEntry[n - 2].m_nSpacing;
  }
  e.m_nIndex = uint8_t(ownIndex);
  m_nCount = int16_t(n + 1);
  return n;
}

int StaffList::Insert(int position, const StaffList* source, int sourceIndex) {
  const int n = Count();
  if (!source || position < 0 || sourceIndex < 0 || sourceIndex >= source->Count() || n >= kMaxStaffListEntries)
    return -1;
  const StaffListEntry entry = source->m_aEntry[sourceIndex];  // source may be this list
  if (position >= n) {
    // Append is called for its slot and for clearing the previous entry's group end bits; the
    // entry it builds is overwritten below.
    position = Append(source->Count(), false);
  } else {
    MoveEntries(*this, position, position + 1, n - position);
    m_nCount = int16_t(n + 1);
  }
  m_aEntry[position] = entry;
  return position;
}

int StaffList::InsertEntry(int position, int ownIndex) {
  const int n = Count();
  if (position < 0 || n >= kMaxStaffListEntries) return -1;
  if (position >= n) return Append(ownIndex, true);
  MoveEntries(*this, position, position + 1, n - position);
  m_nCount = int16_t(n + 1);
  // After the shift this slot still holds the entry that was pushed down, so at position 0 the new
  // staff inherits its spacing, part-staff number and group start bits.
  StaffListEntry& e = m_aEntry[position];
  e.m_nIndex = uint8_t(ownIndex);
  if (position > 0) {
    StaffListEntry& before = m_aEntry[position - 1];
    before.m_wGroups = uint16_t(before.m_wGroups & ~kGroupLastBits);
    e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupFirstBits);
    e.m_nSpacing = before.m_nSpacing;
    e.m_nPartStaff = before.m_nPartStaff;
  }
  e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupLastBits);
  StaffListEntry& after = m_aEntry[position + 1];
  after.m_wGroups = uint16_t(after.m_wGroups & ~kGroupFirstBits);
  return position;
}

int StaffList::Remove(int index) {
  const int n = Count();
  if (index < 0 || index >= n) return -1;
  MoveEntries(*this, index + 1, index, n - 1 - index);
  m_aEntry[n - 1] = {};
  m_nCount = int16_t(n - 1);
  // Own indices must match list positions again once the later entries have moved down.
  for (int i = 0; i < n - 1; ++i) m_aEntry[i].m_nIndex = uint8_t(i);
  return index;
}

int StaffList::InsertPartStaff(int position, const StaffList* a, const StaffList* b, int number) {
  const int n = Count();
  if (position < 0 || position > n || !a || !b || n >= kMaxStaffListEntries) return 0;
  const StaffList* from = a;
  int found = a->FindPartStaff(number);
  if (found < 0) {
    from = b;
    found = b->FindPartStaff(number);
  }
  if (found < 0) return 0;
  const StaffListEntry entry = from->m_aEntry[found];  // from may be this list
  MoveEntries(*this, position, position + 1, n - position);
  m_aEntry[position] = entry;
  m_nCount = int16_t(n + 1);
  bool kept = false;
  // The first entry in list order with this number keeps it, and the others at or above it go up
  // by one: 0, 1, 1, 2 with number 1 becomes 0, 1, 2, 3. Inserted behind an existing entry of that
  // number, the new one is therefore the one renumbered.
  for (int i = 0; i <= n; ++i) {
    StaffListEntry& e = m_aEntry[i];
    if (!kept && e.m_nPartStaff == number) {
      kept = true;
    } else if (e.m_nPartStaff >= number) {
      ++e.m_nPartStaff;
    }
  }
  return 1;
}

int StaffList::FindPartStaff(int number) const {
  for (int i = 0; i < Count(); ++i)
    if (m_aEntry[i].m_nPartStaff == number) return i;
  return -1;
}

// Inserting shifts n itself too, removing just the numbers above it: with n = 1, inserting turns
// 0, 1, 2 into 0, 2, 3, and removing turns 0, 2 into 0, 1.
void StaffList::ShiftPartNumbers(int n, bool inserted) {
  for (int i = 0; i < Count(); ++i) {
    StaffListEntry& e = m_aEntry[i];
    if (inserted && e.m_nPartStaff >= n) ++e.m_nPartStaff;
    if (!inserted && e.m_nPartStaff > n) --e.m_nPartStaff;
  }
}

void StaffList::ShiftPartNumbersAbove(int n) {
  for (int i = 0; i < Count(); ++i)
    if (m_aEntry[i].m_nPartStaff > n) ++m_aEntry[i].m_nPartStaff;
}

int StaffList::GetTotalHeight(const StaveTemplateTable* templates, bool withoutLastSpacing) const {
  if (!templates) return 0;
  int total = 0;
  for (int i = 0; i < Count(); ++i) {
    total += templates->HeightOf(m_aEntry[i].m_nTemplate);
    // Three staves of height 40 with spacings of 100 give 420, or 320 without the last spacing.
    if (!(withoutLastSpacing && i == Count() - 1)) total += m_aEntry[i].m_nSpacing;
  }
  return total;
}

}  // namespace vuvoze
