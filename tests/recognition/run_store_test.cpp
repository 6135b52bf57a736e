// The run-length form of the page: record layout, lookups, profiles, rebuild and the limits
// of its 16-bit positions.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "images/image_ops.h"
#include "platform/core/memory.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"
#include "recog_test_util.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"
#include "store/store_units.h"

namespace vuvoze::test {
namespace {

std::vector<int16_t> Words(const int16_t* rec) { return {rec, rec + rec[0]}; }

class RunStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { Geo().ReleaseBuffers(); }
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
};

TEST_F(RunStoreTest, RowRecordsFollowTheLayout) {
  // Width 2500 gives rows of 316 bytes, 2528 positions.
  const TestPage page = DrawnPage(
      2500, 4, [](int x, int y) { return (y == 1 && x < 10) || (y == 2 && x >= 2) || (y == 3 && x >= 3 && x < 6); });
  ASSERT_TRUE(BuildRunsOnly(page));
  EXPECT_EQ(Geo().m_PageImageHeader.bytesPerRow, 316);
  int16_t* row0 = GetRowRecord(Geo(), 0);
  EXPECT_EQ(Words(row0), (std::vector<int16_t>{10, 0, 0, 0, 0, 0, 0, 0, 2528, 2528}));
  EXPECT_EQ(Words(GetRowRecord(Geo(), 1)), (std::vector<int16_t>{12, 10, 10, 0, 0, 0, 0, 0, 0, 10, 2528, 2528}));
  // Black from 2 to the end of the bitmap row: the padding past the width stays white.
  EXPECT_EQ(Words(GetRowRecord(Geo(), 2)), (std::vector<int16_t>{12, 12, 2498, 0, 0, 0, 0, 0, 2, 2500, 2528, 2528}));
  EXPECT_EQ(NextRecord(row0), GetRowRecord(Geo(), 1));
  EXPECT_EQ(GetRowRecord(Geo(), 4), nullptr);
  EXPECT_EQ(GetRowRecord(Geo(), -1), nullptr);
  // Columns: column 4 is black on rows 1 (x < 10) and 2 and 3.
  EXPECT_EQ(Words(GetColumnRecord(Geo(), 4)).back(), 4);
  int16_t* col4 = GetColumnRecord(Geo(), 4);
  EXPECT_EQ(std::vector<int16_t>(col4 + 8, col4 + col4[0]), (std::vector<int16_t>{1, 4}));
  EXPECT_EQ(col4[2], 3);
}

TEST_F(RunStoreTest, LookupsAnswerRunsGapsAndOutsidePoints) {
  const TestPage page = DrawnPage(40, 17, [](int x, int y) { return y == 16 && x >= 3 && x < 6; });
  ASSERT_TRUE(BuildRunsOnly(page));
  struct Case {
    int x, y;
    int16_t white, start, end;
  } cases[] = {
      {4, 16, 0, 3, 6},     // inside the black run
      {3, 16, 0, 3, 6},     // its first position
      {6, 16, 1, 6, 40},    // the white gap after it, up to the width
      {0, 16, 1, 0, 3},     // the gap before it
      {-1, 16, 1, 0, 0},    // left of the page
      {40, 16, 1, 40, 40},  // at the width
      {5, 17, 1, 0, 0},     // below the page
  };
  for (const Case& c : cases) {
    int16_t x = int16_t(c.x), end = -7;
    EXPECT_EQ(GetRowRun(Geo(), &x, &end, c.y), c.white) << c.x << "," << c.y;
    EXPECT_EQ(x, c.start) << c.x << "," << c.y;
    EXPECT_EQ(end, c.end) << c.x << "," << c.y;
  }
  // The row store of 17 rows indexes rows 0 and 16.
  EXPECT_NE(GetRowRecord(Geo(), 16), nullptr);
  int16_t y = 10, end = 0;
  EXPECT_EQ(GetColumnRun(Geo(), 4, &y, &end), 1);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(end, 16);
  int16_t* rec = GetRowRecord(Geo(), 16);
  EXPECT_EQ(CountBlackInSpan(4, 5, rec), 1);
  EXPECT_EQ(CountBlackInSpan(0, 40, rec), 3);
  EXPECT_EQ(CountBlackInSpan(5, 4, rec), 0);
  EXPECT_EQ(CountBlackInSpan(6, 40, rec), 0);
}

TEST_F(RunStoreTest, ProfilesCountEachRowOrColumnAndRejectRectsOffThePage) {
  const TestPage page = DrawnPage(32, 8, [](int x, int y) { return x < y; });  // row y holds y black
  ASSERT_TRUE(BuildRunsOnly(page));
  int16_t mn = -1, mx = -1, mean = -1, profile[32] = {};
  EXPECT_EQ(GetRowProfile(Geo(), Rect16(0, 2, 32, 6), &mn, &mx, &mean, profile), 3);
  EXPECT_EQ((std::vector<int16_t>(profile, profile + 4)), (std::vector<int16_t>{2, 3, 4, 5}));
  EXPECT_EQ(mn, 2);
  EXPECT_EQ(mx, 5);
  EXPECT_EQ(mean, 4);  // 14 / 4 rounded half up
  EXPECT_EQ(GetColumnProfile(Geo(), Rect16(0, 0, 3, 8), &mn, &mx, &mean, profile), 2);
  EXPECT_EQ((std::vector<int16_t>(profile, profile + 3)), (std::vector<int16_t>{7, 6, 5}));
  profile[0] = 99;
  EXPECT_EQ(GetRowProfile(Geo(), Rect16(0, 0, 33, 8), &mn, &mx, &mean, profile), 0);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(profile[0], 99);
  EXPECT_EQ(GetColumnProfile(Geo(), Rect16(0, 4, 3, 4), &mn, &mx, &mean, profile), 0);
}

// Every record of both stores holds the boundaries of the page it was built from, in
// either polarity and at widths whose rows end in a short word of pixels; the pages hold runs
// of every length, ink in the padding columns, and rows and columns that end black.
TEST_F(RunStoreTest, RecordsHoldEveryBoundaryOfThePixelsTheyWereBuiltFrom) {
  for (const int16_t blackIsZero : {1, 0})
    for (const int width : {61, 150, 192, 333}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", blackIsZero " << blackIsZero);
      CRecogPage page;
      PageImageHeader& p = page.m_PageImageHeader;
      p.width = uint16_t(width);
      p.height = 70;
      p.bytesPerRow = BilevelBytesPerRow(width);
      p.imageSize = uint32_t(p.bytesPerRow) * p.height;
      p.blackIsZero = blackIsZero;
      const int lineBits = p.bytesPerRow * 8;
      uint32_t seed = 12345;
      auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
      std::vector<bool> ink(size_t(lineBits) * p.height);
      auto black = [&](int x, int y) { return ink[size_t(y) * size_t(lineBits) + size_t(x)]; };
      for (int y = 0; y < p.height; ++y) {
        const int runScale = 1 + y % 9 * 7;  // single pixels up to runs of dozens
        bool colour = y % 5 == 0;
        for (int x = 0; x < lineBits; ++x) {
          if (random() % uint32_t(runScale) == 0) colour = !colour;
          ink[size_t(y) * size_t(lineBits) + size_t(x)] = colour || y % 17 == 3 || x >= lineBits - 2;
        }
      }
      std::vector<uint8_t> pixels(p.imageSize, 0);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < lineBits; ++x)
          if (black(x, y) != (blackIsZero == 1))
            pixels[size_t(p.height - 1 - y) * p.bytesPerRow + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      ASSERT_TRUE(AllocRunStore(&page.m_RowRuns, 64));
      ASSERT_TRUE(AllocRunStore(&page.m_ColumnRuns, 64));
      ASSERT_GT(BuildRowRuns(p, pixels.data(), &page.m_RowRuns), 0u);
      ASSERT_GT(BuildColumnRuns(p, pixels.data(), &page.m_ColumnRuns), 0u);

      // Each store record by record from its first, each line's pixels and black count against
      // the page's, the line index and the lookups against the walk.
      auto check = [&](const RunStore& store, int lines, int length, int indexed, auto pixel, auto lookup) {
        uint32_t first;
        std::memcpy(&first, store.words, sizeof first);
        const int16_t* rec = store.words + first;
        int previous = 0;
        for (int line = 0; line < lines; ++line, rec += rec[0]) {
          SCOPED_TRACE(testing::Message() << "line " << line);
          if (line % 16 == 0) {
            uint32_t entry;
            std::memcpy(&entry, store.words + 2 * (line / 16), sizeof entry);
            EXPECT_EQ(store.words + entry, rec);
          }
          if (line < indexed) {
            EXPECT_EQ(lookup(line), rec);
          }
          EXPECT_EQ(rec[1], previous);
          previous = rec[0];
          // The boundaries the line's pixels call for: each change of colour from white, then
          // the length, closing a black run or as the empty pair after a white end.
          std::vector<int16_t> expected;
          bool colour = false;
          int blackPixels = 0;
          for (int q = 0; q < length; ++q) {
            blackPixels += pixel(line, q) ? 1 : 0;
            if (pixel(line, q) == colour) continue;
            expected.push_back(int16_t(q));
            colour = !colour;
          }
          expected.push_back(int16_t(length));
          if (!colour) expected.push_back(int16_t(length));
          ASSERT_EQ(std::vector<int16_t>(RecBounds(rec), RecBounds(rec) + RecBoundCount(rec)), expected);
          EXPECT_EQ(RecBlack(rec), blackPixels);
        }
      };
      check(
          page.m_RowRuns, p.height, lineBits, p.height, [&](int y, int x) { return black(x, y); },
          [&](int y) { return GetRowRecord(page, y); });
      check(
          page.m_ColumnRuns, lineBits, p.height, width, [&](int x, int y) { return black(x, y); },
          [&](int x) { return GetColumnRecord(page, x); });
    }
}

