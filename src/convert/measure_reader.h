#pragma once
// Reading one measure of a staff into its MeasureTable, and the fields of the records the
// conversion reads.
//
// ReadMeasure walks the records from the measure's opening boundary to its closing one,
// starting from the state that the opening boundary's measure event carries (clef, key,
// metre, open slurs, hairpins, ottava and trill lines), and leaves the state at the closing
// boundary in the closing measure event, so that the next measure can be read on its own.

#include <cstdint>

#include "convert/measure_table.h"
#include "store/chord_cursors.h"

namespace vuvoze {

// Stem record fields (the flags byte, kStemFlagsOffset: bit 3 up, bit 2 down, bit 1 beamed,
// bit 0 flags, the high nibble the note count).
constexpr int kStemVoiceByte = 19;     // low six bits the voice, bit 6 set by the user
constexpr int kStemBeamCounts = 20;    // low nibble toward the next stem, high toward the previous
constexpr int kStemArticulation = 21;  // bits 6-7 staccato, 4-5 tenuto, 0-3 accents
constexpr int kStemMordent = 22;
constexpr int kStemInvertedMordent = 23;
constexpr int kStemTurn = 24;
constexpr int kStemFermata = 25;          // low two bits
constexpr int kStemTremolo = 26;          // low three bits: strokes
constexpr int kStemArpeggio = 27;         // bit 7
constexpr int kStemGlissando = 28;        // 0x80 starts one, 0xC0 ends one
constexpr int kStemFlip = 29;             // bit 3: the stem follows a flip
constexpr int kStemCrossMeasure = 31;     // low nibble continues past the barline, high from before
constexpr int kStemStaccatoPercent = 32;  // then tenuto, fermata, accent
constexpr int kStemTenutoPercent = 33;
constexpr int kStemFermataPercent = 34;
constexpr int kStemAccentPercent = 35;
constexpr uint8_t kValueMultiMeasure = 0x80;
constexpr uint8_t kStemFlagged = 0x01;
constexpr uint8_t kUserVoice = 0x40;
constexpr uint8_t kVoiceBits = 0x3F;
constexpr uint8_t kRecordChanged = 0x08;
// Note record fields.
constexpr int kNoteFixedKey = 8;
constexpr int kNotePosition = 9;
constexpr int kNotePlacement = 10;  // 0x20 drawn on the staff above, 0x10 below
constexpr int kNoteTies = 11;       // bit 7 a tie starts, bit 3 a tie ends
constexpr int kNoteAccidentalByte = 12;
constexpr int kNoteVelocity = 13;
constexpr int kNotePlayed = 14;
constexpr int kNoteFlags = 15;  // bit 0: sound once (an edited note)
constexpr uint8_t kTieStarts = 0x80;
constexpr uint8_t kTieEnds = 0x08;
constexpr uint8_t kCrossAbove = 0x20;
constexpr uint8_t kCrossBelow = 0x10;
// Barline fields.
constexpr int kBarLink = 16;
constexpr int kBarNumber = 20;
constexpr int kBarType = 22;
constexpr int kBarEnding = 24;  // low nibble: an ending starts, high: an ending ends
constexpr int kBarPasses = 25;
constexpr int kBarLength = 26;  // 32-bit ticks of the measure it opens
constexpr int kBarMetre = 30;   // numerator high byte, denominator low byte
// Column fields.
constexpr int kColumnTime = 18;  // 32-bit tick time of the event in its measure

// The code of a tempo-word, repeat mark and dynamics record, and the like.
constexpr int kMarkCode = 16;

// Reads the measure at `position` (a record offset; negative: the measure holding the record
// at its absolute value even when that is a boundary) into the table; on return the position
// is the opening boundary's offset. 1 when read; 0 when an event has more than 8 stems, the
// measure more than 64 events, or no closing boundary follows.
int ReadMeasure(ScoreSeq& seq, ScoreHeader* h, int row, MeasureTable& table, int* position);
// The cell's fine length (0 for an empty cell); sets the whole-measure-rest flag.
int32_t GetCellDuration(const EventRow& row, StaffBlock* staff, VoiceCell& cell);
// The repeat and jump flags of a "repe" code (0 for other codes).
int RepeatMarkFlags(int code);

// The record at an offset of the row's staff; null outside its stream.
SymbolRecord* RowRecord(ScoreHeader* h, int row, int offset);
StaffBlock* RowStaff(ScoreHeader* h, int row);

}  // namespace vuvoze
