/*
 * Turns the chords of one measure into note events of the sequence. WriteChordNotes reads a stem's
 * articulation and ornament bytes, adjusts the length and hands each note record to
 * WriteNoteEvents, which works out the key and inserts one event, or a series for an ornament. A
 * glissando takes two calls: StoreGlissandoStart keeps the first chord in the conversion's slot
 * for the staff and voice, and WriteGlissando writes the run once the end chord is known. The
 * chord context shares one accidental buffer, which ComputeNoteKey both reads and changes, so
 * chords must come in playing order.
 */
#include "convert/note_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "convert/conversion.h"
#include "convert/measure_reader.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "store/signatures.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// Semitones of the seven diatonic steps from staff position 2 under each clef (1-9).
constexpr int kClefSemitones[10][7] = {
    {4, 5, 7, 9, 11, 12, 14},             // 0: read as a treble clef
    {4, 5, 7, 9, 11, 12, 14},             // 1 treble
    {-17, -15, -13, -12, -10, -8, -7},    // 2 bass
    {-3, -1, 0, 2, 4, 5, 7},              // 3
    {-7, -5, -3, -1, 0, 2, 4},            // 4
    {-10, -8, -7, -5, -3, -1, 0},         // 5
    {16, 17, 19, 21, 23, 24, 26},         // 6
    {-8, -7, -5, -3, -1, 0, 2},           // 7
    {-5, -3, -1, 0, 2, 4, 5},             // 8
    {-29, -27, -25, -24, -22, -20, -19},  // 9
};
constexpr int kSharpOrder[7] = {5, 0, 7, 2, 9, 4, 11};  // F C G D A E B
constexpr int kFlatOrder[7] = {11, 4, 9, 2, 7, 0, 5};   // B E A D G C F
constexpr int kKeyOffset = 156;  // the unaltered key of a step is (t + 12 x octave - 156) mod 128

constexpr uint8_t kOrnamentTrill = 0x08;
constexpr uint8_t kOrnamentMordent = 0x20;
constexpr uint8_t kOrnamentInverted = 0x40;
// Made of the mordent bit (0x20) and the tremolo bit (0x80), so a turn has to be tested by both
// bits together and before either of those two.
constexpr uint8_t kOrnamentTurn = 0xA0;
constexpr uint8_t kOrnamentTremolo = 0x80;
constexpr uint8_t kOrnamentMask = 0xE8;
constexpr uint8_t kOrnamentPresent = 0xC0;  // the top two bits of a mordent, turn byte
constexpr uint8_t kPercentNotPlayedBit = 0x80;
constexpr int kFermataStartValue = 2;  // a relative tempo: the tempo in force scaled by a percentage
constexpr int kFermataEndValue = 1;    // back to the tempo in force
constexpr int kMaxTremoloStrokes = 4;

// A stem record too short to hold the byte reads as 0, so a mark byte it lacks counts as no mark.
uint8_t StemByte(const SymbolRecord* stem, int at) { return at < stem->m_nLength ? stem->Bytes()[at] : 0; }

// The remainder of a negative number is negative, hence the second step: -92 % 128 stays -92 and
// then becomes 36.
int Mod128(int v) { return ((v % 128) + 128) % 128; }

// t is a pitch class, 0 for C to 11 for B. A key of 2 raises 5 and 0, a key of -1 lowers 11.
int KeyAlteration(int t, int key) {
  if (key > 0) {
    for (int i = 0; i < key && i < 7; ++i)
      if (kSharpOrder[i] == t) return 1;
  } else if (key < 0) {
    for (int i = 0; i < -key && i < 7; ++i)
      if (kFlatOrder[i] == t) return -1;
  }
  return 0;
}

// The accidental code of an ornament's accidental kind (2 sharp, 4 flat, 6 natural).
int OrnamentAccidental(int kind) {
  switch (kind & 6) {
    case 2:
      return 0x80;
    case 4:
      return 0x20;
    case 6:
      return 0x08;
    default:
      return 0;
  }
}

// The ornament accidental kind of a mordent or turn byte (bits 1, 2, 3: sharp, flat, natural).
int OrnamentKindOf(uint8_t b) {
  if (b & 0x02) return 2;
  if (b & 0x04) return 4;
  if (b & 0x08) return 6;
  return 0;
}

struct NoteEnv {
  int clef = 1;
  int key = 0;
};

