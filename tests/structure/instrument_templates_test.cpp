// The Instrument Templates dialog: adding and changing templates in place, OK and Cancel, the
// template file written for future scores and read back, and the score's command.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <vector>

#include "dialogs/instrument_templates_dlg.h"
#include "midi/instrument_names.h"
#include "platform/core/ui_recorder.h"
#include "scoremidi/score_midi_api.h"
#include "structure/instrument_file.h"
#include "structure/new_score_fixture.h"
#include "structure/scripted_colour_dialog.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Gives the tests direct calls to the initialisation and OK handlers, so a dialog can be filled
// and confirmed without running modally. The tests then read result(), which is still 0 while the
// dialog is open.
struct OpenDlg : CInstrumentTemplatesDlg {
  using CInstrumentTemplatesDlg::CInstrumentTemplatesDlg;
  bool Init() { return OnInitDialog(); }
  void Ok() { OnOK(); }
};

class InstrumentTemplatesTest : public testing::Test {
 protected:
  // Starts from the built-in instruments with row 3 turned into a drum template, the row the
  // transposition test relies on. The template file is removed here as well as in TearDown, so a
  // file left by an interrupted run cannot change a result; fs::remove simply returns false when
  // there is none.
  void SetUp() override {
    LoadDefaultInstruments(&table);
    table.m_aEntry[3].m_bDrum = 1;
    fs::remove(InstrumentTemplateFilePath());
  }
  void TearDown() override { fs::remove(InstrumentTemplateFilePath()); }
  InstrumentTemplateTable table{};
  CInstrumentNames names;
  // Has to stay above scope, which is built from it: members are destroyed in reverse order, so
  // scope ends while ui still exists.
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(InstrumentTemplatesTest, AddMakesAPianoAndStartsItsName) {
  OpenDlg dlg(table, names);
  ASSERT_TRUE(dlg.Init());
  // Rows count from 0, so the old count is also the row index of the template that OnAdd appends.
  const int count = table.Count();
  dlg.OnAdd();
  ASSERT_EQ(dlg.m_Table.Count(), count + 1);
  EXPECT_EQ(dlg.CellText(count, kTemplateColumnName), "Piano");
  EXPECT_EQ(dlg.CellText(count, kTemplateColumnAbbr), "Pia");
  EXPECT_TRUE(dlg.Editing()) << "the new name is edited at once";
  EXPECT_EQ(dlg.SelectedRow(), count);
  dlg.Item<QLineEdit>(kTemplateNameEdit)->setText("Oboe d'amore");
  dlg.Ok();
  EXPECT_FALSE(dlg.Editing());
  EXPECT_EQ(dlg.result(), 0) << "the first OK only stores the cell";
  EXPECT_EQ(dlg.m_Table.GetName(count), "Oboe d'amore");
  // No cell is being edited any more, so this second OK closes the dialog and reports the selected
  // row, which is still the added one.
  dlg.Ok();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_TRUE(dlg.m_bHasSelection);
  EXPECT_EQ(dlg.m_strSelectedName, "Oboe d'amore");
}

TEST_F(InstrumentTemplatesTest, EachCellStoresItsValue) {
  struct Case {
    int column;
    int choice;  // combo index, or -1 for a text
    const char* text;
    const char* shown;
  };
  // The transposition list runs downwards from 24, so index i shows 24 - i: index 0 gives 24,
  // index 26 gives -2 and index 48 gives -24. Program indices count from 0 too, which puts Violin
  // at 40.
  const Case cases[] = {
      {kTemplateColumnAbbr, -1, "Vl.", "Vl."},
      {kTemplateColumnInstrument, 40, nullptr, "Violin"},
      {kTemplateColumnTranspose, 0, nullptr, "24"},
      {kTemplateColumnTranspose, 48, nullptr, "-24"},
      {kTemplateColumnTranspose, 26, nullptr, "-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    OpenDlg dlg(table, names);
    ASSERT_TRUE(dlg.Init());
    // The column comes first and the row second, here row 0.
    ASSERT_TRUE(dlg.BeginEdit(c.column, 0));
    if (c.text)
      dlg.Item<QLineEdit>(kTemplateNameEdit)->setText(c.text);
    else
      dlg.Item<QComboBox>(c.column == kTemplateColumnInstrument ? kTemplateProgramCombo : kTemplateTransposeCombo)
          ->setCurrentIndex(c.choice);
    // One OK only stores the open cell, so the dialog is still open when the cell's text is read
    // back.
    dlg.Ok();
    EXPECT_EQ(dlg.CellText(0, c.column), c.shown);
  }
}

TEST_F(InstrumentTemplatesTest, ADrumTemplateHasNoTranspositionAndEscapeEndsTheEditFirst) {
  OpenDlg dlg(table, names);
  ASSERT_TRUE(dlg.Init());
  // Row 3 is the drum entry made in SetUp. The refusal shows as a false return, and the cell
  // itself stays blank instead of showing a 0.
  EXPECT_FALSE(dlg.BeginEdit(kTemplateColumnTranspose, 3));
  EXPECT_EQ(dlg.CellText(3, kTemplateColumnTranspose), "");
  ASSERT_TRUE(dlg.BeginEdit(kTemplateColumnName, 1));
  // Held as a string of its own, so the later comparison does not depend on the table entry
  // staying unchanged.
  const std::string before = dlg.m_Table.GetName(1);
  dlg.Item<QLineEdit>(kTemplateNameEdit)->setText("Changed");
  // The first Cancel drops the typed text and leaves the dialog open; only the second one, with no
  // edit left, closes it.
  dlg.OnCancel();
  EXPECT_FALSE(dlg.Editing());
  EXPECT_EQ(dlg.result(), 0) << "still open";
  EXPECT_EQ(dlg.m_Table.GetName(1), before);
  dlg.OnCancel();
  EXPECT_EQ(dlg.result(), IDC_CANCEL);
}

// "&Instrument Settings" runs what the score gives it and ends an open cell edit first; a
// dialog given nothing offers no button.
TEST_F(InstrumentTemplatesTest, InstrumentSettingsRunsTheScoresSettingsAfterEndingAnEdit) {
  {
    OpenDlg dlg(table, names);
    ASSERT_TRUE(dlg.Init());
    EXPECT_FALSE(dlg.item(kTemplateInstrumentSettings)->isEnabled());
  }
  OpenDlg dlg(table, names);
  int runs = 0;
  bool editingWhenRun = true;
  // Set before Init, because the button's state is checked as soon as initialisation is done; the
  // dialog above, initialised without a callback, has it disabled.
  dlg.m_fnInstrumentSettings = [&] {
    ++runs;
    editingWhenRun = dlg.Editing();
  };
  ASSERT_TRUE(dlg.Init());
  ASSERT_TRUE(dlg.item(kTemplateInstrumentSettings)->isEnabled());
  ASSERT_TRUE(dlg.BeginEdit(kTemplateColumnName, 1));
  dlg.Item<QLineEdit>(kTemplateNameEdit)->setText("Oboe d'amore");
  dlg.OnInstrumentSettings();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(dlg.Editing());
  EXPECT_EQ(dlg.CellText(1, kTemplateColumnName).substr(0, 4), "Oboe") << "the edit was stored, not dropped";
}

// The colour bar beside the list, as the dialog shows it: each row's colour at the row's
// height, and a click there selects that row.
TEST_F(InstrumentTemplatesTest, TheColourBarShowsEachRowsColourBesideItAndAClickSelectsIt) {
  OpenDlg dlg(table, names);
  ASSERT_TRUE(dlg.Init());
  // A colour reference keeps red in its lowest byte, so 0x0000FF is the QColor(255, 0, 0) looked
  // for in the picture below.
  dlg.SetRowColour(2, 0x0000FF);  // red, as a colour reference
  dlg.show();
  auto* list = dlg.Item<QTreeWidget>(kTemplateList);
  QWidget* bar = dlg.item(kTemplateColourBar);
  ASSERT_TRUE(list && bar);
  // The row rectangles and the bar's position are only dependable once the shown dialog has
  // handled its pending layout and paint events.
  QApplication::processEvents();
  const QRect row = list->visualItemRect(list->topLevelItem(2));
  // The list's viewport and the bar have different origins, so the row's centre goes through
  // global coordinates. Only its y is used afterwards; x is the middle of the bar.
  const QPoint inBar = bar->mapFromGlobal(list->viewport()->mapToGlobal(row.center()));
  const QImage picture = bar->grab().toImage();
  EXPECT_EQ(picture.pixelColor(bar->width() / 2, inBar.y()), QColor(255, 0, 0));
  // Row 1 is sampled as well, since a bar painted red from top to bottom would pass the check on
  // row 2 alone.
  const QPoint aboveRow = bar->mapFromGlobal(list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(1)).center()));
  EXPECT_NE(picture.pixelColor(bar->width() / 2, aboveRow.y()), QColor(255, 0, 0));
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, inBar.y()));
  EXPECT_EQ(dlg.SelectedRow(), 2);
}

