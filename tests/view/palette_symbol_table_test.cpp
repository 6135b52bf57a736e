// The palette symbol tables: tool ids to record kinds, subtypes and glyphs, and back.

#include <gtest/gtest.h>

#include "editor/palette_symbols.h"
#include "store/record_tags.h"

namespace vuvoze {
namespace {

// Looks up tool ids, record tags and continuation tags in the four palette tables and compares the
// row index each search returns, with -1 for a miss. Row counts and positions are pinned, so
// inserting a row above an expected one shifts its index and fails here.
TEST(PaletteSymbolTable, LookUpsByToolTagAndContinuationTag) {
  EXPECT_EQ(g_MarkTable.GetCount(), 25);
  EXPECT_EQ(g_LineTable.GetCount(), 7);
  EXPECT_EQ(g_DynamicTable.GetCount(), 15);
  EXPECT_EQ(g_RepeatTable.GetCount(), 12);
  struct Case {
    const char* name;
    const CPaletteSymbolTable* table;
    // A row index, not a subtype: tag kTagDynamic with subtype 5 is found at row 3.
    int found;
    int expected;
  };
  // The lookups run while this array is built, so the loop below only compares stored integers.
  // The tool 16536 + 65536 = 82072 keeps 16536 in its low 16 bits and so reaches row 5 too.
  const Case cases[] = {
      {"a rehearsal tool finds its number row first", &g_MarkTable, g_MarkTable.FindCommand(16536), 5},
      {"a tool is compared as 16 bits", &g_MarkTable, g_MarkTable.FindCommand(16536 + 65536), 5},
      {"a tool in no row", &g_MarkTable, g_MarkTable.FindCommand(16403), -1},
      {"any subtype: the first row of the tag", &g_DynamicTable, g_DynamicTable.FindTag(kTagDynamic, -1), 0},
      {"tag and subtype", &g_DynamicTable, g_DynamicTable.FindTag(kTagDynamic, 5), 3},
      {"a letter row by its subtype", &g_MarkTable, g_MarkTable.FindTag(kTagFingering, 13), 17},
      {"a subtype not listed", &g_DynamicTable, g_DynamicTable.FindTag(kTagDynamic, 16), -1},
      {"a tag not in the table", &g_DynamicTable, g_DynamicTable.FindTag(kTagCrescendo, 1), -1},
      {"a continuation finds its mark", &g_LineTable, g_LineTable.FindTagEnding(MakeTag("cre~"), 2, '~'), 6},
      {"an end finds its mark", &g_LineTable, g_LineTable.FindTagEnding(kTagOttavaEnd, 8192, '^'), 1},
      {"a plain tag with another ending misses", &g_LineTable, g_LineTable.FindTagEnding(kTagCrescendo, 1, '~'), -1},
      {"repeat words", &g_RepeatTable, g_RepeatTable.FindCommand(16560), 11},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
  EXPECT_EQ(g_MarkTable.GetEntry(15).subtype, 11);
  EXPECT_EQ(g_MarkTable.GetEntry(15).symbol, 129);
  EXPECT_EQ(g_RepeatTable.GetEntry(5).symbol, 67);
  // Crescendo is both a line mark and a dynamic.
  EXPECT_EQ(g_LineTable.FindCommand(16506), 5);
  // The same tool id gives row 5 in one table and row 11 here, so an index means nothing without
  // its table.
  EXPECT_EQ(g_DynamicTable.FindCommand(16506), 11);
}

}  // namespace
}  // namespace vuvoze
