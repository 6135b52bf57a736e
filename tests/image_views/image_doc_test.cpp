// The image document: opening files of one or many pages (more than 32 with a warning and a
// save that never drops pages silently), the save formats and their rules, undo and redo,
// pages, rotation and the deskew line, selection rectangles clipped to the page, the
// clipboard, conversion to black and white, and the settings the tools keep.
#include <QPushButton>
#include <QSlider>
#include <cstring>
#include <fstream>

#include "image_views/image_views_fixture.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/rotate.h"
#include "imagewin/image_doc.h"
#include "imagewin/rotate_dlg.h"
#include "imagewin/threshold_dlg.h"
#include "platform/core/memory.h"
#include "platform/gfx/dib_clipboard.h"

namespace fs = std::filesystem;

namespace vuvoze::test {
namespace {

class ImageDoc : public ImageViewsTest {
 protected:
  // A document opened on path (the template names it after its file, as here).
  std::unique_ptr<CImageDoc> Open(const fs::path& path) {
    auto doc = std::make_unique<CImageDoc>(m_env);
    if (!doc->OnOpenDocument(path.string())) return nullptr;
    doc->SetPathName(path.string());
    return doc;
  }
  int PagesIn(const fs::path& path) {
    int count = 0;
    return GetImageFilePageCount(path, &count) == kImgOk ? count : -1;
  }
  bool Run(CImageDoc& doc, uint32_t id) {
    CCmdUI ui(id);
    if (!doc.OnCmdMsg(id, &ui) || !ui.m_bEnabled) return false;
    return doc.OnCmdMsg(id, nullptr);
  }
  bool Enabled(CImageDoc& doc, uint32_t id) {
    CCmdUI ui(id);
    return doc.OnCmdMsg(id, &ui) && ui.m_bEnabled;
  }
};

TEST_F(ImageDoc, OpensEveryPageOfAFileAsOneDocument) {
  auto doc = Open(WriteTiff("three.tif", 3, 70, 50));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPageCount(), 3);
  EXPECT_EQ(doc->GetCurrentPageIndex(), 0);
  EXPECT_EQ(doc->GetSaveFormat(), kSaveTiffG4);  // the file's own compression
  EXPECT_TRUE(doc->AreAllPagesBilevel());
  ImagePtr second = SamplePage(70, 50, 1);
  EXPECT_TRUE(SamePixels(doc->GetPage(1), second.get()));
  EXPECT_TRUE(m_ui.Texts().empty());
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(ImageDoc, FilesThatAreNoPageImagesAreRefusedWithTheirMessage) {
  const fs::path text = m_dir / "letter.tif";
  std::ofstream(text) << "Dear reader";
  // A compressed bitmap: BM header with compression 1 (RLE8).
  std::vector<uint8_t> bmp(14 + 40 + 1024 + 16, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLE32(&bmp[2], uint32_t(bmp.size()));
  bmp[10] = 14 + 40 + 4;
  bmp[14] = 40;
  bmp[18] = 4;
  bmp[22] = 4;
  bmp[26] = 1;
  bmp[28] = 8;
  bmp[30] = 1;
  const fs::path rle = m_dir / "packed.bmp";
  WriteBytes(rle, bmp);
  const fs::path empty = m_dir / "empty.tif";
  std::ofstream(empty).close();
  // A Group 4 page whose coded rows are damaged (its directory, after them, is whole), and the
  // same file cut short before its directory.
  const fs::path damaged = WriteTiff("damaged.tif", 1);
  std::vector<uint8_t> bytes = ReadBytes(damaged);
  const size_t directory = size_t(GetLE32(bytes.data() + 4));
  ASSERT_GT(directory, 8u);
  std::fill(bytes.begin() + 8, bytes.begin() + long(directory), 0x00);
  WriteBytes(damaged, bytes);
  const fs::path cut = m_dir / "cut.tif";
  WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(directory)));
  // Each message says what is wrong with the file.
  auto cannotOpen = [](const fs::path& p, const std::string& why) { return "Cannot open " + p.string() + ":\n" + why; };
  struct Case {
    fs::path path;
    std::string message;
  } cases[] = {
      {text, cannotOpen(text, "It is not a BMP or TIFF image file.")},
      {empty, cannotOpen(empty, "The file is empty.")},
      {rle, Message(63057)},
      {m_dir / "missing.tif", cannotOpen(m_dir / "missing.tif", "No such file or directory.")},
      {damaged, cannotOpen(damaged, "Page 1 is damaged.")},
      {cut, cannotOpen(cut,
                       "It is a damaged TIFF file: it was cut short before its first page directory (at "
                       "byte " +
                           std::to_string(directory) + " of a file of " + std::to_string(directory) + " bytes).")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    m_ui.Clear();
    EXPECT_EQ(Open(c.path), nullptr);
    EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{c.message});
    // Asked before the file is opened, the same.
    EXPECT_EQ(CImageDoc::OpenProblem(c.path.string()), c.message);
  }
  EXPECT_EQ(CImageDoc::OpenProblem(WriteTiff("whole.tif", 2).string()), "");
}

TEST_F(ImageDoc, AFortyPageFileOpensThirtyTwoWithAWarningAndIsNeverCutSilently) {
  const fs::path path = WriteTiff("book.tif", 40, 30, 20);
  auto doc = Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPageCount(), 32);
  EXPECT_EQ(doc->GetFilePageCount(), 40);
  ASSERT_EQ(m_ui.Messages().size(), 1u);
  EXPECT_NE(m_ui.Messages()[0].text.find("book.tif holds 40 pages"), std::string::npos);
  ImagePtr last = SamplePage(30, 20, 31);
  EXPECT_TRUE(SamePixels(doc->GetPage(31), last.get()));

