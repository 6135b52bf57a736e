#include "sequencer/staff_panes.h"

#include <QPainter>
#include <algorithm>

#include "platform/gfx/draw_context.h"
#include "platform/gui/bars.h"
#include "scorecontext/score_context.h"
#include "scorecontext/staff_velocities.h"
#include "scorecontext/tempo_buffer.h"
#include "store/record_walk.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// The row the controllers walk with, so that no view's row moves.
constexpr int kPaneRow = 3;
constexpr int kKeyRowMask = 0x3;
constexpr int32_t kVelocityMax = 127;
// Staff panes snap points one staff unit apart.
constexpr double kStaffPaneTolerance = 1;
// The whole curve shows: one pixel a step, far more units a step than a staff holds.
constexpr int kWholeStep = 1;
constexpr double kWholeUnitsPerStep = 100;

ScorePos StaffPosOf(uint32_t key) { return key & ~(uint32_t(kKeyRowMask) << kRowKeyShift); }

}  // namespace

CGrCtStaffPane::CGrCtStaffPane(QWidget* view, CScoreContext& context, uint32_t key, int kind, bool lineView)
    : CGrCtPaneWnd(view), CGrCtPane(key, kind), m_context(context), m_bLineView(lineView) {
  // The key in hexadecimal names the window, as the pane manager knows it.
  setObjectName(QString::asprintf("%X", key));
  // No scroll bars and no margins: the plot is the staff's band.
  ControllerPaneFrame frame;
  frame.vScroll = frame.hScroll = false;
  frame.leftMargin = frame.topMargin = 0;
  frame.tolerance = kStaffPaneTolerance;
  SetFrame(frame);
  ControllerPaneStyle style;
  if (kind == kPanesTempo) {
    // Tempo: a step curve drawn point by point, level unless Shift is held.
    style.pointMode = true;
    style.constrain = true;
  } else {
    // Velocity: a bar per stem whose height the stroke sets.
    style.bars = true;
    style.pointMode = false;
  }
  style.autoPointSize = true;
  style.highlight = context.m_Panes.DisplayMode();
  SetStyle(style);
  for (int state : {0, 1}) {
    const QColor plot = ColorFromRef(context.m_Panes.WindowPlot(state));
    const QColor graph = ColorFromRef(context.m_Panes.WindowGraph(state));
    SetColors(state, {plot, graph, Qt::black, plot, plot, graph});
  }
  // A line view shows the staff below through the plot.
  if (lineView) setAttribute(Qt::WA_OpaquePaintEvent, false);
  hide();
  Reload();
}

StaffBlock* CGrCtStaffPane::OwnStaff(CScoreContext& context) {
  int part = 0, page = 0, system = 0, staff = 0;
  if (!context.UnpackPosition(&part, &page, &system, &staff, StaffPosOf(m_dwKey), kPaneRow)) return nullptr;
  return RowStaffBlock(context.GetScore(), kPaneRow);
}

void CGrCtStaffPane::Reload() {
  StaffBlock* block = OwnStaff(m_context);
  const int width = block ? std::max(1, int(block->m_rcStaff.Width())) : 1;
  const int32_t top = m_nKind == kPanesTempo ? CGrCtTempoBuffer::kMaxTempo : kVelocityMax;
  SetRanges(0, width, m_nKind == kPanesTempo ? CGrCtTempoBuffer::kMinTempo : 0, top);
  Points().SetSize(0);
  if (m_nKind == kPanesTempo) {
    if (CGrCtTempoBuffer* tempo = m_context.m_pTempoBuffer.get(); tempo && block) {
      tempo->SelectStaffInRow(block, kPaneRow, m_dwKey);
      tempo->CopyCurveTo(Points());
    }
  } else {
    LoadStaffVelocities(block, Points());
  }
  Points().m_bModified = false;
  SetVerticalScale(kWholeStep, kWholeUnitsPerStep, top);
  SetHorizontalScale(kWholeStep, kWholeUnitsPerStep, 0);
  ResetValueView();
}

bool CGrCtStaffPane::StoreValues(CScoreContext& context) {
  StaffBlock* block = OwnStaff(context);
  if (!block) return false;
  if (m_nKind == kPanesTempo) {
    CGrCtTempoBuffer* tempo = context.m_pTempoBuffer.get();
    if (!tempo) return false;
    tempo->SelectStaffInRow(block, kPaneRow, m_dwKey);
    tempo->StorePoints(Points());
  } else {
    StoreStaffVelocities(block, Points());
  }
  return true;
}

void CGrCtStaffPane::ShowWindow(bool show) {
  CGrCtPane::ShowWindow(show);
  setVisible(show);
}

void CGrCtStaffPane::MoveWindow(const Rect& r) {
  CGrCtPane::MoveWindow(r);
  setGeometry(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
}

void CGrCtStaffPane::ApplyState() {
  SetDisplayMode(m_context.m_Panes.DisplayMode());
  // The manager's state 1 is the active pane while highlighting is on.
  SetActiveLook(m_bHighlight, true);
  SetColors(m_bHighlight ? 1 : 0, {ColorFromRef(m_dwPlot), ColorFromRef(m_dwGraph), Qt::black, ColorFromRef(m_dwPlot),
                                   ColorFromRef(m_dwPlot), ColorFromRef(m_dwGraph)});
}

void CGrCtStaffPane::OnActivated() {
  // The manager knows which pane was active before; the editor's row goes to this staff.
  if (m_context.m_Panes.Find(m_dwKey) == this) m_context.m_Panes.SetActive(m_dwKey);
  m_context.GoToPosition(StaffPosOf(m_dwKey), kEditRow);
}

void CGrCtStaffPane::DrawBackground(QPainter& painter) {
  if (!m_bLineView) CGrCtPaneWnd::DrawBackground(painter);
}

void CGrCtStaffPane::LinkWith(CGrCtPane& other) {
  if (auto* window = dynamic_cast<CGrCtPaneWnd*>(&other)) LinkPane(*window);
}

void CGrCtStaffPane::OnEditDone() {
  // The same staff's panes in other windows show the stroke before it is stored.
  PropagateToLinked();
  m_bChanged = true;
  if (onEdited) onEdited(*this);
}

bool CGrCtStaffPane::ShowValueAt(bool insideX, double x, bool insideY, int32_t value) {
  if (!CGrCtPaneWnd::ShowValueAt(insideX, x, insideY, value)) return false;
  SetMainStatusText(kStaffPaneStatusPane,
                    insideX && insideY ? QString::asprintf("%d,%d", int(x), int(value)) : QString());
  return true;
}

void CGrCtStaffPane::leaveEvent(QEvent* e) {
  // Outside the pane the position shows nothing.
  ShowValueAt(false, XFrom(), false, int32_t(ValueFrom()));
  CGrCtPaneWnd::leaveEvent(e);
}

}  // namespace vuvoze
