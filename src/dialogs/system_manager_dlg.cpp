/*
 * Shows the staves of the score as list rows and turns clicks on them into changes of a
 * CSystemManager, which holds them until an apply. A cell click runs BeginEdit, and CommitEdit
 * hands the value to the model, ticks the matching option and redraws the row. Fill rebuilds the
 * rows and m_aRowFlags together, so one row number indexes both, and sets m_nFirstRow, which turns
 * a staff of the current part into its row. Load has to run before a Fill that is to show a new
 * position. Commands commit an open edit before they read the selection or change the model.
 */
#include "dialogs/system_manager_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "convert/voice_settings.h"
#include "document/emf_doc.h"
#include "platform/core/resources.h"
#include "store/store.h"
#include "structure/instrument_text.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr int kGeneralMidiNames = 0;  // instrument naming system of the program names
constexpr int kGeneralMidiDrums = 7;  // drum naming system of the drum names
constexpr int kMaxNameChars = 127, kMaxShortNameChars = 15;  // what a staff's names hold
constexpr uint32_t kStrAddNewPart = 24607;                    // "Add New Part..."
constexpr int kAddNewPartItem = 0;                            // its place in the name combo
constexpr int kScopes[] = {kApplyToSystem, kApplyToSystemPlus, kApplyToPart, kApplyToSuperSystem, kApplyToAll};

// Which fields the controlling system lets the user change.
struct Permissions {
  bool staves, names, programs, spacing;
};
// Under Super control the staff checks are locked and the scope does not matter. Under Active
// control only the names depend on it: with "System" chosen the name cells are locked while
// programs and spacing stay open.
Permissions PermissionsOf(int controlling, int scope) {
  if (controlling == kControlSuper) return {false, true, true, true};
  return {true, scope == kApplyToSuperSystem || scope == kApplyToAll || scope == kApplyToPart, true, true};
}

// How the list looks: each row's own colour (drum staves red), disabled rows never shown
// selected, long texts cut with "...", on the dialog's face, a gap before each column, and the
// dot in the first column.
constexpr int kListStyle = kListRowColor | kListDisabledNeverSelected | kListEllipsis;
constexpr int kListColumnGap = 6;
constexpr int kCheckColumnWidth = 22;  // the strip of staff checks beside the list
const QColor kDrumRowColour(Qt::red);

// A drum staff: its entry carries the drum flag, or a voice's instrument template is a drum
// template, or a voice plays on the drum channel (as a percussion clef puts it).
bool IsDrumStaff(int s, const PartStaves& staves, const InstrumentTable& instruments) {
  if (s < 0 || s >= staves.m_List.Count()) return false;
  const StaffListEntry& entry = staves.m_List.m_aEntry[s];
  if (entry.m_bKind) return true;
  for (int v = 0; v < 4; ++v) {
    const int index = entry.m_aInstrument[v];
    // An instrument index past the end of the table names no template; such a voice can still
    // count as a drum by its channel.
    if (index < instruments.Count() && instruments.m_aEntry[index].m_bDrum) return true;
    if (IsDrumVoice(s, v, &staves)) return true;
  }
  return false;
}

}  // namespace

