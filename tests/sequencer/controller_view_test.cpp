// The graphical controller view under the piano roll (offscreen, on the fixture track): what
// it loads for velocities, tempo and controllers, what a drawn velocity or tempo curve writes
// into the sequence and that Undo gives the events back. (The pane's own rules:
// controller_pane_test.cpp.)

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <memory>
#include <vector>

#include "common/golden_image.h"
#include "common/mouse_moves.h"
#include "midi/channel_events.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"
#include "platform/gui/bars.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"
#include "sequencer/controller_view.h"
#include "sequencer/mid_view.h"

namespace vuvoze::test {
namespace {

// The note-on velocities of the track's voice 1, in list order.
std::vector<int> Velocities(const CMidiTrack& track) {
  std::vector<int> out;
  for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
    const CMidiNote* note = AsNoteEvent(track.EventAt(pos));
    if (note && note->IsNoteOn() && note->GetChannel() == 0) out.push_back(note->GetVelocity());
  }
  return out;
}

// (time, value) of the pane's points that the user may edit.
std::vector<std::pair<int, int>> LivePoints(const CGrCtMidiPane& pane) {
  std::vector<std::pair<int, int>> out;
  int index = -1, value = 0;
  int32_t time = 0;
  while (pane.GetNextPoint(index, time, value)) out.push_back({time, value});
  return out;
}

class ControllerView : public ::testing::Test {
 protected:
  ControllerView() : m_view(*m_scene.view, *m_scene.doc) {
    m_view.resize(kSceneWidth, 160);
    m_view.show();
    QApplication::processEvents();
    m_view.FollowRoll();
    m_view.LoadControllerPoints();
  }
  // A stroke across the pane (the view's, or in) from (time0, value0) to (time1, value1); the value the pixel
  // where it starts stands for (a pixel holds more than one value of a tall range).
  int Stroke(double time0, int value0, double time1, int value1, bool shift = false, CGrCtMidiPane* in = nullptr) {
    CGrCtMidiPane& pane = in ? *in : m_view.Pane();
    int x0, y0, x1, y1;
    pane.ValueToPixel(time0, value0, &x0, &y0);
    pane.ValueToPixel(time1, value1, &x1, &y1);
    double x;
    int32_t drawn = -1;
    EXPECT_TRUE(pane.PixelToValue(x0, y0, &x, &drawn));
    EXPECT_TRUE(pane.BeginStroke({x0, y0}, shift));
    pane.ContinueStroke({(x0 + x1) / 2, (y0 + y1) / 2}, shift);
    pane.EndStroke({x1, y1}, shift);
    return drawn;
  }

  PianoRollScene m_scene;
  CGrCtView m_view;
};

TEST_F(ControllerView, LoadsOneVelocityPointPerStartTimeOfTheVoice) {
  ASSERT_EQ(m_view.Controller(), kCurveVelocity);
  EXPECT_EQ(m_view.DefaultValue(), 85);
  // The chord at 768 averages to 100; the note of voice 2 at 960 is not shown.
  const std::vector<std::pair<int, int>> expected = {{0, 100},   {96, 100},  {192, 80}, {384, 120},
                                                     {768, 100}, {1152, 40}, {1536, 90}};
  EXPECT_EQ(LivePoints(m_view.Pane()), expected);
  EXPECT_TRUE(m_view.Pane().Style().bars);
  EXPECT_FALSE(m_view.Pane().Style().pointMode);
}

TEST_F(ControllerView, DrawingAVelocityCurveSetsTheNotesAndUndoGivesThemBack) {
  const std::vector<int> before = Velocities(m_scene.Track());
  // A level stroke at 64 over the first four notes (value mode: their points take it).
  Stroke(0, 64, 400, 64);
  std::vector<int> after = Velocities(m_scene.Track());
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], i < 4 ? 64 : before[i]) << i;
  EXPECT_EQ(LivePoints(m_view.Pane())[3], (std::pair<int, int>{384, 64})) << "reloaded from the notes";
  ASSERT_EQ(m_scene.doc->OnEditUndo(), 1);
  EXPECT_EQ(Velocities(m_scene.Track()), before);
  EXPECT_EQ(LivePoints(m_view.Pane())[3], (std::pair<int, int>{384, 120})) << "the curve follows the undo";
}

