#pragma once
// The scroll arithmetic of the score view. A score laid out as one strip of pages can be far
// taller or wider than a scroll bar's range, so each axis counts in scroll units: a scroll-bar
// position stands for `unit` device pixels, chosen so that no bar needs more than 32767
// positions, and the pixels below one unit are kept as the rest. The true device position is
// unit x position + rest; at the last position the rest may reach the last rest, so that the
// end of the layout shows exactly.
//
// Plain arithmetic, no widgets: the view copies the positions into its scroll bars and scrolls
// its picture by the pixel amounts returned.

#include <cstdint>

namespace vuvoze {

struct ScrollAxis {
  int unit = 1;        // device pixels per position
  int positions = 0;   // the bar's total size in positions (0: nothing to scroll)
  int lastRest = 0;    // the rest allowed at the last position
  int pos = 0;         // current position
  int rest = 0;        // pixels below one unit, 0..unit-1 (0..lastRest at the last position)
  int client = 0;      // client size in pixels
  int pageStep = 20;   // positions per page request
  int lineStep = 10;   // positions per line request
  int deviceSize = 0;  // the layout's size in device pixels

  // The last position: the total less the client (the bar's page).
  int Limit() const { return positions > client ? positions - client : 0; }
  // Whether there is anything to scroll (the bar is enabled).
  bool Enabled() const { return positions > client; }
  int64_t TruePosition() const { return int64_t(unit) * pos + rest; }
};

// Scroll-bar requests (the low byte of a request code is the horizontal one, the high byte the
// vertical one).
enum ScrollRequest : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,
};

class CScrollUnits {
 public:
  // Most positions a scroll bar takes.
  static constexpr int kMaxPositions = 32767;

  // Sets the layout's device size (already scaled by the zoom) for a client of cw x ch
  // pixels: units, positions, last rests and steps. The position is kept within the new
  // limits.
  void SetLayoutSize(int width, int height, int cw, int ch);
  // Scrolls by dx, dy: in positions (thumb tracking) or in pixels. dxPixels and dyPixels get
  // how far the picture moves (negative: its content moves up or left). False when nothing
  // changed (only in positions).
  bool ScrollByUnits(int dx, int dy, bool byPositions, int* dxPixels = nullptr, int* dyPixels = nullptr);
  // A scroll-bar request: code's low byte for x, high byte for y; thumb is the thumb's
  // position. True when the view scrolled.
  bool OnScroll(int code, int thumb, int* dxPixels = nullptr, int* dyPixels = nullptr);
  // After the device size changed from oldW x oldH: the point that was at anchor (device
  // pixels of the old layout; by default the old centre of the client) keeps its place in the
  // client (clamped to what the layout can show).
  void KeepScrollCentre(int oldW, int oldH, int64_t oldX, int64_t oldY, const int* anchorX = nullptr,
                        const int* anchorY = nullptr);
  // Scrolls so that device pixel (x, y) of the layout is at the top-left (clamped).
  void ScrollToDevicePoint(int64_t x, int64_t y);

  int64_t TrueX() const { return m_x.TruePosition(); }
  int64_t TrueY() const { return m_y.TruePosition(); }
  // The layout's device height as the units give it back.
  int64_t LayoutDeviceHeight() const { return LayoutDevice(m_y); }

  ScrollAxis& X() { return m_x; }
  ScrollAxis& Y() { return m_y; }
  const ScrollAxis& X() const { return m_x; }
  const ScrollAxis& Y() const { return m_y; }

 private:
  static int64_t LayoutDevice(const ScrollAxis& a) {
    return int64_t(a.positions) * a.unit + a.lastRest - int64_t(a.client) * (a.unit - 1);
  }
  static void SetAxis(ScrollAxis& a, int size, int client);
  static bool MoveByPositions(ScrollAxis& a, int delta, int* pixels);
  static void MoveByPixels(ScrollAxis& a, int64_t delta, int* pixels);
  static void SetTrue(ScrollAxis& a, int64_t value);

  ScrollAxis m_x;
  ScrollAxis m_y;
};

}  // namespace vuvoze
