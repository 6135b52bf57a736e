/*
 * Lets the user rework a tree of boxes on a working copy and hands the result back once a check
 * passes. The grid control turns mouse positions into column and row numbers for the dialog's
 * handlers, which call StructureGrid edits on m_Work, then refresh buttons and view. A left-button
 * gesture runs through ButtonDown, MoveTo and ButtonUp, which share the pressed item, the hover
 * cell and the drag flags. The scroll bar's signal carries its value into the control as the view
 * offset. The dialog assigns m_Initial only in Accept, so Reset has the loaded state to return to.
 */
#include "dialogs/score_structure_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/windows1252.h"
#include "store/program_options.h"

namespace vuvoze {
namespace {

constexpr uint32_t kMixingHintBit = 0x0002;  // show bit of message kStrMixingRefused
constexpr uint32_t kStrDerivedFrom = 1158, kStrDerivedFromRemoved = 1159, kStrInsertedByUser = 1160,
                   kStrChildOf = 1161, kStrNoParent = 1162, kStrOriginal = 1163;
// "VEZ Document "%1":" ... "Voice "%1":", the first line of a refusal's message.
constexpr uint32_t kStrDocumentItem = 65330, kStrScorePartItem = 65331, kStrPartItem = 65332, kStrVoiceItem = 65333;
constexpr int kInsertMenuFirst = 256;  // Insert menu: 256 document, 257 score part, 258 part
const QColor kCellFill(240, 255, 240);
const QColor kSelectedFill(240, 240, 255);
const QColor kSelectedFrame(0, 0, 255);

// The lowest byte is red, the next green, the third blue: 0x0000FF gives pure red. Bits above the
// third byte are ignored.
QColor ColourOf(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

}  // namespace

// ---- the grid control -------------------------------------------------------------------------

CStructureGridCtrl::CStructureGridCtrl(CScoreStructureDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
  setMinimumSize(600, 320);
  // Without tracking, Qt sends move events only while a button is held, so MoveTo is not called
  // for mere hovering.
  setMouseTracking(false);
}

// The outputs are written only on success; mouseMoveEvent relies on that to keep the row it worked
// out itself. The row may lie below the last item, so callers still have to look it up with
// FindByRow.
bool CStructureGridCtrl::CellAt(QPoint p, int* column, int* row) const {
  const int w = ColumnWidth();
  if (p.x() <= 0 || w <= 0) return false;
  const int c = p.x() / w;
  // The gap at a column's right is no cell. In a control 600 wide, w is (600 + 40) / 4 = 160, so
  // column 0 answers for x from 1 to 119, and x = 130 hits nothing. The last column's gap falls
  // outside the control.
  if (c >= m_dlg.m_Work.m_nVisibleColumns || p.x() >= (c + 1) * w - kStructureColumnGap) return false;
  *column = c;
  *row = (p.y() + m_nScroll) / kStructureRowHeight;
  return true;
}

// Columns are painted from left to right, so a parent's box is already there when the line from
// its child is drawn. Rows are turned into pixels by subtracting m_nScroll, the inverse of what
// CellAt does.
void CStructureGridCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const StructureGrid& grid = m_dlg.m_Work;
  const int w = ColumnWidth();
  // The box is inset by one pixel on each side of its cell, which leaves room for the selection
  // frame drawn around it.
  auto cell = [&](int c, int row) {
    return QRect(c * w + 1, row * kStructureRowHeight - m_nScroll + 1, w - kStructureColumnGap - 2,
                 kStructureRowHeight - 2);
  };
  for (int c = 0; c < grid.m_nVisibleColumns; ++c)
    for (const StructureItem& item : grid.m_aColumns[c].m_aItems) {
      const QRect r = cell(c, item.m_nRow);
      if (r.bottom() < 0 || r.top() > height()) continue;
      if (c > 0) {
        const StructureColumn& left = grid.m_aColumns[c - 1];
        // The parent is stored as an id and not as an index, because indexes shift when items
        // move. An id that is not found in the left column gives no line.
        const int parent = left.FindById(item.m_nParent);
        if (parent >= 0) {
          const QRect p = cell(c - 1, left.m_aItems[parent].m_nRow);
          const QLine line(r.left(), r.center().y(), p.right(), p.center().y());
          // The wide blue line goes first and the thin black one on top, so a selected item's
          // connection shows as a black line with a blue edge.
          if (item.IsSelected()) {
            painter.setPen(QPen(kSelectedFrame, 2));
            painter.drawLine(line);
          }
          painter.setPen(Qt::black);
          painter.drawLine(line);
        }
      }
      painter.setPen(Qt::black);
      painter.setBrush(item.IsSelected() ? kSelectedFill : kCellFill);
      painter.drawRect(r);
      if (item.IsSelected()) {
        painter.setPen(kSelectedFrame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(-1, -1, 1, 1));
      }
      painter.setPen(ColourOf(item.m_crColor));
      // Clipping cuts a long name at the box edge; it must be switched off again before the next
      // item, whose line and box lie elsewhere.
      painter.setClipRect(r.adjusted(0, 0, -2, 0));
      painter.drawText(r.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(item.m_strName));
      painter.setClipping(false);
    }
}

// The right button selects the item and opens its menu at once, without starting a drag. Other
// presses go to ButtonDown, with -1 for column and row when no cell was hit, which clears the
// selection unless Ctrl is held.
void CStructureGridCtrl::mousePressEvent(QMouseEvent* e) {
  int c = -1, row = -1;
  const bool on = CellAt(e->position().toPoint(), &c, &row);
  if (e->button() == Qt::RightButton) {
    if (on && m_dlg.RightButtonDown(c, row)) {
      QMenu menu(this);
      menu.addAction("&Insert", [this] { m_dlg.OnAdd(); });
      menu.addAction("&Remove", [this] { m_dlg.OnRemove(); });
      menu.addAction("&Duplicate", [this] { m_dlg.OnDuplicate(); });
      menu.addSeparator();
      menu.addAction("&Properties", [this] { m_dlg.OnProperties(); });
      menu.exec(e->globalPosition().toPoint());
    }
    return;
  }
  const auto mods = e->modifiers();
  m_dlg.ButtonDown(on ? c : -1, on ? row : -1, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
}

// Qt delivers the second press of a quick pair as a double click instead of a press. Passing it on
// gives the release that follows a matching ButtonDown.
void CStructureGridCtrl::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CStructureGridCtrl::mouseMoveEvent(QMouseEvent* e) {
  int c = -1, row = -1;
  const QPoint p = e->position().toPoint();
  const int w = ColumnWidth();
  // While dragging, the column follows x even in the gaps.
  c = w > 0 ? p.x() / w : -1;
  row = (p.y() + m_nScroll) / kStructureRowHeight;
  // CellAt fails in a gap and leaves row as computed above. The column is then taken from x alone,
  // with x below 0 counted as column 0, so a drag to the left of the control still has a column.
  if (!CellAt(p, &c, &row)) c = w > 0 ? std::max(0, p.x()) / w : -1;
  m_dlg.MoveTo(c, row);
}

void CStructureGridCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const auto mods = e->modifiers();
  m_dlg.ButtonUp(mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
}

// ---- the dialog --------------------------------------------------------------------------------

CScoreStructureDlg::CScoreStructureDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Score Structure");
  auto* layout = new QVBoxLayout(this);
  auto* headers = new QHBoxLayout;
  const char* titles[kStructureColumns] = {"VEZ Documents", "Score Parts", "Parts", "Voices"};
  for (int c = 0; c < kStructureColumns; ++c) {
    auto* label = new QLabel(titles[c], this);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    headers->addWidget(label);
    AddItem(kStructureFirstHeader + c, label);
  }
  layout->addLayout(headers);
  auto* gridRow = new QHBoxLayout;
  m_pGrid = new CStructureGridCtrl(*this, this);
  m_pScroll = new QScrollBar(Qt::Vertical, this);
  gridRow->addWidget(m_pGrid, 1);
  gridRow->addWidget(m_pScroll);
  AddItem(kStructureGridId, m_pGrid);
  AddItem(kStructureScrollId, m_pScroll);
  layout->addLayout(gridRow, 1);
  // ShowRow scrolls by setting the bar's value and depends on this connection to move the view.
  QObject::connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int v) {
    m_pGrid->m_nScroll = v;
    m_pGrid->update();
  });

  auto* buttons = new QHBoxLayout;
  auto button = [&](int id, const char* text, auto handler) {
    auto* b = new QPushButton(text, this);
    // Qt makes push buttons in a dialog auto-default, so a focused one would take the Enter key.
    // Turned off here, Enter stays with the default button, Apply.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    AddItem(id, b);
    QObject::connect(b, &QPushButton::clicked, this, handler);
  };
  button(kStructureAdd, "&Add", [this] { OnAdd(); });
  button(kStructureRemove, "Re&move", [this] { OnRemove(); });
  button(kStructureDuplicate, "&Duplicate", [this] { OnDuplicate(); });
  button(kStructureReset, "&Reset", [this] { OnReset(); });
  button(kStructureArrange, "Arran&ge", [this] { OnArrange(); });
  button(kStructureJoin, "&Join", [this] { OnJoin(); });
  auto* voices = new QCheckBox("Show &Voices", this);
  buttons->addWidget(voices);
  AddItem(kStructureShowVoices, voices);
  QObject::connect(voices, &QCheckBox::toggled, this, [this](bool on) { OnShowVoices(on); });
  buttons->addStretch();
  auto* apply = new QPushButton("Apply to &New", this);
  apply->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  AddItem(IDC_OK, apply);
  AddItem(IDC_CANCEL, cancel);
  QObject::connect(apply, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(
      "Drag & drop to reorder or reconnect. | Ctrl + Click or Shift + Click for multiselection. | Right click for "
      "other functions menu.",
      this));
}

