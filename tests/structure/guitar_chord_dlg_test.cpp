// The Guitar Chord dialog (walking the library, the preview, picking a label, Add, Change,
// Delete, Reorder, Primary, the library files, OK and Cancel), the chord edit sheet with its
// fretboard drawn by the mouse, and the Ready notice. The sheet and the management dialog are
// answered by the tests in place of the user through the dialog's hooks; the dialog itself
// also runs modally once, through the chord cursor, as the score editor reaches it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/test_env.h"
#include "dialogs/guitar_chord_dlg.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Roots are numbered from C = 1, with 4 left out here because no test uses it. 0 stands for a
// chord without a root. The root list starts at C, so its index is the root minus one: kG is item
// 4.
constexpr uint8_t kC = 1, kD = 2, kE = 3, kG = 5, kA = 6;

// Builds a definition from one row number per string, starting at string 0: a negative row mutes
// the string, 0 leaves it open, and n puts a dot on row n. The row is or-ed into the string
// marker, so a 3 is stored as 0x13 and a 0 as 0x10.
GuitarChordDef Chord(uint8_t root, const char* tonality, const char* extension, std::initializer_list<int> rows,
                     int base = 1) {
  // Zeroed first, so strings beyond the end of rows keep the word 0, which means no marker. With
  // an empty list the chord has a grid but nothing drawn on it.
  GuitarChordDef d{};
  d.m_nRoot = root;
  // The counts cap a tonality at 3 characters and an extension at 5; strncpy fills the rest of
  // that length with zeros when the text is shorter.
  std::strncpy(d.m_szTonality, tonality, 3);
  std::strncpy(d.m_szExtension, extension, 5);
  // A grid other than 0 marks the chord as having a diagram. Tests that need a label alone set
  // m_nGrid back to 0 after this call.
  d.m_nGrid = 0x65;
  d.m_nPosition = uint8_t(base);
  int s = 0;
  for (int r : rows) d.SetWord(s++, r < 0 ? kChordMuteMarker : uint16_t(kChordStringMarker | r));
  return d;
}

// A rootless chord gives a leading space, as in " 7", and an empty chord gives " ". A tonality
// stored as "m" reads "min" while the long form is on, so entry 1 is "Cmin".
std::string Label(const CGuchCursor& c) {
  std::string s;
  c.GetLabel(s);
  return s;
}

// Pixels of the sheet's mark colour, RGB(128, 0, 0), or blended from it on white: red well
// above green and blue.
int CountMarkInk(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Black, grey and white have equal channels and never count. For a pixel covered by a share
      // t of the mark colour on white, red exceeds green by 128t, so the margin of 40 takes in
      // pixels covered by more than about 31 percent and leaves out fainter edges.
      n += qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40;
    }
  return n;
}

class GuitarChordDialog : public ::testing::Test {
 protected:
  // Writes a library of six chords whose positions the tests rely on: one C, one C minor and one E
  // minor, two G fingerings at 3 and 4, and A7 at 5. A new chord must go at the end, or the
  // indices in the tests shift. The library member stays as the reference copy of the file.
  void SetUp() override {
    env.libraryFolder = MakeTempDir("chords");
    env.libraryFile = env.libraryFolder / "Vuvoze.gcl";
    library.Append(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));             // 0
    library.Append(Chord(kC, "m", "", {-1, 1, 3, 3, 2, 1}, 3));          // 1
    library.Append(Chord(kE, "m", "", {0, 2, 2, 0, 0, 0}));              // 2
    library.Append(Chord(kG, "", "", {3, 2, 0, 0, 0, 3}));               // 3
    library.Append(Chord(kG, "", "", {1, 3, 3, 2, 1, 1}, 3));            // 4
    library.Append(Chord(kA, "", "7", {-1, 0, 2, 0, 2, 0}));             // 5
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a file that
    // was not written.
    ASSERT_TRUE(library.SaveFile(env.libraryFile));
  }
  // The dialog on a chord, started as when it is shown.
  std::unique_ptr<CGuitarChordDlg> Open(const GuitarChordDef& chord, int startCommand = -1) {
    // This cursor ends with the function, while the tests go on reading and changing the dialog's
    // own chord through dlg->Chord().
    CGuchCursor c;
    c.CreateEmpty();
    *c.Def() = chord;
    auto dlg = std::make_unique<CGuitarChordDlg>(startCommand, env);
    // EXPECT and not ASSERT, because gtest's fatal checks can be used only in functions that
    // return void.
    EXPECT_TRUE(dlg->LoadChord(c));
    // Records the duration of a notice where the dialog would otherwise show it. The lambda holds
    // the fixture's pointer, so the dialog must not outlive the fixture.
    dlg->m_showNotice = [this](int ms) { notices.push_back(ms); };
    dlg->show();
    return dlg;
  }
  bool Enabled(CDialog& dlg, int id) { return dlg.item(id)->isEnabled(); }
  // Reads the file afresh. It tells what has been saved, whereas dlg->Library() tells what the
  // dialog holds in memory, and the two differ until OK.
  CGuitarChordLib FileLibrary() {
    CGuitarChordLib lib;
    lib.LoadFile(env.libraryFile);
    return lib;
  }

  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  GuitarChordEnv env;
  CGuitarChordLib library;
  std::vector<int> notices;
};

