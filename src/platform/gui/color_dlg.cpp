/*
 * Carries the shared list of custom colours into Qt's colour dialog and back, converting between
 * COLORREF values and QColor on the way. The dialog holds only a reference to the list, so the
 * list must outlive it.
 */
#include "platform/gui/color_dlg.h"

namespace vuvoze {
namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFF;
constexpr std::array<uint32_t, 7> kInitialColours = {0x00F0FFFF, 0x00FFF0F0, 0x00FFF0FF, 0x00F0FFF0,
                                                     0x00FFFFF0, 0x00F0F0FF, 0x00F0F0F0};
// How a free entry shows in the toolkit's dialog (its own "empty" colour).
constexpr QRgb kFreeShownAs = 0xFFFFFFFF;

// Red is in the lowest byte, the reverse of QRgb: 0x00F0FFFF is red 255, green 255, blue 240, a
// pale yellow.
QColor FromRef(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }
uint32_t ToRef(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

}  // namespace

CCustomColors::CCustomColors() {
  m_a.fill(kFree);
  std::copy(kInitialColours.begin(), kInitialColours.end(), m_a.begin());
}

bool CCustomColors::AddCustomColor(uint32_t colour) {
  // The mask also keeps white, 0x00FFFFFF, distinct from the free mark 0xFFFFFFFF.
  colour &= kRgbMask;
  for (uint32_t c : m_a)
    if (c != kFree && c == colour) return true;
  for (uint32_t& c : m_a)
    if (c == kFree) {
      c = colour;
      return false;
    }
  m_a[0] = colour;
  return false;
}

CNWColorDlg::CNWColorDlg(uint32_t initial, CCustomColors& custom, QWidget* parent)
    : QColorDialog(FromRef(initial & kRgbMask), parent), m_custom(custom) {
  m_custom.AddCustomColor(initial & kRgbMask);
  LoadCustomColors();
}

bool CNWColorDlg::DoModal() {
  // Loaded again on each run, because the list may have changed since the constructor filled the
  // dialog.
  LoadCustomColors();
  return exec() == QDialog::Accepted;
}

uint32_t CNWColorDlg::GetColor() const { return ToRef(currentColor()); }

void CNWColorDlg::done(int result) {
  QColorDialog::done(result);
  // Must come before AddCustomColor. A colour added first would differ from what the dialog still
  // shows in that entry, and StoreCustomColors would take this for a user's edit and overwrite it.
  // Edited entries are taken back whatever the result.
  StoreCustomColors();
  if (result == QDialog::Accepted) m_custom.AddCustomColor(GetColor());
}

void CNWColorDlg::LoadCustomColors() {
  for (int i = 0; i < CCustomColors::kCount; ++i) {
    const uint32_t c = m_custom.At(i);
    setCustomColor(i, c == CCustomColors::kFree ? QColor::fromRgba(kFreeShownAs) : FromRef(c));
  }
}

void CNWColorDlg::StoreCustomColors() {
  // Only entries the user changed in the dialog are taken back: a free entry stays free.
  for (int i = 0; i < CCustomColors::kCount; ++i) {
    const uint32_t c = m_custom.At(i);
    const QColor shown = customColor(i);
    const QColor was = c == CCustomColors::kFree ? QColor::fromRgba(kFreeShownAs) : FromRef(c);
    if (shown != was) m_custom.Set(i, ToRef(shown));
  }
}

}  // namespace vuvoze
