// The pages of an image file: sizes checked against the budgets before any page is decoded,
// pages decoded one at a time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <thread>

#include "common/test_env.h"
#include "images/image_file_pages.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

void PutLE(std::vector<uint8_t>& f, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A little-endian TIFF file of `pages` blank pages of width x height in CCITT Group 4, all
// pages sharing one strip: every row of a blank page is coded as "the same as the row above",
// one bit, so a page of 32767 rows takes 4 KB however wide it is.
std::vector<uint8_t> BlankG4Pages(int pages, uint32_t width, uint32_t height) {
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  const uint32_t strip = uint32_t(f.size());
  f.insert(f.end(), (height + 7) / 8, 0xFF);            // V0 for every row
  f.insert(f.end(), {0x00, 0x10, 0x01});                 // end of facsimile block
  if (f.size() & 1) f.push_back(0);                      // IFDs start on a word boundary
  const uint32_t stripBytes = uint32_t(f.size()) - strip;
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const Entry entries[] = {
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, width},          {TIFFTAG_IMAGELENGTH, TIFF_LONG, height},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1},          {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_CCITTFAX4},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 0},            {TIFFTAG_STRIPOFFSETS, TIFF_LONG, strip},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1},        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, stripBytes},
  };
  const size_t ifdBytes = 2 + 12 * std::size(entries) + 4;
  PutLE(f, 4, uint32_t(f.size()), 4);
  for (int p = 0; p < pages; ++p) {
    const size_t at = f.size();
    f.resize(at + ifdBytes);
    PutLE(f, at, uint32_t(std::size(entries)), 2);
    for (size_t i = 0; i < std::size(entries); ++i) {
      const size_t e = at + 2 + 12 * i;
      PutLE(f, e, entries[i].tag, 2);
      PutLE(f, e + 2, entries[i].type, 2);
      PutLE(f, e + 4, 1, 4);
      PutLE(f, e + 8, entries[i].value, entries[i].type == TIFF_SHORT ? 2 : 4);
    }
    PutLE(f, at + ifdBytes - 4, p + 1 < pages ? uint32_t(f.size()) : 0, 4);
  }
  return f;
}

class ImageFilePages : public testing::Test {
 protected:
  fs::path dir = test::MakeTempDir("pages");
};

TEST_F(ImageFilePages, AFileOfHugeBlankPagesIsRefusedBeforeAPageIsDecoded) {
  // Before, a 600 KB file of eight blank 32767 x 32767 pages took 2 GB and 44 seconds to
  // fail, every page decoded and copied up front.
  struct Case {
    const char* what;
    int pages;
    uint32_t side;
    std::string reason;
  };
  const Case cases[] = {
      {"8 pages of 32767 x 32767", 8, 32767,
       "page 1 is 32767 x 32767 pixels, more than the 536870912 pixels a page may have"},
      {"24 pages of 32767 x 32767", 24, 32767,
       "page 1 is 32767 x 32767 pixels, more than the 536870912 pixels a page may have"},
      {"17 pages each within the page budget", 17, 16384,
       "its first 17 pages hold 4563402752 pixels, more than the 4294967296 pixels a file may have"},
  };
  {
    // The recipe makes real pages: small ones decode, white.
    const fs::path path = dir / "small.tif";
    test::WriteBytes(path, BlankG4Pages(2, 100, 50));
    ShellPtr shell = LoadImageFile(path, nullptr);
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(GetListCount(shell.get()), 2);
    for (int i = 0; i < 2; ++i) {
      const EngineImage* page = GetListItem(shell.get(), i);
      ASSERT_EQ(ImgGetWidth(page), 100);
      ASSERT_EQ(ImgGetHeight(page), 50);
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_FALSE(test::Px(page, x, y)) << x << "," << y;
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "bomb.tif";
    test::WriteBytes(path, BlankG4Pages(c.pages, c.side, c.side));
    test::MessageCapture messages;
    const size_t before = MemLiveBlocks();
    int format = 0;
    std::string reason;
    EXPECT_EQ(CImageFilePages::Open(path, &format, &reason), nullptr);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(format, kFormatTiffG4);
    EXPECT_TRUE(messages.Contains(c.reason)) << "the reason goes to the diagnostics too";
    EXPECT_EQ(LoadImageFile(path, nullptr), nullptr);
    EXPECT_EQ(LoadImageFileEx(path, false, nullptr), nullptr);
    int count = -1;
    EXPECT_EQ(GetImageFilePageCount(path, &count), kImgFailed);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(MemLiveBlocks(), before) << "nothing was allocated for a page";
  }

  // Just within both budgets the file opens, still without a page decoded.
  const fs::path path = dir / "large.tif";
  test::WriteBytes(path, BlankG4Pages(16, 16384, 16384));
  const size_t before = MemLiveBlocks();
  std::unique_ptr<CImageFilePages> pages = CImageFilePages::Open(path, nullptr, nullptr);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->Count(), 16);
  EXPECT_EQ(pages->TotalPixels(), kMaxFilePixels);
  EXPECT_EQ(MemLiveBlocks(), before);
  int count = 0;
  EXPECT_EQ(GetImageFilePageCount(path, &count), kImgOk);
  EXPECT_EQ(count, 16);
}