// The clef and key a note is read in: a note drawn on the neighbouring staff takes that
// staff's.
NoteEnv EnvOf(ChordContext& x, const EventRow& row, const SymbolRecord* note, int32_t startTick) {
  NoteEnv env{row.clef, row.key};
  const uint8_t place = note->Bytes()[kNotePlacement];
  if (place & (kCrossAbove | kCrossBelow)) {
    const int other = x.table->staffNumber + ((place & kCrossAbove) ? -1 : 1);
    int clef = 0, key = 0;
    if (other >= 0 && GetCrossStaffContext(*x.seq, x.table->part, x.table->staffNumber, other, x.table->openingKey,
                                           startTick, &clef, &key)) {
      // A clef of 0 keeps the row's clef, but a key of 0 is a real signature and is taken over.
      // When the lookup fails, both stay the row's.
      env.clef = clef ? clef : env.clef;
      env.key = key;
    }
  }
  return env;
}

// The key a note plays: a fixed key from the instrument its voice plays, else its position.
int NoteKey(ChordContext& x, const EventRow& row, SymbolRecord* note, int voice, int32_t startTick,
            AccidentalBuffer& buffer) {
  uint8_t* b = note->Bytes();
  // A fixed key follows the instrument now set for the voice, whose program is written back into
  // the record. An instrument beyond the table leaves the stored key. Neither case touches the
  // accidental buffer.
  if (b[kNoteFixedKey] != 0) {
    const int instrument = x.table->staffBytes[voice & 3];
    const InstrumentTable& table = x.h->m_Instruments;
    if (instrument < table.Count()) b[kNoteFixedKey] = uint8_t(table.m_aEntry[instrument].m_nProgram);
    return b[kNoteFixedKey];
  }
  const NoteEnv env = EnvOf(x, row, note, startTick);
  return ComputeNoteKey(b[kNotePosition], env.clef, b[kNoteAccidentalByte], buffer, env.key);
}

// The note records of a stem: as many "not~" as its note count, in record order.
template <typename F>
void ForEachNote(StaffBlock* sb, int stemOffset, F f) {
  const SymbolRecord* stem = RecordAt(sb, stemOffset);
  if (!stem) return;
  // The top four bits hold the count. The walk also ends at the next stem, column or boundary, so
  // a count that is too high does not reach another chord's notes.
  int notes = stem->Bytes()[kStemFlagsOffset] >> 4;
  WalkRecords(sb, NextRecordOffset(sb, stemOffset), [&](int at, SymbolRecord* r) {
    if (notes <= 0) return false;
    if (r->m_dwTag == kTagNote) {
      --notes;
      f(at, r);
      return true;
    }
    // The stem's group and tie records, and anything before its first note, are passed over.
    return r->m_dwTag != kTagStem && !IsColumnTag(r->m_dwTag) && !IsBoundary(r);
  });
}

struct ChordMarks {
  int legato = 0;
  int accent = 0;  // the accent percentage handed with the notes
  uint8_t ornament = 0;
  int ornamentKind = 0;  // accidental kind of a mordent or turn
};

