// The order in which a score's measures play: repeats, endings and jumps of the score reach
// the sequence's measure map, and the written file plays the measures in that order.

#include "convert/convert_test.h"

namespace vuvoze::test {
namespace {

// Each measure of the pieces below holds one whole note; its key names the measure.
constexpr int kMeasureKeys[] = {60, 62, 64, 65, 67, 69, 71, 72};

// The measure numbers (from 1) in the order the written file plays them.
std::string WalkOf(const std::vector<SmfNote>& notes) {
  std::string walk;
  for (const SmfNote& n : notes) {
    int measure = 0;
    for (int i = 0; i < int(std::size(kMeasureKeys)); ++i)
      if (kMeasureKeys[i] == n.key) measure = i + 1;
    if (!walk.empty()) walk += ' ';
    walk += measure ? std::to_string(measure) : "?" + std::to_string(n.key);
  }
  return walk;
}

struct WalkCase {
  const char* name;
  const char* music;
  const char* walk;
};

const WalkCase kWalkCases[] = {
    {"NoRepeats", "c'1 | d'1 | e'1 |.", "1 2 3"},
    {"Repeat", "c'1 |: d'1 | e'1 :| f'1 |.", "1 2 3 2 3 4"},
    // A repeat end without a start repeats from the beginning.
    {"RepeatFromTheStart", "c'1 | d'1 :| e'1 |.", "1 2 1 2 3"},
    {"FirstAndSecondEndings", "c'1 |: d'1 | [1 e'1 :| [2 f'1 ] | g'1 |.", "1 2 3 2 4 5"},
    {"DaCapoAlFine", "c'1 | d'1 \\fine || e'1 \\dcfine |.", "1 2 3 1 2"},
    {"DalSegnoAlFine", "c'1 | \\segno d'1 \\fine || e'1 \\dsfine |.", "1 2 3 2"},
    // The To Coda is passed by the first time through and taken after the jump back.
    {"DaCapoAlCoda", "c'1 | d'1 \\tocoda || e'1 \\dccoda || \\coda f'1 |.", "1 2 3 1 2 4"},
    {"DalSegnoAlCoda", "c'1 | \\segno d'1 | e'1 \\tocoda || f'1 \\dscoda || \\coda g'1 |.", "1 2 3 4 2 3 5"},
    // A repeat end on the final barline.
    {"RepeatToTheEnd", "c'1 |: d'1 | e'1 :|", "1 2 3 2 3"},
};

class Walk : public ConvertTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walk, PlaysTheMeasuresInOrder) {
  ASSERT_TRUE(Make(std::string("staff treble time=4/4\nv1: ") + GetParam().music + "\n"));
  EXPECT_EQ(WalkOf(Notes()), GetParam().walk);
}

INSTANTIATE_TEST_SUITE_P(Cases, Walk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vuvoze::test
