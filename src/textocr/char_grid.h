#pragma once
// What the character classifier sees of a shape: a small grid of black fractions resampled
// from the shape's bilevel image, its size chosen by the shape's aspect class; and the slant
// test of a whole word's image (does it lean to the right?).

#include <array>

#include "images/engine_image.h"

namespace vuvoze::textocr {

// Grid width and height of each aspect class: 0 tall, 1, 2 about square, 3 wide.
struct GridSize {
  int width;
  int height;
};
constexpr std::array<GridSize, 4> kGridSizes = {{{6, 10}, {7, 9}, {8, 8}, {10, 6}}};
constexpr int kMaxGridCells = 64;

// Fills `grid` (row-major, top row first; 0.0 white to 1.0 black) of the aspect class from a
// bilevel image of the shape's box: a copy when the sizes match; exact area resampling when a
// side is less than twice the grid's and not a multiple of it; halving through a table of
// byte pairs when the image is twice the grid (an odd last row or column ignored); block
// averaging otherwise. Returns 0. A grid that cannot be computed (memory) is left all zero.
int ImgToLum(int aspectClass, const EngineImage* image, double* grid);
// Block averaging into a gw x gh grid: 0, or -1 (trace "ShrinkToLum") leaving zeros.
int ShrinkToLum(double* grid, const EngineImage* image, int gridWidth, int gridHeight);

// Shears of the slant test (pixels of sideways shift per row).
constexpr double kSlantShearLight = 0.2;
constexpr double kSlantShearMedium = 0.25;
constexpr double kSlantShearStrong = 1.0 / 3.0;
// The sharpness of a word's column projection when each row i is shifted right by
// trunc(shear i + 0.5) pixels: the mean of the (width / 2) fullest columns, times 1000.
int SlantSharpness(const EngineImage* wordImage, double shear);
// 1 when the word leans to the right (its projection is sharper sheared than upright), 0 when
// it does not, -1 when its pixels cannot be listed.
int IsWordSlanted(const EngineImage* wordImage);

}  // namespace vuvoze::textocr
