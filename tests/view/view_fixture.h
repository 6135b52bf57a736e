#pragma once
// What the score-view tests share: scores written as VEZ files (pages of systems of staves,
// laid out with margins as engraved pages are) and a program around the views - a main
// frame with its status bar, the score template with its frames and views, and a palette
// set with settings blocks of its own.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/ui_recorder.h"
#include "platform/gui/bars.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"
#include "store/program_options_fake.h"
#include "view/palette_set.h"
#include "view/view_environment.h"

namespace vuvoze {
class CEMFDoc;
class CEMFView;
}  // namespace vuvoze

namespace vuvoze::test {

struct FixtureShape {
  int parts = 1;
  int pages = 2;
  int systems = 3;
  int staves = 2;
  int measures = 0;  // measures per system, each closed by a barline across the system
  const char* title = "Two Pages";
};

// Writes a score of the shape to path as a VEZ file; false when it could not be built.
bool WriteFixtureScore(const std::filesystem::path& path, const FixtureShape& shape = {});

class ViewHarness {
 public:
  ViewHarness();
  ~ViewHarness();

  // Opens path in a score window; the view, or null.
  CEMFView* Open(const std::string& path);
  CEMFDoc* Document() const;
  CMDIFrameWnd& Frame() { return *m_pFrame; }
  CStatusBar& StatusBar() { return *m_pStatus; }
  // The text of status pane id.
  std::string Pane(uint32_t id) const;
  CPaletteSet& Palettes() { return m_palettes; }
  CScoreViewEnvironment& Environment() { return m_env; }
  CDocTemplate& Template() { return *m_pTemplate; }
  ScriptedUi& Ui() { return m_ui; }
  // Lets queued events (posted commands, paints) run.
  static void Pump();

  uint8_t vezView[176] = {};
  uint8_t imageView[2] = {};
  uint8_t appSettings[28] = {};
  uint32_t appFlags = 0;

 private:
  ScriptedUi m_ui;
  // Drawing reads the harness's view block through the program's options.
  test::FakeProgramOptions m_options;
  std::unique_ptr<ScopedUserInterface> m_pScopedUi;
  CPaletteSet m_palettes;
  CScoreViewEnvironment m_env;
  CWinApp m_app;
  CMDIFrameWnd* m_pFrame;
  CStatusBar* m_pStatus;
  CDocTemplate* m_pTemplate;
};

}  // namespace vuvoze::test
