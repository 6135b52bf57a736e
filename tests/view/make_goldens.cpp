// view_goldens: writes the score-view test's scenes as PNG files into a folder, for a
// developer to review and copy beside the test (tests/view/golden/); never run by the tests.
// With --score it writes the fixture score itself, for trying the program by hand; with
// --edit-score the editing tests' score (two staves, two measures of music).
//
//   view_goldens <folder>
//   view_goldens --score <file.vez> [pages]
//   view_goldens --edit-score <file.vez>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/test_env.h"
#include "view/view_fixture.h"
#include "view/view_scenes.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vuvoze::test::SetUpTestEnvironment(argc, argv);
  QApplication app(argc, argv);
  if (argc >= 3 && std::string(argv[1]) == "--score") {
    vuvoze::test::FixtureShape shape;
    if (argc >= 4) shape.pages = std::atoi(argv[3]);
    if (!vuvoze::test::WriteFixtureScore(argv[2], shape)) {
      std::fprintf(stderr, "view_goldens: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--edit-score") {
    std::string error;
    if (!vuvoze::test::WriteEditFixtureScore(argv[2], &error)) {
      std::fprintf(stderr, "view_goldens: cannot write %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: view_goldens <folder> | --score <file.vez> [pages] | --edit-score <file.vez>\n");
    return 2;
  }
  for (const vuvoze::test::ViewScene& scene : vuvoze::test::ViewScenes()) {
    const QImage image = vuvoze::test::DrawViewScene(scene);
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + scene.name + ".png";
    if (image.isNull() || !image.save(path)) {
      std::fprintf(stderr, "view_goldens: cannot draw or write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
  }
  const QString split = QString::fromLocal8Bit(argv[1]) + "/split_view.png";
  const QImage image = vuvoze::test::DrawSplitScene();
  if (image.isNull() || !image.save(split)) {
    std::fprintf(stderr, "view_goldens: cannot draw or write %s\n", split.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s\n", split.toLocal8Bit().constData());
  for (const vuvoze::test::ZoomScene& scene : vuvoze::test::ZoomScenes()) {
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + scene.name + ".png";
    const QImage zoomed = vuvoze::test::DrawZoomScene(scene);
    if (zoomed.isNull() || !zoomed.save(path)) {
      std::fprintf(stderr, "view_goldens: cannot draw or write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
  }
  return 0;
}
