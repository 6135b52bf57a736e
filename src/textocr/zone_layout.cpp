/*
 * Splits a page image into the images of its zones. ZoneLayout shrinks the image to tiles, takes
 * connected tiles as blocks, drops and merges blocks, then cuts the remaining ones out in reading
 * order and calls itself on each cut with tiles one pixel smaller. Block coordinates are in tiles,
 * so turning them back into pixels needs the same tw and th the tile image was built with. The
 * page width noted at level 1 also serves the merging at deeper levels.
 */
#include "textocr/zone_layout.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "images/image_ops.h"
#include "textocr/components.h"

namespace vuvoze::textocr {
namespace {

int Width(const Shape* s) { return s->right - s->left + 1; }
int Height(const Shape* s) { return s->bottom - s->top + 1; }

double HorizontalOverlap(const Shape* a, const Shape* b) {
  const int overlap = std::min(a->right, b->right) - std::max(a->left, b->left) + 1;
  return overlap > 0 ? double(overlap) / std::min(Width(a), Width(b)) : 0.0;
}

// Black pixels of the rectangle [x0, x1) x [y0, y1), clipped to the image.
long CountBlack(const EngineImage* img, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, ImgGetWidth(img));
  y1 = std::min(y1, ImgGetHeight(img));
  long n = 0;
  for (int y = y0; y < y1; ++y) n += CountBlackInRow(ImgGetRow(img, y), x0, x1);
  return n;
}

bool Inside(const Shape* a, const Shape* b, int grow) {
  return a->left >= b->left - grow && a->right <= b->right + grow && a->top >= b->top - grow &&
         a->bottom <= b->bottom + grow;
}

// Three separate grounds for a merge: close neighbours in one row of which one is small, one box
// nearly inside the other, and boxes overlapping in both directions. The small-block limits are in
// pixels, hence the factors tw and th.
bool ShouldMerge(const Shape* a, const Shape* b, int tw, int th, int pageWidth) {
  const double v = VerticalOverlapRatio(a, b), o = HorizontalOverlap(a, b);
  if (v > kSideBySideOverlap) {
    const int gapAB = b->left - a->right, gapBA = a->left - b->right;
    const bool sideBySide = (gapAB > 0 && gapAB <= kMergeReachTiles) || (gapBA > 0 && gapBA <= kMergeReachTiles);
    const bool small = Height(a) * th < kShortBlockPixels || Height(b) * th < kShortBlockPixels ||
                       Width(a) * tw < pageWidth / kNarrowBlockDivisor ||
                       Width(b) * tw < pageWidth / kNarrowBlockDivisor;
    if (sideBySide && small) return true;
  }
  if (Inside(a, b, kMergeReachTiles) || Inside(b, a, kMergeReachTiles)) return true;
  return (v > kCrossOverlapHigh && o > kCrossOverlapLow) || (o > kCrossOverlapHigh && v > kCrossOverlapLow);
}

// The first block by the top-left rule among those not taken; -1 when all are.
int FirstByTop(const ShapeList* blocks, const std::vector<bool>& used) {
  int cand = -1;
  for (int i = 0; i < blocks->count; ++i) {
    if (used[size_t(i)]) continue;
    if (cand < 0) {
      cand = i;
      continue;
    }
    const Shape* b = blocks->items[i];
    const Shape* c = blocks->items[cand];
    // A block must be more than kAboveTiles higher to win on height: against a candidate with top
    // 10, a top of 8 is not enough and 7 is. Blocks side by side are decided by their left edges.
    if (c->top - b->top > kAboveTiles || (VerticalOverlapRatio(b, c) > kBesideOverlap && b->left < c->left)) cand = i;
  }
  return cand;
}

}  // namespace

double VerticalOverlapRatio(const Shape* a, const Shape* b) {
  const int overlap = std::min(a->bottom, b->bottom) - std::max(a->top, b->top) + 1;
  return overlap > 0 ? double(overlap) / std::min(Height(a), Height(b)) : 0.0;
}

