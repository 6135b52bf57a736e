#pragma once
// Generated note pages recognised as a user would recognise them (the recognize tool), for the
// tests of the line symbols: the page saved as an image (turned first when asked), recognised
// into a score, and the score handed to a reader.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pagegen/note_page.h"

namespace vuvoze {
class CStoreContext;
struct ScoreHeader;
}  // namespace vuvoze

namespace vuvoze::test {

// Turned pages are turned by this many degrees, as the other recognition tests turn theirs.
constexpr double kLinePageSkewDegrees = 0.5;

// Recognises the page (turned by `degrees` when not 0) with the recognition option bits given
// turned on (and those of `optionBitsOff` turned off) and chord diagrams of `fretboardStrings`
// strings sought (0: none), and lets `read` read the score; false with the reason in *error.
// Without `cleanUp` the score is read as recognition wrote it, before the clean-up passes.
bool RecognizeLinePage(const pagegen::NotePage& page, double degrees, uint16_t optionBits,
                       const std::function<void(ScoreHeader*)>& read, std::string* error, uint16_t optionBitsOff = 0,
                       int fretboardStrings = 0, bool cleanUp = true);

// Recognises the page image file `tif` as RecognizeLinePage does and lets `read` read the score
// through its context; false with the reason in *error.
bool RecognizeImageFile(const std::string& tif, uint16_t optionBits, const std::function<void(CStoreContext&)>& read,
                        std::string* error, uint16_t optionBitsOff = 0, int fretboardStrings = 0, bool cleanUp = true);

// Recognises the first page of the image file `tif` as printed in the print variant `variant`
// (pagegen::kPrintVariants) as RecognizeImageFile does.
bool RecognizeImagePrint(const std::string& tif, const std::string& variant, uint16_t optionBits,
                         const std::function<void(CStoreContext&)>& read, std::string* error);

// The marks `read` takes from the score of the page recognised with the option bits `on`
// turned on and `off` turned off; a page that cannot be recognised fails the test.
template <typename Mark>
std::vector<Mark> RecognizeLineMarks(const pagegen::NotePage& page, double degrees, uint16_t on, uint16_t off,
                                     std::vector<Mark> (*read)(ScoreHeader*, int, int)) {
  std::vector<Mark> found;
  std::string error;
  EXPECT_TRUE(RecognizeLinePage(page, degrees, on, [&](ScoreHeader* h) { found = read(h, 0, 0); }, &error, off))
      << error;
  return found;
}

// How far the recognised page stands from the truth's, staff by staff (indexed by page staff):
// the origin each staff of the score is measured from, less the truth staff's left and top
// line. A turned page is turned back before it is recognised, into a frame of its own (each
// turn grows the frame to hold the page), so what is written on it lies shifted by the
// frame's growth; moved by its staff's shift, it compares with the unturned truth. A staff
// the score lacks keeps no shift.
std::vector<std::pair<int, int>> StaffShifts(ScoreHeader* h, const pagegen::PageTruth& truth);

// Moves recognised marks (each with its page staff and rectangle) by their staff's shift into
// the truth's frame.
template <typename Mark>
void MoveIntoTruthFrame(std::vector<Mark>* marks, const std::vector<std::pair<int, int>>& shifts) {
  for (Mark& m : *marks) {
    if (m.staff < 0 || size_t(m.staff) >= shifts.size()) continue;
    const auto [dx, dy] = shifts[size_t(m.staff)];
    m.left -= dx;
    m.right -= dx;
    m.top -= dy;
    m.bottom -= dy;
  }
}

// How far a mark written may stand from its truth along the staff: a line spacing, two on a
// turned page.
inline int LineMarkReach(const pagegen::NotePage& page, double degrees) {
  return page.page.truth.dpi / 15 * (degrees != 0 ? 2 : 1);
}

}  // namespace vuvoze::test
