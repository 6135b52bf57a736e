// The graphical controllers over the staves of a score window: Playback > Graphical Controller
// puts a velocity pane over every staff (a tempo pane over each system's first staff), a
// stroke across a velocity pane writes the notes of its staff and the sequence made of them
// as one undo step, and Undo gives the old velocities back to the score, the sequence and
// the panes.

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cmath>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "app/staff_panes_scene.h"
#include "common/golden_image.h"
#include "common/mouse_moves.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequence_views.h"
#include "platform/gui/bars.h"
#include "platform/gui/doctemplate.h"
#include "scorecontext/score_context.h"
#include "scorecontext/staff_velocities.h"
#include "scorecontext/tempo_buffer.h"
#include "scoremidi/score_midi_api.h"
#include "sequencer/controller_view.h"
#include "sequencer/mid_view.h"
#include "sequencer/staff_panes.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "view/emf_view.h"
#include "view/palette_set.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_CONTROLLER_VELOCITY = 32988, ID_CONTROLLER_TEMPO = 32989, ID_EDIT_UNDO = 57643,
                   ID_WINDOW_NEW = 57648, ID_CONTROLLER_TALLER = 32968, ID_CONTROLLER_SHORTER = 32969;
constexpr int kControllerByte = 104;

class StaffPanes : public AppTest {
 protected:
  CEMFDoc* OpenScore(const std::string& text) {
    return dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(PieceScoreFile(text, "panes.vez").string()));
  }
  CEMFView* View() { return dynamic_cast<CEMFView*>(Frame().GetActiveView()); }
  // The view painted as it is shown; its panes, left to right and top to bottom.
  QList<CGrCtStaffPane*> PaintedPanes() { return PaintedPanes(View()); }
  QList<CGrCtStaffPane*> PaintedPanes(CEMFView* view) {
    view->repaint();
    QApplication::processEvents();
    QList<CGrCtStaffPane*> panes;
    // (The panes have no meta-object of their own: findChildren would give every widget.)
    for (QWidget* w : view->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<CGrCtStaffPane*>(w); p && p->isVisible()) panes.push_back(p);
    std::sort(panes.begin(), panes.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return panes;
  }
  // Velocities of the score's sequence, by key.
  std::map<int, int> SequenceVelocities(CEMFDoc& score) {
    CMidDoc* seq = ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), true);
    EXPECT_NE(seq, nullptr);
    std::map<int, int> out;
    if (!seq) return out;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(seq->m_Song.WriteMidiData(kWriteFormat1, bytes));
    for (const SmfNote& n : NotesOf(ReadSmf(bytes), 96)) out[n.key] = n.velocity;
    return out;
  }
};

TEST_F(StaffPanes, AStrokeAcrossAVelocityPaneWritesItsStaffAndUndoGivesTheOldVelocitiesBack) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore(
      "staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(PaintedPanes().isEmpty()) << "no panes while the controllers are invisible";
  const std::map<int, int> before = SequenceVelocities(*score);
  ASSERT_EQ(before.size(), 8u);

  ASSERT_TRUE(Frame().route(ID_CONTROLLER_VELOCITY));
  EXPECT_EQ(View()->ViewSettings()[kControllerByte], 0x13) << "velocity in line view";
  QList<CGrCtStaffPane*> panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 2) << "one velocity pane per staff";
  for (CGrCtStaffPane* p : panes) {
    EXPECT_EQ(p->m_nKind, kPanesVelocity);
    EXPECT_EQ(p->Points().GetSize(), 4) << "a bar per note";
    EXPECT_GT(p->width(), 4 * p->height() / 3) << "a pane lies along its staff";
  }
  EXPECT_LT(panes[0]->geometry().center().y(), panes[1]->geometry().center().y()) << "each over its own staff";
  EXPECT_EQ(panes[0]->Points().GetPoint(0).value, before.at(60));

  // A level stroke near 30 across the bass staff's pane.
  CGrCtStaffPane& bass = *panes[1];
  int px, py;
  ASSERT_TRUE(bass.ValueToPixel(0, 30, &px, &py));
  double x;
  int32_t drawn;
  ASSERT_TRUE(bass.PixelToValue(px, py, &x, &drawn));
  EXPECT_NEAR(drawn, 30, 2);
  ASSERT_TRUE(bass.BeginStroke(QPoint(0, py)));
  bass.ContinueStroke(QPoint(bass.width() / 2, py));
  bass.EndStroke(QPoint(bass.width() - 1, py));
  std::map<int, int> after = SequenceVelocities(*score);
  for (int key : {48, 50, 52, 53}) EXPECT_EQ(after.at(key), drawn) << key;
  for (int key : {60, 62, 64, 65}) EXPECT_EQ(after.at(key), before.at(key)) << "the treble staff keeps " << key;
  EXPECT_TRUE(score->IsModified());

  ASSERT_TRUE(Frame().route(ID_EDIT_UNDO));
  EXPECT_EQ(SequenceVelocities(*score), before);
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 2);
  EXPECT_EQ(panes[1]->Points().GetPoint(0).value, before.at(48)) << "the pane shows the score again";

  // The tempo kind: one pane per system, over its first staff, in the tempo graph's colour.
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TEMPO));
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_EQ(panes[0]->m_nKind, kPanesTempo);
  EXPECT_EQ(panes[0]->ShownColors().curve, QColor(0xFF, 0x80, 0x00));
  Stop();
}

