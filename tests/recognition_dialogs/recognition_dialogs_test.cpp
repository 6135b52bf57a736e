// The recognition dialogs: the options shown and kept through the settings bytes, and the
// Begin Recognition page list: its rows, its buttons, grouping into parts, what OK hands on,
// files it refuses, and Save As, which replaces its target only with a whole file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "recognition/gui/part_name_dlg.h"
#include "recognition/gui/recog_option_controls.h"
#include "recognition/gui/recog_options_dlg.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;
using Block = std::array<uint8_t, kVezDocSettingsBytes>;

Block DefaultBlock() {
  Block b{};
  std::memcpy(b.data(), DefaultVezDocSettings(), b.size());
  return b;
}

fs::path Folder() {
  const fs::path dir = fs::temp_directory_path() / "recognition_dialogs";
  fs::create_directories(dir);
  return dir;
}

// A TIFF file of `pages` generated pages (a different staff count on each, so that pages can
// be told apart when read back).
std::string WriteTiff(const std::string& name, int pages) {
  std::vector<pagegen::Page> made;
  std::vector<const EngineImage*> images;
  for (int i = 0; i < pages; ++i) {
    std::string systems = "1n";
    for (int s = 0; s < i % 3; ++s) systems += ",1n";
    made.push_back(pagegen::MakePage(pagegen::ParseRecipe("dpi=100 systems=" + systems)));
  }
  for (const auto& p : made) images.push_back(p.image.get());
  const fs::path path = Folder() / name;
  EXPECT_EQ(SaveImages(path, images, kFormatTiffG4), 0);
  return path.string();
}

int PageCount(const std::string& path) {
  int count = 0;
  return GetImageFilePageCount(path, &count) == 0 ? count : -1;
}

bool Checked(CDialog& d, int id) { return d.Item<QCheckBox>(id)->isChecked(); }

TEST(RecognitionOptionsDialog, ShowsTheBlockAndKeepsChangesOnOkAndCancelAlike) {
  for (int button : {IDC_OK, IDC_CANCEL}) {
    SCOPED_TRACE(button);
    Block b = DefaultBlock();
    CRecogOptionsDlg dlg(b.data());
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(Checked(dlg, IDC_TRIPLETS));
    EXPECT_TRUE(Checked(dlg, IDC_TEXT));
    EXPECT_FALSE(Checked(dlg, IDC_HYMNAL_FONTS));
    EXPECT_EQ(dlg.Item<QComboBox>(IDC_LANGUAGE_LIST)->currentText(), "English");
    EXPECT_EQ(dlg.Item<QComboBox>(IDC_JOIN_OFFSET_LIST)->currentText(), "Within 1/4 of a notehead");
    EXPECT_EQ(dlg.Item<QComboBox>(IDC_FRETBOARD_LIST)->currentText(), "6");
    EXPECT_TRUE(dlg.item(IDC_JAZZ_FONTS)->isHidden());
    // Unticking Triplets disables Implied; unticking Text disables Lyrics and the language.
    EXPECT_TRUE(dlg.item(IDC_IMPLIED)->isEnabled());
    dlg.Item<QCheckBox>(IDC_TRIPLETS)->click();
    dlg.Item<QCheckBox>(IDC_TEXT)->click();
    EXPECT_FALSE(dlg.item(IDC_IMPLIED)->isEnabled());
    EXPECT_FALSE(dlg.item(IDC_LYRICS)->isEnabled());
    EXPECT_FALSE(dlg.item(IDC_LANGUAGE_LIST)->isEnabled());
    dlg.Item<QComboBox>(IDC_LANGUAGE_LIST)->setCurrentIndex(0);
    dlg.Item<QComboBox>(IDC_FRETBOARD_LIST)->setCurrentIndex(4);
    dlg.Item<QCheckBox>(IDC_HEAVY_BEAMS)->setChecked(true);
    dlg.Item<QPushButton>(button)->click();
    EXPECT_EQ(dlg.result(), button);
    const uint16_t word = RecogOptionWord(b.data());
    EXPECT_EQ(word & (kRecogTriplets | kRecogText), 0);
    EXPECT_EQ(b[kRecogTextLanguage], 0);
    EXPECT_EQ(b[kRecogFretboardStrings], 4);
    EXPECT_EQ(b[kRecogHeavyBeams], 1);
    EXPECT_EQ(b[kRecogRerunMark], 0);
  }
}

TEST(RecognitionOptionsDialog, NoFretboardStringsHidesTheChoiceAndKeepsItZero) {
  Block b = DefaultBlock();
  b[kRecogFretboardStrings] = 0;
  CRecogOptionsDlg dlg(b.data());
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.item(IDC_FRETBOARD_LIST)->isHidden());
  EXPECT_TRUE(dlg.item(IDC_FRETBOARD_LABEL)->isHidden());
  dlg.Item<QComboBox>(IDC_FRETBOARD_LIST)->setCurrentIndex(1);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(b[kRecogFretboardStrings], 0);
}

