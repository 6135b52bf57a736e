/*
 * Edits a grid of columns in which an item names its parent in the column to the left by id, and
 * checks whether the result holds together as a structure. Ids come from a counter in each column
 * and stay with their item, while list indices shift on sorting and removal, so the methods carry
 * ids across such steps and look the index up again. Rows are a third, separate number: edits open
 * or swap them, and Arrange works them out anew from the parent links. An item's m_nOrigin refers
 * to a second, initial grid, which lets MixesVoices trace a voice back to the part it started in.
 */
#include "scorestructure/structure_grid.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace vuvoze {

// ---- columns --------------------------------------------------------------------------------

int StructureColumn::Add() {
  StructureItem item;
  // Removing items does not turn the counter back, so an id is not handed to a later item merely
  // because its holder is gone.
  item.m_nId = int16_t(m_nNextId++);
  m_aItems.push_back(std::move(item));
  return int(m_aItems.size()) - 1;
}

// Returns the list index, or -1 for an unknown id. A parent of -1 therefore finds nothing, which
// is how items without a parent are recognised.
int StructureColumn::FindById(int id) const {
  if (id < 0) return -1;
  // Tries the id as an index first, a shortcut that can miss once the list has been sorted or an
  // item removed; the search below covers that.
  if (id < int(m_aItems.size()) && m_aItems[id].m_nId == id) return id;
  for (size_t i = 0; i < m_aItems.size(); ++i)
    if (m_aItems[i].m_nId == id) return int(i);
  return -1;
}

int StructureColumn::FindByRow(int row) const {
  for (size_t i = 0; i < m_aItems.size(); ++i)
    if (m_aItems[i].m_nRow == row) return int(i);
  return -1;
}

void StructureColumn::SortByRow() {
  // The sort is stable, so items sharing a row keep their list order. Indices taken before it no
  // longer hold.
  std::stable_sort(m_aItems.begin(), m_aItems.end(),
                   [](const StructureItem& a, const StructureItem& b) { return a.m_nRow < b.m_nRow; });
}

// ---- the grid -------------------------------------------------------------------------------

void StructureGrid::CopyColumns(const StructureGrid& other) {
  for (int c = 0; c < kStructureColumns; ++c) m_aColumns[c] = other.m_aColumns[c];
}

// Takes the highest row in the visible columns plus one, so gaps count: items on rows 0 and 4 give
// 5.
int StructureGrid::CountRows() {
  int rows = 0;
  for (int c = 0; c < m_nVisibleColumns && c < kStructureColumns; ++c)
    for (const StructureItem& item : m_aColumns[c].m_aItems) rows = std::max(rows, item.m_nRow + 1);
  m_nRowCount = rows;
  return rows;
}

// Reports the leftmost visible column that has a selection and counts only there; selections
// further right are ignored.
int StructureGrid::CountSelected(int* column) const {
  if (column) *column = -1;
  for (int c = 0; c < m_nVisibleColumns && c < kStructureColumns; ++c) {
    int n = 0;
    for (const StructureItem& item : m_aColumns[c].m_aItems) n += item.IsSelected();
    if (n) {
      if (column) *column = c;
      return n;
    }
  }
  return 0;
}

void StructureGrid::DeselectAll() {
  for (StructureColumn& column : m_aColumns)
    for (StructureItem& item : column.m_aItems) item.m_wFlags &= ~kItemSelected;
}

void StructureGrid::DeselectOtherColumns(int c) {
  for (int k = 0; k < kStructureColumns; ++k)
    if (k != c)
      for (StructureItem& item : m_aColumns[k].m_aItems) item.m_wFlags &= ~kItemSelected;
}

// Frees row r by pushing down only the unbroken run of occupied rows starting there. With rows 2,
// 3 and 5 taken, opening row 2 gives 3, 4 and 5: the gap at 4 absorbs the shift. A free row moves
// nothing.
void StructureGrid::OpenRow(int c, int r) {
  std::vector<StructureItem>& items = m_aColumns[c].m_aItems;
  std::set<int> occupied;
  for (const StructureItem& item : items) occupied.insert(item.m_nRow);
  int end = r;
  while (occupied.count(end)) ++end;
  for (StructureItem& item : items)
    if (item.m_nRow >= r && item.m_nRow < end) ++item.m_nRow;
}

