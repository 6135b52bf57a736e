/*
 * Fills combo and list boxes with voices, ports, time and key signature values, drum names and
 * programs. The voice boxes share one fill routine and one delegate, which paints from the number
 * and colour stored with each item; the voice combo also hands step-time keys to its owner. Port
 * items carry their device number as data, so a choice does not depend on the row. SetDevices has
 * to come before SetMode, which fills the list from the stored devices. The free functions at the
 * end convert between device numbers and positions among the selected devices.
 */
#include "sequencer/voice_selectors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "midi/instrument_names.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/piano_key.h"
#include "platform/core/resources.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/windows1252.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
namespace {

constexpr int kVoiceRole = Qt::UserRole + 1;
constexpr int kColorRole = Qt::UserRole + 2;
constexpr int kDropRows = 18;
constexpr int kLowestKey = 12, kHighestKey = 107;

// A voice item: its number right-aligned in three character widths, and its colour swatch.
class VoiceDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? QColor(0, 0, 255) : QColor(Qt::white));
    const int v = index.data(kVoiceRole).toInt();
    // Voice 0, or an item without a number, shows as a blank row with only the background painted.
    if (v == 0) return;
    const int cw = std::max(1, option.fontMetrics.averageCharWidth());
    p->setPen(selected ? Qt::white : Qt::black);
    char text[16];
    std::snprintf(text, sizeof text, "%2u", unsigned(v & 0xFF));
    p->drawText(QRect(r.left(), r.top(), std::min(r.width(), 3 * cw), r.height()), Qt::AlignRight | Qt::AlignVCenter,
                QString::fromLatin1(text));
    // With an average character width of 7 pixels the number has 21 pixels, and the swatch starts
    // at 28 and is 14 wide. A row narrower than 28 shows the number alone.
    if (r.width() >= 4 * cw) {
      QRect swatch(r.left() + 4 * cw, r.top() + 2, 2 * cw, r.height() - 4);
      p->fillRect(swatch, index.data(kColorRole).value<QColor>());
      p->setPen(Qt::black);
      // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so
      // the outline is shrunk to stay on the filled area.
      p->drawRect(swatch.adjusted(0, 0, -1, -1));
    }
  }
};

// trackIndex is the caller's own field and is corrected in place: with three tracks, 7 becomes 2.
// Without a document nothing is added; without a track the list has kSlotCount voices, all black.
// Voice numbers start at 1 and slots at 0, so voice v takes the colour of slot v - 1, and a first
// of 0 puts voice 0 ahead of them.
void FillVoices(CMidDoc* doc, int& trackIndex, int first, const std::function<void(int, QColor)>& add) {
  if (!doc) return;
  const int last = int(doc->m_Song.m_Tracks.size()) - 1;
  if (trackIndex > last) trackIndex = std::max(0, last);
  CMidiTrack* track = doc->m_Song.GetTrack(trackIndex);
  const int n = track ? track->GetSlotCount() : kSlotCount;
  for (int v = first; v <= n; ++v)
    add(v, v > 0 && track ? ColorFromRef(track->GetSlotColor(v - 1)) : QColor(Qt::black));
}

}  // namespace

CChanComboBox::CChanComboBox(QWidget* parent) : CFieldComboBox(parent) {
  setItemDelegate(new VoiceDelegate(this));
  setMaxVisibleItems(kDropRows);
}

void CChanComboBox::Fill(int first) {
  // Clearing and refilling moves the current index; the blocker keeps listeners from taking that
  // for a choice by the user.
  const QSignalBlocker block(this);
  setUpdatesEnabled(false);
  clear();
  FillVoices(m_pDoc, m_nTrack, first, [this](int v, QColor c) {
    addItem(QString::number(v));
    setItemData(count() - 1, v, kVoiceRole);
    setItemData(count() - 1, c, kColorRole);
  });
  setUpdatesEnabled(true);
}

