#pragma once
// The fonts of text styles at the scale of a page and a view.

#include "platform/gfx/device_units.h"
#include "platform/gfx/font_faces.h"

namespace vuvoze {

class CStoreContext;
struct TextStyle;

// The style's font scaled for a page: the style's height and width (LOGFONT values of the
// screen's reference resolution, font_faces.h) in page units of the resolution of the row's
// page format, then through the zoom when one is given; a height that came out 0 is -1.
// Every other field as the style has it.
LogFont ScaleFont(const TextStyle& style, CStoreContext& context, int row, const CZoomRatio* zoom);

}  // namespace vuvoze