// The Begin Recognition dialog with a scripted Part Name dialog.
class TestBeginDlg : public CBeginRecognitionDlg {
 public:
  using CBeginRecognitionDlg::CBeginRecognitionDlg;
  bool AskPartName(QString& name) override {
    offered.push_back(name.toStdString());
    if (answers.empty()) return false;
    name = QString::fromStdString(answers.front());
    answers.erase(answers.begin());
    return true;
  }
  std::vector<std::string> offered;
  std::vector<std::string> answers;
};

class BeginRecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = WriteTiff("song.tif", 3);
    etude = WriteTiff("etude.tif", 1);
    ASSERT_TRUE(dlg.Create());
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < dlg.RowCount(); ++i) rows.push_back(dlg.RowText(i).toStdString());
    return rows;
  }
  bool Enabled(int id) const { return dlg.item(id)->isEnabled(); }

  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  Block block = DefaultBlock();
  CRecogPageList list;
  TestBeginDlg dlg{list, block.data()};
  std::string song, etude;
};

TEST_F(BeginRecognitionTest, RowsNameTheirPagesInTextOrder) {
  EXPECT_EQ(dlg.AddImageFile(song), 3);
  EXPECT_EQ(dlg.AddImageFile(etude), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"etude.tif", "song.tif p  1", "song.tif p  2", "song.tif p  3"}));
  EXPECT_EQ(dlg.RowItem(3)->m_nPage, 3);
  EXPECT_EQ(dlg.RowItem(3)->m_strPath, song);
  EXPECT_TRUE(ui.Messages().empty());
}

// The Preview and Options tabs show their page in one place: Begin Recognition and Cancel stay
// in sight on both, the dialog keeps its size, and nothing of the options shows on the
// preview.
TEST_F(BeginRecognitionTest, BothTabsKeepTheButtonsInSightAndTheDialogsSize) {
  dlg.resize(dlg.sizeHint());
  dlg.show();
  QApplication::processEvents();
  auto* tabs = dlg.Item<QTabBar>(IDC_TABS);
  ASSERT_NE(tabs, nullptr);
  const QSize size = dlg.size();
  auto buttonsInSight = [&] {
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
      if (b->text() == "&Begin Recognition" || b->text() == "&Cancel" || b->text() == "Cancel")
        if (!b->isVisible() || !dlg.rect().contains(QRect(b->mapTo(&dlg, QPoint(0, 0)), b->size()))) return false;
    return true;
  };
  auto optionTextShown = [&] {
    for (QLabel* l : dlg.findChildren<QLabel*>())
      if (l->isVisible() && l->text() == "Text language") return true;
    return false;
  };
  for (int round = 0; round < 2; ++round) {
    tabs->setCurrentIndex(kPreviewTab);
    QApplication::processEvents();
    EXPECT_TRUE(buttonsInSight()) << "preview, round " << round;
    EXPECT_FALSE(optionTextShown()) << "preview, round " << round;
    EXPECT_EQ(dlg.size(), size) << "preview, round " << round;
    tabs->setCurrentIndex(kOptionsTab);
    QApplication::processEvents();
    EXPECT_TRUE(buttonsInSight()) << "options, round " << round;
    EXPECT_TRUE(optionTextShown()) << "options, round " << round;
    EXPECT_EQ(dlg.size(), size) << "options, round " << round;
  }
}

