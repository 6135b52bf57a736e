// The Score Header and Go To dialogs, and Edit > Score Header as the score document runs it:
// in place when the heading fits above the first staff, else as a structure edit.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstring>

#include "common/test_env.h"
#include "dialogs/goto_dlg.h"
#include "dialogs/score_header_dlg.h"
#include "dialogs/step_drawing_dlg.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "document/vez_test.h"
#include "store/program_options.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"

namespace vuvoze::test {
namespace {

// Runs the dialogs on plain data, with no score behind them. The scripted interface records the
// messages they show; scope is declared after ui and so is destroyed before the object it refers
// to.
class HeaderDialogTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(HeaderDialogTest, TheFirstCharacterTypedTicksItsBoxAndClearingKeepsIt) {
  ScoreHeaderData d;
  d.m_strComposer = "Anon.";
  CScoreHeaderDlg dlg(d);
  EXPECT_FALSE(dlg.Item<QCheckBox>(kHeaderShowTitle)->isChecked());
  EXPECT_TRUE(dlg.Item<QCheckBox>(kHeaderShowPartName)->isChecked()) << "the part name shows by default";
  struct Case {
    int edit, box;
  };
  for (const Case c : {Case{kHeaderTitleEdit, kHeaderShowTitle}, Case{kHeaderPartNameEdit, kHeaderShowPartName}}) {
    SCOPED_TRACE(c.edit);
    // The part name's box starts ticked, so without this line typing would prove nothing. What
    // ticks a box is the step from an empty text to a first one, which is why the composer below,
    // starting as "Anon.", keeps his box unticked.
    dlg.Item<QCheckBox>(c.box)->setChecked(false);
    dlg.SetDlgItemText(c.edit, "S");
    EXPECT_TRUE(dlg.Item<QCheckBox>(c.box)->isChecked());
    dlg.SetDlgItemText(c.edit, "");
    EXPECT_TRUE(dlg.Item<QCheckBox>(c.box)->isChecked()) << "clearing the text leaves the box";
  }
  // A text that was there already: adding to it does not tick the box.
  dlg.SetDlgItemText(kHeaderComposerEdit, "Anon. (attr.)");
  EXPECT_FALSE(dlg.Item<QCheckBox>(kHeaderShowComposer)->isChecked());
}

TEST_F(HeaderDialogTest, OkRefusesLongTextsAndTakesTextsBoxesFontsAndColours) {
  ScoreHeaderData d;
  d.m_strTitle = "Old";
  // Title and composer get different heights, -29 and -21, so that offering or storing the wrong
  // one of the two fonts is noticed.
  WriteLogFont(MakeLogFont("Times New Roman", -29, 700, false), d.m_lfTitle.data());
  WriteLogFont(MakeLogFont("Arial", -21, 400, true), d.m_lfComposer.data());
  d.m_crComposer = 0x0000FF;
  CScoreHeaderDlg dlg(d);
  int asked = 0;
  // Takes the place of the font chooser. It writes through the pointers into the dialog's own
  // copy, and its true counts as OK; d still holds -21 until the dialog itself is accepted.
  dlg.m_chooseFont = [&](QWidget*, LogFont* font, uint32_t* colour) {
    ++asked;
    EXPECT_EQ(font->m_nHeight, -21) << "the composer's font is offered";
    font->m_nHeight = -30;
    *colour = 0x00FF00;
    return true;
  };
  dlg.Item<QPushButton>(kHeaderComposerFont)->click();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dlg.ComposerFont().m_nHeight, -30);
  EXPECT_EQ(ReadLogFont(d.m_lfComposer.data()).m_nHeight, -21) << "nothing is stored before OK";

