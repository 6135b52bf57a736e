// Stave templates, staff lists, the instrument table, the built-in ensembles and the
// default page format.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/program_options_fake.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using ScoreTables = StoreTest;

// The loop bound is Count(), not m_nCount, because Count() reads a damaged count as the limit of
// 36 and so keeps the index inside the entry array.
std::vector<int> Numbers(const StaffList& list) {
  std::vector<int> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.m_aEntry[i].m_nPartStaff);
  return v;
}

// An entry's own index is separate from its part-staff number: removing a staff renumbers the
// first by position and leaves the second alone, so the tests read the two apart.
std::vector<int> OwnIndices(const StaffList& list) {
  std::vector<int> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.m_aEntry[i].m_nIndex);
  return v;
}

std::vector<int> Groups(const StaffList& list) {
  std::vector<int> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.m_aEntry[i].m_wGroups);
  return v;
}

// A list whose entries show the given part staves, with group flags and spacing 100 + i.
StaffList MakeList(const std::vector<int>& numbers, const std::vector<int>& groups = {}) {
  // There is no check against the 36 entries a list can hold, so callers must not pass more
  // numbers than that.
  StaffList list{};
  for (size_t i = 0; i < numbers.size(); ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    e.m_nPartStaff = uint8_t(numbers[i]);
    e.m_nIndex = uint8_t(i);
    e.m_nSpacing = int16_t(100 + i);
    // A groups vector shorter than the numbers, or none at all, leaves the remaining staves with
    // group word 0.
    e.m_wGroups = uint16_t(i < groups.size() ? groups[i] : 0);
  }
  list.m_nCount = int16_t(numbers.size());
  return list;
}

// The entry is filled with 0xFF first, so that each zero found afterwards must have been written
// by Append. The group word goes from 0xFFFF to 0xF888: the low three bits of the three lower
// nibbles are cleared, while bit 3 of each and the whole top nibble survive.
TEST(StaffLists, AppendingToAnEmptyListClearsTheEntryButKeepsBit3OfEachGroup) {
  StaffList list{};
  std::memset(&list.m_aEntry[0], 0xFF, sizeof list.m_aEntry[0]);
  ASSERT_EQ(list.Append(4, true), 0);
  const StaffListEntry& e = list.m_aEntry[0];
  EXPECT_EQ(e.m_nSpacing, 100);
  EXPECT_EQ(e.m_nTemplate, 0);
  EXPECT_EQ(e.m_bKind, 0);
  EXPECT_EQ(e.m_aInstrument[3], 0);
  EXPECT_EQ(e.m_wGroups, 0x888 | 0xF000);
  EXPECT_EQ(e.m_nIndex, 4);
  EXPECT_EQ(list.m_nCount, 1);
}

// In a group nibble 0x1 is set on every staff of the group, 0x2 on its first and 0x4 on its last.
// Appending to {0x3, 0x5} therefore moves the 0x4 on: the former last staff drops to 0x1 and the
// new one gets 0x5.
TEST(StaffLists, AppendJoinsTheGroupsOfTheLastStaff) {
  StaffList list = MakeList({0, 1}, {0x3, 0x5});
  ASSERT_EQ(list.Append(2, false), 2);
  EXPECT_EQ(Groups(list), (std::vector<int>{0x3, 0x1, 0x5}));
  EXPECT_EQ(list.m_aEntry[2].m_nSpacing, 101) << "a copy of the former last entry";
  EXPECT_EQ(list.m_aEntry[1].m_nSpacing, 101) << "without copySpacing the former last keeps its own";
  // The last spacing is made different from its predecessor's 101, as otherwise the exchange made
  // by copySpacing could not be seen: entry 2 goes from 150 to 101 and entry 3 takes the 150.
  list.m_aEntry[2].m_nSpacing = 150;
  ASSERT_EQ(list.Append(3, true), 3);
  EXPECT_EQ(list.m_aEntry[2].m_nSpacing, 101) << "the former last staff takes its predecessor's spacing";
  EXPECT_EQ(list.m_aEntry[3].m_nSpacing, 150) << "the new last staff keeps the former last spacing";
  EXPECT_EQ(OwnIndices(list), (std::vector<int>{0, 1, 2, 3}));
}

