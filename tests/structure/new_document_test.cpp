// The New Document dialog: its values at the start, the presets and the custom staff list,
// the page-fit test, and the dialog driven through its controls in both modes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "dialogs/new_document_dlg.h"
#include "platform/core/ui_recorder.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"

namespace vuvoze::test {
namespace {

// Index of the system type in the shared settings bytes. The tests below also read byte 10, where
// OK keeps the number of staves, and byte 11, the number of systems.
constexpr int kSetSystemTypeByte = 9;

// The settings bytes are global to the program and the dialog writes its choices into them, so the
// fixture puts the defaults back around each test. Without that, a result would depend on which
// test ran before.
class NewDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes); }
  // The same copy again, so that tests of other fixtures don't inherit the type and paper set
  // here.
  void TearDown() override { SetUp(); }
  // Data at the dialog's start for that system type.
  static NewDocumentData Start(int type, bool newDocument = true) {
    // The byte must be written before InitNewDocumentData, which reads it. It stays written
    // afterwards, and the other settings are left alone, so a paper stored before the call still
    // counts.
    GetVezDocSettings()[kSetSystemTypeByte] = uint8_t(type);
    NewDocumentData d;
    InitNewDocumentData(d, newDocument);
    return d;
  }
  ScriptedUi ui;
  // Declared after `ui`, so it is destroyed first and doesn't outlive the object it refers to.
  ScopedUserInterface scope{ui};
};

TEST_F(NewDocumentTest, TheStoredOutOfRangeTypeOpensOnPianoOnALetterPageInPortrait) {
  NewDocumentData d;
  // Called directly and not through Start, which would overwrite the stored type this test is
  // about.
  InitNewDocumentData(d, true);
  EXPECT_EQ(d.m_nSystemType, kPianoSystemType);
  EXPECT_EQ(d.m_strTitle, "Untitled");
  EXPECT_EQ(d.m_fmt.m_nSetup1, kPaperLetter);
  // Letter at 300 dots per inch: 8.5 x 300 = 2,550 wide and 11 x 300 = 3,300 high.
  EXPECT_EQ(d.m_fmt.m_nWidth, 2550);
  EXPECT_EQ(d.m_fmt.m_nHeight, 3300);
  EXPECT_EQ(d.m_fmt.m_nMarginTop, 210);
  EXPECT_EQ(d.m_nTempo, 120);
  EXPECT_EQ(d.m_nStaves, d.m_layout.Count()) << "a preset's values come from its staff list";
  EXPECT_EQ(d.m_nStaves, 2);

  // Custom keeps the values of the settings; a custom paper becomes Letter.
  GetVezDocSettings()[kVezPageSetup1] = kPaperCustom;
  NewDocumentData custom = Start(kCustomSystemType);
  EXPECT_EQ(custom.m_nStaves, 2);
  EXPECT_EQ(custom.m_nSystems, 4);
  EXPECT_EQ(custom.m_nStaffSpacing, 175);
  EXPECT_EQ(custom.m_nSystemSpacing, 240);
  EXPECT_EQ(custom.m_nLineSpacing, 100);
  EXPECT_EQ(custom.m_fmt.m_nSetup1, kPaperLetter);

  // Part mode starts on Solo / Part.
  EXPECT_EQ(Start(kPianoSystemType, false).m_nSystemType, 0);
}

TEST_F(NewDocumentTest, EveryPresetFitsItsPageOnLetterAndA4) {
  for (int paper : {kPaperLetter, kPaperA4})
    for (int type = 0; type < kSystemTypeItems; ++type) {
      // Custom has no preset staff list to load; its page fit is tested separately below.
      if (type == kCustomSystemType) continue;
      SCOPED_TRACE(testing::Message() << "paper " << paper << " type " << type);
      // Stored before Start, because the paper in the settings decides which version of the preset
      // is loaded.
      GetVezDocSettings()[kVezPageSetup1] = uint8_t(paper);
      NewDocumentData d = Start(type);
      EXPECT_EQ(d.m_nStaves, d.m_layout.Count());
      EXPECT_EQ(d.m_nSystems, d.m_layout.m_nSystemsPerPage);
      EXPECT_GT(d.m_nLineSpacing, 0);
      EXPECT_TRUE(SystemsFitPage(d));
    }
}

