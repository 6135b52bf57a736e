// Staff geometry: steps and y offsets both ways, the geometry of a staff of a score with and
// without a zoom, device scaling and records' device rectangles.

#include <gtest/gtest.h>

#include "editor/record_ops.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

// A geometry of a five-line staff as FillStaffGeometry makes it without a zoom.
CStaffGeometry FiveLineStaff(int height) {
  CStaffGeometry g;
  g.m_nLogHeight = g.m_nDevHeight = height;
  g.m_nLines = 5;
  g.m_nSpaces = 4;
  g.m_nLogSpacing = g.m_nDevSpacing = (height + 2) / 4;
  return g;
}

TEST(StaffSteps, StepToYOnAFiveLineStaffOfHeight40) {
  const CStaffGeometry g = FiveLineStaff(40);
  struct Case {
    int step, y;
  };
  const Case cases[] = {
      {136, 0},   {135, 5},   {132, 20}, {128, 40},
      {126, 50},  {140, -19},  // (-160 + 4) / 8 = -19.5: above the staff the added S/2 rounds toward the staff
      {137, -4},               // (-40 + 4) / 8 truncates toward zero
      {139, -14},              // (-120 + 4) / 8 = -14.5
  };
  for (const Case& c : cases) EXPECT_EQ(g.StepToY(c.step, 0), c.y) << "step " << c.step;
}

TEST(StaffSteps, YToStepRoundsHalvesAwayFromTheBottomLine) {
  struct Case {
    int height, dy, step;
  };
  const Case cases[] = {
      {40, 0, 136},  {40, 40, 128},
      {40, 20, 132}, {40, 42, 128},  // 2 below the bottom line: less than half a unit (u = 5)
      {40, 43, 127},                 // 3 below: rounded away
      {40, 45, 127}, {40, -3, 137},
      {40, -2, 136}, {0, 5, 123},  // a staff of no height divides by 1
      {3, 0, 131},                 // u = (3 + 4) / 8 = 0 becomes 1
  };
  for (const Case& c : cases) EXPECT_EQ(YToStep(c.height, c.dy), c.step) << c.height << ", " << c.dy;
}

// YToStep measures in units of (H + 4) / 8, exactly a step when the height is a multiple of
// 8: then every step comes back, ledger positions far off the staff included; on other
// heights the steps of the staff do.
TEST(StaffSteps, StepsSurviveTheRoundTripThroughY) {
  struct Case {
    int height, lowest, highest;
  };
  const Case cases[] = {{40, 100, 170}, {64, 100, 170}, {160, 100, 170}, {41, 120, 150}, {100, 124, 139}};
  for (const Case& c : cases) {
    const CStaffGeometry g = FiveLineStaff(c.height);
    for (int step = c.lowest; step <= c.highest; ++step)
      EXPECT_EQ(YToStep(c.height, g.StepToY(step, 0)), step) << "height " << c.height << " step " << step;
  }
}

// A score of three staves; each case adjusts the stave template and staff-list entry of staff 1.
class StaffGeometryFromScore : public ::testing::Test {
 protected:
  StaffGeometryFromScore() : score(Shape()), context(score.store, score.header) {}
  static ScoreShape Shape() {
    ScoreShape s;
    s.staves = 3;
    return s;
  }
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(score.header, 1, 0, 0, 0, 1));
    list = GetStaffList(score.header, 1);
    ASSERT_NE(list, nullptr);
  }
  // Moves staff 1 of row 1 to (left, top) with the height.
  void PlaceStaff(int left, int top, int width, int height) {
    *GetStaffRect(score.header, 1) = Rect16(left, top, left + width, top + height);
  }
  // Staff 1 uses a new template.
  void UseTemplate(int lines, int height, int spacing) {
    int t = score.header->m_StaveTemplates.Add(lines, height, spacing);
    ASSERT_GE(t, 0);
    list->m_aEntry[1].m_nTemplate = uint8_t(t);
  }

  TestScore score;
  CStoreContext context;
  StaffList* list = nullptr;
};

