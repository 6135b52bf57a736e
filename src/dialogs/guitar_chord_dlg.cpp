/*
 * Shows one chord, m_chord, next to a working copy of the chord library, m_library, and keeps the
 * label controls, slider, index and preview in step with m_nCurrent, the entry shown (-1 for
 * none). Handlers set m_nCurrent and m_chord first and then call ShowEntry or UpdateAll to refresh
 * the controls. Edits touch only the working copy and set m_bChanged; SaveIfChanged writes the
 * file. A second dialog exports, imports, resets or clears that same copy, and a third asks for a
 * file name. The functions at the end load a caller's chord, run the dialog and store the result
 * back.
 */
#include "dialogs/guitar_chord_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "dialogs/score_dialogs_qt.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr int kSliderPage = 10;
// The ends give scales of 60 (-6 * 5 + 90) and 100 (2 * 5 + 90), so the highest spin value is the
// full size.
constexpr int kScaleLow = -6, kScaleHigh = 2;  // the scale spin: scale = value * 5 + 90
constexpr int kScaleStep = 5, kScaleBase = 90;
constexpr int kNoticeMs = 500;
constexpr int kFullScale = 100;
// Tooltips (string ids).
constexpr uint32_t kTipAdd = 86, kTipChange = 87, kTipDelete = 88, kTipReorder = 89, kTipFile = 90, kTipIndex = 91,
                   kTipScale = 92;
constexpr uint32_t kStrLibraryNamePrompt = 65327;
constexpr uint32_t kStrLibraryExists = 65328;
constexpr uint32_t kStrNoLibraries = 65329;
constexpr uint32_t kStrDeleteChord = 65385;  // "Delete the chord %1 from the library? ..."

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

// A spin whose up arrow goes to the lower value: the previous entry of the library.
class CReverseSpin : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  // Entry numbers grow downwards, as on the slider, so a step up has to subtract.
  void stepBy(int steps) override { QSpinBox::stepBy(-steps); }
};

// The name shown for a library file: its name without ".gcl".
std::string ShownName(const std::string& file) { return file.size() > 4 ? file.substr(0, file.size() - 4) : file; }

}  // namespace

const char* const kNoChordEntryText =
    "There is no entry for this label in the current Guitar Chord Library. Press [Add] button to create one.";

// ---- the Guitar Chord dialog -----------------------------------------------------------------------