TEST_F(GuitarChordDialog, OpeningSelectsTheChordsEntryOrTheFirst) {
  const struct {
    const char* what;
    GuitarChordDef chord;
    int current;
    const char* label;
  } cases[] = {
      {"in the library", Chord(kG, "", "", {1, 3, 3, 2, 1, 1}, 3), 4, "G"},
      {"a fingering the library lacks: entry 0", Chord(kG, "", "", {1, 3, 3, 2, 1, 1}, 5), 0, "C"},
      {"a label without a diagram: none", Chord(kG, "", "", {}, 0), -1, "G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuitarChordDef chord = c.chord;
    // Chord() gives every definition a grid, so the row that expects no entry has its grid removed
    // here.
    if (c.current < 0) chord.m_nGrid = 0;
    auto dlg = Open(chord);
    EXPECT_EQ(dlg->CurrentIndex(), c.current);
    EXPECT_EQ(Label(dlg->Chord()), c.label);
    // The slider runs from -1, no entry, while the index field counts from 1. Entry 4 therefore
    // shows 4 on the slider and "5" in the field, and no entry shows -1 and "0".
    EXPECT_EQ(dlg->Item<QSlider>(kChordSlider)->value(), c.current);
    EXPECT_EQ(dlg->GetDlgItemText(kChordIndexEdit).toStdString(), std::to_string(c.current + 1));
    EXPECT_EQ(dlg->GetDlgItemText(kChordIndexText), "&Index (1..6)");
    EXPECT_EQ(Enabled(*dlg, kChordChangeButton), c.current >= 0);
    EXPECT_EQ(dlg->Preview()->Chord() != nullptr, c.current >= 0);
    EXPECT_EQ(CountMarkInk(dlg->Preview()->Render()), 0) << "the dialog's preview draws in the text colour";
  }
  // A chord without a root starts on entry 0 but keeps its own definition.
  auto dlg = Open(Chord(0, "", "7", {}));
  EXPECT_EQ(dlg->CurrentIndex(), 0);
  // Selecting entry 0 does not load it here: the label is still the chord's own " 7" and not "C".
  EXPECT_EQ(Label(dlg->Chord()), " 7");
  EXPECT_EQ(dlg->Chord().Def()->m_nGrid, 0x65);
  // An empty chord, as the Guitar Chord Library command opens the dialog on, shows entry 0.
  auto browse = Open(GuitarChordDef{});
  EXPECT_EQ(browse->CurrentIndex(), 0);
  EXPECT_EQ(Label(browse->Chord()), "C");
  // The first number is the place among the fingerings of the same label, the second how many
  // there are. The library has a single C.
  EXPECT_EQ(browse->GetDlgItemText(kChordPositionText), "1/1");
}

TEST_F(GuitarChordDialog, WalkingTheLibraryShowsEachEntryInThePreview) {
  auto dlg = Open(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));
  // Kept from entry 0, to show later that the preview is drawn anew and not merely told of another
  // chord.
  const QImage first = dlg->Preview()->Render();
  auto* slider = dlg->Item<QSlider>(kChordSlider);
  slider->setValue(4);
  EXPECT_EQ(dlg->CurrentIndex(), 4);
  EXPECT_EQ(Label(dlg->Chord()), "G");
  EXPECT_EQ(dlg->Chord().Def()->BaseFret(), 3);
  EXPECT_EQ(dlg->GetDlgItemText(kChordIndexEdit), "5");
  EXPECT_EQ(dlg->GetDlgItemText(kChordPositionText), "2/2") << "the second of two G fingerings";
  EXPECT_TRUE(Enabled(*dlg, kChordPrimaryBox));
  // Moving the slider also sets the label controls. That must not start a new search by label,
  // which would land on entry 3, the first G, and not on 4.
  EXPECT_EQ(dlg->Item<QComboBox>(kChordRootList)->currentIndex(), kG - 1) << "the label controls follow";
  EXPECT_NE(dlg->Preview()->Render(), first) << "the preview shows the entry";

  // The index: typed, limited, and spun (up is the previous entry).
  auto* edit = dlg->Item<QLineEdit>(kChordIndexEdit);
  // Each row gives the keys typed, the text left in the field and the entry selected, which is
  // that number minus one. 0 is raised to 1, and 99 is lowered to 6, the number of entries.
  for (const auto& [typed, shown, current] :
       {std::tuple{"6", "6", 5}, std::tuple{"0", "1", 0}, std::tuple{"99", "6", 5}, std::tuple{"3", "3", 2}}) {
    SCOPED_TRACE(typed);
    // The keys are inserted into whatever the field holds, so it has to be emptied first.
    edit->clear();
    QTest::keyClicks(edit, typed);
    EXPECT_EQ(edit->text(), shown);
    EXPECT_EQ(dlg->CurrentIndex(), current);
    EXPECT_EQ(slider->value(), current);
  }
  // The last typed number was 3, entry 2, so one step up leads to entry 1.
  dlg->Item<QSpinBox>(kChordIndexSpin)->stepUp();
  EXPECT_EQ(dlg->CurrentIndex(), 1);
  EXPECT_EQ(Label(dlg->Chord()), "Cmin");
  EXPECT_EQ(dlg->GetDlgItemText(kChordPositionText), "1/1");
  EXPECT_FALSE(Enabled(*dlg, kChordPrimaryBox)) << "the only fingering of its label";

  // Dragged to the top, before the first entry: nothing shown until it is let go.
  slider->setValue(-1);
  EXPECT_EQ(dlg->CurrentIndex(), -1);
  EXPECT_EQ(dlg->Preview()->Chord(), nullptr);
  EXPECT_EQ(Label(dlg->Chord()), " ");
  // Called directly, since setValue moves the slider without a press or release of the mouse.
  // Letting go at -1 moves on to entry 0.
  dlg->OnSliderReleased();
  EXPECT_EQ(dlg->CurrentIndex(), 0);
  EXPECT_EQ(Label(dlg->Chord()), "C");
}

