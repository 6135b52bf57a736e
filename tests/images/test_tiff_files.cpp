// TIFF files: fixtures written with libtiff in every compression the program reads, pages
// read, saved and read again; orientation, polarity and resolution; grey pages; refused pages;
// saving through a temporary file; hostile files.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <ctime>
#include <regex>

#include "common/test_env.h"
#include "images/image_file_pages.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/tiff_file.h"
#include "platform/gfx/qimage_dib.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

using test::MakeBilevel;
using test::MakeNoise;
using test::Px;
using test::SamePixels;
using test::TiffPage;

// A page with strokes and noise, different for each seed.
ImagePtr SamplePage(int width, int height, unsigned seed) {
  // The noise varies with the seed, and one full row of set pixels is laid over it as a long
  // stroke. The row is the seed modulo the height, so seed 4 on a page 12 high fills row 4. The
  // height must not be 0.
  ImagePtr noise = MakeNoise(width, height, seed, 20);
  for (int x = 0; x < width; ++x) SetBit(ImgGetRow(noise.get(), int(seed % unsigned(height))), x);
  return noise;
}

// The rows are copied into the result, so the page does not refer to the image afterwards. Fields
// not set here keep the defaults of TiffPage; tests that need another polarity, orientation or
// resolution change them on the returned value.
TiffPage PageOf(const EngineImage* img, int compression) {
  TiffPage p;
  p.width = ImgGetWidth(img);
  p.height = ImgGetHeight(img);
  p.compression = compression;
  p.rows = test::PackedRows(img);
  return p;
}

class TiffFiles : public testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so MakeTempDir runs once per test.
  // AFailedPageFailsTheSaveAndKeepsTheOldFile counts the files in this directory and so needs it
  // to start empty.
  fs::path dir = test::MakeTempDir("tiff");
};

TEST_F(TiffFiles, ReadsSavesAndRereadsEveryCompressionWithIdenticalPixels) {
  const int compressions[] = {COMPRESSION_NONE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4, COMPRESSION_LZW,
                              COMPRESSION_PACKBITS};
  // Two codes lead to the same compression in each pair, a plain one and an Alt one; both must
  // give the same kind of file.
  const int saveCodes[] = {kFormatTiffNone,  kFormatTiffNoneAlt,  kFormatTiffG4,
                           kFormatTiffG4Alt, kFormatTiffPackBits, kFormatTiffPackBitsAlt};
  for (int pages : {1, 3}) {
    std::vector<ImagePtr> source;
    // Sizes and seeds differ from page to page, so a mixed-up page order shows. The pages are
    // 70x45, 79x46 and 88x47; the first two widths are not multiples of 8 and leave unused bits at
    // the end of each row.
    for (int i = 0; i < pages; ++i) source.push_back(SamplePage(70 + 9 * i, 45 + i, unsigned(i + 1)));
    for (int compression : compressions) {
      SCOPED_TRACE(testing::Message() << pages << " pages, compression " << compression);
      std::vector<TiffPage> fixture;
      for (const ImagePtr& page : source) fixture.push_back(PageOf(page.get(), compression));
      const fs::path path = dir / ("c" + std::to_string(compression) + "p" + std::to_string(pages) + ".tif");
      ASSERT_TRUE(test::WriteTiffFixture(path, fixture));

      int format = 0;
      ShellPtr shell = LoadImageFile(path, &format);
      ASSERT_NE(shell, nullptr);
      // For a TIFF the reported format is the compression tag itself, while the save codes used
      // below are a separate set of values.
      EXPECT_EQ(format, compression);
      ASSERT_EQ(shell->count, pages);
      for (int i = 0; i < pages; ++i) EXPECT_TRUE(SamePixels(GetListItem(shell.get(), i), source[size_t(i)].get()));

      for (int code : saveCodes) {
        SCOPED_TRACE(code);
        // The same name is used for each code, so from the second save on this also checks that an
        // existing file is replaced.
        const fs::path saved = dir / "saved.tif";
        ASSERT_EQ(SaveImageShell(saved, shell.get(), code), kImgOk);
        int expected = code == kFormatTiffNone || code == kFormatTiffNoneAlt ? COMPRESSION_NONE
                       : code == kFormatTiffG4 || code == kFormatTiffG4Alt   ? COMPRESSION_CCITTFAX4
                                                                             : COMPRESSION_PACKBITS;
        // The list has one entry per page, so a save that compressed just the first page as asked
        // would fail here.
        EXPECT_EQ(test::TiffCompressions(saved), std::vector<int>(size_t(pages), expected));
        ShellPtr again = LoadImageFile(saved, &format);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->count, pages);
        for (int i = 0; i < pages; ++i) EXPECT_TRUE(SamePixels(GetListItem(again.get(), i), source[size_t(i)].get()));
      }
    }
  }
}