CGuitarChordDlg::CGuitarChordDlg(int startCommand, GuitarChordEnv& env, QWidget* parent)
    : CDialog(parent), m_env(env), m_nStartCommand(startCommand) {
  setWindowTitle("Guitar Chord");
  m_chord.CreateEmpty();
  // Held as a replaceable function; RunSheet passes the same one on to the sheet when chords are
  // added.
  m_showNotice = [this](int ms) { ShowReadyNotice(ms, this); };

  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* labelGroup = new QGroupBox("Chord label", this);
  auto* labelLayout = new QVBoxLayout(labelGroup);
  labelLayout->addWidget(m_controls.Build(labelGroup, [this](int id, QWidget* w) { AddItem(id, w); }));
  auto* scaleForm = new QFormLayout;
  QLineEdit* scale = AddSpinEdit(scaleForm, "&Scale:", kChordScaleEdit, kChordScaleSpin, kScaleHigh, kScaleLow, kScaleHigh);
  scale->setToolTip(Str(kTipScale));
  labelLayout->addLayout(scaleForm);
  labelLayout->addStretch();
  columns->addWidget(labelGroup);

  auto* libraryGroup = new QGroupBox("Library", this);
  auto* libraryLayout = new QHBoxLayout(libraryGroup);
  auto* slider = new QSlider(Qt::Vertical, libraryGroup);
  slider->setInvertedAppearance(true);  // the first entry at the top
  slider->setInvertedControls(true);
  slider->setPageStep(kSliderPage);
  AddItem(kChordSlider, slider);
  libraryLayout->addWidget(slider);
  auto* middle = new QVBoxLayout;
  m_pPreview = new CChordDiagramCtrl(libraryGroup);
  m_pPreview->SetText(kNoChordEntryText);
  AddItem(kChordPreview, m_pPreview);
  middle->addWidget(m_pPreview, 1);
  auto* indexRow = new QHBoxLayout;
  auto* indexText = new QLabel("&Index", libraryGroup);
  AddItem(kChordIndexText, indexText);
  auto* indexEdit = new QLineEdit(libraryGroup);
  indexEdit->setToolTip(Str(kTipIndex));
  indexText->setBuddy(indexEdit);
  auto* indexSpin = new CReverseSpin(libraryGroup);
  indexSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  indexSpin->setFixedWidth(indexSpin->sizeHint().height());
  AddItem(kChordIndexEdit, indexEdit);
  AddItem(kChordIndexSpin, indexSpin);
  indexRow->addWidget(indexText);
  indexRow->addWidget(indexEdit);
  indexRow->addWidget(indexSpin);
  middle->addLayout(indexRow);
  auto* positionRow = new QHBoxLayout;
  auto* position = new QLabel(libraryGroup);
  AddItem(kChordPositionText, position);
  auto* primary = new QCheckBox("&Primary", libraryGroup);
  AddItem(kChordPrimaryBox, primary);
  positionRow->addWidget(position);
  positionRow->addWidget(primary);
  middle->addLayout(positionRow);
  libraryLayout->addLayout(middle, 1);
  auto* buttons = new QVBoxLayout;
  const struct {
    int id;
    const char* text;
    uint32_t tip;
    // One handler per button, kept as a member pointer so that a single loop can build and connect
    // all of them.
    void (CGuitarChordDlg::*handler)();
  } actions[] = {{kChordAddButton, "A&dd...", kTipAdd, &CGuitarChordDlg::OnAdd},
                 {kChordChangeButton, "&Change...", kTipChange, &CGuitarChordDlg::OnChange},
                 {kChordDeleteButton, "De&lete", kTipDelete, &CGuitarChordDlg::OnDelete},
                 {kChordReorderButton, "Re&order", kTipReorder, &CGuitarChordDlg::OnReorder},
                 {kChordFileButton, "&File...", kTipFile, &CGuitarChordDlg::OnFile}};
  for (const auto& a : actions) {
    auto* button = new QPushButton(a.text, libraryGroup);
    // Without this, Enter in one of the edit fields could press a library button instead of OK.
    button->setAutoDefault(false);
    button->setToolTip(Str(a.tip));
    AddItem(a.id, button);
    buttons->addWidget(button);
    // The handler is captured by value, because the table is a local array that is gone by the
    // time a button is clicked.
    QObject::connect(button, &QPushButton::clicked, this, [this, h = a.handler] { (this->*h)(); });
  }
  buttons->addStretch();
  libraryLayout->addLayout(buttons);
  columns->addWidget(libraryGroup, 1);
  layout->addLayout(columns, 1);
  AddOkCancelRow(layout);

  m_controls.OnChange([this](QWidget* changed) { OnLabelChanged(changed); });
  QObject::connect(slider, &QSlider::valueChanged, this, [this](int v) { OnSliderMoved(v); });
  QObject::connect(slider, &QSlider::sliderReleased, this, [this] { OnSliderReleased(); });
  // textEdited follows typing only, so the setText calls that show a new index elsewhere do not
  // come back through OnIndexEdited.
  QObject::connect(indexEdit, &QLineEdit::textEdited, this, [this] { OnIndexEdited(); });
  QObject::connect(indexSpin, &QSpinBox::valueChanged, this, [this, indexEdit](int v) {
    // setText does not emit textEdited, so OnIndexEdited has to be called by hand after an arrow
    // step.
    indexEdit->setText(QString::number(v));
    OnIndexEdited();
  });
  // textChanged also fires for text set by the program, which is why the code that shows a scale
  // blocks the edit's signals first.
  QObject::connect(scale, &QLineEdit::textChanged, this, [this] { OnScaleEdited(); });
  // clicked is not emitted by setChecked, so UpdatePositionText can set the box without changing
  // the library.
  QObject::connect(primary, &QCheckBox::clicked, this, [this](bool checked) { OnPrimary(checked); });
}

// Fails when either cursor has no record. Flags and scale are copied apart from the record's
// bytes, so both steps are needed for a full copy. Must run before DoModal, since OnInitDialog
// picks the starting entry from m_chord.
bool CGuitarChordDlg::LoadChord(const CGuchCursor& cursor) {
  const SymbolRecord* from = cursor.Record();
  if (!from || !m_chord.Record()) return false;
  std::memcpy(m_chord.Record(), from, kGuitarChordBytes);
  m_chord.SetFlags(0xFF, cursor.GetFlags());
  m_chord.SetScale(cursor.GetScale());
  return true;
}

bool CGuitarChordDlg::StoreChord(CGuchCursor& cursor) const { return cursor.StoreChordFrom(m_chord); }