// Profiles count each line from the first run the line before reached, a few steps from it or
// searched for afresh: on a page whose neighbouring lines break alike in places and wholly
// otherwise in others, every count of many rects equals the pixels'.
TEST_F(RunStoreTest, ProfilesOfNeighbouringLinesThatBreakAlikeOrNotCountEveryPixel) {
  uint32_t seed = 7;
  auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<bool> ink(200 * 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) ink[size_t(y * 200 + x)] = x < 100 ? (x / 3 + y / 40) % 2 == 0 : random() % 3 == 0;
  auto black = [&ink](int x, int y) { return ink[size_t(y * 200 + x)]; };
  const TestPage page = DrawnPage(200, 120, black);
  ASSERT_TRUE(BuildRunsOnly(page));
  for (int k = 0; k < 300; ++k) {
    const int left = int(random() % 199), top = int(random() % 119);
    const Rect16 r(left, top, left + 1 + int(random() % uint32_t(200 - left)),
                   top + 1 + int(random() % uint32_t(120 - top)));
    int16_t mn, mx, mean, profile[200];
    GetColumnProfile(Geo(), r, &mn, &mx, &mean, profile);
    for (int x = r.left; x < r.right; ++x) {
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y) n += black(x, y);
      ASSERT_EQ(profile[x - r.left], n) << "column " << x << " of rect " << k;
    }
    GetRowProfile(Geo(), r, &mn, &mx, &mean, profile);
    for (int y = r.top; y < r.bottom; ++y) {
      int n = 0;
      for (int x = r.left; x < r.right; ++x) n += black(x, y);
      ASSERT_EQ(profile[y - r.top], n) << "row " << y << " of rect " << k;
    }
  }
}

