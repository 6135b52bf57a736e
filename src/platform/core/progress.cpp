#include "platform/core/progress.h"

#include <memory>

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

// The display's own text, shown when an operation names none.
constexpr const char* kStandardText = "Time consuming operation, please wait...";
constexpr int kBarMax = 1000;

struct Progress {
  std::unique_ptr<IProgressDisplay> display;
  bool cancelable = false;
  int nesting = 0;
  int low = 0;
  int high = kBarMax;
  int pos = 0;
  int step = 10;
  std::string text;
  void (*closeHook)() = nullptr;
} g_progress;

void Close() {
  g_progress.display.reset();
  Ui().WaitCursor(false);
  g_progress.nesting = 0;
}

// A display the user cancelled is finished whichever call notices it first; forgetting it
// lets the next operation open a new one instead of failing at its first begin.
void ForgetCancelled() {
  if (g_progress.display && g_progress.display->Cancelled()) Close();
}

bool Open() {
  ForgetCancelled();
  return g_progress.display && g_progress.display->Alive();
}

void ShowBar() { g_progress.display->SetBar(g_progress.low, g_progress.high, g_progress.pos); }

// Lets messages through; after a cancel the display is gone and every call returns 0.
int Pump() {
  if (!g_progress.cancelable) return 1;
  if (!g_progress.display->Pump()) {
    Close();
    return 0;
  }
  return 1;
}

void ResetBar() {
  g_progress.low = 0;
  g_progress.high = kBarMax;
  g_progress.pos = 0;
  ShowBar();
}

}  // namespace

int BeginProgress(uint32_t textId, bool cancelable) {
  ForgetCancelled();
  if (!g_progress.display) {
    g_progress.text = textId ? LoadString(textId) : std::string(kStandardText);
    g_progress.display = Ui().OpenProgress(g_progress.text, cancelable);
    if (!g_progress.display) return 0;
    Ui().WaitCursor(true);
    g_progress.cancelable = cancelable;
    g_progress.nesting = 1;
    g_progress.step = 10;
    ResetBar();
    return 1;
  }
  if (!g_progress.display->Alive()) {
    Close();
    return 0;
  }
  ++g_progress.nesting;
  if (textId) {
    g_progress.text = LoadString(textId);
    g_progress.display->SetText(g_progress.text);
  }
  ResetBar();
  return Pump();
}

int EndProgress() {
  if (!Open()) return 0;
  if (--g_progress.nesting > 0) {
    ResetBar();
    return 1;
  }
  g_progress.display.reset();
  Ui().WaitCursor(false);
  if (g_progress.closeHook) g_progress.closeHook();
  return 1;
}

int SetProgressPos(int pos) {
  if (!Open()) return 0;
  g_progress.pos = pos;
  ShowBar();
  return Pump();
}

int OffsetProgressPos(int delta) { return Open() ? SetProgressPos(g_progress.pos + delta) : 0; }

int StepProgress() {
  if (!Open()) return 0;
  int next = g_progress.pos + g_progress.step;
  // The bar wraps back to its start when a step passes its end, as a progress control does.
  if (next > g_progress.high) next = g_progress.low + (next - g_progress.high);
  return SetProgressPos(next);
}

int SetProgressStep(int step) {
  if (!Open()) return 0;
  int previous = g_progress.step;
  g_progress.step = step;
  return previous;
}

int SetProgressRange(int low, int high) {
  if (!Open()) return 0;
  g_progress.low = static_cast<int16_t>(low);
  g_progress.high = static_cast<int16_t>(high);
  ShowBar();
  return 1;
}

int GetProgressPos() { return Open() ? g_progress.pos : 0; }

int SetProgressText(const std::string& text) {
  if (!Open()) return 0;
  g_progress.text = text;
  g_progress.display->SetText(text);
  return Pump();
}

bool IsProgressOpen() { return Open(); }

int ProgressNesting() { return Open() ? g_progress.nesting : 0; }

void SetProgressCloseHook(void (*hook)()) { g_progress.closeHook = hook; }

}  // namespace vuvoze
