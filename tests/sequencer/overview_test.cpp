// The track overview on a fixture song (offscreen): its rows and their labels, the key range
// the rows share, Show Track 0, Delete Track, the label clicks and the right button, vertical
// scrolling by rows, and its golden picture, which one track's missing notes fail.

#include <gtest/gtest.h>

#include <QApplication>

#include "common/golden_image.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "overview_scene.h"
#include "piano_roll_scene.h"
#include "platform/gui/command.h"

namespace vuvoze::test {
namespace {

QImage Golden(const char* name) { return QImage(QString(VUVOZE_TEST_DATA_DIR "/golden/") + name); }

class Overview : public ::testing::Test {
 protected:
  bool Enabled(uint32_t id) {
    CCmdUI ui(id);
    EXPECT_TRUE(view.OnCmdMsg(id, &ui));
    return ui.m_bEnabled;
  }
  bool Checked(uint32_t id) {
    CCmdUI ui(id);
    view.OnCmdMsg(id, &ui);
    return ui.m_nCheck != 0;
  }
  bool Selected(int track) const { return doc.m_Song.GetTrack(track)->m_wFlags & kTrackSelected; }
  // The device y of the middle of a row.
  int RowMiddle(int row) { return view.AxesWidth + row * 32 + 16; }

  OverviewScene scene;
  COverView& view = *scene.view;
  CMidDoc& doc = *scene.doc;
};

TEST_F(Overview, OneRowATrackTrackZeroOnlyWhenShownOrTheFileHasOneTrack) {
  scene.Render();
  EXPECT_EQ(view.GetViewKind(), kViewOverview);
  EXPECT_EQ(view.RowTracks(), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(view.GetUsedArea().bottom, -768);
  ASSERT_EQ(view.Rows().size(), 3u);
  // Rows are 32 pixels under the 20-pixel ruler; their events keep two pixels off the lines.
  EXPECT_EQ(view.Rows()[1].nTrack, 2);
  EXPECT_EQ(view.Rows()[1].ViewYOrg, 20 + 32 + 2);
  EXPECT_EQ(view.Rows()[1].ViewYExt, -28);
  EXPECT_EQ(view.TrackAtY(RowMiddle(0)), 1);
  EXPECT_EQ(view.TrackAtY(RowMiddle(2)), 3);
  EXPECT_EQ(view.TrackAtY(RowMiddle(3)), -1);
  EXPECT_EQ(view.TrackAtY(5), -1) << "the ruler";

  EXPECT_TRUE(Enabled(ID_VIEW_SHOW_TRACK0));
  EXPECT_FALSE(Checked(ID_VIEW_SHOW_TRACK0));
  view.OnCmdMsg(ID_VIEW_SHOW_TRACK0, nullptr);
  EXPECT_TRUE(Checked(ID_VIEW_SHOW_TRACK0));
  EXPECT_EQ(view.RowTracks(), std::vector<int>({0, 1, 2, 3}));
  EXPECT_EQ(view.GetUsedArea().bottom, -1024);
  scene.Render();
  EXPECT_EQ(view.Rows().size(), 4u);
  view.OnCmdMsg(ID_VIEW_SHOW_TRACK0, nullptr);
  EXPECT_EQ(view.RowTracks().size(), 3u);

  // A format-0 file shows its only track, and the command is off.
  doc.m_Song.m_Header.m_wFormat = 0;
  scene.Render();
  EXPECT_TRUE(view.ShowsTrack0());
  EXPECT_EQ(view.RowTracks().front(), 0);
  EXPECT_FALSE(Enabled(ID_VIEW_SHOW_TRACK0));
}

TEST_F(Overview, TheRowsShareTheKeyRangeOfTheVisibleNotes) {
  struct Case {
    const char* what;
    int32_t from;  // the time at the left edge
    int low, high;
  };
  const Case cases[] = {
      {"every track's notes", 0, 36, 79},
      {"past the song's notes: the empty range", 8 * 384, kOverviewEmptyLowKey, kOverviewEmptyHighKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.WindXOrg = c.from;
    view.OnInitialUpdate();
    scene.Render();
    int32_t low = 0, high = 0;
    CKeyBoard::KeyToLogY(c.low - kKeyboardFirstNote, &low, nullptr);
    CKeyBoard::KeyToLogY(c.high - kKeyboardFirstNote, nullptr, &high);
    EXPECT_EQ(view.m_LogYmin, low);
    EXPECT_EQ(view.m_LogYmax, high);
    ASSERT_FALSE(view.Rows().empty());
    EXPECT_EQ(view.Rows()[0].WindYOrg, high);
    EXPECT_EQ(view.Rows()[0].WindYExt, high - low);
  }
}

TEST_F(Overview, APartialRepaintUnderAnotherKeyRangeDrawsTheWholeViewAgain) {
  scene.Render();
  // Other notes come into sight: a strip painted under the old scale would not fit the rest.
  InsertNote(*doc.m_Song.GetTrack(1), 0, 96, 0, 96, 100);
  view.OnDraw(QRect(300, 40, 20, 20));
  view.PaintPending();
  int32_t high = 0;
  CKeyBoard::KeyToLogY(96 - kKeyboardFirstNote, nullptr, &high);
  EXPECT_EQ(view.m_LogYmax, high);
  OverviewScene fresh;
  InsertNote(*fresh.doc->m_Song.GetTrack(1), 0, 96, 0, 96, 100);
  EXPECT_TRUE(CompareWithGolden(view.Picture(), fresh.Render()).MatchesEverywhere());
}

TEST_F(Overview, DeleteTrackTakesTheOneSelectedTrackAsOneUndoStep) {
  struct Case {
    const char* what;
    std::vector<int> selected;
    bool enabled;
  };
  const Case cases[] = {
      {"nothing selected", {}, false},
      {"one track", {2}, true},
      {"two tracks", {1, 2}, false},
      {"track 0 with another", {0, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int t = 0; t < 4; ++t) doc.m_Song.GetTrack(t)->SetSelected(false);
    for (int t : c.selected) doc.m_Song.GetTrack(t)->SetSelected(true);
    EXPECT_EQ(Enabled(ID_SEQ_DELETE_TRACK), c.enabled);
  }
  for (int t = 0; t < 4; ++t) doc.m_Song.GetTrack(t)->SetSelected(t == 2);
  view.OnCmdMsg(ID_SEQ_DELETE_TRACK, nullptr);
  EXPECT_EQ(doc.m_Song.GetTrack(2), nullptr);
  EXPECT_EQ(view.RowTracks(), std::vector<int>({1, 3}));
  doc.OnEditUndo();
  ASSERT_NE(doc.m_Song.GetTrack(2), nullptr);
  int notes = 0;
  for (uint16_t pos = doc.m_Song.GetTrack(2)->m_Events.GetHeadPosition(); pos;
       pos = doc.m_Song.GetTrack(2)->m_Events.NextPosition(pos))
    notes += doc.m_Song.GetTrack(2)->EventAt(pos)->IsNoteOn();
  EXPECT_EQ(notes, 4) << "the bass line comes back";
}

TEST_F(Overview, LabelClicksSelectTracksAndTheRightButtonChangesNothing) {
  scene.Render();
  view.OnLButtonDown(0, 30, RowMiddle(1));
  EXPECT_TRUE(Selected(2));
  EXPECT_FALSE(Selected(1));
  view.OnLButtonDown(kMouseControl, 30, RowMiddle(0));
  EXPECT_TRUE(Selected(1));
  EXPECT_TRUE(Selected(2));
  // The selected tracks' labels are drawn highlighted, the others not.
  const QImage picture = scene.Render();
  EXPECT_NE(picture.pixelColor(5, RowMiddle(1)), picture.pixelColor(5, RowMiddle(2)));
  EXPECT_EQ(picture.pixelColor(5, RowMiddle(0)), picture.pixelColor(5, RowMiddle(1)));

  const bool anySelected = doc.HasSelectedEvents();
  ASSERT_TRUE(anySelected);
  view.OnRButtonDown(0, 300, RowMiddle(0));
  view.OnRButtonUp(0, 300, RowMiddle(0));
  EXPECT_TRUE(doc.HasSelectedEvents());
  EXPECT_TRUE(Selected(1));
}

TEST_F(Overview, ScrollsByRowsWithinTheRows) {
  view.resize(kOverviewWidth, 90);  // room for less than two of the three rows
  QApplication::processEvents();
  scene.Render();
  const int32_t H = view.m_mapDC.DPtoLPY(view.AxesWidth) - view.m_mapDC.DPtoLPY(view.ClientRect().bottom() + 1);
  const int32_t lowest = H - 768;
  ASSERT_LT(lowest, 0);
  view.OnVScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(view.WindYOrg, -256);
  EXPECT_EQ(view.TrackAtY(RowMiddle(0)), 2);
  view.OnVScroll(SB_BOTTOM, 0);
  EXPECT_EQ(view.WindYOrg, lowest);
  view.OnVScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(view.WindYOrg, lowest) << "no further than the last row";
  view.OnVScroll(SB_TOP, 0);
  EXPECT_EQ(view.WindYOrg, 0);
  // Scrolled there and back, the picture is the one drawn afresh.
  const QImage back = scene.Render();
  view.OnInitialUpdate();
  EXPECT_TRUE(CompareWithGolden(back, scene.Render()).MatchesEverywhere());
}

TEST_F(Overview, PictureMatchesItsGoldenAndMissesATracksNotes) {
  const QImage golden = Golden("overview.png");
  ASSERT_FALSE(golden.isNull());
  const QImage drawn = scene.Render();
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison c = CompareWithGolden(drawn, golden);
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different << " different, worst tile " << c.worstTile;
  EXPECT_GT(c.ink, 1000);
  for (int track = 1; track <= 3; ++track) {
    SCOPED_TRACE(track);
    OverviewScene without(track);
    EXPECT_FALSE(CompareWithGolden(without.Render(), golden).MatchesEverywhere());
  }
}

}  // namespace
}  // namespace vuvoze::test
