// One raster pass with a 16-bit label per pixel. A pixel takes the smallest label among its
// already visited neighbours (left, above-left, above, above-right); when a second label is
// present the two components meet, and the one with the larger label is merged into the other:
// its points are relabelled and moved once, so no second pass over the image is needed. A run
// of black pixels is taken a stretch at a time, with the same labels and the same order of
// points as pixel by pixel.
//
// Only the row being scanned and the row above it are ever looked at, so only those two rows
// of labels are kept: a whole page's labels (17 MB at 300 dpi) were filled for every text zone,
// and on a fresh thread each of their pages cost a fault.
#include "textocr/components.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze::textocr {
namespace {

constexpr uint16_t kNoLabel = 0xFFFF;
// Grey values below this are black when a grey image is labelled.
constexpr int kGreyBlackBelow = 127;

bool GrowPoints(Shape* shape, int n) {
  void* grown = std::realloc(shape->points, sizeof(ShapePoint) * size_t(n));
  if (!grown) return false;
  shape->points = static_cast<ShapePoint*>(grown);
  shape->pointCapacity = n;
  return true;
}

// Appends a point of a component found in raster order (its top never moves).
bool BAddPoint(int x, int y, Shape* shape) {
  if (shape->pointCount >= shape->pointCapacity &&
      !GrowPoints(shape, shape->pointCapacity + std::max(shape->pointCount, kLabelGrowth))) {
    FatalError("BAddPoint", "Out of memory");
    return false;
  }
  shape->points[shape->pointCount++] = {x, y};
  if (x < shape->left) shape->left = x;
  if (x > shape->right) shape->right = x;
  if (y > shape->bottom) shape->bottom = y;
  return true;
}

class Labeller {
 public:
  explicit Labeller(const EngineImage* img) : m_w(ImgGetWidth(img)), m_h(ImgGetHeight(img)), m_img(img) {
    m_capacity = int(std::min<long long>((std::max(m_w, 2) * (long long)std::max(m_h, 2) + 3) / 4, kMaxShapesPerPass));
  }
  ~Labeller() {
    for (Shape* s : m_shapes)
      if (s) FreeShape(s);
  }

  // False when memory ran out (already reported).
  bool Run() {
    try {
      m_labels.assign(2 * size_t(m_w), kNoLabel);
    } catch (const std::bad_alloc&) {
      FatalError("AllocTab", "Out of memory while allocating %d elements for shapes array", 2 * m_w);
      return false;
    }
    try {
      m_shapes.reserve(size_t(m_capacity));
    } catch (const std::bad_alloc&) {
      FatalError("BlobifyBINARY", "Out of memory (1)");
      return false;
    }
    for (int y = 0; y < m_h; ++y) {
      m_y = y;
      // The slot of row y held row y - 2, which nothing looks at any more.
      std::fill_n(m_labels.begin() + std::ptrdiff_t(RowSlot(y)), m_w, kNoLabel);
      const uint8_t* row = ImgGetRow(m_img, y);
      for (int x = NextPixelOf(row, 0, m_w, true); x < m_w;) {
        const int end = NextPixelOf(row, x, m_w, false);
        const Step step = VisitRun(x, end, y);
        if (step == Step::kFull) return true;
        if (step == Step::kFailed) return false;
        x = NextPixelOf(row, end, m_w, true);
      }
    }
    return true;
  }

  // The live shapes in index order, each trimmed and counted once; null on failure.
  ShapeList* TakeResult() {
    m_labels.clear();
    m_labels.shrink_to_fit();
    ShapeListPtr list(NewShapeList());
    int live = 0;
    for (Shape* s : m_shapes) live += s != nullptr;
    if (!list || (live > 0 && AddShape(list.get(), live) != 0)) {
      FatalError("BlobifyBinary", "Out of memory error");
      return nullptr;
    }
    for (Shape*& s : m_shapes) {
      if (!s) continue;
      if (s->pointCapacity != s->pointCount && !GrowPoints(s, s->pointCount)) {
        FatalError("AdjustMemoryShape", "Out of memory");
        return nullptr;
      }
      if (PushShape(list.get(), s) != 0) {
        FatalError("BlobifyBinary", "Out of memory error (2)");
        return nullptr;
      }
      s = nullptr;  // the list holds it now
    }
    return list.release();
  }