  // Save asks for a new name instead of writing over the file; cancelled, nothing changes.
  m_ui.Clear();
  doc->SetModifiedFlag(true);
  ASSERT_TRUE(Run(*doc, ID_IMAGE_FILE_SAVE));
  EXPECT_EQ(m_ui.SaveRequests().size(), 1u);
  EXPECT_EQ(PagesIn(path), 40);
  EXPECT_TRUE(doc->IsModified());

  // The same file chosen again: asked, and No leaves it whole (the dialog comes back).
  m_ui.Clear();
  m_ui.AnswerSave(path.string(), 2);
  m_ui.Answer(kIdNo);
  m_ui.AnswerCancel();
  EXPECT_FALSE(doc->DoSave(path.string(), true));
  EXPECT_EQ(m_ui.SaveRequests().size(), 2u);
  ASSERT_EQ(m_ui.Messages().size(), 1u);
  EXPECT_NE(m_ui.Messages()[0].text.find("only those 32"), std::string::npos);
  EXPECT_EQ(PagesIn(path), 40);

  // Closing with Yes to "save changes" writes through the same question.
  m_ui.Clear();
  m_ui.Answer(kIdNo);
  EXPECT_FALSE(doc->OnSaveDocument(path.string()));
  EXPECT_EQ(PagesIn(path), 40);

  // A new name keeps the original and writes the 32 pages there.
  const fs::path copy = m_dir / "book32";
  m_ui.Clear();
  m_ui.AnswerSave(copy.string(), 2);
  EXPECT_TRUE(doc->DoSave(path.string(), true));
  EXPECT_EQ(PagesIn(path), 40);
  EXPECT_EQ(PagesIn(copy.string() + ".tif"), 32);
  EXPECT_EQ(doc->GetPathName(), copy.string() + ".tif");
  EXPECT_FALSE(doc->IsModified());

  // Agreeing to write over the original is the user's choice, and then it holds 32 pages.
  auto again = Open(path);
  ASSERT_NE(again, nullptr);
  m_ui.Clear();
  m_ui.AnswerSave(path.string(), 2);
  m_ui.Answer(kIdYes);
  EXPECT_TRUE(again->DoSave(path.string(), true));
  EXPECT_EQ(PagesIn(path), 32);
  // From then on the file holds what the document holds: saving asks nothing.
  m_ui.Clear();
  EXPECT_TRUE(again->DoSave(path.string(), true));
  EXPECT_TRUE(m_ui.Messages().empty());
  EXPECT_TRUE(m_ui.SaveRequests().empty());
}

