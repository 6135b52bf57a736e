/*
 * Works on copies of both name tables: OnInitDialog reads them in, editing, clearing and taking
 * names change just the copies, and OnOK writes both back. m_nTab picks the copy that the list
 * shows and that changes go to. One line editor serves the whole list; m_bEditing tells whether it
 * is open, and the list's current row is the line it belongs to, so a commit has to come before
 * the row or the tab changes. While it is open, OK and Cancel act on the editor instead of the
 * dialog.
 */
#include "sequencer/custom_names_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/instrument_names.h"
#include "midi/midi_devices.h"
#include "platform/core/resources.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrInstrumentsTab = 57359;
constexpr uint32_t kStrDrumsTab = 57375;
// FillList counts up from these ids, and OnTakeNames uses the same position to pick the set, so
// the strings must stay in the order of the sets: position 2 is string 20758 and instrument set 2.
constexpr uint32_t kStrFirstInstrumentSystem = 20756;  // General Midi .. Numeric (5)
constexpr uint32_t kStrFirstDrumSystem = 20763;        // General Midi Drums .. Numeric (4)
constexpr int kInstrumentSystems = 5;
constexpr int kDrumSystems = 4;

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

}  // namespace

CCustomNamesDlg::CCustomNamesDlg(CInstrumentNames& names, QWidget* parent) : CDialog(parent), m_table(names) {
  setWindowTitle(tr("Custom Instrument Names"));
  auto* top = new QVBoxLayout(this);
  auto* tabs = new QTabBar(this);
  AddItem(IDC_TABS, tabs);
  top->addWidget(tabs);
  auto* list = new QListWidget(this);
  AddItem(IDC_LIST, list);
  top->addWidget(list, 1);
  // A child of the viewport, so that StartEdit can place it with the coordinates visualItemRect
  // returns.
  auto* editor = new QLineEdit(list->viewport());
  editor->setMaxLength(kMaxName);
  editor->hide();
  AddItem(IDC_EDITOR, editor);
  auto* row = new QHBoxLayout;
  const std::pair<int, const char*> buttons[] = {
      {IDC_EDIT, "&Edit"}, {IDC_CLEAR, "&Clear"}, {IDC_CLEAR_ALL, "Clear &All"}, {IDC_TAKE, "&Take names from:"}};
  for (const auto& [id, text] : buttons) {
    auto* b = new QPushButton(tr(text), this);
    // Enter is meant for the list and the editor, so none of these buttons may become the dialog's
    // default.
    b->setAutoDefault(false);
    AddItem(id, b);
    row->addWidget(b);
  }
  auto* systems = new QComboBox(this);
  AddItem(IDC_SYSTEMS, systems);
  row->addWidget(systems, 1);
  top->addLayout(row);
  AddOkCancelRow(top);

  connect(tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTab(tab); });
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { StartEdit(); });
  connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(Item<QPushButton>(IDC_EDIT), &QPushButton::clicked, this, [this] { StartEdit(); });
  connect(Item<QPushButton>(IDC_CLEAR), &QPushButton::clicked, this, [this] { OnClear(); });
  connect(Item<QPushButton>(IDC_CLEAR_ALL), &QPushButton::clicked, this, [this] { OnClearAll(); });
  connect(Item<QPushButton>(IDC_TAKE), &QPushButton::clicked, this, [this] { OnTakeNames(); });
  // The list is watched for Enter, the editor for Up and Down; see eventFilter.
  list->installEventFilter(this);
  editor->installEventFilter(this);
}

QListWidget* CCustomNamesDlg::List() const { return Item<QListWidget>(IDC_LIST); }
QLineEdit* CCustomNamesDlg::Editor() const { return Item<QLineEdit>(IDC_EDITOR); }

bool CCustomNamesDlg::OnInitDialog() {
  for (int i = 0; i < kNames; ++i) {
    m_names[0][size_t(i)] = m_table.LookupInstrumentName(i, kCustomInstrumentSet);
    m_names[1][size_t(i)] = m_table.LookupDrumName(i, kCustomDrumSet);
  }
  m_nTab = 0;
  m_bEditing = false;
  auto* tabs = Item<QTabBar>(IDC_TABS);
  {
    // The first tab added becomes current and would signal OnTab; blocked, the list is filled
    // once, below.
    QSignalBlocker block(tabs);
    tabs->addTab(Str(kStrInstrumentsTab));
    tabs->addTab(Str(kStrDrumsTab));
  }
  FillList();
  return true;
}

QString CCustomNamesDlg::LineText(int line) const {
  const std::string& name = m_names[size_t(m_nTab)][size_t(line)];
  return QString::number(line + 1) + "\t" + FromWindows1252(name.data(), int(name.size()));
}

// Rebuilds the list and the set chooser for the current tab, keeping the selected row and the
// scroll position, so that clearing or taking names does not throw the user back to the top.
void CCustomNamesDlg::FillList() {
  QListWidget* list = List();
  const int selected = list->currentRow();
  const int top = list->count() ? list->row(list->itemAt(0, 0)) : 0;
  {
    // Clearing and reselecting would signal row changes on the way; UpdateButtons runs once at the
    // end instead.
    QSignalBlocker block(list);
    list->clear();
    for (int i = 0; i < kNames; ++i) list->addItem(LineText(i));
    list->setCurrentRow(selected);
    if (top > 0 && list->item(top)) list->scrollToItem(list->item(top), QAbstractItemView::PositionAtTop);
  }
  auto* systems = Item<QComboBox>(IDC_SYSTEMS);
  // The chosen position survives a change of tab as far as the shorter list allows: 4 on the
  // instrument tab becomes 3 on the drum tab. An empty box reports -1, taken as 0.
  const int chosen = std::max(systems->currentIndex(), 0);
  systems->clear();
  const int count = m_nTab == 0 ? kInstrumentSystems : kDrumSystems;
  const uint32_t first = m_nTab == 0 ? kStrFirstInstrumentSystem : kStrFirstDrumSystem;
  for (int s = 0; s < count; ++s) systems->addItem(Str(first + uint32_t(s)));
  systems->setCurrentIndex(std::min(chosen, count - 1));
  UpdateButtons();
}

