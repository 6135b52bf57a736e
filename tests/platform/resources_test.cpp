/*
 * Pins the built-in resource data byte by byte: the id order of strings and blocks, the
 * replacement of numbered arguments, the default instruments and ensembles, and the copying of a
 * block into a caller's buffer. Blocks are found by id and read through small little-endian
 * helpers at fixed offsets. Instrument and staff lists share one shape, an 8-byte header followed
 * by records of 52 or 12 bytes.
 */
#include "platform/core/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vuvoze {
namespace {

// Despite its name this sign-extends: the bytes FE FF read as -2, which the negative
// transpositions below rely on. Nothing checks the range, so at + 1 must lie inside the block.
int U16(std::span<const uint8_t> b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }
// Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign bit
// of an int.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Reads up to the first NUL, so the padding behind a name does not show up in the comparison.
std::string Text(std::span<const uint8_t> b, size_t at) { return reinterpret_cast<const char*>(&b[at]); }

TEST(StringTable, IsSortedWithoutDuplicates) {
  auto table = res::StringTable();
  ASSERT_FALSE(table.empty());
  // Strict less-than between neighbours rejects a repeated id as well as a misplaced one.
  for (size_t i = 1; i < table.size(); ++i)
    EXPECT_LT(table[i - 1].id, table[i].id) << "entry " << i << " id " << table[i].id;
  EXPECT_EQ(LoadString(24578), "Can't allocate memory for score header buffer");
  EXPECT_TRUE(HasString(24579));
  // An unknown id gives an empty string, so only HasString tells it from an entry whose text is
  // empty.
  EXPECT_EQ(LoadString(0), "");
  EXPECT_FALSE(HasString(0));
}

TEST(StringTable, DataBlocksAreSortedWithoutDuplicates) {
  auto blocks = res::DataBlocks();
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_LT(blocks[i - 1].id, blocks[i].id);
}

TEST(FormatText, ReplacesNumberedArguments) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"File %1 of %2", "File a of b"},
      {"%2%1", "ba"},
      {"missing %4 stays empty", "missing  stays empty"},
      {"100%% and %0 and a trailing %", "100%% and %0 and a trailing %"},
      {"", ""},
  };
  // Three arguments are passed, so %4 has none and vanishes, leaving both spaces around it. %%, %0
  // and a lone final % are copied as they stand; %% is not an escape here.
  for (const Case& c : cases) EXPECT_EQ(FormatText(c.text, {"a", "b", "c"}), c.want) << c.text;
}

TEST(BuiltInInstruments, HoldTheSixtyNineDefaultEntries) {
  auto b = FindResourceData(140);
  // 8 header bytes plus 69 records of 52 bytes make 3596.
  ASSERT_EQ(b.size(), 3596u);
  EXPECT_EQ(U16(b, 0), 69);
  EXPECT_EQ(U16(b, 2), 0);  // General MIDI instrument names
  EXPECT_EQ(U16(b, 4), 7);  // General MIDI drum names
  struct Row {
    int index;
    const char* name;
    const char* abbreviation;
    int program;
    int transposition;
    uint32_t colour;
  } rows[] = {
      {0, "PianoR", "PiaR", 0, 0, 0x000000},
      {2, "Electric Piano", "ElPiano", 4, 0, 0x404040},
      {16, "Sop Sax (Bb)", "SopSax", 64, -2, 0x000060},
      {18, "Tenor Sax (Bb)", "TenSax", 66, -14, 0x0000A0},
      {20, "Bass Sax (Bb)", "BsSax", 67, -14, 0x0000E0},
      {28, "Clarinet (Bb)", "Cla", 71, -2, 0x00EA00},
      {34, "Horn (F)", "HrnF", 60, -7, 0x000060},
      {49, "Violin I", "Vio1", 40, 0, 0x600000},
      {61, "Alto", "Alt", 52, -12, 0x800080},
      {68, "Drum", "Drum", 118, 0, 0x000000},
  };
  for (const Row& r : rows) {
    // Index 2 starts at 8 + 2 * 52 = 112, so its name is at 114 and its abbreviation at 140.
    size_t at = 8 + size_t(r.index) * 52;
    SCOPED_TRACE(r.name);
    EXPECT_EQ(U16(b, at), r.index);
    EXPECT_EQ(Text(b, at + 2), r.name);
    EXPECT_EQ(Text(b, at + 28), r.abbreviation);
    EXPECT_EQ(U16(b, at + 40), r.program);
    EXPECT_EQ(U16(b, at + 42), r.transposition);
    EXPECT_EQ(U32(b, at + 44), r.colour);
    EXPECT_EQ(b[at + 48], 0);  // no drum templates among the defaults
  }
  // Text fields are padded with full stops after their NUL.
  size_t at = 8 + 2 * 52;
  // "Electric Piano" has 14 letters and its NUL is at 14, so 11 full stops from 15 fill the name
  // up to the abbreviation at 28. "ElPiano" ends likewise at 7, and 4 stops reach the program at
  // 40.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 2 + 15]), 11), "...........");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 28 + 8]), 4), "....");
}