// Three noise pages of different widths in one G4 TIFF file at path; the pages as written.
std::vector<ImagePtr> WriteThreeNoisePages(const fs::path& path) {
  std::vector<test::TiffPage> fixture;
  std::vector<ImagePtr> source;
  for (int i = 0; i < 3; ++i) {
    source.push_back(test::MakeNoise(40 + 8 * i, 30, unsigned(i + 1), 20));
    test::TiffPage page;
    page.width = ImgGetWidth(source.back().get());
    page.height = 30;
    page.compression = COMPRESSION_CCITTFAX4;
    page.rows = test::PackedRows(source.back().get());
    fixture.push_back(page);
  }
  EXPECT_TRUE(test::WriteTiffFixture(path, fixture));
  return source;
}

TEST_F(ImageFilePages, PagesAreDecodedOneAtATimeWhenAsked) {
  // Three pages whose second one is damaged past its tags: opening and counting decode
  // nothing and succeed; the damage shows when that page is asked for, and only for it.
  const fs::path path = dir / "three.tif";
  const std::vector<ImagePtr> source = WriteThreeNoisePages(path);
  ASSERT_FALSE(HasFailure());
  std::vector<uint8_t> bytes = test::ReadBytes(path);
  // The second page's strip: every byte of its G4 data made an invalid code.
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  ASSERT_TRUE(TIFFSetDirectory(tif, 1));
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
  const size_t at = size_t(offsets[0]), n = size_t(counts[0]);
  TIFFClose(tif);
  std::fill(bytes.begin() + long(at), bytes.begin() + long(at + n), 0x00);
  test::WriteBytes(path, bytes);

  test::MessageCapture messages;
  int count = 0;
  EXPECT_EQ(GetImageFilePageCount(path, &count), kImgOk);
  EXPECT_EQ(count, 3);
  std::unique_ptr<CImageFilePages> pages = CImageFilePages::Open(path, nullptr, nullptr);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->Count(), 3);
  for (int i : {2, 0}) {
    SCOPED_TRACE(i);
    ImagePtr page = pages->ReadPage(i, true, false);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(test::SamePixels(page.get(), source[size_t(i)].get()));
  }
  // Every page's header is known from the opening, the damaged page's too.
  for (int i = 0; i < 3; ++i) {
    const ImageFilePageHeader header = pages->PageHeader(i);
    EXPECT_EQ(header.width, 40 + 8 * i);
    EXPECT_EQ(header.height, 30);
    EXPECT_EQ(header.xPelsPerMeter, DpiToPelsPerMeter(kImgDefaultDpi)) << "no resolution tags: the default";
  }
  EXPECT_EQ(pages->PageHeader(3).width, 0);
  std::string reason;
  EXPECT_EQ(pages->ReadPage(1, false, false, &reason), nullptr);
  EXPECT_EQ(reason, "page 2 is damaged");
  EXPECT_EQ(pages->ReadPage(3, false, false, &reason), nullptr);
  EXPECT_EQ(reason, "page 4 does not exist");
  EXPECT_NE(pages->ReadPage(0, false, false), nullptr) << "a page read after a damaged one";
  EXPECT_EQ(LoadImageFile(path, nullptr), nullptr) << "the whole file still fails as one";
}

