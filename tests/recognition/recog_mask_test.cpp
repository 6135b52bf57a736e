// The recognition mask: painting spans, the protection boxes of the staff lines, swapping the
// page, erasing bands, and the run form rebuilt after erasing against one built afresh.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/run_store.h"
#include "store/store_units.h"

namespace vuvoze::test {
namespace {

// Pixel access of a recognition DIB (a 0 bit black), rows from the top.
struct DibView {
  uint8_t* dib;
  int width() const { return ReadBitmapInfoHeader(dib).biWidth; }
  int height() const { return ReadBitmapInfoHeader(dib).biHeight; }
  int stride() const { return ((width() + 31) >> 3) & ~3; }
  uint8_t* row(int y) const { return dib + kBitmapInfoHeaderSize + 8 + size_t(height() - 1 - y) * size_t(stride()); }
  bool black(int x, int y) const { return !(row(y)[x >> 3] & (0x80 >> (x & 7))); }
};

StavesTable NoStaves() { return StavesTable{}; }

// Spans painted white on a black page set exactly their bits, most significant first.
TEST(RecogMask, SpansSetTheirBitsAndNothingElse) {
  struct Case {
    int left, right;
    std::vector<uint8_t> bytes;  // the first three bytes of the row afterwards
  } cases[] = {
      {3, 5, {0x18, 0x00, 0x00}},  {0, 16, {0xFF, 0xFF, 0x00}},
      {7, 9, {0x01, 0x80, 0x00}},  {5, 5, {0x00, 0x00, 0x00}},  // empty
      {-4, 2, {0xC0, 0x00, 0x00}},                              // clipped at the page's left
  };
  for (const Case& c : cases) {
    TestPage page = DrawnPage(64, 4, [](int, int) { return true; });
    RecognitionJob job{};
    CRecogMask mask;
    ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), NoStaves(), 3));
    mask.MarkRect(c.left, 1, c.right, 2);
    const DibView v{page.dib.data()};
    EXPECT_EQ(std::vector<uint8_t>(v.row(1), v.row(1) + 3), c.bytes) << c.left << ".." << c.right;
    EXPECT_EQ(v.row(0)[0], 0) << "the row above is untouched";
    EXPECT_EQ(v.row(2)[0], 0) << "the row below is untouched";
  }
}

// Boxes by halving: samples at x 0 and 80 on a line rising from y 100 to 92, 2^3 pieces; a
// staff of 9 samples has 8 x 5 x 8 boxes.
TEST(RecogMask, ProtectionBoxesCutEverySampleIntervalOfEveryLine) {
  TestPage page = DrawnPage(200, 200, [](int, int) { return false; });
  StavesTable st{};
  st.staffCount = 1;
  StaveEntry& e = st.entries[0];
  e.level = 25;  // margin 2
  e.sampleCount = 2;
  for (int i = 0; i < 5; ++i) {
    e.sample[0].y[i] = 100 + 20 * i;
    e.sample[1].y[i] = 92 + 20 * i;
  }
  e.sample[1].x = 80;
  RecognitionJob job{};
  CRecogMask mask;
  ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), st, 3));
  ASSERT_EQ(mask.BoxCount(), 5 * 8);
  const CRecogMask::Box b = mask.BoxAt(0);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 10);
  EXPECT_EQ(b.top, 99 - 2);
  EXPECT_EQ(b.bottom, 100 + 2);
  EXPECT_EQ(mask.Step(), 8);

  e.sampleCount = 9;
  for (int k = 0; k < 9; ++k) {
    e.sample[k].x = 20 * k;
    for (int i = 0; i < 5; ++i) e.sample[k].y[i] = 40 + 20 * i;
  }
  ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), st, 3));
  EXPECT_EQ(mask.BoxCount(), 320);
}

TEST(RecogMask, SwappingTwiceRestoresThePage) {
  TestPage page = DrawnPage(64, 8, [](int x, int) { return x < 10; });
  TestPage other = DrawnPage(64, 8, [](int, int) { return false; });
  RecognitionJob job{};
  job.pDibHeader = page.dib.data();
  CRecogMask mask;
  ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), NoStaves(), 3));
  const std::unique_ptr<uint8_t[]> copy = mask.CopyPage();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy.get(), page.dib.data(), page.dib.size()), 0);
  uint8_t* first = mask.SwapPage(other.dib.data());
  EXPECT_EQ(first, page.dib.data());
  EXPECT_EQ(job.pDibHeader, other.dib.data());
  mask.MarkRect(0, 0, 64, 8);  // paints the page swapped in
  EXPECT_EQ(mask.SwapPage(first), other.dib.data());
  EXPECT_EQ(job.pDibHeader, page.dib.data());
  EXPECT_EQ(std::memcmp(copy.get(), page.dib.data(), page.dib.size()), 0);
}