TEST_F(TiffFiles, OrientationFourAndBlackIsZeroReadAsTheSamePicture) {
  ImagePtr first = SamplePage(33, 12, 4);
  ImagePtr second = SamplePage(40, 17, 5);
  // Only the metadata of this copy is kept. Its rows are thrown away and rebuilt bottom row first,
  // which is what ORIENTATION_BOTLEFT declares; the reader has to turn them back to match the
  // upright source.
  TiffPage flipped = PageOf(second.get(), COMPRESSION_CCITTFAX4);
  flipped.orientation = ORIENTATION_BOTLEFT;
  flipped.rows.clear();
  for (int y = 16; y >= 0; --y) {
    // Cropping one row at a time lets PackedRows do the packing. At 40 pixels a row takes 5 bytes,
    // so the 17 rows, from y = 16 down to 0, add up to 85 bytes.
    ImagePtr row = CropImage(second.get(), 0, y, 40, 1);
    std::vector<uint8_t> bytes = test::PackedRows(row.get());
    flipped.rows.insert(flipped.rows.end(), bytes.begin(), bytes.end());
  }
  TiffPage blackIsZero = PageOf(first.get(), COMPRESSION_PACKBITS);
  blackIsZero.photometric = PHOTOMETRIC_MINISBLACK;
  // Complementing whole bytes also flips the padding: a row of 33 pixels takes 5 bytes, and the
  // last 7 bits belong to no pixel. The tag and the data are inverted together, so the picture
  // stays the same.
  for (uint8_t& b : blackIsZero.rows) b = uint8_t(~b);
  const fs::path path = dir / "orient.tif";
  ASSERT_TRUE(test::WriteTiffFixture(path, {blackIsZero, flipped}));

  ShellPtr shell = LoadImageFile(path, nullptr);
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(shell->count, 2);
  EXPECT_TRUE(SamePixels(GetListItem(shell.get(), 0), first.get()));
  EXPECT_TRUE(SamePixels(GetListItem(shell.get(), 1), second.get()));
}