// Writes one note. start and length are fine units within the measure, the events take ticks. The
// ornament comes apart from marks because only the chord's first note gets the stem's.
void WriteNoteEvents(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, SymbolRecord* note,
                     int noteOffset, int32_t start, int32_t length, const ChordMarks& marks, uint8_t ornament,
                     int ornamentKind) {
  const int32_t startTick = FineToTick(start);
  // Rounding the two ends instead of the length makes a note stop on the very tick where a note
  // starting at that end begins.
  int32_t lengthTicks = FineToTick(length + start) - startTick;
  uint8_t* b = note->Bytes();
  int32_t offset = startTick;
  if (cell.arpeggio.count > 0) {
    int index = -1;
    for (int i = 0; i < cell.arpeggio.count; ++i)
      if (cell.arpeggio.positions[i] == b[kNotePosition]) {
        index = i;
        break;
      }
    // The step divides by a power of two not below the count: three notes give m = 4. With spread
    // 64 and 480 ticks the step is 64 x 480 / 128 / 4 = 60, so the notes start at 0, 60 and 120
    // and last 480, 420 and 360, all ending together.
    int m = 1;
    while (m < cell.arpeggio.count) m *= 2;
    const int32_t step = (cell.arpeggio.spread * lengthTicks / 128) / m;
    offset += step * index;
    lengthTicks -= step * index;
  }
  const int velocity = cell.velocity;
  b[kNoteVelocity] = uint8_t(velocity);
  const bool tieStart = (b[kNoteTies] & kTieStarts) != 0;
  const bool tieEnd = (b[kNoteTies] & kTieEnds) != 0;
  // Tells the measure table that a tie runs on past the barline; a tie start that ends earlier
  // does not count.
  if (tieStart && start + length >= x.measureLength) x.table->tieAtEnd = true;
  AccidentalBuffer& buffer = *x.accidentals;
  // Must run before the auxiliary keys are made: it puts the note's own accidental into the buffer
  // that they copy.
  const int key = NoteKey(x, row, note, voice, startTick, buffer);
  const bool audition = (b[kNoteFlags] & 0x01) != 0;
  // The bit asks once: it is passed on with these events and cleared in the record, so a later
  // conversion does not repeat it.
  b[kNoteFlags] &= uint8_t(~0x01);

  NoteEventArgs n;
  n.part = x.table->part;
  n.staff = x.table->staffNumber;
  n.level = noteOffset;
  n.measure = x.table->openingKey;
  n.insertAt = row.appended ? x.table->closingKey : 0;
  n.voice = voice;
  n.instrument = x.table->staffBytes[voice & 3];
  n.markValue = marks.accent;
  n.markFlag = (cell.flags & kCellSforzando) != 0;
  n.grace = row.appended;
  n.velocity = velocity;
  n.legatoPercent = marks.legato;
  n.ottava = row.ottava;
  n.audition = audition;
  if (n.grace) n.measure = x.table->closingKey;

  // A trill line adds its bit to each note of the chord, while a stem ornament arrives with the
  // first note only.
  const uint8_t orn = uint8_t((ornament | (row.trillState[voice & 3] & kOrnamentTrill)) & kOrnamentMask);
  if (orn == 0) {
    n.key = key;
    n.offset = offset;
    // A negative length would turn into a huge unsigned word, so it is held at 0 before the flag
    // is added.
    n.lengthWord = uint32_t(std::max<int32_t>(0, lengthTicks)) | ((cell.flags & kCellMeasureRest) ? kLengthLocked : 0);
    n.tieStart = tieStart;
    n.tieEnd = tieEnd;
    // An appended row is placed from the closing barline: in a measure of 1920 ticks, offset 1860
    // becomes -60.
    if (n.grace) n.offset = offset - FineToTick(x.measureLength);
    InsertVoiceNoteEvent(*x.seq, n);
    return;
  }
  // Auxiliary notes: a copy of the measure's accidentals, so that an ornament's own accidental
  // does not hold for later notes.
  const NoteEnv env = EnvOf(x, row, note, startTick);
  const int position = b[kNotePosition];
  // Only one kind is chosen, and a trill line outranks whatever the stem carries.
  const bool trill = (orn & kOrnamentTrill) != 0;
  const bool turn = !trill && (orn & kOrnamentTurn) == kOrnamentTurn;
  const bool inverted = !trill && !turn && (orn & kOrnamentInverted);
  const bool mordent = !trill && !turn && !inverted && (orn & kOrnamentMordent);
  const bool tremolo = !trill && !turn && !inverted && !mordent && (orn & kOrnamentTremolo);
  const int auxKind = trill ? (row.trillState[voice & 3] & 6) : ornamentKind;
  const int auxAccidental = OrnamentAccidental(auxKind);
  auto auxKey = [&](int pos) {
    AccidentalBuffer scratch;
    std::memcpy(scratch, buffer, sizeof scratch);
    // A fixed key does not depend on the staff position, so the ornament repeats the key itself.
    if (b[kNoteFixedKey] != 0) return key;
    return ComputeNoteKey(pos, env.clef, auxAccidental, scratch, env.key);
  };
  int lower = (inverted || tremolo) ? key : auxKey(position - 1);
  // Kinds without an upper note of their own get upper equal to lower, and an upward trill sets
  // both to the upper note. The loop can then alternate without asking for the kind: a downward
  // trill finds the lower note in both.
  int upper = (turn || inverted || (trill && GetTrillsUp())) ? auxKey(position + 1) : lower;
  if (trill && GetTrillsUp()) lower = upper;
  int count = 1, divisions = 1;
  bool useUpper = false;
  if (trill) {
    count = divisions = GetTrillNoteCount(lengthTicks, row.trillSpeed[voice & 3]);
  } else if (turn) {
    count = divisions = 5;
  } else if (inverted) {
    // Three notes on a grid of eighths: two take an eighth each and the last is stretched over the
    // other six. At 480 ticks that is 60, 60 and 360. The mordent below does the same with the
    // lower note.
    count = 3;
    divisions = 8;
    useUpper = true;
  } else if (mordent) {
    count = 3;
    divisions = 8;
  } else if (tremolo) {
    const int strokes = ((orn >> 1) & 3) + 1;
    const int32_t unit = (1536 >> (strokes - 1 + 6)) * kFine;
    count = divisions = std::max<int32_t>(1, (cell.length + unit / 4) / unit);
  }
  for (int i = 0; i < count; ++i) {
    // 64 bits keep i x length from overflowing, and multiplying before dividing keeps the starts
    // from drifting: the last of 12 notes over 1000 units starts at 916, not at 11 x 83 = 913.
    const int32_t subStart = int32_t(int64_t(i) * length / divisions) + start;
    const int32_t subLength = length / divisions;
    // Every sub-note lasts the same rounded length; their starts round on their own, so a
    // sub-note may leave a tick free before the next one.
    int32_t ticks = FineToTick(subLength);
    if (tremolo) ticks = ticks * 3 / 4;
    if ((mordent || inverted) && i == count - 1) ticks *= 6;
    int k = key;
    // Even notes play the main key, odd ones an auxiliary. Bit 1 is clear for i = 1 and set for i
    // = 3, so a turn runs key, lower, key, upper, key.
    if (i % 2 == 1) k = useUpper ? upper : ((i & 2) ? upper : lower);
    n.key = k;
    n.offset = FineToTick(subStart);
    n.lengthWord = uint32_t(std::max<int32_t>(0, ticks));
    // Only the outer ends of the series take the ties, since the notes between them are struck
    // anew.
    n.tieStart = tieStart && i == count - 1;
    n.tieEnd = tieEnd && i == 0;
    InsertVoiceNoteEvent(*x.seq, n);
  }
}

