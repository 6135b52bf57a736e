/*
 * Edits a drum key map as a list of lines, each holding one note and one key code, while keys
 * pressed in the dialog sound drums through its own copy of the map. The lines lead during
 * editing: changes go into them first and RebuildMap then carries them to m_map, except in
 * OnDefault, which fills the lines from the map. m_mode decides what input means: idle, waiting
 * for a key, or choosing a drum. A mode starts only from idle and ends through EndMode. While the
 * dialog is shown, an application-wide filter hands its key events to OnKey.
 */
#include "sequencer/drum_kit_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "midi/instrument_names.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrShift = 298;
constexpr uint32_t kStrCtrl = 299;
constexpr uint32_t kStrDuplicateKeys = 300;   // "These keys are duplicated\n%1\n..."
constexpr uint32_t kStrDuplicateDrums = 301;  // "These instruments have more than one key assigned%1\n..."
constexpr int kNoteRole = Qt::UserRole;       // a line's data: note << 16 | key code
constexpr int kDrumColumn = 0;

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

// Pressed alone these do not count as a choice of key: Shift on the way to Shift+A must not end
// the wait.
bool IsModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
}

}  // namespace

CDrumKitDefinitionDlg::CDrumKitDefinitionDlg(const CDrumKeyMap& keys, const CInstrumentNames& names,
                                             IDrumKitOutput& out, uint32_t outputMask, QWidget* parent)
    : CDialog(parent), m_names(names), m_out(out), m_dwOutputMask(outputMask), m_map(keys) {
  setWindowTitle(tr("Virtual Drum Kit Definition"));
  auto* top = new QHBoxLayout(this);
  auto* lines = new QTreeWidget(this);
  lines->setColumnCount(2);
  lines->setHeaderLabels({tr("Instrument"), tr("Key")});
  lines->setRootIsDecorated(false);
  lines->setUniformRowHeights(true);
  lines->header()->setStretchLastSection(true);
  lines->setColumnWidth(kDrumColumn, 190);
  lines->setMinimumSize(320, 300);
  AddItem(IDC_LINES, lines);
  top->addWidget(lines, 1);

  // The drum list and the prompt float over the lines while a mode runs.
  auto* drums = new QComboBox(lines->viewport());
  drums->setMaxVisibleItems(20);
  drums->hide();
  AddItem(IDC_DRUMS, drums);
  auto* prompt = new QLabel(
      tr("Press the key which will assigned to the instrument. You can use SHIFT or CTRL as modifiers."),
      lines->viewport());
  prompt->setWordWrap(true);
  prompt->setAutoFillBackground(true);
  prompt->setFrameShape(QFrame::Box);
  prompt->hide();
  AddItem(IDC_PROMPT, prompt);

  auto* column = new QVBoxLayout;
  auto* ok = new QPushButton(tr("OK"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  AddItem(IDC_OK, ok);
  AddItem(IDC_CANCEL, cancel);
  column->addWidget(ok);
  column->addWidget(cancel);
  column->addSpacing(12);
  const std::pair<int, const char*> buttons[] = {{IDC_CHANGE_KEY, "Change &Key"},
                                                 {IDC_CHANGE_DRUM, "Change &Instrument"},
                                                 {IDC_ADD, "&Add"},
                                                 {IDC_DELETE, "&Delete"},
                                                 {IDC_DEFAULT, "De&fault"}};
  for (const auto& [id, text] : buttons) {
    auto* b = new QPushButton(tr(text), this);
    b->setAutoDefault(false);
    AddItem(id, b);
    column->addWidget(b);
  }
  column->addStretch(1);
  top->addLayout(column);

  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(Item<QPushButton>(IDC_CHANGE_KEY), &QPushButton::clicked, this, [this] { OnChangeKey(); });
  connect(Item<QPushButton>(IDC_CHANGE_DRUM), &QPushButton::clicked, this, [this] { OnChangeInstrument(); });
  connect(Item<QPushButton>(IDC_ADD), &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(Item<QPushButton>(IDC_DELETE), &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(Item<QPushButton>(IDC_DEFAULT), &QPushButton::clicked, this, [this] { OnDefault(); });
  connect(lines, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
  connect(lines, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int col) { OnDoubleClick(Lines()->indexOfTopLevelItem(item), col); });
  // This signal comes only from a choice by the user, so the setCurrentIndex in OnChangeInstrument
  // does not count as one.
  connect(drums, &QComboBox::activated, this, [this](int index) { OnDrumChosen(index); });
}

QTreeWidget* CDrumKitDefinitionDlg::Lines() const { return Item<QTreeWidget>(IDC_LINES); }

bool CDrumKitDefinitionDlg::OnInitDialog() {
  auto* drums = Item<QComboBox>(IDC_DRUMS);
  drums->clear();
  // One entry per note in order, so that the index of an entry is its note; OnDrumChosen and
  // OnChangeInstrument rely on it.
  for (int note = 0; note < kDrumKeyNotes; ++note) drums->addItem(DrumName(note));
  // The dialog plays its own drums, never into a recording.
  m_map.Arm(false, m_dwOutputMask);
  m_mode = kIdle;
  FillLines();
  return true;
}

// A note without a name shows its number counted from 1: note 35 reads "- 36 -".
QString CDrumKitDefinitionDlg::DrumName(int note) const {
  const std::string name = m_names.LookupDrumName(note, kDrumNameSet);
  return name.empty() ? QString("- %1 -").arg(note + 1) : QString::fromStdString(name);
}

QString CDrumKitDefinitionDlg::KeyName(uint16_t keyCode) const {
  QString name = QKeySequence(DrumKeyToolkitKey(keyCode)).toString(QKeySequence::NativeText);
  if (keyCode & kDrumKeyShift) name += " + " + Str(kStrShift);
  if (keyCode & kDrumKeyCtrl) name += " + " + Str(kStrCtrl);
  return name;
}

int CDrumKitDefinitionDlg::LineCount() const { return Lines()->topLevelItemCount(); }

// The note sits in the upper 16 bits of the line's data: note 38 with key code 0x41 is stored as
// 0x00260041, and the shift gives 38 back. A line that does not exist gives -1.
int CDrumKitDefinitionDlg::LineNote(int line) const {
  QTreeWidgetItem* item = Lines()->topLevelItem(line);
  return item ? int(item->data(0, kNoteRole).toUInt() >> 16) : -1;
}

// Returns 0 for a line that does not exist; OnKey likewise takes code 0 as no usable key.
uint16_t CDrumKitDefinitionDlg::LineKey(int line) const {
  QTreeWidgetItem* item = Lines()->topLevelItem(line);
  return item ? uint16_t(item->data(0, kNoteRole).toUInt() & 0xFFFF) : 0;
}

QString CDrumKitDefinitionDlg::LineText(int line) const {
  QTreeWidgetItem* item = Lines()->topLevelItem(line);
  return item ? item->text(0) + "\t" + item->text(1) : QString();
}

int CDrumKitDefinitionDlg::SelectedLine() const {
  QTreeWidgetItem* item = Lines()->currentItem();
  return item ? Lines()->indexOfTopLevelItem(item) : -1;
}

// A line out of range, such as -1, leaves no line current. UpdateControls is called outright
// because choosing the line that is already current sends no signal.
void CDrumKitDefinitionDlg::SelectLine(int line) {
  Lines()->setCurrentItem(Lines()->topLevelItem(line));
  UpdateControls();
}

// Keeps the lines in falling order of note, a new one going behind those of the same note: with
// 42, 38 and 36 in the list, another 38 goes in at 2. Returns the place, which callers need to
// select the line.
int CDrumKitDefinitionDlg::InsertLine(int note, uint16_t key) {
  QTreeWidget* lines = Lines();
  int at = 0;
  while (at < lines->topLevelItemCount() && LineNote(at) >= note) ++at;
  auto* item = new QTreeWidgetItem({DrumName(note), KeyName(key)});
  item->setData(0, kNoteRole, uint32_t(note) << 16 | key);
  lines->insertTopLevelItem(at, item);
  return at;
}

int CDrumKitDefinitionDlg::RewriteLine(int line, int note, uint16_t key) {
  QTreeWidget* lines = Lines();
  // Removing the current line makes another one current for a moment; the controls must not follow
  // that.
  QSignalBlocker block(lines);
  // A line taken out of the tree belongs to the caller, so it has to be deleted here.
  delete lines->takeTopLevelItem(line);
  const int at = InsertLine(note, key);
  lines->setCurrentItem(lines->topLevelItem(at));
  return at;
}

void CDrumKitDefinitionDlg::FillLines() {
  QTreeWidget* lines = Lines();
  {
    QSignalBlocker block(lines);
    lines->clear();
    // InsertLine does the sorting, so the order in which the map lists its keys hardly matters; it
    // decides only between lines of the same note.
    for (const auto& [key, note] : m_map.Keys()) InsertLine(note, key);
  }
  UpdateControls();
}

// Makes the map match the lines, so that the next key pressed already plays the changed kit. Lines
// may hold duplicates for a while, which is why OnOK looks for them in the lines and not here.
void CDrumKitDefinitionDlg::RebuildMap() {
  m_map.Clear();
  for (int line = 0; line < LineCount(); ++line) m_map.Assign(LineKey(line), uint8_t(LineNote(line)));
}

// Derives the state of the controls from m_mode and the current line, so each change of mode must
// be followed by a call. Cancel is left out on purpose of both lists: during a mode it is what
// ends the mode.
void CDrumKitDefinitionDlg::UpdateControls() {
  const bool idle = m_mode == kIdle;
  const bool line = SelectedLine() >= 0;
  for (int id : {IDC_CHANGE_KEY, IDC_CHANGE_DRUM, IDC_DELETE}) item(id)->setEnabled(idle && line);
  for (int id : {IDC_ADD, IDC_DEFAULT, IDC_OK, IDC_LINES}) item(id)->setEnabled(idle);
  item(IDC_PROMPT)->setVisible(m_mode == kWaitingForKey);
  item(IDC_DRUMS)->setVisible(m_mode == kChoosingDrum);
}

void CDrumKitDefinitionDlg::PlacePrompt() {
  QTreeWidget* lines = Lines();
  QTreeWidgetItem* current = lines->currentItem();
  if (!current) return;
  // The row's rectangle depends on the scroll position, so scrolling comes first.
  lines->scrollToItem(current);
  auto* prompt = Item<QLabel>(IDC_PROMPT);
  const QRect row = lines->visualItemRect(current);
  const int width = lines->viewport()->width();
  // The text wraps, so its height follows from the list's width; the size hint stands in when the
  // label gives no such height.
  const int height = prompt->heightForWidth(width) > 0 ? prompt->heightForWidth(width) : prompt->sizeHint().height();
  // Below the line when it fits in the list, else above it.
  const int y = row.bottom() + 1 + height <= lines->viewport()->height() ? row.bottom() + 1 : row.top() - height;
  // In a list 300 high, a prompt of 40 does not fit under a row from 270 to 289, so it starts at
  // 230. The limit at 0 keeps its top in view when there is no room above either.
  prompt->setGeometry(0, std::max(0, y), width, height);
  prompt->raise();
}

void CDrumKitDefinitionDlg::OnChangeKey() {
  if (m_mode != kIdle || SelectedLine() < 0) return;
  m_mode = kWaitingForKey;
  UpdateControls();
  PlacePrompt();
}

void CDrumKitDefinitionDlg::OnChangeInstrument() {
  const int line = SelectedLine();
  if (m_mode != kIdle || line < 0) return;
  m_mode = kChoosingDrum;
  UpdateControls();
  QTreeWidget* lines = Lines();
  lines->scrollToItem(lines->currentItem());
  const QRect row = lines->visualItemRect(lines->currentItem());
  auto* drums = Item<QComboBox>(IDC_DRUMS);
  drums->setGeometry(row.left(), row.top(), lines->columnWidth(kDrumColumn), drums->sizeHint().height());
  drums->setCurrentIndex(LineNote(line));
  drums->raise();
  drums->setFocus();
}

// Gives the current line the chosen note and keeps its key. An index outside the notes changes
// nothing but still ends the mode.
void CDrumKitDefinitionDlg::OnDrumChosen(int note) {
  if (m_mode != kChoosingDrum) return;
  const int line = SelectedLine();
  if (note >= 0 && note < kDrumKeyNotes && line >= 0) {
    RewriteLine(line, note, LineKey(line));
    RebuildMap();
  }
  EndMode();
}

void CDrumKitDefinitionDlg::EndMode() {
  m_mode = kIdle;
  // Cleared with every mode's end, or a later plain change of key would go on to the drum choice
  // as if a line were being added.
  m_bAdding = false;
  UpdateControls();
  Lines()->setFocus();
}

// Adds in two steps: the line appears with note 0 and a place-holder key and waits for a key, then
// m_bAdding makes OnKey go on to the drum. Note 0 sorts to the end of the list. The map learns of
// the line only at the next RebuildMap.
void CDrumKitDefinitionDlg::OnAdd() {
  if (m_mode != kIdle) return;
  const int line = InsertLine(0, kNewLineKey);
  SelectLine(line);
  OnChangeKey();
  m_bAdding = true;
}

void CDrumKitDefinitionDlg::OnDelete() {
  const int line = SelectedLine();
  if (m_mode != kIdle || line < 0) return;
  delete Lines()->takeTopLevelItem(line);
  SelectLine(std::min(line, LineCount() - 1));
  RebuildMap();
}

void CDrumKitDefinitionDlg::OnDefault() {
  if (m_mode != kIdle) return;
  // Replaces the whole kit, the user's own lines included; the one edit where the lines are
  // refilled from the map.
  m_map.SetDefaults();
  FillLines();
}

void CDrumKitDefinitionDlg::OnDoubleClick(int line, int column) {
  if (m_mode != kIdle || line < 0) return;
  SelectLine(line);
  if (column == kDrumColumn)
    OnChangeInstrument();
  else
    OnChangeKey();
}

// Takes a key as the new assignment during the wait, otherwise plays it. Each path returns true,
// so the focused control does not get the key as well.
bool CDrumKitDefinitionDlg::OnKey(bool down, int key, bool shift, bool ctrl, bool autoRepeat) {
  const uint16_t code = DrumKeyCode(key, shift, ctrl);
  if (m_mode == kWaitingForKey) {
    if (!down) return true;
    if (key == Qt::Key_Escape) {
      // The wait ends without a key; a line just added keeps its place-holder key.
      EndMode();
      return true;
    }
    // None of these can be the chosen key, so the wait goes on: a modifier alone, the repeat of a
    // key still held down, or a key without a code. A first press is still passed to the map.
    if (IsModifierKey(key) || autoRepeat || !code) {
      if (!autoRepeat) m_map.OnKeyDown(code, false, m_out);
      return true;
    }
    // Read now, because EndMode clears the flag.
    const bool adding = m_bAdding;
    const int line = SelectedLine();
    if (line >= 0) RewriteLine(line, LineNote(line), code);
    RebuildMap();
    EndMode();
    // Has to follow EndMode, since OnChangeInstrument does nothing unless the mode is idle.
    if (adding) OnChangeInstrument();
    return true;
  }
  // Escape is never played. In the drum choice OnCancel ends just that mode; in idle it closes the
  // dialog. The release is swallowed.
  if (key == Qt::Key_Escape) {
    if (down) OnCancel();
    return true;
  }
  if (down)
    m_map.OnKeyDown(code, autoRepeat, m_out);
  else
    m_map.OnKeyUp(code, m_out);
  return true;
}

// Accepts only a kit in which each key has one drum and each drum one key; otherwise it names the
// duplicates and the dialog stays open. Lines left on the place-holder key count too, so two of
// them are refused.
void CDrumKitDefinitionDlg::OnOK() {
  if (m_mode != kIdle) return;
  // Keys on more than one line, each named once; then drums on more than one line.
  QString keys, drums;
  std::set<uint16_t> keysNamed;
  std::set<int> drumsNamed;
  const int count = LineCount();
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b) {
      // Three lines with the same key make three pairs, but only the first insert into the set
      // succeeds, so the key is named once.
      if (LineKey(a) == LineKey(b) && keysNamed.insert(LineKey(a)).second) keys += "   " + KeyName(LineKey(a));
      if (LineNote(a) == LineNote(b) && drumsNamed.insert(LineNote(a)).second) drums += "\n   " + DrumName(LineNote(a));
    }
  if (!keys.isEmpty()) {
    MessageBoxId(kStrDuplicateKeys, kMbOk | kMbIconStop, 0, keys.toStdString());
    return;
  }
  if (!drums.isEmpty()) {
    MessageBoxId(kStrDuplicateDrums, kMbOk | kMbIconStop, 0, drums.toStdString());
    return;
  }
  RebuildMap();
  m_map.Disarm();
  CDialog::OnOK();
}

// During a mode this ends the mode and keeps the dialog. Otherwise the map is disarmed, as in
// OnOK, before the dialog closes.
void CDrumKitDefinitionDlg::OnCancel() {
  if (m_mode != kIdle) {
    EndMode();
    return;
  }
  m_map.Disarm();
  CDialog::OnCancel();
}

void CDrumKitDefinitionDlg::showEvent(QShowEvent* e) {
  CDialog::showEvent(e);
  // The filter sits on the application so that keys are seen whichever control has the focus. The
  // flag pairs one installation with one removal in hideEvent, even if the dialog is shown several
  // times.
  if (!m_bFiltering && qApp) {
    qApp->installEventFilter(this);
    m_bFiltering = true;
  }
}

void CDrumKitDefinitionDlg::hideEvent(QHideEvent* e) {
  if (m_bFiltering && qApp) {
    qApp->removeEventFilter(this);
    m_bFiltering = false;
  }
  CDialog::hideEvent(e);
}

bool CDrumKitDefinitionDlg::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    // Every key in the dialog is the kit's before any control sees it.
    auto* w = qobject_cast<QWidget*>(watched);
    // Qt also sends a key to the window object, which is no widget; letting that pass means each
    // key is handled once. Other windows, such as a message box, keep their own keys.
    if (w && w->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Key codes are made from Shift and Ctrl only, so a key pressed with Alt could not be stored
      // as such and is dropped during the wait.
      if (m_mode == kWaitingForKey && (key->modifiers() & Qt::AltModifier)) return true;
      const Qt::KeyboardModifiers mods = key->modifiers();
      return OnKey(type == QEvent::KeyPress, key->key(), mods & Qt::ShiftModifier, mods & Qt::ControlModifier,
                   key->isAutoRepeat());
    }
  }
  return CDialog::eventFilter(watched, event);
}

}  // namespace vuvoze
