// editor_goldens: draws the editor test's scenes and writes them as PNG files into a folder,
// for a developer to review and copy beside the test (tests/editor/golden/). Never run by the
// tests: a golden made in the run that compares would prove nothing.
//
//   editor_goldens <folder>

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "score_scenes.h"
#include "staff_scene.h"
#include "tempo_scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: editor_goldens <folder>\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  std::vector<std::pair<const char*, std::function<QImage()>>> scenes = {
      {"staff_glyphs.png", vuvoze::test::DrawStaffScene},
      {"tempo_marks.png", vuvoze::test::DrawTempoMarkScene},
  };
  for (const vuvoze::test::NamedScene& s : vuvoze::test::ScoreScenes()) scenes.emplace_back(s.file, s.draw);
  for (const auto& [name, draw] : scenes) {
    const QImage scene = draw();
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + name;
    if (scene.isNull() || !scene.save(path)) {
      std::fprintf(stderr, "editor_goldens: cannot draw or write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
  }
  return 0;
}
