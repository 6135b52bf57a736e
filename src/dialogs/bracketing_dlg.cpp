/*
 * Shows a score-part's staves as rows with group bars and edits the group bits packed in each
 * staff's word. The buttons change those words through the staff group functions, AfterChange then
 * mends or derives what depends on them, and a repaint lets GroupDelegate read the words afresh.
 * The delegate keeps no copy of its own, so a change to the list needs just a viewport update. OK
 * tests a copy of the list and closes the dialog when no row is found wrong.
 */
#include "dialogs/bracketing_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrGroupError = 118;  // "Error at part %1 (\"%2\")"
constexpr int kItemHeight = 24;
constexpr int kNumberRight = 32, kNameLeft = 40, kTextTop = 6;
constexpr int kFieldBits = 4;
// Bit 0 marks a member, bit 1 the group's first row and bit 2 its last; a group of one row has all
// three, 1 + 2 + 4 = 7.
constexpr int kMember = 1, kBegin = 3, kEnd = 5, kLone = 7;
// The three bars of a row: the inset of each from the row's rectangle (left, top, right) and
// its colour; the barline bar keeps only its right edge's width.
struct Marker {
  StaffGroupKind kind;
  int insetX, insetY, extraRight;
  QColor colour;
  int width;  // 0: all of the inset rectangle
};
const Marker kMarkers[] = {
    {kBraceGroup, 8, 2, 6, QColor(255, 255, 0), 0},
    {kGrandStaffGroup, 12, 5, 6, QColor(0, 255, 0), 0},
    {kBarlineGroup, 6, 2, 0, QColor(255, 255, 255), 3},
};

// Each kind owns four bits of the word, of which the lower three are read. For a kind whose value
// is 1, the word 0x0053 gives (0x53 >> 4) & 7 = 5, the last row of a group.
int FieldOf(uint16_t w, StaffGroupKind kind) { return (w >> (int(kind) * kFieldBits)) & 7; }

// Draws the rows: a bar per grouping that runs on into the rows of the same group, then the
// staff's number and name.
class GroupDelegate : public QStyledItemDelegate {
 public:
  GroupDelegate(const CBracketingDlg& dlg, QObject* parent) : QStyledItemDelegate(parent), m_dlg(dlg) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kItemHeight};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    // A row past the end of the staff list gets an empty word and so no bars.
    const uint16_t word = row < m_dlg.m_Staves.m_List.Count() ? m_dlg.m_Staves.m_List.m_aEntry[row].m_wGroups : 0;
    for (const Marker& m : kMarkers) {
      // The right inset is insetX plus extraRight: the brace bar starts 8 pixels from the left and
      // stops 14 from the right, which leaves room for the grand staff bar inside it (12 and 18).
      QRect bar = r.adjusted(m.insetX, m.insetY, -m.insetX - m.extraRight, -m.insetY);
      // QRect's right edge is inclusive, hence the + 1: a width of 3 keeps the last three pixel
      // columns.
      if (m.width) bar.setLeft(bar.right() - m.width + 1);
      const int v = FieldOf(word, m.kind);
      if (!(v & kMember)) continue;
      // A member bar runs from the row's top to its bottom; a group's first row starts at the
      // bar's top, its last ends at the bar's bottom.
      const int top = v == kBegin || v == kLone ? bar.top() : r.top();
      const int bottom = v == kEnd || v == kLone ? bar.bottom() : r.bottom();
      const QRect fill(bar.left(), top, bar.width(), bottom - top + 1);
      p->fillRect(fill, selected ? option.palette.highlight().color() : m.colour);
      p->setPen(Qt::black);
      // The sides are drawn on every member row but the caps just at a group's ends, so that
      // neighbouring rows join into one bar.
      p->drawLine(fill.topLeft(), fill.bottomLeft());
      p->drawLine(fill.topRight(), fill.bottomRight());
      if (v == kBegin || v == kLone) p->drawLine(fill.topLeft(), fill.topRight());
      if (v == kEnd || v == kLone) p->drawLine(fill.bottomLeft(), fill.bottomRight());
    }
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QString text = QString::fromStdString(m_dlg.GetItemText(row));
    // The text is split at its first tab only, so a name that itself holds a tab stays whole.
    const QString number = text.section('\t', 0, 0), name = text.section('\t', 1);
    const int baseline = r.top() + kTextTop + p->fontMetrics().ascent();
    // Numbers are right-aligned to kNumberRight: one 14 pixels wide starts 18 from the row's left.
    p->drawText(r.left() + kNumberRight - p->fontMetrics().horizontalAdvance(number), baseline, number);
    p->drawText(r.left() + kNameLeft, baseline, name);
    p->restore();
  }

 private:
  const CBracketingDlg& m_dlg;
};

}  // namespace

