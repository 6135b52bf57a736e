// The System Manager: which staves a system shows, the staves' names, voice programs and
// spacing, applied over each scope of the score, and its dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "convert/voice_settings.h"
#include "dialogs/system_manager_dlg.h"
#include "document/emf_doc.h"
#include "document/staff_measures.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/staff_groups.h"
#include "scorestructure/structure_nav.h"
#include "scorestructure/system_manager.h"
#include "scorestructure/systems_builder.h"
#include "store/barlines.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"
#include "structure_build_fixture.h"

namespace vuvoze::test {
namespace {

// A blank score of one part of three staves, four systems on one page, each with its own list.
class SystemManagerTest : public NewScoreDocTest {
 protected:
  // The base SetUp makes the document. A fatal failure in it returns only from the base function,
  // so HasFatalFailure() is tested before doc is used here. Row 0 is then left on the first staff
  // of system 0, because CSystemManager::Load() takes its current system from that row.
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    GoTo(0);
  }
  // Stands in for the user's answer to the New Score dialog. The staff and system counts have to
  // be in d before BuildCustomLayout() lays them out. The literal staff sets of the tests, such as
  // {0, 1, 2} for each of four systems, rest on these two numbers.
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 3;
    d.m_nSystems = 4;
    BuildCustomLayout(d);
    return true;
  }
  // Row 0 to the first staff of system s.
  void GoTo(int s) {
    // A failed ASSERT ends this helper only, not the test that called it; the failure is recorded
    // and the caller carries on with row 0 wherever it stopped.
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, s) && GoToStaff(h, kEditRow, 0));
  }
  // Enters system s (and its staff t) on row 3 of the live score.
  ScoreHeader* Enter(int s, int t = -1) {
    // EXPECT is used because ASSERT needs a function that returns void. Row 3 stays where it was
    // put, so the caller can read through its cursor until the next Enter, Shows or Part moves it;
    // row 0, which marks the system the dialog works on, is not touched.
    ScoreHeader* h = doc.GetEditorHeader();
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, s));
    if (t >= 0) {
      EXPECT_TRUE(GoToStaff(h, kWalkRow, t));
    }
    return h;
  }
  // Gives the part-staff numbers of system s in list order: {0, 2} means that the second staff is
  // hidden there. A missing list gives an empty vector, and the check at the end ties the list to
  // the staff blocks actually stored, so a list changed without its blocks fails here.
  std::vector<int> Shows(int s) {
    ScoreHeader* h = Enter(s);
    std::vector<int> out;
    const StaffList* list = GetStaffList(h, kWalkRow);
    for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->m_aEntry[i].m_nPartStaff);
    EXPECT_EQ(GetStaffCount(h, kWalkRow), int(out.size())) << "one staff block per entry";
    return out;
  }
  // The result refers to the live store, not to a snapshot: it shows later changes, and some tests
  // write to the score through it. A test that needs the earlier state copies it into a PartStaves
  // of its own. Row 3 is left inside the part.
  const PartStaves& Part() {
    ScoreHeader* h = doc.GetEditorHeader();
    LeaveToHeader(h, kWalkRow);
    EXPECT_TRUE(GoToPart(h, kWalkRow, 0));
    return GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves;
  }
  // Add New Part's Instrument Templates dialog, as the test answers it (none: cancelled).
  bool RunInstrumentTemplates(InstrumentTemplatesData& d) override { return templates && templates(d); }
  // While this is empty the && in RunInstrumentTemplates stops early and returns false, which the
  // caller takes as Cancel. Otherwise the function edits the dialog's data itself and its result
  // is the answer.
  std::function<bool(InstrumentTemplatesData&)> templates;
  // Has to be declared before installUi, which is given it: members are built in this order and
  // destroyed in the reverse one, so ui outlives its installation.
  ScriptedUi ui;
  ScopedUserInterface installUi{ui};
};

using StaffSets = std::vector<std::vector<int>>;

// Each case hides one staff from a given system and lists what all four systems show afterwards.
// From system 1, "System +" reaches 1, 2 and 3 and leaves 0 alone, while the part scope also
// reaches back to 0. Under "All" no system shows staff 1 any more, so it leaves the part and the
// old staff 2 becomes 1: {0, 1}, not {0, 2}.
TEST_F(SystemManagerTest, HidingAStaffReachesTheSystemsOfItsScope) {
  const struct {
    const char* name;
    int from;  // the system the dialog stands on
    int scope;
    StaffSets shows;
    int partStaves;  // "All" takes the staff no system shows out of the part
  } cases[] = {
      {"System", 1, kApplyToSystem, {{0, 1, 2}, {0, 2}, {0, 1, 2}, {0, 1, 2}}, 3},
      {"System +", 1, kApplyToSystemPlus, {{0, 1, 2}, {0, 2}, {0, 2}, {0, 2}}, 3},
      {"Score \\ Part", 1, kApplyToPart, {{0, 2}, {0, 2}, {0, 2}, {0, 2}}, 3},
      {"All", 2, kApplyToAll, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before Load(), which picks up the system row 0 stands on; the scopes "System" and
    // "System +" count from there.
    GoTo(c.from);
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    EXPECT_EQ(m.m_nStaffCount, 3);
    m.SetStaffVisible(1, false);
    EXPECT_TRUE(m.m_bStaffSetChanged);
    ASSERT_TRUE(m.Apply(c.scope, kApplyVisibility));
    EXPECT_EQ((StaffSets{Shows(0), Shows(1), Shows(2), Shows(3)}), c.shows);
    EXPECT_EQ(Part().m_List.Count(), c.partStaves);
    EXPECT_EQ(m.m_nCurrentSystem, c.from) << "the dialog stays on its system";
    // One Undo takes the whole command back: the staff set with the signatures of the staves
    // shown again.
    ASSERT_TRUE(doc.OnEditUndo());
    // Nothing is left to undo after one step, so Apply recorded the staff set and everything that
    // came with it as a single command. It also means that the next case starts from the untouched
    // score.
    EXPECT_FALSE(doc.CanEditUndo());
    EXPECT_EQ((StaffSets{Shows(0), Shows(1), Shows(2), Shows(3)}), (StaffSets{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}));
  }
}

// Hiding removes the staff's block from the system, so showing it again builds a new one, and that
// block needs a clef of its own. The same manager object applies both changes, which also checks
// that its visibility flags follow the score after the first Apply.
TEST_F(SystemManagerTest, AStaffHiddenInOneSystemAndShownAgainBeginsWithItsClef) {
  GoTo(1);
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  m.SetStaffVisible(1, false);
  ASSERT_TRUE(m.Apply(kApplyToSystem, kApplyVisibility));
  EXPECT_EQ(Shows(1), (std::vector<int>{0, 2}));
  // Two flags for one staff: the super one stays set as long as some system shows the staff, here
  // 0, 2 and 3, while the active one describes the current system alone.
  EXPECT_TRUE(m.m_aSuperVisible[1]) << "other systems still show it";
  EXPECT_FALSE(m.m_aActiveVisible[1]);
  m.SetStaffVisible(1, true);
  ASSERT_TRUE(m.Apply(kApplyToSystem, kApplyVisibility));
  EXPECT_EQ(Shows(1), (std::vector<int>{0, 1, 2}));
  ScoreHeader* h = Enter(1, 1);
  EXPECT_NE(FindRecord(h, kWalkRow, "clef"), nullptr) << "the staff shown again has its clef";
}

// Sets one value of each kind, applies them together and reads them back through a second manager,
// so the values come from the score and not from the first manager's working copy.
TEST_F(SystemManagerTest, EachFieldIsWrittenAndReadBack) {
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  m.m_nControlling = kControlSuper;
  // The name is stored without its outer blanks and also yields the short name: "A very long in"
  // is 14 characters, blanks counted, and the point is added to show the cut. Staff 1 below gets
  // its short name directly, which is trimmed in the same way.
  m.SetStaffName(0, "  A very long instrument name  ");
  EXPECT_EQ(m.GetStaffShortName(0), "A very long in.") << "14 characters and a point";
  m.SetStaffShortName(1, " Vc. ");
  m.SetVoiceProgram(2, 1, 40);
  ASSERT_TRUE(m.SetStaffSpacing(0, 260));
  ASSERT_TRUE(m.SetLineSpacing(1, 120));
  // A refused value returns false and leaves the earlier one standing, so the 260 set above is
  // what reaches the systems below.
  EXPECT_FALSE(m.SetStaffSpacing(0, 5001)) << "outside 1-5000";
  EXPECT_FALSE(m.SetLineSpacing(0, 0));
  ASSERT_TRUE(m.Apply(kApplyToAll, kApplyNames | kApplyVoices | kApplySpacing));

  CSystemManager again(doc);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetStaffName(0), "A very long instrument name");
  EXPECT_EQ(again.GetStaffShortName(1), "Vc.");
  EXPECT_EQ(again.GetVoiceProgram(2, 1), 40);
  for (int s : {0, 1, 2, 3}) {
    SCOPED_TRACE(s);
    const StaffList* list = GetStaffList(Enter(s), kWalkRow);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_aEntry[0].m_nSpacing, 260) << "every system takes the staff spacing";
    // A staff list entry holds no line spacing of its own. It names a staff template, and the
    // height is looked up in the header's template table, so the 120 has to be read by way of
    // m_nTemplate.
    EXPECT_EQ(doc.GetEditorHeader()->m_StaveTemplates.HeightOf(list->m_aEntry[1].m_nTemplate), 120);
  }
  EXPECT_EQ(Part().m_List.m_aEntry[0].m_nSpacing, 260);

  // Without the option a field stays as the score has it.
  CSystemManager names(doc);
  // The other half of the rule: the model takes the new name, but Apply writes only the groups of
  // fields whose option bit it is given, here spacing alone, so the part's name must not become
  // "Horn".
  ASSERT_TRUE(names.Load());
  names.m_nControlling = kControlSuper;
  names.SetStaffName(2, "Horn");
  ASSERT_TRUE(names.Apply(kApplyToAll, kApplySpacing));
  EXPECT_NE(Part().GetStaffName(2, &doc.GetEditorHeader()->m_Instruments), "Horn");
}

