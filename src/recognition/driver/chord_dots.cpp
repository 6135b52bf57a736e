#include "recognition/driver/chord_dots.h"

#include <algorithm>

#include "recognition/classifiers/filled_block.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// Heads one search window holds dots for.
constexpr int kDotsPerWindow = 3;

// The dots of one head in the band's rows, from the window's left column on.
int FindHeadDots(const CRecogPage& page, int left, int top, int bottom, int least, int largest, int reach,
                 Rect* dotsBox) {
  int n = 0;
  int right = left + reach;
  for (int k = 0; k < kDotsPerWindow; ++k) {
    const int window[4] = {left, top, right, bottom};
    int out[4] = {};
    const int x = FindFilledBlock(page, window, least, largest, least, out);
    if (x <= 0) break;
    *dotsBox = UnionRect(*dotsBox, Rect{out[0], out[1], out[2], out[3]});
    ++n;
    left = x + 1;
    right = x + reach + 1;
  }
  return n;
}

// The part of box outside the intersection i: the box less i when i covers the box's whole
// height or width from one side, else the whole box (empty when i covers it all).
Rect Remainder(const Rect& box, const Rect& i) {
  const bool fullHeight = i.top <= box.top && i.bottom >= box.bottom;
  const bool fullWidth = i.left <= box.left && i.right >= box.right;
  if (fullHeight && fullWidth) return Rect{box.left, box.top, box.left, box.top};
  if (fullHeight && i.left <= box.left) return {i.right, box.top, box.right, box.bottom};
  if (fullHeight && i.right >= box.right) return {box.left, box.top, i.left, box.bottom};
  if (fullWidth && i.top <= box.top) return {box.left, i.bottom, box.right, box.bottom};
  if (fullWidth && i.bottom >= box.bottom) return {box.left, box.top, box.right, i.top};
  return box;
}

}  // namespace

void FindAugmentationDots(CStemRecord& stem, const CStaveParams& params) {
  const int b = stem.hasFilledHeads ? params.filledHeadWidth.mean : params.openHeadWidth.mean;
  const int least = b / 5, largest = 3 * b / 5 + 1, reach = 3 * b / 2;
  if (least <= 0 || !params.page) return;  // heads too small to tell a dot from noise
  int f = stem.headBox.top - (params.entry ? params.entry->spacing : 0);
  try {
    for (int i = 0; i < std::min<int>(stem.headCount, kMaxHeads); ++i) {
      CNoteRecord* head = stem.OrderedHead(i);
      if (!head) continue;
      const Rect& box = head->box;
      const int h = box.bottom - box.top;
      int top = box.top, bottom = box.bottom;
      if (head->position % 2 == 0) {
        // On a line: a dot sits in the space above or below the line.
        const int mid = (box.top + box.bottom) / 2;
        top = std::max(f, mid - h);
        bottom = std::max(f, mid + h);
      } else {
        if (head->position > kTopLinePosition - 2) top -= h / 2;  // the top space or higher
        if (head->position < kBottomLinePosition) bottom += h / 2;
      }
      Rect dots{};
      const int n = FindHeadDots(*params.page, stem.headBox.right + least, top, bottom, least, largest, reach, &dots);
      if (n >= 1) {
        head->dots = n;
        head->dotsBox = dots;
        f = dots.bottom;
      }
    }
  } catch (const CLocExc&) {
    // What was found before stays.
  }
}

void ChooseDots(CStemRecord& stem) {
  int count[kMaxChordDots + 1] = {};
  for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads); ++k) {
    const int d = stem.heads[k].dots;
    if (d >= 0 && d <= kMaxChordDots) ++count[d];
  }
  int best = 0;
  for (int d = 1; d <= kMaxChordDots; ++d)
    if (count[d] > count[best]) best = d;
  stem.dots = best;
  if (best == 0) return;
  stem.dotsRight = stem.headBox.right;
  for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads); ++k)
    if (stem.heads[k].dots == best) stem.dotsRight = std::max(stem.dotsRight, stem.heads[k].dotsBox.right);
  stem.bounds.right = std::max(stem.bounds.right, stem.dotsRight);
}

bool TrimDotsByRect(CStemRecord& stem, const Rect& rect) {
  if (stem.dots <= 0) return false;
  bool changed = false;
  for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads); ++k) {
    CNoteRecord& head = stem.heads[k];
    if (head.dots <= 0 || !RectsIntersect(head.dotsBox, rect)) continue;
    const Rect& box = head.dotsBox;
    const Rect i{std::max(box.left, rect.left), std::max(box.top, rect.top), std::min(box.right, rect.right),
                 std::min(box.bottom, rect.bottom)};
    const int w = box.Width();
    if (head.dots == 1 || i.Width() > (3 * w + 2) / 4) {
      head.dots = 0;
      changed = true;
      continue;
    }
    const Rect r = Remainder(box, i);
    const int rw = r.Width(), rh = r.Height();
    // A remainder without rows holds no dot (and gives the estimate no divisor).
    const int d = rw <= 0 || rh <= 0 ? 0 : ((rw + rh / 4) / ((rh + 1) / 2) + 2) / 3;
    if (d < head.dots) {
      head.dots = d;
      head.dotsBox = r;
      changed = true;
    }
  }
  if (changed) ChooseDots(stem);
  return changed;
}

}  // namespace vuvoze
