// The single keys of the score view.

#include <gtest/gtest.h>

#include "view/key_table.h"

namespace vuvoze {
namespace {

// Looks up each row on its own and checks both result fields, with non-fatal checks, so one wrong
// row doesn't hide the ones after it.
TEST(SingleKeys, EachKeyPostsItsCommandByModifier) {
  struct Case {
    char key;
    bool shift, ctrl;
    // Kept apart from the command because 0 alone is ambiguous: Ctrl+4 and Shift+A are in the
    // table with command 0, while E or M give 0 because they are not in it.
    bool inTable;
    int command;
  };
  // The modifier picks the command: 1 gives 16401 plain, 16420 with Ctrl and 16423 with Shift. No
  // row holds both modifiers.
  const Case cases[] = {
      {'1', false, false, true, 16401}, {'9', false, false, true, 16400}, {'3', false, false, true, 16403},
      {'A', false, false, true, 32850}, {'C', false, false, true, 32845}, {'I', false, false, true, 16456},
      {'L', false, false, true, 61472}, {'O', false, false, true, 32855}, {'P', false, false, true, 16510},
      {'R', false, false, true, 16425}, {'T', false, false, true, 16499}, {'Z', false, false, true, 32879},
      {'1', false, true, true, 16420},  {'2', false, true, true, 16418},  {'3', false, true, true, 16416},
      {'4', false, true, true, 0},      {'1', true, false, true, 16423},  {'6', true, false, true, 16428},
      {'7', true, false, true, 0},      {'E', false, false, false, 0},    {'M', false, false, false, 0},
      {'Q', false, false, false, 0},    {'W', false, false, false, 0},    {'0', false, false, false, 0},
      {'A', true, false, true, 0},      {'\0', false, false, false, 0},
  };
  for (const Case& c : cases) {
    KeyCommand k = LookUpSingleKey(c.key, c.shift, c.ctrl);
    EXPECT_EQ(k.inTable, c.inTable) << c.key << c.shift << c.ctrl;
    EXPECT_EQ(k.command, c.command) << c.key << c.shift << c.ctrl;
  }
}

}  // namespace
}  // namespace vuvoze