// Apply has to refuse before it touches anything: it returns false and shows one message, the
// system keeps its three staves, and no undo step is left behind.
TEST_F(SystemManagerTest, VisibilityWithoutAnyStaffIsRefused) {
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  for (int s = 0; s < 3; ++s) m.SetStaffVisible(s, false);
  EXPECT_FALSE(m.Apply(kApplyToSystem, kApplyVisibility));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "At least one staff must be checked to apply visibility.");
  EXPECT_EQ(Shows(0), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(doc.CanEditUndo());
}

TEST_F(SystemManagerTest, TheDialogEditsInPlaceAndCancelLeavesTheScoreAsItWas) {
  // Copies by value, both here and for the four staff lists, since Part() and GetStaffList() lead
  // into the live score and would show any change the dialog made.
  const PartStaves before = Part();
  std::vector<StaffList> lists;
  for (int s = 0; s < 4; ++s) lists.push_back(*GetStaffList(Enter(s), kWalkRow));
  {
    CSystemManagerDlg dlg(doc);
    ASSERT_TRUE(dlg.Create());
    auto* list = dlg.Item<QTreeWidget>(kSysManList);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.Item<QComboBox>(kSysManApplyTo)->currentIndex(), 4) << "it starts on All";
    dlg.Item<QComboBox>(kSysManApplyTo)->setCurrentIndex(0);
    EXPECT_FALSE(dlg.BeginEdit(kSysManColumnName, 0)) << "under Active, System, names are not edited";
    ASSERT_TRUE(dlg.BeginEdit(kSysManColumnStaff, 0));
    dlg.Item<QLineEdit>(kSysManValueEdit)->setText("333");
    // Committing a cell also ticks the option its column belongs to, here "Spacing"; without the
    // tick the edited value would not be among the fields applied.
    EXPECT_TRUE(dlg.CommitEdit());
    EXPECT_TRUE(dlg.Item<QCheckBox>(kSysManSpacing)->isChecked());
    EXPECT_EQ(list->topLevelItem(0)->text(kSysManColumnStaff), "333");
    dlg.OnCheck(2, false);
    EXPECT_FALSE(dlg.IsStaffChecked(2));
    dlg.EndDialog(IDC_CANCEL);
  }
  // Compares the whole records byte by byte, so a write to a field this test does not name is
  // noticed too. The spacing edit and the unticked staff were both still pending when the dialog
  // was cancelled.
  EXPECT_EQ(std::memcmp(&Part(), &before, sizeof before), 0) << "Cancel wrote nothing";
  for (int s = 0; s < 4; ++s) EXPECT_EQ(std::memcmp(GetStaffList(Enter(s), kWalkRow), &lists[s], sizeof(StaffList)), 0);
  EXPECT_FALSE(doc.CanEditUndo());
}