// A run query starts from the run its line's last query found: points asked for one after
// another near and far along the same lines, both ways, each give the run or gap its pixels
// make.
TEST_F(RunStoreTest, RunQueriesInAnyOrderAlongALineGiveThePixelsRuns) {
  uint32_t seed = 3;
  auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<bool> ink(150 * 90);
  for (size_t i = 0; i < ink.size(); ++i) ink[i] = random() % 4 == 0;
  auto black = [&ink](int x, int y) { return ink[size_t(y * 150 + x)]; };
  const TestPage page = DrawnPage(150, 90, black);
  ASSERT_TRUE(BuildRunsOnly(page));
  for (int k = 0; k < 3000; ++k) {
    const int y = int(random() % 90), x = int(random() % 150);
    const int line = k % 2 ? y : x, at = k % 2 ? x : y, length = k % 2 ? 150 : 90;
    auto pixel = [&](int q) { return k % 2 ? black(q, y) : black(x, q); };
    int start = at, end = at + 1;
    while (start > 0 && pixel(start - 1) == pixel(at)) --start;
    while (end < length && pixel(end) == pixel(at)) ++end;
    int16_t pos = int16_t(at), stop = 0;
    const int16_t white = k % 2 ? GetRowRun(Geo(), &pos, &stop, line) : GetColumnRun(Geo(), line, &pos, &stop);
    ASSERT_EQ(white, pixel(at) ? 0 : 1) << (k % 2 ? "row " : "column ") << line << " at " << at;
    ASSERT_EQ(pos, start) << (k % 2 ? "row " : "column ") << line << " at " << at;
    ASSERT_EQ(stop, end) << (k % 2 ? "row " : "column ") << line << " at " << at;
  }
}