TEST_F(NewDocumentTest, TheCustomStaffListAndThePageFit) {
  struct Case {
    int staves, systems, staffSpacing, systemSpacing, lineSpacing;
    bool fits;
  };
  // Letter at 300 dpi: 3,300 dots, top margin 210, bottom 0.
  const Case cases[] = {
      {1, 1, 175, 240, 100, true},
      {32, 32, 175, 240, 100, false},
      {2, 4, 175, 240, 100, true},
      // 210 + 10 x 309 - 9 + 1 = 3,292 < 3,300 fits; one dot more of line spacing does not
      {1, 10, 30, 9, 300, true},
      {1, 10, 30, 9, 301, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.staves << " x " << c.systems << " line " << c.lineSpacing);
    NewDocumentData d = Start(kCustomSystemType);
    d.m_nStaves = c.staves;
    d.m_nSystems = c.systems;
    d.m_nStaffSpacing = c.staffSpacing;
    d.m_nSystemSpacing = c.systemSpacing;
    d.m_nLineSpacing = c.lineSpacing;
    // The fields set above don't reach the staff list by themselves; this call rebuilds it from
    // them.
    BuildCustomLayout(d);
    // Stops the test here on a wrong count, since the loop below reads that many entries.
    ASSERT_EQ(d.m_layout.Count(), c.staves);
    EXPECT_EQ(d.m_layout.m_nSystemsPerPage, c.systems);
    for (int j = 0; j < c.staves; ++j) {
      const StaffListEntry& e = d.m_layout.m_aEntry[j];
      EXPECT_EQ(e.m_nPartStaff, j);
      EXPECT_EQ(e.m_aInstrument[0], j);
      EXPECT_EQ(e.m_aInstrument[3], j);
      // The last staff carries the distance to the next system, the others the distance to the
      // next staff. Two staves give 175 and 240; a single staff is also the last, so it takes the
      // system spacing.
      EXPECT_EQ(e.m_nSpacing, j == c.staves - 1 ? c.systemSpacing : c.staffSpacing);
    }
    // In the last two cases a dot of line spacing counts once per system: 301 gives 210 + 10 x 310
    // - 9 + 1 = 3,302, beyond the 3,300 of the page.
    EXPECT_EQ(SystemsFitPage(d), c.fits);
  }
}

TEST_F(NewDocumentTest, TheDialogRefusesSystemsThatDoNotFitAndStaysOpen) {
  NewDocumentData d = Start(kCustomSystemType);
  CNewDocumentDlg dlg(d);
  dlg.SetDlgItemText(1152, "32");
  dlg.SetDlgItemText(1153, "32");
  dlg.Item<QPushButton>(IDC_OK)->click();
  ASSERT_EQ(ui.Messages().size(), 1u);
  // A result of 0 from rfind with start 0 means the message begins with this sentence; whatever
  // follows it is not compared.
  EXPECT_EQ(ui.Messages()[0].text.rfind("The page size is too small for settings you selected.", 0), 0u);
  EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
  EXPECT_EQ(dlg.GetDlgItemText(1152), "32");
  // Still the default of two staves: a refused OK must not store the 32 typed.
  EXPECT_EQ(GetVezDocSettings()[10], 2);

  // Fewer staves fit: the dialog closes and keeps the choices for the next new document.
  dlg.SetDlgItemText(1152, "3");
  dlg.SetDlgItemText(1153, "2");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(d.m_layout.Count(), 3);
  EXPECT_EQ(GetVezDocSettings()[10], 3);
  EXPECT_EQ(GetVezDocSettings()[11], 2);
}

