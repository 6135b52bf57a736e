/*
 * Runs a dialog that edits the metre, key, tempo, marks, repeats, endings and jump of a measure.
 * The constructor builds the controls and connects them, and OnInitDialog fills them from the
 * working copy m_w. Clicks that affect other controls change m_w first and then redraw the
 * dependent controls from it; the plain check boxes, combo boxes and pass list are read only in
 * OnOK. There m_w is completed and copied to m_v, so m_v keeps the values it was given until the
 * dialog is accepted.
 */
#include "sequencer/measure_settings_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "sequencer/tempo_field.h"

namespace vuvoze {
namespace {

// The position in this table is the value of nJumpKind. The constructor's list of kinds must keep
// the same order, because it numbers the radio buttons by counting.
constexpr int kKinds[] = {CMeasureSettingsDlg::IDC_DA_CAPO, CMeasureSettingsDlg::IDC_DAL_SEGNO,
                          CMeasureSettingsDlg::IDC_TO_CODA, CMeasureSettingsDlg::IDC_TO_MEASURE};
constexpr int kToMeasure = 3;
// The target measure a dialog without a "to Meas." jump hands back.
constexpr int kNoTargetMeasure = 65535;

// Turns away the empty text as well as the signs and leading blanks that toInt would accept.
bool StartsWithDigit(const QString& text) { return !text.isEmpty() && text.front().isDigit(); }

}  // namespace

// Each m_numbers entry ties an edit and a spin box to a field of m_w by pointer, with the range
// that can be shown and the least value accepted from typing. The ranges are given again to
// AddSpinEdit below and have to agree.
CMeasureSettingsDlg::CMeasureSettingsDlg(const MeasureSettingsValues& values, QWidget* parent)
    : CDialog(parent),
      m_v(values),
      m_w(values),
      m_numbers{{IDC_JUMP_PASS, IDC_JUMP_PASS_SPIN, 1, 5, 1, &m_w.nJumpPass, {}},
                {IDC_TARGET, IDC_TARGET_SPIN, 0, 10000, 1, &m_w.nTargetMeasure, {}},
                {IDC_PASSES, IDC_PASSES_SPIN, 1, 100, 1, &m_w.nPasses, {}}} {
  setWindowTitle(tr("Measure Settings"));
  auto* top = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  top->addLayout(columns);

  // The metre, key and tempo.
  auto* signature = new QGroupBox(this);
  auto* form = new QFormLayout(signature);
  m_pTempo = std::make_unique<CTempoField>(*this, IDC_TEMPO, IDC_TEMPO_BAR);
  form->addRow(tr("Tempo:"), m_pTempo->Row());
  form->addRow(tr("Time Sign.:"), MetreRow(*this, IDC_NUMERATOR, IDC_DENOMINATOR));
  auto* key = new QComboBox(signature);
  // The item's position is the stored nKeyIndex, so the order must not change.
  for (int i = 0; i < kKeySignatures; ++i) key->addItem(KeySignatureText(i, QStringLiteral("No Key Signature")));
  AddItem(IDC_KEY, key);
  form->addRow(tr("Key Sign:"), key);
  auto* mode = new QWidget(signature);
  auto* md = new QHBoxLayout(mode);
  md->setContentsMargins(0, 0, 0, 0);
  // Sharing the parent widget makes these two buttons exclusive of each other by Qt's default.
  for (auto [id, text] : {std::pair{IDC_MAJOR, "Major"}, std::pair{IDC_MINOR, "Minor"}}) {
    auto* b = new QRadioButton(tr(text), mode);
    AddItem(id, b);
    md->addWidget(b);
  }
  form->addRow(QString(), mode);
  auto* marks = new QWidget(signature);
  auto* mk = new QGridLayout(marks);
  mk->setContentsMargins(0, 0, 0, 0);
  const std::pair<int, const char*> markBoxes[] = {{IDC_PUNCH_IN, "Punch in"}, {IDC_PUNCH_OUT, "Punch out"},
                                                   {IDC_FINE, "Fine"},         {IDC_SEGNO, "Segno"},
                                                   {IDC_CODA, "Coda"}};
  int at = 0;
  for (const auto& [id, text] : markBoxes) {
    auto* b = new QCheckBox(tr(text), marks);
    AddItem(id, b);
    // Two boxes a row: the third (at = 2) opens row 1, the fifth (at = 4) row 2.
    mk->addWidget(b, at / 2, at % 2);
    ++at;
  }
  form->addRow(QString(), marks);
  columns->addWidget(signature);

  // Repeats and endings.
  auto* repeats = new QGroupBox(this);
  auto* rv = new QVBoxLayout(repeats);
  const std::pair<int, const char*> repeatBoxes[] = {{IDC_REPEAT_FIRST, "1st Measure of Repeat"},
                                                     {IDC_REPEAT_LAST, "Last Measure of Repeat"}};
  for (const auto& [id, text] : repeatBoxes) {
    auto* b = new QCheckBox(tr(text), repeats);
    AddItem(id, b);
    rv->addWidget(b);
  }
  auto* passesForm = new QFormLayout;
  AddSpinEdit(passesForm, tr("Number of Passes"), IDC_PASSES, IDC_PASSES_SPIN, 2, 1, 100);
  rv->addLayout(passesForm);
  const std::pair<int, const char*> endingBoxes[] = {{IDC_ENDING_FIRST, "1st Measure of Ending"},
                                                     {IDC_ENDING_LAST, "Last Measure of Ending"}};
  for (const auto& [id, text] : endingBoxes) {
    auto* b = new QCheckBox(tr(text), repeats);
    AddItem(id, b);
    rv->addWidget(b);
  }
  rv->addWidget(new QLabel(tr("Play on Passes"), repeats));
  auto* passes = new QListWidget(repeats);
  // Each click toggles one pass, so an ending can be given several.
  passes->setSelectionMode(QAbstractItemView::MultiSelection);
  passes->setMaximumHeight(90);
  AddItem(IDC_ENDING_PASSES, passes);
  rv->addWidget(passes);
  columns->addWidget(repeats);

  // The jump.
  auto* jump = new QGroupBox(this);
  auto* jv = new QVBoxLayout(jump);
  auto* jumpBox = new QCheckBox(tr("Jump"), jump);
  AddItem(IDC_JUMP, jumpBox);
  jv->addWidget(jumpBox);
  const std::pair<int, const char*> kinds[] = {
      {IDC_DA_CAPO, "d. c."}, {IDC_DAL_SEGNO, "d. s."}, {IDC_TO_CODA, "d. coda"}, {IDC_TO_MEASURE, "to Meas."}};
  // The kinds are exclusive by the dialog's own rule: none is checked while there is no jump.
  auto* group = new QButtonGroup(this);
  // An exclusive group would refuse to uncheck its checked button, and UpdateJumpControls has to
  // be able to clear all four. The buttons' own auto-exclusion is switched off below for the same
  // reason.
  group->setExclusive(false);
  int kind = 0;
  for (const auto& [id, text] : kinds) {
    auto* b = new QRadioButton(tr(text), jump);
    b->setAutoExclusive(false);
    AddItem(id, b);
    group->addButton(b, kind++);
    jv->addWidget(b);
  }
  auto* targetForm = new QFormLayout;
  AddSpinEdit(targetForm, QString(), IDC_TARGET, IDC_TARGET_SPIN, 1, 0, 10000);
  jv->addLayout(targetForm);
  const std::pair<int, const char*> alBoxes[] = {
      {IDC_AL_FINE, "al fine"}, {IDC_AL_SEGNO, "al segno"}, {IDC_AL_CODA, "al coda"}, {IDC_ON_PASS, "on pass"}};
  for (const auto& [id, text] : alBoxes) {
    auto* b = new QCheckBox(tr(text), jump);
    AddItem(id, b);
    jv->addWidget(b);
  }
  auto* passForm = new QFormLayout;
  AddSpinEdit(passForm, QString(), IDC_JUMP_PASS, IDC_JUMP_PASS_SPIN, 1, 1, 5);
  jv->addLayout(passForm);
  columns->addWidget(jump);
  AddOkCancelRow(top);

  // clicked and idClicked come from the user, not from setChecked, so handlers can set check boxes
  // and radio buttons without calling each other again.
  connect(jumpBox, &QCheckBox::clicked, this, [this] { OnJump(); });
  connect(group, &QButtonGroup::idClicked, this, [this](int k) { OnJumpKind(k); });
  for (int id : {IDC_AL_FINE, IDC_AL_SEGNO, IDC_AL_CODA})
    connect(Item<QCheckBox>(id), &QCheckBox::clicked, this, [this, id] { OnAlCheck(id); });
  connect(Item<QCheckBox>(IDC_ON_PASS), &QCheckBox::clicked, this, [this] { OnOnPass(); });
  connect(Item<QCheckBox>(IDC_REPEAT_FIRST), &QCheckBox::clicked, this, [this] { OnRepeatFirst(); });
  connect(Item<QCheckBox>(IDC_ENDING_FIRST), &QCheckBox::clicked, this, [this] { OnEndingFirst(); });
  for (const Number& n : m_numbers) {
    const int id = n.editId;
    // textEdited likewise stays silent on setText, which lets OnNumberEdited put text back without
    // recursion.
    connect(Item<QLineEdit>(id), &QLineEdit::textEdited, this, [this, id] { OnNumberEdited(id); });
    connect(Item<QLineEdit>(id), &QLineEdit::editingFinished, this, [this, id] { OnNumberDone(id); });
  }
}

// Defined here, where CTempoField is a complete type, as destroying m_pTempo requires.
CMeasureSettingsDlg::~CMeasureSettingsDlg() = default;

bool CMeasureSettingsDlg::Checked(int id) const { return Item<QAbstractButton>(id)->isChecked(); }
void CMeasureSettingsDlg::Check(int id, bool on) { Item<QAbstractButton>(id)->setChecked(on); }

// An id that is not in the table falls back to the first entry, the jump pass.
CMeasureSettingsDlg::Number& CMeasureSettingsDlg::NumberOf(int id) {
  for (Number& n : m_numbers)
    if (n.editId == id) return n;
  return m_numbers[0];
}

bool CMeasureSettingsDlg::OnInitDialog() {
  FillMetre(*this, IDC_NUMERATOR, IDC_DENOMINATOR, m_w.nNumeratorIndex, m_w.nDenominatorIndex);
  Item<QComboBox>(IDC_KEY)->setCurrentIndex(m_w.nKeyIndex);
  // Any other mode leaves both buttons unchecked, and OnOK then returns it as -1.
  if (m_w.nMode == 0 || m_w.nMode == 1) Check(m_w.nMode ? IDC_MINOR : IDC_MAJOR, true);
  // The al boxes, the on pass box and the jump kinds are not listed, because UpdateJumpControls
  // sets them from m_w. It also shows the jump pass and target numbers, so only the number of
  // passes is left to show.
  const std::pair<int, bool> checks[] = {
      {IDC_PUNCH_IN, m_w.bPunchIn},         {IDC_PUNCH_OUT, m_w.bPunchOut},     {IDC_ENDING_FIRST, m_w.bEndingFirst},
      {IDC_ENDING_LAST, m_w.bEndingLast},   {IDC_FINE, m_w.bFine},              {IDC_JUMP, m_w.bJump},
      {IDC_REPEAT_FIRST, m_w.bRepeatFirst}, {IDC_REPEAT_LAST, m_w.bRepeatLast}, {IDC_SEGNO, m_w.bSegno},
      {IDC_CODA, m_w.bCoda}};
  for (const auto& [id, on] : checks) Check(id, on);
  m_pTempo->Show(m_w.nTempo);
  UpdateJumpControls();
  ShowNumber(IDC_PASSES);
  FillEndingPasses();
  return true;
}

// An out-of-range value is how the other methods switch a number off: 0 passes, jump pass 0 or
// target -1 leaves its edit and spin box empty or disabled.
void CMeasureSettingsDlg::ShowNumber(int id) {
  Number& n = NumberOf(id);
  auto* edit = Item<QLineEdit>(n.editId);
  auto* spin = Item<QSpinBox>(n.spinId);
  // A value the spin cannot show empties the pair and puts it out of reach.
  const bool shown = *n.value >= n.min && *n.value <= n.max;
  edit->setEnabled(shown);
  spin->setEnabled(shown);
  {
    // Keeps valueChanged from going out while the edit still holds its old text.
    QSignalBlocker block(spin);
    if (shown) spin->setValue(*n.value);
  }
  edit->setText(shown ? QString::number(*n.value) : QString());
  // The text OnNumberEdited returns to when a keystroke is refused.
  n.good = edit->text();
}

// Brings the jump fields of m_w into agreement and then shows them. Every change of the jump or
// its kind has to end here, since each step relies on the fields settled before it. Calling it
// again without a change alters nothing.
void CMeasureSettingsDlg::UpdateJumpControls() {
  m_w.bOnPass = m_w.bOnPass && m_w.bJump;
  // Switching on pass on turns 0 into 1, the lowest pass; switching it off stores 0, which
  // disables the pair.
  m_w.nJumpPass = m_w.bOnPass ? std::max(m_w.nJumpPass, 1) : 0;
  ShowNumber(IDC_JUMP_PASS);
  Check(IDC_ON_PASS, m_w.bOnPass);
  item(IDC_ON_PASS)->setEnabled(m_w.bJump);

  // A jump always has a kind: a newly checked one starts as "to Meas.", and without a jump -1
  // matches none of the buttons in the loop below.
  if (!m_w.bJump)
    m_w.nJumpKind = -1;
  else if (m_w.nJumpKind < 0)
    m_w.nJumpKind = kToMeasure;
  for (int k = 0; k < 4; ++k) {
    item(kKinds[k])->setEnabled(m_w.bJump);
    Check(kKinds[k], m_w.nJumpKind == k);
  }

  // Which endings a kind allows: al fine after a return, al segno after da capo, al coda
  // after the jump to the coda.
  const int kind = m_w.nJumpKind;
  // Kind 0 allows al fine and al segno, 1 only al fine, 2 al fine and al coda, 3 none. A flag that
  // is no longer allowed is cleared, so it does not return when the kind changes back.
  const bool fine = kind >= 0 && kind <= 2, segno = kind == 0, coda = kind == 2;
  if (!fine) m_w.bAlFine = false;
  if (!segno) m_w.bAlSegno = false;
  if (!coda) m_w.bAlCoda = false;
  item(IDC_AL_FINE)->setEnabled(fine);
  item(IDC_AL_SEGNO)->setEnabled(segno);
  item(IDC_AL_CODA)->setEnabled(coda);
  Check(IDC_AL_FINE, m_w.bAlFine);
  Check(IDC_AL_SEGNO, m_w.bAlSegno);
  Check(IDC_AL_CODA, m_w.bAlCoda);

  // Leaving "to Meas." forgets the target: 12 becomes -1 under another kind and 1 on coming back.
  m_w.nTargetMeasure = kind == kToMeasure ? std::max(m_w.nTargetMeasure, 1) : -1;
  ShowNumber(IDC_TARGET);
}

void CMeasureSettingsDlg::OnJump() {
  m_w.bJump = Checked(IDC_JUMP);
  UpdateJumpControls();
}

// The group is not exclusive, so clicking the checked button has just unchecked it; the update
// checks it again from m_w.
void CMeasureSettingsDlg::OnJumpKind(int kind) {
  if (kind < 0 || kind > 3 || !m_w.bJump) return;
  m_w.nJumpKind = kind;
  UpdateJumpControls();
}

// Makes the three al boxes exclusive: checking one clears the other two, and unchecking it leaves
// none.
void CMeasureSettingsDlg::OnAlCheck(int id) {
  const bool on = Checked(id);
  m_w.bAlFine = on && id == IDC_AL_FINE;
  m_w.bAlSegno = on && id == IDC_AL_SEGNO;
  m_w.bAlCoda = on && id == IDC_AL_CODA;
  UpdateJumpControls();
}

void CMeasureSettingsDlg::OnOnPass() {
  m_w.bOnPass = Checked(IDC_ON_PASS);
  m_w.nJumpPass = m_w.bOnPass ? std::max(m_w.nJumpPass, 1) : 0;
  ShowNumber(IDC_JUMP_PASS);
}

void CMeasureSettingsDlg::OnRepeatFirst() {
  m_w.bRepeatFirst = Checked(IDC_REPEAT_FIRST);
  // A positive count is kept and anything else becomes 2, so the section plays twice. Unchecking
  // stores 0, so 5 passes come back as 2 when the box is checked again.
  m_w.nPasses = m_w.bRepeatFirst ? (m_w.nPasses > 0 ? m_w.nPasses : 2) : 0;
  ShowNumber(IDC_PASSES);
}

void CMeasureSettingsDlg::OnEndingFirst() {
  m_w.bEndingFirst = Checked(IDC_ENDING_FIRST);
  if (m_w.bEndingFirst) {
    // An ending has to belong to some pass, so an empty mask starts with bit 0, pass 1.
    if (m_w.dwEndingPasses == 0) m_w.dwEndingPasses = 1;
  } else {
    m_w.dwEndingPasses = 0;
  }
  FillEndingPasses();
}

// Bit i of dwEndingPasses stands for pass i + 1: a mask of 5 selects passes 1 and 3. The list
// stays empty and disabled while no ending starts here.
void CMeasureSettingsDlg::FillEndingPasses() {
  auto* list = Item<QListWidget>(IDC_ENDING_PASSES);
  list->clear();
  list->setEnabled(m_w.bEndingFirst);
  if (!m_w.bEndingFirst) return;
  for (int i = 0; i < kEndingPassItems; ++i) {
    list->addItem(QString::number(i + 1));
    list->item(i)->setSelected(m_w.dwEndingPasses & (1u << i));
  }
}

// Runs on each keystroke and checks only for digits, because a number half typed may still be out
// of range. Empty text is refused too, so deleting the last digit brings it back. The value in m_w
// changes only in OnNumberDone.
void CMeasureSettingsDlg::OnNumberEdited(int id) {
  Number& n = NumberOf(id);
  auto* edit = Item<QLineEdit>(id);
  if (!edit->isEnabled()) return;
  const QString text = edit->text();
  if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
    n.good = text;
    return;
  }
  edit->setText(n.good);
  QApplication::beep();
  edit->selectAll();
}