TEST_F(ImageDoc, SaveRulesChooseCheckAndWriteTheFormats) {
  ImagePtr grey = GreyPage(50, 40);
  ImagePtr bw1 = SamplePage(50, 40, 1), bw2 = SamplePage(50, 40, 2);
  struct Step {
    int filter;        // filter chosen in the save dialog (0 none, 1 PackBits, 2 G4, 3 BMP)
    uint32_t message;  // message shown after it (0: none, the file is written)
  };
  struct Case {
    const char* name;
    std::vector<const EngineImage*> pages;
    int offered;  // the filter the dialog first shows
    std::vector<Step> steps;
    std::vector<int> compressions;  // of the file written (empty for a bitmap)
    const char* extension;
  } cases[] = {
      {"grey page, PackBits by default", {grey.get()}, 1, {{1, 0}}, {32773}, ".tif"},
      {"grey page as G4 refused, then uncompressed", {grey.get()}, 1, {{2, 63058}, {0, 0}}, {1}, ".tif"},
      {"two pages, G4 by default", {bw1.get(), bw2.get()}, 2, {{2, 0}}, {4, 4}, ".tif"},
      {"two pages as a bitmap refused, then PackBits",
       {bw1.get(), bw2.get()},
       2,
       {{3, 63059}, {1, 0}},
       {32773, 32773},
       ".tif"},
      {"one bilevel page as a bitmap", {bw1.get()}, 1, {{3, 0}}, {}, ".bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageDoc doc(m_env);
    for (const EngineImage* p : c.pages) ASSERT_TRUE(doc.SetPage(doc.GetPageCount(), p));
    doc.SetTitle("Scanned");
    m_ui.Clear();
    const fs::path target = m_dir / c.name;
    for (const Step& s : c.steps) m_ui.AnswerSave((target.string() + ".whatever"), s.filter);
    ASSERT_TRUE(Run(doc, ID_IMAGE_FILE_SAVE_AS));
    ASSERT_EQ(m_ui.SaveRequests().size(), c.steps.size());
    EXPECT_EQ(m_ui.SaveRequests()[0].filterIndex, c.offered);
    EXPECT_EQ(m_ui.SaveRequests()[0].fileName, "Scanned");
    std::vector<std::string> messages;
    for (const Step& s : c.steps)
      if (s.message) messages.push_back(Message(s.message));
    EXPECT_EQ(m_ui.Texts(), messages);
    const fs::path written = target.string() + c.extension;
    EXPECT_EQ(doc.GetPathName(), written.string());
    EXPECT_EQ(m_saveFolder, m_dir.string());
    if (c.compressions.empty()) {
      int format = 0;
      ShellPtr back = LoadImageFile(written, &format);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(format, kSaveBmp);
      EXPECT_TRUE(SamePixels(GetListItem(back.get(), 0), c.pages[0]));
    } else {
      EXPECT_EQ(TiffCompressions(written), c.compressions);
      int format = 0;
      ShellPtr back = LoadImageFile(written, &format);
      ASSERT_NE(back, nullptr);
      for (size_t i = 0; i < c.pages.size(); ++i) EXPECT_TRUE(SamePixels(GetListItem(back.get(), int(i)), c.pages[i]));
    }
  }
}

TEST_F(ImageDoc, SavingAFileOfAFormatItDoesNotWriteOffersOneAndFailuresKeepTheChanges) {
  // An LZW file opens with its own format, which saving does not write: Save As offers PackBits
  // for one page, without a message.
  ImagePtr page = SamplePage(40, 30, 3);
  TiffPage lzw;
  lzw.width = 40;
  lzw.height = 30;
  lzw.compression = 5;
  lzw.rows = PackedRows(page.get());
  const fs::path path = m_dir / "lzw.tif";
  ASSERT_TRUE(WriteTiffFixture(path, {lzw}));
  auto doc = Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetSaveFormat(), 5);
  doc->SetModifiedFlag(true);
  m_ui.AnswerCancel();
  ASSERT_TRUE(Run(*doc, ID_IMAGE_FILE_SAVE_AS));
  ASSERT_EQ(m_ui.SaveRequests().size(), 1u);
  EXPECT_EQ(m_ui.SaveRequests()[0].filterIndex, 1);
  EXPECT_EQ(m_ui.SaveRequests()[0].fileName, "lzw");
  EXPECT_TRUE(m_ui.Texts().empty());
  EXPECT_TRUE(doc->IsModified());

  // A folder that does not exist: the write fails, is reported, and the document stays modified.
  m_ui.Clear();
  m_ui.AnswerSave((m_dir / "no/such/folder/page.tif").string(), 2);
  EXPECT_FALSE(doc->DoSave("", true));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{Message(24680)});
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetPathName(), path.string());
}

