#pragma once
// What the score-view tests share: scores written as VEZ files (pages of systems of staves,
// laid out with margins as engraved pages are) and a program around the views - a main
// frame with its status bar, the score template with its frames and views, and a palette
// set with settings blocks of its own.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <string>

#include "imagewin/image_pane_doc.h"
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
  // When set, page n of the score (counted from 1 over its parts) names the scanned image
  // "<imageFolder>/page<n>.tif" (the files are not written).
  const char* imageFolder = nullptr;
};

// Writes a scanned page for the fixture's pages: a bilevel TIFF of the fixture's page size
// (a letter page at 300 dots per inch) with a black bar under each system of the fixture's
// shape and, to tell the pages apart, `mark` small squares at the top left; with append, as
// the next page of an existing file; dpi: the resolution the file gives. False when it could
// not be written.
bool WriteFixturePageImage(const std::filesystem::path& path, const FixtureShape& shape, int mark, bool append = false,
                           int dpi = 300);

// Writes a score of the shape to path as a VEZ file; false when it could not be built.
bool WriteFixtureScore(const std::filesystem::path& path, const FixtureShape& shape = {});

// The score the editing tests click on: one system of a treble and a bass staff (80 high,
// line spacing 20, left edge 150, tops 450 and 690), two measures (barlines at x 1265 and
// 2390), laid out by the editor. The treble staff holds a clef, a key signature of one sharp,
// a 4/4 time signature, a quarter C5 with a natural, two beamed eighths, a dotted quarter, an
// eighth rest, a quarter tied over the barline, then two quarters under a slur and a half note;
// a text above the staff and a lyric under its first note. The bass staff holds a clef and
// four quarters under the treble's first, fourth, sixth and eighth chords.
// *error (when given) names the step that failed.
bool WriteEditFixtureScore(const std::filesystem::path& path, std::string* error = nullptr);
// The fixture's geometry.
constexpr int kEditStaffLeft = 150;
constexpr int kEditTrebleTop = 450;
constexpr int kEditBassTop = 690;
constexpr int kEditSpacing = 20;
// The y of a staff step (136 the top line) on a staff whose top is at top.
constexpr int EditStepY(int top, int step) { return top + (136 - step) * kEditSpacing / 2; }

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
  test::FakeProgramOptions& Options() { return m_options; }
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
  // Image panes keep their pages in image documents, as in the program.
  CImagePaneDocs m_paneImageDocs;
  IPaneImageDocs* m_pPreviousPaneImageDocs = nullptr;
};

}  // namespace vuvoze::test
