/*
 * Lets the mouse move and resize items through rectangular tools, each with edge handles and a
 * body. A tool goes from armed at the press to dragging once the mouse has moved enough, and works
 * out its new rectangle in m_rcDrag while m_rect keeps the old one until the drag is over. The
 * list passes each mouse event to its tools, from the last in the list to the first; one may
 * become the primary, and the tools flagged as followers then get the same input. The press point
 * is kept in the view, so all tools of a drag measure from the same place.
 */
#include "midi/edit_tool.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "midi/event_index_list.h"
#include "midi/mid_doc.h"
#include "midi/midi_object.h"

namespace vuvoze {
namespace {

// Handles beyond a rectangle's edge are reached up to this far outside it.
constexpr int kHitMargin = 3;
// The width of an edge handle inside a rectangle wide enough for it.
constexpr int kHandleWidth = 3;

// A corner belongs to two sides, so dragging it resizes both horizontally and vertically.
bool IsLeftSide(int h) { return h == kHandleLeft || h == kHandleTopLeft || h == kHandleBottomLeft; }
bool IsRightSide(int h) { return h == kHandleRight || h == kHandleTopRight || h == kHandleBottomRight; }
bool IsTopSide(int h) { return h == kHandleTop || h == kHandleTopLeft || h == kHandleTopRight; }
bool IsBottomSide(int h) { return h == kHandleBottom || h == kHandleBottomRight || h == kHandleBottomLeft; }

// The handle width (g) and outer margin (h) of a side of length len.
void HandleSizes(int len, int* g, int* h) {
  *g = kHandleWidth;
  *h = 0;
  // Short sides move their handles outward to leave room for the body. A length of 9 gives a width
  // of 2 reaching 1 outside; 4 gives 0 reaching 3 outside; 2 gives -1, which starts the handle
  // beyond the edge.
  if (len <= 9) {
    *g = (len - 4) / 2;
    *h = kHitMargin - std::max(*g, 0);
  }
}

// Resizes the side at lo (moving it by a drag d along the axis) within the limits; the amount
// that side moves. s: 2 for a symmetric resize, else 1.
int ResizeLow(const CMidEditTool& t, int w, int d, int step, int s, int minSize, int maxSize) {
  // Moving the low side by m changes the size by -s * m, so a symmetric resize snaps each side to
  // half the step: a step of 8 moves both sides by 4.
  int m = -CMidEditTool::SnapDelta(step / s, -d);
  // With width 40 and minimum 10, a drag of 35 is held at 30, or at 15 for each side when
  // symmetric. A negative minimum switches this limit off and lets the side cross the opposite
  // one.
  if (minSize >= 0 && w - s * m < minSize) m = (w - minSize) / s;
  if (std::abs(w - s * m) > maxSize) m = (w - maxSize) / s;
  (void)t;
  return m;
}

int ResizeHigh(int w, int d, int step, int s, int minSize, int maxSize) {
  // The mirror of ResizeLow: here a positive amount makes the rectangle larger.
  int m = CMidEditTool::SnapDelta(step / s, d);
  if (minSize >= 0 && w + s * m < minSize) m = (minSize - w) / s;
  if (std::abs(w + s * m) > maxSize) m = (maxSize - w) / s;
  return m;
}

}  // namespace

uint32_t CMidEditTool::SetHandleFlags(uint32_t flags, uint32_t dirsX, uint32_t dirsY) {
  m_wDirsX = dirsX & kToolCreatorBits;
  m_wDirsY = dirsY & kToolCreatorBits;
  // Only the creator bits are replaced, so the other bits of m_wFlags survive the call.
  m_wFlags = (m_wFlags & ~kToolCreatorBits) | (flags & kToolCreatorBits);
  // A symmetric resize moves both sides, so both must offer a handle.
  if (m_wFlags & kToolSymmetricX) m_wFlags |= kToolLeft | kToolRight;
  if (m_wFlags & kToolSymmetricY) m_wFlags |= kToolTop | kToolBottom;
  return m_wFlags;
}

int CMidEditTool::HitHandle(int x, int y) const {
  const MidiRect& r = m_rect;
  if (x < r.left - kHitMargin || x > r.right + kHitMargin || y < r.top - kHitMargin || y > r.bottom + kHitMargin)
    return kHandleNone;
  int gx, hx, gy, hy;
  HandleSizes(r.right - r.left, &gx, &hx);
  HandleSizes(r.bottom - r.top, &gy, &hy);
  // A side without its flag gives its handle width to the body, but the edge itself still reports
  // that side. The callers therefore ask IsAllowed before they act on the result.
  const int l = r.left + ((m_wFlags & kToolLeft) ? gx : 0);
  const int rr = r.right - ((m_wFlags & kToolRight) ? gx : 0);
  const int t = r.top + ((m_wFlags & kToolTop) ? gy : 0);
  const int b = r.bottom - ((m_wFlags & kToolBottom) ? gy : 0);
  if (l < x && x < rr && t < y && y < b) return kHandleBody;
  // Left and right are tested before top and bottom, so a point in a corner counts as a vertical
  // edge.
  if (r.left - hx <= x && x <= r.left + gx && r.top <= y && y <= r.bottom) return kHandleLeft;
  if (r.right - gx <= x && x <= r.right + hx && r.top <= y && y <= r.bottom) return kHandleRight;
  if (r.top - hy <= y && y <= r.top + gy && r.left <= x && x <= r.right) return kHandleTop;
  if (r.bottom - gy <= y && y <= r.bottom + hy && r.left <= x && x <= r.right) return kHandleBottom;
  return kHandleNone;
}

int CMidEditTool::GetHandleCursor(int handle) const { return IsAllowed(handle) ? handle : kToolCursorArrow; }

bool CMidEditTool::Intersects(const MidiRect& r) const {
  // Strict comparisons: rectangles that merely touch don't intersect.
  return m_rect.left < r.right && r.left < m_rect.right && m_rect.top < r.bottom && r.top < m_rect.bottom;
}

int CMidEditTool::SnapDelta(int step, int delta) {
  if (step < 2) return delta;
  if (delta == 0) return 0;
  // Rounds to the nearest multiple, halves away from zero: with step 8, 11 gives 8 and 12 gives
  // 16. Division truncates toward zero, so negative values need their own branch to make -12 give
  // -16.
  if (delta > 0) return step * ((delta + step / 2) / step);
  return step * ((delta - step / 2) / step);
}

int CMidEditTool::OnLButtonDown(uint32_t, int x, int y, int handle) {
  // Followers are handed the primary's handle; otherwise the point decides.
  if (handle == kHandleNone) handle = HitHandle(x, y);
  if (!IsAllowed(handle)) {
    // A tool may swallow a press on a handle it doesn't allow. It is then only pending, so no drag
    // can start and the release is swallowed too.
    if (handle == kHandleNone || !(m_wFlags & kToolTakeDisallowed)) return kToolNotTaken;
    m_nHandle = handle;
    m_wFlags |= kToolPending;
    return kToolTaken;
  }
  m_nHandle = handle;
  m_wFlags |= kToolArmed;
  if (m_pView) {
    m_pView->m_nPressX = x;
    m_pView->m_nPressY = y;
  }
  m_rcDrag = m_rect;
  if (m_pView) m_pView->CaptureMouse(true);
  return kToolTaken;
}

int CMidEditTool::OnMouseMove(uint32_t flags, int x, int y, int handle) {
  // A move without a button only updates the cursor. It also ends a drag whose release never
  // arrived, giving the mouse capture back.
  if (!(flags & (kMouseLeft | kMouseRight))) {
    handle = HitHandle(x, y);
    if (m_pView) m_pView->SetToolCursor(GetHandleCursor(handle));
    const bool wasHeld = m_wFlags & (kToolDragging | kToolArmed);
    m_wFlags &= ~(kToolDragging | kToolArmed);
    if (wasHeld && m_pView) m_pView->CaptureMouse(false);
    return IsAllowed(handle) ? kToolTaken : kToolNotTaken;
  }
  if (!(m_wFlags & kToolDragging)) {
    if (!(m_wFlags & kToolArmed)) return kToolNotTaken;
    // A shift of one pixel is still a click, so a slightly unsteady press doesn't move the item.
    if (std::abs(x - PressX()) <= 1 && std::abs(y - PressY()) < 2) return kToolNotTaken;
    m_wFlags &= ~kToolArmed;
    m_wFlags |= kToolDragging;
    // Frame calls come in pairs: the rectangle drawn last is passed again before m_rcDrag changes,
    // and once more at the release. This first call gives the one below its partner.
    if (m_pView) m_pView->DrawDragFrame(m_rcDrag);
  }
  if (m_pView) m_pView->DrawDragFrame(m_rcDrag);
  const int dx = x - PressX(), dy = y - PressY();
  // The edge becomes a corner by the first direction of the drag: the top edge turns into the top
  // right corner for dx of 0 or more, else the top left. The flag is gone afterwards, so the
  // choice holds for the rest of the drag.
  if (m_nHandle & kHandleCornerLater) {
    const int edge = m_nHandle & ~kHandleCornerLater;
    if (edge == kHandleTop)
      m_nHandle = dx >= 0 ? kHandleTopRight : kHandleTopLeft;
    else
      m_nHandle = dx < 0 ? kHandleBottomLeft : kHandleBottomRight;
  }
  // Each move starts from the untouched m_rect and the whole distance since the press, so snapping
  // errors don't add up.
  const MidiRect& r = m_rect;
  MidiRect& f = m_rcDrag;
  // Horizontally.
  {
    const int s = (m_wFlags & kToolSymmetricX) ? 2 : 1;
    const int w = r.right - r.left;
    if (m_nHandle == kHandleBody) {
      const int d = SnapDelta(GetMoveStepX(), dx);
      f.left = r.left + d;
      f.right = r.right + d;
    } else if (IsLeftSide(m_nHandle)) {
      const int t = ResizeLow(*this, w, dx, GetResizeStepX(), s, GetMinWidth(), GetMaxWidth());
      f.left = r.left + t;
      if (s == 2) f.right = r.right - t;
    } else if (IsRightSide(m_nHandle)) {
      const int d = ResizeHigh(w, dx, GetResizeStepX(), s, GetMinWidth(), GetMaxWidth());
      f.right = r.right + d;
      if (s == 2) f.left = r.left - d;
    }
  }
  // Vertically.
  {
    const int s = (m_wFlags & kToolSymmetricY) ? 2 : 1;
    const int h = r.bottom - r.top;
    if (m_nHandle == kHandleBody) {
      const int d = SnapDelta(GetMoveStepY(), dy);
      f.top = r.top + d;
      f.bottom = r.bottom + d;
    } else if (IsTopSide(m_nHandle)) {
      const int t = ResizeLow(*this, h, dy, GetResizeStepY(), s, GetMinHeight(), GetMaxHeight());
      f.top = r.top + t;
      if (s == 2) f.bottom = r.bottom - t;
    } else if (IsBottomSide(m_nHandle)) {
      const int d = ResizeHigh(h, dy, GetResizeStepY(), s, GetMinHeight(), GetMaxHeight());
      f.bottom = r.bottom + d;
      if (s == 2) f.top = r.top - d;
    }
  }
  if (m_pView) {
    m_pView->DrawDragFrame(m_rcDrag);
    m_pView->SetToolCursor(GetHandleCursor(m_nHandle));
  }
  return kToolTaken;
}

int CMidEditTool::OnLButtonUp(uint32_t, int, int, int) {
  // This must come before the sides are swapped below, as it has to pass the same rectangle that
  // was drawn last.
  if ((m_wFlags & kToolDragging) && m_pView) m_pView->DrawDragFrame(m_rcDrag);
  if (m_wFlags & (kToolArmed | kToolDragging)) {
    m_wFlags &= ~(kToolArmed | kToolDragging);
    m_nHandle = kHandleNone;
    if (m_pView) {
      m_pView->SetToolCursor(kToolCursorArrow);
      m_pView->CaptureMouse(false);
    }
    // A side dragged past its opposite leaves the rectangle inside out; it is put in order for
    // whoever reads m_rcDrag next.
    if (m_rcDrag.right < m_rcDrag.left) std::swap(m_rcDrag.left, m_rcDrag.right);
    if (m_rcDrag.bottom < m_rcDrag.top) std::swap(m_rcDrag.top, m_rcDrag.bottom);
    return kToolTaken;
  }
  if (m_wFlags & kToolPending) {
    m_wFlags &= ~kToolPending;
    return kToolTaken;
  }
  return kToolNotTaken;
}

// ---- the tool list ----

void CMidEditToolList::AddEditTool(CMidEditTool* tool, bool atHead) {
  // The position is kept in the tool so that RemoveTool can find it without a search.
  tool->m_wListPos = atHead ? m_list.AddHead(tool) : m_list.AddTail(tool);
}

int CMidEditToolList::Count() const { return m_list.GetCount(); }

CMidEditTool* CMidEditToolList::At(uint16_t pos) const { return static_cast<CMidEditTool*>(m_list.GetAt(pos)); }

void CMidEditToolList::TakeApart(CMidEditTool* tool) {
  // The item is told while the tool still exists.
  if (tool->m_pItem) tool->m_pItem->RemoveEditTool(tool);
  delete tool;
}

void CMidEditToolList::ResetTools() {
  // The tool leaves the list before it is deleted, and the list is asked again each round because
  // taking one tool apart may remove others.
  while (!m_list.IsEmpty()) {
    auto* tool = static_cast<CMidEditTool*>(m_list.RemoveTail());
    if (tool) TakeApart(tool);
  }
  m_pPrimary = nullptr;
  m_wPrimaryPos = 0;
}

void CMidEditToolList::RemoveTool(CMidEditTool* tool) {
  // A tool whose position no longer holds it is left alone, so it isn't taken out twice.
  if (!tool || m_list.GetAt(tool->m_wListPos) != tool) return;
  if (tool == m_pPrimary) m_pPrimary = nullptr;
  m_list.RemoveAt(tool->m_wListPos);
  TakeApart(tool);
}

void CMidEditToolList::PrepareRepaint(const MidiRect& update, const MidiRect& client) {
  m_pPrimary = nullptr;
  m_wPrimaryPos = 0;
  // A full repaint drops every tool; a partial one drops just those in the updated area.
  if (update == client) {
    ResetTools();
    return;
  }
  // Collected first, since removing a tool during the walk would invalidate the position it stands
  // on.
  std::vector<CMidEditTool*> gone;
  for (uint16_t pos = m_list.GetHeadPosition(); pos; pos = m_list.NextPosition(pos)) {
    auto* tool = static_cast<CMidEditTool*>(m_list.GetAt(pos));
    if (tool && tool->Intersects(update)) gone.push_back(tool);
  }
  for (CMidEditTool* tool : gone) RemoveTool(tool);
}

void CMidEditToolList::OffsetTools(int dx, int dy, const MidiRect& rect) {
  for (uint16_t pos = m_list.GetHeadPosition(); pos; pos = m_list.NextPosition(pos)) {
    auto* tool = static_cast<CMidEditTool*>(m_list.GetAt(pos));
    // The test uses the place before the shift; tools outside rect stay where they are.
    if (!tool || !tool->Intersects(rect)) continue;
    tool->m_rect.left += dx;
    tool->m_rect.right += dx;
    tool->m_rect.top += dy;
    tool->m_rect.bottom += dy;
  }
}

bool CMidEditToolList::Dispatch(Operation op, uint32_t flags, int x, int y, bool press, bool followBit0) {
  // The tools as they stand now: a tool may take its item (and with it other tools) apart.
  std::vector<std::pair<uint16_t, CMidEditTool*>> tools;
  for (uint16_t pos = m_list.GetTailPosition(); pos; pos = m_list.PrevPosition(pos))
    tools.emplace_back(pos, static_cast<CMidEditTool*>(m_list.GetAt(pos)));
  // The list entry is compared before the tool is touched, because the pointer may belong to a
  // deleted tool. A negative kind marks a tool whose item is gone.
  auto alive = [this](const std::pair<uint16_t, CMidEditTool*>& t) {
    return t.second && m_list.GetAt(t.first) == t.second && t.second->m_nKind >= 0;
  };
  // Mouse moves reach tools with kToolMove, other events those with kToolFollows.
  const uint32_t followBit = followBit0 ? kToolMove : kToolFollows;
  bool taken = false;
  CMidEditTool* primary = m_pPrimary;
  int kindFilter = -1;
  if (!primary) {
    for (const auto& t : tools) {
      if (!alive(t)) continue;
      // After a kToolKindOnly answer, tools of other kinds are passed over, among the followers
      // too.
      if (kindFilter >= 0 && t.second->m_nKind != kindFilter) continue;
      const int r = (t.second->*op)(flags, x, y, kHandleNone);
      if (r == kToolNotTaken) continue;
      taken = true;
      // kToolTaken ends the search with no primary and no followers; an answer other than the
      // three tested here makes the tool the primary.
      if (r == kToolTaken) return true;
      if (r == kToolKindOnly) {
        if (kindFilter < 0) kindFilter = t.second->m_nKind;
        continue;
      }
      primary = t.second;
      // Only a press stores the primary for later events; otherwise it serves this call alone.
      if (press) {
        m_pPrimary = primary;
        m_wPrimaryPos = t.first;
        m_bLeft = IsLeftSide(primary->m_nHandle);
      }
      break;
    }
    if (!primary) return taken;
  } else if (m_list.GetAt(m_wPrimaryPos) == primary && primary->m_nKind >= 0) {
    const int r = (primary->*op)(flags, x, y, kHandleNone);
    if (r != kToolNotTaken) taken = true;
    if (followBit0 && primary->m_nHandle == kHandleBody) m_bLeft = x < m_view.m_nPressX;
  } else {
    m_pPrimary = nullptr;
    return false;
  }
  // The followers of the primary get the same input, with the primary's handle on a press.
  const int handle = press ? primary->m_nHandle : kHandleNone;
  for (const auto& t : tools) {
    if (t.second == primary || !alive(t) || !(t.second->m_wFlags & followBit)) continue;
    if (kindFilter >= 0 && t.second->m_nKind != kindFilter) continue;
    if ((t.second->*op)(flags, x, y, handle) != kToolNotTaken) taken = true;
  }
  return taken;
}

bool CMidEditToolList::OnMouseMove(uint32_t flags, int x, int y) {
  bool taken = Dispatch(&CMidEditTool::OnMouseMove, flags, x, y, false, true);
  m_view.ShowCursorInfo(x, y);
  return taken;
}

bool CMidEditToolList::OnLButtonDown(uint32_t flags, int x, int y) {
  // Each press chooses its primary anew.
  m_pPrimary = nullptr;
  return Dispatch(&CMidEditTool::OnLButtonDown, flags, x, y, true, false);
}

bool CMidEditToolList::OnLButtonUp(uint32_t flags, int x, int y) {
  // A drag of many events is one undo step; a click that dragged nothing leaves the undo and
  // redo histories alone.
  bool dragging = false;
  // This has to be read before the release is dispatched, because OnLButtonUp clears
  // kToolDragging.
  for (uint16_t pos = m_list.GetHeadPosition(); pos && !dragging; pos = m_list.NextPosition(pos)) {
    auto* tool = static_cast<CMidEditTool*>(m_list.GetAt(pos));
    dragging = tool && (tool->m_wFlags & kToolDragging);
  }
  CMidDoc* doc = dragging ? m_view.ToolDocument() : nullptr;
  if (doc) doc->BeginUndoGroup();
  m_bDispatching = true;
  bool taken = Dispatch(&CMidEditTool::OnLButtonUp, flags, x, y, false, false);
  m_bDispatching = false;
  if (doc) doc->EndUndoGroup();
  // The primary lasts from press to release; the next move then asks all tools again.
  m_pPrimary = nullptr;
  m_wPrimaryPos = 0;
  // Tools whose items went during the release are taken out now.
  std::vector<CMidEditTool*> dead;
  for (uint16_t pos = m_list.GetHeadPosition(); pos; pos = m_list.NextPosition(pos)) {
    auto* tool = static_cast<CMidEditTool*>(m_list.GetAt(pos));
    if (tool && tool->m_nKind < 0) dead.push_back(tool);
  }
  for (CMidEditTool* tool : dead) RemoveTool(tool);
  return taken;
}

bool CMidEditToolList::OnLButtonDblClk(uint32_t flags, int x, int y) {
  m_pPrimary = nullptr;
  return Dispatch(&CMidEditTool::OnLButtonDblClk, flags, x, y, false, false);
}

bool CMidEditToolList::OnRButtonDown(uint32_t flags, int x, int y) {
  m_pPrimary = nullptr;
  return Dispatch(&CMidEditTool::OnRButtonDown, flags, x, y, false, false);
}

bool CMidEditToolList::OnRButtonUp(uint32_t flags, int x, int y) {
  m_pPrimary = nullptr;
  return Dispatch(&CMidEditTool::OnRButtonUp, flags, x, y, false, false);
}

}  // namespace vuvoze