// The base keeps a callback that refers to doc, and so does m_Doc, so the document has to outlive
// the dialog. The list is made before the in-place editors because they are children of its
// viewport and are placed in its coordinates.
CSystemManagerDlg::CSystemManagerDlg(CEMFDoc& doc, QWidget* parent, const ProgramComboMaker& makeProgramCombo)
    : CStructureNavDlg(doc.m_pEditor.get(), [&doc] { doc.UpdateAllViews(nullptr, 0); }, parent),
      m_pModel(std::make_unique<CSystemManager>(doc)),
      m_Doc(doc) {
  setWindowTitle("System Manager");
  auto* layout = new QVBoxLayout(this);
  auto* listRow = new QHBoxLayout;
  listRow->setSpacing(0);
  m_pCheckColumn = new QWidget(this);
  m_pCheckColumn->setFixedWidth(kCheckColumnWidth);
  listRow->addWidget(m_pCheckColumn);
  m_pList = new CMultiColumnListBox(this);
  m_pList->SetColumns(9);
  m_pList->setHeaderLabels(
      {"", "Part Name", "Abbr", "Voice 1", "Voice 2", "Voice 3", "Voice 4", "Line Spc.", "Staff Spc."});
  m_pList->SetListStyle(kListStyle);
  m_pList->SetBackgroundRole(QPalette::Button);
  m_pList->SetColumnGap(kListColumnGap);
  m_pList->SetMarkerColumn(kSysManColumnMarker);
  m_pList->setMinimumSize(640, 260);
  m_pList->setColumnWidth(kSysManColumnMarker, 16);
  listRow->addWidget(m_pList);
  layout->addLayout(listRow);
  AddItem(kSysManList, m_pList);
  for (int k = 0; k < kSysManStaffChecks; ++k) {
    auto* box = new QCheckBox(m_pCheckColumn);
    m_aStaffCheck[k] = box;
    AddItem(kSysManStaffCheck1 + k, box);
    // The row is worked out at the click, since a box serves whichever row stands beside it: with
    // row 5 on top, box 2 means row 7. clicked comes only from the user, so the setChecked calls
    // in RefreshStaffChecks do not come back here.
    connect(box, &QCheckBox::clicked, this, [this, k](bool on) { OnRowCheck(TopRow() + k, on); });
  }
  // The checks follow the rows as the list scrolls or changes size.
  connect(m_pList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RefreshStaffChecks(); });
  // Resizing and showing reach the viewport, not the dialog, so eventFilter has to watch it to
  // keep the checks in place.
  m_pList->viewport()->installEventFilter(this);
  // A click on a cell starts its edit (an open one is committed first).
  connect(m_pList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
    // A row of another part gives an index outside the current part (row 2 with m_nFirstRow 4
    // gives -2), which BeginEdit turns down through RowOf.
    BeginEdit(column, m_pList->indexOfTopLevelItem(item) - m_nFirstRow);
  });
  // Enter in an in-place editor is the dialog's OK, which commits the edit and keeps the
  // dialog open (OnOK); the editors do not commit on their own as well.
  m_pEdit = new QLineEdit(m_pList->viewport());
  m_pEdit->hide();
  AddItem(kSysManValueEdit, m_pEdit);
  m_pNameCombo = new QComboBox(m_pList->viewport());
  m_pNameCombo->setEditable(true);
  m_pNameCombo->setInsertPolicy(QComboBox::NoInsert);
  m_pNameCombo->lineEdit()->setMaxLength(kMaxNameChars);
  m_pNameCombo->hide();
  AddItem(kSysManNameCombo, m_pNameCombo);
  // activated is sent for a user's choice only, so filling the combo in BeginEdit does not open
  // the templates dialog.
  connect(m_pNameCombo, &QComboBox::activated, this, [this](int index) {
    if (index == kAddNewPartItem && m_nEditColumn == kSysManColumnName) OnAddNewPart();
  });
  m_pShortEdit = new QLineEdit(m_pList->viewport());
  m_pShortEdit->setMaxLength(kMaxShortNameChars);
  m_pShortEdit->hide();
  AddItem(kSysManShortEdit, m_pShortEdit);
  // The program combo is made once, hidden until a voice cell is edited.
  if (makeProgramCombo) m_pProgram = makeProgramCombo(doc, m_pList->viewport());
  // The plain combo stands in both when no maker was given and when the maker returned null, so
  // later code can use m_pProgram without a check.
  if (!m_pProgram) m_pProgram = new QComboBox(m_pList->viewport());
  m_pProgram->hide();
  AddItem(kSysManProgramCombo, m_pProgram);

  auto* form = new QFormLayout;
  auto* controlling = new QComboBox(this);
  controlling->addItems({"Active", "Super"});
  AddItem(kSysManControlling, controlling);
  form->addRow("Controlling &System", controlling);
  auto* applyTo = new QComboBox(this);
  applyTo->addItems({"System", "System +", "Score \\ Part", "Super System", "All"});
  AddItem(kSysManApplyTo, applyTo);
  form->addRow("A&pply To", applyTo);
  auto* options = new QHBoxLayout;
  const struct {
    int id;
    const char* text;
  } boxes[] = {{kSysManVisibility, "Visibility"}, {kSysManNames, "Part names"}, {kSysManVoices, "Voices"},
               {kSysManSpacing, "Spacing"}};
  for (const auto& b : boxes) {
    auto* box = new QCheckBox(b.text, this);
    AddItem(b.id, box);
    options->addWidget(box);
  }
  form->addRow(options);
  // The voices of the selected staff: a hidden voice is left out of what Apply to New copies.
  auto* voices = new QHBoxLayout;
  for (int v = 0; v < 4; ++v) {
    auto* box = new QCheckBox(QString::number(v + 1), this);
    AddItem(kSysManVoice1 + v, box);
    voices->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this, v](bool on) { OnVoiceCheck(v, on); });
  }
  form->addRow("Voices", voices);
  layout->addLayout(form);
  // Connected after the items were added, because adding the first item changes the current index
  // and Fill would then look for buttons not made yet. The open edit is committed while the model
  // still has the control setting it was typed under.
  connect(controlling, &QComboBox::currentIndexChanged, this, [this](int i) {
    CommitEdit();
    m_pModel->m_nControlling = i == 1 ? kControlSuper : kControlActive;
    Fill();
  });
  // The model does not hold the scope, but the permissions depend on it, so the rows and column
  // colours are built again.
  connect(applyTo, &QComboBox::currentIndexChanged, this, [this](int) {
    CommitEdit();
    Fill();
  });
  AddNavButtons(layout);
  auto* apply = new QPushButton("App&ly", this);
  apply->setAutoDefault(false);
  AddItem(kSysManApply, apply);
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  auto* toNew = new QPushButton("Apply to &New", this);
  toNew->setAutoDefault(false);
  AddItem(kSysManApplyToNew, toNew);
  connect(toNew, &QPushButton::clicked, this, [this] { ApplyToNew(); });
  // The part staves: inserted beside the selected one or removed.
  auto* staffButtons = new QHBoxLayout;
  const struct {
    int id;
    const char* text;
  } staffCommands[] = {
      {kSysManInsertAbove, "Insert &Above"}, {kSysManInsertBelow, "Insert &Below"}, {kSysManRemove, "&Remove"}};
  for (const auto& b : staffCommands) {
    auto* button = new QPushButton(b.text, this);
    button->setAutoDefault(false);
    AddItem(b.id, button);
    staffButtons->addWidget(button);
  }
  staffButtons->addStretch();
  layout->addLayout(staffButtons);
  connect(Item<QPushButton>(kSysManInsertAbove), &QPushButton::clicked, this, [this] { OnInsert(true); });
  connect(Item<QPushButton>(kSysManInsertBelow), &QPushButton::clicked, this, [this] { OnInsert(false); });
  connect(Item<QPushButton>(kSysManRemove), &QPushButton::clicked, this, [this] { OnRemove(); });
  QDialogButtonBox* buttons = AddOkCancelRow(layout);
  // The button box takes over both buttons as its children and places them in its row, which is
  // why they were not added to a layout before.
  buttons->addButton(apply, QDialogButtonBox::ActionRole);
  buttons->addButton(toNew, QDialogButtonBox::ActionRole);
  // Connected last, since RefreshControls looks up the buttons and voice boxes by id and needs
  // them all to exist.
  connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { RefreshControls(); });
}

