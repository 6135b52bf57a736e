// The Paste Special, Velocity and Duration and Select dialogs: what each refuses as it is
// typed, what its spins and boxes do, and the values it hands back to the document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"
#include "platform/core/ui_recorder.h"
#include "sequencer/edit_dialogs.h"
#include "sequencer/field_editors.h"

namespace vuvoze::test {
namespace {

// Drives three edit dialogs against one small document and checks both what their controls show
// and what Values() returns. Each test fills a values struct, builds a dialog from it and calls
// Create() before fetching any control by its id. It then types, clicks or calls the spin and read
// handlers directly, and presses a button to end the dialog. Steps within a test build on each
// other: the text, range and selection left by one are the starting point of the next, so
// reordering them changes the expected numbers.
class EditDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the document is made from env, so that times in the dialogs read as plain tick
    // counts such as 48.
    env.nTimeFormat = kTimeFormatTicks;
    doc = std::make_unique<CMidDoc>(env);
    doc->NewSequence(false, false, false);
    // Brings the song to three tracks, 0 to 2, which the Select tests count on.
    doc->m_Song.AddTrack(true, kNoTrack, false, false);
    // Track 1 gets a note on channel 0 from 0 to 96 and one on channel 1 from 96 to 192. Track 2
    // gets a note on channel 0 that ends last, at 480, and so sets the song's length.
    InsertNote(*doc->m_Song.GetTrack(1), 0, 60, 0, 96, 100);
    InsertNote(*doc->m_Song.GetTrack(1), 1, 62, 96, 192, 100);
    InsertNote(*doc->m_Song.GetTrack(2), 0, 64, 48, 480, 100);
    // The rounded times expected below are multiples of this 24 tick step.
    doc->SetSnapTicks(24);
  }
  // Types into an edit as a user does (each change checked as it is typed).
  static void Type(QLineEdit* edit, const char* text) {
    // With the whole text selected, the first accepted key replaces it, while a refused key leaves
    // the old text standing.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Declared before doc, so the document made from it is destroyed first.
  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
};

TEST_F(EditDialogs, PasteSpecialRefusesBadCountsAndStepsOnTheGrid) {
  PasteSpecialValues values;
  values.strStart = "30";
  values.nTrack = 2;
  values.bAllToTrack = true;
  CPasteSpecialDlg dlg(*doc, values);
  ASSERT_TRUE(dlg.Create());
  auto* repeat = dlg.Item<CRangeEdit>(CPasteSpecialDlg::IDC_REPEAT);
  auto* time = dlg.Item<CRangeEdit>(CPasteSpecialDlg::IDC_TIME);
  EXPECT_EQ(repeat->text(), "1");
  EXPECT_EQ(dlg.Item<QComboBox>(CPasteSpecialDlg::IDC_TRACK)->currentData().toInt(), 2);
  struct Typed {
    const char* text;
    const char* shown;
  };
  // A refused first key keeps the 1 shown beforehand, so "0", "00" and "x" all end as 1. In "3a"
  // the 3 replaces it and only the a is dropped.
  for (const Typed& t : {Typed{"0", "1"}, Typed{"00", "1"}, Typed{"x", "1"}, Typed{"12", "12"}, Typed{"3a", "3"}}) {
    repeat->ShowValue("1");
    Type(repeat, t.text);
    EXPECT_EQ(repeat->text(), t.shown) << t.text;
  }
  repeat->ShowValue("1");
  dlg.OnRepeatSpin(-1);
  EXPECT_EQ(repeat->text(), "1") << "not below one";
  repeat->ShowValue("100");
  dlg.OnRepeatSpin(1);
  EXPECT_EQ(repeat->text(), "100") << "not above a hundred";
  dlg.OnRepeatSpin(-1);
  EXPECT_EQ(repeat->text(), "99");

  // The time: a step of the grid from the typed time, then onto the grid; never before 0.
  dlg.OnTimeSpin(1);
  EXPECT_EQ(time->text(), "48");
  time->ShowValue("10");
  // 10 - 24 would be -14, so the time stops at 0.
  dlg.OnTimeSpin(-1);
  EXPECT_EQ(time->text(), "0");
  Type(time, "5x");
  EXPECT_EQ(time->text(), "5") << "letters are no time";
  time->ShowValue("37");
  // 37 lies between 24 and 48 and is nearer to 48.
  dlg.SnapTypedTime();
  EXPECT_EQ(time->text(), "48");

  dlg.Item<QRadioButton>(20998)->setChecked(true);  // replace
  dlg.Item<QRadioButton>(CPasteSpecialDlg::IDC_TRACK_FROM)->setChecked(true);
  dlg.Item<QComboBox>(CPasteSpecialDlg::IDC_TRACK)->setCurrentIndex(1);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  // The 99 was left by the last repeat spin and the 48 below by the snap; OK collects them with
  // the choices just made.
  EXPECT_EQ(dlg.Values().nRepetitions, 99);
  EXPECT_EQ(dlg.Values().nMode, kPasteReplace);
  EXPECT_FALSE(dlg.Values().bAllToTrack);
  EXPECT_EQ(dlg.Values().nTrack, 1);
  EXPECT_EQ(dlg.Values().strStart, "48");
}

TEST_F(EditDialogs, VelocityAndDurationPercentagesFollowTheirBars) {
  VelocityDurationValues values;
  CVelocityDurationDlg dlg(values);
  ASSERT_TRUE(dlg.Create());
  auto* velocity = dlg.Item<CRangeEdit>(CVelocityDurationDlg::IDC_VELOCITY);
  QScrollBar* bar = dlg.Bar(CVelocityDurationDlg::IDC_VELOCITY);
  EXPECT_EQ(velocity->text(), "100");
  EXPECT_EQ(bar->value(), 100);
  EXPECT_EQ(bar->maximum(), 200);
  Type(velocity, "0");
  EXPECT_EQ(velocity->text(), "100") << "0 is refused as it is typed";
  // Beyond 200 % a number is refused at OK, with a message that names the range; the dialog
  // stays open and keeps what it had.
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  for (const char* typed : {"250", "99999"}) {
    SCOPED_TRACE(typed);
    // Drops the message of the round before, so that exactly one is expected each time.
    ui.Clear();
    // Typing lets these numbers through, unlike the 0 above; ReadEdit then leaves the bar at 100.
    Type(velocity, typed);
    dlg.ReadEdit(CVelocityDurationDlg::IDC_VELOCITY);
    EXPECT_EQ(bar->maximum(), 200) << "the range stays";
    EXPECT_EQ(bar->value(), 100);
    // Cleared before the click, so that a result still 0 shows that OK did not end the dialog.
    dlg.setResult(0);
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Velocity: please enter an integer between 1 and 200."});
    EXPECT_EQ(dlg.result(), 0) << "not ended";
    EXPECT_EQ(dlg.Values().nVelocity, 100);
  }
  Type(velocity, "200");
  dlg.ReadEdit(CVelocityDurationDlg::IDC_VELOCITY);
  EXPECT_EQ(bar->value(), 200) << "the top of the range is taken";
  bar->setValue(0);
  EXPECT_EQ(velocity->text(), "1") << "a percentage never falls below 1";
  dlg.Bar(CVelocityDurationDlg::IDC_DURATION)->setValue(75);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.Values().nVelocity, 1);
  EXPECT_EQ(dlg.Values().nDuration, 75);
  EXPECT_EQ(dlg.Values().nFixed, 0);
}

