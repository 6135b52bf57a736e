// The measurements of scanned music pages: staff spacing and skew on engraved pages at
// several resolutions and turns, the resolution a page says it has, and the resolutions
// proposed from a spacing.

#include <gtest/gtest.h>

#include "images/page_image.h"
#include "images/staff_spacing.h"
#include "scan/fake_scanner.h"

namespace vuvoze::test {
namespace {

// A music page in the page polarity, as scanning delivers it.
ImagePtr ScannedMusic(int dpi, double spacingAt100, double turn, double width, double height) {
  ImagePtr page = FakeMusicPage(dpi, spacingAt100, turn, width, height);
  if (page) NormalizeFromLibrary(page.get());
  return page;
}

TEST(EstimateStaffSpacingAndSkew, MeasuresSpacingAndTurnOfEngravedPages) {
  struct Case {
    int dpi;
    double spacingAt100;
    double turn;  // counterclockwise, degrees
    int spacing;  // expected, pixels
  } cases[] = {
      {100, 10, 0, 10},     {100, 6, 1.5, 6},    {200, 10, -2.0, 20},
      {300, 7.67, 0.8, 23}, {300, 10, -1.0, 30}, {400, 3, 2.5, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, turn " + std::to_string(c.turn));
    ImagePtr page = ScannedMusic(c.dpi, c.spacingAt100, c.turn, 4, 5);
    ASSERT_TRUE(page);
    int spacing = -1;
    const double angle = EstimateStaffSpacingAndSkew(page.get(), &spacing, c.dpi);
    EXPECT_NEAR(spacing, c.spacing, 1);
    // The angle that levels the page turns it back.
    EXPECT_NEAR(angle, c.turn, 0.3);
    // Turned back by it, the page is level: a second measurement finds (almost) nothing.
    if (c.turn != 0) {
      ASSERT_EQ(RotatePage(&page, angle, false), 0);
      EXPECT_NEAR(EstimateStaffSpacingAndSkew(page.get(), nullptr, c.dpi), 0.0, 0.3);
    }
  }
}

TEST(EstimateStaffSpacingAndSkew, PagesWithoutStavesGiveNoAngleAndNoSpacing) {
  struct Case {
    const char* what;
    ImagePtr page;
  };
  std::vector<Case> cases;
  // Too narrow for five strips with staves.
  cases.push_back({"a narrow page", ScannedMusic(100, 10, 1.0, 0.8, 5)});
  // White paper.
  ImagePtr white = CreateImage(600, 400);
  NormalizeFromLibrary(white.get());
  cases.push_back({"white paper", std::move(white)});
  ImagePtr grey = NewImage();
  ImgInit(grey.get(), 500, 400, kPixGrey8);
  cases.push_back({"a grey page", std::move(grey)});
  for (Case& c : cases) {
    ASSERT_TRUE(c.page) << c.what;
    int spacing = -1;
    EXPECT_EQ(EstimateStaffSpacingAndSkew(c.page.get(), &spacing, 100), 0.0) << c.what;
    EXPECT_EQ(spacing, 0) << c.what;
  }
}

TEST(ScanResolutions, ProposalsFollowTheStaffSpacing) {
  struct Case {
    const char* what;
    int (*fn)(int, int);
    int resolution, spacing, expected;
  } cases[] = {
      // The automatic resolution of a preview scanned at 100 dpi.
      {"preview spacing 10", [](int, int s) { return AutoResolutionFromPreview(s); }, 100, 10, 230},
      {"preview spacing 4", [](int, int s) { return AutoResolutionFromPreview(s); }, 100, 4, 570},
      {"preview spacing 3 (760 clamped)", [](int, int s) { return AutoResolutionFromPreview(s); }, 100, 3, 600},
      {"preview spacing 20 (110 clamped)", [](int, int s) { return AutoResolutionFromPreview(s); }, 100, 20, 150},
      {"preview without staves", [](int, int s) { return AutoResolutionFromPreview(s); }, 100, 0, 0},
      // The Scan dialog's proposal, in tens.
      {"dialog: 30 px at 300 dpi", ProposeScanResolution, 300, 30, 230},
      {"dialog: 26 px is close enough", ProposeScanResolution, 300, 26, 0},
      {"dialog: 12 px", ProposeScanResolution, 300, 12, 570},
      {"dialog: 11 px (620 clamped)", ProposeScanResolution, 300, 11, 600},
      {"dialog: 60 px (110 clamped)", ProposeScanResolution, 300, 60, 150},
      // The scanner's own interface: not rounded.
      {"own interface: 25 px passes", SuggestScanResolution, 300, 25, 0},
      {"own interface: 28 px at 300 dpi", SuggestScanResolution, 300, 28, 246},
      {"own interface: 8 px at 300 dpi", SuggestScanResolution, 300, 8, 600},
      {"own interface: 40 px at 200 dpi", SuggestScanResolution, 200, 40, 150},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.resolution, c.spacing), c.expected) << c.what;
}

TEST(AcquiredPageResolution, ReadsDotsPerInchAndMendsHundredths) {
  struct Case {
    const char* what;
    int32_t xPpm, yPpm;
    int x, y;
    bool stored;
  } cases[] = {
      {"300 dpi", DpiToPelsPerMetre(300), DpiToPelsPerMetre(300), 300, 300, false},
      {"hundredths across", DpiToPelsPerMetre(30000), DpiToPelsPerMetre(300), 300, 300, true},
      {"hundredths both ways", DpiToPelsPerMetre(40000), DpiToPelsPerMetre(60000), 400, 600, true},
  };
  for (const Case& c : cases) {
    ImagePtr page = CreateImage(10, 10);
    ImgSetXPelsPerMeter(page.get(), c.xPpm);
    ImgSetYPelsPerMeter(page.get(), c.yPpm);
    int x = 0, y = 0;
    AcquiredPageResolution(&page, &x, &y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
    if (c.stored) {
      EXPECT_EQ(ImgGetXDpi(page.get()), c.x) << c.what;
      EXPECT_EQ(ImgGetYDpi(page.get()), c.y) << c.what;
    }
  }
  ImagePtr none;
  int x = -1, y = -1;
  AcquiredPageResolution(&none, &x, &y);
  EXPECT_EQ(x, 0) << "no page";
  EXPECT_EQ(y, 0) << "no page";
}

}  // namespace
}  // namespace vuvoze::test
