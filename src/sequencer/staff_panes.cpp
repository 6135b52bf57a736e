#include "sequencer/staff_panes.h"

#include <QPainter>
#include <algorithm>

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
// Velocity bars a staff shows; the tempo curve's band (quarters a minute).
constexpr int32_t kVelocityMax = 127;
constexpr double kVelocityTolerance = 1;

QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

}  // namespace

CGrCtStaffPane::CGrCtStaffPane(QWidget* view, CScoreContext& context, uint32_t key, int kind, bool lineView)
    : CGrCtPaneWnd(view), CGrCtPane(key, kind), m_context(context), m_bLineView(lineView) {
  // The key in hexadecimal names the window, as the pane manager knows it.
  setObjectName(QString::asprintf("%X", key));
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
  SetStyle(style);
  Points().m_dTolerance = kVelocityTolerance;
  // A line view shows the staff below through the plot.
  if (lineView) setAttribute(Qt::WA_OpaquePaintEvent, false);
  hide();
  Reload();
}

StaffBlock* CGrCtStaffPane::OwnStaff(CScoreContext& context) {
  int part = 0, page = 0, system = 0, staff = 0;
  const ScorePos pos = m_dwKey & ~(uint32_t(kKeyRowMask) << kRowKeyShift);
  if (!context.UnpackPosition(&part, &page, &system, &staff, pos, kPaneRow)) return nullptr;
  return RowStaffBlock(context.GetScore(), kPaneRow);
}

void CGrCtStaffPane::Reload() {
  StaffBlock* block = OwnStaff(m_context);
  const int width = block ? std::max(1, int(block->m_rcStaff.Width())) : 1;
  if (m_nKind == kPanesTempo) {
    SetRanges(0, width, CGrCtTempoBuffer::kMinTempo, CGrCtTempoBuffer::kMaxTempo);
    Points().SetSize(0);
    if (CGrCtTempoBuffer* tempo = m_context.m_pTempoBuffer.get(); tempo && block) {
      tempo->SelectStaffInRow(block, kPaneRow, m_dwKey);
      tempo->CopyCurveTo(Points());
    }
  } else {
    SetRanges(0, width, 0, kVelocityMax);
    LoadStaffVelocities(block, Points());
  }
  Points().m_bModified = false;
  ResetValueView();
  SetTimeWindow(0, 0, width);
  update();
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

void CGrCtStaffPane::ApplyColours() {
  m_plotBackground = FromColorRef(m_dwPlot);
  m_curve = FromColorRef(m_dwGraph);
}

void CGrCtStaffPane::DrawBackground(QPainter& painter) {
  ApplyColours();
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

}  // namespace vuvoze