bool CSystemManagerDlg::OnInitDialog() {
  // This already runs Fill through the combo's signal; the Fill after Load is the one that shows
  // what Load read.
  Item<QComboBox>(kSysManApplyTo)->setCurrentIndex(4);  // "All"
  m_pModel->Load();
  Fill();
  EnableNavButtons();
  return true;
}

// The result is a set of bits: "Part names" and "Spacing" ticked give kApplyNames | kApplySpacing.
// Zero means no option is chosen, which OnOK tests for.
unsigned CSystemManagerDlg::Options() const {
  unsigned o = 0;
  if (Item<QCheckBox>(kSysManVisibility)->isChecked()) o |= kApplyVisibility;
  if (Item<QCheckBox>(kSysManNames)->isChecked()) o |= kApplyNames;
  if (Item<QCheckBox>(kSysManVoices)->isChecked()) o |= kApplyVoices;
  if (Item<QCheckBox>(kSysManSpacing)->isChecked()) o |= kApplySpacing;
  return o;
}

// currentIndex is -1 when a combo has no selection; that is read as the first scope,
// kApplyToSystem.
int CSystemManagerDlg::Scope() const { return kScopes[std::max(0, Item<QComboBox>(kSysManApplyTo)->currentIndex())]; }

void CSystemManagerDlg::SetOption(int id, bool on) { Item<QCheckBox>(id)->setChecked(on); }

// The eight tabs split into nine texts, one for each list column, and the leading tab leaves the
// marker column empty.
std::string CSystemManagerDlg::GetItemText(int s) const {
  const CSystemManager& m = *m_pModel;
  std::string text = "\t" + m.GetStaffName(s) + "\t" + m.GetStaffShortName(s);
  for (int v = 0; v < 4; ++v) {
    const int program = m.GetVoiceProgram(s, v);
    // The tab goes in before the voice is tested, so a voice without a name still takes up its
    // column and the spacing values stay in columns 7 and 8.
    text += "\t";
    if (program < 0 || !m.VoiceUsed(s, v)) continue;  // only voices that hold notes show one
    text += IsDrumVoice(s, v, &m.m_PartStaves) ? GetDrumNameString(m_Names, program, kGeneralMidiDrums)
                                                : GetInstrumentNameString(m_Names, program, kGeneralMidiNames);
  }
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "\t%d\t%d", m.GetLineSpacing(s), m.GetStaffSpacing(s));
  return text + numbers;
}

