#include "editor/signature_layout.h"

#include <algorithm>

#include "notation/symbol_extents.h"
#include "store/record_stream.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/staff_signatures.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"
#include "store/system_spacing.h"

namespace vuvoze {

namespace {

constexpr uint8_t kSmallClefBit = 0x80;
constexpr int kClefBassOttavaAlta = 8;     // its "8" stands above the glyph
constexpr int kClefTrebleOttavaBassa = 7;  // its "8" hangs right of the glyph

// Key signatures: bytes of the record, glyphs and the steps of the accidentals by clef group.
constexpr int kKeyOldKindByte = 18, kKeyOldCountByte = 19, kKeyNewKindByte = 20, kKeyNewCountByte = 21;
constexpr int kKeyClefByte = 22;
constexpr int kKeySharps = 16;
constexpr int kSharpGlyph = 31, kFlatGlyph = 35, kNaturalGlyph = 39;
constexpr int kCommonTimeGlyph = 41;
constexpr int kMaxKeyAccidentals = 7;
constexpr int kKeySteps[5][2][kMaxKeyAccidentals] = {
    {{136, 133, 137, 134, 131, 135, 132}, {132, 135, 131, 134, 130, 133, 129}},  // treble
    {{134, 131, 135, 132, 129, 133, 130}, {130, 133, 129, 132, 128, 131, 127}},  // bass
    {{133, 130, 134, 131, 135, 132, 136}, {129, 132, 128, 131, 134, 137, 133}},  // mezzo-soprano
    {{135, 132, 136, 133, 137, 134, 131}, {131, 134, 130, 133, 129, 132, 128}},  // alto
    {{130, 134, 131, 135, 132, 136, 133}, {133, 136, 132, 135, 131, 134, 130}},  // tenor
};

// The step row of a clef code; a small clef change takes its full form's.
int ClefGroup(int clef) {
  switch (clef & ~kSmallClefBit) {
    case 2:
    case 8:
    case 9:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    default:
      return 0;
  }
}

// The record at `offset` of the row's staff when it has that tag and length; else null.
SymbolRecord* RecordOf(CStoreContext& context, int row, int offset, uint32_t tag, int length) {
  if (offset < 0) return nullptr;
  return CSymbolCursor(&context, row, offset).GetRecordOf(tag, length);
}

}  // namespace

int LayoutClef(CStoreContext& context, int offset, int x, int row) {
  ScoreHeader* h = context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, kTagClef, kClefRecordBytes);
  CStaffGeometry g;
  if (!r || !FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  const int code = RecU8(r, kClefTypeOffset);
  int32_t looked[kMaxLookupColumns] = {};
  LookupSymbolColumn(code, ClefGlyphLookup, looked);
  const int glyph = looked[0], percent = looked[1];
  const Size size = extents.GetSize(glyph);
  const int height = g.m_nLogHeight;
  int top = (percent * height + 50) / 100;
  // A staff set in the music font's own size centres the clef on the staff.
  if (g.m_bEntryFlag) top = (height * ((height - size.cy) >> 1) + 50) / 100;
  Rect16 box(x, top, x + size.cx, top + size.cy);
  const int plain = code & ~kSmallClefBit;
  if (plain == kClefBassOttavaAlta) box.top = int16_t(box.top - g.m_nLogSpacing);
  if (plain == kClefTrebleOttavaBassa) box.right = int16_t(box.right + g.m_nLogSpacing / 2);
  r->m_rcBounds = box;
  r->m_nAnchorOffset = int16_t(g.m_nLogUnit);
  if (row == kEditRow && SeekRecord(h, kEditRow, offset) >= 0) MakeRoomAfterClef(context);
  return offset;
}

int LayoutKeySignature(CStoreContext& context, int offset, int x, int row) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, kTagKeySig, kKeySigRecordBytes);
  CStaffGeometry g;
  if (!r || !FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  const int group = ClefGroup(RecU8(r, kKeyClefByte));
  const int oldKind = RecU8(r, kKeyOldKindByte), newKind = RecU8(r, kKeyNewKindByte);
  const int oldCount = std::min<int>(RecU8(r, kKeyOldCountByte), kMaxKeyAccidentals);
  const int newCount = std::min<int>(RecU8(r, kKeyNewCountByte), kMaxKeyAccidentals);
  Rect16 rect;
  rect.SetEmpty();
  bool written = false;
  auto run = [&](int kind, int from, int count, int glyph, int advance, int lift) {
    const int* steps = kKeySteps[group][kind == kKeySharps ? 0 : 1];
    const Size size = extents.GetSize(glyph);
    for (int k = from; k < count; ++k) {
      const int top = g.StepToY(steps[k], 0) - (size.cy >> 1) - lift;
      // A box reaches to where the next accidental starts, so a natural keeps its space.
      rect.Union(Rect16(x, top, x + advance, top + size.cy));
      written = true;
      x += advance;
    }
  };
  // Only what the new key drops is cancelled when both keys are of one kind.
  const Size natural = extents.GetSize(kNaturalGlyph);
  run(oldKind, oldKind == newKind ? newCount : 0, oldCount, kNaturalGlyph, natural.cx + (natural.cx >> 1), 0);
  const bool sharps = newKind == kKeySharps;
  const int glyph = sharps ? kSharpGlyph : kFlatGlyph;
  // A flat's bowl sits low in its glyph, so its box stands half a space higher.
  run(newKind, 0, newCount, glyph, extents.GetWidth(glyph, 0), sharps ? 0 : g.m_nLogSpacing / 2);
  if (!written) rect = Rect16(x, 0, x + g.m_nLogSpacing, g.m_nLogHeight);
  r->m_rcBounds = rect;
  return offset;
}

int LayoutTimeSignature(CStoreContext& context, int offset, int x, int row) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, kTagTimeSig, kTimeSigRecordBytes);
  CStaffGeometry g;
  if (!r || !FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  r->m_rcBounds = Rect16(x, 0, x + extents.GetWidth(kCommonTimeGlyph, 0), g.m_nLogHeight);
  return offset;
}

}  // namespace vuvoze
