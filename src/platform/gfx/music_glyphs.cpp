#include "platform/gfx/music_glyphs.h"

namespace vuvoze {

// Choices worth a word: the design's soft accent is the wedge (^ above, v below), which SMuFL
// calls marcato; the design's mordent (57) is the short glyph without a stroke and its
// inverted mordent (58) the taller one with it, as their boxes show; the trill kinds 2, 4 and 6
// carry a sharp, flat and natural above the "tr". Grace heads, flags and small accidentals
// take Bravura's small forms, drawn for reduced sizes.
const MusicGlyph g_SymbolGlyphs[kMusicGlyphCount] = {
    {0xE080, "timeSig0", "", kGlyphScaleDown},                     // 0 digit 0
    {0xE081, "timeSig1", "", kGlyphScaleDown},                     // 1 digit 1
    {0xE082, "timeSig2", "", kGlyphScaleDown},                     // 2 digit 2
    {0xE083, "timeSig3", "", kGlyphScaleDown},                     // 3 digit 3
    {0xE084, "timeSig4", "", kGlyphScaleDown},                     // 4 digit 4
    {0xE085, "timeSig5", "", kGlyphScaleDown},                     // 5 digit 5
    {0xE086, "timeSig6", "", kGlyphScaleDown},                     // 6 digit 6
    {0xE087, "timeSig7", "", kGlyphScaleDown},                     // 7 digit 7
    {0xE088, "timeSig8", "", kGlyphScaleDown},                     // 8 digit 8
    {0xE089, "timeSig9", "", kGlyphScaleDown},                     // 9 digit 9
    {0xE0A0, "noteheadDoubleWhole", "", kGlyphScaleDown},          // 10 breve note head
    {0xE0A2, "noteheadWhole", "", kGlyphScaleDown},                // 11 whole note head
    {0xE0A3, "noteheadHalf", "", kGlyphScaleDown},                 // 12 half note head
    {0xE0A4, "noteheadBlack", "", kGlyphScaleDown},                // 13 black note head
    {0xE240, "flag8thUp", "", kGlyphScaleDown},                    // 14 flag of a 1/8 note, stem up
    {0xE242, "flag16thUp", "", kGlyphScaleDown},                   // 15 flag of a 1/16 note, stem up
    {0xE244, "flag32ndUp", "", kGlyphScaleDown},                   // 16 flag of a 1/32 note, stem up
    {0xE246, "flag64thUp", "", kGlyphScaleDown},                   // 17 flag of a 1/64 note, stem up
    {0xE248, "flag128thUp", "", kGlyphScaleDown},                  // 18 flag of a 1/128 note, stem up
    {0xE241, "flag8thDown", "", kGlyphScaleDown},                  // 19 flag of a 1/8 note, stem down
    {0xE243, "flag16thDown", "", kGlyphScaleDown},                 // 20 flag of a 1/16 note, stem down
    {0xE245, "flag32ndDown", "", kGlyphScaleDown},                 // 21 flag of a 1/32 note, stem down
    {0xE247, "flag64thDown", "", kGlyphScaleDown},                 // 22 flag of a 1/64 note, stem down
    {0xE249, "flag128thDown", "", kGlyphScaleDown},                // 23 flag of a 1/128 note, stem down
    {0xE050, "gClef", "", kGlyphScaleDown},                        // 24 treble clef
    {0xE062, "fClef", "", kGlyphScaleDown},                        // 25 bass clef
    {0xE05C, "cClef", "", kGlyphScaleDown},                        // 26 C clef
    {0xE07A, "gClefChange", "", kGlyphScaleDown},                  // 27 small treble clef
    {0xE07C, "fClefChange", "", kGlyphScaleDown},                  // 28 small bass clef
    {0xE07B, "cClefChange", "", kGlyphScaleDown},                  // 29 small C clef
    {0xE26A, "accidentalParensLeft", "", kGlyphScaleDown},         // 30 parenthesis
    {0xE262, "accidentalSharp", "", kGlyphScaleDown},              // 31 sharp
    {0xF5E2, "accidentalSharpParens", "", kGlyphScaleDown},        // 32 sharp in parentheses
    {0xE263, "accidentalDoubleSharp", "", kGlyphScaleDown},        // 33 double sharp
    {0xF5E3, "accidentalDoubleSharpParens", "", kGlyphScaleDown},  // 34 double sharp in parentheses
    {0xE260, "accidentalFlat", "", kGlyphScaleDown},               // 35 flat
    {0xF5E0, "accidentalFlatParens", "", kGlyphScaleDown},         // 36 flat in parentheses
    {0xE264, "accidentalDoubleFlat", "", kGlyphScaleDown},         // 37 double flat
    {0xF5E4, "accidentalDoubleFlatParens", "", kGlyphScaleDown},   // 38 double flat in parentheses
    {0xE261, "accidentalNatural", "", kGlyphScaleDown},            // 39 natural
    {0xF5E1, "accidentalNaturalParens", "", kGlyphScaleDown},      // 40 natural in parentheses
    {0xE08A, "timeSigCommon", "", kGlyphScaleDown},                // 41 common time
    {0xE08B, "timeSigCutCommon", "", kGlyphScaleDown},             // 42 alla breve
    {0xE4E2, "restDoubleWhole", "", kGlyphScaleDown},              // 43 2/1 rest
    {0xE4E3, "restWhole", "", kGlyphScaleDown},                    // 44 1/1 rest
    {0xE4E4, "restHalf", "", kGlyphScaleDown},                     // 45 1/2 rest
    {0xE4E5, "restQuarter", "", kGlyphScaleDown},                  // 46 1/4 rest
    {0xE4E6, "rest8th", "", kGlyphScaleDown},                      // 47 1/8 rest
    {0xE4E7, "rest16th", "", kGlyphScaleDown},                     // 48 1/16 rest
    {0xE4E8, "rest32nd", "", kGlyphScaleDown},                     // 49 1/32 rest
    {0xE4E9, "rest64th", "", kGlyphScaleDown},                     // 50 1/64 rest
    {0xE4EA, "rest128th", "", kGlyphScaleDown},                    // 51 1/128 rest
    {0xE1E7, "augmentationDot", "", kGlyphScaleDown},              // 52 dot (augmentation dot, staccato, repeat dots)
    {0xE4A4, "articTenutoAbove", "", kGlyphScaleDown},             // 53 tenuto
    {0xE4AC, "articMarcatoAbove", "", kGlyphScaleDown},            // 54 soft accent above
    {0xE4AD, "articMarcatoBelow", "", kGlyphScaleDown},            // 55 soft accent below
    {0xE4A0, "articAccentAbove", "", kGlyphScaleDown},             // 56 accent
    {0xE56C, "ornamentShortTrill", "", kGlyphScaleDown},           // 57 mordent
    {0xE56D, "ornamentMordent", "", kGlyphScaleDown},              // 58 inverted mordent
    {0xE52A, "dynamicPPP", "", kGlyphScaleDown},                   // 59 ppp
    {0xE52B, "dynamicPP", "", kGlyphScaleDown},                    // 60 pp
    {0xE520, "dynamicPiano", "", kGlyphScaleDown},                 // 61 p
    {0xE52C, "dynamicMP", "", kGlyphScaleDown},                    // 62 mp
    {0xE52D, "dynamicMF", "", kGlyphScaleDown},                    // 63 mf
    {0xE522, "dynamicForte", "", kGlyphScaleDown},                 // 64 f
    {0xE52F, "dynamicFF", "", kGlyphScaleDown},                    // 65 ff
    {0xE530, "dynamicFFF", "", kGlyphScaleDown},                   // 66 fff
    {0xE047, "segno", "", kGlyphScaleDown},                        // 67 segno
    {0xE4C0, "fermataAbove", "", kGlyphScaleDown},                 // 68 fermata above
    {0xE4C1, "fermataBelow", "", kGlyphScaleDown},                 // 69 fermata below
    {0xE566, "ornamentTrill", "", kGlyphScaleDown},                // 70 trill mark, kind 1
    {0xF5BF, "ornamentTrillSharpAbove", "", kGlyphScaleDown},      // 71 trill mark, kind 2
    {0xF5BD, "ornamentTrillFlatAbove", "", kGlyphScaleDown},       // 72 trill mark, kind 4
    {0xF5BE, "ornamentTrillNaturalAbove", "", kGlyphScaleDown},    // 73 trill mark, kind 6
    {0xE220, "tremolo1", "", kGlyphScaleDown},                     // 74 tremolo, 1 stroke
    {0xE221, "tremolo2", "", kGlyphScaleDown},                     // 75 tremolo, 2 strokes
    {0xE222, "tremolo3", "", kGlyphScaleDown},                     // 76 tremolo, 3 strokes
    {0xE223, "tremolo4", "", kGlyphScaleDown},                     // 77 tremolo, 4 strokes
    {0xE880, "tuplet0", "", kGlyphScaleDown},                      // 78 small digit 0
    {0xE881, "tuplet1", "", kGlyphScaleDown},                      // 79 small digit 1
    {0xE882, "tuplet2", "", kGlyphScaleDown},                      // 80 small digit 2
    {0xE883, "tuplet3", "", kGlyphScaleDown},                      // 81 small digit 3
    {0xE884, "tuplet4", "", kGlyphScaleDown},                      // 82 small digit 4
    {0xE885, "tuplet5", "", kGlyphScaleDown},                      // 83 small digit 5
    {0xE886, "tuplet6", "", kGlyphScaleDown},                      // 84 small digit 6
    {0xE887, "tuplet7", "", kGlyphScaleDown},                      // 85 small digit 7
    {0xE888, "tuplet8", "", kGlyphScaleDown},                      // 86 small digit 8 (also the 8 of ottava clefs)
    {0xE889, "tuplet9", "", kGlyphScaleDown},                      // 87 small digit 9
    {0xF46A, "noteheadBlackSmall", "", kGlyphScaleDown},           // 88 small note head
    {0xF48B, "flag8thUpSmall", "", kGlyphScaleDown},    // 89 small flag of a 1/8, 1/64 or 1/128 grace note, stem up
    {0xF48C, "flag8thDownSmall", "", kGlyphScaleDown},  // 90 small flag of a 1/8, 1/64 or 1/128 grace note, stem down
    {0xE4EE, "restHBar", "", kGlyphStretch},            // 91 multi-measure rest
    {0xE003, "bracketTop", "", kGlyphScaleDown},        // 92 no fixed role
    {0xE004, "bracketBottom", "", kGlyphScaleDown},     // 93 no fixed role
    {0xEAA4, "wiggleTrill", "", kGlyphScaleDown},       // 94 trill wave segment
    {0xF429, "accidentalSharpSmall", "", kGlyphScaleDown},         // 95 small sharp
    {0xE263, "accidentalDoubleSharp", "", kGlyphScaleDown},        // 96 small double sharp
    {0xF427, "accidentalFlatSmall", "", kGlyphScaleDown},          // 97 small flat
    {0xE264, "accidentalDoubleFlat", "", kGlyphScaleDown},         // 98 small double flat
    {0xF428, "accidentalNaturalSmall", "", kGlyphScaleDown},       // 99 small natural
    {0xF5E2, "accidentalSharpParens", "", kGlyphScaleDown},        // 100 small sharp in parentheses
    {0xF5E3, "accidentalDoubleSharpParens", "", kGlyphScaleDown},  // 101 small double sharp in parentheses
    {0xF5E0, "accidentalFlatParens", "", kGlyphScaleDown},         // 102 small flat in parentheses
    {0xF5E4, "accidentalDoubleFlatParens", "", kGlyphScaleDown},   // 103 small double flat in parentheses
    {0xF5E1, "accidentalNaturalParens", "", kGlyphScaleDown},      // 104 small natural in parentheses
    {0, "", "1", kGlyphScaleDown},                                 // 105 rehearsal mark 1
    {0, "", "2", kGlyphScaleDown},                                 // 106 rehearsal mark 2
    {0, "", "3", kGlyphScaleDown},                                 // 107 rehearsal mark 3
    {0, "", "4", kGlyphScaleDown},                                 // 108 rehearsal mark 4
    {0, "", "5", kGlyphScaleDown},                                 // 109 rehearsal mark 5
    {0, "", "6", kGlyphScaleDown},                                 // 110 rehearsal mark 6
    {0, "", "7", kGlyphScaleDown},                                 // 111 rehearsal mark 7
    {0, "", "8", kGlyphScaleDown},                                 // 112 rehearsal mark 8
    {0, "", "9", kGlyphScaleDown},                                 // 113 rehearsal mark 9
    {0, "", "10", kGlyphScaleDown},                                // 114 rehearsal mark 10
    {0xE650, "keyboardPedalPed", "", kGlyphScaleDown},             // 115 pedal down
    {0xE655, "keyboardPedalUp", "", kGlyphScaleDown},              // 116 pedal up
    {0xE048, "coda", "", kGlyphScaleDown},                         // 117 coda
    {0xE500, "repeat1Bar", "", kGlyphScaleDown},                   // 118 repeat-last-measure sign
    {0xE069, "unpitchedPercussionClef1", "", kGlyphStretch},       // 119 percussion clef
    {0xE567, "ornamentTurn", "", kGlyphScaleDown},                 // 120 turn
    {0xE610, "stringsDownBow", "", kGlyphScaleDown},               // 121 down bow
    {0xE612, "stringsUpBow", "", kGlyphScaleDown},                 // 122 up bow
    {0xE4CE, "breathMarkComma", "", kGlyphScaleDown},              // 123 breath mark
    {0xF48D, "flag16thUpSmall", "", kGlyphScaleDown},              // 124 small flag of a 1/16 grace note, stem up
    {0xF48E, "flag16thDownSmall", "", kGlyphScaleDown},            // 125 small flag of a 1/16 grace note, stem down
    {0xF48F, "flag32ndUpSmall", "", kGlyphScaleDown},              // 126 small flag of a 1/32 grace note, stem up
    {0xF490, "flag32ndDownSmall", "", kGlyphScaleDown},            // 127 small flag of a 1/32 grace note, stem down
    {0xEAA9, "wiggleArpeggiatoUp", "", kGlyphTurnedSegment},       // 128 arpeggio wave segment
    {0, "", "A", kGlyphScaleDown},                                 // 129 rehearsal mark A
    {0, "", "B", kGlyphScaleDown},                                 // 130 rehearsal mark B
    {0, "", "C", kGlyphScaleDown},                                 // 131 rehearsal mark C
    {0, "", "D", kGlyphScaleDown},                                 // 132 rehearsal mark D
    {0, "", "E", kGlyphScaleDown},                                 // 133 rehearsal mark E
    {0, "", "F", kGlyphScaleDown},                                 // 134 rehearsal mark F
    {0, "", "G", kGlyphScaleDown},                                 // 135 rehearsal mark G
    {0, "", "H", kGlyphScaleDown},                                 // 136 rehearsal mark H
    {0, "", "I", kGlyphScaleDown},                                 // 137 rehearsal mark I
    {0, "", "J", kGlyphScaleDown},                                 // 138 rehearsal mark J
};

const MusicGlyph* FindMusicGlyph(int number) {
  return number >= 0 && number < kMusicGlyphCount ? &g_SymbolGlyphs[number] : nullptr;
}

namespace {

struct MusicChar {
  char character;
  MusicGlyph glyph;
};
const MusicChar g_MusicChars[] = {
    {'D', {0xECA2, "metNoteWhole", "", kGlyphScaleDown}},        // whole note
    {'@', {0xECA3, "metNoteHalfUp", "", kGlyphScaleDown}},       // half note, stem up
    {'>', {0xECA5, "metNoteQuarterUp", "", kGlyphScaleDown}},    // quarter note, stem up
    {'F', {0xE240, "flag8thUp", "", kGlyphScaleDown}},           // flag of an eighth
    {'G', {0xE242, "flag16thUp", "", kGlyphScaleDown}},          // flag of a sixteenth
    {'H', {0xE244, "flag32ndUp", "", kGlyphScaleDown}},          // flag of a 32nd
    {'I', {0xE246, "flag64thUp", "", kGlyphScaleDown}},          // flag of a 64th
    {'J', {0xE248, "flag128thUp", "", kGlyphScaleDown}},         // flag of a 128th
    {'B', {0xECB7, "metAugmentationDot", "", kGlyphScaleDown}},  // augmentation dot
    {'\x8B', {0xE500, "repeat1Bar", "", kGlyphScaleDown}},       // a measure repeated (sequencer views)
};

}  // namespace

const MusicGlyph* FindMusicCharGlyph(char c) {
  for (const MusicChar& m : g_MusicChars)
    if (m.character == c) return &m.glyph;
  return nullptr;
}

}  // namespace vuvoze
