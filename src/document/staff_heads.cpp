#include "document/staff_heads.h"

#include <cstring>
#include <vector>

#include "editor/signature_layout.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/row_guards.h"
#include "store/signatures.h"
#include "store/store_context.h"
#include "store/store.h"
#include "store/store_rows.h"
#include "store/staff_block.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

constexpr int kClefTypeByte = 16;
constexpr uint8_t kClefInsideStaff = 0x80;  // a clef change, not the one the staff starts with
constexpr uint8_t kTrebleClef = 1;

// Puts the row on the first record after the staff's leading barline and clef; that record,
// null when the row stands on no staff.
SymbolRecord* SkipStaffStart(ScoreHeader* h, int row) {
  if (!FirstRecord(h, row)) return nullptr;
  SymbolRecord* r = NextRecord(h, row);
  if (r && r->m_dwTag == kTagBarline) r = NextRecord(h, row);
  if (r && r->m_dwTag == kTagClef) r = NextRecord(h, row);
  return r;
}

}  // namespace

int CopyKeyAndTimeSignature(ScoreHeader* source, int sourceRow, ScoreHeader* target, int targetRow) {
  SymbolRecord* r = SkipStaffStart(source, sourceRow);
  if (!r) return -1;
  const int start = GetRecordOffset(source, sourceRow);
  int total = 0;
  if (r->m_dwTag == kTagKeySig) {
    total += r->m_nLength;
    r = NextRecord(source, sourceRow);
  }
  if (r && r->m_dwTag == kTagTimeSig) total += r->m_nLength;
  // The two stand next to each other, so they go over as one run of bytes; taken out first,
  // as opening room in the target may move the staff blocks.
  std::vector<uint8_t> bytes(static_cast<size_t>(total));
  if (total > 0) std::memcpy(bytes.data(), GetRecordArea(source, sourceRow) + start, bytes.size());

  if (!SkipStaffStart(target, targetRow)) return -1;
  if (total == 0) return 0;
  uint8_t* room = InsertRecordSpace(target, targetRow, total);
  if (!room) return 0;
  std::memcpy(room, bytes.data(), bytes.size());
  return total;
}

int CopyStaffHead(ScoreHeader* h, int targetRow, int sourceRow, bool keepClefType, int mask) {
  if (!GetCurrentRecord(h, sourceRow) || !FirstRecord(h, targetRow)) return -1;
  // The records are taken first: opening room in the target may move the staff blocks.
  std::vector<std::vector<uint8_t>> records;
  // Signatures belong to the head only up to the staff's first other symbol: a key or time
  // change inside the staff's measures is no part of what a new staff starts with.
  bool head = true;
  for (SymbolRecord* r = GetCurrentRecord(h, sourceRow); r; r = NextRecord(h, sourceRow)) {
    if (!r->m_nLength) break;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(r);
    const uint32_t tag = r->m_dwTag;
    if (tag != kTagClef && tag != kTagKeySig && tag != kTagTimeSig && tag != kTagBarline && tag != kTagStaffBegin)
      head = false;
    const bool take = (head && tag == kTagClef && (mask & kHeadClefs) && !(bytes[kClefTypeByte] & kClefInsideStaff)) ||
                      (head && tag == kTagKeySig && (mask & kHeadKeys)) ||
                      (head && tag == kTagTimeSig && (mask & kHeadTimes)) ||
                      (tag == kTagBarline && (mask & kHeadBarlines));
    if (take) records.emplace_back(bytes, bytes + r->m_nLength);
  }
  SymbolRecord* at = NextRecord(h, targetRow);
  if (at && at->m_dwTag == kTagBarline) NextRecord(h, targetRow);
  int copied = 0;
  for (std::vector<uint8_t>& bytes : records) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(bytes.data());
    if (r->m_dwTag == kTagClef && !keepClefType) bytes[kClefTypeByte] = kTrebleClef;
    uint8_t* room = InsertRecordSpace(h, targetRow, int(bytes.size()));
    if (!room) break;
    std::memcpy(room, bytes.data(), bytes.size());
    ++copied;
    if (!NextRecord(h, targetRow)) break;
  }
  // The source staff may have moved with the target's growth: the row enters it again.
  GoToStaff(h, sourceRow, GetStaffIndex(h, sourceRow));
  return copied;
}

namespace {

// The staff of the row begins with a clef (after its begin record and a leading barline);
// the row stands on it then.
bool BeginsWithClef(ScoreHeader* h, int row) {
  SymbolRecord* r = FirstRecord(h, row);
  if (r && r->m_dwTag == kTagStaffBegin) r = NextRecord(h, row);
  if (r && r->m_dwTag == kTagBarline) r = NextRecord(h, row);
  return r && r->m_dwTag == kTagClef;
}

}  // namespace

int FixStaffStartSymbols(CStoreContext& context, const bool* shown, bool* headSource) {
  ScoreHeader* h = context.GetScore();
  if (!h || !shown || !headSource || GetCursorDepth(h, kEditRow) < kDepthSystem) return 0;
  CAllRowPositions keep(&context);
  LeaveStaff(h, kEditRow);
  const int n = GetStaffCount(h, kEditRow);
  int fixed = 0;
  // One pass from staff `first` in direction `step`: the last head seen stands in row 3.
  auto pass = [&](int first, int step) {
    int head = 0;  // the length of the head row 3 stands on; 0: none yet
    int before = -1;
    for (int t = first; t >= 0 && t < n; t += step) {
      LeaveStaff(h, kEditRow);
      if (!GoToStaff(h, kEditRow, t)) return;
      const int k = GetStaffNumber(h, kEditRow);
      if (k < 0 || k >= kMaxStaffListEntries) return;
      bool clef = BeginsWithClef(h, kEditRow);
      if (clef && shown[k] && !headSource[k] && before >= 0 && headSource[before]) {
        // A staff made new starts with the plain clef of its block, no head of its own: it
        // gives way to the neighbour's.
        DeleteRecordBytes(h, kEditRow, GetCurrentRecord(h, kEditRow)->m_nLength);
        clef = false;
      }
      if (!clef && before >= 0 && shown[k] && headSource[before]) {
        // Row 3 back on the remembered head's first signature.
        if (head > 0 && GetStaffHeadLength(h, kWalkRow) > 0)
          CopyStaffHead(h, kEditRow, kWalkRow, false, kHeadSignatures);
        else
          InsertStaffClef(context, kTrebleClef);
        headSource[k] = true;
        ++fixed;
      } else if (clef && headSource[k]) {
        head = CopyCursorPosition(h, kEditRow, kWalkRow) > 0 ? GetStaffHeadLength(h, kWalkRow) : 0;
      }
      before = k;
    }
  };
  pass(0, 1);
  pass(n - 1, -1);
  return fixed;
}

int InsertStaffClef(CStoreContext& context, int type) {
  ScoreHeader* h = context.GetScore();
  const StaffBlock* staff = h ? GetStoreCursor(h, kEditRow)->m_pStaff : nullptr;
  if (!staff) return -1;
  const Rect16 r = staff->m_rcStaff;
  const int space = (r.Height() + 2) >> 2;
  const int at = InsertClef(context, {r.left + space, (r.top + r.bottom) / 2}, type);
  if (at >= 0) LayoutClef(context, at, space, kEditRow);
  return at;
}

}  // namespace vuvoze
