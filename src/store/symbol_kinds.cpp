// The kind table, the span lengths of chords and record ids.

#include "store/symbol_kinds.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace vuvoze {
namespace {

// Translates between four-letter record tags and kind numbers through one table, and measures how
// many bytes a note, stem or whole chord takes in a record stream. The table is turned into tag
// words at compile time and checked against the named tags, so lookups compare plain integers. The
// span functions nest: a column adds up its stems and a stem its notes, each moving a SpanWalk
// that reports tag 0 where the stream ends. Record ids come from a counter kept in the score
// store.
constexpr int kStemNoteCountShift = 4;  // the stem's note count is the high nibble of byte 18

// A walk over the records of a stream from one record on, never past `end` (the stream's
// end) nor onto the staff-end record.
class SpanWalk {
 public:
  SpanWalk(const SymbolRecord* start, const uint8_t* end) : m_at(start->Bytes()), m_end(end) {}
  // The tag of the record at the walk's place; 0 past the stream or at the staff-end record.
  uint32_t Tag() const {
    // Fewer than four bytes left cannot hold a tag and count as the end. The 0 returned stops each
    // of the span loops.
    if (m_at + sizeof(uint32_t) > m_end) return 0;
    uint32_t tag = RecU32(m_at, 0);
    return tag == kTagStaffEnd ? 0 : tag;
  }
  const SymbolRecord* Record() const { return reinterpret_cast<const SymbolRecord*>(m_at); }
  // Moves at least one byte, so a length byte of 0 cannot keep a walk in place forever.
  void Step(int bytes) { m_at += std::max(bytes, 1); }
  void StepRecord() { Step(RecU8(m_at, kRecordLengthOffset)); }
  int Length(const SymbolRecord* from) const { return int(m_at - from->Bytes()); }
  bool AtAnyOf(std::initializer_list<uint32_t> tags) const {
    uint32_t t = Tag();
    return t && std::find(tags.begin(), tags.end(), t) != tags.end();
  }

 private:
  const uint8_t* m_at;
  const uint8_t* m_end;
};

}  // namespace

// The position of an entry is its SymbolKind value, so rows have to stay in the order of the enum.
constexpr SymbolKindEntry g_SymbolKinds[SK_KIND_COUNT] = {
    {"arpg", 24}, {"barl", 32}, {"beam", 24}, {"bea~", 12}, {"clef", 18}, {"grcn", 24}, {"kysg", 24}, {"not~", 18},
    {"sbeg", 18}, {"send", 18}, {"stem", 36}, {"stdr", 16}, {"tmsg", 20}, {"tupl", 30}, {"tup~", 16}, {"vrte", 24},
    {"dyns", 18}, {"temp", 22}, {"repe", 18}, {"tieb", 42}, {"tie-", 42}, {"tril", 22}, {"tri-", 22}, {"slur", 42},
    {"slu-", 42}, {"dyna", 22}, {"dyn-", 22}, {"all8", 26}, {"all^", 20}, {"rept", 20}, {"rep-", 20}, {"text", 20},
    {"guch", 72}, {"pedl", 18}, {"pedd", 22}, {"ped^", 16}, {"fing", 18}, {"temk", 20}, {"bowg", 18}, {"brth", 18},
    {"sfzd", 26}, {"sfz^", 20}, {"ritt", 26}, {"rit^", 20}, {"acct", 26}, {"acc^", 20}, {"cres", 26}, {"cre^", 20},
};


namespace {

// The tags of the table as the words they are compared as.
struct TagWords {
  uint32_t word[SK_KIND_COUNT];
};
constexpr TagWords MakeTagWords() {
  TagWords t{};
  for (int k = 0; k < SK_KIND_COUNT; ++k) {
    const char* s = g_SymbolKinds[k].m_szTag;
    // The first letter goes into the lowest byte: "beam" (62 65 61 6D in hex) becomes 0x6D616562.
    // The casts through uint8_t keep a signed char from spreading its sign over the higher bytes.
    t.word[k] = uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
                uint32_t(uint8_t(s[3])) << 24;
  }
  return t;
}
constexpr TagWords kTagWords = MakeTagWords();
// The names of record_tags.h, in the order of the kinds.
constexpr uint32_t kKindTagNames[SK_KIND_COUNT] = {
    kTagArpeggio,         kTagBarline,       kTagBeam,           kTagBeamCont,       kTagClef,      kTagGraceColumn,
    kTagKeySig,           kTagNote,          kTagStaffBegin,     kTagStaffEnd,       kTagStem,      kTagStdr,
    kTagTimeSig,          kTagTuplet,        kTagTupletCont,     kTagChordColumn,    kTagDynamic,   kTagTempoWord,
    kTagRepeatMark,       kTagTie,           kTagTieEnd,         kTagTrill,          kTagTrillEnd,  kTagSlur,
    kTagSlurEnd,          kTagDynamicLine,   kTagDynamicLineEnd, kTagOttava,         kTagOttavaEnd, kTagRepeatBracket,
    kTagRepeatBracketEnd, kTagText,          kTagGuitarChord,    kTagPedalMark,      kTagPedalLine, kTagPedalLineEnd,
    kTagFingering,        kTagTempoMark,     kTagBowing,         kTagBreath,         kTagSfzd,      kTagSfzdEnd,
    kTagRitardando,       kTagRitardandoEnd, kTagAccelerando,    kTagAccelerandoEnd, kTagCrescendo, kTagCrescendoEnd};
constexpr bool TagNamesMatchKinds() {
  for (int k = 0; k < SK_KIND_COUNT; ++k)
    if (kTagWords.word[k] != kKindTagNames[k]) return false;
  return true;
}
// Swapping two rows of the table or changing a tag stops the build until kKindTagNames agrees.
static_assert(TagNamesMatchKinds(), "every kind's tag has its name in record_tags.h");

}  // namespace

