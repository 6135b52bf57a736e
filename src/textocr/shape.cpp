/*
 * Builds up pixel shapes point by point, groups them in reference-counted lists, and paints either
 * as a bilevel image on demand. Points arrive through PushPoint or by joining shapes, and both
 * keep the box in step, since painting takes its size and origin from that box. Insertion and
 * removal keep the reference counts, with the other list operations mostly built on these two.
 * Arrays come from malloc and realloc while the records come from new, so the free functions must
 * release each in its own way.
 */
#include "textocr/shape.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze::textocr {
namespace {

// Reallocates `*array` to n elements of T; false (array untouched) when memory runs out.
template <typename T>
bool Resize(T** array, int n) {
  // Size 0 is handled apart because realloc to 0 bytes may return null, which would then be taken
  // for running out of memory.
  if (n <= 0) {
    std::free(*array);
    *array = nullptr;
    return true;
  }
  void* grown = std::realloc(*array, sizeof(T) * size_t(n));
  if (!grown) return false;
  *array = static_cast<T*>(grown);
  return true;
}

// Sets the bit of every point of `shape` into `img`, relative to (left, top); points that
// follow each other along a row are set as one span.
void PaintPoints(const Shape* shape, EngineImage* img, int left, int top) {
  const ShapePoint* points = shape->points;
  // A point as one number, y above x: the next point along its row is this plus one, unless x
  // is -1 (that would carry into y).
  auto key = [](const ShapePoint& p) { return uint64_t(uint32_t(p.y)) << 32 | uint32_t(p.x); };
  // Points need not be sorted: one that does not continue the row simply starts a new span. For
  // (5,2), (6,2), (7,2), (3,4) the first pass ends with j = 3 and sets columns 5 to 7 of row 2,
  // the second sets column 3 of row 4.
  for (int i = 0; i < shape->pointCount;) {
    int j = i + 1;
    for (uint64_t next = key(points[i]) + 1; j < shape->pointCount && key(points[j]) == next && uint32_t(next) != 0;
         ++next)
      ++j;
    SetBits(ImgGetRow(img, points[i].y - top), points[i].x - left, points[j - 1].x + 1 - left);
    i = j;
  }
}

// A white bilevel image of the given size at the library's default resolution; null on failure.
ImagePtr BlankImage(int width, int height) { return CreateImage(height, width); }

}  // namespace

Shape* NewShape() { return new (std::nothrow) Shape; }

int AddPoint(Shape* shape, int n) {
  // A request below the current count is raised to it, so shrinking the room cannot cut off points
  // in use.
  n = std::max(n, shape->pointCount);
  if (!Resize(&shape->points, n)) {
    PrintMessage("AddPoint", 1, "Plus de memoire");
    return -1;
  }
  shape->pointCapacity = n;
  return 0;
}

int PushPoint(Shape* shape, int x, int y) {
  if (shape->pointCount >= shape->pointCapacity) {
    // Doubling keeps the cost of many appends linear: room goes 128, 256, 512. A copied shape has
    // no spare room, so one with 50 points grows to 100 at its next push.
    const int n = shape->pointCount == 0 ? kFirstPointCapacity : 2 * shape->pointCount;
    if (AddPoint(shape, n) != 0) return -1;
  }
  shape->points[shape->pointCount++] = {x, y};
  // The first point sets the box outright; a union with the initial zeros would stretch it to the
  // origin.
  if (shape->pointCount == 1) {
    shape->left = shape->right = x;
    shape->top = shape->bottom = y;
  } else {
    shape->left = std::min(shape->left, x);
    shape->right = std::max(shape->right, x);
    shape->top = std::min(shape->top, y);
    shape->bottom = std::max(shape->bottom, y);
  }
  return 0;
}

int AllocShapeResult(Shape* shape, uint32_t n) {
  // A block already of this size is kept with its contents, not cleared; a caller wanting zeros
  // must clear it.
  if (n == shape->resultSize && shape->result) return 0;
  // At least one byte is requested, so size 0 still gives a non-null block and null can only mean
  // failure.
  void* grown = std::realloc(shape->result, n ? n : 1);
  if (!grown) return -1;
  shape->result = static_cast<uint8_t*>(grown);
  // Growing from 8 to 12 bytes clears bytes 8 to 11. The test also keeps the unsigned difference
  // from wrapping when the block shrinks.
  if (n > shape->resultSize) std::memset(shape->result + shape->resultSize, 0, n - shape->resultSize);
  shape->resultSize = n;
  return 0;
}

