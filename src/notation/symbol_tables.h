#pragma once
// The symbols that the editor places, measures and draws: symbol numbers, their extents in
// percent of the staff height, the fixed words of the text symbols, and the lookup tables
// between palette ids, codes stored in records and glyph numbers.
//
// Plain constexpr data and functions, header-only: the store's chord insertion and stem
// layout read the same extents and head tables without linking the editor or the drawing
// layer (include this header; nothing to link).
//
// Symbol numbers: 0-138 are glyphs of the music font (their font characters are the drawing
// layer's table, platform/gfx/music_glyphs.h); 1000-1036 are text symbols, fixed words drawn in
// whatever text font the caller selected. Every other number is invalid: its extents read as
// 0 and it has no text.
//
// Index
//   SymbolExtent, g_SymbolExtents, GetSymbolExtentWidth/Height   extents
//   TextSymbol, g_TextSymbols, FindTextSymbol                    text symbols
//   SymbolLookupTable, LookupSymbolColumn, the ...Lookup tables   lookups

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace vuvoze {

constexpr int kSymbolGlyphCount = 139;  // glyph numbers 0-138
constexpr int kTextSymbolFirst = 1000;  // text symbols 1000-1036
constexpr int kTextSymbolCount = 37;

// Glyph numbers that code names.
constexpr int kGlyphBlackHead = 13;

constexpr bool IsGlyphSymbol(int symbol) { return symbol >= 0 && symbol < kSymbolGlyphCount; }
constexpr bool IsTextSymbol(int symbol) {
  return symbol >= kTextSymbolFirst && symbol < kTextSymbolFirst + kTextSymbolCount;
}

// ---- extents ------------------------------------------------------------------------------

// Width and height in percent of the staff height.
struct SymbolExtent {
  int16_t width;
  int16_t height;
};

// The glyphs 0-138 first, then the text symbols 1000-1036.
inline constexpr SymbolExtent g_SymbolExtents[kSymbolGlyphCount + kTextSymbolCount] = {
    {43, 52},   // 0 digit 0
    {28, 53},   // 1 digit 1
    {40, 53},   // 2 digit 2
    {37, 53},   // 3 digit 3
    {39, 53},   // 4 digit 4
    {36, 57},   // 5 digit 5
    {41, 53},   // 6 digit 6
    {36, 55},   // 7 digit 7
    {41, 53},   // 8 digit 8
    {40, 53},   // 9 digit 9
    {68, 38},   // 10 breve note head
    {43, 27},   // 11 whole note head
    {34, 29},   // 12 half note head
    {30, 25},   // 13 black note head
    {33, 82},   // 14 flag of a 1/8 note, stem up
    {32, 85},   // 15 flag of a 1/16 note, stem up
    {32, 101},  // 16 flag of a 1/32 note, stem up
    {31, 107},  // 17 flag of a 1/64 note, stem up
    {33, 128},  // 18 flag of a 1/128 note, stem up
    {32, 72},   // 19 flag of a 1/8 note, stem down
    {32, 91},   // 20 flag of a 1/16 note, stem down
    {32, 107},  // 21 flag of a 1/32 note, stem down
    {32, 119},  // 22 flag of a 1/64 note, stem down
    {32, 137},  // 23 flag of a 1/128 note, stem down
    {62, 172},  // 24 treble clef
    {75, 83},   // 25 bass clef
    {69, 102},  // 26 C clef
    {41, 113},  // 27 small treble clef
    {55, 62},   // 28 small bass clef
    {45, 67},   // 29 small C clef
    {12, 41},   // 30
    {27, 70},   // 31 sharp
    {54, 74},   // 32 sharp in parentheses
    {35, 35},   // 33 double sharp
    {62, 43},   // 34 double sharp in parentheses
    {23, 62},   // 35 flat
    {54, 66},   // 36 flat in parentheses
    {42, 62},   // 37 double flat
    {68, 66},   // 38 double flat in parentheses
    {19, 72},   // 39 natural
    {53, 73},   // 40 natural in parentheses
    {47, 57},   // 41 common time
    {47, 93},   // 42 alla breve
    {45, 45},   // 43 2/1 rest
    {73, 17},   // 44 1/1 rest
    {73, 17},   // 45 1/2 rest
    {25, 74},   // 46 1/4 rest
    {31, 55},   // 47 1/8 rest
    {36, 63},   // 48 1/16 rest
    {41, 78},   // 49 1/32 rest
    {42, 93},   // 50 1/64 rest
    {47, 108},  // 51 1/128 rest
    {12, 12},   // 52 dot (augmentation dot, staccato, repeat dots)
    {37, 5},    // 53 tenuto
    {36, 31},   // 54 soft accent above
    {36, 31},   // 55 soft accent below
    {44, 29},   // 56 accent
    {45, 19},   // 57 mordent
    {45, 31},   // 58 inverted mordent
    {82, 31},   // 59
    {57, 31},   // 60
    {31, 31},   // 61
    {55, 31},   // 62
    {53, 38},   // 63
    {35, 43},   // 64
    {55, 43},   // 65
    {75, 43},   // 66
    {49, 65},   // 67 segno
    {47, 27},   // 68 fermata above
    {48, 27},   // 69 fermata below
    {41, 33},   // 70 trill mark, kind 1
    {41, 63},   // 71 trill mark, kind 2
    {41, 63},   // 72 trill mark, kind 4
    {41, 63},   // 73 trill mark, kind 6
    {33, 25},   // 74 tremolo, 1 stroke
    {33, 37},   // 75 tremolo, 2 strokes
    {33, 53},   // 76 tremolo, 3 strokes
    {33, 67},   // 77 tremolo, 4 strokes
    {21, 25},   // 78 small digit 0
    {13, 25},   // 79 small digit 1
    {21, 25},   // 80 small digit 2
    {20, 25},   // 81 small digit 3
    {19, 25},   // 82 small digit 4
    {21, 26},   // 83 small digit 5
    {19, 25},   // 84 small digit 6
    {20, 25},   // 85 small digit 7
    {21, 25},   // 86 small digit 8 (also the 8 of ottava clefs)
    {20, 25},   // 87 small digit 9
    {15, 13},   // 88 small note head
    {29, 43},   // 89 small flag of a 1/8, 1/64 or 1/128 grace note, stem up
    {31, 35},   // 90 small flag of a 1/8, 1/64 or 1/128 grace note, stem down
    {153, 19},  // 91 multi-measure rest
    {28, 21},   // 92
    {28, 21},   // 93
    {20, 9},    // 94 trill wave segment
    {13, 36},   // 95 small sharp
    {17, 18},   // 96 small double sharp
    {12, 31},   // 97 small flat
    {21, 31},   // 98 small double flat
    {9, 36},    // 99 small natural
    {28, 35},   // 100 small sharp in parentheses
    {25, 18},   // 101 small double sharp in parentheses
    {27, 31},   // 102 small flat in parentheses
    {34, 31},   // 103 small double flat in parentheses
    {27, 36},   // 104 small natural in parentheses
    {66, 66},   // 105 rehearsal mark 1
    {66, 66},   // 106 rehearsal mark 2
    {66, 66},   // 107 rehearsal mark 3
    {66, 66},   // 108 rehearsal mark 4
    {66, 66},   // 109 rehearsal mark 5
    {66, 66},   // 110 rehearsal mark 6
    {66, 66},   // 111 rehearsal mark 7
    {66, 66},   // 112 rehearsal mark 8
    {66, 66},   // 113 rehearsal mark 9
    {66, 66},   // 114 rehearsal mark 10
    {91, 52},   // 115 pedal down
    {42, 40},   // 116 pedal up
    {60, 59},   // 117 coda
    {69, 59},   // 118 repeat-last-measure sign
    {20, 53},   // 119 percussion clef
    {47, 27},   // 120 turn
    {42, 42},   // 121 down bow
    {42, 42},   // 122 up bow
    {16, 28},   // 123 breath mark
    {16, 43},   // 124 small flag of a 1/16 grace note, stem up
    {16, 46},   // 125 small flag of a 1/16 grace note, stem down
    {16, 43},   // 126 small flag of a 1/32 grace note, stem up
    {16, 46},   // 127 small flag of a 1/32 grace note, stem down
    {16, 69},   // 128 arpeggio wave segment
    {66, 66},   // 129 rehearsal mark A
    {66, 66},   // 130 rehearsal mark B
    {66, 66},   // 131 rehearsal mark C
    {66, 66},   // 132 rehearsal mark D
    {66, 66},   // 133 rehearsal mark E
    {66, 66},   // 134 rehearsal mark F
    {66, 66},   // 135 rehearsal mark G
    {66, 66},   // 136 rehearsal mark H
    {66, 66},   // 137 rehearsal mark I
    {66, 66},   // 138 rehearsal mark J
    // text symbols
    {127, 36},  // 1000 "Lento"
    {134, 47},  // 1001 "Largo"
    {161, 48},  // 1002 "Adagio"
    {190, 37},  // 1003 "Andante"
    {167, 48},  // 1004 "Allegro"
    {216, 48},  // 1005 "Allegretto"
    {139, 36},  // 1006 "Presto"
    {251, 37},  // 1007 "Prestissimo"
    {76, 36},   // 1008 "rit."
    {128, 36},  // 1009 "accel."
    {128, 36},  // 1010 "decel."
    {64, 48},   // 1011 "sfz"
    {50, 48},   // 1012 "sf"
    {218, 37},  // 1013 "crescendo"
    {269, 37},  // 1014 "decrescendo"
    {254, 37},  // 1015 "d.c. al coda"
    {254, 37},  // 1016 "d.s. al coda"
    {229, 48},  // 1017 "d.c. al fine"
    {270, 48},  // 1018 "d.c. al segno"
    {103, 37},  // 1019 "Fine"
    {216, 48},  // 1020 "d.s al fine"
    {250, 60},  // 1021 "To Coda"
    {116, 50},  // 1022 "pppp"
    {90, 50},   // 1023 "ppp"
    {64, 50},   // 1024 "pp"
    {34, 50},   // 1025 "p"
    {68, 50},   // 1026 "mp"
    {68, 50},   // 1027 "fp"
    {70, 50},   // 1028 "mf"
    {40, 50},   // 1029 "f"
    {58, 50},   // 1030 "ff"
    {76, 50},   // 1031 "fff"
    {92, 50},   // 1032 "ffff"
    {92, 36},   // 1033 "8va"
    {92, 36},   // 1034 "8vb"
    {92, 37},   // 1035 "D.C."
    {92, 37},   // 1036 "D.S."
};

// The extent of a symbol number; null for an invalid number.
constexpr const SymbolExtent* FindSymbolExtent(int symbol) {
  if (IsGlyphSymbol(symbol)) return &g_SymbolExtents[symbol];
  if (IsTextSymbol(symbol)) return &g_SymbolExtents[kSymbolGlyphCount + symbol - kTextSymbolFirst];
  return nullptr;
}
// The raw table values; 0 for an invalid number.
constexpr int GetSymbolExtentWidth(int symbol) {
  return FindSymbolExtent(symbol) ? FindSymbolExtent(symbol)->width : 0;
}
constexpr int GetSymbolExtentHeight(int symbol) {
  return FindSymbolExtent(symbol) ? FindSymbolExtent(symbol)->height : 0;
}

// ---- text symbols -------------------------------------------------------------------------

// A text symbol's word and the offset (percent of the device staff height) that drawing
// subtracts from the target point.
struct TextSymbol {
  const char* text;
  int16_t offsetX;
  int16_t offsetY;
};

inline constexpr TextSymbol g_TextSymbols[kTextSymbolCount] = {
    {"Lento", -1, 13},         // 1000
    {"Largo", -1, 13},         // 1001
    {"Adagio", -4, 12},        // 1002
    {"Andante", -4, 12},       // 1003
    {"Allegro", -4, 12},       // 1004
    {"Allegretto", -4, 12},    // 1005
    {"Presto", -1, 13},        // 1006
    {"Prestissimo", -1, 12},   // 1007
    {"rit.", -4, 12},          // 1008
    {"accel.", -4, 12},        // 1009
    {"decel.", -4, 12},        // 1010
    {"sfz", -4, 12},           // 1011
    {"sf", -4, 12},            // 1012
    {"crescendo", 1, 12},      // 1013
    {"decrescendo", 1, 12},    // 1014
    {"d.c. al coda", 1, 12},   // 1015
    {"d.s. al coda", 1, 12},   // 1016
    {"d.c. al fine", 1, 12},   // 1017
    {"d.c. al segno", 1, 12},  // 1018
    {"Fine", 0, 12},           // 1019
    {"d.s al fine", 1, 12},    // 1020
    {"To Coda", 0, 0},         // 1021
    {"pppp", -8, 12},          // 1022
    {"ppp", -8, 12},           // 1023
    {"pp", -8, 12},            // 1024
    {"p", -8, 12},             // 1025
    {"mp", 0, 12},             // 1026
    {"fp", 0, 12},             // 1027
    {"mf", 0, 12},             // 1028
    {"f", -10, 12},            // 1029
    {"ff", -10, 12},           // 1030
    {"fff", -10, 12},          // 1031
    {"ffff", -10, 12},         // 1032
    {"8va", -4, 12},           // 1033
    {"8vb", -4, 12},           // 1034
    {"D.C.", 1, 12},           // 1035
    {"D.S.", 1, 12},           // 1036
};

// The text symbol of a number 1000-1036; null otherwise.
constexpr const TextSymbol* FindTextSymbol(int symbol) {
  return IsTextSymbol(symbol) ? &g_TextSymbols[symbol - kTextSymbolFirst] : nullptr;
}

// ---- lookup tables ------------------------------------------------------------------------

// A list of keys and up to kMaxLookupColumns columns read at a key's index. A column may be
// shorter than the key list: it holds values for the first keys only (the palette ids of the
// clef codes and accidental codes), and reading it past its end gives 0, "none".
constexpr int kMaxLookupColumns = 2;
struct SymbolLookupTable {
  std::span<const int16_t> keys;
  std::span<const int16_t> columns[kMaxLookupColumns];
  int columnCount;
};

// The index of the first key equal to key, or 0 when the key is absent, so that an absent key
// yields the first entry's values. out receives one value per column (table.columnCount, at
// most kMaxLookupColumns), widened to 32 bits. A table that starts in the middle of another's
// lists (RestGlyphLookup) reaches keys that the other's first match hides.
constexpr int LookupSymbolColumn(int key, const SymbolLookupTable& table, int32_t* out) {
  int index = 0;
  for (size_t i = 0; i < table.keys.size(); ++i) {
    if (table.keys[i] == key) {
      index = int(i);
      break;
    }
  }
  for (int c = 0; c < table.columnCount && c < kMaxLookupColumns; ++c)
    out[c] = size_t(index) < table.columns[c].size() ? table.columns[c][size_t(index)] : 0;
  return index;
}

namespace lookup_data {

// Clef codes (128 added: the small clef of a change) with their glyphs, their vertical
// offsets in percent of the staff height and the palette ids of the first ten.
inline constexpr int16_t kClefCodes[] = {1, 2, 8, 9, 4, 3, 5, 6, 7, 10, 129, 130, 136, 137, 132, 131, 133, 134, 135};
inline constexpr int16_t kClefGlyphs[] = {24, 25, 25, 25, 26, 26, 26, 24, 24, 119, 27, 28, 28, 28, 29, 29, 29, 27, 27};
inline constexpr int16_t kClefOffsets[] = {-30, 0, 0, 0, 0, 25, -25, -30, -30, 25, 0, 7, 7, 7, 18, 44, -8, 0, 0};
inline constexpr int16_t kClefToolIds[] = {16447, 16448, 16454, 16455, 16450, 16449, 16451, 16452, 16453, 16553};

// Note value codes 1-9 (2/1 ... 1/128), then again for the rests, then 128 (multi-measure
// rest), with the palette ids of the note and rest tools.
inline constexpr int16_t kNoteValueKeys[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 128};
inline constexpr int16_t kNoteHeadGlyphs[] = {10, 11, 12, 13, 13, 13, 13, 13, 13, 43,
                                              44, 45, 46, 47, 48, 49, 50, 51, 91};
inline constexpr int16_t kNoteFlagGlyphs[] = {-1, -1, -1, -1, 14, 15, 16, 17, 18, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1};
inline constexpr int16_t kGraceHeadGlyphs[] = {88, 88, 88, 88, 88, 88, 88, 88, 88, 43,
                                               44, 45, 46, 47, 48, 49, 50, 51, 91};
inline constexpr int16_t kGraceFlagGlyphs[] = {-1, -1, -1, -1, 89, 124, 126, 89, 89, -1,
                                               -1, -1, -1, -1, -1, -1,  -1,  -1, -1};
inline constexpr int16_t kNoteToolIds[] = {16400, 16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16422,
                                           16423, 16424, 16425, 16426, 16427, 16428, 16429, 16430, 16431};
constexpr size_t kRestKeysStart = 9;  // where the rests begin in the note-value lists

// Accidental codes (4 added: in parentheses) with their glyphs, small glyphs and the palette
// ids of the first five.
inline constexpr int16_t kAccidentalCodes[] = {128, 192, 32, 48, 8, 132, 196, 36, 52, 12};
inline constexpr int16_t kAccidentalGlyphs[] = {31, 33, 35, 37, 39, 32, 34, 36, 38, 40};
inline constexpr int16_t kSmallAccidentalGlyphs[] = {95, 96, 97, 98, 99, 100, 101, 102, 103, 104};
inline constexpr int16_t kAccidentalToolIds[] = {16416, 16417, 16418, 16419, 16420};
inline constexpr int16_t kAccidentalToolFirst[] = {1, 1, 1, 1, 1};

// Barline types with their tool ids and the part bits drawing composes them of.
inline constexpr int16_t kBarlineToolIds[] = {16456, 16457, 16458, 16459, 16460, 16461, 16456, 16456, 16456,
                                              16456, 16456, 16456, 16456, 16456, 16456, 16456, 16456};
inline constexpr int16_t kBarlineTypes[] = {129, 131, 132, 136, 137, 140, 130, 133, 134,
                                            135, 138, 139, 142, 143, 144, 145, 146};
inline constexpr int16_t kBarlineParts[] = {4,  36, 228, 158, 229, 1255, 28,  156, 38,
                                            37, 31, 39,  924, 926, 925,  927, 292};

inline constexpr int16_t kEndingToolIds[] = {16468, 16469};
inline constexpr int16_t kEndingCodes[] = {15, 240};

inline constexpr int16_t kTempoToolIds[] = {16518, 16519, 16520, 16521, 16522, 16523, 16524, 16525};
inline constexpr int16_t kTempoTextSymbols[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007};
inline constexpr int16_t kTempoCodes[] = {1, 2, 3, 4, 5, 6, 7, 8};

inline constexpr int16_t kTimeSignatureToolIds[] = {16474, 16475, 16476, 16477, 16478, 16479, 16480, 16481, 16497};
inline constexpr int16_t kTimeSignatureNumerators[] = {0, 0, 2, 2, 3, 4, 3, 6, 0};
inline constexpr int16_t kTimeSignatureDenominators[] = {4, 2, 2, 4, 4, 4, 8, 8, 0};

inline constexpr int16_t kKeySignatureToolIds[] = {16482, 16483, 16484, 16485, 16486, 16487, 16488, 16489,
                                                   16490, 16491, 16492, 16493, 16494, 16495, 16496};
inline constexpr int16_t kKeySignatureKinds[] = {16, 16, 16, 16, 16, 16, 16, 16, 1, 1, 1, 1, 1, 1, 1};
inline constexpr int16_t kKeySignatureCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};

inline constexpr int16_t kArticulationToolIds[] = {16434, 16435, 16437, 16438, 16441, 16442, 16443, 16444,
                                                   16445, 16446, 16432, 16433, 16439, 16548, 16549, 16550};
inline constexpr int16_t kArticulationCodes[] = {2, 1, 3, 4, 5, 6, 7, 7, 7, 7, 8, 8, 9, 10, 11, 12};
inline constexpr int16_t kArticulationSubCodes[] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 0, 0, 0, 0};

