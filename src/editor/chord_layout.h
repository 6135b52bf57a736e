#pragma once
// Chord column layout: one "vrte" (or "grcn") column laid out completely: every stem with its
// heads and stem line, the stems of several voices side by side, the accidentals in columns
// left of the heads, the room its dots and articulations take, the column's rectangle, and
// the upkeep of its arpeggio.

#include <cstdint>

#include "editor/accidental_columns.h"

namespace vuvoze {

class CStoreContext;
struct ScoreHeader;

// Chord layout modes (the stem directions and beams of a column).
constexpr int kChordModeKeepDirections = 0;  // stems keep their stored directions
constexpr int kChordModeAuto = 1;            // the normal layout
constexpr int kChordModePreferDown = 2;      // a beam group prefers stems down
constexpr int kChordModePreferUp = 3;        // and up
constexpr int kChordModeKeepBeam = 4;        // the beam line stays where the user put it
constexpr int kChordModeMeasureOnly = 5;     // heads and rectangle only; stems keep their ends

// The options that shape a chord's layout (Options menu). Callers that pass none get the
// options as the score menus hold them now.
struct ChordLayoutOptions {
  // The options of h's score (the Options menu's choices, held in its settings block).
  static ChordLayoutOptions Of(const ScoreHeader* h);
  // The options of the score being laid out, read when the chord is laid out: what a layout
  // given no options of its own uses.
  static ChordLayoutOptions OfScore() {
    ChordLayoutOptions options;
    options.ofScore = true;
    return options;
  }

  uint8_t accidentalStacking = kAccidentalStackingDiagonal;
  bool overlapAccidentals = false;
  bool ofScore = false;  // the two above are ignored: the score's are read
};

// Lays out the chord column at `column` of the row's current staff block with `mode`;
// `arrangement` is passed to the side-by-side placement of the column's stems. The column's
// offset; -1 when the offset is negative, the record is no column, or the column has no stem
// (its rectangle is emptied then).
int LayoutChord(CStoreContext& context, int column, int mode, int row, int arrangement,
                const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());
// The two halves of LayoutChord: the column itself (heads, stems, accidentals, rectangle,
// arpeggio), then (not in mode 5) the beam groups and tuplet brackets of its stems, or only
// those whose first stem stands in this column. Each returns the column's offset afterwards (a group's
// layout may move it), -1 as LayoutChord.
int LayoutChordColumn(CStoreContext& context, int column, int mode, int row, int arrangement,
                      const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());
int LayoutColumnGroups(CStoreContext& context, int row, int column, int mode, bool startingHere,
                       const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());

}  // namespace vuvoze
