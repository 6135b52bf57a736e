// playback_goldens: draws the console test's scene and writes it as a PNG file into a folder,
// for a developer to review and copy beside the test (tests/playback/golden/). Never run by
// the tests: a golden made in the run that compares would prove nothing.
//
//   playback_goldens <folder>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "playback/console_scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: playback_goldens <folder>\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string folder = argv[1];
  vuvoze::test::ConsoleScene scene;
  if (!scene.Render().save(QString::fromStdString(folder + "/console.png"))) {
    std::fprintf(stderr, "cannot write the image into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