// Two windows of one score draw the same staff through two rows, each with a pane of its own:
// what a stroke draws in one shows in the other's pane of that staff.
TEST_F(StaffPanes, WhatAStrokeDrawsInOneWindowShowsInTheOtherWindowsPane) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_VELOCITY));
  CEMFView* first = View();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Frame().route(ID_WINDOW_NEW));
  ASSERT_TRUE(WaitFor([&] { return View() && View() != first; }));
  CEMFView* second = View();
  Frame().MdiArea()->tileSubWindows();  // both windows in sight
  QApplication::processEvents();
  EXPECT_NE(first->Row(), second->Row());
  QList<CGrCtStaffPane*> mine = PaintedPanes(second), other = PaintedPanes(first);
  ASSERT_EQ(mine.size(), 2);
  ASSERT_EQ(other.size(), 2);
  EXPECT_NE(mine[1], other[1]) << "a pane per window";

  CGrCtStaffPane& bass = *mine[1];
  int px, py;
  ASSERT_TRUE(bass.ValueToPixel(0, 30, &px, &py));
  double x;
  int32_t drawn;
  ASSERT_TRUE(bass.PixelToValue(px, py, &x, &drawn));
  ASSERT_TRUE(bass.BeginStroke(QPoint(0, py)));
  bass.EndStroke(QPoint(bass.width() - 1, py));
  other = PaintedPanes(first);
  ASSERT_EQ(other.size(), 2);
  ASSERT_EQ(other[1]->Points().GetSize(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(other[1]->Points().GetPoint(i).value, drawn) << i;
  EXPECT_NE(other[0]->Points().GetPoint(0).value, drawn) << "the treble's pane keeps its own";
  // The two panes of the bass staff are linked; the treble's are linked with each other.
  EXPECT_EQ(mine[1]->LinkedPanes(), std::vector<CGrCtPaneWnd*>{other[1]});
  EXPECT_EQ(mine[0]->LinkedPanes(), std::vector<CGrCtPaneWnd*>{other[0]});

  // The second window closed, its panes go with it: the first window's are unlinked, draw and
  // store alone, and a change of kind destroys only panes that still exist.
  QMdiSubWindow* sub = nullptr;
  for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList())
    if (w->isAncestorOf(second)) sub = w;
  ASSERT_NE(sub, nullptr);
  sub->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(WaitFor([&] { return Frame().MdiArea()->subWindowList().size() == 1; }));
  other = PaintedPanes(first);
  ASSERT_EQ(other.size(), 2);
  EXPECT_TRUE(other[1]->LinkedPanes().empty());
  ASSERT_TRUE(other[1]->ValueToPixel(0, 90, &px, &py));
  ASSERT_TRUE(other[1]->BeginStroke(QPoint(0, py)));
  other[1]->EndStroke(QPoint(other[1]->width() - 1, py));
  int32_t high;
  ASSERT_TRUE(other[1]->PixelToValue(px, py, &x, &high));
  EXPECT_EQ(SequenceVelocities(*score).at(48), high);
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TEMPO));
  EXPECT_EQ(PaintedPanes(first).size(), 1);
  Stop();
}

