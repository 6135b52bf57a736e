// The staves of a score-part: their names, adding and removing staves.

#include <algorithm>
#include <cstring>

#include "scorecontext/part_staves.h"
#include "store/store_rows.h"

namespace vuvoze {
namespace {

// A zero-terminated name of at most `size` bytes.
std::string NameOf(const char* name, size_t size) { return std::string(name, strnlen(name, size)); }

// The staff's own name (when its instrument index is -1) or its instrument's.
std::string StaffNameOf(const PartStaves& staves, int i, const InstrumentTable* instruments, bool shortName) {
  if (!instruments || i < 0 || i >= kMaxStaffListEntries) return {};
  const StaffInstrument& staff = staves.m_aStaff[i];
  const int index = staff.m_nInstrument;
  if (index == -1)
    return shortName ? NameOf(staff.m_szShortName, sizeof staff.m_szShortName)
                     : NameOf(staff.m_szName, sizeof staff.m_szName);
  if (index < 0 || index >= instruments->Count()) return {};
  const InstrumentEntry& entry = instruments->m_aEntry[index];
  return shortName ? NameOf(entry.m_szShortName, sizeof entry.m_szShortName)
                   : NameOf(entry.m_szName, sizeof entry.m_szName);
}

}  // namespace

std::string PartStaves::GetStaffName(int i, const InstrumentTable* instruments) const {
  return StaffNameOf(*this, i, instruments, false);
}

std::string PartStaves::GetStaffShortName(int i, const InstrumentTable* instruments) const {
  return StaffNameOf(*this, i, instruments, true);
}

}  // namespace vuvoze

namespace vuvoze {
namespace {

constexpr int16_t kOwnNames = -1;  // a staff instrument record that carries its own names

// The first instrument of the table whose drum byte is `kind`: the table's count when none,
// 0 without a table.
uint8_t FirstInstrumentOfKind(const InstrumentTable* instruments, uint8_t kind) {
  if (!instruments) return 0;
  const int n = instruments->Count();
  for (int k = 0; k < n; ++k)
    if (instruments->m_aEntry[k].m_bDrum == kind) return uint8_t(k);
  return uint8_t(n);
}

// A copied entry that changes kind plays the first instrument of its new kind on all voices.
void TakeKind(StaffListEntry& e, uint8_t modelKind, uint8_t kind, const InstrumentTable* instruments) {
  e.m_bKind = kind;
  if (kind != modelKind) std::memset(e.m_aInstrument, FirstInstrumentOfKind(instruments, kind), sizeof e.m_aInstrument);
}

template <class T>
void MoveUp(T* items, int from, int count) {
  std::memmove(&items[from + 1], &items[from], sizeof(T) * size_t(count));
}

void CopyText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

}  // namespace

int PartStaves::InitStaff(const InstrumentTable* instruments, int i, int ownIndex) {
  if (i < 0 || i >= kMaxStaffListEntries) return -1;
  StaffListEntry& e = m_List.m_aEntry[i];
  e.m_bKind = 0;
  e.m_nTemplate = 0;
  std::memset(e.m_aInstrument, 0, sizeof e.m_aInstrument);
  e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupBits);
  e.m_nSpacing = 100;
  e.m_nIndex = uint8_t(ownIndex);
  SetStaffInstrument(i, 0, instruments);
  return i;
}

int PartStaves::AppendStaff(const InstrumentTable* instruments, int ownIndex, uint8_t kind) {
  const int n = m_List.Count();
  if (n >= kMaxStaffListEntries) return -1;
  if (n == 0) {
    InitStaff(instruments, 0, ownIndex);
    m_List.m_nCount = 1;
    return 0;
  }
  // The list's own append joins the groups and carries the spacing.
  m_List.Append(ownIndex, true);
  m_aStaff[n] = m_aStaff[n - 1];
  TakeKind(m_List.m_aEntry[n], m_List.m_aEntry[n - 1].m_bKind, kind, instruments);
  return n;
}

int PartStaves::InsertStaffCopy(const InstrumentTable* instruments, int pos, int ownIndex, int source, uint8_t kind) {
  const int n = m_List.Count();
  if (n >= kMaxStaffListEntries || pos < 0) return -1;
  if (pos >= n) return AppendStaff(instruments, ownIndex, kind) < 0 ? -1 : pos;
  const int model = pos + source;  // counted after the move
  if (model < 0 || model > n) return -1;
  MoveUp(m_List.m_aEntry, pos, n - pos);
  MoveUp(m_aStaff, pos, n - pos);
  MoveUp(m_aVoice, pos, n - pos);
  m_List.m_nCount = int16_t(n + 1);
  StaffListEntry& e = m_List.m_aEntry[pos];
  e = m_List.m_aEntry[model];
  m_aStaff[pos] = m_aStaff[model];
  e.m_nIndex = uint8_t(ownIndex);
  TakeKind(e, m_List.m_aEntry[model].m_bKind, kind, instruments);
  if (pos > 0) {
    StaffListEntry& before = m_List.m_aEntry[pos - 1];
    before.m_wGroups = uint16_t(before.m_wGroups & ~kGroupLastBits);
    e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupFirstBits);
    e.m_nSpacing = before.m_nSpacing;
  }
  // The new staff lies inside the groups around it: it neither ends one nor does the staff
  // after it start one.
  e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupLastBits);
  StaffListEntry& after = m_List.m_aEntry[pos + 1];
  after.m_wGroups = uint16_t(after.m_wGroups & ~kGroupFirstBits);
  return pos;
}

