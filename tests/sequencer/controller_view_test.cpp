// The graphical controller view under the piano roll (offscreen, on the fixture track): what
// it loads for velocities, tempo and controllers, what a drawn velocity or tempo curve writes
// into the sequence and that Undo gives the events back; and the pane's own drawing rules
// (point mode, value mode, constraining, the value axis).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <memory>
#include <vector>

#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "common/golden_image.h"
#include "piano_roll_scene.h"
#include "sequencer/controller_view.h"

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
  // A stroke across the pane from (time0, value0) to (time1, value1); the value the pixel
  // where it starts stands for (a pixel holds more than one value of a tall range).
  int Stroke(double time0, int value0, double time1, int value1, bool shift = false) {
    CGrCtMidiPane& pane = m_view.Pane();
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
  const std::vector<std::pair<int, int>> expected = {{0, 100},   {96, 100},   {192, 80}, {384, 120},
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
  m_view.Pane().ZoomValues(2, 64);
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
  m_view.SelectController(7);
  EXPECT_TRUE(LivePoints(m_view.Pane()).empty());
  EXPECT_EQ(m_view.Pane().Points().GetSize(), 1) << "the fixed default point";
  const int events = m_scene.Track().CountControllerEvents(0, 7);
  Stroke(100, 90, 500, 90);
  EXPECT_EQ(m_scene.Track().CountControllerEvents(0, 7), events);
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

// A bare pane 230 x 137: value axis 30 pixels, plot 200 x 137 showing x 0-200, values 0-127.
struct BarePane {
  BarePane(bool pointMode, bool constrain = false) {
    pane.resize(230, 137);
    pane.SetRanges(0, 1000, 0, 127);
    pane.ResetValueView();
    pane.SetTimeWindow(30, 0, 200);
    ControllerPaneStyle style;
    style.pointMode = pointMode;
    style.constrain = constrain;
    pane.SetStyle(style);
    for (double x : {50.0, 100.0, 150.0}) pane.Points().AddPoint(x, 20, 0);
    pane.Points().m_bModified = false;
  }
  QPoint At(double x, int value) {
    int px, py;
    pane.ValueToPixel(x, value, &px, &py);
    return {px, py};
  }
  CGrCtPaneWnd pane;
};

TEST(ControllerPane, PointModeReplacesThePointsUnderAStrokeValueModeSetsThem) {
  BarePane point(true);
  point.pane.BeginStroke(point.At(40, 0));
  point.pane.EndStroke(point.At(160, 120));
  const auto& p = point.pane.Points().m_Points;
  ASSERT_GT(p.size(), 10u) << "one point per column where the value changes";
  for (size_t i = 1; i < p.size(); ++i) {
    EXPECT_GT(p[i].x, p[i - 1].x);
    EXPECT_NE(p[i].value, p[i - 1].value);
  }
  EXPECT_EQ(p.back().value, 120);
  // The stroke's points stay marked for whoever stores them after it; the next stroke's
  // points are the marked ones then.
  for (const GrCtPoint& q : p) EXPECT_NE(q.flags & kPointMarked, 0) << "drawn by the stroke";
  point.pane.BeginStroke(point.At(200, 30));
  point.pane.EndStroke(point.At(200, 30));
  int marked = 0;
  for (const GrCtPoint& q : p) marked += (q.flags & kPointMarked) != 0;
  EXPECT_EQ(marked, 1) << "only the point of the second stroke";

  // The same stroke in value mode keeps the three points and sets them along the line.
  BarePane value(false);
  value.pane.BeginStroke(value.At(40, 0));
  value.pane.EndStroke(value.At(160, 120));
  const auto& v = value.pane.Points().m_Points;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0].value, 10, 1);
  EXPECT_NEAR(v[1].value, 60, 1);
  EXPECT_NEAR(v[2].value, 110, 1);
}

