#pragma once
// The graphical controllers over the staves of a score view (filled and line view): a
// velocity pane on every staff (one bar per stem position, the group's average velocity) and
// a tempo pane on the first staff of every system (the system's tempo curve). The score
// context's pane manager makes them through the view and places them as the score is drawn;
// they are child windows of the view.
//
// In line view the pane leaves its plot unpainted, so that the staff drawn by the view shows
// behind the curve. A stroke that changed the points hands the pane to onEdited, which writes
// them into the score as one undo step (the view's side: it knows the editor and document).
// While the mouse moves over a pane, its staff position and value ("x,value") show in the
// status bar's position pane. A pane clicked becomes the manager's active pane (drawn in the
// active colours while Show Active Staff is on) and the editor's row 0 goes to its staff.

#include <functional>

#include "scorecontext/score_controllers.h"
#include "sequencer/controller_pane.h"

namespace vuvoze {

class CScoreContext;
struct StaffBlock;

// The status bar pane that shows where the mouse is over a staff pane.
constexpr int kStaffPaneStatusPane = 3;

class CGrCtStaffPane : public CGrCtPaneWnd, public CGrCtPane {
 public:
  // view: the parent window; context: the score's editor, whose row 3 the pane's walks use
  // and whose pane manager gives the colours. lineView: the staff shows through the plot.
  // The pane loads its values at once.
  CGrCtStaffPane(QWidget* view, CScoreContext& context, uint32_t key, int kind, bool lineView);

  bool StoreValues(CScoreContext& context) override;
  void Reload() override;
  void Redraw() override { InvalidateImage(); }
  void ShowWindow(bool show) override;
  void MoveWindow(const Rect& r) override;
  bool StrokePointX(double* x) const override { return DrawnPointX(x); }
  bool NoPointShownNear(double x) const override { return NoPointShownAt(x); }
  void LinkWith(CGrCtPane& other) override;
  void TakeLinkedPoints() override { CopyFromLinked(); }
  void ApplyState() override;

  // The stroke ended having changed the points; the pane is marked changed first.
  std::function<void(CGrCtStaffPane&)> onEdited;

 protected:
  void OnEditDone() override;
  void DrawBackground(QPainter& painter) override;
  bool ShowValueAt(bool insideX, double x, bool insideY, int32_t value) override;
  void OnActivated() override;
  void leaveEvent(QEvent* e) override;

 private:
  // Row 3 on the pane's staff; its block, null when the key leads to no staff.
  StaffBlock* OwnStaff(CScoreContext& context);

  CScoreContext& m_context;
  const bool m_bLineView;
};

}  // namespace vuvoze
