// View > Go To: a score part, a page or a measure by number, in this view or a new one.

#include <algorithm>

#include "document/emf_doc.h"
#include "platform/gui/doctemplate.h"
#include "store/measure_numbers.h"
#include "store/staff_line.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "structure/score_dialogs.h"
#include "view/emf_view.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

// Application flags: the status-bar pane clicked before Go To (1 part, 2 page, 3 measure).
constexpr uint32_t kGoToPaneMask = 0x300;
// The mask keeps two bits, so after the shift the pane is 0 to 3, and 0 means no pane was clicked.
constexpr int kGoToPaneShift = 8;

// The offset of the first barline record of the staff numbered `measure`; -1 when none.
int FindBarline(StaffBlock* staff, int measure) {
  int at = -1;
  // Starting at -1 lets the first step land on the first record. The length test comes before the
  // read because the measure number takes two bytes, and a shorter barline record does not hold
  // them.
  for (SymbolRecord* r = StepRecordInBlock(staff, &at); r; r = StepRecordInBlock(staff, &at))
    if (r->m_dwTag == kTagBarline && r->m_nLength > kBarlineMeasureOffset + 1 &&
        RecI16(r, kBarlineMeasureOffset) == measure)
      return at;
  return -1;
}

}  // namespace

void CEMFView::OnGoTo(uint32_t) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  CommitTextEditAndRedraw();
  ScoreHeader* h = ed->GetScore();
  GoToData d;
  // A click on the status bar's part, page or position pane opens the dialog on that kind.
  if (const uint32_t pane = m_env.appFlags ? (m_env.appFlags() & kGoToPaneMask) >> kGoToPaneShift : 0) {
    // Flags of 0x200 give pane 2 and so kind 1, the page. Clearing them lets a later Go To without
    // a click open on the kind kept here.
    m_env.goToKind = int(pane) - 1;
    if (m_env.clearAppFlags) m_env.clearAppFlags(kGoToPaneMask);
  }
  d.m_nKind = m_env.goToKind;
  const int part = std::max(GetPartIndex(h, m_nRow), 0);
  d.m_aUpper[kGoToPart] = std::max(GetPartCount(h), 1);
  d.m_aCurrent[kGoToPart] = part + 1;
  d.m_aUpper[kGoToPage] = std::max(GetPageCount(h, m_nRow), 1);
  d.m_aCurrent[kGoToPage] = std::max(GetPageIndex(h, m_nRow), 0) + 1;
  {
    // The locator counts measures from 1, while the dialog shows display numbers. GoToTarget turns
    // the chosen one back with FromDisplayMeasure.
    CMeasureLocator here(ed, m_nRow);
    const int current = std::max(here.m_nBar, 1);
    const int last = std::max(here.LastMeasureOfPart(part), 1);
    d.m_aLower[kGoToMeasure] = ed->ToDisplayMeasure(1);
    d.m_aUpper[kGoToMeasure] = ed->ToDisplayMeasure(last);
    d.m_aCurrent[kGoToMeasure] = ed->ToDisplayMeasure(std::min(current, last));
  }
  d.m_bNewView = m_doc.m_nScoreViews < 2;
  if (!ScoreDialogs().RunGoTo(d)) return;
  m_env.goToKind = d.m_nKind;

  CEMFView* target = this;
  if (d.m_bNewView && m_doc.m_nScoreViews < 2) {
    CMDIChildWnd* frame = GetTemplate().CreateNewFrame(m_doc);
    // Without a new frame, or when its active view is of another class, the jump happens in this
    // view.
    if (auto* view = frame ? dynamic_cast<CEMFView*>(frame->GetActiveView()) : nullptr) target = view;
  }
  target->GoToTarget(d.m_nKind, d.m_aCurrent[d.m_nKind]);
}

// Moves the view's own row first, then copies its position to the edit row and scrolls. A part,
// page or measure that cannot be reached returns before the copy and the scroll.
void CEMFView::GoToTarget(int kind, int number) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  ScoreHeader* h = ed->GetScore();
  m_tracker.m_rect = {};
  const int row = m_nRow;
  Point target{0, 0};
  if (kind == kGoToMeasure) {
    const int measure = ed->FromDisplayMeasure(number);
    CMeasureLocator locator(ed, row);
    if (locator.FindMeasure(measure, locator.m_nPart, 0, 0) < 0) return;
    locator.GoTo();
    Rect staff, band;
    StaffBlock* block = ed->GetStaffBlock(row);
    // Without a matching barline the target stays at 0, 0, the page's top-left corner.
    const int at = block ? FindBarline(block, measure) : -1;
    if (at >= 0 && ed->GetStaffBand(row, &staff, &band)) {
      // The barline's top-left on the page, with a staff's height of room above and before it.
      const Rect16& r = reinterpret_cast<SymbolRecord*>(ed->GetStaffRecords(row) + at)->m_rcBounds;
      // With the staff at left 100, the barline at 300 within it and a height of 40, x becomes
      // 360; near the page edge it stops at 0.
      const int height = staff.Height();
      target = {std::max(0, staff.left + r.left - height), std::max(0, staff.top + r.top - height)};
    }
  } else {
    // Number 3 as a part means index 2 and its first page; as a page it means index 2 within the
    // row's current part.
    const int part = kind == kGoToPart ? number - 1 : GetPartIndex(h, row);
    const int page = kind == kGoToPart ? 0 : number - 1;
    LeaveToHeader(h, row);
    // Part and page must both be reached, but a page without a system or staff is still shown.
    if (!GoToPart(h, row, part) || !GoToPage(h, row, page)) return;
    if (GoToSystem(h, row, 0)) GoToStaff(h, row, 0);
  }
  if (row != kEditRow) CopyCursorPosition(h, row, kEditRow);
  ScrollToPagePoint(target.x, target.y);
}

void CEMFView::ScrollToMark() {
  CScoreEditor* ed = Editor();
  if (!ed || IsImagePane()) return;
  const ErrorCheckMark& mark = ed->m_ErrorMark;
  if (mark.m_nCleared) return;
  ScoreHeader* h = ed->GetScore();
  const int row = m_nRow;
  LeaveToHeader(h, row);
  if (!GoToPart(h, row, mark.m_nPart) || !GoToPage(h, row, mark.m_nPage)) return;
  if (GoToSystem(h, row, mark.m_nSystem)) GoToStaff(h, row, mark.m_nStaff);
  if (row != kEditRow) CopyCursorPosition(h, row, kEditRow);
  const Rect& r = mark.m_rcMeasure;
  // The room left above and before the measure is its own height: a top of 200 and a height of 80
  // scroll to 120.
  ScrollToPagePoint(std::max(0, r.left - r.Height()), std::max(0, r.top - r.Height()));
}

void CEMFView::ScrollToPagePoint(int x, int y) {
  // The layout is redone first because the row may now be on another page, and the scrollbar tests
  // below depend on it.
  Relayout();
  if (m_scroll.Y().Enabled() || (m_nLayout == kLayoutHorizontal && m_scroll.X().Enabled()))
    ScrollToRowPoint(m_nRow, m_zoomRatio.Scale(x), m_zoomRatio.Scale(y));
  UpdateLayoutButtons();
  update();
}

}  // namespace vuvoze
