#pragma once
// The shared progress display of long operations.
//
// Operations never hold the display: they call these functions, and nested operations share
// one display through a nesting count (each inner begin resets the bar to 0 of 0..1000).
// Every function tolerates the absence of a display (result 0), so an operation may go on
// calling them after the user cancelled. A cancellable display lets window messages through
// on every call; a call returns 0 once the user has pressed Cancel.

#include <cstdint>
#include <string>

namespace vuvoze {

// Opens the display with string textId (0: the standard text) or, when open, counts one
// more nesting level, changes the text (unless textId is 0) and resets the bar. Non-zero
// while the operation may go on.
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

// Called when the last level closes, so that the caller's current document state can be put
// back (the shell restores the current score store this way).
void SetProgressCloseHook(void (*hook)());

}  // namespace vuvoze
