// Cursors of the simple tagged kinds.

#include "store/tagged_cursors.h"

#include <cstring>

#include "store/score_editor_bridge.h"
#include "store/store_context.h"

namespace vuvoze {
namespace {

// Implements the editing and searching shared by cursors whose kind is set by a tag. Insertion and
// copying touch just a record's first 18 bytes, while each FindEnd passes its end tag and id
// offset to FindEndRecord. That search walks the cursor itself forward and then puts it back, so
// callers keep their position.
constexpr int kTaggedRecordBytes = 18;
constexpr int kValueOffset = 16;
constexpr int kBeginIdOffset = 16;
constexpr int kCaretEndIdOffset = 10;  // "^" end records
constexpr uint8_t kLegatoNotApplied = 0x80;
constexpr uint8_t kLegatoPercentMask = 0x7F;

bool IsAttached(const CSymbolCursor& c) { return c.m_pContext && c.m_nRow != -1 && c.m_nOffset != -1; }

}  // namespace

int CTaggedCursor::GetRecordLength() const { return kTaggedRecordBytes; }

std::unique_ptr<CSymbolCursor> CTaggedCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CSymbolCursor);
}

int CTaggedCursor::CopyFrom(CSymbolCursor& source, const uint8_t*) {
  SymbolRecord* to = GetRecord();
  const SymbolRecord* from = source.GetRecord();
  if (!IsDetached() && IsAttached(*this) && to && from) {
    std::memcpy(to, from, kTaggedRecordBytes);
    // The copied header brings the source's tag with it, so the editor fits the record by that tag
    // and not by m_dwTag.
    m_pContext->Editor().FitTaggedSymbol(*m_pContext, to->m_dwTag, m_nOffset);
  }
  return kTaggedRecordBytes;
}

int CTaggedCursor::Insert(const Rect& pageRect, int value) {
  const int offset = InsertRecord(pageRect, m_dwTag, kTaggedRecordBytes);
  if (offset > 0) SetRecU8(GetRecord(), kValueOffset, uint8_t(value));
  return offset;
}

int FindEndRecord(CSymbolCursor& begin, uint32_t endTag, int endIdOffset) {
  const SymbolRecord* r = begin.GetRecord();
  if (!r || begin.IsDetached()) return -1;
  // Read before the search, because FindNext moves the cursor and GetRecord then yields the
  // candidate end record.
  const uint16_t id = RecU16(r, kBeginIdOffset);
  begin.m_nSaved = begin.m_nOffset;
  int found = begin.FindNext(endTag);
  while (found >= 0 && RecU16(begin.GetRecord(), endIdOffset) != id) found = begin.FindNext(endTag);
  // Restored after a hit and a miss alike; m_nSaved is overwritten, so a caller can't keep an
  // offset of its own there.
  begin.m_nOffset = begin.m_nSaved;
  return found;
}

int CSlurCursor::FindEnd() { return FindEndRecord(*this, CSlurEndCursor::kTag, kBeginIdOffset); }

SymbolRecord* CSlurCursor::SetLegato(int percent, bool applied) {
  SymbolRecord* r = GetRecord();
  if (r) SetRecU8(r, kLegatoOffset, LegatoByte(percent, applied));
  return r;
}

uint8_t CSlurCursor::LegatoByte(int percent, bool applied) {
  // 50 percent gives 0x32 when applied and 0xB2 when not; above 127 the high bits are lost, so 130
  // is stored as 2.
  return uint8_t((percent & kLegatoPercentMask) | (applied ? 0 : kLegatoNotApplied));
}

int CDynamicLineCursor::FindEnd() { return FindEndRecord(*this, CDynamicLineEndCursor::kTag, kBeginIdOffset); }
int CRitardandoCursor::FindEnd() { return FindEndRecord(*this, CRitardandoEndCursor::kTag, kCaretEndIdOffset); }
int CAccelerandoCursor::FindEnd() { return FindEndRecord(*this, CAccelerandoEndCursor::kTag, kCaretEndIdOffset); }
int CCrescendoCursor::FindEnd() { return FindEndRecord(*this, CCrescendoEndCursor::kTag, kCaretEndIdOffset); }

}  // namespace vuvoze