// Loads the working grid from m_Initial, which must be filled before the dialog runs. The visible
// column count has to be set before the check box, since checking the box fires toggled and runs
// OnShowVoices.
bool CScoreStructureDlg::OnInitDialog() {
  m_Work.CopyColumns(m_Initial);
  m_Work.m_nVisibleColumns = m_Initial.m_nVisibleColumns;
  m_Work.CountRows();
  Item<QCheckBox>(kStructureShowVoices)->setChecked(m_Work.m_nVisibleColumns == kStructureColumns);
  UpdateButtons();
  OnArrange();
  return true;
}

void CScoreStructureDlg::Redraw() {
  SetScroll();
  m_pGrid->update();
}

// Fits the scroll bar to the row count, so m_nRowCount must be up to date. With a height of 320,
// 16 rows need 304 pixels and the bar is disabled at 0; 20 rows need 380 and give a range of 0 to
// 60.
void CScoreStructureDlg::SetScroll() {
  const int range = m_Work.m_nRowCount * kStructureRowHeight;
  const int page = m_pGrid->height();
  if (range <= page) {
    m_pScroll->setEnabled(false);
    m_pScroll->setRange(0, 0);
    m_pGrid->m_nScroll = 0;
    return;
  }
  m_pScroll->setEnabled(true);
  m_pScroll->setRange(0, range - page);
  m_pScroll->setPageStep(page);
  m_pScroll->setSingleStep(kStructureRowHeight);
}

