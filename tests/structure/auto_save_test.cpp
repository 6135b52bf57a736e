// The automatic save of a score document by minutes and by editing actions, with a scripted
// clock: the file appears in the private folder, the user's own file is left alone and the
// score stays modified; a save that fails is reported and counting goes on.

#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/auto_save_dlg.h"
#include "document/auto_save.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "platform/core/files.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

#include <QPushButton>
#include <QRadioButton>

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Drives CheckAutoSave directly, with the time read from now and undo steps made by Edit, so that
// a test decides exactly when a save falls due. The fixture answers the New Document dialog with
// one staff and one system and aims the rule at a file in a temporary folder. A test then picks
// the kind of rule and its limits, calls CheckAutoSave and looks at the file and the modified
// flag. The later tests pass a rule through its settings bytes and work the options dialog, whose
// messages land in a scripted user interface.
class AutoSaveTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before doc is used.
    if (HasFatalFailure()) return;
    std::error_code ec;
    folder = files::PrivateTempFolder("vuvoze-autosave-test", ec);
    ASSERT_FALSE(folder.empty()) << ec.message();
    rule.file = (folder / "AutoSave.VEZ").string();
    // A file left by an earlier run would spoil the checks that nothing has been written yet.
    fs::remove(rule.file, ec);
    // The lambda reads now each time it is called, so assigning to now is enough to move the
    // counter's clock.
    doc.AutoSaveCounter().SetClock([this] { return now; });
    // Drops messages from the setup, so that a later look at Texts finds only what the test
    // caused.
    ui.Clear();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(rule.file, ec);
    NewScoreDocTest::TearDown();
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 1;
    d.m_nSystems = 1;
    BuildCustomLayout(d);
    return true;
  }
  // One editing action: an undo step committed on the score.
  void Edit() {
    doc.GetScoreEditor()->BeginUndo(kScopeScore);
    doc.GetScoreEditor()->EndUndo(true);
    // The flag is set by hand because an unmodified score is not saved, whatever the rule has
    // counted.
    doc.SetModifiedFlag(true);
  }

  // In seconds: a limit of 15 minutes is reached at 15 * 60 = 900.
  int64_t now = 0;
  fs::path folder;
  AutoSaveRule rule;
};

TEST_F(AutoSaveTest, ByMinutesTheScoreIsWrittenToThePrivateFolderAndStaysModified) {
  rule.rule = kAutoSaveMinutes;
  rule.minutes = 15;
  Edit();
  // 899 seconds, one short of the limit of 900.
  now = 14 * 60 + 59;
  EXPECT_FALSE(doc.CheckAutoSave(rule));
  EXPECT_FALSE(fs::exists(rule.file));
  now = 15 * 60;
  EXPECT_TRUE(doc.CheckAutoSave(rule));
  EXPECT_TRUE(fs::exists(rule.file));
  EXPECT_GT(fs::file_size(rule.file), 0u);
  EXPECT_TRUE(doc.IsModified()) << "the user's own file is still unsaved";
  EXPECT_TRUE(doc.GetPathName().empty()) << "the score keeps its own name";
  EXPECT_FALSE(doc.CheckAutoSave(rule)) << "counting starts again";
  // The count restarted at the save at 900, so the next one is due at 1800.
  now += 15 * 60;
  EXPECT_TRUE(doc.CheckAutoSave(rule));

  // An unmodified score is not saved, however long it waits.
  doc.SetModifiedFlag(false);
  now += 60 * 60;
  // The earlier saves left the file in place; unless it is removed, the last check could not tell
  // whether another one was written.
  fs::remove(rule.file);
  EXPECT_FALSE(doc.CheckAutoSave(rule));
  EXPECT_FALSE(fs::exists(rule.file));
}

TEST_F(AutoSaveTest, ByEditingActionsWhicheverComesFirstAndNever) {
  rule.rule = kAutoSaveActions;
  rule.actions = 5;
  for (int i = 0; i < 4; ++i) Edit();
  now = 24 * 60 * 60;
  EXPECT_FALSE(doc.CheckAutoSave(rule)) << "four actions, and time does not count";
  Edit();
  EXPECT_TRUE(doc.CheckAutoSave(rule));
  EXPECT_TRUE(fs::exists(rule.file));

  rule.rule = kAutoSaveFirst;
  rule.minutes = 10;
  // rule.actions is still 5 and this is the only edit since the last save, so only the ten minutes
  // can make the next save due.
  Edit();
  now += 10 * 60;
  EXPECT_TRUE(doc.CheckAutoSave(rule)) << "the minutes came first";

  rule.rule = kAutoSaveNever;
  // Ten edits and an hour pass both limits still set in the rule, 5 actions and 10 minutes, so
  // only the kind of rule holds the save back.
  for (int i = 0; i < 10; ++i) Edit();
  now += 60 * 60;
  EXPECT_FALSE(doc.CheckAutoSave(rule));
}