TEST_F(GuitarChordDialog, ChoosingALabelPicksItsFirstFingeringOrClearsTheDiagram) {
  auto dlg = Open(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));
  ChordLabelControls& controls = dlg->LabelControls();
  // Two entries are labelled G. The search takes the first, entry 3, whose string 0 is on row 3
  // and so reads 0x13; entry 4 would read 0x11.
  controls.root->setCurrentIndex(kG - 1);
  EXPECT_EQ(dlg->CurrentIndex(), 3);
  EXPECT_EQ(dlg->Chord().Def()->Word(0), 0x13);
  controls.extension->setEditText("7");
  EXPECT_EQ(dlg->CurrentIndex(), -1) << "no G7 in the library";
  EXPECT_EQ(Label(dlg->Chord()), "G7");
  EXPECT_EQ(dlg->Chord().Def()->m_nGrid, 0) << "the diagram cleared";
  EXPECT_EQ(dlg->Preview()->Chord(), nullptr);
  EXPECT_FALSE(Enabled(*dlg, kChordChangeButton));
  EXPECT_FALSE(Enabled(*dlg, kChordDeleteButton));
  // The extension "7" is still set, so the label is now A7 and the search finds entry 5, although
  // no entry was selected before.
  controls.root->setCurrentIndex(kA - 1);
  EXPECT_EQ(dlg->CurrentIndex(), 5);
  // Both boxes are checked in turn to show that the second one releases the first; the label then
  // carries the flat alone.
  controls.rootSharp->setChecked(true);
  controls.rootFlat->setChecked(true);
  EXPECT_FALSE(controls.rootSharp->isChecked()) << "# and b exclude each other";
  EXPECT_EQ(Label(dlg->Chord()), "Ab7");
  EXPECT_EQ(controls.preview->text(), "Ab7");
}

TEST_F(GuitarChordDialog, LongTonalityFormChangesTheListTheEditAndTheLabel) {
  auto dlg = Open(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));
  ChordLabelControls& controls = dlg->LabelControls();
  // The library stores this tonality as "m", yet the long text "min" finds it: both spellings
  // stand for one tonality when searching.
  controls.tonality->setEditText("min");
  EXPECT_EQ(controls.preview->text(), "Cmin");
  EXPECT_EQ(dlg->CurrentIndex(), 1) << "C minor found";
  // Turning the long form off rewrites the text already chosen as well as the list. The choice is
  // remembered in the chord's flags, so it travels with the chord.
  controls.longForm->setChecked(false);
  EXPECT_EQ(controls.tonality->currentText(), "m");
  EXPECT_EQ(controls.tonality->itemText(2), "m");
  EXPECT_EQ(controls.tonality->itemText(1), "M");
  EXPECT_EQ(controls.preview->text(), "Cm");
  EXPECT_EQ(dlg->Chord().GetFlags() & kChordShortTonality, kChordShortTonality);
  controls.longForm->setChecked(true);
  EXPECT_EQ(controls.tonality->itemText(2), "min");
  EXPECT_EQ(controls.preview->text(), "Cmin");
}

TEST_F(GuitarChordDialog, AddingThroughTheSheetAppendsChordsAndTakesTheLastOne) {
  GuitarChordDef d = Chord(kD, "", "", {}, 0);
  d.m_nGrid = 0;
  auto dlg = Open(d);  // a D the library lacks: no diagram yet
  ASSERT_EQ(dlg->CurrentIndex(), -1);
  int sheets = 0;
  // Takes the place of the sheet's modal run: the body acts as the user, and the value returned is
  // how the sheet was closed.
  dlg->m_runSheet = [&](CGuchEditSheet& sheet) -> int {
    ++sheets;
    EXPECT_TRUE(sheet.AddingMode());
    EXPECT_EQ(sheet.windowTitle(), "Add Guitar Chords");
    sheet.show();
    // The dialog's own chord has the scale 90. The sheet works at 100, and the second half of this
    // test checks that 100 is not carried back.
    EXPECT_EQ(sheet.Chord().GetScale(), 100) << "drawn at full size";
    EXPECT_EQ(sheet.Chord().Def()->m_nGrid, kChordDefaultGrid) << "a chord without a grid gets the default one";
    EXPECT_EQ(sheet.item(IDC_OK)->property("text").toString(), "Add");
    EXPECT_EQ(sheet.item(IDC_CANCEL)->property("text").toString(), "Done");
    // D: x x 0 2 3 2
    CGuchCursor& c = sheet.Chord();
    // The cursor is changed directly, without the mouse or a page, so the sheet knows nothing of
    // it until OnChordChanged is called below.
    for (int s : {0, 1}) c.SetMarker(s, 0, kChordMuteMarker);
    c.SetMarker(2, 0, kChordStringMarker);
    c.SetMarker(3, 2, kChordStringMarker);
    c.SetMarker(4, 3, kChordStringMarker);
    c.SetMarker(5, 2, kChordStringMarker);
    QApplication::sendPostedEvents();
    sheet.OnChordChanged();
    EXPECT_TRUE(sheet.item(IDC_OK)->isEnabled());
    // No chord labelled D is in the library yet, so this first Add asks nothing and makes seven
    // entries.
    static_cast<QPushButton*>(sheet.item(IDC_OK))->click();
    QApplication::sendPostedEvents();
    EXPECT_FALSE(sheet.item(IDC_OK)->isEnabled()) << "the same chord cannot be added twice";
    // A second fingering of D asks first; No adds nothing, Yes adds it.
    c.SetMarker(5, 1, kChordStringMarker);
    sheet.OnChordChanged();  // as the page that changed it tells the sheet
    EXPECT_TRUE(sheet.item(IDC_OK)->isEnabled());
    ui.Answer(kIdNo);
    sheet.OnAdd();
    // Still seven: the six from SetUp and the first D. The refused second fingering was not
    // appended.
    EXPECT_EQ(dlg->Library().GetCount(), 7);
    EXPECT_EQ(ui.Messages().size(), 1u);
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(ui.Texts().at(0).rfind("The guitar chord with label 'D' already exists in the library.", 0), 0u);
    ui.Answer(kIdYes);
    sheet.OnAdd();
    EXPECT_EQ(dlg->Library().GetCount(), 8);
    c.SetMarker(5, 3, kChordStringMarker);  // a last change, not added
    // IDC_CANCEL is the button labelled Done. Closing that way does not take back chords already
    // added.
    return int(IDC_CANCEL);
  };
  dlg->Item<QPushButton>(kChordAddButton)->click();
  EXPECT_EQ(sheets, 1);
  // One notice of 500 ms for each of the two chords added; the one answered with No gave none.
  EXPECT_EQ(notices, (std::vector<int>{500, 500}));
  EXPECT_TRUE(dlg->LibraryChanged()) << "chords were added, whatever the sheet showed last";
  EXPECT_EQ(dlg->CurrentIndex(), -1) << "the sheet's last chord is not in the library";
  dlg->Item<QPushButton>(IDC_OK)->click();
  const CGuitarChordLib saved = FileLibrary();
  ASSERT_EQ(saved.GetCount(), 8);
  // Entry 6 is the first D, with string 4 on row 3. Entry 7 is the one accepted with Yes, with
  // string 5 on row 1. The last change, row 3 on string 5, was not saved.
  EXPECT_EQ(saved.At(6)->Word(4), 0x13);
  EXPECT_EQ(saved.At(7)->Word(5), 0x11);

  // The sheet's last chord in the library becomes the dialog's chord and entry.
  auto again = Open(d);
  again->m_runSheet = [](CGuchEditSheet& sheet) -> int {
    sheet.show();
    sheet.FretsPage()->OnPaste();  // nothing copied: an empty grid, not in the library
    sheet.Chord().ResetDiagram();
    sheet.Chord().SetMarker(0, 1, kChordStringMarker);
    sheet.OnAdd();
    return int(IDC_CANCEL);
  };
  again->OnAdd();
  // The file now holds eight chords, so the one added here becomes entry 8, and the dialog selects
  // it because the sheet ended on that same chord.
  EXPECT_EQ(again->CurrentIndex(), 8);
  EXPECT_EQ(again->Chord().Def()->Word(0), 0x11);
  EXPECT_EQ(again->Chord().GetScale(), 90) << "the dialog's scale kept";
}