TEST(ControllerPane, ShiftInvertsConstrainingAndAPressOutsideDrawsNothing) {
  BarePane free(true, true);
  free.pane.BeginStroke(free.At(40, 10), true);
  free.pane.EndStroke(free.At(160, 110), true);
  EXPECT_EQ(free.pane.Points().m_Points.back().value, 110) << "Shift: the line follows the mouse";

  BarePane held(true, true);
  held.pane.BeginStroke(held.At(40, 10));
  held.pane.EndStroke(held.At(160, 110));
  EXPECT_EQ(held.pane.Points().m_Points.size(), 1u);
  EXPECT_EQ(held.pane.Points().m_Points[0].value, 10);

  BarePane outside(true);
  EXPECT_FALSE(outside.pane.BeginStroke({5, 50})) << "in the value axis";
  outside.pane.EndStroke({200, 50});
  EXPECT_EQ(outside.pane.Points().m_Points.size(), 3u);
}

TEST(ControllerPane, ValueAxisLabelsStandFifteenPixelsApart) {
  struct Case {
    double span;
    int height, step;
  };
  const Case cases[] = {{127, 200, 10}, {127, 1000, 2}, {127, 2000, 1}, {170, 120, 50}, {127, 10, 100}, {127, 0, 100}};
  for (const Case& c : cases) EXPECT_EQ(CGrCtPaneWnd::AxisStep(c.span, c.height), c.step) << c.span << "/" << c.height;
}

// One staff in two windows: its panes are linked, so that what a stroke drew in one is copied
// into the other; a pane that goes leaves no link behind.
TEST(ControllerPane, LinkedPanesTakeWhatAStrokeDrewAndForgetAPaneThatGoes) {
  BarePane a(true), b(true);
  auto c = std::make_unique<BarePane>(true);
  a.pane.LinkPane(b.pane);
  a.pane.LinkPane(b.pane);
  b.pane.LinkPane(a.pane);
  a.pane.LinkPane(a.pane);
  EXPECT_EQ(a.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&b.pane}) << "linked once, both ways";
  EXPECT_EQ(b.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&a.pane});
  c->pane.LinkPane(a.pane);

  a.pane.BeginStroke(a.At(40, 90));
  a.pane.EndStroke(a.At(160, 90));
  ASSERT_TRUE(a.pane.Points().m_bModified);
  a.pane.PropagateToLinked();
  for (BarePane* other : {&b, c.get()}) {
    const auto& mine = a.pane.Points().m_Points;
    const auto& theirs = other->pane.Points().m_Points;
    ASSERT_EQ(theirs.size(), mine.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(theirs[i].x, mine[i].x);
      EXPECT_EQ(theirs[i].value, mine[i].value);
      EXPECT_EQ(theirs[i].flags & kPointMarked, 0) << "the stroke was drawn in the other pane";
    }
    EXPECT_FALSE(other->pane.Points().m_bModified) << "the pane that drew stores";
  }
  EXPECT_NE(a.pane.Points().m_Points.back().flags & kPointMarked, 0) << "the drawing pane keeps its marks";

  c.reset();
  EXPECT_EQ(a.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&b.pane}) << "the pane gone is unlinked";
  a.pane.PropagateToLinked();  // reaches only the pane that is left

  // A new pane of the staff takes what the first linked pane shows, not what it loaded.
  BarePane d(true);
  d.pane.CopyFromLinked();
  EXPECT_EQ(d.pane.Points().GetPoint(0).value, 20) << "nothing to take without a link";
  d.pane.LinkPane(b.pane);
  d.pane.LinkPane(a.pane);
  d.pane.CopyFromLinked();
  EXPECT_EQ(d.pane.Points().GetSize(), b.pane.Points().GetSize());
  EXPECT_EQ(d.pane.Points().GetPoint(0).value, b.pane.Points().GetPoint(0).value);
  b.pane.UnlinkPane(a.pane);
  EXPECT_EQ(a.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&d.pane});
  EXPECT_EQ(b.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&d.pane});
}

}  // namespace
}  // namespace vuvoze::test
