// The Set MIDI Play Range dialog: how it opens, what it refuses, and what it hands back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/play_range_dlg.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

// Clicks and types into the dialog as a user would and reads its fields, mode and result back.
// Typed text is checked both on OK and on the switch to Play All; only text that passes reaches
// m_nFrom and m_nTo. A refusal leaves the dialog open with its mode unchanged. The scope is
// declared after the recorder it refers to, so it is built later and destroyed first.
class PlayRangeDialog : public ::testing::Test {
 protected:
  void Ok(CPlayRangeDlg& dlg) { dlg.Item<QPushButton>(IDC_OK)->click(); }
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(PlayRangeDialog, OpensInPlayAllWithTheWholePieceWhenNoRangeIsSet) {
  struct Case {
    int start, end;
    int mode, from, to;
  };
  // The start and end of 0 stand for no range. The mode does not come from comparing with the
  // piece: 1 to 24 set as a range still opens in range mode.
  const Case cases[] = {
      {0, 0, kPlayAllMode, 1, 24},     // no range
      {5, 9, kPlayRangeMode, 5, 9},    //
      {1, 24, kPlayRangeMode, 1, 24},  // a range that happens to be the whole piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    CPlayRangeDlg dlg(1, 24, c.start, c.end);
    EXPECT_EQ(dlg.m_nMode, c.mode);
    EXPECT_EQ(dlg.GetDlgItemText(kPlayRangeFromEdit).toInt(), c.from);
    EXPECT_EQ(dlg.GetDlgItemText(kPlayRangeToEdit).toInt(), c.to);
    EXPECT_EQ(dlg.item(kPlayRangeFromEdit)->isEnabled(), c.mode == kPlayRangeMode);
    EXPECT_EQ(dlg.item(kPlayRangeToLast)->isEnabled(), c.mode == kPlayRangeMode);
  }
}

TEST_F(PlayRangeDialog, RefusesAnEndBeforeTheStartOrOutsideThePiece) {
  struct Case {
    const char *from, *to;
    const char* message;
  };
  // The start that was typed becomes the lower limit for the end: with 10 typed, an end of 5 is
  // told to lie between 10 and 24. Text that is no number gets the same message as a number out of
  // range.
  const Case cases[] = {
      {"10", "5", "To: please enter an integer between 10 and 24."},
      {"0", "5", "From: please enter an integer between 1 and 24."},
      {"3", "25", "To: please enter an integer between 3 and 24."},
      {"x", "5", "From: please enter an integer between 1 and 24."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
    ui.Clear();
    // The opening start of 2 differs from what the rows type, so a start stored too early would
    // show. In the third row 3 is a valid start, yet it must not be kept because the end fails.
    CPlayRangeDlg dlg(1, 24, 2, 3);
    dlg.SetDlgItemText(kPlayRangeFromEdit, c.from);
    dlg.SetDlgItemText(kPlayRangeToEdit, c.to);
    Ok(dlg);
    EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, c.message);
    EXPECT_EQ(dlg.m_nFrom, 2) << "nothing refused is kept";
  }
}

TEST_F(PlayRangeDialog, HandsBackTheRangeOrPlayAllAndTheLoop) {
  CPlayRangeDlg dlg(1, 24, 0, 0);
  // Set between construction and show(), because show() is what carries the member into the check
  // box.
  dlg.m_bLoop = true;
  dlg.show();  // fills the loop box
  EXPECT_TRUE(dlg.Item<QCheckBox>(kPlayRangeLoop)->isChecked());
  dlg.Item<QRadioButton>(kPlayRangeRangeRadio)->click();
  EXPECT_EQ(dlg.m_nMode, kPlayRangeMode);
  EXPECT_TRUE(dlg.item(kPlayRangeFromEdit)->isEnabled());
  dlg.SetDlgItemText(kPlayRangeFromEdit, "7");
  dlg.SetDlgItemText(kPlayRangeToEdit, "8");
  dlg.Item<QPushButton>(kPlayRangeToLast)->click();
  EXPECT_EQ(dlg.GetDlgItemText(kPlayRangeToEdit), "24");
  dlg.Item<QCheckBox>(kPlayRangeLoop)->setChecked(false);
  Ok(dlg);
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.m_nMode, kPlayRangeMode);
  EXPECT_EQ(dlg.m_nFrom, 7);
  EXPECT_EQ(dlg.m_nTo, 24);
  EXPECT_FALSE(dlg.m_bLoop);

  // Play All is chosen only after what was typed passes.
  CPlayRangeDlg again(1, 24, 4, 6);
  // An end of 3 lies before the start of 4, so the click on Play All is turned down and the range
  // button has to be checked again.
  again.SetDlgItemText(kPlayRangeToEdit, "3");
  again.Item<QRadioButton>(kPlayRangeAllRadio)->click();
  EXPECT_EQ(again.m_nMode, kPlayRangeMode);
  EXPECT_TRUE(again.Item<QRadioButton>(kPlayRangeRangeRadio)->isChecked());
  again.Item<QPushButton>(kPlayRangeToFirst)->click();
  again.SetDlgItemText(kPlayRangeToEdit, "6");
  again.Item<QRadioButton>(kPlayRangeAllRadio)->click();
  EXPECT_EQ(again.m_nMode, kPlayAllMode);
  EXPECT_EQ(again.m_nFrom, 1);
  EXPECT_FALSE(again.item(kPlayRangeToEdit)->isEnabled());
}

}  // namespace
}  // namespace vuvoze::test