TEST_F(NewDocumentTest, TheDialogsValuesAreCheckedWithTheDesignedMessages) {
  struct Case {
    int id;
    QString text;
    const char* message;
  };
  const Case cases[] = {
      {1152, "0", "Staves per System: please enter an integer between 1 and 32."},
      {1153, "33", "Number of Systems: please enter an integer between 1 and 32."},
      {1154, "x", "Staff Spacing: please enter an integer between 30 and 300."},
      {1155, "501", "System Spacing: please enter an integer between 50 and 500."},
      {1156, "29", "Line Spacing: please enter an integer between 30 and 300."},
      {1162, QString(48, 'T'), "Title: please enter no more than 47 characters."},
      {1163, QString(48, 'C'), "Composer: please enter no more than 47 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Drops the previous case's message, so that the count of one below belongs to this case
    // alone.
    ui.Clear();
    NewDocumentData d = Start(kCustomSystemType);
    // Copied before the dialog exists, because the dialog works on `d` itself and not on a copy.
    const NewDocumentData before = d;
    CNewDocumentDlg dlg(d);
    dlg.SetDlgItemText(c.id, c.text);
    EXPECT_FALSE(dlg.UpdateData(true));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, c.message);
    EXPECT_EQ(d.m_nStaves, before.m_nStaves) << "nothing is taken from a refused form";
    EXPECT_EQ(d.m_strTitle, before.m_strTitle);
  }
}

TEST_F(NewDocumentTest, SwitchingBetweenCustomAndAPresetAndTheCustomEditsEnabledOnlyForCustom) {
  NewDocumentData d = Start(kCustomSystemType);
  d.m_nStaves = 7;
  d.m_nLineSpacing = 33;
  CNewDocumentDlg dlg(d);
  EXPECT_TRUE(dlg.item(1152)->isEnabled());
  // Typed but not confirmed, so the switch to Piano has to discard it from the edit.
  dlg.SetDlgItemText(1154, "222");

  // To Piano: the preset's five values replace the custom ones.
  dlg.OnSystemTypeChanged(kPianoSystemType);
  // A second, independent set of data gives the expected values, so the test needn't repeat the
  // preset's numbers.
  NewDocumentData piano = Start(kPianoSystemType);
  EXPECT_EQ(d.m_nSystemType, kPianoSystemType);
  EXPECT_EQ(dlg.GetDlgItemText(1152).toInt(), piano.m_nStaves);
  EXPECT_EQ(dlg.GetDlgItemText(1153).toInt(), piano.m_nSystems);
  EXPECT_EQ(dlg.GetDlgItemText(1154).toInt(), piano.m_nStaffSpacing);
  EXPECT_EQ(dlg.GetDlgItemText(1156).toInt(), piano.m_nLineSpacing);
  EXPECT_FALSE(dlg.item(1152)->isEnabled());
  EXPECT_FALSE(dlg.item(1172)->isEnabled());

  // Back to Custom: the preset's values stay and can be changed.
  dlg.OnSystemTypeChanged(kCustomSystemType);
  EXPECT_EQ(d.m_nSystemType, kCustomSystemType);
  EXPECT_EQ(dlg.GetDlgItemText(1152).toInt(), piano.m_nStaves);
  EXPECT_TRUE(dlg.item(1152)->isEnabled());

  // A value out of range does not hold the dialog on its type: the preset replaces it.
  dlg.SetDlgItemText(1152, "99");
  // Switching the type doesn't check the edits first, so the 99, above the limit of 32, brings up
  // no message.
  dlg.OnSystemTypeChanged(0);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(d.m_nSystemType, 0);
  EXPECT_EQ(dlg.Item<QComboBox>(1136)->currentIndex(), 0);
  EXPECT_EQ(dlg.GetDlgItemText(1152).toInt(), Start(0).m_nStaves);
}