TEST_F(GuitarChordDialog, ChangeDeleteReorderAndPrimaryChangeTheLibrary) {
  auto dlg = Open(Chord(kE, "m", "", {0, 2, 2, 0, 0, 0}));
  ASSERT_EQ(dlg->CurrentIndex(), 2);
  // Both rounds make the same change, Cancel first: string 4 stays open (0x10) in the library and
  // in the dialog's chord. Then OK puts row 3 (0x13) in both, so a sheet edits a copy until it is
  // accepted.
  for (const int answer : {int(IDC_CANCEL), int(IDC_OK)}) {
    dlg->m_runSheet = [answer](CGuchEditSheet& sheet) -> int {
      EXPECT_FALSE(sheet.AddingMode());
      EXPECT_EQ(sheet.windowTitle(), "Change Guitar Chord");
      EXPECT_EQ(sheet.LabelPage(), nullptr) << "the Frets page only";
      sheet.Chord().SetMarker(4, 3, kChordStringMarker);
      return answer;
    };
    dlg->OnChange();
    EXPECT_EQ(dlg->Library().At(2)->Word(4), answer == IDC_OK ? 0x13 : 0x10);
    EXPECT_EQ(dlg->Chord().Def()->Word(4), answer == IDC_OK ? 0x13 : 0x10);
  }
  // Deleting the only Em leaves the label without a diagram.
  dlg->OnDelete();
  EXPECT_EQ(dlg->Library().GetCount(), 5);
  EXPECT_EQ(dlg->CurrentIndex(), -1);
  EXPECT_EQ(Label(dlg->Chord()), "Emin");
  EXPECT_EQ(dlg->Chord().Def()->m_nGrid, 0);
  // Deleting one G leaves the other.
  dlg->Item<QSlider>(kChordSlider)->setValue(2);
  ASSERT_EQ(Label(dlg->Chord()), "G");
  dlg->OnDelete();
  // The second G has moved down from 3 to 2, and the selection stays with the label, not with the
  // deleted fingering.
  EXPECT_EQ(dlg->CurrentIndex(), 2);
  EXPECT_EQ(dlg->Chord().Def()->BaseFret(), 3);

  // Reorder; then Primary on the first C; Cancel leaves the user's library as it was.
  dlg->Library().Append(Chord(kC, "", "", {-1, 1, 3, 3, 3, 1}, 3));
  dlg->OnReorder();
  EXPECT_EQ(notices, std::vector<int>{500});
  // The entries may have moved, so the index is checked against a fresh search for the dialog's
  // chord and not against a fixed number.
  EXPECT_EQ(dlg->CurrentIndex(), dlg->Library().FindExact(*dlg->Chord().Def()));
  // After the reorder the two C fingerings stand at 0 and 1, and the one at fret 3 is second.
  dlg->Item<QSlider>(kChordSlider)->setValue(1);
  ASSERT_EQ(Label(dlg->Chord()), "C");
  ASSERT_EQ(dlg->Chord().Def()->BaseFret(), 3);
  dlg->Item<QCheckBox>(kChordPrimaryBox)->click();
  EXPECT_EQ(dlg->CurrentIndex(), 0) << "the primary fingering goes first";
  // The mark moves with the entry: it is now on the fingering at 0, and the C it passed does not
  // carry it.
  EXPECT_TRUE(dlg->Library().At(0)->IsPrimary());
  EXPECT_EQ(dlg->Library().At(0)->BaseFret(), 3);
  EXPECT_FALSE(dlg->Library().At(1)->IsPrimary());
  dlg->Item<QPushButton>(IDC_CANCEL)->click();
  // Compared byte for byte with the library SetUp saved: the change, the deletions, the reorder
  // and the primary mark all stayed in memory.
  EXPECT_EQ(FileLibrary().FileBytes(), library.FileBytes());
}

