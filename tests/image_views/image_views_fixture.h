#pragma once
// What the image window's tests share: an environment of their own (settings blocks, save
// folder), a user interface that answers message boxes and save dialogs as scripted, page
// files written in a fresh folder, and running code against the next modal dialog.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "imagewin/image_environment.h"
#include "platform/core/ui_recorder.h"

class QWidget;

namespace vuvoze::test {

// A scripted user interface whose save dialogs also choose a filter.
class ScriptedDialogs final : public IUserInterface {
 public:
  // The next save dialog chooses path with filter index (none queued: cancelled).
  void AnswerSave(const std::string& path, int filter) { m_saves.push_back({path, filter}); }
  void AnswerCancel() { m_saves.push_back({std::string(), -1}); }
  void Answer(int button) { m_messages.Answer(button); }
  std::vector<std::string> Texts() const { return m_messages.Texts(); }
  const std::vector<ScriptedUi::Shown>& Messages() const { return m_messages.Messages(); }
  const std::vector<FileRequest>& SaveRequests() const { return m_requests; }
  void Clear() {
    m_messages.Clear();
    m_requests.clear();
  }

  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    return m_messages.MessageBox(text, caption, style);
  }
  int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                        unsigned style, bool* checked) override {
    return m_messages.CheckedMessageBox(text, caption, checkText, style, checked);
  }
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool cancelable) override {
    return m_messages.OpenProgress(text, cancelable);
  }
  void WaitCursor(bool begin) override { m_messages.WaitCursor(begin); }
  int WaitCursorDepth() const { return m_messages.WaitCursorDepth(); }
  std::string AskSaveFileName(FileRequest& request) override;

 private:
  struct Save {
    std::string path;
    int filter;
  };
  ScriptedUi m_messages;
  std::deque<Save> m_saves;
  std::vector<FileRequest> m_requests;
};

class ImageViewsTest : public ::testing::Test {
 protected:
  ImageViewsTest();
  ~ImageViewsTest() override;

  // Pages written as one TIFF file in the test's folder (Group 4 when all are bilevel, else
  // PackBits); the path.
  std::filesystem::path WriteTiff(const std::string& name, const std::vector<const EngineImage*>& pages);
  std::filesystem::path WriteTiff(const std::string& name, int pageCount, int width = 60, int height = 40);
  std::string Message(uint32_t id) const;

  uint8_t m_docSettings[kImageDocSettingsSize] = {0, 0, 3, 4, 0x20, 0, 0xCC, 0, 0, 0, 0, 0};
  uint8_t m_viewSettings[2] = {1, 9};  // 100 percent
  std::string m_saveFolder;
  CImageEnvironment m_env;
  ScriptedDialogs m_ui;
  std::filesystem::path m_dir;

 private:
  IUserInterface* m_previousUi;
};

// A page of the library (set bit ink) of width x height with a frame and a diagonal that
// differ by seed.
ImagePtr SamplePage(int width, int height, int seed);
// A grey page with a dark band across a light ground.
ImagePtr GreyPage(int width, int height);

// Runs act on the next modal dialog as soon as it is shown (it must end it).
void WhenModal(std::function<void(QWidget*)> act);

}  // namespace vuvoze::test