TEST_F(NewDocumentTest, PartModeOffersThePartTypesAndReturnsThePresetNumber) {
  NewDocumentData d = Start(kPianoSystemType, false);
  d.m_strTitle = "Score title";
  CNewDocumentDlg dlg(d);
  const auto* list = dlg.Item<QComboBox>(1136);
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->itemText(0), "Solo / Part");
  EXPECT_EQ(list->itemText(1), "Piano");
  EXPECT_EQ(list->itemText(2), "Duet");
  EXPECT_EQ(list->itemText(3), "Organ");
  EXPECT_EQ(dlg.windowTitle(), "New Part Settings");
  EXPECT_EQ(dlg.Item<QLabel>(1137)->text(), "&System Type in Part");
  EXPECT_FALSE(dlg.item(1162)->isEnabled());
  EXPECT_FALSE(dlg.item(1163)->isEnabled());
  EXPECT_FALSE(dlg.item(1025)->isEnabled());
  EXPECT_EQ(dlg.GetDlgItemText(1162), "Score title");

  // The argument is the position in the list. Part mode shows four types, so position 2 is Duet,
  // whose preset number is 8; OK must hand back the preset number.
  dlg.OnSystemTypeChanged(2);
  dlg.SetDlgItemText(1164, "Flutes");
  dlg.Item<QCheckBox>(1051)->setChecked(false);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(d.m_nSystemType, 8) << "Duet";
  EXPECT_EQ(d.m_strPartName, "Flutes");
  EXPECT_FALSE(d.m_bShowComposer);
  EXPECT_TRUE(d.m_bShowTitle);
  // Start stored Piano here, and the Duet chosen with OK must not replace it.
  EXPECT_EQ(GetVezDocSettings()[kSetSystemTypeByte], kPianoSystemType) << "part mode keeps nothing";
}

// Page Setup and Tempo from the New Document dialog: what they hand back replaces the
// dialog's format and tempo.
class ScriptedDialogs : public IScoreDialogs {
 public:
  // Installs itself and remembers the dialogs in place before, which the destructor puts back; a
  // test therefore creates it as a local object ahead of the dialog that uses it.
  ScriptedDialogs() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedDialogs() override { SetScoreDialogs(m_previous); }
  bool RunPageSetup(PageSetupData& d) override {
    // Copied before the changes below, so the test can see what the dialog passed in.
    seen = d;
    d.m_fmtInitial.m_nSetup1 = kPaperA4;
    d.m_nIndent = 3;
    return true;
  }
  bool RunTempo(TempoData& d) override {
    beats = d.m_nBeats;
    d.m_nNoteValue = 260;  // dotted quarter
    d.m_nBeats = 60;
    return true;
  }
  PageSetupData seen;
  int beats = 0;

 private:
  IScoreDialogs* m_previous;
};

TEST_F(NewDocumentTest, PageSetupReloadsThePresetForThePaperAndTempoReturnsQuarterNotes) {
  ScriptedDialogs dialogs;
  NewDocumentData d = Start(13);  // Orchestra
  CNewDocumentDlg dlg(d);
  dlg.OnPageSetup();
  // A score that is already open passes true and scope 0 instead; here there is no content to
  // keep.
  EXPECT_FALSE(dialogs.seen.m_bKeepContent);
  EXPECT_EQ(dialogs.seen.m_nScope, -1);
  EXPECT_EQ(d.m_fmt.m_nSetup1, kPaperA4);
  EXPECT_EQ(d.m_nIndent, 3);
  StaffList a4{};
  // Loads the A4 list directly as the expected result, showing that the preset was loaded again
  // for the new paper and not left at its Letter spacing.
  LoadDefaultStaffList(&a4, 13, kPaperA4);
  EXPECT_EQ(d.m_nStaffSpacing, a4.m_aEntry[0].m_nSpacing);
  EXPECT_EQ(dlg.GetDlgItemText(1154).toInt(), a4.m_aEntry[0].m_nSpacing);

  dlg.OnTempo();
  EXPECT_EQ(dialogs.beats, 120);
  // A dotted quarter lasts one and a half quarters, so 60 x 1.5 = 90 quarter notes a minute.
  EXPECT_EQ(d.m_nTempo, 90) << "60 dotted quarters a minute";
}

}  // namespace
}  // namespace vuvoze::test