// Delete asks first, naming the chord and its fingering; the library file changes only by OK,
// so Cancel brings a deleted chord back.
TEST_F(GuitarChordDialog, DeleteAsksAndOnlyOkKeepsTheDeletion) {
  struct Case {
    const char* what;
    int answer;
    int button;  // how the dialog is left
    int entries; // in the library file afterwards
  };
  const Case cases[] = {
      {"No keeps the chord", kIdNo, IDC_OK, 6},
      {"Yes, then Cancel brings it back", kIdYes, IDC_CANCEL, 6},
      {"Yes, then OK deletes it", kIdYes, IDC_OK, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A round that ends with OK may leave five chords in the file, so the six are written again
    // for each row.
    ASSERT_TRUE(library.SaveFile(env.libraryFile));
    ui.Clear();
    auto dlg = Open(Chord(kG, "", "", {1, 3, 3, 2, 1, 1}, 3));
    // The rows rely on the second G being selected: the message names it as G (2/2).
    ASSERT_EQ(dlg->CurrentIndex(), 4);
    ui.Answer(c.answer);
    dlg->Item<QPushButton>(kChordDeleteButton)->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                              "Delete the chord G (2/2) from the library?\nCancel in the Guitar Chord dialog brings it back."});
    // The library in memory shrinks as soon as the answer is Yes. In the second row it holds 5
    // while the file, checked after Cancel, still holds 6.
    EXPECT_EQ(dlg->Library().GetCount(), c.answer == kIdYes ? 5 : 6);
    dlg->Item<QPushButton>(c.button)->click();
    EXPECT_EQ(FileLibrary().GetCount(), c.entries);
  }
}

TEST_F(GuitarChordDialog, LibraryFilesAreExportedImportedResetAndCleared) {
  auto dlg = Open(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));
  std::vector<std::string> names;  // the names the user gives, in order
  // Acts one visit to the management dialog: sets the names to be given, presses one button and
  // returns the dialog's result to OnFile.
  auto press = [&](int button, std::vector<std::string> given) {
    names = std::move(given);
    // button is copied because the function stays stored in the dialog after press returns; names
    // and dlg belong to the test and live on.
    dlg->m_runManage = [&, button](CChordLibManageDlg& manage) -> int {
      manage.m_askName = [&](bool, const std::vector<std::string>&, std::string* name) {
        // With no name left the request is answered as cancelled, so an action that keeps asking
        // comes to an end.
        if (names.empty()) return false;
        *name = names.front();
        names.erase(names.begin());
        return true;
      };
      static_cast<QPushButton*>(manage.item(button))->click();
      return manage.Result();
    };
    dlg->OnFile();
  };
  press(kManageExport, {"../escape"});
  EXPECT_EQ(ui.Texts().back().rfind("\"../escape\" cannot name a library", 0), 0u);
  // A name with a path would have written beside the library folder, so the check looks in the
  // parent folder.
  EXPECT_FALSE(fs::exists(env.libraryFolder.parent_path() / "escape.gcl"));
  press(kManageExport, {"jazz"});
  ASSERT_TRUE(fs::exists(env.libraryFolder / "jazz.gcl"));
  EXPECT_FALSE(dlg->LibraryChanged()) << "exporting changes nothing";
  // jazz.gcl exists from the export before, so the second export asks. Either way it holds the six
  // chords that the import further down expects.
  ui.Answer(kIdNo);
  press(kManageExport, {"jazz"});
  EXPECT_EQ(ui.Texts().back(), "A library named jazz.gcl exists already. Replace it?");

  // Clearing empties only the library in memory. The slider and Reorder have nothing to work on
  // and are disabled.
  press(kManageClear, {});
  EXPECT_EQ(dlg->Library().GetCount(), 0);
  EXPECT_EQ(dlg->CurrentIndex(), -1);
  EXPECT_EQ(Label(dlg->Chord()), "C") << "the default new chord";
  EXPECT_FALSE(Enabled(*dlg, kChordSlider));
  EXPECT_FALSE(Enabled(*dlg, kChordReorderButton));
  press(kManageImport, {"jazz"});
  EXPECT_EQ(dlg->Library().GetCount(), 6);
  EXPECT_EQ(dlg->CurrentIndex(), 0);
  press(kManageReset, {});
  CGuitarChordLib builtIn;
  builtIn.LoadFromResource(kBuiltInChordLibrary);
  // The built-in library is loaded separately from the resources and compared by bytes, so order
  // and marks count as well as the number of chords.
  EXPECT_EQ(dlg->Library().FileBytes(), builtIn.FileBytes());
  EXPECT_TRUE(dlg->LibraryChanged());
  dlg->Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(FileLibrary().GetCount(), builtIn.GetCount());

  // The name dialog refuses a path and hands back a plain name.
  CChordLibraryNameDlg name(true, {"jazz.gcl"}, env.libraryFolder);
  name.Item<QComboBox>(kLibraryNameList)->setEditText("../../etc/x");
  static_cast<QPushButton*>(name.item(IDC_OK))->click();
  // A refused path leaves the name empty and the dialog usable, as the second try with a plain
  // name shows.
  EXPECT_TRUE(name.m_strName.empty());
  name.Item<QComboBox>(kLibraryNameList)->setEditText("blues");
  static_cast<QPushButton*>(name.item(IDC_OK))->click();
  EXPECT_EQ(name.m_strName, "blues");
  EXPECT_EQ(name.result(), IDC_OK);
}

