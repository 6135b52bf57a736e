// Tempo marks: the record, its cursor and the tempo conversions. The drawing is in
// tempo_mark_draw.cpp.

#include "store/tempo_marks.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "store/record_tags.h"
#include "store/score_editor_bridge.h"
#include "store/store_context.h"

namespace vuvoze {
namespace {

// Creates, copies and edits tempo mark records and converts between their beat and quarter notes
// per minute. Both directions go through NoteValueToTicks and MulDivRound: reading multiplies by
// the beat's ticks, and storing divides by them, so a beat without a duration has to be refused
// first.
constexpr int kValueCodeMask = 0xFF;
constexpr int kDotShift = 8;
constexpr int kDotMask = 0x0F;
// The tempo-mark layout places the mark at a staff x given as it is.
constexpr int kLayoutAtStaffX = 1;

// a x b / c rounded to the nearest, halves away from zero; c must not be 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  // The product is formed in 64 bits so that it can't overflow for the tempos and ticks passed
  // here; half takes the sign of c, which lets the next line round away from zero for either sign.
  const int64_t product = a * b;
  const int64_t half = c / 2;
  return (product >= 0) == (c > 0) ? (product + half) / c : (product - half) / c;
}

}  // namespace

uint32_t NoteValueToTicks(uint16_t value) {
  if (value == kQuarterNoteValue) return kQuarterTicks;
  int code = value & kValueCodeMask;
  if (code == 0) code = kQuarterNoteValue;
  if (code < kLongestNoteValue || code > kShortestNoteValue) return 0;
  uint32_t base = kQuarterTicks;
  if (code > kQuarterNoteValue) base >>= code - kQuarterNoteValue;
  if (code < kQuarterNoteValue) base <<= kQuarterNoteValue - code;
  uint32_t ticks = base;
  // Each dot adds half of the addition before it: 0x0104 gives 0x4000 + 0x2000 = 0x6000, and
  // 0x0204 gives 0x7000. For the shortest codes the shifted part reaches 0 and further dots add
  // nothing.
  for (int i = 1; i <= (value >> kDotShift & kDotMask); ++i) ticks += base >> i;
  return ticks;
}

// The divisor is the constant quarter, so a value without a duration yields 0 here, not the -1 of
// GetQuarterTempo.
int QuarterTempoOf(int bpm, uint16_t value) { return int(MulDivRound(bpm, NoteValueToTicks(value), kQuarterTicks)); }

uint32_t CTemkCursor::GetTag() const { return kTagTempoMark; }
int CTemkCursor::GetRecordLength() const { return kTempoMarkBytes; }

std::unique_ptr<CSymbolCursor> CTemkCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CTemkCursor);
}

int CTemkCursor::CopyFrom(CSymbolCursor& source, const uint8_t*) {
  SymbolRecord* to = GetRecord();
  const SymbolRecord* from = source.GetRecord();
  if (!IsDetached() && m_pContext && m_nRow != -1 && m_nOffset != -1 && to && from) {
    std::memcpy(to, from, kTempoMarkBytes);
    // The rectangle was copied too, so the left edge handed to the layout is the source's.
    m_pContext->Editor().LayoutTempoMark(*m_pContext, m_nRow, m_nOffset, to->m_rcBounds.left, kLayoutAtStaffX);
  }
  return kTempoMarkBytes;
}

int CTemkCursor::NewDetached() { return CreateDetached(kTagTempoMark, kTempoMarkBytes); }

int CTemkCursor::Insert(const Rect& pageRect, int value, int bpm) {
  const int offset = InsertRecord(pageRect, kTagTempoMark, kTempoMarkBytes);
  if (offset > 0) {
    SymbolRecord* r = GetRecord();
    SetRecU16(r, kTempoBpmOffset, uint16_t(bpm > 0 ? bpm : kDefaultBpm));
    SetRecU16(r, kTempoBeatOffset, uint16_t(value > 0 ? value : kQuarterNoteValue));
  }
  return offset;
}

int CTemkCursor::GetQuarterTempo() const {
  const SymbolRecord* r = GetRecord();
  if (!r) return -1;
  const uint32_t ticks = NoteValueToTicks(RecU16(r, kTempoBeatOffset));
  if (ticks == 0) return -1;
  const int bpm = RecU16(r, kTempoBpmOffset) ? RecU16(r, kTempoBpmOffset) : kDefaultBpm;
  return int(MulDivRound(bpm, ticks, kQuarterTicks));
}

int CTemkCursor::SetQuarterTempo(int quarterTempo, uint16_t value) {
  SymbolRecord* r = GetRecord();
  if (!r) return -1;
  if ((value & kValueCodeMask) == 0) value = uint16_t((value & ~kValueCodeMask) | kQuarterNoteValue);
  const uint32_t ticks = NoteValueToTicks(value);
  if (ticks == 0) return -1;
  // The inverse of GetQuarterTempo, but rounding can shift a round trip: quarter tempo 100 with a
  // dotted quarter stores 67, which reads back as 101.
  const int bpm = int(MulDivRound(std::abs(quarterTempo), kQuarterTicks, ticks));
  SetRecU16(r, kTempoBeatOffset, value);
  SetRecU16(r, kTempoBpmOffset, uint16_t(bpm));
  return bpm;
}

}  // namespace vuvoze
