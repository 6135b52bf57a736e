// Ties and slurs shaped from their notes and chords: the control points of the worked
// ties, the clearance of staff lines, the ends of slurs above and below, and the side a stored
// curve bends to.
//
// The staff of the store fixture is 40 high with a line spacing of 10.

#include <gtest/gtest.h>

#include <vector>

#include "editor/curve_layout.h"
#include "store/record_tags.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

class CurveLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    ASSERT_EQ(g.m_nLogSpacing, 10);
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  Point P(int offset, int i) const { return {RecI16(At(offset), 22 + 4 * i), RecI16(At(offset), 24 + 4 * i)}; }
  std::vector<uint8_t> Bytes(int offset) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(At(offset));
    return std::vector<uint8_t>(p + 4, p + 42);  // all but the tag
  }

  TestScore score;
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  CStaffGeometry g;
};

TEST_F(CurveLayout, TiesAreLevelLowArchesClearOfTheStaffLines) {
  const struct {
    const char* what;
    int x0, y0, x1;  // staff-relative
    bool below;
    Point p[4];
  } cases[] = {
      // h = min(25, 9) = 9: the ends 10 - 5 below the note, the middle 4 further, the ends
      // 3h/4 = 6 inside the notes' x and the inner points h further in.
      {"notes 100 apart", 200, 30, 300, true, {{206, 35}, {215, 39}, {285, 39}, {294, 35}}},
      // h = 5: the ends ls - 3 from the note.
      {"notes 20 apart", 200, 30, 220, true, {{203, 37}, {208, 39}, {212, 39}, {217, 37}}},
      // Above a note at 8 the ends (3) and the middle (-1) lie either side of the top line: the
      // middle moves up by ls/2 and the ends by ls/3.
      {"across the top line", 200, 8, 300, false, {{206, 0}, {215, -6}, {285, -6}, {294, 0}}},
      // Below a note at 33: ends at 38 and middle at 42 lie in two line spaces.
      {"across a staff line", 200, 33, 300, true, {{206, 41}, {215, 47}, {285, 47}, {294, 41}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StaffBuilder b(h, kEditRow);
    const int begin = b.Append(SK_TIE), end = b.Append(SK_TIE_END);
    ASSERT_GT(begin, 0);
    const int left = g.m_nLogLeft, top = g.m_nLogTop;
    ASSERT_EQ(ShapeTie(context, kEditRow, begin, end, c.x0 + left, c.y0 + top, c.x1 + left, c.below), begin);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(P(begin, i).x, c.p[i].x) << "P" << i;
      EXPECT_EQ(P(begin, i).y, c.p[i].y) << "P" << i;
    }
    const Rect16& r = At(begin)->m_rcBounds;
    EXPECT_EQ(r.left, c.p[0].x);
    EXPECT_EQ(r.right, c.p[3].x);
    EXPECT_EQ(c.below ? r.top : r.bottom, c.p[0].y);
    EXPECT_EQ(c.below ? r.bottom : r.top, c.p[1].y);
    EXPECT_EQ(Bytes(end), Bytes(begin)) << "the end record is a copy";
    EXPECT_EQ(At(end)->m_dwTag, kTagTieEnd);
    EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, begin), c.below ? 1 : 0);
  }
}

TEST_F(CurveLayout, AHalfTieAtASystemBreakIsShapedAloneAndNothingIsRefused) {
  StaffBuilder b(h, kEditRow);
  const int begin = b.Append(SK_TIE), end = b.Append(SK_TIE_END);
  const int left = g.m_nLogLeft, top = g.m_nLogTop;
  EXPECT_EQ(ShapeTie(context, kEditRow, -1, end, left + 10, top + 30, left + 110, true), end);
  EXPECT_EQ(P(end, 0).x, 16);
  EXPECT_EQ(P(begin, 0).x, 0) << "the absent half is not written";
  EXPECT_EQ(ShapeTie(context, kEditRow, begin, 0, left + 10, top + 30, left + 110, true), begin);
  EXPECT_EQ(P(begin, 3).x, 104);
  EXPECT_EQ(ShapeTie(context, kEditRow, -1, -1, 0, 0, 100, true), -1);
  EXPECT_EQ(ShapeTie(context, kEditRow, end, begin, 0, 0, 100, true), -1) << "the halves exchanged";
}