EngineImage* GetShapeImg(Shape* shape) {
  if (shape->image) return shape->image.get();
  ImagePtr img = BlankImage(GetShapeWidth(shape), GetShapeHeight(shape));
  if (!img) {
    PrintMessage("GetShapeImg", 1, "Erreur creation image");
    return nullptr;
  }
  PaintPoints(shape, img.get(), shape->left, shape->top);
  // The image is cached after painting and stays owned by the shape, so callers must not free the
  // returned pointer.
  shape->image = std::move(img);
  return shape->image.get();
}

Shape* CopyShape(const Shape* shape) {
  // Held by an owner until the end, so each early return also frees whatever was copied so far.
  ShapePtr copy(NewShape());
  if (!copy) return nullptr;
  copy->left = shape->left;
  copy->top = shape->top;
  copy->right = shape->right;
  copy->bottom = shape->bottom;
  if (shape->pointCount > 0) {
    if (!Resize(&copy->points, shape->pointCount)) return nullptr;
    std::memcpy(copy->points, shape->points, sizeof(ShapePoint) * size_t(shape->pointCount));
  }
  copy->pointCount = copy->pointCapacity = shape->pointCount;
  if (shape->result) {
    if (AllocShapeResult(copy.get(), shape->resultSize) != 0) return nullptr;
    std::memcpy(copy->result, shape->result, shape->resultSize);
  }
  if (shape->image) {
    copy->image = NewImage();
    if (!copy->image || CopyImage(copy->image.get(), shape->image.get()) != kImgOk) return nullptr;
  }
  return copy.release();
}

Shape* AddShapes(const Shape* first, const Shape* second) {
  ShapePtr sum(NewShape());
  const int n = first->pointCount + second->pointCount;
  if (!sum || !Resize(&sum->points, n)) {
    PrintMessage("AddShapes", 1, "Plus de memoire !");
    return nullptr;
  }
  if (first->pointCount) std::memcpy(sum->points, first->points, sizeof(ShapePoint) * size_t(first->pointCount));
  if (second->pointCount)
    std::memcpy(sum->points + first->pointCount, second->points, sizeof(ShapePoint) * size_t(second->pointCount));
  sum->pointCount = sum->pointCapacity = n;
  const Shape* boxes[2] = {first, second};
  bool any = false;
  for (const Shape* s : boxes) {
    // A shape without points has no meaningful box; its zeros would pull the union towards the
    // origin.
    if (s->pointCount == 0) continue;
    if (!any) {
      sum->left = s->left;
      sum->top = s->top;
      sum->right = s->right;
      sum->bottom = s->bottom;
      any = true;
    } else {
      sum->left = std::min(sum->left, s->left);
      sum->top = std::min(sum->top, s->top);
      sum->right = std::max(sum->right, s->right);
      sum->bottom = std::max(sum->bottom, s->bottom);
    }
  }
  return sum.release();
}

void FreeShape(Shape* shape) {
  if (!shape) return;
  std::free(shape->points);
  std::free(shape->result);
  delete shape;
}

void ReleaseShape(Shape* shape) {
  // A shape in no list goes from 0 to -1 here and is freed as well.
  if (--shape->refCount <= 0) FreeShape(shape);
}

ShapeList* NewShapeList() { return new (std::nothrow) ShapeList; }

int AddShape(ShapeList* list, int n) {
  n = std::max(n, list->count);
  if (!Resize(&list->items, n)) {
    PrintMessage("AddShape", 1, "Plus de memoire");
    return -1;
  }
  list->capacity = n;
  return 0;
}

int PushShape(ShapeList* list, Shape* shape) { return InsertShape(list, list->count, shape); }

int InsertShape(ShapeList* list, int i, Shape* shape) {
  // Room is made before anything changes, so on failure the list and the reference count are
  // untouched and the caller still owns an unlisted shape.
  if (list->count >= list->capacity && AddShape(list, list->count + kListGrowth) != 0) return -1;
  std::memmove(list->items + i + 1, list->items + i, sizeof(Shape*) * size_t(list->count - i));
  list->items[i] = shape;
  ++list->count;
  ++shape->refCount;
  return 0;
}

int ReplaceShape(ShapeList* list, int i, Shape* shape) {
  Shape* old = list->items[i];
  if (old == shape) return 0;
  // The new shape is counted before the old one is released, and the slot is already updated by
  // the time the old one may be freed.
  ++shape->refCount;
  list->items[i] = shape;
  ReleaseShape(old);
  return 0;
}

void RemoveShape(ShapeList* list, int i) {
  Shape* old = list->items[i];
  std::memmove(list->items + i, list->items + i + 1, sizeof(Shape*) * size_t(list->count - i - 1));
  --list->count;
  // Released last, once the list no longer points to it. If this was the last reference, pointers
  // to the shape held elsewhere become invalid.
  ReleaseShape(old);
}

