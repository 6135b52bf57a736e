#include "common/golden_image.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vuvoze::test {

GoldenComparison CompareWithGolden(const QImage& drawn, const QImage& golden) {
  GoldenComparison c;
  // Differences are counted in cells of half a tile; each tile is two by two cells, and the
  // tiles overlap by half, so a small glyph lies whole in one of them wherever it falls.
  constexpr int kCell = kGoldenTileSize / 2;
  const int cellsX = (golden.width() + kCell - 1) / kCell, cellsY = (golden.height() + kCell - 1) / kCell;
  std::vector<int> cells(size_t(cellsX) * size_t(cellsY), 0);
  for (int y = 0; y < golden.height(); ++y)
    for (int x = 0; x < golden.width(); ++x) {
      const QColor a = drawn.pixelColor(x, y), b = golden.pixelColor(x, y);
      const int delta =
          std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      if (delta > kGoldenChannelTolerance) {
        ++c.different;
        ++cells[size_t(y / kCell) * size_t(cellsX) + size_t(x / kCell)];
      }
      c.ink += b.lightness() < 128;
    }
  for (int cy = 0; cy < cellsY; ++cy)
    for (int cx = 0; cx < cellsX; ++cx) {
      int tile = 0;
      for (int dy = 0; dy < 2 && cy + dy < cellsY; ++dy)
        for (int dx = 0; dx < 2 && cx + dx < cellsX; ++dx)
          tile += cells[size_t(cy + dy) * size_t(cellsX) + size_t(cx + dx)];
      c.worstTile = std::max(c.worstTile, tile);
    }
  c.allowed = int(kGoldenDifferentShare * golden.width() * golden.height());
  return c;
}

}  // namespace vuvoze::test
