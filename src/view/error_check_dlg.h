#pragma once
// The modeless Error Check dialog of Edit > Error Check: it shows the measure where the check
// stopped (score-part, staff, measure, voices and why) and resumes, skips ("Ignore") or quits
// the check. One exists at a time, a child of the window it was opened over, found there
// again by the next command; it works on the score document it was opened for.

#include "platform/gui/dialog.h"
#include "view/error_check.h"

class QPushButton;

namespace vuvoze {

class CEMFDoc;

constexpr int kErrorCheckPart = 1092, kErrorCheckStaff = 1091, kErrorCheckMeasure = 1088, kErrorCheckVoices = 1089,
              kErrorCheckMessage = 1090, kErrorCheckResume = 1024, kErrorCheckQuit = 1025;

class CErrorCheckDlg : public CDialog {
 public:
  enum State { kReady = 0, kStopped = 1, kNoScore = 2 };

  CErrorCheckDlg(CEMFDoc* doc, QWidget* parent);
  // The dialog already open over `parent`; null when none.
  static CErrorCheckDlg* Find(QWidget* parent);
  // Edit > Error Check: activates the open dialog, or opens one for the document and runs the
  // check at once. The dialog, or null when the check finished (it was closed).
  static CErrorCheckDlg* Start(CEMFDoc* doc, QWidget* parent);

  // Runs the check from where it stands: stopped shows the measure (state kStopped), finished
  // resets every position, closes the dialog and says so. True when it stopped.
  bool RunCheck();
  // Button 1024: Resume in state kReady, Ignore (the next measure first) in kStopped.
  void OnResume();
  // Button 1025: the check is given up, the dialog closed.
  void OnQuit();
  // A score document became active (null: none).
  void Activate(CEMFDoc* doc);
  State GetState() const { return m_state; }
  CEMFDoc* Document() const { return m_pDoc; }
  // The dialog became the active window: it takes the score of the main frame's active view
  // (Resume offered, every edit mode and tool cleared), or offers nothing without one.
  void OnActivateDialog();
  // It lost activation: the score is forgotten; Ignore is offered only right after an error.
  void OnDeactivateDialog();
  // Every open score's check starts again from its beginning; their views are repainted.
  static void ResetAllErrorChecks();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void SetState(State s);
  void Finish();

  CEMFDoc* m_pDoc;
  State m_state = kReady;
  QPushButton* m_pResume;
};

}  // namespace vuvoze
