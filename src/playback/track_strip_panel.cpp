/*
 * Turns the song's used channel slots into rows of controls and keeps those rows gapless. Build
 * measures one model row in the panel's font and stacks strips by a fixed pitch. A strip's index
 * in m_strips fixes both its row and its block of control ids, so adding or removing one must also
 * move and renumber the later strips, adjust m_nIdLimit and resize the panel. Notices travel back
 * the same way: OnControl derives the strip and the kind from the id. Painting walks the same
 * sorted list to group rows into track bands.
 */
#include "playback/track_strip_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "playback/console_controls.h"
#include "playback/sequence_playback.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {
namespace {

// The model row of the strips, in dialog units: left, top, width, height of each kind's
// control (a drop-down list by its closed height).
struct TemplateControl {
  int left, top, width, height;
};
constexpr TemplateControl kModelRow[kStripKinds] = {
    {5, 4, 8, 11},    {22, 3, 11, 11}, {41, 3, 62, 13},  {41, 2, 63, 14},  {99, 2, 20, 14},
    {120, 2, 20, 14}, {142, 5, 8, 8},  {157, 2, 64, 14}, {223, 4, 8, 8},   {234, 4, 8, 8},
    {245, 3, 49, 10}, {295, 4, 13, 8}, {313, 3, 49, 10}, {363, 4, 11, 8},  {379, 2, 17, 14},
};
// Band colours: the button face lightened and darkened.
constexpr int kBandLighter = 10;
constexpr int kBandDarker = 5;

// Clamping keeps each component valid: 250 raised by 10 gives 255.
QColor Shifted(const QColor& c, int d) {
  return QColor(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255), std::clamp(c.blue() + d, 0, 255));
}

}  // namespace

CTrackStripPanel::CTrackStripPanel(CMidDoc& doc, CControlImageCache& images, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_images(images) {
  // Without a focus policy the panel itself would not take the keyboard by click or Tab, and
  // keyPressEvent relies on that.
  setFocusPolicy(Qt::StrongFocus);
  const QColor face = palette().color(QPalette::Button);
  m_bands[0] = Shifted(face, kBandLighter);
  m_bands[1] = Shifted(face, -kBandDarker);
  m_valueText = palette().color(QPalette::ButtonText);
}

// The strips refer to this panel, so they go while it is still whole, before QWidget's destructor
// deletes the remaining child widgets.
CTrackStripPanel::~CTrackStripPanel() { m_strips.clear(); }

void CTrackStripPanel::Build() {
  // Dialog units of the panel's font.
  const QFontMetrics fm(font());
  // A horizontal dialog unit is a quarter of the average character width, a vertical one an eighth
  // of the font height. With 8 and 16 pixels the track number {5, 4, 8, 11} becomes x 10, y 8,
  // width 16, height 22.
  const int baseX = std::max(1, fm.averageCharWidth()), baseY = std::max(1, fm.height());
  auto px = [&](const TemplateControl& c) {
    return QRect(c.left * baseX / 4, c.top * baseY / 8, c.width * baseX / 4, c.height * baseY / 8);
  };
  const QRect row0 = px(kModelRow[kStripTrack]);
  const int x0 = row0.left();
  for (int k = 0; k < kStripKinds; ++k) {
    const QRect r = px(kModelRow[k]);
    // Offsets count from the track number's left edge, not the panel's. With baseX 8 the volume
    // slider at 245 units lies at 490 pixels and is stored as 490 - 10 = 480.
    m_layout[size_t(k)] = {k, k, r.left() - x0, r.width(), true};
  }
  const QRect last = px(kModelRow[kStripTranspose]);
  m_firstRow = QRect(row0.left(), row0.top(), last.right() + 1 - row0.left(), row0.height());
  const int b = last.bottom() + 1;
  // The pitch is the lower edge of the transposition list plus a quarter: with baseY 16 that edge
  // is 4 + 28 = 32, so rows stand 40 pixels apart.
  m_nPitch = b + b / 4;
  m_strips.clear();
  int index = 0;
  for (size_t t = 0; t < m_doc.m_Song.m_Tracks.size(); ++t) {
    const CMidiTrack* track = m_doc.m_Song.m_Tracks[t].get();
    // An empty track entry gets no strip, yet t still counts it, so strips keep the song's own
    // track indices.
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!(track->m_dwChannelMask & (1u << slot))) continue;
      if (auto strip = MakeStrip(index, int(t), slot)) {
        m_strips.push_back(std::move(strip));
        // The index advances only for a strip that was made; a failed one leaves no hole in rows
        // or ids.
        ++index;
      }
    }
  }
  m_nIdLimit = kFirstId + kIdsPerStrip * index;
  resize(m_firstRow.right() + 1 + m_firstRow.left(), ContentHeight());
  update();
}

QRect CTrackStripPanel::RowAt(int index) const { return m_firstRow.translated(0, index * m_nPitch); }

// An empty panel keeps the height of one row.
int CTrackStripPanel::ContentHeight() const { return m_firstRow.top() + std::max(1, StripCount()) * m_nPitch; }

