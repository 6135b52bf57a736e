// The program-wide options reach the conversion and the store through the one installed
// options object: the drum map decides the key of each drum position, and the settings blocks
// are the program's while its options are installed and the built-in defaults otherwise.

#include <cstring>

#include "convert/convert_test.h"
#include "convert/playback_tables.h"
#include "editor/view_settings.h"
#include "store/program_options_fake.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

TEST(ProgramOptions, TheDrumMapOfTheOptionsDecidesTheKeyOfEachDrumPosition) {
  uint8_t own[kDrumMapPositions];
  for (int i = 0; i < kDrumMapPositions; ++i) own[i] = uint8_t(100 + i);
  uint8_t notSet[kDrumMapPositions];
  std::memcpy(notSet, own, sizeof notSet);
  notSet[0] = 0xFF;
  uint8_t generalMidi[kDrumMapPositions];
  InitDefaultDrumMap(generalMidi);

  struct Case {
    const char* what;
    bool installed;
    const uint8_t* map;
    int position, key;
  };
  const Case cases[] = {
      {"no options: General MIDI", false, nullptr, kFirstDrumPosition, generalMidi[0]},
      {"options without a map", true, nullptr, kFirstDrumPosition + 6, generalMidi[6]},
      {"a map not set", true, notSet, kFirstDrumPosition + 6, generalMidi[6]},
      {"the user's map", true, own, kFirstDrumPosition, 100},
      {"its last position", true, own, kFirstDrumPosition + kDrumMapPositions - 1, 100 + kDrumMapPositions - 1},
      {"below the map", true, own, kFirstDrumPosition - 1, 0},
      {"above the map", true, own, kFirstDrumPosition + kDrumMapPositions, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.installed) {
      EXPECT_EQ(GetDrumMapKey(c.position), c.key);
      continue;
    }
    FakeProgramOptions options;
    options.drumMap = c.map;
    EXPECT_EQ(GetDrumMapKey(c.position), c.key);
  }
}

TEST(ProgramOptions, TheSettingsBlocksAreTheProgramsWhileItsOptionsAreInstalled) {
  uint8_t doc[kVezDocSettingsBytes] = {}, view[kVezViewSettingsBytes] = {};
  {
    FakeProgramOptions options;
    EXPECT_NE(GetVezDocSettings(), nullptr) << "options without blocks: the built-in ones";
    EXPECT_EQ(std::memcmp(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes), 0);
    options.docSettings = doc;
    options.viewSettings = view;
    EXPECT_EQ(GetVezDocSettings(), doc);
    EXPECT_EQ(GetVezViewSettings(), view);
    // A change made through the store's accessor is the program's.
    GetVezDocSettings()[kVezStackingRule] = 4;
    EXPECT_EQ(doc[kVezStackingRule], 4);
  }
  EXPECT_NE(GetVezDocSettings(), doc) << "the options removed, the program's block is no longer reached";
  EXPECT_NE(GetVezViewSettings(), view);
}

}  // namespace
}  // namespace vuvoze::test