// A fermata slows the tempo for the chord: a relative tempo at its start and the tempo in force
// again at its end. Only the first score-part writes tempo changes.
void WriteFermata(ChordContext& x, const SymbolRecord* stem, int32_t start, int32_t length) {
  // Called once per chord, not per note. WriteChordNotes passes the length a staccato has already
  // shortened, so the tempo returns at that earlier end.
  if (!(StemByte(stem, kStemFermata) & 0x03)) return;
  const uint8_t percent = StemByte(stem, kStemFermataPercent);
  if (percent & kPercentNotPlayedBit) return;
  const bool refused = x.table->part != 0;
  SetScoreMidiTempo(*x.seq, refused, x.table->staffNumber, -1, x.table->openingKey, kFermataStartValue,
                    FineToTick(start), percent);
  SetScoreMidiTempo(*x.seq, refused, x.table->staffNumber, -1, x.table->openingKey, kFermataEndValue,
                    FineToTick(start + length), 0);
}

}  // namespace

int ComputeNoteKey(int p, int c, int a, AccidentalBuffer& buffer, int k) {
  // Drum staves leave before the buffer is reached: accidentals neither act on their notes nor are
  // kept.
  if (c == kClefPercussion) return GetDrumMapKey(p);
  if (c < 0 || c > 9) c = 1;
  const int step = p - 2;
  int octave = step / 7;
  int r = step % 7;
  // Division rounds towards zero, so position 1 gives octave 0 and remainder -1; this turns it
  // into the seventh step of octave -1.
  if (r < 0) {
    r += 7;
    --octave;
  }
  int t = kClefSemitones[c][r];
  while (t < 0) {
    t += 12;
    --octave;
  }
  while (t > 11) {
    t -= 12;
    ++octave;
  }
  // Position 128 under the treble clef: step 126 gives octave 18, r = 0 and t = 4, so u = 4 + 216
  // - 156 = 64. Under the bass clef -17 becomes t = 7 in octave 16, and u = 43.
  const int u = Mod128(t + 12 * octave - kKeyOffset);
  // Stored before the lookup below, so the accidental already holds for this note. An entry
  // belongs to one key, not to the same step in other octaves.
  switch (a & 0xF8) {
    case 0x80:
      buffer[u] = 1;
      break;
    case 0xC0:
      buffer[u] = 2;
      break;
    case 0x20:
      buffer[u] = 255;
      break;
    case 0x30:
      buffer[u] = 254;
      break;
    case 0x08:
      buffer[u] = 15;
      break;
    default:
      break;
  }
  int alteration;
  // An accidental in force replaces the signature instead of adding to it. As int8_t, 255 reads as
  // -1. In a key of one sharp, 65 plays 66, but after a natural (15) it plays 65.
  if (buffer[u])
    alteration = buffer[u] == 15 ? 0 : int8_t(buffer[u]);
  else
    alteration = KeyAlteration(t, k);
  return Mod128(u + alteration);
}