// A row above the view is brought to its top edge, one below it to its bottom edge, and a row
// wholly in view moves nothing. With height 320 and scroll 0, row 17 starts at 323 and ends at
// 342, so the view scrolls to 22.
void CScoreStructureDlg::ShowRow(int row) {
  const int top = row * kStructureRowHeight;
  int scroll = m_pGrid->m_nScroll;
  if (top < scroll)
    scroll = top;
  else if (top + kStructureRowHeight > scroll + m_pGrid->height())
    scroll = top + kStructureRowHeight - m_pGrid->height();
  if (scroll != m_pGrid->m_nScroll) m_pScroll->setValue(scroll);
}

// Must run after each change of the selection or of the visible columns.
void CScoreStructureDlg::UpdateButtons() {
  int column = -1;
  const int n = m_Work.CountSelected(&column);
  bool voice = false;
  for (const StructureItem& item : m_Work.m_aColumns[kColumnVoices].m_aItems) voice |= item.IsSelected();
  // Selected voices block Add, Duplicate and Join only while their column is shown.
  voice = voice && m_Work.m_nVisibleColumns == kStructureColumns;
  item(kStructureAdd)->setEnabled(n <= 1 && !voice);
  item(kStructureRemove)->setEnabled(n >= 1);
  item(kStructureDuplicate)->setEnabled(n == 1 && !voice);
  item(kStructureJoin)->setEnabled(n >= 2 && !voice && (column == kColumnDocuments || column == kColumnScoreParts));
}

