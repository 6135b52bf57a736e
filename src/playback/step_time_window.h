#pragma once
// The step-time keypad window as the recorder sees it: a small floating window, open while
// step-time recording is switched on, that lights the keypad key the user presses and shows
// the step position. The recorder decides when it opens and closes; the program provides the
// window and remembers whether the user asked not to see it again.

#include <memory>
#include <string>

namespace vuvoze {

// The step-time commands a key of the keypad gives (durations, then moves of the position).
constexpr int kStepCommandFirst = 310;
constexpr int kStepCommandLast = 327;

class IStepTimeWindow {
 public:
  virtual ~IStepTimeWindow() = default;
  virtual bool IsVisible() const = 0;
  // A key of a step-time command went down or up (ctrl: with the Ctrl key).
  virtual void LightKey(int command, bool ctrl, bool down) = 0;
  // The step position, as text.
  virtual void ShowPlayPosition(const std::string& position) = 0;
  // The user ticked "do not display this window in the future".
  virtual bool IsSilenced() const = 0;
};

class IStepTimeWindowHost {
 public:
  virtual ~IStepTimeWindowHost() = default;
  // Makes and shows the window; null when the user has silenced it.
  virtual std::unique_ptr<IStepTimeWindow> CreateStepTimeWindow() = 0;
  // The window closes with its check box ticked: it is not shown again.
  virtual void SilenceStepTimeWindow() = 0;
};

}  // namespace vuvoze