std::unique_ptr<CTrackStrip> CTrackStripPanel::MakeStrip(int index, int track, int slot) {
  auto strip = std::make_unique<CTrackStrip>(*this, m_doc, m_images);
  if (!strip->Create(RowAt(index), kFirstId + kIdsPerStrip * index, track, slot, m_layout, true)) return nullptr;
  return strip;
}

CTrackStrip* CTrackStripPanel::FindStrip(int track, int slot) const {
  for (const auto& s : m_strips)
    if (s->Track() == track && s->Slot() == slot) return s.get();
  return nullptr;
}

bool CTrackStripPanel::AddStrip(int track, int slot) {
  // The track weighs more than the slot, so comparing these numbers sorts by track first: track 2,
  // slot 3 gives 131075, above every slot of track 1.
  const long order = long(track) * 65536 + slot;
  size_t place = 0;
  for (; place < m_strips.size(); ++place) {
    const CTrackStrip& s = *m_strips[place];
    const long existing = long(s.Track()) * 65536 + s.Slot();
    if (existing == order) return false;
    if (existing > order) break;
  }
  // A strip of that track and slot further on (the list is sorted, but be sure).
  if (FindStrip(track, slot)) return false;
  setUpdatesEnabled(false);
  // Later strips make room first, so the new strip's position and ids are free when its controls
  // are created.
  for (size_t i = place; i < m_strips.size(); ++i) m_strips[i]->Move(m_nPitch, kIdsPerStrip);
  auto strip = MakeStrip(int(place), track, slot);
  if (!strip) {
    // Creation failed: the shift is undone exactly, and the list, id limit and height were not yet
    // touched.
    for (size_t i = place; i < m_strips.size(); ++i) m_strips[i]->Move(-m_nPitch, -kIdsPerStrip);
    setUpdatesEnabled(true);
    return false;
  }
  m_strips.insert(m_strips.begin() + long(place), std::move(strip));
  m_nIdLimit += kIdsPerStrip;
  resize(width(), ContentHeight());
  setUpdatesEnabled(true);
  update();
  if (onHeightChange) onHeightChange(m_nPitch);
  return true;
}

bool CTrackStripPanel::RemoveStrip(int track, int slot) {
  for (size_t i = 0; i < m_strips.size(); ++i) {
    if (m_strips[i]->Track() != track || m_strips[i]->Slot() != slot) continue;
    setUpdatesEnabled(false);
    m_strips.erase(m_strips.begin() + long(i));
    // After the erase, index i already names the strip that followed the removed one.
    for (size_t j = i; j < m_strips.size(); ++j) m_strips[j]->Move(-m_nPitch, -kIdsPerStrip);
    m_nIdLimit -= kIdsPerStrip;
    resize(width(), ContentHeight());
    setUpdatesEnabled(true);
    update();
    if (onHeightChange) onHeightChange(-m_nPitch);
    return true;
  }
  return false;
}

bool CTrackStripPanel::RemoveTrackStrips(int track, int slot) {
  setUpdatesEnabled(false);
  int removed = 0;
  std::vector<std::unique_ptr<CTrackStrip>> kept;
  for (auto& s : m_strips) {
    if (s->Track() == track && (slot < 0 || s->Slot() == slot)) {
      ++removed;
      continue;
    }
    // Each kept strip moves once, by the number of strips removed before it: with rows 1 and 2 of
    // five gone, rows 3 and 4 move up two pitches.
    if (removed) s->Move(-removed * m_nPitch, -removed * kIdsPerStrip);
    kept.push_back(std::move(s));
  }
  // The loop has moved the kept strips out of m_strips, so this must run even when nothing
  // matched; it also destroys the removed ones.
  m_strips = std::move(kept);
  setUpdatesEnabled(true);
  if (!removed) return false;
  m_nIdLimit -= removed * kIdsPerStrip;
  resize(width(), ContentHeight());
  update();
  if (onHeightChange) onHeightChange(-removed * m_nPitch);
  return true;
}

void CTrackStripPanel::EnableStrips(bool disabled) {
  if (disabled == m_bDisabled) return;
  m_bDisabled = disabled;
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  for (auto& s : m_strips) {
    // Stays false when recording ends or there is no playback object, which unlocks the
    // transposition.
    bool routed = false;
    if (disabled && playback) routed = playback->m_Recorder.IsInputRoutedTo(s->Track(), s->Slot());
    s->EnableTransposition(disabled && routed);
  }
}

void CTrackStripPanel::ResendSettings() {
  for (auto& s : m_strips) {
    // The strip's own copies are replayed as if the user had set them; only the volume goes with
    // apply clear.
    s->ApplySetting(kStripVolume, kScrollThumbPosition, s->Volume(), false);
    s->ApplySetting(kStripPan, kScrollThumbPosition, s->Pan(), true);
    s->ApplySetting(kStripTranspose, kComboSelChange, s->Transposition(), true);
    s->ApplySetting(kStripInstrument, kComboSelChange, s->Program(), true);
  }
  update();
}

