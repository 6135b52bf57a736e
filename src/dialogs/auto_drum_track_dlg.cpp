/*
 * Builds a drum track as a list of entries, each a pattern with a range of measures, from a
 * sortable table of styles. The dialog edits its own copy, m_list, which is the model: a handler
 * changes it, then RefreshDefinitions redraws the list box and UpdateSelectionControls sets the
 * boxes and buttons for the selected entry. Redrawing raises the same Qt signals as the user's
 * actions, so m_bReady is off meanwhile and the handlers ignore them. Measures count from 0 in the
 * entries and from 1 on screen.
 */
#include "dialogs/auto_drum_track_dlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrColumnMeasures = 61495;
constexpr uint32_t kStrColumnBeats = 61496;
constexpr uint32_t kStrColumnStyle = 61497;
constexpr uint32_t kStrColumnPattern = 61498;

// A style row that sorts its number columns as numbers and its texts without regard to case.
class StyleItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // The column is the one sortItems has just set on the tree. Compared as text, 16 measures would
  // come before 4, so columns 2 and 3 are compared as integers.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column >= 2) return text(column).toInt() < other.text(column).toInt();
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

}  // namespace

CAutoDrumTrackDlg::CAutoDrumTrackDlg(const DrumTrackList& list, QWidget* parent) : CDialog(parent), m_list(list) {
  setWindowTitle(tr("Automatic Drum Track"));
  auto* top = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  auto* styles = new QTreeWidget(this);
  styles->setRootIsDecorated(false);
  // The order must match the columns written in FillStyles. OnInsert takes the pattern name from
  // column 0.
  styles->setHeaderLabels({Str(kStrColumnPattern), Str(kStrColumnStyle), Str(kStrColumnBeats), Str(kStrColumnMeasures)});
  const int widths[] = {130, 100, 50, 58};
  for (int c = 0; c < 4; ++c) styles->setColumnWidth(c, widths[c]);
  styles->header()->setSectionsClickable(true);
  AddItem(IDC_STYLES, styles);
  left->addWidget(styles, 1);
  auto* insertRow = new QHBoxLayout;
  insertRow->addWidget(new QLabel(tr("from measure no."), this));
  auto* from = new QSpinBox(this);
  from->setRange(1, kMaxMeasure);
  from->setValue(1);
  AddItem(IDC_FROM, from);
  insertRow->addWidget(from);
  auto* insert = new QPushButton(tr("Insert"), this);
  auto* silents = new QPushButton(tr("Insert Silents"), this);
  AddItem(IDC_INSERT, insert);
  AddItem(IDC_INSERT_SILENTS, silents);
  insertRow->addWidget(insert);
  insertRow->addWidget(silents);
  left->addLayout(insertRow);
  top->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  auto* defs = new QListWidget(this);
  AddItem(IDC_DEFINITIONS, defs);
  right->addWidget(defs, 1);
  auto* grid = new QGridLayout;
  auto* begin = new QSpinBox(this);
  auto* end = new QSpinBox(this);
  // These are only starting ranges; UpdateSelectionControls narrows them to fit the selected
  // entry.
  begin->setRange(1, kMaxMeasure + 1);
  end->setRange(1, kMaxMeasure + 1);
  AddItem(IDC_BEGIN, begin);
  AddItem(IDC_END, end);
  grid->addWidget(new QLabel(tr("Begin:"), this), 0, 0);
  grid->addWidget(begin, 0, 1);
  grid->addWidget(new QLabel(tr("End:"), this), 1, 0);
  grid->addWidget(end, 1, 1);
  auto* del = new QPushButton(tr("X"), this);
  AddItem(IDC_DELETE, del);
  grid->addWidget(del, 0, 2);
  right->addLayout(grid);
  auto* swaps = new QHBoxLayout;
  auto* prev = new QPushButton(tr("Swap with prev."), this);
  auto* next = new QPushButton(tr("Swap with next"), this);
  auto* all = new QPushButton(tr("Delete all"), this);
  AddItem(IDC_SWAP_PREV, prev);
  AddItem(IDC_SWAP_NEXT, next);
  AddItem(IDC_DELETE_ALL, all);
  swaps->addWidget(prev);
  swaps->addWidget(next);
  swaps->addWidget(all);
  right->addLayout(swaps);
  AddOkCancelRow(right);
  top->addLayout(right, 2);
  // Enter also commits a typed measure number, and with auto-default on it could press one of
  // these buttons as well.
  for (QPushButton* b : {insert, silents, del, prev, next, all}) b->setAutoDefault(false);

  connect(styles->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortStyles(column); });
  connect(insert, &QPushButton::clicked, this, [this] { OnInsert(); });
  connect(silents, &QPushButton::clicked, this, [this] { OnInsertSilents(); });
  connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(all, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
  connect(prev, &QPushButton::clicked, this, [this] { OnSwapPrevious(); });
  connect(next, &QPushButton::clicked, this, [this] { OnSwapNext(); });
  connect(defs, &QListWidget::currentRowChanged, this, [this](int row) { OnSelectDefinition(row); });
  // Typed numbers count when the edit is left or Enter pressed; the arrows count at once.
  begin->setKeyboardTracking(false);
  end->setKeyboardTracking(false);
  // valueChanged also fires when code sets a value, or when a new range forces the value to
  // change, which is why the handlers test m_bReady.
  connect(begin, &QSpinBox::valueChanged, this, [this](int v) { OnBeginChanged(v); });
  connect(end, &QSpinBox::valueChanged, this, [this](int v) { OnEndChanged(v); });
}