// With m_nFirstRow 3, staff 1 is list row 4. The bounds test keeps a staff number from reaching
// into the rows of the next part.
QTreeWidgetItem* CSystemManagerDlg::RowOf(int s) const {
  return s >= 0 && s < m_pModel->m_nStaffCount ? m_pList->topLevelItem(m_nFirstRow + s) : nullptr;
}

// The current part is drawn from the model, with its pending changes, and the other parts from the
// score. Clearing the list loses the selected row, so a caller that wants one selected calls
// SelectStaff afterwards.
void CSystemManagerDlg::Fill() {
  m_pList->clear();
  m_aRowFlags.clear();
  ScoreHeader* h = m_Doc.GetEditorHeader();
  const Permissions may = PermissionsOf(m_pModel->m_nControlling, Scope());
  const QColor text = m_pList->palette().color(QPalette::WindowText);
  auto addRow = [&](const QStringList& texts, bool drum, bool enabled, uint8_t flags) {
    m_pList->addTopLevelItem(new QTreeWidgetItem(texts));
    const int row = m_pList->topLevelItemCount() - 1;
    m_pList->SetItemColor(row, drum ? kDrumRowColour : text);
    m_pList->SetItemEnabled(row, enabled);
    // Exactly one flag byte goes in for each row added; RefreshStaffChecks and IsStaffChecked rely
    // on this to look up flags by row number.
    m_aRowFlags.push_back(flags);
  };
  m_nFirstRow = 0;
  for (int p = 0; p < GetPartCount(h); ++p) {
    if (p == m_pModel->m_nCurrentPart) {
      // The number of rows added so far: after two parts with 3 and 2 staves the current part
      // begins at row 5.
      m_nFirstRow = m_pList->topLevelItemCount();
      for (int s = 0; s < m_pModel->m_nStaffCount; ++s) {
        const bool shown = m_pModel->m_nControlling == kControlSuper ? m_pModel->m_aSuperVisible[s]
                                                                     : m_pModel->m_aActiveVisible[s];
        addRow(QString::fromStdString(GetItemText(s)).split('\t'),
               IsDrumStaff(s, m_pModel->m_PartStaves, *m_pModel->m_pTable), true,
               uint8_t((shown ? kRowChecked : 0) | (may.staves ? 0 : kRowCheckDisabled)));
      }
      continue;
    }
    // Another part's staves, as the score has them; they cannot be changed here.
    LeaveToHeader(h, kWalkRow);
    // A part that cannot be reached adds no rows, and the loop goes on with the next one.
    if (!GoToPart(h, kWalkRow, p)) continue;
    const PartStaves& staves = GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves;
    for (int s = 0; s < staves.m_List.Count(); ++s)
      addRow({"", QString::fromStdString(staves.GetStaffName(s, &h->m_Instruments)),
              QString::fromStdString(staves.GetStaffShortName(s, &h->m_Instruments))},
             IsDrumStaff(s, staves, h->m_Instruments), false, kRowOtherPart);
    LeaveToHeader(h, kWalkRow);
  }
  ApplyColumnColours();
  if (QTreeWidgetItem* first = RowOf(0)) m_pList->scrollToItem(first, QAbstractItemView::PositionAtTop);
  RefreshControls();
  // The boxes are placed last, because their positions depend on the rows and on the scrolling
  // just above.
  RefreshStaffChecks();
}

// Uses the same permissions as BeginEdit, so a column shown grey is one whose cells refuse an
// edit. The marker column stays enabled.
void CSystemManagerDlg::ApplyColumnColours() {
  const Permissions may = PermissionsOf(m_pModel->m_nControlling, Scope());
  const QColor text = m_pList->palette().color(QPalette::WindowText);
  for (int c = 0; c < m_pList->columnCount(); ++c) {
    bool enabled = true;
    if (c == kSysManColumnName || c == kSysManColumnShort)
      enabled = may.names;
    else if (c >= kSysManColumnVoice1 && c < kSysManColumnVoice1 + 4)
      enabled = may.programs;
    else if (c == kSysManColumnLine || c == kSysManColumnStaff)
      enabled = may.spacing;
    m_pList->SetColumnColor(c, text, enabled);
  }
}

void CSystemManagerDlg::RefreshRow(int s) {
  QTreeWidgetItem* row = RowOf(s);
  if (!row) return;
  const QStringList texts = QString::fromStdString(GetItemText(s)).split('\t');
  // Starts at 1 because the text for the marker column is empty.
  for (int c = 1; c < texts.size(); ++c) row->setText(c, texts[c]);
  // Selecting the row is a side effect callers depend on: after CommitEdit the edited staff is the
  // selected one.
  m_pList->setCurrentItem(row);
}

