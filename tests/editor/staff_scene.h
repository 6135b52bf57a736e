#pragma once
// A staff with a few glyphs of each family, drawn through the editor's staff geometry and
// symbol metrics: the scene of the reviewed golden image beside this file
// (golden/staff_glyphs.png). The test draws it and compares; the golden is made only by the
// separate tool editor_goldens, never in the run that compares.

#include <QImage>

namespace vuvoze::test {

// The scene on a white image; null when the music font could not be loaded.
QImage DrawStaffScene();

}  // namespace vuvoze::test