TEST_F(CurveLayout, SlursRunFromTheFirstToTheLastColumnTheirLeftEndFirst) {
  StaffBuilder builder(h, kEditRow);
  const int begin = builder.Append(SK_SLUR);
  const int first = builder.Column(100, 1);
  const int last = builder.Column(200, 1);
  const int end = builder.Append(SK_SLUR_END);
  ASSERT_GT(end, 0);
  At(first)->m_rcBounds = Rect16(100, 10, 120, 50);
  At(last)->m_rcBounds = Rect16(200, 5, 220, 45);
  const Rect all{0, -100, 1000, 200};

  const struct {
    const char* what;
    int side;
    Point p0, p3;
    int bends;
  } cases[] = {
      {"below: a line space under the columns' bottoms", 1, {100, 60}, {220, 55}, 1},
      {"above: over their tops, still from the left", -1, {100, 0}, {220, -5}, 0},
      {"the stored side (above) is kept", 0, {100, 0}, {220, -5}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ShapeSlur(context, kEditRow, begin, end, all, c.side, nullptr, nullptr), begin);
    EXPECT_EQ(P(begin, 0).x, c.p0.x);
    EXPECT_EQ(P(begin, 0).y, c.p0.y);
    EXPECT_EQ(P(begin, 3).x, c.p3.x);
    EXPECT_EQ(P(begin, 3).y, c.p3.y);
    EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, begin), c.bends);
    // All but the anchors (bytes 6 and 7) are copied.
    std::vector<uint8_t> b = Bytes(begin), e = Bytes(end);
    b[2] = b[3] = e[2] = e[3] = 0;
    EXPECT_EQ(e, b) << "the end record copies the curve";
    // The begin record's anchor reaches back to the first column, the end record's over to
    // the last one's right edge.
    EXPECT_EQ(At(begin)->m_nAnchorOffset, std::min(0, 100 - At(begin)->m_rcBounds.left));
    EXPECT_EQ(At(end)->m_nAnchorOffset,
              std::max(220 - At(end)->m_rcBounds.left, At(end)->m_rcBounds.right - At(end)->m_rcBounds.left));
  }

  // Given ends and control points are taken as they are.
  const Rect ends{100, 70, 220, 70}, controls{130, 90, 190, 90};
  ASSERT_EQ(ShapeSlur(context, kEditRow, begin, end, all, 1, &ends, &controls), begin);
  EXPECT_EQ(P(begin, 1).x, 130);
  EXPECT_EQ(P(begin, 2).y, 90);

  // Refusals leave the records alone: one column only, or a record of another kind.
  const std::vector<uint8_t> before = Bytes(begin);
  EXPECT_EQ(ShapeSlur(context, kEditRow, begin, end, {95, 0, 125, 60}, 1, nullptr, nullptr), -1);
  EXPECT_EQ(ShapeSlur(context, kEditRow, first, end, all, 1, nullptr, nullptr), -1);
  EXPECT_EQ(Bytes(begin), before);
}

TEST_F(CurveLayout, TheSideOfAStoredCurve) {
  StaffBuilder b(h, kEditRow);
  const int slur = b.Append(SK_SLUR);
  auto points = [&](Point p0, Point p1, Point p3) {
    for (auto [i, p] : {std::pair{0, p0}, {1, p1}, {3, p3}}) {
      SetRecI16(At(slur), 22 + 4 * i, int16_t(p.x));
      SetRecI16(At(slur), 24 + 4 * i, int16_t(p.y));
    }
  };
  points({0, 0}, {5, 10}, {10, 20});  // P1 on the chord line
  EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, slur), 0);
  points({0, 0}, {5, 11}, {10, 20});
  EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, slur), 1);
  points({0, 0}, {5, 8}, {0, 20});  // a vertical chord counts as level
  EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, slur), 1);
  EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, b.Column(300, 1)), -1);
  EXPECT_EQ(IsTieOrSlurRecord(context, kEditRow, -1), -1);
}

}  // namespace
}  // namespace vuvoze::test
