#include "document/line_symbol_writer.h"

#include <memory>

#include "editor/score_editor.h"
#include "store/store_context.h"

namespace vuvoze {

namespace {

// What recognition finds is written through the editor's own tools, as the user would draw
// it. An editor of its own, with no palettes, always inserts (whatever mode the palettes of
// an open score are in) and has no view to place the marks differently.
int ApplyTool(CStoreContext* context, ScoreHeader* header, int (CScoreEditor::*tool)(int, Rect*, const CZoomRatio*),
              int toolId, const Rect& rect) {
  if (!context || !header) return 0;
  CScoreEditor editor(context->m_pStore, header);
  Rect range = rect;
  return (editor.*tool)(toolId, &range, nullptr) != kToolNothing ? 1 : 0;
}

}  // namespace

int CLineSymbolWriter::InsertTieOrSlur(ScoreHeader* header, const TieSlurRequest& request) {
  return WriteTieOrSlur(header, request);
}

int CLineSymbolWriter::InsertHairpin(ScoreHeader* header, int, int kind, const Rect& rect, CStoreContext* context) {
  return ApplyTool(context, header, &CScoreEditor::ApplyHairpinTool, kind, rect);
}

int CLineSymbolWriter::InsertTuplet(ScoreHeader* header, int, int symbol, const Rect& rect, CStoreContext* context) {
  return ApplyTool(context, header, &CScoreEditor::ApplyTupletTool, symbol, rect);
}

int CLineSymbolWriter::InsertEnding(ScoreHeader* header, int, int symbol, const Point& at, CStoreContext* context) {
  return ApplyTool(context, header, &CScoreEditor::ApplyEndingTool, symbol, Rect{at.x, at.y, at.x, at.y});
}

CLineSymbolServices::CLineSymbolServices() : m_pPreviousInserter(SetLineSymbolInserter(&m_Writer)) {}

CLineSymbolServices::~CLineSymbolServices() { SetLineSymbolInserter(m_pPreviousInserter); }

}  // namespace vuvoze