CBracketingDlg::CBracketingDlg(const PartStaves& staves, const InstrumentTable* instruments, QWidget* parent)
    : CDialog(parent), m_Staves(staves), m_pInstruments(instruments) {
  setWindowTitle("Bracketing Options");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  m_pList = new QListWidget(this);
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The delegate refers to this dialog and is owned by the list, a child of the dialog, so it does
  // not outlive what it reads.
  m_pList->setItemDelegate(new GroupDelegate(*this, m_pList));
  m_pList->setMinimumSize(260, 240);
  AddItem(kBracketList, m_pList);
  grid->addWidget(m_pList, 0, 0, 8, 1);
  const struct {
    int id;
    const char* text;
    std::function<void()> action;
  } buttons[] = {
      {kBraceSet, "[ Set Sel ]", [this] { OnSetGroup(kBraceGroup); }},
      {kBraceClear, "[ Clear Sel ]", [this] { OnClearGroup(kBraceGroup); }},
      {kGrandStaffSet, "{ Set Sel }", [this] { OnSetGroup(kGrandStaffGroup); }},
      {kGrandStaffClear, "{ Clear Sel }", [this] { OnClearGroup(kGrandStaffGroup); }},
      {kBarlineSet, "| Set Sel |", [this] { OnSetGroup(kBarlineGroup); }},
      {kBarlineClearAll, "| Clear All |", [this] { OnClearAllBarlines(); }},
      {kClearSelectedParts, "&Clear Selected Parts", [this] { OnClearSelected(); }},
  };
  int row = 0;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.text, this);
    // Without this, Enter could press a focused group button instead of OK.
    button->setAutoDefault(false);
    AddItem(b.id, button);
    QObject::connect(button, &QPushButton::clicked, this, b.action);
    grid->addWidget(button, row++, 1);
  }
  auto* breakBox = new QCheckBox("Brea&k Barline by Brackets", this);
  auto* correction = new QCheckBox("Groups &Correction", this);
  AddItem(kBreakByBrackets, breakBox);
  AddItem(kGroupsCorrection, correction);
  grid->addWidget(breakBox, 8, 0);
  grid->addWidget(correction, 8, 1);
  // Connected to clicked, which setChecked does not emit; the setters can therefore update their
  // own box without being called again.
  QObject::connect(breakBox, &QCheckBox::clicked, this, [this](bool on) { SetBreakByBrackets(on); });
  QObject::connect(correction, &QCheckBox::clicked, this, [this](bool on) { SetCorrection(on); });
  QObject::connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  layout->addLayout(grid);
  AddOkCancelRow(layout);
}

bool CBracketingDlg::OnInitDialog() {
  CleanStaffGroups(List());
  m_pList->clear();
  for (int i = 0; i < List().Count(); ++i) m_pList->addItem(QString::fromStdString(GetItemText(i)));
  // Correction starts switched on at each opening, while m_bBreakByBrackets is public and shows
  // what the caller put there.
  m_bCorrection = true;
  Item<QCheckBox>(kGroupsCorrection)->setChecked(true);
  Item<QCheckBox>(kBreakByBrackets)->setChecked(m_bBreakByBrackets);
  UpdateButtons();
  return true;
}

std::string CBracketingDlg::GetItemText(int row) const {
  if (row < 0 || row >= m_Staves.m_List.Count()) return {};
  const int staff = m_Staves.m_List.m_aEntry[row].m_nPartStaff;
  char number[16];
  std::snprintf(number, sizeof number, "%d", staff + 1);
  return std::string(number) + "\t" + m_Staves.GetStaffName(staff, m_pInstruments);
}

