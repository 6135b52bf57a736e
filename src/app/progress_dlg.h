#pragma once
// The shared progress dialog: a bar from 0 to 1000, a line of text that the status bar
// repeats, and Cancel for operations that can stop (a picture stands in its place for those
// that cannot). The progress functions (platform/core/progress.h) open it through the
// user interface and keep its nesting; this is only the window.

#include <QPointer>
#include <memory>
#include <string>

#include "platform/core/ui.h"
#include "platform/gui/dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vuvoze {

constexpr int IDC_PROGRESS_BAR = 1168;
constexpr int IDC_PROGRESS_TEXT = 1088;
constexpr int IDC_PROGRESS_PICTURE = 1089;

class CProgressDlg : public CDialog {
 public:
  CProgressDlg(const std::string& text, bool cancelable, QWidget* owner);
  ~CProgressDlg() override;

  bool WasCancelled() const { return m_bCancelled; }
  // Sets the text (when given) and repeats it in the status bar's message pane.
  void SetTextString(const std::string* text);
  void SetBar(int low, int high, int pos);
  // Lets waiting events through: mouse input outside the dialog is dropped, and so are keys
  // meant for other windows, so nothing outside can start a second operation. Then runs the
  // idle processing. False once the user has cancelled.
  bool PumpMessages();

 protected:
  void OnCancel() override;
  void OnOK() override {}

 private:
  QProgressBar* m_pBar;
  QLabel* m_pText;
  QLabel* m_pPicture;
  QPushButton* m_pCancel;
  bool m_bCancelable;
  bool m_bCancelled = false;
};

// The Qt user interface of the program: message boxes through CMessageBoxDlg, the progress
// display through CProgressDlg, the wait cursor as the application's override cursor.
class CQtUserInterface final : public IUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                        unsigned style, bool* checked) override;
  int LabelledMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                         unsigned style, const Labels& labels, int defButton, unsigned enableMask,
                         bool* checked) override;
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool cancelable) override;
  void WaitCursor(bool begin) override;
  unsigned MouseButtons() const override;
  // The file dialogs (file_dialogs.cpp).
  std::vector<std::string> AskOpenFileNames(FileRequest& request) override;
  std::string AskSaveFileName(FileRequest& request) override;
  std::string AskFolder(FileRequest& request) override;
  bool OpenAddress(const std::string& address) override;
};

// Writes text into the main frame's status-bar message pane and repaints it now.
void SetStatusMessage(const std::string& text);

}  // namespace vuvoze
