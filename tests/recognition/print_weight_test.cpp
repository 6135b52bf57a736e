// The weight of the print: staff lines' thickness against their distance, light print told
// apart from ordinary print, and the copy whose strokes are a pixel thicker all round.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/classifiers/sign_profiles.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/print_weight.h"

namespace vuvoze::test {
namespace {

// Staves of five lines `thickness` pixels thick, `distance` apart, three staves down a page.
TestPage StavesPage(int thickness, int distance) {
  return DrawnPage(400, 600, [=](int x, int y) {
    if (x < 20 || x >= 380) return false;
    for (const int top : {60, 260, 460})
      for (int k = 0; k < 5; ++k)
        if (y >= top + k * distance && y < top + k * distance + thickness) return true;
    return false;
  });
}

// Pixel (x, y) of a DIB, rows from the top, a 0 bit black.
bool Black(const uint8_t* dib, int x, int y) {
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  const int stride = ((bih.biWidth + 31) >> 3) & ~3;
  const uint8_t* row = dib + bih.biSize + 8 + size_t(bih.biHeight - 1 - y) * size_t(stride);
  return !(row[x >> 3] & (0x80 >> (x & 7)));
}

TEST(PrintWeight, LinesAPixelThickAgainstTheirDistanceAreLightPrint) {
  const struct {
    int thickness, distance;
    bool light;
  } cases[] = {
      {1, 21, true},   // a 300 dpi page printed thin
      {1, 12, true},   // the thinnest line still light at its distance
      {1, 11, false},  // lines as close as a low resolution scan's
      {2, 14, false},  // a clean 200 dpi page
      {2, 21, false},  // a little light, but its strokes hold
      {3, 21, false},  // a clean 300 dpi page
      {5, 21, false},  // heavy print
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.thickness) + " of " + std::to_string(c.distance));
    const TestPage page = StavesPage(c.thickness, c.distance);
    const PrintWeight w = MeasurePrintWeight(page.dib.data());
    EXPECT_EQ(w.lineThickness, c.thickness);
    EXPECT_EQ(w.lineDistance, c.distance);
    EXPECT_EQ(IsLightPrint(w), c.light);
  }
  // A page without ink, or no picture at all, has no weight and is no light print.
  const TestPage blank = DrawnPage(64, 64, [](int, int) { return false; });
  EXPECT_EQ(MeasurePrintWeight(blank.dib.data()).lineThickness, 0);
  EXPECT_FALSE(IsLightPrint(MeasurePrintWeight(blank.dib.data())));
  EXPECT_FALSE(IsLightPrint(MeasurePrintWeight(nullptr)));
}