TEST_F(TiffFiles, ResolutionFromTheTags) {
  // A 0 in unit, xres or yres stands for a tag that is absent, as the rows "no tags" and "x only"
  // show. The last two members are the resolution expected after loading.
  struct Case {
    const char* what;
    int width, unit;
    float xres, yres;
    int xdpi, ydpi;
  };
  // Centimetre values are multiplied by 2.54: 100 gives 254, and 118.11 gives 299.9994, which has
  // to be rounded and not cut off. A missing or absurd value falls back to 200 for its own axis,
  // so "x only" gives 300 by 200. Without a unit, 300 pixels over 4 inches give 75; in the 2:1 row
  // y gets 400 / 4 = 100 and x twice that.
  const Case cases[] = {
      {"no tags", 64, 0, 0, 0, 200, 200},
      {"inch", 64, RESUNIT_INCH, 300, 300, 300, 300},
      {"inch, unequal", 64, RESUNIT_INCH, 200, 100, 200, 100},
      {"default unit is inch", 64, 0, 400, 400, 400, 400},
      {"x only", 64, RESUNIT_INCH, 300, 0, 300, 200},
      {"centimetre", 64, RESUNIT_CENTIMETER, 100, 100, 254, 254},
      // 300 dpi stored in centimetres reads back as 300, not 299.
      {"centimetre 300 dpi", 64, RESUNIT_CENTIMETER, 118.11f, 118.11f, 300, 300},
      // No unit: a page 4 inches wide, the aspect ratio from the tags.
      {"none, square", 300, RESUNIT_NONE, 1, 1, 75, 75},
      {"none, 2:1", 400, RESUNIT_NONE, 2, 1, 200, 100},
      {"none, no values", 400, RESUNIT_NONE, 0, 0, 100, 100},
      {"absurd", 64, RESUNIT_INCH, 1e30f, 1e-9f, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // CreateImage takes the height first, then the width; the header checks at the end of the loop
    // confirm it with a height of 4.
    ImagePtr img = CreateImage(4, c.width);
    TiffPage p = PageOf(img.get(), COMPRESSION_NONE);
    p.resolutionUnit = c.unit;
    p.xres = c.xres;
    p.yres = c.yres;
    const fs::path path = dir / "res.tif";
    ASSERT_TRUE(test::WriteTiffFixture(path, {p}));
    ShellPtr shell = LoadImageFile(path, nullptr);
    ASSERT_NE(shell, nullptr);
    const EngineImage* page = GetListItem(shell.get(), 0);
    EXPECT_EQ(ImgGetXDpi(page), c.xdpi);
    EXPECT_EQ(ImgGetYDpi(page), c.ydpi);
    // The page's header, read when the file is opened, gives the same before the page is decoded.
    std::unique_ptr<CImageFilePages> file = CImageFilePages::Open(path, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    const ImageFilePageHeader header = file->PageHeader(0);
    // The comparison is in pixels per metre, which is finer than dpi: one dpi is about 39 per
    // metre. A small difference between the header path and the decoding path would vanish in
    // rounded dpi values but shows here.
    EXPECT_EQ(header.xPelsPerMeter, ImgGetXPelsPerMeter(page));
    EXPECT_EQ(header.yPelsPerMeter, ImgGetYPelsPerMeter(page));
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, 4);
  }
}

// 300 dpi is 11811.02 pixels per metre. Stored as the whole number 11811 it converts back to
// 299.9994, so one conversion that truncates instead of rounding would lose a dpi. The test sends
// the value through TIFF, BMP and a packed DIB to catch that.
TEST_F(TiffFiles, ThreeHundredDpiStaysThreeHundredThroughEveryPath) {
  ImagePtr img = SamplePage(50, 20, 9);
  TiffPage p = PageOf(img.get(), COMPRESSION_CCITTFAX4);
  p.resolutionUnit = RESUNIT_INCH;
  p.xres = p.yres = 300;
  ASSERT_TRUE(test::WriteTiffFixture(dir / "in.tif", {p}));
  ShellPtr shell = LoadImageFile(dir / "in.tif", nullptr);
  ASSERT_NE(shell, nullptr);
  EngineImage* page = GetListItem(shell.get(), 0);
  EXPECT_EQ(ImgGetXDpi(page), 300);

  ASSERT_EQ(SaveImageShell(dir / "out.tif", shell.get(), kFormatTiffG4), kImgOk);
  // BMP headers hold the resolution as whole pixels per metre, so this path goes through the
  // rounding that an inch-based TIFF can avoid.
  ASSERT_EQ(SaveImageShell(dir / "out.bmp", shell.get(), kFormatBmp), kImgOk);
  for (const char* name : {"out.tif", "out.bmp"}) {
    SCOPED_TRACE(name);
    ShellPtr again = LoadImageFile(dir / name, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ImgGetXDpi(GetListItem(again.get(), 0)), 300);
    EXPECT_EQ(ImgGetYDpi(GetListItem(again.get(), 0)), 300);
  }
  // Through the displayable image and back.
  MemHandle dib = PackedDibFromQImage(ImageToBitmap(page));
  ImagePtr back = NewImageFromDib(dib);
  // NewImageFromDib leaves the handle with the caller, who frees it here. The image is still
  // compared after this, so it must not depend on the DIB's memory.
  MemFree(dib);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ImgGetXDpi(back.get()), 300);
  EXPECT_TRUE(SamePixels(back.get(), page));
}

