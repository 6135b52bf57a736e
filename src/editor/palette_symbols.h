#pragma once
// The palette marks whose identity is a value byte in their record: fingerings, rehearsal
// marks, bowings, breath marks, pedal marks, line marks, dynamics and repeat words, each a
// record tag with the palette tool that inserts it, its value (the subtype) and the glyph it
// is drawn with. Header-only data: the store, the file reader, the editor and the palettes
// translate between tools and records with it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "store/record_tags.h"
#include "store/staff_block.h"

namespace vuvoze {

struct PaletteSymbol {
  uint32_t tag;
  int16_t toolId;
  uint16_t subtype;
  int16_t symbol;
};

inline constexpr PaletteSymbol g_MarkSymbols[] = {
    {kTagBowing, 16549, 0, 121},     {kTagBowing, 16550, 1, 122},     {kTagBreath, 16551, 0, 123},
    {kTagPedalMark, 16532, 1, 115},  {kTagPedalMark, 16533, 0, 116},  {kTagFingering, 16536, 1, 105},
    {kTagFingering, 16537, 2, 106},  {kTagFingering, 16538, 3, 107},  {kTagFingering, 16539, 4, 108},
    {kTagFingering, 16540, 5, 109},  {kTagFingering, 16541, 6, 110},  {kTagFingering, 16542, 7, 111},
    {kTagFingering, 16543, 8, 112},  {kTagFingering, 16544, 9, 113},  {kTagFingering, 16545, 10, 114},
    {kTagFingering, 16536, 11, 129}, {kTagFingering, 16537, 12, 130}, {kTagFingering, 16538, 13, 131},
    {kTagFingering, 16539, 14, 132}, {kTagFingering, 16540, 15, 133}, {kTagFingering, 16541, 16, 134},
    {kTagFingering, 16542, 17, 135}, {kTagFingering, 16543, 18, 136}, {kTagFingering, 16544, 19, 137},
    {kTagFingering, 16545, 20, 138},
};

inline constexpr PaletteSymbol g_DynamicSymbols[] = {
    {kTagDynamic, 16554, 13, 1022}, {kTagDynamic, 16508, 3, 1023},  {kTagDynamic, 16509, 4, 1024},
    {kTagDynamic, 16510, 5, 1025},  {kTagDynamic, 16511, 6, 1026},  {kTagDynamic, 16558, 15, 1027},
    {kTagDynamic, 16512, 7, 1028},  {kTagDynamic, 16513, 8, 1029},  {kTagDynamic, 16514, 9, 1030},
    {kTagDynamic, 16515, 10, 1031}, {kTagDynamic, 16555, 14, 1032}, {kTagDynamic, 16506, 1, 1013},
    {kTagDynamic, 16507, 2, 1014},  {kTagDynamic, 16516, 11, 1011}, {kTagDynamic, 16517, 12, 1012},
};

// The line marks: a begin record of the tag with its subtype at +20, drawn with its symbol and
// a dashed extension.
inline constexpr PaletteSymbol g_LineSymbols[] = {
    {kTagOttava, 16546, 4096, 1033},   {kTagOttava, 16547, 8192, 1034},   {kTagRitardando, 16526, 16, 1008},
    {kTagAccelerando, 16527, 4, 1009}, {kTagAccelerando, 16552, 8, 1010}, {kTagCrescendo, 16506, 1, 1013},
    {kTagCrescendo, 16507, 2, 1014},
};

// Repeat marks ("repe", subtype at +16).
inline constexpr PaletteSymbol g_RepeatSymbols[] = {
    {kTagRepeatMark, 16462, 1, 1015}, {kTagRepeatMark, 16464, 2, 1016},  {kTagRepeatMark, 16463, 3, 1017},
    {kTagRepeatMark, 16465, 4, 1018}, {kTagRepeatMark, 16466, 5, 1019},  {kTagRepeatMark, 16467, 6, 67},
    {kTagRepeatMark, 16470, 7, 1020}, {kTagRepeatMark, 16471, 8, 117},   {kTagRepeatMark, 16472, 9, 1021},
    {kTagRepeatMark, 16473, 10, 118}, {kTagRepeatMark, 16559, 11, 1035}, {kTagRepeatMark, 16560, 12, 1036},
};

// The first entry of a table with the tag and subtype; null when there is none.
template <size_t N>
constexpr const PaletteSymbol* FindInTable(const PaletteSymbol (&table)[N], uint32_t tag, int subtype) {
  for (const PaletteSymbol& s : table)
    if (s.tag == tag && s.subtype == subtype) return &s;
  return nullptr;
}
// One of the tables above with its look-ups. A tool may stand in several tables (crescendo is
// a line mark and a dynamic) and twice in one (each rehearsal tool has a number row and a
// letter row, the letter row's subtype 10 higher).
class CPaletteSymbolTable {
 public:
  constexpr explicit CPaletteSymbolTable(std::span<const PaletteSymbol> rows) : m_rows(rows) {}
  constexpr int GetCount() const { return int(m_rows.size()); }
  constexpr const PaletteSymbol& GetEntry(int i) const { return m_rows[size_t(i)]; }
  // The first row of the tool id (compared as 16 bits); -1 when none.
  constexpr int FindCommand(int toolId) const {
    for (int i = 0; i < GetCount(); ++i)
      if (m_rows[size_t(i)].toolId == int16_t(toolId)) return i;
    return -1;
  }
  // The first row of the tag and, unless subtype is -1, that subtype; -1 when none.
  constexpr int FindTag(uint32_t tag, int subtype) const { return Find(tag, subtype, 0, false); }
  // FindTag with each row's tag ending in last instead of its own fourth character, so that
  // the continuation records of a mark ("...~", "...^") find the mark's row.
  constexpr int FindTagEnding(uint32_t tag, int subtype, char last) const { return Find(tag, subtype, last, true); }

 private:
  constexpr int Find(uint32_t tag, int subtype, char last, bool replaceLast) const {
    for (int i = 0; i < GetCount(); ++i) {
      const PaletteSymbol& r = m_rows[size_t(i)];
      uint32_t rowTag = replaceLast ? WithLastChar(r.tag, last) : r.tag;
      if (rowTag == tag && (subtype == -1 || r.subtype == subtype)) return i;
    }
    return -1;
  }
  // The fourth character of a tag is the high byte of its word (MakeTag).
  static constexpr uint32_t WithLastChar(uint32_t tag, char last) {
    return (tag & 0x00FFFFFFu) | uint32_t(uint8_t(last)) << 24;
  }
  std::span<const PaletteSymbol> m_rows;
};

inline constexpr CPaletteSymbolTable g_MarkTable{g_MarkSymbols};
inline constexpr CPaletteSymbolTable g_LineTable{g_LineSymbols};
inline constexpr CPaletteSymbolTable g_DynamicTable{g_DynamicSymbols};
inline constexpr CPaletteSymbolTable g_RepeatTable{g_RepeatSymbols};

// The palette mark of a tag and subtype; null when there is none.
constexpr const PaletteSymbol* FindPaletteSymbol(uint32_t tag, int subtype) {
  for (const PaletteSymbol& s : g_MarkSymbols)
    if (s.tag == tag && s.subtype == subtype) return &s;
  for (const PaletteSymbol& s : g_DynamicSymbols)
    if (s.tag == tag && s.subtype == subtype) return &s;
  return nullptr;
}

}  // namespace vuvoze