void CTrackStripPanel::OnControl(int id, int code, int value) {
  if (id < kFirstId || id >= m_nIdLimit) return;
  // Id 21240 is 40 past the first: 40 / 15 gives strip 2, and the remainder 10 its volume slider.
  const size_t index = size_t((id - kFirstId) / kIdsPerStrip);
  if (index >= m_strips.size()) return;
  m_strips[index]->ApplySetting((id - kFirstId) % kIdsPerStrip, code, value, true);
}

void CTrackStripPanel::RefreshStrips(uint16_t key, int first, int last) {
  for (auto& s : m_strips)
    if (key == kAllPortChannels || s->Key() == key) s->Refresh(first, last);
}

void CTrackStripPanel::RefreshStrip(int track, int slot, int first, int last) {
  for (auto& s : m_strips)
    if (s->Track() == track && s->Slot() == slot) {
      // The key is taken before the refresh because the displayed values belong to the slot's key.
      s->TakeSlotKey();
      s->Refresh(first, last);
    }
}

void CTrackStripPanel::NotifyStrips(int code, int track, int slot) {
  for (auto& s : m_strips)
    if ((track == kNoTrack || s->Track() == track) && (slot == 255 || s->Slot() == slot)) s->OnNotify(code);
}

void CTrackStripPanel::PushToScore(bool mutes) {
  if (!m_doc.m_pLinkedScore) return;
  for (auto& s : m_strips) {
    CMidiTrack* t = s->Track() >= 0 && s->Track() < int(m_doc.m_Song.m_Tracks.size())
                        ? m_doc.m_Song.m_Tracks[size_t(s->Track())].get()
                        : nullptr;
    if (!t) continue;
    ScorePartSettings settings;
    // The colour key packs two values: 0x0302 means instrument 3 and voice 2.
    settings.nInstrument = t->m_aColorKey[s->Slot()] >> 8;
    // Both stay 255 unless the lookup fills them in.
    int row = 255, voice = 255;
    m_doc.GetVoiceOfTrack(s->Track(), &row, &voice);
    settings.nPart = row;
    settings.nStaff = voice;
    settings.nVoice = uint8_t(t->m_aColorKey[s->Slot()]);
    // One call carries either the mute or the solo; the other field keeps its default.
    if (mutes)
      settings.nMute = s->Muted() ? 1 : 0;
    else
      settings.nSolo = s->Soloed() ? 1 : 0;
    m_doc.SetScorePartInstrument(settings);
  }
}

void CTrackStripPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // One band per track; the boundary between two bands lies a third of the way from the
  // earlier band's last row to the later band's first row.
  int band = 0, top = 0, lastBottom = -1, below = 5;
  size_t i = 0;
  while (i < m_strips.size()) {
    size_t j = i;
    while (j + 1 < m_strips.size() && m_strips[j + 1]->Track() == m_strips[i]->Track()) ++j;
    const int bandLastBottom = m_strips[j]->Row().bottom() + 1;
    int bottom;
    if (j + 1 < m_strips.size()) {
      // If the earlier band's rows end at 40 and the next begins at 49, the boundary is (40 + 98)
      // / 3 = 46.
      bottom = (bandLastBottom + 2 * m_strips[j + 1]->Row().top()) / 3;
      below = bottom - bandLastBottom;
    } else {
      // The last band has no successor, so it reuses the margin of the boundary before it, or 5
      // pixels when it is the only band.
      bottom = bandLastBottom + below;
    }
    painter.fillRect(QRect(0, top, width(), bottom - top), m_bands[band & 1]);
    // Adding or removing a track can flip the colours of later bands, so the strips get theirs
    // again at each paint.
    for (size_t k = i; k <= j; ++k) m_strips[k]->SetBandColor(m_bands[band & 1]);
    top = bottom;
    lastBottom = bandLastBottom;
    ++band;
    i = j + 1;
  }
  (void)lastBottom;
  // The rest of the panel takes the next colour; without strips this fills the whole area.
  painter.fillRect(QRect(0, top, width(), height() - top), m_bands[band & 1]);
}

void CTrackStripPanel::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && onEscape) {
    onEscape();
    return;
  }
  if (e->key() == Qt::Key_Space && onTogglePlay) {
    onTogglePlay();
    return;
  }
  // Keys without a handler set go on to the base class.
  QWidget::keyPressEvent(e);
}

bool CTrackStripPanel::eventFilter(QObject* watched, QEvent* e) {
  // A strip's name edit: the name applies when the edit loses the focus; Space types.
  if (auto* edit = dynamic_cast<QLineEdit*>(watched)) {
    if (e->type() == QEvent::FocusOut) {
      // An edit without this property yields 0, which OnControl rejects as below the first id.
      const int id = edit->property("controlId").toInt();
      // The event is not consumed here, so the edit still handles its own loss of focus.
      OnControl(id, kNameFocusLost, 0);
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && onEscape) {
      onEscape();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace vuvoze
