#pragma once
// A page file recognised the way a user does it: the file opened through File > Open, then
// File > Recognize, the file added in the Begin Recognition dialog and recognition begun. The
// score window's view is what the test compares with its reviewed golden image and what the
// goldens tool writes.

#include <QImage>
#include <filesystem>
#include <string>

namespace vuvoze {
class CNoteweaveApp;
class ScriptedUi;
}  // namespace vuvoze

namespace vuvoze::test {

// The generated page the scene recognises: two systems of a piano's two staves.
constexpr const char* kRecognizeScenePage = "dpi=300 systems=2b,2b measures=3";
// The size of the main window while the scene runs.
constexpr int kRecognizeSceneWidth = 1000, kRecognizeSceneHeight = 760;

// Writes the scene's page as a TIFF file in folder; its path.
std::filesystem::path WriteRecognizeScenePage(const std::filesystem::path& folder);

// What came after the recognition: the System Report's text ("" when none came) and whether
// the question to unify the signatures came. The scene leaves both with Cancel.
struct AfterRecognition {
  std::string report;
  bool unifyAsked = false;
};

// Runs the scene in a started program whose user interface is `ui`; the score view as drawn,
// or a null image with *why set.
QImage RecognizeThroughTheMenus(CNoteweaveApp& app, ScriptedUi& ui, const std::filesystem::path& page,
                                std::string* why, AfterRecognition* after = nullptr);

}  // namespace vuvoze::test
