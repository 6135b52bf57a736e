#pragma once
// Forward mapping of a bilevel picture: every black source pixel sets the pixel it lands on in
// a larger frame, turning the picture counterclockwise. Used by Rotate (rotate.h).

#include "images/engine_image.h"

namespace vuvoze {

// Initialises dst as an nw x nh bilevel image and turns src by the angle whose cosine and sine
// are c and s about the centres of both frames. Source pixel (x, y) lands on column
// int((x - w/2) c + (y - h/2) s + nw/2) and row int((y - h/2) c - (x - w/2) s + nh/2) (w/2,
// h/2, nw/2 and nh/2 in integers), evaluated in that order; what lands outside the frame is
// lost and pixels nothing lands on stay white. 0 or the code of ImgInit.
int ForwardMap(EngineImage* dst, const EngineImage* src, double c, double s, int nw, int nh);

}  // namespace vuvoze
