#pragma once
// Dialogs whose controls keep numeric ids.
//
// A dialog registers each control under its id (AddItem), so that code and tests reach a
// control by id (item(1040)). OnInitDialog runs once before the dialog is first shown;
// DoModal runs it modally and returns the code given to EndDialog (or -1 when it could not
// run). The logic of a dialog sits in methods that tests call without showing it.

#include <QDialog>
#include <QString>
#include <map>

class QBoxLayout;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;

#include "platform/gui/messages.h"

namespace vuvoze {

// Standard control ids of dialog buttons.
constexpr int IDC_OK = 1;
constexpr int IDC_CANCEL = 2;

class CDialog : public QDialog, public CMessageTarget {
 public:
  explicit CDialog(QWidget* parent = nullptr);

  // Registers control under id (replacing an earlier one).
  void AddItem(int id, QWidget* control);
  QWidget* item(int id) const;
  template <class T>
  T* Item(int id) const {
    return dynamic_cast<T*>(item(id));
  }
  QString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const QString& text);

  // A line edit with a spin button beside it, as a row of form: the spin writes the edit,
  // the edit is what is read. Both registered under their ids.
  QLineEdit* AddSpinEdit(QFormLayout* form, const QString& label, int editId, int spinId, int value, int min, int max);
  // OK (IDC_OK) and Cancel (IDC_CANCEL) added to layout, answering OnOK and OnCancel. The row
  // is returned so that a dialog can put its own buttons beside them.
  QDialogButtonBox* AddOkCancelRow(QBoxLayout* layout);
  // The one way a dialog refuses a value: OK (or a button that needs the values) reads each
  // field and refuses the first it cannot take with a message that names the field and says
  // what it takes ("Staff Spacing: please enter an integer between 30 and 300."), then brings
  // the field into view (its tab), focuses it and selects what was typed. Nothing is refused
  // or clamped while the user types or moves between fields.
  //
  // Reads edit id as an integer within min..max into *out; otherwise refuses it and returns
  // false.
  bool ReadInt(int id, int min, int max, int* out);
  // False, refused with the most it takes, when edit id holds more than max characters.
  bool CheckMaxChars(int id, int max);
  // Refuses the value of control id: shows what, a sentence that follows the field's name
  // ("please enter ..."), and hands the control to the user as ReadInt does. False.
  bool RefuseField(int id, const std::string& what);
  // The name a refusal gives control id: the one set by SetFieldName, else the text of the
  // label that stands for it (its buddy label or its form row's label) without the mnemonic,
  // a closing colon and any further line; empty when none is found.
  QString FieldName(int id) const;
  void SetFieldName(int id, const QString& name) { m_fieldNames[id] = name; }

  // Runs the dialog modally; the result of EndDialog, or -1 when it could not run.
  virtual int DoModal();
  // Creates the dialog modeless and shows it.
  virtual bool Create();
  void EndDialog(int result);

  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 protected:
  // Fills the controls; false ends the dialog with -1 before it is shown.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDC_OK); }
  virtual void OnCancel() { EndDialog(IDC_CANCEL); }
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override { OnCancel(); }
  void accept() override { OnOK(); }
  bool Initialised() const { return m_bInitialised; }

 private:
  bool RunInit();
  // Brings control id into view, focuses it and selects its text; false.
  bool HandToUser(int id);
  std::map<int, QWidget*> m_items;
  std::map<int, QString> m_fieldNames;
  bool m_bInitialised = false;
  bool m_bInitFailed = false;
};

}  // namespace vuvoze
