#pragma once
// The shared progress display of long operations, and the progress of one task that runs on a
// thread of its own.
//
// Operations never hold the display: they call these functions, and nested operations share
// one display through a nesting count (each inner begin resets the bar to 0 of 0..1000).
// Every function tolerates the absence of a display (result 0), so an operation may go on
// calling them after the user cancelled. A cancellable display lets window messages through
// on every call; a call returns 0 once the user has pressed Cancel.
//
// Every function is safe to call from any thread. The display itself (its window, its
// messages) is driven only by the thread that owns it: a call from another thread changes the
// position, step or text that the display shows at its owner's next call, and learns of a
// cancel the owner has seen. The thread that opens the display owns it; when the owner ends
// its last level while another thread still holds one (two operations on two threads sharing
// the display), that thread owns it from then on, so the display is closed by the thread that
// ends the last level. A display of a window system is opened only on its interface thread,
// where every level of it is then begun and ended.

#include <atomic>
#include <cstdint>
#include <string>

namespace vuvoze {

// Opens the display with string textId (0: the standard text) or, when open, counts one
// more nesting level, changes the text (unless textId is 0) and resets the bar. Non-zero
// while the operation may go on. The thread that opens the display owns it.
int BeginProgress(uint32_t textId, bool cancelable);
// Ends one nesting level; the last one closes the display. 1 on success, 0 without display.
int EndProgress();
int SetProgressPos(int pos);
int OffsetProgressPos(int delta);
int StepProgress();
int SetProgressStep(int step);  // returns the previous step
int SetProgressRange(int low, int high);
int GetProgressPos();
int SetProgressText(const std::string& text);
// True while a display is open.
bool IsProgressOpen();
// Nesting depth (0 without display).
int ProgressNesting();

// The bar of one task (a page being recognised on a thread of its own): the task moves it as
// the shared display's functions move theirs (0 .. 1000, the step wrapping at the end) and
// learns from every call whether to go on; the thread that shows the shared display reads the
// position and passes the user's Cancel on. Safe to use from two threads at once.
class CTaskProgress {
 public:
  static constexpr int kBarEnd = 1000;

  // Non-zero while the task may go on (not cancelled).
  int SetPos(int pos);
  int OffsetPos(int delta);
  int Step();
  int SetStep(int step);  // returns the previous step
  int GetPos() const { return m_nPos.load(std::memory_order_relaxed); }
  // Back to 0 with the standard step; a cancel stays.
  void Reset();
  // From any thread: every later call of the task returns 0.
  void Cancel() { m_bCancelled.store(true, std::memory_order_release); }
  bool Cancelled() const { return m_bCancelled.load(std::memory_order_acquire); }

 private:
  int GoOn() const { return Cancelled() ? 0 : 1; }

  std::atomic<int> m_nPos{0};
  std::atomic<int> m_nStep{10};
  std::atomic<bool> m_bCancelled{false};
};

}  // namespace vuvoze
