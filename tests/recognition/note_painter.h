#pragma once
// Notes drawn by the tests the way engravers print them, with the truth of each: slanted oval
// heads (open heads with a slanted hollow), a stem at the head's right edge going up or at its
// left edge going down, ledger lines beyond the staff.

#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "recog_test_util.h"

namespace vuvoze::test {

struct DrawnNote {
  int position;  // staff position code: 128 the bottom line, one per half space upward
  bool filled;
  bool stemUp;
  int x = 0;  // head centre, set when drawn
  Rect stem{};
};

// A page of the generator's recipe with each staff's notes spread evenly along it (notes[i]
// on staff i; a staff without a list stays empty). The notes get their x and stem.
TestPage NotesPage(const std::string& recipe, const std::vector<std::vector<DrawnNote>*>& notes);

}  // namespace vuvoze::test