// With one item selected, the new item goes into the same column at that item's row. With none, a
// menu asks for the column, but only in a visible dialog, so a call without a window does not
// block on the menu. With several selected nothing is added.
void CScoreStructureDlg::OnAdd() {
  int column = -1;
  const int n = m_Work.CountSelected(&column);
  if (n == 1) {
    for (const StructureItem& i : m_Work.m_aColumns[column].m_aItems)
      if (i.IsSelected()) {
        // AddItem changes the list being walked, so the loop has to end right after it.
        m_Work.AddItem(column, i.m_nRow);
        break;
      }
    if (column == kColumnDocuments) m_Work.Arrange();
  } else if (n == 0 && isVisible()) {
    QMenu menu(this);
    menu.addAction("&Document", [this] { OnInsert(0); });
    menu.addAction("&Score Part", [this] { OnInsert(1); });
    menu.addAction("&Part", [this] { OnInsert(2); });
    QWidget* b = item(kStructureAdd);
    menu.exec(b->mapToGlobal(QPoint(0, b->height())));
    // OnInsert has already refreshed the buttons and the view if an entry was chosen.
    return;
  }
  UpdateButtons();
  Redraw();
}

// Voices cannot be inserted: column numbers past the parts are ignored.
void CScoreStructureDlg::OnInsert(int c) {
  if (c < 0 || c > kColumnParts) return;
  m_Work.AddItem(c, 0);
  UpdateButtons();
  Redraw();
}

void CScoreStructureDlg::OnRemove() {
  m_Work.RemoveSelected();
  UpdateButtons();
  Redraw();
}

void CScoreStructureDlg::OnDuplicate() {
  m_Work.DuplicateSelected();
  UpdateButtons();
  Redraw();
}

// Takes the columns from m_Initial again, dropping the edits made since the dialog opened. The
// choice of showing voices is not set here.
void CScoreStructureDlg::OnReset() {
  m_Work.CopyColumns(m_Initial);
  m_Work.Arrange();
  UpdateButtons();
  Redraw();
}

void CScoreStructureDlg::OnArrange() {
  m_Work.Arrange();
  Redraw();
}

void CScoreStructureDlg::OnJoin() {
  m_Work.JoinSelected();
  UpdateButtons();
  Redraw();
}

void CScoreStructureDlg::OnShowVoices(bool shown) {
  m_Work.m_nVisibleColumns = shown ? kStructureColumns : kStructureColumns - 1;
  // Rows are counted again before Redraw, because SetScroll sizes the scroll bar from that count.
  m_Work.CountRows();
  UpdateButtons();
  Redraw();
}