// A staff put before the first one takes over its start bit, so the old 0x3 becomes 0x1 behind it.
// A staff put between 0x3 and 0x5 gets a plain 0x1, and its neighbours keep their flags.
TEST(StaffLists, InsertEntryRunsTheGroupsOnAcrossTheNewStaff) {
  StaffList list = MakeList({0, 1}, {0x3, 0x5});
  ASSERT_EQ(list.InsertEntry(0, 9), 0);
  EXPECT_EQ(Groups(list), (std::vector<int>{0x3, 0x1, 0x5}));
  EXPECT_EQ(list.m_aEntry[0].m_nIndex, 9);

  StaffList middle = MakeList({0, 3}, {0x3, 0x5});
  ASSERT_EQ(middle.InsertEntry(1, 9), 1);
  EXPECT_EQ(Groups(middle), (std::vector<int>{0x3, 0x1, 0x5}));
  EXPECT_EQ(middle.m_aEntry[1].m_nSpacing, 100) << "the previous entry's spacing";
  EXPECT_EQ(middle.m_aEntry[1].m_nPartStaff, 0) << "and part-staff number";
  ASSERT_EQ(middle.InsertEntry(7, 5), 3) << "past the end: appended";
  EXPECT_EQ(middle.InsertEntry(-1, 5), -1);
}

// The index 7 is planted so that the renumbering shows: the entry moves from place 2 to place 1
// and its 7 becomes 1, while its part-staff number stays 2. Two entries are left after that, so
// Remove(2) is already past the end.
TEST(StaffLists, RemoveRenumbersTheOwnIndices) {
  StaffList list = MakeList({0, 1, 2});
  list.m_aEntry[2].m_nIndex = 7;
  ASSERT_EQ(list.Remove(1), 1);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 2}));
  EXPECT_EQ(OwnIndices(list), (std::vector<int>{0, 1}));
  EXPECT_EQ(list.Remove(2), -1);
  EXPECT_EQ(list.Remove(-1), -1);
}

// The arguments are the target position, the source list and the entry's index in it. A position
// past the end appends, as 10 does here, but a source index equal to the source's count is
// refused.
TEST(StaffLists, InsertCopiesAnEntryOfAnotherList) {
  StaffList list = MakeList({0, 1});
  const StaffList other = MakeList({5, 6, 7});
  ASSERT_EQ(list.Insert(1, &other, 2), 1);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 7, 1}));
  ASSERT_EQ(list.Insert(10, &other, 0), 3);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 7, 1, 5}));
  EXPECT_EQ(list.Insert(0, &other, 3), -1);
  EXPECT_EQ(list.Insert(0, nullptr, 0), -1);
  // The source entry lies in the part of the array that is shifted up, so it has to be read as it
  // was before the shift. Entry 3 holds 5 then; read afterwards, index 3 would give 1.
  ASSERT_EQ(list.Insert(0, &list, 3), 0) << "from itself";
  EXPECT_EQ(Numbers(list), (std::vector<int>{5, 0, 7, 1, 5}));
}

// The last argument is a part-staff number looked up in the two lists in turn. After the insertion
// the first entry holding that number keeps it, and the other entries with that number or a higher
// one go up by one. Inserting 1 at the end of {0, 1, 2} gives {0, 1, 2, 1}, then {0, 1, 3, 2}.
TEST(StaffLists, InsertPartStaffRenumbersTheLaterPartStaves) {
  StaffList list = MakeList({0, 1, 2});
  const StaffList a = MakeList({0});
  const StaffList b = MakeList({1, 4});
  ASSERT_EQ(list.InsertPartStaff(3, &a, &b, 1), 1) << "found in the second list";
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 1, 3, 2})) << "the first 1 keeps its number";
  EXPECT_EQ(list.InsertPartStaff(0, &a, &b, 9), 0) << "in neither list";
  EXPECT_EQ(list.InsertPartStaff(5, &a, &b, 0), 0) << "beyond the count";
  EXPECT_EQ(list.InsertPartStaff(0, &a, nullptr, 0), 0);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 1, 3, 2}));
  // At position 1 the inserted entry is itself the first to hold 1: {0, 1, 1, 2} becomes {0, 1, 2,
  // 3}, with the list's old 1 moved up to 2.
  StaffList front = MakeList({0, 1, 2});
  ASSERT_EQ(front.InsertPartStaff(1, &b, &a, 1), 1);
  EXPECT_EQ(Numbers(front), (std::vector<int>{0, 1, 2, 3})) << "the inserted entry comes first here";
}