// A click in a system's tempo pane sets the tempo from there on. The point, clicked on a
// stem, goes onto the stem's time: the score's sequence keeps 120 up to that beat and plays
// the tempo clicked from it. The click is a score version of its own: Undo takes it back
// whole, and the sequence with it.
TEST_F(StaffPanes, AClickInATempoPaneSetsTheTempoFromThereAndUndoTakesItBack) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'4 a'4 b'4 c''4\n");
  ASSERT_NE(score, nullptr);
  // Quarters a minute at a time of the second measure, in quarters from its start.
  auto bpmAt = [&](double quarters) {
    CMidDoc* s = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), true);
    uint32_t micros = 0;
    const int32_t start = s->m_MeasureMap.GetMeasureStart(1), length = s->m_MeasureMap.GetMeasureLength(1);
    s->m_Song.GetTempo(&micros, start + int32_t(quarters * length / 4));
    return micros ? int(std::lround(60'000'000.0 / micros)) : 0;
  };
  ASSERT_EQ(bpmAt(0), 120);
  ASSERT_EQ(bpmAt(3.9), 120);

  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TEMPO));
  QList<CGrCtStaffPane*> panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  CGrCtStaffPane* tempo = panes[0];
  EXPECT_EQ(tempo->m_nKind, kPanesTempo);
  // A click on the stem of the second measure's third note, at 356 (the test pieces put a
  // chord every 40 units from 96, and a barline 35 after the last chord of a measure).
  int px, py;
  ASSERT_TRUE(tempo->ValueToPixel(356, 90, &px, &py));
  const QPoint at(px, py);
  double x;
  int32_t clicked;
  ASSERT_TRUE(tempo->PixelToValue(at.x(), at.y(), &x, &clicked));
  EXPECT_NEAR(clicked, 90, 3);
  ASSERT_TRUE(tempo->BeginStroke(at));
  tempo->EndStroke(at);
  ASSERT_TRUE(WaitFor([&] { return bpmAt(3.5) != 120; }, 2000)) << "the curve is written once the stroke is over";
  EXPECT_EQ(bpmAt(0), 120) << "before the point the tempo stays";
  EXPECT_EQ(bpmAt(1.8), 120);
  EXPECT_EQ(bpmAt(2.2), clicked) << "from the third beat's stem";
  EXPECT_EQ(bpmAt(3.9), clicked) << "to the end";
  EXPECT_TRUE(score->IsModified());
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_EQ(panes[0]->Points().GetValueAt(1e9, panes[0]->Points().m_nDefault), clicked)
      << "the pane shows the stored curve";

  ASSERT_TRUE(Frame().route(ID_EDIT_UNDO));
  EXPECT_EQ(bpmAt(3.5), 120);
  EXPECT_EQ(bpmAt(3.9), 120) << "Undo takes the tempo back";
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_TRUE(panes[0]->Points().m_Points.empty() ||
              panes[0]->Points().GetValueAt(1e9, panes[0]->Points().m_nDefault) == 120)
      << "the pane shows the score's curve again";
  Stop();
}

