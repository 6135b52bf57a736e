// Shapes and shape lists: growth of the point and item arrays, boxes, shared shapes and their
// reference counts, copies, images.
#include <gtest/gtest.h>

#include "images/image_ops.h"
#include "textocr/shape.h"
#include "textocr/textocr_test_util.h"

namespace vuvoze::textocr {
namespace {

using test::RectShape;
using test::Rows;

TEST(Shape, PointsGrowFrom128ByDoublingAndTheFirstPointSetsTheBox) {
  ShapePtr s(NewShape());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pointCapacity, 0);
  EXPECT_EQ(PushPoint(s.get(), -3, -7), 0);
  EXPECT_EQ(s->pointCapacity, kFirstPointCapacity);
  EXPECT_EQ(s->left, -3);
  EXPECT_EQ(s->right, -3);
  EXPECT_EQ(s->top, -7);
  EXPECT_EQ(s->bottom, -7);
  for (int i = 1; i < 128; ++i) PushPoint(s.get(), i, 2 * i);
  EXPECT_EQ(s->pointCapacity, 128);
  PushPoint(s.get(), 500, -20);  // the 129th point
  EXPECT_EQ(s->pointCapacity, 256);
  EXPECT_EQ(GetPointCount(s.get()), 129);
  EXPECT_EQ(s->left, -3);
  EXPECT_EQ(s->right, 500);
  EXPECT_EQ(s->top, -20);
  EXPECT_EQ(s->bottom, 254);
  EXPECT_EQ(GetShapeWidth(s.get()), 504);
  EXPECT_EQ(GetShapeHeight(s.get()), 275);
}

TEST(Shape, ImagesSetOneBitPerPointRelativeToTheBox) {
  ShapePtr dot(NewShape());
  PushPoint(dot.get(), 40, 9);
  const EngineImage* img = GetShapeImg(dot.get());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(Rows(img), std::vector<std::string>({"#"}));
  EXPECT_EQ(GetShapeImg(dot.get()), img);  // built once

  ShapePtr ell(NewShape());
  for (auto [x, y] : {std::pair{10, 5}, {10, 6}, {10, 7}, {11, 7}, {12, 7}}) PushPoint(ell.get(), x, y);
  EXPECT_EQ(Rows(GetShapeImg(ell.get())), std::vector<std::string>({"#..", "#..", "###"}));

  // Points that follow each other along a row are painted as one span: a row's last point
  // (x -1) and the next row's first (x 0) are no span, nor are points out of order or repeated.
  ShapePtr spans(NewShape());
  for (auto [x, y] : {std::pair{-3, -1}, {-2, -1}, {-1, -1}, {0, 0}, {8, 0}, {2, 0}, {3, 0}, {3, 0}, {4, 1}, {-3, 1}})
    PushPoint(spans.get(), x, y);
  EXPECT_EQ(Rows(GetShapeImg(spans.get())), std::vector<std::string>({"###.........", "...#.##....#", "#......#...."}));
}

TEST(Shape, CopiesAndUnionsKeepPointsBoxesAndResults) {
  ShapePtr a(RectShape(0, 0, 2, 1));
  ASSERT_EQ(AllocShapeResult(a.get(), 5), 0);
  a->result[4] = 42;
  GetShapeImg(a.get());
  ShapePtr copy(CopyShape(a.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pointCount, 6);
  EXPECT_EQ(copy->pointCapacity, 6);
  EXPECT_EQ(copy->refCount, 0);
  EXPECT_EQ(copy->resultSize, 5u);
  EXPECT_EQ(copy->result[4], 42);
  ASSERT_NE(copy->image, nullptr);
  EXPECT_NE(copy->image.get(), a->image.get());
  EXPECT_EQ(Rows(copy->image.get()), Rows(a->image.get()));

  ShapePtr twice(AddShapes(a.get(), a.get()));
  EXPECT_EQ(twice->pointCount, 12);
  EXPECT_EQ(twice->left, 0);
  EXPECT_EQ(twice->right, 2);
  EXPECT_EQ(twice->bottom, 1);
  EXPECT_EQ(twice->image, nullptr);
  EXPECT_EQ(twice->result, nullptr);

  ShapePtr b(RectShape(10, -4, 10, -4));
  ShapePtr sum(AddShapes(a.get(), b.get()));
  EXPECT_EQ(sum->left, 0);
  EXPECT_EQ(sum->top, -4);
  EXPECT_EQ(sum->right, 10);
  EXPECT_EQ(sum->bottom, 1);
  EXPECT_EQ(sum->points[6].x, 10);  // the second shape's points follow the first's
}

TEST(ShapeList, ListsShareShapesThroughReferenceCounts) {
  ShapeList* first = NewShapeList();
  Shape* s1 = RectShape(0, 0, 1, 1);
  Shape* s2 = RectShape(5, 0, 6, 1);
  PushShape(first, s1);
  PushShape(first, s2);
  EXPECT_EQ(first->capacity, kListGrowth);
  EXPECT_EQ(s1->refCount, 1);

  ShapeList* second = CopyShapeList(first);
  EXPECT_EQ(second->capacity, 2 + kListCopySpare);
  EXPECT_EQ(s1->refCount, 2);
  ShapeList* third = NewShapeList();
  EXPECT_EQ(TakeShape(third, second, 0), 0);  // moved: the count stays
  EXPECT_EQ(s1->refCount, 2);
  EXPECT_EQ(GetListCount(second), 1);
  EXPECT_EQ(GetListItem(third, 0), s1);

  FreeShapeList(first);  // frees no shape: the others still hold them
  EXPECT_EQ(s1->refCount, 1);
  EXPECT_EQ(s2->refCount, 1);
  FreeShapeList(second);  // frees s2
  FreeShapeList(third);   // frees s1
}

TEST(ShapeList, InsertReplaceAndRemoveKeepOrderAndCounts) {
  ShapeListPtr list(NewShapeList());
  Shape* a = RectShape(0, 0, 0, 0);
  Shape* b = RectShape(1, 0, 1, 0);
  Shape* c = RectShape(2, 0, 2, 0);
  PushShape(list.get(), a);
  PushShape(list.get(), c);
  InsertShape(list.get(), 1, b);
  EXPECT_EQ(GetListItem(list.get(), 1), b);
  InsertShape(list.get(), 3, a);  // at the end; a is now held twice
  EXPECT_EQ(a->refCount, 2);
  ReplaceShape(list.get(), 3, a);  // by itself: no change
  EXPECT_EQ(a->refCount, 2);
  ReplaceShape(list.get(), 3, c);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(c->refCount, 2);
  RemoveShape(list.get(), 0);  // frees a
  EXPECT_EQ(GetListCount(list.get()), 3);
  EXPECT_EQ(GetListItem(list.get(), 0), b);
  EXPECT_EQ(GetListItem(list.get(), 2), c);
}

// Joining item j onto item i gives what AddShapes gives, whether the list alone holds item i
// (it then grows in place) or another list shares it (which must keep its own shape as it was).
TEST(ShapeList, JoiningItemsMatchesTheirUnionAndLeavesSharedShapesAlone) {
  struct Case {
    const char* name;
    bool shared;  // item i is held by a second list too
    int joins;    // shapes joined one after another onto item 0
  };
  for (const Case& c : {Case{"held alone, once", false, 1}, Case{"held alone, many times", false, 40},
                        Case{"shared, once", true, 1}, Case{"shared, many times", true, 40}}) {
    SCOPED_TRACE(c.name);
    ShapeListPtr list(NewShapeList());
    ShapeListPtr other(NewShapeList());
    Shape* first = RectShape(0, 0, 3, 2);
    PushShape(list.get(), first);
    ASSERT_EQ(AllocShapeResult(first, 4), 0);
    GetShapeImg(first);
    if (c.shared) PushShape(other.get(), first);
    ShapePtr expected(CopyShape(first));
    for (int k = 1; k <= c.joins; ++k) PushShape(list.get(), RectShape(3 * k, -k, 3 * k + 1, k % 3));
    for (int k = 1; k <= c.joins; ++k) {
      ShapePtr sum(AddShapes(expected.get(), GetListItem(list.get(), 1)));
      ASSERT_EQ(JoinListItems(list.get(), 0, 1), 0);
      expected = std::move(sum);
    }
    ASSERT_EQ(GetListCount(list.get()), 1);
    const Shape* joined = GetListItem(list.get(), 0);
    EXPECT_EQ(joined->refCount, 1);
    ASSERT_EQ(joined->pointCount, expected->pointCount);
    for (int p = 0; p < joined->pointCount; ++p) {
      EXPECT_EQ(joined->points[p].x, expected->points[p].x) << p;
      EXPECT_EQ(joined->points[p].y, expected->points[p].y) << p;
    }
    EXPECT_EQ(std::vector<int>({joined->left, joined->top, joined->right, joined->bottom}),
              std::vector<int>({expected->left, expected->top, expected->right, expected->bottom}));
    EXPECT_EQ(joined->image, nullptr);  // the image and result of the first shape are gone
    EXPECT_EQ(joined->result, nullptr);
    if (c.shared) {
      EXPECT_EQ(first->pointCount, 12);
      EXPECT_EQ(first->right, 3);
      EXPECT_NE(first->result, nullptr);
      EXPECT_EQ(first->refCount, 1);
    }
  }
}

TEST(ShapeList, BoundsOffsetsDuplicatesAndImages) {
  ShapeListPtr list(NewShapeList());
  int l = 9, t = 9, r = 9, b = 9;
  GetListBounds(list.get(), &l, &t, &r, &b);
  EXPECT_EQ(l + t + r + b, 0);
  EXPECT_EQ(GetListImg(list.get()), nullptr);

  PushShape(list.get(), RectShape(7, 3, 8, 3));
  PushShape(list.get(), RectShape(10, 5, 10, 5));
  GetListBounds(list.get(), &l, &t, &r, &b);
  EXPECT_EQ(l, 7);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(Rows(GetListImg(list.get())), std::vector<std::string>({"##..", "....", "...#"}));

  ShapeListPtr copy(DuplicateShapeList(list.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(GetListItem(copy.get(), 0), GetListItem(list.get(), 0));
  EXPECT_EQ(GetListItem(copy.get(), 0)->refCount, 1);

  OffsetShapes(copy.get(), -7, -3);
  const Shape* first = GetListItem(copy.get(), 0);
  EXPECT_EQ(first->left, 0);
  EXPECT_EQ(first->top, 0);
  EXPECT_EQ(first->points[1].x, 1);
  EXPECT_EQ(GetListItem(list.get(), 0)->left, 7);  // the original is untouched
}

}  // namespace
}  // namespace vuvoze::textocr