bool CAutoDrumTrackDlg::OnInitDialog() {
  FillStyles();
  m_list.Normalize(true);
  // Starts with no entry selected.
  m_list.Select(-1);
  RefreshDefinitions();
  // From here on, changes in the list and the boxes count as the user's.
  m_bReady = true;
  return true;
}

void CAutoDrumTrackDlg::FillStyles() {
  auto* styles = Item<QTreeWidget>(IDC_STYLES);
  styles->clear();
  for (const DrumStyleInfo& s : ListDrumStyles()) {
    // Passing the tree to the constructor already adds the row to it.
    auto* row = new StyleItem(styles);
    row->setText(0, QString::fromStdString(s.name));
    row->setText(1, QString::fromLatin1(GetDrumStyleName(s.style)));
    row->setText(2, QString::number(s.beats));
    row->setText(3, QString::number(s.measures));
    for (int c = 1; c < 4; ++c) row->setTextAlignment(c, Qt::AlignCenter);
  }
  SortStyles(0);
}

int CAutoDrumTrackDlg::StyleCount() const { return Item<QTreeWidget>(IDC_STYLES)->topLevelItemCount(); }

// A row outside the table gives an empty text.
QString CAutoDrumTrackDlg::StyleText(int row, int column) const {
  const QTreeWidgetItem* item = Item<QTreeWidget>(IDC_STYLES)->topLevelItem(row);
  return item ? item->text(column) : QString();
}

// sortItems also records the column as the tree's sort column, which StyleItem's comparison reads
// back. The order is ascending on every click.
void CAutoDrumTrackDlg::SortStyles(int column) { Item<QTreeWidget>(IDC_STYLES)->sortItems(column, Qt::AscendingOrder); }

void CAutoDrumTrackDlg::SelectStyle(int row) {
  auto* styles = Item<QTreeWidget>(IDC_STYLES);
  styles->setCurrentItem(styles->topLevelItem(row));
}

QStringList CAutoDrumTrackDlg::DefinitionTexts() const {
  QStringList out;
  const auto* defs = Item<QListWidget>(IDC_DEFINITIONS);
  for (int i = 0; i < defs->count(); ++i) out << defs->item(i)->text();
  return out;
}

void CAutoDrumTrackDlg::RefreshDefinitions() {
  auto* defs = Item<QListWidget>(IDC_DEFINITIONS);
  // The old value is put back instead of true, so the first call, made from OnInitDialog, doesn't
  // switch the handlers on too early.
  const bool ready = m_bReady;
  m_bReady = false;  // filling the list is no choice of the user
  defs->clear();
  for (const CDrumData& d : m_list.Items()) defs->addItem(QString::fromStdString(DrumTrackList::FormatEntry(d)));
  // After a deletion the selected index can lie past the end: index 2 in a list now holding two
  // entries becomes 1. An empty list gives -1, no selection.
  if (m_list.GetSelected() >= defs->count()) m_list.Select(defs->count() - 1);
  defs->setCurrentRow(m_list.GetSelected());
  m_bReady = ready;
  UpdateSelectionControls();
}