// Starts a left-button gesture. An unselected item is selected at once, so that a drag can move
// it; an already selected one leaves the selection alone, so that several items can be dragged
// together, and ButtonUp settles what a mere click means.
void CScoreStructureDlg::ButtonDown(int c, int row, bool ctrl, bool shift) {
  m_nPressedColumn = m_nPressedIndex = -1;
  m_nHoverColumn = m_nHoverRow = -1;
  m_nDragFlags = 0;
  m_bMixingRefused = false;
  // Both keys together count as a plain click, and ButtonUp treats them the same way.
  if (ctrl && shift) ctrl = shift = false;
  const int index = c >= 0 ? m_Work.m_aColumns[c].FindByRow(row) : -1;
  // Without an item under the pointer the pressed column stays -1, which makes the following
  // MoveTo and ButtonUp leave the items alone.
  if (index < 0) {
    if (!ctrl) m_Work.DeselectAll();
    UpdateButtons();
    Redraw();
    return;
  }
  std::vector<StructureItem>& items = m_Work.m_aColumns[c].m_aItems;
  m_nPressedColumn = c;
  m_nPressedIndex = index;
  m_nHoverColumn = c;
  m_nHoverRow = row;
  // Counted before the selection changes below; ButtonUp needs the count to recognise a click on
  // the sole selected item.
  m_nSelectedAtPress = m_Work.CountSelected();
  if (items[index].IsSelected()) m_nDragFlags |= 1;
  if (!items[index].IsSelected()) {
    int column = -1;
    const int selected = m_Work.CountSelected(&column);
    // Shift selects from the topmost selected row to the clicked one. With rows 2 and 5 selected,
    // a click on row 8 selects 2 to 8, and a click on row 1 selects 1 to 2. If nothing in this
    // column is selected, Shift acts as a plain click.
    if (shift && selected && column == c) {
      int first = -1;
      for (const StructureItem& i : items)
        if (i.IsSelected() && (first < 0 || i.m_nRow < first)) first = i.m_nRow;
      const int low = std::min(first, row), high = std::max(first, row);
      m_Work.DeselectAll();
      for (StructureItem& i : items)
        if (i.m_nRow >= low && i.m_nRow <= high) i.m_wFlags |= kItemSelected;
    } else if (ctrl) {
      // Ctrl adds to the selection but keeps it within one column, which the group actions and
      // CountSelected's column result build on.
      m_Work.DeselectOtherColumns(c);
      items[index].m_wFlags |= kItemSelected;
    } else {
      m_Work.DeselectAll();
      items[index].m_wFlags |= kItemSelected;
    }
  }
  Redraw();
}

// Handles a drag step, at most one per change of cell. Within the pressed column the selection
// moves up or down; on a box one column to the left it is reconnected to that box; elsewhere the
// view just follows the pointer.
void CScoreStructureDlg::MoveTo(int c, int row) {
  if (m_nPressedColumn < 0 || (c == m_nHoverColumn && row == m_nHoverRow)) return;
  m_nHoverColumn = c;
  m_nHoverRow = row;
  const int pc = m_nPressedColumn;
  StructureColumn& column = m_Work.m_aColumns[pc];
  // Moving items changes their indexes, so the pressed item is followed by its id and looked up
  // again after each edit.
  const int pressedId = column.m_aItems[m_nPressedIndex].m_nId;
  auto pressed = [&]() -> StructureItem& { return column.m_aItems[column.FindById(pressedId)]; };
  if (c == pc && row != pressed().m_nRow && row >= 0) {
    // The selection moves one step towards the pointer however far the pointer jumped: from row 3
    // to row 7 is still a single step down. Bit 1 is set only if something moved, so a blocked
    // drag still ends as a click.
    if (m_Work.MoveSelected(pc, row < pressed().m_nRow ? -1 : 1)) m_nDragFlags |= 2;
    m_nPressedIndex = column.FindById(pressedId);
    ShowRow(pressed().m_nRow);
  } else if (c == pc - 1 && c >= 0) {
    const int target = m_Work.m_aColumns[c].FindByRow(row);
    if (target < 0) return;
    if (m_Work.Reconnect(pc, m_Work.m_aColumns[c].m_aItems[target].m_nId, m_Initial)) {
      m_nDragFlags |= 2;
    } else {
      // A refused reconnection ends the drag at once by forgetting the pressed item. The
      // explanation waits for ButtonUp, when the button is no longer held.
      QApplication::beep();
      m_bMixingRefused = true;
      m_nPressedColumn = m_nPressedIndex = -1;
    }
  } else {
    ShowRow(std::max(0, row));
  }
  // After a refusal the pressed column is -1, and the index has to be cleared along with it.
  m_nPressedIndex = m_nPressedColumn >= 0 ? column.FindById(pressedId) : -1;
  m_Work.CountRows();
  Redraw();
}

