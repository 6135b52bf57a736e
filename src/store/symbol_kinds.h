#pragma once
// The 48 symbol kinds, the order of the records of a chord, and record ids.
//
// A record's kind is the place of its four-character tag in g_SymbolKinds. Kinds 0-15 are
// the structural kinds of a staff, kinds 16-47 markings. Kinds whose tag ends in "~" or "^"
// are continuation kinds and carry no rectangle.
//
// A chord is a column record ("vrte", or "grcn" for grace notes), any records up to its
// first "stem", then stem groups: a "stem", the "beam", "bea~", "tupl", "tup~", "tieb" and
// "tie-" records right after it, then (when the stem has notes) every record up to the first
// "not~" and each "not~" with the "tieb" and "tie-" records right after it. The span
// functions measure these groups; they never step past `end` (the end of the record stream)
// nor take in the staff-end record.

#include <cstdint>

#include "store/record_tags.h"
#include "store/score_blocks.h"
#include "store/staff_block.h"

namespace vuvoze {

enum SymbolKind : int {
  SK_ARPEGGIO = 0,
  SK_BARLINE,
  SK_BEAM,
  SK_BEAM_CONT,
  SK_CLEF,
  SK_GRACE_COLUMN,
  SK_KEY_SIG,
  SK_NOTE,
  SK_STAFF_BEGIN,
  SK_STAFF_END,
  SK_STEM,
  SK_STDR,
  SK_TIME_SIG,
  SK_TUPLET,
  SK_TUPLET_CONT,
  SK_CHORD_COLUMN,
  SK_DYNAMIC,
  SK_TEMPO_WORD,
  SK_REPEAT_MARK,
  SK_TIE,
  SK_TIE_END,
  SK_TRILL,
  SK_TRILL_END,
  SK_SLUR,
  SK_SLUR_END,
  SK_DYNAMIC_LINE,
  SK_DYNAMIC_LINE_END,
  SK_OTTAVA,
  SK_OTTAVA_END,
  SK_REPT,
  SK_REPT_END,
  SK_TEXT,
  SK_GUITAR_CHORD,
  SK_PEDAL_MARK,
  SK_PEDAL_LINE,
  SK_PEDAL_LINE_END,
  SK_FINGERING,
  SK_TEMPO_MARK,
  SK_BOWING,
  SK_BREATH,
  SK_SFZD,
  SK_SFZD_END,
  SK_RITARDANDO,
  SK_RITARDANDO_END,
  SK_ACCELERANDO,
  SK_ACCELERANDO_END,
  SK_CRESCENDO,
  SK_CRESCENDO_END,
  SK_KIND_COUNT
};

constexpr int kFirstMarkingKind = SK_DYNAMIC;  // kinds at or above this are markings

// One entry of the kind table: exactly the first five bytes of a record of that kind (tag
// and length byte) with a NUL between them, as the table is laid out.
struct SymbolKindEntry {
  char m_szTag[5];    // four characters and a NUL
  uint8_t m_nLength;  // default record length in bytes
};
static_assert(sizeof(SymbolKindEntry) == 6);

extern const SymbolKindEntry g_SymbolKinds[SK_KIND_COUNT];

// True for "vrte" and "grcn".
constexpr bool IsColumnTag(uint32_t tag) { return tag == kTagChordColumn || tag == kTagGraceColumn; }

// The kind of a tag word / of a record's tag: the table searched from entry 47 down; -1 for
// an unknown tag or a null record.
int KindOfTag(uint32_t tag);
int GetKindOfTag(const SymbolRecord* record);
// The tag word of a kind (0 for a kind outside the table).
uint32_t TagOfKind(int kind);
// True for a continuation kind (tag ending in "~" or "^"); false for an unknown kind.
bool IsContinuationKind(int kind);
// True for a kind whose records carry a rectangle.
bool KindHasRect(int kind);
// Writes the kind's tag and, in the fifth byte, its default length. False (nothing written)
// for a kind outside the table.
bool GetKindEntry(uint8_t* out, int kind);
const SymbolKindEntry* GetBeamKindEntry();
// Starts a record of that kind in a gap of n bytes: GetKindEntry, with the length byte
// lowered to n when the gap is shorter than the kind's default length, so that the record
// never claims bytes beyond its gap.
bool WriteKindEntry(uint8_t* out, int kind, int n);

// The record's length byte.
int GetRecordLength(const SymbolRecord* record);
// The length of the record as a top-level record: ColumnSpanLength for a chord column,
// else its length byte.
int GetTopRecordLength(const SymbolRecord* record, const uint8_t* end);
// A note with the tie records right after it; 0 when the record is no "not~".
int NoteSpanLength(const SymbolRecord* record, const uint8_t* end);
// A stem with its beam, tuplet, tie and note records; 0 when the record is no "stem".
int StemSpanLength(const SymbolRecord* record, const uint8_t* end);
// A whole chord; 0 when the record is no "vrte" or "grcn".
int ColumnSpanLength(const SymbolRecord* record, const uint8_t* end);

// The next id for linking the records of a score (beam groups, slurs, ties, tuplets,
// arpeggios, repeats, "~" and "^" groups): 1 to 65535, never 0 (after 65535 comes 1). Each
// score counts its own (CScoreStore::m_wLastSymbolId), so ids given out in one score never
// move another's. 0 for a null store or a header outside any store.
uint16_t NewSymbolId(CScoreStore* store);
uint16_t NewSymbolId(const ScoreHeader* h);
// Makes the ids NewSymbolId gives from now on higher than `id` (the highest id of a file
// read into the score), unless they are already.
void RaiseSymbolIds(CScoreStore* store, uint16_t id);

}  // namespace vuvoze
