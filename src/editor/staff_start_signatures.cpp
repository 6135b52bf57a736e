/*
 * Enters the opening clefs, keys and time signature of a score through row 0. ApplyToAllStaves
 * walks the systems of a score-part and runs ApplyStaffStartSignatures on them, which reads the
 * codes of a staff from resource blocks, inserts and lays out the clef, then sets the key against
 * it. ApplyToAllStaves puts row 0 back; the other two entry points leave it moved.
 */
#include "editor/staff_start_signatures.h"

#include "editor/signature_layout.h"
#include "editor/system_walk.h"
#include "platform/core/resources.h"
#include "scorecontext/score_context.h"
#include "store/row_guards.h"
#include "store/signatures.h"
#include "store/staff_frame.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

namespace {

constexpr int kClefBlocks = 240;
constexpr int kKeyBlocks = 260;
constexpr int kAnyStavesTemplate = 14;
constexpr int kDefaultStartClef = 1;
constexpr int kEntryFlagClefInset = 20;  // page units, on a staff in the music font's own size
constexpr int kTimeSignatureSpaces = 4;

// Entry i of a block of signed 16-bit values; `fallback` past its end.
int BlockEntry(int id, int i, int fallback) {
  const auto data = FindResourceData(uint32_t(id));
  const size_t at = size_t(i) * 2;
  // Values are stored low byte first. In a block of 6 bytes entry 2 is read from bytes 4 and 5,
  // while entry 3 would need bytes 6 and 7 and gives the fallback.
  if (i < 0 || at + 2 > data.size()) return fallback;
  return int16_t(data[at] | data[at + 1] << 8);
}

}  // namespace

int StaffStartClef(int n, int staff) {
  return BlockEntry(kClefBlocks + n, n == kAnyStavesTemplate ? 0 : staff, kDefaultStartClef);
}

int StaffStartKey(int n, int staff) { return n == kAnyStavesTemplate ? 0 : BlockEntry(kKeyBlocks + n, staff, 0); }

int ApplyStaffStartSignatures(CScoreContext& context, int n) {
  ScoreHeader* h = context.GetScore();
  if (GetCursorDepth(h, kEditRow) < kDepthSystem) return 0;
  LeaveStaff(h, kEditRow);
  const int staves = GetStaffCount(h, kEditRow);
  for (int b = 0; b < staves; ++b) {
    CStaffGeometry g;
    if (!GoToStaff(h, kEditRow, b) || !FillStaffGeometry(context, kEditRow, &g, nullptr)) continue;
    const int x = g.m_bEntryFlag ? kEntryFlagClefInset : g.m_nLogSpacing;
    const int clef = InsertClef(context, {g.m_nLogLeft + x, g.m_nLogTop}, StaffStartClef(n, b));
    if (clef < 0) continue;
    LayoutClef(context, clef, x, kEditRow);
    const int key = StaffStartKey(n, b);
    // Fetched after LayoutClef, because the key starts at the right edge of the laid-out clef.
    const SymbolRecord* r = CSymbolCursor(&context, kEditRow, clef).GetRecord();
    // A key of 0x1003 splits into 16 and 3, three sharps.
    if (key != 0 && r) InsertKeySignatureRecord(context, r->m_rcBounds.right, key >> 8 & 0xFF, key & 0xFF);
  }
  return 1;
}

int ApplyToAllStaves(CScoreContext& context, int n) {
  ScoreHeader* h = context.GetScore();
  CRowPosition keep(&context, kEditRow, true);
  const int part = GetPartIndex(h, kEditRow);
  if (part < 0) return 0;
  ForEachSystemOfPart(context, kEditRow, part, [&] { ApplyStaffStartSignatures(context, n); });
  return 1;
}

int InsertInitialTimeSignature(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  const int part = GetPartIndex(h, kEditRow);
  if (part < 0) return -1;
  LeaveToHeader(h, kEditRow);
  CStaffGeometry g;
  if (!GoToPart(h, kEditRow, part) || !GoToPage(h, kEditRow, 0) || !GoToSystem(h, kEditRow, 0) ||
      !GoToStaff(h, kEditRow, 0) || !FillStaffGeometry(context, kEditRow, &g, nullptr))
    return -1;
  return InsertTimeSignature(context, {g.m_nLogLeft + kTimeSignatureSpaces * g.m_nLogSpacing, g.m_nLogTop}, 0, 4, 0);
}

}  // namespace vuvoze