// Settles the selection if the gesture was a click and not a drag. A release with Shift alone is
// skipped, because the range chosen in ButtonDown would otherwise shrink to one item.
void CScoreStructureDlg::ButtonUp(bool ctrl, bool shift) {
  if (m_nPressedColumn >= 0 && !(m_nDragFlags & 2) && !(shift && !ctrl)) {
    StructureItem& pressed = m_Work.m_aColumns[m_nPressedColumn].m_aItems[m_nPressedIndex];
    const bool wasSelected = m_nDragFlags & 1;
    if (ctrl && !shift) {
      // Ctrl toggles according to the state before the press. An item that ButtonDown has just
      // selected therefore stays selected.
      if (wasSelected)
        pressed.m_wFlags &= ~kItemSelected;
      else
        pressed.m_wFlags |= kItemSelected;
    } else {
      // With three items selected, a plain click on one of them leaves that one alone selected.
      m_Work.DeselectAll();
      // A click on the only selected box deselects it.
      if (!(wasSelected && m_nSelectedAtPress == 1)) pressed.m_wFlags |= kItemSelected;
    }
  }
  m_nPressedColumn = m_nPressedIndex = -1;
  m_nHoverColumn = m_nHoverRow = -1;
  UpdateButtons();
  Redraw();
  if (m_bMixingRefused) {
    // The flag is cleared and the drag state reset before the hint appears, so events handled
    // while it is open find no gesture in progress.
    m_bMixingRefused = false;
    ProgramOptions().ShowSilenceableHint(kMixingHintBit, kStrMixingRefused);
  }
}

// The item is selected before the menu opens, since the menu's commands work on the selection. An
// empty cell leaves the selection unchanged and returns false, so no menu appears.
bool CScoreStructureDlg::RightButtonDown(int c, int row) {
  const int index = c >= 0 ? m_Work.m_aColumns[c].FindByRow(row) : -1;
  if (index >= 0) {
    m_Work.DeselectOtherColumns(c);
    m_Work.m_aColumns[c].m_aItems[index].m_wFlags |= kItemSelected;
  }
  UpdateButtons();
  Redraw();
  return index >= 0;
}

// Checks the grid and, if it is refused, scrolls to the item at fault and names it in a warning;
// the dialog stays open and m_Initial is untouched.
int CScoreStructureDlg::Accept() {
  const GridCheck check = m_Work.Check(m_Initial);
  if (check.m_nError) {
    // The error code less one indexes this table and kLimits, so both must keep the order of the
    // codes. Error 3 takes entry 2: too many children of a document, with kMaxDocumentScoreParts
    // as the number.
    static constexpr uint32_t kMessages[] = {kStrItemNoParent,
                                             kStrItemNoChild,
                                             kStrDocumentTooManyChildren,
                                             kStrScorePartTooManyChildren,
                                             kStrPartTooManyChildren,
                                             kStrPartMixesVoices};
    static constexpr int kLimits[] = {0, 0, kMaxDocumentScoreParts, kMaxScorePartParts, kMaxPartVoices, 0};
    // The first line names the item at fault, which may stand in a hidden column.
    static constexpr uint32_t kItemNames[kStructureColumns] = {kStrDocumentItem, kStrScorePartItem, kStrPartItem,
                                                               kStrVoiceItem};
    const int e = check.m_nError - 1;
    const StructureItem& item = m_Work.m_aColumns[check.m_nColumn].m_aItems[check.m_nIndex];
    ShowRow(item.m_nRow);
    UpdateButtons();
    Redraw();
    const std::string name = FromWindows1252(item.m_strName.data(), int(item.m_strName.size())).toStdString();
    Ui().MessageBox(FormatString(kItemNames[check.m_nColumn], {name}) + "\n\n" +
                        FormatString(kMessages[e], {std::to_string(kLimits[e])}),
                    ProgramName(), kMbOk | kMbIconWarning);
    return check.m_nError;
  }
  // The caller reads the result from m_Initial, so it must be complete before the dialog ends.
  m_Initial.CopyColumns(m_Work);
  m_Initial.m_nVisibleColumns = m_Work.m_nVisibleColumns;
  m_Initial.m_nRowCount = m_Work.m_nRowCount;
  EndDialog(IDC_OK);
  return 0;
}