int GetTrillNoteCount(int32_t lengthTicks, uint8_t speed) {
  int bits = 0;
  // Counts the binary digits of the length: 384 ticks take nine, giving index 0, and 192 take
  // eight, giving index 1. A length of 0 gives index 9.
  for (uint32_t v = uint32_t(std::max<int32_t>(0, lengthTicks)); v; v >>= 1) ++bits;
  const int index = 9 - bits;
  const int low = speed & 0x3F;
  // The top two bits choose the rule: 0 a fixed table by length, 1 the low six bits as the count,
  // 2 those bits scaled by length. Under rule 2 a low value of 16 gives 64 notes at index 0, 16 at
  // index 2 and 4 at index 4.
  switch (speed >> 6) {
    case 0:
      if (index == 0) return 12;
      if (index == 1) return 8;
      if (index >= 2 && index <= 4) return 4;
      if (index >= 5 && index <= 7) return 2;
      return 1;
    case 1:
      return std::max(1, low);
    case 2: {
      int n = low;
      switch (index) {
        case 0:
          n = low * 4;
          break;
        case 1:
          n = low * 2;
          break;
        case 2:
          n = low;
          break;
        case 3:
          n = low / 2;
          break;
        case 4:
          n = low / 4;
          break;
        case 5:
          n = low / 8;
          break;
        case 6:
          n = low / 16;
          break;
        case 7:
          n = low / 32;
          break;
        default:
          break;
      }
      // At least one, because WriteNoteEvents divides the length by this count.
      return std::max(1, n);
    }
    default:
      return 1;
  }
}

void WriteChordNotes(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, int32_t start,
                     int32_t length) {
  SymbolRecord* stem = RecordAt(x.staff, cell.stem);
  if (!stem || (cell.flags & kCellRest) || length <= 0) return;
  ChordMarks marks;
  marks.legato = row.legato[voice & 3];
  const uint8_t art = StemByte(stem, kStemArticulation);
  // A chord tied onwards keeps its full length, as a gap would part it from the note it is tied
  // to.
  if (!(cell.flags & kCellTieStart)) {
    const uint8_t staccato = StemByte(stem, kStemStaccatoPercent);
    const uint8_t tenuto = StemByte(stem, kStemTenutoPercent);
    // Staccato outranks tenuto unless its bit 7 is set: a length of 480 at 50 percent becomes 240.
    // Tenuto leaves the length alone and only sets the legato percentage.
    if ((art & 0xC0) && !(staccato & kPercentNotPlayedBit))
      length = int32_t(int64_t(length) * (staccato & 0x7F) / 100);
    else if ((art & 0x30) && !(tenuto & kPercentNotPlayedBit))
      marks.legato = tenuto & 0x7F;
  }
  WriteFermata(x, stem, start, length);
  const uint8_t mordent = StemByte(stem, kStemMordent), inverted = StemByte(stem, kStemInvertedMordent),
                turn = StemByte(stem, kStemTurn);
  // Both top bits must be set for a mark to play. The first match wins, and a tremolo is read only
  // when none of the three applies.
  if ((mordent & kOrnamentPresent) == kOrnamentPresent) {
    marks.ornament = kOrnamentMordent;
    marks.ornamentKind = OrnamentKindOf(mordent);
  } else if ((inverted & kOrnamentPresent) == kOrnamentPresent) {
    marks.ornament = kOrnamentInverted;
    marks.ornamentKind = OrnamentKindOf(inverted);
  } else if ((turn & kOrnamentPresent) == kOrnamentPresent) {
    marks.ornament = kOrnamentTurn;
    marks.ornamentKind = OrnamentKindOf(turn);
  } else {
    const int strokes = StemByte(stem, kStemTremolo) & 0x07;
    // Two stroke bits hold 1 to 4 strokes; more strokes play as four.
    if (strokes > 0) marks.ornament = uint8_t(kOrnamentTremolo | ((std::min(strokes, kMaxTremoloStrokes) - 1) << 1));
  }
  const uint8_t accent = StemByte(stem, kStemAccentPercent);
  if ((art & 0x0F) && !(accent & kPercentNotPlayedBit)) marks.accent = accent & 0x7F;
  bool first = true;
  ForEachNote(x.staff, cell.stem, [&](int at, SymbolRecord* note) {
    const uint8_t orn = first ? marks.ornament : 0;
    WriteNoteEvents(x, row, cell, voice, note, at, start, length, marks, orn, marks.ornamentKind);
    first = false;
  });
}