int CSystemManagerDlg::TopRow() const {
  QTreeWidgetItem* top = m_pList->itemAt(0, 0);
  // An empty list has no item at the viewport's corner and counts as starting at row 0.
  return top ? m_pList->indexOfTopLevelItem(top) : 0;
}

// The eight boxes are reused as the list scrolls: with row 6 on top, box 0 shows row 6 and box 7
// shows row 13. What they show comes from the row flags alone, so a caller has to update the flags
// first.
void CSystemManagerDlg::RefreshStaffChecks() {
  const int top = TopRow();
  for (int k = 0; k < kSysManStaffChecks; ++k) {
    QCheckBox* box = m_aStaffCheck[k];
    const int row = top + k;
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    // Fill adds a row before its flags, and a scroll signal in between can lead here, so the flags
    // are checked as well as the item.
    if (!item || row >= int(m_aRowFlags.size())) {
      box->hide();
      continue;
    }
    const uint8_t flags = m_aRowFlags[size_t(row)];
    const QRect cell = m_pList->visualItemRect(item);
    // The list's viewport and the check column are separate branches under the dialog, so the
    // position goes up to the dialog and down again.
    const QPoint at = m_pList->viewport()->mapTo(this, cell.topLeft());
    const QPoint here = m_pCheckColumn->mapFrom(this, at);
    const QSize size = box->sizeHint();
    // Centres the box on its row: a cell 20 high and a box 14 high put it 3 below the cell's top.
    box->setGeometry(0, here.y() + (cell.height() - size.height()) / 2, size.width(), size.height());
    // A row outside the viewport (below the last one shown) has no box.
    box->setVisible(cell.bottom() <= m_pList->viewport()->height());
    box->setChecked(!(flags & kRowOtherPart) && (flags & kRowChecked));
    box->setEnabled(!(flags & (kRowOtherPart | kRowCheckDisabled)));
  }
}

bool CSystemManagerDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pList->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    RefreshStaffChecks();
  // The event is passed on, never swallowed, so the list still handles its own resize.
  return CStructureNavDlg::eventFilter(watched, event);
}

// Answers from the row flags, which Fill and OnCheck set from the model, not from the boxes, which
// cover only the rows in view.
bool CSystemManagerDlg::IsStaffChecked(int s) const {
  const size_t row = size_t(m_nFirstRow + s);
  return s >= 0 && s < m_pModel->m_nStaffCount && row < m_aRowFlags.size() && (m_aRowFlags[row] & kRowChecked);
}

void CSystemManagerDlg::OnRowCheck(int row, bool checked) {
  const int s = row - m_nFirstRow;
  // The click has already flipped the box; the refresh sets it back to what the flags say.
  if (s < 0 || s >= m_pModel->m_nStaffCount) return RefreshStaffChecks();
  OnCheck(s, checked);
}

int CSystemManagerDlg::SelectedStaff() const {
  // Without a current item the index is -1, so the difference is negative and the result is -1; a
  // selected row of another part falls outside the range too.
  const int s = m_pList->indexOfTopLevelItem(m_pList->currentItem()) - m_nFirstRow;
  return s >= 0 && s < m_pModel->m_nStaffCount ? s : -1;
}

void CSystemManagerDlg::RefreshControls() {
  const bool active = m_pModel->m_nControlling == kControlActive;
  const int scope = Scope();
  item(kSysManApplyToNew)->setEnabled(!Editing() && active && (scope == kApplyToPart || scope == kApplyToAll));
  const int s = SelectedStaff();
  item(kSysManInsertAbove)->setEnabled(!Editing() && s >= 0 && m_pModel->CanInsertStaff());
  item(kSysManInsertBelow)->setEnabled(!Editing() && s >= 0 && m_pModel->CanInsertStaff());
  item(kSysManRemove)->setEnabled(!Editing() && m_pModel->CanRemoveStaff(s));
  // The voice boxes speak for a staff the system shows, under Active control.
  const bool voices = active && s >= 0 && m_pModel->m_aActiveVisible[s];
  for (int v = 0; v < 4; ++v) {
    auto* box = Item<QCheckBox>(kSysManVoice1 + v);
    box->setEnabled(voices);
    box->setChecked(voices && m_pModel->m_aVoiceVisible[s][v]);
  }
}

void CSystemManagerDlg::OnVoiceCheck(int v, bool checked) {
  CommitEdit();
  // Read after the commit, because CommitEdit selects the staff that was being edited.
  const int s = SelectedStaff();
  if (s < 0) return;
  m_pModel->SetVoiceVisible(s, v, checked);
  m_bChangesPending = m_pModel->m_bChangesPending;
  RefreshControls();
}

