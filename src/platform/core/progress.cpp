#include "platform/core/progress.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

// The display's own text, shown when an operation names none.
constexpr const char* kStandardText = "Time consuming operation, please wait...";
constexpr int kBarMax = 1000;
constexpr int kStandardStep = 10;

// The one shared display and what it shows. Every field is guarded by `mutex`; the display's
// own methods are called only on the owner thread, with the mutex held (the user interface
// answers its pumps on that same thread, so no other call can wait on it meanwhile).
struct Progress {
  std::recursive_mutex mutex;
  std::unique_ptr<IProgressDisplay> display;
  std::thread::id owner;
  bool cancelable = false;
  bool barChanged = false;
  bool textChanged = false;
  int nesting = 0;
  // The levels each thread began and has not ended yet (their sum is `nesting`). The display
  // passes to another thread that holds a level when its owner ends its last one, so that the
  // thread ending the last level owns the display and closes it.
  std::vector<std::pair<std::thread::id, int>> levels;
  int low = 0;
  int high = kBarMax;
  int pos = 0;
  int step = kStandardStep;
  std::string text;
};

Progress& State() {
  static Progress progress;
  return progress;
}

bool OnOwner(const Progress& p) { return p.display && p.owner == std::this_thread::get_id(); }

void Close(Progress& p) {
  p.display.reset();
  Ui().WaitCursor(false);
  p.nesting = 0;
  p.levels.clear();
}

void AddLevel(Progress& p) {
  const std::thread::id me = std::this_thread::get_id();
  auto it = std::find_if(p.levels.begin(), p.levels.end(), [me](const auto& l) { return l.first == me; });
  if (it == p.levels.end())
    p.levels.emplace_back(me, 1);
  else
    ++it->second;
  ++p.nesting;
}

// Ends one level of this thread (of the last thread that began one, for a thread that holds
// none); a thread left without a level gives up the display to one that holds a level.
void RemoveLevel(Progress& p) {
  const std::thread::id me = std::this_thread::get_id();
  auto it = std::find_if(p.levels.begin(), p.levels.end(), [me](const auto& l) { return l.first == me; });
  if (it == p.levels.end()) it = p.levels.end() - 1;
  const std::thread::id ending = it->first;
  if (--it->second == 0) p.levels.erase(it);
  --p.nesting;
  if (ending == p.owner && !p.levels.empty()) {
    p.owner = p.levels.front().first;
    p.textChanged = p.barChanged = true;  // the new owner shows the display as it stands
  }
}

// A display the user cancelled is finished whichever call of its owner notices it first;
// forgetting it lets the next operation open a new one instead of failing at its first begin.
void ForgetCancelled(Progress& p) {
  if (OnOwner(p) && p.display->Cancelled()) Close(p);
}

// Whether a display is open for this thread's purposes: its owner looks at the display
// itself; another thread trusts what the owner has seen (a cancel closes the display).
bool Open(Progress& p) {
  if (!p.display) return false;
  if (!OnOwner(p)) return true;
  ForgetCancelled(p);
  return p.display && p.display->Alive();
}

// The owner shows what changed, its own calls' or other threads'.
void Show(Progress& p) {
  if (!OnOwner(p)) return;
  if (p.textChanged) p.display->SetText(p.text);
  if (p.barChanged || p.textChanged) p.display->SetBar(p.low, p.high, p.pos);
  p.textChanged = p.barChanged = false;
}

// Lets messages through on the owner's thread; after a cancel the display is gone and every
// call returns 0. Another thread's call only learns of a cancel.
int Pump(Progress& p) {
  if (!OnOwner(p)) return 1;
  Show(p);
  if (!p.cancelable) return 1;
  if (!p.display->Pump()) {
    Close(p);
    return 0;
  }
  return 1;
}

void ResetBar(Progress& p) {
  p.low = 0;
  p.high = kBarMax;
  p.pos = 0;
  p.barChanged = true;
  Show(p);
}

}  // namespace

int BeginProgress(uint32_t textId, bool cancelable) {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  ForgetCancelled(p);
  if (!p.display) {
    p.text = textId ? LoadString(textId) : std::string(kStandardText);
    p.display = Ui().OpenProgress(p.text, cancelable);
    if (!p.display) return 0;
    p.owner = std::this_thread::get_id();
    p.levels.assign(1, {p.owner, 1});
    Ui().WaitCursor(true);
    p.cancelable = cancelable;
    p.textChanged = false;
    p.nesting = 1;
    p.step = kStandardStep;
    ResetBar(p);
    return 1;
  }
  if (OnOwner(p) && !p.display->Alive()) {
    Close(p);
    return 0;
  }
  AddLevel(p);
  if (textId) {
    p.text = LoadString(textId);
    p.textChanged = true;
  }
  ResetBar(p);
  return Pump(p);
}

int EndProgress() {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  if (!Open(p)) return 0;
  RemoveLevel(p);
  if (p.nesting > 0) {
    ResetBar(p);
    return 1;
  }
  // The thread that ended the last level owns the display by now.
  p.display.reset();
  p.levels.clear();
  Ui().WaitCursor(false);
  return 1;
}

int SetProgressPos(int pos) {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  if (!Open(p)) return 0;
  p.pos = pos;
  p.barChanged = true;
  return Pump(p);
}

int OffsetProgressPos(int delta) {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  return Open(p) ? SetProgressPos(p.pos + delta) : 0;
}

int StepProgress() {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  if (!Open(p)) return 0;
  int next = p.pos + p.step;
  // The bar wraps back to its start when a step passes its end, as a progress control does.
  if (next > p.high) next = p.low + (next - p.high);
  return SetProgressPos(next);
}

int SetProgressStep(int step) {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  if (!Open(p)) return 0;
  const int previous = p.step;
  p.step = step;
  return previous;
}

int SetProgressRange(int low, int high) {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  if (!Open(p)) return 0;
  p.low = static_cast<int16_t>(low);
  p.high = static_cast<int16_t>(high);
  p.barChanged = true;
  Show(p);
  return 1;
}

int GetProgressPos() {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  return Open(p) ? p.pos : 0;
}

int SetProgressText(const std::string& text) {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  if (!Open(p)) return 0;
  p.text = text;
  p.textChanged = true;
  return Pump(p);
}

bool IsProgressOpen() {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  return Open(p);
}

int ProgressNesting() {
  Progress& p = State();
  std::lock_guard lock(p.mutex);
  return Open(p) ? p.nesting : 0;
}

// ---- one task's bar ------------------------------------------------------------------------

int CTaskProgress::SetPos(int pos) {
  m_nPos.store(pos, std::memory_order_relaxed);
  return GoOn();
}

int CTaskProgress::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int CTaskProgress::Step() {
  int next = GetPos() + m_nStep.load(std::memory_order_relaxed);
  if (next > kBarEnd) next -= kBarEnd;
  return SetPos(next);
}

int CTaskProgress::SetStep(int step) { return m_nStep.exchange(step, std::memory_order_relaxed); }

void CTaskProgress::Reset() {
  m_nPos.store(0, std::memory_order_relaxed);
  m_nStep.store(kStandardStep, std::memory_order_relaxed);
}

}  // namespace vuvoze
