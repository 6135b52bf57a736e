// The Measure Settings dialog: values shown and handed back, the jump's controls keeping each
// other consistent (kind, al fine / al segno / al coda, on pass, the target measure), the
// repeat's passes and the ending's passes following their check boxes, and the number edits
// refusing what lies outside their ranges.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "sequencer/measure_settings_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CMeasureSettingsDlg;

// The first test expects these values back unchanged, so the marks must be a combination the
// dialog keeps: al segno stays with jump kind 0 but would be cleared with kind 1.
MeasureSettingsValues AMeasure() {
  MeasureSettingsValues v;
  v.nKeyIndex = 9;  // two sharps
  // The two time signature fields hold list positions counted from 0, not the numbers themselves:
  // position 3 shows "8" and position 5 shows "6".
  v.nDenominatorIndex = 3;
  v.nNumeratorIndex = 5;  // 6/8
  v.nTempo = 90;
  v.nMode = 1;
  v.bFine = true;
  v.bRepeatFirst = true;
  v.nPasses = 3;
  v.bEndingFirst = true;
  // One bit for each pass, the lowest for the first row of the list: 0b101 selects rows 0 and 2
  // and leaves row 1 alone.
  v.dwEndingPasses = 0b101;
  v.bJump = true;
  v.nJumpKind = 0;
  v.bAlSegno = true;
  v.bOnPass = true;
  v.nJumpPass = 2;
  return v;
}

// A real click, so the dialog's own handlers run before the call returns. Qt ignores click() on a
// disabled button, so a control must be enabled by earlier clicks before it can be used here.
void Click(Dlg& dlg, int id) { dlg.Item<QAbstractButton>(id)->click(); }
bool Checked(Dlg& dlg, int id) { return dlg.Item<QAbstractButton>(id)->isChecked(); }
// Uses the untyped lookup because it is asked about edits and spin boxes as well as buttons.
bool Enabled(Dlg& dlg, int id) { return dlg.item(id)->isEnabled(); }

TEST(MeasureSettingsDialog, ShowsTheMeasureAndOkHandsItBackWhileCancelDoesNot) {
  const MeasureSettingsValues v = AMeasure();
  Dlg dlg(v);
  dlg.Create();
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_KEY)->currentText(), "2 sharps");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_NUMERATOR)->currentText(), "6");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_DENOMINATOR)->currentText(), "8");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TEMPO), "90");
  EXPECT_TRUE(Checked(dlg, Dlg::IDC_MINOR));
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_PASSES), "3");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_JUMP_PASS), "2");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TARGET), "") << "no target without \"to Meas.\"";
  EXPECT_FALSE(Enabled(dlg, Dlg::IDC_TARGET));
  EXPECT_TRUE(Checked(dlg, Dlg::IDC_DA_CAPO));
  EXPECT_TRUE(Checked(dlg, Dlg::IDC_AL_SEGNO));
  auto* passes = dlg.Item<QListWidget>(Dlg::IDC_ENDING_PASSES);
  ASSERT_EQ(passes->count(), 10);
  EXPECT_TRUE(passes->item(0)->isSelected());
  EXPECT_FALSE(passes->item(1)->isSelected());
  EXPECT_TRUE(passes->item(2)->isSelected());

  Click(dlg, IDC_OK);
  ASSERT_EQ(dlg.result(), IDC_OK);
  MeasureSettingsValues back = dlg.Values();
  EXPECT_EQ(back.nTargetMeasure, 65535) << "an empty target measure comes back as none";
  back.nTargetMeasure = v.nTargetMeasure;
  const MeasureSettingsValues& expected = v;
  // The fields are compared by position, so a new field has to go into both lists at the same
  // place. The target measure is left out because its empty edit does not return the value it
  // started with.
  EXPECT_EQ(std::tie(back.nKeyIndex, back.nDenominatorIndex, back.nNumeratorIndex, back.nTempo, back.nMode,
                     back.bFine, back.bRepeatFirst, back.nPasses, back.bEndingFirst, back.dwEndingPasses, back.bJump,
                     back.nJumpKind, back.bAlSegno, back.bOnPass, back.nJumpPass, back.bAlFine, back.bAlCoda),
            std::tie(expected.nKeyIndex, expected.nDenominatorIndex, expected.nNumeratorIndex, expected.nTempo,
                     expected.nMode, expected.bFine, expected.bRepeatFirst, expected.nPasses, expected.bEndingFirst,
                     expected.dwEndingPasses, expected.bJump, expected.nJumpKind, expected.bAlSegno, expected.bOnPass,
                     expected.nJumpPass, expected.bAlFine, expected.bAlCoda));

  Dlg cancelled(v);
  cancelled.Create();
  // The measure starts with its jump set, so this click clears it; a change leaking past Cancel
  // would show as bJump false.
  Click(cancelled, Dlg::IDC_JUMP);
  Click(cancelled, IDC_CANCEL);
  EXPECT_EQ(cancelled.result(), IDC_CANCEL);
  EXPECT_TRUE(cancelled.Values().bJump) << "the caller's values are only handed back by OK";
}

