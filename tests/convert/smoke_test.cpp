/*
 * Turns a two-measure scale from text into a MIDI file and checks its notes.
 */
#include "convert/convert_test.h"

namespace vuvoze::test {
namespace {

class Smoke : public ConvertTest {};

TEST_F(Smoke, AScale) {
  ASSERT_TRUE(Make("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n"));
  const SmfFile f = Written();
  ASSERT_TRUE(f.error.empty()) << f.error;
  // Four quarters of 96 ticks put the second measure at 384.
  EXPECT_EQ(NoteString(Notes()), "60@0+96 62@96+96 64@192+96 65@288+96 67@384+384");
}

}  // namespace
}  // namespace vuvoze::test