TEST_F(ImageDoc, UndoAndRedoOfAnEditBelongToTheCurrentPage) {
  auto doc = Open(WriteTiff("two.tif", 2));
  ASSERT_NE(doc, nullptr);
  ImagePtr original = SamplePage(60, 40, 0);
  EXPECT_FALSE(Enabled(*doc, ID_EDIT_UNDO));
  ASSERT_TRUE(Run(*doc, ID_IMAGE_INVERT));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Px(doc->GetCurrentPage(), 0, 0), 0);  // the frame is paper now
  EXPECT_TRUE(Enabled(*doc, ID_EDIT_UNDO));
  EXPECT_FALSE(Enabled(*doc, ID_EDIT_REDO));
  ASSERT_TRUE(Run(*doc, ID_EDIT_UNDO));
  EXPECT_TRUE(SamePixels(doc->GetCurrentPage(), original.get()));
  EXPECT_FALSE(Enabled(*doc, ID_EDIT_UNDO));
  ASSERT_TRUE(Run(*doc, ID_EDIT_REDO));
  EXPECT_EQ(Px(doc->GetCurrentPage(), 0, 0), 0);
  EXPECT_TRUE(Enabled(*doc, ID_EDIT_UNDO));
  // A change of page drops both.
  ASSERT_TRUE(Run(*doc, ID_VIEW_NEXT_PAGE));
  EXPECT_EQ(doc->GetCurrentPageIndex(), 1);
  EXPECT_FALSE(Enabled(*doc, ID_EDIT_UNDO));
  EXPECT_FALSE(Enabled(*doc, ID_EDIT_REDO));
  EXPECT_FALSE(Enabled(*doc, ID_VIEW_NEXT_PAGE));
  EXPECT_TRUE(Enabled(*doc, ID_VIEW_PREV_PAGE));
  // The first page keeps its edit.
  EXPECT_EQ(Px(doc->GetPage(0), 0, 0), 0);
}

TEST_F(ImageDoc, DeletingThePageAtTheEndMakesTheFirstPageCurrent) {
  auto doc = Open(WriteTiff("three.tif", 3));
  ASSERT_NE(doc, nullptr);
  doc->ChangePage(2);
  ASSERT_TRUE(Run(*doc, ID_IMAGE_DELETE_PAGE));
  EXPECT_EQ(doc->GetPageCount(), 2);
  EXPECT_EQ(doc->GetCurrentPageIndex(), 0);
  ASSERT_TRUE(Run(*doc, ID_IMAGE_DELETE_PAGE));
  EXPECT_EQ(doc->GetPageCount(), 1);
  ImagePtr second = SamplePage(60, 40, 1);
  EXPECT_TRUE(SamePixels(doc->GetCurrentPage(), second.get()));
  EXPECT_FALSE(Enabled(*doc, ID_IMAGE_DELETE_PAGE));
}

