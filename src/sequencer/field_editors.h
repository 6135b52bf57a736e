#pragma once
// The in-place field editors: small controls that edit one field of one sequence event, made
// over a cell of an event list or a field of an event dialog, and usable as ordinary dialog
// controls too.
//
//   CFieldComboBox  a choice list (the base of the value selectors): choosing an entry, closing
//                   the list or leaving the control applies the entry to the event's field as
//                   one undo step;
//   CFieldListBox   the same as a list;
//   CRangeEdit      a text field that checks each change as it is typed: a text the field
//                   cannot hold is taken back at once with a beep and selected whole; Enter or
//                   leaving applies a changed text as one undo step, Escape brings the stored
//                   value back.
//
// Tab moves from an in-place editor to its next sibling, from the last to the first.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

namespace vuvoze {

class CMidDoc;
class CMidiEvent;

// Control ids of the in-place editors.
constexpr int kInPlaceEditId = 20872;
constexpr int kInPlaceComboId = 20877;
// Fields of an event: status, channel (the voice), time, duration, the parameters P1-P6;
// kNoField for none.
constexpr int kFieldStatus = 0;
constexpr int kFieldChannel = 1;
constexpr int kFieldTime = 2;
constexpr int kFieldDuration = 3;
constexpr int kFieldP1 = 4;
constexpr int kNoField = 10;
// A combo's drop-down shows twelve rows of the cell's height.
constexpr int kInPlaceDropRows = 12;

// What the in-place editors keep about the field they edit.
struct InPlaceField {
  CMidDoc* m_pDoc = nullptr;  // set: the control is an in-place editor
  QWidget* m_pOwner = nullptr;
  int m_nTrack = 127;
  CMidiEvent* m_pEvent = nullptr;
  int m_nField = kNoField;
};

// Moves the focus from an in-place editor to its next sibling, or the first one after the last.
void FocusNextSibling(QWidget* editor);

class CFieldComboBox : public QComboBox, public InPlaceField {
 public:
  explicit CFieldComboBox(QWidget* parent = nullptr);
  // Creates the editor over a cell of parent, with room for its drop-down list below.
  virtual bool CreateInPlace(const QRect& cell, QWidget* parent, CMidiEvent* event, int field, QWidget* owner,
                             int track);
  // Applies the chosen entry to the event's field in one undo group; the view hint of the
  // change (0 when nothing changed).
  long Commit();

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
};

class CFieldListBox : public QListWidget, public InPlaceField {
 public:
  explicit CFieldListBox(QWidget* parent = nullptr);
  virtual bool CreateInPlace(const QRect& cell, QWidget* parent, CMidiEvent* event, int field, QWidget* owner,
                             int track);
  long Commit();

 protected:
  bool event(QEvent* e) override;
};

class CRangeEdit : public QLineEdit, public InPlaceField {
 public:
  // Whether a typed text is one the field can hold (only non-empty texts are checked).
  using Check = std::function<bool(const std::string&)>;
  // Applies a text to the field: the view hint of the change.
  using Apply = std::function<long(const std::string&)>;

  explicit CRangeEdit(QWidget* parent = nullptr);
  bool CreateInPlace(const QRect& cell, QWidget* parent, CMidiEvent* event, int field, QWidget* owner, int track);
  // A decimal number from low to high.
  void SetRange(int64_t low, int64_t high);
  // A time in the document's time format.
  void SetTimeField(const CMidDoc& doc);
  void SetCheck(Check check) { m_check = std::move(check); }
  void SetApply(Apply apply) { m_apply = std::move(apply); }
  // Shows a value as the stored one (Escape comes back to it).
  void ShowValue(const std::string& text);
  // Enter: applies a changed text in one undo group; false when it was not changed.
  bool Commit();
  // Escape: the stored value again.
  void Revert();
  // The text differs from the value shown last (by ShowValue or a commit).
  bool IsChanged() const { return text() != m_strStored; }
  // How many typed texts were refused (each with a beep).
  int Refusals() const { return m_nRefusals; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void OnTextEdited(const QString& text);

  Check m_check;
  Apply m_apply;
  QString m_strStored;  // the value shown last
  QString m_strAccepted;  // the text as it stood after the last accepted change
  bool m_bModified = false;
  int m_nRefusals = 0;
};

}  // namespace vuvoze