// Readers made from one opened file decode its pages on several threads at once, each page
// as the file holds it, and outlive the file object they were made from.
TEST_F(ImageFilePages, ReadersOfOneFileDecodeItsPagesOnSeveralThreadsAtOnce) {
  const fs::path path = dir / "three.tif";
  const std::vector<ImagePtr> source = WriteThreeNoisePages(path);
  ASSERT_FALSE(HasFailure());
  std::unique_ptr<CImageFilePages> file = CImageFilePages::Open(path, nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  constexpr int kRounds = 4;
  std::vector<std::unique_ptr<CImageFilePages>> readers;
  for (int i = 0; i < 3 * kRounds; ++i) {
    readers.push_back(file->NewReader());
    ASSERT_NE(readers.back(), nullptr);
    EXPECT_EQ(readers.back()->Count(), 3);
  }
  file.reset();
  std::vector<ImagePtr> decoded(readers.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < readers.size(); ++i)
    threads.emplace_back([&, i] { decoded[i] = readers[i]->ReadPage(int(i % 3), false, false); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < decoded.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(decoded[i], nullptr);
    EXPECT_TRUE(test::SamePixels(decoded[i].get(), source[i % 3].get()));
  }
  std::string reason;
  EXPECT_EQ(readers[0]->ReadPage(3, false, false, &reason), nullptr);
  EXPECT_EQ(reason, "page 4 does not exist");
}

TEST_F(ImageFilePages, AFileThatIsNotAPageFileSaysWhy) {
  ASSERT_EQ(::mkfifo((dir / "pipe.tif").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.tif");
  test::WriteBytes(dir / "text.tif", {'h', 'e', 'l', 'l', 'o'});
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "missing.tif", "No such file or directory"},
      {dir / "folder.tif", "Is a directory"},
      {dir / "pipe.tif", "not a regular file"},
      {dir / "text.tif", "it is not a BMP or TIFF image file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    test::MessageCapture messages;
    std::string reason;
    EXPECT_EQ(CImageFilePages::Open(c.path, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, c.reason);
  }
}

// A TIFF file cut short (a download or a copy that stopped) is a TIFF file that is damaged,
// not a file of another kind: the reason says so, and where it ends. The program writes a
// page's directory after its pixels, so a file of its own cut anywhere before its end loses
// the directory.
TEST_F(ImageFilePages, ATiffFileCutShortSaysItIsDamaged) {
  const fs::path whole = dir / "whole.tif";
  ImagePtr page = CreateImage(48, 64);  // height, width
  for (int x = 0; x < 64; ++x) SetBit(ImgGetRow(page.get(), 20), x);
  const EngineImage* pages[] = {page.get()};
  ASSERT_EQ(SaveImages(whole, pages, kFormatTiffG4), kImgOk);
  const std::vector<uint8_t> bytes = test::ReadBytes(whole);
  ASSERT_GT(bytes.size(), 16u);
  ASSERT_EQ(bytes[0], 'I');
  const size_t directory = size_t(bytes[4]) | size_t(bytes[5]) << 8 | size_t(bytes[6]) << 16 | size_t(bytes[7]) << 24;
  ASSERT_GT(directory, 8u) << "the directory follows the pixels";
  ASSERT_LT(directory + 2, bytes.size());
  const auto cut = [&](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)); };
  const auto at = [](size_t place, size_t size) {
    return "(at byte " + std::to_string(place) + " of a file of " + std::to_string(size) + " bytes)";
  };
  const std::string damaged = "it is a damaged TIFF file: ";
  // Headers of the other byte order and of the large form, announcing a directory at 4096.
  const std::vector<uint8_t> motorola = {'M', 'M', 0, 42, 0, 0, 0x10, 0};
  const std::vector<uint8_t> large = {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string reason;
  };
  const Case cases[] = {
      {"only the signature", cut(4), damaged + "it was cut short inside its header"},
      {"half the header", cut(6), damaged + "it was cut short inside its header"},
      {"before the directory", cut(directory),
       damaged + "it was cut short before its first page directory " + at(directory, directory)},
      {"inside the directory", cut(directory + 6),
       damaged + "it was cut short inside its first page directory " + at(directory, directory + 6)},
      {"big-endian", motorola, damaged + "it was cut short before its first page directory " + at(4096, 8)},
      {"large form", large, damaged + "it was cut short before its first page directory " + at(4096, 16)},
      {"large form's header cut", std::vector<uint8_t>(large.begin(), large.begin() + 12),
       damaged + "it was cut short inside its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "cut.tif";
    test::WriteBytes(path, c.file);
    test::MessageCapture messages;
    std::string reason;
    EXPECT_EQ(CImageFilePages::Open(path, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, c.reason);
  }
  EXPECT_NE(CImageFilePages::Open(whole, nullptr, nullptr), nullptr) << "the whole file opens";
}

}  // namespace
}  // namespace vuvoze
