#include "view/page_painter.h"

#include <QPainter>

#include "document/score_context.h"
#include "platform/gfx/draw_context.h"
#include "store/row_guards.h"

namespace vuvoze {

void PaintScorePage(CScoreContext& ctx, int row, QPainter& painter, const CZoomRatio& zoom, bool structure,
                    bool printing) {
  CRowPosition keep(&ctx, row, true);
  CDrawContext dc(&painter, printing);
  (void)zoom;
  (void)structure;
  // The page's symbols come from the editor's page drawing.
}

}  // namespace vuvoze