inline constexpr int16_t kHairpinToolIds[] = {16504, 16505};
inline constexpr int16_t kHairpinToolFirst[] = {25, 25};
inline constexpr int16_t kHairpinKinds[] = {1, 2};

inline constexpr int16_t kTupletToolIds[] = {16498, 16499, 16500, 16501, 16502, 16561, 16503};
inline constexpr int16_t kTupletCounts[] = {2, 3, 4, 5, 6, 7, 0};
inline constexpr int16_t kTupletInTimeOf[] = {3, 2, 3, 4, 4, 2, 0};

inline constexpr int16_t kTrillKinds[] = {1, 2, 4, 6};
inline constexpr int16_t kTrillGlyphs[] = {70, 71, 72, 73};

// Columns that hold a value for every key.
static_assert(std::size(kClefGlyphs) == std::size(kClefCodes) && std::size(kClefOffsets) == std::size(kClefCodes));
static_assert(std::size(kNoteHeadGlyphs) == std::size(kNoteValueKeys) &&
              std::size(kNoteFlagGlyphs) == std::size(kNoteValueKeys) &&
              std::size(kGraceHeadGlyphs) == std::size(kNoteValueKeys) &&
              std::size(kGraceFlagGlyphs) == std::size(kNoteValueKeys) &&
              std::size(kNoteToolIds) == std::size(kNoteValueKeys));