TEST_F(BeginRecognitionTest, FilesThatCannotBeRecognisedAddNoRowAndSayWhy) {
  const fs::path text = Folder() / "notes.txt";
  std::ofstream(text) << "not a picture";
  // A bitmap whose rows are run-length compressed.
  const fs::path rle = Folder() / "rle.bmp";
  {
    std::array<uint8_t, 54 + 1024> bmp{};
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[2] = uint8_t(bmp.size() & 0xFF);
    bmp[3] = uint8_t(bmp.size() >> 8);
    bmp[10] = 54 + 0;  // pixels right after the headers (a palette would follow in a real one)
    bmp[14] = 40;
    bmp[18] = 8;  // 8 x 8 pixels
    bmp[22] = 8;
    bmp[26] = 1;  // one plane
    bmp[28] = 8;  // 8 bits a pixel
    bmp[30] = 1;  // run-length compressed
    std::ofstream(rle, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  }
  // Each is named with its own reason (all had been called "a color image" but the bitmap).
  struct Case {
    fs::path file;
    const char* reason;
  } cases[] = {{text, "it is not a BMP or TIFF image file"},
               {rle, "it is a compressed bitmap, which the program does not read"},
               {Folder() / "missing.tif", "No such file or directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    ui.Clear();
    EXPECT_EQ(dlg.AddImageFile(c.file.string()), 0);
    EXPECT_EQ(dlg.RowCount(), 0);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "This file cannot be recognised and was not added to the list:\n" +
                                         c.file.string() + ": " + c.reason + ".");
  }
}

TEST_F(BeginRecognitionTest, ButtonsFollowTheSelectionAndTheKindsOfRows) {
  dlg.AddImageFile(song);
  dlg.AddImageFile(etude);  // rows: etude, song 1, song 2, song 3
  struct Case {
    std::vector<int> selected;
    bool remove, up, down, group;
  } cases[] = {
      {{}, false, false, false, false},
      {{0}, true, false, true, true},
      {{3}, true, true, false, true},
      {{1, 2}, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.size());
    dlg.SelectRows(c.selected);
    EXPECT_EQ(Enabled(IDC_REMOVE_FILES), c.remove);
    EXPECT_EQ(Enabled(IDC_MOVE_UP), c.up);
    EXPECT_EQ(Enabled(IDC_MOVE_DOWN), c.down);
    EXPECT_EQ(Enabled(IDC_GROUP), c.group);
    EXPECT_TRUE(Enabled(IDC_SAVE_AS));
    EXPECT_TRUE(Enabled(IDC_OK)) << "pages only";
  }
  // Grouping the song's pages proposes its name; the group row reads as a part.
  dlg.SelectRows({1, 2, 3});
  dlg.answers = {"song"};
  dlg.OnGroupToPart();
  EXPECT_EQ(dlg.offered, std::vector<std::string>{"song"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"etude.tif", "PART: song"}));
  EXPECT_EQ(dlg.SelectedRows(), std::vector<int>{1});
  // A group and a page: no grouping, and no recognition of a mixed list.
  dlg.SelectRows({0, 1});
  EXPECT_FALSE(Enabled(IDC_GROUP));
  EXPECT_FALSE(Enabled(IDC_OK));
}

TEST_F(BeginRecognitionTest, RemoveAndMoveKeepRowsAndTheirPagesTogether) {
  dlg.AddImageFile(song);  // song 1, 2, 3
  dlg.SelectRows({1, 2});
  dlg.OnMoveUp();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"song.tif p  2", "song.tif p  3", "song.tif p  1"}));
  EXPECT_EQ(dlg.RowItem(2)->m_nPage, 1);
  EXPECT_EQ(dlg.SelectedRows(), (std::vector<int>{0, 1}));
  dlg.OnMoveUp();  // the first row cannot go higher: nothing moves
  EXPECT_EQ(dlg.RowItem(0)->m_nPage, 2);
  dlg.SelectRows({0});
  dlg.OnMoveDown();
  EXPECT_EQ(dlg.RowItem(1)->m_nPage, 2);
  EXPECT_EQ(dlg.SelectedRows(), std::vector<int>{1});
  dlg.SelectRows({1, 2});
  dlg.OnRemoveFiles();
  EXPECT_EQ(Rows(), std::vector<std::string>{"song.tif p  3"});
  EXPECT_EQ(dlg.SelectedRows(), std::vector<int>{0}) << "the row now at the first removed index, or the last";
}

TEST_F(BeginRecognitionTest, OkOverLoosePagesMakesOnePartNamedAfterTheFirstRow) {
  dlg.OnDropFiles({song, etude});
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  ASSERT_EQ(list.GetCount(), 5u);
  EXPECT_TRUE(list.At(0)->IsGroup());
  EXPECT_EQ(list.At(0)->m_strPath, "etude");
  EXPECT_EQ(list.At(1)->m_strPath, etude);
  EXPECT_EQ(list.At(4)->m_nPage, 3);
  EXPECT_TRUE(dlg.offered.empty()) << "the part name is asked only when the program says so";
  EXPECT_EQ(RecogOptionWord(block.data()) & kRecogAutoPreview, kRecogAutoPreview);
}

TEST_F(BeginRecognitionTest, OkOverGroupsHandsOnEachGroupFollowedByItsPages) {
  dlg.AddImageFile(song);
  dlg.AddImageFile(etude);
  dlg.SelectRows({0});
  dlg.answers = {"Etude"};
  dlg.OnGroupToPart();
  dlg.SelectRows({1, 2, 3});
  dlg.answers = {"Song"};
  dlg.OnGroupToPart();
  dlg.m_bAskPartName = true;  // not asked: the parts have their names
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  std::vector<std::string> handed;
  for (size_t i = 0; i < list.GetCount(); ++i)
    handed.push_back(list.At(i)->IsGroup()
                         ? "PART " + list.At(i)->m_strPath
                         : RecogFileName(list.At(i)->m_strPath) + " " + std::to_string(list.At(i)->m_nPage));
  EXPECT_EQ(handed, (std::vector<std::string>{"PART Etude", "etude.tif 1", "PART Song", "song.tif 1", "song.tif 2",
                                              "song.tif 3"}));
  EXPECT_EQ(list.At(0)->m_pGroup->GetCount(), 0u) << "a group's own list is emptied";
}