// Points of a tempo pane are stored at the time they are drawn at and come back where they
// were drawn, across the staff: after the last note, before the first barline, and between a
// barline and the note at its time, where the point goes onto the barline and the user is told
// so (until the notice's box is ticked). In the test pieces a chord stands every 40 units from
// 96 and a barline 35 after the last chord of its measure: here chords at 96 to 216 (measure
// 1), the barline at 251, chords at 276 to 396 (measure 2) and the staff's end at 2549.
TEST_F(StaffPanes, TempoPointsAreStoredAtTheTimeTheyAreDrawnAtAndComeBackThere) {
  ASSERT_TRUE(Start());
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | kAppShowTempoPointMoved);
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'4 a'4 b'4 c''4\n");
  ASSERT_NE(score, nullptr);
  // Quarters a minute at a time in quarters from the score's start.
  auto bpmAt = [&](double quarters) {
    CMidDoc* s = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), true);
    uint32_t micros = 0;
    const int32_t length = s->m_MeasureMap.GetMeasureLength(0);
    s->m_Song.GetTempo(&micros, s->m_MeasureMap.GetMeasureStart(0) + int32_t(quarters * length / 4));
    return micros ? int(std::lround(60'000'000.0 / micros)) : 0;
  };
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TEMPO));
  // Clicks near a value at x (staff units) in the system's tempo pane and waits until the
  // tempo at `quarters` is the value clicked (the curve is written once the stroke is over);
  // the value clicked.
  auto click = [&](double x, int value, double quarters) {
    QList<CGrCtStaffPane*> panes = PaintedPanes();
    EXPECT_EQ(panes.size(), 1);
    int px = 0, py = 0;
    double at = 0;
    int32_t clicked = 0;
    if (panes.size() != 1 || !panes[0]->ValueToPixel(x, value, &px, &py) ||
        !panes[0]->PixelToValue(px, py, &at, &clicked) || !panes[0]->BeginStroke(QPoint(px, py)))
      return -1;
    panes[0]->EndStroke(QPoint(px, py));
    EXPECT_TRUE(WaitFor([&] { return bpmAt(quarters) == clicked; }, 2000)) << "clicked at " << x;
    return int(clicked);
  };
  // The points the pane shows, by x.
  auto shown = [&] {
    QList<CGrCtStaffPane*> panes = PaintedPanes();
    std::vector<std::pair<double, int>> points;
    if (panes.size() == 1)
      for (const GrCtPoint& p : panes[0]->Points().m_Points) points.push_back({p.x, p.value});
    return points;
  };

  const int first = click(2000, 90, 7.9);  // after the last note: near the end of measure 2
  EXPECT_EQ(bpmAt(7.5), 120);
  EXPECT_EQ(bpmAt(7.9), first);
  std::vector<std::pair<double, int>> points = shown();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].first, 2000, 30) << "drawn where it was clicked, not on the last note";

  const int second = click(240, 60, 7.5);  // between measure 1's last note and the barline
  EXPECT_EQ(bpmAt(3.5), 120) << "not onto the last note";
  EXPECT_EQ(bpmAt(3.8), second);
  EXPECT_EQ(bpmAt(7.5), second);
  EXPECT_EQ(bpmAt(7.9), first) << "the first point stays on its time";
  points = shown();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].first, 240, 4);
  EXPECT_NEAR(points[1].first, 2000, 30);

  // Between the barline and the first note of measure 2, both at the measure's start.
  const size_t before = m_ui.Messages().size();
  m_ui.Answer(kIdOk, true);
  const int third = click(264, 100, 4);
  EXPECT_EQ(bpmAt(3.9), second);
  EXPECT_EQ(bpmAt(4), third);
  points = shown();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[1].first, 251, 1) << "on the barline";
  ASSERT_EQ(m_ui.Messages().size(), before + 1);
  EXPECT_NE(m_ui.Messages().back().text.find("moved to the nearest barline or stem"), std::string::npos);
  EXPECT_EQ(m_ui.Messages().back().checkText, "Do not display this information in the future");
  EXPECT_FALSE(g_AppSettings.Dword(kAppShowBits) & kAppShowTempoPointMoved) << "the box was ticked";
  EXPECT_GT(click(266, 110, 4), third);
  EXPECT_EQ(m_ui.Messages().size(), before + 1) << "silenced";
  Stop();
}

// Behind the staves (the Background display) each staff's velocities are drawn as grey bars
// on the view itself: no pane windows, and nothing of that grey while the display is off.
TEST_F(StaffPanes, TheBackgroundDisplayDrawsEachStaffsVelocitiesBehindIt) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  auto graphPixels = [&] {
    const QImage picture = View()->grab(View()->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += picture.pixel(x, y) == qRgb(0xE6, 0xE6, 0xE6);
    return n;
  };
  // (A few pixels of the page may happen to have that grey.)
  const int off = graphPixels();
  View()->ViewSettings()[kControllerByte] = 0x11;
  View()->update();
  EXPECT_GT(graphPixels(), off + 8 * 4) << "eight bars at least a few pixels each";
  EXPECT_TRUE(PaintedPanes().isEmpty()) << "no windows behind the staves";
  View()->ViewSettings()[kControllerByte] = 0x10;
  EXPECT_EQ(graphPixels(), off);
  Stop();
}

