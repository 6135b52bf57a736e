#pragma once
// A recognised stem written into the score as one chord: a column with the stem record, its
// beam record when the stem belongs to a beam, and one note per head, built whole and
// inserted by the store at once; and the stem erased from the page so that later passes do
// not see it.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/rect16.h"

namespace vuvoze {

class CStemRecord;
class CStaveParams;
class CRecogMask;
struct CNoteRecord;
struct BeamSegment;
struct ScoreHeader;
struct SymbolRecord;

// Where a stem stands in a beam of the page's beam list; a stem written by itself has none.
struct ChordBeamLink {
  int beamIndex = 0;     // the beam's group id
  int majorityEnd = -1;  // the end (0 upper, 1 lower) where most of the beam's stems meet it
  int end = 0;           // the end of this stem the beam meets
  const BeamSegment* beam = nullptr;
};

// Stem record bytes written from the stem's marks and the note properties.
constexpr int kStemArticulationOffset = 21;
constexpr int kStemFermataBowingOffset = 25;
constexpr int kStemStaccatoPercentOffset = 32;
constexpr int kStemTenutoPercentOffset = 33;
constexpr int kStemFermataPercentOffset = 34;
constexpr int kStemAccentPercentOffset = 35;
// Note record bytes (besides the store's own).
constexpr int kNoteAccidentalOffset = 12;
constexpr int kNoteAccidentalDistanceOffset = 16;
// Beam record bytes.
constexpr int kBeamGroupOffset = 16;
constexpr int kBeamSlopeOffset = 19;
constexpr uint8_t kBeamRising = 0xA0;
constexpr uint8_t kBeamLevelOrFalling = 0x90;

// Note value codes of the store.
constexpr int kValueWhole = 2;
constexpr int kValueHalf = 3;
constexpr int kValueQuarter = 4;

// The page y of a staff position on a staff block spanning blockTop .. blockBottom.
int NoteY(int position, int blockTop, int blockBottom);
// The articulation byte (21) and the fermata and bowing byte (25) of a stem's marks.
uint8_t ArticulationByte(int32_t marks);
uint8_t FermataBowingByte(int32_t marks);
// The note value code of the stem as written (stemless 2, open heads 3, else 4 + its flags or
// the beam lines at `end`).
int ChordValueCode(const CStemRecord& stem, int end);

// Writes the stem as a chord at row's current staff (the store inserts at its edit row, so
// row is 0 in practice); staffShift is the stem's staff minus the staff written to. Nothing is
// laid out: the page lays its chords out once they are written. Sets `emitted` once the store
// was asked (also when it refused). 1 when the chord was written.
int EmitChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params, int staffShift,
              const ChordBeamLink& link);

// Whether the stem is a grace note: a flagged stem without a beam whose heads are all narrower
// than kGraceHeadWidthPercent of the staff's mean filled head and whose stem is shorter than
// kGraceStemPercent of the line spacing (note_localisation.h; both: a small head alone may be a
// thin print's, a short stem alone a shortened one).
bool IsGraceStem(const CStemRecord& stem, const CStaveParams& params);
// Writes a grace stem with its first head in front of the chord right of it at row's staff
// (which must be written already; the store refuses a grace note before a barline). 1 when
// written. Sets `emitted` once the store was asked.
int EmitGraceNote(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params);

// Erases the stem with its heads and flags (pass 0), or the accidentals the second search
// found (pass 1), from the page; the number of heads visited.
int MarkStemInMask(const CStemRecord& stem, CRecogMask& mask, int pass, const CStaveParams& params);

}  // namespace vuvoze