// An origin equal to the item's own id means an original, a negative one an item added by the
// user, and any other the id of the item it was derived from. An item with id 7 and origin 3 shows
// the name of item 3, or the removed text if 3 is no longer in the column.
std::string CScoreStructureDlg::ItemInfo(int c, int index) const {
  std::string info;
  const StructureColumn& column = m_Work.m_aColumns[c];
  const StructureItem& item = column.m_aItems[index];
  if (item.m_nOrigin == item.m_nId) {
    info = LoadString(kStrOriginal);
  } else if (item.m_nOrigin < 0) {
    info = LoadString(kStrInsertedByUser);
  } else {
    const int from = column.FindById(item.m_nOrigin);
    info = from >= 0 ? FormatString(kStrDerivedFrom, {column.m_aItems[from].m_strName})
                     : LoadString(kStrDerivedFromRemoved);
  }
  // Column 0 has nothing to its left, so a document gets the text for no parent.
  const int parent = c > 0 ? m_Work.m_aColumns[c - 1].FindById(item.m_nParent) : -1;
  info += parent >= 0 ? FormatString(kStrChildOf, {m_Work.m_aColumns[c - 1].m_aItems[parent].m_strName})
                      : LoadString(kStrNoParent);
  return info;
}

bool CScoreStructureDlg::OnProperties() {
  int c = -1;
  if (!m_Work.CountSelected(&c)) return false;
  for (size_t i = 0; i < m_Work.m_aColumns[c].m_aItems.size(); ++i) {
    // This reference is held while the properties dialog runs, so the column's list must not
    // change in the meantime.
    StructureItem& item = m_Work.m_aColumns[c].m_aItems[i];
    if (!item.IsSelected()) continue;
    // A voice's name can be seen but not edited.
    CItemPropertiesDlg dlg(ItemInfo(c, int(i)), item.m_strName, c != kColumnVoices, this);
    if (dlg.DoModal() == IDC_OK) item.m_strName = dlg.m_strName;
    Redraw();
    return true;
  }
  return false;
}

// ---- Item Properties ----------------------------------------------------------------------------

CItemPropertiesDlg::CItemPropertiesDlg(const std::string& info, const std::string& name, bool editable,
                                       QWidget* parent)
    : CDialog(parent), m_strName(name) {
  setWindowTitle("Item Properties");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("&Name:", this));
  auto* edit = new QLineEdit(QString::fromLatin1(name), this);
  edit->setEnabled(editable);
  row->addWidget(edit);
  layout->addLayout(row);
  auto* text = new QPlainTextEdit(QString::fromLatin1(info), this);
  text->setReadOnly(true);
  layout->addWidget(text);
  AddItem(kItemNameEdit, edit);
  AddItem(kItemInfoEdit, text);
  AddOkCancelRow(layout);
}

// Names go into the edit and come back as Latin-1, one byte per character. After Cancel, m_strName
// still holds the name passed in.
void CItemPropertiesDlg::OnOK() {
  m_strName = GetDlgItemText(kItemNameEdit).toLatin1().toStdString();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