// Behind the staves a staff's velocity graph is a picture made once and kept: painting again
// draws the kept pictures; a change of a staff's velocities (as a mark of loudness makes) has
// that staff's picture made again, and only that one.
TEST_F(StaffPanes, AStaffsPictureBehindItIsMadeOnceAndAgainWhenItsVelocitiesChange) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  CScoreEditor* ed = score->GetScoreEditor();
  ASSERT_NE(ed, nullptr);
  View()->ViewSettings()[kControllerByte] = 0x11;
  View()->ViewSettingsChanged(kControllerByte, 1);
  // The picture of the view, and the graph's grey pixels above and below a row (staff lines
  // cross the bars). A bar's pixels stand side by side; a glyph's smoothed edge may take that
  // grey alone.
  auto grab = [&] { return View()->grab(View()->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32); };
  auto greyRows = [](const QImage& picture) {
    const auto grey = [&](int x, int y) {
      return x >= 0 && x < picture.width() && picture.pixel(x, y) == qRgb(0xE6, 0xE6, 0xE6);
    };
    std::vector<std::pair<int, int>> rows;  // (y, grey pixels) of the rows holding some
    for (int y = 0; y < picture.height(); ++y) {
      int n = 0;
      for (int x = 0; x < picture.width(); ++x) n += grey(x, y) && (grey(x - 1, y) || grey(x + 1, y));
      if (n) rows.push_back({y, n});
    }
    return rows;
  };
  auto bands = [&](const QImage& picture, int split) {
    std::vector<int> counts(2, 0);
    for (const auto& [y, n] : greyRows(picture)) counts[y < split ? 0 : 1] += n;
    return counts;
  };
  const QImage first = grab();
  EXPECT_EQ(ed->m_Panes.PictureCount(), 2) << "a picture per staff";
  const int made = ed->m_Panes.m_nPicturesMade;
  // The two staves' graphs lie either side of the widest run of rows without grey.
  const std::vector<std::pair<int, int>> rows = greyRows(first);
  int split = 0, widest = 0;
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].first - rows[i - 1].first > widest) {
      widest = rows[i].first - rows[i - 1].first;
      split = rows[i].first;
    }
  const std::vector<int> before = bands(first, split);
  ASSERT_GT(before[0], 0) << "the treble's bars";
  ASSERT_GT(before[1], 0) << "the bass's bars";
  EXPECT_TRUE(grab() == first) << "the same picture from what was kept";
  EXPECT_EQ(ed->m_Panes.m_nPicturesMade, made) << "nothing drawn again";

  // The bass staff's notes become soft.
  ASSERT_TRUE(ed->GoToPosition(MakeScorePos(0, 0, 0, 1), kEditRow));
  StaffBlock* bass = ed->GetStaffBlock(kEditRow);
  ASSERT_NE(bass, nullptr);
  CGrCtPointList points;
  LoadStaffVelocities(bass, points);
  ASSERT_EQ(points.GetSize(), 4);
  for (GrCtPoint& p : points.m_Points) p.value = 10;
  points.m_bModified = true;
  StoreStaffVelocities(bass, points);
  ed->RedrawStaffPanes();
  const std::vector<int> after = bands(grab(), split);
  EXPECT_EQ(ed->m_Panes.m_nPicturesMade, made + 1) << "the bass staff's picture alone";
  EXPECT_EQ(after[0], before[0]) << "the treble's bars stay";
  EXPECT_LT(after[1], before[1] / 2) << "the bass's bars are lower";
  Stop();
}

// The Text and Controllers bar's four display buttons: Invisible, Background, Filled View and
// Line View; each sets the display, is checked while it is the one shown, and the score shows
// pictures behind its staves or panes over them.
TEST_F(StaffPanes, TheTextAndControllersBarChoosesWhereTheGraphsShow) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  auto* bar = dynamic_cast<CToolBar*>(Frame().GetBar(IDR_TEXT_BAR));
  ASSERT_NE(bar, nullptr);
  bar->show();
  struct Case {
    uint32_t button;
    uint8_t byte;
    int panes, pictures;
  };
  const Case cases[] = {{32981, 0x11, 0, 2}, {32983, 0x13, 2, 0}, {32982, 0x12, 2, 0}, {32980, 0x10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const int index = bar->CommandToIndex(c.button);
    ASSERT_GE(index, 0) << "a button of the bar";
    bar->ButtonAction(index)->trigger();
    EXPECT_EQ(View()->ViewSettings()[kControllerByte], c.byte);
    EXPECT_EQ(PaintedPanes().size(), c.panes);
    EXPECT_EQ(score->GetScoreEditor()->m_Panes.PictureCount(), c.pictures);
    App().RunIdle();
    for (uint32_t id = 32980; id <= 32983; ++id)
      EXPECT_EQ(bar->ButtonAction(bar->CommandToIndex(id))->isChecked(), id == c.button) << id;
  }
  Stop();
}