TEST_F(EditDialogs, SelectKeepsTracksAndRangeTogether) {
  SelectValues values;
  // From equal to To is an empty range, the state in which no track is selected.
  values.nFrom = values.nTo = 0;
  values.nFull = doc->m_Song.GetEndTime();
  values.nFirstTrack = values.nLastTrack = 1;
  CSelectDlg dlg(*doc, values);
  ASSERT_TRUE(dlg.Create());
  auto* tracks = dlg.Item<QListWidget>(CSelectDlg::IDC_TRACKS);
  ASSERT_EQ(tracks->count(), 3);
  EXPECT_TRUE(tracks->selectedItems().isEmpty()) << "an empty range selects no track";
  EXPECT_TRUE(dlg.Item<QWidget>(CSelectDlg::IDC_VOICES)->isHidden()) << "all voices";

  // Choosing a track makes the empty range the whole song; leaving none empties it again.
  tracks->item(1)->setSelected(true);
  EXPECT_EQ(dlg.From(), 0);
  EXPECT_EQ(dlg.To(), 480);
  EXPECT_TRUE(dlg.Item<QCheckBox>(CSelectDlg::IDC_FULL)->isChecked());
  tracks->clearSelection();
  EXPECT_EQ(dlg.To(), dlg.From());

  // From and To stay in order; To rounds up to the grid, From to the nearest step.
  auto* from = dlg.Item<CRangeEdit>(CSelectDlg::IDC_FROM);
  auto* to = dlg.Item<CRangeEdit>(CSelectDlg::IDC_TO);
  // 100 lies between 96 and 120 and is nearer to 96, so 120 shows that To rounds up.
  to->ShowValue("100");
  dlg.ReadTo();
  EXPECT_EQ(dlg.To(), 120);
  EXPECT_EQ(tracks->selectedItems().size(), 1) << "a range chooses the view's track";
  EXPECT_EQ(tracks->selectedItems()[0]->data(Qt::UserRole).toInt(), 1);
  // 200 is nearer to 192 than to 216. To stood at 120, before the new From, and is pulled along to
  // 192.
  from->ShowValue("200");
  dlg.ReadFrom();
  EXPECT_EQ(dlg.From(), 192);
  EXPECT_EQ(dlg.To(), 192) << "To follows a From after it";
  dlg.OnToSpin(1);
  EXPECT_EQ(dlg.To(), 216);
  // Ten steps back from 192 would be 192 - 240 = -48, hence the stop at 0.
  dlg.OnFromSpin(-10);
  EXPECT_EQ(dlg.From(), 0) << "not before the song";

  // One voice chosen, the second track only.
  auto* voicesAll = dlg.Item<QCheckBox>(CSelectDlg::IDC_VOICES_ALL);
  // The click unchecks the box, which brings up the voice list.
  voicesAll->click();
  EXPECT_FALSE(dlg.Item<QWidget>(CSelectDlg::IDC_VOICES)->isHidden());
  // Clearing first empties the range again, so that choosing track 2 takes the whole song instead
  // of keeping 0 to 216.
  tracks->clearSelection();
  tracks->item(2)->setSelected(true);
  ASSERT_TRUE(dlg.Item<QCheckBox>(CSelectDlg::IDC_FULL)->isChecked()) << "a track chosen on an empty range: all of it";
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.Values().Tracks, std::vector<int>{2});
  // Only bit 0 is set, the voice of the notes on channel 0.
  EXPECT_EQ(dlg.Values().dwMask, 1u);
  EXPECT_EQ(dlg.Values().nFrom, 0);
  EXPECT_EQ(dlg.Values().nTo, 480);

  // The document selects what the dialog chose: the second track's note, not the first's.
  doc->SelectRange(dlg.Values(), nullptr);
  EXPECT_TRUE(doc->m_Song.GetTrack(2)->FirstEvent() && doc->HasSelectedEvents());
  // Track 1 also has a channel 0 note within 0 to 480, so only the track list keeps it unselected.
  // Position 0 ends the walk.
  for (uint16_t p = doc->m_Song.GetTrack(1)->m_Events.GetHeadPosition(); p;
       p = doc->m_Song.GetTrack(1)->m_Events.NextPosition(p))
    EXPECT_FALSE(doc->m_Song.GetTrack(1)->EventAt(p)->IsSelected());
}

TEST_F(EditDialogs, SelectsAllButtonTakesEveryTrackAndTheWholeSong) {
  SelectValues values;
  // A partial range and a single track, so that the results below can only come from the button.
  values.nFrom = 96;
  values.nTo = 120;
  values.nFull = doc->m_Song.GetEndTime();
  values.nFirstTrack = values.nLastTrack = 1;
  CSelectDlg dlg(*doc, values);
  ASSERT_TRUE(dlg.Create());
  // This button also ends the dialog with IDC_OK; no separate OK is pressed.
  dlg.Item<QPushButton>(CSelectDlg::IDC_SELECT_ALL)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.Values().Tracks, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(dlg.Values().nFrom, 0);
  EXPECT_EQ(dlg.Values().nTo, 480);
  // Bits 0 to 16 are all set, against the single bit when one voice is chosen.
  EXPECT_EQ(dlg.Values().dwMask, 0x1FFFFu);
}

}  // namespace
}  // namespace vuvoze::test