TEST_F(ControllerView, DrawingATempoCurveWritesTempoEventsAndUndoGivesThemBack) {
  m_view.SelectController(kCurveTempo);
  EXPECT_EQ(m_view.DefaultValue(), 120);
  EXPECT_EQ(m_view.Pane().Points().m_nMinValue, 30);
  EXPECT_EQ(m_view.Pane().Points().m_nMaxValue, 200);
  uint32_t tempo = 0;
  m_scene.doc->m_Song.GetTempo(&tempo, 1000);
  const uint32_t original = tempo;
  // Constrained: the stroke keeps the value it began with (about 60 quarters a minute) though
  // the mouse wanders; one point where it began.
  const int drawn = Stroke(384, 60, 768, 150);
  EXPECT_NEAR(drawn, 60, 2);
  const auto points = LivePoints(m_view.Pane());
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.back().second, drawn);
  EXPECT_NEAR(points.back().first, 384, 24);
  EXPECT_EQ(points.back().first, m_scene.doc->SnapTime(points.back().first)) << "times snap to the grid";
  for (size_t i = 0; i + 1 < points.size(); ++i) EXPECT_LT(points[i].first, 384 - 24) << "one point for the stroke";
  uint32_t atStart = 0;
  m_scene.doc->m_Song.GetTempo(&atStart, 0);
  EXPECT_EQ(atStart, original) << "before the stroke the tempo stays";
  m_scene.doc->m_Song.GetTempo(&tempo, 1000);
  EXPECT_EQ(tempo, uint32_t((drawn / 2 + 60000000) / drawn)) << "microseconds a quarter of the drawn tempo";
  ASSERT_EQ(m_scene.doc->OnEditUndo(), 1);
  m_scene.doc->m_Song.GetTempo(&tempo, 1000);
  EXPECT_EQ(tempo, original);
}

TEST_F(ControllerView, ControllerChoicesKeepOrChangeThePaneSettings) {
  m_view.SelectController(7);
  const ControllerPaneStyle seven = m_view.Pane().Style();
  EXPECT_TRUE(seven.pointMode);
  EXPECT_FALSE(seven.bars);
  m_view.Pane().Zoom(1, 2, 0, 64);
  const double zoomedFrom = m_view.Pane().ValueFrom();
  // Another controller: only the points change (the zoomed value view stays).
  m_view.SelectController(10);
  EXPECT_EQ(m_view.Pane().ValueFrom(), zoomedFrom);
  EXPECT_EQ(m_view.Controller(), 10);
  // Tempo: new ranges, the whole of them shown.
  m_view.SelectController(kCurveTempo);
  EXPECT_EQ(m_view.Pane().ValueFrom(), 30);
  EXPECT_EQ(m_view.Pane().ValueTo(), 200);
  EXPECT_TRUE(m_view.Pane().Style().constrain);
  EXPECT_EQ(m_view.Selector().currentData().toInt(), kCurveTempo);
}

TEST_F(ControllerView, WithoutAVoiceOnlyTheDefaultShowsAndNothingIsStored) {
  m_scene.view->m_nChanSlot = -1;
  m_view.SelectController(kCurveTempo);
  EXPECT_TRUE(LivePoints(m_view.Pane()).empty());
  EXPECT_EQ(m_view.Pane().Points().GetSize(), 1) << "the fixed default point";
  m_view.SelectController(7);
  EXPECT_EQ(m_view.Pane().Points().GetSize(), 0) << "a controller has no default";
  const int events = m_scene.Track().CountControllerEvents(0, 7);
  Stroke(100, 90, 500, 90);
  EXPECT_EQ(m_scene.Track().CountControllerEvents(0, 7), events);
}

