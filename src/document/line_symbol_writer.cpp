#include "document/line_symbol_writer.h"

#include <memory>

#include "editor/barline_layout.h"
#include "editor/score_editor.h"
#include "store/barlines.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

// The palette's ending start.
constexpr int kEndingStartTool = 16468;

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

int CLineSymbolWriter::InsertSystemStartEnding(ScoreHeader* header, int row, CStoreContext* context) {
  if (!context || !header || row != kEditRow) return 0;
  StaffBlock* block = RowStaffBlock(header, row);
  if (!block) return 0;
  // The system's opening barline is the record right after the staff's begin record.
  auto openingBarline = [&]() -> const SymbolRecord* {
    const SymbolRecord* found = nullptr;
    WalkRecords(RowStaffBlock(header, row), 0, [&](int at, SymbolRecord* r) {
      if (at == 0) return true;
      if (r->m_dwTag == kTagBarline) found = r;
      return false;
    });
    return found;
  };
  CScoreEditor editor(context->m_pStore, header);
  if (!openingBarline()) {
    // A printed system opens without a barline; the score marks an ending's start on one.
    const Rect16 staff = block->m_rcStaff;
    const int at = InsertBarline(header, {staff.left, (staff.top + staff.bottom) / 2}, kBarlineSingle);
    if (at < 0) return 0;
    LayoutBarline(editor, at);
  }
  const SymbolRecord* barline = openingBarline();
  block = RowStaffBlock(header, row);
  if (!barline || !block) return 0;
  const Rect16 staff = block->m_rcStaff;
  const int x = staff.left + (barline->m_rcBounds.left + barline->m_rcBounds.right) / 2;
  const int y = staff.top + (barline->m_rcBounds.top + barline->m_rcBounds.bottom) / 2;
  Rect range{x, y, x, y};
  return editor.ApplyEndingTool(kEndingStartTool, &range, nullptr) != kToolNothing ? 1 : 0;
}

CLineSymbolServices::CLineSymbolServices() : m_pPreviousInserter(SetLineSymbolInserter(&m_Writer)) {}

CLineSymbolServices::~CLineSymbolServices() { SetLineSymbolInserter(m_pPreviousInserter); }

}  // namespace vuvoze