TEST_F(TiffFiles, GreyPagesAreReadAsGreyOrThresholdedAutomatically) {
  const int w = 40, h = 10;
  // The values form two separate groups: 30 to 69 where the pattern hits, 200 to 209 elsewhere. At
  // y = 0, x = 0 gives 30 and x = 4 gives 200. The fixed threshold of 100 used further down lies
  // between the groups.
  auto value = [](int x, int y) { return (x / 4 + y) % 3 == 0 ? 30 + x : 200 + y; };
  ImagePtr grey = test::MakeGrey(w, h, value);
  TiffPage p;
  p.width = w;
  p.height = h;
  p.bitsPerSample = 8;
  p.photometric = PHOTOMETRIC_MINISBLACK;
  p.compression = COMPRESSION_LZW;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.rows.push_back(uint8_t(value(x, y)));
  TiffPage whiteIsZero = p;
  whiteIsZero.photometric = PHOTOMETRIC_MINISWHITE;
  // Under PHOTOMETRIC_MINISWHITE a stored 225 means the grey level 30, so the second page
  // describes the same picture as the first and must load with equal pixels.
  for (uint8_t& b : whiteIsZero.rows) b = uint8_t(255 - b);
  ASSERT_TRUE(test::WriteTiffFixture(dir / "grey.tif", {p, whiteIsZero}));

  ShellPtr asRead = LoadImageFile(dir / "grey.tif", nullptr);
  ASSERT_NE(asRead, nullptr);
  EXPECT_EQ(ImgGetPixelType(GetListItem(asRead.get(), 0)), kPixGrey8);
  EXPECT_TRUE(SamePixels(GetListItem(asRead.get(), 0), grey.get()));
  EXPECT_TRUE(SamePixels(GetListItem(asRead.get(), 1), grey.get()));  // 0 is black either way

  EngineImage expected;
  ASSERT_EQ(ThresholdImage(&expected, grey.get(), AutoThreshold(grey.get())), kImgOk);
  // Unlike LoadImageFile, which kept the page at 8 bits above, this call returns a bilevel page.
  // It must match ThresholdImage run by hand at the automatic threshold.
  ShellPtr bilevel = LoadImageFileEx(dir / "grey.tif", false, nullptr);
  ASSERT_NE(bilevel, nullptr);
  EXPECT_TRUE(SamePixels(GetListItem(bilevel.get(), 0), &expected));

  // The Thresholding dialog, when installed and asked for, chooses the threshold.
  std::vector<int> offered;
  // On entry *t holds the proposed threshold, and the callback overwrites it with its choice and
  // returns true to accept. The lambda holds a reference to the local vector offered, so it must
  // not stay installed after this test.
  SetThresholdAsker([&](const EngineImage& page, int* t) {
    EXPECT_EQ(ImgGetPixelType(&page), kPixGrey8);
    offered.push_back(*t);
    *t = 100;
    return true;
  });
  ShellPtr asked = LoadTiffPagesBilevel(dir / "grey.tif", true);
  ShellPtr notAsked = LoadTiffPagesBilevel(dir / "grey.tif", false);
  // The asker outlives the statement that installed it, so it is removed before the assertions: a
  // failing ASSERT returns at once and would leave a dangling reference to offered behind.
  SetThresholdAsker(nullptr);
  ASSERT_NE(asked, nullptr);
  // Two entries mean one question for each of the two pages, both with the automatic threshold of
  // the same grey picture. The load that was told not to ask adds none.
  EXPECT_EQ(offered, (std::vector<int>{AutoThreshold(grey.get()), AutoThreshold(grey.get())}));
  EngineImage at100;
  ASSERT_EQ(ThresholdImage(&at100, grey.get(), 100), kImgOk);
  EXPECT_TRUE(SamePixels(GetListItem(asked.get(), 0), &at100));
  EXPECT_TRUE(SamePixels(GetListItem(notAsked.get(), 0), &expected));
}

