#pragma once
// The two colour dialogs of the score view: Define Voice Colors (216), the colours of the four
// voices and of the symbols that belong to no voice in voice-colour display, and Define Hidden
// Symbols Color (20781), the colour of hidden symbols in general and of hidden notes per voice.
// Each colour is picked from a drop-down list of swatches (CColorComboBox). The colours are
// COLORREF values (0x00BBGGRR) in the VEZView settings block, so they hold for every score.

#include <QComboBox>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gui/dialog.h"

namespace vuvoze {

constexpr int kVoiceColorsDialog = 216;
constexpr int kHiddenColorsDialog = 20781;
// The four voice lists, then the fifth (Voice All, or General for hidden symbols).
constexpr int kColorListVoice1 = 1136, kColorListFifth = 1140;
constexpr int kColorResetButton = 1024;
// Where the colours sit in the VEZView block: entry k at byte 4 + 4k.
constexpr int kHiddenGeneralEntry = 14, kVoiceAllEntry = 16, kVoiceColorFirstEntry = 17, kHiddenNoteFirstEntry = 21;
constexpr int ColorEntryByte(int entry) { return 4 + 4 * entry; }

// A drop-down list of the nine standard colours and, last, the current or a custom colour
// ("Other..." in the open list; a swatch of that colour in the closed field).
class CColorComboBox : public QComboBox {
 public:
  static constexpr int kStandardCount = 9;
  static constexpr uint32_t kStandard[kStandardCount] = {0x000000, 0x0000FF, 0x00C000, 0xFF0000, 0x808080,
                                                         0x800080, 0x00FFFF, 0xFFFF00, 0xC080FF};
  explicit CColorComboBox(QWidget* parent = nullptr);

  // The last item takes colour; the first item holding it is selected (a standard colour its
  // standard item, any other the last). Returns the index selected.
  int SelectColor(uint32_t colour);
  uint32_t ItemColor(int index) const;
  uint32_t SelectedColor() const { return ItemColor(currentIndex()); }
  int OtherIndex() const { return count() - 1; }

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class CVoiceColorDlg : public CDialog {
 public:
  // Asks for a colour starting from the given one; none when cancelled.
  using ColorChooser = std::function<std::optional<uint32_t>(uint32_t start)>;

  // dialogId 216 or 20781, on the VEZView block vezView (176 bytes, changed only on OK).
  CVoiceColorDlg(int dialogId, uint8_t* vezView, ColorChooser chooser, QWidget* parent = nullptr);
  explicit CVoiceColorDlg(uint8_t* vezView, ColorChooser chooser, QWidget* parent = nullptr)
      : CVoiceColorDlg(kVoiceColorsDialog, vezView, std::move(chooser), parent) {}

  CColorComboBox* List(int id) const { return Item<CColorComboBox>(id); }
  // The block entry list id stands for.
  int EntryOf(int id) const;
  // An item of list id chosen by the user: "Other..." asks the chooser, starting from the
  // colour selected before; Cancel keeps that colour.
  void ChooseItem(int id, int index);
  // Every list back to its factory colour; with Shift and Ctrl held, every list to the colour
  // held by the first list's last item.
  void Reset(bool shiftCtrl);
  // Whether Shift and Ctrl are held (Reset's variant); tests set their own.
  std::function<bool()> m_shiftCtrlHeld;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int m_nDialog;
  uint8_t* m_pBlock;
  ColorChooser m_chooser;
  int m_nFirstEntry;
  std::array<uint32_t, 5> m_selected{};  // what each list held before the latest choice
};

}  // namespace vuvoze