static_assert(std::size(kAccidentalGlyphs) == std::size(kAccidentalCodes) &&
              std::size(kSmallAccidentalGlyphs) == std::size(kAccidentalCodes));
static_assert(std::size(kBarlineToolIds) == std::size(kBarlineTypes) &&
              std::size(kBarlineParts) == std::size(kBarlineTypes));
static_assert(std::size(kTimeSignatureNumerators) == std::size(kTimeSignatureToolIds) &&
              std::size(kTimeSignatureDenominators) == std::size(kTimeSignatureToolIds));
static_assert(std::size(kKeySignatureKinds) == std::size(kKeySignatureToolIds) &&
              std::size(kKeySignatureCounts) == std::size(kKeySignatureToolIds));
static_assert(std::size(kArticulationCodes) == std::size(kArticulationToolIds) &&
              std::size(kArticulationSubCodes) == std::size(kArticulationToolIds));
static_assert(std::size(kTupletCounts) == std::size(kTupletToolIds) &&
              std::size(kTupletInTimeOf) == std::size(kTupletToolIds));

constexpr std::span<const int16_t> First(std::span<const int16_t> list, size_t n) { return list.first(n); }
constexpr std::span<const int16_t> From(std::span<const int16_t> list, size_t n) { return list.subspan(n); }

}  // namespace lookup_data