  struct Case {
    int edit, max;
  };
  for (const Case c : {Case{kHeaderTitleEdit, 47}, Case{kHeaderComposerEdit, 47}, Case{kHeaderPartNameEdit, 127}}) {
    SCOPED_TRACE(c.edit);
    // One character over the limit has to be refused: result() stays 0 and d keeps the title it
    // had.
    dlg.SetDlgItemText(c.edit, QString(c.max + 1, 'x'));
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_EQ(dlg.result(), 0);
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back().text, "Please enter no more than " + std::to_string(c.max) + " characters.");
    EXPECT_EQ(d.m_strTitle, "Old");
    // Exactly the limit is accepted, so the next refusal in the loop comes from the next field.
    // This also leaves 127 characters in the part name, which the final OK stores.
    dlg.SetDlgItemText(c.edit, QString(c.max, 'x'));
  }
  dlg.SetDlgItemText(kHeaderTitleEdit, "Nocturne");
  dlg.Item<QCheckBox>(kHeaderShowTitle)->setChecked(true);
  dlg.Item<QCheckBox>(kHeaderShowPartName)->setChecked(false);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(d.m_strTitle, "Nocturne");
  EXPECT_EQ(d.m_strPartName, std::string(127, 'x'));
  EXPECT_TRUE(d.m_bShowTitle);
  EXPECT_FALSE(d.m_bShowPartName);
  EXPECT_EQ(ReadLogFont(d.m_lfComposer.data()).m_nHeight, -30);
  EXPECT_EQ(d.m_crComposer, 0x00FF00u);
  EXPECT_EQ(ReadLogFont(d.m_lfTitle.data()).m_nHeight, -29) << "the title's font was not changed";
}

// The lower ends for parts and pages keep their default, which the range texts show as 1. Measures
// start at 0, so of the three kinds they alone take the number 0.
GoToData ThreeRanges() {
  GoToData d;
  d.m_aUpper[kGoToPart] = 3;
  d.m_aUpper[kGoToPage] = 12;
  d.m_aCurrent[kGoToPage] = 4;
  d.m_aLower[kGoToMeasure] = 0;
  d.m_aUpper[kGoToMeasure] = 80;
  d.m_aCurrent[kGoToMeasure] = 17;
  return d;
}

TEST_F(HeaderDialogTest, GoToHoldsTypedNumbersInTheirRangeAndKeepsThemAcrossKinds) {
  GoToData d = ThreeRanges();
  d.m_nKind = kGoToMeasure;
  CGoToDlg dlg(d);
  EXPECT_TRUE(dlg.Item<QRadioButton>(kGoToMeasureRadio)->isChecked());
  EXPECT_EQ(dlg.GetDlgItemText(kGoToRange), "0 ... 80");
  EXPECT_EQ(dlg.GetDlgItemText(kGoToNumberEdit), "17");
  EXPECT_EQ(dlg.Item<QSpinBox>(kGoToNumberSpin)->maximum(), 80);

  // A number typed for one kind is kept, within its range, when another kind is chosen.
  struct Case {
    const char* typed;
    int kept;
  };
  // The cases run in one dialog and build on each other: 95 is cut to 80, -4 is raised to 0, and
  // "x", which is no number, leaves the 33 of the case before.
  for (const Case c : {Case{"95", 80}, Case{"-4", 0}, Case{"33", 33}, Case{"x", 33}}) {
    SCOPED_TRACE(c.typed);
    dlg.SetDlgItemText(kGoToNumberEdit, c.typed);
    // Choosing another kind writes the typed number into d at once, without waiting for OK, and
    // then loads the number of the new kind. The page therefore shows 4 in each round.
    dlg.Item<QRadioButton>(kGoToPageRadio)->click();
    EXPECT_EQ(d.m_aCurrent[kGoToMeasure], c.kept);
    EXPECT_EQ(dlg.GetDlgItemText(kGoToRange), "1 ... 12");
    EXPECT_EQ(dlg.GetDlgItemText(kGoToNumberEdit), "4");
    dlg.Item<QRadioButton>(kGoToMeasureRadio)->click();
    EXPECT_EQ(dlg.GetDlgItemText(kGoToNumberEdit), QString::number(c.kept));
  }

  // OK: the kind and its number (a number outside the range is refused, below).
  dlg.Item<QRadioButton>(kGoToPartRadio)->click();
  dlg.SetDlgItemText(kGoToNumberEdit, "3");
  dlg.Item<QCheckBox>(kGoToNewView)->setChecked(true);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(d.m_nKind, kGoToPart);
  EXPECT_EQ(d.m_aCurrent[kGoToPart], 3);
  EXPECT_TRUE(d.m_bNewView);
}