uint32_t TagOfKind(int kind) { return kind >= 0 && kind < SK_KIND_COUNT ? kTagWords.word[kind] : 0; }

int KindOfTag(uint32_t tag) {
  // Each tag occurs once in the table, so the direction of the search does not affect the result.
  for (int kind = SK_KIND_COUNT - 1; kind >= 0; --kind)
    if (kTagWords.word[kind] == tag) return kind;
  return -1;
}

int GetKindOfTag(const SymbolRecord* record) { return record ? KindOfTag(record->m_dwTag) : -1; }

bool IsContinuationKind(int kind) {
  if (kind < 0 || kind >= SK_KIND_COUNT) return false;
  // Only the fourth letter decides, so "not~" counts as a continuation kind too and KindHasRect is
  // false for it, while "tie-" and "slu-" keep their rectangles.
  char last = g_SymbolKinds[kind].m_szTag[3];
  return last == '~' || last == '^';
}

bool KindHasRect(int kind) { return kind >= 0 && kind < SK_KIND_COUNT && !IsContinuationKind(kind); }

bool GetKindEntry(uint8_t* out, int kind) {
  if (!out || kind < 0 || kind >= SK_KIND_COUNT) return false;
  // Leaves out the NUL of the table entry so that the length lands in the fifth byte, as in a
  // record. The caller provides at least five bytes.
  std::memcpy(out, g_SymbolKinds[kind].m_szTag, 4);
  out[4] = g_SymbolKinds[kind].m_nLength;
  return true;
}

bool WriteKindEntry(uint8_t* out, int kind, int n) {
  if (!GetKindEntry(out, kind)) return false;
  // A "clef" of 18 bytes in a gap of 10 gets length 10, and in a gap of 30 keeps 18. A negative n
  // would wrap in the cast to a byte.
  out[4] = uint8_t(std::min<int>(out[4], n));
  return true;
}

const SymbolKindEntry* GetBeamKindEntry() { return &g_SymbolKinds[SK_BEAM]; }

int GetRecordLength(const SymbolRecord* record) { return record ? record->m_nLength : 0; }

int GetTopRecordLength(const SymbolRecord* record, const uint8_t* end) {
  if (!record) return 0;
  int column = ColumnSpanLength(record, end);
  // 0 can only mean "no column" here, since a walk from a real column covers at least one byte.
  return column ? column : record->m_nLength;
}

// A note of 18 bytes followed by two tie records of 42 measures 102.
int NoteSpanLength(const SymbolRecord* record, const uint8_t* end) {
  if (!record || record->m_dwTag != kTagNote) return 0;
  SpanWalk walk(record, end);
  walk.StepRecord();
  while (walk.AtAnyOf({kTagTie, kTagTieEnd})) walk.StepRecord();
  return walk.Length(record);
}

int StemSpanLength(const SymbolRecord* record, const uint8_t* end) {
  if (!record || record->m_dwTag != kTagStem) return 0;
  // Only zero or nonzero matters: the walk below takes in every "not~" in sequence instead of
  // counting up to this number.
  const int notes = RecU8(record, kStemNotesOffset) >> kStemNoteCountShift;
  SpanWalk walk(record, end);
  walk.StepRecord();
  while (walk.AtAnyOf({kTagBeam, kTagBeamCont, kTagTie, kTagTieEnd, kTagTuplet, kTagTupletCont})) walk.StepRecord();
  // For a stem without notes the span ends here, so records behind it are not claimed. Otherwise
  // markings ahead of the first note belong to the stem: stem 36, beam 24, fingering 18 and note
  // 18 give 96.
  if (notes != 0) {
    while (walk.Tag() && walk.Tag() != kTagNote) walk.StepRecord();
    while (walk.Tag() == kTagNote) walk.Step(NoteSpanLength(walk.Record(), end));
  }
  return walk.Length(record);
}

// Further stems count only when each follows directly on the span of the one before. Column 24,
// then twice a stem of 36 with a note of 18, gives 132.
int ColumnSpanLength(const SymbolRecord* record, const uint8_t* end) {
  if (!record || !IsColumnTag(record->m_dwTag)) return 0;
  SpanWalk walk(record, end);
  walk.StepRecord();
  while (walk.Tag() && walk.Tag() != kTagStem) walk.StepRecord();
  while (walk.Tag() == kTagStem) walk.Step(StemSpanLength(walk.Record(), end));
  return walk.Length(record);
}

uint16_t NewSymbolId(CScoreStore* store) {
  if (!store) return 0;
  // After 65535 the 16-bit counter wraps to 0, which AssignGroupId reads as "not numbered yet", so
  // it moves on to 1.
  if (++store->m_wLastSymbolId == 0) store->m_wLastSymbolId = 1;
  return store->m_wLastSymbolId;
}

uint16_t NewSymbolId(const ScoreHeader* h) { return NewSymbolId(h ? h->m_pStore : nullptr); }

void RaiseSymbolIds(CScoreStore* store, uint16_t id) {
  // Never lowers the counter: with 40 as the last id, 25 changes nothing, while 90 makes the next
  // new id 91.
  if (store && id > store->m_wLastSymbolId) store->m_wLastSymbolId = id;
}

}  // namespace vuvoze
