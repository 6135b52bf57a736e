#pragma once
// Articulations and accidentals: the bit fields of a stem (staccato, tenuto, accents,
// ornaments, fermata, tremolo, bowing, dots) and the accidental and tie bytes of a note that
// the editor sets, replaces and clears from its palettes; the lookup of a note by position and
// side; and two services of the score-to-MIDI conversion (the notes an arpeggio plays, in its
// order, and the part-staff number of a staff).
//
// "stem" fields (36 bytes): +17 dots; +21 staccato (bits 7-6: 0x80 above, 0xC0 below), tenuto
// (5-4: 0x20, 0x30), accent (3-2: 0x08, 0x0C), soft accent (1-0: 0x02, 0x03); +22 mordent and
// +23 inverted mordent (bits 7-6); +24 turn (0x80 above, 0xC0 below); +25 fermata (bits 1-0:
// 0x02 above, 0x03 below) and bowing (bits 7-6: 0x80 down, 0x40 up); +26 tremolo strokes (low
// nibble; bits 7-6 kept); +32 to +35 the staccato, tenuto, fermata and accent percentages.
// "Below" is a click lower than the stem's vertical middle.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Articulation codes of the palettes.
enum ArticulationCode : int {
  kArtTenuto = 1,
  kArtStaccato = 2,
  kArtAccent = 3,
  kArtSoftAccent = 4,
  kArtMordent = 5,
  kArtInvertedMordent = 6,
  kArtTremolo = 7,  // value: strokes 1-4
  kArtDots = 8,     // value: 1 dot, 2 double dot
  kArtFermata = 9,
  kArtTurn = 10,
  kArtDownBow = 11,
  kArtUpBow = 12,
};

// Note properties of SetNoteProperty.
constexpr int kNoteAccidental = 1;  // +12: 0x80 sharp, 0xC0 double sharp, 0x20 flat, 0x30
                                    // double flat, 0x08 natural; + 0x04 in parentheses
constexpr int kNoteTieByte = 2;     // +11

constexpr int kMaxArpeggioNotes = 30;

// The notes an arpeggio plays, in its order: filled by CollectArpeggioNotes.
struct ArpeggioNoteList {
  int column = -1;    // in: the chord column's offset
  int arpeggio = -1;  // in: the "arpg" record's offset
  int count = 0;      // out
  uint8_t playback = 0;
  uint8_t positions[kMaxArpeggioNotes] = {};
};

// Adds the articulation to the stem under the point (Insert mode): 1; -1 when there is no
// stem or it is a rest.
int SetArticulation(ScoreHeader* h, Point page, int code, int value);
// Makes it the stem's only articulation (Change mode): 1; 0 when no stem is found, -1 on a
// rest.
int ReplaceArticulation(ScoreHeader* h, Point page, int code, int value);
// Removes it (Delete by Group mode): 1; 0 when no stem is found, -1 on a rest.
int ClearArticulation(ScoreHeader* h, Point page, int code);
// Of the row's current stem: the note at the staff point's position whose head lies on the
// point's side of the stem; its offset; -1 (the current record is no stem, or no such note);
// 0 when the row is not on a staff.
int FindNoteAtSide(ScoreHeader* h, int row, Point staff);
// Sets (Clear: clears) the accidental or tie byte of the note under the point: 1; 0 when
// there is none.
int SetNoteProperty(CStoreContext& context, Point page, int property, int value);
int ClearNoteProperty(ScoreHeader* h, Point page, int property);
// Fills the list with the positions of the notes the arpeggio covers (the partner staff's
// notes as 0 below or 255 above for a two-staff arpeggio), at most 30, sorted downward for an
// arpeggio rolled down (style 1) and upward otherwise. Nothing when no score editor works on
// the header. Every row is put back.
void CollectArpeggioNotes(ArpeggioNoteList* list, CStoreContext& context, int row);
// The part-staff number of the row's staff, as the score editor that works on the header sees
// it; -1 when none does.
int StoreGetStaffPart(CStoreContext& context, int row);

}  // namespace vuvoze