// Words in use: from the block start to the end of the last record.
std::vector<int16_t> UsedRows() {
  int16_t* last = GetRowRecord(Geo(), Geo().m_PageImageHeader.height - 1);
  return std::vector<int16_t>(Geo().m_RowRuns.words, last + last[0]);
}
std::vector<int16_t> UsedColumns() {
  const PageImageHeader& p = Geo().m_PageImageHeader;
  int16_t* last = GetColumnRecord(Geo(), p.width - 1);
  for (int x = p.width; x < p.bytesPerRow * 8; ++x) last = NextRecord(last);  // the padding columns
  return std::vector<int16_t>(Geo().m_ColumnRuns.words, last + last[0]);
}

// The stores after erasing symbols from the page must be those of a page drawn without
// them: rebuilt in place, word for word equal to a fresh build.
TEST_F(RunStoreTest, RebuildAfterErasingEqualsAFreshBuild) {
  TestPage page = MakeTestPage("dpi=200 systems=2b,1n notes=4 speckles=300");
  ASSERT_TRUE(BuildRunsOnly(page));
  const std::vector<int16_t> before = UsedRows();
  const PageImageHeader& p = Geo().m_PageImageHeader;
  uint8_t* bits = page.dib.data() + 48;  // erase a band: white is a set bit here
  for (int y = 100; y < 400; ++y) std::memset(bits + size_t(y) * p.bytesPerRow + 20, 0xFF, 60);
  ASSERT_EQ(RebuildRunStores(Geo(), page.pixels()), 1);
  const std::vector<int16_t> rebuiltRows = UsedRows(), rebuiltColumns = UsedColumns();
  EXPECT_NE(rebuiltRows, before);
  ASSERT_TRUE(BuildRunsOnly(page));
  EXPECT_EQ(rebuiltRows, UsedRows());
  EXPECT_EQ(rebuiltColumns, UsedColumns());
  int16_t mn, mx, mean, profile[300];
  GetRowProfile(Geo(), Rect16(160, p.height - 400, 640, p.height - 100), &mn, &mx, &mean, profile);
  EXPECT_EQ(mx, 0);
}

