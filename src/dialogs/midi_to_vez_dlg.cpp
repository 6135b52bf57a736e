/*
 * Shows a set of conversion options as lists, check boxes and radio buttons and writes the choices
 * back into the same options object, which must outlive the dialog. The constructor builds the
 * controls, registers them by id, fills them from the options and only then connects the handlers.
 * These find controls by id and keep dependent ones in step: None overrides both grids, the mode
 * decides whether the length buttons can be used, and a new start grid may move the end grid.
 * Quantisation on or off, mode and length rounding are stored at the click; the other choices wait
 * for OnOK.
 */
#include "dialogs/midi_to_vez_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vuvoze {
namespace {

constexpr int kNone = 1040, kTuplets = 1041, kByChannel = 1042, kBeats = 1043, kSmooth = 1044;
constexpr int kModeOff = 1059, kModeDuration = 1060, kShorten = 1061, kLengthen = 1062, kJustify = 1063;
constexpr int kNoteOnList = 1136, kDurationList = 1137, kMeasuresList = 1138, kSystemsList = 1139, kVoicesList = 1140;
constexpr int kDurationLabel = 1088, kNoteOnLabel = 1089;
constexpr int kMostMeasuresPerSystem = 6;
constexpr int kMostVoices = 4;
// The grids follow each other in a few steps; a bound keeps a fault from looping.
constexpr int kMostGridSteps = 8;
// The position in this table is the grid index stored in the options. Apart from 1/128 at index 0,
// a higher index means a finer grid, with each triplet grid one above its straight one (1/8 is 4,
// 1/8 Triplet is 5); the index arithmetic in NoteOnChanged and AdjustDuration relies on this.
constexpr const char* kGridLabels[kGridIndexCount] = {"1/128", "1/1",  "1/2",          "1/4",  "1/8",
                                                      "1/8 Triplet", "1/16", "1/16 Triplet", "1/32", "1/32 Triplet"};

}  // namespace