TEST_F(TiffFiles, ColourAndOtherDepthsAreRefused) {
  struct Case {
    const char* what;
    int bits, samples, photometric;
  };
  const Case cases[] = {
      {"rgb", 8, 3, PHOTOMETRIC_RGB},
      {"palette", 8, 1, PHOTOMETRIC_PALETTE},
      {"4-bit grey", 4, 1, PHOTOMETRIC_MINISBLACK},
      {"16-bit grey", 16, 1, PHOTOMETRIC_MINISBLACK},
      {"separated", 8, 1, PHOTOMETRIC_SEPARATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiffPage p;
    p.width = 5;
    p.height = 3;
    p.bitsPerSample = c.bits;
    p.samplesPerPixel = c.samples;
    p.photometric = c.photometric;
    // Rows are padded to whole bytes before being multiplied by the height of 3. The 4-bit case
    // needs 20 bits, so 3 bytes a row and 9 in total; RGB needs 15 bytes a row and 45 in total.
    p.rows.assign(size_t((5 * c.bits * c.samples + 7) / 8 * 3), 0x55);
    // A bilevel first page: the whole read fails for the second.
    TiffPage ok = PageOf(CreateImage(3, 5).get(), COMPRESSION_NONE);
    ASSERT_TRUE(test::WriteTiffFixture(dir / "colour.tif", {ok, p}));
    test::MessageCapture messages;
    // The first page is good, so it may already have been decoded when the second is refused.
    // Equal block counts before and after show that such a page is released on failure.
    const size_t before = MemLiveBlocks();
    EXPECT_EQ(LoadImageFile(dir / "colour.tif", nullptr), nullptr);
    EXPECT_EQ(LoadImageFileEx(dir / "colour.tif", false, nullptr), nullptr);
    EXPECT_EQ(MemLiveBlocks(), before);
    // The starting value 7 proves that a failed count writes 0 to the output and does not leave it
    // untouched.
    int count = 7;
    EXPECT_EQ(GetImageFilePageCount(dir / "colour.tif", &count), kImgFailed);
    EXPECT_EQ(count, 0);
    const bool depthMessage = messages.Contains("Image N&B et 256 niveaux de gris seulement");
    const bool photometricMessage = messages.Contains("Unsupported photometric interpretation");
    EXPECT_TRUE(depthMessage || photometricMessage);
  }
}

TEST_F(TiffFiles, SaveCodesChooseTheFileWritten) {
  ShellPtr shell = NewShell();
  for (int i = 0; i < 3; ++i) {
    ImagePtr page = SamplePage(20 + i, 10, unsigned(i));
    // The local page is destroyed at the end of each pass while the shell is used until the end of
    // the test, so what the shell holds must not depend on it.
    ASSERT_EQ(PutInShell(shell.get(), page.get()), kImgOk);
  }
  ASSERT_EQ(SaveImageShell(dir / "three.tif", shell.get(), kFormatTiffPackBitsAlt), kImgOk);
  EXPECT_EQ(test::TiffCompressions(dir / "three.tif"), (std::vector<int>{32773, 32773, 32773}));
  int count = 0;
  EXPECT_EQ(GetImageFilePageCount(dir / "three.tif", &count), kImgOk);
  EXPECT_EQ(count, 3);

  // A BMP holds a single image, so saving a shell of three pages writes the first one and still
  // reports success.
  ASSERT_EQ(SaveImageShell(dir / "first.bmp", shell.get(), kFormatBmp), kImgOk);
  int format = 0;
  ShellPtr bmp = LoadImageFile(dir / "first.bmp", &format);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(format, kFormatBmp);
  ASSERT_EQ(bmp->count, 1);
  EXPECT_TRUE(SamePixels(GetListItem(bmp.get(), 0), GetListItem(shell.get(), 0)));

  // 2 is not among the save codes. It is refused before a file is created, whereas a missing
  // directory, tried below, is reported as kImgFailed.
  EXPECT_EQ(SaveImageShell(dir / "none.tif", shell.get(), 2), kImgBadArgument);
  EXPECT_FALSE(fs::exists(dir / "none.tif"));
  EXPECT_EQ(SaveImageShell(dir / "none.tif", nullptr, kFormatTiffG4), kImgBadArgument);
  EXPECT_EQ(SaveImageShell(dir / "missing" / "x.tif", shell.get(), kFormatTiffG4), kImgFailed);

  // The array puts page 2 before page 0, so the file has to follow the order of the array and not
  // that of the shell the pages come from.
  const EngineImage* pages[] = {GetListItem(shell.get(), 2), GetListItem(shell.get(), 0)};
  ASSERT_EQ(SaveImages(dir / "array.tif", pages, kFormatTiffNone), kImgOk);
  ShellPtr array = LoadImageFile(dir / "array.tif", nullptr);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->count, 2);
  EXPECT_TRUE(SamePixels(GetListItem(array.get(), 0), pages[0]));
  // One null entry spoils the whole call even though the first page is valid; an empty list is
  // refused with the same code.
  const EngineImage* withNull[] = {pages[0], nullptr};
  EXPECT_EQ(SaveImages(dir / "array.tif", withNull, kFormatTiffNone), kImgBadArgument);
  EXPECT_EQ(SaveImages(dir / "array.tif", {}, kFormatTiffNone), kImgBadArgument);
}

