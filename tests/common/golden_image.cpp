#include "common/golden_image.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vuvoze::test {

GoldenComparison CompareWithGolden(const QImage& drawn, const QImage& golden) {
  GoldenComparison c;
  const int tilesX = (golden.width() + kGoldenTileSize - 1) / kGoldenTileSize;
  std::vector<int> tiles(size_t(tilesX) * size_t((golden.height() + kGoldenTileSize - 1) / kGoldenTileSize), 0);
  for (int y = 0; y < golden.height(); ++y)
    for (int x = 0; x < golden.width(); ++x) {
      const QColor a = drawn.pixelColor(x, y), b = golden.pixelColor(x, y);
      const int delta =
          std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      if (delta > kGoldenChannelTolerance) {
        ++c.different;
        int& tile = tiles[size_t(y / kGoldenTileSize) * size_t(tilesX) + size_t(x / kGoldenTileSize)];
        c.worstTile = std::max(c.worstTile, ++tile);
      }
      c.ink += b.lightness() < 128;
    }
  c.allowed = int(kGoldenDifferentShare * golden.width() * golden.height());
  return c;
}

}  // namespace vuvoze::test
