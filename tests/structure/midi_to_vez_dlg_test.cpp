// The MIDI To VEZ dialog: its fields shown and read back, the grids that follow each other,
// the None box and the choices a sequence allows.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "dialogs/midi_to_vez_dlg.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

// Control ids by which the tests find the dialog's boxes, lists and label.
constexpr int kNone = 1040, kTuplets = 1041, kByChannel = 1042, kModeDuration = 1060, kShorten = 1061;
constexpr int kNoteOnList = 1136, kDurationList = 1137, kSystemsList = 1139, kDurationLabel = 1088;

class MidiToVezDialogTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(MidiToVezDialogTest, EveryFieldIsShownAndReadBackUnchanged) {
  MidiToScoreOptions given;
  given.smoothVoices = false;
  given.byChannel = true;
  // Set together with byChannel: the last test leaves singleTrack at its default, and there the
  // channel choice comes up cleared and disabled.
  given.singleTrack = true;
  given.interpretTuplets = true;
  given.divideByBeats = false;
  given.noteOnIndex = 7;
  given.durationIndex = 7;
  given.maxVoicesIndex = 3;
  given.quantMode = 1;
  given.lengthMode = 0;
  given.measuresPerSystemIndex = 5;
  given.systemsPerPageIndex = 3;
  // The systems list runs from Auto up to this number, so index 3 above is among the entries
  // offered.
  given.largestSystemsPerPage = 8;
  // The dialog writes its answer into options, so given stays untouched as the reference for the
  // comparisons.
  MidiToScoreOptions options = given;
  CMidiToVezDlg dlg(options);
  // Called through QDialog, where accept is public. It is virtual, so an override in the dialog
  // still runs and the fields are read back into options.
  static_cast<QDialog&>(dlg).accept();
  EXPECT_EQ(options.smoothVoices, given.smoothVoices);
  EXPECT_EQ(options.byChannel, given.byChannel);
  EXPECT_EQ(options.interpretTuplets, given.interpretTuplets);
  EXPECT_EQ(options.divideByBeats, given.divideByBeats);
  EXPECT_EQ(options.noQuantisation, given.noQuantisation);
  EXPECT_EQ(options.noteOnIndex, given.noteOnIndex);
  EXPECT_EQ(options.durationIndex, given.durationIndex);
  EXPECT_EQ(options.maxVoicesIndex, given.maxVoicesIndex);
  EXPECT_EQ(options.quantMode, given.quantMode);
  EXPECT_EQ(options.lengthMode, given.lengthMode);
  EXPECT_EQ(options.measuresPerSystemIndex, given.measuresPerSystemIndex);
  EXPECT_EQ(options.systemsPerPageIndex, given.systemsPerPageIndex);
  EXPECT_EQ(dlg.GetDlgItemText(kDurationLabel), "NoteDuration");
  EXPECT_TRUE(dlg.item(kShorten)->isEnabled()) << "lengths are chosen in duration mode";
}