bool CGuitarChordDlg::OnInitDialog() {
  // A library that is already filled is kept: FindInLibrary loads it before it shows the dialog,
  // and the index it found must stay valid.
  if (m_library.GetCount() == 0) m_library.LoadDefault(m_env.LibraryFile());
  m_nCurrent = -1;
  const GuitarChordDef* d = m_chord.Def();
  const bool hasRoot = d && (d->m_nRoot & kChordLetterMask);
  // A chord with both a label and a diagram is looked up exactly; when no entry matches, entry 0
  // takes its place in m_chord. A label without a diagram leaves m_nCurrent at -1.
  if (hasRoot && d->m_nGrid) {
    m_nCurrent = m_library.FindExact(*d);
    if (m_nCurrent < 0 && m_library.GetCount() > 0) {
      m_nCurrent = 0;
      m_library.GetEntry(0, m_chord.Def());
    }
  } else if (!hasRoot && m_library.GetCount() > 0) {
    // A recognised diagram without a label keeps its diagram; a chord with nothing at all (the
    // Guitar Chord Library command's) shows the entry it starts on, not an empty grid under
    // that entry's number.
    m_nCurrent = 0;
    if (d && !d->m_nGrid) m_library.GetEntry(0, m_chord.Def());
  }
  m_controls.Show(m_chord);
  m_controls.ReformatTonality(unsigned(m_chord.GetFlags()));
  UpdateAll();
  {
    // The edit stays silent so that OnScaleEdited does not write a rounded scale into the chord. A
    // scale of 93 is shown as 2 - 7 / 5 = 1, which would turn back into 95; unless the user edits
    // the field, 93 is kept.
    const QSignalBlocker quiet(item(kChordScaleEdit));
    const int value = kScaleHigh - (kFullScale - m_chord.GetScale()) / kScaleStep;
    Item<QSpinBox>(kChordScaleSpin)->setValue(std::clamp(value, kScaleLow, kScaleHigh));
    SetDlgItemText(kChordScaleEdit, QString::number(std::clamp(value, kScaleLow, kScaleHigh)));
  }
  // The zero timer puts the call off until the event loop runs, so the edit sheet opens after this
  // initialisation is complete. OnChange then also closes this dialog.
  if (m_nStartCommand == kChordChangeButton) QTimer::singleShot(0, this, [this] { OnChange(); });
  return true;
}

// Callers set m_nCurrent to the same index first, because the preview, position text and buttons
// read m_nCurrent and not the argument. The slider and index fields are left to the caller, which
// has already set them.
void CGuitarChordDlg::ShowEntry(int index) {
  if (index >= 0)
    m_library.GetEntry(index, m_chord.Def());
  else
    m_chord.InitEmpty();
  UpdatePreview();
  UpdatePositionText();
  m_controls.Show(m_chord);
  UpdateButtons();
}

void CGuitarChordDlg::UpdateSlider() {
  auto* slider = Item<QSlider>(kChordSlider);
  const QSignalBlocker quiet(slider);
  const int count = m_library.GetCount();
  slider->setEnabled(count > 0);
  // Position -1 stands for no entry, so an empty library gets the range -1 to -1.
  slider->setRange(-1, std::max(-1, count - 1));
  // The index is pulled back inside a library that has shrunk. UpdateAll runs this method first
  // because the updates after it read m_nCurrent.
  m_nCurrent = std::min(m_nCurrent, count - 1);
  slider->setValue(m_nCurrent);
}

void CGuitarChordDlg::UpdateIndexSpin() {
  const int count = m_library.GetCount();
  auto* spin = Item<QSpinBox>(kChordIndexSpin);
  {
    const QSignalBlocker quiet(spin);
    spin->setRange(0, count);
    // The spin and edit count from 1, with 0 for no entry: m_nCurrent 4 is shown as 5, and -1 as
    // 0.
    spin->setValue(m_nCurrent + 1);
  }
  spin->setEnabled(count > 0);
  item(kChordIndexEdit)->setEnabled(count > 0);
  SetDlgItemText(kChordIndexEdit, QString::number(m_nCurrent + 1));
  QString text = GetDlgItemText(kChordIndexText);
  // The label is its own source: the old count is cut off at the bracket and a new one added, so
  // repeated updates do not pile up. With 12 entries it ends in "(1..12)".
  const int open = text.indexOf('(');
  if (open >= 0) text.truncate(open);
  SetDlgItemText(kChordIndexText, text.trimmed() + QString(" (1..%1)").arg(count));
}