void CSystemManagerDlg::ApplyToNew() {
  CommitEdit();
  // The button's state is the test for scope and control. Committing enables it again through
  // EndEdit, whereas a spacing value that could not be read keeps the edit open and the button
  // off, so nothing happens.
  if (item(kSysManApplyToNew)->isEnabled()) EndAsNew();
}

void CSystemManagerDlg::EndAsNew() {
  m_pNewScore = m_pModel->MakeNewScoreSelection(Scope(), Options());
  // Without a selection from the model the dialog stays open. Otherwise m_pNewScore remains in the
  // dialog for the caller to take after the end.
  if (m_pNewScore) EndDialog(kSysManResultNew);
}

void CSystemManagerDlg::SelectStaff(int s) {
  if (QTreeWidgetItem* row = RowOf(s)) {
    m_pList->setCurrentItem(row);
    m_pList->scrollToItem(row);
  }
  RefreshControls();
}

void CSystemManagerDlg::OnInsert(bool above) {
  CommitEdit();
  const int s = SelectedStaff();
  if (s < 0) return;
  const int made = m_pModel->InsertStaff(s, above);
  // A negative result means no staff was made; the list and the pending flag stay as they were.
  if (made < 0) return;
  SetOption(kSysManVoices, true);
  m_bChangesPending = true;
  // The new staff has no row until the list is rebuilt, so Fill has to come before SelectStaff.
  Fill();
  SelectStaff(made);
}

void CSystemManagerDlg::OnRemove() {
  CommitEdit();
  const int s = SelectedStaff();
  if (!m_pModel->CanRemoveStaff(s)) return;
  if (!m_pModel->ShownSomewhere(s)) {
    m_pModel->RemoveStaff(s);
    m_bChangesPending = true;
    Fill();
    // Selects the staff that moved up into the gap, or the new last one: removing staff 3 of 0 to
    // 3 leaves three, and min(3, 2) selects staff 2.
    SelectStaff(std::min(s, m_pModel->m_nStaffCount - 1));
    return;
  }
  // A staff some system shows goes from every system of the part first: Visibility over All
  // as this system shows the staves, which also drops it from the part.
  auto* controlling = Item<QComboBox>(kSysManControlling);
  auto* applyTo = Item<QComboBox>(kSysManApplyTo);
  const int oldControl = controlling->currentIndex(), oldScope = applyTo->currentIndex();
  const unsigned oldOptions = Options();
  // The blockers last until the method returns and cover the restoring below too. Without them
  // each change of a combo would run Fill in the middle of the removal, so m_nControlling has to
  // be set by hand beside them.
  const QSignalBlocker holdControl(controlling), holdScope(applyTo);
  controlling->setCurrentIndex(0);
  applyTo->setCurrentIndex(4);
  m_pModel->m_nControlling = kControlActive;
  const bool wasShown = m_pModel->m_aActiveVisible[s];
  m_pModel->SetStaffVisible(s, false);
  // The staff may be shown only by another system and already hidden in this one; the flag marks
  // the staff set as changed in that case as well.
  m_pModel->m_bStaffSetChanged = true;
  const ApplyAnswer answer = m_pModel->ApplyWithQuestion(kApplyToAll, kApplyVisibility);
  if (answer == kApplyToNewScore) {
    // EndAsNew reads the scope from the combo, which still stands at "All" here, so it comes
    // before the old settings are put back.
    EndAsNew();
    return;
  }
  // A refusal undoes the hiding, but only if this system showed the staff before.
  if (answer == kApplyRefused && wasShown) m_pModel->SetStaffVisible(s, true);
  controlling->setCurrentIndex(oldControl);
  applyTo->setCurrentIndex(oldScope);
  m_pModel->m_nControlling = oldControl == 1 ? kControlSuper : kControlActive;
  for (int id : {kSysManVisibility, kSysManNames, kSysManVoices, kSysManSpacing})
    SetOption(id, oldOptions & (id == kSysManVisibility ? kApplyVisibility
                                : id == kSysManNames    ? kApplyNames
                                : id == kSysManVoices   ? kApplyVoices
                                                        : kApplySpacing));
  AfterApply(answer == kApplyDone);
  // AfterApply rebuilds the list on success only; after a refusal the rows still have to follow
  // the restored settings.
  if (answer != kApplyDone) Fill();
}

void CSystemManagerDlg::OnCheck(int s, bool checked) {
  // The box has already changed under the click, so it is drawn again from the flags to undo that.
  if (!PermissionsOf(m_pModel->m_nControlling, Scope()).staves) return RefreshStaffChecks();
  CommitEdit();
  m_pModel->SetStaffVisible(s, checked);
  m_bChangesPending = m_pModel->m_bChangesPending;
  if (RowOf(s)) {
    uint8_t& flags = m_aRowFlags[size_t(m_nFirstRow + s)];
    // Taken from the model and not from `checked`, so the box shows what the model holds. The
    // active system's array is enough, since the permission test above lets only Active control
    // through.
    flags = uint8_t((flags & ~kRowChecked) | (m_pModel->m_aActiveVisible[s] ? kRowChecked : 0));
  }
  RefreshRow(s);
  RefreshControls();
  RefreshStaffChecks();
}

