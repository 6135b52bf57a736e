#pragma once
// The small tables that say how a score is laid out and orchestrated: the page format, the
// stave-template table, staff lists and the instrument table, with their built-in defaults.
//
// Index
//   PageFormat          page geometry in force at a level (header, score-part, page)
//   StaveTemplateTable  kinds of staff in use (line count, height)
//   StaffListEntry      one staff of a system or score-part (raw 12-byte layout)
//   StaffList           the staves of a system or score-part, in part-staff order
//   InstrumentEntry     one instrument (raw 52-byte layout)
//   InstrumentTable     the instruments that staves and voices refer to
//   LoadDefault...      the built-in ensembles and instrument table (data blocks)
//
// StaffList entries and instrument entries are copied byte for byte between lists, levels,
// versions, files and the clipboard, so their layouts are fixed (little-endian, alignment 1).
// Every operation refuses (-1 or 0) and changes nothing when a table is full, an index is out
// of range or a needed table is missing. Counts read from a table are taken only up to the
// table's limit.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/store_limits.h"

namespace vuvoze {

static_assert(std::endian::native == std::endian::little, "store layouts are little-endian");

// The page geometry in force at a level: twelve signed 16-bit words. A level whose
// m_nDefined is 0 defers to the level above.
struct PageFormat {
  int16_t m_nDefined;  // 1: in force at its level
  int16_t m_nSetup1;   // page-setup codes (one byte each, widened); entering a page sets
  int16_t m_nSetup2;   // the page image geometry only when m_nSetup1 is non-zero
  int16_t m_nSetup3;
  int16_t m_nResolution;  // dots per inch
  int16_t m_nSetup4;
  int16_t m_nWidth;      // page width in pixels
  int16_t m_nHeight;     // page height in pixels
  int16_t m_nMarginTop;  // margins in pixels
  int16_t m_nMarginBottom;
  int16_t m_nMarginLeft;
  int16_t m_nMarginRight;

  // Fills the format from the page-setup fields of the VEZDocument settings block
  // (vez_doc_settings.h), with margins of 100 pixels.
  void SetDefaults();
};
static_assert(sizeof(PageFormat) == 24);

// One stave template: line count, height in pixels and a third value that is stored and
// compared but not interpreted here (25 for a template added with default values).
struct StaveTemplate {
  int16_t m_nLines;
  int16_t m_nHeight;
  int16_t m_nThird;
};

struct StaveTemplateTable {
  int16_t m_nCount;
  StaveTemplate m_aTemplate[kMaxStaveTemplates];

  // The index of an equal template (all three values), else of a newly appended one; -1 when
  // lines or height is not positive or the table is full.
  int Add(int lines, int height, int third);
  // The index of the first template whose values equal the given ones (a negative argument
  // matches any value); -1 when none.
  int Find(int lines, int height, int third) const;
  // Appends the template (5, 100, 25); its index, or -1 when the table is full.
  int AddDefault();
  // Among the templates with that line count, the one whose height is nearest (the first of
  // equally near ones); -1 when none has that line count.
  int FindNearest(int height, int lines) const;
  // 0 when both tables have the same count and the same line count and height in every
  // template (the third value is not compared), 1 otherwise.
  int Differs(const StaveTemplateTable& other) const;
  // The height of template i, 0 when there is no such template.
  int HeightOf(int i) const;
  int Count() const;  // m_nCount within 0..16
};
static_assert(sizeof(StaveTemplateTable) == 98);

// Grouping flags of a staff-list entry: three groups of four bits (bits 0-3, 4-7, 8-11), one
// per grouping level; in each group bit 0 = member, bit 1 = first staff, bit 2 = last staff;
// bit 3 is kept unchanged by the list operations.
constexpr uint16_t kGroupMemberBits = 0x111;
constexpr uint16_t kGroupFirstBits = 0x222;
constexpr uint16_t kGroupLastBits = 0x444;
constexpr uint16_t kGroupBits = 0x777;
constexpr int kPartStaffNumberLimit = 36;  // part-staff numbers above this are not staff numbers

struct __attribute__((packed)) StaffListEntry {
  uint8_t m_bKind;           // a byte kept with the entry (0 in new lists)
  uint8_t m_nPartStaff;      // which staff of the score-part this staff shows
  uint8_t m_nIndex;          // the entry's own index
  uint8_t m_nTemplate;       // stave-template index
  uint8_t m_aInstrument[4];  // instrument-table index of each voice
  int16_t m_nSpacing;        // pixels from this staff's top to the next staff's top
  uint16_t m_wGroups;        // grouping flags (kGroup...)
};
static_assert(sizeof(StaffListEntry) == 12 && alignof(StaffListEntry) == 1);

struct StaffList {
  int16_t m_nSystemsPerPage;  // non-zero: the list is in force
  int16_t m_nLeftIndent;      // system's left edge from the page's left margin, pixels
  int16_t m_nRightIndent;     // system's right edge from the page's right margin, pixels
  int16_t m_nCount;
  StaffListEntry m_aEntry[kMaxStaffListEntries];