 private:
  enum class Step { kDone, kFull, kFailed };

  // Where row y's labels start: rows alternate between the two kept rows.
  size_t RowSlot(int y) const { return size_t(y & 1) * size_t(m_w); }
  // Only for the row being scanned and the one above it.
  uint16_t Label(int x, int y) const { return m_labels[RowSlot(y) + size_t(x)]; }
  // Labels of rows above those two are no longer kept, and no longer needed.
  void SetLabel(int x, int y, uint16_t label) {
    if (y >= m_y - 1) m_labels[RowSlot(y) + size_t(x)] = label;
  }

  Step NewShapeAt(int x, int y) {
    if (int(m_shapes.size()) >= m_capacity) {
      PrintMessage("BlobifyBINARY", 1, "To much shapes (%d)", int(m_shapes.size()));
      return Step::kFull;
    }
    Shape* s = BAllocShapestruct(x, y);
    if (!s) {
      FatalError("BAllocShapestruct", "Out of Memory");
      return Step::kFailed;
    }
    m_shapes.push_back(s);
    SetLabel(x, y, uint16_t(m_shapes.size() - 1));
    return Step::kDone;
  }

  Step Join(int x, int y, uint16_t label) {
    SetLabel(x, y, label);
    return BAddPoint(x, y, m_shapes[label]) ? Step::kDone : Step::kFailed;
  }

  // Merges shape `from` into shape `into` (into < from).
  bool Merge(uint16_t from, uint16_t into) {
    Shape* gone = m_shapes[from];
    // Only the two kept rows hold labels: a shape with more points than they have pixels is
    // relabelled there rather than point by point (a staff line meets many shapes).
    if (gone->pointCount > 2 * m_w) {
      std::replace(m_labels.begin(), m_labels.end(), from, into);
    } else {
      for (int i = 0; i < gone->pointCount; ++i) SetLabel(gone->points[i].x, gone->points[i].y, into);
    }
    if (MixShapes(gone, m_shapes[into]) != 0) return false;
    FreeShape(gone);
    m_shapes[from] = nullptr;
    return true;
  }

  // The black pixels [x0, x1) of row y, which is what visiting them one by one does. The
  // first is visited; each later one has its left neighbour in the run, and the pixels
  // above-left and above touched that neighbour, so they carry its label already or are white.
  // Only the pixel above-right can bring another shape: until one does, the pixels join the
  // run's shape at once.
  Step VisitRun(int x0, int x1, int y) {
    Step step = Visit(x0, y);
    if (step != Step::kDone) return step;
    uint16_t label = Label(x0, y);
    const uint16_t* above = y > 0 ? &m_labels[RowSlot(y - 1)] : nullptr;
    // Pixels left of this have a pixel above-right.
    const int checked = std::min(x1, m_w - 1);
    for (int x = x0 + 1; x < x1;) {
      int stop = x1;
      if (above) {
        stop = x;
        while (stop < checked && (above[stop + 1] == kNoLabel || above[stop + 1] == label)) ++stop;
        if (stop == checked) stop = x1;
      }
      if (stop > x && !JoinStretch(x, stop, y, label)) return Step::kFailed;
      if (stop == x1) break;
      step = Visit(stop, y);
      if (step != Step::kDone) return step;
      label = Label(stop, y);
      x = stop + 1;
    }
    return Step::kDone;
  }

  // Pixels [x0, x1) of row y join shape `label`, whose box already reaches x0 - 1.
  bool JoinStretch(int x0, int x1, int y, uint16_t label) {
    std::fill(m_labels.begin() + std::ptrdiff_t(RowSlot(y) + size_t(x0)),
              m_labels.begin() + std::ptrdiff_t(RowSlot(y) + size_t(x1)), label);
    Shape* shape = m_shapes[label];
    const int n = x1 - x0;
    while (shape->pointCount + n > shape->pointCapacity)
      if (!GrowPoints(shape, shape->pointCapacity + std::max(shape->pointCount, kLabelGrowth))) {
        FatalError("BAddPoint", "Out of memory");
        return false;
      }
    ShapePoint* points = shape->points + shape->pointCount;
    for (int x = x0; x < x1; ++x) *points++ = {x, y};
    shape->pointCount += n;
    shape->right = std::max(shape->right, x1 - 1);
    shape->bottom = std::max(shape->bottom, y);
    return true;
  }

