#pragma once
// A user interface for tests: the test queues the buttons the user will press (and the
// check-box states), runs the code, then reads what was shown. A message for which no answer
// is queued gets its default button. Progress calls are recorded as events.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ui.h"

namespace vuvoze {

class ScriptedUi final : public IUserInterface {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    std::string checkText;  // empty for a plain message box
    unsigned style = 0;
    int answer = 0;
    bool checkedAfter = false;
    Labels labels;  // the buttons' own captions, when the box gave them
  };

  // The next message box is answered with `button`; a checked message box also leaves its
  // check box as `checked`.
  void Answer(int button, bool checked = false) { m_answers.push_back({button, checked}); }
  // The next file dialog (or folder chooser) answers with files (none: cancelled); requests
  // are kept.
  void AnswerFiles(std::vector<std::string> files) { m_fileAnswers.push_back(std::move(files)); }
  const std::vector<FileRequest>& FileRequests() const { return m_fileRequests; }
  // The user presses Cancel in the progress display at its n-th pump (0: the first).
  void CancelProgressAtPump(int n) { m_cancelAtPump = n; }
  // The user presses Cancel at the first pump after the display shows a text holding `part`.
  void CancelProgressAtText(std::string part) { m_cancelAtText = std::move(part); }

  const std::vector<Shown>& Messages() const { return m_shown; }
  std::vector<std::string> Texts() const;
  // Progress events in order: "open:<text>", "text:<text>", "bar:<low>,<high>,<pos>", "close".
  const std::vector<std::string>& ProgressEvents() const { return m_progress; }
  int WaitCursorDepth() const { return m_wait; }
  void Clear() {
    m_shown.clear();
    m_progress.clear();
  }

  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                        unsigned style, bool* checked) override;
  int LabelledMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                         unsigned style, const Labels& labels, int defButton, unsigned enableMask,
                         bool* checked) override;
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool cancelable) override;
  void WaitCursor(bool begin) override { m_wait += begin ? 1 : -1; }
  std::vector<std::string> AskOpenFileNames(FileRequest& request) override;
  std::string AskSaveFileName(FileRequest& request) override;
  // Folder choosers take the next file-dialog answer too.
  std::string AskFolder(FileRequest& request) override;
  // The buttons a test holds down (kMouseLeft, kMouseRight).
  unsigned MouseButtons() const override { return buttons; }
  // Addresses are recorded, never opened.
  bool OpenAddress(const std::string& address) override {
    m_opened.push_back(address);
    return true;
  }
  const std::vector<std::string>& OpenedAddresses() const { return m_opened; }
  unsigned buttons = 0;

 private:
  struct Scripted {
    int button;
    bool checked;
  };
  class Display;
  std::deque<Scripted> m_answers;
  std::deque<std::vector<std::string>> m_fileAnswers;
  std::vector<FileRequest> m_fileRequests;
  std::vector<Shown> m_shown;
  std::vector<std::string> m_progress;
  int m_cancelAtPump = -1;
  std::string m_cancelAtText;
  std::vector<std::string> m_opened;
  int m_pumps = 0;
  int m_wait = 0;
};

}  // namespace vuvoze
