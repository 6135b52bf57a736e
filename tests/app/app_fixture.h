#pragma once
// Starting and stopping the application inside a test: a fresh settings file and folders per
// test, a scripted user interface that answers message boxes and records them, and the
// application object with the options the test asks for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "platform/core/ui_recorder.h"

class QWidget;

namespace vuvoze::test {

// Processes events until pred is true or timeoutMs passed; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a new application object with options (a default set when none); returns
  // InitInstance's result. The previous one must have been stopped.
  bool Start(CNoteweaveApp::StartOptions options);
  bool Start();
  // Closes the frame and runs ExitInstance (writes the settings).
  void Stop();
  CNoteweaveApp& App() { return *m_app; }
  CMainFrame& Frame();

  // The options every test starts from: no splash, the project's font, no keys held.
  static CNoteweaveApp::StartOptions DefaultOptions();
  // The settings file of this test.
  std::filesystem::path IniPath() const { return m_ini; }
  // A file of that name in this test's folder: a score of one staff for a ".vez" name, else
  // some bytes.
  std::filesystem::path MakeFile(const std::string& name);
  // A score file of a piece in the test pieces' text form (convert/piece.h), written into
  // this test's folder under name as the program saves scores.
  std::filesystem::path PieceScoreFile(const std::string& text, const std::string& name = "piece.vez");
  // "eight.mid": eight quarter notes at 120 (four seconds).
  std::filesystem::path MakeEightQuarters();
  // A MIDI keyboard stands in for the machine's input devices (it may have none) until the
  // test ends: recording needs one. Before Start, the program opens it as it starts.
  static void StandInMidiInput();
  // Texts of the messages shown so far.
  std::vector<std::string> Texts() const { return m_ui.Texts(); }
  // Runs command id while act handles the modal dialog of type D it opens; false when the
  // command did not run or opened no such dialog.
  template <class D>
  bool RouteWithDialog(uint32_t id, const std::function<void(D&)>& act) {
    return RouteWithModal(id, [&](QWidget* modal) {
      auto* dlg = dynamic_cast<D*>(modal);
      if (dlg) act(*dlg);
      return dlg != nullptr;
    });
  }
  // Runs command id while act handles the modal window it opens (act answers whether it was
  // the one expected); false when the command did not run or act said no.
  bool RouteWithModal(uint32_t id, const std::function<bool(QWidget*)>& act);

  ScriptedUi m_ui;
  std::filesystem::path m_dir;

 private:
  std::unique_ptr<ScopedUserInterface> m_scope;
  std::unique_ptr<CNoteweaveApp> m_app;
  std::filesystem::path m_ini;
  bool m_running = false;
};

}  // namespace vuvoze::test