// Returns true when the key went to the owner, and the combo's own handling is then skipped.
// Keypad keys all pass; of the others only Left, Right and Delete do. Without a document, an owner
// or a playback the combo keeps its keys.
bool CChanComboBox::ForwardStepKey(QKeyEvent* e) {
  if (!m_pDoc || !m_pOwner) return false;
  const CSequencePlayback* playback = CSequencePlayback::Of(*m_pDoc);
  // As the view itself takes them: in step time, unless the recording is paused.
  if (!playback || !playback->m_Recorder.m_bStepTime || playback->m_Recorder.m_bPaused) return false;
  const bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
  const int key = e->key();
  if (!keypad && key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Delete) return false;
  // sendEvent returns only after the owner has handled the event, so a copy on the stack is
  // enough. The type is copied too, which lets presses and releases share this path.
  QKeyEvent copy(e->type(), key, e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
  QCoreApplication::sendEvent(m_pOwner, &copy);
  return true;
}

void CChanComboBox::keyPressEvent(QKeyEvent* e) {
  if (!ForwardStepKey(e)) CFieldComboBox::keyPressEvent(e);
}

void CChanComboBox::keyReleaseEvent(QKeyEvent* e) {
  if (!ForwardStepKey(e)) CFieldComboBox::keyReleaseEvent(e);
}

// ---- ports ----

namespace {
constexpr int kMaskDevices = 8;  // devices 0 to 7 can be selected
constexpr uint32_t kStrAllDevices = 24658;

bool IsSelectedDevice(const PortDevices& devices, int device) {
  // The shift binds tighter than the &, so this tests the device's own bit. With count 2 and mask
  // binary 101, device 0 is selected but device 2 is not, as it lies past the count.
  return device >= 0 && device < std::min(devices.nCount, kMaskDevices) && (devices.bSelected >> device & 1);
}
}  // namespace

// The 8-bit mask holds no device past 7, so the walk of the mask forms stops there too.
int PortToDevice(const PortDevices& devices, int port) { return PortToDevice(port, devices.nCount, devices.bSelected); }

int DeviceToPort(const PortDevices& devices, int device) {
  return DeviceToPort(device, devices.nCount, devices.bSelected);
}

CPortComboBox::CPortComboBox(QWidget* parent) : CFieldComboBox(parent) {}

void CPortComboBox::SetDevices(const PortDevices& devices, bool input) {
  m_devices = devices;
  m_bInput = input;
}

// Parent, name, place and visibility are applied on the first call only; later calls just take the
// new choices and refill the list. The result is false when no device is selected.
bool CPortComboBox::SetMode(const QRect& rect, QWidget* parent, int selected, bool input, int id, bool allDevices,
                            bool visible) {
  m_nSelected = selected;
  m_bInput = input;
  m_bAllDevices = allDevices;
  if (!m_bCreated) {
    // A combo a dialog's layout already holds keeps its place there.
    if (parent) setParent(parent);
    setObjectName(QString::number(id));
    if (!rect.isNull()) setGeometry(rect);
    // setParent hides a widget, so the visibility has to be set after it.
    if (parent) setVisible(visible);
    m_bCreated = true;
  }
  return FillPorts();
}

bool CPortComboBox::FillPorts() {
  bool any = false;
  for (int d = 0; d < m_devices.nCount && !any; ++d) any = IsSelectedDevice(m_devices, d);
  // Leaves before clear(), so the earlier items stay when no device is selected.
  if (!any) return false;
  const QSignalBlocker block(this);
  setUpdatesEnabled(false);
  clear();
  int selected = 0;
  for (int d = 0; d < m_devices.nCount; ++d) selected += IsSelectedDevice(m_devices, d);
  // An entry for all devices is offered only where there is more than one to choose from.
  if (m_bAllDevices && selected > 1) addItem(QString::fromStdString(LoadString(kStrAllDevices)), kAllDevices);
  for (int d = 0; d < m_devices.nCount; ++d) {
    if (!IsSelectedDevice(m_devices, d)) continue;
    QString label;
    // A device past the end of the name list falls through to its number. With letters, device 2
    // shows as "C".
    if (m_nLabels == kLabelName && size_t(d) < m_devices.Names.size())
      label = QString::fromStdString(m_devices.Names[size_t(d)]);
    else if (m_nLabels == kLabelLetter)
      label = QString(QChar('A' + d));
    else
      label = QString::number(d);
    addItem(label, d);
  }
  setUpdatesEnabled(true);
  // Rows skip the unselected devices, so the row is found by its data: with devices 1 and 3
  // selected and no entry for all, device 3 is in row 1. A device that is not listed gives the
  // first row. The signals are still blocked here.
  const int at = findData(m_nSelected);
  setCurrentIndex(at >= 0 ? at : 0);
  return true;
}

// The result is the device number stored with the item, not its row or its position among the
// ports; it is kAllDevices for that entry and -1 when no item is current.
int CPortComboBox::GetSelectedPort() const { return currentIndex() < 0 ? -1 : currentData().toInt(); }

// A device that is not listed leaves the selection as it is. Signals are not blocked here, so a
// change of row reaches listeners.
bool CPortComboBox::SelectPort(int device) {
  const int at = findData(device);
  if (at < 0) return false;
  setCurrentIndex(at);
  return true;
}

int CChanComboBox::VoiceAt(int index) const {
  if (index < 0 || index >= count()) return -1;
  return itemData(index, kVoiceRole).toInt();
}

void CChanComboBox::SetSize(int width, int height) { setGeometry(0, 0, std::max(1, width), std::max(3, height)); }

CChanListBox::CChanListBox(QWidget* parent) : CFieldListBox(parent) {
  setItemDelegate(new VoiceDelegate(this));
  setSelectionMode(QAbstractItemView::MultiSelection);
}

void CChanListBox::Fill(int first) {
  setUpdatesEnabled(false);
  clear();
  FillVoices(m_pDoc, m_nTrack, first, [this](int v, QColor c) {
    // Constructing the item with the list as its parent appends it and gives the list ownership,
    // so clear() deletes it on the next fill.
    auto* item = new QListWidgetItem(QString::number(v), this);
    item->setData(kVoiceRole, v);
    item->setData(kColorRole, c);
  });
  setUpdatesEnabled(true);
}

CPow2ComboBox::CPow2ComboBox(QWidget* parent) : CFieldComboBox(parent) { FillList(); }
void CPow2ComboBox::FillList() {
  clear();
  // Row r holds 2 to the power r, from 1 in row 0 to 64 in row 6.
  for (unsigned v = 1; v <= 64; v *= 2) addItem(QString::number(v));
}

CCountComboBox::CCountComboBox(QWidget* parent) : CFieldComboBox(parent) { FillList(); }
void CCountComboBox::FillList() {
  clear();
  for (unsigned v = 1; v <= 32; ++v) addItem(QString::number(v));
}

CKeySignatureComboBox::CKeySignatureComboBox(QWidget* parent) : CFieldComboBox(parent) { FillList(); }
void CKeySignatureComboBox::FillList() {
  clear();
  // The row is the number of sharps plus 7, with flats counted as negative: "3 b" is row 4, "C"
  // row 7 and "2 #" row 9. Code that uses the row as an index relies on this order.
  for (int n = 7; n >= 1; --n) addItem(QStringLiteral("%1 b").arg(n));
  addItem(QStringLiteral("C"));
  for (int n = 1; n <= 7; ++n) addItem(QStringLiteral("%1 #").arg(n));
}

CKeyModeComboBox::CKeyModeComboBox(QWidget* parent) : CFieldComboBox(parent) { FillList(); }
void CKeyModeComboBox::FillList() {
  clear();
  addItem(QStringLiteral("major"));
  addItem(QStringLiteral("minor"));
}

CNoteNameComboBox::CNoteNameComboBox(QWidget* parent) : CFieldComboBox(parent) {}

void CNoteNameComboBox::Fill(CMidDoc& doc, int track, int slot) {
  CMidiTrack* t = doc.m_Song.GetTrack(track == kNoTrack ? 0 : track);
  // A missing track or a slot out of range falls back to name set 0, so the list is filled all the
  // same.
  const int system = t && slot >= 0 && slot < kSlotCount ? t->GetSlotNameSet(slot) : 0;
  setUpdatesEnabled(false);
  clear();
  // The highest key comes first, so row r is key 107 - r: row 0 is key 107 and row 95 is key 12.
  for (int k = kHighestKey; k >= kLowestKey; --k) {
    const std::string name = CPianoKey(uint8_t(k)).GetDrumName(system, doc.Env().Names);
    addItem(FromWindows1252(name.data(), int(name.size())));
  }
  setUpdatesEnabled(true);
}

CProgramComboBox::CProgramComboBox(QWidget* parent) : CFieldComboBox(parent) {}

void CProgramComboBox::Fill(CMidDoc* doc, int track, int slot) {
  CMidiTrack* t = doc ? doc->m_Song.GetTrack(track == kNoTrack ? 0 : track) : nullptr;
  // A slot outside 0 to 15 is read as slot 0.
  const int s = slot < 0 || slot > 15 ? 0 : slot;
  setUpdatesEnabled(false);
  clear();
  for (int program = 0; program < 128; ++program) {
    // The track's own name comes first, then the document's name table. With neither, the number
    // counted from 1 is shown, so program 0 reads "1". The row equals the program number in each
    // case.
    std::string name = t ? t->GetProgramName(s, program, 41)
                         : (doc ? doc->Env().Names.LookupInstrumentName(program, 0) : std::to_string(program + 1));
    addItem(FromWindows1252(name.data(), int(name.size())));
  }
  setUpdatesEnabled(true);
}

// The combo is returned hidden and with no width, so the caller has to place and show it. A parent
// owns it; without one, the caller does. Without a sequence the names come from a
// default-constructed table instead of a document's.
CProgramComboBox* CreateProgramCombo(CMidDoc* sequence, QWidget* parent) {
  constexpr int kHeight = 12;
  auto* combo = new CProgramComboBox(parent);
  combo->hide();
  if (parent) combo->setFont(parent->font());
  combo->setGeometry(0, 0, 0, kHeight);
  if (sequence) {
    combo->Fill(sequence, kNoTrack, 0);
  } else {
    const CInstrumentNames names;
    for (int program = 0; program < 128; ++program) {
      const std::string name = names.LookupInstrumentName(program, 0);
      combo->addItem(FromWindows1252(name.data(), int(name.size())));
    }
  }
  return combo;
}

// Counts the set bits from 0 until it reaches the port. With mask binary 10110 (devices 1, 2 and
// 4), port 2 gives device 4; port 5 is past the end and gives the last selected device, also 4. An
// empty mask gives 0.
int PortToDevice(int port, int deviceCount, uint32_t mask) {
  int counter = -1, last = 0;
  for (int d = 0; d < deviceCount && (mask >> d); ++d) {
    if (!(mask & (1u << d))) continue;
    ++counter;
    last = d;
    if (counter == port) return d;
  }
  return last;
}

// Counts the set bits up to and including the device. With mask binary 10110, device 4 gives port
// 2. Device 3 is not selected and gives 1, the port of device 2 below it; device 0 has none below
// and gives 0. Device 5 lies past the highest set bit, where the loop has already stopped, and
// gives 0.
int DeviceToPort(int device, int deviceCount, uint32_t mask) {
  int count = 0;
  for (int d = 0; d < deviceCount && (mask >> d); ++d) {
    if (mask & (1u << d)) ++count;
    if (d == device) return std::max(0, count - 1);
  }
  return 0;
}

}  // namespace vuvoze
