#include "common/golden_image.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>

namespace vuvoze::test {

GoldenComparison CompareWithGolden(const QImage& drawn, const QImage& golden) {
  GoldenComparison c;
  for (int y = 0; y < golden.height(); ++y)
    for (int x = 0; x < golden.width(); ++x) {
      const QColor a = drawn.pixelColor(x, y), b = golden.pixelColor(x, y);
      const int delta =
          std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      c.different += delta > kGoldenChannelTolerance;
      c.ink += b.lightness() < 128;
    }
  c.allowed = int(kGoldenDifferentShare * golden.width() * golden.height());
  return c;
}

}  // namespace vuvoze::test
