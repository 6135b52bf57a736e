#pragma once
// Connected components (8-connected) of an engine image: each component becomes a Shape
// holding every black pixel as a point, in the image's pixel coordinates.

#include "images/engine_image.h"
#include "textocr/shape.h"

namespace vuvoze::textocr {

// Most shapes that one labelling pass creates (merged ones included); the shape table of an
// image also holds at most a quarter of its pixels.
constexpr int kMaxShapesPerPass = 20000;
// Points of a shape made by the labelling start with room for this many, and grow by the
// larger of this and the count.
constexpr int kLabelFirstPoints = 16;
constexpr int kLabelGrowth = 100;

// The components of a bilevel image, or of an 8-bit grey image thresholded at 127 (grey
// below 127 is black). A new list in raster order of each component's topmost-leftmost pixel,
// every shape with reference count 1 and its points trimmed; an image without black pixels
// gives an empty list. Null for a missing image, another pixel type (reported through
// FatalError) or exhausted memory. When the shape table fills up, the scan stops with a
// trace and the shapes found so far are returned.
ShapeList* Blobify(const EngineImage* image);
ShapeList* BlobifyBinary(const EngineImage* image);

// A shape of the single point (x, y) with room for kLabelFirstPoints; null when out of memory.
Shape* BAllocShapestruct(int x, int y);
// Appends all points of `from` to `into`, growing it to exactly the sum when needed, and
// unites the boxes: 0, or -1 with a trace when memory runs out.
int MixShapes(const Shape* from, Shape* into);

}  // namespace vuvoze::textocr
