#pragma once
// The Instrument Templates dialog (137): the score's instrument templates (name,
// abbreviation, program or drum key, transposition, colour) in a list edited in place, with a
// colour bar beside it; "&Default" reloads the user's template file, "&Reset Default" the
// built-in table (both rewrite the file), and "Apply these settings in for all future files"
// writes the file on OK.

#include <functional>
#include <string>

#include "platform/gui/dialog.h"
#include "store/score_tables.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace vuvoze {

class CInstrumentNames;

constexpr int kTemplateList = 1120, kTemplateColourBar = 1088;
constexpr int kTemplateAdd = 1025, kTemplateDefault = 1026, kTemplateResetDefault = 1027;
constexpr int kTemplateNameEdit = 1153, kTemplateProgramCombo = 1137, kTemplateDrumCombo = 1144,
              kTemplateTransposeCombo = 1142, kTemplateNamingCombo = 1138, kTemplateDrumNamingCombo = 1143;
constexpr int kTemplateSaveForFuture = 1168;
constexpr int kTemplateInstrumentSettings = 1035;
// Columns of the list.
constexpr int kTemplateColumnName = 0, kTemplateColumnAbbr = 1, kTemplateColumnInstrument = 2,
              kTemplateColumnTranspose = 3;

class CInstrumentTemplatesDlg : public CDialog {
 public:
  CInstrumentTemplatesDlg(const InstrumentTemplateTable& table, const CInstrumentNames& names,
                          QWidget* parent = nullptr);

  InstrumentTemplateTable m_Table;
  bool m_bAddAtStart = false;  // the dialog opens with "&Add"
  // "&Instrument Settings": the score's sequence's Instrument Settings (the button is disabled
  // without it); the list and the name combos are shown again afterwards.
  std::function<void()> m_fnInstrumentSettings;
  int m_nInitialRow = 0;
  // After OK: whether a row was selected, and its template's name.
  bool m_bHasSelection = false;
  std::string m_strSelectedName;

  // The texts of a row's four columns (the transposition is empty for a drum template).
  std::string CellText(int row, int column) const;
  // The colour of a row (its list item's; the table takes the colours on OK).
  uint32_t RowColour(int row) const;
  void SetRowColour(int row, uint32_t colour);
  void SelectRow(int row);
  int SelectedRow() const;

  void OnAdd();
  void OnDefault();
  void OnResetDefault();
  void OnInstrumentSettings();
  // The naming systems (0-5 instruments, 6-11 drums): the list and the name combos follow.
  void SetNamingSystem(int system);
  void SetDrumNamingSystem(int system);
  // Starts editing a cell of a row; false when that cell has no editor (the transposition of
  // a drum template, a column outside 0-3).
  bool BeginEdit(int column, int row);
  bool Editing() const { return m_nColumn >= 0; }
  // Cancel with an open editor: the edit ends without storing.
  void OnCancel() override;

 protected:
  bool OnInitDialog() override;
  // With an open editor: stores its value and ends the edit; the dialog stays. Otherwise the
  // colours are taken, the selection noted, the file written when asked, and the dialog ends.
  void OnOK() override;

 private:
  void Fill(int keepRow);
  void EndEdit();
  QWidget* EditorOf(int column, int row) const;

  const CInstrumentNames& m_names;
  QTreeWidget* m_pList = nullptr;
  QWidget* m_pColourBar = nullptr;
  int m_nColumn = -1, m_nRow = -1;
};

}  // namespace vuvoze