// File > Save (Ctrl+S) of a file another program wrote in a compression the document does not
// write saves it where it is, its pages unchanged, in Group 4 (pages of black and white) or
// PackBits (one page), without a dialog or a message: it had opened Save As.
TEST_F(ImageDoc, SaveWritesAFileOfAnotherCompressionInPlace) {
  ImagePtr a = SamplePage(40, 30, 3), b = SamplePage(40, 30, 4);
  auto fixture = [](const EngineImage* image, int compression) {
    TiffPage p;
    p.width = ImgGetWidth(image);
    p.height = ImgGetHeight(image);
    p.compression = compression;
    p.rows = PackedRows(image);
    return p;
  };
  struct Case {
    const char* name;
    int compression;  // as another program wrote it: 5 LZW, 8 Deflate, 3 Group 3
    std::vector<const EngineImage*> pages;
    std::vector<int> written;
  } cases[] = {
      {"one LZW page", 5, {a.get()}, {kSaveTiffPackBits}},
      {"two Deflate pages", 8, {a.get(), b.get()}, {kSaveTiffG4, kSaveTiffG4}},
      {"one Group 3 page", 3, {b.get()}, {kSaveTiffPackBits}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TiffPage> pages;
    for (const EngineImage* p : c.pages) pages.push_back(fixture(p, c.compression));
    const fs::path path = m_dir / (std::string(c.name) + ".tif");
    ASSERT_TRUE(WriteTiffFixture(path, pages));
    auto doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSaveFormat(), c.compression);
    doc->SetModifiedFlag(true);
    m_ui.Clear();
    ASSERT_TRUE(Run(*doc, ID_IMAGE_FILE_SAVE));
    EXPECT_TRUE(m_ui.SaveRequests().empty()) << "a save dialog came";
    EXPECT_TRUE(m_ui.Texts().empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path.string());
    EXPECT_EQ(TiffCompressions(path), c.written);
    ShellPtr back = LoadImageFile(path, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(GetListCount(back.get()), int(c.pages.size()));
    for (size_t i = 0; i < c.pages.size(); ++i) EXPECT_TRUE(SamePixels(GetListItem(back.get(), int(i)), c.pages[i]));
  }
}

// The pages deleted in the window are meant to go: File > Save writes the rest over the file
// at once, without the warning about pages that were never opened and without a save dialog.
TEST_F(ImageDoc, SavingAfterDeletePageWritesTheRestOverTheFileWithoutAQuestion) {
  const fs::path path = WriteTiff("three.tif", 3);
  auto doc = Open(path);
  ASSERT_NE(doc, nullptr);
  doc->ChangePage(1);
  ASSERT_TRUE(Run(*doc, ID_IMAGE_DELETE_PAGE));
  ASSERT_EQ(doc->GetPageCount(), 2);
  m_ui.Clear();
  ASSERT_TRUE(Run(*doc, ID_IMAGE_FILE_SAVE));
  EXPECT_TRUE(m_ui.Texts().empty()) << m_ui.Texts().front();
  EXPECT_TRUE(m_ui.SaveRequests().empty()) << "a save dialog came";
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(PagesIn(path), 2);
  ShellPtr back = LoadImageFile(path, nullptr);
  ASSERT_NE(back, nullptr);
  for (int i : {0, 1}) {
    ImagePtr expected = SamplePage(60, 40, i == 0 ? 0 : 2);
    EXPECT_TRUE(SamePixels(GetListItem(back.get(), i), expected.get())) << "page " << i;
  }
}

// Save As opens beside the page's own file, not in the folder pages were last saved to; a
// page without a file (scanned, not saved yet) opens there.
TEST_F(ImageDoc, SaveAsStartsInTheFolderOfThePagesFile) {
  fs::create_directories(m_dir / "songs");
  const fs::path path = m_dir / "songs" / "waltz.tif";
  fs::rename(WriteTiff("waltz.tif", 1), path);
  m_saveFolder = (m_dir / "elsewhere").string();
  auto doc = Open(path);
  ASSERT_NE(doc, nullptr);
  m_ui.AnswerCancel();
  ASSERT_TRUE(Run(*doc, ID_IMAGE_FILE_SAVE_AS));
  ASSERT_EQ(m_ui.SaveRequests().size(), 1u);
  EXPECT_EQ(m_ui.SaveRequests()[0].folder, (m_dir / "songs").string());
  EXPECT_EQ(m_ui.SaveRequests()[0].fileName, "waltz");

  m_ui.Clear();
  CImageDoc scanned(m_env);
  ImagePtr page = SamplePage(60, 40, 0);
  ASSERT_TRUE(scanned.SetPage(0, page.get()));
  m_ui.AnswerCancel();
  ASSERT_TRUE(Run(scanned, ID_IMAGE_FILE_SAVE_AS));
  ASSERT_EQ(m_ui.SaveRequests().size(), 1u);
  EXPECT_EQ(m_ui.SaveRequests()[0].folder, m_saveFolder);
}

// Where the mark in the top-left corner of a page went: 'l' bottom-left, 'r' top-right.
char MarkCorner(const EngineImage* page) {
  const int w = ImgGetWidth(page), h = ImgGetHeight(page);
  if (Px(page, 0, h - 1) == (GetImageBitCount(page) == 1 ? 1 : 0)) return 'l';
  if (Px(page, w - 1, 0) == (GetImageBitCount(page) == 1 ? 1 : 0)) return 'r';
  return '?';
}

TEST_F(ImageDoc, RotateLeftAndRightTurnBilevelAndGreyPagesAlike) {
  ImagePtr bw = MakeBilevel(30, 20, [](int x, int y) { return x < 3 && y < 3; });
  ImagePtr grey = MakeGrey(30, 20, [](int x, int y) { return x < 3 && y < 3 ? 0 : 255; });
  struct Case {
    const EngineImage* page;
    uint32_t command;
    char corner;
  } cases[] = {
      {bw.get(), ID_IMAGE_ROTATE_LEFT, 'l'},
      {bw.get(), ID_IMAGE_ROTATE_RIGHT, 'r'},
      {grey.get(), ID_IMAGE_ROTATE_LEFT, 'l'},
      {grey.get(), ID_IMAGE_ROTATE_RIGHT, 'r'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << GetImageBitCount(c.page) << " bits, command " << c.command);
    CImageDoc doc(m_env);
    ASSERT_TRUE(doc.SetPage(0, c.page));
    ASSERT_TRUE(Run(doc, c.command));
    EXPECT_EQ(ImgGetWidth(doc.GetCurrentPage()), 20);
    EXPECT_EQ(ImgGetHeight(doc.GetCurrentPage()), 30);
    EXPECT_EQ(MarkCorner(doc.GetCurrentPage()), c.corner);
    EXPECT_TRUE(doc.HasUndo());
  }
}

TEST_F(ImageDoc, TheRotateDialogTurnsByWholeDegreesAndIgnoresLessThanOne) {
  ImagePtr page = SamplePage(80, 60, 2);
  struct Case {
    const char* angle;
    bool expand;
    bool turned;
  } cases[] = {{"12.9", true, true}, {"0.4", true, false}, {"-7.5", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    CImageDoc doc(m_env);
    ASSERT_TRUE(doc.SetPage(0, page.get()));
    WhenModal([&](QWidget* w) {
      auto* dlg = dynamic_cast<CRotateDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      dlg->SetDlgItemText(1152, c.angle);
      dlg->Item<QWidget>(c.expand ? 1057 : 1056)->setProperty("checked", true);
      dlg->Item<QPushButton>(1)->click();
    });
    ASSERT_TRUE(Run(doc, ID_IMAGE_ROTATE_ANY));
    EXPECT_EQ(doc.HasUndo(), c.turned);
    if (!c.turned) {
      EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), page.get()));
      continue;
    }
    // The same turn through the library: 12 degrees expanding, -7 clipped in the frame.
    EngineImage expected;
    ASSERT_EQ(CopyImage(&expected, page.get()), kImgOk);
    if (c.expand) {
      RotateImage(&expected, 12);
    } else {
      Invert(&expected);
      ShearRotate(&expected, 7, 1);
      Invert(&expected);
    }
    EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), &expected));
  }
}