// What the list shows may change: under Active control the names are grey (unless the scope
// reaches the whole part) and under Super control the staff checks cannot be clicked; the
// programs and spacings stay black; a drum staff's row is red; every row begins with a dot.
TEST_F(SystemManagerTest, TheListGreysWhatTheControllingSystemKeepsAndDrawsDrumStavesRed) {
  // Staff 1 takes a drum template for its first voice; staff 2 plays on the drum channel.
  ScoreHeader* h = doc.GetEditorHeader();
  InstrumentTable& instruments = h->m_Instruments;
  // Looks for the first drum template; the loop's condition ends it as soon as one is found. If
  // the table has none, a copy of entry 0 with the drum flag set is appended, and the count goes
  // up only after the entry is filled.
  int drumTemplate = -1;
  for (int i = 0; i < instruments.Count() && drumTemplate < 0; ++i)
    if (instruments.m_aEntry[i].m_bDrum) drumTemplate = i;
  if (drumTemplate < 0) {
    ASSERT_LT(instruments.Count(), kMaxInstruments);
    drumTemplate = instruments.Count();
    instruments.m_aEntry[drumTemplate] = instruments.m_aEntry[0];
    instruments.m_aEntry[drumTemplate].m_bDrum = 1;
    ++instruments.m_nCount;
  }
  // Writes straight into the live part, before the dialog is created, so that the dialog finds
  // both kinds of drum staff when it reads the score: staff 1 by the template of its first voice,
  // staff 2 by the MIDI channel of its first voice.
  PartStaves& part = const_cast<PartStaves&>(Part());
  part.m_List.m_aEntry[1].m_aInstrument[0] = uint8_t(drumTemplate);
  part.m_aVoice[2][0].m_aBytes[kVoiceChannel] = kDrumChannel;
  CSystemManagerDlg dlg(doc);
  dlg.resize(900, 500);
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  auto* list = dynamic_cast<CMultiColumnListBox*>(dlg.item(kSysManList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->MarkerColumn(), kSysManColumnMarker);
  EXPECT_EQ(list->ColumnGap(), 6);
  const QColor black = list->palette().color(QPalette::WindowText);
  const QColor grey = list->palette().color(QPalette::Disabled, QPalette::WindowText);
  // If the palette gave the same colour for both states, the colour checks below would pass
  // without telling anything.
  ASSERT_NE(black, grey);
  struct Case {
    const char* what;
    int controlling, scope;         // combo indexes
    bool names, programs, spacing;  // columns 1-2, 3-6, 7-8 in their row's colour (else grey)
    bool checks;                    // the staff checks can be clicked
  };
  // The names are open under Super control, or under Active control when the scope index is 2 or
  // 4. Programs and spacings are open in each case listed. The staff checks go the other way from
  // the names: they follow the control alone and are open under Active only.
  const Case cases[] = {
      {"Active, System", 0, 0, false, true, true, true},       {"Active, System +", 0, 1, false, true, true, true},
      {"Active, Score \\ Part", 0, 2, true, true, true, true}, {"Active, All", 0, 4, true, true, true, true},
      {"Super, System", 1, 0, true, true, true, false},        {"Super, All", 1, 4, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.Item<QComboBox>(kSysManControlling)->setCurrentIndex(c.controlling);
    dlg.Item<QComboBox>(kSysManApplyTo)->setCurrentIndex(c.scope);
    // The plain staff's row in black where its column may change, else grey; the drum
    // staves' rows in red where theirs may.
    const QColor red(Qt::red);
    // Row 0 is the plain staff, row 1 the drum staff by template and row 2 the one by channel.
    // Grey takes precedence over red: with "Active, System" the name in row 1 is expected grey,
    // while its program cells are red.
    const struct {
      int row;
      QColor colour;
    } rows[] = {{0, black}, {1, red}, {2, red}};
    for (const auto& r : rows) {
      SCOPED_TRACE(r.row);
      const QColor name = c.names ? r.colour : grey, program = c.programs ? r.colour : grey,
                   spacing = c.spacing ? r.colour : grey;
      EXPECT_EQ(list->TextColorOf(r.row, kSysManColumnName), name);
      EXPECT_EQ(list->TextColorOf(r.row, kSysManColumnShort), name);
      for (int v = 0; v < 4; ++v) EXPECT_EQ(list->TextColorOf(r.row, kSysManColumnVoice1 + v), program);
      EXPECT_EQ(list->TextColorOf(r.row, kSysManColumnLine), spacing);
      EXPECT_EQ(list->TextColorOf(r.row, kSysManColumnStaff), spacing);
    }
    EXPECT_EQ(dlg.item(kSysManStaffCheck1)->isEnabled(), c.checks);
  }
  // The checks stand beside the rows: three staves, three boxes, the rest hidden.
  dlg.Item<QComboBox>(kSysManControlling)->setCurrentIndex(0);
  // The control was set back to Active just before, because the last case left it on Super, where
  // the boxes cannot be clicked. The dialog has kSysManStaffChecks boxes in all, and those beyond
  // the part's three staves must be hidden.
  for (int k = 0; k < kSysManStaffChecks; ++k) EXPECT_EQ(dlg.item(kSysManStaffCheck1 + k)->isVisible(), k < 3) << k;
  EXPECT_TRUE(dlg.Item<QCheckBox>(kSysManStaffCheck1 + 1)->isChecked());
  dlg.Item<QCheckBox>(kSysManStaffCheck1 + 1)->click();
  EXPECT_FALSE(dlg.IsStaffChecked(1)) << "the box beside the second row unchecks the second staff";
  // The row's rectangle is relative to the list's viewport and the box's to the box itself, so
  // both middles are mapped to the dialog before they are compared. Two pixels of difference are
  // allowed for rounding.
  const QRect second = list->visualItemRect(list->topLevelItem(1));
  const int boxMiddle =
      dlg.item(kSysManStaffCheck1 + 1)->mapTo(&dlg, dlg.item(kSysManStaffCheck1 + 1)->rect().center()).y();
  const int rowMiddle = list->viewport()->mapTo(&dlg, second.center()).y();
  EXPECT_LE(std::abs(boxMiddle - rowMiddle), 2) << "beside its row";
  dlg.EndDialog(IDC_CANCEL);
}

// A single click on a cell starts its edit; on a cell that cannot change nothing opens.
TEST_F(SystemManagerTest, AClickOnACellStartsItsEdit) {
  // The dialog is given a size and shown first, since the test clicks at the places where the
  // cells are laid out.
  CSystemManagerDlg dlg(doc);
  dlg.resize(900, 500);
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  auto* list = dlg.Item<QTreeWidget>(kSysManList);
  dlg.Item<QComboBox>(kSysManApplyTo)->setCurrentIndex(0);  // Active, System: names are kept
  // Sends a real mouse click to the middle of the cell. visualRect() answers in viewport
  // coordinates, so the viewport, not the list, has to be the target.
  auto clickCell = [&](int row, int column) {
    const QRect cell = list->visualRect(list->model()->index(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  };
  clickCell(0, kSysManColumnName);
  EXPECT_FALSE(dlg.Editing()) << "a grey name cannot be edited";
  clickCell(1, kSysManColumnStaff);
  ASSERT_TRUE(dlg.Editing());
  EXPECT_TRUE(dlg.item(kSysManValueEdit)->isVisible());
  EXPECT_EQ(dlg.SelectedStaff(), 1);
  // Enter commits the edit and the dialog stays open.
  dlg.Item<QLineEdit>(kSysManValueEdit)->setText("321");
  // The key goes to the cell's editor, which has to use it up: if it also acted on the dialog, OK
  // would close it and the check that it is still visible would fail.
  QTest::keyClick(dlg.item(kSysManValueEdit), Qt::Key_Return);
  EXPECT_FALSE(dlg.Editing());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(list->topLevelItem(1)->text(kSysManColumnStaff), "321");
  dlg.EndDialog(IDC_CANCEL);
}

// A name of the name cell's list gives the staff what the staff or template of that name has;
// any other name is the staff's own.
TEST_F(SystemManagerTest, ANameFromTheListGivesTheStaffWhatItsStaffOrTemplateHas) {
  ScoreHeader* h = doc.GetEditorHeader();
  const InstrumentTable& table = h->m_Instruments;
  // The value is a row of the instrument table, so the table's size is checked before it is used.
  // The row's name is copied into a string of its own for the cases below.
  const int flute = 20;  // a template the staves do not play
  ASSERT_GT(table.Count(), flute);
  const std::string template20 = table.GetName(flute);
  // The third staff is a viola of its own: own names, voice templates and MIDI settings.
  auto viola = [](CSystemManager& m) {
    // Edits the manager's working copy and not the score, so it is called again for each manager.
    // The voices get templates 30 to 33 and programs 41 to 44; clearing the last flag makes the
    // program the staff's own instead of the instrument's.
    m.m_PartStaves.SetStaffNames(2, "Viola", "Vla.", m.m_pTable.get());
    for (int v = 0; v < 4; ++v) {
      m.m_PartStaves.m_List.m_aEntry[2].m_aInstrument[v] = uint8_t(30 + v);
      m.m_PartStaves.m_aVoice[2][v].m_aBytes[kVoiceProgram] = uint8_t(41 + v);
      m.m_PartStaves.m_aVoice[2][v].m_aBytes[kVoiceProgramFromInstrument] = 0;
    }
  };
  struct Case {
    const char* name;
    std::string typed;
    std::string wantName, wantShort;
    int fromStaff, fromTemplate;  // where the staff's voices come from (-1: it keeps its own)
  };
  std::string upper = template20;
  // toupper() is defined only for values of unsigned char and EOF, hence the cast: a plain char
  // may be negative for letters outside ASCII.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Names are matched without their outer blanks and without regard to case, and the staff then
  // takes the stored spelling: "  VIOLA " gives "Viola". The last name matches nothing, so it is
  // kept as typed, and its short name is its first 14 characters and a point.
  const Case cases[] = {
      {"another staff's name, in another case", "  VIOLA ", "Viola", "Vla.", 2, -1},
      {"a template's name, in another case", upper, template20, table.GetAbbreviation(flute), -1, flute},
      {"a name of its own", " Descant recorder in C ", "Descant recorder in C", "Descant record.", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    viola(m);
    // Taken by value before the call, since AssignPartName() changes m_PartStaves in place and the
    // expected values have to come from the state before it.
    const PartStaves before = m.m_PartStaves;
    m.AssignPartName(0, c.typed);
    EXPECT_TRUE(m.m_bChangesPending);
    EXPECT_EQ(m.GetStaffName(0), c.wantName);
    EXPECT_EQ(m.GetStaffShortName(0), c.wantShort);
    const StaffListEntry& e = m.m_PartStaves.m_List.m_aEntry[0];
    for (int v = 0; v < 4; ++v) {
      SCOPED_TRACE(v);
      const VoiceMidiSettings& got = m.m_PartStaves.m_aVoice[0][v];
      // The staff the voices should equal afterwards: the one the name was found on or, for a name
      // of its own, staff 0 as it was. In that last case the comparisons therefore say that
      // nothing but the names changed.
      const StaffListEntry& from = c.fromStaff >= 0 ? before.m_List.m_aEntry[c.fromStaff] : before.m_List.m_aEntry[0];
      if (c.fromTemplate >= 0) {
        EXPECT_EQ(e.m_aInstrument[v], c.fromTemplate);
        EXPECT_EQ(got.m_aBytes[kVoiceProgramFromInstrument], 1) << "the program follows the instrument";
      } else {
        EXPECT_EQ(e.m_aInstrument[v], from.m_aInstrument[v]);
        const VoiceMidiSettings& want = before.m_aVoice[c.fromStaff >= 0 ? c.fromStaff : 0][v];
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
      }
      // The manager holds the voice templates in three lists, those of the part, the active staves
      // and the system, and they must agree after the change. The system's list has an entry only
      // for each staff it shows, so the entry is looked up by part-staff number instead of being
      // indexed with 0.
      EXPECT_EQ(m.m_ActiveStaffList.m_aEntry[0].m_aInstrument[v], e.m_aInstrument[v]);
      EXPECT_EQ(m.m_SystemStaffList.m_aEntry[m.m_SystemStaffList.FindPartStaff(0)].m_aInstrument[v],
                e.m_aInstrument[v])
          << "the system shows the staff: its entry plays them too";
    }
    // The other two staves must keep their records to the byte, including the viola that one of
    // the cases copies from.
    for (int t : {1, 2}) EXPECT_EQ(std::memcmp(&m.m_PartStaves.m_aStaff[t], &before.m_aStaff[t], sizeof before.m_aStaff[t]), 0);
  }

  // The list: each staff name once unless its voices play other templates, then the templates.
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  viola(m);
  // Staff 1 now has the viola's name in another case but still its own voice templates, while the
  // viola plays 30 to 33. The name alone is therefore not enough to merge the two, and both are
  // listed.
  m.m_PartStaves.SetStaffNames(1, "viola", "Vla.", m.m_pTable.get());
  std::vector<std::string> staffNames;
  int templates = 0;
  for (const CSystemManager::NameChoice& c : m.NameChoices()) {
    if (c.staff >= 0) staffNames.push_back(c.name);
    // Adds one for each choice that stands for a template. The local counter hides the fixture's
    // member of the same name, which this test does not use.
    templates += c.instrument >= 0;
  }
  EXPECT_EQ(staffNames, (std::vector<std::string>{m.GetStaffName(0), "viola", "Viola"}))
      << "the second viola plays other voice templates";
  EXPECT_EQ(templates, table.Count());
  m.m_PartStaves.m_List.m_aEntry[1] = m.m_PartStaves.m_List.m_aEntry[2];
  // Copying the whole entry also copied the staff number 2, so it is set back to 1 to keep entry
  // and staff together. With name and templates now equal, only the first of the two remains in
  // the list, spelled "viola".
  m.m_PartStaves.m_List.m_aEntry[1].m_nPartStaff = 1;
  staffNames.clear();
  for (const CSystemManager::NameChoice& c : m.NameChoices())
    if (c.staff >= 0) staffNames.push_back(c.name);
  EXPECT_EQ(staffNames, (std::vector<std::string>{m.GetStaffName(0), "viola"})) << "the same name and templates: once";
}

// "Add New Part..." in the name cell: a new template made in the Instrument Templates dialog
// names the staff and reaches the score with OK; a cancelled dialog keeps the edit open.
TEST_F(SystemManagerTest, AddNewPartNamesTheStaffAfterANewTemplate) {
  const std::string before = Saved();
  int count = 0;
  // Plays the user's part in the templates dialog: appends a row to the dialog's own table, names
  // it, selects it and answers OK by returning true. count keeps the size of the table before the
  // addition, for the checks after the dialog.
  templates = [&](InstrumentTemplatesData& d) {
    EXPECT_TRUE(d.m_bAddAtStart) << "the dialog starts with a new template";
    count = d.m_Table.Count();
    const int row = d.m_Table.Add();
    EXPECT_GE(row, 0);
    d.m_Table.SetName(row, "Alto Flute");
    d.m_Table.SetAbbreviation(row, "A.Fl.");
    d.m_Table.m_aEntry[row].m_nProgram = 73;
    d.m_bHasSelection = true;
    d.m_strSelectedName = "Alto Flute";
    return true;
  };
  CSystemManagerDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(dlg.BeginEdit(kSysManColumnName, 0));
  auto* combo = dlg.Item<QComboBox>(kSysManNameCombo);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isVisible());
  EXPECT_EQ(combo->itemText(0), "Add New Part...");
  EXPECT_EQ(combo->currentText().toStdString(), dlg.m_pModel->GetStaffName(0));
  // Item 0 is the "Add New Part..." entry, so each name choice stands one place further down in
  // the box than in NameChoices().
  EXPECT_EQ(combo->count(), 1 + int(dlg.m_pModel->NameChoices().size()));

  // Cancelled: nothing taken, the cell still edits the staff's name.
  auto answer = std::move(templates);
  // Emitting the signal has the same effect as picking item 0 with the mouse. On Cancel the box
  // must show the staff's name again instead of the entry that was picked, and the model's table
  // must not have grown.
  Q_EMIT combo->activated(0);
  EXPECT_TRUE(dlg.Editing());
  EXPECT_EQ(combo->currentText().toStdString(), dlg.m_pModel->GetStaffName(0));
  EXPECT_EQ(dlg.m_pModel->m_pTable->Count(), doc.GetEditorHeader()->m_Instruments.Count());

  templates = std::move(answer);
  Q_EMIT combo->activated(0);
  EXPECT_FALSE(dlg.Editing()) << "the edit is committed";
  EXPECT_EQ(dlg.m_pModel->m_pTable->Count(), count + 1);
  EXPECT_EQ(dlg.m_pModel->GetStaffName(0), "Alto Flute");
  EXPECT_EQ(dlg.Item<QTreeWidget>(kSysManList)->topLevelItem(0)->text(kSysManColumnName), "Alto Flute");
  // Both options are ticked because the new template changes both the staff's names and what its
  // voices play.
  EXPECT_TRUE(dlg.Item<QCheckBox>(kSysManNames)->isChecked());
  EXPECT_TRUE(dlg.Item<QCheckBox>(kSysManVoices)->isChecked());
  EXPECT_EQ(Saved(), before) << "pending until OK";

  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_FALSE(dlg.isVisible());
  ScoreHeader* h = doc.GetEditorHeader();
  // The new template waits in the model's table until OK. Here it has to be in the score's header
  // too, because the staff's voices now refer to it by its row.
  ASSERT_EQ(h->m_Instruments.Count(), count + 1) << "the score takes the new template";
  EXPECT_EQ(Part().GetStaffName(0, &h->m_Instruments), "Alto Flute");
  EXPECT_EQ(Part().GetStaffShortName(0, &h->m_Instruments), "A.Fl.");
  LeaveToHeader(h, kWalkRow);
  ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
  // The program comes from the new template: its 73 is found on all four voices, although no voice
  // was given a program directly.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(GetPartVoiceProgram(h, kWalkRow, 0, v), 73) << "voice " << v;
  // One undo takes back the names, the voices and the added template, for Saved() must give the
  // same text as before the dialog was opened.
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(Saved(), before);
}

// Escape ends an open cell edit and stores nothing; with no edit open it ends the dialog.
TEST_F(SystemManagerTest, EscapeEndsTheCellEditFirstAndThenTheDialog) {
  const std::string before = Saved();
  struct Case {
    const char* name;
    int column, editor;
  };
  // One case for each kind of cell editor: the name's combo box, the short name's own field and
  // the field used for the values.
  const Case cases[] = {
      {"name", kSysManColumnName, kSysManNameCombo},
      {"short name", kSysManColumnShort, kSysManShortEdit},
      {"staff spacing", kSysManColumnStaff, kSysManValueEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSystemManagerDlg dlg(doc);
    ASSERT_TRUE(dlg.Create());
    QTreeWidgetItem* row = dlg.Item<QTreeWidget>(kSysManList)->topLevelItem(0);
    const QString shown = row->text(c.column);
    ASSERT_TRUE(dlg.BeginEdit(c.column, 0));
    QWidget* editor = dlg.item(c.editor);
    ASSERT_TRUE(editor->isVisible());
    // A combo box takes typed text through its inner line edit, so both the text and the key have
    // to go there and not to the box.
    QLineEdit* typing = c.editor == kSysManNameCombo ? dlg.Item<QComboBox>(c.editor)->lineEdit() : dlg.Item<QLineEdit>(c.editor);
    // "77" would be accepted in each of the three columns, as a name or as a spacing within
    // 1-5000. If the cell keeps its old text, that is due to Escape and not to a refused value.
    typing->setText("77");
    QTest::keyClick(typing, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays";
    EXPECT_FALSE(dlg.Editing());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(row->text(c.column), shown);
    EXPECT_FALSE(dlg.m_pModel->m_bChangesPending);
    EXPECT_FALSE(dlg.Item<QCheckBox>(kSysManNames)->isChecked());
    EXPECT_FALSE(dlg.Item<QCheckBox>(kSysManSpacing)->isChecked());
    // Sent to the list because the editor is hidden by now. With no edit open the same key reaches
    // the dialog, which ends as if cancelled.
    QTest::keyClick(dlg.Item<QTreeWidget>(kSysManList), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible()) << "a second Escape ends the dialog";
    EXPECT_EQ(dlg.result(), IDC_CANCEL);
  }
  EXPECT_EQ(Saved(), before);
}

// The part keeps a staff list of its own beside those of the systems. This scope writes to the
// part's list only, so the systems keep their spacing, unlike "All", which gives a spacing to
// both.
TEST_F(SystemManagerTest, TheSuperSystemScopeWritesThePartAlone) {
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  m.m_nControlling = kControlSuper;
  ASSERT_TRUE(m.SetStaffSpacing(1, 321));
  ASSERT_TRUE(m.Apply(kApplyToSuperSystem, kApplySpacing));
  EXPECT_EQ(Part().m_List.m_aEntry[1].m_nSpacing, 321);
  for (int s = 0; s < 4; ++s) EXPECT_NE(GetStaffList(Enter(s), kWalkRow)->m_aEntry[1].m_nSpacing, 321) << s;
  EXPECT_EQ((StaffSets{Shows(0), Shows(1), Shows(2), Shows(3)}), (StaffSets{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}));
}

TEST_F(SystemManagerTest, OnlyVoicesThatHoldNotesShowAProgram) {
  ScoreHeader* h = doc.GetEditorHeader();
  const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  // Puts one chord into the first staff of system 0. It is the only note in the score, so one
  // program cell in the whole list should have text.
  ASSERT_GT(InsertChord(*doc.m_pEditor, {r.left + 400, (r.top + r.bottom) / 2}, 4, 0, kStemUp, true, 0, 0, false), 0);
  CSystemManagerDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  const std::string first = dlg.GetItemText(0), second = dlg.GetItemText(1);
  // "\tname\tshort\tv1\tv2\tv3\tv4\tline\tstaff": the first staff's voice 1 alone is named.
  auto field = [](const std::string& text, int n) {
    // Steps past n tabs and returns the text up to the next one. The row begins with a tab, so
    // field 0 is empty and field 3 is voice 1. After the last field find() gives npos; the length
    // is then larger than what is left, and substr() stops at the end of the text.
    size_t a = 0;
    for (int i = 0; i < n; ++i) a = text.find('\t', a) + 1;
    return text.substr(a, text.find('\t', a) - a);
  };
  EXPECT_FALSE(field(first, 3).empty()) << first;
  EXPECT_TRUE(field(first, 4).empty()) << first;
  EXPECT_TRUE(field(second, 3).empty()) << second;
  EXPECT_FALSE(dlg.BeginEdit(kSysManColumnVoice1 + 1, 0)) << "a voice without notes has no program to edit";
  EXPECT_TRUE(dlg.BeginEdit(kSysManColumnVoice1, 0));
  dlg.EndDialog(IDC_CANCEL);
}

TEST_F(SystemManagerTest, PartStavesInsertedOrRemovedReachThePartAndEverySystem) {
  // The third staff is a viola whose voices play programs 40-43, so that it can be followed
  // to its new number.
  {
    // The name goes through the manager, but the programs are written straight into the live part
    // and leave no undo step. For that reason the reference text in before is taken only after
    // this block; the undo steps at the end of each case must lead back to that state.
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    m.m_nControlling = kControlSuper;
    m.SetStaffName(2, "Viola");
    ASSERT_TRUE(m.Apply(kApplyToAll, kApplyNames));
    PartStaves& live = const_cast<PartStaves&>(Part());
    for (int v = 0; v < 4; ++v) {
      live.m_aVoice[2][v].m_aBytes[kVoiceProgramFromInstrument] = 0;
      live.m_aVoice[2][v].m_aBytes[kVoiceProgram] = uint8_t(40 + v);
    }
  }
  const std::string secondName = Part().GetStaffName(1, &doc.GetEditorHeader()->m_Instruments);
  // A voice's settings but its port and channel, which are handed out anew.
  auto settings = [](const PartStaves& p, int s) {
    std::vector<uint8_t> out;
    for (const VoiceMidiSettings& v : p.m_aVoice[s])
      out.insert(out.end(), v.m_aBytes + 2, v.m_aBytes + sizeof v.m_aBytes);
    return out;
  };
  const std::vector<uint8_t> viola = settings(Part(), 2);
  const std::string before = Saved();
  enum Op { kAbove, kBelow, kRemove };
  // How the numbers move: above staff 1 the new staff becomes 1 and the old 1 and 2 become 2 and
  // 3, so the systems show {0, 2, 3} and the viola is 3. Below staff 2 the new one is 3 and no
  // other number changes. Removing staff 1 turns the viola from 2 into 1 and the systems from {0,
  // 2} into {0, 1}.
  const struct {
    const char* name;
    Op op;
    int staff;
    int made;  // the new staff's number (inserts)
    StaffSets shows;
    int viola;  // the viola's number afterwards
    std::string madeName;
  } cases[] = {
      {"above the second", kAbove, 1, 1, {{0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3}}, 3, secondName},
      {"below the viola", kBelow, 2, 3, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 2, "Viola"},
      {"the second, which no system shows", kRemove, 1, -1, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts the undo steps the case makes. A removal needs two, because hiding the staff
    // beforehand is an Apply of its own.
    int steps = 1;
    if (c.op == kRemove) {
      // Hidden in every system, kept in the part (the whole-part scope short of "All").
      CSystemManager hide(doc);
      ASSERT_TRUE(hide.Load());
      hide.SetStaffVisible(1, false);
      ASSERT_TRUE(hide.Apply(kApplyToPart, kApplyVisibility));
      ++steps;
    }
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    // After Load() the manager is under Active control, so both questions are asked before the
    // control is switched. Part staves can be inserted or removed only under Super control.
    EXPECT_FALSE(m.CanInsertStaff()) << "under Active control the part staves stay";
    EXPECT_FALSE(m.CanRemoveStaff(c.staff));
    m.m_nControlling = kControlSuper;
    if (c.op == kRemove) {
      // A staff that some system still shows is refused and stays, so the next call still finds
      // the hidden one under number 1.
      EXPECT_FALSE(m.RemoveStaff(0)) << "the systems show it";
      ASSERT_TRUE(m.RemoveStaff(1));
      EXPECT_EQ(m.m_nStaffCount, 2);
    } else {
      ASSERT_EQ(m.InsertStaff(c.staff, c.op == kAbove), c.made);
      EXPECT_EQ(m.m_nStaffCount, 4);
      EXPECT_FALSE(m.ShownSomewhere(c.made)) << "a new staff is shown nowhere yet";
      // m_aOldIndex links each staff of the working copy to its number in the loaded score; -1
      // marks one that the score does not have yet.
      EXPECT_EQ(m.m_aOldIndex[c.made], -1);
    }
    // Only the voices option is given, yet the new staff arrives with its name and the systems are
    // renumbered: inserted and removed staves are carried out whether or not "Visibility" and
    // "Names" are among the options.
    ASSERT_TRUE(m.Apply(kApplyToAll, kApplyVoices));
    const PartStaves& part = Part();
    const InstrumentTable* names = &doc.GetEditorHeader()->m_Instruments;
    EXPECT_EQ(part.m_List.Count(), c.op == kRemove ? 2 : 4);
    EXPECT_EQ((StaffSets{Shows(0), Shows(1), Shows(2), Shows(3)}), c.shows) << "the systems name their staves anew";
    EXPECT_EQ(part.GetStaffName(c.viola, names), "Viola");
    CSystemManager again(doc);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetVoiceProgram(c.viola, 3), 43);
    // Compares all four voices of the viola at its new number with those saved at number 2, so
    // settings left behind at the old index would show up here.
    EXPECT_EQ(settings(part, c.viola), viola) << "the voices' settings go with their staff";
    if (c.op != kRemove) {
      EXPECT_EQ(part.GetStaffName(c.made, names), c.madeName) << "a copy of the staff it was made beside";
      if (c.madeName == "Viola") {
        EXPECT_EQ(settings(part, c.made), viola);
      }
      EXPECT_EQ(part.m_List.m_aEntry[c.made].m_nPartStaff, c.made);
    }
    for (int k = 0; k < steps; ++k) ASSERT_TRUE(doc.OnEditUndo());
    EXPECT_EQ(Saved(), before);
  }
}

// The tags of the records a staff starts with: its begin, barlines, clefs and signatures.
std::string HeadTags(ScoreHeader* h, int row) {
  // Collects the tags from the staff's first record up to the first one that is not part of the
  // head; a null pointer or a record of length zero ends the walk as well. A result looks like
  // "sbeg clef kysg tmsg ", with a blank after each tag, so a search for "clef kysg" also tells
  // that the two are neighbours.
  std::string out;
  for (SymbolRecord* r = FirstRecord(h, row); r && r->m_nLength; r = NextRecord(h, row)) {
    const std::string tag(reinterpret_cast<const char*>(&r->m_dwTag), 4);
    if (tag != "sbeg" && tag != "barl" && tag != "clef" && tag != "kysg" && tag != "tmsg") break;
    out += tag + " ";
  }
  return out;
}

TEST_F(SystemManagerTest, ANewStaffShownForTheFirstTimeTakesItsNeighboursHead) {
  // Every system in two sharps and 3/4.
  constexpr int kSharps = 16;
  for (int s = 0; s < 4; ++s) {
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, s) && GoToStaff(h, kEditRow, 0));
    const Rect16 top = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    // A quarter of the staff's height, rounded to the nearest whole number: a height of 30 gives
    // 32 >> 2 = 8, one of 29 gives 31 >> 2 = 7. The key goes in four of these steps from the left
    // edge and the time at seven, so the key comes first.
    const int space = (top.Height() + 2) >> 2;
    ASSERT_GE(InsertKeySignature(*doc.m_pEditor, {top.left + 4 * space, top.top}, kSharps, 2), 0);
    ASSERT_GE(InsertTimeSignature(*doc.m_pEditor, {top.left + 7 * space, top.top}, 3, 4, 0), 0);
  }
  GoTo(0);
  const struct {
    const char* name;
    int beside;
    bool above;
    int made, neighbour;  // part-staff numbers after the insertion
  } cases[] = {
      {"below the last staff: from the staff above", 2, false, 3, 2},
      {"above the first staff: from the staff below", 0, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // This manager only adds the staff to the part, where no system shows it yet. Another one,
      // loaded on system 1, then shows it there, so the head is made at that moment and not by the
      // insertion.
      CSystemManager m(doc);
      ASSERT_TRUE(m.Load());
      m.m_nControlling = kControlSuper;
      ASSERT_EQ(m.InsertStaff(c.beside, c.above), c.made);
      ASSERT_TRUE(m.Apply(kApplyToAll, kApplyVoices));
    }
    GoTo(1);
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    m.SetStaffVisible(c.made, true);
    ASSERT_TRUE(m.Apply(kApplyToSystem, kApplyVisibility));
    ASSERT_EQ(Shows(1), (std::vector<int>{0, 1, 2, 3}));
    // HeadTags() returns text of its own, so the second Enter() may move row 3 to the neighbour
    // without changing the first result.
    const std::string made = HeadTags(Enter(1, c.made), kWalkRow);
    const std::string neighbour = HeadTags(Enter(1, c.neighbour), kWalkRow);
    // Guards the comparison that follows: two empty or bare heads would be equal too. It also
    // confirms that the key, put in at the first staff, is found on the neighbour.
    EXPECT_NE(neighbour.find("clef kysg"), std::string::npos) << neighbour;
    EXPECT_EQ(made, neighbour) << "clef, key and time as its neighbour has them";
    // The insertion and the showing were applied separately, so two steps bring back the
    // three-staff score for the next case.
    ASSERT_TRUE(doc.OnEditUndo());
    ASSERT_TRUE(doc.OnEditUndo());
    GoTo(0);
  }
}

// A staff that the current system shows already (put there by Edit > Staff) reaches the other
// systems with "Visibility" over "All", though the current system's staves do not change: it
// begins with the clef in force and the systems' barlines run through it.
TEST_F(SystemManagerTest, AStaffOfTheCurrentSystemShownOverAllTakesItsClefAndBarlines) {
  for (int s = 0; s < 4; ++s) {
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, s) && GoToStaff(h, kEditRow, 0));
    const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    // Adds a barline half way along each system, so that a staff which arrives later has an inner
    // barline to match and not just those at its ends.
    ASSERT_GE(InsertBarline(h, {r.left + r.Width() / 2, (r.top + r.bottom) / 2}, kBarlineSingle), 0);
  }
  GoTo(0);
  // Adds the staff to the current system alone, as the two counts show: four staves in system 0,
  // three in system 1. The reference text is taken after this, so the undo at the end has to
  // return to this uneven state and not to the blank score.
  ASSERT_TRUE(doc.OnStaffInsert(false));
  ASSERT_EQ(Shows(0).size(), 4u);
  ASSERT_EQ(Shows(1).size(), 3u);
  GoTo(0);
  const std::string before = Saved();
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  // Nothing was changed in the manager before this call. The scope alone carries the staff set of
  // system 0 to the others, so Apply cannot decide from the current system whether there is work
  // to do.
  ASSERT_TRUE(m.Apply(kApplyToAll, kApplyVisibility));
  for (int s = 1; s < 4; ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(Shows(s), Shows(0));
    // The first staff was there all along and sets the measure for the three below it. More than
    // one barline is required, so that equal counts mean something.
    const int bars = CountStaffBarlines(Enter(s, 0), kWalkRow);
    EXPECT_GT(bars, 1);
    for (int t = 1; t < 4; ++t) {
      SCOPED_TRACE(t);
      EXPECT_NE(HeadTags(Enter(s, t), kWalkRow).find("clef"), std::string::npos);
      EXPECT_EQ(CountStaffBarlines(Enter(s, t), kWalkRow), bars);
    }
  }
  // Row 3 still stands in the fourth staff of system 3, which the undo takes away, so it is moved
  // out first.
  LeaveToHeader(doc.GetEditorHeader(), kWalkRow);
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(Saved(), before) << "one step";
}

TEST_F(SystemManagerTest, OkAsksBeforeTheShownStavesChangeWhileTheQuestionIsOn) {
  // A local object that is installed as the program's options; the previous ones are put back at
  // the end, since the pointer must not outlive it.
  ShowBitsOptions options;
  IProgramOptions* previous = SetProgramOptions(&options);
  const std::string before = Saved();
  // The answers do not match the captions: in this question kIdNo is the button "OK", kIdYes is
  // "OK-New" and kIdCancel is "Cancel". Only an "OK" with the box ticked clears the bit, which
  // stops the question from then on.
  const struct {
    const char* name;
    uint32_t bits;
    int answer;  // 0: not asked
    bool ticked;
    int result;  // -1: the dialog stays open
    bool applied;
    uint32_t bitsAfter;
  } cases[] = {
      {"not asked while the bit is clear", 0, 0, false, IDC_OK, true, 0},
      {"OK", kLossOfDataQuestionBit, kIdNo, false, IDC_OK, true, kLossOfDataQuestionBit},
      {"OK, not to be asked again", kLossOfDataQuestionBit, kIdNo, true, IDC_OK, true, 0},
      {"Cancel", kLossOfDataQuestionBit, kIdCancel, false, -1, false, kLossOfDataQuestionBit},
      {"OK-New", kLossOfDataQuestionBit, kIdYes, false, kSysManResultNew, false, kLossOfDataQuestionBit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    options.bits = c.bits;
    // An answer is queued only where a question is expected. The count of messages below then
    // tells whether the dialog asked at all.
    if (c.answer) ui.Answer(c.answer, c.ticked);
    CSystemManagerDlg dlg(doc);
    ASSERT_TRUE(dlg.Create());
    dlg.OnCheck(1, false);
    dlg.Item<QCheckBox>(kSysManVisibility)->setChecked(true);
    dlg.Item<QPushButton>(IDC_OK)->click();
    ASSERT_EQ(ui.Messages().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(ui.Messages()[0].text, LoadString(47));
    }
    EXPECT_EQ(dlg.isVisible() ? -1 : dlg.result(), c.result);
    EXPECT_EQ(options.bits, c.bitsAfter);
    // The dialog starts with the scope "All", so the unticked staff leaves the part and the
    // remaining two are numbered {0, 1}. With Cancel and OK-New this score keeps its three staves.
    EXPECT_EQ(Shows(0), c.applied ? (std::vector<int>{0, 1}) : (std::vector<int>{0, 1, 2}));
    if (c.result == kSysManResultNew) {
      ASSERT_TRUE(dlg.m_pNewScore);
      // With OK-New the dialog leaves its choice in m_pNewScore: staves 0 and 2 are taken and the
      // unticked one is left out.
      EXPECT_TRUE(dlg.m_pNewScore->m_aChosen[0] && !dlg.m_pNewScore->m_aChosen[1] && dlg.m_pNewScore->m_aChosen[2]);
    }
    if (c.applied) {
      ASSERT_TRUE(doc.OnEditUndo());
    }
    EXPECT_EQ(Saved(), before);
    if (dlg.isVisible()) dlg.EndDialog(IDC_CANCEL);
  }
  SetProgramOptions(previous);
}

TEST_F(SystemManagerTest, TheStaffButtonsInsertAndRemovePartStavesUnderSuperControl) {
  ShowBitsOptions options;
  options.bits = kLossOfDataQuestionBit;
  IProgramOptions* previous = SetProgramOptions(&options);
  const std::string before = Saved();
  CSystemManagerDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  auto* list = dlg.Item<QTreeWidget>(kSysManList);
  // A row is selected both before and after the switch to Super control, so the buttons are
  // compared for the same staff and only the control differs.
  dlg.SelectStaff(1);
  EXPECT_FALSE(dlg.item(kSysManInsertAbove)->isEnabled()) << "not under Active control";
  EXPECT_FALSE(dlg.item(kSysManRemove)->isEnabled());
  dlg.Item<QComboBox>(kSysManControlling)->setCurrentIndex(1);
  dlg.SelectStaff(1);
  ASSERT_TRUE(dlg.item(kSysManInsertBelow)->isEnabled());
  dlg.Item<QPushButton>(kSysManInsertBelow)->click();
  ASSERT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(dlg.SelectedStaff(), 2) << "the new row is selected";
  EXPECT_FALSE(dlg.IsStaffChecked(2));
  EXPECT_TRUE(dlg.Item<QCheckBox>(kSysManVoices)->isChecked());
  // The new staff, shown nowhere, goes at once without a question.
  ASSERT_TRUE(dlg.item(kSysManRemove)->isEnabled());
  // Neither the insertion nor this removal reaches the score: the staff existed only in the
  // dialog's working copy, so the two cancel out and there is nothing to ask about.
  dlg.Item<QPushButton>(kSysManRemove)->click();
  EXPECT_EQ(list->topLevelItemCount(), 3);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(Saved(), before) << "pending until Apply";
  // The first staff, which the systems show: asked, then hidden everywhere and dropped.
  ui.Answer(kIdNo);
  // The answer was queued only now, because the removal above asks nothing. Removing a staff in
  // use takes effect at once, without Apply: the other two are renumbered from {1, 2} to {0, 1} in
  // the part and in each system.
  dlg.SelectStaff(0);
  dlg.Item<QPushButton>(kSysManRemove)->click();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(Part().m_List.Count(), 2);
  EXPECT_EQ((StaffSets{Shows(0), Shows(1), Shows(2), Shows(3)}), (StaffSets{{0, 1}, {0, 1}, {0, 1}, {0, 1}}));
  EXPECT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(dlg.Item<QComboBox>(kSysManControlling)->currentIndex(), 1) << "the dialog returns to its control";
  EXPECT_EQ(dlg.Item<QComboBox>(kSysManApplyTo)->currentIndex(), 4);
  EXPECT_FALSE(dlg.Item<QCheckBox>(kSysManVisibility)->isChecked());
  dlg.EndDialog(IDC_CANCEL);
  // Ending the dialog with Cancel does not take back a removal that was already applied; this undo
  // does. Hiding the staff and dropping it from the part count as one step.
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_FALSE(doc.CanEditUndo()) << "one step";
  EXPECT_EQ(Saved(), before);
  SetProgramOptions(previous);
}

// ---- Apply to New ---------------------------------------------------------------------------

// Every staff of every system holds a chord of voice 1; the first staff also one of voice 2.
class VoicedScoreTest : public SystemManagerTest {
 protected:
  void SetUp() override {
    SystemManagerTest::SetUp();
    if (HasFatalFailure()) return;
    // The shell is how a new document learns what to build from. The former one is kept and put
    // back in TearDown(), so that no later test meets this fixture's shell.
    m_previousShell = SetScoreDocShell(&shell);
    ScoreHeader* h = doc.GetEditorHeader();
    for (int s = 0; s < 4; ++s)
      for (int t = 0; t < 3; ++t) {
        ASSERT_TRUE(EnterNthSystem(h, kEditRow, s) && GoToStaff(h, kEditRow, t));
        const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
        ASSERT_GT(InsertChord(*doc.m_pEditor, {r.left + 400, (r.top + r.bottom) / 2}, 4, 0, kStemUp, true, 0, 0, false),
                  0);
        if (t == 0) {
          ASSERT_GT(InsertChord(*doc.m_pEditor, {r.left + 800, r.bottom}, 4, 0, kStemDown, true, 0, 1, false), 0);
          // The new stem is the row's current one; it goes to the second voice.
          StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
          // Uses the stem that the insertion just made current, so nothing may move row 0 in
          // between. The stem's record is found by its offset from the start of the block's
          // records, and voices count from 0: 1 is the second voice.
          ChangeNoteVoice(block, reinterpret_cast<SymbolRecord*>(block->RecordArea() + GetStemOffset(h, kEditRow)), 1);
        }
      }
    GoTo(0);
  }
  void TearDown() override {
    // The new document is destroyed while the shell it was made under is still installed, and the
    // base fixture is taken down last.
    made.reset();
    SetScoreDocShell(m_previousShell);
    SystemManagerTest::TearDown();
  }
  // The new score File > New VEZ makes of the selection (null when it was not made).
  void MakeNew(const NewScoreSelection& selection) {
    // The builder lives only as long as this call. The shell points to it while OnNewDocument()
    // runs and is set back to null afterwards. A failed creation leaves made null, which is how
    // the tests see a refusal.
    CSystemsBuilder builder(doc, selection);
    shell.flags = kSourceSystems;
    shell.builder = &builder;
    made = CEMFDoc::CreateObject();
    if (!made->OnNewDocument()) made.reset();
    EXPECT_EQ(shell.flags, 0u) << "the flag lives for one creation";
    shell.builder = nullptr;
  }
  // Stems of each voice on staff t of every system of the new score.
  std::vector<std::array<int, 4>> Stems(int t) {
    // Gives one entry for each system that has a staff t, so a missing staff shortens the result.
    // The fixed count of two suits the tests that leave out one of the three staves; a test that
    // keeps all three has to read the new score in another way.
    ScoreHeader* h = made->GetEditorHeader();
    std::vector<std::array<int, 4>> out;
    for (int s = 0; EnterNthSystem(h, kWalkRow, s); ++s) {
      EXPECT_EQ(GetStaffCount(h, kWalkRow), 2) << "system " << s;
      if (GoToStaff(h, kWalkRow, t)) out.push_back(VoiceStems(h, kWalkRow));
    }
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  BuilderShell shell;
  std::unique_ptr<CEMFDoc> made;

 private:
  IScoreDocShell* m_previousShell = nullptr;
};

// The third staff is named "Cello" in the dialog before the new score is made of it.
class ApplyToNewTest : public VoicedScoreTest {};

using Stems4 = std::vector<std::array<int, 4>>;

class HiddenVoicesTest : public VoicedScoreTest {
 protected:
  // Stems of each voice on staff t of every system of the score.
  Stems4 StemsHere(int t) {
    // Reads the open score instead of the new one and does not check the number of staves, because
    // these tests may remove some. Once staff t is gone from all systems the result is empty.
    ScoreHeader* h = doc.GetEditorHeader();
    Stems4 out;
    for (int s = 0; EnterNthSystem(h, kWalkRow, s); ++s)
      if (GoToStaff(h, kWalkRow, t)) out.push_back(VoiceStems(h, kWalkRow));
    LeaveToHeader(h, kWalkRow);
    return out;
  }
};

TEST_F(HiddenVoicesTest, ApplyTakesTheNotesOfASwitchedOffVoiceOverTheScope) {
  const std::array<int, 4> both{1, 1, 0, 0}, first{1, 0, 0, 0};
  // Staff 0 starts with a stem in voices 1 and 2 in each system, so the list for each case shows
  // where the second one was taken out. "System +" from 1 spares system 0, and the part scope from
  // 2 also reaches 0 and 1.
  const struct {
    const char* name;
    int from, scope;
    unsigned options;
    Stems4 upper;  // the first staff of each system
  } cases[] = {
      {"System", 1, kApplyToSystem, kApplyVisibility, {both, first, both, both}},
      {"System +", 1, kApplyToSystemPlus, kApplyVisibility, {both, first, first, first}},
      {"Score \\ Part", 2, kApplyToPart, kApplyVisibility, {first, first, first, first}},
      {"All", 2, kApplyToAll, kApplyVisibility, {first, first, first, first}},
      {"without Visibility nothing goes", 1, kApplyToPart, kApplyVoices, {both, both, both, both}},
  };
  const std::string before = Saved();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GoTo(c.from);
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    // Staves and voices count from 0, so this is voice 2 of the first staff. It raises the same
    // flag as hiding a whole staff does.
    m.SetVoiceVisible(0, 1, false);
    EXPECT_TRUE(m.m_bStaffSetChanged);
    ASSERT_TRUE(m.Apply(c.scope, c.options));
    EXPECT_EQ(StemsHere(0), c.upper);
    EXPECT_EQ(StemsHere(2), Stems4(4, first)) << "other staves keep their notes";
    EXPECT_EQ(Part().m_List.Count(), 3);
    // This holds for the case without "Visibility" too: no notes go there, but its Apply still
    // leaves one step to take back.
    ASSERT_TRUE(doc.OnEditUndo());
    EXPECT_FALSE(doc.CanEditUndo()) << "one Undo takes the notes back with the rest";
    EXPECT_EQ(Saved(), before);
  }
}

// The third staff holds a chord in every system. Unticked with "Visibility" over "All", it
// leaves the part with its notes: every way of applying asks first, as OK always did (App&ly
// and the Apply of a move to the next system dropped the staff without a word). Cancel keeps
// the notes and the dialog where it was; OK-New leaves this score as it was and ends the
// dialog as "Apply to &New" does.
TEST_F(HiddenVoicesTest, EveryWayOfApplyingAsksBeforeAStaffWithNotesLeavesThePart) {
  ShowBitsOptions options;
  IProgramOptions* previous = SetProgramOptions(&options);
  const Stems4 kept(4, {1, 0, 0, 0});
  const struct {
    const char* name;
    int button;
    int answer;    // to the loss-of-data question
    bool applied;  // the staff and its notes left the part
    int result;    // -1: the dialog stays open
    int system;    // where the dialog then stands
  } cases[] = {
      {"OK, answered OK", IDC_OK, kIdNo, true, IDC_OK, 0},
      {"OK, answered Cancel", IDC_OK, kIdCancel, false, -1, 0},
      {"OK, answered OK-New", IDC_OK, kIdYes, false, kSysManResultNew, 0},
      {"Apply, answered OK", kSysManApply, kIdNo, true, -1, 0},
      {"Apply, answered Cancel", kSysManApply, kIdCancel, false, -1, 0},
      {"Apply, answered OK-New", kSysManApply, kIdYes, false, kSysManResultNew, 0},
      {"Next System, Apply, answered OK", kNavNextSystem, kIdNo, true, -1, 1},
      {"Next System, Apply, answered Cancel: it stays", kNavNextSystem, kIdCancel, false, -1, 0},
      {"Next System, Apply, answered OK-New", kNavNextSystem, kIdYes, false, kSysManResultNew, 0},
  };
  const std::string before = Saved();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    // Two questions are switched on: the one about losing data and the one about pending changes.
    // The second is asked only on a move to another system.
    options.bits = kLossOfDataQuestionBit | kPendingQuestionShowBit;
    GoTo(0);
    const bool move = c.button == kNavNextSystem;
    // Answers are used in the order they are queued. A move asks first whether to apply the
    // pending changes and only then about the loss of data, so this one has to come before the
    // case's own answer.
    if (move) ui.Answer(kIdYes);  // the changes pending are to be applied
    ui.Answer(c.answer);
    CSystemManagerDlg dlg(doc);
    ASSERT_TRUE(dlg.Create());
    dlg.OnCheck(2, false);
    dlg.Item<QCheckBox>(kSysManVisibility)->setChecked(true);
    ASSERT_TRUE(dlg.item(c.button)->isEnabled());
    dlg.Item<QPushButton>(c.button)->click();
    ASSERT_EQ(ui.Messages().size(), move ? 2u : 1u);
    EXPECT_EQ(ui.Messages().back().text, LoadString(47));
    // When the change is applied the third staff is gone from all four systems, so no system adds
    // an entry. Otherwise each one still has its one stem in voice 1.
    EXPECT_EQ(StemsHere(2), c.applied ? Stems4{} : kept);
    EXPECT_EQ(Part().m_List.Count(), c.applied ? 2 : 3);
    EXPECT_EQ(dlg.isVisible() ? -1 : dlg.result(), c.result);
    // The move goes on to system 1 only if the changes were really applied. After Cancel or OK-New
    // the dialog's model still stands on system 0.
    EXPECT_EQ(dlg.m_pModel->m_nCurrentSystem, c.system);
    if (c.result == kSysManResultNew) {
      ASSERT_TRUE(dlg.m_pNewScore);
      EXPECT_TRUE(dlg.m_pNewScore->m_aChosen[0] && dlg.m_pNewScore->m_aChosen[1] && !dlg.m_pNewScore->m_aChosen[2]);
    }
    if (!c.applied && c.result == -1) {
      EXPECT_TRUE(dlg.m_bChangesPending) << "the changes wait for another answer";
    }
    if (c.applied) {
      ASSERT_TRUE(doc.OnEditUndo());
    }
    EXPECT_EQ(Saved(), before);
    if (dlg.isVisible()) dlg.EndDialog(IDC_CANCEL);
  }
  SetProgramOptions(previous);
}

TEST_F(ApplyToNewTest, TheNewScoreHoldsTheShownStavesLessTheHiddenVoices) {
  const Stems4 both(4, {1, 1, 0, 0}), first(4, {1, 0, 0, 0});
  // Staff 1 is unticked in each case and is left out of the new score even where "Visibility" is
  // off. The option decides only about voices: voice 2 is dropped when it is unticked and
  // "Visibility" is on, and kept in the other two cases.
  const struct {
    const char* name;
    bool visibility;  // the option "Visibility"
    bool hideVoice2;  // voice 2 of the first staff unchecked
    Stems4 upper;     // the new score's first staff
  } cases[] = {
      {"every voice", false, false, both},
      {"voice 2 hidden, with Visibility", true, true, first},
      {"voice 2 hidden, without Visibility", false, true, both},
  };
  const std::string before = Saved();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSystemManagerDlg dlg(doc);
    ASSERT_TRUE(dlg.Create());
    dlg.OnCheck(1, false);
    // The name is set in the dialog's model only and never applied to this score. It has to reach
    // the new one through the selection, where the third staff is number 1.
    dlg.m_pModel->SetStaffName(2, "Cello");
    dlg.Item<QCheckBox>(kSysManVisibility)->setChecked(c.visibility);
    // The voice boxes belong to the selected row, so the first staff is selected before its second
    // box is tested and clicked.
    dlg.Item<QTreeWidget>(kSysManList)->setCurrentItem(dlg.Item<QTreeWidget>(kSysManList)->topLevelItem(0));
    ASSERT_TRUE(dlg.item(kSysManVoice1 + 1)->isEnabled());
    if (c.hideVoice2) dlg.Item<QCheckBox>(kSysManVoice1 + 1)->click();
    ASSERT_TRUE(dlg.item(kSysManApplyToNew)->isEnabled());
    dlg.Item<QPushButton>(kSysManApplyToNew)->click();
    ASSERT_TRUE(dlg.m_pNewScore);
    // The button only fills in the selection. Making the document from it is a separate step,
    // taken here by the test.
    MakeNew(*dlg.m_pNewScore);
    ASSERT_TRUE(made);
    EXPECT_EQ(Saved(), before) << "the score it was made of does not change";
    ScoreHeader* h = made->GetEditorHeader();
    EXPECT_EQ(GetPartCount(h), 1);
    EXPECT_EQ(Stems(0), c.upper);
    EXPECT_EQ(Stems(1), first) << "the third staff, with its one voice";
    LeaveToHeader(h, kWalkRow);
    ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
    const PartStaves& part = GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves;
    EXPECT_EQ(part.m_List.Count(), 2);
    EXPECT_EQ(part.GetStaffName(1, &h->m_Instruments), "Cello") << "its name goes with it";
    EXPECT_FALSE(made->CanEditUndo()) << "the new score starts its own history";
  }
}

TEST_F(ApplyToNewTest, AStaffThatLeavesItsBraceBehindDrawsNone) {
  // The first two staves are a grand staff under one brace; the third has a brace of its own.
  {
    ScoreHeader* h = doc.GetEditorHeader();
    LeaveToHeader(h, kWalkRow);
    // The groups are written into the part's list, but each system has a list of its own;
    // ApplyBracketsToSystems() then carries them over, so that the builder finds the same braces
    // in both places.
    ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
    StaffList& l = GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves.m_List;
    l.m_aEntry[0].m_wGroups = 0x330;
    l.m_aEntry[1].m_wGroups = 0x550;
    l.m_aEntry[2].m_wGroups = 0x070;
    LeaveToHeader(h, kWalkRow);
    ApplyBracketsToSystems(*doc.m_pEditor, kEditRow);
  }
  const struct {
    const char* name;
    bool hideSecond;
    // With its partner gone the first staff must lose its group bits and go from 0x330 to 0x000,
    // while the third staff keeps 0x070, because its brace does not depend on the hidden one. With
    // all three staves the values stay as they were set.
    std::vector<uint16_t> groups;  // of each new staff
  } cases[] = {
      {"the upper staff of the pair alone", true, {0x000, 0x070}},
      {"the whole pair", false, {0x330, 0x550, 0x070}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSystemManager m(doc);
    ASSERT_TRUE(m.Load());
    if (c.hideSecond) m.SetStaffVisible(1, false);
    // No options are passed, and the hidden staff is still left out: for the selection the staff's
    // tick is enough.
    const auto selection = m.MakeNewScoreSelection(kApplyToAll, 0);
    ASSERT_TRUE(selection);
    MakeNew(*selection);
    ASSERT_TRUE(made);
    ScoreHeader* h = made->GetEditorHeader();
    LeaveToHeader(h, kWalkRow);
    ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
    // Checked in the part first and then in each system, because a brace cleared in only one of
    // the two places would still be there in the other.
    EXPECT_EQ(BraceFields(GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves.m_List), c.groups);
    for (int s = 0; EnterNthSystem(h, kWalkRow, s); ++s) {
      const StaffList* list = GetStaffList(h, kWalkRow);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(BraceFields(*list), c.groups) << "system " << s;
    }
    LeaveToHeader(h, kWalkRow);
    made.reset();
  }
}

TEST_F(ApplyToNewTest, ItIsOfferedForTheWholePartUnderActiveControlAndNeedsAStaff) {
  CSystemManagerDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  auto* applyTo = dlg.Item<QComboBox>(kSysManApplyTo);
  const struct {
    int controlling, scope;
    // The button needs Active control together with a scope that covers the whole part, index 2 or
    // 4. The same scope 4 under Super control does not offer it.
    bool offered;
  } cases[] = {{0, 4, true}, {0, 2, true}, {0, 0, false}, {0, 1, false}, {0, 3, false}, {1, 4, false}};
  for (const auto& c : cases) {
    dlg.Item<QComboBox>(kSysManControlling)->setCurrentIndex(c.controlling);
    applyTo->setCurrentIndex(c.scope);
    EXPECT_EQ(dlg.item(kSysManApplyToNew)->isEnabled(), c.offered) << c.controlling << " " << c.scope;
  }
  dlg.EndDialog(IDC_CANCEL);
  // With no staff shown nothing can be made.
  CSystemManager m(doc);
  ASSERT_TRUE(m.Load());
  for (int s = 0; s < 3; ++s) m.SetStaffVisible(s, false);
  // A selection is made even with no staff ticked. The refusal comes later, when the document is
  // created: OnNewDocument() fails with one message and made stays null.
  const auto selection = m.MakeNewScoreSelection(kApplyToAll, 0);
  ASSERT_TRUE(selection);
  MakeNew(*selection);
  EXPECT_FALSE(made);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "No visible staves in systems.");
}

}  // namespace
}  // namespace vuvoze::test