// The bounds differ between the calls. Shifting up from 2 includes 2 itself, so {0, 2, 3, 5}
// becomes {0, 3, 4, 6}. Shifting down at 3 leaves 3 alone and lowers only 4 and 6.
// ShiftPartNumbersAbove(3) also passes over both 3s and raises just the 5.
TEST(StaffLists, PartStaffNumbersShiftAroundAnInsertedOrRemovedStaff) {
  StaffList list = MakeList({0, 2, 3, 5});
  EXPECT_EQ(list.FindPartStaff(3), 2);
  EXPECT_EQ(list.FindPartStaff(1), -1);
  list.ShiftPartNumbers(2, true);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 3, 4, 6}));
  list.ShiftPartNumbers(3, false);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 3, 3, 5}));
  list.ShiftPartNumbersAbove(3);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 3, 3, 6}));
}

// 36 entries fill the list. Number 40 can be found in the source lists, so only the lack of room
// can refuse it; InsertPartStaff reports that with 0 where the other calls give -1. The memcmp
// proves that no entry was shifted before the refusal.
TEST(StaffLists, AFullListRefusesEveryInsertionAndStaysAsItWas) {
  std::vector<int> numbers(36);
  for (int i = 0; i < 36; ++i) numbers[i] = i;
  StaffList list = MakeList(numbers);
  const StaffList before = list;
  const StaffList other = MakeList({40});
  EXPECT_EQ(list.Append(0, true), -1);
  EXPECT_EQ(list.Insert(0, &other, 0), -1);
  EXPECT_EQ(list.InsertEntry(3, 0), -1);
  EXPECT_EQ(list.InsertPartStaff(0, &other, &other, 40), 0);
  EXPECT_EQ(std::memcmp(&list, &before, sizeof list), 0);
  list.m_nCount = 500;  // a damaged count is read as the limit
  EXPECT_EQ(list.Count(), 36);
  EXPECT_EQ(list.Append(0, true), -1);
}

// Add takes the line count, the height and the third value, and returns the index of an equal
// template instead of storing it twice. In Find a -1 matches anything, so Find(-1, -1, 0) stops at
// the first template whose third value is 0. A line count of 0 or a negative height is refused.
TEST(StaveTemplates, AddFindsEqualTemplatesAndRefusesTheSeventeenth) {
  StaveTemplateTable t{};
  EXPECT_EQ(t.AddDefault(), 0);
  EXPECT_EQ(t.m_aTemplate[0].m_nThird, 25);
  EXPECT_EQ(t.Add(5, 100, 0), 1) << "the third value differs";
  EXPECT_EQ(t.Find(5, 100, -1), 0);
  EXPECT_EQ(t.Find(-1, -1, 0), 1);
  EXPECT_EQ(t.Add(5, 100, 0), 1) << "an equal template";
  EXPECT_EQ(t.Add(0, 100, 0), -1);
  EXPECT_EQ(t.Add(5, -3, 0), -1);
  while (t.Count() < 16) t.Add(5, 100 + t.Count(), 0);
  // The loop above gave each template from index 2 on the height 100 + its index, which is why
  // height 115 is found at 15 below. AddDefault gets -1 on the full table even though template 0
  // came from it.
  const StaveTemplateTable before = t;
  EXPECT_EQ(t.Add(3, 50, 0), -1);
  EXPECT_EQ(t.AddDefault(), -1);
  EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
  EXPECT_EQ(t.Add(5, 115, 0), 15) << "an equal one is still found";
}

