/*
 * Draws the pictures that tests compare with golden images. Each drawing function writes its
 * fixture files to a temporary directory, opens them in a fresh harness, sizes the window and
 * returns a grab of it as RGB32. Settings go into the harness before the score is opened, window
 * changes after it. A step that fails returns a null image, which the caller has to check.
 */
#include "view/view_scenes.h"

#include "common/test_env.h"
#include "view/emf_view.h"
#include "view/view_fixture.h"
#include "view/zoom_wnd.h"

namespace vuvoze::test {

const std::vector<ViewScene>& ViewScenes() {
  // The name is also the golden file's base name, so renaming a scene means renaming its picture.
  static const std::vector<ViewScene> scenes = {
      {"page_layout", kLayoutPage, 6, 700, 900, 0},           // 25%: the whole first page
      {"vertical_strip", kLayoutVertical, 5, 700, 900, 500},  // 20%: the end of page one, page two
      {"horizontal_strip", kLayoutHorizontal, 5, 1200, 800, 0},
  };
  return scenes;
}

QImage DrawViewScene(const ViewScene& scene) {
  const std::filesystem::path path = MakeTempDir("scene") / "two pages.vez";
  if (!WriteFixtureScore(path)) return {};
  ViewHarness harness;
  harness.imageView[1] = uint8_t(scene.zoomIndex);
  constexpr int kPageNumberWord = 108;
  constexpr uint8_t kNoPageNumbers = 2;
  // Only the low two bits are replaced: 0x05 becomes 0x06. This precedes Open because a score
  // takes its starting settings from this block.
  if (!scene.pageNumbers)
    harness.vezView[kPageNumberWord] = uint8_t((harness.vezView[kPageNumberWord] & ~3) | kNoPageNumbers);
  CEMFView* view = harness.Open(path.string());
  if (!view) return {};
  const QRect client = view->ClientRect();
  // Adds what the widget has beyond its client area, so the client area gets the scene's size:
  // with 20 extra pixels, 700 asks for 720.
  view->resize(scene.width + (view->width() - client.width()), scene.height + (view->height() - client.height()));
  view->SetFrameWidth(scene.frameWidth);
  view->SetLayout(scene.layout);
  view->ScrollToDevicePoint(0, scene.scrollY);
  ViewHarness::Pump();
  return view->grab(view->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage DrawSplitScene(int marks) {
  const std::filesystem::path dir = MakeTempDir("split scene");
  const std::string folder = dir.string();
  FixtureShape shape;
  // The shape only borrows the characters, so the string must outlive every use of it.
  shape.imageFolder = folder.c_str();
  if (!WriteFixtureScore(dir / "scanned.vez", shape)) return {};
  // The second page keeps two marks; only the first varies with the argument.
  if (!WriteFixturePageImage(dir / "page1.tif", shape, marks) || !WriteFixturePageImage(dir / "page2.tif", shape, 2))
    return {};
  ViewHarness harness;
  harness.imageView[1] = 6;  // 25%
  CEMFView* view = harness.Open((dir / "scanned.vez").string());
  if (!view || !view->parentWidget()) return {};
  view->parentWidget()->resize(800, 900);
  ViewHarness::Pump();
  return view->parentWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

const std::vector<ZoomScene>& ZoomScenes() {
  static const std::vector<ZoomScene> scenes = {
      {"zoom_image_2x", false, 2, 220, 200},
      {"zoom_image_3x", false, 3, 220, 200},
      {"zoom_score_2x", true, 2, 1275, 200},
      {"zoom_score_3x", true, 3, 1275, 200},
  };
  return scenes;
}

QImage DrawZoomScene(const ZoomScene& scene) {
  const std::filesystem::path dir = MakeTempDir("zoom scene");
  const std::string folder = dir.string();
  FixtureShape shape;
  shape.title = scene.title;
  shape.imageFolder = folder.c_str();
  if (!WriteFixtureScore(dir / "scanned.vez", shape)) return {};
  if (!WriteFixturePageImage(dir / "page1.tif", shape, scene.marks) || !WriteFixturePageImage(dir / "page2.tif", shape, 3))
    return {};
  // Declared before the harness, so it is destroyed after the environment that points to it.
  CZoomWnd zoom;
  ViewHarness harness;
  harness.Environment().zoomWnd = &zoom;
  harness.imageView[1] = 6;  // 25%
  CEMFView* view = harness.Open((dir / "scanned.vez").string());
  if (!view || !zoom.Exists()) return {};
  view->parentWidget()->resize(800, 900);
  ViewHarness::Pump();
  zoom.SetOption(scene.vez ? 1 : 0);
  // Any magnification other than 2 selects option 5.
  zoom.SetOption(scene.magnification == 2 ? 4 : 5);
  if (!harness.Frame().route(ID_ZOOMWND_TOGGLE) || !zoom.IsVisible()) return {};
  zoom.Window()->resize(256, 256);
  ViewHarness::Pump();
  const QPoint point(scene.x, scene.y);
  zoom.Update(&point, 0, true);
  const QImage image = zoom.Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  zoom.Hide();
  return image;
}

}  // namespace vuvoze::test
