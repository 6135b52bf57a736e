#pragma once
// The item grid of the Score Structure dialog: four columns of boxes (VEZ documents, score
// parts, parts, voices), each box joined to a parent in the column to its left, and the edits
// the dialog makes on it (add, remove, duplicate, join, arrange, and the checks of Apply to
// New). Widget-free, so that every edit is tested without a window.
//
// Ids are unique within a column and never reused: a new item takes its column's next id. An
// item's origin is the id of the initial item it stands for (its own id for an initial item,
// the origin of the item copied for a duplicate, -1 for an item the user inserted). Rows are
// display rows from 0; several items of a column may share a row only between an edit and
// the next arrangement.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

constexpr int kStructureColumns = 4;
constexpr int kColumnDocuments = 0;
constexpr int kColumnScoreParts = 1;
constexpr int kColumnParts = 2;
constexpr int kColumnVoices = 3;

constexpr uint16_t kItemSelected = 0x0001;
constexpr uint16_t kItemMarked = 0x0002;  // scratch mark while arranging
// The text colour of items that are not voices (the window-text colour: black).
constexpr uint32_t kItemTextColour = 0x000000;
// Rows from this one on cannot take an inserted item.
constexpr int kMaxItemRow = 16384;

// Limits that Apply to New checks, and the most parts a grid may hold.
constexpr int kMaxDocumentScoreParts = 32;
constexpr int kMaxScorePartParts = 36;
constexpr int kMaxPartVoices = 4;
constexpr int kMaxGridParts = 36;

struct StructureItem {
  int16_t m_nId = -1;
  int16_t m_nOrigin = -1;
  int16_t m_nParent = -1;
  int16_t m_nRow = 0;
  uint16_t m_wFlags = 0;
  uint32_t m_crColor = kItemTextColour;  // RGB, red in the low byte
  std::string m_strName;

  bool IsSelected() const { return m_wFlags & kItemSelected; }
};

struct StructureColumn {
  std::vector<StructureItem> m_aItems;
  int32_t m_nNextId = 0;

  // A new item (defaults, the column's next id) appended to the array; its index.
  int Add();
  // The index of the item with that id: the element whose index equals the id is tried
  // first, then the column is scanned. -1 when none.
  int FindById(int id) const;
  // The index of the item shown at that row; -1 when none.
  int FindByRow(int row) const;
  // Sorts the array by row (stable: items of one row keep their order).
  void SortByRow();
};

// Why Apply to New refuses a grid, and the item at fault.
struct GridCheck {
  int m_nError = 0;  // 0 accepted; 1-6 as kStrItemNoParent ... kStrPartMixesVoices
  int m_nColumn = -1;
  int m_nIndex = -1;  // in the sorted column
};

// Messages of the checks (the %d takes the limit) and of a refused drag.
constexpr uint32_t kStrItemNoParent = 1152;
constexpr uint32_t kStrItemNoChild = 1153;
constexpr uint32_t kStrDocumentTooManyChildren = 1154;
constexpr uint32_t kStrScorePartTooManyChildren = 1155;
constexpr uint32_t kStrPartTooManyChildren = 1156;
constexpr uint32_t kStrPartMixesVoices = 1157;
constexpr uint32_t kStrMixingRefused = 1164;
// The name of the only, unnamed score part of a document.
constexpr uint32_t kStrSuperSystem = 24722;

class StructureGrid {
 public:
  int m_nVisibleColumns = 3;
  int m_nRowCount = 0;
  StructureColumn m_aColumns[kStructureColumns];

  // Copies the four columns (items and next ids); visible columns and row count stay.
  void CopyColumns(const StructureGrid& other);
  // 1 + the largest row of the visible columns' items; 0 when they are empty. Stored too.
  int CountRows();

  // The number of selected items, counted in the first visible column that has any, and that
  // column (-1 when nothing is selected).
  int CountSelected(int* column = nullptr) const;
  void DeselectAll();
  void DeselectOtherColumns(int c);

  // Adds an item at (c, r): everything is deselected; the run of occupied rows starting at r
  // moves down one row; the new item (origin -1, empty name) takes row r and the parent of
  // the last item of the column that has one, else the first item of column c - 1. A new
  // document gets a new score part at once and the grid is arranged. The new item is
  // selected. Its index; -1 when refused (a row at or beyond kMaxItemRow, or a part beyond
  // kMaxGridParts).
  int AddItem(int c, int r);
  // Removes every selected item with its descendants in the columns to its right. Rows are
  // not closed up.
  void RemoveSelected();
  // Copies the first selected item with its descendants into the rows below each; the copy
  // of the item has no parent and is selected. The copy's index; -1 when nothing is selected.
  int DuplicateSelected();
  // Joins the selected items of the first selected item's column into that item: the
  // children of the others are copied under it and the others, when they had children, are
  // removed. Then the grid is arranged.
  void JoinSelected();
  // Sorts and renumbers the rows so that each parent stands centred beside its children and
  // childless items gather below them; the row count is recomputed.
  void Arrange();
  // Every selected item of column c moves one row up (direction < 0) or down, trading places
  // with the unselected items it passes; none moves above row 0. Whether something moved.
  bool MoveSelected(int c, int direction);
  // Every selected item of column c (1-3) gets the item of column c - 1 with id parentId as
  // its parent. Refused (the old parents kept, false) when some part would then hold voices of
  // different initial staves of `initial`.
  bool Reconnect(int c, int parentId, const StructureGrid& initial);
  // Sorts every column by row and checks that the grid can be built from `initial`'s items.
  // The failing item is then the only selection.
  GridCheck Check(const StructureGrid& initial);
  // Whether some part holds voices whose initial items had different parents in `initial`.
  // The part at fault's index in column 2 is stored in *part.
  bool MixesVoices(const StructureGrid& initial, int* part = nullptr) const;

 private:
  // Copies item `index` of column c into the row below it and its descendants below theirs;
  // the copy gets `parent` as its parent. The copy's index.
  int CopyBranch(int c, int index, int parent);
  // Removes the item of column c with that id and every item descending from it.
  void RemoveBranch(int c, int id);
  // Moves every item of column c in the run of occupied rows that starts at r one row down.
  void OpenRow(int c, int r);
};

}  // namespace vuvoze
