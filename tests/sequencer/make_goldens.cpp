// sequencer_goldens: draws the piano-roll test's scene at its two zooms, the controller view
// under it, the overview test's scene and the karaoke test's scene, and writes them as PNG files into a folder, for a
// developer to review and copy beside the test (tests/sequencer/golden/). Never run by the tests: a golden made in the
// run that compares would prove nothing.
//
//   sequencer_goldens <folder>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "karaoke_scene.h"
#include "overview_scene.h"
#include "piano_roll_scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sequencer_goldens <folder>\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string folder = argv[1];
  vuvoze::test::PianoRollScene scene;
  const bool a = scene.Render().save(QString::fromStdString(folder + "/piano_roll.png"));
  const bool c = scene.RenderControllers().save(QString::fromStdString(folder + "/controller_velocity.png"));
  const bool b = scene.RenderZoomed().save(QString::fromStdString(folder + "/piano_roll_zoomed.png"));
  vuvoze::test::OverviewScene overview;
  const bool d = overview.Render().save(QString::fromStdString(folder + "/overview.png"));
  vuvoze::test::KaraokeScene karaoke;
  const bool e = karaoke.Render().save(QString::fromStdString(folder + "/karaoke.png"));
  if (!a || !b || !c || !d || !e) {
    std::fprintf(stderr, "cannot write the images into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
