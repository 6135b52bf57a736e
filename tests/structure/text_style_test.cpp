// The text-style library file, style equality, and the Text style dialog with its Style name
// and Text Style Library helpers, driven through their methods with the user's answers
// scripted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "dialogs/text_style_dlg.h"
#include "platform/core/files.h"
#include "platform/core/ui_recorder.h"
#include "structure/scripted_colour_dialog.h"
#include "structure/text_style_file.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Sets only the name, colour and font bytes and leaves the other fields at their defaults, so two
// calls with equal arguments give equal styles. Colours hold red in the low byte: 0x0000FF is red
// and 0x00FF00 green. The fixtures pass heights as negative values.
TextStyle Style(const std::string& name, int height, uint32_t colour = 0, int weight = 0) {
  TextStyle s;
  s.m_strName = name;
  s.m_dwColor = colour;
  WriteLogFont(MakeLogFont("Times New Roman", height, weight, false), s.m_aFont.data());
  return s;
}

// A default-constructed list already holds the five built-in styles. Truncating to 0 drops them,
// so counts and indexes in a file test are those of the file's own styles.
CTextStyleLib Empty() {
  CTextStyleLib list;
  list.Truncate(0);
  return list;
}

// The error code is not looked at, so a read that fails surfaces only when the caller compares the
// bytes.
std::string Bytes(const fs::path& p) {
  std::string s;
  std::error_code ec;
  files::ReadWholeFile(p, s, ec);
  return s;
}

// Binary mode keeps every byte as given. The temporary stream is destroyed at the end of the
// statement, which flushes and closes the file before a loader opens it; an existing file is
// replaced.
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// ---- the library file -----------------------------------------------------------------------------

TEST(TextStyleFile, ASavedListReadsBackRecordForRecord) {
  const fs::path path = MakeTempDir() / "Notewv.tsl";
  CTextStyleLib list = Empty();
  list.Add(Style("Chorus", -18, 0x0000FF, 700));
  list.Add(Style("Verse", -12, 0x00FF00));
  ASSERT_TRUE(SaveTextStyleFile(path, list));
  const std::string bytes = Bytes(path);
  // An eight-byte header is followed by records of one fixed size, with nothing between or after
  // them.
  ASSERT_EQ(bytes.size(), 8u + 2 * kTextStyleRecordBytes);
  // The explicit length is needed because the literal holds zero bytes: without it the string
  // would end after "STSL".
  EXPECT_EQ(bytes.substr(0, 8), std::string("STSL\0\0\0\1", 8));
  CTextStyleLib back = Empty();
  ASSERT_TRUE(LoadTextStyleFile(path, &back));
  ASSERT_EQ(back.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back.Get(i)->m_strName, list.Get(i)->m_strName);
    EXPECT_EQ(back.Get(i)->m_aFont, list.Get(i)->m_aFont);
    EXPECT_EQ(back.Get(i)->m_dwColor, list.Get(i)->m_dwColor);
  }
  // The file list of the dialog holds the file's styles only and writes them back.
  {
    // The inner block ends this list's life before the file is read again, so what it writes back
    // on the way out is on disk by then.
    CTextStyleLibFile file(path);
    EXPECT_EQ(file.Count(), 2);
    // Taking out index 0 moves "Verse" down to 0, which is where the reloaded list must have it.
    file.Remove(0);
  }
  CTextStyleLib after = Empty();
  ASSERT_TRUE(LoadTextStyleFile(path, &after));
  ASSERT_EQ(after.Count(), 1);
  EXPECT_EQ(after.Get(0)->m_strName, "Verse");
}

TEST(TextStyleFile, TheListOfAMissingFileIsEmptyAndWritesTheBareHeader) {
  const fs::path path = MakeTempDir() / "Notewv.tsl";
  {
    // Nothing is added or removed here, yet the file must exist afterwards: the header is written
    // even for an untouched, empty list.
    CTextStyleLibFile file(path);
    EXPECT_EQ(file.Count(), 0) << "not the five built-in styles";
  }
  EXPECT_EQ(Bytes(path), std::string("STSL\0\0\0\1", 8));
  // The expected path is built from the variable itself, so it has to be set before this test
  // runs.
  const fs::path data = std::getenv("XDG_DATA_HOME");
  EXPECT_EQ(TextStyleFilePath(), data / "Orvanel" / "Vuvoze" / "Notewv.tsl") << "with the user's other libraries";
}