// One pass over alternating runs of light and dark rows. A dark run too short or faint for a line
// does not reset lightSinceLine, so the gap is the longest single light run between two lines, not
// a sum. A run that is too tall makes the count 0, but the gap is still delivered.
int CountTextRows(const int* rows, int rowCount, int* largestGap) {
  int lines = 0, gap = 0, lightRun = 0, lightSinceLine = 0;
  bool tooTall = false;
  int y = 0;
  while (y < rowCount) {
    if (rows[y] <= kDarkRowPixels) {
      ++lightRun;
      lightSinceLine = std::max(lightSinceLine, lightRun);
      ++y;
      continue;
    }
    lightRun = 0;
    const int start = y;
    int peak = 0;
    while (y < rowCount && rows[y] > kDarkRowPixels) peak = std::max(peak, rows[y++]);
    const int length = y - start;
    if (length >= kTextRowMaxRows) tooTall = true;
    if (length > kTextRowMinRows && peak >= kTextRowMinPeak) {
      if (lines > 0) gap = std::max(gap, lightSinceLine);
      ++lines;
      lightSinceLine = 0;
    }
  }
  if (largestGap) *largestGap = gap;
  return tooTall ? 0 : lines;
}

int ParagraphTest(const EngineImage* image) {
  const std::vector<int> rows = VertHisto(image);
  int gap = 0;
  const int lines = CountTextRows(rows.data(), int(rows.size()), &gap);
  // A lone line, a wide gap or a run too tall for text leaves the decision to the share of ink.
  if (lines >= 2 && gap < kParagraphMaxGap) return 0;
  const long black = std::accumulate(rows.begin(), rows.end(), 0L);
  const double area = double(ImgGetWidth(image)) * ImgGetHeight(image);
  return black > kPictureInk * area ? 1 : 2;
}

int BuildTileImage(EngineImage* out, const EngineImage* source, int tw, int th) {
  const int w = ImgGetWidth(source), h = ImgGetHeight(source);
  const int cols = (w + tw - 1) / tw, rowsOfTiles = (h + th - 1) / th;
  if (ImgInit(out, rowsOfTiles, cols, kPixBilevel) != kImgOk) return -1;
  const int bytes = (w + 7) / 8;
  // The rows of a band of tiles ORed together: a tile is black when a column of it is.
  std::vector<uint8_t> band(static_cast<size_t>(bytes), uint8_t(0));
  for (int ty = 0; ty < rowsOfTiles; ++ty) {
    std::fill(band.begin(), band.end(), uint8_t(0));
    const int yEnd = std::min(h, (ty + 1) * th);
    for (int y = ty * th; y < yEnd; ++y) {
      const uint8_t* row = ImgGetRow(source, y);
      for (int b = 0; b < bytes; ++b) band[size_t(b)] |= row[b];
    }
    band[size_t(bytes) - 1] &= LastByteMask(w);
    uint8_t* tiles = ImgGetRow(out, ty);
    for (int b = 0; b < bytes; ++b) {
      unsigned v = band[size_t(b)];
      if (!v) continue;
      // When a byte's pixels share one tile, any set bit blackens it. With tiles of 10, byte 0
      // (pixels 0..7) does, but byte 1 (8..15) spans two tiles and goes bit by bit.
      const int firstTile = (b * 8) / tw, lastTile = std::min(w - 1, b * 8 + 7) / tw;
      if (firstTile == lastTile) {
        SetBit(tiles, firstTile);
        continue;
      }
      while (v) {
        // v has at most 8 bits, so 24 leading zeros of the 32-bit value are constant. The loop
        // condition keeps zero away from __builtin_clz, which is undefined for it.
        const int k = __builtin_clz(v) - 24;
        v &= ~(0x80u >> k);
        SetBit(tiles, (b * 8 + k) / tw);
      }
    }
  }
  return 0;
}

