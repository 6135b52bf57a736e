#pragma once
// Small operations on symbol records and rectangles shared by layout, drawing, insertion and
// hit testing. Header-only and Qt-free (the store's operations use them too).
//
// A record's rectangle (+8 ... +15, staff coordinates) exists only in records of at least
// the header's 16 bytes whose tag does not end in "~" or "^"; the continuation records have
// their own fields there. Writers refuse a record too short for what they write, so no write
// reaches past a record's end.

#include <algorithm>
#include <cstdint>

#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"
#include "store/record_walk.h"
#include "store/rect16.h"
#include "store/staff_block.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

class CDrawContext;

constexpr int kSpannerStyleByte = 19;  // high nibble: slope bits of beams, tuplets, lines

// Stores the rectangle as the record's Rect16 (the low 16 bits of each edge). False, nothing
// written, for a record shorter than the record header.
inline bool SetRecordRect(SymbolRecord* record, const Rect& r) {
  if (record->m_nLength < kRecordHeaderBytes) return false;
  record->m_rcBounds = Rect16(r);
  return true;
}

// For a record whose tag does not end in "~": stores the rectangle and sets byte 19 to (byte 19
// AND 0x0F) OR highBits. False, nothing written, for a "~" record or one shorter than 20 bytes.
inline bool SetSpannerRect(SymbolRecord* record, const Rect& r, uint8_t highBits) {
  if (uint8_t(record->m_dwTag >> 24) == '~' || record->m_nLength <= kSpannerStyleByte) return false;
  record->m_rcBounds = Rect16(r);
  SetRecU8(record, kSpannerStyleByte, uint8_t((RecU8(record, kSpannerStyleByte) & 0x0F) | highBits));
  return true;
}

// Collapses the rectangle to the point (x - ax, y - ay) (left = right, top = bottom) and sets
// the anchor. False, nothing written, for a record shorter than the record header.
inline bool SetRecordPoint(SymbolRecord* record, int x, int y, int ax, int ay, int anchor) {
  if (record->m_nLength < kRecordHeaderBytes) return false;
  record->m_rcBounds = Rect16(x - ax, y - ay, x - ax, y - ay);
  record->m_nAnchorOffset = int16_t(anchor);
  return true;
}

// The record's rectangle, empty (all zero) for continuation records; returns its width.
inline int GetSymbolRect(const SymbolRecord* record, Rect* out) {
  *out = Rect{};
  if (IsContinuationTag(record->m_dwTag) || record->m_nLength < kRecordHeaderBytes) return 0;
  record->m_rcBounds.ToRect(out);
  return out->Width();
}

// The first record of the staff block with the tag whose 16-bit field at idOffset holds id (the
// two records of a marking share their id); -1.
inline int FindRecordWithId(StaffBlock* block, uint32_t tag, int idOffset, uint16_t id) {
  int found = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == tag && r->m_nLength > idOffset + 1 && RecU16(r, idOffset) == id) found = at;
    return found < 0;
  });
  return found;
}

// The rectangle with left <= right and top <= bottom (a band dragged up or left turned round).
inline Rect NormalizedRect(const Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

inline Rect OffsetRectCopy(const Rect& r, int dx, int dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
// ((left + right) / 2, (top + bottom) / 2), truncating toward zero.
inline Point RectCenter(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Any of a stem's articulation bytes 21 to 25 is set.
inline bool StemHasArticulations(const SymbolRecord* stem) {
  for (int i = 21; i <= 25; ++i)
    if (RecU8(stem, i)) return true;
  return false;
}

// A tuplet whose ratio (+24 count, +25 in the time of) is none of 2 in 3, 3 in 2, 4 in 3, 5 in
// 4, 6 in 4 and 7 in 2.
inline bool IsCustomTuplet(const SymbolRecord* tuplet) {
  const int ratio = RecU8(tuplet, 25) << 8 | RecU8(tuplet, 24);
  for (int standard : {0x0302, 0x0203, 0x0304, 0x0405, 0x0406, 0x0207})
    if (ratio == standard) return false;
  return true;
}

// The record's rectangle in device units of the page, for drawing and culling. When it is not
// empty: with a zoom, scaled (CStaffGeometry::ScaleRect) and widened to at least one unit each
// way, its anchor scaled by ScaleY; then moved by the staff's device origin; the anchor in
// device units is returned. An empty rectangle (continuation records, points) is returned as
// stored, with 0.
inline int GetRecordDeviceRect(const SymbolRecord* record, Rect* out, const CStaffGeometry& geometry) {
  GetSymbolRect(record, out);
  if (out->IsEmpty()) return 0;
  int anchor = record->m_nAnchorOffset;
  if (geometry.HasZoom()) {
    geometry.ScaleRect(*out);
    if (out->right <= out->left) out->right = out->left + 1;
    if (out->bottom <= out->top) out->bottom = out->top + 1;
    anchor = geometry.ScaleY(anchor);
  }
  *out = OffsetRectCopy(*out, geometry.m_nDevLeft, geometry.m_nDevTop);
  return anchor;
}

// Draws the layout frame of a record (editor library): only while the view option "layout
// frames" (0x2000) is set, the device rectangle is inverted in blue and outlined with the
// context's pen, and a non-zero anchor is marked by a dotted red vertical line at rect left +
// anchor across the rectangle.
// The same with the view options given (a paint takes the settings once).
void DrawLayoutFrame(CDrawContext& dc, const Rect& deviceRect, int anchor, uint32_t viewOptions);

}  // namespace vuvoze
