/*
 * Plays the user from queues filled beforehand and records what was asked. Each message box takes
 * the front answer, or the style's default button when none is left, and stores both question and
 * answer. File and folder dialogs share a second queue. Progress displays write their events into
 * the owning object's list, so that object must outlive every display it opened.
 */
#include "platform/core/ui_recorder.h"

namespace vuvoze {

class ScriptedUi::Display final : public IProgressDisplay {
 public:
  Display(ScriptedUi& ui, bool cancelable) : m_ui(ui), m_cancelable(cancelable) {}
  ~Display() override { m_ui.m_progress.push_back("close"); }
  void SetText(const std::string& text) override {
    m_ui.m_progress.push_back("text:" + text);
    SetShown(text);
  }
  // The display shows text (the one it opened with, or a later one).
  void SetShown(const std::string& text) {
    if (!m_ui.m_cancelAtText.empty() && text.find(m_ui.m_cancelAtText) != std::string::npos) m_textSeen = true;
  }
  void SetBar(int low, int high, int pos) override {
    m_ui.m_progress.push_back("bar:" + std::to_string(low) + "," + std::to_string(high) + "," + std::to_string(pos));
  }
  bool Pump() override {
    if (m_cancelled) return false;
    // The pump count lives in the owner and runs on across displays. It advances only for a
    // cancelable display with a pump trigger set and no text match. With a trigger of 2, the pumps
    // see 0, 1 and 2, so the third one cancels.
    if (m_cancelable && (m_textSeen || (m_ui.m_cancelAtPump >= 0 && m_ui.m_pumps++ == m_ui.m_cancelAtPump))) {
      m_cancelled = true;
      m_ui.m_progress.push_back("cancel");
      return false;
    }
    return true;
  }
  bool Alive() const override { return !m_cancelled; }
  bool Cancelled() const override { return m_cancelled; }

 private:
  ScriptedUi& m_ui;
  bool m_cancelable;
  bool m_cancelled = false;
  bool m_textSeen = false;
};

std::vector<std::string> ScriptedUi::Texts() const {
  std::vector<std::string> texts;
  for (const Shown& s : m_shown) texts.push_back(s.text);
  return texts;
}

int ScriptedUi::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  int answer = DefaultButton(style);
  if (!m_answers.empty()) {
    answer = m_answers.front().button;
    m_answers.pop_front();
  }
  m_shown.push_back({text, caption, {}, style, answer, false});
  return answer;
}

int ScriptedUi::CheckedMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                                  unsigned style, bool* checked) {
  int answer = DefaultButton(style);
  // A null flag counts as ticked, the starting state the interface promises.
  bool after = checked ? *checked : true;
  if (!m_answers.empty()) {
    answer = m_answers.front().button;
    after = m_answers.front().checked;
    m_answers.pop_front();
  }
  if (checked) *checked = after;
  m_shown.push_back({text, caption, checkText, style, answer, after});
  return answer;
}

int ScriptedUi::LabelledMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                                   unsigned style, const Labels& labels, int, unsigned, bool* checked) {
  const int answer = checkText.empty() ? MessageBox(text, caption, style)
                                       : CheckedMessageBox(text, caption, checkText, style, checked);
  // Either call above has just appended its record, so back() is this very box.
  m_shown.back().labels = labels;
  return answer;
}

std::unique_ptr<IProgressDisplay> ScriptedUi::OpenProgress(const std::string& text, bool cancelable) {
  m_progress.push_back("open:" + text);
  auto display = std::make_unique<Display>(*this, cancelable);
  // Goes past SetText so that the opening text can trigger the cancel without adding a "text:"
  // event after "open:".
  display->SetShown(text);
  return display;
}

std::vector<std::string> ScriptedUi::AskOpenFileNames(FileRequest& request) {
  // Recorded before the queue is looked at, so a dialog that ends up cancelled is kept too.
  m_fileRequests.push_back(request);
  if (m_fileAnswers.empty()) return {};
  std::vector<std::string> files = std::move(m_fileAnswers.front());
  m_fileAnswers.pop_front();
  return files;
}

std::string ScriptedUi::AskSaveFileName(FileRequest& request) {
  // Takes a whole queued entry even though only its first file is returned; the rest of that entry
  // is dropped.
  std::vector<std::string> files = AskOpenFileNames(request);
  return files.empty() ? std::string() : files.front();
}

std::string ScriptedUi::AskFolder(FileRequest& request) { return AskSaveFileName(request); }

}  // namespace vuvoze
