/*
 * Edits a private copy of the stave template table in a tree list, one cell at a time. A double
 * click leads to BeginEdit, which places a line edit over the cell and records its column and row;
 * OnOK then stores the value, or ends the dialog if no cell is open. The list is rebuilt from the
 * table by Fill after a change, so the table is the one source of what is shown. The caller reads
 * m_Templates afterwards.
 */
#include "dialogs/stave_templates_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>

namespace vuvoze {
namespace {

// The ranges of the edited columns: height, lines, line distance.
constexpr int kMaxHeight = 300, kMaxLines = 8, kMaxDistance = 100;
constexpr int kColumnHeight = 1, kColumnLines = 2, kColumnDistance = 3;

// Returns a reference, so BeginEdit reads and OnOK writes through the same mapping. A column other
// than height or lines falls through to m_nThird, so callers must pass 1 to 3.
int16_t& Field(StaveTemplate& t, int column) {
  return column == kColumnHeight ? t.m_nHeight : column == kColumnLines ? t.m_nLines : t.m_nThird;
}
int MaxOf(int column) { return column == kColumnHeight ? kMaxHeight : column == kColumnLines ? kMaxLines : kMaxDistance; }

}  // namespace

CStaveTemplatesDlg::CStaveTemplatesDlg(const StaveTemplateTable& templates, QWidget* parent)
    : CDialog(parent), m_Templates(templates) {
  setWindowTitle("Stave Templates");
  auto* layout = new QVBoxLayout(this);
  m_pList = new QTreeWidget(this);
  m_pList->setColumnCount(4);
  m_pList->setHeaderLabels({"Stave ID", "Height", "Lines", "LineDistance"});
  m_pList->setRootIsDecorated(false);
  m_pList->setMinimumSize(320, 200);
  layout->addWidget(m_pList);
  AddItem(kStaveTemplateList, m_pList);
  // The edit is a child of the viewport because visualItemRect gives viewport coordinates, which
  // BeginEdit uses to place it.
  m_pEdit = new QLineEdit(m_pList->viewport());
  m_pEdit->hide();
  AddItem(kStaveTemplateEdit, m_pEdit);
  auto* add = new QPushButton("&Add", this);
  add->setAutoDefault(false);
  AddItem(kStaveTemplateAdd, add);
  QObject::connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    BeginEdit(column, m_pList->indexOfTopLevelItem(item));
  });
  QObject::connect(m_pEdit, &QLineEdit::returnPressed, this, [this] { OnOK(); });
  AddOkCancelRow(layout)->addButton(add, QDialogButtonBox::ActionRole);
}

bool CStaveTemplatesDlg::OnInitDialog() {
  Fill();
  return true;
}

// Fill splits this text at its tabs, so the fields must keep the order of the header labels. A
// first row with height 100, 5 lines and distance 25 gives 1, 100, 5 and 25.
std::string CStaveTemplatesDlg::GetItemText(int row) const {
  if (row < 0 || row >= m_Templates.Count()) return {};
  const StaveTemplate& t = m_Templates.m_aTemplate[row];
  char text[64];
  std::snprintf(text, sizeof text, "%d\t%d\t%d\t%d", row + 1, t.m_nHeight, t.m_nLines, t.m_nThird);
  return text;
}

// Clearing the list also loses the current row; OnAdd and OnOK set it again afterwards.
void CStaveTemplatesDlg::Fill() {
  m_pList->clear();
  for (int i = 0; i < m_Templates.Count(); ++i)
    m_pList->addTopLevelItem(new QTreeWidgetItem(QString::fromStdString(GetItemText(i)).split('\t')));
  item(kStaveTemplateAdd)->setEnabled(m_Templates.Count() < kMaxStaveTemplates);
}

void CStaveTemplatesDlg::OnAdd() {
  // A negative result means that no template was added, so the list stays as it is.
  if (m_Templates.AddDefault() < 0) return;
  Fill();
  m_pList->setCurrentItem(m_pList->topLevelItem(m_Templates.Count() - 1));
}

bool CStaveTemplatesDlg::Editing() const { return m_nColumn >= 0; }

// The checks come before any state is set, so a refused cell leaves the dialog out of editing
// mode.
bool CStaveTemplatesDlg::BeginEdit(int column, int row) {
  if (row < 0 || row >= m_Templates.Count() || column < kColumnHeight || column > kColumnDistance) return false;
  StaveTemplate& t = m_Templates.m_aTemplate[row];
  // A shape without line distance keeps its lines: only its height can change.
  if (column != kColumnHeight && t.m_nThird == 0) return false;
  m_nColumn = column;
  m_nRow = row;
  QTreeWidgetItem* it = m_pList->topLevelItem(row);
  m_pEdit->setText(QString::number(Field(t, column)));
  // The item's rectangle covers the whole row; intersecting it with a very tall strip as wide as
  // the column leaves just the cell.
  m_pEdit->setGeometry(m_pList->visualItemRect(it).intersected(
      QRect(m_pList->header()->sectionPosition(column), 0, m_pList->header()->sectionSize(column), 1 << 20)));
  m_pEdit->show();
  m_pEdit->selectAll();
  m_pEdit->setFocus();
  m_pList->setEnabled(false);
  return true;
}

void CStaveTemplatesDlg::OnOK() {
  if (!Editing()) {
    EndDialog(IDC_OK);
    return;
  }
  int value = 0;
  // The full int range is accepted here so that the next step can clamp the number instead of
  // refusing it. If reading fails, the edit stays open and nothing is stored.
  if (!ReadInt(kStaveTemplateEdit, INT_MIN, INT_MAX, &value)) return;
  // A height of 500 becomes 300, 12 lines become 8 and 0 becomes 1. Clamping before the cast keeps
  // the value within int16_t, and the lower limit of 1 means a line distance cannot be edited to
  // 0, which would lock the row's lines and distance.
  Field(m_Templates.m_aTemplate[m_nRow], m_nColumn) = int16_t(std::clamp(value, 1, MaxOf(m_nColumn)));
  // The row is saved because m_nRow is reset to leave editing mode, and Fill drops the list's
  // current item.
  const int row = m_nRow;
  m_nColumn = m_nRow = -1;
  m_pEdit->hide();
  m_pList->setEnabled(true);
  Fill();
  m_pList->setCurrentItem(m_pList->topLevelItem(row));
}

}  // namespace vuvoze
