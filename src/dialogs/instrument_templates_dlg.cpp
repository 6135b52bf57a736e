/*
 * Edits a private copy of a score's instrument templates in a list whose cells are edited in
 * place. BeginEdit lays a shared line edit or combo box over a cell; OnOK writes its value into
 * m_Table and EndEdit hides it, after which Fill rebuilds the rows from the table. Row colours
 * take another path: the colour bar reads and changes them in the list items, and the table
 * receives them when OnOK closes the dialog. A non-negative m_nColumn marks an open edit, so
 * operations that refill a combo or the list end that edit first.
 */
#include "dialogs/instrument_templates_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "midi/instrument_names.h"
#include "structure/instrument_file.h"
#include "structure/instrument_text.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr int kMaxTemplates = kMaxInstruments;
constexpr int kTransposeItems = 49;  // item i: 24 - i semitones
constexpr int kTransposeTop = 24;
constexpr int kAbbreviationFromName = 3;
constexpr int kFirstDrumNaming = 6;
// The colour is kept as item data on column 0 under a role the list does not draw itself; the
// colour bar paints it.
constexpr int kColourRole = Qt::UserRole;
const QColor kDrumRow(255, 0, 0);

// The red component sits in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green
// 128, blue 255.
QColor ColourOf(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// The stripe of row colours beside the list: each visible row's colour at its height; a
// click selects the row, a double click chooses its colour.
class CColorBar : public QWidget {
 public:
  CColorBar(CInstrumentTemplatesDlg& dlg, QTreeWidget& list, QWidget* parent)
      : QWidget(parent), m_dlg(dlg), m_list(list) {
    setFixedWidth(16);
  }

 protected:
  int RowAt(int y) const {
    // The bar and the list are siblings: map through the screen.
    const QPoint inList = m_list.viewport()->mapFromGlobal(mapToGlobal(QPoint(0, y)));
    // Only the height matters, so a fixed x just inside the viewport is used. Below the last row
    // there is no item and the result is -1, which both mouse handlers ignore.
    QTreeWidgetItem* item = m_list.itemAt(QPoint(1, inList.y()));
    return item ? m_list.indexOfTopLevelItem(item) : -1;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int row = 0; row < m_list.topLevelItemCount(); ++row) {
      QRect r = m_list.visualItemRect(m_list.topLevelItem(row));
      if (r.isEmpty()) continue;
      r.moveTopLeft(mapFromGlobal(m_list.viewport()->mapToGlobal(r.topLeft())));
      // Rows come top to bottom, so once one reaches past the bar's bottom edge the later ones lie
      // lower still and painting can stop.
      if (r.bottom() > height()) break;
      p.fillRect(QRect(4, r.top() + 3, width() - 8, r.height() - 2), ColourOf(m_dlg.RowColour(row)));
    }
    p.setPen(palette().dark().color());
    // A one-pixel pen draws the right and bottom edges one pixel outside the given rectangle, so
    // it is shrunk by one to keep them inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int row = RowAt(e->position().toPoint().y());
    if (row >= 0) m_dlg.SelectRow(row);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const int row = RowAt(e->position().toPoint().y());
    if (row < 0) return;
    // A dismissed colour chooser gives an empty optional and leaves the row as it was. The mask
    // keeps just the three bytes ColourOf reads.
    if (const std::optional<uint32_t> c = ScoreDialogs().ChooseColor(m_dlg.RowColour(row)))
      m_dlg.SetRowColour(row, *c & 0xFFFFFF);
  }

 private:
  CInstrumentTemplatesDlg& m_dlg;
  QTreeWidget& m_list;
};

}  // namespace