// Behind the first staff of each system, with the tempo kind, the system's tempo curve: a line
// across the staff at the tempo's height; the other staves have none.
TEST_F(StaffPanes, TheBackgroundDisplayDrawsTheTempoCurveBehindEachSystemsFirstStaff) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  // Rows of the view's picture holding the background graph's grey, and their pixels.
  auto graphRows = [&](int* pixels) {
    const QImage picture = View()->grab(View()->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<int> rows;
    *pixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
      int n = 0;
      for (int x = 0; x < picture.width(); ++x) n += picture.pixel(x, y) == qRgb(0xE6, 0xE6, 0xE6);
      if (n > picture.width() / 8) rows.push_back(y);
      *pixels += n;
    }
    return rows;
  };
  int off = 0;
  EXPECT_TRUE(graphRows(&off).empty());
  View()->ViewSettings()[kControllerByte] = 0x21;
  View()->update();
  int on = 0;
  const std::vector<int> rows = graphRows(&on);
  ASSERT_FALSE(rows.empty()) << "a level line across the first staff";
  EXPECT_LT(rows.back() - rows.front(), View()->height() / 8) << "one line, not one per staff";
  EXPECT_TRUE(PaintedPanes().isEmpty()) << "no windows behind the staves";
  View()->ViewSettings()[kControllerByte] = 0x20;
  int back = 0;
  EXPECT_TRUE(graphRows(&back).empty());
  EXPECT_EQ(back, off);
  Stop();
}

// The velocity panes over a score's staves as the program draws them, against the reviewed
// picture; without one bar of one pane the picture is not the same.
TEST_F(StaffPanes, TheVelocityPanesOverTheStavesMatchTheirGoldenAndMissAMissingBar) {
  ASSERT_TRUE(Start());
  const QImage golden(QString(VUVOZE_TEST_DATA_DIR "/golden/velocity_panes.png"));
  ASSERT_FALSE(golden.isNull());
  const std::filesystem::path piece = MakeFile("velocities.txt").parent_path() / "velocities.vez";
  std::string why;
  ASSERT_TRUE(WriteVelocityScenePiece(piece, &why)) << why;
  const QImage drawn = VelocityPanesOverTheStaves(App(), piece, &why);
  ASSERT_FALSE(drawn.isNull()) << why;
  ASSERT_EQ(drawn.size(), golden.size());
  const QImage reference = golden.convertToFormat(QImage::Format_RGB32);
  const GoldenComparison same = CompareWithGolden(drawn, reference);
  EXPECT_GT(same.ink, 0);
  EXPECT_TRUE(same.MatchesEverywhere()) << same.different << " pixels differ, " << same.worstTile << " in one tile";
  // The second note of the bass staff without its bar.
  const QImage missing = VelocityPanesOverTheStaves(App(), piece, &why, [](std::vector<CGrCtStaffPane*>& panes) {
    ASSERT_EQ(panes.size(), 2u);
    CGrCtPointList& bass = panes[1]->Points();
    ASSERT_GE(bass.GetSize(), 2);
    const double x = bass.GetX(1);
    bass.RemoveRange(x - 0.5, x + 0.5);
  });
  ASSERT_EQ(missing.size(), golden.size());
  EXPECT_FALSE(CompareWithGolden(missing, reference).MatchesEverywhere());
  Stop();
}

