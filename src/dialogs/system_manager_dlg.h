#pragma once
// The System Manager dialog (141): the staves of every part of the score, one row per part
// staff (only the current part's can change), their names, the programs of their voices and
// their spacing, and beside the list the checks of the staves the controlling system shows;
// applied over the scope chosen in "A&pply To" with the options 1052-1055. A click on a cell
// edits it in place; the navigation buttons step through the score.
//
// The list shows what may change: every row begins with a black dot, the rows of other parts
// and the columns the controlling system does not let the user change are grey, and a drum
// staff's row is red. The eight staff checks 1040-1047 stand beside the first eight rows in
// view and follow the list as it scrolls.

#include <functional>
#include <memory>
#include <vector>

#include "dialogs/multi_column_list.h"
#include "dialogs/structure_nav_dlg.h"
#include "midi/instrument_names.h"
#include "scorestructure/system_manager.h"
#include "scorestructure/systems_builder.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidgetItem;

namespace vuvoze {

constexpr int kSysManList = 1120;
constexpr int kSysManStaffCheck1 = 1040;  // the staff checks 1040-1047
constexpr int kSysManStaffChecks = 8;
constexpr int kSysManControlling = 1136;
constexpr int kSysManApplyTo = 1138;
constexpr int kSysManApply = 1028;
constexpr int kSysManNameCombo = 1139;
constexpr int kSysManValueEdit = 1152;
constexpr int kSysManShortEdit = 1153;
constexpr int kSysManProgramCombo = 1140;
constexpr int kSysManVisibility = 1052;
constexpr int kSysManNames = 1053;
constexpr int kSysManVoices = 1054;
constexpr int kSysManSpacing = 1055;
constexpr int kSysManApplyToNew = 1027;
constexpr int kSysManVoice1 = 1048;  // the voice boxes 1048-1051 of the selected staff
// The part-staff buttons (ids of this program's own: the template gives none).
constexpr int kSysManInsertAbove = 1035, kSysManInsertBelow = 1036, kSysManRemove = 1037;
// The dialog's end by "Apply to &New": a new score is made of the chosen staves.
constexpr int kSysManResultNew = 6;
// List columns (0 shows the dot).
constexpr int kSysManColumnMarker = 0;
constexpr int kSysManColumnName = 1, kSysManColumnShort = 2, kSysManColumnVoice1 = 3, kSysManColumnLine = 7,
              kSysManColumnStaff = 8;

// Makes the combo box that edits a voice's program in place, as a hidden child of parent
// (the score's sequence names the programs); none: a plain combo box.
using ProgramComboMaker = std::function<QComboBox*(CEMFDoc& doc, QWidget* parent)>;

class CSystemManagerDlg : public CStructureNavDlg {
 public:
  CSystemManagerDlg(CEMFDoc& doc, QWidget* parent = nullptr, const ProgramComboMaker& makeProgramCombo = {});

  // The row text "\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%d" of part staff s of the current part.
  std::string GetItemText(int s) const;
  // Staff check of part staff s (as a click on its row's box).
  void OnCheck(int s, bool checked);
  // Whether part staff s of the current part is checked (shown by the controlling system).
  bool IsStaffChecked(int s) const;
  // The staff check beside list row `row` was clicked: the current part's staff there is
  // checked or unchecked.
  void OnRowCheck(int row, bool checked);
  // The first list row in view (the row the first staff check stands beside).
  int TopRow() const;
  // Starts the in-place edit of a cell of the current part's staff s; false when the column
  // cannot be edited under the controlling system's permissions.
  bool BeginEdit(int column, int s);
  // Commits an open edit (the value typed or chosen); false when none was open or the value
  // was refused.
  bool CommitEdit();
  bool Editing() const { return m_nEditColumn >= 0; }
  // "Add New Part..." chosen in the name cell: the Instrument Templates dialog opens on a copy
  // of the templates with a new one started; on OK with a template selected the templates are
  // taken and the staff takes that template's name (the edit is committed).
  void OnAddNewPart();
  // Cancel or Escape: an open edit ends and nothing is stored; otherwise the dialog ends.
  void OnCancel() override;
  // The Apply operation over the chosen scope and options, after the loss-of-data question
  // when the shown staves change (App&ly, OK and a move's Apply alike). True when applied;
  // false when refused or cancelled, or when the answer OK-New ended the dialog as "Apply to
  // &New" does.
  bool Apply();
  // "Apply to &New": under Active control and the scope "Score \ Part" or "All", the dialog
  // ends with kSysManResultNew and m_pNewScore says what the new score takes; the score is
  // not changed.
  void ApplyToNew();
  // "Insert &Above" / "Insert &Below": a copy of the selected staff beside it, hidden in
  // every system, selected; pending until Apply (option "Voices" set).
  void OnInsert(bool above);
  // "&Remove": a staff that no system shows leaves the part at once (pending until Apply); one
  // that a system shows is hidden in every system by an Apply of "Visibility" over "All",
  // which takes it out of the part, after the loss-of-data question.
  void OnRemove();
  // Selects the current part's staff s (as a click on its row).
  void SelectStaff(int s);
  // The staff whose row is selected (of the current part); -1 when none.
  int SelectedStaff() const;
  // Voice v of the selected staff shown or hidden, as a click on its box does.
  void OnVoiceCheck(int v, bool checked);
  // The options 1052-1055 as Apply reads them.
  unsigned Options() const;
  int Scope() const;

  std::unique_ptr<CSystemManager> m_pModel;
  std::unique_ptr<NewScoreSelection> m_pNewScore;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  // The list's viewport changed size or showed: the staff checks move with its rows.
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool CanLeave() override;
  void OnPositionChanged() override;
  bool ApplyChanges() override;

 private:
  void Fill();
  void SetOption(int id, bool on);
  // The list and buttons after an Apply.
  void AfterApply(bool ok);
  // Ends as "Apply to &New" does (under Active control).
  void EndAsNew();
  // The buttons and voice boxes as the state allows.
  void RefreshControls();
  // The in-place editors hidden and the edit ended (nothing stored).
  void EndEdit();
  // The row of the current part's staff s; null.
  QTreeWidgetItem* RowOf(int s) const;
  // The texts of the current part's staff s again, its row selected.
  void RefreshRow(int s);
  // The columns' colours as the controlling system permits them to change.
  void ApplyColumnColours();
  // The staff checks beside the rows in view: placed, checked and enabled by the row flags.
  void RefreshStaffChecks();
  // Flags of a list row.
  static constexpr uint8_t kRowChecked = 1, kRowOtherPart = 16, kRowCheckDisabled = 32;
  CEMFDoc& m_Doc;
  CInstrumentNames m_Names;
  CMultiColumnListBox* m_pList = nullptr;
  QWidget* m_pCheckColumn = nullptr;  // holds the staff checks beside the list
  QCheckBox* m_aStaffCheck[kSysManStaffChecks] = {};
  std::vector<uint8_t> m_aRowFlags;
  QLineEdit* m_pEdit = nullptr;       // the spacing values
  QComboBox* m_pNameCombo = nullptr;  // the name: typed, or a staff's or template's chosen
  QLineEdit* m_pShortEdit = nullptr;
  QComboBox* m_pProgram = nullptr;
  int m_nFirstRow = 0;
  int m_nEditColumn = -1, m_nEditStaff = -1;
};

}  // namespace vuvoze