// clef code -> glyph, vertical offset (percent of the staff height)
inline constexpr SymbolLookupTable ClefGlyphLookup{
    lookup_data::kClefCodes, {lookup_data::kClefGlyphs, lookup_data::kClefOffsets}, 2};
// clef code -> palette id (the first ten codes only)
inline constexpr SymbolLookupTable ClefPaletteLookup{lookup_data::kClefCodes, {lookup_data::kClefToolIds, {}}, 1};
// clef tool id -> glyph, clef code
inline constexpr SymbolLookupTable ClefToolLookup{
    lookup_data::kClefToolIds,
    {lookup_data::First(lookup_data::kClefGlyphs, 10), lookup_data::First(lookup_data::kClefCodes, 10)},
    2};
// note value code -> head (first run) or rest (second run) glyph, flag glyph (-1 none)
inline constexpr SymbolLookupTable NoteGlyphLookup{
    lookup_data::kNoteValueKeys, {lookup_data::kNoteHeadGlyphs, lookup_data::kNoteFlagGlyphs}, 2};
// the same for grace notes: small head or rest glyph, small flag glyph (-1 none)
inline constexpr SymbolLookupTable GraceGlyphLookup{
    lookup_data::kNoteValueKeys, {lookup_data::kGraceHeadGlyphs, lookup_data::kGraceFlagGlyphs}, 2};
