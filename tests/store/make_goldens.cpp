// store_goldens: draws the store test's scenes and writes them as PNG files into a folder, for
// a developer to review and copy beside the test (tests/store/golden/). Never run by the tests:
// a golden made in the run that compares would prove nothing.
//
//   store_goldens <folder>

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "store/tempo_scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_goldens <folder>\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QImage scene = vuvoze::test::DrawTempoMarkScene();
  const QString path = QString::fromLocal8Bit(argv[1]) + "/tempo_marks.png";
  if (scene.isNull() || !scene.save(path)) {
    std::fprintf(stderr, "store_goldens: cannot draw or write %s\n", path.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  return 0;
}