TEST_F(TiffFiles, SaveImageFileWritesUncompressedForFortyAndGroupFourOtherwise) {
  ImagePtr img = SamplePage(30, 8, 3);
  // Only 40 gives an uncompressed file. 32773 is the PackBits tag value, yet it yields Group 4
  // here. 262184 is 262144 + 40, so its low 16 bits equal 40: the code has to be compared as a
  // whole, not by its low word.
  const std::pair<int, int> cases[] = {{40, COMPRESSION_NONE},
                                       {4, COMPRESSION_CCITTFAX4},
                                       {32773, COMPRESSION_CCITTFAX4},
                                       {262184, COMPRESSION_CCITTFAX4}};
  for (auto [code, compression] : cases) {
    SCOPED_TRACE(code);
    ASSERT_EQ(SaveImageFile(dir / "one.tif", img.get(), code), kImgOk);
    EXPECT_EQ(test::TiffCompressions(dir / "one.tif"), std::vector<int>{compression});
    ShellPtr shell = LoadImageFile(dir / "one.tif", nullptr);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(SamePixels(GetListItem(shell.get(), 0), img.get()));
  }
  // A grey page cannot be Group 4: nothing is written.
  ImagePtr grey = test::MakeGrey(4, 4, [](int, int) { return 9; });
  test::MessageCapture messages;
  EXPECT_EQ(SaveImageFile(dir / "grey.tif", grey.get(), 4), kImgTiffError);
  EXPECT_FALSE(fs::exists(dir / "grey.tif"));
  EXPECT_EQ(SaveImageFile(dir / "grey.tif", grey.get(), 40), kImgOk);
  // A directory that does not exist gives kImgTiffError here, while SaveImageShell returns
  // kImgFailed for the same situation.
  EXPECT_EQ(SaveImageFile(dir / "nowhere" / "x.tif", img.get(), 40), kImgTiffError);
}

TEST_F(TiffFiles, WrittenPagesCarryDateTimeAndSoftware) {
  ImagePtr img = SamplePage(10, 3, 1);
  ASSERT_EQ(SaveImageFile(dir / "tags.tif", img.get(), 4), kImgOk);
  const std::string stamp = test::TiffAsciiTag(dir / "tags.tif", TIFFTAG_DATETIME);
  std::smatch m;
  // TIFF stores the date with colons, as in YYYY:MM:DD HH:MM:SS. The match is an ASSERT because
  // the month is taken from its second group afterwards.
  ASSERT_TRUE(std::regex_match(stamp, m, std::regex(R"((\d{4}):(\d{2}):(\d{2}) \d{2}:\d{2}:\d{2})"))) << stamp;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int month = std::stoi(m[2]);
  // tm_mon counts from 0, so the stamp must show one more. The second alternative is the month
  // before, for a save just ahead of midnight at a month's end: in January, (0 + 11) % 12 + 1 =
  // 12.
  EXPECT_TRUE(month == local.tm_mon + 1 || month == (local.tm_mon + 11) % 12 + 1) << stamp;  // month 01 to 12
  EXPECT_EQ(test::TiffAsciiTag(dir / "tags.tif", TIFFTAG_SOFTWARE), kTiffSoftwareName);
}

TEST_F(TiffFiles, AFailedPageFailsTheSaveAndKeepsTheOldFile) {
  const fs::path path = dir / "keep.tif";
  // The old content need not be an image; its three bytes only have to be recognisable after the
  // failed saves.
  test::WriteBytes(path, {'o', 'l', 'd'});
  ShellPtr shell = NewShell();
  ImagePtr a = SamplePage(20, 5, 1), b = NewImage(), c = SamplePage(20, 5, 2);
  // The 24-bit page sits between two good ones, so the failure can come after a page has been
  // written. Saving straight into the destination would by then have destroyed the old content.
  ImgInit(b.get(), 5, 5, kPixRgb24);
  PutInShell(shell.get(), a.get());
  PutInShell(shell.get(), b.get());
  PutInShell(shell.get(), c.get());
  EXPECT_EQ(SaveImageShell(path, shell.get(), kFormatTiffNone), kImgBadArgument);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));

  // A grey page in a Group 4 file is refused by libtiff: the same.
  ShellPtr greyShell = NewShell();
  ImagePtr grey = test::MakeGrey(6, 6, [](int x, int) { return x * 40; });
  PutInShell(greyShell.get(), grey.get());
  test::MessageCapture messages;
  EXPECT_EQ(SaveImageShell(path, greyShell.get(), kFormatTiffG4), kImgTiffError);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));

  // No temporary file stays behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  // The one file is keep.tif itself. Both failed saves, the one refused for its argument and the
  // one refused by libtiff, have to remove whatever they created beside it.
  EXPECT_EQ(files, 1);
}