// rest value code -> rest glyph: the second half of the note-value lists
inline constexpr SymbolLookupTable RestGlyphLookup{
    lookup_data::From(lookup_data::kNoteValueKeys, lookup_data::kRestKeysStart),
    {lookup_data::From(lookup_data::kNoteHeadGlyphs, lookup_data::kRestKeysStart), {}},
    1};
// note or rest tool id -> value code, glyph
inline constexpr SymbolLookupTable NoteToolLookup{
    lookup_data::kNoteToolIds, {lookup_data::kNoteValueKeys, lookup_data::kNoteHeadGlyphs}, 2};
// note value code -> tool id (reached for the notes; the rests' run lies behind the first match)
inline constexpr SymbolLookupTable NoteValuePaletteLookup{
    lookup_data::kNoteValueKeys, {lookup_data::kNoteToolIds, {}}, 1};
// accidental code -> glyph, palette id (the first five codes only)
inline constexpr SymbolLookupTable AccidentalGlyphLookup{
    lookup_data::kAccidentalCodes, {lookup_data::kAccidentalGlyphs, lookup_data::kAccidentalToolIds}, 2};
// accidental code -> small glyph, palette id (the first five codes only)
inline constexpr SymbolLookupTable SmallAccidentalGlyphLookup{
    lookup_data::kAccidentalCodes, {lookup_data::kSmallAccidentalGlyphs, lookup_data::kAccidentalToolIds}, 2};
