#pragma once
// Rotation of engine images by any angle, and the in-place three-shear rotation of packed DIBs.
//
// Angles are in degrees. Counterclockwise and clockwise refer to the image as displayed, row 0
// at the top.

#include <cstdint>
#include <span>

#include "images/engine_image.h"

namespace vuvoze {

// Turns a bilevel or grey8 source into dst (which must not be src), recording the transform:
//  - exactly 90: a quarter turn counterclockwise; -90 clockwise; 180 a half turn; 0 a copy
//    (after bringing the angle into (-180, 180] once);
//  - any other angle, bilevel with a non-zero fill flag: forward mapping, which turns the
//    picture counterclockwise into a frame that holds it, white around;
//  - any other angle otherwise (grey8, or bilevel with fill 0): inverse mapping, which turns
//    the picture clockwise, the area outside the source white with fill 1 and black with 0.
// Resolutions are copied unchanged. 0; -4 for other pixel types (message "Image type not
// supported"); the code of ImgInit.
int Rotate(EngineImage* dst, const EngineImage* src, double angle, int fill);
// In place through Rotate with fill 1; for exactly 90 or -90 the resolutions are exchanged.
// 0 or -1.
int RotateImage(EngineImage* img, int angle);

// The three-shear rotation of a DIB's pixels within their frame: turns the picture clockwise
// by `angle`; what leaves the frame is lost. Vacated pixels of rows below 8 bits are all ones
// (white in a {black, white} palette), of 8 bits and more all zeros; 32-bit columns are not
// moved. `pixels` holds the rows when they are not right after the header and palette of
// `dib`. 1 when done, 0 when `enable` is 0, -1 when the DIB fails its checks.
int RotateDibShear(std::span<uint8_t> dib, double angle, int enable, std::span<uint8_t> pixels = {});
// RotateDibShear on an engine image's block (same size); nothing when `enable` is 0.
void ShearRotate(EngineImage* img, int angle, int enable);

}  // namespace vuvoze