TEST_F(MidiToVezDialogTest, TheEndGridFollowsTheStartGrid) {
  // A higher index is a finer grid: 4 is 1/8, 5 is 1/8 Triplet, 6 is 1/16 and 9 is 1/32 Triplet.
  // In these cases the end grid finishes no finer than the start grid and is a triplet grid
  // exactly when the start grid is. So choosing 9 over an end grid of 4 moves it to 5, and
  // choosing 6 over 5 moves it back to 4.
  struct Case {
    int noteOn, duration;  // before
    int chosen;            // the new start grid
    int wantNoteOn, wantDuration;
    bool tuplets;
  } cases[] = {
      {6, 6, 5, 5, 5, true},    // "1/8 Triplet" over "1/16": the end grid becomes "1/8 Triplet"
      {6, 6, 4, 4, 4, false},   // a coarser start grid takes the end grid with it
      {4, 4, 8, 8, 4, false},   // a finer start grid leaves a coarser end grid
      {5, 5, 6, 6, 4, false},   // straight again: the end grid steps back to a straight one
      {4, 4, 9, 9, 5, true},    // "1/32 Triplet" over "1/8"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noteOn << "/" << c.duration << " -> " << c.chosen);
    MidiToScoreOptions o;
    o.noteOnIndex = c.noteOn;
    o.durationIndex = c.duration;
    CMidiToVezDlg dlg(o);
    dlg.Item<QComboBox>(kNoteOnList)->setCurrentIndex(c.chosen);
    // setCurrentIndex does not emit the activated signal that a user's choice would, so the
    // handler is called directly.
    dlg.OnNoteOnChanged();
    EXPECT_EQ(dlg.Item<QComboBox>(kNoteOnList)->currentIndex(), c.wantNoteOn);
    EXPECT_EQ(dlg.Item<QComboBox>(kDurationList)->currentIndex(), c.wantDuration);
    EXPECT_EQ(dlg.Item<QCheckBox>(kTuplets)->isChecked(), c.tuplets);
    EXPECT_FALSE(dlg.item(kTuplets)->isEnabled()) << "the grids decide, not the user";
  }
}

TEST_F(MidiToVezDialogTest, TheFinestGridIsNoQuantisation) {
  MidiToScoreOptions o;
  CMidiToVezDlg dlg(o);
  // Index 0 is the entry for no quantisation. Choosing it ticks the None box, takes the end grid
  // to 0 as well and disables the grid and length controls.
  dlg.Item<QComboBox>(kNoteOnList)->setCurrentIndex(0);
  dlg.OnNoteOnChanged();
  EXPECT_TRUE(dlg.Item<QCheckBox>(kNone)->isChecked());
  EXPECT_EQ(dlg.Item<QComboBox>(kNoteOnList)->currentIndex(), 0);
  EXPECT_EQ(dlg.Item<QComboBox>(kDurationList)->currentIndex(), 0);
  for (int id : {kNoteOnList, kDurationList, kModeDuration, kShorten}) EXPECT_FALSE(dlg.item(id)->isEnabled()) << id;
  // Cleared again: both grids back on "1/16", the controls back.
  dlg.Item<QCheckBox>(kNone)->setChecked(false);
  // setChecked does not emit clicked, so the handler is called by hand, with the box already in
  // its new state as after a real click.
  dlg.OnNoneClicked();
  EXPECT_EQ(dlg.Item<QComboBox>(kNoteOnList)->currentIndex(), 6);
  EXPECT_EQ(dlg.Item<QComboBox>(kDurationList)->currentIndex(), 6);
  EXPECT_TRUE(dlg.item(kNoteOnList)->isEnabled());
  EXPECT_FALSE(dlg.item(kShorten)->isEnabled()) << "note-off mode has no lengths";
  // Clearing the box has to reach the options too, not only the controls.
  static_cast<QDialog&>(dlg).accept();
  EXPECT_FALSE(o.noQuantisation);
}

TEST_F(MidiToVezDialogTest, TheSequenceDecidesTheChannelChoiceAndTheSystemsOffered) {
  MidiToScoreOptions multi;
  // Asked for on purpose although this sequence does not allow it: the box must come up cleared,
  // and accepting must write false back over this true.
  multi.byChannel = true;
  // Gives five entries, Auto followed by 1 to 4, so an index in this list equals the number of
  // systems, with 0 for Auto.
  multi.largestSystemsPerPage = 4;
  CMidiToVezDlg dlg(multi);
  EXPECT_FALSE(dlg.Item<QCheckBox>(kByChannel)->isChecked());
  EXPECT_FALSE(dlg.item(kByChannel)->isEnabled());
  auto* systems = dlg.Item<QComboBox>(kSystemsList);
  ASSERT_EQ(systems->count(), 5);
  EXPECT_EQ(systems->itemText(0), "Auto");
  EXPECT_EQ(systems->itemText(4), "4");
  static_cast<QDialog&>(dlg).accept();
  EXPECT_FALSE(multi.byChannel);
}

}  // namespace
}  // namespace vuvoze::test
