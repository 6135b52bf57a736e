// The score dialogs that take numbers refuse a value out of range one way: OK names the field
// and its range, the dialog stays open with nothing taken, and the field is handed back to the
// user (its tab brought forward, the typing selected). Nothing is refused while the user moves
// between fields or changes the system type.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstring>
#include <functional>
#include <memory>

#include "dialogs/new_document_dlg.h"
#include "dialogs/tempo_dlg.h"
#include "dialogs/transpose_sheet.h"
#include "platform/core/ui_recorder.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"

namespace vuvoze::test {
namespace {

// Offset of the system type within the document settings block. SetUp writes Custom there ahead of
// InitNewDocumentData.
constexpr int kSetSystemTypeByte = 9;

class DialogRefusals : public ::testing::Test {
 public:
  // gtest runs this once per test, but the first test also calls it by hand for each row of its
  // table. It therefore has to undo what an earlier row or test left in the settings, which are
  // shared by the whole process.
  void SetUp() override {
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    GetVezDocSettings()[kSetSystemTypeByte] = uint8_t(kCustomSystemType);
    InitNewDocumentData(document, true);
    // The upper limit for the Limits page: with 12 here, a typed 13 is refused as not "between 1
    // and 12".
    transpose.m_nHighestMeasure = 12;
  }
  // The settings outlive the fixture, so the defaults are put back for the tests that run
  // afterwards.
  void TearDown() override { std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes); }