TEST_F(StaffGeometryFromScore, LinesSpacingAndUnitComeFromTheStaveTemplate) {
  struct Case {
    const char* what;
    int lines, height, templateSpacing;
    int spaces, spacing, symSpacing, unit;
  };
  const Case cases[] = {
      {"five lines", 5, 40, 0, 4, 10, 10, 1},            // unit (40 + 16) / 32
      {"template spacing 12", 5, 40, 12, 4, 10, 12, 2},  // unit (12 x 4 + 16) / 32
      {"one line (percussion)", 1, 40, 0, 1, 40, 40, 1},
      {"two lines", 2, 40, 0, 1, 40, 40, 1},
      {"three lines", 3, 41, 0, 2, 21, 21, 1},  // (41 + 1) / 2
      {"tall", 5, 100, 25, 4, 25, 25, 3},       // (25 x 4 + 16) / 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseTemplate(c.lines, c.height, c.templateSpacing);
    PlaceStaff(100, 50, 1500, c.height);
    CStaffGeometry g;
    ASSERT_TRUE(FillStaffGeometry(context, 1, &g, nullptr));
    EXPECT_EQ(g.m_nLines, c.lines);
    EXPECT_EQ(g.m_nSpaces, c.spaces);
    EXPECT_EQ(g.m_nLogSpacing, c.spacing);
    EXPECT_EQ(g.m_nLogSymSpacing, c.symSpacing);
    EXPECT_EQ(g.m_nLogUnit, c.unit);
    EXPECT_EQ(g.m_nLogLeft, 100);
    EXPECT_EQ(g.m_nLogTop, 50);
    EXPECT_EQ(g.m_nLogWidth, 1500);
    EXPECT_EQ(g.m_nLogHeight, c.height);
    // Without a zoom the device values are the logical ones.
    EXPECT_EQ(g.m_nDevLeft, 100);
    EXPECT_EQ(g.m_nDevTop, 50);
    EXPECT_EQ(g.m_nDevWidth, 1500);
    EXPECT_EQ(g.m_nDevHeight, c.height);
    EXPECT_EQ(g.m_nDevSpacing, c.spacing);
    EXPECT_EQ(g.m_nDevSymSpacing, c.symSpacing);
    EXPECT_EQ(g.m_nDevUnit, c.unit);
    EXPECT_FALSE(g.HasZoom());
  }
}

TEST_F(StaffGeometryFromScore, ZoomMakesTheDeviceValuesAndHeightIsWholeSpacings) {
  struct Case {
    int num, den, left, top, height;
    int devLeft, devTop, devWidth, devSpacing, devHeight, devUnit;
  };
  const Case cases[] = {
      {1, 2, 101, 51, 40, 51, 26, 750, 5, 20, 1},  // unit (1 + 1) / 2 = 1
      {1, 2, 101, 51, 42, 51, 26, 750, 6, 24, 1},  // spacing 11 -> 6: height 24, not 21
      {1, 4, 100, 50, 40, 25, 13, 375, 3, 12, 1},  // unit (1 + 2) / 4 = 0 becomes 1
      {3, 2, 100, 50, 40, 150, 75, 2250, 15, 60, 2}, {2, 2, 100, 50, 42, 100, 50, 1500, 11, 42, 1},  // 2:2 is no zoom
  };
  UseTemplate(5, 40, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << ":" << c.den << " height " << c.height);
    PlaceStaff(c.left, c.top, 1500, c.height);
    CZoomRatio zoom(c.num, c.den);
    CStaffGeometry g;
    ASSERT_TRUE(FillStaffGeometry(context, 1, &g, &zoom));
    EXPECT_EQ(g.m_pZoom, &zoom);
    EXPECT_EQ(g.m_nDevLeft, c.devLeft);
    EXPECT_EQ(g.m_nDevTop, c.devTop);
    EXPECT_EQ(g.m_nDevWidth, c.devWidth);
    EXPECT_EQ(g.m_nDevSpacing, c.devSpacing);
    EXPECT_EQ(g.m_nDevHeight, c.devHeight);
    EXPECT_EQ(g.m_nDevUnit, c.devUnit);
    EXPECT_EQ(g.m_nDevSymSpacing, c.devSpacing);
    if (g.HasZoom()) {
      // Device steps fall on device lines.
      EXPECT_EQ(g.StepToY(134, 1), c.devSpacing);
      EXPECT_EQ(g.StepToY(128, 1), 4 * c.devSpacing);
    }
  }
}

TEST_F(StaffGeometryFromScore, EntryFlagAndEditingStaff) {
  UseTemplate(5, 40, 0);
  list->m_aEntry[1].m_bKind = 1;
  ASSERT_TRUE(EnterStaff(score.header, kEditRow, 0, 0, 0, 1));
  CStaffGeometry g;
  ASSERT_TRUE(FillStaffGeometry(context, 1, &g, nullptr));
  EXPECT_TRUE(g.m_bEntryFlag);
  EXPECT_TRUE(g.m_bEditStaff);

  list->m_aEntry[1].m_bKind = 0;
  ASSERT_TRUE(EnterStaff(score.header, kEditRow, 0, 0, 0, 2));
  ASSERT_TRUE(FillStaffGeometry(context, 1, &g, nullptr));
  EXPECT_FALSE(g.m_bEntryFlag);
  EXPECT_FALSE(g.m_bEditStaff);
}

// A staff-list entry naming a template that the table does not hold reads no table entry
// beyond the table: the staff is a five-line staff without a spacing of its own.
TEST_F(StaffGeometryFromScore, TemplateIndexBeyondTheTableGivesTheDefaultStaff) {
  UseTemplate(1, 40, 12);
  list->m_aEntry[1].m_nTemplate = uint8_t(score.header->m_StaveTemplates.Count());
  PlaceStaff(0, 0, 1000, 40);
  CStaffGeometry g;
  ASSERT_TRUE(FillStaffGeometry(context, 1, &g, nullptr));
  EXPECT_EQ(g.m_nLines, 5);
  EXPECT_EQ(g.m_nLogSpacing, 10);
  EXPECT_EQ(g.m_nLogSymSpacing, 10);
}