// The curve chosen is the one a view opened later shows (the program keeps the selector's
// item for the next view and the next run); switching kinds changes the pane's ranges.
TEST_F(ControllerView, TheCurveChosenLastIsTheOneANewViewShows) {
  m_view.SelectController(kCurveTempo);
  EXPECT_EQ(m_scene.env.nControllerSelection, 1) << "the selector's item";
  {
    CGrCtView again(*m_scene.view, *m_scene.doc);
    EXPECT_EQ(again.Controller(), kCurveTempo);
    EXPECT_EQ(again.Selector().currentData().toInt(), kCurveTempo);
    EXPECT_EQ(again.Pane().Points().m_nMaxValue, 200);
  }
  m_view.SelectController(64);
  EXPECT_EQ(m_scene.env.nControllerSelection, 65);
  // Without a voice the view still shows the kind chosen last.
  m_scene.view->m_nChanSlot = -1;
  CGrCtView without(*m_scene.view, *m_scene.doc);
  EXPECT_EQ(without.Controller(), 64);
  EXPECT_EQ(without.Pane().Points().GetSize(), 0) << "a controller has no default point";
}

// The pane's colours are the environment's, and the play position shows in the band above it.
TEST_F(ControllerView, ThePaneTakesTheProgramsColoursAndTheBandShowsThePlayPosition) {
  m_scene.env.crControllerPlot = 0x00302010;  // red 0x10, green 0x20, blue 0x30
  m_scene.env.crControllerCurve = 0x000000FF;
  CGrCtView view(*m_scene.view, *m_scene.doc);
  EXPECT_EQ(view.Pane().Colors(0).plotBackground, QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(view.Pane().Colors(0).curve, QColor(0xFF, 0, 0));
  EXPECT_EQ(view.Pane().ShownColors().plotBackground, QColor(0x10, 0x20, 0x30)) << "no highlighting here";

  const int32_t time = 1000;
  const int x = m_scene.view->GetMapDC().LPtoDPX(time);
  const int y = m_scene.view->AxesWidth / 4;  // above the measure lines
  const QRgb before = m_view.grab().toImage().pixel(x, y);
  CMidUpdateHint hint;
  hint.m_nData = time;
  m_scene.doc->UpdateViews(nullptr, kHintPlayTime, &hint);
  EXPECT_EQ(m_view.PlayTime(), time);
  EXPECT_NE(m_view.grab().toImage().pixel(x, y), before) << "the play line in the band";
  hint.m_nData = kNoTime;
  m_scene.doc->UpdateViews(nullptr, kHintPlayTime, &hint);
  EXPECT_EQ(m_view.grab().toImage().pixel(x, y), before) << "gone when playing stops";
}

// While the mouse moves over the pane, and while it draws, the time and the value under it
// show in the main frame's status bar (panes 1 and 2).
TEST_F(ControllerView, TheTimeAndValueUnderTheMouseShowInTheStatusBar) {
  CWinApp app;
  CMDIFrameWnd frame;
  CStatusBar* status = new CStatusBar(&frame);
  status->SetIndicators({0, 21, 22, 17});
  frame.SetFrameStatusBar(status);
  app.m_pMainWnd = &frame;
  m_view.SelectController(7);
  CGrCtMidiPane& pane = m_view.Pane();
  int px, py;
  ASSERT_TRUE(pane.ValueToPixel(768, 100, &px, &py));
  double x;
  int32_t value;
  ASSERT_TRUE(pane.PixelToValue(px, py, &x, &value));
  MoveMouse(pane, QPoint(px, py));
  EXPECT_EQ(status->GetPaneText(kCurveTimeStatusPane),
            QString::fromStdString(m_scene.doc->FormatTime(int32_t(std::lround(x)))));
  EXPECT_EQ(status->GetPaneText(kCurveValueStatusPane), QString::number(value));
  // Drawing: each move shows where the stroke is.
  QTest::mousePress(&pane, Qt::LeftButton, {}, QPoint(px, py));
  ASSERT_TRUE(pane.PixelToValue(px + 40, py - 20, &x, &value));
  MoveMouse(pane, QPoint(px + 40, py - 20), Qt::LeftButton);
  EXPECT_EQ(status->GetPaneText(kCurveValueStatusPane), QString::number(value));
  EXPECT_EQ(status->GetPaneText(kCurveTimeStatusPane),
            QString::fromStdString(m_scene.doc->FormatTime(int32_t(std::lround(x)))));
  QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(px + 40, py - 20));
  // Over the value axis the time goes; the value stays.
  MoveMouse(pane, QPoint(5, py));
  EXPECT_EQ(status->GetPaneText(kCurveTimeStatusPane), QString());
  EXPECT_FALSE(status->GetPaneText(kCurveValueStatusPane).isEmpty());
  app.m_pMainWnd = nullptr;
}