// Every row's and column's record of the page's stores, end to end.
std::vector<int16_t> AllRecords(const CRecogPage& page) {
  std::vector<int16_t> out;
  for (int y = 0; y < page.Height(); ++y) {
    const int16_t* rec = GetRowRecord(page, y);
    out.insert(out.end(), rec, rec + rec[0]);
  }
  for (int x = 0; x < page.Width(); ++x) {
    const int16_t* rec = GetColumnRecord(page, x);
    out.insert(out.end(), rec, rec + rec[0]);
  }
  return out;
}

// The records of stores built afresh from a picture of the page's size.
std::vector<int16_t> FreshRecords(const uint8_t* dib) {
  CRecogPage fresh;
  fresh.m_PageImageHeader = Geo().m_PageImageHeader;
  const PageImageHeader& p = fresh.m_PageImageHeader;
  const uint8_t* pixels = dib + kBitmapInfoHeaderSize + 8;
  if (!AllocRunStore(&fresh.m_RowRuns, p.imageSize / 2) || !AllocRunStore(&fresh.m_ColumnRuns, p.imageSize / 2) ||
      !BuildRowRuns(p, pixels, &fresh.m_RowRuns) || !BuildColumnRuns(p, pixels, &fresh.m_ColumnRuns))
    return {};
  return AllRecords(fresh);
}

// Looking at the untouched page and going back to the painted one gives each its own stores,
// given back as built while the page is not painted again, built anew once it is.
TEST(RecogMask, StoresRebuiltOnSwappingAreThoseOfThePagesPixels) {
  TestPage page = DrawnPage(200, 120, [](int x, int y) { return (x + 3 * y) % 17 < 5 || (y > 40 && y < 44); });
  ASSERT_TRUE(BuildRunsOnly(page));
  RecognitionJob job{};
  job.pDibHeader = page.dib.data();
  CRecogMask mask;
  ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), NoStaves(), 3));
  const std::unique_ptr<uint8_t[]> untouched = mask.CopyPage();
  ASSERT_NE(untouched, nullptr);
  const std::vector<int16_t> untouchedRecords = FreshRecords(untouched.get());
  mask.MarkRect(20, 10, 90, 70);
  ASSERT_EQ(mask.RebuildRuns(Geo()), 1);
  const std::vector<int16_t> painted = FreshRecords(page.dib.data());
  EXPECT_EQ(AllRecords(Geo()), painted);
  EXPECT_NE(painted, untouchedRecords);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    uint8_t* paintedPage = mask.SwapPage(untouched.get());
    ASSERT_EQ(mask.RebuildRuns(Geo()), 1);
    EXPECT_EQ(AllRecords(Geo()), untouchedRecords);
    mask.SwapPage(paintedPage);
    ASSERT_EQ(mask.RebuildRuns(Geo()), 1);
    EXPECT_EQ(AllRecords(Geo()), FreshRecords(page.dib.data()));
    mask.MarkRect(100 + 40 * round, 0, 130 + 40 * round, 120);  // the next round's stores are built anew
  }
  ASSERT_EQ(mask.RebuildRuns(Geo()), 1);
  EXPECT_EQ(AllRecords(Geo()), FreshRecords(page.dib.data()));
  Geo().ReleaseBuffers();
}

// A rectangle over a staff line: protected, the line's pixels stay (and the boxes paint them
// back after an unprotected erase); unprotected, everything goes.
TEST(RecogMask, StaffLinesAreProtectedAndDrawnBack) {
  const auto black = [](int x, int y) { return (y >= 50 && y < 53) || (x >= 40 && x < 60 && y >= 30 && y < 70); };
  StavesTable st{};
  st.staffCount = 1;
  StaveEntry& e = st.entries[0];
  e.sampleCount = 2;
  e.sample[1].x = 199;
  for (int i = 0; i < 5; ++i) e.sample[0].y[i] = e.sample[1].y[i] = 51 + 30 * i;
  e.level = 15;  // margin 1: rows 50 to 52
  for (bool unprotected : {false, true}) {
    TestPage page = DrawnPage(200, 200, black);
    RecognitionJob job{};
    CRecogMask mask;
    ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), st, 3));
    mask.SetUnprotected(unprotected);
    mask.MarkRect(40, 30, 60, 70);
    const DibView v{page.dib.data()};
    int left = 0;
    for (int y = 30; y < 70; ++y)
      for (int x = 40; x < 60; ++x) left += v.black(x, y);
    EXPECT_EQ(left, unprotected ? 0 : 3 * 20) << unprotected;
    mask.DrawBoxes();
    left = 0;
    for (int y = 30; y < 70; ++y)
      for (int x = 40; x < 60; ++x) left += v.black(x, y);
    EXPECT_EQ(left, 3 * 20) << "drawn back";
  }
}

