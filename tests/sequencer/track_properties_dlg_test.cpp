// The Track Properties dialog: its fields go in and come back, the transposition refuses what
// is not a semitone count from -64 to 64, the buttons follow the track and the sequence, an
// action closes as OK, and what OK hands back renames, mutes and transposes the track.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <tuple>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "sequencer/track_properties_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CTrackPropertiesDlg;

// Every set of values starts muted, so a test that clears the box can tell its change from the
// starting state. The number and the tempo flag are the parts the buttons depend on.
TrackPropertiesValues Values(int number, bool tempo = false) {
  TrackPropertiesValues v;
  v.strName = "Piano";
  v.nNumber = number;
  v.bTempo = tempo;
  v.bMuted = true;
  return v;
}

// Qt's setText is not an edit by the user and does not emit textEdited, so the handler is called
// by hand. It is the handler that keeps the text or puts the last good one back.
void Type(Dlg& dlg, const QString& text) {
  dlg.Item<QLineEdit>(Dlg::IDC_TRANSPOSE)->setText(text);
  dlg.OnTransposeEdited();
}

TEST(TrackPropertiesDialog, FieldsGoInAndComeBackAndCancelKeepsThem) {
  Dlg dlg(Values(2), false, false);
  dlg.Create();
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_NAME), "Piano");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TRANSPOSE), "0");
  EXPECT_TRUE(dlg.Item<QCheckBox>(Dlg::IDC_MUTED)->isChecked());
  EXPECT_FALSE(dlg.Item<QCheckBox>(Dlg::IDC_TEMPO)->isChecked());
  dlg.SetDlgItemText(Dlg::IDC_NAME, QString::fromUtf8("Stré"));
  Type(dlg, "-12");
  dlg.Item<QCheckBox>(Dlg::IDC_MUTED)->setChecked(false);
  dlg.Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(dlg.result(), IDC_CANCEL);
  EXPECT_EQ(dlg.Values().strName, "Piano") << "Cancel hands back what came in";
  EXPECT_EQ(dlg.Values().nTranspose, 0);

  // The same edits again in a second dialog, closed with OK instead of Cancel, so the button alone
  // accounts for the different values.
  Dlg ok(Values(2), false, false);
  ok.Create();
  ok.SetDlgItemText(Dlg::IDC_NAME, QString::fromUtf8("Stré"));
  Type(ok, "-12");
  ok.Item<QCheckBox>(Dlg::IDC_MUTED)->setChecked(false);
  ok.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(ok.result(), IDC_OK);
  // The é goes in as two UTF-8 bytes and comes back as the single byte 0xE9.
  EXPECT_EQ(ok.Values().strName, "Str\xE9") << "names are stored in the files' code page";
  EXPECT_EQ(ok.Values().nTranspose, -12);
  EXPECT_FALSE(ok.Values().bMuted);
  EXPECT_EQ(ok.Values().nButton, kTrackPropertiesOk);
}

TEST(TrackPropertiesDialog, TheTranspositionTakesOnlySemitonesFromMinus64To64) {
  // (typed, shown afterwards): a refused text leaves the last good one.
  const std::vector<std::tuple<const char*, const char*>> cases = {
      {"64", "64"}, {"-64", "-64"}, {"+5", "+5"}, {"65", "7"}, {"-65", "7"},
      {"", "7"},    {"-", "7"},     {"3a", "7"},  {"1.5", "7"}, {"0x10", "7"},
  };
  // Each case has its own dialog, where 7 is accepted first and becomes the last good text. Typing
  // "65" then shows "7" again, while "+5" is accepted and stays as typed, sign included. The empty
  // text and a lone "-" count as refused too.
  for (const auto& [typed, shown] : cases) {
    Dlg dlg(Values(1), false, false);
    dlg.Create();
    Type(dlg, "7");
    Type(dlg, typed);
    EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TRANSPOSE), shown) << typed;
  }
  // The spin is tried at both ends: 63 goes up to 64 and stays there, and -64 does not go down.
  Dlg dlg(Values(1), false, false);
  dlg.Create();
  Type(dlg, "63");
  dlg.OnTransposeSpin(1);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TRANSPOSE), "64");
  dlg.OnTransposeSpin(1);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TRANSPOSE), "64") << "the spin stops at the end of the range";
  Type(dlg, "-64");
  dlg.OnTransposeSpin(-1);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TRANSPOSE), "-64");
}