  // Appends an entry; its index, or -1 when the list is full. The first entry is cleared
  // (spacing 100, template 0, group bits 0-2 cleared); a later one copies the last entry and
  // joins its groups as their new last member; with copySpacing the former last staff takes
  // the spacing of its predecessor.
  int Append(int ownIndex, bool copySpacing);
  // Copies entry sourceIndex of source into this list at position (at or past the end:
  // appended); position, or -1 when full or an argument is out of range.
  int Insert(int position, const StaffList* source, int sourceIndex);
  // Inserts a copy of the entry at position (at or past the end: Append(ownIndex, true)),
  // joining the neighbours' groups; position, or -1 when full or position is negative.
  int InsertEntry(int position, int ownIndex);
  // Removes entry index and renumbers the own indices 0, 1, 2...; index, or -1.
  int Remove(int index);
  // Inserts at position the entry showing part-staff `number`, taken from list a, else from
  // list b, and renumbers the part-staff numbers; 1, or 0 when refused.
  int InsertPartStaff(int position, const StaffList* a, const StaffList* b, int number);
  // The index of the first entry showing that part staff, -1 when none.
  int FindPartStaff(int number) const;
  // After a part staff was inserted at number n (inserted = true) every number at or above n
  // grows by 1; after one was removed every number above n falls by 1.
  void ShiftPartNumbers(int n, bool inserted);
  // Every part-staff number above n grows by 1.
  void ShiftPartNumbersAbove(int n);
  // Sum over the entries of spacing plus template height, without the last spacing when
  // asked; 0 without a template table.
  int GetTotalHeight(const StaveTemplateTable* templates, bool withoutLastSpacing) const;
  int Count() const;  // m_nCount within 0..36
};
static_assert(sizeof(StaffList) == 440);

struct __attribute__((packed)) InstrumentEntry {
  int16_t m_nNumber;         // the entry's index in its table
  char m_szName[26];         // NUL-terminated
  char m_szShortName[12];    // NUL-terminated
  int16_t m_nProgram;        // MIDI program 0-127 (a drum key for a drum entry)
  int16_t m_nTransposition;  // semitones, signed
  uint32_t m_dwColor;        // RGB, red in the low byte
  uint8_t m_bDrum;           // compared when entries are matched
  uint8_t m_aReserved[3];
};
static_assert(sizeof(InstrumentEntry) == 52 && alignof(InstrumentEntry) == 1);

struct __attribute__((packed)) InstrumentTable {
  int16_t m_nCount;
  int16_t m_nNameSet;  // stored in score files
  int16_t m_nDrumNameSet;
  int16_t m_nReserved;
  InstrumentEntry m_aEntry[kMaxInstruments];

  // The index of the first entry equal to entry `index` of other in name, short name,
  // program, transposition, colour and drum byte; -1 when none or index is out of range.
  int Find(const InstrumentTable& other, int index) const;
  // The index of the first entry with that program, -1 when none.
  int FindByProgram(int program) const;
  int Count() const;  // m_nCount within 0..256

  // Entry `index` becomes a new instrument: number = index, name and short name "Piano",
  // program 0, transposition 0, drum byte 0; its colour is left as it was. The index; -1 for
  // an index outside the table's room.
  int InitEntry(int index);
  // Appends a new instrument (InitEntry); its index, or -1 when the table is full.
  int Add();
  // The index of an entry equal to entry `index` of other (Find); else that entry copied
  // whole to the end with its number set to its new index. -1 when there is no equal entry
  // and the table is full, or index is out of range.
  int AddFrom(const InstrumentTable& other, int index);

  // Entry `index`'s name or abbreviation; empty for an entry the table does not hold.
  std::string GetName(int index) const;
  std::string GetAbbreviation(int index) const;
  // Entry `index` takes the text as its name (at most 25 characters kept) or abbreviation (at
  // most 11); false, nothing changed, for an entry the table does not hold.
  bool SetName(int index, std::string_view text);
  bool SetAbbreviation(int index, std::string_view text);
};
// The score's instrument table is the instrument template table of the instrument files.
using InstrumentTemplateTable = InstrumentTable;
static_assert(sizeof(InstrumentTable) == 13320);

// Built-in defaults. Ensembles are numbered 0-16; variant 2 is the second set, any other
// variant the first. Each returns 1, or 0 (table unchanged) for an ensemble outside 0-16.
constexpr int kEnsembleCount = 17;
int LoadDefaultStaveTemplates(StaveTemplateTable* table, int ensemble, int variant);
int LoadDefaultStaffList(StaffList* list, int ensemble, int variant);
// Copies the built-in instrument table (69 entries) into table; 1, or 0 when table is null.
int LoadDefaultInstruments(InstrumentTable* table);

}  // namespace vuvoze