int StructureGrid::AddItem(int c, int r) {
  if (c < 0 || c >= kStructureColumns || r < 0 || r >= kMaxItemRow) return -1;
  if (c == kColumnParts && int(m_aColumns[c].m_aItems.size()) >= kMaxGridParts) return -1;
  DeselectAll();
  OpenRow(c, r);
  StructureColumn& column = m_aColumns[c];
  int parent = -1;
  if (c > 0) {
    // Without a parent of its own yet, the new item joins the parent of the last list item that
    // has one, else the first item of the column to the left. If that column is empty the parent
    // stays -1.
    for (auto it = column.m_aItems.rbegin(); it != column.m_aItems.rend(); ++it)
      if (it->m_nParent >= 0) {
        parent = it->m_nParent;
        break;
      }
    if (parent < 0 && !m_aColumns[c - 1].m_aItems.empty()) parent = m_aColumns[c - 1].m_aItems.front().m_nId;
  }
  const int index = column.Add();
  StructureItem& item = column.m_aItems[index];
  item.m_nParent = int16_t(parent);
  item.m_nRow = int16_t(r);
  item.m_wFlags = kItemSelected;
  if (c == kColumnDocuments) {
    // A document always comes with a score part to hold its parts.
    StructureColumn& parts = m_aColumns[kColumnScoreParts];
    int below = 0;
    for (const StructureItem& other : parts.m_aItems) below = std::max(below, other.m_nRow + 1);
    const int child = parts.Add();
    parts.m_aItems[child].m_nParent = item.m_nId;
    parts.m_aItems[child].m_nRow = int16_t(below);
  }
  CountRows();
  if (c == kColumnDocuments) Arrange();
  // Arrange may have sorted the column, so the index from Add is out of date; the new item is
  // found by the last id given out.
  return m_aColumns[c].FindById(column.m_nNextId - 1);
}

void StructureGrid::RemoveBranch(int c, int id) {
  std::vector<StructureItem>& items = m_aColumns[c].m_aItems;
  const int index = m_aColumns[c].FindById(id);
  if (index < 0) return;
  items.erase(items.begin() + index);
  if (c + 1 >= kStructureColumns) return;
  // Child ids are gathered before the recursion, because each call erases from the very list being
  // read.
  std::vector<int> children;
  for (const StructureItem& item : m_aColumns[c + 1].m_aItems)
    if (item.m_nParent == id) children.push_back(item.m_nId);
  for (int child : children) RemoveBranch(c + 1, child);
}

void StructureGrid::RemoveSelected() {
  // Chosen as column and id pairs up front. A selected child may already have gone with its
  // selected parent, in which case RemoveBranch finds no such id and returns.
  std::vector<std::pair<int, int>> chosen;
  for (int c = 0; c < kStructureColumns; ++c)
    for (const StructureItem& item : m_aColumns[c].m_aItems)
      if (item.IsSelected()) chosen.emplace_back(c, item.m_nId);
  for (const auto& [c, id] : chosen) RemoveBranch(c, id);
}

int StructureGrid::CopyBranch(int c, int index, int parent) {
  // Copied by value, since Add can reallocate the list and OpenRow can change rows in it.
  const StructureItem source = m_aColumns[c].m_aItems[index];
  OpenRow(c, source.m_nRow + 1);
  StructureColumn& column = m_aColumns[c];
  const int copy = column.Add();
  StructureItem& item = column.m_aItems[copy];
  // The copy gets a new id but keeps the origin, so MixesVoices treats its voices like those of
  // the source.
  item.m_nOrigin = source.m_nOrigin;
  item.m_nParent = int16_t(parent);
  item.m_nRow = int16_t(source.m_nRow + 1);
  item.m_crColor = source.m_crColor;
  item.m_strName = source.m_strName;
  const int copyId = item.m_nId;
  if (c + 1 < kStructureColumns) {
    std::vector<int> children;
    for (const StructureItem& child : m_aColumns[c + 1].m_aItems)
      if (child.m_nParent == source.m_nId) children.push_back(child.m_nId);
    for (int child : children) CopyBranch(c + 1, m_aColumns[c + 1].FindById(child), copyId);
  }
  return m_aColumns[c].FindById(copyId);
}