CMidiToVezDlg::CMidiToVezDlg(MidiToScoreOptions& options, QWidget* parent) : CDialog(parent), m_options(options) {
  setWindowTitle("MIDI To VEZ");
  auto* layout = new QVBoxLayout(this);

  auto* voicing = new QGroupBox("Staff Voicing", this);
  auto* voicingForm = new QFormLayout(voicing);
  auto* voices = new QComboBox(voicing);
  for (int v = 1; v <= kMostVoices; ++v) voices->addItem(QString::number(v));
  voicingForm->addRow("Maximum voices", voices);
  auto* byChannel = new QCheckBox("By MIDI &Channel", voicing);
  voicingForm->addRow(byChannel);
  auto* smooth = new QCheckBox("Smooth &Voices", voicing);
  voicingForm->addRow(smooth);
  layout->addWidget(voicing);

  auto* density = new QGroupBox("Density", this);
  auto* densityForm = new QFormLayout(density);
  auto* measures = new QComboBox(density);
  measures->addItem("Auto");
  for (int m = 1; m <= kMostMeasuresPerSystem; ++m) measures->addItem(QString::number(m));
  densityForm->addRow("Measures per S&ystem", measures);
  auto* systems = new QComboBox(density);
  systems->addItem("Auto");
  for (int s = 1; s <= std::max(1, m_options.largestSystemsPerPage); ++s) systems->addItem(QString::number(s));
  densityForm->addRow("Systems per &Page", systems);
  layout->addWidget(density);

  auto* quantisation = new QGroupBox("Quantization", this);
  auto* q = new QVBoxLayout(quantisation);
  auto* none = new QCheckBox("&None", quantisation);
  q->addWidget(none);
  auto* modeOff = new QRadioButton("NoteOn / Note&Off", quantisation);
  auto* modeDuration = new QRadioButton("NoteOn / Note&Duration", quantisation);
  auto* modes = new QHBoxLayout;
  modes->addWidget(modeOff);
  modes->addWidget(modeDuration);
  q->addLayout(modes);
  auto* grids = new QFormLayout;
  auto* noteOn = new QComboBox(quantisation);
  auto* duration = new QComboBox(quantisation);
  for (const char* label : kGridLabels) {
    noteOn->addItem(label);
    duration->addItem(label);
  }
  auto* noteOnLabel = new QLabel("NoteOn", quantisation);
  auto* durationLabel = new QLabel("NoteOff", quantisation);
  grids->addRow(noteOnLabel, noteOn);
  grids->addRow(durationLabel, duration);
  q->addLayout(grids);
  // The three length buttons form a group of their own, apart from the two modes.
  auto* lengths = new QGroupBox(quantisation);
  lengths->setFlat(true);
  auto* lengthRow = new QHBoxLayout(lengths);
  auto* shorten = new QRadioButton("S&horten", lengths);
  auto* lengthen = new QRadioButton("&Lengthen", lengths);
  auto* justify = new QRadioButton("&Justify", lengths);
  lengthRow->addWidget(shorten);
  lengthRow->addWidget(lengthen);
  lengthRow->addWidget(justify);
  q->addWidget(lengths);
  auto* tuplets = new QCheckBox("Interpret &Tuplets", quantisation);
  q->addWidget(tuplets);
  auto* beats = new QCheckBox("Divide by &Beats", quantisation);
  q->addWidget(beats);
  layout->addWidget(quantisation);
  AddOkCancelRow(layout);

  AddItem(kVoicesList, voices);
  AddItem(kByChannel, byChannel);
  AddItem(kSmooth, smooth);
  AddItem(kMeasuresList, measures);
  AddItem(kSystemsList, systems);
  AddItem(kNone, none);
  AddItem(kModeOff, modeOff);
  AddItem(kModeDuration, modeDuration);
  AddItem(kNoteOnList, noteOn);
  AddItem(kDurationList, duration);
  AddItem(kNoteOnLabel, noteOnLabel);
  AddItem(kDurationLabel, durationLabel);
  AddItem(kShorten, shorten);
  AddItem(kLengthen, lengthen);
  AddItem(kJustify, justify);
  AddItem(kTuplets, tuplets);
  AddItem(kBeats, beats);

  // The controls from the options; the dialog's own rules are then applied to them.
  MidiToScoreOptions& o = m_options;
  noteOn->setCurrentIndex(std::clamp(o.noteOnIndex, 0, kGridIndexCount - 1));
  duration->setCurrentIndex(std::clamp(o.durationIndex, 0, kGridIndexCount - 1));
  tuplets->setChecked(o.interpretTuplets);
  tuplets->setEnabled(false);
  (o.quantMode == 1 ? modeDuration : modeOff)->setChecked(true);
  (o.lengthMode == 0 ? shorten : o.lengthMode == 1 ? lengthen : justify)->setChecked(true);
  smooth->setChecked(o.smoothVoices);
  beats->setChecked(o.divideByBeats);
  // Splitting by channel applies to a single track only. The option is cleared here already, not
  // at OK, and the box is locked to match.
  if (!o.singleTrack) o.byChannel = false;
  byChannel->setChecked(o.byChannel);
  byChannel->setEnabled(o.singleTrack);
  // This list has no Auto entry, so index 0 means one voice; in the next two lists index 0 is Auto
  // and index 3 means 3.
  voices->setCurrentIndex(std::clamp(o.maxVoicesIndex, 0, kMostVoices - 1));
  measures->setCurrentIndex(std::clamp(o.measuresPerSystemIndex, 0, kMostMeasuresPerSystem));
  systems->setCurrentIndex(std::clamp(o.systemsPerPageIndex, 0, systems->count() - 1));
  none->setChecked(o.noQuantisation);
  // OnNoneClicked puts both lists on the finest grid. With quantisation on, OnModeClicked is
  // called instead, because OnNoneClicked would replace the grid indexes just loaded with 1/16.
  if (o.noQuantisation) {
    OnNoneClicked();
  } else {
    OnModeClicked();
  }
  // Comes after the handlers because OnNoneClicked sets this box from the options. The box is
  // disabled for the user and is ticked here when either list is on a triplet grid.
  tuplets->setChecked(IsTripletGridIndex(noteOn->currentIndex()) || IsTripletGridIndex(duration->currentIndex()));

  // clicked and activated fire for user actions only, so the setChecked and setCurrentIndex calls
  // in the handlers do not set off further handlers.
  QObject::connect(none, &QCheckBox::clicked, this, [this] { OnNoneClicked(); });
  QObject::connect(modeOff, &QRadioButton::clicked, this, [this] { OnModeClicked(); });
  QObject::connect(modeDuration, &QRadioButton::clicked, this, [this] { OnModeClicked(); });
  for (QRadioButton* b : {shorten, lengthen, justify})
    QObject::connect(b, &QRadioButton::clicked, this, [this] { OnLengthClicked(); });
  QObject::connect(noteOn, &QComboBox::activated, this, [this] { OnNoteOnChanged(); });
}

void CMidiToVezDlg::OnNoneClicked() {
  const bool set = Item<QCheckBox>(kNone)->isChecked();
  m_options.noQuantisation = set;
  for (int id : {kModeOff, kModeDuration, kShorten, kLengthen, kJustify, kNoteOnList, kDurationList, kNoteOnLabel,
                 kDurationLabel})
    item(id)->setEnabled(!set);
  Item<QCheckBox>(kTuplets)->setChecked(m_options.interpretTuplets);
  const int grid = set ? kGridIndexFinest : kGridIndexSixteenth;
  Item<QComboBox>(kNoteOnList)->setCurrentIndex(grid);
  Item<QComboBox>(kDurationList)->setCurrentIndex(grid);
  // The loop above has enabled the length buttons too; OnModeClicked disables them again if the
  // mode is NoteOff.
  if (!set) OnModeClicked();
}