  ScriptedUi ui;
  // Declared after ui and so destroyed before it: the script is still alive for as long as it is
  // installed.
  ScopedUserInterface scope{ui};
  NewDocumentData document;
  TransposeSheetData transpose;
  TempoData tempo{4, 100, 1};
};

TEST_F(DialogRefusals, OkRefusesAValueOutOfRangeNamingItsFieldAndRange) {
  struct Case {
    const char* what;
    // Returns a new dialog, which the loop takes over in a unique_ptr. The fixture is passed in
    // because the dialogs work on its data, and the checks read that data afterwards.
    std::function<CDialog*(DialogRefusals&)> open;
    // The dialog (or page) that holds the field.
    std::function<CDialog&(CDialog&)> holder;
    // An id has a meaning only within its holder: 1152 is Staves per System in New Document and
    // Tempo value in the tempo dialog.
    int field;
    QString typed;
    const char* message;
  };
  const auto sheet = [](DialogRefusals& t) -> CDialog* { return new CTransposeSheet(t.transpose); };
  const auto newDocument = [](DialogRefusals& t) -> CDialog* { return new CNewDocumentDlg(t.document); };
  // The cast is unchecked, so this getter and limitsPage may stand only in rows opened with sheet;
  // on another dialog the behaviour would be undefined.
  const auto typePage = [](CDialog& d) -> CDialog& { return static_cast<CTransposeSheet&>(d).TypePage(); };
  const auto limitsPage = [](CDialog& d) -> CDialog& { return static_cast<CTransposeSheet&>(d).LimitsPage(); };
  const auto itself = [](CDialog& d) -> CDialog& { return d; };
  // Values such as 13, 33, 201 and 501 lie one past the upper limit, -13 and 29 one below the
  // lower, so a limit moved by one shows up. Text that is no number gets the same message as a
  // number out of range. The title's 48 characters are one more than the 47 allowed.
  const Case cases[] = {
      {"99 half steps", sheet, typePage, kTransposeHalfSteps, "99",
       "No. of 1/2 Steps: please enter an integer between -12 and 12."},
      {"-13 half steps", sheet, typePage, kTransposeHalfSteps, "-13",
       "No. of 1/2 Steps: please enter an integer between -12 and 12."},
      {"half steps that are no number", sheet, typePage, kTransposeHalfSteps, "up",
       "No. of 1/2 Steps: please enter an integer between -12 and 12."},
      {"3 octaves", sheet, typePage, kTransposeOctaves, "3", "No. of Octaves: please enter an integer between -2 and 2."},
      {"a measure beyond the score", sheet, limitsPage, kLimitsThrough, "13",
       "Measure through: please enter an integer between 1 and 12."},
      {"no staves", newDocument, itself, 1152, "0", "Staves per System: please enter an integer between 1 and 32."},
      {"33 systems", newDocument, itself, 1153, "33", "Number of Systems: please enter an integer between 1 and 32."},
      {"a staff spacing that is no number", newDocument, itself, 1154, "x",
       "Staff Spacing: please enter an integer between 30 and 300."},
      {"a system spacing too wide", newDocument, itself, 1155, "501",
       "System Spacing: please enter an integer between 50 and 500."},
      {"a line spacing too narrow", newDocument, itself, 1156, "29",
       "Line Spacing: please enter an integer between 30 and 300."},
      {"a title too long", newDocument, itself, 1162, QString(48, 'T'),
       "Title: please enter no more than 47 characters."},
      {"a tempo too fast", [](DialogRefusals& t) -> CDialog* { return new CTempoDlg(t.tempo); }, itself, 1152, "201",
       "Tempo value: please enter an integer between 30 and 200."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    // Fresh settings and document for this row. In transpose only the highest measure is set
    // again, so the checks compare with the copies taken next and not with fixed numbers.
    SetUp();
    const TransposeSheetData transposeBefore = transpose;
    const NewDocumentData documentBefore = document;
    std::unique_ptr<CDialog> dlg(c.open(*this));
    dlg->show();
    dlg->activateWindow();
    CDialog& holder = c.holder(*dlg);
    // The user types on one page and presses OK from another.
    auto* limits = dynamic_cast<CTransposeLimitsPage*>(&holder);
    // Brings forward a page that does not hold the field: tab 0 for a Limits field, tab 1 for a
    // Type field. Without it the visibility check below could pass with no page switched. A dialog
    // without tabs skips this.
    if (auto* tabs = dlg->findChild<QTabWidget*>()) tabs->setCurrentIndex(limits ? 0 : 1);
    if (limits) limits->Item<QAbstractButton>(kLimitsMeasures)->click();
    holder.SetDlgItemText(c.field, c.typed);
    dlg->Item<QPushButton>(IDC_OK)->click();

    // Comparing the whole list also fails if a second message follows the first.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
    EXPECT_NE(dlg->result(), IDC_OK);
    auto* edit = holder.Item<QLineEdit>(c.field);
    // A widget on a hidden tab page reports isVisible() as false, so this checks the switch of
    // pages and not just the field.
    EXPECT_TRUE(edit->isVisible()) << "the field's page is brought forward";
    EXPECT_EQ(edit->text(), c.typed) << "what was typed stays, to be mended";
    EXPECT_EQ(edit->selectedText(), c.typed);
    EXPECT_EQ(transpose.m_Options.m_nHalfSteps, transposeBefore.m_Options.m_nHalfSteps) << "nothing is taken";
    EXPECT_EQ(transpose.m_nLastMeasure, transposeBefore.m_nLastMeasure);
    EXPECT_EQ(document.m_nStaves, documentBefore.m_nStaves);
    EXPECT_EQ(document.m_strTitle, documentBefore.m_strTitle);
  }
}

TEST_F(DialogRefusals, TransposeTakesTheStepsAtTheEndsOfTheirRanges) {
  // The first two pairs join a low end with a high one, and the third has spaces around its 7.
  // transpose carries over from round to round, but neighbouring rounds differ in both values, so
  // a value left untaken would be noticed.
  for (auto [halfSteps, octaves] : {std::pair{"-12", "2"}, std::pair{"12", "-2"}, std::pair{" 7 ", "0"}}) {
    SCOPED_TRACE(halfSteps);
    ui.Clear();
    CTransposeSheet sheet(transpose);
    sheet.show();
    sheet.TypePage().SetDlgItemText(kTransposeHalfSteps, halfSteps);
    sheet.TypePage().SetDlgItemText(kTransposeOctaves, octaves);
    sheet.Item<QPushButton>(IDC_OK)->click();
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_EQ(sheet.result(), IDC_OK);
    EXPECT_EQ(transpose.m_Options.m_nHalfSteps, QString(halfSteps).trimmed().toInt());
    EXPECT_EQ(transpose.m_Options.m_nOctaves, QString(octaves).toInt());
  }
}

// A number out of range does not hold the New Document dialog on its system type: a preset
// replaces it, Custom keeps it as typed, and OK refuses it there. Page Setup and Tempo open too.
TEST_F(DialogRefusals, NewDocumentChangesTheSystemTypeWhateverTheNumbersHold) {
  // Installs itself on construction and keeps the service it replaced, which the destructor puts
  // back. It is declared before dlg, so it is still installed when dlg is destroyed.
  struct ScriptedPages : IScoreDialogs {
    ScriptedPages() : previous(SetScoreDialogs(this)) {}
    ~ScriptedPages() override { SetScoreDialogs(previous); }
    // The comma operator counts the call first and then returns true, as if the user had pressed
    // OK.
    bool RunPageSetup(PageSetupData&) override { return ++pageSetups, true; }
    bool RunTempo(TempoData&) override { return ++tempos, true; }
    IScoreDialogs* previous;
    int pageSetups = 0, tempos = 0;
  } dialogs;
  CNewDocumentDlg dlg(document);
  dlg.show();
  // 99 is above the limit of 32 staves, so from here until the preset the dialog holds a number
  // that OK would refuse.
  dlg.SetDlgItemText(1152, "99");
  dlg.SetDlgItemText(1162, "Air");
  dlg.OnPageSetup();
  dlg.OnTempo();
  EXPECT_EQ(dialogs.pageSetups, 1);
  EXPECT_EQ(dialogs.tempos, 1);
  EXPECT_EQ(dlg.GetDlgItemText(1152), "99") << "Custom keeps the typing";

  dlg.OnSystemTypeChanged(kPianoSystemType);
  EXPECT_TRUE(ui.Texts().empty()) << "nothing is refused on the way";
  EXPECT_EQ(document.m_nSystemType, kPianoSystemType);
  EXPECT_EQ(dlg.GetDlgItemText(1152), "2") << "the piano's two staves";
  EXPECT_EQ(dlg.GetDlgItemText(1162), "Air") << "the title typed stays";

  dlg.OnSystemTypeChanged(kCustomSystemType);
  EXPECT_EQ(dlg.Item<QComboBox>(1136)->currentIndex(), kCustomSystemType);
  dlg.SetDlgItemText(1153, "40");
  dlg.OnSystemTypeChanged(kCustomSystemType);
  EXPECT_EQ(dlg.GetDlgItemText(1153), "40") << "choosing Custom again keeps what was typed";
  EXPECT_TRUE(ui.Texts().empty());
  // The preset put 2 in the staves field, which is within range, so the 40 systems are the one
  // fault left and give one message.
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Number of Systems: please enter an integer between 1 and 32."});
  EXPECT_TRUE(dlg.isVisible());
}

}  // namespace
}  // namespace vuvoze::test
