#include "editor/record_ops.h"

#include "editor/view_settings.h"
#include "platform/gfx/draw_context.h"

namespace vuvoze {
namespace {

const QColor kFrameInvertColour(0, 0, 255);  // the rectangle is inverted with blue
const QColor kAnchorColour(255, 0, 0);       // the anchor line is red and dotted

}  // namespace

void DrawLayoutFrame(CDrawContext& dc, const Rect& deviceRect, int anchor, uint32_t viewOptions) {
  if (!(viewOptions & kViewLayoutFrames)) return;
  dc.InvertRect(deviceRect, kFrameInvertColour);
  dc.FrameRect(deviceRect);
  if (anchor == 0) return;
  CPenSelector pen(dc, Qt::DotLine, 0, kAnchorColour);
  int x = deviceRect.left + anchor;
  dc.MoveTo(x, deviceRect.top);
  dc.LineTo(x, deviceRect.bottom);
}

}  // namespace vuvoze
