#include "document/staff_measures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ui.h"
#include "store/record_stream.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"
#include "store/text_pool.h"
#include "store/voice_structure.h"

namespace vuvoze {
namespace {

constexpr uint32_t kBarlinesDiffer = 61471;  // "Numbers of barlines in systems aren't equal ..."

// Records whose right edge belongs to the notes they reach, not to their own drawing.
constexpr uint32_t kSpanningTags[] = {kTagCrescendo, kTagAccelerando, kTagTrill,          kTagSlur, kTagTuplet,
                                      kTagPedalLine, kTagOttava,      kTagDynamicLine,    kTagTie,  kTagTieEnd,
                                      kTagTrillEnd,  kTagSlurEnd,     kTagDynamicLineEnd, kTagBeam};
// Curves: the x of their four control points (16-bit words).
constexpr uint32_t kCurveTags[] = {kTagSlur, kTagSlurEnd, kTagTie, kTagTieEnd};
constexpr int kCurvePointX[] = {22, 26, 30, 34};
// Continuation records of lines that keep an x distance from their begin record.
constexpr uint32_t kLineContinuationTags[] = {kTagOttavaEnd, kTagRitardandoEnd, kTagCrescendoEnd, kTagAccelerandoEnd,
                                              kTagPedalLineEnd};

template <size_t N>
bool OneOf(uint32_t tag, const uint32_t (&tags)[N]) {
  for (uint32_t t : tags)
    if (t == tag) return true;
  return false;
}

bool IsMeasureStart(uint32_t tag) { return tag == kTagBarline || tag == kTagStaffBegin; }
bool IsSignature(uint32_t tag) { return tag == kTagClef || tag == kTagKeySig || tag == kTagTimeSig; }

// The record at `offset` of a staff's stream; null past its end or on a record of no length.
const SymbolRecord* RecordAt(const uint8_t* stream, int used, int offset) {
  if (offset < 0 || offset + kRecordHeaderBytes > used) return nullptr;
  const auto* r = reinterpret_cast<const SymbolRecord*>(stream + offset);
  return r->m_nLength && offset + r->m_nLength <= used ? r : nullptr;
}

const StaffBlock* RowStaff(ScoreHeader* h, int row) {
  const StoreCursor* c = h ? GetStoreCursor(h, row) : nullptr;
  return c && c->m_nDepth >= kDepthStaff ? c->m_pStaff : nullptr;
}

int Scale(int x, int sourceWidth, int sourceLeft, int targetWidth, int targetLeft) {
  return targetLeft + (x - sourceLeft) * targetWidth / sourceWidth;
}

// The room of the measure starting at `offset` in a stream (see GetMeasureSpace).
int MeasureSpace(const uint8_t* stream, int used, int width, int offset, int* left) {
  int from = 0, to = width;
  for (int off = 0; off < offset;) {
    const SymbolRecord* r = RecordAt(stream, used, off);
    if (!r) break;
    if (!IsContinuationTag(r->m_dwTag)) from = r->m_rcBounds.right;
    off += r->m_nLength;
  }
  for (int off = offset;;) {
    const SymbolRecord* r = RecordAt(stream, used, off);
    if (!r || r->m_dwTag == kTagStaffEnd) break;
    if (r->m_dwTag == kTagBarline) {
      to = r->m_rcBounds.left;
      break;
    }
    off += r->m_nLength;
  }
  if (left) *left = from;
  return std::min(width, to) - from;
}

// The string of pool id `id` in the source row's staff, stored in the target row's staff;
// the new id (0 when there is none or it does not fit).
int CarryString(CStoreContext& context, int targetRow, int sourceRow, int id) {
  if (id <= 0) return 0;
  CTextPool source(&context, sourceRow);
  const char* text = source.GetText(id);
  if (!text) return 0;
  const std::string copy = text;  // the target's pool may grow into a new place
  const int style = source.GetStyleIndex(id, false);
  CTextPool target(&context, targetRow);
  const int now = target.Add(copy.c_str());
  if (now > 0) target.SetStyleIndex(now, style);
  return now;
}

}  // namespace

int CountStaffBarlines(ScoreHeader* h, int row) {
  const StaffBlock* staff = RowStaff(h, row);
  if (!staff) return 0;
  int n = 0;
  for (int off = 0; const SymbolRecord* r = RecordAt(staff->RecordArea(), staff->m_nUsed, off); off += r->m_nLength)
    n += r->m_dwTag == kTagBarline;
  return n;
}

bool CheckSystemBarlines(CStoreContext& context, int row, bool next) {
  ScoreHeader* h = context.GetScore();
  if (!RowStaff(h, row)) return false;
  CAllRowPositions keep(&context);
  const int count = CountStaffBarlines(h, row);
  if (!StepSystemInPart(h, row, next ? kStepNext : -1) || !GoToStaff(h, row, 0)) return false;
  if (count > 0 && CountStaffBarlines(h, row) == count) return true;
  MessageBoxId(kBarlinesDiffer, kMbOk | kMbIconStop);
  return false;
}

int GetMeasureSpace(ScoreHeader* h, int row, int offset, int* left) {
  const StaffBlock* staff = RowStaff(h, row);
  if (!staff) return 0;
  return MeasureSpace(staff->RecordArea(), staff->m_nUsed, staff->m_rcStaff.right - staff->m_rcStaff.left, offset,
                      left);
}

void ScaleRecordX(uint8_t* record, int sourceWidth, int sourceLeft, int targetWidth, int targetLeft) {
  if (sourceWidth <= 0) return;
  auto* r = reinterpret_cast<SymbolRecord*>(record);
  const uint32_t tag = r->m_dwTag;
  const int left = r->m_rcBounds.left, right = r->m_rcBounds.right;
  const int newLeft = Scale(left, sourceWidth, sourceLeft, targetWidth, targetLeft);
  const int newRight = OneOf(tag, kSpanningTags) ? Scale(right, sourceWidth, sourceLeft, targetWidth, targetLeft)
                                                 : newLeft + (right - left);
  r->m_rcBounds.left = int16_t(newLeft);
  r->m_rcBounds.right = int16_t(newRight);
  if (OneOf(tag, kCurveTags) && r->m_nLength >= kCurvePointX[3] + 2)
    for (int at : kCurvePointX)
      SetRecI16(record, at, int16_t(Scale(RecI16(record, at), sourceWidth, sourceLeft, targetWidth, targetLeft)));
}

int CopyStaffByMeasures(CStoreContext& context, int targetRow, int sourceRow) {
  ScoreHeader* h = context.GetScore();
  const StaffBlock* sourceStaff = RowStaff(h, sourceRow);
  if (!sourceStaff || !RowStaff(h, targetRow)) return -1;
  // The source is read from a copy of its stream: the target's growth may move blocks.
  const std::vector<uint8_t> source(sourceStaff->RecordArea(), sourceStaff->RecordArea() + sourceStaff->m_nUsed);
  const int used = int(source.size());
  const int sourceWidth = sourceStaff->m_rcStaff.right - sourceStaff->m_rcStaff.left;

  int copied = 0;
  int p = 0, measures = 0;
  bool head = true;  // before the source's first symbol that is no clef or signature
  for (;;) {
    // The source measure begins after its barline; the clef and signatures that begin the
    // staff are the target's own, later changes are music of the measure.
    while (const SymbolRecord* r = RecordAt(source.data(), used, p)) {
      if (IsMeasureStart(r->m_dwTag))
        ++measures;
      else if (!(head && IsSignature(r->m_dwTag)))
        break;
      p += r->m_nLength;
    }
    const SymbolRecord* first = RecordAt(source.data(), used, p);
    if (!first || first->m_dwTag == kTagStaffEnd) break;
    head = false;

    // The target measure of the same number, after its barline and its own clef and
    // signatures.
    const StaffBlock* target = RowStaff(h, targetRow);
    int q = 0, passed = 0;
    bool ranOut = false;
    while (passed < measures) {
      const SymbolRecord* r = RecordAt(target->RecordArea(), target->m_nUsed, q);
      if (!r || r->m_dwTag == kTagStaffEnd) {
        ranOut = true;
        break;
      }
      passed += IsMeasureStart(r->m_dwTag);
      q += r->m_nLength;
    }
    if (ranOut) break;
    while (const SymbolRecord* r = RecordAt(target->RecordArea(), target->m_nUsed, q)) {
      if (!IsSignature(r->m_dwTag)) break;
      q += r->m_nLength;
    }

    int sourceLeft = 0, targetLeft = 0;
    const int sourceSpace = MeasureSpace(source.data(), used, sourceWidth, p, &sourceLeft);
    const int targetSpace = GetMeasureSpace(h, targetRow, q, &targetLeft);
    for (const SymbolRecord* r;
         (r = RecordAt(source.data(), used, p)) && r->m_dwTag != kTagBarline && r->m_dwTag != kTagStaffEnd;
         p += r->m_nLength) {
      if (sourceSpace <= 0 || targetSpace <= 0) continue;
      if (SeekRecord(h, targetRow, q) < 0) return copied;
      uint8_t* room = InsertRecordSpace(h, targetRow, r->m_nLength);
      if (!room) return copied;
      std::memcpy(room, r, r->m_nLength);
      const uint32_t tag = r->m_dwTag;
      if (!IsContinuationTag(tag)) {
        ScaleRecordX(room, sourceSpace, sourceLeft, targetSpace, targetLeft);
      } else if (OneOf(tag, kLineContinuationTags)) {
        SetRecI16(room, kCaretDistanceOffset, int16_t(RecI16(room, kCaretDistanceOffset) * targetSpace / sourceSpace));
      }
      // Strings live in each staff's own pool: the copy takes its string along.
      const int idOffset = IsColumnTag(tag) ? kColumnLyricOffset : tag == kTagText ? kTextIdOffset : -1;
      if (idOffset >= 0 && r->m_nLength >= idOffset + 2) {
        SetRecI16(room, idOffset, 0);
        const int id = CarryString(context, targetRow, sourceRow, RecI16(r, idOffset));
        SetRecI16(GetRecordArea(h, targetRow) + q, idOffset, int16_t(id));
      }
      q += r->m_nLength;
      ++copied;
    }
  }
  return copied;
}

}  // namespace vuvoze