TEST_F(AutoSaveTest, AFailedSaveIsReportedAndTheScoreStaysModified) {
  rule.rule = kAutoSaveMinutes;
  rule.minutes = 1;
  // Nothing here creates the folder "missing", so the file cannot be opened for writing.
  rule.file = (folder / "missing" / "AutoSave.VEZ").string();
  Edit();
  now = 60;
  EXPECT_FALSE(doc.CheckAutoSave(rule));
  EXPECT_FALSE(ui.Texts().empty()) << "the failure is reported";
  EXPECT_TRUE(doc.IsModified());
}

TEST(AutoSaveRuleBlock, TheRuleIsReadFromAndWrittenToTheSettingsBlock) {
  uint8_t block[16] = {};
  AutoSaveRule r{30, 300, kAutoSaveActions, "x"};
  r.ToSettings(block);
  EXPECT_EQ(block[0], 30);
  // 300 is 0x012C, stored low byte first: 0x2C at offset 2 and 0x01 at offset 3.
  EXPECT_EQ(block[2], 0x2C);
  EXPECT_EQ(block[3], 0x01);
  EXPECT_EQ(block[8], kAutoSaveActions);
  const AutoSaveRule back = AutoSaveRule::FromSettings(block, "f");
  EXPECT_EQ(back.minutes, 30);
  EXPECT_EQ(back.actions, 300);
  EXPECT_EQ(back.rule, kAutoSaveActions);
  EXPECT_EQ(back.file, "f");
  // A null block is accepted and gives the default rule.
  const AutoSaveRule defaults = AutoSaveRule::FromSettings(nullptr, "");
  EXPECT_EQ(defaults.minutes, 15);
  EXPECT_EQ(defaults.actions, 75);
  EXPECT_EQ(defaults.rule, kAutoSaveFirst);
}

class AutoSaveDialogTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  // Declared after ui, so it is built after it and destroyed before it and does not outlive the
  // object it refers to.
  ScopedUserInterface scope{ui};
  AutoSaveOptionsData data;
};

TEST_F(AutoSaveDialogTest, NeverDisablesEveryEditAndDisabledValuesAreStillChecked) {
  CAutoSaveDlg dlg(data);
  dlg.show();
  EXPECT_TRUE(dlg.Item<QRadioButton>(kAutoSaveWhatIsFirst)->isChecked());
  EXPECT_TRUE(dlg.item(kAutoSaveMinutesEdit)->isEnabled());
  EXPECT_TRUE(dlg.item(kAutoSaveActionsEdit)->isEnabled());
  dlg.Item<QRadioButton>(kAutoSaveNeverRadio)->click();
  for (int id : {kAutoSaveMinutesEdit, kAutoSaveActionsEdit, kAutoSaveFileEdit}) EXPECT_FALSE(dlg.item(id)->isEnabled());
  dlg.Item<QRadioButton>(kAutoSaveEveryMinutes)->click();
  EXPECT_TRUE(dlg.item(kAutoSaveMinutesEdit)->isEnabled());
  EXPECT_FALSE(dlg.item(kAutoSaveActionsEdit)->isEnabled());

  // One below the lower limit of 5, in an edit that the choice of minutes has disabled: OK must
  // still refuse it.
  dlg.SetDlgItemText(kAutoSaveActionsEdit, "4");
  dlg.Item<QPushButton>(IDC_OK)->click();
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Editing actions between saves: please enter an integer between 5 and 5000.");
  EXPECT_EQ(data.m_nRule, kAutoSaveFirst) << "nothing stored";
  dlg.SetDlgItemText(kAutoSaveActionsEdit, "120");
  dlg.SetDlgItemText(kAutoSaveMinutesEdit, "20");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(data.m_nRule, kAutoSaveMinutes);
  EXPECT_EQ(data.m_nMinutes, 20);
  EXPECT_EQ(data.m_nActions, 120) << "the disabled edit's value is kept";
}

TEST_F(AutoSaveDialogTest, TheFileNameShowsOnlyAfterADoubleClick) {
  data.m_strFile = "%sAutoSave.VEZ";
  CAutoSaveDlg dlg(data);
  dlg.show();
  EXPECT_FALSE(dlg.FileGroupShown());
  dlg.ToggleHeight();
  EXPECT_TRUE(dlg.FileGroupShown());
  EXPECT_EQ(dlg.GetDlgItemText(kAutoSaveFileEdit), "%sAutoSave.VEZ");
  // One character over the limit of 260.
  dlg.SetDlgItemText(kAutoSaveFileEdit, QString(261, 'a'));
  dlg.Item<QPushButton>(IDC_OK)->click();
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Please enter no more than 260 characters.");
  dlg.SetDlgItemText(kAutoSaveFileEdit, "/home/me/Rescue.VEZ");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(data.m_strFile, "/home/me/Rescue.VEZ");
  dlg.ToggleHeight();
  EXPECT_FALSE(dlg.FileGroupShown());
}

}  // namespace
}  // namespace vuvoze::test
