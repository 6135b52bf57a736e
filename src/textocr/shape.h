#pragma once
// The text engine's two containers: the Shape (a set of black pixels held as points, with its
// box, a cached image and a recognition result) and the ShapeList (a counted array of shared
// shape pointers).
//
// Ownership: a list holds one reference to each of its shapes. Putting a shape into a list
// adds 1 to its reference count, taking it out subtracts 1 and frees the shape when the count
// reaches 0. A shape in no list has count 0 and belongs to whoever made it (FreeShape). A
// shape owns its points, its image and its result; a list owns its item array and its image.
//
// Images: bit (x - left) of row (y - top) is set for each point (x, y), the leftmost pixel in
// the most significant bit of a byte. A cached image is built once and kept, so users build it
// only when the shape or list is complete (translation keeps it valid).
//
// Failures: nothing here ends the program. Growth that runs out of memory writes a level-1
// trace (image_messages.h) and leaves the record as it was; the callers decide what is fatal.
// Indices passed to the list operations must lie within the list: they are not checked.

#include <cstdint>
#include <memory>

#include "images/engine_image.h"

namespace vuvoze::textocr {

struct ShapePoint {
  int32_t x;
  int32_t y;
};

struct Shape {
  int32_t left = 0;  // box of the points, inclusive; meaningful when pointCount > 0
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t pointCount = 0;
  int32_t pointCapacity = 0;
  ShapePoint* points = nullptr;  // malloc'ed, pointCapacity entries
  ImagePtr image;                // cached by GetShapeImg
  int32_t refCount = 0;
  uint8_t* result = nullptr;  // malloc'ed recognition result (a CharResult once classified)
  uint32_t resultSize = 0;
};

struct ShapeList {
  int32_t count = 0;
  int32_t capacity = 0;
  Shape** items = nullptr;  // malloc'ed, capacity entries
  ImagePtr image;           // cached by GetListImg
};

// Points appended one at a time start with room for this many, then double.
constexpr int kFirstPointCapacity = 128;
// Item arrays of lists grow by this many; copies of lists get this many spare items.
constexpr int kListGrowth = 128;
constexpr int kListCopySpare = 2;

// Shapes.
Shape* NewShape();
// Sets the point capacity to n (n >= pointCount): 0, or -1 with the trace "AddPoint".
int AddPoint(Shape* shape, int n);
// Appends (x, y), widening the box: 0 or -1.
int PushPoint(Shape* shape, int x, int y);
inline int GetPointCount(const Shape* shape) { return shape->pointCount; }
inline int GetShapeWidth(const Shape* shape) { return shape->right - shape->left + 1; }
inline int GetShapeHeight(const Shape* shape) { return shape->bottom - shape->top + 1; }
inline uint8_t* GetShapeResult(const Shape* shape) { return shape->result; }
// Sets the result block to n bytes (new bytes zeroed): 0, or -1 leaving it as it was.
int AllocShapeResult(Shape* shape, uint32_t n);
// The cached image, built on first use; null (with a trace) when it cannot be built.
EngineImage* GetShapeImg(Shape* shape);
// A deep copy with reference count 0; null when any allocation fails.
Shape* CopyShape(const Shape* shape);
// A new shape with the points of `first` then those of `second` and the union of their
// boxes; no image, no result, count 0. Null (trace "AddShapes") when memory runs out.
Shape* AddShapes(const Shape* first, const Shape* second);
// Frees the shape whatever its reference count.
void FreeShape(Shape* shape);

// Shape lists.
ShapeList* NewShapeList();
inline int GetListCount(const ShapeList* list) { return list->count; }
inline Shape* GetListItem(const ShapeList* list, int i) { return list->items[i]; }
// Sets the item capacity to n (n >= count): 0, or -1 with the trace "AddShape".
int AddShape(ShapeList* list, int n);
int PushShape(ShapeList* list, Shape* shape);
// Inserts before item i (i == count appends).
int InsertShape(ShapeList* list, int i, Shape* shape);
// Puts `shape` in the place of item i, releasing the old item.
int ReplaceShape(ShapeList* list, int i, Shape* shape);
void RemoveShape(ShapeList* list, int i);
// Moves item i of `other` to the end of `list`; its reference count ends where it started.
int TakeShape(ShapeList* list, ShapeList* other, int i);
// Joins item j (i != j) onto item i and removes item j: item i becomes what AddShapes(item i,
// item j) makes. A shape that only this list holds grows in place, its room for points doubling,
// so that a shape which takes in many others one after another is not copied at every join.
// 0, or -1 (the list as it was) when memory runs out.
int JoinListItems(ShapeList* list, int i, int j);
void OffsetShapes(ShapeList* list, int dx, int dy);
// Same shapes, shared (each count + 1); null when out of memory.
ShapeList* CopyShapeList(const ShapeList* list);
// A CopyShape of every shape, each with count 1; null on any failure.
ShapeList* DuplicateShapeList(const ShapeList* list);
// Smallest left and top, largest right and bottom; all 0 for an empty list.
void GetListBounds(const ShapeList* list, int* left, int* top, int* right, int* bottom);
// The cached image of all shapes, built on first use; null for an empty list or on failure.
EngineImage* GetListImg(ShapeList* list);
// Releases every shape, then frees the list.
void FreeShapeList(ShapeList* list);
// Releases one reference to a shape (frees it at 0).
void ReleaseShape(Shape* shape);

// Owners for C++ callers.
struct ShapeListDeleter {
  void operator()(ShapeList* list) const {
    if (list) FreeShapeList(list);
  }
};
using ShapeListPtr = std::unique_ptr<ShapeList, ShapeListDeleter>;
struct ShapeDeleter {
  void operator()(Shape* shape) const {
    if (shape) FreeShape(shape);
  }
};
using ShapePtr = std::unique_ptr<Shape, ShapeDeleter>;

}  // namespace vuvoze::textocr