// An import of a file that is no library (empty, of another kind, of a later version) or of a
// damaged one says so and leaves the library, the chord and the dialog as they were: the user's
// chords are kept (they used to be replaced by the built-in library) and another file can be
// chosen.
TEST_F(GuitarChordDialog, AFailedImportKeepsTheLibraryAsItWas) {
  // Both start as valid library files: one gets another value in byte 4, the other loses its last
  // 10 bytes. They are told apart by message: the first is no library, the second a damaged one.
  std::vector<uint8_t> later = library.FileBytes(), cut = library.FileBytes();
  later[4] = 4;
  cut.resize(cut.size() - 10);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t message;
  } cases[] = {
      {"empty", {}, kStrNotAChordLibraryKept},
      {"foreign", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 224}, kStrNotAChordLibraryKept},
      {"later", later, kStrNotAChordLibraryKept},
      {"cut", cut, kStrChordLibraryDamaged},
  };
  auto dlg = Open(Chord(kC, "", "", {-1, 3, 2, 0, 1, 0}));
  // Makes the library in memory differ from the file, so a failed import that reloaded the file
  // would be caught too.
  dlg->Library().RemoveAt(5);  // the user's own change, not saved yet
  const std::vector<uint8_t> before = dlg->Library().FileBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the import reads them. Binary mode keeps them unchanged.
    std::ofstream(env.libraryFolder / (std::string(c.name) + ".gcl"), std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    // Starts at a value the checks below reject, so they also fail if the management dialog is
    // never run.
    int result = -1;
    bool open = false;
    dlg->m_runManage = [&](CChordLibManageDlg& manage) -> int {
      manage.m_askName = [&](bool, const std::vector<std::string>&, std::string* name) {
        *name = c.name;
        return true;
      };
      // Shown first, so that isVisible() after the click tells whether the failed import closed
      // it.
      manage.show();
      static_cast<QPushButton*>(manage.item(kManageImport))->click();
      open = manage.isVisible();
      result = manage.Result();
      return result;
    };
    ui.Clear();
    dlg->OnFile();
    ASSERT_EQ(ui.Texts().size(), 1u);
    // Compares the first 20 characters of the formatted message, at the start of the text shown.
    EXPECT_EQ(ui.Texts()[0].rfind(FormatString(c.message, {std::string(c.name) + ".gcl", ""}).substr(0, 20), 0), 0u)
        << ui.Texts()[0];
    EXPECT_EQ(ui.Texts()[0].find("Default library"), std::string::npos);
    EXPECT_EQ(result, kManageNothing);
    EXPECT_TRUE(open) << "the management dialog waits for another choice";
    EXPECT_EQ(dlg->Library().FileBytes(), before);
    EXPECT_EQ(Label(dlg->Chord()), "C");
  }
}

// The dialog as the score editor reaches it: modal, through the chord cursor.
TEST_F(GuitarChordDialog, OkAndCancelHandTheChordBackThroughTheCursor) {
  CQtGuitarChordDialog service;
  service.Env().libraryFile = env.libraryFile;
  service.Env().libraryFolder = env.libraryFolder;
  // The service is global. The previous one is kept and put back at the end, because this one is a
  // local and ends with the test.
  IGuitarChordDialog* previous = g_GuitarChordDialog.Install(&service);
  uint8_t record[kGuitarChordBytes] = {};
  CGuchCursor chord(record, kChordDefaultFlags, kChordDefaultScale);
  chord.InitEmpty();
  *chord.Def() = Chord(kC, "", "", {-1, 3, 2, 0, 1, 0});
  // Written straight into the record at byte 6. Neither Cancel nor OK may touch it, so it must
  // still read 9 after both rounds.
  SetRecI16(record, 6, 9);  // the anchor, which the record keeps
  // Cancel comes first, while the record still holds C. After OK it would hold A7 and a later
  // Cancel could not be told from a change.
  for (const int button : {int(IDC_CANCEL), int(IDC_OK)}) {
    SCOPED_TRACE(button);
    bool seen = false;
    // EditChord blocks in the dialog's own event loop, so the user's part is queued beforehand and
    // runs once that loop starts. The click at its end is what lets EditChord return.
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<CGuitarChordDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      seen = true;
      dlg->Item<QSlider>(kChordSlider)->setValue(5);
      // On OK the typed -2 becomes a scale of 80; after Cancel the chord keeps 90.
      dlg->SetDlgItemText(kChordScaleEdit, "-2");
      dlg->Item<QPushButton>(button)->click();
    });
    // The same record is returned for Cancel and OK, so the return value does not tell which
    // button was pressed.
    EXPECT_EQ(chord.EditChord(), chord.GetRecord());
    EXPECT_TRUE(seen);
    EXPECT_EQ(Label(chord), button == IDC_OK ? "A7" : "C");
    EXPECT_EQ(chord.GetScale(), button == IDC_OK ? 80 : 90);
    EXPECT_EQ(RecI16(record, 6), 9);
  }
  g_GuitarChordDialog.Install(previous);
}

