/*
 * Builds and runs the row of controls for one channel slot of a track, and keeps the widgets, the
 * document and the MIDI output in step. Create makes the widgets and finds their first values;
 * from then on they report user actions to the panel's OnControl. ApplySetting turns a changed
 * control into new channel state, a call to the linked score and words sent through the document.
 * Refresh goes the other way, from track and channel state back to the widgets. Strips whose slots
 * have the same key share one ChannelState, which is why changes end in a refresh through the
 * panel and not only of the strip itself.
 */
#include "playback/track_strip.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/midi_text.h"
#include "midi/midi_track.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/ui.h"
#include "playback/console_controls.h"
#include "playback/sequence_playback.h"
#include "playback/track_strip_panel.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {
namespace {

// Private codes of the timing library's words (top byte).
constexpr uint32_t kWordChannelFlags = 0x81u << 24;
constexpr uint32_t kWordTranspose = 0x82u << 24;
constexpr uint32_t kWordKeyChange = 0x9Cu << 24;
// The 11 key bits land in bits 12-22, clear of the code in the top byte and of the 12 low bits
// that carry the payload.
constexpr int kKeyShift = 12;
constexpr uint16_t kKeyMask = 0x7FF;  // device bits 4-10, channel bits 0-3
// Lies above the 11 key bits, so no masked key can ever equal it.
constexpr uint16_t kNoSolo = 0xFFF;

constexpr uint8_t kStatusProgramChange = 0xC0;
constexpr uint8_t kStatusControlChange = 0xB0;
constexpr uint8_t kControllerVolume = 7;
constexpr uint8_t kControllerPan = 10;
constexpr uint8_t kControllerAllNotesOff = 0x7B;

// The mute flag and the three hold flags share ChannelState::bFlags. A hold flag marks a value set
// on the console: Create then ignores the track's events for that value and takes the one in the
// channel state.
constexpr uint8_t kMuteFlag = 0x80;
constexpr uint8_t kHoldProgram = 0x01;
constexpr uint8_t kHoldVolume = 0x02;
constexpr uint8_t kHoldPan = 0x04;

// Used when neither an event nor the channel state supplies a value. The pan default is also the
// centre: subtracting it gives the signed number that the pan text and the score get.
constexpr uint8_t kDefaultVolume = 100;
constexpr uint8_t kDefaultPan = 64;
constexpr uint8_t kMaxValue = 127;
constexpr int kPageStep = 10;
constexpr int kTransposeRange = 24;
// Names of slots are cut to this many characters when a score keeps them.
constexpr int kScoreNameLength = 25;
constexpr int kMaxNameLength = 80;

// Notifications the strips hear.
constexpr int kNotifyNamesChanged = 9;
constexpr int kNotifyNameSetsChanged = 10;
constexpr int kNotifySlotKey = 13;
constexpr int kNotifySlotName = 26;

// "Changing of voice color is available only when current color mode is Part/Color."
constexpr uint32_t kIdsColorModeOnly = 126;

// Drum notes without a name read "- n -" (n counting from 1).
QString DrumNoteLabel(const std::string& name, int note) {
  // An unnamed note 35 reads "- 36 -".
  return name.empty() ? QString::asprintf("- %d -", note + 1) : QString::fromStdString(name);
}

}  // namespace

// Key 0x12 (port 1, channel 2) with flags 0x80 gives 0x81012080. Bits of the key above bit 10 are
// masked off so that they cannot spill into the code.
uint32_t ChannelFlagsWord(uint16_t key, uint8_t flags) {
  return kWordChannelFlags | uint32_t(key & kKeyMask) << kKeyShift | flags;
}

// The cast to uint8_t keeps a negative transposition within the low byte; sign extension would
// otherwise set all the bits above it. Key 0x12 with -2 gives 0x820120FE.
uint32_t TransposeWord(uint16_t key, int8_t transposition) {
  return kWordTranspose | uint32_t(key & kKeyMask) << kKeyShift | uint8_t(transposition);
}

// The old key sits in bits 12-22 and the new one in bits 0-10: a move from 0x12 to 0x15 gives
// 0x9C012015.
uint32_t KeyChangeWord(uint16_t oldKey, uint16_t newKey) {
  return kWordKeyChange | uint32_t(oldKey & kKeyMask) << kKeyShift | (newKey & kKeyMask);
}

// Packs a short MIDI message with the status in the low byte and the port in the top one. The
// status must come with its low four bits clear, as the channel is put there. A port has seven
// bits, so the top byte stays below 0x80 and cannot be taken for a private word. Volume 100 for
// key 0x12 gives 0x016407B2.
uint32_t KeyMessage(uint16_t key, uint8_t status, uint8_t data1, uint8_t data2) {
  return uint32_t(status | (key & 15)) | uint32_t(data1) << 8 | uint32_t(data2) << 16 | uint32_t(key >> 4 & 0x7F)
                                                                                          << 24;
}

// Turns a scroll bar code into the new 0-127 value. Steps stop at the ends: a page left from 5
// gives 0, a page right from 120 gives 127. A thumb position is taken as it comes, so it relies on
// the 0-127 range that Create gives the sliders. Unknown codes leave the value as it was.
uint8_t StepSettingValue(uint8_t value, int code, int position) {
  switch (code) {
    case kScrollLineLeft:
      return value > 0 ? uint8_t(value - 1) : 0;
    case kScrollLineRight:
      return value >= kMaxValue ? value : uint8_t(value + 1);
    case kScrollPageLeft:
      return uint8_t(std::max(0, value - kPageStep));
    case kScrollPageRight:
      return uint8_t(std::min<int>(kMaxValue, value + kPageStep));
    case kScrollThumbPosition:
    case kScrollThumbTrack:
      return uint8_t(position);
    case kScrollLeft:
      return 0;
    case kScrollRight:
      return kMaxValue;
    default:
      return value;
  }
}

