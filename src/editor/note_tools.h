#pragma once
// The values the note, rest and accidental palettes enter with: the value code and glyph of
// each tool, the stem flags and beam byte of a new note, the accidental codes and the
// accidental bits of ornaments and trills. The tools themselves are members of CScoreEditor
// (note_tools.cpp).

#include <cstdint>

namespace vuvoze {

// Palette ids of the note and rest tools and of the options they read.
constexpr int kToolFirstNote = 16400;  // "Note 2/1"; 16408 "Note 1/128"
constexpr int kToolLastNote = 16408;
constexpr int kToolClusterNote = 16409;
constexpr int kToolRightBeamOption = 16410;
constexpr int kToolMiddleBeamOption = 16411;
constexpr int kToolLeftBeamOption = 16412;
constexpr int kToolGraceNoteOption = 16413;
constexpr int kToolFirstAccidental = 16416;  // Sharp, Double Sharp, Flat, Double Flat, Natural
constexpr int kToolLastAccidental = 16420;
constexpr int kToolParenthesisOption = 16421;
constexpr int kToolFirstRest = 16422;  // "Rest 2/1"; 16430 "Rest 1/128"
constexpr int kToolLastRest = 16430;
constexpr int kToolMultiMeasureRest = 16431;
constexpr int kToolDotOption = 16432;
constexpr int kToolDoubleDotOption = 16433;

// Accidental codes of a note (its byte +12).
constexpr int kAccidentalSharp = 128;
constexpr int kAccidentalDoubleSharp = 192;
constexpr int kAccidentalFlat = 32;
constexpr int kAccidentalDoubleFlat = 48;
constexpr int kAccidentalNatural = 8;
constexpr int kAccidentalBracketed = 4;

// The accidental code of an accidental tool; 0 for another id.
constexpr int AccidentalCodeOfTool(int toolId) {
  constexpr int codes[] = {kAccidentalSharp, kAccidentalDoubleSharp, kAccidentalFlat, kAccidentalDoubleFlat,
                           kAccidentalNatural};
  return toolId >= kToolFirstAccidental && toolId <= kToolLastAccidental ? codes[toolId - kToolFirstAccidental] : 0;
}

// What a note or rest tool enters: the value code (1 breve ... 9 a 128th; a multiple-measure
// rest kValueRest, its count added by the caller), the music-font glyph, and whether it is a
// note. Value 0 for an id of no such tool.
struct NoteToolValue {
  int value = 0;
  int symbol = 0;
  bool note = false;
};
NoteToolValue NoteToolValueOf(int toolId);

// The palette state a new note's flags come from.
struct NoteEntryOptions {
  bool beamToolsEnabled = false;
  bool rightBeam = false;
  bool middleBeam = false;
  bool leftBeam = false;
  bool changeMode = false;
  bool stemDown = false;
};
// The stem flags (0x04 down or 0x08 up, with 0x02 beamed or 0x01 flags of its own; 0 for a
// whole note, a breve and every rest) and the beam byte: the value's beam count in the low
// nibble (beams to the right), the high nibble (to the left) or both, as the beam tool chose;
// a short note without a beam tool has it on the right.
struct NoteEntryFlags {
  int stemFlags = 0;
  uint8_t beamByte = 0;
};
NoteEntryFlags ComputeNoteEntryFlags(int toolId, const NoteEntryOptions& options);

// An ornament's accidental byte after an accidental tool in the edit mode (palette mode
// bits): bits 0x0E become 0x02 for a sharp, 0x04 a flat, 0x08 a natural, none for another code
// or in Delete by Group mode; the other bits are kept. The bracket bit of a code is ignored.
uint8_t SetAccidentalBits(uint8_t byte, int mode, int code);
// A trill's type byte: bits 0xF8 kept; 2 sharp, 4 flat, 6 natural, 1 for another code or
// for Delete by Group.
uint8_t SetTrillAccidental(uint8_t type, int mode, int code);

}  // namespace vuvoze