TEST_F(ImageDoc, TheDeskewLineTurnsThePageByItsWholeDegreesInItsFrame) {
  // A page with one line falling by 4 in 100 (2.29 degrees), like the line drawn along it.
  const int w = 800, h = 300;
  ImagePtr page = MakeBilevel(w, h, [](int x, int y) { return x >= 100 && x < 700 && y == 100 + (x - 100) * 4 / 100; });
  CImageDoc doc(m_env);
  ASSERT_TRUE(doc.SetPage(0, page.get()));
  // Horizontal and vertical lines change nothing.
  doc.DeskewByLine(0, 0, 100, 0);
  doc.DeskewByLine(10, 0, 10, 50);
  EXPECT_FALSE(doc.HasUndo());
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), page.get()));
  // (0, 0) to (100, 4): e = 360 - 2.29 = 357.71, rounded up to 358, turned by -358 within the
  // frame: 2 degrees counterclockwise, which leaves 0.29 degrees of the 2.29.
  doc.DeskewByLine(0, 0, 100, 4);
  EXPECT_TRUE(doc.HasUndo());
  EXPECT_EQ(ImgGetWidth(doc.GetCurrentPage()), w);
  EXPECT_EQ(ImgGetHeight(doc.GetCurrentPage()), h);
  const double slope = SlopeNear(doc.GetCurrentPage(), 400, 112, 0.29);
  EXPECT_NEAR(slope, 0.29, 0.1);
  ASSERT_TRUE(Run(doc, ID_EDIT_UNDO));
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), page.get()));
}