TEST_F(GuitarChordDialog, FindingInTheLibraryWithoutTheDialog) {
  CQtGuitarChordDialog service;
  service.Env().libraryFile = env.libraryFile;
  IGuitarChordDialog* previous = g_GuitarChordDialog.Install(&service);
  const struct {
    const char* what;
    GuitarChordDef chord;
    int found;
    // unused
    uint16_t string0;  // the chord's first string afterwards
  } cases[] = {
      {"the label and diagram", Chord(kG, "", "", {1, 3, 3, 2, 1, 1}, 3), 4, 0x11},
      {"the label: its first fingering", Chord(kG, "", "", {}, 0), 3, 0x13},
      {"an unknown label", Chord(kD, "", "9", {2}, 0), -1, 0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CGuchCursor chord;
    chord.CreateEmpty();
    *chord.Def() = c.chord;
    // A match is also copied into the chord: in the second row string 0 goes from nothing to 0x13,
    // taken from entry 3. Without a match the chord is left alone and keeps its 0x12.
    EXPECT_EQ(chord.FindInLibrary(0), c.found);
    EXPECT_EQ(chord.Def()->Word(0), c.string0);
  }
  EXPECT_TRUE(ui.Messages().empty());
  g_GuitarChordDialog.Install(previous);
}

// ---- the chord edit sheet -------------------------------------------------------------------------------

class ChordEditSheet : public ::testing::Test {
 protected:
  // The point of a string and row of the preview's grid (row 0 above the nut).
  static QPoint At(CFretboardPage& page, int string, int row) {
    // The grid's place and spacing come from the preview itself, so the clicks stay right at other
    // sizes. Half a row is taken off to hit the middle of a row: with the top at 40 and rows of
    // 20, row 2 gives 70 and row 0 gives 30, above the nut.
    Rect grid;
    int spacing[2] = {};
    EXPECT_TRUE(page.Preview()->GetGridRect(&grid, spacing));
    return {grid.left + string * spacing[0], grid.top + row * spacing[1] - spacing[1] / 2};
  }
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  // Belongs to the fixture and is handed to the sheets, so a copied diagram outlasts the sheet it
  // came from.
  ChordDiagramClipboard clipboard;
};

TEST_F(ChordEditSheet, TheMouseDrawsTheDiagramThePartsAsked) {
  CGuchEditSheet sheet(kStrChangeGuitarChord, nullptr, nullptr, clipboard);
  sheet.Chord().ResetChord();
  sheet.show();
  CFretsPage& page = *sheet.FretsPage();
  CChordDiagramCtrl* preview = page.Preview();
  // Reads the definition anew at each call, so it shows the state after the latest mouse action.
  auto word = [&](int s) { return sheet.Chord().Def()->Word(s); };
  auto tool = [&](int id) { page.Item<QToolButton>(id)->click(); };

  QTest::mouseClick(preview, Qt::LeftButton, {}, At(page, 1, 2));
  EXPECT_EQ(word(1), 0x12) << "a dot on string 1, second fret";
  QTest::mouseClick(preview, Qt::LeftButton, {}, At(page, 5, 0));
  EXPECT_EQ(word(5), 0x10) << "an open string above the nut";
  tool(kToolMuteMarker);
  QTest::mouseClick(preview, Qt::LeftButton, {}, At(page, 0, 0));
  EXPECT_EQ(word(0), 0x20) << "a cross above the nut";
  // A mute makes sense only above the nut. Used below it, the tool places a dot and the sheet goes
  // back to the string marker tool.
  QTest::mouseClick(preview, Qt::LeftButton, {}, At(page, 2, 3));
  EXPECT_EQ(word(2), 0x13) << "below the nut the mute tool places a dot";
  EXPECT_EQ(sheet.CurrentTool(), kToolStringMarker);
  EXPECT_TRUE(page.Item<QToolButton>(kToolStringMarker)->isChecked());

  // A barre is a press on its first string, a drag to the right and a release on its last.
  // BarreStart holds the first string meanwhile, and -1 when no barre is being drawn.
  tool(kToolBarreMarker);
  QTest::mousePress(preview, Qt::LeftButton, {}, At(page, 1, 2));
  EXPECT_EQ(page.BarreStart(), 1);
  QTest::mouseMove(preview, At(page, 3, 2));
  QTest::mouseMove(preview, At(page, 4, 2));
  QTest::mouseRelease(preview, Qt::LeftButton, {}, At(page, 4, 2));
  // The low byte is the dot's 0x12 with the bit 0x80 added; the high byte reads 4 for the last
  // string and 2 for the row.
  EXPECT_EQ(word(1), 0x4292) << "the dot kept, a barre on row 2 to string 4";
  EXPECT_EQ(page.BarreStart(), -1);
  QTest::mousePress(preview, Qt::LeftButton, {}, At(page, 3, 1));
  QTest::mouseRelease(preview, Qt::LeftButton, {}, At(page, 3, 1));
  EXPECT_EQ(word(3), 0) << "released on its own string: no barre";
  QTest::mousePress(preview, Qt::LeftButton, {}, At(page, 2, 1));
  QTest::mouseMove(preview, At(page, 0, 1));
  QTest::mouseRelease(preview, Qt::LeftButton, {}, At(page, 0, 1));
  // String 2 keeps the dot placed earlier with the mute tool, so a rejected drag does not disturb
  // what was there.
  EXPECT_EQ(word(2), 0x13) << "dragged leftwards: no barre";

  // The click is on row 4 while the dot and barre are on row 2: the string decides what is
  // cleared, not the row.
  QTest::mouseClick(preview, Qt::RightButton, {}, At(page, 1, 4));
  EXPECT_EQ(word(1), 0) << "a right click clears the string, dot and barre";
  QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(-5, 10));
  EXPECT_EQ(word(0), 0x20) << "outside the preview nothing changes";
}