int BuildZoneImage(EngineImage* out, const EngineImage* source, const Shape* block, int tw, int th) {
  const int width = Width(block) * tw, height = Height(block) * th;
  if (ImgInit(out, height, width, kPixBilevel) != kImgOk) return -1;
  ImgCopyResolution(out, source);
  ImgTrackTransform(source, out, -double(block->left) * tw, -double(block->top) * th, 0.0);
  const int sw = ImgGetWidth(source), sh = ImgGetHeight(source);
  // The block's tiles row by row, left to right; tiles side by side are copied as one span.
  std::vector<int> tilesInRow(size_t(Height(block)) + 1, 0), tileXs(size_t(block->pointCount));
  // A counting sort: counts are stored one row further on, so the running sums become the start of
  // each row in tileXs. Rows of 2 and 3 tiles give 0, 2, 5.
  for (int i = 0; i < block->pointCount; ++i) ++tilesInRow[size_t(block->points[i].y - block->top) + 1];
  for (size_t r = 1; r < tilesInRow.size(); ++r) tilesInRow[r] += tilesInRow[r - 1];
  {
    std::vector<int> fill(tilesInRow.begin(), tilesInRow.end() - 1);
    for (int i = 0; i < block->pointCount; ++i)
      tileXs[size_t(fill[size_t(block->points[i].y - block->top)]++)] = block->points[i].x;
  }
  for (int r = 0; r < Height(block); ++r) {
    const auto first = tileXs.begin() + tilesInRow[size_t(r)], last = tileXs.begin() + tilesInRow[size_t(r) + 1];
    std::sort(first, last);
    const int y0 = (block->top + r) * th, y1 = std::min(sh, y0 + th);
    for (auto t = first; t != last;) {
      auto end = t + 1;
      while (end != last && *end <= *(end - 1) + 1) ++end;
      // Tiles 3, 4, 5 and 8 make two spans, 3..5 and 8. The end is cut at the source's edge
      // because the last tile may reach past it.
      const int x0 = *t * tw, x1 = std::min(sw, (*(end - 1) + 1) * tw);
      const int dx = (*t - block->left) * tw;
      for (int y = y0; y < y1; ++y) OrBits(ImgGetRow(source, y), x0, ImgGetRow(out, r * th + y - y0), dx, x1 - x0);
      t = end;
    }
  }
  return 0;
}

// The divisor takes tiles as full even where the source ends inside them. Four tiles of 16 x 16
// with 150 black pixels give 15000 / 1024 = 14; fractions are dropped, so exceeding 10 takes a
// full 11 percent.
int ZoneDensity(int th, const EngineImage* source, const Shape* block, int tw) {
  if (block->pointCount == 0) return 0;
  long black = 0;
  for (int i = 0; i < block->pointCount; ++i) {
    const ShapePoint& t = block->points[i];
    black += CountBlack(source, t.x * tw, t.y * th, (t.x + 1) * tw, (t.y + 1) * th);
  }
  return int(black * 100 / (long(th) * block->pointCount * tw));
}

void PurgeZones(ShapeList* blocks, const EngineImage* source, int tw, int th) {
  for (int i = 0; i < blocks->count;) {
    const Shape* b = blocks->items[i];
    const int w = Width(b), h = Height(b);
    bool keep;
    // The ratios are whole numbers: 2 tiles wide and 21 high gives 10 and is no bar yet, 22 high
    // gives 11 and goes. Compact blocks are kept on their tile count, without counting pixels.
    if (h / w > kBarRatio) {
      keep = false;
    } else if (b->pointCount >= w * h / 2 && w / h <= kMaxBlockRatio && w * h > kMinCompactTiles) {
      keep = true;
    } else {
      keep = ZoneDensity(th, source, b, tw) > kMinBlockDensity;
    }
    if (keep) {
      ++i;
    } else {
      RemoveShape(blocks, i);
    }
  }
}

void MergeZones(ShapeList* blocks, int tw, int th, int pageWidth) {
  for (int i = 0; i < blocks->count; ++i) {
    for (int j = i + 1; j < blocks->count;) {
      if (!ShouldMerge(blocks->items[i], blocks->items[j], tw, th, pageWidth)) {
        ++j;
        continue;
      }
      if (JoinListItems(blocks, i, j) != 0) return;  // out of memory: the blocks stay as they are
      // Block i has grown and may now reach blocks it was too far from before, so the search
      // starts over behind it.
      j = i + 1;
    }
  }
}