// No widget exists until Create has run, and the methods allow for that by testing their control
// pointers.
CTrackStrip::CTrackStrip(CTrackStripPanel& panel, CMidDoc& doc, CControlImageCache& images)
    : m_panel(panel), m_doc(doc), m_images(images) {}

// The widgets have the panel as their Qt parent, but the strip deletes them itself, so a strip can
// go while the panel lives on without leaving its controls behind.
CTrackStrip::~CTrackStrip() { DestroyControls(); }

// The track is looked up by number on each call instead of being kept as a pointer, so a track
// list that has become shorter gives null and not a dangling pointer. Callers must test the
// result; the song keeps ownership.
CMidiTrack* CTrackStrip::GetTrack() const {
  if (m_nTrack < 0 || m_nTrack >= int(m_doc.m_Song.m_Tracks.size())) return nullptr;
  return m_doc.m_Song.m_Tracks[size_t(m_nTrack)].get();
}

std::string CTrackStrip::SlotName(CMidiTrack& track) const {
  // What the file calls the slot: its instrument name, else the track's name; only a slot the
  // file names nowhere is called after its program.
  std::string name = track.GetStoredInstrumentName(m_nSlot);
  if (name.empty()) name = track.GetDisplayName(4);
  if (name.empty()) track.GetChannelInstrumentName(m_nSlot, &name);
  return CutUtf8Text(std::move(name), size_t(kMaxNameLength));
}

// The bank's mask holds one bit per channel: 0x0200 marks channel 9, counted from 0. A port with
// no device behind it falls back to the General MIDI convention, where that channel (10 to the
// user) is the drum channel.
bool CTrackStrip::IsDrumKey(uint16_t key) const {
  const int port = key >> 4 & 0x7F, channel = key & 15;
  const CMidiDevices& devices = m_doc.Env().Devices;
  if (port >= devices.PortCount()) return channel == 9;
  return (devices.Bank(port, 0).wDrumChannels >> channel & 1) != 0;
}

// Picks a controller's first value in the order track event, channel state, fallback. The event is
// skipped when the caller wants none or when the hold flag says the console has set the value. A
// state of 128 or more counts as not set, since MIDI data values end at 127.
uint8_t CTrackStrip::InitialController(CMidiTrack& track, uint8_t controller, uint8_t holdFlag, uint8_t stateValue,
                                       uint8_t fallback, bool useEvents) {
  ChannelState& state = m_doc.m_ChannelStates[m_wKey];
  uint16_t position = 0;
  if (useEvents && !(state.bFlags & holdFlag)) {
    // Success is told by position and not by the value, because 0 is a valid controller value; a
    // position still at 0 means that nothing was found.
    int value = track.GetControllerAt(m_nSlot, controller, 0, &position);
    if (position) return uint8_t(value);
  }
  return stateValue < 128 ? stateValue : fallback;
}