int PartStaves::InsertStaff(int pos, const PartStaves& other, int j) {
  const int n = m_List.Count();
  if (n >= kMaxStaffListEntries || pos < 0 || j < 0 || j >= kMaxStaffListEntries) return -1;
  // other may be this record: take the staff before anything moves.
  const StaffListEntry entry = other.m_List.m_aEntry[j];
  const StaffInstrument staff = other.m_aStaff[j];
  VoiceMidiSettings voices[4];
  std::memcpy(voices, other.m_aVoice[j], sizeof voices);
  pos = std::min(pos, n);
  if (pos < n) {
    MoveUp(m_List.m_aEntry, pos, n - pos);
    MoveUp(m_aStaff, pos, n - pos);
    MoveUp(m_aVoice, pos, n - pos);
    for (int k = pos + 1; k <= n; ++k) m_List.m_aEntry[k].m_nPartStaff = uint8_t(k);
  }
  m_List.m_aEntry[pos] = entry;
  m_List.m_aEntry[pos].m_nPartStaff = uint8_t(pos);
  m_aStaff[pos] = staff;
  std::memcpy(m_aVoice[pos], voices, sizeof voices);
  m_List.m_nCount = int16_t(n + 1);
  return n;
}

int PartStaves::RemoveStaff(int i) {
  const int n = m_List.Count();
  if (i < 0 || i >= n) return -1;
  std::memmove(&m_List.m_aEntry[i], &m_List.m_aEntry[i + 1], sizeof(StaffListEntry) * size_t(n - 1 - i));
  std::memmove(&m_aStaff[i], &m_aStaff[i + 1], sizeof(StaffInstrument) * size_t(n - 1 - i));
  m_List.m_aEntry[n - 1] = {};
  m_aStaff[n - 1] = {};
  m_List.m_nCount = int16_t(n - 1);
  return i;
}

void PartStaves::SetStaffNames(int i, const char* name, const char* shortName, const InstrumentTable* instruments) {
  if (!instruments || i < 0 || i >= kMaxStaffListEntries) return;
  StaffInstrument& staff = m_aStaff[i];
  if (staff.m_nInstrument != kOwnNames) {
    // The staff's names so far were its instrument's: they become its own before one changes.
    const std::string oldName = GetStaffName(i, instruments);
    const std::string oldShort = GetStaffShortName(i, instruments);
    CopyText(staff.m_szName, sizeof staff.m_szName, oldName.c_str());
    CopyText(staff.m_szShortName, sizeof staff.m_szShortName, oldShort.c_str());
    staff.m_nInstrument = kOwnNames;
  }
  if (name) CopyText(staff.m_szName, sizeof staff.m_szName, name);
  if (shortName) CopyText(staff.m_szShortName, sizeof staff.m_szShortName, shortName);
}

void PartStaves::SetStaffShortName(int i, const char* shortName, const InstrumentTable* instruments) {
  SetStaffNames(i, nullptr, shortName, instruments);
}

void PartStaves::SetStaffInstrument(int i, int instrument, const InstrumentTable* instruments) {
  if (!instruments || i < 0 || i >= kMaxStaffListEntries) return;
  StaffInstrument& staff = m_aStaff[i];
  staff.m_nInstrument = int16_t(instrument);
  std::memset(staff.m_szName, 0, sizeof staff.m_szName);
  std::memset(staff.m_szShortName, 0, sizeof staff.m_szShortName);
}

namespace {

int SetRowStaffNames(ScoreHeader* h, int row, int i, const char* name, const char* shortName) {
  StoreCursor* c = GetStoreCursor(h, row);
  if (!c || c->m_nDepth < kDepthPart || i < 0 || i >= kMaxStaffListEntries) return 0;
  c->m_pPart->m_Staves.SetStaffNames(i, name, shortName, &h->m_Instruments);
  return 1;
}

}  // namespace

int SetStaffName(ScoreHeader* h, int row, int i, const char* name) {
  return name ? SetRowStaffNames(h, row, i, name, nullptr) : 0;
}

int SetStaffShortName(ScoreHeader* h, int row, int i, const char* shortName) {
  return shortName ? SetRowStaffNames(h, row, i, nullptr, shortName) : 0;
}

}  // namespace vuvoze