TEST_F(BeginRecognitionTest, ACancelledPartNameKeepsTheDialogOpenAndCancelStillKeepsTheOptions) {
  dlg.OnDropFiles({etude});
  dlg.m_bAskPartName = true;
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.offered, std::vector<std::string>{"etude"});
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(dlg.RowCount(), 1);
  EXPECT_TRUE(dlg.isVisible());
  const bool triplets = RecogOptionWord(block.data()) & kRecogTriplets;
  dlg.Item<QCheckBox>(IDC_TRIPLETS)->click();
  dlg.Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(dlg.result(), IDC_CANCEL);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(dlg.RowCount(), 0);
  EXPECT_EQ(bool(RecogOptionWord(block.data()) & kRecogTriplets), !triplets);
}

// Save As over a file that is itself in the list: the list then holds the saved file's pages,
// and the file holds every page in list order.
TEST_F(BeginRecognitionTest, SaveAsOverAListedFileReplacesItWithTheWholeList) {
  dlg.AddImageFile(song);
  dlg.AddImageFile(etude);
  ui.AnswerFiles({song});
  ASSERT_TRUE(dlg.OnSaveAs());
  EXPECT_EQ(PageCount(song), 4);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"song.tif p  1", "song.tif p  2", "song.tif p  3", "song.tif p  4"}));
  // Nothing is left beside it.
  int others = 0;
  for (const auto& e : fs::directory_iterator(Folder())) others += e.path().filename().string().rfind(".NWT", 0) == 0;
  EXPECT_EQ(others, 0);
}

// A save that cannot be finished (a listed page has gone) never touches the target: it keeps
// its pages, no work file stays, and the list is as it was.
TEST_F(BeginRecognitionTest, ASaveThatFailsLeavesTheTargetAndTheListAlone) {
  const std::string gone = WriteTiff("gone.tif", 1);
  const std::string target = WriteTiff("target.tif", 2);
  dlg.AddImageFile(etude);
  dlg.AddImageFile(gone);
  fs::remove(gone);
  ui.AnswerFiles({target});
  EXPECT_FALSE(dlg.OnSaveAs());
  EXPECT_EQ(PageCount(target), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"etude.tif", "gone.tif"}));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, target);
  for (const auto& e : fs::directory_iterator(Folder()))
    EXPECT_NE(e.path().filename().string().rfind(".NWT", 0), 0u) << e.path();
}

TEST(PageListSaveTarget, KeepsATiffNameAndGivesOthersOne) {
  EXPECT_EQ(PageListSaveTarget("/m/song.tif"), "/m/song.tif");
  EXPECT_EQ(PageListSaveTarget("/m/song.TIFF"), "/m/song.TIFF");
  EXPECT_EQ(PageListSaveTarget("/m/song.bmp"), "/m/song.tif");
  EXPECT_EQ(PageListSaveTarget("/m/song"), "/m/song.tif");
}

// The Part Name dialog offers the name it was given and hands back what was typed, up to 64
// characters; a longer name is refused with the standard message and the dialog stays open.
TEST(PartNameDialog, TakesANameOfAtMost64Characters) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  struct Case {
    int length;
    bool taken;
  };
  for (const Case& c : {Case{0, true}, Case{64, true}, Case{65, false}}) {
    SCOPED_TRACE(c.length);
    ui.Clear();
    CPartNameDlg dlg;
    dlg.m_strName = "Violin";
    dlg.show();  // fills the edit
    EXPECT_EQ(dlg.Item<QLineEdit>(IDC_PART_NAME)->text(), "Violin");
    dlg.Item<QLineEdit>(IDC_PART_NAME)->setText(QString(c.length, QChar('x')));
    dlg.Item<QPushButton>(IDC_OK)->click();
    if (c.taken) {
      EXPECT_TRUE(ui.Texts().empty());
      EXPECT_EQ(dlg.result(), IDC_OK);
      EXPECT_EQ(dlg.m_strName, QString(c.length, QChar('x')));
    } else {
      ASSERT_EQ(ui.Texts().size(), 1u);
      EXPECT_EQ(ui.Texts()[0], "Part Name: please enter no more than 64 characters.");
      EXPECT_EQ(dlg.result(), 0) << "still open";
      EXPECT_EQ(dlg.m_strName, "Violin") << "the name offered stays";
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