  Step Visit(int x, int y) {
    if (m_w == 1) {
      const uint16_t above = y > 0 ? Label(0, y - 1) : kNoLabel;
      return above != kNoLabel ? Join(x, y, above) : NewShapeAt(x, y);
    }
    if (y == 0) {
      const uint16_t left = x > 0 ? Label(x - 1, 0) : kNoLabel;
      return left != kNoLabel ? Join(x, y, left) : NewShapeAt(x, y);
    }
    if (x == 0) {
      const uint16_t v = std::min(Label(0, y - 1), Label(1, y - 1));
      return v != kNoLabel ? Join(x, y, v) : NewShapeAt(x, y);
    }
    const uint16_t left = Label(x - 1, y), aboveLeft = Label(x - 1, y - 1), above = Label(x, y - 1);
    if (x == m_w - 1) {
      const uint16_t v = std::min({left, aboveLeft, above});
      return v != kNoLabel ? Join(x, y, v) : NewShapeAt(x, y);
    }
    const uint16_t aboveRight = Label(x + 1, y - 1);
    const uint16_t v = std::min({left, aboveLeft, above, aboveRight});
    if (v == kNoLabel) return NewShapeAt(x, y);
    for (uint16_t other : {left, aboveLeft, aboveRight}) {
      if (other != kNoLabel && other != v) {
        if (!Merge(other, v)) return Step::kFailed;
        break;
      }
    }
    return Join(x, y, v);
  }

  int m_w, m_h;
  const EngineImage* m_img;
  int m_capacity;
  int m_y = 0;                     // the row being scanned
  std::vector<uint16_t> m_labels;  // rows m_y - 1 and m_y, by RowSlot
  std::vector<Shape*> m_shapes;    // by label; null once merged away
};

}  // namespace

Shape* BAllocShapestruct(int x, int y) {
  Shape* s = NewShape();
  if (!s) return nullptr;
  if (!GrowPoints(s, kLabelFirstPoints)) {
    FreeShape(s);
    return nullptr;
  }
  s->points[0] = {x, y};
  s->pointCount = 1;
  s->left = s->right = x;
  s->top = s->bottom = y;
  return s;
}

int MixShapes(const Shape* from, Shape* into) {
  const int total = from->pointCount + into->pointCount;
  if (into->pointCapacity < total && !GrowPoints(into, total)) {
    PrintMessage("MixShapes", 1, "Plus de memoire !");
    return -1;
  }
  std::memcpy(into->points + into->pointCount, from->points, sizeof(ShapePoint) * size_t(from->pointCount));
  into->pointCount = total;
  into->left = std::min(into->left, from->left);
  into->top = std::min(into->top, from->top);
  into->right = std::max(into->right, from->right);
  into->bottom = std::max(into->bottom, from->bottom);
  return 0;
}

ShapeList* BlobifyBinary(const EngineImage* image) {
  if (!image || !image->dib) return nullptr;
  Labeller labeller(image);
  if (!labeller.Run()) return nullptr;
  return labeller.TakeResult();
}

ShapeList* Blobify(const EngineImage* image) {
  if (!image || !image->dib) return nullptr;
  const int type = ImgGetPixelType(image);
  if (type == kPixBilevel) return BlobifyBinary(image);
  if (type == kPixGrey8) {
    EngineImage bilevel;
    if (ThresholdImage(&bilevel, image, kGreyBlackBelow) != kImgOk) return nullptr;
    return BlobifyBinary(&bilevel);
  }
  FatalError("Blobify", "Not supported for this image type");
  return nullptr;
}

}  // namespace vuvoze::textocr
