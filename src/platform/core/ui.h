#pragma once
// What the engines ask of the user interface: message boxes, messages with a check box
// that silences them, the progress display and the wait cursor.
//
// The program installs its Qt implementation at start-up; until then (and in engine tests
// that install nothing) a console implementation answers every question with its default
// button and writes the message to standard error. Tests install a ScriptedUi
// (ui_recorder.h), which answers as the test says and records what was shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vuvoze {

// Message box styles: one button set, one icon and one default-button choice, or-ed.
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbOkCancel = 0x1;
constexpr unsigned kMbAbortRetryIgnore = 0x2;
constexpr unsigned kMbYesNoCancel = 0x3;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbRetryCancel = 0x5;
constexpr unsigned kMbButtonMask = 0xF;
constexpr unsigned kMbIconStop = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr unsigned kMbIconMask = 0xF0;
constexpr unsigned kMbDefButton2 = 0x100;
constexpr unsigned kMbDefButton3 = 0x200;
constexpr unsigned kMbDefMask = 0xF00;

// Buttons a message box returns.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// The button a style chooses by default (what Enter would press).
int DefaultButton(unsigned style);

// The one progress display of the program (a modeless dialog with a bar and a text line).
// Nesting, the bar's range, position and step are kept by the progress functions
// (progress.h); the display only shows them.
class IProgressDisplay {
 public:
  virtual ~IProgressDisplay() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetBar(int low, int high, int pos) = 0;
  // Lets waiting window messages through; false once the user has cancelled.
  virtual bool Pump() = 0;
  // False when the display's window went away behind the program's back.
  virtual bool Alive() const = 0;
  // True once the user pressed Cancel: the display is finished, and the next operation
  // opens a new one.
  virtual bool Cancelled() const { return false; }
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;
  // Shows a message; returns the button pressed (kIdOk ...).
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned style) = 0;
  // Shows a message with a check box labelled checkText; the box starts as *checked (ticked
  // when checked is null) and its final state is written back. Returns the button pressed.
  virtual int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                                unsigned style, bool* checked) = 0;
  // A message box with custom button labels (empty labels keep the standard ones of the
  // style's button set), a default button (1-3), an enable mask (4 first, 2 second, 1
  // third) and an optional check box. Implementations without labels fall back to the
  // plain boxes, which answer the same way.
  struct Labels {
    std::string first, second, third;
  };
  virtual int LabelledMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                                 unsigned style, const Labels& labels, int defButton, unsigned enableMask,
                                 bool* checked) {
    (void)labels;
    (void)defButton;
    (void)enableMask;
    return checkText.empty() ? MessageBox(text, caption, style)
                             : CheckedMessageBox(text, caption, checkText, style, checked);
  }
  // Opens the progress display, or nullptr when it cannot be made.
  virtual std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool cancelable) = 0;
  // Begins or ends the wait cursor; calls nest.
  virtual void WaitCursor(bool begin) = 0;
  // The file dialogs: what the user chose (empty when cancelled). filters are "Name (*.ext
  // *.ext2)" entries separated by ";;"; filterIndex (0-based) is the one shown first and
  // receives the one chosen. The defaults choose nothing.
  struct FileRequest {
    std::string title;
    std::string folder;    // where the dialog starts
    std::string fileName;  // the name offered (Save As)
    std::string filters;
    int filterIndex = 0;
    std::string defaultSuffix;
    bool multiple = false;  // Open: several files may be chosen
    // Save: the dialog asks before a chosen file is replaced; false when the caller asks
    // itself (about the name it will really write).
    bool confirmOverwrite = true;
  };
  virtual std::vector<std::string> AskOpenFileNames(FileRequest& request) {
    (void)request;
    return {};
  }
  virtual std::string AskSaveFileName(FileRequest& request) {
    (void)request;
    return {};
  }
  // The mouse buttons held down as the input being handled left them (kMouseLeft,
  // kMouseRight); none where there is no pointer.
  virtual unsigned MouseButtons() const { return 0; }
  // A folder chooser titled request.title, starting in request.folder; empty when cancelled.
  virtual std::string AskFolder(FileRequest& request) {
    (void)request;
    return {};
  }
  // Opens a web or mail address ("https://...", "mailto:...") in the desktop's browser or
  // mail program; false when nothing could take it. Never runs a command line.
  virtual bool OpenAddress(const std::string& address) {
    (void)address;
    return false;
  }
};

constexpr unsigned kMouseLeft = 0x1;
constexpr unsigned kMouseRight = 0x2;

// The installed user interface (never null).
IUserInterface& Ui();
// Installs ui (not owned); nullptr installs the console implementation again. Returns the
// previous one.
IUserInterface* SetUserInterface(IUserInterface* ui);

// The program's name, the caption of message boxes that name none.
const char* ProgramName();

// Shows string textId (with "%1".. arguments) in a message box with caption string captionId
// (the program's name for 0). Returns the button pressed.
int MessageBoxId(uint32_t textId, unsigned style = kMbOk, uint32_t captionId = 0);
int MessageBoxId(uint32_t textId, unsigned style, uint32_t captionId, const std::string& arg1,
                 const std::string& arg2 = {}, const std::string& arg3 = {});

// Installs a user interface for one scope.
class ScopedUserInterface {
 public:
  explicit ScopedUserInterface(IUserInterface& ui) : m_previous(SetUserInterface(&ui)) {}
  ~ScopedUserInterface() { SetUserInterface(m_previous); }
  ScopedUserInterface(const ScopedUserInterface&) = delete;
  ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

 private:
  IUserInterface* m_previous;
};

}  // namespace vuvoze