TEST(TextStyleFile, ADamagedFileKeepsOnlyItsWholeRecords) {
  const fs::path dir = MakeTempDir();
  CTextStyleLib two = Empty();
  two.Add(Style("One", -10));
  two.Add(Style("Two", -11));
  ASSERT_TRUE(SaveTextStyleFile(dir / "good.tsl", two));
  const std::string good = Bytes(dir / "good.tsl");
  std::string unterminated = good;
  // Fills the second record's whole name field, which begins one header and one record into the
  // file. With no zero left in the field the name has no end, so the record cannot be accepted.
  std::memset(unterminated.data() + 8 + kTextStyleRecordBytes, 'x', kTextStyleNameBytes);
  struct Case {
    const char* what;
    std::string bytes;
    bool complete;
    int kept;
  };
  // The flag is the loader's return value and the number is what stays in the list even when that
  // value is false. A bad header keeps nothing; a bad record keeps the ones before it. Cutting 10
  // bytes off a file of two records damages only the second, so one is kept.
  const Case cases[] = {
      {"empty library", good.substr(0, 8), true, 0},
      {"wrong magic", "STSM" + good.substr(4), false, 0},
      {"wrong version", good.substr(0, 4) + std::string("\1\0\0\0", 4) + good.substr(8), false, 0},
      {"header cut short", good.substr(0, 6), false, 0},
      {"second record cut short", good.substr(0, good.size() - 10), false, 1},
      {"second name without its zero", unterminated, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(dir / "t.tsl", c.bytes);
    CTextStyleLib list = Empty();
    EXPECT_EQ(LoadTextStyleFile(dir / "t.tsl", &list), c.complete);
    EXPECT_EQ(list.Count(), c.kept);
  }
  // A missing file must report failure and still leave the list empty, without bringing in the
  // built-in styles.
  CTextStyleLib none = Empty();
  EXPECT_FALSE(LoadTextStyleFile(dir / "missing.tsl", &none));
  EXPECT_EQ(none.Count(), 0);
}

TEST(TextStyleFile, StylesAreEqualByNameFaceColourSizeSlantAndUnderlineOnly) {
  const TextStyle base = Style("Chorus", -18, 0x0000FF, 400);
  struct Case {
    const char* what;
    void (*change)(TextStyle&);
    bool equal;
  };
  // The offsets follow the LOGFONT layout: height at 0, width at 4, weight at 16, italic at 20,
  // underline at 21, strike-out at 22 and the face name from 28. The face takes 32 bytes, so byte
  // 59 is its last one, far behind the zero that ends "Times New Roman", and a change there must
  // not count.
  const Case cases[] = {
      {"weight", [](TextStyle& s) { s.m_aFont[16] = 0xBC; }, true},
      {"strike-out", [](TextStyle& s) { s.m_aFont[22] = 1; }, true},
      {"bytes after the face's end", [](TextStyle& s) { s.m_aFont[59] = 'z'; }, true},
      {"colour", [](TextStyle& s) { s.m_dwColor = 0x0000FE; }, false},
      {"further word", [](TextStyle& s) { s.m_dwExtra = 1; }, false},
      {"height", [](TextStyle& s) { s.m_aFont[0] ^= 1; }, false},
      {"width", [](TextStyle& s) { s.m_aFont[4] = 7; }, false},
      {"italic", [](TextStyle& s) { s.m_aFont[20] = 1; }, false},
      {"underline", [](TextStyle& s) { s.m_aFont[21] = 1; }, false},
      {"name's case", [](TextStyle& s) { s.m_strName = "chorus"; }, false},
      {"face", [](TextStyle& s) { s.m_aFont[28] = 'U'; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextStyle other = base;
    c.change(other);
    EXPECT_EQ(TextStylesEqual(base, other), c.equal);
    // This list keeps its five built-in styles at 0 to 4, so the added style lands at 5; a search
    // without a match gives -1.
    CTextStyleLib list;
    list.Add(other);
    EXPECT_EQ(list.FindEqual(base), c.equal ? 5 : -1);
  }
  CTextStyleLib list;
  list.Add(base);
  EXPECT_EQ(list.FindByName("Chorus"), 5);
  EXPECT_EQ(list.FindByName("chorus"), -1) << "names are looked up byte for byte";
  EXPECT_EQ(list.FindByName(" Lyric"), kStyleLyric);
}

// ---- the font dialog's colour button --------------------------------------------------------------

// The font dialog's "&Colour..." opens the program's colour dialog (with the run's custom
// colours) on the style's colour; the colour chosen there is the style's once the font dialog
// is confirmed, and neither a cancelled colour dialog nor a cancelled font dialog changes it.
TEST(TextStyleFontDialog, TheColourButtonChoosesInTheProgramsColourDialog) {
  struct Case {
    const char* name;
    std::optional<uint32_t> colourAnswer;
    bool fontOk;
    uint32_t expected;
  };
  const Case cases[] = {
      {"colour chosen, font dialog confirmed", 0x00C08040u, true, 0x00C08040u},
      {"colour dialog cancelled", std::nullopt, true, 0x000000FFu},
      {"colour chosen, font dialog cancelled", 0x00C08040u, false, 0x000000FFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The object is not handed to the font dialog, so it takes effect just by being alive and has
    // to exist before chooseFont runs.
    ScriptedColourDialog colours;
    colours.answer = c.colourAnswer;
    LogFont font = MakeLogFont("Times New Roman", -12, 400, false);
    uint32_t colour = 0x0000FF;
    bool clicked = false;
    // chooseFont blocks in the font dialog's own event loop. The timer is queued first so that it
    // fires inside that loop, when the dialog is the active modal widget and can be operated.
    QTimer::singleShot(0, [&] {
      QWidget* dlg = QApplication::activeModalWidget();
      if (!dlg) return;
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == "&Colour...") {
          // The click returns only after the scripted colour dialog has answered, so the colour is
          // settled before OK or Cancel is pressed below.
          b->click();
          clicked = true;
        }
      // Looking at direct children only picks the font dialog's own button box and not one nested
      // in a child widget.
      auto* box = dlg->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
      if (!box) return;
      box->button(c.fontOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(DefaultTextStyleQuestions().chooseFont(nullptr, &font, &colour), c.fontOk);
    // Guards the other checks: if the button were missing or its text changed, the cancelled cases
    // would still end with the old colour.
    EXPECT_TRUE(clicked);
    // The colour dialog opened exactly once and on the style's present colour, whatever was
    // answered afterwards.
    EXPECT_EQ(colours.starts, std::vector<uint32_t>{0x0000FF});
    EXPECT_EQ(colour, c.expected);
  }
}

// ---- the Text style dialog ------------------------------------------------------------------------

class TextStyleDialog : public ::testing::Test {
 protected:
  // The built-in styles take 0 to 4, so these two get 5 and 6, the indexes the tests below pass to
  // Open.
  void SetUp() override {
    score.Add(Style("Chorus", -18, 0x0000FF));  // 5
    score.Add(Style("Verse", -12, 0x00FF00));   // 6
    library = MakeTempDir() / "Notewv.tsl";
  }
  // A dialog whose font dialog answers with `fontAnswer` (OK, a new height and colour) and
  // whose Style name dialog answers with the names queued (cancelling when none is left).
  std::unique_ptr<CTextStyleDlg> Open(int current, bool lyric = false, const std::string& example = "") {
    auto dlg = std::make_unique<CTextStyleDlg>(score, example, current, lyric);
    dlg->m_libraryFile = library;
    // The lambdas read the fixture when they are called, so a test may change fontOk or the queued
    // names after Open. Height and colour are written even when the answer is a cancel, as a
    // caller must not use them then.
    dlg->m_ask.chooseFont = [this](QWidget*, LogFont* font, uint32_t* colour) {
      ++fontDialogs;
      font->m_nHeight = -30;
      *colour = 0x123456;
      return fontOk;
    };
    // The counter also rises for a call that ends in a cancel, so it gives the number of times the
    // name was asked for.
    dlg->m_ask.askName = [this](QWidget*, std::string* name) {
      ++nameDialogs;
      if (names.empty()) return false;
      *name = names.front();
      names.pop_front();
      return true;
    };
    // Chooses every style in the file, which leaves it to the dialog to pass over those the score
    // already holds.
    dlg->m_ask.chooseFromLibrary = [this](QWidget*, CTextStyleLib& file, CTextStyleLib* chosen) {
      for (int i = 0; i < file.Count(); ++i) chosen->Add(*file.Get(i));
      return true;
    };
    return dlg;
  }
  bool Enabled(CTextStyleDlg& dlg, int id) { return dlg.item(id)->isEnabled(); }
  std::vector<std::string> Names(CTextStyleDlg& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.WorkingCount(); ++i) out.push_back(dlg.WorkingStyle(i)->m_strName);
    return out;
  }
  // What the caller does on OK: the deleted styles leave the score's list.
  void ApplyDeletions(const CTextStyleDlg& dlg) {
    // Each removal moves the later styles down by one, so the order of the indexes matters as soon
    // as there is more than one.
    for (int index : dlg.DeletedStyles()) score.Remove(index);
  }

  ScriptedUi ui;
  // Declared after ui because it refers to it; members are destroyed in reverse order, so the
  // scope ends while ui still exists.
  ScopedUserInterface scope{ui};
  CTextStyleLib score;
  fs::path library;
  bool fontOk = true;
  int fontDialogs = 0, nameDialogs = 0;
  std::deque<std::string> names;
};

TEST_F(TextStyleDialog, TheBuiltInStylesCanBeNeitherDeletedNorSaved) {
  // Seven styles: the five built-in ones, then Chorus at 5 and Verse at 6, the first for which
  // both buttons are enabled.
  for (int current = 0; current < 7; ++current) {
    SCOPED_TRACE(current);
    auto dlg = Open(current);
    EXPECT_EQ(Enabled(*dlg, kDeleteStyle), current >= 5);
    EXPECT_EQ(Enabled(*dlg, kSaveStyle), current >= 5);
  }
  auto dlg = Open(kStyleLyric);
  dlg->OnDeleteStyle();  // as if the button were pressed regardless
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "You cannot delete standard \" Lyric\" style!");
  EXPECT_EQ(dlg->WorkingCount(), 7);
  EXPECT_TRUE(dlg->DeletedStyles().empty());
}

TEST_F(TextStyleDialog, ANewStyleNeedsANameNoOtherStyleHasInAnyCase) {
  auto dlg = Open(5);
  // Accepted at the first asking, since without the leading blank it differs from the built-in
  // name.
  names = {"default"};  // the built-in name starts with a blank: " Default"
  dlg->OnAddStyle();
  names = {"CHORUS", "", "Bridge"};
  dlg->OnAddStyle();
  // One question for "default" and three for the second call: "CHORUS" matches Chorus in another
  // case and the empty name is refused, and each refusal asks again until "Bridge" is taken.
  EXPECT_EQ(nameDialogs, 4);
  EXPECT_EQ(Names(*dlg).back(), "Bridge");
  // The seven styles of the fixture plus "default" and "Bridge" make nine, so the newest is at
  // index 8.
  ASSERT_EQ(dlg->WorkingCount(), 9);
  const TextStyle& added = *dlg->WorkingStyle(8);
  EXPECT_EQ(ReadLogFont(added.m_aFont.data()).m_nHeight, -30) << "the font dialog's font";
  EXPECT_EQ(added.m_dwColor, 0x123456u);
  EXPECT_EQ(dlg->Current(), 8) << "the new style is selected";
  // Cancelling the font dialog or the name dialog adds nothing.
  fontOk = false;
  dlg->OnAddStyle();
  fontOk = true;
  dlg->OnAddStyle();  // no name queued: cancelled
  EXPECT_EQ(dlg->WorkingCount(), 9);
  EXPECT_EQ(score.Count(), 7) << "the score's list changes only on OK";
}

// Deleting a style that was there and adding one: after OK and the caller's deletions, the
// score's list is the dialog's list, so the style chosen is the one the user saw chosen.
TEST_F(TextStyleDialog, AfterOkTheChosenStyleIsItsIndexOnceTheDeletedStylesAreGone) {
  // Deleting Chorus at 5 moves Verse to 5 in the dialog, and Coda is added at 6. After OK the
  // score still holds Chorus at 5, Verse at 6 and Coda at 7; once the caller removes 5, Coda is at
  // 6, the index the dialog reported.
  auto dlg = Open(5);
  dlg->OnDeleteStyle();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            "All texts associated with \"Chorus\" style will be associated with default style.\n");
  names = {"Coda"};
  dlg->OnAddStyle();
  dlg->OnModifyStyle();  // the new style's font changes again; still new
  // Names and selection are taken before OK, as the list the user saw is what the score must match
  // in the end.
  const std::vector<std::string> shown = Names(*dlg);
  const int chosen = dlg->Current();
  ASSERT_EQ(shown[size_t(chosen)], "Coda");
  ASSERT_TRUE(dlg->Item<QPushButton>(IDC_OK));
  dlg->Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(score.Count(), 8) << "the deleted style stays until the caller removes it";
  // The index counts in the score's list, where Chorus still stands at 5, and not in the dialog's
  // shortened list.
  EXPECT_EQ(dlg->DeletedStyles(), std::vector<int>{5});
  ApplyDeletions(*dlg);
  ASSERT_EQ(score.Count(), int(shown.size()));
  for (int i = 0; i < score.Count(); ++i) EXPECT_EQ(score.Get(i)->m_strName, shown[size_t(i)]);
  EXPECT_EQ(score.Get(chosen)->m_strName, "Coda");
}

TEST_F(TextStyleDialog, CancelLeavesTheScoresStylesAsTheyWere) {
  auto dlg = Open(6);
  // Changes the style and then deletes it, so that both kinds of edit are pending when Cancel is
  // pressed.
  dlg->OnModifyStyle();
  dlg->OnDeleteStyle();
  dlg->Item<QPushButton>(IDC_CANCEL)->click();
  ASSERT_EQ(score.Count(), 7);
  EXPECT_EQ(score.Get(6)->m_dwColor, 0x00FF00u);
  EXPECT_EQ(ReadLogFont(score.Get(6)->m_aFont.data()).m_nHeight, -12);
}

TEST_F(TextStyleDialog, SavingAStyleAddsItToTheLibraryOrReplacesItWhenTheUserSaysYes) {
  {
    auto dlg = Open(5);
    dlg->OnSaveStyle();
    EXPECT_EQ(ui.Texts().back(),
              "Chorus has been successfully added to text styles library and can be imported to each VEZ document.");
  }
  // Same name but another height: the dialogs opened below save a style whose name the library
  // holds with height -18, which brings up the question.
  score.Set(5, Style("Chorus", -40, 0x0000FF));
  // No has to come first. It must find the -18 from the first save still in the file; after Yes
  // the file holds -40 and a refusal could not be told from a replacement.
  for (const int answer : {kIdNo, kIdYes}) {
    SCOPED_TRACE(answer);
    ui.Clear();
    ui.Answer(answer);
    auto dlg = Open(5);
    dlg->OnSaveStyle();
    ASSERT_GE(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].caption, "Text style exists");
    // A second message follows the question only when the style was really saved.
    EXPECT_EQ(ui.Messages().size(), answer == kIdYes ? 2u : 1u);
    CTextStyleLib file = Empty();
    ASSERT_TRUE(LoadTextStyleFile(library, &file));
    ASSERT_EQ(file.Count(), 1);
    EXPECT_EQ(ReadLogFont(file.Get(0)->m_aFont.data()).m_nHeight, answer == kIdYes ? -40 : -18);
  }
}

TEST_F(TextStyleDialog, LoadingAddsOnlyStylesTheScoreDoesNotHoldAlready) {
  CTextStyleLib file = Empty();
  file.Add(Style("Chorus", -18, 0x0000FF, 700));  // the score's style in another weight: the same
  file.Add(Style("Verse", -12, 0x0000FF));        // the score's name in another colour: a new style
  file.Add(Style("Refrain", -14));
  ASSERT_TRUE(SaveTextStyleFile(library, file));
  auto dlg = Open(6);
  dlg->OnLoadStyles();
  // Styles are compared by TextStylesEqual and not by name. Chorus differs only in weight and is
  // passed over, while Verse differs in colour and comes in as a second style of that name: seven
  // styles plus two.
  EXPECT_EQ(Names(*dlg), (std::vector<std::string>{" Default", " Lyric", " Title (header)", " Composer name (header)",
                                                   " Instrument name", "Chorus", "Verse", "Verse", "Refrain"}));
  EXPECT_EQ(dlg->Current(), 6) << "the selection stays where it was";
}

TEST_F(TextStyleDialog, ALyricCanOnlyChangeItsFontOrLoadStyles) {
  auto dlg = Open(kStyleLyric, true);
  for (int id : {kTextStyleList, kAddStyle, kDeleteStyle, kSaveStyle}) EXPECT_FALSE(Enabled(*dlg, id)) << id;
  for (int id : {kModifyStyle, kLoadStyles, IDC_OK, IDC_CANCEL}) EXPECT_TRUE(Enabled(*dlg, id)) << id;
  // The font answer goes to the lyric style itself, so its colour changes and the selection does
  // not move.
  dlg->OnModifyStyle();
  EXPECT_EQ(dlg->Current(), kStyleLyric);
  EXPECT_EQ(dlg->WorkingStyle(kStyleLyric)->m_dwColor, 0x123456u);
}

// The example pane shows the example text in the chosen style's colour on white; choosing
// another style redraws it.
TEST_F(TextStyleDialog, TheExampleShowsTheTextInTheChosenStyle) {
  // Ink of a pure colour on white keeps that channel full and takes the others down (the
  // edges are blended); white is all three full.
  enum Ink { red, green, white };
  auto count = [](const QImage& image, Ink ink) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // The limits leave out pale edge pixels: red blended half with white is about (255, 128,
        // 128) and counts as neither ink nor white. Only strongly coloured pixels count, so the
        // other ink can be expected to be exactly 0.
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        if (ink == white)
          n += r == 255 && g == 255 && b == 255;
        else if (ink == red)
          n += r > 200 && g < 128 && b < 128;
        else
          n += g > 200 && r < 128 && b < 128;
      }
    return n;
  };
  auto dlg = Open(5, false, "Alleluia");
  EXPECT_GT(count(dlg->Example(), red), 20);
  EXPECT_EQ(count(dlg->Example(), green), 0);
  EXPECT_GT(count(dlg->Example(), white), dlg->Example().width() * dlg->Example().height() / 2);
  auto* list = dlg->Item<QListWidget>(kTextStyleList);
  // The row is found by its text, so the test does not depend on the order in which the list shows
  // the styles. Setting the current row stands for the user's choice, and Current then gives the
  // style's index, 6.
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == "Verse") list->setCurrentRow(row);
  EXPECT_EQ(dlg->Current(), 6);
  EXPECT_EQ(count(dlg->Example(), red), 0);
  EXPECT_GT(count(dlg->Example(), green), 20);
}