void CAutoDrumTrackDlg::UpdateSelectionControls() {
  const bool ready = m_bReady;
  m_bReady = false;
  auto* begin = Item<QSpinBox>(IDC_BEGIN);
  auto* end = Item<QSpinBox>(IDC_END);
  CDrumData* sel = m_list.GetSelectedItem();
  // An entry without a name shows no measure boxes, but it can still be swapped or deleted, as the
  // buttons below depend only on there being a selection.
  if (!sel || sel->GetName().empty()) {
    begin->setEnabled(false);
    begin->setVisible(false);
    end->setEnabled(false);
    end->setVisible(false);
  } else {
    // Turns the zero-based limit into a box value: 11 becomes 12, and with no limit the box goes
    // up to kMaxMeasure + 1.
    const int limit = (m_list.NextNamedLimit() == kDrumTrackToEnd ? kMaxMeasure : m_list.NextNamedLimit()) + 1;
    begin->setEnabled(true);
    begin->setVisible(true);
    // The range has to come before the value, since setValue clamps to the range left by the
    // previous entry. The std::max keeps the upper bound from falling below the lower one: a lower
    // bound of 9 with a limit of 5 gives 9 to 9.
    begin->setRange(m_list.PrevNamedBegin() + 1, std::max(limit, m_list.PrevNamedBegin() + 1));
    begin->setValue(sel->m_nBegin + 1);
    // An entry that runs to the end of the track has no end measure to show, so its box is hidden.
    const bool toEnd = sel->m_nEnd == kDrumTrackToEnd;
    end->setEnabled(!toEnd);
    end->setVisible(!toEnd);
    if (!toEnd) {
      // The end is inclusive and can equal the begin, so an entry covers at least one measure.
      end->setRange(sel->m_nBegin + 1, std::max(limit, sel->m_nBegin + 1));
      end->setValue(sel->m_nEnd + 1);
    }
  }
  item(IDC_SWAP_PREV)->setEnabled(sel && !m_list.IsFirstSelected());
  item(IDC_SWAP_NEXT)->setEnabled(sel && !m_list.IsLastSelected());
  item(IDC_DELETE)->setEnabled(sel != nullptr);
  m_bReady = ready;
}

void CAutoDrumTrackDlg::OnInsert() {
  const QTreeWidgetItem* style = Item<QTreeWidget>(IDC_STYLES)->currentItem();
  if (!style) return;
  const int from = std::max(1, Item<QSpinBox>(IDC_FROM)->value());
  // Measure 5 in the box is passed on as 4.
  m_list.InsertDefinition(style->text(0).toStdString(), from - 1);
  RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnInsertSilents() {
  const int from = std::max(1, Item<QSpinBox>(IDC_FROM)->value());
  m_list.InsertDefinition("", from - 1);
  RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnDelete() {
  m_list.DeleteSelected();
  RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnDeleteAll() {
  m_list.DeleteAll();
  RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnSwapPrevious() {
  // When the swap is refused nothing has changed, so the list isn't redrawn.
  if (m_list.SwapWithPrevious()) RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnSwapNext() {
  if (m_list.SwapWithNext()) RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnSelectDefinition(int row) {
  // Filling the list moves its current row too; without this test those moves would overwrite the
  // selection kept in m_list.
  if (!m_bReady) return;
  m_list.Select(row);
  UpdateSelectionControls();
}

void CAutoDrumTrackDlg::OnBeginChanged(int value) {
  CDrumData* sel = m_list.GetSelectedItem();
  // A value equal to the stored begin is no edit, so it stops here.
  if (!m_bReady || !sel || sel->GetName().empty() || value < 1 || value - 1 == sel->m_nBegin) return;
  const int32_t begin = value - 1;
  sel->m_nBegin = begin;
  // The end moves along when the begin passes it: an entry from 4 to 7 whose begin becomes 10 then
  // covers 10 to 10.
  if (sel->m_nEnd < begin) sel->m_nEnd = begin;
  auto it = std::next(m_list.Items().begin(), m_list.GetSelected());
  // Two entries with the same begin couldn't be told apart by the search below, so the following
  // one starts a measure later.
  if (auto next = std::next(it); next != m_list.Items().end() && next->m_nBegin == begin) next->m_nBegin = begin + 1;
  m_list.Normalize(true);
  // The entry is looked up by its new begin, as its old index may no longer fit after Normalize.
  // If no entry matches, the index equals the list's size.
  int index = 0;
  for (const CDrumData& d : m_list.Items()) {
    if (d.m_nBegin == begin) break;
    ++index;
  }
  m_list.Select(index);
  RefreshDefinitions();
}

void CAutoDrumTrackDlg::OnEndChanged(int value) {
  CDrumData* sel = m_list.GetSelectedItem();
  if (!m_bReady || !sel || sel->GetName().empty() || sel->m_nEnd == kDrumTrackToEnd || value < 1 ||
      value - 1 == sel->m_nEnd)
    return;
  const bool grew = value - 1 > sel->m_nEnd;
  sel->m_nEnd = value - 1;
  auto it = std::next(m_list.Items().begin(), m_list.GetSelected());
  // The box value, counted from 1, is also the zero-based number of the measure after the new end.
  // Raising an end from 7 to 9 arrives as 10, and the next entry then begins at 10. A shortened
  // entry leaves the next begin as it is here.
  if (auto next = std::next(it); grew && next != m_list.Items().end()) next->m_nBegin = value;
  m_list.Normalize(true);
  RefreshDefinitions();
}

}  // namespace vuvoze
