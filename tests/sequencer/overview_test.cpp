// The track overview on a fixture song (offscreen): its rows and their labels, the key range
// the rows share, Show Track 0, Delete Track, the label and title box tools (clicks, right
// clicks, double clicks and drags), vertical scrolling by rows, and its golden picture, which
// one track's missing notes or a missing program-change marker fail.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QTest>

#include "common/golden_image.h"
#include "midi/channel_events.h"
#include "midi/fake_sequencer_ui.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/piano_key.h"
#include "midi/sequence_command_ids.h"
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
  // A click on a row's label (its tool takes it on the release).
  void ClickLabel(int row, uint32_t flags = 0) {
    scene.Render();  // the labels' tools, as the last painting left them
    view.OnLButtonDown(flags, 30, RowMiddle(row));
    view.OnLButtonUp(flags, 30, RowMiddle(row));
  }
  // A press, two moves and a release of the left button, as the view gets them.
  void Drag(QPoint from, QPoint to) {
    view.OnLButtonDown(0, from.x(), from.y());
    view.OnMouseMove(kMouseLeft, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    view.OnMouseMove(kMouseLeft, to.x(), to.y());
    view.OnLButtonUp(0, to.x(), to.y());
  }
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

TEST_F(Overview, LabelClicksSelectTracksAndARightClickOverTheNotesChangesNothing) {
  scene.Render();
  ClickLabel(1);
  EXPECT_TRUE(Selected(2));
  EXPECT_FALSE(Selected(1));
  ClickLabel(0, kMouseControl);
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

// A right click on a track's label opens that track's Track Properties; a double click on it
// opens a piano roll of the track; beside the labels neither does anything.
TEST_F(Overview, ALabelsRightClickOpensTrackPropertiesAndItsDoubleClickAPianoRoll) {
  FakeSequencerUi ui;
  scene.Render();
  view.OnRButtonDown(0, 30, RowMiddle(1));
  view.OnRButtonUp(0, 30, RowMiddle(1));
  ASSERT_EQ(ui.shownTrackProperties.size(), 1u);
  EXPECT_EQ(ui.shownTrackProperties[0].nNumber, doc.m_Song.GetTrack(2)->m_nNumber);
  view.OnRButtonUp(0, 300, RowMiddle(1));
  EXPECT_EQ(ui.shownTrackProperties.size(), 1u) << "not on a label";

  scene.Render();
  view.OnLButtonDblClk(0, 30, RowMiddle(2));
  ASSERT_EQ(ui.ViewsOfKind(kViewPianoRoll).size(), 1u);
  EXPECT_EQ(ui.ViewsOfKind(kViewPianoRoll)[0]->track, 3);
  view.OnLButtonDblClk(0, 30, RowMiddle(4));
  EXPECT_EQ(ui.ViewsOfKind(kViewPianoRoll).size(), 1u) << "below the last label";
}

// The title box in the corner: the song's title; a right click or a double click opens File
// Settings; dragging its right edge rescales the time the view shows by the box's new width
// over its old one, its bottom edge the rows by its new height over the old.
TEST_F(Overview, TheTitleBoxOpensFileSettingsAndItsDragRescalesTheView) {
  FakeSequencerUi ui;
  scene.Render();
  view.OnRButtonDown(0, 50, 10);
  view.OnRButtonUp(0, 50, 10);
  EXPECT_EQ(ui.fileSettingsShown, 1);
  view.OnLButtonDblClk(0, 50, 10);
  EXPECT_EQ(ui.fileSettingsShown, 2);

  scene.Render();
  const int32_t xExt = view.WindXExt, yExt = view.WindYExt;
  Drag({view.KeybWidth - 1, 10}, {view.KeybWidth + 49, 10});
  EXPECT_EQ(view.WindXExt, xExt * 150 / 100);
  EXPECT_EQ(view.WindYExt, yExt) << "the height stayed";
  scene.Render();
  Drag({50, view.AxesWidth - 1}, {50, view.AxesWidth + 19});
  EXPECT_EQ(view.WindYExt, yExt * 40 / 20);
  EXPECT_EQ(view.KeybWidth, 100) << "the box is the corner: it keeps its size";
}

// Dragging a label's bottom edge gives every row the label's new height; its right edge
// widens the label column in proportion.
TEST_F(Overview, DraggingALabelsEdgesZoomsTheRowsAndTheLabelColumn) {
  scene.Render();
  Drag({50, RowMiddle(0) + 15}, {50, RowMiddle(0) + 31});
  scene.Render();
  ASSERT_GE(view.Rows().size(), 2u);
  EXPECT_NEAR(view.Rows()[1].ViewYOrg - view.Rows()[0].ViewYOrg, 48, 1) << "32 pixels a row became 48";
  EXPECT_FALSE(Selected(1)) << "a drag selects nothing";
  Drag({view.KeybWidth - 1, RowMiddle(0)}, {view.KeybWidth + 49, RowMiddle(0)});
  EXPECT_EQ(view.KeybWidth, 150);
}

// A label's font is two fifths of the row high, never more than the label column is wide.
TEST(OverviewLabels, TheFontTakesTwoFifthsOfTheRowWithinTheColumn) {
  struct Case {
    int row, column, pixels;
  };
  for (const Case& c : {Case{32, 100, 12}, Case{200, 100, 80}, Case{200, 30, 30}, Case{2, 100, 1}})
    EXPECT_EQ(COverView::LabelFontPixels(c.row, c.column), c.pixels) << c.row << " " << c.column;
}

// A label shows the track's number and name, "%2u : name", kept a fifth of the row's height
// off its sides: a long name is cut there, a track without a name shows its number alone.
TEST_F(Overview, ALabelShowsNumberAndNameInsideItsMargins) {
  doc.m_Song.GetTrack(1)->SetTrackName("Melody of the first violins and the flutes", false);
  const QImage picture = scene.Render();
  const int row = 32, margin = row / 5;
  // The columns of a row's label that hold ink (its frame left out).
  auto inkColumns = [&](int r) {
    const int top = view.AxesWidth + r * row;
    int first = -1, last = -1;
    for (int x = 1; x < view.KeybWidth - 2; ++x)
      for (int y = top + 2; y < top + row - 2; ++y)
        if (picture.pixelColor(x, y) != QColor(Qt::white)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return std::pair{first, last};
  };
  const auto [nameLeft, nameRight] = inkColumns(0);
  ASSERT_GE(nameLeft, 0) << "track 1's label shows text";
  EXPECT_GE(nameLeft, margin);
  EXPECT_LE(nameRight, view.KeybWidth - 2 - margin);
  const auto [numberLeft, numberRight] = inkColumns(1);
  ASSERT_GE(numberLeft, margin);
  EXPECT_LE(numberRight - numberLeft, COverView::LabelFontPixels(row, view.KeybWidth)) << "one digit, no word";
}

// A note changed in one track repaints that note in its row, not the whole view.
TEST_F(Overview, AnEditRepaintsWhatChangedInItsRow) {
  scene.Render();
  CMidiTrack& bass = *doc.m_Song.GetTrack(2);
  CMidiEvent* note = nullptr;
  for (uint16_t pos = bass.m_Events.GetHeadPosition(); pos && !note; pos = bass.m_Events.NextPosition(pos))
    if (bass.EventAt(pos)->IsNoteOn() && bass.EventAt(pos)->AbsTime() == 384) note = bass.EventAt(pos);
  ASSERT_NE(note, nullptr);
  view.m_nCursorTime = doc.m_nSelStart;  // the edit cursor stays where it was drawn
  ASSERT_EQ(note->ApplyColumnText(5, "50", nullptr), kHintEventChanged);
  ASSERT_FALSE(view.PendingRegion().isEmpty());
  const QRect pending = view.PendingRegion().boundingRect();
  // Row 1 (track 2) spans 52 to 84 below the 20-pixel ruler.
  EXPECT_GE(pending.top(), 52 - 5);
  EXPECT_LE(pending.bottom(), 84 + 5);
  EXPECT_LT(pending.width(), kOverviewWidth / 2) << "one note";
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

// Notes are edited in their rows as in the piano roll, each under its row's mapping: a drag
// moves a note in time or by key rows, a band selects the notes wholly inside it; each edit is
// one undo step. Rows of six-pixel keys here, so that a key row is a whole number of pixels.
TEST_F(Overview, NotesAreDraggedAndSelectedInTheirRows) {
  doc.m_bSnap = true;
  doc.m_nSnapTicks = 96;
  view.ViewYExt = -4288;  // rows of 268 pixels: 44 keys of 6 pixels and the insets
  view.OnInitialUpdate();
  scene.Render();
  auto notes = [this](int index) {
    std::string out;
    const CMidiTrack& track = *doc.m_Song.GetTrack(index);
    for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track.EventAt(pos);
      if (e->IsNoteOn() && e->GetNoteOff())
        out += std::to_string(e->AbsTime()) + "-" + std::to_string(e->GetNoteOff()->AbsTime()) + " k" +
               std::to_string(e->GetKey()) + (e->IsSelected() ? "*" : "") + "; ";
    }
    return out;
  };
  // Undo gives the events back; the selection is not an edit.
  auto unmarked = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '*'), s.end());
    return s;
  };
  auto keyMiddle = [](int key) {
    int32_t bottom = 0;
    CKeyBoard::KeyToLogY(key - kKeyboardFirstNote, &bottom, nullptr);
    return bottom + kPianoKeyHeight / 2;
  };

  // A row's mapping is lent one at a time, and only for a track with a row.
  EXPECT_EQ(view.GetMapDC(0), nullptr) << "track 0 has no row";
  CMappingDC* row = view.GetMapDC(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(view.GetMapDC(2), nullptr) << "a row is lent out";
  // The melody's note 76 at 384-768, its key row six pixels high, inside track 1's row.
  const QPoint note(row->LPtoDPX(576), row->LPtoDPY(keyMiddle(76)));
  const int later = row->LPtoDPX(768) - row->LPtoDPX(576);
  const int keyPixels = row->LPtoDPY(keyMiddle(76)) - row->LPtoDPY(keyMiddle(77));
  const QPoint band[2] = {{row->LPtoDPX(150), row->LPtoDPY(keyMiddle(79))},
                          {row->LPtoDPX(400), row->LPtoDPY(keyMiddle(72)) + 6}};
  view.ReleaseMapDC();
  ASSERT_EQ(keyPixels, 6);
  ASSERT_EQ(view.TrackAtY(note.y()), 1);
  ASSERT_NE(view.GetMapDC(2), nullptr) << "given back";
  view.ReleaseMapDC();

  auto drag = [this](QPoint from, QPoint to) {
    scene.Render();
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&view, from + (to - from) * i / 4);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    scene.Render();
  };
  const struct {
    const char* what;
    QPoint from;  // from the bar's middle
    QPoint delta;
    const char* expected;
  } cases[] = {
      {"later", {}, {later, 0}, "576-960 k76"},
      {"two key rows up", {}, {0, -2 * keyPixels}, "384-768 k78"},
      // A bar here is its key row high whatever the velocity: no edge sets that.
      {"by the bar's top, still a move", {0, 1 - keyPixels / 2}, {0, -2 * keyPixels}, "384-768 k78"},
  };
  const std::string others = notes(2) + notes(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = unmarked(notes(1));
    drag(note + c.from, note + c.from + c.delta);
    const std::string after = notes(1);
    EXPECT_NE(after.find(c.expected), std::string::npos) << after;
    EXPECT_EQ(after.find("384-768 k76"), std::string::npos) << after;
    EXPECT_EQ(notes(2) + notes(3), others) << "the other rows keep their notes";
    ASSERT_TRUE(view.GetDocumentTarget()->OnCmdMsg(ID_SEQ_EDIT_UNDO, nullptr));
    EXPECT_EQ(unmarked(notes(1)), before) << "one undo step";
  }

  // A band from empty space (key 79's row before its note) over the second note takes it
  // alone: the first and third lie partly outside.
  doc.m_Song.DeselectAll(nullptr);
  drag(band[0], band[1]);
  const std::string selected = notes(1);
  EXPECT_NE(selected.find("192-384 k74*"), std::string::npos) << selected;
  EXPECT_EQ(selected.find("0-192 k72*"), std::string::npos) << selected;
  EXPECT_EQ(selected.find("384-768 k76*"), std::string::npos) << selected;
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
  // The chords' program change gone: its marker is missed.
  OverviewScene withoutMarker;
  CMidiTrack& chords = *withoutMarker.doc->m_Song.GetTrack(3);
  CMidiEvent* marker = nullptr;
  for (uint16_t pos = chords.m_Events.GetHeadPosition(); pos; pos = chords.m_Events.NextPosition(pos))
    if (AsProgramChangeEvent(chords.EventAt(pos))) marker = chords.EventAt(pos);
  ASSERT_NE(marker, nullptr);
  marker->DeleteFromTrack(&chords, false, nullptr);
  withoutMarker.view->OnInitialUpdate();
  EXPECT_FALSE(CompareWithGolden(withoutMarker.Render(), golden).MatchesEverywhere());
}

}  // namespace
}  // namespace vuvoze::test