int StructureGrid::DuplicateSelected() {
  int c = -1;
  if (!CountSelected(&c)) return -1;
  std::vector<StructureItem>& items = m_aColumns[c].m_aItems;
  const auto first = std::find_if(items.begin(), items.end(), [](const StructureItem& i) { return i.IsSelected(); });
  const int index = int(first - items.begin());
  DeselectAll();
  // Only the first selected item in list order is duplicated, and its copy has no parent. Outside
  // the first column, Check reports error 1 for it until Reconnect gives it one.
  const int copy = CopyBranch(c, index, -1);
  m_aColumns[c].m_aItems[copy].m_wFlags |= kItemSelected;
  CountRows();
  return copy;
}

void StructureGrid::JoinSelected() {
  int c = -1;
  if (!CountSelected(&c)) return;
  std::vector<int> chosen;
  for (const StructureItem& item : m_aColumns[c].m_aItems)
    if (item.IsSelected()) chosen.push_back(item.m_nId);
  // The first selected item in list order survives. The others' children are copied under it with
  // new ids, then the old branches are removed; a chosen item without children stays and is merely
  // deselected.
  const int keep = chosen.front();
  m_aColumns[c].m_aItems[m_aColumns[c].FindById(keep)].m_wFlags &= ~kItemSelected;
  for (size_t k = 1; k < chosen.size(); ++k) {
    const int other = chosen[k];
    bool hadChildren = false;
    if (c + 1 < kStructureColumns) {
      std::vector<int> children;
      for (const StructureItem& child : m_aColumns[c + 1].m_aItems)
        if (child.m_nParent == other) children.push_back(child.m_nId);
      for (int child : children) CopyBranch(c + 1, m_aColumns[c + 1].FindById(child), keep);
      hadChildren = !children.empty();
    }
    if (hadChildren)
      RemoveBranch(c, other);
    else
      m_aColumns[c].m_aItems[m_aColumns[c].FindById(other)].m_wFlags &= ~kItemSelected;
  }
  Arrange();
}

void StructureGrid::Arrange() {
  // Children follow their parents' order, each parent's children in their own order; items
  // whose parent is gone come last.
  for (int c = 0; c + 1 < kStructureColumns; ++c) {
    // Column c was renumbered as the children of the previous round, so it must be sorted again
    // before its order can guide the next column.
    m_aColumns[c].SortByRow();
    m_aColumns[c + 1].SortByRow();
    std::vector<StructureItem>& children = m_aColumns[c + 1].m_aItems;
    std::vector<bool> placed(children.size(), false);
    int row = 0;
    for (const StructureItem& parent : m_aColumns[c].m_aItems)
      for (size_t i = 0; i < children.size(); ++i)
        if (!placed[i] && children[i].m_nParent == parent.m_nId) {
          children[i].m_nRow = int16_t(row++);
          placed[i] = true;
        }
    for (size_t i = 0; i < children.size(); ++i)
      if (!placed[i]) children[i].m_nRow = int16_t(row++);
  }
  // Parents stand centred beside their children; childless items gather below.
  for (int a = m_nVisibleColumns - 2; a >= 0; --a) {
    m_aColumns[a].SortByRow();
    const std::vector<StructureItem>& children = m_aColumns[a + 1].m_aItems;
    int largest = 0;
    std::vector<size_t> childless;
    for (size_t i = 0; i < m_aColumns[a].m_aItems.size(); ++i) {
      StructureItem& item = m_aColumns[a].m_aItems[i];
      int sum = 0, count = 0;
      for (const StructureItem& child : children)
        if (child.m_nParent == item.m_nId) {
          sum += child.m_nRow;
          ++count;
        }
      if (count) {
        item.m_nRow = int16_t(sum / count);
        largest = std::max(largest, int(item.m_nRow));
      } else {
        childless.push_back(i);
      }
    }
    int row = largest + 1;
    for (size_t i : childless) m_aColumns[a].m_aItems[i].m_nRow = int16_t(row++);
  }
  CountRows();
}

// Moves the selection one row; only the sign of direction counts. An unselected item on the target
// row swaps into the row left behind.
bool StructureGrid::MoveSelected(int c, int direction) {
  if (c < 0 || c >= kStructureColumns || direction == 0) return false;
  std::vector<StructureItem>& items = m_aColumns[c].m_aItems;
  m_aColumns[c].SortByRow();
  const int step = direction < 0 ? -1 : 1;
  bool moved = false;
  // Rows held by selected items that could not move: the items behind them stay too.
  std::set<int> blocked;
  auto visit = [&](StructureItem& item) {
    if (!item.IsSelected()) return;
    const int target = item.m_nRow + step;
    if (target < 0 || blocked.count(target)) {
      blocked.insert(item.m_nRow);
      return;
    }
    for (StructureItem& other : items)
      if (!other.IsSelected() && other.m_nRow == target) other.m_nRow = item.m_nRow;
    item.m_nRow = int16_t(target);
    moved = true;
  };
  // Items nearest the direction of travel go first. Moving 1 and 2 down past an unselected 3, 2
  // swaps with 3, then 1 swaps with the same item, which ends on row 1.
  if (step < 0)
    for (auto it = items.begin(); it != items.end(); ++it) visit(*it);
  else
    for (auto it = items.rbegin(); it != items.rend(); ++it) visit(*it);
  if (moved) CountRows();
  return moved;
}