// Makes one widget for each used layout entry, with the id firstId + kind. Returns false when the
// track does not exist, by which time the track, slot, row and id are already stored. It does not
// delete earlier widgets, so a strip that has controls needs DestroyControls first.
bool CTrackStrip::Create(const QRect& row, int firstId, int track, int slot, const StripLayout& layout,
                         bool useEvents) {
  m_nTrack = track;
  m_nSlot = slot;
  m_row = row;
  m_nFirstId = firstId;
  CMidiTrack* t = GetTrack();
  if (!t) return false;
  QWidget* parent = &m_panel;
  const bool linked = m_doc.m_pLinkedScore != nullptr;
  const int h = row.height();
  const int centre = row.top() + h / 2;
  // The heights follow the row: one of 20 pixels gets combo boxes of 16 and sliders of 18, each
  // centred on the row.
  const int comboHeight = 4 * h / 5;
  const int sliderHeight = (7 * h + 4) / 8;
  // The low byte of the colour key is the score voice, the high byte the instrument: 0x0302 is
  // voice 2 of instrument 3.
  m_nScoreVoice = uint8_t(t->m_aColorKey[slot]);
  m_wKey = t->m_aSlotKey[slot] & kKeyMask;
  m_nVolume = kDefaultVolume;
  m_nPan = kDefaultPan;
  m_nProgram = 0;
  // The result is dropped; the call is made for its effect on the document, and it comes before
  // the mute flags and the solo key are read below.
  m_doc.GetSoloChannel();
  ChannelState& state = m_doc.m_ChannelStates[m_wKey];
  const QString name = QString::fromStdString(SlotName(*t));
  // The slider and the text of a setting show one value. Whichever the layout brings first fetches
  // it, and the flag makes the other reuse it.
  bool volumeTaken = false, panTaken = false;

  for (const StripLayoutEntry& entry : layout) {
    if (!entry.used) continue;
    const int kind = entry.kind;
    QRect r(row.left() + entry.x, row.top(), entry.width, h);
    const int side = std::min(entry.width, h);
    // The largest square that fits, centred in the cell: a cell 30 wide and 20 high gets a side of
    // 20, set in by 5 pixels.
    QRect square(r.left() + (entry.width - side) / 2, centre - side / 2, side, side);
    QRect comboRect(r.left(), centre - comboHeight / 2, r.width(), comboHeight);
    QRect sliderRect(r.left(), centre - sliderHeight / 2, r.width(), sliderHeight);
    const int id = firstId + kind;
    QWidget* made = nullptr;
    switch (kind) {
      case kStripTrack: {
        m_pTrackText = new QLabel(QString::number(track), parent);
        m_pTrackText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_pTrackText->setGeometry(r.translated(0, 2));
        made = m_pTrackText;
        break;
      }
      case kStripColor: {
        m_pColor = new CVQColorLabel(linked ? m_nScoreVoice : slot, t->GetSlotColor(slot), parent);
        m_pColor->setGeometry(square);
        m_pColor->setCursor(*m_images.GetCursor(kConsoleCursor));
        m_pColor->onClicked = [this] { ApplySetting(kStripColor, 0, 0, true); };
        made = m_pColor;
        break;
      }
      case kStripNameLabel:
        // Stays hidden, yet is needed: its text is the last name taken over, and ApplySetting
        // compares the edit with it to see whether the user changed anything.
        m_pNameLabel = new QLabel(name, parent);
        m_pNameLabel->setGeometry(r.translated(0, 2));
        m_pNameLabel->hide();
        made = m_pNameLabel;
        break;
      case kStripName: {
        // The edit takes the label's area when the layout has one, and its own column only
        // otherwise.
        QRect nameRect = layout[kStripNameLabel].used
                             ? QRect(row.left() + layout[kStripNameLabel].x, row.top(), layout[kStripNameLabel].width, h)
                             : r;
        m_pNameEdit = new QLineEdit(name, parent);
        m_pNameEdit->setGeometry(nameRect);
        m_pNameEdit->setFrame(false);
        // The edit gets no callback at the end of this method, so the panel follows it by
        // filtering its events.
        m_pNameEdit->installEventFilter(&m_panel);
        made = m_pNameEdit;
        break;
      }
      case kStripChannel:
        m_pChannel = new CVQComboBox(id, parent);
        m_pChannel->setGeometry(comboRect);
        // Shown as 1-16 but stored as 0-15. ApplySetting takes the selected index itself as the
        // channel, so the entries must stay in this order.
        for (int c = 1; c <= 16; ++c) m_pChannel->AddString(QString::asprintf("%2d", c), c - 1);
        m_pChannel->SetCurSel(m_wKey & 15);
        made = m_pChannel;
        break;
      case kStripPort: {
        m_pPort = new CVQComboBox(id, parent);
        m_pPort->setGeometry(comboRect);
        const CMidiDevices& devices = m_doc.Env().Devices;
        for (int p = 0; p < devices.PortCount(); ++p) m_pPort->AddString(QString::number(p + 1), p);
        m_pPort->setToolTip(QString::fromStdString(devices.Port(m_wKey >> 4).strName));
        // A port beyond the devices shows the last entry: port 3 with two devices selects index 1.
        // Only the display is limited; m_wKey keeps its port.
        m_pPort->SetCurSel(std::min(m_wKey >> 4, devices.PortCount() - 1));
        made = m_pPort;
        break;
      }
      case kStripLock:
        m_pLock = new CVQToggleButton(id, parent);
        m_pLock->setGeometry(square);
        m_pLock->SetBitmaps(m_images, kPicLock | 0x8000, kPicLock);
        m_pLock->setVisible(linked);
        // The lock is the score's: a strip shows what its voice holds.
        m_bLock = linked && ScoreMidi().ScoreVoiceLocked(m_doc, ScoreSettings());
        m_pLock->SetCheck(m_bLock);
        made = m_pLock;
        break;
      case kStripInstrument: {
        m_pInstrument = new CVQComboBox(id, parent);
        m_pInstrument->setGeometry(comboRect);
        m_pInstrument->SetTextAlign(Qt::AlignLeft);
        uint16_t position = 0;
        int program = -1;
        // A program event of the track is used only if the console has not set the program. What
        // is found also goes into the channel state, so other strips on this key see the same
        // program.
        if (useEvents && !(state.bFlags & kHoldProgram)) {
          int found = t->GetProgramAt(slot, 0, &position);
          if (position) {
            program = found;
            state.nProgram = uint8_t(found);
          }
        }
        // Without an event the shared state decides, and a state of 128 or more (not set) shows
        // program 0.
        if (program < 0) program = state.nProgram < 128 ? state.nProgram : 0;
        m_nProgram = uint8_t(program);
        // The list has to be filled before the selection is made, as the program number is used as
        // the index.
        FillInstrumentList();
        m_pInstrument->SetCurSel(m_nProgram);
        made = m_pInstrument;
        break;
      }
      case kStripMute:
      case kStripSolo: {
        auto* button = new CVQToggleButton(id, parent);
        button->setGeometry(square);
        const uint16_t picture = kind == kStripMute ? kPicMute : kPicSolo;
        button->SetBitmaps(m_images, picture | 0x8000, picture);
        if (kind == kStripMute) {
          m_bMute = (state.bFlags & kMuteFlag) != 0;
          button->SetCheck(m_bMute);
          m_pMute = button;
        } else {
          m_bSolo = m_wKey == m_doc.m_wSoloKey;
          button->SetCheck(m_bSolo);
          m_pSolo = button;
        }
        made = button;
        break;
      }
      case kStripVolume:
      case kStripPan: {
        auto* slider = new CVQScrollBar(id, false, parent);
        slider->setGeometry(sliderRect);
        slider->SetTravel(QRect(0, 0, sliderRect.width(), sliderRect.height()).adjusted(3, 0, -3, 0), 9);
        slider->SetScrollRange(0, kMaxValue);
        // References to the members, so the assignment below sets m_nVolume or m_nPan directly.
        uint8_t& value = kind == kStripVolume ? m_nVolume : m_nPan;
        bool& taken = kind == kStripVolume ? volumeTaken : panTaken;
        if (!taken) {
          value = kind == kStripVolume
                      ? InitialController(*t, kControllerVolume, kHoldVolume, state.nVolume, kDefaultVolume, useEvents)
                      : InitialController(*t, kControllerPan, kHoldPan, state.nPan, kDefaultPan, useEvents);
          (kind == kStripVolume ? state.nVolume : state.nPan) = value;
          taken = true;
        }
        slider->SetScrollPos(value, true);
        (kind == kStripVolume ? m_pVolume : m_pPan) = slider;
        made = slider;
        break;
      }
      case kStripVolumeText:
      case kStripPanText: {
        uint8_t& value = kind == kStripVolumeText ? m_nVolume : m_nPan;
        bool& taken = kind == kStripVolumeText ? volumeTaken : panTaken;
        if (!taken) {
          value = kind == kStripVolumeText
                      ? InitialController(*t, kControllerVolume, kHoldVolume, state.nVolume, kDefaultVolume, useEvents)
                      : InitialController(*t, kControllerPan, kHoldPan, state.nPan, kDefaultPan, useEvents);
          taken = true;
        }
        // Pan is shown relative to the centre: 0 reads -64, 64 reads 0 and 127 reads 63.
        auto* text = new QLabel(kind == kStripVolumeText ? QString::asprintf("%3d", value)
                                                         : QString::number(int(value) - kDefaultPan),
                                parent);
        text->setGeometry(r.translated(0, 2));
        (kind == kStripVolumeText ? m_pVolumeText : m_pPanText) = text;
        made = text;
        break;
      }
      case kStripTranspose: {
        m_pTranspose = new CVQComboBox(id, parent);
        m_pTranspose->setGeometry(comboRect);
        int zero = 0, chosen = -1;
        // Runs downwards so that the highest transposition is at the top: 49 entries from 24 to
        // -24. Both the zero entry and the one matching the state are noted on the way.
        for (int v = kTransposeRange; v >= -kTransposeRange; --v) {
          int index = m_pTranspose->AddString(QString::asprintf("%d", v), v);
          if (v == 0) zero = index;
          if (v == state.nTranspose) chosen = index;
        }
        // A state outside the list falls back to the zero entry. m_nTranspose is then read from
        // the selected entry, so it agrees with what is shown.
        m_pTranspose->SetCurSel(chosen >= 0 ? chosen : zero);
        m_nTranspose = int8_t(m_pTranspose->GetItemData(m_pTranspose->GetCurSel()));
        made = m_pTranspose;
        break;
      }
      default:
        break;
    }
    if (!made) continue;
    made->setFont(m_panel.font());
    made->setProperty("controlId", id);
    made->show();
    // The show() above applies to every kind, so the name label, and the lock when no score is
    // linked, must be hidden again after it.
    if (kind == kStripNameLabel || (kind == kStripLock && !linked)) made->hide();
    // The same widgets are also held by the typed members. This array lets Refresh, Move and
    // DestroyControls go through them by kind.
    m_controls[size_t(kind)] = made;
    m_layout[size_t(kind)] = entry;
  }

  // The owners hear their controls.
  auto route = [this](int kind) { return [this, kind](int code) { m_panel.OnControl(m_nFirstId + kind, code, 0); }; };
  // Like route, it reads m_nFirstId when the control fires and not when it is wired, so the id is
  // still right after Move has renumbered the strip. The handlers hold the strip's address: the
  // object must stay where it is while its controls live.
  auto routeScroll = [this](int kind) {
    return [this, kind](int code, int pos) { m_panel.OnControl(m_nFirstId + kind, code, pos); };
  };
  if (m_pChannel) m_pChannel->onCommand = route(kStripChannel);
  if (m_pPort) m_pPort->onCommand = route(kStripPort);
  if (m_pInstrument) m_pInstrument->onCommand = route(kStripInstrument);
  if (m_pTranspose) m_pTranspose->onCommand = route(kStripTranspose);
  // A button click carries no code, so 0 is passed on.
  if (m_pMute) m_pMute->onClicked = [f = route(kStripMute)] { f(0); };
  if (m_pSolo) m_pSolo->onClicked = [f = route(kStripSolo)] { f(0); };
  if (m_pLock) m_pLock->onClicked = [f = route(kStripLock)] { f(0); };
  if (m_pVolume) m_pVolume->onScroll = routeScroll(kStripVolume);
  if (m_pPan) m_pPan->onScroll = routeScroll(kStripPan);
  if (m_pColor) m_pColor->onClicked = [f = route(kStripColor)] { f(0); };
  return true;
}

