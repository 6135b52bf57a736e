/*
 * Lets the user pick a view kind and a track, holding both in m_choice, from which the controls
 * are refilled. FillTracks turns the choice into list rows and SelectedTrack turns a row back into
 * a track number. Both use m_nHidden, so a row must be read with the count it was filled under. OK
 * takes the final values from the controls.
 */
#include "sequencer/new_view_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/mid_doc.h"
#include "platform/core/resources.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrNewTrackItem = 24708;  // "Track %2u : <new track>"
constexpr uint32_t kStrTrackNumber = 24709;   // "Track %2u"
constexpr int kDisplayNameFlags = 7;          // number and name
constexpr size_t kDisplayNameSize = 129;      // at most 128 characters
// In the order of the view kinds: a combo index plus one is the kind.
constexpr const char* kKinds[] = {"Piano roll", "Event list", "Over view", "Karaoke view"};

// A "%2u" format with the number right-aligned in two places.
QString WithNumber(uint32_t formatId, int number) {
  QString format = QString::fromStdString(LoadString(formatId));
  return format.replace(QLatin1String("%2u"), QString::number(number).rightJustified(2, ' '));
}

bool ListsTracks(int kind) { return kind == kViewPianoRoll || kind == kViewEventList; }

}  // namespace

CNewViewDlg::CNewViewDlg(CMidDoc& doc, const NewViewChoice& choice, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_choice(choice) {
  setWindowTitle(tr("New View"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* type = new QComboBox(this);
  for (const char* kind : kKinds) type->addItem(tr(kind));
  AddItem(IDC_TYPE, type);
  form->addRow(tr("&Type:"), type);
  auto* tracks = new QListWidget(this);
  AddItem(IDC_TRACKS, tracks);
  form->addRow(tr("T&rack:"), tracks);
  AddOkCancelRow(top);
  // activated comes only from the user, so setCurrentIndex in FillTracks does not call back here.
  connect(type, &QComboBox::activated, this, [this] { OnTypeChanged(); });
  connect(tracks, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

bool CNewViewDlg::OnInitDialog() {
  FillTracks();
  return true;
}

void CNewViewDlg::FillTracks() {
  auto* list = Item<QListWidget>(IDC_TRACKS);
  auto* type = Item<QComboBox>(IDC_TYPE);
  list->setUpdatesEnabled(false);
  list->clear();
  const CMidiSong& song = m_doc.m_Song;
  const int kind = m_choice.nKind;
  m_nHidden = kind != kViewEventList && song.HasConductorTrack() ? 1 : 0;
  const int slotCount = int(song.m_Tracks.size());
  for (int i = m_nHidden; i < slotCount; ++i) {
    const CMidiTrack* track = song.GetTrack(i);
    // An empty slot still gets a row, or the rows after it would stand for the wrong tracks.
    if (!track) {
      list->addItem(WithNumber(kStrTrackNumber, i));
      continue;
    }
    std::string name = track->GetDisplayName(kDisplayNameFlags, kDisplayNameSize);
    list->addItem(FromWindows1252(name.data(), int(name.size())));
  }
  // n bounds the track numbers, hidden track included; it is not the row count.
  int n = slotCount;
  // Recording may go into a track not made yet; so may any view of a sequence of its own
  // (a score's sequence takes its tracks from the score).
  if (m_choice.bNewTrack || !m_doc.m_pLinkedScore) {
    list->addItem(WithNumber(kStrNewTrackItem, slotCount));
    ++n;
  }
  type->setEnabled(!m_choice.bNewTrack);
  // A track out of range falls back to 1, to 0 when n is 1, and to -1 when n is 0.
  if (!ListsTracks(kind))
    m_choice.nTrack = -1;
  else if (m_choice.nTrack < 0 || m_choice.nTrack >= n)
    m_choice.nTrack = std::min(1, n - 1);
  int row = m_choice.nTrack < 0 ? -1 : m_choice.nTrack - m_nHidden;
  list->setCurrentRow(row >= 0 && row < list->count() ? row : -1);
  if (row < 0) list->clearSelection();
  type->setCurrentIndex(std::clamp(kind, kViewPianoRoll, kViewKaraoke) - 1);
  list->setEnabled(ListsTracks(kind));
  list->setUpdatesEnabled(true);
}

int CNewViewDlg::SelectedTrack() const {
  auto* list = Item<QListWidget>(IDC_TRACKS);
  int row = list->currentRow();
  // A row can be current without being selected, so both are checked. With one hidden track, row 2
  // is track 3.
  return row < 0 || !list->currentItem() || !list->currentItem()->isSelected() ? -1 : row + m_nHidden;
}

void CNewViewDlg::OnTypeChanged() {
  m_choice.nKind = Item<QComboBox>(IDC_TYPE)->currentIndex() + 1;
  // Read before FillTracks changes m_nHidden: track 3, at row 2 of the piano roll's list with a
  // conductor hidden, moves to row 3 for the event list.
  m_choice.nTrack = SelectedTrack();
  FillTracks();
}

void CNewViewDlg::OnOK() {
  int track = SelectedTrack();
  // No selection is handed back as track 0, not -1.
  m_choice.nTrack = track < 0 ? 0 : track;
  m_choice.nKind = std::max(Item<QComboBox>(IDC_TYPE)->currentIndex(), 0) + 1;
  CDialog::OnOK();
}

}  // namespace vuvoze
