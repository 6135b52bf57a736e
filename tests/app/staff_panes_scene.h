#pragma once
// The graphical controllers over a score's staves as a user sees them: a score of two staves
// of eighth notes opened in the program, Playback > Graphical Controller > Velocity (a
// velocity pane over every staff, in line view), and a stroke across each pane: a crescendo
// rising from pianissimo over the upper staff, a diminuendo falling from forte over the lower
// one. The view's staves with their panes are what the test compares with its reviewed golden
// image and what the goldens tool writes.

#include <QImage>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vuvoze {
class CNoteweaveApp;
class CGrCtStaffPane;
}  // namespace vuvoze

namespace vuvoze::test {

// The scene's score in the test pieces' language.
constexpr const char* kVelocityScenePiece =
    "staff treble time=4/4\n"
    "v1: c'8 d'8 e'8 f'8 g'8 a'8 b'8 c''8 | d''8 c''8 b'8 a'8 g'8 f'8 e'8 d'8\n"
    "staff bass time=4/4\n"
    "v1: c4 e4 g4 c'4 | b4 g4 e4 c4\n";
// The strokes: from (x, velocity) to (x, velocity) in staff units, upper staff then lower.
constexpr int kVelocitySceneStrokes[2][4] = {{90, 20, 700, 120}, {90, 110, 400, 30}};
// The size of the main window while the scene runs.
constexpr int kVelocitySceneWidth = 1000, kVelocitySceneHeight = 760;

// Writes the scene's score file at path (as the program saves scores); false with *why set.
bool WriteVelocityScenePiece(const std::filesystem::path& path, std::string* why);

// Opens the score in a started program, shows the velocity panes over its staves, draws the
// strokes and returns the part of the view that holds the panes' notes, or a null image with
// *why set. change may alter the panes (top to bottom) before they are drawn.
QImage VelocityPanesOverTheStaves(CNoteweaveApp& app, const std::filesystem::path& score, std::string* why,
                                  const std::function<void(std::vector<CGrCtStaffPane*>&)>& change = {});

}  // namespace vuvoze::test