TEST_F(ImageDoc, RectanglesReachTheLibraryOnlyWhereTheyLieOnThePage) {
  ImagePtr page = SamplePage(60, 40, 4);
  CImageDoc doc(m_env);
  ASSERT_TRUE(doc.SetPage(0, page.get()));
  // Lifting a rectangle that reaches past every edge lifts the page itself.
  ASSERT_TRUE(doc.LiftSelection(-20, -10, 200, 100));
  ASSERT_NE(doc.GetFloating(), nullptr);
  EXPECT_TRUE(SamePixels(doc.GetFloating(), page.get()));
  EXPECT_TRUE(doc.DropFloating());
  // Wholly off the page: nothing lifted, nothing cropped, the page as it was.
  EXPECT_FALSE(doc.LiftSelection(70, 50, 90, 60));
  EXPECT_EQ(doc.GetFloating(), nullptr);
  EXPECT_FALSE(doc.CropToRect(-30, -30, -10, -10, true));
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), page.get()));
  EXPECT_FALSE(doc.CopyToClipboard(100, 100, 120, 120));
  // Partly on it, given corner first from the bottom right: the part on the page.
  ASSERT_TRUE(doc.CropToRect(50, 30, -5, -5, true));
  EXPECT_EQ(ImgGetWidth(doc.GetCurrentPage()), 50);
  EXPECT_EQ(ImgGetHeight(doc.GetCurrentPage()), 30);
  ImagePtr part = CropImage(page.get(), 0, 0, 50, 30);
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), part.get()));
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(ImageDoc, CopyAndPasteKeepThePixelsAndTakeThePagesKind) {
  ImagePtr page = SamplePage(60, 40, 5);
  CImageDoc doc(m_env);
  ASSERT_TRUE(doc.SetPage(0, page.get()));
  ASSERT_TRUE(doc.CopyToClipboard(10, 5, 90, 25));  // clipped to 10..60
  doc.SetEditMode(kEditLine);
  ASSERT_TRUE(doc.PasteFromClipboard());
  ASSERT_NE(doc.GetFloating(), nullptr);
  EXPECT_EQ(doc.GetEditMode(), kEditSelect);
  ImagePtr part = CropImage(page.get(), 10, 5, 50, 20);
  EXPECT_TRUE(SamePixels(doc.GetFloating(), part.get()));

  // On a grey page the same picture floats as grey levels.
  ImagePtr grey = GreyPage(60, 40);
  CImageDoc greyDoc(m_env);
  ASSERT_TRUE(greyDoc.SetPage(0, grey.get()));
  ASSERT_TRUE(greyDoc.PasteFromClipboard());
  ASSERT_EQ(GetImageBitCount(greyDoc.GetFloating()), 8);
  EXPECT_EQ(Px(greyDoc.GetFloating(), 0, 0), Px(part.get(), 0, 0) ? 0 : 255);

  // A floating selection is what Copy and Crop take.
  ASSERT_TRUE(doc.CropToRect(0, 0, 5, 5, true));
  EXPECT_EQ(doc.GetFloating(), nullptr);
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), part.get()));
}

// The copied rectangle goes to the clipboard with the page's own two colours, whichever way
// round the page keeps them, and with the rectangle's rows, given corner first from either end.
TEST_F(ImageDoc, CopyCarriesThePagesColoursAndTheRectanglesRows) {
  struct Case {
    const char* what;
    bool invertedPalette;
    int left, top, right, bottom;
  };
  const Case cases[] = {{"the usual colours", false, 10, 5, 40, 25},
                        {"white first, black second", true, 10, 5, 40, 25},
                        {"from the bottom right corner", true, 40, 25, 10, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr page = SamplePage(60, 40, 5);
    CImageDoc doc(m_env);
    ASSERT_TRUE(doc.SetPage(0, page.get()));
    EngineImage* held = doc.GetCurrentPage();
    uint8_t* palette = held->dib + GetLE32(held->dib);
    if (c.invertedPalette)
      for (int k = 0; k < 4; ++k) std::swap(palette[k], palette[4 + k]);
    ASSERT_TRUE(doc.CopyToClipboard(c.left, c.top, c.right, c.bottom));
    ImagePtr part = CropImage(held, 10, 5, 30, 20);
    ASSERT_NE(part, nullptr);
    const size_t rows = GetLE32(part->dib) + 8;  // a bilevel block's rows follow two colours
    const MemHandle dib = GetDibFromClipboard();
    ASSERT_NE(dib, 0u);
    const auto* bytes = static_cast<const uint8_t*>(MemLock(dib));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes + GetLE32(bytes), palette, 8), 0) << "the page's entries 0 and 1";
    ASSERT_EQ(MemSize(dib), part->dibSize);
    EXPECT_EQ(std::memcmp(bytes + rows, part->dib + rows, part->dibSize - rows), 0) << "the rectangle's rows";
    MemUnlock(dib);
    MemFree(dib);
  }
}