// Chooses one of four editors by column and permission, loads it with the current value and lays
// it over the cell. False means that no editor was opened for this cell.
bool CSystemManagerDlg::BeginEdit(int column, int s) {
  CommitEdit();
  QTreeWidgetItem* row = RowOf(s);
  const Permissions may = PermissionsOf(m_pModel->m_nControlling, Scope());
  // Under Active control a staff the system hides cannot be edited. The row test comes first, so a
  // staff number out of range does not index the array.
  if (!row || (m_pModel->m_nControlling == kControlActive && !m_pModel->m_aActiveVisible[s])) return false;
  QWidget* editor = m_pEdit;
  int width = m_pList->header()->sectionSize(column);
  if (column == kSysManColumnName && may.names) {
    m_pNameCombo->clear();
    // The command has to be item 0, which the handler of activated compares with. As the first
    // item it also lands in the edit field, so the staff's name is put there afterwards.
    m_pNameCombo->addItem(QString::fromStdString(LoadString(kStrAddNewPart)));
    for (const CSystemManager::NameChoice& c : m_pModel->NameChoices())
      m_pNameCombo->addItem(QString::fromStdString(c.name));
    m_pNameCombo->setEditText(QString::fromStdString(m_pModel->GetStaffName(s)));
    editor = m_pNameCombo;
    // The names are long: the combo reaches over the short-name column too.
    width += m_pList->header()->sectionSize(kSysManColumnShort);
  } else if (column == kSysManColumnShort && may.names) {
    m_pShortEdit->setText(QString::fromStdString(m_pModel->GetStaffShortName(s)));
    editor = m_pShortEdit;
  } else if ((column == kSysManColumnLine || column == kSysManColumnStaff) && may.spacing) {
    m_pEdit->setText(QString::number(column == kSysManColumnLine ? m_pModel->GetLineSpacing(s)
                                                                 : m_pModel->GetStaffSpacing(s)));
  } else if (column >= kSysManColumnVoice1 && column < kSysManColumnVoice1 + 4 && may.programs) {
    const int v = column - kSysManColumnVoice1;
    const int program = m_pModel->GetVoiceProgram(s, v);
    // The cell of such a voice is empty in GetItemText as well, so there is nothing to edit.
    if (program < 0 || !m_pModel->VoiceUsed(s, v)) return false;
    const bool drum = IsDrumVoice(s, v, &m_pModel->m_PartStaves);
    m_pProgram->clear();
    // Items go in by program number from 0 to 127, so the combo's index is the program itself,
    // both here and when CommitEdit stores it.
    for (int k = 0; k < 128; ++k)
      m_pProgram->addItem(QString::fromStdString(drum ? GetDrumNameString(m_Names, k, kGeneralMidiDrums)
                                                      : GetInstrumentNameString(m_Names, k, kGeneralMidiNames)));
    m_pProgram->setCurrentIndex(program);
    editor = m_pProgram;
  } else {
    return false;
  }
  // From here Editing() is true; this has to be set before RefreshControls, which turns off the
  // other commands because of it.
  m_nEditColumn = column;
  m_nEditStaff = s;
  const QRect cell = m_pList->visualItemRect(row);
  const int left = m_pList->header()->sectionPosition(column);
  editor->setGeometry(left, cell.top(), width, cell.height());
  editor->show();
  editor->setFocus();
  item(kSysManApply)->setEnabled(false);
  RefreshControls();
  return true;
}

// False has three meanings: no edit was open, the spacing value could not be read and the edit
// stays open, or the model refused the value and the edit has ended. Storing a value ticks its
// option, so that the next apply includes it.
bool CSystemManagerDlg::CommitEdit() {
  if (!Editing()) return false;
  // Copied first because EndEdit sets both members to -1, and the staff is still needed to redraw
  // its row.
  const int column = m_nEditColumn, s = m_nEditStaff;
  bool ok = true;
  if (column == kSysManColumnName) {
    m_pModel->AssignPartName(s, m_pNameCombo->currentText().toStdString());
    SetOption(kSysManNames, true);
    SetOption(kSysManVoices, true);
  } else if (column == kSysManColumnShort) {
    m_pModel->SetStaffShortName(s, m_pShortEdit->text().toStdString());
    SetOption(kSysManNames, true);
  } else if (column == kSysManColumnLine || column == kSysManColumnStaff) {
    int value = 0;
    if (!ReadInt(kSysManValueEdit, kMinSpacing, kMaxSpacing, &value)) return false;  // the edit stays open
    ok = column == kSysManColumnLine ? m_pModel->SetLineSpacing(s, value) : m_pModel->SetStaffSpacing(s, value);
    SetOption(kSysManSpacing, true);
  } else {
    m_pModel->SetVoiceProgram(s, column - kSysManColumnVoice1, m_pProgram->currentIndex());
    SetOption(kSysManVoices, true);
  }
  EndEdit();
  m_bChangesPending = m_pModel->m_bChangesPending;
  RefreshRow(s);
  return ok;
}

