/*
 * Turns the drum notes of a run of measures into a drum style saved under a name. OnInitDialog
 * fills the lists and counts the song's measures, and that count bounds both the spins and the
 * checks in OnOK. A change to the first measure goes through OnRangeChanged, which refits the
 * spins. OnOK then validates, collects and saves in that order, and records the saved name only
 * once Save has succeeded.
 */
#include "sequencer/drum_pattern_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "sequencer/edit_dialogs.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrNoName = 61467;
constexpr uint32_t kStrStyleExists = 61468;
constexpr uint32_t kStrNoDrumEvents = 61469;
constexpr uint32_t kStrAllTracks = 61478;
constexpr uint32_t kStrStyleSaved = 65387;  // "The drum style %1 was saved as %2 ..."
// Item data of the last entry in the track list, handed to CollectDrumPattern in place of a track
// number.
constexpr int kAllTracks = 127;

}  // namespace

CDrumPatternDlg::CDrumPatternDlg(CMidDoc& doc, QWidget* parent) : CDialog(parent), m_doc(doc) {
  setWindowTitle(tr("Create Automatic Drum Track Pattern"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* name = new QLineEdit(this);
  AddItem(IDC_NAME, name);
  form->addRow(tr("&Name:"), name);
  auto* style = new QComboBox(this);
  AddItem(IDC_STYLE, style);
  form->addRow(tr("&Style:"), style);
  auto* track = new QComboBox(this);
  AddItem(IDC_TRACK, track);
  form->addRow(tr("&Track:"), track);
  // The measures are typed freely (any number of digits) or stepped with the spins; Generate
  // refuses one outside the song, naming the field and its range.
  AddSpinEdit(form, tr("&Begining measure:"), IDC_BEGIN, IDC_BEGIN_SPIN, 1, 1, 1);
  AddSpinEdit(form, tr("&Length (in measures):"), IDC_LENGTH, IDC_LENGTH_SPIN, 1, 1, 1);
  AddOkCancelRow(top);
  if (auto* ok = Item<QPushButton>(IDC_OK)) ok->setText(tr("Generate >>>"));
  connect(Item<QLineEdit>(IDC_BEGIN), &QLineEdit::textChanged, this, [this] { OnRangeChanged(); });
}

bool CDrumPatternDlg::OnInitDialog() {
  auto* style = Item<QComboBox>(IDC_STYLE);
  style->clear();
  for (int i = 0; i < kDrumStyleCount; ++i) style->addItem(QString::fromLatin1(GetDrumStyleName(i)), i);
  style->setCurrentIndex(0);
  auto* track = Item<QComboBox>(IDC_TRACK);
  track->clear();
  // The number is kept as item data because ListTracks skips empty slots, so a row need not equal
  // its track number.
  ListTracks(m_doc, [track](int number, const QString& text) { track->addItem(text, number); });
  track->addItem(QString::fromStdString(LoadString(kStrAllTracks)), kAllTracks);
  track->setCurrentIndex(track->count() - 1);
  // Must be set before OnRangeChanged runs below, since that sizes the length's spin from it.
  m_nMeasures = CountSongMeasures(m_doc);
  auto* begin = Item<QSpinBox>(IDC_BEGIN_SPIN);
  const QSignalBlocker holdBegin(begin);
  begin->setRange(1, std::max(m_nMeasures, 1));
  begin->setValue(1);
  SetDlgItemText(IDC_BEGIN, "1");
  SetDlgItemText(IDC_LENGTH, "1");
  OnRangeChanged();
  return true;
}

// With 8 measures and begin 3 this gives 8 - 3 + 1 = 6; a begin past the end still gives 1.
int CDrumPatternDlg::LongestLength(int begin) const { return std::max(m_nMeasures - begin + 1, 1); }

void CDrumPatternDlg::OnRangeChanged() {
  bool ok = false;
  const int begin = GetDlgItemText(IDC_BEGIN).trimmed().toInt(&ok);
  if (!ok || begin < 1 || begin > m_nMeasures) return;
  // The length's spin steps within the measures left from the first; a typed length stays
  // as typed, for Generate to check.
  auto* length = Item<QSpinBox>(IDC_LENGTH_SPIN);
  const QSignalBlocker holdLength(length);
  length->setRange(1, LongestLength(begin));
  // Text that is no number reads as 0 and becomes 1. With 8 measures, first measure 6 and a typed
  // length of 5, the spin takes 3.
  length->setValue(std::clamp(GetDlgItemText(IDC_LENGTH).trimmed().toInt(), 1, LongestLength(begin)));
  auto* first = Item<QSpinBox>(IDC_BEGIN_SPIN);
  const QSignalBlocker holdBegin(first);
  first->setValue(begin);
}

void CDrumPatternDlg::OnOK() {
  const std::string name = Item<QLineEdit>(IDC_NAME)->text().toStdString();
  if (name.empty()) {
    MessageBoxId(kStrNoName, kMbOk | kMbIconStop);
    return;
  }
  int first = 0, count = 0;
  // The order matters: the first measure is read before LongestLength(first) uses it, and a
  // refused one skips the second read.
  if (!ReadInt(IDC_BEGIN, 1, std::max(m_nMeasures, 1), &first) ||
      !ReadInt(IDC_LENGTH, 1, LongestLength(first), &count))
    return;
  // From here on the first measure counts from 0, so a typed 3 becomes 2.
  --first;
  // Carries only the name, to find out whether a style is already stored under it; any answer but
  // Yes returns to the dialog.
  CDrumData existing;
  existing.SetName(name);
  if (IsValidDrumStyleName(name) && existing.Exists() &&
      MessageBoxId(kStrStyleExists, kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  const int style = Item<QComboBox>(IDC_STYLE)->currentData().toInt();
  const int track = Item<QComboBox>(IDC_TRACK)->currentData().toInt();
  CDrumData pattern = CollectDrumPattern(m_doc, name, style, track, first, count);
  if (!pattern.HasEvents()) {
    MessageBoxId(kStrNoDrumEvents, kMbOk | kMbIconStop);
    return;
  }
  std::string message;
  if (!pattern.Save(&message)) {
    Ui().MessageBox(message, ProgramName(), kMbOk | kMbIconStop);
    return;
  }
  m_strSaved = name;
  // The style is a file of the user's style folder: the user is told where it went and where
  // it is offered.
  MessageBoxId(kStrStyleSaved, kMbOk | kMbIconInformation, 0, name, pattern.GetFilePath(false).string());
  CDialog::OnOK();
}

}  // namespace vuvoze
