// The staves of a score-part: their names.

#include <cstring>

#include "store/score_blocks.h"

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
