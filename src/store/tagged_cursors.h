#pragma once
// Cursors of the symbol kinds that need no behaviour beyond the symbol cursor base: clefs,
// dynamics, tempo words, trills, slurs, dynamic lines, pedal marks, fingerings, bowings,
// breath marks, the begin and end records of ritardando, accelerando and crescendo lines, and
// tuplet heads.
//
// CTaggedCursor serves them all with its tag as a member; one small leaf class per kind fixes
// that tag, so that a cursor of the right class can be made from a tag (pasting, CreateNew)
// and the kind's few searches have a home. Palette marks, whose identity is a value byte at
// +16, are inserted through CTaggedCursor::Insert.
//
// Record fields read or written here (offsets from the record's start):
//   palette marks                  +16 the symbol's value (with the tag: the palette symbol)
//   "cres", "acct", "ritt" (26)    +16 group id shared with the end record
//   "cre^", "acc^", "rit^" (20)    +10 group id of the begin record
//   "slur", "slu-" (42)            +16 id shared by both records; "slur" +19 low 7 bits the
//                                  legato extension in percent, bit 7 set when not applied
//   "dyna", "dyn-" (22)            +16 id shared by both records

#include <cstdint>
#include <memory>
#include <new>

#include "store/record_tags.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

class CTaggedCursor : public CSymbolCursor {
 public:
  CTaggedCursor() = default;
  // Attaches as the base does and serves `tag`.
  CTaggedCursor(uint32_t tag, CStoreContext* context, int row, int offset)
      : CSymbolCursor(context, row, offset), m_dwTag(tag) {}

  uint32_t GetTag() const override { return m_dwTag; }
  // 18 for every tag: the header, the value byte and one more, also of kinds whose records are
  // longer.
  int GetRecordLength() const override;
  // A base cursor (tag 0); each leaf class makes one of its own class.
  std::unique_ptr<CSymbolCursor> CreateNew() const override;
  // Attached to the store: copies 18 bytes from the source's record and has the editor fit
  // the record to its palette glyph. A detached cursor copies nothing. 18 in every case.
  int CopyFrom(CSymbolCursor& source, const uint8_t* data) override;

  // A new 18-byte record of the tag where the page rectangle's left edge belongs, its value
  // byte (+16) set. Its offset; -1 (nothing written) when the insertion fails.
  int Insert(const Rect& pageRect, int value);

  uint32_t m_dwTag = 0;
};

// A CTaggedCursor whose tag is fixed by its class Leaf (Leaf::kTag).
template <class Leaf>
class CTaggedLeaf : public CTaggedCursor {
 public:
  explicit CTaggedLeaf(CStoreContext* context = nullptr, int row = -1, int offset = -1)
      : CTaggedCursor(Leaf::kTag, context, row, offset) {}
  std::unique_ptr<CSymbolCursor> CreateNew() const override {
    return std::unique_ptr<CSymbolCursor>(new (std::nothrow) Leaf());
  }
};

// The end record of a begin record: forward from the begin record (the cursor's record), the
// first record of `endTag` whose 16-bit id at `endIdOffset` equals the begin record's id at
// +16; its offset, -1. The cursor stays on the begin record.
int FindEndRecord(CSymbolCursor& begin, uint32_t endTag, int endIdOffset);

struct CClefCursor : CTaggedLeaf<CClefCursor> {
  static constexpr uint32_t kTag = kTagClef;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CDynamicCursor : CTaggedLeaf<CDynamicCursor> {
  static constexpr uint32_t kTag = kTagDynamic;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CTempoWordCursor : CTaggedLeaf<CTempoWordCursor> {
  static constexpr uint32_t kTag = kTagTempoWord;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CTrillCursor : CTaggedLeaf<CTrillCursor> {
  static constexpr uint32_t kTag = kTagTrill;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CSlurCursor : CTaggedLeaf<CSlurCursor> {
  static constexpr uint32_t kTag = kTagSlur;
  using CTaggedLeaf::CTaggedLeaf;
  // The "slu-" with the same id after it.
  int FindEnd();
  // Stores the legato percent at +19, bit 7 set when `applied` is false; the record, or null.
  SymbolRecord* SetLegato(int percent, bool applied);
  // The legato byte of a slur and of its "slu-": the percent's low seven bits, bit 7 set when
  // the legato is not applied.
  static constexpr int kLegatoOffset = 19;
  static uint8_t LegatoByte(int percent, bool applied);
};
struct CSlurEndCursor : CTaggedLeaf<CSlurEndCursor> {
  static constexpr uint32_t kTag = kTagSlurEnd;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CDynamicLineCursor : CTaggedLeaf<CDynamicLineCursor> {
  static constexpr uint32_t kTag = kTagDynamicLine;
  using CTaggedLeaf::CTaggedLeaf;
  int FindEnd();
};
struct CDynamicLineEndCursor : CTaggedLeaf<CDynamicLineEndCursor> {
  static constexpr uint32_t kTag = kTagDynamicLineEnd;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CPedalMarkCursor : CTaggedLeaf<CPedalMarkCursor> {
  static constexpr uint32_t kTag = kTagPedalMark;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CFingeringCursor : CTaggedLeaf<CFingeringCursor> {
  static constexpr uint32_t kTag = kTagFingering;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CBowingCursor : CTaggedLeaf<CBowingCursor> {
  static constexpr uint32_t kTag = kTagBowing;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CBreathCursor : CTaggedLeaf<CBreathCursor> {
  static constexpr uint32_t kTag = kTagBreath;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CRitardandoCursor : CTaggedLeaf<CRitardandoCursor> {
  static constexpr uint32_t kTag = kTagRitardando;
  using CTaggedLeaf::CTaggedLeaf;
  int FindEnd();
};
struct CRitardandoEndCursor : CTaggedLeaf<CRitardandoEndCursor> {
  static constexpr uint32_t kTag = kTagRitardandoEnd;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CAccelerandoCursor : CTaggedLeaf<CAccelerandoCursor> {
  static constexpr uint32_t kTag = kTagAccelerando;
  using CTaggedLeaf::CTaggedLeaf;
  int FindEnd();
};
struct CAccelerandoEndCursor : CTaggedLeaf<CAccelerandoEndCursor> {
  static constexpr uint32_t kTag = kTagAccelerandoEnd;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CCrescendoCursor : CTaggedLeaf<CCrescendoCursor> {
  static constexpr uint32_t kTag = kTagCrescendo;
  using CTaggedLeaf::CTaggedLeaf;
  int FindEnd();
};
struct CCrescendoEndCursor : CTaggedLeaf<CCrescendoEndCursor> {
  static constexpr uint32_t kTag = kTagCrescendoEnd;
  using CTaggedLeaf::CTaggedLeaf;
};
struct CTupletCursor : CTaggedLeaf<CTupletCursor> {
  static constexpr uint32_t kTag = kTagTuplet;
  using CTaggedLeaf::CTaggedLeaf;
  // Writes the ratio shown (count, in the time of) into the head at +24 and +25 and into +12
  // and +13 of every "tup~" after it with the head's id. A service of the score editor: the
  // editor library defines it. 1; 0 without a "tupl" record.
  int SetDisplay(int count, int inTimeOf);
};

}  // namespace vuvoze
