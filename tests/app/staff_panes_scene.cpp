/*
 * Writes a small two-staff piece to a score file, then drives a started program's own window to a
 * picture of the velocity panes over that score. The two steps share nothing but the file's path,
 * so the file must be written before the picture is asked for. The picture comes from the real
 * controls: a routed menu command, strokes made through the panes' own calls, and a grab of the
 * view. A step that fails ends the run with a reason in *why, which therefore must not be null.
 */
#include "app/staff_panes_scene.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <climits>
#include <fstream>

#include "app/app.h"
#include "app/mainframe.h"
#include "convert/piece.h"
#include "document/emf_doc.h"
#include "midi/drum_tracks.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "sequencer/staff_panes.h"
#include "view/emf_view.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_CONTROLLER_VELOCITY = 32988;
// The view settings' controller byte, velocity panes in line view.
constexpr int kControllerByte = 104;
// The high digit is the kind (1 velocity, 2 tempo), the low digit the display: 0 invisible, 1
// background, 2 filled, 3 line.
constexpr uint8_t kVelocityLineView = 0x13;
// The staves' band round the panes.
constexpr int kPictureMargin = 6;
// The view's zoom step (50 %), and where the first pane is scrolled to.
constexpr int kSceneZoom = 8;
constexpr int kSceneInset = 20;

std::vector<CGrCtStaffPane*> ShownPanes(CEMFView& view) {
  std::vector<CGrCtStaffPane*> panes;
  // (The panes have no meta-object of their own: findChildren gives every widget.)
  for (QWidget* w : view.findChildren<QWidget*>())
    if (auto* p = dynamic_cast<CGrCtStaffPane*>(w); p && p->isVisible()) panes.push_back(p);
  // Top to bottom, so that index 0 is the upper staff, as the rows of kVelocitySceneStrokes
  // expect.
  std::sort(panes.begin(), panes.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  return panes;
}

}  // namespace

bool WriteVelocityScenePiece(const std::filesystem::path& path, std::string* why) {
  Piece piece;
  if (!ParsePiece(kVelocityScenePiece, &piece, why)) return false;
  PieceScore score(piece);
  if (!score.ok()) return *why = score.error(), false;
  CScoreContext context(score.store(), score.header());
  std::string bytes;
  if (!EncodeVEZ(context, DrumTrackList(), bytes)) return *why = "the score could not be written", false;
  // The temporary stream closes at the end of this statement, so the file can be opened as soon as
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
  return true;
}

QImage VelocityPanesOverTheStaves(CNoteweaveApp& app, const std::filesystem::path& score, std::string* why,
                                  const std::function<void(std::vector<CGrCtStaffPane*>&)>& change) {
  CMainFrame* frame = app.m_pMainFrame;
  if (!frame) return *why = "no main window", QImage();
  // A fixed, unmaximized size keeps the picture's size the same from run to run.
  frame->showNormal();
  frame->resize(kVelocitySceneWidth, kVelocitySceneHeight);
  if (!app.OpenDocumentFile(score.string())) return *why = "the score did not open", QImage();
  if (QMdiSubWindow* child = frame->MdiArea()->activeSubWindow()) child->showMaximized();
  auto* view = dynamic_cast<CEMFView*>(frame->GetActiveView());
  if (!view) return *why = "no score window", QImage();
  view->SetZoom(kSceneZoom);
  // Playback > Graphical Controller > Velocity, unless the panes show already.
  if (view->ViewSettings()[kControllerByte] != kVelocityLineView && !frame->route(ID_CONTROLLER_VELOCITY))
    return *why = "Playback > Graphical Controller > Velocity failed", QImage();
  view->repaint();
  QApplication::processEvents();
  // The first staff's pane near the view's top-left.
  QPoint first(INT_MAX, INT_MAX);
  // INT_MAX stands for no pane found; on equal heights the pane met first stays.
  for (QWidget* w : view->findChildren<QWidget*>())
    if (auto* pane = dynamic_cast<CGrCtStaffPane*>(w); pane && pane->y() < first.y()) first = pane->pos();
  if (first.y() == INT_MAX) return *why = "no velocity pane over the staves", QImage();
  // Pane positions count from the visible corner, so the present scroll is added: with scroll 0
  // and a pane at (60, 140) the target is (40, 120).
  view->ScrollToDevicePoint(view->Scroll().TrueX() + first.x() - kSceneInset,
                            view->Scroll().TrueY() + first.y() - kSceneInset);
  view->repaint();
  QApplication::processEvents();
  std::vector<CGrCtStaffPane*> panes = ShownPanes(*view);
  // Also keeps the index into the two rows of strokes in range.
  if (panes.size() != 2) return *why = "not a velocity pane over each staff", QImage();
  // A stroke across each pane, as the mouse draws it: it writes the notes of its staff.
  for (size_t i = 0; i < panes.size(); ++i) {
    const int* s = kVelocitySceneStrokes[i];
    int x0, y0, x1, y1;
    panes[i]->ValueToPixel(s[0], s[1], &x0, &y0);
    panes[i]->ValueToPixel(s[2], s[3], &x1, &y1);
    if (!panes[i]->BeginStroke(QPoint(x0, y0))) return *why = "a stroke did not begin in its pane", QImage();
    panes[i]->ContinueStroke(QPoint((x0 + x1) / 2, (y0 + y1) / 2));
    panes[i]->EndStroke(QPoint(x1, y1));
  }
  view->repaint();
  QApplication::processEvents();
  // Gathered again, since a redraw may replace panes and leave the old pointers dangling.
  panes = ShownPanes(*view);
  if (panes.size() != 2) return *why = "the panes went away", QImage();
  if (change) {
    change(panes);
    // Drops the kept image, so that the grab shows the altered points.
    for (CGrCtStaffPane* pane : panes) pane->InvalidateImage();
  }
  // The panes as far as their notes go.
  QRect area;
  for (CGrCtStaffPane* pane : panes) {
    const std::vector<GrCtPoint>& points = pane->Points().m_Points;
    int right = 0, y = 0;
    // Only the pixel x matters here; the last point is taken as the rightmost. With it at 500 the
    // pane counts as 506 wide, and the margin below adds 6 more.
    if (!points.empty()) pane->ValueToPixel(points.back().x, 0, &right, &y);
    area |= QRect(pane->x(), pane->y(), right + kPictureMargin, pane->height());
  }
  area = area.adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin, kPictureMargin).intersected(view->rect());
  return view->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace vuvoze::test