void StoreGlissandoStart(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, int32_t start,
                         int32_t length) {
  const int slot = x.table->staffNumber;
  // A staff without a slot cannot remember a start, so its chord is written plainly;
  // WriteGlissando returns false for the same staves.
  if (slot < 0 || slot >= kGlissandoSlots) {
    WriteChordNotes(x, row, cell, voice, start, length);
    return;
  }
  GlissandoStart& g = x.cv->m_aGlissando[slot][voice & 3];
  int key = -1;
  ForEachNote(x.staff, cell.stem, [&](int at, SymbolRecord* note) {
    // Only the first note record sets the key; the others are not read, so their accidentals do
    // not enter the buffer.
    if (key >= 0) return;
    AccidentalBuffer& buffer = *x.accidentals;
    key = NoteKey(x, row, note, voice, FineToTick(start), buffer);
    (void)at;
  });
  if (key < 0) return;
  // Written now, because WriteGlissando inserts notes only.
  if (const SymbolRecord* stem = RecordAt(x.staff, cell.stem)) WriteFermata(x, stem, start, length);
  g.active = true;
  g.key = uint8_t(key);
  g.start = start;
  g.length = length;
  // The start measure's time and keys are kept because the table may describe a later measure when
  // the end chord comes.
  g.measureTime = FineToTick(x.table->openingTime);
  g.openingPos = x.table->openingKey;
  g.closingPos = x.table->closingKey;
  g.record = cell.stem;
  g.voice = voice;
  g.velocity = cell.velocity;
  g.instrument = x.table->staffBytes[voice & 3];
  g.part = x.table->part;
  g.staff = x.table->staffNumber;
}

bool WriteGlissando(ChordContext& x, const EventRow& row, const VoiceCell& cell, int voice, int32_t start,
                    int32_t length) {
  const int slot = x.table->staffNumber;
  if (slot < 0 || slot >= kGlissandoSlots) return false;
  GlissandoStart& g = x.cv->m_aGlissando[slot][voice & 3];
  if (!g.active) return false;
  int endKey = -1;
  ForEachNote(x.staff, cell.stem, [&](int, SymbolRecord* note) {
    if (endKey >= 0) return;
    endKey = NoteKey(x, row, note, voice, FineToTick(start), *x.accidentals);
  });
  if (endKey < 0) return false;
  // Both end keys are counted: from 60 to 64 the run has 5 notes.
  const int n = std::abs(endKey - g.key) + 1;
  const int step = endKey >= g.key ? 1 : -1;
  const int32_t from = g.measureTime + FineToTick(g.start);
  const int32_t measureStart = FineToTick(x.table->openingTime);
  const int32_t to = measureStart + FineToTick(start) + FineLengthToTicks(start, length);
  const int32_t total = std::max<int32_t>(0, to - from);
  // The division drops a remainder, which the last note takes up: 482 ticks over 5 notes give 96
  // each and 98 at the end.
  const int32_t each = total / n;
  for (int i = 0; i < n; ++i) {
    // The first half belongs to the start chord's record, voice and measure, the rest to the end
    // chord's; of 5 notes, 2 and 3. Each offset counts from the start of the measure it is filed
    // under.
    const bool startHalf = i < n / 2;
    NoteEventArgs a;
    a.part = x.table->part;
    a.staff = x.table->staffNumber;
    a.level = startHalf ? g.record : cell.stem;
    a.voice = startHalf ? g.voice : voice;
    a.instrument = x.table->staffBytes[a.voice & 3];
    a.key = g.key + i * step;
    const int32_t at = from + i * each;
    a.measure = startHalf ? g.openingPos : x.table->openingKey;
    a.offset = at - (startHalf ? g.measureTime : measureStart);
    a.lengthWord = uint32_t(i == n - 1 ? total - i * each : each);
    // Moves evenly towards the end chord's velocity without reaching it: from 100 to 50 over 5
    // notes it gives 100, 90, 80, 70, 60.
    a.velocity = g.velocity - (g.velocity - cell.velocity) * i / n;
    a.ottava = row.ottava;
    InsertVoiceNoteEvent(*x.seq, a);
  }
  // Frees the slot, or the next end chord of this voice would run from the same start again.
  g.active = false;
  return true;
}

}  // namespace vuvoze
