#pragma once
// The Custom Instrument Names dialog (255): the 128 custom program names and the 128 custom
// drum-note names of the sequencer, each edited in place in its list like a spreadsheet's
// column (Enter opens a line, Up and Down move the editor, OK or Enter takes the text, Esc
// drops it), cleared, or taken from one of the built-in name sets. The tables change only
// on OK.

#include <array>
#include <string>

#include "platform/gui/dialog.h"

class QLineEdit;
class QListWidget;

namespace vuvoze {

class CInstrumentNames;

class CCustomNamesDlg : public CDialog {
 public:
  static constexpr int IDC_TABS = 1148;
  static constexpr int IDC_LIST = 1120;
  static constexpr int IDC_EDITOR = 1152;
  static constexpr int IDC_EDIT = 1024;
  static constexpr int IDC_CLEAR = 1025;
  static constexpr int IDC_CLEAR_ALL = 1026;
  static constexpr int IDC_TAKE = 1027;
  static constexpr int IDC_SYSTEMS = 1136;
  static constexpr int kNames = 128;
  static constexpr int kMaxName = 63;

  explicit CCustomNamesDlg(CInstrumentNames& names, QWidget* parent = nullptr);

  bool Editing() const { return m_bEditing; }
  // The working name of a line of a tab (0 instruments, 1 drums).
  const std::string& Name(int tab, int line) const { return m_names[size_t(tab)][size_t(line)]; }
  QString LineText(int line) const;

  void OnTab(int tab);
  void SelectLine(int line);
  // Opens the editor over the selected line; commits or drops it.
  void StartEdit();
  void CommitEdit();
  void CancelEdit();
  // Up (-1) or Down (+1) while editing: commits and opens the next line.
  void MoveEdit(int step);
  void OnClear();
  void OnClearAll();
  // Fills the tab's names from the set chosen in the combo box.
  void OnTakeNames();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillList();
  void UpdateButtons();
  QListWidget* List() const;
  QLineEdit* Editor() const;

  CInstrumentNames& m_table;
  std::array<std::array<std::string, kNames>, 2> m_names;
  int m_nTab = 0;
  bool m_bEditing = false;
};

}  // namespace vuvoze