TEST_F(ImageDoc, AFloatingSelectionSurvivesAChangeOfPage) {
  auto doc = Open(WriteTiff("two.tif", 2));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->LiftSelection(0, 0, 10, 10));
  EXPECT_FALSE(Enabled(*doc, ID_IMAGE_INVERT));  // no edits of the page under a floating selection
  ASSERT_TRUE(Run(*doc, ID_VIEW_NEXT_PAGE));
  EXPECT_NE(doc->GetFloating(), nullptr);
  EXPECT_EQ(doc->GetCurrentPageIndex(), 1);
}

TEST_F(ImageDoc, ConvertingToBlackAndWhitePreviewsAndCancelLeavesTheGreyPage) {
  ImagePtr grey = GreyPage(40, 30);
  CImageDoc doc(m_env);
  ASSERT_TRUE(doc.SetPage(0, grey.get()));
  EXPECT_TRUE(Enabled(doc, ID_IMAGE_TO_BW));
  int shownBits = 0;
  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<CThresholdDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->item(2033)->isVisibleTo(dlg));
    dlg->m_slider->setValue(100);
    dlg->Item<QPushButton>(IDC_PREVIEW)->click();
    // While it is up again, the preview stands in the page's place.
    WhenModal([&, dlg](QWidget*) {
      shownBits = GetImageBitCount(doc.GetCurrentPage());
      dlg->Item<QPushButton>(2)->click();
    });
  });
  ASSERT_TRUE(Run(doc, ID_IMAGE_TO_BW));
  EXPECT_EQ(shownBits, 1);
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), grey.get()));
  EXPECT_FALSE(doc.IsModified());

  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<CThresholdDlg*>(w);
    dlg->m_slider->setValue(100);
    dlg->Item<QPushButton>(1)->click();
  });
  ASSERT_TRUE(Run(doc, ID_IMAGE_TO_BW));
  EXPECT_EQ(GetImageBitCount(doc.GetCurrentPage()), 1);
  EXPECT_EQ(Px(doc.GetCurrentPage(), 5, 12), 1);  // the dark band is ink
  EXPECT_EQ(Px(doc.GetCurrentPage(), 5, 2), 0);
  EXPECT_FALSE(Enabled(doc, ID_IMAGE_TO_BW));
  ASSERT_TRUE(Run(doc, ID_EDIT_UNDO));
  EXPECT_TRUE(SamePixels(doc.GetCurrentPage(), grey.get()));
}

TEST_F(ImageDoc, ToolSettingsComeFromTheSettingsBlockAndGoBackToIt) {
  m_docSettings[kImageDocPenWidth] = 7;
  m_docSettings[kImageDocSelectionRop] = 0xC6;
  m_docSettings[kImageDocSelectionRop + 1] = 0x00;
  m_docSettings[kImageDocSelectionRop + 2] = 0x88;
  m_docSettings[kImageDocPenColor] = 0xFF;
  m_docSettings[kImageDocPenColor + 1] = 0xFF;
  m_docSettings[kImageDocPenColor + 2] = 0xFF;
  std::vector<uint32_t> penButton;
  m_env.showPenColor = [&](uint32_t c) { penButton.push_back(c); };
  {
    CImageDoc doc(m_env);
    EXPECT_EQ(doc.GetPenWidth(), 7);
    EXPECT_EQ(doc.GetSelectionRop(), 0x008800C6u);
    EXPECT_EQ(doc.GetPenColor(), kPenWhite);
    EXPECT_EQ(doc.GetEditMode(), kEditSelect);
    ASSERT_TRUE(Run(doc, ID_PEN_SWITCH_BUTTON));
    EXPECT_EQ(doc.GetPenColor(), kPenBlack);
    ASSERT_TRUE(Run(doc, ID_IMAGE_TOOL_FIRST + kEditBrush));
    CCmdUI brush(ID_IMAGE_TOOL_FIRST + kEditBrush);
    doc.OnCmdMsg(brush.m_nID, &brush);
    EXPECT_EQ(brush.m_nCheck, 1);
  }
  EXPECT_EQ(penButton, std::vector<uint32_t>{kPenBlack});
  EXPECT_EQ(m_docSettings[kImageDocEditMode], kEditBrush);
  EXPECT_EQ(m_docSettings[kImageDocPenColor], 0);
}

}  // namespace
}  // namespace vuvoze::test