// Each case starts from a measure without marks and clicks its way through the jump group.
TEST(MeasureSettingsDialog, TheJumpControlsFollowTheKind) {
  struct State {
    // Also the position in the kinds array below: 0 da capo, 1 dal segno, 2 to coda, 3 to measure.
    int kind;  // the kind checked, -1 none
    bool alFineEnabled, alSegnoEnabled, alCodaEnabled;
    bool alFine, alSegno, alCoda;
    // An empty text also stands for a disabled edit, so a case needs no separate flag for that.
    QString target;
  };
  const struct {
    const char* what;
    // Clicked in this order. A second click on Jump unchecks it, which is how the last case gets
    // back to kind -1.
    std::vector<int> clicks;
    State state;
  } cases[] = {
      {"no jump", {}, {-1, false, false, false, false, false, false, ""}},
      {"Jump checked without a kind goes to a measure", {Dlg::IDC_JUMP}, {3, false, false, false, false, false, false, "1"}},
      {"da capo allows al fine and al segno", {Dlg::IDC_JUMP, Dlg::IDC_DA_CAPO, Dlg::IDC_AL_SEGNO},
       {0, true, true, false, false, true, false, ""}},
      {"dal segno clears al segno, keeps al fine",
       {Dlg::IDC_JUMP, Dlg::IDC_DA_CAPO, Dlg::IDC_AL_SEGNO, Dlg::IDC_DAL_SEGNO},
       {1, true, false, false, false, false, false, ""}},
      {"al coda only with d. coda", {Dlg::IDC_JUMP, Dlg::IDC_TO_CODA, Dlg::IDC_AL_CODA},
       {2, true, false, true, false, false, true, ""}},
      {"the al checks exclude each other", {Dlg::IDC_JUMP, Dlg::IDC_TO_CODA, Dlg::IDC_AL_CODA, Dlg::IDC_AL_FINE},
       {2, true, false, true, true, false, false, ""}},
      {"leaving d. coda clears al coda", {Dlg::IDC_JUMP, Dlg::IDC_TO_CODA, Dlg::IDC_AL_CODA, Dlg::IDC_TO_MEASURE},
       {3, false, false, false, false, false, false, "1"}},
      {"Jump cleared clears the kind", {Dlg::IDC_JUMP, Dlg::IDC_DA_CAPO, Dlg::IDC_AL_FINE, Dlg::IDC_JUMP},
       {-1, false, false, false, false, false, false, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case, so no case depends on what an earlier one left checked.
    Dlg dlg{MeasureSettingsValues{}};
    dlg.Create();
    for (int id : c.clicks) Click(dlg, id);
    const int kinds[] = {Dlg::IDC_DA_CAPO, Dlg::IDC_DAL_SEGNO, Dlg::IDC_TO_CODA, Dlg::IDC_TO_MEASURE};
    // All four buttons are tested, which also proves that no second kind is checked. With kind -1
    // no k matches, so each must be both unchecked and disabled.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Checked(dlg, kinds[k]), c.state.kind == k) << k;
      EXPECT_EQ(Enabled(dlg, kinds[k]), c.state.kind >= 0) << k;
    }
    EXPECT_EQ(Enabled(dlg, Dlg::IDC_AL_FINE), c.state.alFineEnabled);
    EXPECT_EQ(Enabled(dlg, Dlg::IDC_AL_SEGNO), c.state.alSegnoEnabled);
    EXPECT_EQ(Enabled(dlg, Dlg::IDC_AL_CODA), c.state.alCodaEnabled);
    EXPECT_EQ(Checked(dlg, Dlg::IDC_AL_FINE), c.state.alFine);
    EXPECT_EQ(Checked(dlg, Dlg::IDC_AL_SEGNO), c.state.alSegno);
    EXPECT_EQ(Checked(dlg, Dlg::IDC_AL_CODA), c.state.alCoda);
    EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TARGET), c.state.target);
    EXPECT_EQ(Enabled(dlg, Dlg::IDC_TARGET), !c.state.target.isEmpty());
    // "On pass" needs only some kind of jump, whereas the al checks above depend on which kind it
    // is.
    EXPECT_EQ(Enabled(dlg, Dlg::IDC_ON_PASS), c.state.kind >= 0);
  }
}

