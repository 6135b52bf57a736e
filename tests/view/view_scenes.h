#pragma once
// The score view's scenes that the golden images show: the two-page fixture score in each
// layout, the view grabbed from the screen (QWidget::grab) at a fixed size and zoom.

#include <QImage>
#include <vector>

namespace vuvoze::test {

struct ViewScene {
  const char* name;
  int layout;     // kLayoutPage, kLayoutVertical, kLayoutHorizontal
  int zoomIndex;  // into the zoom table
  int width;      // of the score window's client
  int height;
  int scrollY;              // device pixels scrolled down before the grab
  bool pageNumbers = true;  // the view option that numbers the pages
  int frameWidth = 3;       // of the page frames in the strips (1: no shadow)
};

const std::vector<ViewScene>& ViewScenes();
// The view's client area as it shows the fixture score in the scene; null on failure.
QImage DrawViewScene(const ViewScene& scene);

// The score window of the fixture score scanned (its pages naming their images) at 25%, 800
// x 900: the first page's image in the upper pane above the score, grabbed as the window
// shows them. `marks`: the squares at the top left of the first page's image (the golden
// image "split_view" has 1). Null on failure.
QImage DrawSplitScene(int marks = 1);

// The Zoom Window beside the window of the scanned fixture score at 25%: the first page's
// image (Image mode) or its laid-out score (VEZ mode) magnified 2 or 3 times around a page
// point, the window's client 256 x 256. `marks`: the squares at the top left of the page's
// image; `title`: the score's title (the golden images have 2 and "Two Pages").
struct ZoomScene {
  const char* name;
  bool vez;
  int magnification;  // 2 or 3
  int x, y;           // the page point, logical units
  int marks = 2;
  const char* title = "Two Pages";
};
const std::vector<ZoomScene>& ZoomScenes();
QImage DrawZoomScene(const ZoomScene& scene);

}  // namespace vuvoze::test
