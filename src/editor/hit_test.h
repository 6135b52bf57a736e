#pragma once
// Hit testing: which record of a staff lies under a page point, what a mouse press means for
// the edit mode and tool, and the stem click-selection of the tools that work on several
// stems.
//
// Points are page units of the row's current page; record rectangles are staff coordinates
// (relative to the staff block's own rectangle). A hit is a rectangle that holds the point
// with its left and top edges and without its right and bottom edges, so a rectangle of no
// width never hits. Continuation records ("~", "^") have no rectangle and are never hit.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

class CScoreContext;

// The spanners that a press may reach through other symbols, in the order they win among
// themselves: a record whose tag is not here always wins over one whose tag is.
inline constexpr uint32_t kSpannerPriority[] = {
    kTagGuitarChord, kTagTempoMark, kTagAccelerando, kTagCrescendo,      kTagRitardando, kTagSfzd,
    kTagTie,         kTagTieEnd,    kTagTuplet,      kTagTrill,          kTagTrillEnd,   kTagPedalLine,
    kTagSlur,        kTagSlurEnd,   kTagDynamicLine, kTagDynamicLineEnd, kTagBeam};
// The index of the tag in kSpannerPriority; -1 when it is not a listed spanner.
int SpannerPriority(uint32_t tag);

// The record under the point on the row's current staff: the first hit, replaced by a later
// hit whose priority is not greater (so an unlisted record wins over a listed spanner and
// over an earlier unlisted one; among spanners the smaller index wins, equal ones go to the
// later record). The staff-begin record is never tested. *pt becomes the point in staff
// coordinates. The record's offset with the row standing on it; -1 when nothing is hit or
// the row stands on no staff.
int FindRecordAtPoint(CScoreContext& context, int row, Point* pt);

// What a mouse press does, as the bits the score view acts on.
enum MouseDownBits : int {
  kPressStartsBand = 0x01,     // a rubber band starts at the press
  kPressSelectsLive = 0x02,    // it selects while it moves (all voices); tuplets repaired
  kPressSelectsAtEnd = 0x04,   // it selects when released
  kPressAppliesTool = 0x08,    // the tool is applied to the band's rectangle on release
  kPressKeepsBand = 0x10,      // the band stays on screen after the release
  kPressAssignsVoice = 0x20,   // the symbol at the press takes the current voice
};
// The behaviour word of a press with the palette mode word, the current tool and the mouse
// buttons held (kMouseLeft, kMouseRight).
int GetMouseDownBehaviour(uint32_t paletteMode, int toolId, unsigned mouseButtons);

// The stem at the page point of row 0's staff (rows 0 and 3 kept) selected or deselected
// with its chord column; the staff, system and page marks follow (a staff left without
// selected stems loses them). *nowSelected the new state. The stem's offset, -1 when none.
int ToggleStemSelection(CScoreContext& context, Point page, uint8_t* nowSelected);
// The page rectangle of a record of row 0's staff.
Rect GetRow0RecordPageRect(CScoreContext& context, int offset);
// The "text" record of the row's staff whose rectangle holds the page point; -1.
int FindTextAt(CScoreContext& context, int row, Point page);

}  // namespace vuvoze