// FindNearest takes the height and then the line count, and only templates with that line count
// compete. For 97 with five lines the exact 97 is passed over because it has three lines; 95 is 2
// away and 100 is 3 away, so index 0 wins.
TEST(StaveTemplates, FindNearestTakesTheFirstOfEquallyNearHeights) {
  StaveTemplateTable t{};
  t.Add(5, 95, 0);
  t.Add(5, 100, 0);
  t.Add(3, 97, 0);
  EXPECT_EQ(t.FindNearest(97, 5), 0);
  EXPECT_EQ(t.FindNearest(99, 5), 1);
  EXPECT_EQ(t.FindNearest(10, 3), 2);
  EXPECT_EQ(t.FindNearest(97, 1), -1);
  // Here 95 and 99 are both 2 away from 97, so the result shows that a later template must be
  // strictly nearer to replace an earlier one.
  StaveTemplateTable even{};
  even.Add(5, 95, 0);
  even.Add(5, 99, 0);
  EXPECT_EQ(even.FindNearest(97, 5), 0);
}

// The three checks take one cause at a time: equal but for the third value, then a different
// number of templates, then equal numbers with heights 95 and 96 in the second place.
TEST(StaveTemplates, DiffersIgnoresTheThirdValue) {
  StaveTemplateTable a{};
  a.Add(5, 95, 0);
  StaveTemplateTable b{};
  b.Add(5, 95, 20);
  EXPECT_EQ(a.Differs(b), 0);
  b.Add(3, 95, 0);
  EXPECT_EQ(a.Differs(b), 1);
  a.Add(3, 96, 0);
  EXPECT_EQ(a.Differs(b), 1);
}

// The score starts without staves, so what the system built at the end contains has to come from
// the loaded tables: two staves from the list, each 95 high from the template.
TEST_F(ScoreTables, ThePianoEnsembleComesFromTheBuiltInTables) {
  TestScore score({.staves = 0});
  ScoreHeader* h = score.header;
  ASSERT_EQ(LoadDefaultStaveTemplates(GetStaveTemplates(h), 1, 1), 1);
  ASSERT_EQ(LoadDefaultInstruments(GetInstrumentTable(h)), 1);
  ASSERT_TRUE(GoToPart(h, 0, 0));
  StaffList* part = GetOwnStaffList(h, 0);
  ASSERT_EQ(LoadDefaultStaffList(part, 1, 1), 1);

  const StaveTemplateTable& t = h->m_StaveTemplates;
  EXPECT_EQ(t.m_nCount, 1);
  EXPECT_EQ(t.m_aTemplate[0].m_nLines, 5);
  EXPECT_EQ(t.m_aTemplate[0].m_nHeight, 95);
  EXPECT_EQ(t.m_aTemplate[0].m_nThird, 0);

  EXPECT_EQ(part->m_nSystemsPerPage, 5);
  ASSERT_EQ(part->m_nCount, 2);
  const int spacing[] = {150, 220};
  const int groups[] = {0x3, 0x5};
  for (int i = 0; i < 2; ++i) {
    const StaffListEntry& e = part->m_aEntry[i];
    EXPECT_EQ(e.m_bKind, 0);
    EXPECT_EQ(e.m_nPartStaff, i);
    EXPECT_EQ(e.m_nIndex, i);
    EXPECT_EQ(e.m_nTemplate, 0);
    for (uint8_t voice : e.m_aInstrument) EXPECT_EQ(voice, i) << "PianoR, then PianoL";
    EXPECT_EQ(e.m_nSpacing, spacing[i]);
    EXPECT_EQ(e.m_wGroups, groups[i]);
  }
  // Each staff adds its height and the spacing below it, 560 in all. With the second argument true
  // the last spacing of 220 is left out, which gives 340. Without templates the heights are
  // unknown and the result is 0.
  EXPECT_EQ(part->GetTotalHeight(&t, false), 95 + 150 + 95 + 220);
  EXPECT_EQ(part->GetTotalHeight(&t, true), 95 + 150 + 95);
  EXPECT_EQ(part->GetTotalHeight(nullptr, false), 0);

  const InstrumentTable& in = h->m_Instruments;
  EXPECT_EQ(in.m_nCount, 69);
  EXPECT_EQ(in.m_nNameSet, 0);
  EXPECT_EQ(in.m_nDrumNameSet, 7);
  EXPECT_STREQ(in.m_aEntry[0].m_szName, "PianoR");
  EXPECT_STREQ(in.m_aEntry[1].m_szShortName, "PiaL");

  // A system of the score takes the list and its staves take the templates.
  ASSERT_TRUE(InsertPage(score.store, h, 0));
  // The rectangle runs from 100 to 660, a height of 560, which is exactly the list's total height
  // with the last spacing included.
  ASSERT_TRUE(InsertSystem(score.store, h, 0, Rect16(100, 100, 2400, 660)));
  ASSERT_EQ(CreateStaffBlocks(h), 1);
  ASSERT_EQ(GetStaffCount(h, 0), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(GoToStaff(h, 0, i));
    EXPECT_EQ(FirstRecord(h, 0)->m_rcBounds.Height(), 95);
    EXPECT_EQ(GetStaffNumber(h, 0), i);
  }
}