// While the mouse moves over a staff's pane, its staff position and value show in the status
// bar's position pane; leaving the pane clears it. The height commands make the panes shorter
// and taller.
TEST_F(StaffPanes, APanesPositionAndValueShowInTheStatusBarAndTheHeightCommandsSizeThePanes) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_VELOCITY));
  QList<CGrCtStaffPane*> panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 2);
  CGrCtStaffPane& pane = *panes[1];
  CStatusBar& bar = *Frame().FrameStatusBar();
  int px, py;
  ASSERT_TRUE(pane.ValueToPixel(200, 64, &px, &py));
  double x;
  int32_t value;
  ASSERT_TRUE(pane.PixelToValue(px, py, &x, &value));
  MoveMouse(pane, QPoint(px, py));
  EXPECT_EQ(bar.GetPaneText(kStaffPaneStatusPane), QString::asprintf("%d,%d", int(x), int(value)));
  // While a stroke draws, the read-out follows the mouse.
  ASSERT_TRUE(pane.ValueToPixel(300, 30, &px, &py));
  ASSERT_TRUE(pane.PixelToValue(px, py, &x, &value));
  QTest::mousePress(&pane, Qt::LeftButton, {}, QPoint(px - 10, py));
  MoveMouse(pane, QPoint(px, py), Qt::LeftButton);
  EXPECT_EQ(bar.GetPaneText(kStaffPaneStatusPane), QString::asprintf("%d,%d", int(x), int(value)));
  QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(px, py));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&pane, &leave);
  EXPECT_EQ(bar.GetPaneText(kStaffPaneStatusPane), QString()) << "outside the pane";

  // Decrease and Increase Height (from the highest step, 6): the panes reach less far, then
  // further again, above and below their staves (these staves stand close: from step 4 up a
  // pane takes all of its half of the space to the other staff).
  const int highest = PaintedPanes()[0]->height();
  EXPECT_FALSE(Frame().route(ID_CONTROLLER_TALLER)) << "at the highest step";
  for (int step = 6; step > 2; --step) ASSERT_TRUE(Frame().route(ID_CONTROLLER_SHORTER));
  const int shorter = PaintedPanes()[0]->height();
  EXPECT_LT(shorter, highest);
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TALLER));
  const int taller = PaintedPanes()[0]->height();
  EXPECT_GT(taller, shorter);
  EXPECT_LT(taller, highest);
  EXPECT_EQ(PaintedPanes().size(), 2) << "a pane of another size replaces the old one";
  Stop();
}

// A tempo curve drawn in the controller view under a score's sequence changes the sequence's
// tempo and the score's tempo curve (its tempo pane shows it); Undo in the sequence gives both
// back exactly, and Redo both again.
TEST_F(StaffPanes, ATempoDrawnUnderTheScoresSequenceIsTheScoresTooAndUndoGivesBothBack) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'4 a'4 b'4 c''4\n");
  ASSERT_NE(score, nullptr);
  CMidDoc* seq = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), true);
  ASSERT_NE(seq, nullptr);
  // The tempo events of the sequence: (time, microseconds a quarter).
  auto tempos = [&] {
    std::vector<std::pair<int32_t, uint32_t>> out;
    CMidiTrack* first = seq->m_Song.GetTrack(0);
    for (uint16_t pos = first->m_Events.GetHeadPosition(); pos; pos = first->m_Events.NextPosition(pos)) {
      const CMidiEvent* e = first->EventAt(pos);
      if (e->IsMetaOfType(kMetaTempo))
        out.push_back({e->AbsTime(), static_cast<const CMidiMetaEvent*>(e)->GetTempoValue()});
    }
    return out;
  };
  // The score's tempo at a measure and what its tempo pane shows at its end.
  auto scoreTempo = [&](int measure) { return score->GetScoreEditor()->m_pTempoBuffer->GetTempoAt(measure, 0); };
  const auto sequenceBefore = tempos();
  const std::vector<uint8_t> curveBefore = StoredTempoEvents(score->GetEditorHeader());
  ASSERT_EQ(scoreTempo(2), 120);

  CDocTemplate tmpl(kTemplatePianoRoll, nullptr, nullptr, nullptr);
  CMidView roll(tmpl, *seq);
  roll.resize(800, 300);
  roll.show();
  QApplication::processEvents();
  roll.SelectTrack(1);
  roll.OnInitialUpdate();
  CGrCtView controllers(roll, *seq);
  controllers.resize(800, 160);
  controllers.show();
  QApplication::processEvents();
  controllers.SelectController(kCurveTempo);
  CGrCtMidiPane& pane = controllers.Pane();
  const int32_t second = seq->m_MeasureMap.GetMeasureStart(1);
  int px, py;
  ASSERT_TRUE(pane.ValueToPixel(second, 60, &px, &py));
  double x;
  int32_t drawn;
  ASSERT_TRUE(pane.PixelToValue(px, py, &x, &drawn));
  ASSERT_EQ(seq->SnapTime(int32_t(std::lround(x))), second) << "the click snaps to the measure's start";
  QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(px, py));

  const auto sequenceAfter = tempos();
  ASSERT_NE(sequenceAfter, sequenceBefore);
  EXPECT_EQ(sequenceAfter.back().first, second);
  EXPECT_EQ(sequenceAfter.back().second, uint32_t((drawn / 2 + 60'000'000) / drawn));
  EXPECT_EQ(scoreTempo(1), 120);
  EXPECT_EQ(scoreTempo(2), drawn) << "the score's curve takes the drawn tempo at measure 2";
  EXPECT_NE(StoredTempoEvents(score->GetEditorHeader()), curveBefore);
  EXPECT_TRUE(score->IsModified());
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TEMPO));
  QList<CGrCtStaffPane*> panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_EQ(panes[0]->Points().GetValueAt(1e9, panes[0]->Points().m_nDefault), drawn) << "the score's tempo pane";

  ASSERT_EQ(seq->OnEditUndo(), 1);
  EXPECT_EQ(tempos(), sequenceBefore);
  EXPECT_EQ(StoredTempoEvents(score->GetEditorHeader()), curveBefore) << "the score's curve exactly as it was";
  EXPECT_EQ(scoreTempo(2), 120);
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_EQ(panes[0]->Points().GetValueAt(1e9, 120), 120);

  ASSERT_EQ(seq->OnEditRedo(), 1);
  EXPECT_EQ(tempos(), sequenceAfter);
  EXPECT_EQ(scoreTempo(2), drawn);
  Stop();
}

