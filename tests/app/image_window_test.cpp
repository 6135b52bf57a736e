// Page images in the program: a TIFF file opens in the image window with its page strip, the
// image menu reaches the document's and view's commands, the tool bar's pen button and width
// box follow the document, the scan commands wait for a scanner, and the window's settings
// outlive it; a PDF file opens as the pages Ghostscript makes of it.

#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <fstream>

#include <dlfcn.h>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "common/pdf_fixture.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "imagewin/image_view.h"
#include "imagewin/page_strip.h"
#include "platform/core/process.h"
#include "platform/core/resources.h"

namespace vuvoze::test {
namespace {

using ImageWindowTest = AppTest;

// A file of pages of width x height, each with a black square whose size grows with its page.
std::filesystem::path Pages(const std::filesystem::path& dir, int count) {
  std::vector<ImagePtr> pages;
  std::vector<const EngineImage*> raw;
  for (int i = 0; i < count; ++i) {
    pages.push_back(CreateImage(40, 60));
    for (int y = 0; y <= i * 5; ++y)
      for (int x = 0; x <= i * 5; ++x) SetBit(ImgGetRow(pages.back().get(), y), x);
    raw.push_back(pages.back().get());
  }
  const std::filesystem::path path = dir / "score pages.tif";
  EXPECT_EQ(SaveImages(path, raw, kFormatTiffG4), kImgOk);
  return path;
}

bool Enabled(CMainFrame& frame, uint32_t id) {
  CCmdUI ui(id);
  return frame.RouteUpdate(id, ui) && ui.m_bEnabled;
}

// Whether the shared library of that name is in the process, without loading it.
bool LibraryLoaded(const char* soname) {
  void* h = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// Libraries that only some work needs are not loaded by the start: libtiff comes with the
// first page image, the synthesizer with the first sound, and the toolkit's network module
// never (the single-instance channel is a plain local socket).
TEST_F(ImageWindowTest, StartingLoadsNoTiffSynthesizerOrNetworkLibraryAndTheFirstPageImageLoadsLibtiff) {
  // In a process of its own: another test of this run may have opened a page already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!Start()) std::_Exit(1);
        for (const char* lib : {"libtiff.so.6", "libfluidsynth.so.3", "libQt6Network.so.6"})
          if (LibraryLoaded(lib)) {
            std::fprintf(stderr, "%s loaded by the start\n", lib);
            std::_Exit(2);
          }
        // A page that was written before: making one here would load the library.
        const std::filesystem::path page = m_dir / "melody.tif";
        std::filesystem::copy_file(VUVOZE_SOURCE_DIR "/tests/recognition/engraved/melody.tif", page);
        if (App().OpenDocumentFile(page.string()) == nullptr) std::_Exit(3);
        std::_Exit(LibraryLoaded("libtiff.so.6") ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ImageWindowTest, ATiffOpensInTheImageWindowAndItsMenuReachesTheDocument) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  ASSERT_NE(App().OpenDocumentFile(Pages(m_dir, 3).string()), nullptr);
  auto* view = dynamic_cast<CImageView*>(f.GetActiveView());
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  EXPECT_EQ(doc->GetPageCount(), 3);
  EXPECT_EQ(view->PageStrip()->Caption(2).toStdString(), "score pages.tif, p. 3");
  EXPECT_EQ(f.CurrentMenuId(), 130u);
  // The image menu's commands are there and reach the document and the view.
  for (uint32_t id : {32771u, 141u, 142u, 143u, 34107u, 36u, 97u, 98u, 99u, 100u, 101u, 32805u, 32815u, 34106u})
    EXPECT_NE(f.FindMenuAction(id), nullptr) << id;
  EXPECT_TRUE(Enabled(f, ID_VIEW_NEXT_PAGE));
  EXPECT_FALSE(Enabled(f, ID_VIEW_PREV_PAGE));
  EXPECT_FALSE(Enabled(f, ID_IMAGE_TO_BW));  // the pages are black and white already
  ASSERT_TRUE(f.route(ID_VIEW_NEXT_PAGE));
  EXPECT_EQ(doc->GetCurrentPageIndex(), 1);
  ASSERT_TRUE(f.route(ID_IMAGE_INVERT));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(f.route(ID_EDIT_UNDO));
  // Scanning is offered from the image window too (the tests' SANE has its test backend).
  EXPECT_TRUE(Enabled(f, 32867));
  EXPECT_TRUE(Enabled(f, 32868));
  // The tool bar's width box shows the document's pen width, and a choice there reaches it.
  App().RunIdle();
  CLineWidthCombo* box = f.ImageBar()->WidthBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentData().toInt(), 4);
  box->setCurrentIndex(6);
  App().RunIdle();
  EXPECT_EQ(doc->GetPenWidth(), 10);
  doc->SetModifiedFlag(false);
  Stop();
  // What the window and its tools were left with is kept.
  EXPECT_EQ(g_ImageDocSettings.Byte(3), 10);
  EXPECT_EQ(g_ImageViewSettings.Byte(1), 6);
}

TEST_F(ImageWindowTest, APdfOpensAsTheTiffItsPagesBecomeOrSaysWhyNot) {
  if (process::RunProgram({"gs", "--version"}) != 0) GTEST_SKIP() << "Ghostscript is not installed";
  ASSERT_TRUE(Start());
  WriteSquaresPdf(m_dir / "Song.PDF", {18, 36, 54});
  std::ofstream(m_dir / "Song.tif") << "a file of the user's that must stay";
  std::ofstream(m_dir / "letter.pdf") << "Dear reader, this is no PDF.";
  // The PDF itself never becomes a document: its pages do, from a TIFF of a name of its own,
  // and that is the document opened.
  CDocumentBase* opened = App().OpenDocumentFile((m_dir / "Song.PDF").string());
  auto* view = dynamic_cast<CImageView*>(Frame().GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(opened, view->GetImageDoc());
  EXPECT_EQ(view->GetImageDoc()->GetPageCount(), 3);
  EXPECT_EQ(view->GetImageDoc()->GetPathName(), (m_dir / "Song-2.tif").string());
  EXPECT_EQ(view->PageStrip()->Caption(2).toStdString(), "Song-2.tif, p. 3");
  EXPECT_TRUE(Texts().empty());
  // A file Ghostscript cannot read gives the conversion's message, naming the PDF, and no
  // document.
  EXPECT_EQ(App().OpenDocumentFile((m_dir / "letter.pdf").string()), nullptr);
  EXPECT_EQ(Texts(),
            std::vector<std::string>{FormatString(65281, {(m_dir / "letter.pdf").string(), LoadString(63044)})});
  EXPECT_FALSE(std::filesystem::exists(m_dir / "letter.tif"));
  Stop();
}

// A page image that will not open closes nothing: with a sequence open, a damaged page is
// reported at once, without the question to close the sequence's windows first (which came,
// closed them, and then the page failed anyway); a page that opens still asks.
TEST_F(ImageWindowTest, APageImageThatWillNotOpenIsReportedBeforeAnyWindowIsClosed) {
  ASSERT_TRUE(Start());
  const std::filesystem::path damaged = Pages(m_dir, 1);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(damaged, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 16u);
  // The page's coded rows lie between the header and the directory after them.
  const size_t directory = size_t(GetLE32(bytes.data() + 4));
  ASSERT_GT(directory, 8u);
  std::fill(bytes.begin() + 8, bytes.begin() + long(directory), 0x00);
  std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

  ASSERT_NE(App().OpenDocumentFile(MakeEightQuarters().string()), nullptr);
  ASSERT_EQ(App().CountOpenDocuments(kMaskSequencer), 1);
  CDocumentBase* sequence = App().GetActiveDocument();
  EXPECT_EQ(App().OpenDocumentFile(damaged.string()), nullptr);
  EXPECT_EQ(App().GetActiveDocument(), sequence);
  EXPECT_EQ(Texts(), std::vector<std::string>{FormatString(65281, {damaged.string(), "Page 1 is damaged."})});
  EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 1) << "the sequence was closed for nothing";
  EXPECT_EQ(App().CountOpenDocuments(kMaskImage), 0);

  // A page that opens: the question comes, and the page replaces the sequence.
  m_ui.Clear();
  const std::filesystem::path whole = m_dir / "whole.tif";
  std::filesystem::rename(Pages(m_dir, 2), whole);
  ASSERT_NE(App().OpenDocumentFile(whole.string()), nullptr);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0], FormatString(28, {"MIDI"}));
  EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 0);
  EXPECT_EQ(App().CountOpenDocuments(kMaskImage), 1);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