// OK refuses a number outside the kind's range with a message that names the range, as the
// other dialogs' number fields do: Go To measure 99999 neither closes nor goes anywhere.
TEST_F(HeaderDialogTest, GoToRefusesANumberOutsideTheRangeOfItsKind) {
  struct Case {
    int kind;
    const char* typed;
    const char* message;  // empty: taken
  };
  const Case cases[] = {
      {kGoToMeasure, "99999", "Measure number: please enter an integer between 0 and 80."},
      {kGoToMeasure, "-1", "Measure number: please enter an integer between 0 and 80."},
      {kGoToPage, "13", "Page number: please enter an integer between 1 and 12."},
      {kGoToPart, "0", "Score Part number: please enter an integer between 1 and 3."},
      {kGoToPart, "two", "Score Part number: please enter an integer between 1 and 3."},
      {kGoToMeasure, "80", ""},
      {kGoToPage, "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    GoToData d = ThreeRanges();
    d.m_nKind = c.kind;
    // The dialog works on d itself, so the numbers to compare with are copied first. OK refuses
    // what a change of kind would pull into the range: 99999 is not taken as 80, and the measure
    // stays 17.
    const GoToData before = d;
    CGoToDlg dlg(d);
    ui.Clear();
    dlg.SetDlgItemText(kGoToNumberEdit, c.typed);
    dlg.Item<QPushButton>(IDC_OK)->click();
    if (*c.message) {
      EXPECT_EQ(dlg.result(), 0) << "the dialog stays";
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].text, c.message);
      EXPECT_EQ(d.m_aCurrent[c.kind], before.m_aCurrent[c.kind]);
    } else {
      EXPECT_EQ(dlg.result(), IDC_OK);
      EXPECT_TRUE(ui.Messages().empty());
      // Both ends belong to the range: 80 is taken as a measure and 1 as a page.
      EXPECT_EQ(d.m_aCurrent[c.kind], QString(c.typed).toInt());
    }
  }
}

TEST_F(HeaderDialogTest, GoToOffersANewViewOnlyWhenOneCanBeOpened) {
  GoToData d = ThreeRanges();
  d.m_bNewView = false;
  CGoToDlg dlg(d);
  EXPECT_TRUE(dlg.Item<QRadioButton>(kGoToPageRadio)->isChecked()) << "the page is the first kind shown";
  EXPECT_FALSE(dlg.Item<QCheckBox>(kGoToNewView)->isEnabled());
  // Qt lets code tick a disabled box, so a tick can be present at OK. The result must still be
  // false when no new view can be opened.
  dlg.Item<QCheckBox>(kGoToNewView)->setChecked(true);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_FALSE(d.m_bNewView);
}

TEST_F(HeaderDialogTest, StepDrawingShowsTheRecordsNumberAndKindAndAnswersWithItsButton) {
  struct Case {
    uint32_t tag;
    const char* shown;
  };
  // A damaged record's tag may hold any byte: those that do not print are shown as '?'.
  for (const Case c : {Case{kTagNote, "\"not~\""}, Case{0x0A006162u, "\"ba??\""}}) {
    SCOPED_TRACE(c.shown);
    CStepDrawingDlg dlg(412, c.tag);
    EXPECT_EQ(dlg.GetDlgItemText(kStepNumberText), "412");
    // The tag is read from its lowest byte upwards: 0x0A006162 gives 0x62 'b' and 0x61 'a', then
    // 0x00 and 0x0A, which do not print and become two question marks.
    EXPECT_EQ(dlg.GetDlgItemText(kStepTagText), c.shown);
  }
  for (const int button : {IDC_OK, IDC_CANCEL}) {
    CStepDrawingDlg dlg(0, kTagClef);
    dlg.Item<QPushButton>(button)->click();
    EXPECT_EQ(dlg.result(), button);
  }
}

// ---- Edit > Score Header ---------------------------------------------------------------------

class ScriptedHeader : public IScoreDialogs, public IProgramOptions {
 public:
  // Installs itself as both the dialogs and the program options and keeps the former ones, which
  // the destructor puts back. It must therefore exist before the document is asked to run a
  // dialog.
  ScriptedHeader() : m_previous(SetScoreDialogs(this)), m_previousOptions(SetProgramOptions(this)) {}
  ~ScriptedHeader() override {
    SetScoreDialogs(m_previous);
    SetProgramOptions(m_previousOptions);
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_strTitle = "Sonata";
    d.m_strComposer = "Anon.";
    return true;
  }
  bool RunScoreHeader(ScoreHeaderData& d) override {
    // Keeps what the command offered before edit can change it. With ok false the function returns
    // without running edit, as when the user cancels.
    given = d;
    if (!ok) return false;
    edit(d);
    return true;
  }
  void ShowSilenceableHint(uint32_t bit, uint32_t message, uint32_t) override { hints.push_back({bit, message}); }