int TakeShape(ShapeList* list, ShapeList* other, int i) {
  Shape* shape = other->items[i];
  if (PushShape(list, shape) != 0) return -1;
  RemoveShape(other, i);  // the reference added by PushShape keeps it alive
  return 0;
}

int JoinListItems(ShapeList* list, int i, int j) {
  Shape* into = list->items[i];
  const Shape* from = list->items[j];
  // A shape with other holders must not change under them, so a new one takes its place here. That
  // covers the same shape sitting at both i and j, as its count is then at least 2. Empty shapes
  // also go this way because AddShapes leaves out their boxes.
  if (into->refCount != 1 || into->pointCount == 0 || from->pointCount == 0) {
    Shape* joined = AddShapes(into, from);
    if (!joined) return -1;
    ReplaceShape(list, i, joined);
  } else {
    const int n = into->pointCount + from->pointCount;
    // With room for 100 and 90 points, joining 20 more makes room for 200, while joining 300 makes
    // room for exactly 390.
    if (n > into->pointCapacity && AddPoint(into, std::max(n, 2 * into->pointCapacity)) != 0) return -1;
    std::memcpy(into->points + into->pointCount, from->points, sizeof(ShapePoint) * size_t(from->pointCount));
    into->pointCount = n;
    into->left = std::min(into->left, from->left);
    into->top = std::min(into->top, from->top);
    into->right = std::max(into->right, from->right);
    into->bottom = std::max(into->bottom, from->bottom);
    // A joined shape starts without a cached image or result, as a new one does.
    into->image.reset();
    std::free(into->result);
    into->result = nullptr;
    into->resultSize = 0;
  }
  // Done last, since it may free the shape whose points were just copied. When j < i the joined
  // item moves down to i - 1.
  RemoveShape(list, j);
  return 0;
}

void OffsetShapes(ShapeList* list, int dx, int dy) {
  for (int i = 0; i < list->count; ++i) {
    // The shapes themselves move, so the shift shows in other lists sharing them; shift a
    // DuplicateShapeList copy to leave those alone.
    Shape* s = list->items[i];
    for (int k = 0; k < s->pointCount; ++k) {
      s->points[k].x += dx;
      s->points[k].y += dy;
    }
    s->left += dx;
    s->right += dx;
    s->top += dy;
    s->bottom += dy;
  }
}

ShapeList* CopyShapeList(const ShapeList* list) {
  ShapeListPtr copy(NewShapeList());
  if (!copy || AddShape(copy.get(), list->count + kListCopySpare) != 0) return nullptr;
  // The push result can be ignored: the room reserved above exceeds the count, so no push has to
  // allocate.
  for (int i = 0; i < list->count; ++i) PushShape(copy.get(), list->items[i]);
  return copy.release();
}

ShapeList* DuplicateShapeList(const ShapeList* list) {
  ShapeListPtr copy(NewShapeList());
  if (!copy || AddShape(copy.get(), list->count + kListCopySpare) != 0) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    Shape* s = CopyShape(list->items[i]);
    // The list owner releases the copies already pushed, each of which has count 1 and is freed
    // with it.
    if (!s) return nullptr;
    PushShape(copy.get(), s);
  }
  return copy.release();
}

void GetListBounds(const ShapeList* list, int* left, int* top, int* right, int* bottom) {
  int l = 0, t = 0, r = 0, b = 0;
  for (int i = 0; i < list->count; ++i) {
    const Shape* s = list->items[i];
    if (i == 0) {
      l = s->left;
      t = s->top;
      r = s->right;
      b = s->bottom;
    } else {
      l = std::min(l, s->left);
      t = std::min(t, s->top);
      r = std::max(r, s->right);
      b = std::max(b, s->bottom);
    }
  }
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = r;
  if (bottom) *bottom = b;
}

EngineImage* GetListImg(ShapeList* list) {
  if (list->image) return list->image.get();
  if (list->count == 0) return nullptr;
  int l, t, r, b;
  GetListBounds(list, &l, &t, &r, &b);
  // Bounds are inclusive, hence the + 1: left 10 and right 14 need 5 columns.
  ImagePtr img = BlankImage(r - l + 1, b - t + 1);
  if (!img) return nullptr;
  // All shapes are painted from the list's common corner, not their own, which keeps their places
  // relative to each other.
  for (int i = 0; i < list->count; ++i) PaintPoints(list->items[i], img.get(), l, t);
  list->image = std::move(img);
  return list->image.get();
}

void FreeShapeList(ShapeList* list) {
  if (!list) return;
  // Shapes that another list also holds survive this and just lose one reference.
  for (int i = 0; i < list->count; ++i) ReleaseShape(list->items[i]);
  std::free(list->items);
  delete list;
}

}  // namespace vuvoze::textocr
