#pragma once
// What the ending tool asks of the Repeats dialog: how many times an alternative ending is
// played. The view module provides the dialog and the program installs it at start-up; until
// then the count stays as it was and the answer is OK.

#include "platform/core/service_slot.h"

namespace vuvoze {

constexpr int kMinRepeatCount = 1;
constexpr int kMaxRepeatCount = 10;

class IRepeatsDialog {
 public:
  virtual ~IRepeatsDialog() = default;
  // Shows *count (1..10) and lets the user change it; true for OK with *count the new count,
  // false for Cancel (*count unchanged). Inert: true, *count unchanged.
  virtual bool AskRepeatCount(int* count);
};

extern ServiceSlot<IRepeatsDialog> g_RepeatsDialog;

}  // namespace vuvoze