  ScoreHeaderData given;
  std::function<void(ScoreHeaderData&)> edit = [](ScoreHeaderData&) {};
  bool ok = true;
  std::vector<std::pair<uint32_t, uint32_t>> hints;

 private:
  IScoreDialogs* m_previous;
  IProgramOptions* m_previousOptions;
};

class ScoreHeaderCommandTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    // The settings are shared by the whole program, so values left there by another test could
    // change the layout measured here.
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    // Creating the document runs RunNewDocument of dialogs, which supplies the title "Sonata" and
    // the composer "Anon.". The modified flag is cleared afterwards, so that a later IsModified()
    // speaks of the header command.
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetModifiedFlag(false);
  }
  void TearDown() override {
    doc.DeleteContents();
    VezTest::TearDown();
  }
  // Looks the part up anew at each call, since undo, redo and a structure edit can put another
  // version of it in place.
  ScorePart* Part() { return doc.m_pEditor->GetPartBlock(kEditRow); }
  // Moves the first system of row 0's page down by dy, leaving room above it.
  void LowerFirstSystem(int dy) {
    CScoreEditor& ed = *doc.m_pEditor;
    CRowPosition keep(&ed, kEditRow, true);
    ScoreHeader* h = ed.GetScore();
    ASSERT_TRUE(GoToSystem(h, kEditRow, 0));
    Rect r;
    ed.GetSystemRect(kEditRow, &r);
    r.top += dy, r.bottom += dy;
    ed.SetSystemRect(kEditRow, &r);
    // Each staff has a rectangle of its own besides that of the system, so all of them must move
    // by the same dy. Changing top and bottom together keeps the heights.
    for (int i = 0; i < ed.GetStaffCount(kEditRow); ++i) {
      ASSERT_GE(ed.GoToStaff(kEditRow, i), 0);
      ed.GetStaffRect(kEditRow, &r);
      r.top += dy, r.bottom += dy;
      ed.SetStaffRect(kEditRow, &r);
    }
  }
  ScriptedHeader dialogs;
  InstalledUndoFiles undoFiles;
  // Declared last, so it is destroyed first, while the dialogs and undo files it works with still
  // exist.
  CEMFDoc doc;
};

TEST_F(ScoreHeaderCommandTest, TheDialogShowsTheScoreAndCancelStoresNothing) {
  // The style is copied, since a pointer would show a changed colour on both sides of the
  // comparison.
  const TextStyle before = *doc.m_pEditor->m_TextStyles.Get(kStyleTitle);
  dialogs.ok = false;
  dialogs.edit = [](ScoreHeaderData& d) { d.m_crTitle = 0xFF; };
  EXPECT_FALSE(doc.OnScoreHeader());
  EXPECT_EQ(dialogs.given.m_strTitle, "Sonata");
  EXPECT_EQ(dialogs.given.m_strComposer, "Anon.");
  EXPECT_TRUE(dialogs.given.m_bShowTitle && dialogs.given.m_bShowComposer && dialogs.given.m_bShowPartName);
  EXPECT_EQ(dialogs.given.m_lfTitle, before.m_aFont);
  EXPECT_EQ(dialogs.given.m_crTitle, before.m_dwColor);
  EXPECT_EQ(doc.m_pEditor->m_TextStyles.Get(kStyleTitle)->m_dwColor, before.m_dwColor);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(dialogs.hints.empty());
}

