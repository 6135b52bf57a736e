// Stave templates, the instrument table, the default page format and the built-in tables.

#include "store/score_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/resources.h"
#include "store/staff_block.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

// A template added with default values: a five-line staff 100 pixels high at 300 dpi.
constexpr StaveTemplate kDefaultTemplate = {5, 100, 25};
constexpr int16_t kDefaultMargin = 100;  // pixels

// Data block ids of the built-in tables.
constexpr uint32_t kInstrumentTableBlock = 140;
constexpr uint32_t kTemplateBlocks[2] = {160, 180};  // variant 1, variant 2; + ensemble
constexpr uint32_t kStaffListBlocks[2] = {200, 220};
constexpr int kSecondVariant = 2;
constexpr uint32_t kNewInstrumentName = 24737;  // "Piano"

// A negative wanted value is a wildcard; 0 is compared like any other number.
bool Matches(int value, int wanted) { return wanted < 0 || value == wanted; }

// Ensemble 1 of variant 2 gives template block 180 + 1 = 181. Any variant other than 2 uses the
// first base.
uint32_t EnsembleBlock(const uint32_t (&base)[2], int ensemble, int variant) {
  return base[variant == kSecondVariant ? 1 : 0] + uint32_t(ensemble);
}

// Comparison ends at the terminator or the field size, so bytes behind the terminator do not count
// and a completely filled field is not read past its end.
bool SameText(const char* a, const char* b, size_t field) { return std::strncmp(a, b, field) == 0; }

}  // namespace

// ---- page format ------------------------------------------------------------------------

void PageFormat::SetDefaults() {
  // Setup, resolution and size come from the document settings; only the margins are fixed here,
  // and they do not scale with the resolution.
  const uint8_t* s = GetVezDocSettings();
  m_nDefined = 1;
  m_nSetup1 = s[kVezPageSetup1];
  m_nSetup2 = s[kVezPageSetup2];
  m_nSetup3 = s[kVezPageSetup3];
  m_nResolution = RecI16(s, kVezPageResolution);
  m_nSetup4 = s[kVezPageSetup4];
  m_nWidth = RecI16(s, kVezPageWidth);
  m_nHeight = RecI16(s, kVezPageHeight);
  m_nMarginTop = m_nMarginBottom = m_nMarginLeft = m_nMarginRight = kDefaultMargin;
}

// ---- stave templates --------------------------------------------------------------------

int StaveTemplateTable::Count() const { return std::clamp<int>(m_nCount, 0, kMaxStaveTemplates); }

// Entries past the clamped count read as height 0, even if the array still holds data there.
int StaveTemplateTable::HeightOf(int i) const { return i >= 0 && i < Count() ? m_aTemplate[i].m_nHeight : 0; }

// Returns the first template that meets all three criteria, or -1. Passing a negative third, for
// example, finds a template by lines and height alone.
int StaveTemplateTable::Find(int lines, int height, int third) const {
  for (int i = 0; i < Count(); ++i) {
    const StaveTemplate& t = m_aTemplate[i];
    if (Matches(t.m_nLines, lines) && Matches(t.m_nHeight, height) && Matches(t.m_nThird, third)) return i;
  }
  return -1;
}

// Reuses a matching template before looking at the capacity, so a full table still succeeds for a
// known one. Lines and height must be positive, which also keeps them from acting as wildcards in
// Find.
int StaveTemplateTable::Add(int lines, int height, int third) {
  if (lines <= 0 || height <= 0) return -1;
  if (int i = Find(lines, height, third); i >= 0) return i;
  if (Count() >= kMaxStaveTemplates) return -1;
  const int i = Count();
  m_aTemplate[i] = {int16_t(lines), int16_t(height), int16_t(third)};
  m_nCount = int16_t(i + 1);
  return i;
}

// Unlike Add, this does not look for an equal template: each successful call appends a new entry.
int StaveTemplateTable::AddDefault() {
  if (Count() >= kMaxStaveTemplates) return -1;
  const int i = Count();
  m_aTemplate[i] = kDefaultTemplate;
  m_nCount = int16_t(i + 1);
  return i;
}

// The line count must match exactly; only the height is approximated. On a tie the earlier entry
// stays: for 100, heights 80 and 120 are both 20 away and 80 wins if it comes first.
int StaveTemplateTable::FindNearest(int height, int lines) const {
  int best = -1;
  for (int i = 0; i < Count(); ++i) {
    if (m_aTemplate[i].m_nLines != lines) continue;
    if (best < 0 || std::abs(m_aTemplate[i].m_nHeight - height) < std::abs(m_aTemplate[best].m_nHeight - height))
      best = i;
  }
  return best;
}

// Compares position by position, so the same templates in another order differ. The third value is
// left out of the comparison.
int StaveTemplateTable::Differs(const StaveTemplateTable& other) const {
  if (Count() != other.Count()) return 1;
  for (int i = 0; i < Count(); ++i)
    if (m_aTemplate[i].m_nLines != other.m_aTemplate[i].m_nLines ||
        m_aTemplate[i].m_nHeight != other.m_aTemplate[i].m_nHeight)
      return 1;
  return 0;
}

// ---- instrument table -------------------------------------------------------------------