TEST(BuiltInTables, InstrumentsHoldTheDesignedValues) {
  InstrumentTable table;
  ASSERT_EQ(LoadDefaultInstruments(&table), 1);
  struct Row {
    int index;
    const char* name;
    const char* shortName;
    int program, transposition;
    uint32_t color;
  } rows[] = {
      // The whole table is checked against the designed values with the data blocks; here
      // the entries are read through the table's own layout.
      {0, "PianoR", "PiaR", 0, 0, 0},
      {4, "OrganR", "OrgR", 19, 0, 0x808080},
      {18, "Tenor Sax (Bb)", "TenSax", 66, -14, 0x0000A0},
      {60, "Soprano", "Sop", 52, 0, 0x600060},
  };
  for (const Row& r : rows) {
    const InstrumentEntry& e = table.m_aEntry[r.index];
    EXPECT_EQ(e.m_nNumber, r.index);
    EXPECT_STREQ(e.m_szName, r.name);
    EXPECT_STREQ(e.m_szShortName, r.shortName);
    EXPECT_EQ(e.m_nProgram, r.program) << r.name;
    EXPECT_EQ(e.m_nTransposition, r.transposition) << r.name;
    EXPECT_EQ(e.m_dwColor, r.color) << r.name;
    EXPECT_EQ(e.m_bDrum, 0);
  }
  // Names end with a NUL and the rest of the field is full stops.
  const char* name = table.m_aEntry[2].m_szName;
  // The name field is 26 bytes long, so the 11 bytes from 15 on reach its end. The length is given
  // explicitly because no terminating zero follows the full stops.
  EXPECT_EQ(std::string(name + 15, 11), std::string(11, '.'));
  for (int i = 0; i < 69; ++i) EXPECT_EQ(table.m_aEntry[i].m_nNumber, i);
  EXPECT_EQ(table.m_aEntry[69].m_nNumber, 0) << "the rest of the table is zero";
  EXPECT_EQ(table.m_aEntry[69].m_szName[0], 0);
}