void CGuitarChordDlg::UpdatePreview() { m_pPreview->SetChord(m_nCurrent >= 0 ? &m_chord : nullptr); }

void CGuitarChordDlg::UpdatePositionText() {
  auto* primary = Item<QCheckBox>(kChordPrimaryBox);
  int rank = m_nCurrent;
  // rank goes in as an index into the library and comes back as the place among the entries with
  // the same label. The second of three such entries has rank 1 and shows "2/3".
  const int count = m_library.CountLabel(&rank);
  const GuitarChordDef* entry = m_library.At(m_nCurrent);
  SetDlgItemText(kChordPositionText, entry ? QString("%1/%2").arg(rank + 1).arg(count) : QString());
  primary->setChecked(entry && entry->IsPrimary());
  // With a single diagram for the label there is nothing to prefer it over, so the box is
  // disabled.
  primary->setEnabled(entry && count > 1);
}

void CGuitarChordDlg::UpdateButtons() {
  // All three follow the library at every update, so Reorder never keeps a stale state.
  item(kChordChangeButton)->setEnabled(m_nCurrent >= 0);
  item(kChordDeleteButton)->setEnabled(m_nCurrent >= 0);
  item(kChordReorderButton)->setEnabled(m_library.GetCount() > 1);
}

void CGuitarChordDlg::UpdateAll() {
  UpdateSlider();
  UpdateIndexSpin();
  UpdatePreview();
  UpdatePositionText();
  UpdateButtons();
}

void CGuitarChordDlg::OnLabelChanged(QWidget* changed) {
  if (changed == m_controls.longForm) {
    // The box and the flag have opposite senses: a checked long form clears the short tonality
    // flag. The tonality texts are rewritten before the controls are read below.
    m_chord.SetFlags(kChordShortTonality, m_controls.longForm->isChecked() ? 0 : kChordShortTonality);
    m_controls.ReformatTonality(unsigned(m_chord.GetFlags()));
    m_controls.ShowLabel(m_chord);
  }
  // When the controls give no usable label, the current entry and diagram stay as they are.
  if (!m_controls.Read(m_chord)) return;
  m_controls.ShowLabel(m_chord);
  // The new label chooses the entry. If the library has none for it, the diagram is cleared but
  // the label stays, so that OnAdd can hand that label to the sheet.
  m_nCurrent = m_library.FindLabel(*m_chord.Def(), 0);
  if (m_nCurrent >= 0)
    m_library.GetEntry(m_nCurrent, m_chord.Def());
  else
    m_chord.ClearDiagram();
  UpdateAll();
}

void CGuitarChordDlg::OnSliderMoved(int position) {
  m_nCurrent = std::clamp(position, -1, m_library.GetCount() - 1);
  {
    // Unblocked, the spin would call OnIndexEdited, which would show the same entry a second time.
    const QSignalBlocker quiet(item(kChordIndexSpin));
    Item<QSpinBox>(kChordIndexSpin)->setValue(m_nCurrent + 1);
  }
  SetDlgItemText(kChordIndexEdit, QString::number(m_nCurrent + 1));
  ShowEntry(m_nCurrent);
}

void CGuitarChordDlg::OnSliderReleased() {
  auto* slider = Item<QSlider>(kChordSlider);
  // The drag may pass through -1, but it does not rest there while entries exist. setValue emits
  // valueChanged, so OnSliderMoved does the actual showing.
  if (slider->value() == -1 && m_library.GetCount() > 0) slider->setValue(0);  // moves to the first entry
}

void CGuitarChordDlg::OnIndexEdited() {
  const QString text = GetDlgItemText(kChordIndexEdit).trimmed();
  if (text.isEmpty()) return;  // still being typed
  const int count = m_library.GetCount();
  const int typed = text.toInt() - 1;
  // Typed numbers count from 1. With 12 entries, a typed 99 becomes index 11 and the edit is
  // rewritten as "12"; a 0 or text that is no number becomes index 0 and "1". In an empty library
  // the index is -1.
  const int index = count > 0 ? std::clamp(typed, 0, count - 1) : -1;
  if (index != typed) SetDlgItemText(kChordIndexEdit, QString::number(index + 1));
  m_nCurrent = index;
  {
    // Both controls are silenced because each one's valueChanged would start another round of
    // updates for the entry that ShowEntry shows below.
    const QSignalBlocker quietSpin(item(kChordIndexSpin));
    Item<QSpinBox>(kChordIndexSpin)->setValue(index + 1);
    const QSignalBlocker quietSlider(item(kChordSlider));
    Item<QSlider>(kChordSlider)->setValue(index);
  }
  ShowEntry(index);
}