void CMidiToVezDlg::OnModeClicked() {
  m_options.quantMode = Item<QRadioButton>(kModeOff)->isChecked() ? 0 : 1;
  const bool lengths = m_options.quantMode == 1 && !m_options.noQuantisation;
  for (int id : {kShorten, kLengthen, kJustify}) item(id)->setEnabled(lengths);
  SetDlgItemText(kDurationLabel, m_options.quantMode == 0 ? "NoteOff" : "NoteDuration");
}

void CMidiToVezDlg::OnLengthClicked() {
  m_options.lengthMode = Item<QRadioButton>(kShorten)->isChecked()    ? 0
                         : Item<QRadioButton>(kLengthen)->isChecked() ? 1
                                                                      : 2;
}

void CMidiToVezDlg::OnNoteOnChanged() { NoteOnChanged(0); }

void CMidiToVezDlg::NoteOnChanged(int depth) {
  auto* noteOn = Item<QComboBox>(kNoteOnList);
  auto* duration = Item<QComboBox>(kDurationList);
  const int on = noteOn->currentIndex();
  // Picking 1/128 as the start grid counts as ticking None. setChecked emits no click, so
  // OnNoneClicked is called directly; it moves both lists to the finest grid and disables them
  // until None is cleared.
  if (on == kGridIndexFinest) {
    Item<QCheckBox>(kNone)->setChecked(true);
    OnNoneClicked();
    return;
  }
  Item<QCheckBox>(kTuplets)->setChecked(IsTripletGridIndex(on));
  const int d = duration->currentIndex();
  // The end index may not exceed the start index, and both must be straight or both triplet. Start
  // 6 (1/16) with end 9 (1/32 Triplet) gives min(6, 8) = 6; start 7 (1/16 Triplet) with end 4
  // (1/8) gives min(7, 5) = 5. If both rules already hold, nothing changes and the chain ends.
  int next;
  if (IsTripletGridIndex(on) && !IsTripletGridIndex(d))
    next = std::min(on, d + 1);
  else if (!IsTripletGridIndex(on) && IsTripletGridIndex(d))
    next = std::min(on, d - 1);
  else if (on < d)
    next = on;
  else
    return;
  duration->setCurrentIndex(std::clamp(next, 0, kGridIndexCount - 1));
  AdjustDuration(depth + 1);
}

// Checks the pair again after NoteOnChanged has moved the end grid, and moves the start grid if
// they still do not match. Start 7 with end 3 (1/4) shows such a case: NoteOnChanged raises the
// end to 4, which is still straight, so the start drops to max(6, 4) = 6, and the next round finds
// 6 and 4 in order.
void CMidiToVezDlg::AdjustDuration(int depth) {
  auto* noteOn = Item<QComboBox>(kNoteOnList);
  const int d = Item<QComboBox>(kDurationList)->currentIndex();
  const int on = noteOn->currentIndex();
  if (on == kGridIndexFinest) {
    Item<QCheckBox>(kNone)->setChecked(true);
    OnNoneClicked();
    return;
  }
  Item<QCheckBox>(kTuplets)->setChecked(IsTripletGridIndex(d));
  int next;
  if (IsTripletGridIndex(on) && !IsTripletGridIndex(d))
    next = std::max(on - 1, d);
  else if (!IsTripletGridIndex(on) && IsTripletGridIndex(d))
    next = std::max(on + 1, d);
  else if (d > on)
    next = d;
  else
    return;
  // NoteOnChanged passes odd depths (1, 3, 5, 7, 9), so the chain is cut at 9 at the latest,
  // before the start list is touched again.
  if (depth >= kMostGridSteps) return;
  noteOn->setCurrentIndex(std::clamp(next, 0, kGridIndexCount - 1));
  NoteOnChanged(depth + 1);
}

void CMidiToVezDlg::OnOK() {
  MidiToScoreOptions& o = m_options;
  o.smoothVoices = Item<QCheckBox>(kSmooth)->isChecked();
  o.byChannel = Item<QCheckBox>(kByChannel)->isChecked();
  o.interpretTuplets = Item<QCheckBox>(kTuplets)->isChecked();
  o.divideByBeats = Item<QCheckBox>(kBeats)->isChecked();
  o.noQuantisation = Item<QCheckBox>(kNone)->isChecked();
  o.noteOnIndex = Item<QComboBox>(kNoteOnList)->currentIndex();
  o.durationIndex = Item<QComboBox>(kDurationList)->currentIndex();
  o.maxVoicesIndex = Item<QComboBox>(kVoicesList)->currentIndex();
  o.quantMode = Item<QRadioButton>(kModeOff)->isChecked() ? 0 : 1;
  // Stores lengthMode from the buttons, which keep their mark even while disabled.
  OnLengthClicked();
  o.measuresPerSystemIndex = Item<QComboBox>(kMeasuresList)->currentIndex();
  o.systemsPerPageIndex = Item<QComboBox>(kSystemsList)->currentIndex();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