// accidental tool id -> 1, accidental code
inline constexpr SymbolLookupTable AccidentalToolLookup{
    lookup_data::kAccidentalToolIds,
    {lookup_data::kAccidentalToolFirst, lookup_data::First(lookup_data::kAccidentalCodes, 5)},
    2};
// barline tool id -> barline type (only the first six are reached)
inline constexpr SymbolLookupTable BarlineToolLookup{lookup_data::kBarlineToolIds, {lookup_data::kBarlineTypes, {}}, 1};
// barline type -> tool id
inline constexpr SymbolLookupTable BarlinePaletteLookup{
    lookup_data::kBarlineTypes, {lookup_data::kBarlineToolIds, {}}, 1};
// barline type -> part bits
inline constexpr SymbolLookupTable BarlinePartsLookup{lookup_data::kBarlineTypes, {lookup_data::kBarlineParts, {}}, 1};
// ending tool id -> ending code
inline constexpr SymbolLookupTable EndingToolLookup{lookup_data::kEndingToolIds, {lookup_data::kEndingCodes, {}}, 1};
// tempo tool id -> text symbol, tempo code
inline constexpr SymbolLookupTable TempoToolLookup{
    lookup_data::kTempoToolIds, {lookup_data::kTempoTextSymbols, lookup_data::kTempoCodes}, 2};