// ---- Style name and Text Style Library ----------------------------------------------------------

TEST(StyleNameDialog, OkHandsBackTheNameTyped) {
  CStyleNameDlg dlg("");
  dlg.SetDlgItemText(1152, "Bridge");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.m_strName, "Bridge");
}

TEST(TextStyleLibraryDialog, RemovedStylesLeaveTheFileListAndCancelPutsThemBackAtItsEnd) {
  CTextStyleLib file = Empty();
  for (const char* name : {"A", "B", "C", "D"}) file.Add(Style(name, -10));
  // Sets the state of every row, so names that are not given are deselected and each call replaces
  // the selection before it.
  auto select = [](CTextStylesLibDialog& dlg, std::vector<std::string> names) {
    auto* list = dlg.Item<QListWidget>(2034);
    for (int row = 0; row < list->count(); ++row)
      list->item(row)->setSelected(std::find(names.begin(), names.end(), list->item(row)->text().toStdString()) !=
                                   names.end());
  };
  auto namesOf = [](const CTextStyleLib& l) {
    std::string s;
    for (int i = 0; i < l.Count(); ++i) s += l.Get(i)->m_strName;
    return s;
  };
  {
    CTextStylesLibDialog dlg(file);
    // Neighbours are the delicate case: once B is gone C moves into its row, so a removal that
    // simply stepped on to the next row would miss it.
    select(dlg, {"B", "C"});  // two neighbours
    dlg.OnRemove();
    // The removal reaches the caller's list at once, before OK, which is why Cancel has something
    // to put back.
    EXPECT_EQ(namesOf(file), "AD");
    EXPECT_EQ(dlg.Item<QListWidget>(2034)->count(), 2);
    dlg.Item<QPushButton>(IDC_CANCEL)->click();
    // B and C return behind D and keep their order between themselves; their old places are not
    // restored.
    EXPECT_EQ(namesOf(file), "ADBC");
  }
  CTextStylesLibDialog dlg(file);
  // The list now reads A, D, B, C. The names are given in the opposite order here to show that the
  // order of the result does not come from the selection.
  select(dlg, {"C", "A"});
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(namesOf(dlg.m_chosen), "AC") << "in the file's order";
}

}  // namespace
}  // namespace vuvoze::test