int InstrumentTable::Count() const { return std::clamp<int>(m_nCount, 0, kMaxInstruments); }

// The index refers to the other table, the result to this one. The entry number is not compared,
// because it follows an entry's position and would differ between tables for the same instrument.
int InstrumentTable::Find(const InstrumentTable& other, int index) const {
  if (index < 0 || index >= other.Count()) return -1;
  const InstrumentEntry& want = other.m_aEntry[index];
  for (int i = 0; i < Count(); ++i) {
    const InstrumentEntry& e = m_aEntry[i];
    if (SameText(e.m_szName, want.m_szName, sizeof e.m_szName) &&
        SameText(e.m_szShortName, want.m_szShortName, sizeof e.m_szShortName) && e.m_nProgram == want.m_nProgram &&
        e.m_nTransposition == want.m_nTransposition && e.m_dwColor == want.m_dwColor && e.m_bDrum == want.m_bDrum)
      return i;
  }
  return -1;
}

// Several instruments may share a program; the lowest index is returned.
int InstrumentTable::FindByProgram(int program) const {
  for (int i = 0; i < Count(); ++i)
    if (m_aEntry[i].m_nProgram == program) return i;
  return -1;
}

// The index is checked against the capacity, not the count, so a slot can be initialised whether
// or not it is in use.
int InstrumentTable::InitEntry(int index) {
  if (index < 0 || index >= kMaxInstruments) return -1;
  InstrumentEntry& e = m_aEntry[index];
  const std::string piano = LoadString(kNewInstrumentName);
  // The colour is saved across the clearing, so the slot keeps the one it already holds; fields
  // not set again below end up 0.
  const uint32_t colour = e.m_dwColor;
  std::memset(&e, 0, sizeof e);
  e.m_dwColor = colour;
  e.m_nNumber = int16_t(index);
  // Copying at most size - 1 bytes leaves the last zero from the memset as terminator.
  std::strncpy(e.m_szName, piano.c_str(), sizeof e.m_szName - 1);
  std::strncpy(e.m_szShortName, piano.c_str(), sizeof e.m_szShortName - 1);
  return index;
}

namespace {

// The length search is bounded by the field size, so a field without a terminator yields its full
// width.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void SetFieldText(char* field, size_t size, std::string_view text) {
  // Clearing first removes the tail of a longer old text. At most size - 1 bytes are then copied,
  // so an 8-byte field would take 7 characters and its terminator.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

std::string InstrumentTable::GetName(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FieldText(m_aEntry[index].m_szName, sizeof m_aEntry[index].m_szName);
}

std::string InstrumentTable::GetAbbreviation(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FieldText(m_aEntry[index].m_szShortName, sizeof m_aEntry[index].m_szShortName);
}

bool InstrumentTable::SetName(int index, std::string_view text) {
  if (index < 0 || index >= Count()) return false;
  SetFieldText(m_aEntry[index].m_szName, sizeof m_aEntry[index].m_szName, text);
  return true;
}

bool InstrumentTable::SetAbbreviation(int index, std::string_view text) {
  if (index < 0 || index >= Count()) return false;
  SetFieldText(m_aEntry[index].m_szShortName, sizeof m_aEntry[index].m_szShortName, text);
  return true;
}

// The new entry takes over whatever colour the unused slot holds, since InitEntry preserves it.
int InstrumentTable::Add() {
  const int n = Count();
  if (n >= kMaxInstruments) return -1;
  m_nCount = int16_t(n + 1);
  return InitEntry(n);
}

// Returns the index in this table of an equal entry or of a new copy, so a caller can translate
// instrument indices from one table to the other. The search precedes the capacity check, so a
// full table still resolves instruments it already has.
int InstrumentTable::AddFrom(const InstrumentTable& other, int index) {
  if (index < 0 || index >= other.Count()) return -1;
  const int found = Find(other, index);
  if (found >= 0) return found;
  const int n = Count();
  if (n >= kMaxInstruments) return -1;
  m_aEntry[n] = other.m_aEntry[index];
  // The copied number belongs to the other table's position and is replaced by the new one.
  m_aEntry[n].m_nNumber = int16_t(n);
  m_nCount = int16_t(n + 1);
  return n;
}

// ---- built-in tables --------------------------------------------------------------------

int LoadDefaultStaveTemplates(StaveTemplateTable* table, int ensemble, int variant) {
  // Bad arguments return 0 before the table is touched; the ensemble check also keeps the block id
  // within its variant's range.
  if (!table || ensemble < 0 || ensemble >= kEnsembleCount) return 0;
  CResourceData(EnsembleBlock(kTemplateBlocks, ensemble, variant), table, sizeof *table);
  return 1;
}

int LoadDefaultStaffList(StaffList* list, int ensemble, int variant) {
  if (!list || ensemble < 0 || ensemble >= kEnsembleCount) return 0;
  CResourceData(EnsembleBlock(kStaffListBlocks, ensemble, variant), list, sizeof *list);
  return 1;
}

int LoadDefaultInstruments(InstrumentTable* table) {
  if (!table) return 0;
  CResourceData(kInstrumentTableBlock, table, sizeof *table);
  return 1;
}

}  // namespace vuvoze
