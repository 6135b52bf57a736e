#pragma once
// The tempo marks of the golden image: a quarter = 120, an eighth = 96 and a dotted quarter =
// 60, each drawn into a rectangle 120 x 40 (a staff space of 10) on a white image.

#include <QImage>

namespace vuvoze::test {

// The image, or a null image when the music font is missing.
QImage DrawTempoMarkScene();

}  // namespace vuvoze::test
