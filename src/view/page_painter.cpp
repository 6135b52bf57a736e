#include "view/page_painter.h"

#include <QPainter>

#include "editor/score_drawer.h"
#include "editor/score_editor.h"
#include "platform/gfx/draw_context.h"
#include "scorecontext/score_context.h"
#include "store/row_guards.h"

namespace vuvoze {

void PaintScorePage(CScoreContext& ctx, int row, QPainter& painter, const CZoomRatio& zoom, bool structure,
                    bool printing) {
  // The structure display comes with the structure dialogs; the page is drawn as it stands.
  (void)structure;
  CRowPosition keep(&ctx, row, true);
  CDrawContext dc(&painter, printing);
  // A score being edited shows its editing state (the insertion in progress, Edit Shape).
  if (auto* editor = dynamic_cast<CScoreEditor*>(&ctx))
    editor->DrawPage(row, dc, zoom, false);
  else
    DrawScorePage(ctx, row, dc, zoom, false);
}

}  // namespace vuvoze