TEST_F(ScoreHeaderCommandTest, AHeadingThatFitsChangesInPlaceAndUndoBringsTheTextsBack) {
  // Room for title, composer, gap and tempo mark (500 dots) and the clearance above them.
  LowerFirstSystem(700);
  CScoreEditor& ed = *doc.m_pEditor;
  // Returns the rectangle as an array, which EXPECT_EQ can compare and print.
  auto firstSystem = [&] {
    CRowPosition keep(&ed, kEditRow, true);
    Rect r;
    EXPECT_TRUE(GoToSystem(ed.GetScore(), kEditRow, 0));
    ed.GetSystemRect(kEditRow, &r);
    return std::array<int, 4>{r.left, r.top, r.right, r.bottom};
  };
  const std::array<int, 4> before = firstSystem();
  const std::string partName = Part()->m_szName;
  const uint8_t headingBits = Part()->m_aSettingBytes[0];
  dialogs.edit = [](ScoreHeaderData& d) {
    d.m_strTitle = "Sonatina";
    d.m_strPartName = "Flute";
    // With the composer unticked, the bits for title and part name remain. The composer's new
    // colour is stored all the same, though the line is no longer shown.
    d.m_bShowComposer = false;
    d.m_crComposer = 0x123456;
  };
  ASSERT_TRUE(doc.OnScoreHeader());
  ScoreHeader* h = doc.GetEditorHeader();
  EXPECT_STREQ(h->m_szTitle, "Sonatina");
  EXPECT_STREQ(Part()->m_szName, "Flute");
  EXPECT_EQ(Part()->m_aSettingBytes[0], kHeadingTitle | kHeadingPartName);
  EXPECT_EQ(ed.m_TextStyles.Get(kStyleComposer)->m_dwColor, 0x123456u);
  EXPECT_EQ(firstSystem(), before) << "in place: the systems are not laid out again";
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(dialogs.hints.size(), 1u);
  EXPECT_EQ(dialogs.hints[0], std::make_pair(0x4u, 131u));

  // One undo step takes the texts and the heading bits back, and redo brings them again.
  ScoreHeader* back = h;
  ASSERT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  // UndoStep hands the restored header back through its pointer. The editor must be given it
  // before Part() and firstSystem() are called, as both read through the editor.
  ed.m_pHeader = back;
  EXPECT_STREQ(back->m_szTitle, "Sonata");
  EXPECT_EQ(std::string(Part()->m_szName), partName);
  EXPECT_EQ(Part()->m_aSettingBytes[0], headingBits);
  EXPECT_EQ(firstSystem(), before);
  ASSERT_EQ(RedoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  ed.m_pHeader = back;
  EXPECT_STREQ(back->m_szTitle, "Sonatina");
  EXPECT_STREQ(Part()->m_szName, "Flute");
}

TEST_F(ScoreHeaderCommandTest, AHeadingWithoutRoomLaysThePartOutAgain) {
  // The blank score's first staff stands right below its heading: no room for a longer one.
  ScoreHeader* h = doc.GetEditorHeader();
  // The bits are set by hand, so that the check below can tell that the structure edit clears
  // them.
  Part()->m_bFlags |= kScannedLayoutBits;
  dialogs.edit = [](ScoreHeaderData& d) {
    d.m_strTitle = std::string(60, 'T');  // what the dialog would refuse is cut all the same
    d.m_strComposer = "J. Doe";
    d.m_bShowPartName = false;
  };
  ASSERT_TRUE(doc.OnScoreHeader());
  ScoreHeader* next = doc.GetEditorHeader();
  ASSERT_NE(next, h) << "a structure edit makes a new version";
  EXPECT_EQ(std::string(next->m_szTitle), std::string(47, 'T'));
  EXPECT_STREQ(next->m_szComposer, "J. Doe");
  EXPECT_EQ(Part()->m_aSettingBytes[0], kHeadingTitle | kHeadingComposer);
  EXPECT_EQ(Part()->m_bFlags & kScannedLayoutBits, 0) << "the part is laid out as an edited score";
  {
    // Laid out again, the part starts below the heading it shows now: the title line (200),
    // the composer (100), the gap below them (100) and the tempo mark (100).
    CScoreEditor& ed = *doc.m_pEditor;
    CRowPosition keep(&ed, kEditRow, true);
    // The row is walked down again from the header of the new version, so that it does not rest on
    // blocks of the former one.
    LeaveToHeader(next, kEditRow);
    ASSERT_TRUE(GoToPart(next, kEditRow, 0) && GoToPage(next, kEditRow, 0) && GoToSystem(next, kEditRow, 0));
    ASSERT_GE(ed.GoToStaff(kEditRow, 0), 0);
    Rect staff;
    ed.GetStaffRect(kEditRow, &staff);
    ASSERT_GT(next->m_nTempo, 0);
    // The 500 includes the line of the tempo mark, hence the assertion that there is a tempo.
    // Where the sum is less than the page's top margin, the margin decides.
    EXPECT_EQ(staff.top, std::max<int>(ed.GetPageFormat(kEditRow)->m_nMarginTop, Part()->m_nSetting + 500));
  }

  ScoreHeader* back = next;
  ASSERT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  EXPECT_STREQ(back->m_szTitle, "Sonata");
}

}  // namespace
}  // namespace vuvoze::test
