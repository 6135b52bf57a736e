#pragma once
// The Stave Templates dialog (138): the score's staff shapes (lines, height, line distance),
// one row each, edited in place; "&Add" appends the shape (5, 100, 25). Values typed are
// brought into their ranges (height 1-300, lines 1-8, line distance 1-100).

#include <string>

#include "platform/gui/dialog.h"
#include "store/score_tables.h"

class QLineEdit;
class QTreeWidget;

namespace vuvoze {

constexpr int kStaveTemplateList = 1120;
constexpr int kStaveTemplateAdd = 1025;
constexpr int kStaveTemplateEdit = 1152;

class CStaveTemplatesDlg : public CDialog {
 public:
  explicit CStaveTemplatesDlg(const StaveTemplateTable& templates, QWidget* parent = nullptr);

  // The table edited; after OK the result.
  StaveTemplateTable m_Templates;

  // The row's text: number (from 1), height, lines, line distance.
  std::string GetItemText(int row) const;
  // "&Add": a new template when the table has room.
  void OnAdd();
  // Starts editing cell (column 1 height, 2 lines, 3 line distance) of a row; false when the
  // cell cannot be edited (column 0, or lines and distance of a template without distance).
  bool BeginEdit(int column, int row);
  bool Editing() const;

 protected:
  bool OnInitDialog() override;
  // With an edit open: stores its value (clamped) and closes the edit; the dialog stays.
  void OnOK() override;

 private:
  void Fill();
  QTreeWidget* m_pList = nullptr;
  QLineEdit* m_pEdit = nullptr;
  int m_nColumn = -1, m_nRow = -1;
};

}  // namespace vuvoze