void CMeasureSettingsDlg::OnNumberDone(int id) {
  Number& n = NumberOf(id);
  auto* edit = Item<QLineEdit>(id);
  if (!edit->isEnabled()) return;
  const QString text = edit->text();
  bool ok = false;
  const int v = text.toInt(&ok);
  // Overflow makes toInt clear ok. For the target 0 lies in the range shown but below acceptMin,
  // so typing 0 is refused, as is 10001. The fallback below uses the stored value, since n.good
  // may hold digits that are out of range.
  if (StartsWithDigit(text) && ok && v >= n.acceptMin && v <= n.max) {
    *n.value = v;
    n.good = text;
    QSignalBlocker block(Item<QSpinBox>(n.spinId));
    Item<QSpinBox>(n.spinId)->setValue(v);
    return;
  }
  // Back to the value the edit last held.
  n.good = QString::number(*n.value);
  edit->setText(n.good);
  QApplication::beep();
  edit->selectAll();
}

void CMeasureSettingsDlg::OnOK() {
  m_pTempo->OnDone();
  // A disabled, empty edit hands back its value as it stands (a target measure without a
  // "to Meas." jump as 65535), so that reading the edits cannot fail.
  for (Number& n : m_numbers) {
    // Comparing the pointer singles out the target: its -1 becomes 65535, while a switched-off
    // pass number goes through as 0.
    auto* edit = Item<QLineEdit>(n.editId);
    if (!StartsWithDigit(edit->text()))
      edit->setText(QString::number(n.value == &m_w.nTargetMeasure && *n.value < 0 ? kNoTargetMeasure : *n.value));
    *n.value = edit->text().toInt();
  }
  // Selections in the list are not tracked as they are made, so the mask is rebuilt from them
  // here. With the box off the mask in m_w stands, which OnEndingFirst cleared if it was unchecked
  // in the dialog.
  if (m_w.bEndingFirst) {
    auto* list = Item<QListWidget>(IDC_ENDING_PASSES);
    m_w.dwEndingPasses = 0;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) m_w.dwEndingPasses |= 1u << i;
  }
  m_w.nKeyIndex = Item<QComboBox>(IDC_KEY)->currentIndex();
  m_w.nDenominatorIndex = Item<QComboBox>(IDC_DENOMINATOR)->currentIndex();
  m_w.nNumeratorIndex = Item<QComboBox>(IDC_NUMERATOR)->currentIndex();
  m_w.nTempo = m_pTempo->Tempo();
  // Neither button checked gives -1, no mode.
  m_w.nMode = Checked(IDC_MINOR) ? 1 : Checked(IDC_MAJOR) ? 0 : -1;
  m_w.bPunchIn = Checked(IDC_PUNCH_IN);
  m_w.bPunchOut = Checked(IDC_PUNCH_OUT);
  m_w.bEndingFirst = Checked(IDC_ENDING_FIRST);
  m_w.bEndingLast = Checked(IDC_ENDING_LAST);
  m_w.bFine = Checked(IDC_FINE);
  m_w.bJump = Checked(IDC_JUMP);
  m_w.bAlFine = Checked(IDC_AL_FINE);
  m_w.bAlSegno = Checked(IDC_AL_SEGNO);
  m_w.bOnPass = Checked(IDC_ON_PASS);
  m_w.bRepeatFirst = Checked(IDC_REPEAT_FIRST);
  m_w.bRepeatLast = Checked(IDC_REPEAT_LAST);
  m_w.bSegno = Checked(IDC_SEGNO);
  m_w.bCoda = Checked(IDC_CODA);
  m_w.bAlCoda = Checked(IDC_AL_CODA);
  // Starting from -1 covers the case without a jump, where all four buttons are unchecked.
  m_w.nJumpKind = -1;
  for (int k = 0; k < 4; ++k)
    if (Checked(kKinds[k])) m_w.nJumpKind = k;
  // Copied before the base class handles OK, so the result is in place when the dialog ends.
  m_v = m_w;
  CDialog::OnOK();
}

}  // namespace vuvoze