// Changes only what is shown, not m_nVolume or the state. The layout may have either control
// without the other, hence the separate tests.
void CTrackStrip::SetVolumeShown(uint8_t volume) {
  if (m_pVolume) m_pVolume->SetScrollPos(volume, true);
  if (m_pVolumeText) m_pVolumeText->setText(QString::number(volume));
}

// The slider takes the raw 0-127 value, the text the distance from the centre.
void CTrackStrip::SetPanShown(uint8_t pan) {
  if (m_pPan) m_pPan->SetScrollPos(pan, true);
  if (m_pPanText) m_pPanText->setText(QString::number(int(pan) - kDefaultPan));
}

// Brings the kinds from first to last, both included and cut to the valid range, up to date with
// the track and the channel state. Kinds without a control are skipped, so m_wKey follows the slot
// here only through the channel and port controls. Returns false only when the track is gone.
bool CTrackStrip::Refresh(int first, int last) {
  CMidiTrack* t = GetTrack();
  if (!t) return false;
  m_nScoreVoice = uint8_t(t->m_aColorKey[m_nSlot]);
  const ChannelState& state = m_doc.m_ChannelStates[m_wKey];
  bool volumeDone = false, panDone = false;
  for (int kind = std::max(0, first); kind <= std::min(last, kStripKinds - 1); ++kind) {
    if (!m_controls[size_t(kind)]) continue;
    switch (kind) {
      case kStripTrack:
        m_pTrackText->setText(QString::number(m_nTrack));
        break;
      case kStripColor:
        m_pColor->SetColor(t->GetSlotColor(m_nSlot));
        break;
      case kStripName: {
        const QString name = QString::fromStdString(SlotName(*t));
        // Setting the text of a QLineEdit moves the cursor and clears its undo history, so an
        // unchanged name is left alone.
        if (m_pNameEdit->text() != name) m_pNameEdit->setText(name);
        if (m_pNameLabel) m_pNameLabel->setText(name);
        break;
      }
      case kStripChannel: {
        const uint16_t slotKey = t->m_aSlotKey[m_nSlot] & kKeyMask;
        if ((slotKey & 15) != (m_wKey & 15) || m_pChannel->GetCurSel() != (slotKey & 15)) {
          // The channel and port cases each replace their own part of the key. Going from 0x12 to
          // 0x35, the channel case gives 0x15 and the port case then 0x35.
          m_wKey = uint16_t((m_wKey & ~15) | (slotKey & 15));
          m_pChannel->SetCurSel(m_wKey & 15);
        }
        break;
      }
      case kStripPort: {
        const uint16_t slotKey = t->m_aSlotKey[m_nSlot] & kKeyMask;
        if ((slotKey >> 4) != (m_wKey >> 4) || m_pPort->GetCurSel() != (slotKey >> 4)) {
          m_wKey = uint16_t((slotKey & ~15) | (m_wKey & 15));
          m_pPort->SetCurSel(m_wKey >> 4);
        }
        break;
      }
      case kStripInstrument:
        // A program of 128 or more means not set, and the strip then keeps what it shows.
        if (state.nProgram < 128 && (state.nProgram != m_nProgram || m_pInstrument->GetCurSel() != state.nProgram)) {
          m_nProgram = state.nProgram;
          m_pInstrument->SetCurSel(m_nProgram);
        }
        break;
      case kStripMute:
        if (((state.bFlags & kMuteFlag) != 0) != m_bMute) {
          m_bMute = !m_bMute;
          m_pMute->SetCheck(m_bMute);
        }
        break;
      case kStripSolo:
        if ((m_wKey == m_doc.m_wSoloKey) != m_bSolo) {
          m_bSolo = !m_bSolo;
          m_pSolo->SetCheck(m_bSolo);
        }
        break;
      case kStripVolume:
      case kStripVolumeText:
        // SetVolumeShown updates the slider and the text together, so the second of the pair has
        // nothing left to do. Pan works the same way below.
        if (volumeDone) break;
        if (state.nVolume < 128 && (state.nVolume != m_nVolume || kind == kStripVolumeText || first <= kStripVolume)) {
          m_nVolume = state.nVolume;
          SetVolumeShown(m_nVolume);
          volumeDone = true;
        }
        break;
      case kStripPan:
      case kStripPanText:
        if (panDone) break;
        if (state.nPan < 128 && (state.nPan != m_nPan || kind == kStripPanText || first <= kStripPan)) {
          m_nPan = state.nPan;
          SetPanShown(m_nPan);
          panDone = true;
        }
        break;
      case kStripTranspose:
        if (state.nTranspose != m_nTranspose) {
          // Looks the entry up by its stored value. A transposition that is not in the list leaves
          // both the selection and m_nTranspose unchanged, so the two still agree.
          for (int i = 0; i < m_pTranspose->GetCount(); ++i)
            if (m_pTranspose->GetItemData(i) == state.nTranspose) {
              m_pTranspose->SetCurSel(i);
              m_nTranspose = state.nTranspose;
            }
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// Takes over the slot's key silently: no key change word is sent and no combo box is updated,
// unlike the slot key notification in OnNotify. Without a track the old key stays.
void CTrackStrip::TakeSlotKey() {
  if (CMidiTrack* t = GetTrack()) m_wKey = t->m_aSlotKey[m_nSlot] & kKeyMask;
}

void CTrackStrip::OnNotify(int code) {
  CMidiTrack* t = GetTrack();
  if (!t) return;
  switch (code) {
    case kNotifyNamesChanged:
    case kNotifyNameSetsChanged:
      FillInstrumentList();
      break;
    case kNotifySlotKey: {
      const uint16_t key = t->m_aSlotKey[m_nSlot] & kKeyMask;
      // A strip that already has this key stops here, so neither the key change word nor the score
      // call is repeated.
      if (key == m_wKey) break;
      // Has to come before m_wKey is overwritten, as the word names both the old and the new key.
      m_doc.MidiMessage(KeyChangeWord(m_wKey, key), 0);
      m_wKey = key;
      if (m_pPort) m_pPort->SetCurSel(key >> 4);
      if (m_pChannel) m_pChannel->SetCurSel(key & 15);
      ScorePartSettings s = ScoreSettings();
      s.nPort = key >> 4;
      ScoreCall(s);
      break;
    }
    case kNotifySlotName:
      // The name the user sees is the edit's, not only the hidden label's.
      Refresh(kStripName, kStripName);
      break;
    default:
      break;
  }
}

// Rebuilds the list as 128 drum notes or 128 programs, depending on m_wKey, which must therefore
// be current. The index is the note or program number, so restoring the old index keeps the number
// even when the kind of list changes.
void CTrackStrip::FillInstrumentList() {
  if (!m_pInstrument) return;
  CMidiTrack* t = GetTrack();
  if (!t) return;
  const int sel = m_pInstrument->GetCurSel();
  m_pInstrument->ResetContent();
  if (IsDrumKey(m_wKey)) {
    const int set = t->GetDrumNameSet(m_nSlot);
    for (int note = 0; note < 128; ++note)
      m_pInstrument->AddString(DrumNoteLabel(m_doc.Env().Names.LookupDrumName(note, set), note), note);
  } else {
    for (int program = 0; program < 128; ++program)
      m_pInstrument->AddString(QString::fromStdString(t->GetProgramName(m_nSlot, program)), program);
  }
  m_pInstrument->SetCurSel(sel);
}

// Shifts the strip by dy pixels and its ids by idDelta; either may be negative. With an idDelta of
// 0 only the positions change.
void CTrackStrip::Move(int dy, int idDelta) {
  for (int kind = 0; kind < kStripKinds; ++kind) {
    QWidget* w = m_controls[size_t(kind)];
    if (!w) continue;
    w->move(w->pos() + QPoint(0, dy));
    if (!idDelta) continue;
    // m_nFirstId still has its old value here and is changed only after the loop. From 100 with a
    // delta of -20, kind 3 becomes 83.
    const int id = m_nFirstId + idDelta + kind;
    w->setProperty("controlId", id);
    if (auto* combo = dynamic_cast<CVQComboBox*>(w)) combo->SetId(id);
    if (auto* button = dynamic_cast<CVQBitmapButton*>(w)) button->SetId(id);
    if (auto* bar = dynamic_cast<CVQScrollBar*>(w)) bar->SetId(id);
  }
  m_row.translate(0, dy);
  m_nFirstId += idDelta;
}

// The loop variable is a reference so that the array entries become null as well. With the typed
// members cleared too, the null tests elsewhere hold, and a second call does nothing.
void CTrackStrip::DestroyControls() {
  for (QWidget*& w : m_controls) {
    delete w;
    w = nullptr;
  }
  m_pTrackText = m_pNameLabel = m_pVolumeText = m_pPanText = nullptr;
  m_pColor = nullptr;
  m_pNameEdit = nullptr;
  m_pChannel = m_pPort = m_pInstrument = m_pTranspose = nullptr;
  m_pLock = m_pMute = m_pSolo = nullptr;
  m_pVolume = m_pPan = nullptr;
}

// Only sliders and combo boxes are given the band's colour, and those the layout left out are
// skipped.
void CTrackStrip::SetBandColor(const QColor& color) {
  for (CVQScrollBar* s : {m_pVolume, m_pPan})
    if (s) s->SetBackground(color);
  for (CVQComboBox* c : {m_pChannel, m_pPort, m_pInstrument, m_pTranspose})
    if (c) c->SetLabelBackground(color);
}

// Mind the sense of the argument: true switches the control off.
void CTrackStrip::EnableTransposition(bool disable) {
  if (m_pTranspose) m_pTranspose->setEnabled(!disable);
}

void CTrackStrip::Send(uint32_t word) { m_doc.MidiMessage(word, 0); }

// Fills in which instrument, part, staff and voice a score call is about; the caller then adds the
// setting that changed. 255 stands for an instrument, part or staff that is not known, as when no
// score is linked.
ScorePartSettings CTrackStrip::ScoreSettings() const {
  ScorePartSettings s;
  CMidiTrack* t = GetTrack();
  s.nInstrument = t ? t->m_aColorKey[m_nSlot] >> 8 : 255;
  int row = 255, voice = 255;
  if (m_doc.m_pLinkedScore) m_doc.GetVoiceOfTrack(m_nTrack, &row, &voice);
  s.nPart = row;
  s.nStaff = voice;
  s.nVoice = m_nScoreVoice;
  return s;
}

// Does nothing without a linked score, so callers need not test for one.
void CTrackStrip::ScoreCall(ScorePartSettings& settings) {
  if (m_doc.m_pLinkedScore) m_doc.SetScorePartInstrument(settings);
}

// Carries a console value into the song in one of three ways. With a linked score it sets the hold
// flag, writes the value and tells the score, if settings were given. With no score but a busy
// player it sets only the hold flag. Otherwise it writes the value and leaves the flag alone. The
// caller must have put the value into the channel state already.
void CTrackStrip::SequenceUpdate(uint8_t holdFlag, bool program, uint8_t controller, uint8_t value,
                                 ScorePartSettings* score) {
  ChannelState& state = m_doc.m_ChannelStates[m_wKey];
  auto write = [&] {
    if (program)
      m_doc.m_Song.SetChannelProgram(m_wKey, 0, value);
    else
      m_doc.m_Song.SetChannelController(m_wKey, 0, controller, value);
  };
  if (m_doc.m_pLinkedScore) {
    state.bFlags |= holdFlag;
    write();
    if (score) ScoreCall(*score);
    return;
  }
  // While playback holds the song, only the mark tells that the console set the value.
  CSequencePlayback* playback = CSequencePlayback::Of(m_doc);
  if (playback && !playback->m_Player.IsIdle()) {
    state.bFlags |= holdFlag;
    return;
  }
  write();
}

// Moves the slot to another port or channel. An unused new key gets this slot's sound; one already
// in use keeps its own state, as other slots depend on it. newKey must fit in the 11 key bits.
void CTrackStrip::MoveToKey(uint16_t newKey, bool portChange) {
  CMidiTrack* t = GetTrack();
  if (!t) return;
  // Kept as a copy because m_wKey is overwritten before the solo test at the end.
  const uint16_t oldKey = m_wKey;
  ChannelState& from = m_doc.m_ChannelStates[oldKey];
  ChannelState& to = m_doc.m_ChannelStates[newKey];
  // Must be asked before the slot's key is changed below, or this slot could count as a user of
  // the new key itself.
  if (m_doc.CountChannelUsers(newKey) == 0) {
    // Nobody plays on the new key yet: it takes this slot's sound.
    to.nProgram = m_nProgram;
    to.nVolume = m_nVolume;
    to.nPan = m_nPan;
    Send(KeyMessage(newKey, kStatusProgramChange, m_nProgram));
    Send(KeyMessage(newKey, kStatusControlChange, kControllerVolume, m_nVolume));
    Send(KeyMessage(newKey, kStatusControlChange, kControllerPan, m_nPan));
    // Mute and hold flags move along, so a muted slot is still muted on its new key.
    to.bFlags = from.bFlags;
    Send(ChannelFlagsWord(newKey, to.bFlags));
    if (portChange) {
      to.nTranspose = m_nTranspose;
      Send(TransposeWord(newKey, to.nTranspose));
    }
  }
  // Replaces only the key bits; whatever the slot stores above bit 10 is kept.
  t->m_aSlotKey[m_nSlot] = uint16_t((t->m_aSlotKey[m_nSlot] & ~kKeyMask) | newKey);
  // A track that plays a staff of the score hands the move to the voice of the slot.
  if (portChange || t->m_nColorKeys != 0) {
    ScorePartSettings s = ScoreSettings();
    if (portChange)
      s.nPort = newKey >> 4;
    else
      s.nChannel = newKey & 15;
    ScoreCall(s);
  }
  m_panel.RefreshStrip(m_nTrack, m_nSlot, kStripNameLabel, kStripTranspose);
  if (oldKey != newKey) {
    Send(KeyChangeWord(oldKey, newKey));
    // A move between a drum and a melodic channel changes what the list holds, note names or
    // program names.
    if (IsDrumKey(oldKey) != IsDrumKey(newKey)) {
      // Set early because FillInstrumentList decides by m_wKey.
      m_wKey = newKey;
      FillInstrumentList();
    }
  }
  m_wKey = newKey;
  if (CSequencePlayback* playback = CSequencePlayback::Of(m_doc)) playback->m_Recorder.RouteInputToCurrentTrack();
  // A solo does not follow the slot to its new key: it is ended for the whole document, and the
  // mute and solo buttons are refreshed.
  if (oldKey == m_doc.m_wSoloKey) {
    m_doc.m_wSoloKey = kNoSolo;
    m_doc.UnsoloAll();
    m_panel.RefreshStrips(kNoSolo, kStripMute, kStripSolo);
  }
}

// Takes over one changed control. Combo boxes, buttons and the name are read from their widgets;
// only the sliders use value. A control that matches what the strip already holds ends the call
// early, so a repeated notification has no effect. The result is 1 on every path.
int CTrackStrip::ApplySetting(int kind, int code, int value, bool apply) {
  CMidiTrack* t = GetTrack();
  if (!t) return 1;
  ScorePartSettings score = ScoreSettings();
  // Read again from the track, so that the state and the messages below belong to the key the slot
  // has now.
  m_wKey = t->m_aSlotKey[m_nSlot] & kKeyMask;
  ChannelState& state = m_doc.m_ChannelStates[m_wKey];

  switch (kind) {
    case kStripColor:
      // The voice colours belong to the score: without one (or in another colour mode)
      // they cannot be changed here.
      if (!m_doc.m_pLinkedScore || SequencerHooks().ScoreColorMode() != 2) {
        MessageBoxId(kIdsColorModeOnly, kMbIconStop);
        return 1;
      }
      if (m_pColor) {
        const QColor shown = m_pColor->TextColor();
        // Red goes into the low byte: red 255, green 128 and blue 0 give 0x0080FF.
        const uint32_t start = uint32_t(shown.red()) | uint32_t(shown.green()) << 8 | uint32_t(shown.blue()) << 16;
        const std::optional<uint32_t> chosen = SequencerHooks().ChooseColor(start);
        // Ends on no choice or on the same colour; the top byte of the chosen value is ignored.
        if (!chosen || (*chosen & 0xFFFFFF) == start) return 1;
        score.nColor = int32_t(*chosen & 0xFFFFFF);
        ScoreCall(score);
        m_panel.RefreshStrips(kNoSolo, kStripColor, kStripColor);
        m_doc.UpdateAllViews(nullptr, 0, nullptr);
      }
      break;
    case kStripName: {
      if (code != kNameFocusLost || !m_pNameEdit) return 1;
      std::string name = m_pNameEdit->text().toStdString();
      if (m_pNameLabel && m_pNameLabel->text() == m_pNameEdit->text()) return 1;
      if (m_doc.m_pLinkedScore) name = CutUtf8Text(std::move(name), size_t(kScoreNameLength));
      // The score keeps its names in Latin-1.
      const std::string scoreName = MidiTextToLatin1(name);
      // Only a pointer is handed over, so scoreName has to live until ScoreCall has returned.
      score.pName = scoreName.c_str();
      ScoreCall(score);
      // The name belongs to the instrument, not to the single slot: colour keys 0x0301 and 0x0302
      // are both instrument 3, so both slots of this track are renamed.
      const int instrument = t->m_aColorKey[m_nSlot] >> 8;
      for (int i = 0; i < m_panel.StripCount(); ++i) {
        CTrackStrip* other = m_panel.Strip(i);
        if (other->m_nTrack != m_nTrack || (t->m_aColorKey[other->m_nSlot] >> 8) != instrument) continue;
        t->SetChannelInstrumentName(other->m_nSlot, &name, other->m_nProgram, true);
      }
      if (m_pNameLabel) m_pNameLabel->setText(QString::fromStdString(name));
      m_panel.RefreshStrips(kNoSolo, kStripName, kStripName);
      break;
    }
    case kStripChannel: {
      if (!m_pChannel) return 1;
      const int channel = m_pChannel->GetCurSel();
      if (channel < 0 || channel == (m_wKey & 15)) return 1;
      // Only the low four bits change: key 0x12 with channel index 9 becomes 0x19.
      MoveToKey(uint16_t((m_wKey & ~15) | channel), false);
      break;
    }
    case kStripPort: {
      if (!m_pPort) return 1;
      const int port = int(m_pPort->GetItemData(m_pPort->GetCurSel()));
      if (port < 0 || port == (m_wKey >> 4)) return 1;
      // Port 2 with channel 5 gives key 0x25.
      MoveToKey(uint16_t(port << 4 | (m_wKey & 15)), true);
      break;
    }
    case kStripLock:
      if (!m_pLock || m_pLock->GetCheck() == m_bLock) return 1;
      m_bLock = m_pLock->GetCheck();
      score.nLock = m_bLock ? 1 : 0;
      ScoreCall(score);
      break;
    case kStripInstrument: {
      if (!m_pInstrument || m_pInstrument->GetCurSel() < 0) return 1;
      m_nProgram = uint8_t(m_pInstrument->GetCurSel());
      state.nProgram = m_nProgram;
      score.nProgram = m_nProgram;
      SequenceUpdate(kHoldProgram, true, 0, m_nProgram, &score);
      m_panel.RefreshStrips(m_wKey, kStripInstrument, kStripInstrument);
      // Ends the sounding notes before the program changes under them.
      Send(KeyMessage(m_wKey, kStatusControlChange, kControllerAllNotesOff, 0));
      Send(KeyMessage(m_wKey, kStatusProgramChange, m_nProgram));
      // Comes after SequenceUpdate, which may have set the hold flag in bFlags; sent earlier, the
      // word would carry the old flags. Volume and pan keep the same order.
      Send(ChannelFlagsWord(m_wKey, state.bFlags));
      break;
    }
    case kStripMute: {
      if (!m_pMute || m_pMute->GetCheck() == m_bMute) return 1;
      m_bMute = m_pMute->GetCheck();
      // Touches the mute bit alone: flags 0x02 become 0x82 when muted and 0x02 again afterwards.
      state.bFlags = uint8_t(m_bMute ? state.bFlags | kMuteFlag : state.bFlags & ~kMuteFlag);
      score.nMute = m_bMute ? 1 : 0;
      ScoreCall(score);
      m_doc.GetSoloChannel();
      Send(KeyMessage(m_wKey, kStatusControlChange, kControllerAllNotesOff, 0));
      Send(ChannelFlagsWord(m_wKey, state.bFlags));
      m_panel.RefreshStrips(kNoSolo, kStripMute, kStripSolo);
      m_panel.PushToScore(false);
      break;
    }
    case kStripSolo: {
      if (!m_pSolo || m_pSolo->GetCheck() == m_bSolo) return 1;
      if (m_pSolo->GetCheck()) {
        m_doc.m_wSoloKey = m_wKey;
        m_doc.SoloChannel(m_wKey);
        // The soloed channel itself must be heard, so a mute on it is lifted.
        state.bFlags &= uint8_t(~kMuteFlag);
        m_bSolo = true;
      } else {
        m_doc.m_wSoloKey = kNoSolo;
        m_doc.UnsoloAll();
        m_bSolo = false;
      }
      score.nSolo = m_bSolo ? 1 : 0;
      ScoreCall(score);
      // Goes to the strips of all keys, since a solo concerns more than this channel.
      m_panel.RefreshStrips(kNoSolo, kStripMute, kStripSolo);
      m_panel.PushToScore(true);
      break;
    }
    case kStripVolume: {
      m_nVolume = StepSettingValue(m_nVolume, code, value);
      SetVolumeShown(m_nVolume);
      state.nVolume = m_nVolume;
      // Without apply the new volume is still shown, stored in the channel state and sent, but
      // neither the song nor the score gets it. Volume is the only kind that looks at this
      // argument.
      if (apply) {
        score.nVolume = m_nVolume;
        SequenceUpdate(kHoldVolume, false, kControllerVolume, m_nVolume, &score);
      }
      m_panel.RefreshStrips(m_wKey, kStripVolume, kStripVolumeText);
      Send(KeyMessage(m_wKey, kStatusControlChange, kControllerVolume, m_nVolume));
      Send(ChannelFlagsWord(m_wKey, state.bFlags));
      break;
    }
    case kStripPan: {
      m_nPan = StepSettingValue(m_nPan, code, value);
      SetPanShown(m_nPan);
      state.nPan = m_nPan;
      // The score takes pan as a signed distance from the centre, so 0 becomes -64 and 64 becomes
      // 0.
      score.nPan = int(m_nPan) - kDefaultPan;
      SequenceUpdate(kHoldPan, false, kControllerPan, m_nPan, &score);
      m_panel.RefreshStrips(m_wKey, kStripPan, kStripPanText);
      Send(KeyMessage(m_wKey, kStatusControlChange, kControllerPan, m_nPan));
      Send(ChannelFlagsWord(m_wKey, state.bFlags));
      break;
    }
    case kStripTranspose: {
      if (code != kComboSelChange || !m_pTranspose || m_pTranspose->GetCurSel() < 0) return 1;
      m_nTranspose = int8_t(m_pTranspose->GetItemData(m_pTranspose->GetCurSel()));
      state.nTranspose = m_nTranspose;
      score.nFurther = m_nTranspose;
      // There is no SequenceUpdate here: a transposition lives in the channel state and the score,
      // and is not written into the song as an event.
      ScoreCall(score);
      m_panel.RefreshStrips(m_wKey, kStripTranspose, kStripTranspose);
      // Sent before the transposition word, so that notes begun at the old pitch do not sound on.
      Send(KeyMessage(m_wKey, kStatusControlChange, kControllerAllNotesOff, 0));
      Send(TransposeWord(m_wKey, m_nTranspose));
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace vuvoze
