#pragma once
// Notes drawn by the tests the way engravers print them, with the truth of each: slanted oval
// heads (open heads with a slanted hollow), a stem at the head's right edge going up or at its
// left edge going down, ledger lines beyond the staff.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/geometry.h"
#include "recog_test_util.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {

struct DrawnNote {
  int position;  // staff position code: 128 the bottom line, one per half space upward
  bool filled;
  bool stemUp;
  std::vector<int> more = {};  // further heads on the same stem
  int x = 0;                   // centre of the heads on the stem's usual side, set when drawn
  Rect stem{};
  std::vector<std::pair<int, bool>> heads = {};  // position and left of the stem, as drawn
};

// A page of the generator's recipe with each staff's notes spread evenly along it (notes[i]
// on staff i; a staff without a list stays empty). The notes get their x and stem.
TestPage NotesPage(const std::string& recipe, const std::vector<std::vector<DrawnNote>*>& notes);

// One staff with notes drawn on it and its staff detected, with work buffers of its own for
// the stave parameters that the note searches take.
class DrawnNoteStaff {
 public:
  explicit DrawnNoteStaff(std::vector<DrawnNote> drawn);
  DrawnNoteStaff(const DrawnNoteStaff&) = delete;
  DrawnNoteStaff& operator=(const DrawnNoteStaff&) = delete;

  // Sets the parameters up for the detected staff, over this staff's work buffers.
  void SetUpParams(CStaveParams& params);

  std::vector<DrawnNote> notes;
  bool setUp = false;
  const StaveEntry* entry = nullptr;

 private:
  TestPage m_page;
  std::vector<int16_t> m_buffers[kWorkBufferCount];
  WorkBufferTable m_table{};
};

}  // namespace vuvoze::test