TEST(BuiltInTables, TellingEnsembles) {
  struct Case {
    int ensemble, variant;
    int staves, systemsPerPage;
    // The number of heights is also the expected number of templates.
    std::vector<int> heights;  // of the templates
    std::vector<int> spacing;
    std::vector<int> instrument;  // voice 0 of each staff
    // Each nibble is a grouping level of its own with the same three bits. In 0x51 the second
    // level ends at this staff while the lowest goes on, and 0x31 on the next staff starts a new
    // second-level group. A group of one staff has all three bits, 0x7.
    std::vector<int> groups;
  } cases[] = {
      {0, 1, 1, 8, {100}, {205}, {49}, {0x7}},
      {0, 2, 1, 8, {100}, {220}, {49}, {0x7}},
      {7, 1, 6, 2, {65}, {118, 118, 118, 203, 128, 230}, {60, 61, 62, 63, 0, 1}, {3, 1, 1, 1, 1, 5}},
      {7, 2, 6, 2, {70}, {125, 125, 125, 210, 135, 245}, {60, 61, 62, 63, 0, 1}, {3, 1, 1, 1, 1, 5}},
      {12,
       1,
       11,
       1,
       {90},
       {130, 130, 130, 200, 130, 130, 200, 130, 200, 130, 400},
       {21, 28, 24, 31, 38, 42, 47, 10, 54, 0, 1},
       {0x33, 0x11, 0x11, 0x55, 0x33, 0x11, 0x55, 0x33, 0x55, 0x303, 0x505}},
      {13,
       2,
       16,
       1,
       {75},
       {80, 80, 80, 80, 150, 80, 80, 80, 150, 80, 80, 80, 80, 150, 80, 50},
       {21, 23, 28, 25, 31, 39, 34, 42, 47, 49, 50, 51, 52, 53, 0, 1},
       {0x33, 0x11, 0x11, 0x11, 0x51, 0x31, 0x11, 0x11, 0x51, 0x331, 0x511, 0x11, 0x11, 0x51, 0x301, 0x505}},
      {16, 1, 2, 2, {100, 100}, {175, 240}, {0, 1}, {3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ensemble " << c.ensemble << " variant " << c.variant);
    StaveTemplateTable t;
    StaffList list;
    ASSERT_EQ(LoadDefaultStaveTemplates(&t, c.ensemble, c.variant), 1);
    ASSERT_EQ(LoadDefaultStaffList(&list, c.ensemble, c.variant), 1);
    ASSERT_EQ(t.Count(), int(c.heights.size()));
    for (int i = 0; i < t.Count(); ++i) EXPECT_EQ(t.m_aTemplate[i].m_nHeight, c.heights[i]);
    EXPECT_EQ(list.m_nSystemsPerPage, c.systemsPerPage);
    // A wrong count has to stop the test here, as the loop below indexes the expected vectors up
    // to c.staves.
    ASSERT_EQ(list.Count(), c.staves);
    for (int i = 0; i < c.staves; ++i) {
      const StaffListEntry& e = list.m_aEntry[i];
      EXPECT_EQ(e.m_nSpacing, c.spacing[i]) << "staff " << i;
      EXPECT_EQ(e.m_aInstrument[0], c.instrument[i]) << "staff " << i;
      EXPECT_EQ(e.m_wGroups, c.groups[i]) << "staff " << i;
      EXPECT_EQ(e.m_nPartStaff, i);
      EXPECT_EQ(e.m_nIndex, i);
    }
  }
  // The second staff of ensemble 16 is the three-line staff with its own voices.
  StaveTemplateTable t;
  StaffList list;
  LoadDefaultStaveTemplates(&t, 16, 1);
  LoadDefaultStaffList(&list, 16, 1);
  EXPECT_EQ(t.m_aTemplate[1].m_nLines, 3);
  EXPECT_EQ(t.m_aTemplate[1].m_nThird, 20);
  EXPECT_EQ(list.m_aEntry[1].m_bKind, 1);
  EXPECT_EQ(list.m_aEntry[1].m_nTemplate, 1);
  EXPECT_EQ(std::vector<int>(list.m_aEntry[1].m_aInstrument, list.m_aEntry[1].m_aInstrument + 4),
            (std::vector<int>{1, 2, 3, 2}));

  // Ensemble numbers on either side of the valid range return 0, and the failed load must leave
  // the list it was given byte for byte as it was.
  const StaffList untouched = list;
  EXPECT_EQ(LoadDefaultStaffList(&list, 17, 1), 0);
  EXPECT_EQ(LoadDefaultStaveTemplates(&t, -1, 1), 0);
  EXPECT_EQ(std::memcmp(&list, &untouched, sizeof list), 0);
}

// Find looks in its own table for an entry equal to the given entry of the other table. One field
// is changed at a time, and the drum flag is put back before the colour changes, so each -1 has a
// single cause.
TEST(InstrumentTables, FindMatchesEveryComparedField) {
  InstrumentTable a;
  InstrumentTable b;
  LoadDefaultInstruments(&a);
  LoadDefaultInstruments(&b);
  EXPECT_EQ(a.Find(b, 28), 28);
  std::memset(b.m_aEntry[28].m_szName + 14, 'x', 26 - 14);  // after the NUL: not compared
  EXPECT_EQ(a.Find(b, 28), 28);
  b.m_aEntry[28].m_bDrum = 1;
  EXPECT_EQ(a.Find(b, 28), -1);
  b.m_aEntry[28].m_bDrum = 0;
  b.m_aEntry[28].m_dwColor = 1;
  EXPECT_EQ(a.Find(b, 28), -1);
  EXPECT_EQ(a.Find(b, 69), -1) << "beyond the other table's count";
  EXPECT_EQ(a.FindByProgram(71), 26) << "the first clarinet";
  EXPECT_EQ(a.FindByProgram(127), -1);
  // With the count read as 256 the search also runs over the entries behind the 69 loaded ones,
  // and it must still end without a match.
  a.m_nCount = 300;  // a damaged count is read as the limit
  EXPECT_EQ(a.Count(), 256);
  EXPECT_EQ(a.FindByProgram(127), -1);
}

TEST(InstrumentTables, NamesAreCutToTheirFieldsAndOnlyEntriesOfTheTableTakeThem) {
  InstrumentTable t;
  LoadDefaultInstruments(&t);
  EXPECT_EQ(t.GetName(0), "PianoR");
  // A name fills its field up to the last byte, which stays the terminating zero; a shorter
  // name leaves no rest of the longer one behind.
  ASSERT_TRUE(t.SetName(3, std::string(40, 'N')));
  EXPECT_EQ(t.GetName(3), std::string(25, 'N'));
  ASSERT_TRUE(t.SetName(3, "Oboe"));
  EXPECT_EQ(t.GetName(3), "Oboe");
  // The zero of "Oboe" is at byte 4. Byte 5 held an N from the long name, so a zero there shows
  // that the rest of the field was cleared too.
  EXPECT_EQ(t.m_aEntry[3].m_szName[5], '\0');
  // Twelve characters are given and eleven kept, since the last byte of the field is needed for
  // the terminating zero.
  ASSERT_TRUE(t.SetAbbreviation(3, "Oboe d'amore"));
  EXPECT_EQ(t.GetAbbreviation(3), "Oboe d'amor");
  EXPECT_EQ(t.GetName(3), "Oboe") << "the name stays";

  const InstrumentTable before = t;
  // The index equal to Count() matters most: its entry exists in the array but is not part of the
  // table, so it must be refused like the indices outside the array.
  for (int index : {-1, t.Count(), kMaxInstruments}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(t.SetName(index, "Tuba"));
    EXPECT_FALSE(t.SetAbbreviation(index, "Tb."));
    EXPECT_EQ(t.GetName(index), "");
    EXPECT_EQ(t.GetAbbreviation(index), "");
  }
  EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

TEST(PageFormats, DefaultsComeFromTheDocumentSettingsBlock) {
  PageFormat pf{};
  pf.SetDefaults();
  // The comparison covers only these twelve 16-bit values at the start of the format, so their
  // order here must follow the order of its fields.
  const int16_t builtIn[12] = {1, 1, 1, 3, 300, 3, 2550, 3300, 100, 100, 100, 100};
  EXPECT_EQ(std::memcmp(&pf, builtIn, sizeof builtIn), 0);

  uint8_t shell[kVezDocSettingsBytes];
  // Starting from a copy of the built-in block means that only the five fields set below can
  // differ, and the other seven values must come out as before.
  std::memcpy(shell, DefaultVezDocSettings(), sizeof shell);
  shell[kVezPageSetup1] = 2;
  shell[kVezPageSetup4] = 9;
  SetRecU16(shell, kVezPageResolution, 600);
  SetRecU16(shell, kVezPageWidth, 5100);
  SetRecU16(shell, kVezPageHeight, 6600);
  {
    FakeProgramOptions options;
    // The options refer to the shell buffer, which is declared outside this scope and so outlives
    // them. When the scope ends the built-in settings apply again, as the last check shows.
    options.docSettings = shell;
    pf.SetDefaults();
  }
  const int16_t fromShell[12] = {1, 2, 1, 3, 600, 9, 5100, 6600, 100, 100, 100, 100};
  EXPECT_EQ(std::memcmp(&pf, fromShell, sizeof fromShell), 0);
  EXPECT_EQ(GetVezDocSettings()[kVezPageSetup1], 1) << "back on the built-in defaults";
}

}  // namespace
}  // namespace vuvoze::test