// A double click on a row's colour in the bar opens the program's colour dialog on that row's
// colour; the colour chosen there becomes the row's (and only that row's), a cancelled dialog
// leaves it.
TEST_F(InstrumentTemplatesTest, ADoubleClickOnARowsColourChoosesItInTheProgramsColourDialog) {
  struct Case {
    const char* name;
    std::optional<uint32_t> answer;
    uint32_t expected;
  };
  // The row starts out red in both cases. An answer of nullopt stands for a cancelled colour
  // dialog, after which the row must still be 0x0000FF.
  const Case cases[] = {
      {"chosen", 0x00C08040u, 0x00C08040u},
      {"cancelled", std::nullopt, 0x0000FFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDlg dlg(table, names);
    ASSERT_TRUE(dlg.Init());
    dlg.SetRowColour(2, 0x0000FF);
    // The neighbours on both sides are remembered, so a colour written to the wrong row is
    // noticed.
    const uint32_t others[] = {dlg.RowColour(1), dlg.RowColour(3)};
    dlg.show();
    auto* list = dlg.Item<QTreeWidget>(kTemplateList);
    QWidget* bar = dlg.item(kTemplateColourBar);
    ASSERT_TRUE(list && bar);
    QApplication::processEvents();
    const QPoint inBar = bar->mapFromGlobal(list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(2)).center()));
    // Created before the double click, so that it is there to answer when the click opens the
    // colour dialog.
    ScriptedColourDialog colours;
    colours.answer = c.answer;
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, inBar.y()));
    // Comparing the whole vector checks two things: the colour dialog was opened exactly once, and
    // it started on the row's present colour.
    EXPECT_EQ(colours.starts, std::vector<uint32_t>{0x0000FF});
    EXPECT_EQ(dlg.RowColour(2), c.expected);
    EXPECT_EQ(dlg.RowColour(1), others[0]);
    EXPECT_EQ(dlg.RowColour(3), others[1]);
  }
}

