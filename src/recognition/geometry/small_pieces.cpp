/*
 * Collects a small piece of ink by flood filling from the black pixels of a row span, and gives up
 * with an empty list as soon as the piece outgrows the limit; InSpeck asks the same for a single
 * pixel.
 */
#include "recognition/geometry/small_pieces.h"

#include <algorithm>

#include "recognition/geometry/print_weight.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

std::vector<std::pair<int, int>> SmallPieceAt(const CRecogPage& page, int x0, int x1, int y, int most) {
  auto black = [&](int x, int yy) {
    return x >= 0 && yy >= 0 && x < page.Width() && yy < page.Height() && IsBlackAt(page, x, yy);
  };
  std::vector<std::pair<int, int>> piece, stack;
  for (int x = x0; x < x1; ++x)
    if (black(x, y)) stack.push_back({x, y});
  if (stack.empty()) return piece;
  int l = stack.front().first, r = l, t = y, b = y;
  auto inPiece = [&](int x, int yy) { return std::find(piece.begin(), piece.end(), std::pair{x, yy}) != piece.end(); };
  while (!stack.empty()) {
    const auto [x, yy] = stack.back();
    stack.pop_back();
    if (inPiece(x, yy)) continue;
    piece.push_back({x, yy});
    l = std::min(l, x), r = std::max(r, x), t = std::min(t, yy), b = std::max(b, yy);
    // r - l is the width less one: with most = 4, columns 10 to 13 pass and 10 to 14 do not.
    if (r - l >= most || b - t >= most) return {};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (black(x + dx, yy + dy) && !inPiece(x + dx, yy + dy)) stack.push_back({x + dx, yy + dy});
  }
  return piece;
}

bool InSpeck(const CRecogPage& page, int x, int y) { return !SmallPieceAt(page, x, x + 1, y, kSpeckPixels).empty(); }

}  // namespace vuvoze