TEST_F(TiffFiles, HandlesRefuseTheWrongDirection) {
  ImagePtr img = SamplePage(9, 4, 1);
  // 4 and 1 are the values of COMPRESSION_CCITTFAX4 and COMPRESSION_NONE, so the two pages hold
  // the same picture in different encodings.
  ASSERT_TRUE(test::WriteTiffFixture(dir / "two.tif", {PageOf(img.get(), 4), PageOf(img.get(), 1)}));
  TiffPtr reader = OpenTiffForRead(dir / "two.tif");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(CompressTIFF(img.get(), reader.get(), 1), kImgBadArgument);
  // NextTIFFImage returns 1 when it has moved to another page and 0 when there is none left. A
  // handle opened for writing gets kImgBadArgument instead, so callers must not treat the result
  // as a plain boolean.
  EXPECT_EQ(NextTIFFImage(reader.get()), 1);
  EngineImage page;
  EXPECT_EQ(LoadTIFF(reader.get(), &page), kImgOk);
  EXPECT_TRUE(SamePixels(&page, img.get()));
  EXPECT_EQ(NextTIFFImage(reader.get()), 0);
  EXPECT_EQ(CloseTiff(reader.get()), kImgOk);
  EXPECT_EQ(OpenTiffForRead(dir / "absent.tif"), nullptr);

  // The mode allows reading as well as writing, because libtiff can read back parts of a file it
  // is writing when it links directories.
  std::FILE* f = std::fopen((dir / "w.tif").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  {
    TiffPtr writer = OpenTiffForWrite(f, "w.tif");
    ASSERT_NE(writer, nullptr);
    test::MessageCapture messages;
    EXPECT_EQ(NextTIFFImage(writer.get()), kImgBadArgument);
    EXPECT_TRUE(messages.Contains("fichier TIFF pas en lecture"));
    EXPECT_EQ(LoadTIFF(writer.get(), &page), kImgBadArgument);
    EXPECT_EQ(CompressTIFF(img.get(), writer.get(), 1), kImgOk);
    EXPECT_EQ(CloseTiff(writer.get()), kImgOk);
  }
  // The writer works through f, so it is closed and destroyed in the inner block first. The stream
  // stays the caller's to close, and closing it flushes the buffered bytes before the file is
  // loaded by name.
  std::fclose(f);
  ShellPtr written = LoadImageFile(dir / "w.tif", nullptr);
  ASSERT_NE(written, nullptr);
  EXPECT_TRUE(SamePixels(GetListItem(written.get(), 0), img.get()));
}

// Entries of the first IFD of a little-endian classic TIFF file.
struct IfdEntry {
  size_t offset;  // of the entry
  uint16_t tag;
};

std::vector<IfdEntry> FirstIfd(const std::vector<uint8_t>& f) {
  std::vector<IfdEntry> out;
  // Byte 4 of the header holds the offset of the directory, which begins with a 16-bit count
  // followed by entries of 12 bytes. With a directory at 8, the entries start at 10, 22 and so on.
  // Offsets are followed as they stand, so f must be a well-formed file.
  const size_t ifd = GetLE32(f.data() + 4);
  const int count = GetLE16(f.data() + ifd);
  for (int i = 0; i < count; ++i) out.push_back({ifd + 2 + 12 * size_t(i), GetLE16(f.data() + ifd + 2 + 12 * i)});
  return out;
}

// Sets the value of a tag of the first IFD (SHORT values go into the first two bytes).
void PatchTag(std::vector<uint8_t>& f, uint16_t tag, uint32_t value) {
  for (const IfdEntry& e : FirstIfd(f)) {
    if (e.tag != tag) continue;
    // Within an entry the tag is at byte 0, the type at 2, the count at 4 and the value at 8. The
    // value field is patched in place, so this suits tags whose single value is stored there and
    // not elsewhere in the file.
    const uint16_t type = GetLE16(f.data() + e.offset + 2);
    if (type == TIFF_SHORT) {
      // A SHORT keeps just the low 16 bits of the value: 100000 would be stored as 34464.
      PutLE16(f.data() + e.offset + 8, uint16_t(value));
    } else {
      PutLE32(f.data() + e.offset + 8, value);
    }
    return;
  }
  // ADD_FAILURE marks the test as failed without stopping it, so a misspelt tag cannot pass as a
  // file that was refused for the intended reason.
  ADD_FAILURE() << "no tag " << tag;
}

TEST_F(TiffFiles, HostileFilesGiveACleanErrorAndAllocateNothing) {
  ImagePtr img = SamplePage(64, 20, 6);
  const fs::path path = dir / "base.tif";
  ASSERT_TRUE(test::WriteTiffFixture(path, {PageOf(img.get(), COMPRESSION_NONE)}));
  const std::vector<uint8_t> base = test::ReadBytes(path);
  // The unspoilt file has to load first; otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_NE(LoadImageBuffer(base, false, false, nullptr), nullptr);
  {
    // An uncompressed strip said to be longer than it is still reads the rows it holds.
    std::vector<uint8_t> f = base;
    PatchTag(f, TIFFTAG_STRIPBYTECOUNTS, 0xFFFFFFF0);
    ShellPtr shell = LoadImageBuffer(f, false, false, nullptr);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(SamePixels(GetListItem(shell.get(), 0), img.get()));
  }

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"width 0", [](auto& f) { PatchTag(f, TIFFTAG_IMAGEWIDTH, 0); }},
      {"width past the limit", [](auto& f) { PatchTag(f, TIFFTAG_IMAGEWIDTH, 100000); }},
      {"height past the limit", [](auto& f) { PatchTag(f, TIFFTAG_IMAGELENGTH, 1000000000); }},
      {"huge width and height",
       [](auto& f) {
         // At one bit a pixel these sizes claim 4096 bytes for each of 32767 rows, about 134
         // million bytes, while the strip holds 160.
         PatchTag(f, TIFFTAG_IMAGEWIDTH, 32767);
         PatchTag(f, TIFFTAG_IMAGELENGTH, 32767);
       }},
      {"3 bits per sample", [](auto& f) { PatchTag(f, TIFFTAG_BITSPERSAMPLE, 3); }},
      {"unknown compression", [](auto& f) { PatchTag(f, TIFFTAG_COMPRESSION, 99); }},
      {"strip past the end", [](auto& f) { PatchTag(f, TIFFTAG_STRIPOFFSETS, 0x7FFFFFF0); }},
      {"IFD entry count huge", [](auto& f) { PutLE16(f.data() + GetLE32(f.data() + 4), 0xFFFF); }},
      {"IFD offset past the end", [](auto& f) { PutLE32(f.data() + 4, 0x7FFFFFFF); }},
      {"IFD looping to itself",
       [](auto& f) {
         const size_t ifd = GetLE32(f.data() + 4);
         // The offset of the next directory follows the last entry, at ifd + 2 + 12 * count.
         // Pointing it back at ifd makes the page chain endless, so the reader must notice the
         // repeat to finish at all.
         PutLE32(f.data() + ifd + 2 + 12 * GetLE16(f.data() + ifd), uint32_t(ifd));
       }},
      {"bad magic", [](auto& f) { f[2] = 0x2B; }},
      {"empty", [](auto& f) { f.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so no damage carries over into the next case.
    std::vector<uint8_t> f = base;
    c.spoil(f);
    test::MessageCapture messages;
    const size_t before = MemLiveBlocks();
    EXPECT_EQ(LoadImageBuffer(f, false, false, nullptr), nullptr);
    EXPECT_EQ(MemLiveBlocks(), before);
  }
}

TEST_F(TiffFiles, TruncatedFilesAreRefused) {
  ImagePtr a = SamplePage(80, 30, 1), b = SamplePage(61, 20, 2);
  for (int compression : {COMPRESSION_NONE, COMPRESSION_CCITTFAX4, COMPRESSION_LZW}) {
    SCOPED_TRACE(compression);
    const fs::path path = dir / "t.tif";
    ASSERT_TRUE(test::WriteTiffFixture(path, {PageOf(a.get(), compression), PageOf(b.get(), compression)}));
    const std::vector<uint8_t> full = test::ReadBytes(path);
    ASSERT_NE(LoadImageBuffer(full, false, false, nullptr), nullptr);
    test::MessageCapture messages;
    const size_t before = MemLiveBlocks();
    // Every cut loses part of a page, the last link to a next page included (libtiff alone
    // would read a cut link as "no next page" and report a short file as complete).
    std::vector<size_t> cuts;
    // This spreads roughly 97 cuts evenly over the file, starting with an empty one: 970 bytes
    // give a step of 10. The minimum of 1 keeps the loop moving when the file is shorter than 97
    // bytes and the division gives 0.
    for (size_t n = 0; n < full.size(); n += std::max<size_t>(1, full.size() / 97)) cuts.push_back(n);
    // The last 8 lengths are tried one by one, down to a single missing byte, since the even steps
    // can jump over them. A length tried twice does no harm.
    for (size_t n = full.size() - 8; n < full.size(); ++n) cuts.push_back(n);
    for (size_t n : cuts) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
      ASSERT_EQ(LoadImageBuffer(cut, false, false, nullptr), nullptr) << n;
    }
    // The count is compared once after the whole series of cuts, so a block lost at one of them is
    // enough to fail.
    EXPECT_EQ(MemLiveBlocks(), before);
    EXPECT_FALSE(messages.Lines().empty());  // libtiff's reasons went to the message hook
  }
}

}  // namespace
}  // namespace vuvoze
