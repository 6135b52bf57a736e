/*
 * Routes user interface calls through one slot, which holds a console implementation whenever
 * nothing else is installed. The two message helpers turn string ids into text, then ask whatever
 * the slot holds at that moment. The console answers from the same style-to-button table that
 * other implementations can call.
 */
#include "platform/core/ui.h"

#include <cstdio>

#include "platform/core/resources.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// Without a window system: every answer is the default button, every message goes to stderr.
class ConsoleUi final : public IUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultButton(style);
  }
  int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string&, unsigned style,
                        bool*) override {
    // The imagined box keeps its starting state, so the flag needs no write and may be null.
    return MessageBox(text, caption, style);
  }
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string&, bool) override {
    return std::make_unique<SilentProgress>();
  }
  void WaitCursor(bool) override {}

 private:
  class SilentProgress final : public IProgressDisplay {
   public:
    void SetText(const std::string&) override {}
    void SetBar(int, int, int) override {}
    bool Pump() override { return true; }
    bool Alive() const override { return true; }
  };
};

// Must stand before the slot, which takes its address as the fallback; the slot is then also
// destroyed first.
ConsoleUi g_console;
ServiceSlot<IUserInterface> g_ui("IUserInterface", &g_console);

}  // namespace

// The style's low four bits pick the row and bits 8 to 11 the column: kMbYesNoCancel |
// kMbDefButton2 is 0x103, so row 3, column 1, kIdNo. Sets with fewer than three buttons repeat
// their last one, so every column holds a button the box has.
int DefaultButton(unsigned style) {
  static const int kButtons[6][3] = {{kIdOk, kIdOk, kIdOk},           {kIdOk, kIdCancel, kIdCancel},
                                     {kIdAbort, kIdRetry, kIdIgnore}, {kIdYes, kIdNo, kIdCancel},
                                     {kIdYes, kIdNo, kIdNo},          {kIdRetry, kIdCancel, kIdCancel}};
  unsigned set = style & kMbButtonMask;
  // The mask lets through values up to 15, but the table has six rows; unknown sets count as a
  // plain OK box.
  if (set > 5) set = 0;
  unsigned def = (style & kMbDefMask) >> 8;
  if (def > 2) def = 0;
  return kButtons[set][def];
}

IUserInterface& Ui() { return g_ui.Get(); }

// When the console was installed the result is nullptr, and passing that back in later restores
// the console.
IUserInterface* SetUserInterface(IUserInterface* ui) { return g_ui.Exchange(ui); }

const char* ProgramName() { return "Vuvoze"; }

int MessageBoxId(uint32_t textId, unsigned style, uint32_t captionId) {
  std::string caption = captionId ? LoadString(captionId) : std::string(ProgramName());
  return Ui().MessageBox(LoadString(textId), caption, style);
}

int MessageBoxId(uint32_t textId, unsigned style, uint32_t captionId, const std::string& arg1, const std::string& arg2,
                 const std::string& arg3) {
  std::string caption = captionId ? LoadString(captionId) : std::string(ProgramName());
  return Ui().MessageBox(FormatString(textId, {arg1, arg2, arg3}), caption, style);
}

}  // namespace vuvoze