TEST_F(InstrumentTemplatesTest, ColoursAreTakenOnlyOnOk) {
  OpenDlg dlg(table, names);
  ASSERT_TRUE(dlg.Init());
  dlg.SetRowColour(2, 0x00FF00);
  // RowColour gives the colour shown in the list, while m_Table keeps the old one until OK. The
  // two are compared separately here and after the rebuild.
  EXPECT_EQ(dlg.m_Table.m_aEntry[2].m_dwColor, table.m_aEntry[2].m_dwColor) << "not yet";
  dlg.SetNamingSystem(4);  // the list is rebuilt; the colour stays with its row
  EXPECT_EQ(dlg.RowColour(2), 0x00FF00u);
  // No cell is open, so a single OK is enough to move the pending colour into the table.
  dlg.Ok();
  EXPECT_EQ(dlg.m_Table.m_aEntry[2].m_dwColor, 0x00FF00u);
  EXPECT_EQ(dlg.m_Table.m_nNameSet, 4);
}

TEST_F(InstrumentTemplatesTest, TheFileIsWrittenForFutureScoresAndReadBack) {
  OpenDlg dlg(table, names);
  ASSERT_TRUE(dlg.Init());
  ASSERT_TRUE(dlg.BeginEdit(kTemplateColumnName, 0));
  dlg.Item<QLineEdit>(kTemplateNameEdit)->setText("Harpsichord");
  // This OK stores the name. The box is ticked afterwards, and the second OK closes the dialog and
  // writes the file.
  dlg.Ok();
  dlg.Item<QCheckBox>(kTemplateSaveForFuture)->setChecked(true);
  dlg.Ok();
  ASSERT_EQ(dlg.result(), IDC_OK);
  InstrumentTemplateTable back{};
  ASSERT_EQ(ReadInstrumentTemplateFile(InstrumentTemplateFilePath(), &back).status, InstrumentFileStatus::kLoaded);
  ASSERT_EQ(back.Count(), dlg.m_Table.Count());
  EXPECT_EQ(back.GetName(0), "Harpsichord");
  // Looks through the directory of the template file, where a leftover from writing it would show
  // up by a .tmp in its name.
  for (const auto& entry : fs::directory_iterator(InstrumentTemplateFilePath().parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";

  // "&Default" reads that file back; a selection past its end goes to row 0.
  OpenDlg again(table, names);
  ASSERT_TRUE(again.Init());
  // Row 5 exists in the table the dialog was opened with but not in the three-template file saved
  // next, whose last row is 2. The selection therefore has to move when that file is loaded.
  again.SelectRow(5);
  InstrumentTemplateTable three{};
  LoadDefaultInstruments(&three);
  three.m_nCount = 3;
  // Replaces the file written by the first dialog, so a count of 3 after OnDefault can only come
  // from this one.
  ASSERT_TRUE(SaveInstrumentTemplateFile(three));
  again.OnDefault();
  EXPECT_EQ(again.m_Table.Count(), 3);
  EXPECT_EQ(again.SelectedRow(), 0);
}

TEST_F(InstrumentTemplatesTest, DefaultRewritesAMissingFileWithTheBuiltInTable) {
  OpenDlg dlg(table, names);
  ASSERT_TRUE(dlg.Init());
  // SetUp removed the file, so there is nothing to read: the built-in table is used, the file is
  // created, and no message is shown to the user.
  dlg.OnDefault();
  InstrumentTemplateTable builtIn{};
  LoadDefaultInstruments(&builtIn);
  EXPECT_EQ(dlg.m_Table.Count(), builtIn.Count());
  EXPECT_TRUE(fs::exists(InstrumentTemplateFilePath()));
  EXPECT_TRUE(ui.Texts().empty());
}

// The score's command: OK is one structure edit; Cancel leaves the score's bytes.
class InstrumentTemplatesCommand : public NewScoreDocTest {
 protected:
  bool RunNewDocument(NewDocumentData& d) override {
    d.m_strPartName = "Piano";
    return true;
  }
  // Stands in for the dialog when the command runs. It keeps the table it was given, runs the
  // settings callback if asked to, and then plays either OK or Cancel.
  bool RunInstrumentTemplates(InstrumentTemplatesData& d) override {
    given = d.m_Table;
    if (pressInstrumentSettings && d.m_fnInstrumentSettings) d.m_fnInstrumentSettings();
    if (!answer) {
      // The data is changed before returning false, so the test can tell whether the command
      // discards what it gets back from a cancelled dialog.
      d.m_Table.m_aEntry[0].m_dwColor = 0x123456;  // what the user did before Cancel
      return false;
    }
    d.m_Table.m_nCount = int16_t(keep);
    d.m_Table.m_aEntry[0].m_dwColor = 0x123456;
    return true;
  }
  InstrumentTable given{};
  int keep = 1;  // the templates left after OK
  bool answer = true;
  bool pressInstrumentSettings = false;
};

// The score's conversion as far as Instrument Settings go: which score asked.
struct SettingsAskedOf : IScoreMidi {
  int EditScoreInstrumentSettings(CScoreStore* store, ScoreHeader* h) override {
    asked.emplace_back(store, h);
    return 1;
  }
  std::vector<std::pair<CScoreStore*, ScoreHeader*>> asked;
};

TEST_F(InstrumentTemplatesCommand, InstrumentSettingsInTheDialogAreThoseOfTheScoresSequence) {
  SettingsAskedOf midi;
  // The previous converter is put back before the first ASSERT, because a failing ASSERT leaves
  // the function and would otherwise keep a pointer to the destroyed local midi installed.
  IScoreMidi* previous = SetScoreMidi(&midi);
  pressInstrumentSettings = true;
  // The dialog is cancelled, so the request recorded comes from the settings button and does not
  // depend on OK.
  answer = false;
  doc.OnInstrumentTemplates();
  SetScoreMidi(previous);
  ASSERT_EQ(midi.asked.size(), 1u);
  EXPECT_EQ(midi.asked[0].first, doc.GetScoreStore());
  EXPECT_EQ(midi.asked[0].second, doc.GetEditorHeader());
}

TEST_F(InstrumentTemplatesCommand, OkIsOneStructureEditKeepingIndicesInsideTheTable) {
  // A copy by value, since the table in the score is changed later. It serves as the byte-for-byte
  // reference for Cancel, for the table handed to the dialog and for undo.
  const InstrumentTable before = doc.GetEditorHeader()->m_Instruments;
  answer = false;
  EXPECT_FALSE(doc.OnInstrumentTemplates());
  EXPECT_EQ(std::memcmp(&doc.GetEditorHeader()->m_Instruments, &before, sizeof before), 0);
  EXPECT_FALSE(doc.CanEditUndo());

  answer = true;
  EXPECT_TRUE(doc.OnInstrumentTemplates());
  // The dialog's second run is given the score's original table, so the colour set before Cancel
  // has not leaked into it.
  EXPECT_EQ(std::memcmp(&given, &before, sizeof before), 0);
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_EQ(h->m_Instruments.Count(), 1);
  EXPECT_EQ(h->m_Instruments.m_aEntry[0].m_dwColor, 0x123456u);
  // With one template left, the remainder of any index is 0, so every instrument in this staff
  // list must now be 0.
  ASSERT_TRUE(EnterStaff(h, 3, 0, 0, 0, 1));
  const StaffList* list = GetStaffList(h, 3);
  for (int i = 0; i < list->Count(); ++i)
    for (uint8_t v : list->m_aEntry[i].m_aInstrument) EXPECT_EQ(v, 0) << "wrapped into the one template";
  LeaveToHeader(h, 3);
  // A single undo has to bring back both the template count and the colour, which shows that OK
  // was recorded as one step.
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(std::memcmp(&doc.GetEditorHeader()->m_Instruments, &before, sizeof before), 0);
}

// An index past the shortened table comes back into it by its remainder, in the part's staff
// instruments, the part's staff list and a system's own list; a staff with names of its own
// (-1) keeps them.
TEST_F(InstrumentTemplatesCommand, OkWrapsEveryInstrumentIndexIntoTheShortenedTable) {
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  StoreCursor* c = GetStoreCursor(h, kWalkRow);
  // With three templates kept, 7 becomes 7 % 3 = 1, the 5 below becomes 2 and the 4 becomes 1. The
  // -1 is no index and must not be wrapped.
  c->m_pPart->m_Staves.m_aStaff[0].m_nInstrument = 7;
  c->m_pPart->m_Staves.m_aStaff[1].m_nInstrument = -1;
  c->m_pPart->m_Staves.m_List.m_aEntry[0].m_aInstrument[1] = 5;
  c->m_pSystem->m_OwnList.m_aEntry[0].m_aInstrument[2] = 4;
  LeaveToHeader(h, kWalkRow);
  keep = 3;
  ASSERT_TRUE(doc.OnInstrumentTemplates());
  // Header and cursor are fetched again after the edit; the pointers taken before it are not
  // reused.
  h = doc.GetEditorHeader();
  ASSERT_EQ(h->m_Instruments.Count(), 3);
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  c = GetStoreCursor(h, kWalkRow);
  EXPECT_EQ(c->m_pPart->m_Staves.m_aStaff[0].m_nInstrument, 1);
  EXPECT_EQ(c->m_pPart->m_Staves.m_aStaff[1].m_nInstrument, -1) << "a staff with its own names";
  EXPECT_EQ(c->m_pPart->m_Staves.m_List.m_aEntry[0].m_aInstrument[1], 2);
  EXPECT_EQ(c->m_pSystem->m_OwnList.m_aEntry[0].m_aInstrument[2], 1);
  LeaveToHeader(h, kWalkRow);
}

}  // namespace
}  // namespace vuvoze::test