void CGuitarChordDlg::OnScaleEdited() {
  const QString text = GetDlgItemText(kChordScaleEdit).trimmed();
  // The range reaches below zero, so a lone minus sign is the start of a valid entry and must not
  // be replaced by 0.
  if (text.isEmpty() || text == "-") return;  // still being typed
  const int typed = text.toInt();
  const int value = std::clamp(typed, kScaleLow, kScaleHigh);
  // The text is compared as well as the number, so a form such as "02" is also rewritten, here as
  // "2".
  if (value != typed || QString::number(value) != text) {
    const QSignalBlocker quiet(item(kChordScaleEdit));
    SetDlgItemText(kChordScaleEdit, QString::number(value));
  }
  {
    const QSignalBlocker quiet(item(kChordScaleSpin));
    Item<QSpinBox>(kChordScaleSpin)->setValue(value);
  }
  // For example, -3 gives -3 * 5 + 90 = 75.
  m_chord.SetScale(value * kScaleStep + kScaleBase);
  m_pPreview->update();
}

// A library makes this the Add sheet, which puts chords into that library itself; null makes it
// the Change sheet, whose result the caller stores. The result needs a record of its own before
// the call, and it is filled whatever the answer, so the caller decides whether to use it. Its
// scale is not set.
int CGuitarChordDlg::RunSheet(CGuitarChordLib* library, CGuchCursor* result) {
  CGuchEditSheet sheet(library ? kStrAddGuitarChords : kStrChangeGuitarChord, this, library, m_env.clipboard);
  CGuchCursor& copy = sheet.Chord();
  std::memcpy(copy.Record(), m_chord.Record(), kGuitarChordBytes);
  copy.SetFlags(0xFF, m_chord.GetFlags());
  // The sheet edits at full size whatever the score's scale is; m_chord keeps its own.
  copy.SetScale(kFullScale);
  if (library) {
    const GuitarChordDef* d = copy.Def();
    // Adding starts from the label on show if it has a root letter, and from a reset chord
    // otherwise. A label without a diagram gets a reset diagram to draw on.
    if (!(d->m_nRoot & kChordLetterMask))
      copy.ResetChord();
    else if (!d->m_nGrid)
      copy.ResetDiagram();
  }
  if (library) sheet.m_showNotice = m_showNotice;
  const int answer = m_runSheet ? m_runSheet(sheet) : sheet.DoModal();
  std::memcpy(result->Record(), copy.Record(), kGuitarChordBytes);
  result->SetFlags(0xFF, copy.GetFlags());
  return answer;
}

void CGuitarChordDlg::OnAdd() {
  CGuchCursor last;
  last.CreateEmpty();
  const int before = m_library.GetCount();
  RunSheet(&m_library, &last);
  // Every chord the sheet added is a change of the library, whatever the sheet showed last.
  if (m_library.GetCount() != before) m_bChanged = true;
  // The sheet's answer is not used. The chord it ended on becomes the current one only if it is in
  // the library; otherwise m_chord and m_nCurrent stay as they were.
  const int found = m_library.FindExact(*last.Def());
  if (found >= 0) {
    // Only the definition and the flags are taken over, so the scale chosen in this dialog
    // survives.
    std::memcpy(m_chord.Def(), last.Def(), kGuitarChordDefBytes);
    m_chord.SetFlags(0xFF, last.GetFlags());
    m_nCurrent = found;
    m_bChanged = true;
  }
  m_controls.Show(m_chord);
  m_controls.ReformatTonality(unsigned(m_chord.GetFlags()));
  UpdateAll();
}

void CGuitarChordDlg::OnChange() {
  int answer = IDC_CANCEL;
  if (m_nCurrent >= 0) {
    CGuchCursor changed;
    changed.CreateEmpty();
    answer = RunSheet(nullptr, &changed);
    if (answer == IDC_OK) {
      // The entry is written at its old index without sorting, so m_nCurrent still points to it.
      m_library.SetEntry(m_nCurrent, *changed.Def());
      std::memcpy(m_chord.Def(), changed.Def(), kGuitarChordDefBytes);
      m_bChanged = true;
      m_controls.Show(m_chord);
      m_controls.ReformatTonality(unsigned(m_chord.GetFlags()));
      UpdateAll();
    }
  }
  // When the dialog was started just for this change, it ends with the sheet's answer, also when
  // there was no entry to change. OnOK is not run on this path, so saving is done here.
  if (m_nStartCommand == kChordChangeButton) {
    SaveIfChanged();
    EndDialog(answer == IDC_OK ? IDC_OK : IDC_CANCEL);
  }
}

