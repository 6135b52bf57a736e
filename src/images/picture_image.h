#pragma once
// Pictures as page images: a picture pasted from the clipboard, or a page drawn on, becomes
// an engine image of the page's kind.

#include <QImage>
#include <cstdint>

#include "images/engine_image.h"

namespace vuvoze {

// Grey level at and above which a pixel counts as paper when a picture becomes bilevel.
constexpr int kPaperLevel = 128;

// The picture as an engine image of one bit (ink where it is darker than kPaperLevel) or of
// grey levels, with the resolutions given. Null for a null picture or when memory is
// exhausted.
ImagePtr ImageFromPicture(const QImage& picture, bool bilevel, int32_t xppm, int32_t yppm);

}  // namespace vuvoze