TEST_F(ChordEditSheet, AddIsEnabledOnlyForAChordTheLibraryLacks) {
  CGuitarChordLib library;
  GuitarChordDef c = Chord(kC, "", "", {-1, 3, 2, 0, 1, 0});
  library.Append(c);
  // Given a library, the sheet can compare its chord with the entries: the button stays disabled
  // while an identical one exists.
  CGuchEditSheet sheet(kStrAddGuitarChords, nullptr, &library, clipboard);
  *sheet.Chord().Def() = c;
  sheet.show();
  EXPECT_FALSE(sheet.item(IDC_OK)->isEnabled());
  ASSERT_NE(sheet.LabelPage(), nullptr);
  EXPECT_EQ(sheet.Tabs()->count(), 2);
  // Clears the mute of string 0. The label is still C, so a different diagram alone is enough to
  // enable Add.
  QTest::mouseClick(sheet.FretsPage()->Preview(), Qt::RightButton, {}, At(*sheet.FretsPage(), 0, 0));
  // Delivers what is still queued, so that the button is read after the sheet has taken in the
  // change.
  QApplication::sendPostedEvents();
  EXPECT_TRUE(sheet.item(IDC_OK)->isEnabled()) << "one string changed";
  // The Label page changes the label; the Frets page's preview of it follows.
  sheet.LabelPage()->Controls().extension->setEditText("7");
  QApplication::sendPostedEvents();
  sheet.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(sheet.FretsPage()->Item<QLineEdit>(kChordLabelPreview)->text(), "C7");
  // The label is now C7, which the library lacks, so nothing is asked and the chord goes in as the
  // second entry.
  static_cast<QPushButton*>(sheet.item(IDC_OK))->click();
  EXPECT_EQ(library.GetCount(), 2);
  EXPECT_TRUE(sheet.isVisible()) << "Add leaves the sheet open";
}

TEST_F(ChordEditSheet, GridPositionClearCopyAndPaste) {
  {
    CGuchEditSheet sheet(kStrChangeGuitarChord, nullptr, nullptr, clipboard);
    sheet.Chord().ResetChord();
    // A position outside the list must not upset the sheet: the list shows no selection, index -1.
    sheet.Chord().Def()->m_nPosition = 11;  // no such item
    sheet.show();
    CFretsPage& page = *sheet.FretsPage();
    EXPECT_EQ(page.Item<QComboBox>(kFretsPositionList)->currentIndex(), -1);
    EXPECT_EQ(page.Item<QComboBox>(kFretsGridList)->currentIndex(), 0);
    EXPECT_FALSE(page.item(kFretsPaste)->isEnabled()) << "nothing copied yet";
    page.OnGridSelected(14);
    EXPECT_EQ(sheet.Chord().Def()->m_nGrid, 0x87) << "8 × 6";
    EXPECT_EQ(page.Item<QComboBox>(kFretsGridList)->itemText(14), QString::fromUtf8("8 × 6"));
    // The argument is the item's index in the list, not the fret: item 10 is fret 12.
    page.OnPositionSelected(10);
    EXPECT_EQ(sheet.Chord().Def()->BaseFret(), 12) << "12 Fr";
    // String 7 is the eighth, so this marker needs the grid chosen above and shows later that the
    // grid is pasted along with the dots.
    sheet.Chord().SetMarker(7, 5, kChordStringMarker);
    page.OnCopy();
    EXPECT_TRUE(page.item(kFretsPaste)->isEnabled());
    // Clearing comes after the copy, so the later paste also proves that the clipboard does not
    // share the sheet's chord.
    page.OnClearAll();
    EXPECT_EQ(sheet.Chord().Def()->Word(7), 0);
    EXPECT_EQ(sheet.Chord().Def()->m_nGrid, 0x87) << "grid and position stay";
    EXPECT_EQ(page.Item<QComboBox>(kFretsPositionList)->currentIndex(), 10);
  }
  // A later sheet of the same run pastes it.
  CGuchEditSheet later(kStrChangeGuitarChord, nullptr, nullptr, clipboard);
  later.Chord().ResetChord();
  later.show();
  CFretsPage& page = *later.FretsPage();
  EXPECT_TRUE(page.item(kFretsPaste)->isEnabled());
  page.Item<QToolButton>(kFretsPaste)->click();
  EXPECT_EQ(later.Chord().Def()->m_nGrid, 0x87);
  EXPECT_EQ(later.Chord().Def()->BaseFret(), 12);
  // String marker 0x10 with row 5, as set in the first sheet before it was cleared there.
  EXPECT_EQ(later.Chord().Def()->Word(7), 0x15);
  EXPECT_EQ(page.Item<QComboBox>(kFretsGridList)->currentIndex(), 14);
  // The preview draws the pasted diagram in the mark colour.
  EXPECT_GT(CountMarkInk(page.Preview()->Render()), 20);

  // The sheet keeps its start size as its least; larger, the preview grows with it.
  const QSize start = later.size();
  // Asks for half the size; the sheet's minimum holds it at the start size or above.
  later.resize(start.width() / 2, start.height() / 2);
  EXPECT_GE(later.width(), start.width());
  EXPECT_GE(later.height(), start.height());
  const QSize preview = page.Preview()->size();
  later.resize(start.width() + 200, start.height() + 150);
  QApplication::sendPostedEvents();
  // Runs the layout at once, so that the preview has its new size when it is measured.
  later.layout()->activate();
  EXPECT_GT(page.Preview()->width(), preview.width());
  EXPECT_GT(page.Preview()->height(), preview.height());
}

TEST(ReadyNotice, StaysBetweenATenthOfASecondAndFiveSeconds) {
  // The asked time is held between 100 and 5000 ms: 20 is raised, 500 passes through, 9000 is cut.
  EXPECT_EQ(ReadyNoticeInterval(20), 100);
  EXPECT_EQ(ReadyNoticeInterval(500), 500);
  EXPECT_EQ(ReadyNoticeInterval(9000), 5000);
  QElapsedTimer clock;
  clock.start();
  // The call returns after the notice has gone, so the clock measures how long it stood: at least
  // the 100 ms that 20 is raised to.
  EXPECT_EQ(ShowReadyNotice(20), IDC_OK);
  EXPECT_GE(clock.elapsed(), 100);
}

}  // namespace
}  // namespace vuvoze::test
