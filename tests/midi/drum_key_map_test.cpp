// The virtual drum kit's key map: each key with its modifiers gives its drum, held keys do
// not retrigger, every key is the kit's while it is armed, and during a recording the notes
// go to the recording on channel 10 instead of straight to the output.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "midi/drum_key_map.h"

namespace vuvoze::test {
namespace {

struct RecordingOutput : IDrumKitOutput {
  void StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t mask) override {
    played.push_back("on " + std::to_string(channel) + " " + std::to_string(note) + " " + std::to_string(velocity) +
                     " mask " + std::to_string(mask));
  }
  void StopNote(uint8_t channel, uint8_t note) override {
    played.push_back("off " + std::to_string(channel) + " " + std::to_string(note));
  }
  void RecordMessage(uint32_t message) override { recorded.push_back(message); }
  bool Recording() const override { return recording; }
  std::vector<std::string> played;
  std::vector<uint32_t> recorded;
  bool recording = false;
};

TEST(DrumKeyMap, EachKeyAndModifierGivesItsDrum) {
  CDrumKeyMap map;
  map.SetDefaults();
  map.Assign(DrumKeyCode('x', true, false), 57);  // Shift+X: another drum than X
  map.Assign(DrumKeyCode('1', false, true), 39);  // Ctrl+1
  const std::vector<std::tuple<int, bool, bool, int>> keys = {
      {'c', false, false, 38}, {'C', false, false, 38}, {'v', false, false, 40}, {'x', false, false, 36},
      {'z', false, false, 35}, {'b', false, false, 54}, {'n', false, false, 42}, {'m', false, false, 44},
      {',', false, false, 46}, {'h', false, false, 51}, {'j', false, false, 49}, {'k', false, false, 81},
      {'a', false, false, 41}, {'s', false, false, 45}, {'d', false, false, 48}, {'f', false, false, 64},
      {'g', false, false, 63}, {'x', true, false, 57},  {'1', false, true, 39},  {'1', false, false, -1},
      {'c', false, true, -1},  {'q', false, false, -1},
  };
  for (const auto& [key, shift, ctrl, note] : keys)
    EXPECT_EQ(map.Lookup(DrumKeyCode(key, shift, ctrl)), note) << char(key) << shift << ctrl;

  // The program-wide table by note, and back.
  uint16_t table[kDrumKeyNotes];
  map.StoreToTable(table);
  EXPECT_EQ(table[36], DrumKeyCode('x', false, false));
  EXPECT_EQ(table[57], DrumKeyCode('x', true, false));
  EXPECT_EQ(table[0], 0);
  CDrumKeyMap back(table);
  EXPECT_EQ(back.Keys(), map.Keys());
}

// The toolkit's function and cursor keys lie far above the characters: cut to the code's 14
// bits they fell on character keys (F1 on "0", Shift on the space bar, Escape on no key).
TEST(DrumKeyMap, FunctionKeysKeepCodesOfTheirOwn) {
  constexpr int kEscape = 0x01000000, kShift = 0x01000020, kF1 = 0x01000030, kLeft = 0x01000012;
  const std::vector<std::pair<int, int>> apart = {{kF1, '0'}, {kShift, ' '}, {kLeft, 0x12}, {kEscape, 'A'}};
  for (const auto& [special, character] : apart) {
    SCOPED_TRACE(special);
    EXPECT_NE(DrumKeyCode(special, false, false), 0);
    EXPECT_NE(DrumKeyCode(special, false, false), DrumKeyCode(character, false, false));
    EXPECT_EQ(DrumKeyToolkitKey(DrumKeyCode(special, true, true)), special);
  }
  EXPECT_EQ(DrumKeyToolkitKey(DrumKeyCode('q', true, false)), 'Q');
  // Keys the code cannot hold are no kit keys at all.
  EXPECT_EQ(DrumKeyCode(0x01100020, false, false), 0);
  EXPECT_EQ(DrumKeyCode(0x4000, false, false), 0);
  EXPECT_EQ(DrumKeyCode(0, true, false), 0);
}

TEST(DrumKeyMap, ArmedTheKeysPlayDrumsOrRecordThem) {
  CDrumKeyMap map;
  map.SetDefaults();
  RecordingOutput out;
  const uint16_t x = DrumKeyCode('x', false, false), q = DrumKeyCode('q', false, false);
  EXPECT_FALSE(map.OnKeyDown(x, false, out)) << "not armed: the key is the view's";
  EXPECT_TRUE(out.played.empty());

  map.Arm(false, 0x0C);  // devices 2 and 3 selected: the lowest plays
  EXPECT_TRUE(map.OnKeyDown(x, false, out));
  EXPECT_TRUE(map.OnKeyDown(x, true, out)) << "a held key repeats without sounding";
  EXPECT_TRUE(map.OnKeyDown(q, false, out)) << "an unmapped key is taken and does nothing";
  EXPECT_TRUE(map.OnKeyUp(x, out));
  EXPECT_EQ(out.played, (std::vector<std::string>{"on 9 36 85 mask 4", "off 9 36"}));

  // Armed for recording while a recording runs: the notes go to the recording instead.
  out.played.clear();
  out.recording = true;
  map.Arm(true, 0x01);
  map.OnKeyDown(x, false, out);
  map.OnKeyUp(x, out);
  EXPECT_TRUE(out.played.empty());
  EXPECT_EQ(out.recorded, (std::vector<uint32_t>{0x9E552490u, 0x9E002480u}));
  // Not recording yet: the kit just plays.
  out.recording = false;
  map.OnKeyDown(x, false, out);
  EXPECT_EQ(out.played.size(), 1u);
  map.Disarm();
  EXPECT_FALSE(map.OnKeyDown(x, false, out));
}

}  // namespace
}  // namespace vuvoze::test
