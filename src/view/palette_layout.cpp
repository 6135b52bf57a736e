// The floating palettes of the palette set: creating them, their places (packed into one word
// each and kept in the profile), showing and hiding them, and the rehearsal buttons.

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "view/palette_bar.h"
#include "view/palette_set.h"

namespace vuvoze {
namespace {

// A place word: left (bits 0-11) and top (12-23) of the floating window in screen pixels,
// buttons per row (24-30), visible (31).
constexpr uint32_t kCoordMask = 0xFFF;
constexpr int kTopShift = 12;
constexpr int kRowsShift = 24;
constexpr uint32_t kRowsMask = 0x7F;
constexpr uint32_t kVisibleBit = 0x80000000u;

uint32_t PackPlace(int left, int top, int perRow, bool visible) {
  auto coord = [](int v) { return uint32_t(std::max(0, v)) & kCoordMask; };
  return coord(left) | coord(top) << kTopShift | (uint32_t(perRow) & kRowsMask) << kRowsShift |
         (visible ? kVisibleBit : 0);
}
int PlaceLeft(uint32_t w) { return int(w & kCoordMask); }
int PlaceTop(uint32_t w) { return int(w >> kTopShift & kCoordMask); }
int PlacePerRow(uint32_t w) { return int(w >> kRowsShift & kRowsMask); }
bool PlaceVisible(uint32_t w) { return w & kVisibleBit; }

// The default places, relative to the work area's top-left corner.
struct DefaultPlace {
  bool visible;
  int perRow;
  int left;
  int top;
};
constexpr DefaultPlace kDefaultPlaces[kPaletteCount] = {
    {true, 2, 0, 0},     {true, 2, 0, 316},   {false, 2, 58, 74},  {false, 2, 116, 74},
    {true, 2, 0, 478},   {false, 2, 174, 74}, {false, 2, 58, 332}, {false, 1, 232, 74},
    {false, 1, 290, 74}, {false, 2, 365, 74}, {false, 2, 488, 74},
};

// Where the profile keeps the palettes.
constexpr const char* kSection = "ControlBars";
constexpr const char* kOpenAtStartupKey = "OpenAtStartup";
constexpr const char* kPalettesKey = "Palettes";
constexpr int kOpenAtStartupDefault = 1;
// A palette shown on top of another moves this far right and down.
constexpr int kCascadeStep = 16;
constexpr uint32_t kIdsCantFindMenu = 114;

}  // namespace

QRect CPaletteSet::WorkArea() const {
  if (m_workArea) return *m_workArea;
  QRect screen(0, 0, 800, 600);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry();
  // The palettes belong to their frame. Their places are counted from the work area's corner,
  // in the strip the frame leaves free at its left: there they cover none of the frame's menus,
  // bars or windows (an image window's page list, a score's page). A frame over that strip
  // has them in its client area, below its menus and bars.
  if (auto* frame = qobject_cast<QMainWindow*>(m_pParent.data()); frame && frame->centralWidget()) {
    if (frame->isVisible() && frame->geometry().left() >= screen.left() + kPaletteStrip) return screen;
    QWidget* client = frame->centralWidget();
    const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
    if (area.width() > 0 && area.height() > 0 && frame->isVisible()) {
      const QRect inside = area & screen;
      if (!inside.isEmpty()) return inside;
    }
  }
  return screen;
}

bool CPaletteSet::CreatePalettes(QWidget* parent) {
  DestroyPalettes();
  m_pParent = parent;
  for (int i = 0; i < kPaletteCount; ++i) {
    auto* bar = new CPaletteBar(i, parent, [this](int id) {
      if (m_commandSink) m_commandSink(id);
    });
    bar->m_onContextMenu = [this, i](CPaletteBar*, QPoint at) { ShowPaletteMenu(i, at); };
    m_aBars[size_t(i)] = bar;
  }
  UpdateRehearsalButtons(false);
  UpdateButtons();
  return true;
}

void CPaletteSet::DestroyPalettes() {
  for (QPointer<CPaletteBar>& bar : m_aBars) {
    delete bar.data();
    bar = nullptr;
  }
}

CPaletteBar* CPaletteSet::Bar(int index) const {
  return index >= 0 && index < kPaletteCount ? m_aBars[size_t(index)].data() : nullptr;
}

bool CPaletteSet::IsPaletteVisible(int index) const {
  CPaletteBar* bar = Bar(index);
  return bar && bar->isVisible();
}

void CPaletteSet::ShowAll(bool show) {
  for (int i = 0; i < kPalReserved; ++i)
    if (CPaletteBar* bar = Bar(i)) bar->setVisible(show);
}

void CPaletteSet::FloatAt(int index, QPoint p) {
  if (CPaletteBar* bar = Bar(index)) bar->move(p);
}

void CPaletteSet::TogglePalette(int paletteId) {
  const int index = paletteId - kFirstPaletteId;
  CPaletteBar* bar = Bar(index);
  if (!bar) return;
  if (bar->isVisible()) {
    bar->hide();
    return;
  }
  if (m_nReplacePalette == 0)
    for (int i = kPaletteCount - 1; i >= 0; --i)
      if (IsPaletteVisible(i)) {
        m_nReplacePalette = kFirstPaletteId + i;
        break;
      }
  if (m_shiftCtrl && m_shiftCtrl()) {
    QApplication::beep();
    m_nReplacePalette = 0;
  }
  const bool recycle = m_recycle && m_recycle();
  if (recycle && m_nReplacePalette != 0 && m_nReplacePalette != paletteId) {
    CPaletteBar* replaced = Bar(m_nReplacePalette - kFirstPaletteId);
    const QPoint at = replaced->pos();
    replaced->hide();
    FloatAt(index, at);
  } else {
    // Clear of every other shown palette's corner.
    QPoint at = bar->pos();
    const QPoint start = at;
    for (int i = 0; i < kPaletteCount; ++i) {
      if (i == index || !IsPaletteVisible(i)) continue;
      if (Bar(i)->pos() == at) {
        at += QPoint(kCascadeStep, kCascadeStep);
        i = -1;
      }
    }
    if (at != start) FloatAt(index, at);
  }
  bar->show();
  m_nReplacePalette = 0;
}

void CPaletteSet::LoadDefaultLayout() {
  const QRect work = WorkArea();
  for (int i = 0; i < kPaletteCount; ++i) {
    const DefaultPlace& d = kDefaultPlaces[i];
    m_aLayout[size_t(i)] = PackPlace(d.left + work.left(), d.top + work.top(), d.perRow, d.visible);
  }
}

int CPaletteSet::SyncLayout(bool save) {
  if (!HasPalettes()) return 1;
  // Default places are taken from the work area once the frame shows it (see WorkArea).
  if (!save && m_bDefaultPlaces && m_pParent && m_pParent->isVisible()) {
    const uint32_t visibleBits = [this] {
      uint32_t bits = 0;
      for (int i = 0; i < kPaletteCount; ++i)
        if (PlaceVisible(m_aLayout[size_t(i)])) bits |= 1u << i;
      return bits;
    }();
    LoadDefaultLayout();
    for (int i = 0; i < kPaletteCount; ++i)
      if (!(visibleBits & (1u << i))) m_aLayout[size_t(i)] &= ~kVisibleBit;
    m_bDefaultPlaces = false;
  }
  const QRect work = WorkArea();
  for (int i = 0; i < kPaletteCount; ++i) {
    CPaletteBar* bar = Bar(i);
    uint32_t& word = m_aLayout[size_t(i)];
    if (save) {
      word = PackPlace(bar->x(), bar->y(), bar->ButtonsPerRow(), bar->isVisible());
      continue;
    }
    if (PlacePerRow(word) > 0) bar->SetButtonsPerRow(PlacePerRow(word));
    const QPoint stored(PlaceLeft(word), PlaceTop(word));
    bar->move(stored);
    bar->setVisible(PlaceVisible(word));
    // Wholly inside the work area across, and at least its upper half showing down.
    const QSize size = bar->frameGeometry().size();
    int x = std::max(stored.x(), work.left());
    if (x >= work.right() + 1 - size.width()) x = work.right() + 1 - size.width();
    int y = std::max(stored.y(), work.top());
    if (y >= work.bottom() + 1 - size.height() / 2) y = work.bottom() + 1 - size.height() / 2;
    if (QPoint(x, y) != stored) bar->move(x, y);
  }
  return 1;
}

void CPaletteSet::SerializeSettings(bool save) {
  if (save) {
    profile::WriteInt(kSection, kOpenAtStartupKey, (m_dwMode & kModeOpenAtStartup) ? 1 : 0);
    std::vector<uint8_t> bytes;
    for (uint32_t w : m_aLayout)
      for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(w >> (8 * b)));
    profile::WriteBinary(kSection, kPalettesKey, bytes);
    return;
  }
  const bool open = profile::GetInt(kSection, kOpenAtStartupKey, kOpenAtStartupDefault) != 0;
  SetMode(kModeOpenAtStartup, open ? kModeOpenAtStartup : 0);
  LoadDefaultLayout();
  m_bDefaultPlaces = true;
  if (std::optional<std::vector<uint8_t>> stored = profile::GetBinary(kSection, kPalettesKey)) {
    m_bDefaultPlaces = false;
    // A shorter value overlays the words it holds whole.
    const size_t words = std::min(stored->size() / 4, size_t(kPaletteCount));
    for (size_t i = 0; i < words; ++i)
      m_aLayout[i] = uint32_t((*stored)[4 * i]) | uint32_t((*stored)[4 * i + 1]) << 8 |
                     uint32_t((*stored)[4 * i + 2]) << 16 | uint32_t((*stored)[4 * i + 3]) << 24;
  }
  if (!open)
    for (uint32_t& w : m_aLayout) w &= ~kVisibleBit;
}

