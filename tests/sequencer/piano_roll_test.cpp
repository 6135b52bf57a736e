// The piano roll on a fixture sequence (offscreen): the keys and times a track opens on, the
// scroll bars' ranges over long songs, zooming within limits, the window growing, the play
// position line, which updates it follows, synchronised scrolling with the other views, and
// its golden pictures at two zooms, which a single missing note or marker fails.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include "common/golden_image.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/score_note.h"
#include "piano_roll_scene.h"
#include "sequencer/event_list.h"
#include "sequencer/overview_view.h"

namespace vuvoze::test {
namespace {

QImage Golden(const char* name) { return QImage(QString(VUVOZE_TEST_DATA_DIR "/golden/") + name); }

// The keys a view shows, lowest and highest, from its mapping.
std::pair<int, int> ShownKeys(const CMidView& view) {
  const int32_t bottom = view.WindYOrg - view.WindYExt / 2, top = view.WindYOrg + view.WindYExt / 2;
  return {CKeyBoard::KeyFromLogY(bottom) + kKeyboardFirstNote, CKeyBoard::KeyFromLogY(top - 1) + kKeyboardFirstNote};
}

class PianoRoll : public ::testing::Test {
 protected:
  PianoRollScene scene;
  CMidView& view = *scene.view;
  CMidDoc& doc = *scene.doc;
};

TEST_F(PianoRoll, ATrackOpensOnItsKeysAndTwentyMeasures) {
  EXPECT_EQ(view.m_nTrack, 1);
  EXPECT_EQ(view.WindXExt, 20 * 384);
  EXPECT_EQ(ShownKeys(view), std::make_pair(59, 75));
  // A track without notes shows keys 51 to 68; one whose only note is 60, 54 to 66.
  const int empty = doc.m_Song.AddTrack(true, kNoTrack, false, false);
  const int single = doc.m_Song.AddTrack(true, kNoTrack, false, false);
  InsertNote(*doc.m_Song.GetTrack(single), 0, 60, 0, 96, 100);
  view.SelectTrack(empty);
  EXPECT_EQ(ShownKeys(view), std::make_pair(51, 68));
  view.SelectTrack(single);
  EXPECT_EQ(ShownKeys(view), std::make_pair(54, 66));
  // Track 0 and the track shown change nothing; a track shown before comes back as it was.
  const ViewMapping before = view.GetMapping();
  view.SelectTrack(0);
  view.SelectTrack(single);
  EXPECT_EQ(view.GetMapping(), before);
  view.SetZoom(1000, 2048, 0, 0);
  const ViewMapping zoomed = view.GetMapping();
  view.SelectTrack(1);
  view.SelectTrack(single);
  EXPECT_EQ(view.GetMapping(), zoomed);
}

TEST_F(PianoRoll, TheHorizontalRangeFitsFifteenBitsOverLongSongs) {
  view.SetupMapping();
  const QRect rc = view.ClientRect();
  const int32_t W = view.m_mapDC.DPtoLPX(rc.right() + 1) - view.m_mapDC.DPtoLPX(view.KeybWidth);
  QScrollBar* bar = view.findChildren<QScrollBar*>().front();
  ASSERT_EQ(bar->orientation(), Qt::Horizontal);
  const struct {
    int32_t largest;
    int shift;
    int max;
  } cases[] = {{100000, 2, 25000}, {0x7FFF, 0, 0x7FFF}, {0x8000, 1, 0x4000}, {4000000, 7, 31250}};
  // The song's length and the end the views scroll to, as a song of that length has them.
  auto setEnd = [&](int32_t end) { doc.m_nTimeEnd = doc.m_nSongLength = end; };
  for (const auto& c : cases) {
    setEnd(c.largest + W);
    view.UpdateHorzScroll(false);
    EXPECT_EQ(view.m_nHorzShift, c.shift) << c.largest;
    EXPECT_EQ(bar->maximum(), c.max) << c.largest;
    EXPECT_EQ(bar->minimum(), 0);
  }
  // A thumb position is a multiple of the first measure at or below its shifted value.
  setEnd(100000 + W);
  view.UpdateHorzScroll(false);
  view.OnHScroll(SB_THUMBTRACK, 1000);
  EXPECT_EQ(view.WindXOrg, 3840);
  EXPECT_EQ(bar->value(), 3840 >> 2);
  view.OnHScroll(SB_BOTTOM, 0);
  EXPECT_EQ(view.WindXOrg, 100000);
  view.OnHScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(view.WindXOrg, 100000);
  view.OnHScroll(SB_TOP, 0);
  EXPECT_EQ(view.WindXOrg, 0);
  view.OnHScroll(SB_LINEUP, 0);
  EXPECT_EQ(view.WindXOrg, 0);
}

TEST_F(PianoRoll, ASongShorterThanTheViewGrowsToItsRightEdge) {
  // The fixture's song is 10000 ticks long; zoomed out the view shows more.
  ASSERT_EQ(doc.GetSongLength(), 10000);
  view.SetZoom(0x8000, view.WindYExt, 0, view.WindYOrg);
  view.SetupMapping();
  const int32_t R = view.m_mapDC.DPtoLPX(view.ClientRect().right() + 1);
  EXPECT_GT(R, 10000);
  EXPECT_EQ(doc.GetSongLength(), R);
  QScrollBar* bar = view.findChildren<QScrollBar*>().front();
  // The measure map reaches a little further: the scroll range stays within two measures.
  EXPECT_LT(bar->maximum(), 2 * 384);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(view.WindXOrg, 0);
}

TEST_F(PianoRoll, ScrollingMovesThePictureByWholePixelsAndDrawsWhatItUncovers) {
  doc.m_nTimeEnd = 100000;
  view.UpdateHorzScroll(false);
  scene.Render();
  view.OnHScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(view.WindXOrg, 384);
  const QImage scrolled = scene.Render();
  // The same picture drawn afresh at that origin.
  view.OnInitialUpdate();
  const QImage fresh = scene.Render();
  EXPECT_TRUE(CompareWithGolden(scrolled, fresh).MatchesEverywhere());
  // Vertically by key rows, kept inside the keyboard.
  const int32_t org = view.WindYOrg;
  view.OnVScroll(SB_LINEUP, 0);
  // One key row, to the whole pixel.
  const int32_t unitsAPixel = view.WindYExt / -view.ViewYExt + 1;
  EXPECT_NEAR(view.WindYOrg, org + 128, unitsAPixel);
  view.OnVScroll(SB_TOP, 0);
  const int32_t top = view.WindYOrg;
  view.OnVScroll(SB_LINEUP, 0);
  EXPECT_EQ(view.WindYOrg, top);
  view.OnVScroll(SB_BOTTOM, 0);
  EXPECT_LT(view.WindYOrg, org);
  const QImage vscrolled = scene.Render();
  view.OnInitialUpdate();
  EXPECT_TRUE(CompareWithGolden(vscrolled, scene.Render()).MatchesEverywhere());
}

TEST_F(PianoRoll, ZoomStaysWithinItsLimitsAndEachAreaZoomsItsOwnAxis) {
  view.SetZoom(1, 1, 0, 0);
  EXPECT_EQ(view.WindXExt, 128);
  EXPECT_EQ(view.WindYExt, 128);
  view.SetZoom(1000000, 1000000, 0, 0);
  EXPECT_EQ(view.WindXExt, 0x8000);
  EXPECT_EQ(view.WindYExt, 0x4000);
  view.SetZoom(7680, 2048, 0, 0);
  view.SetupMapping();
  const QRect rc = view.ClientRect();
  view.m_bZoomMode = true;
  const struct {
    int x, y;
    bool left;
    int32_t xExt, yExt;
  } cases[] = {
      {50, 200, true, 7680, 1024},          // keyboard strip: pitch only
      {300, 5, true, 3840, 1024},           // ruler: time only
      {300, 200, true, 1920, 512},          // notes: both
      {300, 200, false, 3840, 1024},        // a right click zooms out
      {50, 5, true, 3840, 1024},            // the corner box: nothing
  };
  for (const auto& c : cases) {
    ASSERT_LT(c.y, rc.bottom());
    if (c.left)
      view.OnLButtonDown(kMouseLeft, c.x, c.y);
    else
      view.OnRButtonDown(kMouseRight, c.x, c.y);
    EXPECT_EQ(view.WindXExt, c.xExt) << c.x << "," << c.y;
    EXPECT_EQ(view.WindYExt, c.yExt) << c.x << "," << c.y;
  }
  view.m_bZoomMode = false;
}

// In zoom mode the cursor tells what a click zooms: the magnifier over the notes, with arrows
// along the pitch axis over the keyboard strip and along the time axis over the ruler.
TEST_F(PianoRoll, ZoomModeShowsTheCursorOfTheAreaUnderTheMouse) {
  ASSERT_TRUE(view.OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  const QImage notes = view.ZoomCursor(1).pixmap().toImage();
  const QImage keys = view.ZoomCursor(2).pixmap().toImage();
  const QImage ruler = view.ZoomCursor(3).pixmap().toImage();
  EXPECT_NE(notes, keys);
  EXPECT_NE(notes, ruler);
  EXPECT_NE(keys, ruler);
  struct Case {
    QPoint at;
    const QImage* cursor;
  };
  for (const Case& c : {Case{{300, 200}, &notes}, Case{{50, 200}, &keys}, Case{{300, 10}, &ruler}}) {
    view.OnMouseMove(0, c.at.x(), c.at.y());
    EXPECT_EQ(view.cursor().pixmap().toImage(), *c.cursor) << c.at.x() << "," << c.at.y();
  }
  view.OnMouseMove(0, 50, 10);
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor) << "the corner box zooms nothing";
  ASSERT_TRUE(view.OnCmdMsg(ID_EDIT_MODE_ZOOM, nullptr));
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PianoRoll, GrowingTheWindowKeepsTheKeyHeightAndShowsMoreKeys) {
  view.SetupMapping();
  const int row = view.m_mapDC.LPtoDPSizeY(-kPianoKeyHeight);
  const auto keys = ShownKeys(view);
  view.resize(kSceneWidth, kSceneHeight + 200);
  QApplication::processEvents();
  view.SetupMapping();
  EXPECT_EQ(view.m_mapDC.LPtoDPSizeY(-kPianoKeyHeight), row);
  const int32_t visible = view.m_mapDC.DPtoLPY(view.AxesWidth) - view.m_mapDC.DPtoLPY(view.ClientRect().bottom());
  EXPECT_GT(visible, view.WindYExt);
  (void)keys;
}

TEST_F(PianoRoll, ThePlayLineMovesInsideTheViewAndPagesBeyondIt) {
  const QImage still = scene.Render();
  view.SetupMapping();
  const int32_t L = view.m_mapDC.DPtoLPX(view.KeybWidth);
  const int32_t R = view.m_mapDC.DPtoLPX(view.ClientRect().right() + 1);
  view.ShowPlayPosition(1000);
  EXPECT_EQ(view.WindXOrg, 0);
  const int x = view.m_mapDC.LPtoDPX(1000);
  const QImage line = scene.Render();
  EXPECT_NE(line.pixel(x, 200), still.pixel(x, 200));
  EXPECT_EQ(line.pixel(x + 3, 200), still.pixel(x + 3, 200));
  // The line goes with the next position.
  view.ShowPlayPosition(1100);
  const QImage moved = scene.Render();
  EXPECT_EQ(moved.pixel(x, 200), still.pixel(x, 200));
  // Beyond the right edge the view pages: the position shows at the left edge.
  view.ShowPlayPosition(R + 500);
  EXPECT_EQ(view.WindXOrg, R + 500 - L);
  EXPECT_EQ(view.m_nPlayTime, R + 500);
  view.ShowPlayPosition(kNoTime);
  EXPECT_EQ(view.m_nPlayTime, kNoTime);
  // Without a line the picture is the plain one at the new origin.
  const QImage after = scene.Render();
  view.OnInitialUpdate();
  EXPECT_EQ(after, scene.Render());
}

TEST_F(PianoRoll, UpdatesOfOtherTracksAreIgnored) {
  const QImage before = scene.Render();
  // A note of the view's track moves without a word; an update for another track leaves the
  // picture as it was, one for the view's track (or all tracks) repaints it.
  CMidiEvent* on = scene.Track().FirstEvent();
  while (on && !on->IsNoteOn()) on = scene.Track().EventAt(on->GetNextInTrack());
  ASSERT_NE(on, nullptr);
  const MidiRect old = on->GetRect();
  on->SetKey(uint8_t(on->GetKey() + 5));
  on->GetNoteOff()->SetKey(on->GetKey());
  for (uint8_t track : {uint8_t(2), uint8_t(1)}) {
    CMidUpdateHint hint;
    hint.m_nTrack = track;
    hint.m_Events = {on};
    hint.m_Rects = {old};
    doc.UpdateViews(nullptr, kHintEventChanged, &hint);
    const QImage after = scene.Render();
    if (track == 2)
      EXPECT_EQ(after, before);
    else
      EXPECT_NE(after, before);
  }
}

// View > Synchronize: switched on in one piano roll, the other views of the sequence take its
// time mapping; scrolling it scrolls them; scrolling the event list brings the piano rolls to
// the time of its top row. Switched off, each view scrolls alone.
TEST_F(PianoRoll, SynchronizedViewsScrollTogether) {
  CDocTemplate rollTemplate(kTemplatePianoRoll, nullptr, nullptr, nullptr);
  CMidView other(rollTemplate, doc);
  other.resize(kSceneWidth, kSceneHeight);
  other.SelectTrack(1);
  CDocTemplate overviewTemplate(kTemplateOverview, nullptr, nullptr, nullptr);
  COverView overview(overviewTemplate, doc);
  overview.resize(kSceneWidth, 240);
  CDocTemplate listTemplate(kTemplateEventList, nullptr, nullptr, nullptr);
  CElstView list(listTemplate, doc);
  list.resize(700, 300);
  list.SetViewTrack(1, 1);
  list.show();
  list.OnInitialUpdate();
  other.WindXExt = view.WindXExt * 2;
  other.WindXOrg = 0;
  QApplication::processEvents();

  ASSERT_FALSE(doc.m_bSyncViews);
  view.OnHScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(other.WindXOrg, 0) << "not synchronised: the other roll stays";

  ASSERT_TRUE(view.OnCmdMsg(ID_VIEW_SYNCHRONIZE, nullptr));
  ASSERT_TRUE(doc.m_bSyncViews);
  for (const CMidView* v : {static_cast<const CMidView*>(&other), static_cast<const CMidView*>(&overview)}) {
    EXPECT_EQ(v->WindXOrg, view.WindXOrg);
    EXPECT_EQ(v->WindXExt, view.WindXExt);
  }
  view.OnHScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(other.WindXOrg, view.WindXOrg);
  EXPECT_EQ(overview.WindXOrg, view.WindXOrg);

  // The event list's top row, as the user scrolls it, lines the rolls up on its time.
  CMidListBox& rows = list.List();
  ASSERT_GT(rows.count(), 4);
  rows.scrollToItem(rows.item(4), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  const CMidiEvent* top = rows.EventAt(rows.indexAt(QPoint(1, 1)).row());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(view.WindXOrg, top->AbsTime());
  EXPECT_EQ(other.WindXOrg, top->AbsTime());

  ASSERT_TRUE(view.OnCmdMsg(ID_VIEW_SYNCHRONIZE, nullptr));
  EXPECT_FALSE(doc.m_bSyncViews);
  const int32_t kept = other.WindXOrg;
  view.OnHScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(other.WindXOrg, kept);
}

// A score's anchor marked as a measure repeating the one before shows the measure-repeat sign
// centred over its measure in the ruler (and in its overview row); an anchor without the mark
// shows nothing.
TEST(ScoreSigns, AMeasureRepeatIsSignedOverItsMeasure) {
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    PianoRollScene plain, signed_;
    CMidiScoreNote anchor;
    anchor.m_nTime = 1536;
    anchor.m_nSpan = 384;
    anchor.m_wMarks = marked ? kMarkFlagRepeatMeasure : 0;
    ASSERT_NE(anchor.InsertWithScoreParent(signed_.Track()), 0);
    signed_.view->OnInitialUpdate();
    const QImage before = plain.Render(), after = signed_.Render();
    signed_.view->SetupMapping();
    const int x0 = signed_.view->m_mapDC.LPtoDPX(1536), x1 = signed_.view->m_mapDC.LPtoDPX(1536 + 384);
    int inside = 0, outside = 0;
    for (int y = 0; y < signed_.view->AxesWidth; ++y)
      for (int x = 0; x < before.width(); ++x)
        if (before.pixel(x, y) != after.pixel(x, y)) ++(x >= x0 && x <= x1 ? inside : outside);
    EXPECT_EQ(inside > 0, marked) << "the sign over measure 5";
    EXPECT_EQ(outside, 0) << "nothing else in the ruler changes";
  }
}

TEST_F(PianoRoll, PicturesMatchTheirGoldensAndMissAMissingNote) {
  const QImage golden = Golden("piano_roll.png");
  const QImage goldenZoomed = Golden("piano_roll_zoomed.png");
  ASSERT_FALSE(golden.isNull());
  ASSERT_FALSE(goldenZoomed.isNull());
  const QImage drawn = scene.Render();
  ASSERT_EQ(drawn.size(), golden.size());
  GoldenComparison c = CompareWithGolden(drawn, golden);
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different << " different, worst tile " << c.worstTile;
  EXPECT_GT(c.ink, 1000);

  // The shortest, softest note gone: both pictures must notice.
  PianoRollScene without;
  CMidiEvent* last = nullptr;
  for (uint16_t pos = without.Track().m_Events.GetHeadPosition(); pos; pos = without.Track().m_Events.NextPosition(pos))
    if (CMidiEvent* e = without.Track().EventAt(pos); e->IsNoteOn() && e->GetKey() == 62) last = e;
  ASSERT_NE(last, nullptr);
  last->DeleteFromTrack(&without.Track(), false, nullptr);
  without.view->OnInitialUpdate();
  EXPECT_FALSE(CompareWithGolden(without.Render(), golden).MatchesEverywhere());

  const QImage zoomed = scene.RenderZoomed();
  ASSERT_EQ(zoomed.size(), goldenZoomed.size());
  c = CompareWithGolden(zoomed, goldenZoomed);
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different << " different, worst tile " << c.worstTile;
  EXPECT_FALSE(CompareWithGolden(without.RenderZoomed(), goldenZoomed).MatchesEverywhere());

  // The second voice's program change gone: its marker is missed.
  PianoRollScene withoutMarker;
  CMidiEvent* marker = nullptr;
  for (uint16_t pos = withoutMarker.Track().m_Events.GetHeadPosition(); pos;
       pos = withoutMarker.Track().m_Events.NextPosition(pos))
    if (CMidiEvent* e = withoutMarker.Track().EventAt(pos); AsProgramChangeEvent(e) && e->AbsTime() == 960) marker = e;
  ASSERT_NE(marker, nullptr);
  marker->DeleteFromTrack(&withoutMarker.Track(), false, nullptr);
  withoutMarker.view->OnInitialUpdate();
  EXPECT_FALSE(CompareWithGolden(withoutMarker.Render(), golden).MatchesEverywhere());
}

}  // namespace
}  // namespace vuvoze::test
