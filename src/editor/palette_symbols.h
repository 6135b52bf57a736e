#pragma once
// The palette marks whose identity is a value byte in their record: fingerings, rehearsal
// marks, bowings, breath marks, pedal marks and dynamics, each a record tag with its value
// (the subtype) and the glyph it is drawn with. Header-only data.

#include <cstddef>
#include <cstdint>

#include "store/staff_block.h"

namespace vuvoze {

struct PaletteSymbol {
  uint32_t tag;
  int16_t toolId;
  uint16_t subtype;
  int16_t symbol;
};

inline constexpr PaletteSymbol g_MarkSymbols[] = {
    {MakeTag("bowg"), 16549, 0, 121},  {MakeTag("bowg"), 16550, 1, 122},  {MakeTag("brth"), 16551, 0, 123},
    {MakeTag("pedl"), 16532, 1, 115},  {MakeTag("pedl"), 16533, 0, 116},  {MakeTag("fing"), 16536, 1, 105},
    {MakeTag("fing"), 16537, 2, 106},  {MakeTag("fing"), 16538, 3, 107},  {MakeTag("fing"), 16539, 4, 108},
    {MakeTag("fing"), 16540, 5, 109},  {MakeTag("fing"), 16541, 6, 110},  {MakeTag("fing"), 16542, 7, 111},
    {MakeTag("fing"), 16543, 8, 112},  {MakeTag("fing"), 16544, 9, 113},  {MakeTag("fing"), 16545, 10, 114},
    {MakeTag("fing"), 16536, 11, 129}, {MakeTag("fing"), 16537, 12, 130}, {MakeTag("fing"), 16538, 13, 131},
    {MakeTag("fing"), 16539, 14, 132}, {MakeTag("fing"), 16540, 15, 133}, {MakeTag("fing"), 16541, 16, 134},
    {MakeTag("fing"), 16542, 17, 135}, {MakeTag("fing"), 16543, 18, 136}, {MakeTag("fing"), 16544, 19, 137},
    {MakeTag("fing"), 16545, 20, 138},
};

inline constexpr PaletteSymbol g_DynamicSymbols[] = {
    {MakeTag("dyns"), 16554, 13, 1022}, {MakeTag("dyns"), 16508, 3, 1023},  {MakeTag("dyns"), 16509, 4, 1024},
    {MakeTag("dyns"), 16510, 5, 1025},  {MakeTag("dyns"), 16511, 6, 1026},  {MakeTag("dyns"), 16558, 15, 1027},
    {MakeTag("dyns"), 16512, 7, 1028},  {MakeTag("dyns"), 16513, 8, 1029},  {MakeTag("dyns"), 16514, 9, 1030},
    {MakeTag("dyns"), 16515, 10, 1031}, {MakeTag("dyns"), 16555, 14, 1032}, {MakeTag("dyns"), 16506, 1, 1013},
    {MakeTag("dyns"), 16507, 2, 1014},  {MakeTag("dyns"), 16516, 11, 1011}, {MakeTag("dyns"), 16517, 12, 1012},
};

// The line marks: a begin record of the tag with its subtype at +20, drawn with its symbol and
// a dashed extension.
inline constexpr PaletteSymbol g_LineSymbols[] = {
    {MakeTag("all8"), 16546, 4096, 1033}, {MakeTag("all8"), 16547, 8192, 1034}, {MakeTag("ritt"), 16526, 16, 1008},
    {MakeTag("acct"), 16527, 4, 1009},    {MakeTag("acct"), 16552, 8, 1010},    {MakeTag("cres"), 16506, 1, 1013},
    {MakeTag("cres"), 16507, 2, 1014},
};

// Repeat marks ("repe", subtype at +16).
inline constexpr PaletteSymbol g_RepeatSymbols[] = {
    {MakeTag("repe"), 16462, 1, 1015}, {MakeTag("repe"), 16464, 2, 1016},  {MakeTag("repe"), 16463, 3, 1017},
    {MakeTag("repe"), 16465, 4, 1018}, {MakeTag("repe"), 16466, 5, 1019},  {MakeTag("repe"), 16467, 6, 67},
    {MakeTag("repe"), 16470, 7, 1020}, {MakeTag("repe"), 16471, 8, 117},   {MakeTag("repe"), 16472, 9, 1021},
    {MakeTag("repe"), 16473, 10, 118}, {MakeTag("repe"), 16559, 11, 1035}, {MakeTag("repe"), 16560, 12, 1036},
};

// The first entry of a table with the tag and subtype; null when there is none.
template <size_t N>
constexpr const PaletteSymbol* FindInTable(const PaletteSymbol (&table)[N], uint32_t tag, int subtype) {
  for (const PaletteSymbol& s : table)
    if (s.tag == tag && s.subtype == subtype) return &s;
  return nullptr;
}

// The palette mark of a tag and subtype; null when there is none.
constexpr const PaletteSymbol* FindPaletteSymbol(uint32_t tag, int subtype) {
  for (const PaletteSymbol& s : g_MarkSymbols)
    if (s.tag == tag && s.subtype == subtype) return &s;
  for (const PaletteSymbol& s : g_DynamicSymbols)
    if (s.tag == tag && s.subtype == subtype) return &s;
  return nullptr;
}

}  // namespace vuvoze
