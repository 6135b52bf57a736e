/*
 * Edits a PageFormat in place, in dots at the format's resolution. The KeepContent functions work
 * out the margins after a change from an earlier copy, passed as initial. HitMarginLines names the
 * lines under a point and DragMarginLines moves those, with no limits of its own: ClampPageFormat
 * does the bounding.
 */
#include "structure/page_setup.h"

#include <algorithm>
#include <utility>

#include "platform/gfx/units.h"

namespace vuvoze {
namespace {

int16_t Word(int v) { return int16_t(v); }

// A length kept within lo..hi (lo wins when the range is empty); true when it changed.
bool Keep(int16_t& v, int lo, int hi) {
  const int kept = std::max(lo, std::min(int(v), hi));
  if (kept == v) return false;
  v = Word(kept);
  return true;
}

}  // namespace

int DetectPaperType(const PageFormat& f) {
  for (int type = kPaperLetter; type <= kPaperLegal; ++type) {
    if (GetPaperWidthDots(type, f.m_nResolution) == f.m_nWidth &&
        GetPaperHeightDots(type, f.m_nResolution) == f.m_nHeight)
      return type;
  }
  return kPaperCustom;
}

void ApplyOrientation(PageFormat& f) {
  const int narrow = std::min(f.m_nWidth, f.m_nHeight), wide = std::max(f.m_nWidth, f.m_nHeight);
  const bool landscape = f.m_nSetup2 == kLandscape;
  f.m_nWidth = Word(landscape ? wide : narrow);
  f.m_nHeight = Word(landscape ? narrow : wide);
}

void ApplyPaperType(PageFormat& f, int type) {
  f.m_nSetup1 = Word(type);
  if (type >= kPaperLetter && type <= kPaperLegal) {
    f.m_nWidth = Word(GetPaperWidthDots(type, f.m_nResolution));
    f.m_nHeight = Word(GetPaperHeightDots(type, f.m_nResolution));
  }
  ApplyOrientation(f);
}

void KeepContentAfterResize(PageFormat& f, const PageFormat& initial) {
  const int dw = f.m_nWidth - initial.m_nWidth, dh = f.m_nHeight - initial.m_nHeight;
  const int left = std::max(0, initial.m_nMarginLeft + dw / 2);
  const int top = initial.m_nMarginTop + dh / 2;
  if (top >= 0) f.m_nMarginTop = Word(top);
  const int total = initial.m_nMarginLeft + initial.m_nMarginRight + dw;
  int right = total - left;
  f.m_nMarginLeft = Word(left);
  // Half the change left too little for the right margin, so the left gives up the difference:
  // width 1000 to 900 with margins 200 and 0 gives 150 and -50, then 100 and 0, and the content
  // stays 800 wide.
  if (right < 0) {
    right = 0;
    f.m_nMarginLeft = Word(std::max(0, total));
  }
  f.m_nMarginRight = Word(right);
}

void KeepContentAfterLeftMargin(PageFormat& f, const PageFormat& initial) {
  const int content = initial.m_nWidth - initial.m_nMarginLeft - initial.m_nMarginRight;
  if (f.m_nWidth - f.m_nMarginLeft - f.m_nMarginRight == content) return;
  const int right = f.m_nWidth - content - f.m_nMarginLeft;
  if (right >= 0) {
    f.m_nMarginRight = Word(right);
    return;
  }
  // Content 800 on a page 1000 wide with the left margin at 250 would need -50 on the right, so
  // the left margin goes back to 200.
  f.m_nMarginRight = 0;
  f.m_nMarginLeft = Word(std::max(0, f.m_nWidth - content));
}

// The size is settled first because it bounds the margins; right and bottom come last and get what
// remains, so width 1000 with margins 700 and 400 ends with 300 on the right. The |= runs each
// Keep even after a change.
bool ClampPageFormat(PageFormat& f) {
  bool changed = Keep(f.m_nWidth, kMinPageDots, kMaxPageDots);
  changed |= Keep(f.m_nHeight, kMinPageDots, kMaxPageDots);
  changed |= Keep(f.m_nMarginLeft, 0, f.m_nWidth);
  changed |= Keep(f.m_nMarginRight, 0, f.m_nWidth - f.m_nMarginLeft);
  changed |= Keep(f.m_nMarginTop, 0, f.m_nHeight);
  changed |= Keep(f.m_nMarginBottom, 0, f.m_nHeight - f.m_nMarginTop);
  return changed;
}

int HitMarginLines(const PageFormat& f, int x, int y) {
  const int t = f.m_nWidth / 8;
  const int left = f.m_nMarginLeft, right = f.m_nWidth - f.m_nMarginRight;
  const int top = f.m_nMarginTop, bottom = f.m_nHeight - f.m_nMarginBottom;
  auto within = [](int v, int lo, int hi) { return lo <= v && v < hi; };
  int hit = 0;
  // Left is tested before right and wins where their zones overlap; a corner sets one bit from
  // each block, such as 0x30 for top left.
  if (within(y, top - t, bottom + t)) {
    if (within(x, left - t, left + t))
      hit |= kHitLeft;
    else if (within(x, right - t, right + t))
      hit |= kHitRight;
  }
  if (within(x, left - t, right + t)) {
    if (within(y, top - t, top + t))
      hit |= kHitTop;
    else if (within(y, bottom - t, bottom + t))
      hit |= kHitBottom;
  }
  return hit;
}

void DragMarginLines(PageFormat& f, int hit, int x, int y) {
  if (hit & kHitTop) f.m_nMarginTop = Word(y);
  // The bottom and right margins are distances from the far edge, hence the subtraction.
  if (hit & kHitBottom) f.m_nMarginBottom = Word(f.m_nHeight - y);
  if (hit & kHitLeft) f.m_nMarginLeft = Word(x);
  if (hit & kHitRight) f.m_nMarginRight = Word(f.m_nWidth - x);
}

}  // namespace vuvoze