TEST_F(StaffGeometryFromScore, ARowNotAtAStaffGivesAZeroSizeGeometry) {
  ASSERT_TRUE(LeaveStaff(score.header, 1));
  CZoomRatio zoom(1, 2);
  CStaffGeometry g;
  EXPECT_FALSE(FillStaffGeometry(context, 1, &g, &zoom));
  EXPECT_EQ(g.m_nLogHeight, 0);
  EXPECT_EQ(g.m_nLogWidth, 0);
  EXPECT_EQ(g.m_nSpaces, 4);  // no staff, no entry: the five-line default
  EXPECT_EQ(g.m_nLogSpacing, 0);
  EXPECT_EQ(g.DeviceToLogicalY(30), 0);
  EXPECT_EQ(g.StepToY(120, 1), 0);
  EXPECT_EQ(YToStep(g.m_nLogHeight, 5), 123);
}

// A five-line staff of height 40 at (101, 51), made with the zoom ratio 1:2 (which the caller
// keeps alive).
CStaffGeometry HalfSizeStaff(const CZoomRatio& half) {
  CStaffGeometry g;
  g.m_pZoom = &half;
  g.m_nLogLeft = 101;
  g.m_nLogTop = 51;
  g.m_nDevLeft = 51;
  g.m_nDevTop = 26;
  g.m_nLogHeight = 40;
  g.m_nDevHeight = 20;
  g.m_nLogSpacing = 10;
  g.m_nDevSpacing = 5;
  return g;
}

TEST(StaffScaling, DeviceValuesOfLogicalDistances) {
  const CZoomRatio half(1, 2);
  const CStaffGeometry g = HalfSizeStaff(half);
  EXPECT_EQ(g.ScaleY(7), 4);    // (140 + 20) / 40
  EXPECT_EQ(g.ScaleY(-7), -3);  // (-140 + 20) / 40 truncates toward zero
  Point p = g.ScalePoint(11, 7);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 4);
  p = g.ScalePackedPoint(uint32_t(uint16_t(-11)) | uint32_t(7) << 16);
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 4);
  Rect r{10, 4, 31, 12};
  g.ScaleRect(r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 16);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(g.DeviceToLogicalY(36), 71);  // (36 - 26) x 40 / 20 + 51
  EXPECT_EQ(g.DeviceToLogicalY(26), 51);
}

// A staff of no logical height has no height ratio; scaling must not divide by it.
TEST(StaffScaling, AStaffWithoutHeightScalesThroughTheZoomAlone) {
  CZoomRatio half(1, 2);
  CStaffGeometry g;
  EXPECT_EQ(g.ScaleY(7), 7);
  g.m_pZoom = &half;
  EXPECT_EQ(g.ScaleY(7), 4);
}

// Without a zoom ratio the point and rectangle conversions leave x alone instead of
// following a null ratio.
TEST(StaffScaling, WithoutAZoomXIsUnchanged) {
  CStaffGeometry g = FiveLineStaff(40);
  Point p = g.ScalePoint(11, 7);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 7);
  Rect r{10, 4, 31, 12};
  g.ScaleRect(r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 12);
}

TEST(RecordDeviceRect, ScaledWidenedAndMovedToTheStaffOrigin) {
  const CZoomRatio half(1, 2);
  const CStaffGeometry g = HalfSizeStaff(half);
  struct Case {
    const char* tag;
    int length;
    Rect16 rect;
    int anchor;
    Rect device;
    int deviceAnchor;
  };
  const Case cases[] = {
      {"clef", 18, Rect16(10, 4, 30, 12), 6, {56, 28, 66, 32}, 3},
      {"clef", 18, Rect16(9, 4, 10, 5), 0, {56, 28, 57, 29}, 0},  // widened to one unit
      {"clef", 18, Rect16(10, 4, 10, 4), 5, {10, 4, 10, 4}, 0},   // a point: as stored
      {"bea~", 12, Rect16(0, 0, 0, 0), 0, {0, 0, 0, 0}, 0},       // no rectangle
  };
  for (const Case& c : cases) {
    uint8_t bytes[32] = {};
    auto* rec = reinterpret_cast<SymbolRecord*>(bytes);
    rec->m_dwTag = uint32_t(uint8_t(c.tag[0])) | uint32_t(uint8_t(c.tag[1])) << 8 | uint32_t(uint8_t(c.tag[2])) << 16 |
                   uint32_t(uint8_t(c.tag[3])) << 24;
    rec->m_nLength = uint8_t(c.length);
    if (c.length >= kRecordHeaderBytes) {
      rec->m_rcBounds = c.rect;
      rec->m_nAnchorOffset = int16_t(c.anchor);
    }
    Rect out;
    EXPECT_EQ(GetRecordDeviceRect(rec, &out, g), c.deviceAnchor) << c.tag;
    EXPECT_EQ(out.left, c.device.left);
    EXPECT_EQ(out.top, c.device.top);
    EXPECT_EQ(out.right, c.device.right);
    EXPECT_EQ(out.bottom, c.device.bottom);
  }
}

}  // namespace
}  // namespace vuvoze::test