TEST(BuiltInEnsembles, PianoAndThreeLineStaffLists) {
  auto templates = FindResourceData(161);
  ASSERT_EQ(templates.size(), 98u);
  EXPECT_EQ(U16(templates, 0), 1);
  EXPECT_EQ(U16(templates, 2), 5);
  EXPECT_EQ(U16(templates, 4), 95);
  EXPECT_EQ(U16(templates, 6), 0);

  auto list = FindResourceData(201);
  // 440 is 8 + 36 * 12, so the block is longer than its two staves need.
  ASSERT_EQ(list.size(), 440u);
  EXPECT_EQ(U16(list, 0), 5);  // systems per page
  EXPECT_EQ(U16(list, 6), 2);  // staves
  const int spacing[] = {150, 220}, flags[] = {3, 5};
  for (int i = 0; i < 2; ++i) {
    size_t at = 8 + size_t(i) * 12;
    EXPECT_EQ(list[at + 1], i);                                  // part-staff number
    EXPECT_EQ(list[at + 2], i);                                  // own index
    EXPECT_EQ(list[at + 3], 0);                                  // template
    for (int v = 0; v < 4; ++v) EXPECT_EQ(list[at + 4 + v], i);  // PianoR, PianoL
    EXPECT_EQ(U16(list, at + 8), spacing[i]);
    EXPECT_EQ(U16(list, at + 10), flags[i]);
  }

  auto three = FindResourceData(216);
  size_t second = 8 + 12;
  EXPECT_EQ(three[second + 0], 1);
  EXPECT_EQ(three[second + 3], 1);
  // The four instrument bytes of one staff may differ, unlike those of the piano list above.
  EXPECT_EQ(std::vector<uint8_t>(three.begin() + second + 4, three.begin() + second + 8),
            (std::vector<uint8_t>{1, 2, 3, 2}));
  auto threeTemplates = FindResourceData(176);
  EXPECT_EQ(U16(threeTemplates, 0), 2);
  // Templates follow a 2-byte count and take 6 bytes each, so the second starts at 2 + 6 = 8 and
  // its third field is at 12.
  EXPECT_EQ(U16(threeTemplates, 8), 3);  // second template: three lines
  EXPECT_EQ(U16(threeTemplates, 12), 20);

  // The second set differs where the ensembles say so: four voices, variant 2.
  EXPECT_EQ(U16(FindResourceData(186), 4), 87);
  EXPECT_EQ(U16(FindResourceData(226), 8 + 8), 110);
  EXPECT_EQ(U16(FindResourceData(206), 8 + 8), 107);
}

TEST(ResourceData, ZeroFillsTheBufferBeyondTheBlock) {
  uint8_t buffer[200];
  std::memset(buffer, 0xEE, sizeof buffer);
  // Block 161 has 98 bytes; with the buffer preset to 0xEE, zeros from 98 to 199 can only come
  // from the load.
  CResourceData data(161, buffer, sizeof buffer);
  EXPECT_TRUE(data.IsLoaded());
  EXPECT_EQ(buffer[2], 5);
  for (size_t i = 98; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;

  std::memset(buffer, 0xEE, sizeof buffer);
  CResourceData missing;
  // A failed load still clears the whole buffer, so a caller finds zeros there and not its old
  // bytes.
  EXPECT_FALSE(missing.Load(9999, buffer, sizeof buffer));
  for (uint8_t c : buffer) ASSERT_EQ(c, 0);
}

}  // namespace
}  // namespace vuvoze
