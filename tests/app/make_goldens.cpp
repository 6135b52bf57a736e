// app_goldens: writes the pictures of the program's recognition scene (recognize_scene.h) and
// of its velocity panes over a score's staves (staff_panes_scene.h) as PNG files into a
// folder, for a developer to review and copy beside the tests (tests/app/golden/); never run by
// the tests.
//
//   app_goldens <folder>

#include <QApplication>
#include <cstdio>
#include <filesystem>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/recognize_scene.h"
#include "app/staff_panes_scene.h"
#include "common/test_env.h"
#include "platform/core/profile.h"
#include "platform/core/ui_recorder.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vuvoze::test::SetUpTestEnvironment(argc, argv);
  QApplication qapp(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_goldens <folder>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = vuvoze::test::MakeTempDir("app_goldens");
  vuvoze::profile::SetFilePath((dir / "Vuvoze.ini").string());
  vuvoze::ScriptedUi ui;
  vuvoze::ScopedUserInterface scoped(ui);
  vuvoze::CNoteweaveApp app;
  app.m_options.showSplash = false;
  app.m_options.shiftCtrlHeld = [] { return false; };
  if (!app.InitInstance()) {
    std::fprintf(stderr, "app_goldens: the program did not start\n");
    return 1;
  }
  std::string why;
  const QImage image =
      vuvoze::test::RecognizeThroughTheMenus(app, ui, vuvoze::test::WriteRecognizeScenePage(dir), &why);
  QImage panes;
  std::string panesWhy;
  const fs::path piece = dir / "velocities.vez";
  if (vuvoze::test::WriteVelocityScenePiece(piece, &panesWhy))
    panes = vuvoze::test::VelocityPanesOverTheStaves(app, piece, &panesWhy);
  if (app.m_pMainFrame) app.m_pMainFrame->close();
  app.ExitInstance();
  const struct {
    const QImage& image;
    const char* name;
    const std::string& why;
  } pictures[] = {{image, "/recognized_score.png", why}, {panes, "/velocity_panes.png", panesWhy}};
  for (const auto& picture : pictures) {
    const QString path = QString::fromLocal8Bit(argv[1]) + picture.name;
    if (picture.image.isNull() || !picture.image.save(path)) {
      std::fprintf(stderr, "app_goldens: %s\n", picture.why.empty() ? "cannot write the picture" : picture.why.c_str());
      return 1;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
  }
  return 0;
}