void CCustomNamesDlg::UpdateButtons() {
  const bool line = List()->currentRow() >= 0;
  item(IDC_EDIT)->setEnabled(!m_bEditing && line);
  item(IDC_CLEAR)->setEnabled(!m_bEditing && line);
  // These work without a selected line, so only an open editor locks them.
  for (int id : {IDC_CLEAR_ALL, IDC_TAKE, IDC_SYSTEMS, IDC_TABS}) item(id)->setEnabled(!m_bEditing);
}

void CCustomNamesDlg::OnTab(int tab) {
  // Must come before m_nTab changes, since CommitEdit stores into the tab that m_nTab names.
  if (m_bEditing) CommitEdit();
  m_nTab = std::clamp(tab, 0, 1);
  FillList();
}

void CCustomNamesDlg::SelectLine(int line) { List()->setCurrentRow(line); }

void CCustomNamesDlg::StartEdit() {
  QListWidget* list = List();
  const int line = list->currentRow();
  if (line < 0) return;
  QListWidgetItem* it = list->item(line);
  // Scrolling moves the row, so its rectangle is read only afterwards.
  list->scrollToItem(it);
  const QRect r = list->visualItemRect(it);
  QLineEdit* editor = Editor();
  const int height = editor->sizeHint().height();
  // Centred on the row, whatever the two heights: a row from 40 to 59 has its centre at 49, and an
  // editor 24 high starts at 37.
  editor->setGeometry(r.left(), r.center().y() - height / 2, r.width(), height);
  const std::string& name = m_names[size_t(m_nTab)][size_t(line)];
  editor->setText(FromWindows1252(name.data(), int(name.size())));
  editor->selectAll();
  editor->show();
  editor->setFocus();
  list->setEnabled(false);
  editor->setEnabled(true);
  m_bEditing = true;
  UpdateButtons();
}

void CCustomNamesDlg::CommitEdit() {
  if (!m_bEditing) return;
  QListWidget* list = List();
  const int line = list->currentRow();
  if (line >= 0) {
    std::string name = ToWindows1252(Editor()->text());
    // The editor's own limit counts characters before the conversion; this one holds for the bytes
    // stored.
    if (name.size() > size_t(kMaxName)) name.resize(size_t(kMaxName));
    m_names[size_t(m_nTab)][size_t(line)] = name;
    list->item(line)->setText(LineText(line));
  }
  // Closes the editor for both outcomes; here the text has already been stored.
  CancelEdit();
}

void CCustomNamesDlg::CancelEdit() {
  if (!m_bEditing) return;
  Editor()->hide();
  List()->setEnabled(true);
  List()->setFocus();
  m_bEditing = false;
  UpdateButtons();
}

// The range is checked first, so Down on the last line leaves the editor open with its text not
// yet stored. The commit precedes SelectLine because it writes to the current row.
void CCustomNamesDlg::MoveEdit(int step) {
  const int line = List()->currentRow();
  if (!m_bEditing || line + step < 0 || line + step >= kNames) return;
  CommitEdit();
  SelectLine(line + step);
  StartEdit();
}

void CCustomNamesDlg::OnClear() {
  const int line = List()->currentRow();
  if (m_bEditing || line < 0) return;
  m_names[size_t(m_nTab)][size_t(line)].clear();
  List()->item(line)->setText(LineText(line));
}

void CCustomNamesDlg::OnClearAll() {
  if (m_bEditing) return;
  for (std::string& name : m_names[size_t(m_nTab)]) name.clear();
  FillList();
}

void CCustomNamesDlg::OnTakeNames() {
  if (m_bEditing) return;
  const int system = std::max(Item<QComboBox>(IDC_SYSTEMS)->currentIndex(), 0);
  // The chooser's position is itself the instrument set number, while drum sets are numbered from
  // kNameSetGeneralMidiDrums on. All 128 names of the tab are replaced, those typed by hand
  // included.
  for (int i = 0; i < kNames; ++i)
    m_names[size_t(m_nTab)][size_t(i)] = m_nTab == 0 ? m_table.LookupInstrumentName(i, system)
                                                     : m_table.LookupDrumName(i, system + kNameSetGeneralMidiDrums);
  FillList();
}

void CCustomNamesDlg::OnOK() {
  if (m_bEditing) {
    CommitEdit();  // Enter in the editor takes its text; the dialog stays
    return;
  }
  // Both tables are written, not just the tab on view.
  for (int i = 0; i < kNames; ++i) {
    m_table.SetCustomInstrumentName(i, m_names[0][size_t(i)]);
    m_table.SetCustomDrumName(i, m_names[1][size_t(i)]);
  }
  CDialog::OnOK();
}

// With the editor open this drops its text and keeps the dialog; otherwise the dialog closes and
// the working names go with it.
void CCustomNamesDlg::OnCancel() {
  if (m_bEditing) {
    CancelEdit();
    return;
  }
  CDialog::OnCancel();
}

bool CCustomNamesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == Editor() && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      MoveEdit(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
    // Kept from the dialog, where Enter could count as OK.
    if (watched == List() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      StartEdit();
      return true;
    }
  }
  return CDialog::eventFilter(watched, event);
}

}  // namespace vuvoze