// A single dialog carries its state through the whole test: the typing table starts from what the
// clicks leave, and the values read after OK come from both.
TEST(MeasureSettingsDialog, PassesFollowTheirChecksAndNumbersStayInTheirRanges) {
  Dlg dlg{MeasureSettingsValues{}};
  dlg.Create();
  // The repeat's passes: 2 when checked, none (empty, disabled) when not.
  EXPECT_FALSE(Enabled(dlg, Dlg::IDC_PASSES));
  Click(dlg, Dlg::IDC_REPEAT_FIRST);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_PASSES), "2");
  EXPECT_TRUE(Enabled(dlg, Dlg::IDC_PASSES_SPIN));
  // The ending's passes: the first pass when it had none; cleared with the check.
  auto* list = dlg.Item<QListWidget>(Dlg::IDC_ENDING_PASSES);
  EXPECT_FALSE(list->isEnabled());
  Click(dlg, Dlg::IDC_ENDING_FIRST);
  ASSERT_EQ(list->count(), 10);
  EXPECT_TRUE(list->isEnabled());
  EXPECT_TRUE(list->item(0)->isSelected());
  // Added to row 0, which the check box selected by itself; bits 0 and 3 give the 0b1001 expected
  // after OK.
  list->item(3)->setSelected(true);
  // The jump's pass: 1 when "on pass" is checked.
  Click(dlg, Dlg::IDC_JUMP);
  // Comes after the Jump click, which enables this box. That click also chose "to measure" and
  // filled the target with 1, the text the first target row falls back to.
  Click(dlg, Dlg::IDC_ON_PASS);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_JUMP_PASS), "1");

  // Typed numbers: a letter is undone at once; on leaving, a number out of range is undone.
  const struct {
    // Rows for one edit build on each other, since a refused number gives way to the last accepted
    // one: for the jump's pass, 7 falls back to 1, 5 is taken, then 0 falls back to 5.
    int id;
    QString typed;
    QString shown;  // after leaving the edit
  } typing[] = {
      {Dlg::IDC_JUMP_PASS, "7", "1"},    {Dlg::IDC_JUMP_PASS, "5", "5"},  {Dlg::IDC_JUMP_PASS, "0", "5"},
      {Dlg::IDC_TARGET, "0", "1"},       {Dlg::IDC_TARGET, "10000", "10000"}, {Dlg::IDC_TARGET, "10001", "10000"},
      {Dlg::IDC_PASSES, "100", "100"},   {Dlg::IDC_PASSES, "101", "100"}, {Dlg::IDC_PASSES, "4x", "100"},
  };
  for (const auto& t : typing) {
    SCOPED_TRACE(t.typed.toStdString());
    // Setting the text and calling the two handlers in turn plays the part of typing and then
    // leaving the edit. Only the text after both calls is compared.
    dlg.SetDlgItemText(t.id, t.typed);
    dlg.OnNumberEdited(t.id);
    dlg.OnNumberDone(t.id);
    EXPECT_EQ(dlg.GetDlgItemText(t.id), t.shown);
  }
  Click(dlg, IDC_OK);
  const MeasureSettingsValues& v = dlg.Values();
  EXPECT_EQ(v.nPasses, 100);
  EXPECT_EQ(v.nJumpPass, 5);
  EXPECT_EQ(v.nTargetMeasure, 10000);
  // No kind was ever clicked; 3 is what checking Jump alone selects.
  EXPECT_EQ(v.nJumpKind, 3);
  EXPECT_EQ(v.dwEndingPasses, 0b1001u);

  // Without the ending's first measure its passes are cleared and the list is emptied.
  Dlg again{v};
  again.Create();
  // The values taken over have the ending checked, so this click unchecks it. The list then loses
  // its ten rows rather than just their selection.
  Click(again, Dlg::IDC_ENDING_FIRST);
  EXPECT_EQ(again.Item<QListWidget>(Dlg::IDC_ENDING_PASSES)->count(), 0);
  Click(again, IDC_OK);
  EXPECT_EQ(again.Values().dwEndingPasses, 0u);
  EXPECT_FALSE(again.Values().bEndingFirst);
}

}  // namespace
}  // namespace vuvoze::test