void CGuitarChordDlg::OnDelete() {
  const GuitarChordDef* entry = m_library.At(m_nCurrent);
  if (!entry) return;
  // A deleted diagram cannot be drawn again from memory: the user says so first.
  int rank = m_nCurrent;
  const int count = m_library.CountLabel(&rank);
  // The text must be composed before RemoveAt, because entry points into the library. For the
  // second of three chords labelled Am it ends in "(2/3)".
  const std::string what = ComposeChordLabel(*entry, unsigned(m_chord.GetFlags())) + " (" +
                           std::to_string(rank + 1) + "/" + std::to_string(count) + ")";
  if (MessageBoxId(kStrDeleteChord, kMbYesNo | kMbIconQuestion, 0, what) != kIdYes) return;
  m_library.RemoveAt(m_nCurrent);
  m_bChanged = true;
  m_chord.ClearDiagram();
  // After the removal the same label is looked up again, so another diagram for it takes over if
  // there is one. Otherwise m_nCurrent becomes -1 and the preview is given no chord.
  m_nCurrent = m_library.FindLabel(*m_chord.Def(), 0);
  if (m_nCurrent >= 0) m_library.GetEntry(m_nCurrent, m_chord.Def());
  UpdateAll();
}

void CGuitarChordDlg::OnReorder() {
  m_library.Sort();
  // Sorting moves the entries, so the old index is worthless and the chord is found again by its
  // content. The diagram itself is unchanged, which is why the preview is not updated here.
  m_nCurrent = m_library.FindExact(*m_chord.Def());
  m_bChanged = true;
  if (m_showNotice) m_showNotice(kNoticeMs);
  UpdateSlider();
  UpdateIndexSpin();
  UpdatePositionText();
  UpdateButtons();
}

void CGuitarChordDlg::OnPrimary(bool checked) {
  const GuitarChordDef* entry = m_library.At(m_nCurrent);
  if (!entry) return;
  m_bChanged = true;
  if (checked) {
    m_library.SetPrimary(m_nCurrent);
    // m_chord gets the same mark as the entry before OnReorder looks it up by content.
    m_chord.Def()->m_nPosition |= kChordPrimary;
    OnReorder();
  } else {
    // At gives a const entry, so the mark is cleared in a copy that is then written back to the
    // same index. No sort follows, so the index stays valid.
    GuitarChordDef cleared = *entry;
    cleared.m_nPosition &= uint8_t(~kChordPrimary);
    m_library.SetEntry(m_nCurrent, cleared);
    m_chord.Def()->m_nPosition &= uint8_t(~kChordPrimary);
    UpdatePositionText();
  }
}

void CGuitarChordDlg::OnFile() {
  CChordLibManageDlg manage(m_library, m_env.LibraryFolder(), this);
  const int result = m_runManage ? m_runManage(manage) : manage.DoModal();
  // Neither result altered the working copy, so the current entry stays and nothing needs saving.
  if (result == kManageNothing || result == kManageExported) return;
  m_bChanged = true;
  // The contents may have been replaced entirely, so the old index means nothing and the display
  // restarts at the first entry, or at an empty chord if there is none.
  if (m_library.GetCount() > 0) {
    m_nCurrent = 0;
    m_library.GetEntry(0, m_chord.Def());
  } else {
    m_nCurrent = -1;
    m_chord.ResetChord();
  }
  m_controls.Show(m_chord);
  UpdateAll();
}

void CGuitarChordDlg::SaveIfChanged() {
  // The mark is cleared only after a successful write, so a later call tries again after a
  // failure.
  if (m_bChanged && m_library.SaveFile(m_env.LibraryFile())) m_bChanged = false;
}

void CGuitarChordDlg::OnOK() {
  SaveIfChanged();
  EndDialog(IDC_OK);
}

void CGuitarChordDlg::OnCancel() {
  // Cancel leaves the user's library as it was: what was added, changed or deleted here is
  // dropped with the dialog's copy.
  EndDialog(IDC_CANCEL);
}

// ---- Advanced Library Management ---------------------------------------------------------------------