// All or nothing: every selected item in column c gets the new parent, and if any part in the grid
// then mixes voices, all the old parents are put back.
bool StructureGrid::Reconnect(int c, int parentId, const StructureGrid& initial) {
  if (c < 1 || c >= kStructureColumns || m_aColumns[c - 1].FindById(parentId) < 0) return false;
  std::vector<std::pair<size_t, int16_t>> previous;
  std::vector<StructureItem>& items = m_aColumns[c].m_aItems;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].IsSelected()) {
      previous.emplace_back(i, items[i].m_nParent);
      items[i].m_nParent = int16_t(parentId);
    }
  if (!MixesVoices(initial)) return true;
  for (const auto& [i, parent] : previous) items[i].m_nParent = parent;
  return false;
}

// A part may only hold voices that share one parent in the initial grid. Voices with origins 4 and
// 5 whose initial parents are 1 and 2 count as mixed. Voices with a negative origin are skipped.
// The part handed back is a list index, not an id.
bool StructureGrid::MixesVoices(const StructureGrid& initial, int* part) const {
  const StructureColumn& voices = m_aColumns[kColumnVoices];
  const StructureColumn& initialVoices = initial.m_aColumns[kColumnVoices];
  const std::vector<StructureItem>& parts = m_aColumns[kColumnParts].m_aItems;
  for (size_t p = 0; p < parts.size(); ++p) {
    int staff = -1;
    bool first = true;
    for (const StructureItem& voice : voices.m_aItems) {
      if (voice.m_nParent != parts[p].m_nId || voice.m_nOrigin < 0) continue;
      const int at = initialVoices.FindById(voice.m_nOrigin);
      // An origin that is no longer found counts as source -1, which differs from any real parent.
      const int source = at < 0 ? -1 : initialVoices.m_aItems[at].m_nParent;
      if (first) {
        staff = source;
        first = false;
      } else if (source != staff) {
        if (part) *part = int(p);
        return true;
      }
    }
  }
  return false;
}

GridCheck StructureGrid::Check(const StructureGrid& initial) {
  // Sorting first makes the reported index and the order of the search follow the rows.
  for (StructureColumn& column : m_aColumns) column.SortByRow();
  GridCheck result;
  // Leaves the offending item as the sole selection, so the result and the grid point at the same
  // place.
  auto fail = [&](int error, int c, int index) {
    result = {error, c, index};
    DeselectAll();
    m_aColumns[c].m_aItems[index].m_wFlags |= kItemSelected;
  };
  for (int c = 1; c < kStructureColumns; ++c)
    for (size_t i = 0; i < m_aColumns[c].m_aItems.size(); ++i)
      if (m_aColumns[c - 1].FindById(m_aColumns[c].m_aItems[i].m_nParent) < 0) {
        fail(1, c, int(i));
        return result;
      }
  const int limits[3] = {kMaxDocumentScoreParts, kMaxScorePartParts, kMaxPartVoices};
  for (int c = 0; c + 1 < kStructureColumns; ++c)
    for (size_t i = 0; i < m_aColumns[c].m_aItems.size(); ++i) {
      int children = 0;
      for (const StructureItem& child : m_aColumns[c + 1].m_aItems)
        children += child.m_nParent == m_aColumns[c].m_aItems[i].m_nId;
      // Error 2 applies only to columns left of the parts, so a part without voices passes.
      if (children == 0 && c < kColumnParts) {
        fail(2, c, int(i));
        return result;
      }
      // Exactly the limit is allowed. The error is 3, 4 or 5 for the first, second or third
      // column.
      if (children > limits[c]) {
        fail(3 + c, c, int(i));
        return result;
      }
    }
  int part = -1;
  if (MixesVoices(initial, &part)) fail(6, kColumnParts, part);
  return result;
}

}  // namespace vuvoze
