/*
 * Keeps a two-axis scroll position as whole units plus a pixel rest, and converts between the two.
 * SetLayoutSize must come first, as it derives the unit and limits that every move is clamped to.
 * OnScroll turns bar requests into distances and passes them to ScrollByUnits, which moves by
 * positions or by pixels. KeepScrollCentre and ScrollToDevicePoint set an absolute pixel position
 * through SetTrue instead.
 */
#include "view/scroll_units.h"

#include <algorithm>
#include <climits>

namespace vuvoze {
namespace {

// Steps of the scroll requests: a page is the client less a strip kept in view, a line a
// tenth of the client, each at least some pixels.
constexpr int kPageOverlap = 20;
constexpr int kMinPageStep = 20;
constexpr int kLineFraction = 10;
constexpr int kMinLineStep = 10;

// Rounds down where plain division rounds toward zero: -2 / 4 gives -1, not 0. MoveByPixels relies
// on this to keep the rest from going negative when scrolling back.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

void CScrollUnits::SetAxis(ScrollAxis& a, int size, int client) {
  // Room for twice the client at the old unit keeps the unit steady while the client changes.
  const int64_t unit = (int64_t(size) + 2 * int64_t(a.unit) * client) / kMaxPositions + 1;
  a.unit = int(unit);
  a.client = client;
  a.deviceSize = size;
  // The added (unit - 1) * client makes Limit() * unit + lastRest come to size - client. With size
  // 100001, client 800 and old unit 1, the unit is 4, the total 102401, positions 25600 and
  // lastRest 1; the limit 24800 then gives 99201, exactly 100001 - 800.
  const int64_t total = int64_t(size) + (unit - 1) * client;
  a.positions = int(total / unit);
  a.lastRest = int(total - int64_t(a.positions) * unit);
  a.pageStep = std::max(kMinPageStep, client - kPageOverlap);
  a.lineStep = std::max(kMinLineStep, client / kLineFraction);
  if (size <= 0) a.positions = 0;
  // The position stays within the new limits.
  a.rest = std::min(a.rest, a.unit - 1);
  // The position number is kept, not rescaled, when the unit changes. Read TrueX and TrueY before
  // SetLayoutSize if KeepScrollCentre is to restore the place.
  if (!a.Enabled()) {
    a.pos = a.rest = 0;
  } else if (a.pos > a.Limit() || (a.pos == a.Limit() && a.rest > a.lastRest)) {
    a.pos = a.Limit();
    a.rest = a.lastRest;
  }
}

void CScrollUnits::SetLayoutSize(int width, int height, int cw, int ch) {
  if (width <= 0 || height <= 0) {
    width = height = 0;
  }
  SetAxis(m_x, width, cw);
  SetAxis(m_y, height, ch);
}

bool CScrollUnits::MoveByPositions(ScrollAxis& a, int delta, int* pixels) {
  const int64_t oldTrue = a.TruePosition();
  const int newPos = int(std::clamp<int64_t>(int64_t(a.pos) + delta, 0, a.Limit()));
  // A position is a whole unit, so the rest is 0 except at the limit, where lastRest brings the
  // end of the layout into view.
  const int newRest = newPos == a.Limit() && a.Enabled() ? a.lastRest : 0;
  if (newPos == a.pos && newRest == a.rest) {
    if (pixels) *pixels = 0;
    return false;
  }
  a.pos = newPos;
  a.rest = newRest;
  if (pixels) *pixels = int(oldTrue - a.TruePosition());
  return true;
}

void CScrollUnits::MoveByPixels(ScrollAxis& a, int64_t delta, int* pixels) {
  const int64_t oldTrue = a.TruePosition();
  int64_t rest = a.rest + delta;
  int64_t pos = a.pos + FloorDiv(rest, a.unit);
  // With unit 4, position 10 and rest 1, a delta of -3 makes the rest -2; that borrows one unit,
  // giving position 9 and rest 2, or pixel 38 instead of 41.
  rest -= FloorDiv(rest, a.unit) * a.unit;
  if (pos < 0) {
    pos = 0;
    rest = 0;
  } else if (pos > a.Limit() || (pos == a.Limit() && rest > a.lastRest)) {
    pos = a.Limit();
    rest = a.Enabled() ? a.lastRest : 0;
  }
  a.pos = int(pos);
  a.rest = int(rest);
  if (pixels) *pixels = int(oldTrue - a.TruePosition());
}

bool CScrollUnits::ScrollByUnits(int dx, int dy, bool byPositions, int* dxPixels, int* dyPixels) {
  if (!m_x.Enabled()) dx = 0;
  if (!m_y.Enabled()) dy = 0;
  if (byPositions) {
    // Both axes move before the results are combined; a direct || would skip y whenever x had
    // moved.
    const bool mx = MoveByPositions(m_x, dx, dxPixels);
    const bool my = MoveByPositions(m_y, dy, dyPixels);
    return mx || my;
  }
  MoveByPixels(m_x, dx, dxPixels);
  MoveByPixels(m_y, dy, dyPixels);
  return true;
}

bool CScrollUnits::OnScroll(int code, int thumb, int* dxPixels, int* dyPixels) {
  // The pixels (or, for the thumb and Top, positions) a request moves an axis by.
  auto delta = [thumb](const ScrollAxis& a, int request, bool* positions) -> int64_t {
    switch (request) {
      case kScrollLineUp:
        return -int64_t(a.lineStep);
      case kScrollLineDown:
        return a.lineStep;
      case kScrollPageUp:
        return -int64_t(a.pageStep);
      case kScrollPageDown:
        return a.pageStep;
      case kScrollThumbTrack:
        *positions = true;
        return int64_t(thumb) - a.pos;
      case kScrollTop:
        *positions = true;
        return -int64_t(a.pos);
      case kScrollBottom:
        // Larger than the way left in practice; MoveByPixels adds it in 64 bits and stops at the
        // limit.
        return INT_MAX;
      default:
        return 0;
    }
  };
  // For example, 0x0308 leaves x alone (kScrollEnd) and pages y down.
  const int hRequest = code & 0xFF, vRequest = code >> 8 & 0xFF;
  bool positions = false;
  const int64_t dx = delta(m_x, hRequest, &positions);
  const int64_t dy = vRequest >= kScrollEnd ? 0 : delta(m_y, vRequest, &positions);
  const int64_t oldX = TrueX(), oldY = TrueY();
  bool moved;
  if (positions) {
    moved = ScrollByUnits(int(std::clamp<int64_t>(dx, INT_MIN, INT_MAX)),
                          int(std::clamp<int64_t>(dy, INT_MIN, INT_MAX)), true);
    // Top also drops the rest.
    if (hRequest == kScrollTop) m_x.rest = 0;
    if (vRequest == kScrollTop) m_y.rest = 0;
  } else {
    ScrollByUnits(int(std::clamp<int64_t>(dx, INT_MIN, INT_MAX)), int(std::clamp<int64_t>(dy, INT_MIN, INT_MAX)),
                  false);
    moved = true;
  }
  if (dxPixels) *dxPixels = int(oldX - TrueX());
  if (dyPixels) *dyPixels = int(oldY - TrueY());
  // Pixel scrolling reports true even at a limit, so the true positions decide.
  return moved && (oldX != TrueX() || oldY != TrueY());
}

void CScrollUnits::SetTrue(ScrollAxis& a, int64_t value) {
  if (!a.Enabled()) {
    a.pos = a.rest = 0;
    return;
  }
  const int64_t most = int64_t(a.Limit()) * a.unit + a.lastRest;
  value = std::clamp<int64_t>(value, 0, most);
  a.pos = int(value / a.unit);
  a.rest = int(value % a.unit);
  if (a.pos > a.Limit()) {
    a.pos = a.Limit();
    a.rest = a.lastRest;
  }
}

void CScrollUnits::KeepScrollCentre(int oldW, int oldH, int64_t oldX, int64_t oldY, const int* anchorX,
                                    const int* anchorY) {
  // deviceSize is already the new size here, so SetLayoutSize must have run. Going from 1000 to
  // 2000 pixels with client 400 and old position 100, the centre 300 scales to 600, and taking off
  // its offset of 200 gives 400. An old size of 0 is skipped, as it would be the divisor.
  auto axis = [](ScrollAxis& a, int oldSize, int64_t oldTrue, const int* anchor) {
    if (a.client >= a.deviceSize || oldSize <= 0) return;
    const int64_t at = anchor ? *anchor : oldTrue + a.client / 2;
    // MulDiv rounds to the nearest.
    const int64_t scaled = (at * a.deviceSize * 2 + oldSize) / (2 * int64_t(oldSize));
    // The point keeps its place in the client: the pointer's, or the centre.
    SetTrue(a, scaled - (at - oldTrue));
  };
  axis(m_x, oldW, oldX, anchorX);
  axis(m_y, oldH, oldY, anchorY);
}

void CScrollUnits::ScrollToDevicePoint(int64_t x, int64_t y) {
  SetTrue(m_x, x);
  SetTrue(m_y, y);
}

}  // namespace vuvoze
