// PDF pages turned into a TIFF file by Ghostscript: every page arrives black and white, the
// file gets a name of its own beside the PDF without ever replacing an existing one, names
// that a shell or Ghostscript would read as something else arrive as they are, and a failed
// conversion leaves no file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/pdf_fixture.h"
#include "common/test_env.h"
#include "images/ghostscript_converter.h"
#include "images/image_files.h"
#include "images/image_test_util.h"
#include "platform/core/process.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

using test::Px;
using test::WriteSquaresPdf;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a process runs (a zombie waiting for its parent does not).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class PdfPages : public testing::Test {
 protected:
  void SetUp() override {
    if (process::RunProgram({"gs", "--version"}) != 0) GTEST_SKIP() << "Ghostscript is not installed";
  }
  fs::path dir = test::MakeTempDir("pdf");
  fs::path own = test::MakeTempDir("own");
  CGhostscriptPdfConverter converter{"gs", own};
};

TEST_F(PdfPages, EveryPageArrivesBlackAndWhiteAtThreeHundredDpi) {
  const fs::path pdf = dir / "song.pdf";
  WriteSquaresPdf(pdf, {18, 36});  // a quarter and a half of the page's side
  const std::string tiff = converter.ConvertToTiff(pdf.string());
  ASSERT_EQ(tiff, (dir / "song.tif").string());
  int format = 0;
  ShellPtr shell = LoadImageFile(tiff, &format);
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(GetListCount(shell.get()), 2);
  EXPECT_EQ(format, kFormatTiffG4);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const EngineImage* page = GetListItem(shell.get(), k);
    EXPECT_EQ(ImgGetWidth(page), kPdfPageDpi);
    EXPECT_EQ(ImgGetHeight(page), kPdfPageDpi);
    EXPECT_EQ(ImgGetPixelType(page), 0);  // bilevel
    EXPECT_EQ(ImgGetXDpi(page), kPdfPageDpi);
    // Ink at the bottom-left corner, paper at the top right, and between the two squares'
    // edges (75 and 150 pixels) ink only on the second page.
    EXPECT_EQ(Px(page, 10, 290), 1);
    EXPECT_EQ(Px(page, 290, 10), 0);
    EXPECT_EQ(Px(page, 110, 190), k == 1 ? 1 : 0);
  }
}

TEST_F(PdfPages, AnExistingFileOfTheNameIsNeverReplaced) {
  const fs::path pdf = dir / "song.pdf";
  WriteSquaresPdf(pdf, {36});
  std::ofstream(dir / "song.tif") << "the user's own song.tif";
  std::ofstream(dir / "song-2.tif") << "and another";
  EXPECT_EQ(converter.ConvertToTiff(pdf.string()), (dir / "song-3.tif").string());
  EXPECT_EQ(converter.ConvertToTiff(pdf.string()), (dir / "song-4.tif").string());
  EXPECT_EQ(Contents(dir / "song.tif"), "the user's own song.tif");
  EXPECT_EQ(Contents(dir / "song-2.tif"), "and another");
  int format = 0;
  EXPECT_NE(LoadImageFile(dir / "song-4.tif", &format), nullptr);
}

TEST_F(PdfPages, NamesReachGhostscriptAsTheyAre) {
  // A leading "-" would be an option, "%d" a page-number format of the output, and the rest
  // would run commands in a shell.
  const std::vector<std::string> stems = {"-100% score %d", "a;touch pwned", "$(touch pwned)", "it's \"quoted\""};
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    const fs::path pdf = dir / (stem + ".pdf");
    WriteSquaresPdf(pdf, {36});
    const std::string tiff = converter.ConvertToTiff(pdf.string());
    EXPECT_EQ(tiff, (dir / (stem + ".tif")).string());
    int format = 0;
    ShellPtr shell = LoadImageFile(tiff, &format);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(GetListCount(shell.get()), 1);
  }
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_EQ(FilesIn(own), std::vector<std::string>{});
}

TEST_F(PdfPages, AFailedConversionLeavesNoFileBehind) {
  const fs::path notPdf = dir / "letter.pdf";
  std::ofstream(notPdf) << "Dear reader, this is no PDF.";
  WriteSquaresPdf(dir / "song.pdf", {36});
  CGhostscriptPdfConverter missing("/nonexistent/gs", own);
  struct Case {
    const char* what;
    CGhostscriptPdfConverter& converter;
    fs::path pdf;
  } cases[] = {
      {"not a PDF", converter, notPdf},
      {"no such file", converter, dir / "gone.pdf"},
      {"no Ghostscript", missing, dir / "song.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.converter.ConvertToTiff(c.pdf.string()), "");
  }
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"letter.pdf", "song.pdf"}));
}

TEST_F(PdfPages, AFolderTheUserCannotWriteSendsTheFileToTheirOwnFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser can write in every folder";
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  WriteSquaresPdf(locked / "song.pdf", {36});
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string tiff = converter.ConvertToTiff((locked / "song.pdf").string());
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(tiff, (own / "song.tif").string());
  EXPECT_EQ(FilesIn(locked), std::vector<std::string>{"song.pdf"});
}

TEST_F(PdfPages, OnlyThePagesWithinTheLimitAreConverted) {
  // Before, every page of the PDF was rendered, however many it announced.
  const fs::path pdf = dir / "long.pdf";
  WriteSquaresPdf(pdf, {6, 12, 18, 24});
  CGhostscriptPdfConverter limited("gs", own, 2);
  const std::string tiff = limited.ConvertToTiff(pdf.string());
  ASSERT_FALSE(tiff.empty());
  int format = 0;
  ShellPtr shell = LoadImageFile(tiff, &format);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(GetListCount(shell.get()), 2);
}

TEST(PdfConversionTime, AConversionPastItsTimeLimitIsStoppedWithWhatItStartedAndLeavesNoFile) {
  // Before, a conversion that did not end held the program for ever. A stand-in for
  // Ghostscript that starts a second process and never ends.
  const fs::path dir = test::MakeTempDir("pdf-time");
  const fs::path program = dir / "slow-gs";
  const fs::path started = dir / "started";
  std::ofstream(program) << "#!/bin/sh\nsleep 30 &\necho $! > '" << started.string() << "'\nwait\n";
  fs::permissions(program, fs::perms::owner_all);
  std::ofstream(dir / "song.pdf") << "%PDF-1.4";
  CGhostscriptPdfConverter converter(program.string(), dir, kPdfMaxPages, std::chrono::milliseconds(300));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(converter.ConvertToTiff((dir / "song.pdf").string()), "");
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"slow-gs", "song.pdf", "started"}));
  // The process it started went with it.
  pid_t child = 0;
  std::ifstream(started) >> child;
  ASSERT_GT(child, 0);
  for (int i = 0; i < 100 && Running(child); ++i) ::usleep(10'000);
  EXPECT_FALSE(Running(child));
}

}  // namespace
}  // namespace vuvoze