// Every eighth column is measured, the last one beside the page's right edge too, and a
// stroke touching the page's top or bottom edge is a run as any other.
TEST(PrintWeight, TheLastColumnAndStrokesAtTheTopAndBottomEdgesAreMeasured) {
  const struct {
    const char* name;
    int width, height;
    std::function<bool(int, int)> black;
    int thickness, distance;
  } cases[] = {
      {"ink only in the last column measured", 77, 94, [](int x, int y) { return x == 76 && y % 10 < 4; }, 4, 10},
      {"strokes at the edges only", 64, 100, [](int x, int y) { return x == 12 && (y < 3 || y >= 97); }, 3, 0},
      {"columns between those measured", 77, 94, [](int x, int y) { return x % 8 != 4 && y % 10 < 4; }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TestPage page = DrawnPage(c.width, c.height, c.black);
    const PrintWeight w = MeasurePrintWeight(page.dib.data());
    EXPECT_EQ(w.lineThickness, c.thickness);
    EXPECT_EQ(w.lineDistance, c.distance);
  }
}

// A staff's line thickness is measured at its sample points, where the system's bracket, the
// barlines and notes on its lines may stand: their runs through a line are no line's. The clef
// page read heavy was measured 26 pixels thick at a 5 pixel line when the sample points at its
// bracket and its last barline made half the runs, and the naturals of its key change vanished
// under the staff lines' ink taken off every column.
TEST(PrintWeight, AStaffsLineThicknessLeavesOutTheRunsOfBracketsBarsAndNotesAtItsSamples) {
  constexpr int kTop = 100, kSpacing = 21, kBracket = 20, kBar = 300, kNote = 160;
  const struct {
    const char* name;
    int thickness;
    std::vector<int> samples;  // the columns of the staff's sample points
    int measured;
  } cases[] = {
      {"heavy print, half the samples on the bracket and a barline", 5, {kBracket + 2, 100, kNote, kBar + 1}, 5},
      {"clean print, the same samples", 3, {kBracket + 2, 100, kNote, kBar + 1}, 3},
      {"a line a pixel thick at 200 dpi", 1, {kBracket + 2, kNote, 230, kBar + 1}, 1},
      {"every sample on a stroke", 3, {kBracket + 2, kBar + 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TestPage page = DrawnPage(400, 300, [&](int x, int y) {
      const bool inStaff = y >= kTop - 8 && y < kTop + 4 * kSpacing + c.thickness + 8;
      if (x >= kBracket && x < kBracket + 6 && inStaff) return true;  // the bracket
      if (x >= kBar && x < kBar + 3 && inStaff) return true;          // a barline
      // A note head on the second line.
      const int dx = x - (kNote + 4), dy = y - (kTop + kSpacing + c.thickness / 2);
      if (4 * dx * dx + 9 * dy * dy <= 9 * 100) return true;
      if (x < kBracket || x >= 380) return false;
      for (int k = 0; k < 5; ++k)
        if (y >= kTop + k * kSpacing && y < kTop + k * kSpacing + c.thickness) return true;
      return false;
    });
    ASSERT_TRUE(BuildRunsOnly(page));
    StaveEntry staff{};
    staff.sampleCount = int(c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) {
      staff.sample[i].x = c.samples[i];
      for (int k = 0; k < 5; ++k) staff.sample[i].y[k] = kTop + k * kSpacing + c.thickness / 2;
    }
    EXPECT_EQ(StaffLineThickness(Geo(), staff), c.measured);
  }
}

TEST(PrintWeight, TheThickenedCopyGrowsEveryStrokeByOneAllRoundAndLeavesSpecksAsTheyAre) {
  // Strokes inside, on the page's corners and against its right edge (whose row has padding
  // bits after it), one crossing a byte boundary; specks of one pixel and of three by three,
  // and a stroke four pixels long, the shortest that is no speck.
  const int width = 45, height = 12;
  const auto stroke = [](int x, int y) {
    return (x <= 3 && y == 0) || (x == 44 && y >= 7 && y <= 11) || (x == 44 && y >= 1 && y <= 4) ||
           (y == 8 && x >= 13 && x <= 18) || (x == 25 && y >= 2 && y <= 5);
  };
  const auto speck = [](int x, int y) { return (x == 10 && y == 5) || (x >= 30 && x <= 32 && y >= 8 && y <= 10); };
  const TestPage page = DrawnPage(width, height, [&](int x, int y) { return stroke(x, y) || speck(x, y); });
  const auto copy = ThickenedCopy(page.dib.data());
  ASSERT_NE(copy, nullptr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool near = speck(x, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near |= stroke(x + dx, y + dy);
      EXPECT_EQ(Black(copy.get(), x, y), near) << x << "," << y;
    }
  // The row padding after the right edge stays as the page had it.
  const int stride = ((width + 31) >> 3) & ~3;
  const size_t header = kBitmapInfoHeaderSize + 8;
  for (int y = 0; y < height; ++y) {
    const size_t last = header + size_t(y) * size_t(stride) + size_t(width / 8);
    EXPECT_EQ(copy[last] & 0x07, page.dib[last] & 0x07) << "row " << y;
    for (size_t i = last + 1; i < header + size_t(y + 1) * size_t(stride); ++i) EXPECT_EQ(copy[i], page.dib[i]);
  }
  // The page it came from is left as it was.
  EXPECT_TRUE(Black(page.dib.data(), 25, 2));
  EXPECT_FALSE(Black(page.dib.data(), 26, 2));
  EXPECT_EQ(ThickenedCopy(nullptr), nullptr);
}

// Strokes read eight bytes of a row at a time: one across the boundary of two such stretches,
// one ending at the first's last pixel and one starting at the next's first, and one to the
// right edge of a wide row; a speck just past a boundary.
TEST(PrintWeight, TheThickenedCopyOfAWideRowGrowsStrokesAcrossItsStretches) {
  const int width = 150, height = 8;
  const auto stroke = [](int x, int y) {
    return (y == 2 && x >= 50 && x < 100) || (y == 4 && x >= 60 && x < 64) || (y == 5 && x >= 64 && x < 68) ||
           (y == 6 && x >= 120) || (x == 128 && y < 6);
  };
  const auto speck = [](int x, int y) { return x == 65 && y == 0; };
  const TestPage page = DrawnPage(width, height, [&](int x, int y) { return stroke(x, y) || speck(x, y); });
  const auto copy = ThickenedCopy(page.dib.data());
  ASSERT_NE(copy, nullptr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool near = speck(x, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near |= stroke(x + dx, y + dy);
      EXPECT_EQ(Black(copy.get(), x, y), near) << x << "," << y;
    }
}

// What the page's set-up was given to read: the picture, and whether the row just under the
// first staff's top line (white on the page as printed) is ink there.
struct SetUpSaw {
  int rowUnderTopLine = 0;
  const uint8_t* dib = nullptr;
  bool underTopLineInk = false;
};
SetUpSaw g_saw;

bool RecordSetUp(CPageRecognizer& page) {
  g_saw.dib = page.Job().pDibHeader;
  g_saw.underTopLineInk = Black(g_saw.dib, 200, g_saw.rowUnderTopLine);
  return false;  // the page ends here
}

TEST(PrintWeight, ALightPageIsRecognisedFromAThickenedCopyAndTheJobGetsItsOwnPageBack) {
  const struct {
    int thickness;
    bool thickened;
  } cases[] = {{1, true}, {3, false}};
  const std::vector<RecognitionStep> steps = SwappedSteps({{"set-up", RecordSetUp}});
  for (const auto& c : cases) {
    SCOPED_TRACE("lines " + std::to_string(c.thickness) + " px");
    const TestPage page = StavesPage(c.thickness, 21);
    const std::vector<uint8_t> before = page.dib;
    RecognitionJob job{};
    job.imageNumber = 1;
    job.pDibHeader = page.dib.data();
    g_saw = SetUpSaw{60 + c.thickness};
    CPageRecognizer recognizer;
    recognizer.SetSteps(steps);
    EXPECT_EQ(RecognizePageImage(recognizer, job), 0);
    ASSERT_NE(g_saw.dib, nullptr) << "the set-up ran";
    EXPECT_EQ(g_saw.dib != page.dib.data(), c.thickened);
    EXPECT_EQ(g_saw.underTopLineInk, c.thickened);
    EXPECT_EQ(job.pDibHeader, page.dib.data());
    EXPECT_EQ(page.dib, before) << "the page as printed is left as it was";
  }
}

}  // namespace
}  // namespace vuvoze::test