void CBracketingDlg::Select(const std::vector<int>& rows) {
  m_pList->clearSelection();
  // Row numbers outside the list yield no item and are skipped.
  for (int r : rows)
    if (QListWidgetItem* it = m_pList->item(r)) it->setSelected(true);
  UpdateButtons();
}

std::vector<int> CBracketingDlg::Selected() const {
  std::vector<int> rows;
  for (int r = 0; r < m_pList->count(); ++r)
    if (m_pList->item(r)->isSelected()) rows.push_back(r);
  return rows;
}

void CBracketingDlg::UpdateButtons() {
  const bool any = !Selected().empty();
  for (int id : {kBraceSet, kGrandStaffSet, kBraceClear, kGrandStaffClear, kClearSelectedParts}) item(id)->setEnabled(any);
  // With the break option on, barline groups are derived from the other two kinds and a manual
  // setting would be overwritten, so both barline buttons are greyed.
  item(kBarlineSet)->setEnabled(any && !m_bBreakByBrackets);
  item(kBarlineClearAll)->setEnabled(!m_bBreakByBrackets);
}

void CBracketingDlg::AfterChange(bool barlineSet) {
  // The brackets are mended first because the barline groups may be derived from them. Completing
  // the barline groups is left to the case where the user has just set one and nothing is derived.
  if (m_bCorrection) CheckBracketGroups(List(), true);
  if (m_bBreakByBrackets)
    DeriveBarlineGroups(List());
  else if (barlineSet)
    CompleteBarlineGroups(List());
  m_pList->viewport()->update();
}

void CBracketingDlg::OnSetGroup(StaffGroupKind kind) {
  const std::vector<int> rows = Selected();
  if (rows.empty() || (kind == kBarlineGroup && m_bBreakByBrackets)) return;
  SetStaffGroup(List(), rows, kind);
  AfterChange(kind == kBarlineGroup);
}

void CBracketingDlg::OnClearGroup(StaffGroupKind kind) {
  const std::vector<int> rows = Selected();
  if (rows.empty()) return;
  ClearStaffGroup(List(), rows, kind);
  AfterChange(false);
}

void CBracketingDlg::OnClearAllBarlines() {
  std::vector<int> all(size_t(List().Count()));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  // Covers every row whatever the selection, and skips AfterChange because the bracket groups are
  // not touched.
  ClearStaffGroup(List(), all, kBarlineGroup);
  m_pList->viewport()->update();
}

void CBracketingDlg::OnClearSelected() {
  const std::vector<int> rows = Selected();
  if (rows.empty()) return;
  // Barline groups cleared here come back from AfterChange if the break option is on, derived from
  // the brackets that remain.
  for (StaffGroupKind kind : {kBarlineGroup, kBraceGroup, kGrandStaffGroup}) ClearStaffGroup(List(), rows, kind);
  AfterChange(false);
}

void CBracketingDlg::SetBreakByBrackets(bool on) {
  m_bBreakByBrackets = on;
  Item<QCheckBox>(kBreakByBrackets)->setChecked(on);
  if (on) DeriveBarlineGroups(List());
  UpdateButtons();
  m_pList->viewport()->update();
}

void CBracketingDlg::SetCorrection(bool on) {
  m_bCorrection = on;
  Item<QCheckBox>(kGroupsCorrection)->setChecked(on);
  if (on) CheckBracketGroups(List(), true);
  m_pList->viewport()->update();
}

void CBracketingDlg::OnOK() {
  // The check runs on a copy and without mending, so it reports the user's groups as they stand. A
  // negative result means no row is wrong; otherwise it is the row to point out.
  StaffList check = List();
  const int wrong = CheckBracketGroups(check, false);
  if (wrong < 0) {
    EndDialog(IDC_OK);
    return;
  }
  Select({wrong});
  const std::string text = GetItemText(wrong);
  // The row text is cut at the tab to fill the message's two places: "3", tab, "Violin" gives part
  // 3 and the name Violin.
  const int answer = MessageBoxId(kStrGroupError, kMbRetryCancel | kMbIconStop, 0, text.substr(0, text.find('\t')),
                                  text.substr(text.find('\t') + 1));
  // Retry keeps the dialog open with the wrong row selected; every other answer gives up the edit.
  if (answer != kIdRetry) EndDialog(IDC_CANCEL);
}

}  // namespace vuvoze
