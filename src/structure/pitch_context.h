#pragma once
// The pitch arithmetic of transposition: staff positions, clefs, keys and accidentals, and
// PitchContext, the clef, key and alteration state of one side (source or destination) of a
// transposition or of a re-pitching of pasted notes.
//
// Staff positions: one unit is one diatonic step, the five lines of a staff are 128 (bottom)
// to 136 (top); under the treble clef 126 is middle C. A position's step index is
// d = p - 91 + S(clef): its letter d mod 7 (0 = C ... 6 = B), its octave d div 7. Under the
// treble clef the pitch number of a step index is the MIDI note number.
//
// Keys are signed counts of fifths from C major, -7 (seven flats) to +7 (seven sharps).
// Accidental codes are the high five bits of a note's accidental byte: 0 none, 8 natural,
// 0x20 flat, 0x30 double flat, 0x80 sharp, 0xC0 double sharp.
//
// Index
//   clef, key and accidental tables                   ClefStepOffset ... TransposeRoot
//   PitchContext                                      one side of a transposition
//   ComputeShift, EstimateStepShift                   the shift of a transposition
//   PitchAt, RespellNote                              reading and re-spelling written notes
//   PitchOfNote, SpellPitch                           the re-pitching of pasted notes

#include <cstdint>

#include "store/signatures.h"

namespace vuvoze {

// The kinds of change a transposition makes.
constexpr int kChangeClef = 0, kChangeKey = 1, kChangePitch = 2;
// The spelling strategies: keep the line or space and write what accidental it needs; prefer
// the neighbouring letter that the key spells without one; move the notes by the step shift
// and leave their accidentals alone.
constexpr int kStrategyKeepLineSpace = 0, kStrategyLinkToKey = 1, kStrategyMoveOnly = 2;
// Directions of a key change: notes not moved, up, down, to the closest tonic.
constexpr int kDirectionKeep = 0, kDirectionUp = 1, kDirectionDown = -1, kDirectionClosest = 2;

// Clef types (kClefTreble, kClefBass ...) and kClefTypeMask are the store's (store/signatures.h).
// Set on clefs that a clef change inserted, so that a later change can take them out again.
constexpr uint8_t kClefChangeFlag = 0x80;

constexpr uint8_t kAccidentalMask = 0xF8;
constexpr uint8_t kAccidentalParenthesised = 0x04;
constexpr uint8_t kAccidentalNone = 0, kAccidentalNatural = 0x08, kAccidentalFlat = 0x20, kAccidentalDoubleFlat = 0x30,
                  kAccidentalSharp = 0x80, kAccidentalDoubleSharp = 0xC0;

// Staff positions of the middle line and of middle C under the treble clef.
constexpr int kMiddleLinePosition = 132;
constexpr int kMiddleCPosition = 126;

// Steps that a clef type moves the reading of a position against the treble clef (0 for
// types the table does not know, which read like the treble clef).
int ClefStepOffset(int clefType);
// Eight sharps and more come back as the same key in flats (k - 12); anything else as it is.
int NormaliseFifths(int fifths);
// The alteration (-2 .. +2) of an accidental code; 0 for none, natural or an unknown code.
int AlterationOfCode(int code);
// The code that writes an alteration: 0 a natural sign; 0 (none) for values outside -2 .. 2.
int AccidentalCodeOf(int alteration);
// The half-step value of a letter (0 = C ... 6 = B) in a key: the natural scale with the
// key's sharps and flats (so C in seven flats is -1 and B in seven sharps 12). Keys outside
// -7 .. 7 are held at the nearest end.
int KeyScale(int fifths, int letter);
// A chord symbol's root or bass byte (letter 1-7 in bits 0-5, bit 6 sharp, bit 7 flat) moved by
// `shift` half steps and spelled with sharps for a key of sharps or none, with flats for a key
// of flats. A byte without a letter 1-7 comes back unchanged.
uint8_t TransposeRoot(uint8_t root, int shift, int fifths);

// A position and the accidental code written with it.
struct Spelling {
  int position = 0;
  int code = 0;  // kKeepAccidental: leave the note's accidental byte as it is
};
constexpr int kKeepAccidental = -1;

class PitchContext {
 public:
  static constexpr int kSteps = 70;  // ten octaves of seven letters

  // Sets this (the destination) context's semitone and step shift for the change, from the
  // source context, the direction of a key change and the first argument of the change (the
  // half steps of a pitch change, the octaves of a clef change). Brings the new key into
  // -7 .. 7 first, in this context, its key and the source's new key.
  void ComputeShift(PitchContext& source, int direction, int argument);
  // The alteration state of every step becomes that of the key.
  void FillAlterations(int fifths);
  // The step index of a position under this context's clef.
  int StepIndex(int position) const;
  // The pitch number of a written position with the alteration in force at its step.
  int PitchAt(int position) const;
  // How many steps symbols that are only moved (rests, slurs, chord symbols) travel with a
  // key or pitch change: the semitone shift in steps, corrected where the keys cross the
  // boundary between sharps and flats.
  int EstimateStepShift() const;
  // Re-spells a note written at `position` with accidental code `code` under `source` into this
  // context; updates both alteration states as the written accidentals do.
  Spelling RespellNote(int position, int code, PitchContext& source, int strategy);

  // The pitch (middle C = 0) of a pasted note written at position with code under this
  // context's clef and key; without a code the key's value of the letter.
  int PitchOfNote(int position, int code) const;
  // Where this context's clef and key write a pitch (middle C = 0), and with which sign.
  Spelling SpellPitch(int pitch) const;

  int Alteration(int step) const { return step >= 0 && step < kSteps ? m_aAlteration[step] : 0; }
  void SetAlteration(int step, int alteration) {
    if (step >= 0 && step < kSteps) m_aAlteration[step] = int8_t(alteration);
  }

  int m_nClef = kClefTreble;
  int m_nKey = 0;
  int m_nSemitoneShift = 0;
  int m_nStepShift = 0;
  int m_nOldKey = 0;
  int m_nNewKey = 0;
  int m_nChangeType = kChangeClef;
  int8_t m_aAlteration[kSteps] = {};

 private:
  // The natural pitch number of a step index.
  static int NaturalOf(int step);
};

}  // namespace vuvoze