void CSystemManagerDlg::EndEdit() {
  for (QWidget* editor : {static_cast<QWidget*>(m_pEdit), static_cast<QWidget*>(m_pNameCombo),
                          static_cast<QWidget*>(m_pShortEdit), static_cast<QWidget*>(m_pProgram)})
    editor->hide();
  // Cleared before RefreshControls, which would otherwise still find an edit open and keep the
  // commands off.
  m_nEditColumn = m_nEditStaff = -1;
  item(kSysManApply)->setEnabled(true);
  RefreshControls();
}

void CSystemManagerDlg::OnAddNewPart() {
  InstrumentTemplatesData data;
  // The templates dialog works on a copy, so cancelling it, or leaving without a selection,
  // changes nothing in the model's table.
  data.m_Table = *m_pModel->m_pTable;
  data.m_bAddAtStart = true;
  if (!ScoreDialogs().RunInstrumentTemplates(data) || !data.m_bHasSelection) {
    // The cell keeps the staff's name, not the command's.
    m_pNameCombo->setEditText(QString::fromStdString(m_pModel->GetStaffName(m_nEditStaff)));
    return;
  }
  *m_pModel->m_pTable = data.m_Table;
  const QString name = QString::fromStdString(data.m_strSelectedName);
  // The command's text gives way to the chosen name, and CommitEdit then reads it from the edit
  // field. By then the new table is in the model, so AssignPartName runs with the added template
  // present.
  m_pNameCombo->setItemText(kAddNewPartItem, name);
  m_pNameCombo->setEditText(name);
  CommitEdit();
}

void CSystemManagerDlg::OnCancel() {
  // The first Escape only drops the edit; a second one, with no edit open, ends the dialog.
  if (!Editing()) return CStructureNavDlg::OnCancel();
  const int s = m_nEditStaff;
  EndEdit();
  if (QTreeWidgetItem* row = RowOf(s)) m_pList->setCurrentItem(row);
}

bool CSystemManagerDlg::Apply() {
  // An open edit is only committed, and false tells OnOK or a move to stop there; the user applies
  // in a second step.
  if (Editing()) {
    CommitEdit();
    return false;
  }
  // Every way of applying asks the same question before a change of the shown staves may take
  // notes away: App&ly and a move's Apply as well as OK.
  const ApplyAnswer answer = m_pModel->ApplyWithQuestion(Scope(), Options());
  if (answer == kApplyToNewScore) {
    EndAsNew();
    // False although the dialog is ending, so that OnOK does not end it again with IDC_OK over the
    // result set by EndAsNew.
    return false;
  }
  AfterApply(answer == kApplyDone);
  return answer == kApplyDone;
}

void CSystemManagerDlg::AfterApply(bool ok) {
  // After a refusal the pending flag stays set, so the next move still asks about the changes.
  if (!ok) return;
  m_bChangesPending = false;
  Fill();
  EnableNavButtons();
}

bool CSystemManagerDlg::ApplyChanges() { return Apply(); }

bool CSystemManagerDlg::CanLeave() {
  // Committed first, so that a value still in an editor sets the pending flag and is covered by
  // the question. If the user chooses to apply, the question comes back through ApplyChanges to
  // Apply.
  CommitEdit();
  return ConfirmPendingChanges();
}

void CSystemManagerDlg::OnPositionChanged() {
  // Loading replaces what the model held, so the flag is cleared with it. This also runs after a
  // system button that could not move.
  m_pModel->Load();
  m_bChangesPending = false;
  Fill();
}

void CSystemManagerDlg::OnOK() {
  if (Editing()) {
    CommitEdit();
    return;
  }
  // Nothing chosen to apply and nothing changed: nothing to write.
  if (!Options() && !m_bChangesPending) return EndDialog(IDC_OK);
  // With an option ticked the apply runs even if nothing was edited, which carries the shown
  // values over the chosen scope. If it fails the dialog stays open.
  if (Apply()) EndDialog(IDC_OK);
}

}  // namespace vuvoze