// Filled and Line View leave the mouse to the panes: the tool and the edit mode are put away
// while they show and come back when another display is chosen; every open score shows the
// display chosen, and the Text and Controllers bar comes up with the panes.
TEST_F(StaffPanes, FilledAndLineViewPutTheToolsAwayInEveryScoreAndBringThemBack) {
  ASSERT_TRUE(Start());
  CEMFDoc* behind = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(behind, nullptr);
  const std::filesystem::path second = m_dir / "second.vez";
  std::filesystem::copy_file(m_dir / "panes.vez", second);
  auto* front = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(second.string()));
  ASSERT_NE(front, nullptr);
  ASSERT_TRUE(WaitFor([&] { return App().GetActiveDocument() == front; }));
  CPaletteSet& palettes = App().ViewServices().Palettes();
  palettes.SetMode(kEditModeMask, kModeChange);
  if (palettes.GetCurrentTool() != 16405) palettes.SelectTool(16405);
  ASSERT_EQ(palettes.GetCurrentTool(), 16405);
  QWidget* bar = Frame().GetBar(IDR_TEXT_BAR);
  ASSERT_NE(bar, nullptr);
  bar->hide();
  struct Case {
    uint32_t command;
    uint8_t byte;
    bool toolsAway;
  };
  const Case cases[] = {{32982, 0x12, true},
                        {32983, 0x13, true},
                        {32981, 0x11, false},
                        {32983, 0x13, true},
                        {ID_CONTROLLER_TEMPO, 0x23, true},
                        {ID_CONTROLLER_TEMPO, 0x20, false},
                        {32980, 0x20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(Frame().route(c.command));
    EXPECT_EQ(ScoreViewSettings(front->GetScoreStore())[kControllerByte], c.byte);
    EXPECT_EQ(ScoreViewSettings(behind->GetScoreStore())[kControllerByte], c.byte) << "every open score";
    EXPECT_EQ(g_VezViewSettings.Byte(kControllerByte), c.byte) << "and the scores opened later";
    EXPECT_EQ(palettes.Mode() & kEditModeMask, c.toolsAway ? 0u : kModeChange);
    EXPECT_EQ(palettes.GetCurrentTool(), c.toolsAway ? 0 : 16405);
    if (c.toolsAway) {
      EXPECT_TRUE(bar->isVisible()) << "the bar of the panes' tools";
    }
  }
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
