#pragma once
// The one table from the design's music glyph numbers (0-138) to the music font, Bravura.
//
// Bravura follows SMuFL: every glyph has a standard name and code point, one em is four
// staff spaces, and the table names each glyph by both so that a reader can check the
// choice against the font's SMuFL metadata (glyph bounding boxes under the same names).
// Where SMuFL has no glyph for a design symbol the entry says what stands in for it:
//
//   - the design glyphs that no table of the program names (30, 59-66) take the SMuFL glyph
//     whose box has their box's shape: 30 a parenthesis, 59-66 the dynamics ppp, pp, p, mp,
//     mf, f, ff and fff (their widths and heights follow those letters one for one);
//   - rehearsal marks (105-114 digits 1-10, 129-138 letters A-J): SMuFL has no enclosed
//     digits or letters, so their text is drawn in the bold sans-serif text face
//     (kFallbackTextFace) at the music font's size;
//   - small accidentals without a small SMuFL form (double sharp, double flat) and small
//     accidentals in parentheses use the full-size glyph; the design's box makes them small.
//
// Whatever the glyph, the design's extents stay the truth for layout and hit tests: the
// drawing fits each glyph into its design box (FitGlyphToBox, draw_context.h), scaling it down
// when it is larger and centring it. Entries marked kGlyphStretch are built of straight bars
// (the multi-measure rest, the percussion clef) and are stretched to fill the box instead.
// The arpeggio's wave segment is SMuFL's horizontal arpeggio wiggle turned a quarter turn
// (kGlyphTurnedSegment): scaled to its box's width, its advance along the run is the period
// at which segments join into one wave.

#include <cstdint>

namespace vuvoze {

constexpr int kMusicGlyphCount = 139;  // glyph numbers 0-138

// How a glyph meets its design box.
enum class GlyphFit : uint8_t {
  kScaleDown,      // kept at its own size when it fits, else scaled down alike in both directions
  kStretch,        // scaled in each direction to fill the box
  kTurnedSegment,  // turned a quarter turn counter-clockwise, scaled alike to the box's width
};
constexpr GlyphFit kGlyphScaleDown = GlyphFit::kScaleDown;
constexpr GlyphFit kGlyphStretch = GlyphFit::kStretch;
constexpr GlyphFit kGlyphTurnedSegment = GlyphFit::kTurnedSegment;

struct MusicGlyph {
  char32_t codePoint;        // in the music font; 0 when the glyph is drawn from fallbackText
  const char* smuflName;     // SMuFL name of codePoint (empty for text stand-ins)
  const char* fallbackText;  // text drawn in kFallbackTextFace when codePoint is 0
  GlyphFit fit;
};

// Indexed by glyph number.
extern const MusicGlyph g_SymbolGlyphs[kMusicGlyphCount];

// The entry of a glyph number; null outside 0-138.
const MusicGlyph* FindMusicGlyph(int number);

// Tempo marks draw their beat note by characters of the design's music font rather than by
// glyph number: "D", "@" and ">" a whole, half and quarter note with its stem, "F" to "J" the
// flags of an eighth to a 128th (stem up) and "B" the augmentation dot. They map to SMuFL's
// metronome-mark notes, its flags and its metronome dot. The character 0x8B is the sign of a
// measure that repeats the one before (drawn by the sequencer views over such a measure). Null
// for any other character.
const MusicGlyph* FindMusicCharGlyph(char c);

// The face of the text stand-ins (metric-compatible Liberation Sans Bold on Linux).
constexpr const char* kFallbackTextFace = "Arial";

}  // namespace vuvoze