// The table is copied, so edits stay in m_Table until the caller takes them; the names are held by
// reference and must outlive the dialog.
CInstrumentTemplatesDlg::CInstrumentTemplatesDlg(const InstrumentTemplateTable& table, const CInstrumentNames& names,
                                                 QWidget* parent)
    : CDialog(parent), m_Table(table), m_names(names) {
  setWindowTitle("Instrument Templates");
  auto* layout = new QVBoxLayout(this);
  auto* listRow = new QHBoxLayout;
  m_pList = new QTreeWidget(this);
  m_pList->setColumnCount(4);
  m_pList->setHeaderLabels({"Name", "Abbr", "Instrument", "Transpose"});
  m_pList->setRootIsDecorated(false);
  m_pList->setMinimumSize(420, 260);
  m_pColourBar = new CColorBar(*this, *m_pList, this);
  listRow->addWidget(m_pColourBar);
  listRow->addWidget(m_pList, 1);
  layout->addLayout(listRow, 1);
  AddItem(kTemplateList, m_pList);
  AddItem(kTemplateColourBar, m_pColourBar);

  // One editor of each kind serves all rows. They are children of the list's viewport, so the row
  // rectangles from visualItemRect can be used for their geometry directly, and clearing the
  // list's items does not delete them.
  auto* name = new QLineEdit(m_pList->viewport());
  auto* program = new QComboBox(m_pList->viewport());
  auto* drum = new QComboBox(m_pList->viewport());
  auto* transpose = new QComboBox(m_pList->viewport());
  // Items run downwards from 24 to -24: index 0 is 24, index 24 is 0 and index 48 is -24.
  for (int i = 0; i < kTransposeItems; ++i) transpose->addItem(QString::number(kTransposeTop - i));
  for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(program), static_cast<QWidget*>(drum),
                     static_cast<QWidget*>(transpose)})
    w->hide();
  AddItem(kTemplateNameEdit, name);
  AddItem(kTemplateProgramCombo, program);
  AddItem(kTemplateDrumCombo, drum);
  AddItem(kTemplateTransposeCombo, transpose);
  QObject::connect(name, &QLineEdit::returnPressed, this, [this] { OnOK(); });

  auto* options = new QHBoxLayout;
  auto* naming = new QComboBox(this);
  naming->addItems({"GM", "MT32", "RolandGS", "YamahaXG", "Numeric", "Custom"});
  auto* drumNaming = new QComboBox(this);
  drumNaming->addItems({"None", "GM", "RolandGS", "YamahaXG", "Numeric", "Custom"});
  drumNaming->hide();
  AddItem(kTemplateNamingCombo, naming);
  AddItem(kTemplateDrumNamingCombo, drumNaming);
  options->addWidget(naming);
  auto* future = new QCheckBox("Apply these settings in for all future files", this);
  AddItem(kTemplateSaveForFuture, future);
  options->addWidget(future);
  layout->addLayout(options);

  QDialogButtonBox* buttons = AddOkCancelRow(layout);
  auto button = [&](int id, const char* text, auto handler) {
    auto* b = new QPushButton(text, this);
    // Without this, a push button in a dialog becomes auto-default, and Return could press it when
    // it has the focus.
    b->setAutoDefault(false);
    buttons->addButton(b, QDialogButtonBox::ActionRole);
    AddItem(id, b);
    QObject::connect(b, &QPushButton::clicked, this, handler);
  };
  button(kTemplateAdd, "&Add", [this] { OnAdd(); });
  button(kTemplateDefault, "&Default", [this] { OnDefault(); });
  button(kTemplateResetDefault, "&Reset Default", [this] { OnResetDefault(); });
  button(kTemplateInstrumentSettings, "&Instrument Settings", [this] { OnInstrumentSettings(); });

  QObject::connect(m_pList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (Editing()) OnOK();
    BeginEdit(column, m_pList->indexOfTopLevelItem(item));
  });
  QObject::connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { m_pColourBar->update(); });
}

