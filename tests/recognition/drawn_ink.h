#pragma once
// Small drawn pages for the tests of shape tracing: boxes, slanted bands, thick strokes, discs
// and arcs, set into a page whose run stores Geo() then holds.

#include <functional>
#include <vector>

namespace vuvoze::test {

class Ink {
 public:
  // Pixels x0 .. x1 - 1, y0 .. y1 - 1.
  Ink& Box(int x0, int y0, int x1, int y1);
  // Columns x0 .. x1 - 1; in column x the rows from y0 + rounded((x - x0) * slope), over
  // `thickness` rows.
  Ink& Band(int x0, int y0, int x1, double slope, int thickness);
  // The pixels within width / 2 of the segment from (xa, ya) to (xb, yb).
  Ink& Stroke(int xa, int ya, int xb, int yb, double width);
  // The pixels within r of (cx, cy).
  Ink& Disc(int cx, int cy, double r);
  // The ring between radii r0 and r1 around (cx, cy), above its centre (upper) or below it.
  Ink& HalfRing(int cx, int cy, double r0, double r1, bool upper);
  // Pixels x0 .. x1 - 1, y0 .. y1 - 1 white whatever else is drawn there.
  Ink& Erase(int x0, int y0, int x1, int y1);

  bool operator()(int x, int y) const;

 private:
  std::vector<std::function<bool(int, int)>> m_shapes;
  std::vector<std::function<bool(int, int)>> m_erased;
};

// Builds the run stores of Geo() from a page of width x height with the ink; false when
// they cannot be built.
bool DrawInk(int width, int height, const Ink& ink);

}  // namespace vuvoze::test
