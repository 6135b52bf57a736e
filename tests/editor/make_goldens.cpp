// editor_goldens: draws the editor test's scenes and writes them as PNG files into a folder,
// for a developer to review and copy beside the test (tests/editor/golden/). Never run by the
// tests: a golden made in the run that compares would prove nothing.
//
//   editor_goldens <folder>
//   editor_goldens --scores <folder>   each score scene as a score file (<scene>.vez), to open
//                                      the scenes in the program and compare by eye

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scorefile/vez_file.h"
#include "midi/drum_tracks.h"
#include "scene_score.h"
#include "score_scenes.h"
#include "staff_scene.h"
#include "tempo_scene.h"

namespace {

// Writes each score scene's score as <folder>/<scene>.vez.
int WriteScores(const std::string& folder) {
  for (const vuvoze::test::NamedScene& s : vuvoze::test::ScoreScenes()) {
    std::string name = s.file;
    const std::string path = folder + "/" + name.substr(0, name.rfind('.')) + ".vez";
    bool written = false;
    s.draw([&](vuvoze::test::SceneScore& score) {
      for (int r = 0; r < vuvoze::kCursorRows; ++r) vuvoze::LeaveToHeader(score.header, r);
      std::string bytes;
      written = vuvoze::EncodeVEZ(*score.context, vuvoze::DrumTrackList(), bytes) &&
                bool(std::ofstream(path, std::ios::binary) << bytes);
    });
    if (!written) {
      std::fprintf(stderr, "editor_goldens: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool scores = argc == 3 && std::string(argv[1]) == "--scores";
  if (argc != 2 && !scores) {
    std::fprintf(stderr, "usage: editor_goldens <folder> | --scores <folder>\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (scores) return WriteScores(argv[2]);
  std::vector<std::pair<const char*, std::function<QImage()>>> scenes = {
      {"staff_glyphs.png", vuvoze::test::DrawStaffScene},
      {"tempo_marks.png", vuvoze::test::DrawTempoMarkScene},
  };
  for (const vuvoze::test::NamedScene& s : vuvoze::test::ScoreScenes())
    scenes.emplace_back(s.file, [s] { return s.draw({}); });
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