TEST(TrackPropertiesDialog, TheButtonsFollowTheTrackAndTheSequence) {
  struct Case {
    const char* what;
    int number;
    bool tempo, single, busy;
    bool pianoRoll, del, duplicate, newTrack;
  };
  // The last four columns are the expected states. Tempo turns off the piano roll, Delete and
  // Duplicate; track 0 loses Delete and Duplicate; a single-track sequence loses New Track as
  // well; playing turns off Delete alone.
  const Case cases[] = {
      {"a later track", 2, false, false, false, true, true, true, true},
      {"the first track", 0, false, false, false, true, false, false, true},
      {"the tempo track", 1, true, false, false, false, false, false, true},
      {"a single-track sequence", 1, false, true, false, true, false, false, false},
      {"while playing", 2, false, false, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dlg dlg(Values(c.number, c.tempo), c.single, c.busy);
    dlg.Create();
    EXPECT_EQ(dlg.item(kTrackPropertiesPianoRoll)->isEnabled(), c.pianoRoll);
    // The transposition has no column of its own: it is enabled exactly when the piano roll is.
    EXPECT_EQ(dlg.item(Dlg::IDC_TRANSPOSE)->isEnabled(), c.pianoRoll);
    EXPECT_EQ(dlg.item(kTrackPropertiesDeleteTrack)->isEnabled(), c.del);
    EXPECT_EQ(dlg.item(kTrackPropertiesDuplicateTrack)->isEnabled(), c.duplicate);
    EXPECT_EQ(dlg.item(kTrackPropertiesNewTrack)->isEnabled(), c.newTrack);
    EXPECT_TRUE(dlg.item(kTrackPropertiesEventList)->isEnabled());
  }
  // Checking Tempo turns the piano roll, the transposition and Delete off; clearing it on the
  // first track leaves Delete off.
  Dlg later(Values(2), false, false);
  // setChecked does not emit clicked, so OnTempoClicked has to follow each change of the box for
  // the buttons to be set again.
  later.Create();
  later.Item<QCheckBox>(Dlg::IDC_TEMPO)->setChecked(true);
  later.OnTempoClicked();
  EXPECT_FALSE(later.item(kTrackPropertiesPianoRoll)->isEnabled());
  EXPECT_FALSE(later.item(Dlg::IDC_TRANSPOSE_SPIN)->isEnabled());
  EXPECT_FALSE(later.item(kTrackPropertiesDeleteTrack)->isEnabled());
  // This differs from a dialog opened on a tempo track, where Duplicate is off from the start: the
  // click leaves that button alone.
  EXPECT_TRUE(later.item(kTrackPropertiesDuplicateTrack)->isEnabled()) << "Duplicate keeps its first state";
  // Track 0 had no Delete before the box was checked, so clearing the box must bring back the
  // piano roll but not Delete.
  Dlg first(Values(0), false, false);
  first.Create();
  first.Item<QCheckBox>(Dlg::IDC_TEMPO)->setChecked(true);
  first.OnTempoClicked();
  first.Item<QCheckBox>(Dlg::IDC_TEMPO)->setChecked(false);
  first.OnTempoClicked();
  EXPECT_TRUE(first.item(kTrackPropertiesPianoRoll)->isEnabled());
  EXPECT_FALSE(first.item(kTrackPropertiesDeleteTrack)->isEnabled());
}

TEST(TrackPropertiesDialog, AnActionClosesAsOkAndTheTrackTakesTheValues) {
  for (int action : {kTrackPropertiesNewTrack, kTrackPropertiesDuplicateTrack, kTrackPropertiesDeleteTrack,
                     kTrackPropertiesPianoRoll, kTrackPropertiesEventList}) {
    Dlg dlg(Values(2), false, false);
    dlg.Create();
    Type(dlg, "3");
    // The action takes the place of the OK click: it must close the dialog, leave its own id in
    // nButton and still read the edited fields.
    dlg.OnAction(action);
    EXPECT_EQ(dlg.result(), IDC_OK);
    EXPECT_EQ(dlg.Values().nButton, action);
    EXPECT_EQ(dlg.Values().nTranspose, 3) << "the fields are taken with the action";
  }
  // What OK hands back, applied to a track of a sequence: renamed, unmuted, a fifth up.
  CMidDoc doc;
  doc.m_Song.InitNewSong();
  CMidiTrack* track = doc.m_Song.GetTrack(1);
  ASSERT_NE(track, nullptr);
  CMidiNote note(true, kNoVoice);
  note.SetKey(60);
  note.m_nTime = 0;
  ASSERT_NE(note.InsertIntoTrack(*track, true, false, 0, 96, false, false), 0);
  // The track is muted by hand to agree with in.bMuted below. Otherwise the final check would hold
  // even if the flag were never cleared.
  track->m_wFlags |= kTrackMuted;
  TrackPropertiesValues in;
  in.strName = track->GetDisplayName(4, 129);
  in.bMuted = true;
  in.nNumber = 1;
  Dlg dlg(in, false, false);
  dlg.Create();
  dlg.SetDlgItemText(Dlg::IDC_NAME, "Lead");
  Type(dlg, "7");
  dlg.Item<QCheckBox>(Dlg::IDC_MUTED)->setChecked(false);
  dlg.Item<QPushButton>(IDC_OK)->click();
  // The name the dialog started with goes along with the new values, so it is read from the track
  // before anything is changed.
  track->ApplyProperties(dlg.Values(), in.strName);
  EXPECT_EQ(track->GetDisplayName(4), "Lead");
  EXPECT_FALSE(track->m_wFlags & kTrackMuted);
  int key = -1;
  // The walk keeps the key of the last note-on it meets. With the one note inserted above that is
  // 60 + 7 = 67; -1 would mean the note is gone.
  for (CMidiEvent* e = track->FirstEvent(); e; e = track->EventAt(track->m_Events.NextPosition(e->m_wPos)))
    if (e->IsNote() && e->IsNoteOn()) key = e->GetKey();
  EXPECT_EQ(key, 67);
}

}  // namespace
}  // namespace vuvoze::test