// tempo code -> text symbol
inline constexpr SymbolLookupTable TempoTextLookup{lookup_data::kTempoCodes, {lookup_data::kTempoTextSymbols, {}}, 1};
// tempo code -> tool id
inline constexpr SymbolLookupTable TempoPaletteLookup{lookup_data::kTempoCodes, {lookup_data::kTempoToolIds, {}}, 1};
// time-signature tool id -> numerator (0: common or cut time), denominator
inline constexpr SymbolLookupTable TimeSignatureToolLookup{
    lookup_data::kTimeSignatureToolIds,
    {lookup_data::kTimeSignatureNumerators, lookup_data::kTimeSignatureDenominators},
    2};
// key-signature tool id -> accidental kind (16 sharps, 1 flats), count
inline constexpr SymbolLookupTable KeySignatureToolLookup{
    lookup_data::kKeySignatureToolIds, {lookup_data::kKeySignatureKinds, lookup_data::kKeySignatureCounts}, 2};
// articulation tool id -> articulation code, sub-code
inline constexpr SymbolLookupTable ArticulationToolLookup{
    lookup_data::kArticulationToolIds, {lookup_data::kArticulationCodes, lookup_data::kArticulationSubCodes}, 2};
// hairpin tool id -> 25, hairpin kind
inline constexpr SymbolLookupTable HairpinToolLookup{
    lookup_data::kHairpinToolIds, {lookup_data::kHairpinToolFirst, lookup_data::kHairpinKinds}, 2};
// hairpin kind -> tool id
inline constexpr SymbolLookupTable HairpinPaletteLookup{
    lookup_data::kHairpinKinds, {lookup_data::kHairpinToolIds, {}}, 1};
// tuplet tool id -> count, in the time of (0, 0: the custom tuplet)
inline constexpr SymbolLookupTable TupletToolLookup{
    lookup_data::kTupletToolIds, {lookup_data::kTupletCounts, lookup_data::kTupletInTimeOf}, 2};
// trill kind -> glyph
inline constexpr SymbolLookupTable TrillGlyphLookup{lookup_data::kTrillKinds, {lookup_data::kTrillGlyphs, {}}, 1};

}  // namespace vuvoze