// Both naming combos get their index before the signals are connected, so the setters do not run
// early; they are then called explicitly to fill the name combos and the list. The initial row is
// selected after that, because Fill falls back to row 0 while nothing is selected. OnAdd comes
// last since it leaves an editor open, which a setter would close.
bool CInstrumentTemplatesDlg::OnInitDialog() {
  Item<QComboBox>(kTemplateNamingCombo)->setCurrentIndex(m_Table.m_nNameSet);
  // Drum systems are numbered from 6 while combo items start at 0: system 7 is item 1, and the
  // handler below adds the 6 back.
  Item<QComboBox>(kTemplateDrumNamingCombo)->setCurrentIndex(m_Table.m_nDrumNameSet - kFirstDrumNaming);
  QObject::connect(Item<QComboBox>(kTemplateNamingCombo), &QComboBox::currentIndexChanged, this,
                   [this](int i) { SetNamingSystem(i); });
  QObject::connect(Item<QComboBox>(kTemplateDrumNamingCombo), &QComboBox::currentIndexChanged, this,
                   [this](int i) { SetDrumNamingSystem(i + kFirstDrumNaming); });
  SetNamingSystem(m_Table.m_nNameSet);
  SetDrumNamingSystem(m_Table.m_nDrumNameSet);
  SelectRow(m_nInitialRow);
  item(kTemplateInstrumentSettings)->setEnabled(bool(m_fnInstrumentSettings));
  if (m_bAddAtStart) OnAdd();
  return true;
}

void CInstrumentTemplatesDlg::OnInstrumentSettings() {
  if (!m_fnInstrumentSettings) return;
  m_fnInstrumentSettings();
  // Setting the system it already has is a way to rebuild the program combo and all rows from
  // m_names after the callback.
  SetNamingSystem(m_Table.m_nNameSet);
}

std::string CInstrumentTemplatesDlg::CellText(int row, int column) const {
  if (row < 0 || row >= m_Table.Count()) return {};
  const InstrumentEntry& e = m_Table.m_aEntry[row];
  switch (column) {
    case kTemplateColumnName:
      return m_Table.GetName(row);
    case kTemplateColumnAbbr:
      return m_Table.GetAbbreviation(row);
    case kTemplateColumnInstrument:
      return e.m_bDrum ? GetDrumText(m_Table, row, m_names) : GetInstrumentText(m_Table, row, m_names);
    case kTemplateColumnTranspose:
      return e.m_bDrum ? std::string() : std::to_string(e.m_nTransposition);
    default:
      return {};
  }
}

// Gives 0 for a row without a list item, which is the same value as black.
uint32_t CInstrumentTemplatesDlg::RowColour(int row) const {
  QTreeWidgetItem* item = m_pList->topLevelItem(row);
  return item ? item->data(0, kColourRole).toUInt() : 0;
}

void CInstrumentTemplatesDlg::SetRowColour(int row, uint32_t colour) {
  if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) item->setData(0, kColourRole, colour);
  m_pColourBar->update();
}

void CInstrumentTemplatesDlg::SelectRow(int row) {
  if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) m_pList->setCurrentItem(item);
  m_pColourBar->update();
}

int CInstrumentTemplatesDlg::SelectedRow() const {
  QTreeWidgetItem* item = m_pList->currentItem();
  return item ? m_pList->indexOfTopLevelItem(item) : -1;
}

// Rebuilds every row from the table and selects keepRow, or row 0 when keepRow is out of range.
// Any open edit must be ended before, as the rows under the editor are replaced.
void CInstrumentTemplatesDlg::Fill(int keepRow) {
  // Colours live in the items until OK: keep those of the rows that stay.
  std::vector<uint32_t> colours;
  // Read before clear(), which deletes the items holding the colours.
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i) colours.push_back(RowColour(i));
  m_pList->clear();
  for (int i = 0; i < m_Table.Count(); ++i) {
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < 4; ++c) item->setText(c, QString::fromLatin1(CellText(i, c)));
    // Colours are matched by row number. With three rows listed and four in the table, rows 0 to 2
    // keep their item colours and row 3 takes the table's. A caller that wants all colours from
    // the table empties the list first.
    item->setData(0, kColourRole, i < int(colours.size()) ? colours[size_t(i)] : m_Table.m_aEntry[i].m_dwColor);
    if (m_Table.m_aEntry[i].m_bDrum)
      for (int c = 0; c < 4; ++c) item->setForeground(c, kDrumRow);
    m_pList->addTopLevelItem(item);
  }
  SelectRow(keepRow >= 0 && keepRow < m_Table.Count() ? keepRow : 0);
  // Also turns the button back on after BeginEdit disabled it, unless the table is full.
  item(kTemplateAdd)->setEnabled(m_Table.Count() < kMaxTemplates);
}

