#pragma once
// Writing a measure's notes: pitches from staff positions, clefs, key signatures and
// accidentals; articulations (staccato, tenuto, accent, fermata); arpeggios, mordents, turns,
// trills, tremolos and glissandos.

#include <cstdint>

#include "convert/measure_table.h"

namespace vuvoze {

class CConversion;

// The accidental in force for each unaltered key for the rest of a measure: 0 none, 1 sharp,
// 2 double sharp, 255 flat, 254 double flat, 15 natural.
using AccidentalBuffer = uint8_t[128];

// The MIDI key of a note at staff position p under clef c, with its accidental code a (0x80
// sharp, 0xC0 double sharp, 0x20 flat, 0x30 double flat, 0x08 natural, else none), which it
// also stores in the buffer, and the key signature k (sharps positive). On a percussion staff
// the drum map gives the key (0 outside it).
int ComputeNoteKey(int p, int c, int a, AccidentalBuffer& buffer, int k);
// The number of notes of a trill of length L ticks with the trill line's speed byte.
int GetTrillNoteCount(int32_t lengthTicks, uint8_t speed);

// What the note writer needs of the measure being written.
struct ChordContext {
  CConversion* cv = nullptr;
  ScoreSeq* seq = nullptr;
  ScoreHeader* h = nullptr;
  int row = 0;
  MeasureTable* table = nullptr;
  StaffBlock* staff = nullptr;  // the block the chord's records are in
  AccidentalBuffer* accidentals = nullptr;
  int32_t measureLength = 0;  // fine units
};

// Writes one stem (a chord or a rest) of a row: its notes with their articulations.
void WriteChordNotes(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, int32_t start,
                     int32_t length);
// A glissando start: remembered for its end chord, nothing written yet.
void StoreGlissandoStart(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, int32_t start,
                         int32_t length);
// A glissando end: the chromatic run from the stored start to this chord; false when no start
// is stored (the chord is then written as an ordinary one).
bool WriteGlissando(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, int32_t start,
                    int32_t length);

}  // namespace vuvoze