// A beam rising from rows 40..48 at x 20 to rows 20..28 at x 120: the band between the two
// edges goes, nothing outside it.
TEST(RecogMask, EraseBandFollowsASlantedBeam) {
  const auto inBeam = [](int x, int y) {
    if (x < 20 || x >= 120) return false;
    const int top = 40 - (x - 20) * 20 / 100;
    return y >= top && y < top + 8;
  };
  TestPage page = DrawnPage(160, 80, [](int, int) { return true; });
  RecognitionJob job{};
  CRecogMask mask;
  ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), NoStaves(), 3));
  EXPECT_EQ(mask.EraseBand(20, 40, 48, 120, 20, 28), 48);
  const DibView v{page.dib.data()};
  int wrong = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 160; ++x) {
      // Pixels a row inside the beam's edges are white, pixels a row outside them black.
      const bool inside = inBeam(x, y) && inBeam(x, y - 1) && inBeam(x, y + 1);
      const bool outside =
          !inBeam(x, y) && !inBeam(x, y - 1) && !inBeam(x, y + 1) && !inBeam(x - 1, y) && !inBeam(x + 1, y);
      if ((inside && v.black(x, y)) || (outside && !v.black(x, y))) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// Erasing the barlines and a stretch of notes of a generated page and rebuilding the run form
// gives, word for word, the run form of the erased image as the test paints it: the
// rectangles white, then every protection box black.
TEST(RecogMask, ErasedPageRebuildsTheRunFormOfTheErasedImage) {
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  TestPage page = MakeTestPage("dpi=300 systems=2b,1n notes=4 measures=3 bars=d,rs");
  ASSERT_TRUE(SetUpPage(page));
  const StavesTable staves = *Geo().m_pStavesTable;
  std::vector<uint8_t> expected = page.dib;
  RecognitionJob job{};
  job.pDibHeader = page.dib.data();
  CRecogMask mask;
  ASSERT_TRUE(mask.SetUp(&job, page.dib.data(), staves, 3));
  ASSERT_GT(mask.BoxCount(), 0);
  std::vector<Box> rects;
  for (const pagegen::BarTruth& b : page.truth.bars) {
    const pagegen::StaffTruth& s = page.truth.staves[size_t(b.firstStaff)];
    rects.push_back({b.left - 2, s.y[0] - 40, b.right + 2, s.y[4] + 40});
  }
  rects.push_back({600, 100, 700, 900});
  for (const Box& r : rects) mask.MarkRect(r.left, r.top, r.right, r.bottom);
  mask.DrawBoxes();
  ASSERT_EQ(mask.RebuildRuns(Geo()), 1);

  // The erased image, painted pixel by pixel.
  const DibView e{expected.data()};
  auto set = [&](int x, int y, bool black) {
    if (x < 0 || y < 0 || x >= e.width() || y >= e.height()) return;
    uint8_t& byte = e.row(y)[x >> 3];
    byte = black ? uint8_t(byte & ~(0x80 >> (x & 7))) : uint8_t(byte | (0x80 >> (x & 7)));
  };
  for (const Box& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) set(x, y, false);
  for (int i = 0; i < mask.BoxCount(); ++i) {
    const CRecogMask::Box& b = mask.BoxAt(i);
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) set(x, y, true);
  }
  EXPECT_EQ(expected, page.dib);
  RunStore rows, columns;
  ASSERT_TRUE(AllocRunStore(&rows, mask.Header().imageSize / 2));
  ASSERT_TRUE(AllocRunStore(&columns, mask.Header().imageSize / 2));
  const uint8_t* pixels = expected.data() + kBitmapInfoHeaderSize + 8;
  const size_t rowWords = BuildRowRuns(mask.Header(), pixels, &rows);
  const size_t columnWords = BuildColumnRuns(mask.Header(), pixels, &columns);
  ASSERT_GT(rowWords, 0u);
  ASSERT_GT(columnWords, 0u);
  EXPECT_EQ(std::vector<int16_t>(Geo().m_RowRuns.words, Geo().m_RowRuns.words + rowWords),
            std::vector<int16_t>(rows.words, rows.words + rowWords));
  EXPECT_EQ(std::vector<int16_t>(Geo().m_ColumnRuns.words, Geo().m_ColumnRuns.words + columnWords),
            std::vector<int16_t>(columns.words, columns.words + columnWords));
  ReleaseRunStore(&rows);
  ReleaseRunStore(&columns);
  // The staff lines through the erased stretch are there, the notes between them are not.
  const DibView v{page.dib.data()};
  const pagegen::StaffTruth& s0 = page.truth.staves[0];
  int linePixels = 0, noteRows = 0;
  for (int x = 600; x < 700; ++x) {
    linePixels += v.black(x, s0.y[2]);
    for (int y = s0.y[0] + 3; y < s0.y[1] - 2; ++y) noteRows += v.black(x, y);
  }
  EXPECT_EQ(linePixels, 100);
  EXPECT_EQ(noteRows, 0);
  Geo().ReleaseBuffers();
}

}  // namespace
}  // namespace vuvoze::test