CChordLibManageDlg::CChordLibManageDlg(CGuitarChordLib& library, const fs::path& folder, QWidget* parent)
    : CDialog(parent), m_library(library), m_folder(folder) {
  setWindowTitle("Advanced Library Management");
  // Asking for the name goes through a function so that it can be replaced. It returns false on
  // Cancel and then leaves the name untouched.
  m_askName = [this](bool save, const std::vector<std::string>& existing, std::string* name) {
    CChordLibraryNameDlg dlg(save, existing, m_folder, this);
    if (dlg.DoModal() != IDC_OK) return false;
    *name = dlg.m_strName;
    return true;
  };
  auto* layout = new QVBoxLayout(this);
  const struct {
    int id;
    const char* button;
    const char* text;
    const char* icon;
    QStyle::StandardPixmap fallback;
    void (CChordLibManageDlg::*handler)();
  } panes[] = {
      {kManageExport, "&Export Library...", "This operation will save library on disk.", "document-save-as",
       QStyle::SP_DialogSaveButton, &CChordLibManageDlg::OnExport},
      {kManageImport, "&Import Library...",
       "This operation will load library from disk. All data from active library will be overwritten.",
       "document-open", QStyle::SP_DialogOpenButton, &CChordLibManageDlg::OnImport},
      {kManageReset, "&Reset to Default",
       "This operation will reset all library data to default. Your changes will be lost.", "edit-undo",
       QStyle::SP_BrowserReload, &CChordLibManageDlg::OnReset},
      {kManageClear, "&Clear All Chords", "This operation will clear all library data. Your changes will be lost.",
       "edit-delete", QStyle::SP_TrashIcon, &CChordLibManageDlg::OnClear},
  };
  // The icons take consecutive ids in the order of the table, so moving a pane also changes the id
  // of its picture.
  int picture = 1076;
  for (const auto& p : panes) {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(frame);
    auto* icon = new QLabel(frame);
    // The desktop theme's icon is preferred; the style's own pixmap stands in where the theme has
    // none.
    icon->setPixmap(QIcon::fromTheme(p.icon, style()->standardIcon(p.fallback)).pixmap(32, 32));
    AddItem(picture++, icon);
    row->addWidget(icon);
    auto* text = new QLabel(p.text, frame);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* button = new QPushButton(p.button, frame);
    button->setAutoDefault(false);
    AddItem(p.id, button);
    row->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, this, [this, h = p.handler] { (this->*h)(); });
    layout->addWidget(frame);
  }
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  AddItem(IDC_OK, close->button(QDialogButtonBox::Close));
  // A Close button has the reject role in Qt, so its click arrives as rejected, although the
  // button is registered as IDC_OK.
  QObject::connect(close, &QDialogButtonBox::rejected, this, [this] { OnOK(); });
  layout->addWidget(close);
}

void CChordLibManageDlg::OnExport() {
  std::string name;
  if (!m_askName(true, ListChordLibraries(m_folder), &name)) return;
  const fs::path path = ChordLibraryFileNamed(m_folder, name);
  if (path.empty()) {
    MessageBoxId(kStrNotALibraryName, kMbOk | kMbIconWarning, 0, name);
    return;
  }
  std::error_code ec;
  // With the error code, exists does not throw; a failed check counts as no file, and the write
  // below then reports through its own result.
  if (fs::exists(path, ec) &&
      MessageBoxId(kStrLibraryExists, kMbYesNo | kMbIconQuestion, 0, path.filename().string()) != kIdYes)
    return;
  // A failed write leaves the dialog open, and the result is not set to exported.
  if (!m_library.SaveFile(path)) return;
  m_nResult = kManageExported;
  EndDialog(m_nResult);
}

void CChordLibManageDlg::OnImport() {
  const std::vector<std::string> existing = ListChordLibraries(m_folder);
  // Without any library file the name list would be empty, so the user is told which folder was
  // searched instead.
  if (existing.empty()) {
    MessageBoxId(kStrNoLibraries, kMbOk | kMbIconInformation, 0, m_folder.string());
    return;
  }
  std::string name;
  if (!m_askName(false, existing, &name)) return;
  const fs::path path = ChordLibraryFileNamed(m_folder, name);
  if (path.empty()) {
    MessageBoxId(kStrNotALibraryName, kMbOk | kMbIconWarning, 0, name);
    return;
  }
  // A file that is no library, or a damaged one, leaves the library as it was and the dialog
  // open for another choice.
  if (m_library.LoadFile(path, kStrNotAChordLibraryKept) < 0) return;
  m_nResult = kManageImported;
  EndDialog(m_nResult);
}

