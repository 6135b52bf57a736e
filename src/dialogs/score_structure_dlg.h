#pragma once
// The Score Structure dialog (132): the open scores' documents, score parts, parts and voices
// as four columns of boxes, each joined to its parent on the left. The user reorders boxes by
// dragging them up and down, reconnects them by dropping them on a box of the column to the
// left, adds, removes, duplicates, joins and renames them; "Apply to &New" checks the grid
// and hands it back in the initial grid. The Item Properties dialog (133) shows where a box
// comes from and renames it.
//
// The grid edits themselves are StructureGrid's; the dialog maps clicks, drags and buttons on
// them, and its handlers are public so that tests drive them without a mouse.

#include <QWidget>

#include "platform/gui/dialog.h"
#include "scorestructure/structure_grid.h"

class QScrollBar;

namespace vuvoze {

// Control ids.
constexpr int kStructureGridId = 1119;
constexpr int kStructureScrollId = 1168;
constexpr int kStructureAdd = 1024, kStructureRemove = 1025, kStructureDuplicate = 1026, kStructureReset = 1027,
              kStructureArrange = 1028, kStructureJoin = 1029, kStructureShowVoices = 1040;
constexpr int kStructureFirstHeader = 1088;
constexpr int kItemNameEdit = 1152, kItemInfoEdit = 1153;
// Rows are this many pixels high; a column keeps this gap on its right for the lines.
constexpr int kStructureRowHeight = 19;
constexpr int kStructureColumnGap = 40;

class CScoreStructureDlg;

// The grid control: draws the working grid and passes the mouse to the dialog.
class CStructureGridCtrl : public QWidget {
 public:
  CStructureGridCtrl(CScoreStructureDlg& dlg, QWidget* parent);
  int ColumnWidth() const { return (width() + kStructureColumnGap) / kStructureColumns; }
  // The cell under a point of the control: column and row; false when none.
  bool CellAt(QPoint p, int* column, int* row) const;
  int m_nScroll = 0;  // the view's top, in pixels

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  CScoreStructureDlg& m_dlg;
};

class CScoreStructureDlg : public CDialog {
 public:
  explicit CScoreStructureDlg(QWidget* parent = nullptr);

  // Filled by the score structure sources before the dialog runs; after Apply to New it holds
  // the accepted grid, its columns sorted by row.
  StructureGrid m_Initial;
  // The grid shown and edited.
  StructureGrid m_Work;

  // ---- handlers ----------------------------------------------------------------------------
  void OnAdd();
  // Insert menu: an item at the top of column c (0 document, 1 score part, 2 part).
  void OnInsert(int c);
  void OnRemove();
  void OnDuplicate();
  void OnReset();
  void OnArrange();
  void OnJoin();
  void OnShowVoices(bool shown);
  // Item Properties on the first selected item; false when nothing is selected.
  bool OnProperties();
  // The left button went down on cell (c, row) (-1: no cell), moved to a cell, came up.
  void ButtonDown(int c, int row, bool ctrl, bool shift);
  void MoveTo(int c, int row);
  void ButtonUp(bool ctrl, bool shift);
  // The right button on a cell: the item alone is selected. True when there was an item (the
  // item menu is then shown).
  bool RightButtonDown(int c, int row);
  // Enabled states of Add, Remove, Duplicate and Join.
  void UpdateButtons();
  // The check of Apply to New: 0 accepted (the dialog ends with OK), else the error shown.
  int Accept();
  // The text of the Item Properties information edit for item `index` of column c.
  std::string ItemInfo(int c, int index) const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override { Accept(); }

 private:
  void Redraw();
  void SetScroll();
  // Scrolls the least that shows the row whole.
  void ShowRow(int row);
  CStructureGridCtrl* m_pGrid = nullptr;
  QScrollBar* m_pScroll = nullptr;
  int m_nPressedColumn = -1, m_nPressedIndex = -1;
  int m_nHoverColumn = -1, m_nHoverRow = -1;
  int m_nSelectedAtPress = 0;
  uint32_t m_nDragFlags = 0;  // bit 0 the pressed item was selected; bit 1 something moved
  bool m_bMixingRefused = false;
};

// The Item Properties dialog (133): the item's origin and parent as text, and its name.
class CItemPropertiesDlg : public CDialog {
 public:
  CItemPropertiesDlg(const std::string& info, const std::string& name, bool editable, QWidget* parent = nullptr);
  std::string m_strName;

 protected:
  void OnOK() override;
};

}  // namespace vuvoze