void CPaletteSet::UpdateRehearsalButtons(bool applyRows) {
  CPaletteBar* bar = Bar(kPalTextTools);
  for (int n = 0; n <= kToolRehearsal10 - kToolRehearsal1; ++n) {
    const int number = kToolRehearsal1 + n, letter = kToolRehearsalA + n;
    const int hidden = m_bLetters ? number : letter, shown = m_bLetters ? letter : number;
    if (bar) {
      bar->SetButtonHidden(hidden, true);
      bar->SetButtonHidden(shown, false);
    }
    if (m_flags.IsSelected(hidden)) SelectTool(shown);
  }
  if (!bar) return;
  if (applyRows && PlacePerRow(m_aLayout[kPalTextTools]) > 0)
    bar->SetButtonsPerRow(PlacePerRow(m_aLayout[kPalTextTools]));
  if (bar->isVisible()) bar->move(bar->pos());
}

bool CPaletteSet::IsPaletteWindow(const QWidget* w) const {
  for (; w; w = w->parentWidget())
    for (const QPointer<CPaletteBar>& bar : m_aBars)
      if (bar && bar.data() == w) return true;
  return false;
}

void CPaletteSet::ShowPaletteMenu(int index, QPoint at) {
  // One menu at a time: a right click inside the open menu's palette does not open another.
  if (m_nMenuDepth > 0 || index < 0 || index >= kPaletteCount) return;
  ++m_nMenuDepth;
  std::unique_ptr<QMenu> menu = m_menuSource ? m_menuSource() : nullptr;
  if (!menu) {
    MessageBoxId(kIdsCantFindMenu, kMbOk | kMbIconWarning);
  } else {
    if (m_recycle && m_recycle()) m_nReplacePalette = kFirstPaletteId + index;
    menu->exec(at);
  }
  --m_nMenuDepth;
  if (m_focusReturn) m_focusReturn();
}

void CPaletteSet::UpdateButtons() {
  for (const QPointer<CPaletteBar>& bar : m_aBars) {
    if (!bar) continue;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      const int id = bar->ButtonId(i);
      if (!IsToolId(id)) continue;
      bar->SetButtonState(id, m_flags.IsSelected(id), m_flags.IsEnabled(id));
    }
  }
}

}  // namespace vuvoze