// The roll's zoom mode reaches the pane: a click zooms its value axis instead of drawing.
TEST_F(ControllerView, TheRollsZoomModeMakesThePaneZoom) {
  m_view.SelectController(7);
  ASSERT_TRUE(m_scene.view->OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  EXPECT_EQ(m_view.Pane().Tool(), CGrCtPaneWnd::kToolZoom);
  CGrCtView later(*m_scene.view, *m_scene.doc);
  EXPECT_EQ(later.Pane().Tool(), CGrCtPaneWnd::kToolZoom) << "a view opened in zoom mode";
  const int events = m_scene.Track().CountControllerEvents(0, 7);
  int px, py;
  m_view.Pane().ValueToPixel(500, 64, &px, &py);
  QTest::mouseClick(&m_view.Pane(), Qt::LeftButton, {}, QPoint(px, py));
  EXPECT_NEAR(m_view.Pane().ValueTo() - m_view.Pane().ValueFrom(), 63.5, 1e-9);
  EXPECT_EQ(m_scene.Track().CountControllerEvents(0, 7), events) << "nothing drawn";
  ASSERT_TRUE(m_scene.view->OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  EXPECT_EQ(m_view.Pane().Tool(), CGrCtPaneWnd::kToolDraw);
  // A taller view shows the same values over more pixels.
  const double from = m_view.Pane().ValueFrom(), to = m_view.Pane().ValueTo();
  m_view.resize(m_view.width(), 260);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(m_view.Pane().ValueFrom(), from);
  EXPECT_DOUBLE_EQ(m_view.Pane().ValueTo(), to);
}

// The selector names every controller by the program's strings, the channel mode messages
// from 120 on too.
TEST_F(ControllerView, TheSelectorNamesEveryControllerAndChannelModeMessage) {
  const std::pair<int, const char*> names[] = {
      {1, "  1 - Modulation"},      {7, "  7 - Volume"},          {10, " 10 - Pan"},
      {64, " 64 - Damper pedal"},   {120, "120 - All Sound Off"}, {121, "121 - Reset All Contr."},
      {123, "123 - All Notes Off"}, {127, "127 - Poly Mode On"},
  };
  for (const auto& [controller, name] : names) {
    const int index = m_view.Selector().findData(controller);
    ASSERT_GE(index, 0) << controller;
    EXPECT_EQ(m_view.Selector().itemText(index).toStdString(), name);
  }
  EXPECT_EQ(m_view.Selector().count(), 129) << "velocity, tempo and controllers 1 to 127";
}

// The pane's grid is the roll's: at a width where the roll draws its beats, the pane draws
// them in the same columns, and a measure line where the roll has one.
TEST_F(ControllerView, ThePaneDrawsTheRollsMeasureAndBeatLinesInItsColumns) {
  m_view.SelectController(7);
  m_scene.Render();
  const QImage pane = m_view.Pane().RenderImage();
  CMidView& view = *m_scene.view;
  const CMeasureMap& map = m_scene.doc->m_MeasureMap;
  const QRect plot = m_view.Pane().PlotRect();
  ASSERT_GT(map.GetCount(), 1);
  const int32_t length = map.GetMeasureLength(0), beat = length / map.GetMeasureNumerator(0);
  ASSERT_GE(view.GetMapDC().LPtoDPSizeX(beat), 6) << "the roll shows its beats";
  // A column of the pane is a grid line where it differs from the plot's background from the
  // top of the plot to its bottom.
  const QColor background = m_view.Pane().ShownColors().plotBackground;
  auto line = [&](int x) {
    for (int y = plot.top() + 1; y < plot.bottom(); y += 3)
      if (QColor(pane.pixel(x, y)) == background) return false;
    return true;
  };
  int beats = 0;
  for (int32_t t = beat; t < 2 * length; t += beat) {
    const int x = view.GetMapDC().LPtoDPX(t);
    if (x <= plot.left() || x >= plot.right()) continue;
    SCOPED_TRACE(t);
    EXPECT_TRUE(line(x)) << "a line at x " << x;
    EXPECT_FALSE(line(view.GetMapDC().LPtoDPX(t + beat / 2))) << "none between beats";
    ++beats;
  }
  EXPECT_GE(beats, 4);
}

// A controller the sequence does not hold shows no curve (what it stood at before its first
// event is not in the sequence); a stroke there starts from nothing, so a level stroke at the
// value the pane once assumed (85) makes an event too; the curve then begins at that event.
TEST_F(ControllerView, AControllerBeginsAtItsFirstEventAndDrawingStartsFromNothing) {
  m_view.SelectController(1);
  ASSERT_EQ(m_scene.Track().CountControllerEvents(0, 1), 0) << "no modulation in the fixture";
  CGrCtMidiPane& pane = m_view.Pane();
  EXPECT_EQ(pane.Points().GetSize(), 0);
  const QRect plot = pane.PlotRect();
  // Pixels of the curve's colour in the plot's columns from..to.
  auto curve = [&](int from, int to) {
    const QImage image = pane.RenderImage();
    const QColor colour = pane.ShownColors().curve;
    int n = 0;
    for (int x = std::max(from, plot.left()); x <= std::min(to, plot.right()); ++x)
      for (int y = plot.top(); y <= plot.bottom(); ++y) n += QColor(image.pixel(x, y)) == colour;
    return n;
  };
  EXPECT_EQ(curve(plot.left(), plot.right()), 0) << "no line without events";

  Stroke(384, 85, 768, 85);
  const auto points = LivePoints(pane);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points.front().first, 384);
  EXPECT_EQ(points.front().second, 85);
  EXPECT_EQ(m_scene.Track().CountControllerEvents(0, 1), 1);
  int x384, y;
  ASSERT_TRUE(pane.ValueToPixel(384, 85, &x384, &y));
  EXPECT_EQ(curve(plot.left(), x384 - pane.PenWidth() - 1), 0) << "nothing before the first event";
  EXPECT_GT(curve(x384, plot.right()), 0);
}

// Two piano rolls of one sequence, each with its controller view: the zoom mode of one roll
// is its own pane's alone, so that the other pane still draws.
TEST_F(ControllerView, ZoomModeInOneRollLeavesTheOtherRollsPaneDrawing) {
  CMidView otherRoll(*m_scene.tmpl, *m_scene.doc);
  otherRoll.resize(kSceneWidth, kSceneHeight);
  otherRoll.show();
  otherRoll.SelectTrack(1);
  CGrCtView otherPane(otherRoll, *m_scene.doc);
  otherPane.resize(kSceneWidth, 160);
  otherPane.show();
  QApplication::processEvents();
  otherPane.FollowRoll();
  m_view.SelectController(7);
  otherPane.SelectController(7);

  ASSERT_TRUE(m_scene.view->OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  EXPECT_EQ(m_view.Pane().Tool(), CGrCtPaneWnd::kToolZoom);
  EXPECT_EQ(otherPane.Pane().Tool(), CGrCtPaneWnd::kToolDraw) << "the other roll is not in zoom mode";
  // A stroke in the other pane draws controller events.
  const int events = m_scene.Track().CountControllerEvents(0, 7);
  Stroke(200, 40, 800, 100, false, &otherPane.Pane());
  EXPECT_GT(m_scene.Track().CountControllerEvents(0, 7), events);

  // The other roll's own zoom mode, switched on and off, leaves the first pane zooming.
  ASSERT_TRUE(otherRoll.OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  EXPECT_EQ(otherPane.Pane().Tool(), CGrCtPaneWnd::kToolZoom);
  ASSERT_TRUE(otherRoll.OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  EXPECT_EQ(otherPane.Pane().Tool(), CGrCtPaneWnd::kToolDraw);
  EXPECT_EQ(m_view.Pane().Tool(), CGrCtPaneWnd::kToolZoom);
}

// A change of the sequence reloads the curve only when it touches it: events of the curve's
// track, voice and kind (the tempo of the first track); a curve written by another
// controller view of the same curve is taken over from it.
TEST_F(ControllerView, OnlyChangesOfTheCurveShownReachIt) {
  m_view.SelectController(7);
  // A point the pane holds but the track does not: gone when the curve is read again.
  const auto marked = [&] {
    for (const GrCtPoint& p : m_view.Pane().Points().m_Points)
      if (p.x == 4321) return true;
    return false;
  };
  auto mark = [&] { m_view.Pane().Points().AddPoint(4321, 9, 0); };
  struct Case {
    const char* what;
    uint8_t track;
    uint8_t channel;
    uint8_t controller;
    bool reloads;
  };
  const Case cases[] = {{"its controller", 1, 0, 7, true},
                        {"another controller", 1, 0, 10, false},
                        {"another voice", 1, 1, 7, false},
                        {"another track", 2, 0, 7, false}};
  for (const Case& c : cases) {
    mark();
    CMidiControlChange event(c.channel, c.controller, 50);
    CMidUpdateHint hint;
    hint.m_nTrack = c.track;
    event.m_nTrack = c.track;
    hint.m_Events.push_back(&event);
    m_scene.doc->UpdateViews(nullptr, kHintEventsInserted, &hint);
    EXPECT_EQ(!marked(), c.reloads) << c.what;
    m_view.LoadControllerPoints();
  }

  // Two views of one curve: a stroke stored by one shows in the other.
  m_view.SelectController(kCurveVelocity);
  CGrCtView other(*m_scene.view, *m_scene.doc);
  other.resize(kSceneWidth, 160);
  other.show();
  QApplication::processEvents();
  other.FollowRoll();
  ASSERT_EQ(other.Controller(), kCurveVelocity);
  Stroke(0, 30, 400, 30);
  std::vector<std::pair<int, int>> mine = LivePoints(m_view.Pane()), theirs = LivePoints(other.Pane());
  ASSERT_EQ(theirs.size(), mine.size());
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(theirs[i].second, mine[i].second) << i;
  EXPECT_NEAR(theirs[0].second, 30, 2);
}

TEST(ControllerViewPicture, MatchesItsGoldenAndMissesAMissingBar) {
  const QImage golden(QString(VUVOZE_TEST_DATA_DIR "/golden/controller_velocity.png"));
  ASSERT_FALSE(golden.isNull());
  PianoRollScene scene;
  scene.Render();
  const QImage drawn = scene.RenderControllers();
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison same = CompareWithGolden(drawn, golden.convertToFormat(QImage::Format_RGB32));
  EXPECT_GT(same.ink, 0);
  EXPECT_TRUE(same.MatchesEverywhere()) << same.different << " pixels differ, " << same.worstTile << " in one tile";
  // Without the soft note's bar (40 at 1152) the picture must not pass.
  const QImage missing = scene.RenderControllers([](CGrCtPointList& points) { points.RemoveRange(1150, 1154); });
  EXPECT_FALSE(CompareWithGolden(missing, golden.convertToFormat(QImage::Format_RGB32)).MatchesEverywhere());
}

}  // namespace
}  // namespace vuvoze::test