void CInstrumentTemplatesDlg::SetNamingSystem(int system) {
  // Must come before the combo is cleared: clearing drops its current index to -1, and an open
  // program edit would then store that as the program.
  if (Editing()) OnOK();
  m_Table.m_nNameSet = int16_t(system);
  auto* combo = Item<QComboBox>(kTemplateProgramCombo);
  combo->clear();
  for (int p = 0; p < 128; ++p) combo->addItem(QString::fromLatin1(GetInstrumentNameString(m_names, p, system)));
  Fill(SelectedRow());
}

void CInstrumentTemplatesDlg::SetDrumNamingSystem(int system) {
  // As in SetNamingSystem, an open drum edit has to be stored while its combo still holds the
  // chosen key.
  if (Editing()) OnOK();
  m_Table.m_nDrumNameSet = int16_t(system);
  auto* combo = Item<QComboBox>(kTemplateDrumCombo);
  combo->clear();
  for (int k = 0; k < 128; ++k) combo->addItem(QString::fromLatin1(GetDrumNameString(m_names, k, system)));
  Fill(SelectedRow());
}

void CInstrumentTemplatesDlg::OnAdd() {
  if (m_Table.Count() >= kMaxTemplates) return;
  if (Editing()) OnOK();
  const int row = m_Table.Add();
  if (row < 0) return;
  // The abbreviation starts as the first three characters of the new name; "Violin" would give
  // "Vio". A shorter name is used whole.
  m_Table.SetAbbreviation(row, m_Table.GetName(row).substr(0, kAbbreviationFromName));
  m_Table.m_aEntry[row].m_bDrum = 0;
  m_Table.m_aEntry[row].m_dwColor = 0;
  Fill(row);
  SetRowColour(row, 0);
  // Comes after Fill, which rebuilds the rows the editor is placed on and would enable the Add
  // button again.
  BeginEdit(kTemplateColumnName, row);
}

void CInstrumentTemplatesDlg::OnDefault() {
  // Uses EndEdit rather than OnOK: the pending value is dropped, since the whole table is about to
  // be replaced.
  if (Editing()) EndEdit();
  const int row = SelectedRow();
  // The file is written here only when it could not be loaded; the built-in table then takes its
  // place.
  if (!LoadInstrumentTemplateFile(&m_Table)) {
    LoadDefaultInstruments(&m_Table);
    SaveInstrumentTemplateFile(m_Table);
  }
  // Emptying the list leaves Fill no old colours to keep, so the loaded table's colours appear.
  // The selected row was noted beforehand because this loses it.
  m_pList->clear();
  Fill(row > 0 ? row : 0);
}

void CInstrumentTemplatesDlg::OnResetDefault() {
  if (Editing()) EndEdit();
  const int row = SelectedRow();
  LoadDefaultInstruments(&m_Table);
  SaveInstrumentTemplateFile(m_Table);
  m_pList->clear();
  Fill(row > 0 ? row : 0);
}

// Indexes the table by row for the last two columns, so the row must be valid; BeginEdit checks it
// first. A null result means the cell cannot be edited.
QWidget* CInstrumentTemplatesDlg::EditorOf(int column, int row) const {
  switch (column) {
    case kTemplateColumnName:
    case kTemplateColumnAbbr:
      return item(kTemplateNameEdit);
    case kTemplateColumnInstrument:
      return item(m_Table.m_aEntry[row].m_bDrum ? kTemplateDrumCombo : kTemplateProgramCombo);
    case kTemplateColumnTranspose:
      return m_Table.m_aEntry[row].m_bDrum ? nullptr : item(kTemplateTransposeCombo);
    default:
      return nullptr;
  }
}