void CChordLibManageDlg::OnReset() {
  // This replaces the caller's working copy in memory. The user's library file keeps its contents
  // until the Guitar Chord dialog saves, so Cancel there still undoes it; the same holds for
  // OnClear.
  m_library.LoadFromResource(kBuiltInChordLibrary);
  m_nResult = kManageWasReset;
  EndDialog(m_nResult);
}

void CChordLibManageDlg::OnClear() {
  m_library.RemoveAll();
  m_nResult = kManageCleared;
  EndDialog(m_nResult);
}

// ---- the library name ---------------------------------------------------------------------------------

CChordLibraryNameDlg::CChordLibraryNameDlg(bool save, const std::vector<std::string>& existing,
                                           const fs::path& folder, QWidget* parent)
    : CDialog(parent), m_folder(folder) {
  setWindowTitle(save ? "Export Library" : "Import Library");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Str(kStrLibraryNamePrompt), this));
  auto* names = new QComboBox(this);
  // Export allows a new name to be typed; import only offers the files that exist.
  names->setEditable(save);
  for (const std::string& file : existing) names->addItem(QString::fromStdString(ShownName(file)));
  // An editable box would otherwise start with the first existing library's name, and a quick OK
  // would aim at overwriting it.
  if (save) names->setEditText(QString());
  AddItem(kLibraryNameList, names);
  layout->addWidget(names);
  auto* where = new QLabel(QString::fromStdString(folder.string()), this);
  where->setEnabled(false);
  layout->addWidget(where);
  AddOkCancelRow(layout);
}

void CChordLibraryNameDlg::OnOK() {
  const std::string name = Item<QComboBox>(kLibraryNameList)->currentText().trimmed().toStdString();
  // The name is tested with the same function that the export and import handlers use to build the
  // path, so a bad one is refused while it can still be corrected here.
  if (ChordLibraryFileNamed(m_folder, name).empty()) {
    MessageBoxId(kStrNotALibraryName, kMbOk | kMbIconWarning, 0, name);
    return;
  }
  m_strName = name;
  EndDialog(IDC_OK);
}

// ---- running it ---------------------------------------------------------------------------------------

bool RunGuitarChordDialog(GuitarChordDef* chord, int* flags, int* scale, GuitarChordEnv& env, QWidget* parent) {
  // All three values are both input and output. They are written only after OK, so on a false
  // return the caller's data is unchanged.
  if (!chord || !flags || !scale) return false;
  CGuchCursor cursor(*flags, *scale);
  if (!cursor.CreateEmpty()) return false;
  *cursor.Def() = *chord;
  // -1 is no button's id, so the dialog opens normally instead of going straight to the edit
  // sheet.
  CGuitarChordDlg dlg(-1, env, parent);
  if (!dlg.LoadChord(cursor) || dlg.DoModal() != IDC_OK) return false;
  dlg.StoreChord(cursor);
  *chord = *cursor.Def();
  *flags = cursor.GetFlags();
  *scale = cursor.GetScale();
  return true;
}

// The cursor is read before the dialog and written only after OK; a cursor without a record gives
// false without showing anything.
bool CQtGuitarChordDialog::Run(CGuchCursor& chord) {
  CGuitarChordDlg dlg(-1, m_env, ScoreDialogParent());
  if (!dlg.LoadChord(chord) || dlg.DoModal() != IDC_OK) return false;
  return dlg.StoreChord(chord);
}

// Returns the index of the matching entry, or -1. The dialog object serves as the holder of
// library and chord even when it is not shown. An exact match is tried first, then one by label
// alone, whose entry is loaded into the dialog's chord.
int CQtGuitarChordDialog::FindInLibrary(CGuchCursor& chord, int mode) {
  CGuitarChordDlg dlg(kChordChangeButton, m_env, ScoreDialogParent());
  if (!dlg.LoadChord(chord) || dlg.Library().LoadDefault(m_env.LibraryFile()) <= 0) return -1;
  const GuitarChordDef& wanted = *dlg.Chord().Def();
  int result = dlg.Library().FindExact(wanted);
  const bool exact = result >= 0;
  if (!exact) {
    result = dlg.Library().FindLabel(wanted, 0);
    if (result >= 0) dlg.Library().GetEntry(result, dlg.Chord().Def());
  }
  // Mode 1 shows the dialog only when even the label is not found, mode 2 shows it regardless, and
  // other modes only search.
  if ((mode == 1 && result < 0) || mode == 2)
    if (dlg.DoModal() == IDC_OK) result = dlg.CurrentIndex();
  if (!exact && result >= 0) dlg.StoreChord(chord);
  return result;
}

}  // namespace vuvoze