// A busy page overflows the first block of imageSize / 2 bytes; the stores grow and stay
// intact.
TEST_F(RunStoreTest, StoresGrowPastTheirFirstBlock) {
  const TestPage page = DrawnPage(600, 600, [](int x, int y) { return ((x / 2) + (y / 2)) % 2 == 0; });
  ASSERT_TRUE(BuildRunsOnly(page));
  EXPECT_GT(Geo().m_RowRuns.capacity, Geo().m_PageImageHeader.imageSize / 2);
  int16_t* rec = GetRowRecord(Geo(), 599);
  EXPECT_EQ(CountBlackInSpan(0, 600, rec), 300);
  rec = GetColumnRecord(Geo(), 599);
  EXPECT_EQ(CountBlackInSpan(0, 600, rec), 300);
  EXPECT_TRUE(ui.Messages().empty());
}

// Without memory for either store the page is not set up: the user is told that the run form
// could not be had (as a stop, with the recognition caption), and neither store is held.
TEST_F(RunStoreTest, PageSetUpWithoutMemoryForAStoreSaysSoAndHoldsNeither) {
  const TestPage page = DrawnPage(64, 48, [](int x, int y) { return x == y; });
  for (const long allowed : {0L, 1L}) {  // the row store fails, then the column store
    SCOPED_TRACE(testing::Message() << allowed << " allocations allowed");
    ui.Clear();
    MemFailAfter(allowed);
    const int result = SetUpPage(page);
    MemFailAfter(-1);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, LoadString(kStrRleNoMemory));
    EXPECT_EQ(ui.Messages()[0].caption, LoadString(kStrMessageCaptionRecog));
    EXPECT_EQ(ui.Messages()[0].style & kMbIconMask, kMbIconStop);
    EXPECT_EQ(Geo().m_ColumnRuns.handle, 0u);
    EXPECT_EQ(Geo().m_ColumnRuns.words, nullptr);
    if (allowed == 0) {
      EXPECT_EQ(Geo().m_RowRuns.handle, 0u);
    }
  }
  ui.Clear();
  SetUpPage(page);
  EXPECT_TRUE(ui.Messages().empty()) << "with memory the same page sets up quietly";
  EXPECT_NE(Geo().m_ColumnRuns.handle, 0u);
}

// Positions past 32767 would wrap in the 16-bit records: such a page is refused with the
// reason its message gives (kept with the store for the page's messages) before anything is
// built.
TEST_F(RunStoreTest, PagePastTheSixteenBitRangeIsRefused) {
  struct Case {
    int width, height;
    bool refused;
  } cases[] = {{32736, 2, false}, {32737, 2, true}, {8, 32767, false}, {8, 32768, true}};
  for (const Case& c : cases) {
    ui.Clear();
    PageImageHeader p;
    p.width = uint16_t(c.width);
    p.height = uint16_t(c.height);
    p.bytesPerRow = BilevelBytesPerRow(c.width);
    p.imageSize = uint32_t(p.bytesPerRow) * uint32_t(c.height);
    if (c.height > 32767) p.height = 0;  // what 32768 leaves in a 16-bit height
    std::vector<uint8_t> pixels(size_t(p.bytesPerRow) * c.height, 0xFF);
    RunStore store;
    ASSERT_TRUE(AllocRunStore(&store, 1 << 16));
    const size_t words = BuildRowRuns(p, pixels.data(), &store);
    EXPECT_EQ(words == 0, c.refused) << c.width << "x" << c.height;
    EXPECT_EQ(store.failureText, c.refused ? kStrPageTooLarge : 0u) << c.width << "x" << c.height;
    CRecogPage page;
    page.m_RowRuns = store;
    ReportRunStoreFailures(page);
    EXPECT_EQ(store.failureText != 0, page.m_Messages.Items().size() == 1u);
    if (c.refused && !page.m_Messages.Empty()) {
      EXPECT_NE(page.m_Messages.Items()[0].text.find("32767"), std::string::npos);
    }
    page.m_RowRuns = RunStore{};
    ReleaseRunStore(&store);
  }
}

}  // namespace
}  // namespace vuvoze::test
