// The Score Structure grid's edits: add, remove, duplicate, join, arrange, moving and
// reconnecting items, and the checks of Apply to New.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "scorestructure/structure_grid.h"
#include "structure_grid_fixture.h"

namespace vuvoze::test {
namespace {

// Column by column, items in row order as id.origin^parent@row.
std::string Dump(const StructureGrid& grid) {
  std::string out;
  for (int c = 0; c < kStructureColumns; ++c) {
    // The sort works on a copy because a grid's item indexes are what edits and Check report, and
    // the grid passed in is const.
    std::vector<StructureItem> items = grid.m_aColumns[c].m_aItems;
    std::stable_sort(items.begin(), items.end(), [](const StructureItem& a, const StructureItem& b) {
      // Items sharing a row fall back to id order, so the text does not depend on how they are
      // stored.
      return a.m_nRow != b.m_nRow ? a.m_nRow < b.m_nRow : a.m_nId < b.m_nId;
    });
    if (c) out += " | ";
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += ' ';
      out += std::to_string(items[i].m_nId) + '.' + std::to_string(items[i].m_nOrigin) + '^' +
             std::to_string(items[i].m_nParent) + '@' + std::to_string(items[i].m_nRow);
    }
  }
  return out;
}

// The two documents of the fixture, arranged as the dialog does when it opens.
StructureGrid TwoDocuments() {
  StructureGrid grid;
  FillTwoDocuments(grid);
  // The fixture counts rows within each column, which puts B and SB on row 1; arranging moves them
  // to row 2, level with p2.
  grid.Arrange();
  return grid;
}

void Select(StructureGrid& grid, int c, std::initializer_list<int> ids) {
  // The ids must exist: FindById gives -1 for an unknown one, which would index outside the items.
  // The flag is or-ed in, so earlier selections stay.
  for (int id : ids) grid.m_aColumns[c].m_aItems[grid.m_aColumns[c].FindById(id)].m_wFlags |= kItemSelected;
}

// A and SA span p0 and p1 on rows 0 and 1 and land on row 0, the half rounded down; B and SB sit
// on row 2 with their only part.
constexpr const char* kArranged =
    "0.0^-1@0 1.1^-1@2 | 0.0^0@0 1.1^1@2 | 0.0^0@0 1.1^0@1 2.2^1@2 | 0.0^0@0 1.1^0@1 2.2^2@2";

TEST(StructureGrid, ArrangingCentresParentsOnTheirChildren) {
  StructureGrid grid = TwoDocuments();
  EXPECT_EQ(Dump(grid), kArranged);
  EXPECT_EQ(grid.m_nRowCount, 3);

  // With voices shown, a part without voices goes below those that have some, and the score
  // parts and documents follow their children.
  grid.m_nVisibleColumns = 4;
  grid.Arrange();
  // The voices take rows 0 to 2, so p0 stays on 0 and p2 on 2, while p1 drops to row 3. SA lies
  // between its parts on rows 0 and 3, which gives row 1, and p1's row makes the count 4.
  EXPECT_EQ(Dump(grid), "0.0^-1@1 1.1^-1@2 | 0.0^0@1 1.1^1@2 | 0.0^0@0 2.2^1@2 1.1^0@3 | 0.0^0@0 1.1^0@1 2.2^2@2");
  EXPECT_EQ(grid.m_nRowCount, 4);
}

TEST(StructureGrid, EachEditGivesItsGridAndItsCheck) {
  struct Case {
    const char* name;
    std::function<void(StructureGrid&, const StructureGrid&)> edit;
    const char* dump;  // null: not compared
    int error;         // of Check
    int column;        // of the failing item
    // A position in the column's m_aItems, neither an id nor a row; -1, like the column, when the
    // check passes.
    int index;
  };
  const Case cases[] = {
      {"nothing", [](StructureGrid&, const StructureGrid&) {}, kArranged, 0, -1, -1},
      {"remove a score part with its parts and voices",
       [](StructureGrid& g, const StructureGrid&) {
         // Document A survives without children, which is the error 2 expected at column 0, index
         // 0.
         Select(g, 1, {0});
         g.RemoveSelected();
       },
       "0.0^-1@0 1.1^-1@2 | 1.1^1@2 | 2.2^1@2 | 2.2^2@2", 2, 0, 0},
      {"duplicate a part: the copy has no parent, its voices hang on it",
       [](StructureGrid& g, const StructureGrid&) {
         // The copy gets id 3 but keeps origin 0, and the parts below it move down one row. The
         // check names it by index 1, its place in row order, not by its id.
         Select(g, 2, {0});
         EXPECT_GE(g.DuplicateSelected(), 0);
       },
       "0.0^-1@0 1.1^-1@2 | 0.0^0@0 1.1^1@2 | 0.0^0@0 3.0^-1@1 1.1^0@2 2.2^1@3 | "
       "0.0^0@0 3.0^3@1 1.1^0@2 4.1^3@3 2.2^2@4",
       1, 2, 1},
      {"join two score parts: the second's parts move under the first",
       [](StructureGrid& g, const StructureGrid&) {
         // The moved part and its voice come back with new ids, 3 for both, but keep origin 2. B
         // has lost its only score part, so the check fails on B with error 2.
         Select(g, 1, {0, 1});
         g.JoinSelected();
       },
       "0.0^-1@1 1.1^-1@2 | 0.0^0@1 | 0.0^0@0 1.1^0@1 3.2^0@2 | 0.0^0@0 1.1^0@1 3.2^3@2", 2, 0, 1},
      {"join a childless score part: it is only deselected",
       [](StructureGrid& g, const StructureGrid&) {
         g.AddItem(1, 3);  // a new score part under the last parent, at the bottom
         Select(g, 1, {0, 2});
         g.JoinSelected();
         EXPECT_EQ(g.CountSelected(), 0);
       },
       "0.0^-1@0 1.1^-1@2 | 0.0^0@0 1.1^1@2 2.-1^1@3 | 0.0^0@0 1.1^0@1 2.2^1@2 | 0.0^0@0 1.1^0@1 2.2^2@2", 2, 1,
       2},
      {"insert a document: it comes with a score part",
       [](StructureGrid& g, const StructureGrid&) { EXPECT_GE(g.AddItem(0, 0), 0); },
       "0.0^-1@0 1.1^-1@2 2.-1^-1@3 | 0.0^0@0 1.1^1@2 2.-1^2@3 | 0.0^0@0 1.1^0@1 2.2^1@2 | 0.0^0@0 1.1^0@1 2.2^2@2",
       2, 1, 2},
      {"insert a part: the rows below move down",
       [](StructureGrid& g, const StructureGrid&) { EXPECT_GE(g.AddItem(2, 1), 0); },
       "0.0^-1@0 1.1^-1@2 | 0.0^0@0 1.1^1@2 | 0.0^0@0 3.-1^1@1 1.1^0@2 2.2^1@3 | 0.0^0@0 1.1^0@1 2.2^2@2", 0, -1,
       -1},
      {"move a part up past an unselected one",
       [](StructureGrid& g, const StructureGrid&) {
         // Only the rows of p1 and p2 are swapped; p2 keeps its parent SB although it now stands
         // between SA's parts.
         Select(g, 2, {2});
         EXPECT_TRUE(g.MoveSelected(2, -1));
       },
       "0.0^-1@0 1.1^-1@2 | 0.0^0@0 1.1^1@2 | 0.0^0@0 2.2^1@1 1.1^0@2 | 0.0^0@0 1.1^0@1 2.2^2@2", 0, -1, -1},
      {"the top part does not move up",
       [](StructureGrid& g, const StructureGrid&) {
         // p0 is already on row 0, so p1 must not move either: the selection moves as a whole or
         // not at all.
         Select(g, 2, {0, 1});
         EXPECT_FALSE(g.MoveSelected(2, -1));
       },
       kArranged, 0, -1, -1},
      {"a voice dragged onto a part of another staff is refused",
       [](StructureGrid& g, const StructureGrid& initial) {
         Select(g, 3, {2});
         EXPECT_FALSE(g.Reconnect(3, 0, initial));
       },
       kArranged, 0, -1, -1},
      {"a voice dragged onto a part without voices is taken",
       [](StructureGrid& g, const StructureGrid& initial) {
         // p1 has no voice whose staff could differ. This leaves p2 without voices, which the
         // check accepts.
         Select(g, 3, {2});
         EXPECT_TRUE(g.Reconnect(3, 1, initial));
       },
       "0.0^-1@0 1.1^-1@2 | 0.0^0@0 1.1^1@2 | 0.0^0@0 1.1^0@1 2.2^1@2 | 0.0^0@0 1.1^0@1 2.2^1@2", 0, -1, -1},
      {"voices of two staves in one part",
       [](StructureGrid& g, const StructureGrid&) {
         // The parent is written directly because Reconnect refuses this very link; Check has to
         // catch it by itself.
         g.m_aColumns[3].m_aItems[g.m_aColumns[3].FindById(2)].m_nParent = 0;
       },
       nullptr, 6, 2, 0},
      {"a part of five voices",
       [](StructureGrid& g, const StructureGrid&) {
         // p0 already has two voices, so three more make five.
         for (int k = 0; k < 3; ++k) {
           StructureItem& v = g.m_aColumns[3].m_aItems[g.m_aColumns[3].Add()];
           v.m_nOrigin = 0, v.m_nParent = 0, v.m_nRow = int16_t(10 + k);
         }
       },
       nullptr, 5, 2, 0},
      {"a score part of 37 parts",
       [](StructureGrid& g, const StructureGrid&) {
         // SA has two parts, so 35 more make 37. They are added through the column because AddItem
         // stops at the grid's limit of parts.
         for (int k = 0; k < 35; ++k) {
           StructureItem& p = g.m_aColumns[2].m_aItems[g.m_aColumns[2].Add()];
           p.m_nOrigin = -1, p.m_nParent = 0, p.m_nRow = int16_t(10 + k);
         }
       },
       nullptr, 4, 1, 0},
      {"a document of 33 score parts",
       [](StructureGrid& g, const StructureGrid&) {
         for (int k = 0; k < 32; ++k) {
           StructureItem& s = g.m_aColumns[1].m_aItems[g.m_aColumns[1].Add()];
           s.m_nOrigin = 0, s.m_nParent = 1, s.m_nRow = int16_t(10 + k);
           // Each added score part gets a part of its own; otherwise the check could report a
           // childless item instead of the 33 score parts.
           StructureItem& p = g.m_aColumns[2].m_aItems[g.m_aColumns[2].Add()];
           p.m_nParent = s.m_nId, p.m_nRow = int16_t(10 + k);
         }
       },
       nullptr, 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StructureGrid grid = TwoDocuments();
    // Taken after arranging and before the edit, as Reconnect and Check compare against the
    // unedited grid.
    const StructureGrid initial = grid;
    c.edit(grid, initial);
    if (c.dump) {
      EXPECT_EQ(Dump(grid), c.dump);
    }
    const GridCheck check = grid.Check(initial);
    EXPECT_EQ(check.m_nError, c.error);
    EXPECT_EQ(check.m_nColumn, c.column);
    EXPECT_EQ(check.m_nIndex, c.index);
    // Without an error the expected column and index are -1 and must not be used to reach an item.
    if (check.m_nError) {
      int column = -1;
      EXPECT_EQ(grid.CountSelected(&column), 1) << "the failing item alone is selected";
      EXPECT_EQ(column, c.column);
      EXPECT_TRUE(grid.m_aColumns[c.column].m_aItems[c.index].IsSelected());
    }
  }
}

TEST(StructureGrid, RefusedAdditionsChangeNothing) {
  StructureGrid grid = TwoDocuments();
  EXPECT_EQ(grid.AddItem(2, kMaxItemRow), -1);
  // The fixture already holds three parts, so this fills the column exactly to its limit.
  for (int k = 0; k < kMaxGridParts - 3; ++k) ASSERT_GE(grid.AddItem(2, 3 + k), 0) << k;
  const std::string full = Dump(grid);
  EXPECT_EQ(grid.AddItem(2, 0), -1) << "36 parts at most";
  // Comparing the whole grid shows that a refused insertion at row 0 has not pushed the other rows
  // down.
  EXPECT_EQ(Dump(grid), full);
  EXPECT_GE(grid.AddItem(1, 0), 0) << "other columns still take items";
}

TEST(StructureGrid, IdsAreNeverReused) {
  StructureGrid grid = TwoDocuments();
  // The removed part has the highest id, so numbering from the item count or from the highest id
  // left would hand out 2 again.
  Select(grid, 2, {2});
  grid.RemoveSelected();
  // AddItem returns the new item's index, not its id, hence the lookups by both below.
  const int added = grid.AddItem(2, 0);
  ASSERT_GE(added, 0);
  EXPECT_EQ(grid.m_aColumns[2].m_aItems[added].m_nId, 3) << "the removed part's id stays unused";
  EXPECT_EQ(grid.m_aColumns[2].FindById(2), -1);
  EXPECT_EQ(grid.m_aColumns[2].FindById(3), added);
}

}  // namespace
}  // namespace vuvoze::test