// Callers end an open edit first: this overwrites m_nColumn and m_nRow, and an earlier editor of
// another kind would stay visible.
bool CInstrumentTemplatesDlg::BeginEdit(int column, int row) {
  if (row < 0 || row >= m_Table.Count()) return false;
  QWidget* editor = EditorOf(column, row);
  if (!editor) return false;
  const InstrumentEntry& e = m_Table.m_aEntry[row];
  if (column == kTemplateColumnName || column == kTemplateColumnAbbr) {
    auto* edit = static_cast<QLineEdit*>(editor);
    // The limit is set before the text, since the line edit is shared and a limit left from an
    // abbreviation could cut a longer name.
    edit->setMaxLength(column == kTemplateColumnName ? kMaxTemplateNameChars : kMaxTemplateShortChars);
    edit->setText(QString::fromLatin1(column == kTemplateColumnName ? m_Table.GetName(row) : m_Table.GetAbbreviation(row)));
    edit->selectAll();
  } else if (column == kTemplateColumnInstrument) {
    static_cast<QComboBox*>(editor)->setCurrentIndex(e.m_nProgram);
  } else {
    // The list runs downwards, so a transposition of 2 selects item 22, and OnOK turns it back
    // with 24 - 22 = 2.
    static_cast<QComboBox*>(editor)->setCurrentIndex(kTransposeTop - e.m_nTransposition);
  }
  m_nColumn = column;
  m_nRow = row;
  QTreeWidgetItem* it = m_pList->topLevelItem(row);
  const QRect cell = m_pList->visualItemRect(it);
  editor->setGeometry(m_pList->header()->sectionPosition(column), cell.top(), m_pList->header()->sectionSize(column),
                      cell.height() + 4);
  editor->show();
  editor->setFocus();
  item(kTemplateAdd)->setEnabled(false);
  return true;
}

void CInstrumentTemplatesDlg::EndEdit() {
  // The editor is looked up from m_nColumn and m_nRow, so it is hidden before they are reset. Fill
  // then shows what the table holds, which is the old value if nothing was stored.
  if (QWidget* editor = Editing() ? EditorOf(m_nColumn, m_nRow) : nullptr) editor->hide();
  const int row = m_nRow;
  m_nColumn = m_nRow = -1;
  Fill(row);
}

void CInstrumentTemplatesDlg::OnOK() {
  if (Editing()) {
    QWidget* editor = EditorOf(m_nColumn, m_nRow);
    InstrumentEntry& e = m_Table.m_aEntry[m_nRow];
    switch (m_nColumn) {
      case kTemplateColumnName:
        m_Table.SetName(m_nRow, static_cast<QLineEdit*>(editor)->text().toLatin1().toStdString());
        break;
      case kTemplateColumnAbbr:
        m_Table.SetAbbreviation(m_nRow, static_cast<QLineEdit*>(editor)->text().toLatin1().toStdString());
        break;
      case kTemplateColumnInstrument:
        e.m_nProgram = int16_t(static_cast<QComboBox*>(editor)->currentIndex());
        break;
      default:
        e.m_nTransposition = int16_t(kTransposeTop - static_cast<QComboBox*>(editor)->currentIndex());
        break;
    }
    EndEdit();
    return;
  }
  // Colours go into the table before the save below, so that the file includes them.
  for (int i = 0; i < m_Table.Count(); ++i) m_Table.m_aEntry[i].m_dwColor = RowColour(i);
  const int row = SelectedRow();
  m_bHasSelection = row >= 0;
  m_strSelectedName = row >= 0 ? m_Table.GetName(row) : std::string();
  // If the file cannot be written the dialog stays open.
  if (Item<QCheckBox>(kTemplateSaveForFuture)->isChecked() && !SaveInstrumentTemplateFile(m_Table)) return;
  EndDialog(IDC_OK);
}

void CInstrumentTemplatesDlg::OnCancel() {
  if (Editing()) {
    EndEdit();
    return;
  }
  // Closing this way does not undo a template file already written by OnDefault or OnResetDefault.
  EndDialog(IDC_CANCEL);
}

}  // namespace vuvoze
