#pragma once
// The program's colour chooser: the toolkit's colour dialog whose sixteen custom colours are
// one list shared by every use in the program for the whole run. Every colour a caller starts
// the dialog with, and every colour the user confirms, joins that list, so recently used
// colours stay offered.
//
// Colours are COLORREF values (0x00BBGGRR). The list belongs to whoever runs the program (the
// application's services) and is handed to each dialog; it is not saved.

#include <QColorDialog>
#include <array>
#include <cstdint>

namespace vuvoze {

class CCustomColors {
 public:
  static constexpr int kCount = 16;
  static constexpr uint32_t kFree = 0xFFFFFFFF;
  // Pale yellow, blue, magenta, green, cyan, red and a light grey; the rest free.
  CCustomColors();

  // True when colour (low 24 bits) was already listed; otherwise it goes into the first free
  // entry, or into entry 0 when none is free, and the result is false.
  bool AddCustomColor(uint32_t colour);
  uint32_t At(int i) const { return m_a[size_t(i)]; }
  void Set(int i, uint32_t colour) { m_a[size_t(i)] = colour; }

 private:
  std::array<uint32_t, kCount> m_a;
};

class CNWColorDlg : public QColorDialog {
 public:
  // The initial colour is cut to its low 24 bits and added to the list.
  CNWColorDlg(uint32_t initial, CCustomColors& custom, QWidget* parent = nullptr);

  // Runs the dialog; true on OK.
  bool DoModal();
  uint32_t GetColor() const;
  // OK: the chosen colour joins the list. Cancel changes nothing.
  void done(int result) override;

 private:
  // The toolkit keeps one set of custom colours: the list is put there before the dialog
  // shows and the user's own additions are read back when it closes.
  void LoadCustomColors();
  void StoreCustomColors();

  CCustomColors& m_custom;
};

}  // namespace vuvoze
