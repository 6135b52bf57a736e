#pragma once
// Skew detection: the angle at which the rows of a page's black pixels project most sharply.

#include <cstdint>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze {

// The black pixels of a bilevel image, row by row (top row first), x ascending.
struct PointRows {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::vector<uint16_t>> rows;
};

// Fills `points` from a bilevel image: 1 when it has no black pixel, 0 otherwise, -1 when
// memory runs out or the image is not bilevel.
int img2ptimg(PointRows* points, const EngineImage* img);
// The projection of the points onto the vertical axis of a frame turned by `angle` degrees:
// `out` gets one bin per projected row (at angle 0 one bin per image row with its black
// count). The number of bins, or -1 when memory runs out.
int VertHistoAngle(const PointRows& points, double angle, std::vector<int>* out);
// The page's skew in degrees: the angle that Rotate (forward mapping) must turn it by to make
// its lines horizontal. Bilevel pages wider than 1000 and higher than 100 pixels are measured
// at half size; grey8 pages on their threshold at 127. 0 for a page without black pixels;
// -1000 on failure or for other pixel types.
double Deskew(const EngineImage* img);

}  // namespace vuvoze