int ZoneDistance(const Shape* block, const Shape* previous) {
  // A sideways shift counts as much as the drop: 3 tiles down but 20 to the side is a distance of
  // 20, so another column is not taken for the continuation.
  if (block->top > previous->bottom)
    return std::max(block->top - previous->bottom, std::abs(block->left - previous->left));
  if (VerticalOverlapRatio(block, previous) > kSideBySideOverlap && block->left > previous->right)
    return block->left - previous->right;
  // A block above and not wholly to the right is still waiting to be read; distance 0 puts it
  // next.
  if (block->bottom < previous->top && block->left <= previous->right) return 0;
  return kFarAway;
}

int NextZoneInOrder(const ShapeList* blocks, const Shape* previous, std::vector<bool>& used) {
  int chosen = -1;
  if (previous) {
    int best = kFarAway + 1;
    for (int i = 0; i < blocks->count; ++i) {
      if (used[size_t(i)]) continue;
      const int d = ZoneDistance(blocks->items[i], previous);
      if (d < best) {
        best = d;
        chosen = i;
      }
    }
    // Nothing is near enough, so the order starts again from the top of what is left. A distance
    // of exactly kNextZoneReach still follows on.
    if (best > kNextZoneReach) chosen = -1;
  }
  if (chosen < 0) chosen = FirstByTop(blocks, used);
  if (chosen >= 0) used[size_t(chosen)] = true;
  return chosen;
}

int ZoneLayout(EngineRun& run, LayoutState& state, EngineImage* image, int level, int tw, int th, ZoneShell& shell) {
  if (level == 1) {
    state.pageWidth = ImgGetWidth(image);
    state.pageHeight = ImgGetHeight(image);
  }
  // The 1 tells the caller to keep the image alive, since the shell's zone list holds only a plain
  // pointer to it.
  auto addWhole = [&] {
    shell.zones.push_back(image);
    return 1;
  };
  for (;;) {
    if (level >= 2) {
      if (ImgGetHeight(image) < kMinSplitHeight) return addWhole();
      const int kind = ParagraphTest(image);
      if (kind == 0) return addWhole();
      if (kind == 1) {
        run.EmitEvent(kEventPicture, 0, image);
        return 0;
      }
    }
    if (tw < kMinTileToSplit || th < kMinTileToSplit) return addWhole();
    ShapeListPtr blocks;
    {
      EngineImage tiles;
      if (BuildTileImage(&tiles, image, tw, th) != 0) return addWhole();  // no memory to split: read it whole
      blocks.reset(Blobify(&tiles));
    }
    if (!blocks) return addWhole();
    PurgeZones(blocks.get(), image, tw, th);
    MergeZones(blocks.get(), tw, th, state.pageWidth);
    // One block means these tiles parted nothing, so the same image is tried with smaller ones
    // until kMinTileToSplit ends the loop. The level rises too, so even a page then faces the
    // paragraph test.
    if (blocks->count == 1) {
      ++level;
      --tw;
      --th;
      continue;
    }
    if (level >= 2 && blocks->count > kMaxBlocksToSplit) return addWhole();
    std::vector<bool> used(size_t(blocks->count), false);
    const Shape* previous = nullptr;
    for (int k = 0; k < blocks->count; ++k) {
      const int i = NextZoneInOrder(blocks.get(), previous, used);
      previous = blocks->items[i];
      ImagePtr zone = NewImage();
      if (!zone || BuildZoneImage(zone.get(), image, previous, tw, th) != 0) continue;
      // Ownership passes to the shell only for an image used as it is; one that was split or
      // reported as a picture is freed here, its sub-zones being copies.
      if (ZoneLayout(run, state, zone.get(), level + 1, tw - 1, th - 1, shell) == 1)
        shell.owned.push_back(std::move(zone));
    }
    return 0;
  }
}

}  // namespace vuvoze::textocr
